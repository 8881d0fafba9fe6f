// Things kept in the remote store. In a file such a thing is only a short
// record holding its layer, identifier and version; reading the record
// fetches the thing's archive text (model/nube.h: local cache first) and
// builds the thing from it. TCosaNubeseable itself, the base that carries the
// identifier, version and flag, is declared with the named things
// (model/cosaconnombre.h).
#pragma once

#include <cstdint>
#include <memory>

#include "model/cosa.h"
#include "model/cosaconnombre.h"

namespace zelbar {

class TArchiTexto;

class TRec_nubeseable : public TCosa {
 public:
  int32_t nb_nid = 0;
  int32_t nb_nid_version = 0;
  bool nb_flg_nubeseable = false;

  TRec_nubeseable() = default;
  TRec_nubeseable(int32_t capa_, int32_t nb_nid_, int32_t nb_nid_version_, bool nb_flg_nubeseable_)
      : TCosa(capa_), nb_nid(nb_nid_), nb_nid_version(nb_nid_version_), nb_flg_nubeseable(nb_flg_nubeseable_) {}

  void Rec(TCosa_RecLnk& r) override;

  // The registry's reader for a record block: reads the record and yields
  // the thing it names, fetched and built, marked as coming from the store.
  static std::unique_ptr<TCosa> leerYTraer(TArchiTexto& archivo);
};

namespace ucosanubeseable {
// Registers TRec_nubeseable with its fetching reader.
void registrarClases();
void finalizarClases();
}  // namespace ucosanubeseable

}  // namespace zelbar
