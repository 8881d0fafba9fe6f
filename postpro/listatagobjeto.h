// Tags of the objects a results template holds. A reading replaces each
// object line of the template by the object's tag, so the lines become the
// template's skeleton; tags are "tag0", "tag1", ... in the order they were
// handed out, never reused within one list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelbar {

// Every object a template line builds (selections, chronicle variables,
// operations, printers) writes itself back as one tab-separated line of the
// current format version.
class TObjetoPlantilla {
 public:
  virtual ~TObjetoPlantilla() = default;
  virtual std::string DefinicionStr() const = 0;
};

struct TTagObjeto {
  std::string tag;
  const TObjetoPlantilla* objeto = nullptr;  // not owned
};

class TListaTagObjeto {
 public:
  std::vector<std::unique_ptr<TTagObjeto>> items;
  int32_t siguienteTag = 0;

  // "tag" followed by siguienteTag, which then advances.
  std::string NuevoTag(const TObjetoPlantilla* objeto);
  // The newest tag given to that address; empty when none. Entries of
  // objects freed since keep their address (never dereferenced).
  std::string TagDe(const TObjetoPlantilla* objeto) const;
};

}  // namespace zelbar
