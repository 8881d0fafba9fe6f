/*
 * Models a hydro plant without storage: within each step, the water that arrives is either
 * turbined or spilled. A change of card fixes the energy coefficient; the draw of units and
 * PrepararPaso then give the step's inflow, head and power limit. From these the plant loads one
 * volume balance, its power and spill columns and, if the card asks for it, an energy cap.
 * LeerResultados turns the solution back into volumes and flows. The release found lowers the head
 * of the next pass, so RequiereNuevaIteracion damps it and asks for passes until it settles. That
 * release is also the one value the plant keeps between steps, in a real auxiliary slot.
 */
#include "actors/hidrodepasada.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/evaluadorexpresiones.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

namespace {

// m3 in one Hm3: flows and ce work in m3, the balance row in Hm3.
constexpr NReal kHm3 = 1e6;
// Floor of the net head, in m. It keeps ce above zero, which matters because the water cost per
// MWh and the balance coefficient both divide by ce.
constexpr NReal kSaltoMinimo = 0.1;
constexpr NReal kVertimientoMaximo = 9000000.0;  // Hm3: no real limit

std::string num(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
std::string fijo(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }

}  // namespace

// ---------------------------------------------------------------------------
// TFichaHidroDePasada

TFichaHidroDePasada::TFichaHidroDePasada(int32_t capa_, const TFecha& fecha_)
    : TFichaLPD(capa_, fecha_, nullptr),
      centralesAguasArriba(std::make_unique<TListaCentralesAguasArriba>(capa_, "centralesAguasArriba")) {}

TFichaHidroDePasada::~TFichaHidroDePasada() = default;

void TFichaHidroDePasada::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  // One declaration per key over all its bands (see the header).
  r.addCampoDef("AreaCuenca_ha", AreaCuenca_ha, 104, 0, "0.0");
  r.addCampoDef("hDescarga", hDescarga, 0, 0, "0.0");
  r.addCampoDef("cv_agua_USD_MWh", cv_agua_USD_MWh, 0, 35, "0.0");
  r.addCampoDef("cv_agua_USD_Hm3", cv_agua_USD_Hm3, 35, 0, "0.0");
  r.addCampoDef("hToma", hToma, 0, 0, "0.0");
  r.addCampoDef("caQE", caQE, 0, 0, "0.0");
  r.addCampoDef("cbQE", cbQE, 0, 0, "0.0");
  r.addCampoDef("ren", ren, 0, 0, "0.0");
  r.addCampoDef("Pmax_Gen", Pmax_Gen, 0, 0, "0.0");
  r.addCampoDef("Qmax_Turb", Qmax_Turb, 0, 0, "0.0");
  // Files before 30 had no least head: 0.1 m.
  r.addCampoDef("SaltoMinimoOperativo", SaltoMinimoOperativo, 30, 0, "0.1");
  r.addCampoDef("fDispo", fDispo, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 14, 0, "0.0");
  r.addCampoDef("central_lagoDescarga", central_lagoDescarga, 0, 0, "");
  r.addCampoDef("centralesAguasArriba", centralesAguasArriba, 0, 0, "");
  r.addCampoDef("HayRestriccionEmaxPasoDeTiempo", HayRestriccionEmaxPasoDeTiempo, 0, 0, "F");
  r.addCampoDef("EmaxPasoDeTiempo", EmaxPasoDeTiempo, 0, 0, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", PagoPorDisponibilidad_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", PagoPorEnergia_USD_MWh, 98, 0, "0.0");
}

void TFichaHidroDePasada::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  PagoPorDisponibilidad_USD_MWh = 0.0;
  PagoPorEnergia_USD_MWh = 0.0;
  AreaCuenca_ha = 0.0;
}

void TFichaHidroDePasada::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  // The list may come out of the reading null. CargarAportesDeCentralesAguasArriba dereferences it
  // without a test, so an empty one is put in its place.
  if (!centralesAguasArriba)
    centralesAguasArriba = std::make_unique<TListaCentralesAguasArriba>(capa, "centralesAguasArriba");
  // Up to 34 the water value was read per MWh, under the other key, so the value per Hm3 that the
  // problem uses starts at zero for those files.
  if (version <= 34) cv_agua_USD_Hm3 = 0.0;
  // The repair time has no key before 14. This replaces the default of 0 h that Rec declares with
  // 48 h.
  if (version < 14) {
    tRepHoras = 48.0;
    SaltoMinimoOperativo = 0.1;
  }
}

std::string TFichaHidroDePasada::InfoAdicional() const {
  return "PMáxGen= " + num(Pmax_Gen) + " MW, " + "QMáxTurb= " + num(Qmax_Turb) + " m^3/s, " + "ren= " + num(ren) +
         " p.u., " + "fDisp= " + num(fDispo) + " p.u., " + "tRep= " + num(tRepHoras) + "h, " + "hToma= " + num(hToma) +
         " m, " + "hDescarga= " + num(hDescarga) + "m";
}

// ---------------------------------------------------------------------------
// THidroDePasada

THidroDePasada::THidroDePasada(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                               std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_, std::unique_ptr<TFichasLPD> lpd_,
                               TFuenteAleatoria* fuenteDeAportes_, std::string nombreBorne_)
    : TGeneradorHidraulico(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_, 0.0, true,
                           false, false),
      fuenteDeAportes(fuenteDeAportes_),
      nombreBorne(std::move(nombreBorne_)) {
  lpd = std::move(lpd_);
  if (!lpd) lpd = std::make_unique<TFichasLPD>(capa_, "lpd", this, "TFichaHidroDePasada");
  // Set for a list handed in as well as for one made here, so both name this plant as their owner.
  lpd->propietario = this;
}

THidroDePasada::~THidroDePasada() = default;

void THidroDePasada::Rec(TCosa_RecLnk& r) {
  TGeneradorHidraulico::Rec(r);
  r.addCampoDef("lpd", lpd, 0, 0, "");
  r.addCampoDef("fuenteDeAportes", fuenteDeAportes, 0, 0, "");
  r.addCampoDef("nombreBorne", nombreBorne, 0, 0, "");
  r.addCampoDef("flg_FuenteDeEscurrimientos", flg_FuenteDeEscurrimientos, 104, 0, "F");
  r.addCampoDef("flg_IgualPotenciaEnTodosLosPostes", flg_IgualPotenciaEnTodosLosPostes, 105, 0, "F");
}

void THidroDePasada::BeforeRead(int32_t version, int32_t idHilo) {
  TGeneradorHidraulico::BeforeRead(version, idHilo);
  flg_FuenteDeEscurrimientos = false;
  flg_IgualPotenciaEnTodosLosPostes = false;
}

void THidroDePasada::AfterRead(int32_t version, int32_t idHilo) {
  TGeneradorHidraulico::AfterRead(version, idHilo);
  // No card is in force after a reading; until one is, ficha() reports the failure instead of
  // returning.
  fichaActiva = nullptr;
  ajustarListaDeFichas();
}

std::string THidroDePasada::InfoAdicional() const { return {}; }
std::string THidroDePasada::DescClase() const { return "Generador hidráulico de pasada"; }

// Publishes the energy coefficient as a function named CE_ plus the plant's name. The lambda holds
// this, so the evaluator must not call it once the plant is gone.
void THidroDePasada::RegistrarFunciones(TEvaluadorExpresionesSimples& lista) {
  lista.agregarFuncionDeUsuario(
      std::make_unique<TFunc_F_F_OfObject>("CE_" + nombre, [this](double v) { return coeficienteEnergetico(v); }));
}

void THidroDePasada::PublicarVariables() {
  TGeneradorHidraulico::PublicarVariables();
  PublicarVariableNR("QAportesP", "[m3/s]", 8, 1, QAportesP, true);
  PublicarVariableNR("QTurbinado", "[m3/s]", 8, 1, QTurbinado, true);
  PublicarVariableNR("QVertido", "[m3/s]", 8, 1, QVertido, true);
  PublicarVariableNR("Salto", "[m]", 6, 1, Salto, true);
  PublicarVariableNR("ce", "[MWh/m3]", 12, 6, ce, true);
  PublicarVariableNR("dh_RedQE", "[m]", 6, 2, dh_RedQE, true);
  PublicarVariableNR("cv_USD_MWh", "[USD/MWh]", 6, 1, cv_USD_MWh, true);
  PublicarVariableNR("cv_agua_MLRB", "[USD/Hm3]", 6, 1, cv_agua_MLRB, true);
  PublicarVariableNR("Cota", "[m]", 6, 1, Cota, false);
  PublicarVariableNR("VVertido", "[Hm3]", 8, 1, VVertido, false);
  PublicarVariableNR("Dual_Vertimiento", "[USD/Hm3]", 8, 1, Dual_Vertimiento, true);
  PublicarVariableNR("Pmax_Central", "[MW]", 8, 1, Pmax_Central, true);
  PublicarVariableNR("VTurbinado", "[Hm3]", 8, 1, VTurbinado, false);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, false);
}

// Access to the card in force, with the caller's name for the error. sinFichaEnVigor must not
// return, since the next line dereferences the pointer.
const TFichaHidroDePasada& THidroDePasada::ficha(const char* operacion) const {
  if (fichaActiva == nullptr) sinFichaEnVigor(operacion);
  return *fichaActiva;
}

void THidroDePasada::cambioFichaPD() {
  const TFichaHidroDePasada& f = ficha("cambioFichaPD");
  // Written as a negation so that a NaN is refused too. A zero would make ce zero and break the
  // divisions by it.
  if (!(f.ren > 0.0))
    throw std::runtime_error("THidroDePasada.cambioFichaPD: " + ClaseNombre() + ", ficha del " + f.fecha.AsStrYMD() +
                             ": \"ren\" = " + num(f.ren) + " debe ser positivo");
  fijarParametrosDisponibilidad(0, f.fDispo, f.tRepHoras);
  // MWh per m3 and per metre of head: ren x 1000 kg/m3 x 9.8 m/s2 over 3.6e9 J per MWh. With ren =
  // 0.9 it is 2.45e-6, so a head of 20 m gives 4.9e-5 MWh/m3, or 49 MWh per Hm3.
  coefEnergeticoPorMetro = static_cast<NReal>(static_cast<long double>(f.ren) * 1000.0L * 9.8L / 3.6e9L);
  // Factor from the source's value to the inflow, read in PrepararPaso under the same flag. A
  // basin of 100 ha gives 0.001 x 1e6 m2 / 2628000 = 3.805e-4.
  if (flg_FuenteDeEscurrimientos) factorEscurrimiento = 0.001 * f.AreaCuenca_ha * 100.0 * 100.0 / 2628000.0;
  fijarCoeficientesDhQE(f.caQE, f.cbQE);
}

void THidroDePasada::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGeneradorHidraulico::PrepararMemoria(catalogo, globs_);
  if (nodo == nullptr) throw std::runtime_error("THidroDePasada.PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  if (fuenteDeAportes == nullptr)
    throw std::runtime_error("THidroDePasada.PrepararMemoria: " + ClaseNombre() +
                             ", clave \"fuenteDeAportes\": no tiene fuente de aportes");
  // Resolved once here; PrepararPaso then indexes the source's bornera with it directly at each
  // step.
  iBorneAportes = resolverBorne(*fuenteDeAportes, nombreBorne, "nombreBorne", "PrepararMemoria");
  dh_RedQE = 0.0;
}

void THidroDePasada::PrepararFichas(TCatalogo* catalogo) {
  TGeneradorHidraulico::PrepararFichas(catalogo);
  const TFichasDe<TFichaHidroDePasada> fichas(*this);
  fichas.chequear([](const TFichaHidroDePasada& f, const TChequeoDatos& c) {
    c.noNegativo("Pmax_Gen", f.Pmax_Gen);
    c.noNegativo("Qmax_Turb", f.Qmax_Turb);
    c.enRango("fDispo", f.fDispo, 0.0, 1.0);
    c.noNegativo("tRepHoras", f.tRepHoras);
    // The cap is checked only when its flag is set, since otherwise no row uses it.
    if (f.HayRestriccionEmaxPasoDeTiempo) c.noNegativo("EmaxPasoDeTiempo", f.EmaxPasoDeTiempo);
    c.finito("hToma", f.hToma);
    c.finito("hDescarga", f.hDescarga);
    c.finito("cv_agua_USD_Hm3", f.cv_agua_USD_Hm3);
    return c.avisoSiNegativo("cv_agua_USD_Hm3", f.cv_agua_USD_Hm3);
  });
  fichas.preparar(catalogo, fichaActiva, nullptr, true);
}

// Takes one real auxiliary slot for the release and adds no continuous or discrete state.
void THidroDePasada::DimensionarEstado(int32_t&, int32_t&, int32_t& nAuxR, int32_t&) { iauxr = nAuxR++; }

// Starts from the release stored for this star in the previous frame. Both values are set alike,
// so the first pass computes its head with it and the first comparison is made against it.
void THidroDePasada::PosicionarseEnEstrellita() {
  QErogado = QErogado_IterAnterior =
      auxiliarEstrella(globs->auxRAnterior, iauxr, globs->kEstrella, "PosicionarseEnEstrellita");
}

void THidroDePasada::GuardarValorMarginalDelEstado() {
  auxiliarEstrella(globs->auxRActual, iauxr, globs->kEstrella, "GuardarValorMarginalDelEstado") = QErogado;
}

// Adds the release by weight. The slot ends up with the mean release if it began at zero and the
// weights add up to one.
void THidroDePasada::AcumularValorMarginalDelEstado(NReal peso) {
  auxiliarEstrella(globs->auxRActual, iauxr, globs->kEstrella, "AcumularValorMarginalDelEstado") += QErogado * peso;
}

NReal THidroDePasada::PotenciaFirme() const {
  const TFichaHidroDePasada& f = ficha("PotenciaFirme");
  return fichaUnidadesActiva("PotenciaFirme").UnidadesDisponibles(0) * f.Pmax_Gen * f.ren;
}

NReal THidroDePasada::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").fDispo; }
NReal THidroDePasada::TiempoDeReparacionHoras(int32_t) const { return ficha("TiempoDeReparacionHoras").tRepHoras; }
NReal THidroDePasada::CotaActual() const { return ficha("CotaActual").hToma; }

// With a downstream lake the tail level is that plant's current level, so the gross head can move
// from step to step even though hToma is fixed.
NReal THidroDePasada::CotaDeDescarga() const {
  const TFichaHidroDePasada& f = ficha("CotaDeDescarga");
  return f.central_lagoDescarga ? f.central_lagoDescarga->CotaActual() : f.hDescarga;
}

TGeneradorHidraulico* THidroDePasada::CentralLagoDescarga() const {
  return ficha("CentralLagoDescarga").central_lagoDescarga;
}

int32_t THidroDePasada::nColumnasPotencia() const { return flg_IgualPotenciaEnTodosLosPostes ? 1 : globs->NPostes; }

int32_t THidroDePasada::NRestriccionesErogado() const { return nColumnasPotencia(); }

// With no plants upstream, the balance makes the release equal to the plant's own inflow, so
// QAportesP replaces the argument and the head does not depend on the iterations. QAportesP must
// therefore be up to date before the call. The result is also kept in dh_RedQE, which PrepararPaso
// reads.
NReal THidroDePasada::CalcularDhRedQE(NReal QE) const {
  const TFichaHidroDePasada& f = ficha("CalcularDhRedQE");
  const bool sinAguasArriba = !f.centralesAguasArriba || f.centralesAguasArriba->Count() == 0;
  dh_RedQE = TGeneradorHidraulico::CalcularDhRedQE(sinAguasArriba ? QAportesP : QE);
  return dh_RedQE;
}

// Ignores its argument. It takes the head with the installed units of the first type at full flow,
// not the units drawn for the step, and it updates dh_RedQE on the way through CalcularDhRedQE.
NReal THidroDePasada::coeficienteEnergetico(NReal) const {
  const TFichaHidroDePasada& f = ficha("CE_");
  const TFichaUnidades& u = fichaUnidadesActiva("CE_");
  const NReal QE = (u.nTipos() > 0 ? u.nUnidades_Instaladas[0] : 0) * f.Qmax_Turb;
  const NReal salto = std::max(f.hToma - CotaDeDescarga() - CalcularDhRedQE(QE), kSaltoMinimo);
  return salto * coefEnergeticoPorMetro;
}

void THidroDePasada::InicioCronica() {
  TGeneradorHidraulico::InicioCronica();
  QErogado = QErogado_IterAnterior = VVertido = VTurbinado = VErogado = E = 0.0;
}

void THidroDePasada::SorteosDelPaso(bool sortear) {
  const TFichaHidroDePasada& f = ficha("SorteosDelPaso");
  const bool forzado = forzamientoActivo();
  // Checked here because FijarCotas reads P[0] without a test.
  if (forzado && fichaForzamiento->P.empty())
    throw std::runtime_error("THidroDePasada.SorteosDelPaso: " + ClaseNombre() + ", la ficha de forzamiento del " +
                             fichaForzamiento->fecha.AsStrYMD() + " está activa y no da \"P\"");
  const TUnidadesDelPaso u = unidadesDelPaso(sortear, forzado, f.Pmax_Gen, f.Qmax_Turb, f.fDispo);
  NMaqsDisponibles = u.n;
  potenciaPorUnidad = u.potencia;
  caudalPorUnidad = u.caudal;
  potenciaDisponible = NMaqsDisponibles * potenciaPorUnidad;
}

void THidroDePasada::PrepararPaso() {
  const TFichaHidroDePasada& f = ficha("PrepararPaso");
  Cota = f.hToma;
  QAportesP = fuenteDeAportes->bornera[static_cast<size_t>(iBorneAportes)];
  if (flg_FuenteDeEscurrimientos) QAportesP *= factorEscurrimiento;
  // A negative inflow would leave the balance without a solution when nothing arrives from
  // upstream, as power and spill can only take water out.
  if (QAportesP < 0.0) QAportesP = 0.0;
  VAportePropio = globs->segundosDelPaso * QAportesP / kHm3;
  const NReal bruto = Cota - CotaDeDescarga();
  // Called for its effect on dh_RedQE, used in the next line. It must come after QAportesP is set.
  // QErogado is the previous step's release on the first pass and the damped one on later passes.
  CalcularDhRedQE(QErogado);
  long double s = static_cast<long double>(bruto) - dh_RedQE;
  if (s < kSaltoMinimo) s = kSaltoMinimo;
  Salto = static_cast<NReal>(s);
  ce = static_cast<NReal>(s * static_cast<long double>(coefEnergeticoPorMetro));
  // USD/Hm3 over MWh/Hm3: 490 USD/Hm3 at ce = 4.9e-5 gives 490 / 49 = 10 USD/MWh, before the
  // step's factor fActPaso.
  cv_USD_MWh = f.cv_agua_USD_Hm3 / (kHm3 * ce) * globs->fActPaso;
  // MW that the unit's flow can give at this head. 100 m3/s at ce = 4.9e-5 give 100 x 4.9e-5 x
  // 3600 = 17.64 MW, so a 20 MW unit is held to 17.64 and a 15 MW unit keeps its 15.
  const NReal limitePorCaudal = caudalPorUnidad * ce * 3600.0;
  Pmax_Central = NMaqsDisponibles * std::min(potenciaPorUnidad, limitePorCaudal);
  // Salto is already floored at 0.1 m, so a least head of 0.1 m or less never stops the plant.
  puedeGenerar = NMaqsDisponibles >= 1 && f.SaltoMinimoOperativo <= Salto;
}

// Reserves the power columns followed by the spill, and the balance row followed by the optional
// cap row. The cap flag is remembered so that loading and naming follow the layout counted here.
void THidroDePasada::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) {
  const TFichaHidroDePasada& f = ficha("ContarVariablesYRestricciones");
  ivar1 = ivar;
  ivar += nColumnasPotencia() + 1;
  ires1 = ires;
  ires += 1;
  hayFilaEmax_ = f.HayRestriccionEmaxPasoDeTiempo;
  if (hayFilaEmax_) ires += 1;
}

void THidroDePasada::CargarProblema(TEscritorProblema& spx, int32_t) {
  const TFichaHidroDePasada& f = ficha("CargarProblema");
  const int32_t N = globs->NPostes;
  const bool igual = flg_IgualPotenciaEnTodosLosPostes;
  // Hm3 turbined per MWh, the inverse of the conversion LeerResultados makes with the same ce.
  const NReal mu = 1.0 / (kHm3 * ce);
  const int32_t kVv = columnaVertimiento();
  const auto& hj = globs->durpos;
  const NReal H = globs->horasDelPaso;

  // In equal mode the single column enters the node's balance of every poste.
  for (int32_t i = 0; i < N; ++i) spx.setElem(nodo->ires + i, igual ? ivar1 : ivar1 + i, 1.0);
  for (int32_t i = 0; i < nColumnasPotencia(); ++i) {
    // A single column stands for the same power during the whole step, so it takes all the step's
    // hours in the balance, the cap and the cost.
    const NReal horas = igual ? H : hj[static_cast<size_t>(i)];
    spx.setElem(ires1, ivar1 + i, -horas * mu);
    if (hayFilaEmax_) spx.setElem(ires1 + 1, ivar1 + i, -horas);
    spx.setElem(spx.nf, ivar1 + i, -cv_USD_MWh * horas);
  }
  spx.setElem(ires1, kVv, -1.0);
  // Column nc holds the constant. The row reads inflow - turbined - spilled = 0, in Hm3; the
  // upstream releases are added to it separately.
  spx.setElem(ires1, spx.nc, VAportePropio);
  spx.set_restriccionIgualdad(ires1);
  // Reads EmaxPasoDeTiempo - sum of h P >= 0, in MWh.
  if (hayFilaEmax_) spx.setElem(ires1 + 1, spx.nc, f.EmaxPasoDeTiempo);
  spx.setElem(spx.nf, kVv, -f.cv_agua_USD_Hm3);
}

void THidroDePasada::CargarAportesDeCentralesAguasArriba(TEscritorProblema& spx, int32_t) {
  const TFichaHidroDePasada& f = ficha("CargarAportesDeCentralesAguasArriba");
  cargarErogadosAguasArriba(spx, f, *f.centralesAguasArriba, f.cv_agua_USD_Hm3);
}

void THidroDePasada::FijarCotas(TEscritorProblema& spx, int32_t) {
  const int32_t n = nColumnasPotencia();
  // Tested before the forcing: a plant without units or without enough head is held at zero even
  // if a forced power is active. Otherwise the first value of the forcing card fixes every power
  // column.
  if (puedeGenerar) {
    const bool forzado = forzamientoActivo();
    for (int32_t i = 0; i < n; ++i) {
      if (forzado)
        spx.set_variableFija(ivar1 + i, fichaForzamiento->P[0]);
      else
        spx.set_cotaSup(ivar1 + i, Pmax_Central);
    }
  } else {
    for (int32_t i = 0; i < n; ++i) spx.set_variableFija(ivar1 + i, 0.0);
  }
  // The spill is left practically free so that it can take whatever inflow the turbines cannot.
  spx.set_cotaSup(columnaVertimiento(), kVertimientoMaximo);
}

void THidroDePasada::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const TFichaHidroDePasada& f = ficha("LeerResultados");
  const int32_t N = globs->NPostes;
  const bool igual = flg_IgualPotenciaEnTodosLosPostes;
  const NReal H = globs->horasDelPaso;
  const NReal S = globs->segundosDelPaso;
  E = 0.0;
  if (puedeGenerar) {
    for (int32_t i = 0; i < N; ++i) {
      const auto is = static_cast<size_t>(i);
      const int32_t c = igual ? ivar1 : ivar1 + i;
      P[is] = spx.valorVariable(c);
      E += P[is] * globs->durpos[is];
      // In equal mode the one column earns the reduced cost over the whole step.
      Lambda_P[is] = spx.costoReducido(c) / (igual ? H : globs->durpos[is]);
      cv_Spot[is] = 0.0;
    }
  } else {
    // Clears what the arrays hold from an earlier solution and marks the spot cost as unavailable.
    for (int32_t i = 0; i < N; ++i) {
      const auto is = static_cast<size_t>(i);
      P[is] = 0.0;
      Lambda_P[is] = 0.0;
      cv_Spot[is] = cvSpotIndisponible;
    }
  }
  // Paid on the units drawn, over the whole step, even when the head keeps them from generating.
  Ingreso_PorDisponibilidad = potenciaDisponible * f.PagoPorDisponibilidad_USD_MWh * H;
  Ingreso_PorEnergia = E * f.PagoPorEnergia_USD_MWh;
  // The water value steers the dispatch but is not reported as a cost here.
  cdp = 0.0;
  const int32_t kVv = columnaVertimiento();
  cv_agua_MLRB = -spx.multiplicadorRestriccion(ires1);
  VVertido = spx.valorVariable(kVv);
  Dual_Vertimiento = -spx.costoReducido(kVv);
  // Must use the ce the problem was loaded with. For example, 980 MWh at 4.9e-5 are 20 Hm3, which
  // over a week of 604800 s make 33.07 m3/s.
  VTurbinado = E / (ce * kHm3);
  VErogado = VTurbinado + VVertido;
  QVertido = kHm3 * VVertido / S;
  QTurbinado = kHm3 * VTurbinado / S;
  QErogado = kHm3 * VErogado / S;
}

// Compares the release with the previous pass's, relative to the larger; if neither exceeds 1 m3/s
// the change counts as zero. It then keeps 0.3 of the new value and 0.7 of the old to avoid swings
// between head and release. From 100 to 200 m3/s, cambio is 0.5, 130 is kept and another pass is
// asked for. After this call QErogado is the damped value, for PrepararPaso and for the stored
// auxiliary alike.
bool THidroDePasada::RequiereNuevaIteracion(int32_t, NReal& cambio) {
  const NReal m = std::max(QErogado, QErogado_IterAnterior);
  cambio = m > 1.0 ? std::fabs(QErogado - QErogado_IterAnterior) / m : 0.0;
  QErogado = (1.0 - 0.7) * QErogado + 0.7 * QErogado_IterAnterior;
  QErogado_IterAnterior = QErogado;
  return cambio > 0.1;
}

bool THidroDePasada::NombreVariable(int32_t ivar, std::string& s) const {
  // Column numbers start at 1, so ivar1 <= 0 means that none has been assigned yet. On false the
  // name is left untouched.
  if (ivar1 <= 0 || ivar < ivar1 || ivar > columnaVertimiento()) return false;
  if (ivar == columnaVertimiento())
    s = nombre + "_Vertimiento[Hm3]";
  else
    s = nombre + "_P[MW]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

bool THidroDePasada::NombreRestriccion(int32_t ires, std::string& s) const {
  if (ires1 <= 0) return false;
  if (ires == ires1) {
    s = nombre + "_-VErogado+VAportes=0";
    return true;
  }
  // Without the cap, the row after the balance is not this plant's, hence the flag.
  if (hayFilaEmax_ && ires == ires1 + 1) {
    s = nombre + "_res-EMax";
    return true;
  }
  return false;
}

void THidroDePasada::Dump(std::ostream& f, char c) const {
  TGeneradorHidraulico::Dump(f, c);
  f << c << "h_actual[m]= " << fijo(Cota) << '\n';
  f << c << "salto_actual[m]= " << fijo(Salto) << '\n';
  f << c << "QAportePropio[m^3/s]= " << fijo(QAportesP) << '\n';
  f << c << "VAportePropio[hm^3]= " << fijo(VAportePropio) << '\n';
  f << c << "cv_USD_MWh[USD/MWh]= " << fijo(cv_USD_MWh) << '\n';
  f << '\n';
}

namespace uhidrodepasada {
void registrarClases() {
  // The constructor gives this same class name to the card list it creates, so the two must change
  // together.
  registrarClase<TFichaHidroDePasada>("TFichaHidroDePasada");
  registrarClaseActor<THidroDePasada>("THidroDePasada");
}
void finalizarClases() {}
}  // namespace uhidrodepasada

}  // namespace zelbar
