/*
 * Models a wind farm whose wind arrives as two components, vx and vy, and whose turbine curve and
 * aerodynamic factor are given for each of 16 sectors. Reading converts older files, including
 * those with a single curve, to the per-sector form. PrepararMemoria checks the 16 curves and
 * factors, resolves both terminals and registers one function on the pair. From there a step runs
 * as in TParqueEolico: the available turbines are set first, then the columns are counted, loaded
 * and bounded, and the results read through base class helpers.
 */
#include "actors/parqueeolico_vxy.h"

#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "actors/parqueeolico.h"
#include "model/chequeodatos.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

namespace {
std::string fijo3(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }
}  // namespace

// Sector order, clockwise from north in steps of 22.5 degrees: entry 4 is east, 8 south and 12
// west (O). From version 41 on, entry s is the file key of CurvasVP[s]. Reordering the table would
// attach the curves of existing files to other sectors.
const std::array<const char*, TParqueEolico_vxy::kSectores> TParqueEolico_vxy::kClavesSectores = {
    "CurvaVP_N", "CurvaVP_NNE", "CurvaVP_NE", "CurvaVP_ENE", "CurvaVP_E", "CurvaVP_ESE", "CurvaVP_SE", "CurvaVP_SSE",
    "CurvaVP_S", "CurvaVP_SSO", "CurvaVP_SO", "CurvaVP_OSO", "CurvaVP_O", "CurvaVP_ONO", "CurvaVP_NO", "CurvaVP_NNO"};

TParqueEolico_vxy::TParqueEolico_vxy(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                     const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_,
                                     NReal fdisp_, NReal tRepHoras_, TDAofNReal fPerdidasAerodinamicas_, NReal fMultV_,
                                     std::array<std::unique_ptr<TFVectR>, kSectores> curvas,
                                     TFuenteAleatoria* fuenteDeViento_, std::string nombreBorne_vx_,
                                     std::string nombreBorne_vy_)
    : TGeneradorPostizador(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_),
      fdisp(fdisp_),
      tRepHoras(tRepHoras_),
      fPerdidasAerodinamicas(std::move(fPerdidasAerodinamicas_)),
      fMultV(fMultV_),
      CurvasVP(std::move(curvas)),
      fuenteDeViento(fuenteDeViento_),
      nombreBorne_vx(std::move(nombreBorne_vx_)),
      nombreBorne_vy(std::move(nombreBorne_vy_)) {}

void TParqueEolico_vxy::Rec(TCosa_RecLnk& r) {
  TGeneradorPostizador::Rec(r);
  r.addCampoDef("fdisp", fdisp, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 0, 0, "0.0");
  r.addCampoDef("fPerdidasAerodinamicas", fPerdidasAerodinamicas, 0, 0, "");
  // Files before version 39 have no speed multiplier; the neutral 1.0 leaves their sector factors
  // as they are.
  r.addCampoDef("fMultV", fMultV, 39, 0, "1.0");
  // Version 39 still held the single curve its conversion copies.
  r.addCampoDef("CurvaVP", CurvaVP_, 0, 40, "");
  // Version 40 had no east curve: its last key is the north one again. Only
  // the file's own layout is read, so neither defaults over the other.
  for (size_t s = 0; s + 1 < kSectores; ++s)
    r.addCampoDef(kClavesSectores[s < 4 ? s : s + 1], CurvasVP[s], 40, 41, "", &leerV40_);
  r.addCampoDef("CurvaVP_N", CurvasVP[kSectores - 1], 40, 41, "", &leerV40_);
  for (size_t s = 0; s < kSectores; ++s) r.addCampoDef(kClavesSectores[s], CurvasVP[s], 41, 0, "", &leerV41_);
  r.addCampoDef("fuenteDeViento", fuenteDeViento, 0, 0, "");
  r.addCampoDef("nombreBorne_vx", nombreBorne_vx, 0, 0, "");
  r.addCampoDef("nombreBorne_vy", nombreBorne_vy, 0, 0, "");
  // Up to version 97 the only payment key is the one for energy. It goes to a holding field and
  // AfterRead moves it to the delivered-energy payment.
  r.addCampoDef("pagoPorEnergia", pagoEntregadaV0_, 0, 98, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", pagoDisponibleV98_, 98, 103, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", pagoEntregadaV98_, 98, 103, "0.0");
  r.addCampoDef("PagoPorEnergiaDisponible_USD_MWh", PagoPorEnergiaDisponible_USD_MWh, 103, 0, "0.0");
  r.addCampoDef("PagoPorEnergiaEntregada_USD_MWh", PagoPorEnergiaEntregada_USD_MWh, 103, 0, "0.0");
}

void TParqueEolico_vxy::BeforeRead(int32_t version, int32_t idHilo) {
  TGeneradorPostizador::BeforeRead(version, idHilo);
  // At most one layout flag is true. Below version 40 both are false, and the curves come from the
  // single "CurvaVP" instead.
  leerV40_ = version == 40;
  leerV41_ = version >= 41;
  PagoPorEnergiaDisponible_USD_MWh = PagoPorEnergiaEntregada_USD_MWh = 0.0;
  // The holding fields are cleared because an object can be read again, and AfterRead would
  // otherwise copy a payment left from the earlier read.
  pagoEntregadaV0_ = pagoDisponibleV98_ = pagoEntregadaV98_ = 0.0;
  fMultV = 1.0;
}

void TParqueEolico_vxy::AfterRead(int32_t version, int32_t idHilo) {
  TGeneradorPostizador::AfterRead(version, idHilo);
  // Outside a read both layout flags stand at true.
  leerV40_ = leerV41_ = true;
  // Each sector gets a clone of its own, because every slot of CurvasVP deletes what it holds;
  // sharing one pointer would free the curve 16 times. release() hands the clone over to the slot.
  // A file without the curve leaves the slots alone, and PrepararMemoria then refuses those that
  // are empty.
  if (version < 40 && CurvaVP_)
    for (auto& c : CurvasVP) c.reset(static_cast<TFVectR*>(CurvaVP_->Clonar(nullptr, idHilo).release()));
  // The single curve has served its purpose once cloned, and dropping it leaves CurvasVP as the
  // only place that holds curves.
  CurvaVP_.reset();
  if (version < 98) {
    // These files have no payment for available energy, so that field keeps the zero it was given
    // before the read.
    PagoPorEnergiaEntregada_USD_MWh = pagoEntregadaV0_;
  } else if (version < 103) {
    PagoPorEnergiaDisponible_USD_MWh = pagoDisponibleV98_;
    PagoPorEnergiaEntregada_USD_MWh = pagoEntregadaV98_;
  }
  // Both positions belong to the source and names of the previous state, so they wait for
  // PrepararMemoria to look them up again.
  iBorne_vx = iBorne_vy = -1;
}

std::string TParqueEolico_vxy::InfoAdicional() const { return {}; }
std::string TParqueEolico_vxy::DescClase() const { return "Parque eólico_vxy"; }

void TParqueEolico_vxy::PublicarVariables() {
  TGeneradorPostizador::PublicarVariables();
  PublicarVariableVNR("PotenciaGenerable", "[MW]", 6, 1, PotenciaGenerable, true, false);
  PublicarVariableNR("VVel_x", "[m/s]", 6, 2, VVel_x, true);
  PublicarVariableNR("VVel_y", "[m/s]", 6, 2, VVel_y, true);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, true);
  PublicarVariableNR("CostoDirectoDelPaso", "[USD]", 6, 2, CostoDirectoDelPaso, true);
}

void TParqueEolico_vxy::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGeneradorPostizador::PrepararMemoria(catalogo, globs_);
  const std::string quien = "TParqueEolico_vxy.PrepararMemoria: " + ClaseNombre();
  if (nodo == nullptr) throw EDatosErroneos(quien + " no tiene nodo");
  // The loops below index 16 entries without looking at the size again, so a vector of another
  // length has to be refused here.
  if (fPerdidasAerodinamicas.size() != kSectores)
    throw EDatosErroneos(quien + ": \"fPerdidasAerodinamicas\" tiene " + std::to_string(fPerdidasAerodinamicas.size()) +
                         " valores y debe tener 16, uno por sector");
  for (size_t s = 0; s < kSectores; ++s)
    if (!CurvasVP[s]) throw EDatosErroneos(quien + " no tiene \"" + kClavesSectores[s] + "\"");
  const TChequeoDatos c(quien);
  c.enRango("fdisp", fdisp, 0.0, 1.0);
  c.noNegativo("tRepHoras", tRepHoras);
  c.noNegativo("fMultV", fMultV);
  for (size_t s = 0; s < kSectores; ++s)
    c.noNegativo("fPerdidasAerodinamicas[" + std::to_string(s + 1) + "]", fPerdidasAerodinamicas[s]);
  // Tested before the source is dereferenced by the calls that follow.
  if (fuenteDeViento == nullptr) throw EDatosErroneos(quien + " no tiene \"fuenteDeViento\"");
  // The heading is the constant of TParqueEolico, so changing its text there changes what is
  // passed here too.
  exigirSorteoHorario(*fuenteDeViento, TParqueEolico::kEncabezadoSorteo, true);
  // The positions serve PrepararPaso, which reads the terminals directly; the registration further
  // down goes by the names.
  iBorne_vx = resolverBorne(*fuenteDeViento, nombreBorne_vx, "nombreBorne_vx", "PrepararMemoria");
  iBorne_vy = resolverBorne(*fuenteDeViento, nombreBorne_vy, "nombreBorne_vy", "PrepararMemoria");
  if (!funcion_) {
    // One multiplier per sector: a factor of 0.9 with fMultV = 1.1 gives 0.99. The values are
    // worked out only when the function is created, so a later change to either input does not
    // reach k.
    k.resize(kSectores);
    for (size_t s = 0; s < kSectores; ++s) k[s] = fPerdidasAerodinamicas[s] * fMultV;
    // Plain pointers in sector order, matching k entry by entry. CurvasVP keeps the ownership, so
    // its curves have to stay in place while the function is in use.
    std::vector<TFVectR*> curvas;
    for (auto& c : CurvasVP) curvas.push_back(c.get());
    funcion_ = std::make_shared<TFf_xmult_ConSelectorYBuffer_vxy>(
        capa, std::move(curvas), k, TRefEntero(globs->mes), 1.0, PotHorariaUnitaria, TRefEntero(globs->kSubMuestra));
  }
  iResultado = fuenteDeViento->RegistrarFuncion_biborne(funcion_, nombreBorne_vx, nombreBorne_vy, -1);
  elegirPostizado(*fuenteDeViento);
}

NReal TParqueEolico_vxy::PotenciaFirme() const { return 0.0; }

// Sets the turbine count that the column count below depends on, so it has to run earlier in the
// step.
void TParqueEolico_vxy::SorteosDelPaso(bool sortear) {
  NMaqsDisponibles = unidadesDelPaso(sortear, false, fdisp, tRepHoras);
}

void TParqueEolico_vxy::PrepararPaso() {
  TGeneradorPostizador::PrepararPaso();
  // The components are reported as the source holds them, without fMultV or the sector factors,
  // unlike VVel in TParqueEolico, which includes the month's speed-up. Both positions must have
  // been resolved, since -1 would index outside the vector.
  VVel_x = fuenteDeViento->bornera[static_cast<size_t>(iBorne_vx)];
  VVel_y = fuenteDeViento->bornera[static_cast<size_t>(iBorne_vy)];
}

void TParqueEolico_vxy::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  // Settled before contarInyecciones is called, so that the count goes by this step's turbines and
  // not by those of the step before.
  conColumnas = NMaqsDisponibles >= 1;
  contarInyecciones(ivar);
}

void TParqueEolico_vxy::CargarProblema(TEscritorProblema& spx, int32_t) { cargarInyecciones(spx); }
void TParqueEolico_vxy::FijarCotas(TEscritorProblema& spx, int32_t) { fijarCotasInyecciones(spx); }

void TParqueEolico_vxy::LeerResultados(const TLectorSolucion& spx, int32_t) {
  // The direct cost is set to zero at each reading; payments for available and delivered energy
  // are handled by the helper, not added here.
  CostoDirectoDelPaso = 0.0;
  leerInyecciones(spx, PagoPorEnergiaDisponible_USD_MWh, PagoPorEnergiaEntregada_USD_MWh);
}

bool TParqueEolico_vxy::NombreVariable(int32_t ivar, std::string& s) const { return nombrarInyeccion(ivar, s); }

void TParqueEolico_vxy::Dump(std::ostream& f, char prefijo) const {
  TGeneradorPostizador::Dump(f, prefijo);
  f << prefijo << "VVel_vx[m/s]= " << fijo3(VVel_x) << '\n';
  f << prefijo << "VVel_vy[m/s]= " << fijo3(VVel_y) << '\n';
  dumpPotenciaGenerable(f, prefijo);
}

// One availability and one repair time hold for the whole farm, so the unit index is not used.
NReal TParqueEolico_vxy::FactorDisponibilidad(int32_t) const { return fdisp; }
NReal TParqueEolico_vxy::TiempoDeReparacionHoras(int32_t) const { return tRepHoras; }

namespace uparqueeolico_vxy {
void registrarClases() { registrarClaseActor<TParqueEolico_vxy>("TParqueEolico_vxy"); }
void finalizarClases() {}
}  // namespace uparqueeolico_vxy

}  // namespace zelbar
