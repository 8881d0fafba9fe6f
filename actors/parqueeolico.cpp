/*
 * Models a wind farm that feeds a wind-speed terminal through one turbine's power curve. Reading a
 * file converts older layouts to the current fields and rebuilds the monthly multipliers kv.
 * PrepararMemoria checks the data, resolves the terminal and registers on the source the function
 * that fills the hourly power. In a step, SorteosDelPaso sets the available turbines, on which
 * ContarVariablesYRestricciones decides whether the farm has columns; loading, bounds and result
 * reading are then left to helpers of the base class.
 */
#include "actors/parqueeolico.h"

#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/chequeodatos.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

namespace {
constexpr size_t kMeses = 12;
std::string fijo3(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }
}  // namespace

TParqueEolico::TParqueEolico(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                             std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_, NReal fdisp_, NReal tRepHoras_,
                             TDAofNReal fSpeedUpMes_, NReal fPerdidasInterferencias_, std::unique_ptr<TFRenR> CurvaVP_,
                             TFuenteAleatoria* fuenteDeViento_, std::string nombreBorne_)
    : TGeneradorPostizador(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_),
      fdisp(fdisp_),
      fSpeedUpMes(std::move(fSpeedUpMes_)),
      tRepHoras(tRepHoras_),
      fPerdidasInterferencias(fPerdidasInterferencias_),
      CurvaVP(std::move(CurvaVP_)),
      fuenteDeViento(fuenteDeViento_),
      nombreBorne(std::move(nombreBorne_)) {
  // kv is derived from the two factors just stored, so it can only be filled once the members are
  // initialised. The terminal index stays at -1 until PrepararMemoria resolves nombreBorne.
  calcularMultiplicadores();
}

void TParqueEolico::Rec(TCosa_RecLnk& r) {
  TGeneradorPostizador::Rec(r);
  // Three layouts, each declared whole in its own order; only the file's
  // own is read, so no later layout defaults over it.
  r.addCampoDef("fdisp", fdisp, 0, 7, "0.0", &leerV0_);
  // Files before version 7 hold one speed-up for the whole year; it waits here until AfterRead
  // spreads it over the months.
  r.addCampoDef("fSpeedUp", fSpeedUpV0_, 0, 7, "0.0", &leerV0_);
  r.addCampoDef("fPerdidasInterferencias", fPerdidasInterferencias, 0, 7, "0.0", &leerV0_);
  r.addCampoDef("CurvaVP", CurvaVP, 0, 7, "", &leerV0_);
  r.addCampoDef("fuenteDeViento", fuenteDeViento, 0, 7, "", &leerV0_);
  r.addCampoDef("nombreBorne", nombreBorne, 0, 7, "", &leerV0_);
  r.addCampoDef("fdisp", fdisp, 7, 14, "0.0", &leerV7_);
  r.addCampoDef("fSpeedUpMes", fSpeedUpMes, 7, 14, "", &leerV7_);
  r.addCampoDef("fPerdidasInterferencias", fPerdidasInterferencias, 7, 14, "0.0", &leerV7_);
  r.addCampoDef("CurvaVP", CurvaVP, 7, 14, "", &leerV7_);
  r.addCampoDef("fuenteDeViento", fuenteDeViento, 7, 14, "", &leerV7_);
  r.addCampoDef("nombreBorne", nombreBorne, 7, 14, "", &leerV7_);
  r.addCampoDef("fdisp", fdisp, 14, 0, "0.0", &leerV14_);
  // The repair time enters the layout at version 14; AfterRead supplies it for older files.
  r.addCampoDef("tRepHoras", tRepHoras, 14, 0, "0.0", &leerV14_);
  r.addCampoDef("fSpeedUpMes", fSpeedUpMes, 14, 0, "", &leerV14_);
  r.addCampoDef("fPerdidasInterferencias", fPerdidasInterferencias, 14, 0, "0.0", &leerV14_);
  r.addCampoDef("CurvaVP", CurvaVP, 14, 0, "", &leerV14_);
  r.addCampoDef("fuenteDeViento", fuenteDeViento, 14, 0, "", &leerV14_);
  r.addCampoDef("nombreBorne", nombreBorne, 14, 0, "", &leerV14_);
  // The payments' older keys are held apart and converted after reading.
  r.addCampoDef("pagoPorPotenciaDisp", pagoDisponibleV36_, 36, 98, "0.0");
  r.addCampoDef("pagoPorEnergia", pagoEntregadaV36_, 36, 98, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", pagoDisponibleV98_, 98, 103, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", pagoEntregadaV98_, 98, 103, "0.0");
  r.addCampoDef("PagoPorEnergiaDisponible_USD_MWh", PagoPorEnergiaDisponible_USD_MWh, 103, 0, "0.0");
  r.addCampoDef("PagoPorEnergiaEntregada_USD_MWh", PagoPorEnergiaEntregada_USD_MWh, 103, 0, "0.0");
}

void TParqueEolico::BeforeRead(int32_t version, int32_t idHilo) {
  TGeneradorPostizador::BeforeRead(version, idHilo);
  // Exactly one flag is true for a given version: 6 selects the first layout, 7 and 13 the second,
  // 14 the third.
  leerV0_ = version < 7;
  leerV7_ = version >= 7 && version < 14;
  leerV14_ = version >= 14;
  // Files before version 36 carry no payment under any of these keys, so the zeros set here are
  // what such a farm ends up with.
  PagoPorEnergiaDisponible_USD_MWh = PagoPorEnergiaEntregada_USD_MWh = 0.0;
  pagoDisponibleV36_ = pagoEntregadaV36_ = pagoDisponibleV98_ = pagoEntregadaV98_ = 0.0;
}

void TParqueEolico::AfterRead(int32_t version, int32_t idHilo) {
  TGeneradorPostizador::AfterRead(version, idHilo);
  // Outside a read all three flags stand at true, which is also their initial value.
  leerV0_ = leerV7_ = leerV14_ = true;
  if (version < 7) fSpeedUpMes.assign(kMeses, fSpeedUpV0_);
  // Replaces the member's 0.0 with 360 hours, that is 15 days, for files whose layout has no
  // repair time.
  if (version < 14) tRepHoras = 360.0;
  // Version 50 takes the first pair of old keys and version 100 the second. From 103 on the fields
  // were read directly and must not be overwritten here.
  if (version < 98) {
    PagoPorEnergiaDisponible_USD_MWh = pagoDisponibleV36_;
    PagoPorEnergiaEntregada_USD_MWh = pagoEntregadaV36_;
  } else if (version < 103) {
    PagoPorEnergiaDisponible_USD_MWh = pagoDisponibleV98_;
    PagoPorEnergiaEntregada_USD_MWh = pagoEntregadaV98_;
  }
  // Has to follow the version 7 conversion above, since kv takes both its size and its values from
  // fSpeedUpMes.
  calcularMultiplicadores();
  // An index found for an earlier source or terminal name no longer holds after a read.
  iBorne = -1;
}

// Folds both speed factors into one number per month: losses of 0.95 and a speed-up of 1.1 give
// 1.045. kv follows the length of fSpeedUpMes, whatever it is; the demand for twelve values is
// made in PrepararMemoria.
void TParqueEolico::calcularMultiplicadores() {
  kv.resize(fSpeedUpMes.size());
  for (size_t m = 0; m < fSpeedUpMes.size(); ++m) kv[m] = fPerdidasInterferencias * fSpeedUpMes[m];
}

std::string TParqueEolico::InfoAdicional() const { return {}; }
std::string TParqueEolico::DescClase() const { return "Parque eólico"; }

void TParqueEolico::PublicarVariables() {
  TGeneradorPostizador::PublicarVariables();
  PublicarVariableVNR("PotenciaGenerable", "[MW]", 6, 2, PotenciaGenerable, true, true);
  PublicarVariableNR("VVel", "[m/s]", 6, 2, VVel, true);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, true);
  PublicarVariableNR("CostoDirectoDelPaso", "[USD]", 12, 2, CostoDirectoDelPaso, true);
}

void TParqueEolico::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGeneradorPostizador::PrepararMemoria(catalogo, globs_);
  const std::string quien = "TParqueEolico.PrepararMemoria: " + ClaseNombre();
  if (nodo == nullptr) throw EDatosErroneos(quien + " no tiene nodo");
  if (!CurvaVP) throw EDatosErroneos(quien + " no tiene \"CurvaVP\"");
  // The size is settled before the loop below indexes twelve entries, and before kv, which has the
  // same length, reaches the registered function.
  if (fSpeedUpMes.size() != kMeses)
    throw EDatosErroneos(quien + ": \"fSpeedUpMes\" tiene " + std::to_string(fSpeedUpMes.size()) +
                         " valores y debe tener 12");
  const TChequeoDatos c(quien);
  c.enRango("fdisp", fdisp, 0.0, 1.0);
  c.noNegativo("tRepHoras", tRepHoras);
  c.noNegativo("fPerdidasInterferencias", fPerdidasInterferencias);
  for (size_t m = 0; m < kMeses; ++m) c.noNegativo("fSpeedUpMes[" + std::to_string(m + 1) + "]", fSpeedUpMes[m]);
  if (fuenteDeViento == nullptr) throw EDatosErroneos(quien + " no tiene \"fuenteDeViento\"");
  exigirSorteoHorario(*fuenteDeViento, kEncabezadoSorteo, true);
  iBorne = resolverBorne(*fuenteDeViento, nombreBorne, "nombreBorne", "PrepararMemoria");
  // Built only when there is none yet, so a repeated preparation registers the same object again.
  // It gets a plain pointer to the curve: CurvaVP stays owned by the farm and must not be replaced
  // while the function is in use.
  if (!funcion_)
    funcion_ = std::make_shared<TFf_xmult_conSelectorYBuffer>(capa, CurvaVP.get(), kv, TRefEntero(globs->mes), 1.0,
                                                              PotHorariaUnitaria, TRefEntero(globs->kSubMuestra));
  iResultado = fuenteDeViento->RegistrarFuncion(funcion_, nombreBorne, -1);
  elegirPostizado(*fuenteDeViento);
}

NReal TParqueEolico::PotenciaFirme() const { return 0.0; }

// Must run before the columns are counted, because NMaqsDisponibles decides there whether the farm
// enters the problem.
void TParqueEolico::SorteosDelPaso(bool sortear) {
  NMaqsDisponibles = unidadesDelPaso(sortear, false, fdisp, tRepHoras);
}

void TParqueEolico::PrepararPaso() {
  TGeneradorPostizador::PrepararPaso();
  // A month outside 1 to 12 falls back to January, which keeps the index below inside the twelve
  // entries.
  const int32_t m = globs->mes >= 1 && globs->mes <= 12 ? globs->mes : 1;
  // A reported speed, not the one the curve sees: with 8 m/s at the terminal, a speed-up of 1.1
  // and losses of 0.95, VVel is 8.8 while the curve is evaluated at 8.36. iBorne must already be
  // resolved, as -1 is no valid position.
  VVel = fuenteDeViento->bornera[static_cast<size_t>(iBorne)] * fSpeedUpMes[static_cast<size_t>(m - 1)];
}

void TParqueEolico::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  // With 4 postes and a turbine available a counter at 11 moves on to 15; with none it stays at
  // 11, and ivar1 is left at 0 instead of keeping the column of an earlier step.
  conColumnas = NMaqsDisponibles >= 1;
  ivar1 = 0;
  if (conColumnas) contarInyecciones(ivar);
}

void TParqueEolico::CargarProblema(TEscritorProblema& spx, int32_t) { cargarInyecciones(spx); }
void TParqueEolico::FijarCotas(TEscritorProblema& spx, int32_t) { fijarCotasInyecciones(spx); }

void TParqueEolico::LeerResultados(const TLectorSolucion& spx, int32_t) {
  // The injections carry no cost in the objective, so the direct cost is zero. The two payment
  // rates go only to the base helper.
  CostoDirectoDelPaso = 0.0;
  leerInyecciones(spx, PagoPorEnergiaDisponible_USD_MWh, PagoPorEnergiaEntregada_USD_MWh);
}

bool TParqueEolico::NombreVariable(int32_t ivar, std::string& s) const { return nombrarInyeccion(ivar, s); }

void TParqueEolico::Dump(std::ostream& f, char prefijo) const {
  TGeneradorPostizador::Dump(f, prefijo);
  f << prefijo << "VVel[m/s]= " << fijo3(VVel) << '\n';
  dumpPotenciaGenerable(f, prefijo);
}

// The turbine index is ignored here and in the repair time: the farm's units share one set of
// figures.
NReal TParqueEolico::FactorDisponibilidad(int32_t) const { return fdisp; }
NReal TParqueEolico::TiempoDeReparacionHoras(int32_t) const { return tRepHoras; }

namespace uparqueeolico {
void registrarClases() { registrarClaseActor<TParqueEolico>("TParqueEolico"); }
void finalizarClases() {}
}  // namespace uparqueeolico

}  // namespace zelbar
