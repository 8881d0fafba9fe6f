// The results templates a scenario names: text files the post-processing
// program runs on a simulation's results. Each entry says whether its
// template is used and which file it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/archiref.h"
#include "model/cosaconnombre.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

class TPlantillaVorpex3_rec : public TCosaConNombre {
 public:
  bool activa = false;
  std::unique_ptr<TArchiRef> archi;

  TPlantillaVorpex3_rec() = default;  // reading
  TPlantillaVorpex3_rec(int32_t capa, const std::string& nombre, bool activa, const std::string& archivo);

  void Rec(TCosa_RecLnk& r) override;
};

// next_nid (1 when made) follows the items in the file.
class TListaPlantillasVorpex3 : public TListaDeCosasConNombre {
 public:
  int32_t next_nid = 1;

  TListaPlantillasVorpex3() = default;
  TListaPlantillasVorpex3(int32_t capa, const std::string& nombre) : TListaDeCosasConNombre(capa, nombre) {}

  void CreateFromText(TArchiTexto& archivo) override;
  void WriteToText(TArchiTexto& archivo) const override;

  // The files of the active templates, in list order, as found (beside the
  // scenario or in the search folders); templates whose file is not found
  // are left out. With capas, only the templates of those layers. An item
  // that is not a template raises. The records themselves are not changed.
  TDAofString getArchivosActivos(const TDAofNInt* capas = nullptr) const;
};

namespace ulistaplantillasvx3 {
// Registers TPlantillaVorpex3_rec and TListaPlantillasVorpex3.
void registrarClases();
void finalizarClases();
}  // namespace ulistaplantillasvx3

}  // namespace zelbar
