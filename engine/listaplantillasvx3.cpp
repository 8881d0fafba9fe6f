/*
 * Stores the results-template records and picks the files a run should use. Reading and writing
 * both handle the list's items first and next_nid after them, and the two must keep the same
 * order. The selection filters by active flag and layer before it looks for a file.
 */
#include "engine/listaplantillasvx3.h"

#include <algorithm>
#include <stdexcept>

#include "model/archivotexto.h"

namespace zelbar {

TPlantillaVorpex3_rec::TPlantillaVorpex3_rec(int32_t capa_, const std::string& nombre_, bool activa_,
                                             const std::string& archivo)
    : TCosaConNombre(capa_, nombre_), activa(activa_), archi(std::make_unique<TArchiRef>(archivo)) {}

void TPlantillaVorpex3_rec::Rec(TCosa_RecLnk& r) {
  TCosaConNombre::Rec(r);
  r.addCampoDef("activa", activa, 0, 0, "F");
  r.addCampoDef("archi", archi, 0, 0, "");
}

void TListaPlantillasVorpex3::CreateFromText(TArchiTexto& a) {
  TListaDeCosasConNombre::CreateFromText(a);
  a.ReadInteger("next_nid", next_nid);
}

void TListaPlantillasVorpex3::WriteToText(TArchiTexto& a) const {
  TListaDeCosasConNombre::WriteToText(a);
  a.WriteInteger("next_nid", next_nid);
}

TDAofString TListaPlantillasVorpex3::getArchivosActivos(const TDAofNInt* capas) const {
  TDAofString res;
  for (int32_t i = 0; i < Count(); ++i) {
    // Taken as a plain TCosa, so an item of the wrong class can still be named in the message
    // below.
    TCosa* c = TListaDeCosas::getItem(i);
    auto* p = dynamic_cast<TPlantillaVorpex3_rec*>(c);
    if (!p)
      throw std::runtime_error("TListaPlantillasVorpex3.getArchivosActivos: " +
                               (c ? c->ClassName() + ", " + c->getNombre() : std::string("nil")) +
                               " no es TPlantillaVorpex3_rec (lista " + nombre + ")");
    if (!p->activa || !p->archi) continue;
    // A null capas means no layer filter, while an empty one matches no layer and gives an empty
    // result.
    if (capas && std::find(capas->begin(), capas->end(), p->capa) == capas->end()) continue;
    // The search works on a copy, so the path it settles on stays out of the record.
    TArchiRef buscada = *p->archi;
    if (buscada.buscarArchivo()) res.push_back(buscada.getRuta());
  }
  return res;
}

namespace ulistaplantillasvx3 {
void registrarClases() {
  registrarClase<TPlantillaVorpex3_rec>("TPlantillaVorpex3_rec");
  registrarClase<TListaPlantillasVorpex3>("TListaPlantillasVorpex3");
}
void finalizarClases() {}
}  // namespace ulistaplantillasvx3

}  // namespace zelbar
