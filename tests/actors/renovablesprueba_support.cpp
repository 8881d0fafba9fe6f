/*
 * Builds a small room with one node and one demand, adds hourly sources to it on request and
 * drives it through its first simulated step. Sources go straight into the room's source list,
 * which owns them, while the caller keeps a reference; they must be added before the run is
 * prepared. The remaining helpers build unit cards and a straight-line curve, and list an actor's
 * published variables.
 */
#include <exception>

#include "model/vardefs.h"
#include "tests/actors/renovablesprueba.h"

namespace zelbar::prueba {

TSalaHoraria::TSalaHoraria(const TDAofNReal& durpos) : sala(durpos) {
  sala.globs->PostesMonotonos = false;
  // The node comes first because the demand below is built with its pointer; the room owns both.
  nodo = &sala.agregar(nuevoNodo("N1"));
  sala.agregar(std::make_unique<TDemandaPrueba>("D", nodo, TDAofNReal(durpos.size(), 500.0), TDAofNReal{1.0},
                                                TDAofNReal{500.0}));
}

TFuenteTiempo& TSalaHoraria::fuenteTiempo(const std::string& nombre, int32_t durPaso, bool ResumirPromediando) {
  auto f = std::make_unique<TFuenteTiempo>(0, nombre, durPaso);
  f->ResumirPromediando = ResumirPromediando;
  // The card dates from 2020, ahead of the simulated 2021, so it is already in force at step 1;
  // the last date is the zero of the hour count.
  f->lpd->Add(std::make_unique<TFichaFuenteTiempo>(0, F(2020, 1, 1), nullptr, F(2021, 1, 1)));
  *f->NombresDeBornes_Publicados = {"h"};
  TFuenteTiempo& r = *f;
  sala.salaDeJuego->listaFuentes->Add(std::move(f));
  return r;
}

TFuenteConstante& TSalaHoraria::fuenteConstante(const std::string& nombre, int32_t durPaso, NReal valor) {
  auto f = std::make_unique<TFuenteConstante>(0, nombre, durPaso);
  f->lpd->Add(std::make_unique<TFichaFuenteConstante>(0, F(2020, 1, 1), nullptr, valor));
  *f->NombresDeBornes_Publicados = {"v"};
  // Taken before the move: ownership passes to the list but the object stays where it is, so the
  // reference remains valid.
  TFuenteConstante& r = *f;
  sala.salaDeJuego->listaFuentes->Add(std::move(f));
  return r;
}

void TSalaHoraria::simularPrimerPaso() {
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(1);
}

std::string TSalaHoraria::errorAlSimular() {
  try {
    simularPrimerPaso();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::vector<std::pair<std::string, std::string>> variablesPublicadas(const TCosaConNombre& a) {
  std::vector<std::pair<std::string, std::string>> v;
  if (!a.varDefs) return v;
  for (int32_t i = 0; i < a.varDefs->Count(); ++i) {
    const TVarDef* d = a.varDefs->getItem(i);
    // Keeps variables whose poste is 0, so one repeated per poste adds no entries.
    if (d->poste == 0) v.emplace_back(d->nombre, d->unidades);
  }
  return v;
}

std::unique_ptr<TFichasLPD> unidades(int32_t instaladas, int32_t enMantenimiento) {
  auto l = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  const TDAofNInt mantenimiento{enMantenimiento};
  l->Add(std::make_unique<TFichaUnidades>(0, F(2020, 1, 1), nullptr, TDAofNInt{instaladas}, &mantenimiento,
                                          TDAOfBoolean{0}, TDAOfBoolean{0}));
  return l;
}

std::unique_ptr<TFVectR> curvaLineal(NReal pendiente) {
  // 31 samples for 30 intervals, both ends included: with slope 2, y[3] is 6 and y[30] is 60.
  TDAofNReal y(31);
  for (int k = 0; k <= 30; ++k) y[static_cast<size_t>(k)] = pendiente * k;
  return std::make_unique<TFVectR>(0, y, 0.0, 30.0);
}

}  // namespace zelbar::prueba
