/*
 * Holds the arithmetic that generators share: archive fields, units available in a step,
 * linear-program columns and the reading back of powers, prices and incomes. An hourly plant's
 * data goes from power per unit and hour to plant power per hour, then to power per poste, which
 * bounds its columns. Hydro plants write their own outflow coefficients into the water balance
 * downstream, so their own balance has to be loaded first. The stages meet in stored column
 * indexes and per-poste arrays: counting comes before loading, bounding and reading back.
 */
#include "actors/generadores.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/forzamientos.h"
#include "actors/nodos.h"
#include "model/archivotexto.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/esclavizador.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

// A real as the firm-power files write it: a blank (or "-"), one digit, 16
// decimals and a three-digit exponent.
std::string realStd(NReal x) {
  // The leading blank takes the place of the minus sign, so positive and negative cells have the
  // same width: 1234.5 gives " 1.2345..." and -1234.5 gives "-1.2345...".
  const std::string s = FloatToStrF(x, TFloatFormat::ffExponent, 17, 3);
  return s.empty() || s[0] == '-' ? s : " " + s;
}

}  // namespace

// ---------------------------------------------------------------------------
// TIndicePreciosDeFicha

void TIndicePreciosDeFicha::rec(TCosa_RecLnk& r, TFuenteAleatoria*& indice, std::string& borne) {
  // The same key is declared twice, for files before version 6 and from 6 on. The old link lands
  // in a member of its own so that it never reaches the card's real index.
  r.addCampoDef("indicePreciosPorCombustible", indiceV0_, 0, 6, "");
  r.addCampoDef("indicePreciosPorCombustible", indice, 6, 0, "", &leerIndice_);
  r.addCampoDef("bornePreciosPorCombustible", borne, 6, 0, "");
}

// Has to run before rec: a version 5 file turns the later link off, a version 6 file leaves it on.
void TIndicePreciosDeFicha::antesDeLeer(int32_t version, TFuenteAleatoria*& indice) {
  indice = nullptr;
  leerIndice_ = version >= 6;
}

// The flag goes back to true because rec consults it on later uses too, not just while an old file
// is read. For an old file the terminal name is emptied with the source, so the two never
// disagree.
void TIndicePreciosDeFicha::despuesDeLeer(int32_t version, TFuenteAleatoria*& indice, std::string& borne) {
  indiceV0_ = nullptr;
  leerIndice_ = true;
  if (version < 6) {
    indice = nullptr;
    borne.clear();
  }
}

// ---------------------------------------------------------------------------
// TGenerador

TGenerador::TGenerador(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                       std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_, NReal TonCO2xMWh_, bool LowCostMustRun_,
                       bool CleanDevelopmentMechanism_, bool flg_CalcularGradienteDeInversion_)
    : TActorUniNodal(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_),
      TonCO2xMWh(TonCO2xMWh_),
      LowCostMustRun(LowCostMustRun_),
      CleanDevelopmentMechanism(CleanDevelopmentMechanism_),
      flg_CalcularGradienteDeInversion(flg_CalcularGradienteDeInversion_) {}

void TGenerador::Rec(TCosa_RecLnk& r) {
  TActorUniNodal::Rec(r);
  r.addCampoDef("TonCO2xMWh", TonCO2xMWh, 62, 0, "0.0");
  r.addCampoDef("LowCostMustRun", LowCostMustRun, 62, 0, "F");
  r.addCampoDef("CleanDevelopmentMechanism", CleanDevelopmentMechanism, 67, 0, "F");
  r.addCampoDef("flg_CalcularGradienteDeInversion", flg_CalcularGradienteDeInversion, 112, 0, "F");
}

void TGenerador::BeforeRead(int32_t version, int32_t idHilo) {
  TActorUniNodal::BeforeRead(version, idHilo);
  TonCO2xMWh = 0.0;
  LowCostMustRun = true;
  CleanDevelopmentMechanism = false;
  flg_CalcularGradienteDeInversion = false;
}

void TGenerador::PublicarVariables() {
  TActorUniNodal::PublicarVariables();
  if (!flg_CalcularGradienteDeInversion) return;
  PublicarVariableNR("E*cmg", "USD", 12, 1, EnergiaPorCmg, true);
  PublicarVariableNR("GradInv", "p.u.", 12, 4, GradInv, true);
}

// Needs the step's P, cdp and both incomes already read back. With 10 MW for 2 h at a marginal
// cost of 50, the energy is worth 1000 USD; with cdp 300, availability income 200 and energy
// income 100, GradInv = (1000 - 300 - 200 - 100) / 200 = 2. An availability income within 0.01 of
// zero gives 0 instead of a huge or undefined quotient.
void TGenerador::CalcularGradienteDeInversion() {
  EnergiaPorCmg = 0.0;
  for (int32_t j = 0; j < globs->NPostes; ++j) EnergiaPorCmg += P[j] * globs->durpos[j] * nodo->cmg[j];
  if (std::fabs(Ingreso_PorDisponibilidad) > 0.01)
    GradInv = (EnergiaPorCmg - cdp - Ingreso_PorDisponibilidad - Ingreso_PorEnergia) / Ingreso_PorDisponibilidad;
  else
    GradInv = 0.0;
}

void TGenerador::EscribirNUnidades(std::ostream& f) const {
  f << '\t' << fichaUnidadesActiva("EscribirNUnidades").UnidadesDisponibles(0) << '\n';
}

// ---------------------------------------------------------------------------
// TGeneradorPostizador

void TGeneradorPostizador::Rec(TCosa_RecLnk& r) {
  TGenerador::Rec(r);
  r.addCampoDef("flg_RestarParaPostizado", flg_RestarParaPostizado, 110, 0, "F");
}

void TGeneradorPostizador::BeforeRead(int32_t version, int32_t idHilo) {
  TGenerador::BeforeRead(version, idHilo);
  flg_RestarParaPostizado = false;
}

// This choice is not an archive field, so it restarts at the mean after each read; elegirPostizado
// has to be called later to change it.
void TGeneradorPostizador::AfterRead(int32_t version, int32_t idHilo) {
  TGenerador::AfterRead(version, idHilo);
  postizarPromediando = true;
}

void TGeneradorPostizador::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGenerador::PrepararMemoria(catalogo, globs_);
  // At least one hour: a step of minutes has one.
  const auto nH = static_cast<size_t>(std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(globs->horasDelPaso))));
  // The hourly arrays follow the step's length, so 168 h gives 168 entries and 0.25 h rounds to 0
  // and is raised to 1. PrepararPaso takes its hour loop from this size.
  PotHorariaUnitaria.assign(nH, 0.0);
  PotHoraria.assign(nH, 0.0);
  PotenciaGenerable.assign(static_cast<size_t>(globs->NPostes), 0.0);
}

// Hours that the subclass does not fill in this step then count as no power, not as the power of
// the step before.
void TGeneradorPostizador::InicioDelPaso() { std::fill(PotHorariaUnitaria.begin(), PotHorariaUnitaria.end(), 0.0); }

// Runs after the subclass has set NMaqsDisponibles and the unit power, and before PrepararPaso,
// which reads PotHoraria. With 3 units of 2 MW in an hour, that hour gets 6 MW.
void TGeneradorPostizador::CalcularValoresHorarios() {
  for (size_t h = 0; h < PotHoraria.size(); ++h) PotHoraria[h] = NMaqsDisponibles * PotHorariaUnitaria[h];
  if (flg_RestarParaPostizado) globs->restarDeDemandaNeta(PotHoraria);
}

void TGeneradorPostizador::PrepararPaso() {
  const int32_t nPostes = globs->NPostes;
  EnergiaGenerable = 0.0;
  // A room of minutes uses poste 0 alone, with its single hourly value held for the whole step: 6
  // MW over 0.25 h is 1.5 MWh.
  if (globs->SalaMinutal) {
    PotenciaGenerable[0] = PotHoraria[0];
    EnergiaGenerable = PotenciaGenerable[0] * globs->horasDelPaso;
  } else if (postizarPromediando) {
    std::fill(PotenciaGenerable.begin(), PotenciaGenerable.end(), 0.0);
    for (size_t h = 0; h < PotHoraria.size(); ++h) PotenciaGenerable[globs->posteDeHora[h]] += PotHoraria[h];
    // Each entry stands for one hour, so the sum over a poste's hours is already its energy in MWh
    // and has to be added before the division turns it into a mean. Hours of 1, 2, 3 and 6 MW in a
    // 4 h poste give 12 MWh and then 3 MW.
    for (int32_t j = 0; j < nPostes; ++j) {
      EnergiaGenerable += PotenciaGenerable[j];
      PotenciaGenerable[j] *= globs->invDurPos[j];
    }
  } else {
    // The drawn hour stands for the whole poste, so the energy follows from it and not from the
    // real hours: 5 MW drawn for a 4 h poste counts 20 MWh.
    for (int32_t j = 0; j < nPostes; ++j) {
      const NReal p = PotHoraria[static_cast<size_t>(globs->horaSorteadaPoste[j])];
      PotenciaGenerable[j] = p;
      EnergiaGenerable += p * globs->durpos[j];
    }
  }
}

// A draw step of 1 passes. A draw step of 0 passes only when the caller accepts it and the step
// lasts exactly 1 h; with a 168 h step it is refused, as is a value such as 24.
void TGeneradorPostizador::exigirSorteoHorario(const TFuenteAleatoria& fuente, const char* encabezado,
                                               bool aceptaSorteoDelPaso) const {
  const int32_t d = fuente.durPasoDeSorteoEnHoras;
  if (d == 1 || (aceptaSorteoDelPaso && d == 0 && globs->horasDelPaso == 1.0)) return;
  throw EDatosErroneos(std::string(encabezado) + "El parque " + nombre + " está conectado a la fuente " +
                       fuente.nombre + " con paso de sorteo = " + std::to_string(d));
}

// The wrapper's setting and postizarPromediando have to change together, since one decides what
// samples the source gives and the other how PrepararPaso reads them. The wrapper belongs to the
// source, not to this plant, so the change is seen by its other users.
void TGeneradorPostizador::elegirPostizado(const TFuenteAleatoria& fuente) {
  TEsclavizadorSubMuestreado* e = fuente.esclavizadorPorMuestra(*globs);
  if (e) e->combinaMuestras = false;
  postizarPromediando = e == nullptr;
}

// Here fd affects the count only through the draw; without one, the installed units are returned
// with no derating. The parameters have to be set before sortearDisponibles uses them.
int32_t TGeneradorPostizador::unidadesDelPaso(bool sortear, bool forzado, NReal fd, NReal tRepHoras) {
  if (forzado || globs->ObligarDisponibilidad_1_Corrida || !sortear)
    return fichaUnidadesActiva("SorteosDelPaso").UnidadesDisponibles(0);
  fijarParametrosDisponibilidad(0, fd, tRepHoras);
  return sortearDisponibles(0);
}

// Reserves one column per poste and moves the shared counter past them: from 11 with 3 postes the
// plant owns 11 to 13 and the next actor starts at 14. The methods below locate their columns from
// ivar1, so this comes first.
void TGeneradorPostizador::contarInyecciones(int32_t& ivar) {
  ivar1 = ivar;
  ivar += globs->NPostes;
}

// The coefficient 1 makes each MW of column j count as one MW in the node's row for the same
// poste, so both blocks have to keep the same poste order.
void TGeneradorPostizador::cargarInyecciones(TEscritorProblema& spx) const {
  if (!conColumnas) return;
  for (int32_t j = 0; j < globs->NPostes; ++j) spx.setElem(nodo->ires + j, ivar1 + j, 1.0);
}

// With 30 MW available and a cap of 20, the upper bound is 20. Power at rounding level fixes the
// column at 0 instead of leaving it a tiny range.
void TGeneradorPostizador::fijarCotasInyecciones(TEscritorProblema& spx, NReal tope) const {
  if (!conColumnas) return;
  for (int32_t j = 0; j < globs->NPostes; ++j) {
    const NReal p = PotenciaGenerable[j];
    if (p > epsilonDeMaquina)
      spx.set_cotaSup(ivar1 + j, std::min(p, tope));
    else
      spx.set_variableFija(ivar1 + j, 0.0);
  }
}

// Availability is paid on what the plant could give and energy on what the solution took. With 15
// MW available and 10 taken over 2 h, payments of 5 and 40 give 150 and 800. The totals are
// cleared before the early return so that a step without columns keeps nothing from the previous
// one.
void TGeneradorPostizador::leerInyecciones(const TLectorSolucion& spx, NReal pagoDisponible, NReal pagoEntregada) {
  cdp = 0.0;
  Ingreso_PorDisponibilidad = Ingreso_PorEnergia = 0.0;
  if (!conColumnas) {
    std::fill(P.begin(), P.end(), 0.0);
    std::fill(Lambda_P.begin(), Lambda_P.end(), 0.0);
    std::fill(cv_Spot.begin(), cv_Spot.end(), cvSpotIndisponible);
    return;
  }
  NReal eDisponible = 0.0, eEntregada = 0.0;
  for (int32_t j = 0; j < globs->NPostes; ++j) {
    P[j] = spx.valorVariable(ivar1 + j);
    leerPrecioSpot(spx, ivar1 + j, j, *nodo);
    eDisponible += PotenciaGenerable[j] * globs->durpos[j];
    eEntregada += P[j] * globs->durpos[j];
  }
  Ingreso_PorDisponibilidad = eDisponible * pagoDisponible;
  Ingreso_PorEnergia = eEntregada * pagoEntregada;
}

// The name counts postes from 1: with ivar1 = 11 and 3 postes, column 12 ends in "2". For a column
// that is not the plant's, s is left untouched, so the caller can go on trying other names.
bool TGeneradorPostizador::nombrarInyeccion(int32_t ivar, std::string& s) const {
  if (ivar1 == 0 || ivar < ivar1 || ivar >= ivar1 + globs->NPostes) return false;
  s = nombre + "_P[MW]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

// Postes are numbered from 0 here, whereas nombrarInyeccion numbers them from 1.
void TGeneradorPostizador::dumpPotenciaGenerable(std::ostream& f, char prefijo) const {
  for (size_t j = 0; j < PotenciaGenerable.size(); ++j)
    f << prefijo << "PPA[" << j << "][MW]: " << FloatToStrF(PotenciaGenerable[j], TFloatFormat::ffFixed, 10, 3) << '\n';
  f << '\n';
  f << prefijo << "NMaquinasDisponibles= " << NMaqsDisponibles << '\n';
  f << '\n';
}

// ---------------------------------------------------------------------------
// TGeneradorHidraulico

void TGeneradorHidraulico::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGenerador::PrepararMemoria(catalogo, globs_);
  Dual_QErogadoMin.assign(static_cast<size_t>(globs->NPostes), 0.0);
}

NReal TGeneradorHidraulico::CotaActual() const { abstracta("TGeneradorHidraulico.CotaActual"); }
NReal TGeneradorHidraulico::CotaDeDescarga() const { abstracta("TGeneradorHidraulico.CotaDeDescarga"); }
int32_t TGeneradorHidraulico::NRestriccionesErogado() const { return globs->NPostes; }

// With 3 postes the loop covers 3 outflow columns plus 3 or 1 of spill. An own coefficient of -2
// and a coef of 0.5 add +1 downstream, so water leaving here arrives there; a valorAgua of 10 also
// adds 10 to the objective row nf. Values are accumulated because several upstream plants may feed
// the same row.
void TGeneradorHidraulico::CargarErogadoEnCentralAguasAbajo(int32_t fila, TEscritorProblema& spx, NReal coef,
                                                            NReal valorAgua) const {
  const int32_t nErogado = NRestriccionesErogado();
  const int32_t nColumnas = nErogado + (QTminPorPoste() ? globs->NPostes : 1);
  for (int32_t c = ivar1; c < ivar1 + nColumnas; ++c) {
    const NReal a = spx.getElem(ires1, c);
    spx.acumElem(fila, c, -coef * a);
    if (valorAgua > 0.0) spx.acumElem(spx.nf, c, -coef * a * valorAgua);
  }
}

void TGeneradorHidraulico::CargarAportesDeCentralesAguasArriba(TEscritorProblema&, int32_t) {
  abstracta("TGeneradorHidraulico.CargarAportesDeCentralesAguasArriba");
}

// Past the vertex the parabola would fall again, so the rise is held at its maximum. A negative QE
// is not clipped.
NReal TGeneradorHidraulico::CalcularDhRedQE(NReal QE) const {
  if (QE > QEMax) return dhMax;
  return (cbQE * QE + caQE) * QE;
}

TGeneradorHidraulico* TGeneradorHidraulico::CentralLagoDescarga() const {
  abstracta("TGeneradorHidraulico.CentralLagoDescarga");
}

bool TGeneradorHidraulico::QTminPorPoste() const { abstracta("TGeneradorHidraulico.QTminPorPoste"); }

void TGeneradorHidraulico::fijarCoeficientesDhQE(NReal ca, NReal cb) {
  caQE = ca;
  cbQE = cb;
  // A curve that is straight or opens upward has no maximum, and dividing by a cbQE near zero
  // would give a meaningless vertex.
  if (cbQE >= -epsilonDeMaquina) {
    QEMax = 1e30;
    dhMax = 1e30;
    return;
  }
  // The vertex of the parabola.
  QEMax = -0.5 * caQE / cbQE;
  // With caQE = 0.02 and cbQE = -0.00001 the vertex is at 1000 and the rise there is 10. When caQE
  // is zero or negative the vertex is not above 0, and dhMax = 0 keeps the rise at zero for
  // positive flows.
  dhMax = QEMax > 0.0 ? (cbQE * QEMax + caQE) * QEMax : 0.0;
}

// Outages enter once, either in the drawn count or in the ratings: 4 units of 50 MW with fDispo
// 0.9 give 4 units of 45 MW. Unlike disponiblesDelPaso, this does not set the draw's parameters,
// so they have to be in place beforehand.
TGeneradorHidraulico::TUnidadesDelPaso TGeneradorHidraulico::unidadesDelPaso(bool sortear, bool forzado, NReal Pmax_Gen,
                                                                             NReal Qmax_Turb, NReal fDispo) {
  TUnidadesDelPaso u;
  if (forzado || globs->ObligarDisponibilidad_1_Corrida) {
    u.n = fichaUnidadesActiva("SorteosDelPaso").UnidadesDisponibles(0);
    u.potencia = Pmax_Gen;
    u.caudal = Qmax_Turb;
  } else if (sortear) {
    u.n = sortearDisponibles(0);
    u.potencia = Pmax_Gen;
    u.caudal = Qmax_Turb;
  } else {
    u.n = fichaUnidadesActiva("SorteosDelPaso").UnidadesDisponibles(0);
    u.potencia = Pmax_Gen * fDispo;
    u.caudal = Qmax_Turb * fDispo;
  }
  return u;
}

void TGeneradorHidraulico::ajustarListaDeFichas() {
  if (!lpd) lpd = std::make_unique<TFichasLPD>(capa, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

// The date is added only when globs is set, so the error can also be raised before the plant is
// prepared.
void TGenerador::sinFichaEnVigor(const char* operacion) const {
  throw std::runtime_error(ClassName() + "." + operacion + ": " + ClaseNombre() + " no tiene ficha en vigor" +
                           (globs ? " el " + globs->FechaInicioDelPaso.AsStrYMD() : std::string()));
}

// Each upstream plant writes its own columns, because only it knows their position and number;
// this plant gives its balance row and its water value. Entries are numbered from 1 in the
// message.
void TGeneradorHidraulico::cargarErogadosAguasArriba(TEscritorProblema& spx, const TFichaLPD& f,
                                                     const TListaCentralesAguasArriba& lista, NReal valorAgua) const {
  for (int32_t i = 0; i < lista.Count(); ++i) {
    const TFichaCentralAguasArriba* e = lista.getItem(i);
    if (e == nullptr || e->central == nullptr)
      throw std::runtime_error(ClassName() + ".CargarAportesDeCentralesAguasArriba: " + ClaseNombre() + ", ficha del " +
                               f.fecha.AsStrYMD() + ": la entrada " + std::to_string(i + 1) +
                               " de \"centralesAguasArriba\" no da \"central\"");
    e->central->CargarErogadoEnCentralAguasAbajo(ires1, spx, e->coef, valorAgua);
  }
}

// Rows are auxiliaries and columns are stars. The result refers into the shared matrix, so writing
// to it changes the stored value, and it must not outlive that matrix.
NReal& TGeneradorHidraulico::auxiliarEstrella(const std::shared_ptr<TMatOfNReal>& m, int32_t i, int32_t k,
                                              const char* metodo) const {
  if (!m || i < 0 || static_cast<size_t>(i) >= m->size() || k < 0 || static_cast<size_t>(k) >= (*m)[i].size())
    throw std::runtime_error(ClassName() + "." + metodo + ": no hay valor auxiliar " + std::to_string(i) +
                             " en la estrella " + std::to_string(k));
  return (*m)[static_cast<size_t>(i)][static_cast<size_t>(k)];
}

// ---------------------------------------------------------------------------
// TFichaCentralAguasArriba, TListaCentralesAguasArriba

TFichaCentralAguasArriba::TFichaCentralAguasArriba(int32_t capa_, TGeneradorHidraulico* central_, NReal coef_)
    : TCosa(capa_), central(central_), coef(coef_) {}

void TFichaCentralAguasArriba::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  r.addCampoDef("central", central, 0, 0, "");
  r.addCampoDef("coef", coef, 0, 0, "0.0");
}

void TListaCentralesAguasArriba::CreateFromText(TArchiTexto& archivo) {
  if (archivo.version <= 2) throw std::runtime_error("Imposible leer el archivo, la versión es muy antigua.");
  TListaDeCosas::CreateFromText(archivo);
}

// This check is what lets getItem use a static_cast. A null item passes here and is refused later
// by cargarErogadosAguasArriba.
void TListaCentralesAguasArriba::verificarItem(const TCosa* cosa, const char* operacion) const {
  if (cosa == nullptr || dynamic_cast<const TFichaCentralAguasArriba*>(cosa) != nullptr) return;
  throw std::runtime_error("TListaCentralesAguasArriba." + std::string(operacion) + ": " + cosa->ClassName() +
                           " no es TFichaCentralAguasArriba");
}

// ---------------------------------------------------------------------------
// TGTer

void TGTer::Rec(TCosa_RecLnk& r) {
  TGenerador::Rec(r);
  r.addCampoDef("lpd", lpd, 0, 0, "");
}

void TGTer::AfterRead(int32_t version, int32_t idHilo) {
  TGenerador::AfterRead(version, idHilo);
  TFichasLPD::adoptar(lpd, this, ClaseDeFicha());
}

std::string TGTer::DescClase() const { return "Generador térmico"; }

void TGTer::EscribirEncabezadoPFirme(std::ostream& f, int32_t kLinea) const {
  f << '\t' << (kLinea == 0 ? nombre : kLinea == 1 ? std::string("[MW]") : std::string("PFirme"));
}

void TGTer::EscribirPFirme(std::ostream& f) const { f << '\t' << realStd(PotenciaFirme()); }

// cdp is added to and maxNMaqs only raised, neither is started here, so the caller has to set both
// before the call.
NReal TGTer::leerPostesPorUnidad(const TLectorSolucion& spx, int32_t ivar1, NReal PMax, int32_t nSinPotencia, NReal cv,
                                 TDAofNInt& NMaqsDespachadas, TDAofNReal& Costo, int32_t& maxNMaqs) {
  // Below this a poste counts no unit and no cost, MW.
  constexpr NReal kPotenciaDespreciable = 0.001;
  NReal E = 0.0;
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    P[i] = spx.valorVariable(ivar1 + i);
    leerPrecioSpot(spx, ivar1 + i, i, *nodo);
    if (P[i] > kPotenciaDespreciable) {
      // The tolerance is taken off before rounding up so that solver noise adds no unit: with PMax
      // 50, a power of 100.0005 gives 2 units and not 3, while 101 gives 3.
      NMaqsDespachadas[i] =
          PMax > 0.0 ? static_cast<int32_t>(std::ceil((P[i] - kPotenciaDespreciable) / PMax)) : nSinPotencia;
      const NReal e = P[i] * globs->durpos[i];
      Costo[i] = e * cv;
      cdp += Costo[i];
      E += e;
      maxNMaqs = std::max(maxNMaqs, NMaqsDespachadas[i]);
    } else {
      NMaqsDespachadas[i] = 0;
      Costo[i] = 0.0;
    }
  }
  return E;
}

bool TGTer::hayEstado() const {
  const TAdminEstados* cf = globs ? globs->adminEstados.get() : nullptr;
  return cf != nullptr && ixd >= 0 && static_cast<size_t>(ixd) < cf->xd.size();
}

// Returns a reference into the room's state vector, so assigning to it moves the state that later
// calculations see.
int32_t& TGTer::valorDeEstado(const char* operacion) const {
  if (!hayEstado())
    throw std::runtime_error(ClassName() + "." + operacion + ": " + ClaseNombre() +
                             " no tiene su variable de estado en la función de costo futuro");
  return globs->adminEstados->xd[static_cast<size_t>(ixd)];
}

// The first call is made only for its check: it raises an error naming operacion before ixd is
// used. A future-cost change of 100 with a step factor of 0.99 gives 99.
NReal TGTer::deltaCFDelPaso(int32_t s, const char* operacion) const {
  valorDeEstado(operacion);
  return globs->adminEstados->deltaCF_DiscretaInterpolado(ixd, globs->kPasoCF + 1, s) * globs->fActPaso;
}

int32_t TGenerador::resolverIndicePrecios(const TFuenteAleatoria* fuente, const std::string& borne,
                                          const char* operacion) const {
  return fuente ? resolverBorne(*fuente, borne, "bornePreciosPorCombustible", operacion) : -1;
}

// The index found is stored in the caller's iBorne and reused, so a card given another source has
// to put it back to -1.
NReal TGenerador::factorDePrecios(const TFuenteAleatoria* fuente, const std::string& borne, int32_t& iBorne) const {
  if (fuente == nullptr) return 1.0;
  if (iBorne < 0) iBorne = resolverIndicePrecios(fuente, borne, "PrepararPaso");
  return fuente->bornera[static_cast<size_t>(iBorne)];
}

// A draw reports plenas true because the outages are already in the count, and derating again
// would charge them twice. With plenas false the caller still has to apply disp to each unit.
TGenerador::TDisponiblesDelPaso TGenerador::disponiblesDelPaso(bool sortear, NReal disp, NReal tRepHoras) {
  if (forzamientoActivo() || globs->ObligarDisponibilidad_1_Corrida)
    return {fichaUnidadesActiva("SorteosDelPaso").UnidadesDisponibles(0), true};
  if (sortear) {
    fijarParametrosDisponibilidad(0, disp, tRepHoras);
    return {sortearDisponibles(0), true};
  }
  return {fichaUnidadesActiva("SorteosDelPaso").UnidadesDisponibles(0), false};
}

// The loop goes on after the first active card so that the later ones are checked too. With nP = 0
// no size can be too short, which leaves just the question of whether one is active.
bool TGenerador::revisarForzamientos(int32_t nP, const char* operacion) const {
  bool hay = false;
  if (!lpdForzamientos) return false;
  for (int32_t i = 0; i < lpdForzamientos->Count(); ++i) {
    const auto* f = dynamic_cast<const TFichaForzamientos*>(lpdForzamientos->getItem(i));
    if (f == nullptr || !f->activo) continue;
    hay = true;
    if (static_cast<int32_t>(f->P.size()) < nP)
      throw EDatosErroneos(ClassName() + "." + operacion + ": " + ClaseNombre() + ", la ficha de forzamiento del " +
                           f->fecha.AsStrYMD() + " está activa y no da " +
                           (nP > 1 ? std::to_string(nP) + " valores de \"P\"" : std::string("\"P\"")));
  }
  return hay;
}

void TGenerador::exigirPositivo(const TFichaLPD& ficha, const char* clave, NReal valor, const char* operacion,
                                const char* porque) const {
  // Written as a test for what is accepted, so a NaN is refused along with zero and negative
  // values.
  if (valor > 0.0) return;
  throw EDatosErroneos(
      ClassName() + "." + operacion + ": " + ClaseNombre() + ", la ficha del " + ficha.fecha.AsStrYMD() + ", clave \"" +
      clave + "\" = " + FloatToStrF(valor, TFloatFormat::ffGeneral, 10, 0) + ": debe ser mayor que 0" + porque);
}

namespace ugeneradores {
void registrarClases() {
  registrarClase<TListGenerador>("TListGenerador");
  registrarClase<TListaCentralesAguasArriba>("TListaCentralesAguasArriba");
  registrarClase<TFichaCentralAguasArriba>("TFichaCentralAguasArriba");
}
void finalizarClases() {}
}  // namespace ugeneradores

// A missing list counts as 0 terminals. A list longer than NPostes is accepted, but its extra
// items are checked and resolved as well.
void TGenerador::revisarBornesPorPoste(const TListaDeCosas* lista, const char* clave, const TFichaLPD* ficha,
                                       const char* operacion) const {
  const std::string donde = ClassName() + "." + operacion + ": " + ClaseNombre() +
                            (ficha ? ", la ficha del " + ficha->fecha.AsStrYMD() : std::string()) + ", clave \"" +
                            clave + "\"";
  const int32_t n = lista ? lista->Count() : 0;
  if (n < globs->NPostes)
    throw EDatosErroneos(donde + ": da " + std::to_string(n) + " bornes y hay " + std::to_string(globs->NPostes) +
                         " postes");
  for (int32_t k = 0; k < n; ++k) {
    auto* b = dynamic_cast<TFuenteAleatoria_Borne*>(lista->getItem(k));
    if (b == nullptr || b->fuentes == nullptr)
      throw EDatosErroneos(donde + ": el borne " + std::to_string(k + 1) + " no nombra ninguna fuente");
    b->iBorne = resolverBorne(*b->fuentes, b->borne, clave, operacion);
  }
}

// With these values CalcularGradienteDeInversion gives 0 for both of its results.
void TGenerador::leerSinUnidadesDisponibles() {
  std::fill(P.begin(), P.end(), 0.0);
  std::fill(Lambda_P.begin(), Lambda_P.end(), 0.0);
  std::fill(cv_Spot.begin(), cv_Spot.end(), cvSpotIndisponible);
  cdp = Ingreso_PorDisponibilidad = Ingreso_PorEnergia = 0.0;
}

void TGenerador::leerPrecioConMinimo(const TLectorSolucion& spx, int32_t j, int32_t x, int32_t fila, int32_t a,
                                     NReal costoParada) {
  if (a <= 0) {
    Lambda_P[j] = 0.0;
    cv_Spot[j] = costoParada;
    return;
  }
  // Dividing by the poste's hours turns a value per MW into one per MWh: a reduced cost of 120, a
  // multiplier of 20 and 4 h give 25, and with a marginal cost of 60 the offer is 35.
  const NReal mr = fila <= 0 || forzamientoActivo() ? 0.0 : spx.multiplicadorRestriccion(fila);
  Lambda_P[j] = (spx.costoReducido(x) - mr) / globs->durpos[j];
  cv_Spot[j] = nodo->cmg[j] - Lambda_P[j];
}

// Weighted by duration: 10 MW for 2 h and 4 MW for 6 h are 44 MWh, which over 8 h is 5.5 MW.
NReal TGenerador::potenciaMediaDelPaso() const {
  NReal e = 0.0;
  for (int32_t j = 0; j < globs->NPostes; ++j) e += P[j] * globs->durpos[j];
  return e * globs->invHorasDelPaso;
}

// Neither the item's type nor its source is tested here, so the list has to have passed
// revisarBornesPorPoste.
NReal TGenerador::valorDeBorne(const TListaDeCosas& lista, int32_t i) const {
  auto& b = *static_cast<TFuenteAleatoria_Borne*>(lista.getItem(i));
  return b.fuentes->bornera[static_cast<size_t>(b.resolverIdBorne(*this))];
}

}  // namespace zelbar
