// What the room reads of a results template before a simulation that
// publishes only the variables its templates use: the index section, one
// (owner, variable) pair per index. The template reader implements it; the
// room holds one (shared with its worker copies, so it keeps no state of a
// reading) and asks it once per active template.
#pragma once

#include <string>
#include <vector>

namespace zelbar {

struct TIndicePlantilla {
  std::string propietario;  // a thing's name; "globs" in any letter case
  std::string variable;     // a defined variable's name, or an element's (base[k], base_Pk)
};

class TLectorIndicesPlantilla {
 public:
  virtual ~TLectorIndicesPlantilla() = default;
  // The indices of the template file, in its order; raises naming the file
  // when it cannot be read.
  virtual std::vector<TIndicePlantilla> LeerIndices(const std::string& archivo) const = 0;
};

}  // namespace zelbar
