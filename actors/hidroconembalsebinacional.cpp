/*
 * Models a hydro plant whose reservoir two countries share, with two states: the stored volume Vol
 * and the energy account DEE, which grows with the partner's energy and falls with the home
 * country's. cambioFichaPD must run first, because it sets the geometry and the energy-level table
 * that the conversions read. In a step, ExportarEstado(true) settles inflow, losses and the
 * partner's request. PrepararPaso then sets heads, bounds and end-value segments, the counting,
 * loading and bounding methods build the linear problem, and LeerResultados reads it.
 * RequiereNuevaIteracion blends the release and may ask for another pass; EvolucionarEstado takes
 * the final values over.
 */
#include "actors/hidroconembalsebinacional.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "actors/evaporacion.h"
#include "actors/hidroconembalse.h"
#include "actors/nodos.h"
#include "model/carpetas.h"
#include "model/funcsreales.h"
#include "model/globs.h"
#include "model/vardefs.h"
#include "numerics/errores.h"
#include "numerics/evaluadorexpresiones.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

// m3 in one Hm3. Multiplied by an energy coefficient in MWh/m3 it gives MWh per Hm3: 5e-5 MWh/m3
// is 50 MWh/Hm3.
constexpr NReal kHm3 = 1e6;
constexpr NReal kSaltoMinimo = 0.1;          // m: heads below are taken as this
constexpr NReal kValorMinimo = 0.01;         // floor of the four values
constexpr NReal kCuentaPrudente = 10.0;      // MWh the home country keeps in row r0 + 1
constexpr NReal kVertimientoEnCuenta = 0.1;  // Hm3: smaller spills leave the account alone
constexpr NReal kPotenciaMinima = 0.01;      // MW
constexpr NReal kVolumenMinimoFila = 0.01;   // Hm3
constexpr NReal kLocalSupuesto = 75.0;       // MW of the home country in the account's estimate
constexpr uint16_t kMaxBisecciones = 100;
constexpr size_t kHorasSemana = 168;

std::string num(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
std::string fijo(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }

// Fits the parabola used for the level-volume, threshold and flood-release curves. It answers
// false for lists of unequal length, for fewer than three points and for a fit with a NaN or
// infinite coefficient, so that the caller can refuse the card by its key before the value spreads
// into the geometry.
bool ajustarCuadratica(TPoliR& p, const TDAofNReal& x, const TDAofNReal& y) {
  if (x.size() != y.size() || x.size() < 3) return false;
  if (!p.ajustarMinimosCuadrados(2, x, y)) return false;
  for (int32_t i = 0; i <= 2; ++i)
    if (!std::isfinite(p.a[static_cast<size_t>(i)])) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The card

TFichaHidroConEmbalseBinacional::TFichaHidroConEmbalseBinacional(int32_t capa_, const TFecha& fecha_)
    : TFichaLPD(capa_, fecha_, nullptr),
      centralesAguasArriba(std::make_unique<TListaCentralesAguasArriba>(capa_, "centralesAguasArriba")) {}

TFichaHidroConEmbalseBinacional::~TFichaHidroConEmbalseBinacional() = default;

// The version tests in AfterRead repeat the numbers given here (135, 136 and 141). If a key moves
// to another version, both places must change, or the value set for old files would overwrite one
// that was really read.
void TFichaHidroConEmbalseBinacional::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("hmin", hmin, 0, 0, "0.0");
  r.addCampoDef("hmax", hmax, 0, 0, "0.0");
  r.addCampoDef("PuntosCotaVolumen_h", PuntosCotaVolumen_h, 0, 0, "[0| ]");
  r.addCampoDef("PuntosCotaVolumen_V", PuntosCotaVolumen_V, 0, 0, "[0| ]");
  r.addCampoDef("hDescarga", hDescarga, 0, 0, "0.0");
  r.addCampoDef("caQE", caQE, 0, 0, "0.0");
  r.addCampoDef("cbQE", cbQE, 0, 0, "0.0");
  r.addCampoDef("ren", ren, 0, 0, "0.0");
  r.addCampoDef("Pmax_Gen", Pmax_Gen, 0, 0, "0.0");
  r.addCampoDef("Qmax_Turb", Qmax_Turb, 0, 0, "0.0");
  r.addCampoDef("fDispo", fDispo, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 0, 0, "0.0");
  r.addCampoDef("filtracion_Ca", filtracion_Ca, 0, 0, "0.0");
  r.addCampoDef("filtracion_Cb", filtracion_Cb, 0, 0, "0.0");
  r.addCampoDef("QaMuySeco", QaMuySeco, 0, 0, "0.0");
  r.addCampoDef("cotaMV0", cotaMV0, 0, 0, "0.0");
  r.addCampoDef("cotaMV1", cotaMV1, 0, 0, "0.0");
  r.addCampoDef("QMV1", QMV1, 0, 0, "0.0");
  r.addCampoDef("centralesAguasArriba", centralesAguasArriba, 0, 0, "");
  r.addCampoDef("central_lagoDescarga", central_lagoDescarga, 0, 0, "");
  r.addCampoDef("HayRestriccionEmaxPasoDeTiempo", HayRestriccionEmaxPasoDeTiempo, 0, 0, "F");
  r.addCampoDef("EmaxPasoDeTiempo", EmaxPasoDeTiempo, 0, 0, "0.0");
  r.addCampoDef("HayRestriccionQTmin", HayRestriccionQTmin, 0, 0, "F");
  r.addCampoDef("QTmin", QTmin, 0, 0, "0.0");
  r.addCampoDef("ImponerQminPorPoste", ImponerQminPorPoste, 0, 0, "F");
  r.addCampoDef("hObjetivo", hObjetivo, 0, 0, "0.0");
  r.addCampoDef("cva_delta", cva_delta, 0, 0, "0.0");
  r.addCampoDef("flg_controlCotaObjetivoInferior", flg_controlCotaObjetivoInferior, 0, 0, "F");
  r.addCampoDef("flg_controlCotaObjetivoSuperior", flg_controlCotaObjetivoSuperior, 0, 0, "F");
  r.addCampoDef("cv_USD_MWh_ValorizadoManual", cv_USD_MWh_ValorizadoManual, 0, 0, "0.0");
  r.addCampoDef("PotenciaParaSocio", PotenciaParaSocio, 0, 0, "[0| ]");
  r.addCampoDef("QE_CEE", QE_CEE, 0, 0, "0.0");
  r.addCampoDef("hVistaMin", hVistaMin, 0, 0, "0.0");
  r.addCampoDef("cotaControlCrecida_inicio", cotaControlCrecida_inicio, 0, 0, "0.0");
  r.addCampoDef("cotaControlCrecida_pleno", cotaControlCrecida_pleno, 0, 0, "0.0");
  r.addCampoDef("QE_ControlDeCrecidaAPleno", QE_ControlDeCrecidaAPleno, 135, 0, "26910 * 2");
  r.addCampoDef("saltoMinimoOperativo", saltoMinimoOperativo, 0, 0, "0.0");
  r.addCampoDef("flg_CalcularEvaporacionDelLago", flg_CalcularEvaporacionDelLago, 83, 0, "true");
  r.addCampoDef("flg_CalcularFiltracionDelLago", flg_CalcularFiltracionDelLago, 83, 0, "true");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", PagoPorDisponibilidad_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", PagoPorEnergia_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("PuntosControlCrecidaPorCotaYAportes_h", PuntosControlCrecidaPorCotaYAportes_h, 135, 0, "[0| ]");
  r.addCampoDef("PuntosControlCrecidaPorCotaYAportes_QA", PuntosControlCrecidaPorCotaYAportes_QA, 135, 0, "[0| ]");
  r.addCampoDef("flg_ControlCrecidaPOrCotaYAportes", flg_ControlCrecidaPOrCotaYAportes, 135, 0, "F");
  r.addCampoDef("QTMinLocal", QTMinLocal, 136, 0, "0.0");
  r.addCampoDef("QE_ControlDeCrecidaInicio", QE_ControlDeCrecidaInicio, 141, 0, "0.0");
  r.addCampoDef("QE_ControlDeCrecidaMedio", QE_ControlDeCrecidaMedio, 141, 0, "0.0");
  r.addCampoDef("cotaControlCrecida_Medio", cotaControlCrecida_Medio, 141, 0, "0.0");
  r.addCampoDef("flg_ControlCrecidaPorCota", flg_ControlCrecidaPorCota, 141, 0, "F");
}

void TFichaHidroConEmbalseBinacional::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  PagoPorDisponibilidad_USD_MWh = 0.0;
  PagoPorEnergia_USD_MWh = 0.0;
}

void TFichaHidroConEmbalseBinacional::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  // CargarAportesDeCentralesAguasArriba dereferences this list without a test, so a card must
  // leave the reading with a list, even an empty one.
  if (!centralesAguasArriba)
    centralesAguasArriba = std::make_unique<TListaCentralesAguasArriba>(capa, "centralesAguasArriba");
  // The threshold level falls as the inflow grows: 35.5 m at 1000 m3/s, 35.04 m at 8000 m3/s. The
  // flows must stay in ascending order, because volumenControlCrecidaPorCotaYAportes takes the
  // first and the last as the ends of the curve. With the flag off the points have no effect.
  if (version < 135) {
    PuntosControlCrecidaPorCotaYAportes_h = {35.5, 35.39, 35.04};
    PuntosControlCrecidaPorCotaYAportes_QA = {1000.0, 4000.0, 8000.0};
    flg_ControlCrecidaPOrCotaYAportes = false;
  }
  if (version < 136) QTMinLocal = 300.0;
  // Files before 141 come up with flood control by level switched on, although the declared
  // default is off. The release curve then runs from 0 at the start level, through half the full
  // release at the middle level, to the full release. With the default of 26910 * 2 = 53820 m3/s
  // the middle release is 26910. The middle level needs the table and both other levels, which is
  // why it is worked out after the whole card has been read.
  if (version < 141) {
    flg_ControlCrecidaPorCota = true;
    QE_ControlDeCrecidaInicio = 0.0;
    QE_ControlDeCrecidaMedio = 0.5 * QE_ControlDeCrecidaAPleno;
    cotaControlCrecida_Medio = cotaMediaControlCrecida(PuntosCotaVolumen_h, PuntosCotaVolumen_V,
                                                       cotaControlCrecida_inicio, cotaControlCrecida_pleno);
  }
}

std::string TFichaHidroConEmbalseBinacional::InfoAdicional() const {
  return "PMáxGen= " + num(Pmax_Gen) + " MW, " + "QMáxTurb= " + num(Qmax_Turb) + " Hm^3/s, " + "ren= " + num(ren) +
         " p.u., " + "fDisp= " + num(fDispo) + " p.u., " + "tRep= " + num(tRepHoras) + "h, " + "hMín= " + num(hmin) +
         " m, " + "hMáx= " + num(hmax) + " m, " + "hDescarga= " + num(hDescarga) + "m, " +
         "Vmáx= " + num(PuntosCotaVolumen_V.empty() ? 0.0 : PuntosCotaVolumen_V.back()) + " m^3" +
         "QE_CEE= " + num(QE_CEE) + " Hm^3/s, " + "hVistaMin= " + num(hVistaMin) + " MWh";
}

// Zero at the level whose stored energy equals objetivo. It evaluates the plant's current members,
// so construirDerivados must load the new geometry into them before it starts a bisection.
NReal T_EnergiaToCota_func_::fx(NReal h) { return central_.energiaDeCota(h) - objetivo; }

// ---------------------------------------------------------------------------
// The plant: persistence

THidroConEmbalseBinacional::THidroConEmbalseBinacional()
    : resolvedor_(std::make_unique<T_EnergiaToCota_func_>(*this)) {}

THidroConEmbalseBinacional::THidroConEmbalseBinacional(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                                       const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_,
                                                       TNodo* nodo_, std::unique_ptr<TFichasLPD> lpd_,
                                                       TFuenteAleatoria* fuenteDeAportes_, std::string nombreBorne_,
                                                       NReal hIni_, NReal dEEIni_, int32_t NDiscH_, int32_t nDiscDE_)
    : TGeneradorHidraulico(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_, 0.0, true,
                           false, false),
      hIni(hIni_),
      dEEIni(dEEIni_),
      NDiscH(NDiscH_),
      nDiscDE(nDiscDE_),
      fuenteDeAportes(fuenteDeAportes_),
      nombreBorne(std::move(nombreBorne_)),
      resolvedor_(std::make_unique<T_EnergiaToCota_func_>(*this)) {
  // The plant takes over the card list. A null one becomes an empty list of the right card class,
  // so that lpd can be dereferenced on the next line, and the list is told who its owner is.
  lpd = std::move(lpd_);
  if (!lpd) lpd = std::make_unique<TFichasLPD>(capa_, "lpd", this, "TFichaHidroConEmbalseBinacional");
  lpd->propietario = this;
}

THidroConEmbalseBinacional::~THidroConEmbalseBinacional() = default;

void THidroConEmbalseBinacional::Rec(TCosa_RecLnk& r) {
  TGeneradorHidraulico::Rec(r);
  r.addCampoDef("hIni", hIni, 0, 0, "0.0");
  r.addCampoDef("dEEIni", dEEIni, 0, 0, "0.0");
  r.addCampoDef("NDiscH", NDiscH, 0, 0, "0");
  r.addCampoDef("nDiscDE", nDiscDE, 0, 0, "0");
  r.addCampoDef("lpd", lpd, 0, 0, "");
  r.addCampoDef("fuenteDeAportes", fuenteDeAportes, 0, 0, "");
  r.addCampoDef("nombreBorne", nombreBorne, 0, 0, "");
  r.addCampoDef("flg_ValorizadoManual", flg_ValorizadoManual, 0, 0, "F");
  // Both purchase keys hang on leerCompras_. BeforeRead turns it off for files before 140, and
  // AfterRead turns it on again so that later uses of this declaration include the two keys.
  r.addCampoDef("fuenteDeComprasDelSocio", fuenteDeComprasDelSocio, 140, 0, "", &leerCompras_);
  r.addCampoDef("nombreBorne_fuenteDeComprasDelSocio", nombreBorne_fuenteDeComprasDelSocio, 140, 0, "", &leerCompras_);
}

void THidroConEmbalseBinacional::BeforeRead(int32_t version, int32_t idHilo) {
  TGeneradorHidraulico::BeforeRead(version, idHilo);
  // The card list is about to be read anew, so nothing may go on pointing to an earlier card or to
  // its energy table.
  fichaActiva = nullptr;
  enVigor_ = nullptr;
  tabla = nullptr;
  // A reference the file cannot hold is switched off, not defaulted.
  leerCompras_ = version >= 140;
}

void THidroConEmbalseBinacional::AfterRead(int32_t version, int32_t idHilo) {
  TGeneradorHidraulico::AfterRead(version, idHilo);
  ajustarListaDeFichas();
  leerCompras_ = true;
  if (version < 140) {
    fuenteDeComprasDelSocio = nullptr;
    nombreBorne_fuenteDeComprasDelSocio.clear();
  }
  // The terminal index is valid only after PrepararMemoria has registered the purchases with their
  // source.
  iBorneCompras = -1;
}

std::string THidroConEmbalseBinacional::InfoAdicional() const { return {}; }
std::string THidroConEmbalseBinacional::DescClase() const { return "Generador hidráulico con embalse binacional"; }

namespace {
// The catalogue's function, knowing whose it is, so that a second plant
// registering the name is refused naming both.
class TFuncVolumenVisto : public TFunc_F_FF_OfObject {
 public:
  TFuncVolumenVisto(std::string duenio_, std::function<double(double, double)> m)
      : TFunc_F_FF_OfObject("DEEpu_y_V_to_VOLvisto_Local", std::move(m)), duenio(std::move(duenio_)) {}
  std::string duenio;
};
}  // namespace

void THidroConEmbalseBinacional::RegistrarFunciones(TEvaluadorExpresionesSimples& lista) {
  const std::string nombreF = "DEEpu_y_V_to_VOLvisto_Local";
  for (const auto& f : lista.funcionesDeUsuario)
    if (f && f->nombre == nombreF) {
      // The cast tells whether the function already there belongs to another plant of this kind,
      // whose name the message can give, or to something else with the same name.
      const auto* otra = dynamic_cast<const TFuncVolumenVisto*>(f.get());
      throw EDatosErroneos(ClassName() + ".RegistrarFunciones: " + ClaseNombre() + " registra \"" + nombreF +
                           "\", que ya registró " + (otra ? otra->duenio : std::string("otra cosa")) +
                           "; la sala admite una sola central binacional con esa función");
    }
  // The function keeps a bare pointer to the plant, so it may be evaluated only while the plant
  // lives. It also needs a card in force, because volumenVistoLocal reads the geometry and the
  // energy table.
  const THidroConEmbalseBinacional* self = this;
  lista.agregarFuncionDeUsuario(std::make_unique<TFuncVolumenVisto>(
      ClaseNombre(), [self](double dEEpu, double v) { return self->volumenVistoLocal(dEEpu, v); }));
}

void THidroConEmbalseBinacional::PublicarVariables() {
  TGeneradorHidraulico::PublicarVariables();
  // The plant's "P" (both countries) replaces the base's, never a second one.
  auto esP = [](const std::shared_ptr<TVarDef>& d) { return d && (d->nombre == "P" || d->nombreDelVector() == "P"); };
  // This must stay between the base's publication and the plant's own. Earlier there would be
  // nothing to remove, and later it would remove the new P as well. The test also matches entries
  // that belong to a vector called P.
  std::erase_if(varDefs->items, esP);
  std::erase_if(varDefsPublicadas->items, esP);
  PublicarVariableVNR("P_Local_despachada", "[MW]", 6, 1, P_Local_despachada, true, true);
  PublicarVariableVNR("P_Socio_despachada", "[MW]", 6, 1, P_Socio_despachada, true, true);
  PublicarVariableVNR("P_Socio_recortada", "[MW]", 6, 1, P_Socio_recortada, true, true);
  PublicarVariableNR("QAportesP", "[m3/s]", 8, 1, QAportesP, true);
  PublicarVariableNR("QTurbinado", "[m3/s]", 8, 1, QTurbinado, true);
  PublicarVariableNR("QVertido", "[m3/s]", 8, 1, QVertido, true);
  PublicarVariableNR("h_real", "[m]", 6, 1, h_real, true);
  PublicarVariableNR("h_vistaLocal", "[m]", 6, 1, h_vistaLocal, true);
  PublicarVariableNR("h_vistaSocio", "[m]", 6, 1, h_vistaSocio, true);
  PublicarVariableNR("dh_RedQE", "[m]", 6, 2, dh_RedQE, true);
  PublicarVariableNR("CV_aguaDec", "[USD/Hm3]", 6, 1, CV_aguaDec, true);
  PublicarVariableNR("CV_aguaInc", "[USD/Hm3]", 6, 1, CV_aguaInc, true);
  PublicarVariableNR("CV_DEE_Dec", "[USD/MWh]", 6, 1, CV_DEE_Dec, true);
  PublicarVariableNR("DEE", "[MWh]", 6, 1, DEE, true);
  PublicarVariableVNR("P", "[MW]", 6, 1, P, true, false);
  PublicarVariableNR("CV_DEE_Inc", "[USD/MWh]", 6, 1, CV_DEE_Inc, false);
  PublicarVariableNR("Vertimiento", "[Hm^3]", 15, 1, Vertimiento, false);
  PublicarVariableNR("Cota", "[m]", 6, 1, h_real, false);
  PublicarVariableNR("Vol", "[Hm^3]", 15, 1, Vol, false);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, false);
  PublicarVariableNR("QErogado_IterAnterior", "[m3/s]", 8, 1, QErogado_IterAnterior, false);
  PublicarVariableNR("QErogado", "[m3/s]", 8, 1, QErogado, false);
  PublicarVariableNR("QEvaporación", "[m3/s]", 8, 1, QEvaporacion, false);
  PublicarVariableNR("QFiltración", "[m3/s]", 8, 1, QFiltracion, false);
}

// ---------------------------------------------------------------------------
// Geometry

std::string THidroConEmbalseBinacional::enFicha(const TFichaLPD& f) const {
  return ClaseNombre() + ", ficha del " + f.fecha.AsStrYMD();
}

// Gateway to the card in force for every method that needs it; operacion tells sinFichaEnVigor who
// asked when there is none.
const TFichaHidroConEmbalseBinacional& THidroConEmbalseBinacional::ficha(const char* operacion) const {
  if (fichaActiva == nullptr) sinFichaEnVigor(operacion);
  return *fichaActiva;
}

// z is the height above hmin. The same curve is used outside the table, so a level below hmin
// gives a volume below Vmin. With a = 100 and b = 5, two metres above hmin hold 100 * 2 + 5 * 4 =
// 220 Hm3 more than Vmin.
NReal THidroConEmbalseBinacional::volumenDeCota(NReal cota) const {
  const NReal z = cota - ficha("volumenDeCota").hmin;
  return cuadratico ? Vmin + (b * z + a) * z : Vmin + a * z;
}

// Inverse of volumenDeCota. The root is written as 2d / (a + sqrt(disc)) instead of (sqrt(disc) -
// a) / (2b), which would lose digits when b is small. With a = 100, b = 5 and d = 220, disc is
// 14400, its root is 120, and 440 / 220 gives back 2 m.
NReal THidroConEmbalseBinacional::cotaDeVolumen(NReal v) const {
  const NReal hmin = ficha("cotaDeVolumen").hmin;
  const NReal d = v - Vmin;
  if (!cuadratico) return d / a + hmin;
  const NReal disc = a * a + 4.0 * b * d;
  if (!(disc > 0.0)) return hmin - a / (2.0 * b);  // below the vertex: the vertex
  const NReal den = a + std::sqrt(disc);
  return den > 0.0 ? 2.0 * d / den + hmin : hmin;
}

// Derivative of volumenDeCota by the level, turned from Hm3/m into m2. With a = 100 and b = 5, at
// 2 m above hmin it gives 120 Hm3/m, that is 1.2e8 m2.
NReal THidroConEmbalseBinacional::areaDeCota(NReal cota) const {
  const NReal z = cota - ficha("areaDeCota").hmin;
  return cuadratico ? (2.0 * b * z + a) * kHm3 : a * kHm3;
}

// Energy in MWh of the water between hmin and the level, each layer falling to the tail water: the
// integral of c1 * 1e6 * area * (z - t) in closed form, zero at hmin. t is tDescarga, the tail
// water measured from hmin and so negative when it lies lower. On a straight line with k = 2.45, a
// = 500, t = -20 and z = 2 it gives 2.45 * 500 * 2 * (1 + 20) = 51450 MWh. The long double carries
// the cubic's partly cancelling terms.
NReal THidroConEmbalseBinacional::energiaDeCota(NReal cota) const {
  const long double z = static_cast<long double>(cota) - ficha("energiaDeCota").hmin;
  const long double t = tDescarga;
  const long double k = c1 * 1e6L;
  if (!cuadratico) return static_cast<NReal>(k * a * z * (z / 2.0L - t));
  return static_cast<NReal>(k * z * ((2.0L * b / 3.0L) * z * z + (a / 2.0L - b * t) * z - a * t));
}

// MWh gained per extra Hm3 at volume v. It is the integrand of energiaDeCota divided by the area,
// so only the head remains: with k = 2.45, z = 2 and t = -20 it gives 2.45 * 22 = 53.9.
NReal THidroConEmbalseBinacional::dEdV(NReal v) const {
  const NReal z = cotaDeVolumen(v) - ficha("dEdV").hmin;
  return static_cast<NReal>(c1 * 1e6L * (static_cast<long double>(z) - tDescarga));
}

// Inverse of energiaDeCota by table lookup. The nodes are evenly spaced in energy and the nearest
// one is returned without interpolation: with nodes every 100 MWh, 149 above Emin gives node 1 and
// 150 gives node 2. Beyond either end the level goes on in a straight line with the slope of the
// last interval. A NaN gives the first level instead of becoming an index.
NReal THidroConEmbalseBinacional::cotaDeEnergia(NReal e) const {
  const std::vector<NReal>& T = *tabla;
  const NReal x = std::floor((e - Emin) / (Etop - Emin) * (kNTabla - 1) + 0.5);
  if (!(x >= 0.0)) {
    if (std::isnan(x)) return T[0];
    return T[0] + x * (T[1] - T[0]);
  }
  if (x > kNTabla - 1) return T[kNTabla - 1] + (x - (kNTabla - 1)) * (T[kNTabla - 1] - T[kNTabla - 2]);
  return T[static_cast<size_t>(x)];
}

// The level each country would see if the account were settled in water: the home country's energy
// is the stored one plus dee, the partner's the stored one minus dee. An account no larger than
// pasoTabla() is ignored, and both see the real level, without the rounding of the table.
void THidroConEmbalseBinacional::CotasVistas(NReal dee, NReal h, NReal& hLocal, NReal& hSocio) const {
  if (std::fabs(dee) > pasoTabla()) {
    const NReal e = energiaDeCota(h);
    hLocal = cotaDeEnergia(e + dee);
    hSocio = cotaDeEnergia(e - dee);
  } else {
    hLocal = hSocio = h;
  }
}

// Floor for an energy that is about to be a divisor. With the reservoir at or below the level
// hVistaMin the relative energy is zero or negative, which would make the per-unit account
// infinite or flip its sign.
NReal THidroConEmbalseBinacional::energiaRelativaSegura(NReal erel) const { return std::max(erel, pasoTabla()); }

// The account as the state variable between 0 and 1, where 0.5 means that neither country owes the
// other. With an account of 200 MWh and a relative energy of 1000 it is 0.6. An account larger
// than the relative energy is cut to 0 or 1, so the way back in PosicionarseEnEstrellita cannot
// restore it.
NReal THidroConEmbalseBinacional::cuentaPU(NReal dee, NReal erel) const {
  const NReal x = dee / energiaRelativaSegura(erel) * 0.5 + 0.5;
  return std::clamp(x, 0.0, 1.0);
}

// Undoes cuentaPU with the same floor, so 0.6 at a relative energy of 1000 MWh is 200 MWh again.
// The result is half of the volume at the level the home country sees.
NReal THidroConEmbalseBinacional::volumenVistoLocal(NReal dEEpu, NReal v) const {
  const NReal h = cotaDeVolumen(v);
  const NReal dee = (dEEpu - 0.5) * 2.0 * energiaRelativaSegura(energiaDeCota(h) - Emin);
  NReal hLocal, hSocio;
  CotasVistas(dee, h, hLocal, hSocio);
  return 0.5 * volumenDeCota(hLocal);
}

// Builds everything that depends on the card and the tail water alone: the fits, the geometry, the
// energy range and the energy-level table. It writes the result into d but also overwrites the
// geometry members on the way, so a caller must be ready to put them back when it throws.
void THidroConEmbalseBinacional::construirDerivados(TDerivados& d, const TFichaHidroConEmbalseBinacional& f, NReal t) {
  auto rechazar = [&](const std::string& que) {
    throw EDatosErroneos(ClassName() + ".cambioFichaPD: " + enFicha(f) + ": " + que);
  };
  // These conditions are written as negations so that a NaN, for which every comparison is false,
  // is refused too.
  if (!(f.hmax > f.hmin)) rechazar("\"hmax\" = " + num(f.hmax) + " no supera \"hmin\" = " + num(f.hmin));
  if (!(f.ren > 0.0)) rechazar("\"ren\" = " + num(f.ren) + " debe ser positivo");
  if (!(f.hVistaMin < f.hmax))
    rechazar("\"hVistaMin\" = " + num(f.hVistaMin) + " debe ser menor que \"hmax\" = " + num(f.hmax));
  if (f.PuntosCotaVolumen_h.size() != f.PuntosCotaVolumen_V.size() || f.PuntosCotaVolumen_h.size() < 3)
    rechazar("\"PuntosCotaVolumen_h\" y \"PuntosCotaVolumen_V\" deben tener al menos 3 puntos, tantos unos como otros");
  if (f.flg_ControlCrecidaPOrCotaYAportes &&
      (f.PuntosControlCrecidaPorCotaYAportes_QA.size() != 3 || f.PuntosControlCrecidaPorCotaYAportes_h.size() != 3))
    rechazar("\"PuntosControlCrecidaPorCotaYAportes_QA\" y \"_h\" deben tener tres puntos");
  if (f.PotenciaParaSocio.size() < kHorasSemana)
    rechazar("\"PotenciaParaSocio\" tiene " + std::to_string(f.PotenciaParaSocio.size()) +
             " valores y debe tener al menos 168 (una semana de horas)");

  // 1. Fits.
  if (f.flg_ControlCrecidaPOrCotaYAportes && !ajustarCuadratica(d.curvaUmbral, f.PuntosControlCrecidaPorCotaYAportes_QA,
                                                                f.PuntosControlCrecidaPorCotaYAportes_h))
    rechazar("\"PuntosControlCrecidaPorCotaYAportes_QA\" no admite un ajuste cuadrático");
  if (!ajustarCuadratica(d.curvaW, f.PuntosCotaVolumen_h, f.PuntosCotaVolumen_V))
    rechazar("\"PuntosCotaVolumen_h\" no admite un ajuste cuadrático (cotas repetidas)");

  // 2 - 4.
  d.Vmin = d.curvaW.evaluar(f.hmin);
  d.Vmax = d.curvaW.evaluar(f.hmax);
  d.Vmed = d.curvaW.evaluar(0.5 * (f.hmin + f.hmax));
  // Energy of one m3 falling one metre, in MWh: density times gravity times ren over the joules in
  // one MWh. With ren = 0.9 it is 0.9 * 9800 / 3.6e9 = 2.45e-6.
  d.c1 = static_cast<long double>(f.ren) * 1000.0L * 9.8L / 3.6e9L;
  // q and l are 2bD² and aD of the parabola through the three volumes. With D = 10 m and 0, 300
  // and 1000 Hm3 at the bottom, middle and top, q is 4 * (1000 - 600) = 1600 and l is 1000 - 800 =
  // 200, so b = 8 and a = 20. At the middle this gives 8 * 25 + 20 * 5 = 300 again.
  const NReal D = f.hmax - f.hmin;
  const NReal q = 4.0 * ((d.Vmax - d.Vmin) - 2.0 * (d.Vmed - d.Vmin));
  const NReal l = (d.Vmax - d.Vmin) - 0.5 * q;
  // A straight-line table fits with a q of rounding size and either sign:
  // a negative one that small is the straight line, not a shrinking area.
  const NReal redondeo = 1e-12 * std::max(1.0, std::fabs(d.Vmax - d.Vmin));
  d.cuadratico = !(std::fabs(q) < epsilonDeMaquina) && !(q < 0.0 && q > -redondeo);
  if (d.cuadratico && q < 0.0)
    throw EDatosErroneos("Revise los datos del embalse(" + nombre + "), el área decrece al aumentar la cota.");
  if (l < 0.0)
    throw EDatosErroneos("Revise los datos del embalse(" + nombre +
                         "), el volumen parece anularse antes de la cota mínima.");
  d.a = l / D;
  d.b = d.cuadratico ? 0.5 * q / (D * D) : 0.0;
  if (!d.cuadratico && !(d.a > 0.0))
    rechazar("\"PuntosCotaVolumen_V\" da el mismo volumen a todas las cotas; el embalse no tiene volumen");
  d.tDescarga = t;

  // 5 - 7 on the new geometry: the members hold it while the table is made.
  Vmin = d.Vmin;
  Vmed = d.Vmed;
  Vmax = d.Vmax;
  a = d.a;
  b = d.b;
  cuadratico = d.cuadratico;
  c1 = d.c1;
  tDescarga = t;
  // The table starts at the lowest level a country may see. Its top mirrors that energy about the
  // one at hmax: with a full reservoir and an account as large as the whole relative energy, the
  // favoured country sees exactly Etop. The test below also catches a NaN.
  d.Emin = energiaDeCota(f.hVistaMin);
  d.Etop = 2.0 * energiaDeCota(f.hmax) - d.Emin;
  if (!(d.Etop > d.Emin) || !std::isfinite(d.Etop))
    throw EDatosErroneos(ClassName() + ".cambioFichaPD: " + enFicha(f) + ": No pudo resolver CotaToEnergía ");
  // Level tolerance of the bisections, one table interval of the range between hmin and hmax. A
  // bisection that does not converge refuses the card.
  const NReal tol = D / (kNTabla - 1);
  T_EnergiaToCota_func_& fx = *resolvedor_;
  auto resolver = [&](NReal desde, NReal hasta, NReal objetivo) {
    fx.objetivo = objetivo;
    NReal x = 0.0, fX = 0.0;
    uint16_t iter = 0;
    if (!fx.biseccion(desde, hasta, tol, kMaxBisecciones, x, fX, iter))
      throw EDatosErroneos(ClassName() + ".cambioFichaPD: " + enFicha(f) + ": No pudo resolver CotaToEnergía ");
    return x;
  };
  d.htop = resolver(f.hVistaMin, 2.0 * f.hmax - f.hVistaMin, d.Etop);
  d.tabla.resize(kNTabla);
  // The two ends are known. Each inner node is searched only between the one before it and the
  // top, which works because the levels have to rise with the energy; for this reason the nodes
  // must be solved in ascending order.
  d.tabla[0] = f.hVistaMin;
  d.tabla[kNTabla - 1] = d.htop;
  const NReal dE = (d.Etop - d.Emin) / (kNTabla - 1);
  for (int32_t k = 1; k < kNTabla - 1; ++k)
    d.tabla[static_cast<size_t>(k)] = resolver(d.tabla[static_cast<size_t>(k - 1)], d.htop, d.Emin + k * dE);

  // 8. Flood control.
  if (f.flg_ControlCrecidaPorCota) {
    // The three volumes come from the new geometry, which the members already hold here. The
    // release is fitted against volume and not level, because caudalControlCrecida moves a volume
    // through its sub-steps. Two equal levels among the three give no curve, and the card is
    // refused.
    const TDAofNReal v{volumenDeCota(f.cotaControlCrecida_inicio), volumenDeCota(f.cotaControlCrecida_Medio),
                       volumenDeCota(f.cotaControlCrecida_pleno)};
    const TDAofNReal qe{f.QE_ControlDeCrecidaInicio, f.QE_ControlDeCrecidaMedio, f.QE_ControlDeCrecidaAPleno};
    if (!ajustarCuadratica(d.curvaQEc, v, qe))
      rechazar("\"cotaControlCrecida_Medio\": las cotas de inicio, medio y pleno no dan una curva de erogado");
  }
  d.ficha = &f;
  d.hecho = true;
}

// Brings the card in force: tail-water coefficients first, then the derived data, taken from
// derivados_ when they still fit, and last the volumes of the flood-control and spillway levels.
// If the card is refused, the previous one stays in force with its geometry.
void THidroConEmbalseBinacional::cambioFichaPD() {
  const TFichaHidroConEmbalseBinacional& f = ficha("cambioFichaPD");
  fijarParametrosDisponibilidad(0, f.fDispo, f.tRepHoras);
  // 9 first: the tail water of the stored energy uses the new curve.
  const NReal caQE0 = caQE, cbQE0 = cbQE, QEMax0 = QEMax, dhMax0 = dhMax;
  // The old coefficients were kept above because this call replaces them before the card is known
  // to be good.
  fijarCoeficientesDhQE(f.caQE, f.cbQE);
  const NReal t = CotaDeDescarga() + CalcularDhRedQE(f.QE_CEE) - f.hmin;
  TDerivados* d = nullptr;
  for (TDerivados& x : derivados_)
    if (x.ficha == &f) d = &x;
  // The table depends on the tail water, which may follow the level of the lake downstream, so a
  // stored entry serves only if the tail water is the same bit for bit. An entry added for a card
  // that was then refused still has hecho false and is built again.
  if (d == nullptr || !d->hecho || std::memcmp(&d->tDescarga, &t, sizeof t) != 0) {
    if (d == nullptr) {
      derivados_.emplace_back();
      d = &derivados_.back();
    }
    // Built apart from the stored entry. That entry may be the one in force, and the recovery
    // below must still find its old values.
    TDerivados nuevo;
    const bool habia = enVigor_ != nullptr;
    try {
      construirDerivados(nuevo, f, t);
    } catch (...) {
      caQE = caQE0;
      cbQE = cbQE0;
      QEMax = QEMax0;
      dhMax = dhMax0;
      if (habia) {
        // The card and the members go back to what was in force.
        fichaActiva = fichaDeLaGeometria_;
        // Only these members need restoring: construirDerivados leaves Emin, Etop, htop and tabla
        // of the plant alone, and they still belong to the previous card.
        const TDerivados& v = *enVigor_;
        Vmin = v.Vmin, Vmed = v.Vmed, Vmax = v.Vmax, a = v.a, b = v.b, cuadratico = v.cuadratico, c1 = v.c1;
        tDescarga = v.tDescarga;
      }
      throw;
    }
    *d = std::move(nuevo);
  }
  // From here nothing throws for a bad table, so the new entry becomes the one a later refusal
  // returns to. enVigor_ and tabla point into derivados_ and hold only while the entry stays
  // there.
  enVigor_ = d;
  fichaDeLaGeometria_ = fichaActiva;
  Vmin = d->Vmin, Vmed = d->Vmed, Vmax = d->Vmax, a = d->a, b = d->b, cuadratico = d->cuadratico, c1 = d->c1;
  tDescarga = d->tDescarga;
  Emin = d->Emin;
  Etop = d->Etop;
  htop = d->htop;
  tabla = &d->tabla;
  // These use the members set just above, so they must come after them.
  Vini = volumenDeCota(f.cotaControlCrecida_inicio);
  Vpleno = volumenDeCota(f.cotaControlCrecida_pleno);
  VMV0 = volumenDeCota(f.cotaMV0);
  VMV1 = volumenDeCota(f.cotaMV1);
}

// ---------------------------------------------------------------------------
// Preparation

void THidroConEmbalseBinacional::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGeneradorHidraulico::PrepararMemoria(catalogo, globs_);
  const std::string quien = ClassName() + ".PrepararMemoria: " + ClaseNombre();
  if (nodo == nullptr) throw EDatosErroneos(quien + " no tiene nodo");
  if (fuenteDeAportes == nullptr)
    throw EDatosErroneos(quien + ", clave \"fuenteDeAportes\": no tiene fuente de aportes");
  const auto n = static_cast<size_t>(globs->NPostes);
  // One value for each hour of the step, a started hour counting as whole; the vectors below have
  // one value per poste.
  comprasSocio.assign(static_cast<size_t>(std::ceil(globs->horasDelPaso)), 0.0);
  for (TDAofNReal* v :
       {&ESocioPedido, &P_Socio_despachada, &P_Socio_recortada, &P_Local_despachada, &PLocalMin, &Plow, &Phigh})
    v->assign(n, 0.0);
  dh_RedQE = 0.0;
  // A step's share of one Hm3 per week, below which a minimum release gets no row: 1 Hm3 for a
  // step of 168 h, 24 / 168 = 0.14 Hm3 for a day.
  umbralCrecidaPorPaso_ = globs->horasDelPaso / 168.0;
  iBorneAportes = resolverBorne(*fuenteDeAportes, nombreBorne, "nombreBorne", "PrepararMemoria");
  if (fuenteDeComprasDelSocio != nullptr) {
    const TFuenteAleatoria& fs = *fuenteDeComprasDelSocio;
    // The purchases are added hour by hour to the partner's profile, so the source has to draw
    // hourly.
    if (fs.durPasoDeSorteoEnHoras != 1)
      throw EDatosErroneos(std::string("Generador hidráulico con embalse binacional, necesita una fuente aleatoria ") +
                           "con paso de sorteo = 1h. " + "El parque " + nombre + " está conectado a la fuente " +
                           fs.nombre + " con paso de sorteo = " + std::to_string(fs.durPasoDeSorteoEnHoras));
    // The function and its buffer are made once and kept, so preparing the plant again registers
    // the same pair instead of a new one.
    if (!comprasId_) {
      comprasId_ = std::make_shared<TFRenR_ComprasSocio>(capa);
      comprasBuffer_ =
          std::make_shared<TFf_xmult_Buffer>(capa, comprasId_.get(), 1.0, comprasSocio, TRefEntero(globs->kSubMuestra));
    }
    iBorneCompras = fuenteDeComprasDelSocio->RegistrarFuncion(comprasBuffer_, nombreBorne_fuenteDeComprasDelSocio, -1);
  }
}

void THidroConEmbalseBinacional::PrepararFichas(TCatalogo* catalogo) {
  TGeneradorHidraulico::PrepararFichas(catalogo);
  const TFichasDe<TFichaHidroConEmbalseBinacional> fichas(*this);
  // Checks the cards before one of them is activated. The profile length and the hVistaMin
  // condition are tested again in construirDerivados, so a change to either rule has to be made in
  // both places.
  fichas.chequear([](const TFichaHidroConEmbalseBinacional& f, const TChequeoDatos& c) {
    c.finito("hmin", f.hmin);
    c.finito("hmax", f.hmax);
    c.finito("hVistaMin", f.hVistaMin);
    c.noNegativo("Pmax_Gen", f.Pmax_Gen);
    c.noNegativo("Qmax_Turb", f.Qmax_Turb);
    c.enRango("fDispo", f.fDispo, 0.0, 1.0);
    c.noNegativo("tRepHoras", f.tRepHoras);
    c.finitos("PotenciaParaSocio", f.PotenciaParaSocio);
    if (f.PotenciaParaSocio.size() < kHorasSemana)
      c.rechazar("\"PotenciaParaSocio\" tiene " + std::to_string(f.PotenciaParaSocio.size()) +
                 " valores y debe tener al menos 168 (una semana de horas)");
    if (!(f.hVistaMin < f.hmax))
      c.rechazar("\"hVistaMin\" = " + num(f.hVistaMin) + " debe ser menor que \"hmax\" = " + num(f.hmax));
    return std::string();
  });
  // The cache finds its entries by card address, so it starts empty at each preparation. enVigor_
  // and tabla point into it and have to be cleared with it.
  derivados_.clear();
  enVigor_ = nullptr;
  fichaDeLaGeometria_ = nullptr;
  tabla = nullptr;
  fichas.preparar(catalogo, fichaActiva, nullptr, true);
}

NReal THidroConEmbalseBinacional::PotenciaFirme() const {
  const TFichaHidroConEmbalseBinacional& f = ficha("PotenciaFirme");
  return fichaUnidadesActiva("PotenciaFirme").UnidadesDisponibles(0) * f.Pmax_Gen * f.ren;
}

NReal THidroConEmbalseBinacional::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").fDispo; }
NReal THidroConEmbalseBinacional::TiempoDeReparacionHoras(int32_t) const {
  return ficha("TiempoDeReparacionHoras").tRepHoras;
}

// With a plant downstream, the tail water is the present level of its lake and changes during the
// run. PrepararPaso reads it in each pass, while the energy table keeps the value it had when the
// card came into force.
NReal THidroConEmbalseBinacional::CotaDeDescarga() const {
  const TFichaHidroConEmbalseBinacional& f = ficha("CotaDeDescarga");
  return f.central_lagoDescarga ? f.central_lagoDescarga->CotaActual() : f.hDescarga;
}

TGeneradorHidraulico* THidroConEmbalseBinacional::CentralLagoDescarga() const {
  return ficha("CentralLagoDescarga").central_lagoDescarga;
}

bool THidroConEmbalseBinacional::QTminPorPoste() const { return ficha("QTminPorPoste").ImponerQminPorPoste; }
// When the minimum release is imposed per poste, each poste needs a spill column of its own to
// pair with its power; otherwise one column holds the spill of the whole step.
int32_t THidroConEmbalseBinacional::nColumnasVertimiento() const { return QTminPorPoste() ? globs->NPostes : 1; }

// ---------------------------------------------------------------------------
// State

void THidroConEmbalseBinacional::DimensionarEstado(int32_t& nCont, int32_t&, int32_t& nAuxR, int32_t&) {
  if (flg_ValorizadoManual) {
    ixr = iauxr = -1;
  } else {
    // Two neighbouring continuous states, the volume at ixr and the per-unit account at ixr + 1,
    // and one auxiliary real per grid point for the release. The manual value needs none of them,
    // and -1 marks that.
    ixr = nCont;
    nCont += 2;
    iauxr = nAuxR++;
  }
}

void THidroConEmbalseBinacional::RegistrarVariablesDeEstado(TAdminEstados& ae) {
  if (flg_ValorizadoManual) return;
  // Called only for its check: the limits Vmin and Vmax of the volume grid come from the card in
  // force.
  ficha("RegistrarVariablesDeEstado");
  ae.Registrar_Continua(ixr, NDiscH, nombre + "_Vol", "Hm3", Vmin, Vmax);
  ae.Registrar_TransformadaContinua(ixr, nombre + "_Cota", "m", [this](NReal v) { return cotaDeVolumen(v); });
  ae.Registrar_Continua(ixr + 1, nDiscDE, nombre + "_dEE", "p.u", 0.0, 1.0);
}

void THidroConEmbalseBinacional::PosicionarseEnEstrellita() {
  if (flg_ValorizadoManual) return;
  const TAdminEstados* cf = globs->adminEstados.get();
  if (cf == nullptr || ixr < 0 || static_cast<size_t>(ixr + 1) >= cf->xr.size())
    throw std::runtime_error(ClassName() + ".PosicionarseEnEstrellita: " + ClaseNombre() +
                             " no tiene sus variables de estado en la función de costo futuro");
  // Order matters here. The volume gives the level, the level the relative energy, and only with
  // that can the per-unit account become MWh: 0.6 at 1000 MWh is 200 MWh. The release kept for
  // this grid point gives the first pass its tail water.
  Vol = cf->xr[static_cast<size_t>(ixr)];
  h_real = cotaDeVolumen(Vol);
  QErogado = QErogado_IterAnterior =
      auxiliarEstrella(globs->auxRAnterior, iauxr, globs->kEstrella, "PosicionarseEnEstrellita");
  Erel = energiaDeCota(h_real) - Emin;
  DEE = (cf->xr[static_cast<size_t>(ixr + 1)] - 0.5) * 2.0 * energiaRelativaSegura(Erel);
}

void THidroConEmbalseBinacional::ExportarEstado(bool finDelPaso) {
  // The step's quantities must be worked out before the return for the manual value, because
  // PrepararPaso uses Vs, the partner's request and E_Socio in either case.
  if (finDelPaso) calcularAportesYPerdidas();
  if (flg_ValorizadoManual) return;
  TAdminEstados* cf = globs->adminEstados.get();
  if (cf == nullptr) return;
  if (ixr < 0 || static_cast<size_t>(ixr + 1) >= cf->xr.size())
    throw std::runtime_error(ClassName() + ".ExportarEstado: " + ClaseNombre() +
                             " no tiene sus variables de estado en la función de costo futuro");
  if (finDelPaso) {
    // The exported end of the step is an estimate made before solving: the volume with nothing
    // released and the account with the partner's full request.
    cf->xr[static_cast<size_t>(ixr)] = Vs;
    cf->xr[static_cast<size_t>(ixr + 1)] = cuentaPU(DEEs, Es);
  } else {
    cf->xr[static_cast<size_t>(ixr)] = Vol;
    cf->xr[static_cast<size_t>(ixr + 1)] = cuentaPU(DEE, energiaDeCota(cotaDeVolumen(Vol)) - Emin);
  }
}

// Takes the results that LeerResultados left in VolFin and DEEFin over into the state, then renews
// everything derived from it. Vol and DEE thus stay at their start-of-step values through all the
// passes.
void THidroConEmbalseBinacional::EvolucionarEstado() {
  Vol = VolFin;
  DEE = DEEFin;
  h_real = cotaDeVolumen(Vol);
  Erel = energiaDeCota(h_real) - Emin;
  CotasVistas(DEE, h_real, h_vistaLocal, h_vistaSocio);
}

void THidroConEmbalseBinacional::EscribirEstadoFinCronica(std::ostream& f) {
  f << nombre << ".h_actual = " << FloatToStrF(h_real, TFloatFormat::ffGeneral, 15, 0) << '\n';
  f << nombre << ".X_DEE_actual = " << FloatToStrF(DEE, TFloatFormat::ffGeneral, 15, 0) << '\n';
}

void THidroConEmbalseBinacional::GuardarValorMarginalDelEstado() {
  if (flg_ValorizadoManual) return;
  // Kept in the current row's auxiliary values; PosicionarseEnEstrellita reads the release from
  // the previous ones. The accumulating version below adds to what the slot already holds, so a
  // weighted mean needs a slot at zero and weights that sum to one.
  auxiliarEstrella(globs->auxRActual, iauxr, globs->kEstrella, "GuardarValorMarginalDelEstado") = QErogado;
}

void THidroConEmbalseBinacional::AcumularValorMarginalDelEstado(NReal peso) {
  if (flg_ValorizadoManual) return;
  auxiliarEstrella(globs->auxRActual, iauxr, globs->kEstrella, "AcumularValorMarginalDelEstado") += QErogado * peso;
}

void THidroConEmbalseBinacional::EscribirOptEstado(std::ostream& f) const {
  f << '\t' << FloatToStrF(cotaDeVolumen(Vol), TFloatFormat::ffGeneral, 6, 0);
}

void THidroConEmbalseBinacional::EscribirOptValor(std::ostream& f) const {
  f << '\t' << FloatToStrF(CV_aguaDec, TFloatFormat::ffGeneral, 6, 0);
}

// ---------------------------------------------------------------------------
// Step

void THidroConEmbalseBinacional::InicioCronica() {
  TGeneradorHidraulico::InicioCronica();
  // With the release at zero, the first pass of the chronicle computes its tail water as if
  // nothing had flowed out.
  QErogado = QErogado_IterAnterior = VErogado = VTurbinado = Vertimiento = QTurbinado = QVertido = E = 0.0;
  Vol = VolFin = volumenDeCota(hIni);
  h_real = hIni;
  Erel = energiaDeCota(hIni) - Emin;
  DEE = DEEFin = dEEIni;
  CotasVistas(DEE, h_real, h_vistaLocal, h_vistaSocio);
}

void THidroConEmbalseBinacional::SorteosDelPaso(bool sortear) {
  const TFichaHidroConEmbalseBinacional& f = ficha("SorteosDelPaso");
  // Settled once for the step; the passes of PrepararPaso read these three values without drawing
  // again.
  const TUnidadesDelPaso u = unidadesDelPaso(sortear, false, f.Pmax_Gen, f.Qmax_Turb, f.fDispo);
  NMaqsDisponibles = u.n;
  potenciaPorUnidad = u.potencia;
  caudalPorUnidad = u.caudal;
}

// Works out what the step brings before anything is decided: inflow, losses, the volume Vs that
// would remain with no release, the partner's request per poste and a first estimate of the
// account. PrepararPaso cuts the partner's part later, so this must run again for each step to
// restore the full request.
void THidroConEmbalseBinacional::calcularAportesYPerdidas() {
  const TFichaHidroConEmbalseBinacional& f = ficha("calcularAportesYPerdidas");
  const NReal S = globs->segundosDelPaso;
  const int32_t N = globs->NPostes;
  // 1 - 4.
  QAportesP = std::max(fuenteDeAportes->bornera[static_cast<size_t>(iBorneAportes)], 0.0);
  QFiltracion = f.flg_CalcularFiltracionDelLago ? f.filtracion_Ca + f.filtracion_Cb * (h_real - f.hmin) : 0.0;
  QEvaporacion = f.flg_CalcularEvaporacionDelLago
                     ? areaDeCota(h_real) * evaporacionDelLago(globs->FechaInicioDelPaso.mes(), QAportesP, f.QaMuySeco)
                     : 0.0;
  VAportePropio = S * QAportesP / kHm3;
  // Losses may not take the volume below Vmin: they stop 1e-5 Hm3 above it, and at zero if the
  // reservoir is already there. Over a week of 604800 s, 10 m3/s of losses are 6.048 Hm3.
  VPerdidas = std::max(std::min(S * (QFiltracion + QEvaporacion) / kHm3, Vol - Vmin - 1e-5), 0.0);
  Vs = std::max(Vmin, Vol + VAportePropio - VPerdidas);

  // 5, 6. The partner's energy per poste; the week hour wraps over the
  // profile, however long the step.
  std::fill(ESocioPedido.begin(), ESocioPedido.end(), 0.0);
  const TFecha& inicio = globs->FechaInicioDelPaso;
  const size_t L = f.PotenciaParaSocio.size();
  // Hour of the week at the start of the step. With DayOfWeek = 3 at 5 h it is 2 * 24 + 5 = 53,
  // and with a profile of 168 values hour 120 of the step reads (53 + 120) mod 168 = 5.
  const size_t w0 = static_cast<size_t>((DayOfWeek(inicio.dt) - 1) * 24 + inicio.horaDelDia());
  const bool conCompras = fuenteDeComprasDelSocio != nullptr;
  for (size_t j = 0; j < comprasSocio.size(); ++j) {
    const size_t w = (w0 + j) % L;
    const size_t p = j < globs->posteDeHora.size() ? static_cast<size_t>(globs->posteDeHora[j]) : 0;
    // One hour at so many MW adds the same number of MWh, so the sum is an energy. Hours beyond
    // posteDeHora count in the first poste.
    ESocioPedido[p] += f.PotenciaParaSocio[w] + (conCompras ? comprasSocio[j] : 0.0);
  }
  E_Socio = 0.0;
  for (int32_t i = 0; i < N; ++i) {
    const auto is = static_cast<size_t>(i);
    E_Socio += ESocioPedido[is];
    // Back to mean power: hours of 100, 200 and 300 MW in a poste of 3 h make 600 MWh and then 200
    // MW. The request is kept apart from the dispatched power so that the cut can be reported.
    ESocioPedido[is] /= globs->durpos[is];
    P_Socio_despachada[is] = ESocioPedido[is];
  }
  // 7.
  DEEs = DEE + E_Socio - kLocalSupuesto * globs->horasDelPaso;
  Es = energiaRelativaSegura(energiaDeCota(cotaDeVolumen(Vs)) - Emin);
}

// Shifts a water value by cva_delta to draw the level towards hObjetivo: dearer water when the
// home country sees a level below the target, cheaper when above. It compares the level seen, not
// the real one, and acts in simulation only, so the optimised future cost does not contain the
// shift.
NReal THidroConEmbalseBinacional::controlCotaObjetivo(NReal v) const {
  const TFichaHidroConEmbalseBinacional& f = ficha("controlCotaObjetivo");
  if (globs->estado != CES_SIMULANDO) return v;
  if (f.flg_controlCotaObjetivoInferior && h_vistaLocal < f.hObjetivo) v += f.cva_delta;
  if (f.flg_controlCotaObjetivoSuperior && h_vistaLocal > f.hObjetivo) v -= f.cva_delta;
  return v;
}

// Values of water and account for the step, from the next row of the future cost or from the
// manual price. It needs Vs, DEEs and Es, so ExportarEstado(true) has to come first.
void THidroConEmbalseBinacional::calcularValoresDelAgua() {
  const TFichaHidroConEmbalseBinacional& f = ficha("PrepararPaso");
  const NReal fa = globs->fActPaso;
  if (flg_ValorizadoManual) {
    CV_aguaInc = CV_aguaDec = CV_DEE_Inc = CV_DEE_Dec = f.cv_USD_MWh_ValorizadoManual * fa;
  } else {
    TAdminEstados* cf = globs->adminEstados.get();
    if (cf == nullptr)
      throw std::runtime_error(ClassName() + ".PrepararPaso: " + ClaseNombre() +
                               " valoriza el agua con la función de costo futuro y la sala no tiene una");
    NReal dVinc = 0.0, dVdec = 0.0, dXinc = 0.0, dXdec = 0.0, peso = 0.0;
    int32_t borde = 0;
    cf->dCF_InterpoladoBruto(ixr, globs->kPasoCF + 1, dVinc, dVdec, borde, peso);
    cf->dCF_InterpoladoBruto(ixr + 1, globs->kPasoCF + 1, dXinc, dXdec, borde, peso);
    const NReal e = dEdV(Vs);
    // At a fixed account in MWh, a change of volume also moves the per-unit account, because the
    // stored energy it is divided by changes. cruz carries that effect. Less volume pushes a
    // positive account further from 0.5, which is why the decreasing side of the volume goes with
    // the increasing side of the account.
    const NReal cruz = e * DEEs / (Es * Es);
    const NReal dec = -(dVdec - dXinc * cruz) * fa;
    const NReal inc = -(dVinc - dXdec * cruz) * fa;
    // Both sides get the mean of the two, so the water has one value whichever way the volume
    // moves.
    CV_aguaDec = CV_aguaInc = 0.5 * (dec + inc);
    CV_DEE_Inc = -(dXinc / Es) * fa;
    CV_DEE_Dec = -(dXdec / Es) * fa;
  }
  // The floor keeps the four values positive where the future cost is flat or rises with the
  // volume, so water never counts as free.
  CV_aguaInc = std::max(CV_aguaInc, kValorMinimo);
  CV_aguaDec = std::max(CV_aguaDec, kValorMinimo);
  CV_DEE_Inc = std::max(CV_DEE_Inc, kValorMinimo);
  CV_DEE_Dec = std::max(CV_DEE_Dec, kValorMinimo);
  // Kept without the level target. PrepararPaso starts from this copy in each pass; starting from
  // CV_aguaDec would add cva_delta once more every time.
  CV_aguaDecBase_ = CV_aguaDec;
}

NReal THidroConEmbalseBinacional::caudalControlCrecidaPorCota(NReal w) const {
  const TFichaHidroConEmbalseBinacional& f = ficha("caudalControlCrecidaPorCota");
  return caudalControlCrecida(w, globs->segundosDelPaso, QAportesP - QEvaporacion - QFiltracion, Vini, Vpleno,
                              f.QE_ControlDeCrecidaAPleno, enVigor_->curvaQEc);
}

// Volume above the threshold level for the present inflow, zero when the level without release
// does not reach it. Outside the three points the threshold stays at the end level instead of
// following the parabola. With the points set for old files, an inflow of 9000 m3/s uses 35.04 m,
// so a level of 35.30 m has to release the volume between the two.
NReal THidroConEmbalseBinacional::volumenControlCrecidaPorCotaYAportes() const {
  const TFichaHidroConEmbalseBinacional& f = ficha("volumenControlCrecidaPorCotaYAportes");
  const auto& Q = f.PuntosControlCrecidaPorCotaYAportes_QA;
  const auto& H = f.PuntosControlCrecidaPorCotaYAportes_h;
  const NReal hs = cotaDeVolumen(Vs);
  NReal ref;
  bool alcanza;
  if (QAportesP > Q[2]) {
    ref = H[2];
    alcanza = ref < hs;
  } else if (QAportesP < Q[0]) {
    ref = H[0];
    alcanza = ref < hs;
  } else {
    ref = enVigor_->curvaUmbral.evaluar(QAportesP);
    alcanza = ref <= hs;
  }
  return alcanza ? std::max(volumenDeCota(hs) - volumenDeCota(ref), 0.0) : 0.0;
}

// Prepares one pass. The order follows the dependencies: heads, then the plant's power, then the
// partner's share of it, then the minimum release, then the power bounds, and last the segments,
// which need all of these.
void THidroConEmbalseBinacional::PrepararPaso() {
  const TFichaHidroConEmbalseBinacional& f = ficha("PrepararPaso");
  const bool primera = globs->cntIterPaso <= 1;
  const int32_t N = globs->NPostes;
  const NReal S = globs->segundosDelPaso;
  const NReal H = globs->horasDelPaso;
  const auto& hj = globs->durpos;

  // 1, 2. The level target moves the first pass's value once per step.
  if (primera) calcularValoresDelAgua();
  CV_aguaDec = controlCotaObjetivo(CV_aguaDecBase_);

  // 3.
  const NReal qU = NMaqsDisponibles > 0 ? std::min((Vs - Vmin) * kHm3 / S / NMaqsDisponibles, caudalPorUnidad) : 0.0;
  // 4, 5. Heads from the level at the start of the step.
  const NReal hDesc = CotaDeDescarga();
  // The head is worked out twice. The first time it uses the flow of all units, limited by the
  // water above Vmin and so zero without units; the second time it uses the release of the
  // previous pass. The second value of dh_RedQE is the one that stays and is published.
  dh_RedQE = CalcularDhRedQE(NMaqsDisponibles * qU);
  const long double sFull = std::max(static_cast<long double>(h_real) - hDesc - dh_RedQE, 0.1L);
  ceFull = static_cast<NReal>(sFull * c1);
  dh_RedQE = CalcularDhRedQE(QErogado);
  Salto = std::max(h_real - hDesc - dh_RedQE, kSaltoMinimo);
  ce = static_cast<NReal>(Salto * c1);
  // The lower of the two coefficients limits the power, so the plant is not credited with more
  // than its head at full flow gives.
  const NReal cemin = std::min(ce, ceFull);
  // 6.
  puedeGenerar = f.saltoMinimoOperativo <= Salto;
  // From USD per Hm3 to USD per MWh: 5000 USD/Hm3 with 50 MWh per Hm3 is 100 USD/MWh.
  cvTurb = CV_aguaDec / (kHm3 * ce);
  // 7.
  if (Vs < VMV0)
    QMaxVert = 0.0;
  else if (Vs < VMV1)
    QMaxVert = (Vs - VMV0) * f.QMV1 / (VMV1 - VMV0);
  else
    QMaxVert = f.QMV1;
  // 8.
  const NReal pQ = qU * cemin * 3600.0;
  // pQ is the MW one unit gets from its flow: 500 m3/s * 5e-5 * 3600 = 90 MW. Ten units that could
  // give 135 MW each then make 900 MW, and qT is the flow this takes at ce, 5000 m3/s.
  if (NMaqsDisponibles > 0) {
    Pmax_Central = NMaqsDisponibles * std::min(pQ, potenciaPorUnidad);
    qT = Pmax_Central / (ce * 3600.0);
  } else {
    Pmax_Central = qT = 0.0;
  }
  // A plant with practically no power is treated as stopped: its columns are fixed at zero and it
  // leaves the balance rows.
  if (Pmax_Central <= kPotenciaMinima) {
    puedeGenerar = false;
    Pmax_Central = qT = 0.0;
  }
  // 9.
  qMax = qT + QMaxVert;
  // Largest release of the step in Hm3, with 5 % held back; the factor also turns m3 into Hm3.
  // With 10000 m3/s over 604800 s it is 5745.6. The spillway's part grows in a straight line from
  // zero at VMV0 to QMV1 at VMV1, judged by Vs.
  VEmax = S * qMax * 0.95e-6;
  // 10. The partner within the plant's power.
  for (int32_t i = 0; i < N; ++i) {
    const auto is = static_cast<size_t>(i);
    // The cuts here and below work on what the previous pass left, so within a step the partner's
    // power can only go down; the next calcularAportesYPerdidas restores the request.
    if (P_Socio_despachada[is] > Pmax_Central) {
      E_Socio -= (P_Socio_despachada[is] - Pmax_Central) * hj[is];
      P_Socio_despachada[is] = Pmax_Central;
    }
  }
  // 11. The partner within its share of the stored energy.
  const NReal Eh = Erel + Emin;
  // Energy of the step's own inflow at the present head, in MWh.
  Einflow = ce * kHm3 * VAportePropio;
  // The partner may use the smaller of two amounts: the stored energy plus half the inflow, or
  // everything less the home country's credit and the energy at hVistaMin. With 50000 stored,
  // 10000 of inflow, an account of 20000 and Emin = 5000, the limit is 35000 MWh.
  const NReal EdispSocio = std::max(0.0, std::min(Eh + 0.5 * Einflow, Eh + Einflow - DEE - Emin));
  if (EdispSocio < E_Socio) {
    // All postes shrink alike, to 98 % of what is available. For 9000 MWh available and 10000
    // requested the factor is 0.882. E_Socio is above a limit that is at least zero here, so the
    // division is sound.
    const NReal fr = 0.98 * EdispSocio / E_Socio;
    for (NReal& p : P_Socio_despachada) p *= fr;
    E_Socio *= fr;
  }
  // 12, 13.
  for (int32_t i = 0; i < N; ++i) {
    const auto is = static_cast<size_t>(i);
    P_Socio_recortada[is] = ESocioPedido[is] - P_Socio_despachada[is];
    // The home country's minimum flow as power: 300 m3/s at 5e-5 MWh/m3 is 54 MW. It gives way to
    // the partner when the plant cannot serve both.
    PLocalMin[is] = std::max(0.0, std::min(f.QTMinLocal * 3600.0 * ce, Pmax_Central - P_Socio_despachada[is]));
  }
  // 14. Minimum release.
  if (f.HayRestriccionQTmin || f.flg_ControlCrecidaPOrCotaYAportes) {
    // Water the step can count on, with 5 % kept back so that the minimum release cannot empty the
    // reservoir.
    Vrel = 0.95 * (Vol - Vmin + VAportePropio - VPerdidas);
    const NReal Qcc = f.flg_ControlCrecidaPOrCotaYAportes ? volumenControlCrecidaPorCotaYAportes() * kHm3 / S : 0.0;
    // The larger of the two demands, within the water and the release capacity. 500 m3/s over a
    // week is 302.4 Hm3, or 1.8 Hm3 per hour. A result below the step's threshold gets no row.
    Vrel = std::min({Vrel, S * std::max(Qcc, f.QTmin) / kHm3, 0.95 * VEmax});
    vrel = Vrel / H;
    hayQmin = Vrel > umbralCrecidaPorPaso_;
  } else {
    Vrel = vrel = 0.0;
    hayQmin = false;
  }
  // 15. Flood control by level.
  if (Vs > Vini && f.flg_ControlCrecidaPorCota) {
    // Whether this control acts is judged by Vs, but the release is simulated from the volume at
    // the start of the step. It is held to 90 % of the capacity and replaces the minimum found
    // above only if it is larger.
    const NReal Qf = std::min(caudalControlCrecidaPorCota(Vol), 0.9 * qMax);
    const NReal Vf = S * Qf / kHm3;
    if (Vf > Vrel) {
      Vrel = std::min(Vf, VEmax);
      vrel = Vrel / H;
      hayQmin = Vrel > umbralCrecidaPorPaso_;
    }
  }
  // 16.
  PminQE = std::min(qT * 3600.0 / kHm3, vrel) * ce * kHm3;
  // 17. Power bounds.
  for (int32_t i = 0; i < N; ++i) {
    const auto is = static_cast<size_t>(i);
    if (primera) {
      // The first pass has no solution to lean on, so P must not be read here. PminQE is the power
      // that lets the minimum release through the turbines: 1.8 Hm3/h at 50 MWh/Hm3 is 90 MW. With
      // 900 MW of plant, 200 for the partner and 54 of local minimum, the bounds are 254 and 650
      // MW.
      Plow[is] = std::min(Pmax_Central, std::max(PminQE, P_Socio_despachada[is] + PLocalMin[is]));
      Phigh[is] = std::min(Pmax_Central, std::max(PminQE, P_Socio_despachada[is] + 0.5 * Pmax_Central));
    } else {
      // Later passes close the bounds around the last solution, which stops the power from jumping
      // between passes. From 254 and 650 MW with 300 MW dispatched they become 0.9 * 254 + 0.1 *
      // 300 = 258.6 and (650 + 300) / 2 = 475.
      Plow[is] = std::min(Pmax_Central, std::max(PminQE, 0.9 * Plow[is] + 0.1 * P[is]));
      const auto m = static_cast<NReal>((static_cast<long double>(Phigh[is]) + P[is]) / 2.0L);
      Phigh[is] = std::min(Pmax_Central, std::max(Plow[is], m));
    }
  }
  // Row r0 + 1: the home country's seen level stays above hVistaMin. When
  // the partner's energy leaves it under 10 MWh, the row holds the partner's
  // energy alone and the lower bounds are the partner's power.
  const NReal t = Erel + Einflow + DEE + 2.0 * E_Socio;
  // t is the most the plant may turbine in row r0 + 1. When it hardly covers the partner, the row
  // is limited to the partner's energy and the lower bounds are its power, which together leave
  // nothing for the home country.
  filaVistaSoloSocio_ = E_Socio + kCuentaPrudente > t;
  if (filaVistaSoloSocio_) {
    for (int32_t i = 0; i < N; ++i) Plow[static_cast<size_t>(i)] = P_Socio_despachada[static_cast<size_t>(i)];
    tFilaVista = E_Socio;
  } else {
    NReal suma = 0.0;
    // The lower bounds alone must not break the row, or the problem would have no solution. If
    // they add up to 12000 MWh and t is 10000, each is multiplied by 10000 / 12000 * 0.99 and
    // together they take 9900.
    for (int32_t i = 0; i < N; ++i) suma += Plow[static_cast<size_t>(i)] * hj[static_cast<size_t>(i)];
    if (suma + kCuentaPrudente > t && suma > 0.0)
      for (NReal& p : Plow) p = std::min(Pmax_Central, p * t / suma * 0.99);
    tFilaVista = t;
  }
  for (int32_t i = 0; i < N; ++i) {
    const auto is = static_cast<size_t>(i);
    // The lower bounds may have moved after the upper ones were set, and a column whose bounds
    // cross cannot be solved.
    Phigh[is] = std::max(Phigh[is], Plow[is]);
  }
  prepararTramos();
}

// Values the two final states with the next row of the future cost, over just the range this pass
// can reach. With the manual value both are left cleared, which later means no account column and
// no account row.
void THidroConEmbalseBinacional::prepararTramos() {
  valorV.limpiar();
  valorX.limpiar();
  if (flg_ValorizadoManual) return;
  TAdminEstados* cf = globs->adminEstados.get();
  if (cf == nullptr)
    throw std::runtime_error(ClassName() + ".PrepararPaso: " + ClaseNombre() +
                             " valoriza el agua con la función de costo futuro y la sala no tiene una");
  const int32_t N = globs->NPostes;
  const auto& hj = globs->durpos;
  const TFichaHidroConEmbalseBinacional& f = ficha("PrepararPaso");
  NReal Ebajo = 0.0, Ealto = 0.0;  // MWh the pass can turbine
  if (puedeGenerar)
    for (int32_t i = 0; i < N; ++i) {
      // When the plant cannot generate this loop is skipped and both energies stay zero, matching
      // the columns that FijarCotas fixes at zero.
      const auto is = static_cast<size_t>(i);
      Ebajo += Plow[is] * hj[is];
      Ealto += Phigh[is] * hj[is];
    }
  const NReal fa = globs->fActPaso;
  const int32_t kSig = globs->kPasoCF + 1;
  // Volume: from all that turbines and spillway can release up to nothing
  // released (no bound with upstream plants).
  const NReal k = kHm3 * ce;
  // Volume with nothing released. CargarProblema writes the same expression into row r0, and the
  // two must change together, or the segments would cover a range the row does not.
  const NReal base = std::max(Vol - Vmin + VAportePropio - VPerdidas, kVolumenMinimoFila) + Vmin;
  const NReal liberable = Ealto / k + globs->segundosDelPaso * QMaxVert / kHm3;
  // With 5000 Hm3, 151200 MWh at 50 MWh/Hm3 and a spillway of 1000 m3/s over a week, 3024 + 604.8
  // Hm3 can leave and the range starts at 1371.2. The small extra term keeps rounding from leaving
  // the lowest reachable volume outside.
  const NReal desdeV = std::max(base - liberable - 1e-9 * (1.0 + std::fabs(base) + liberable), Vmin);
  // Water from upstream plants is decided in the same problem, so its amount is unknown here.
  // Without such plants, the highest volume is the one left after the energy of the lower bounds.
  const NReal hastaV = f.centralesAguasArriba && f.centralesAguasArriba->Count() > 0
                           ? std::numeric_limits<NReal>::infinity()
                           : base - Ebajo / k;
  valorV.preparar(*cf, ixr, kSig, desdeV, hastaV, 1.0, fa);
  for (int32_t t = 0; t < valorV.nT; ++t) {
    NReal& p = valorV.precio[static_cast<size_t>(t)];
    // The level target and the floor apply to the volume's prices alone; those of the account stay
    // as the future cost gives them.
    p = std::max(controlCotaObjetivo(p), kValorMinimo);
  }
  // Account (p.u.): y = y0 - g E over the energies the pass can turbine.
  gCuenta = 0.5 / Es;
  y0Cuenta = 0.5 + 0.5 * (DEE + 2.0 * E_Socio) / Es;
  const NReal desdeX = y0Cuenta - gCuenta * Ealto, hastaX = y0Cuenta - gCuenta * Ebajo;
  const NReal holgura = 1e-9 * (1.0 + std::fabs(desdeX) + std::fabs(hastaX));
  valorX.preparar(*cf, ixr + 1, kSig, desdeX - holgura, hastaX + holgura, 1.0, fa);
}

// Hands out columns and rows for the pass, after PrepararPaso has decided which are needed. If the
// first column is 1, with four postes and one spill, the powers take 1 to 4, the spill 5 and the
// final volume 6, and the segments start at 7. An index of 0 means that the row or column was not
// taken.
void THidroConEmbalseBinacional::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) {
  const TFichaHidroConEmbalseBinacional& f = ficha("ContarVariablesYRestricciones");
  const int32_t N = globs->NPostes;
  const int32_t nV = nColumnasVertimiento();
  c0 = ivar1 = ivar;
  kV = c0 + N;
  kX = kV + nV;
  ivar = kX + 1;
  r0 = ires1 = ires;
  ires += 2;
  hayFilaEmax_ = puedeGenerar && f.HayRestriccionEmaxPasoDeTiempo;
  iresEmax = hayFilaEmax_ ? ires : 0;
  if (hayFilaEmax_) ires += 1;
  iresQmin = hayQmin ? ires : 0;
  if (hayQmin) ires += nV;
  valorV.contar(ivar, ires);
  kY = valorX.nColumnas > 0 ? ivar++ : 0;
  iresCuenta = valorX.nColumnas > 0 ? ires++ : 0;
  valorX.contar(ivar, ires);
}

void THidroConEmbalseBinacional::CargarProblema(TEscritorProblema& spx, int32_t) {
  const TFichaHidroConEmbalseBinacional& f = ficha("CargarProblema");
  const int32_t N = globs->NPostes;
  const int32_t nV = nColumnasVertimiento();
  const auto& hj = globs->durpos;
  const NReal k = kHm3 * ce;

  for (int32_t i = 0; i < N; ++i) {
    const int32_t fila = nodo->ires + i;
    spx.setElem(fila, c0 + i, 1.0);
    // The node belongs to the home country, so the partner's power is taken off the balance and
    // only the rest of P serves its demand.
    spx.acumElem(fila, spx.nc, -P_Socio_despachada[static_cast<size_t>(i)]);
  }
  // Water balance.
  if (puedeGenerar)
    for (int32_t i = 0; i < N; ++i) spx.setElem(r0, c0 + i, -hj[static_cast<size_t>(i)] / k);
  for (int32_t v = 0; v < nV; ++v) spx.setElem(r0, kV + v, -1.0);
  spx.setElem(r0, kX, -1.0);
  spx.setElem(r0, spx.nc, std::max(Vol - Vmin + VAportePropio - VPerdidas, kVolumenMinimoFila) + Vmin);
  spx.set_restriccionIgualdad(r0);
  // The home country's seen level.
  for (int32_t i = 0; i < N; ++i) spx.setElem(r0 + 1, c0 + i, -hj[static_cast<size_t>(i)]);
  // Read as sum(h_j P_j) <= tFilaVista, the limit chosen in PrepararPaso.
  spx.setElem(r0 + 1, spx.nc, tFilaVista);
  // With the partner alone in row r0 + 1 the energy cap and the minimum
  // release stay counted but empty: they could contradict the partner's
  // power, which the lower bounds impose.
  if (hayFilaEmax_ && !filaVistaSoloSocio_) {
    for (int32_t i = 0; i < N; ++i) spx.setElem(iresEmax, c0 + i, -hj[static_cast<size_t>(i)]);
    spx.setElem(iresEmax, spx.nc, f.EmaxPasoDeTiempo);
  }
  if (hayQmin && !filaVistaSoloSocio_) {
    for (int32_t v = 0; v < nV; ++v) {
      const int32_t fila = iresQmin + v;
      if (nV > 1) {
        // Per poste, the water turbined and spilled in it must reach that poste's share, vrel
        // times its hours. The single row below asks the same of the whole step with Vrel.
        if (puedeGenerar) spx.setElem(fila, c0 + v, hj[static_cast<size_t>(v)] / k);
        spx.setElem(fila, kV + v, 1.0);
        spx.setElem(fila, spx.nc, -vrel * hj[static_cast<size_t>(v)]);
      } else {
        if (puedeGenerar)
          for (int32_t i = 0; i < N; ++i) spx.setElem(fila, c0 + i, hj[static_cast<size_t>(i)] / k);
        spx.setElem(fila, kV, 1.0);
        spx.setElem(fila, spx.nc, -Vrel);
      }
    }
  }
  if (flg_ValorizadoManual) {
    // The manual cost of the energy turbined or spilled.
    const NReal cP = CV_DEE_Dec + cvTurb;
    // Here the final volume carries no price, so the water is charged as it leaves. Costs enter
    // the objective with a minus sign. The spill pays the same per Hm3 as turbined water: at 20
    // USD/MWh and 50 MWh/Hm3, 1000 USD/Hm3.
    for (int32_t i = 0; i < N; ++i) spx.setElem(spx.nf, c0 + i, -cP * hj[static_cast<size_t>(i)]);
    for (int32_t v = 0; v < nV; ++v) spx.setElem(spx.nf, kV + v, -cP * k);
    return;
  }
  valorV.cargar(spx, kX);
  if (kY > 0) {
    if (puedeGenerar)
      for (int32_t i = 0; i < N; ++i) spx.setElem(iresCuenta, c0 + i, -gCuenta * hj[static_cast<size_t>(i)]);
    // Defines the final account as y0 minus gCuenta times the energy turbined, so that the
    // segments of valorX can price it.
    spx.setElem(iresCuenta, kY, -1.0);
    spx.setElem(iresCuenta, spx.nc, y0Cuenta);
    spx.set_restriccionIgualdad(iresCuenta);
    valorX.cargar(spx, kY);
  }
}

void THidroConEmbalseBinacional::CargarAportesDeCentralesAguasArriba(TEscritorProblema& spx, int32_t) {
  const TFichaHidroConEmbalseBinacional& f = ficha("CargarAportesDeCentralesAguasArriba");
  // Xs values the water that arrives: no price of its own.
  cargarErogadosAguasArriba(spx, f, *f.centralesAguasArriba, 0.0);
}

void THidroConEmbalseBinacional::FijarCotas(TEscritorProblema& spx, int32_t) {
  const int32_t N = globs->NPostes;
  const int32_t nV = nColumnasVertimiento();
  const NReal S = globs->segundosDelPaso;
  const NReal H = globs->horasDelPaso;
  const auto& hj = globs->durpos;
  for (int32_t i = 0; i < N; ++i) {
    const auto is = static_cast<size_t>(i);
    if (puedeGenerar) {
      // PrepararPaso guarantees that the lower bound does not exceed the upper one.
      spx.set_cotaInf(c0 + i, Plow[is]);
      spx.set_cotaSup(c0 + i, Phigh[is]);
    } else {
      spx.set_variableFija(c0 + i, 0.0);
    }
  }
  const NReal VMaxVert = S * QMaxVert / kHm3;
  // With one spill column per poste, each gets its share of the spillway's capacity by hours.
  for (int32_t v = 0; v < nV; ++v)
    spx.set_cotaSup(kV + v, nV > 1 ? VMaxVert / H * hj[static_cast<size_t>(v)] : VMaxVert);
  spx.set_cotaInf(kX, Vmin);
  valorV.fijarCotas(spx);
  if (kY > 0) {
    // The account column starts where its segments start, which can lie below zero when the pass
    // may turbine much more than the account and the partner's energy support.
    spx.set_cotaInf(kY, valorX.tramos.desde);
    valorX.fijarCotas(spx);
  }
}

void THidroConEmbalseBinacional::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const TFichaHidroConEmbalseBinacional& f = ficha("LeerResultados");
  const int32_t N = globs->NPostes;
  const int32_t nV = nColumnasVertimiento();
  const NReal S = globs->segundosDelPaso;
  const NReal H = globs->horasDelPaso;
  const auto& hj = globs->durpos;
  // 1.
  cdp = 0.0;
  // Paid for the power the plant could give, whether or not it was dispatched.
  Ingreso_PorDisponibilidad =
      f.PagoPorDisponibilidad_USD_MWh != 0.0 ? Pmax_Central * f.PagoPorDisponibilidad_USD_MWh * H : 0.0;
  // 2, 3.
  E = 0.0;
  NReal eSocio = 0.0;
  if (puedeGenerar) {
    for (int32_t i = 0; i < N; ++i) {
      const auto is = static_cast<size_t>(i);
      P[is] = spx.valorVariable(c0 + i);
      leerPrecioSpot(spx, c0 + i, i, *nodo);
      P_Local_despachada[is] = P[is] - P_Socio_despachada[is];
      E += P[is] * hj[is];
      eSocio += P_Socio_despachada[is] * hj[is];
    }
    // eSocio is added up from the dispatched power and subtracted, so the payment per energy
    // counts only the home country's share.
    E_Local = E - eSocio;
    Ingreso_PorEnergia = E_Local * f.PagoPorEnergia_USD_MWh;
  } else {
    for (int32_t i = 0; i < N; ++i) {
      const auto is = static_cast<size_t>(i);
      P[is] = P_Local_despachada[is] = 0.0;
      // A stopped plant serves nobody: the whole request counts as cut, and eSocio stays zero, so
      // the account does not credit the partner.
      P_Socio_recortada[is] = ESocioPedido[is];
      Lambda_P[is] = 0.0;
      cv_Spot[is] = cvSpotIndisponible;
    }
    E = E_Local = Ingreso_PorEnergia = 0.0;
  }
  // 4.
  Vertimiento = 0.0;
  for (int32_t v = 0; v < nV; ++v) Vertimiento += spx.valorVariable(kV + v);
  // Uses the same ce that loaded row r0, so the turbined volume agrees with the final volume read
  // below.
  VTurbinado = E / (kHm3 * ce);
  VErogado = VTurbinado + Vertimiento;
  QVertido = kHm3 * Vertimiento / S;
  QTurbinado = kHm3 * VTurbinado / S;
  QErogado = kHm3 * VErogado / S;
  // 5 - 7.
  VolFin = spx.valorVariable(kX);
  // The partner's energy raises the account and the home country's lowers it, the same rule that
  // y0Cuenta builds into the problem.
  DEEFin = eSocio - E_Local + DEE;
  if (Vertimiento > kVertimientoEnCuenta) {
    // Spilled water cancels part of what one country owes the other, whichever it is, but cannot
    // turn the debt round. With 50 MWh/Hm3 and an account of 3000 MWh, 40 Hm3 of spill leave 1000,
    // and 100 Hm3 leave 0.
    const NReal Ev = ce * kHm3 * Vertimiento;
    if (DEEFin > 0.0)
      DEEFin -= std::min(Ev, DEEFin);
    else if (DEEFin < 0.0)
      DEEFin += std::min(Ev, -DEEFin);
  }
}

// Compares the release just found with the one the heads were based on and asks for another pass
// when they differ by more than 10 %. Flows up to 1 m3/s count as no change, which also avoids
// dividing by zero.
bool THidroConEmbalseBinacional::RequiereNuevaIteracion(int32_t, NReal& cambio) {
  const NReal m = std::max(QErogado, QErogado_IterAnterior);
  cambio = m > 1.0 ? std::fabs(QErogado - QErogado_IterAnterior) / m : 0.0;
  // Only 30 % of the new release is taken, so that head and release do not swing from pass to
  // pass: 5000 after 4000 m3/s is a change of 0.2, and 4300 goes into the next head. From here on
  // QErogado is this blend, no longer the solution's own release.
  QErogado = 0.3 * QErogado + 0.7 * QErogado_IterAnterior;
  QErogado_IterAnterior = QErogado;
  return cambio > 0.1;
}

bool THidroConEmbalseBinacional::NombreVariable(int32_t ivar, std::string& s) const {
  // Before the first count ivar1 is not positive and no column has a name. The tests follow the
  // order in which ContarVariablesYRestricciones gave out the columns, so both must change
  // together.
  if (ivar1 <= 0 || ivar < c0) return false;
  const int32_t N = globs->NPostes;
  const int32_t nV = nColumnasVertimiento();
  if (ivar < c0 + N) {
    s = nombre + "_P[MW]" + std::to_string(ivar - c0 + 1);
  } else if (ivar < kV + nV) {
    s = nombre + "_Vertimiento[Hm3]" + (nV > 1 ? std::to_string(ivar - kV + 1) : std::string());
  } else if (ivar == kX) {
    // The branches with empty bodies that follow are deliberate: nombreColumna writes the name
    // into s itself when the column belongs to its segments.
    s = nombre + "_Xs_VolumenEmbalsado[hm3]";
  } else if (valorV.nombreColumna(ivar, nombre, "[hm3]", s)) {
  } else if (kY > 0 && ivar == kY) {
    s = nombre + "_dEE_Final[pu]";
  } else if (valorX.nombreColumna(ivar, nombre, "[pu]", s)) {
  } else {
    return false;
  }
  return true;
}

bool THidroConEmbalseBinacional::NombreRestriccion(int32_t ires, std::string& s) const {
  // As for the columns, no row has a name before the first count. Optional rows are tested with
  // their flags, because their index is 0 when they were not taken.
  if (ires1 <= 0) return false;
  if (ires == r0) {
    s = nombre + "_VOL>=0" + "_1";
  } else if (ires == r0 + 1) {
    s = nombre + "hvista_local > hv_min" + "_1";
  } else if (hayFilaEmax_ && ires == iresEmax) {
    s = nombre + "_res-EMax" + "_1";
  } else if (hayQmin && ires >= iresQmin && ires < iresQmin + nColumnasVertimiento()) {
    s = nombre + "_res-QTMin" + "_" + std::to_string(ires - iresQmin + 1);
  } else if (valorV.nombreFila(ires, nombre, s)) {
  } else if (kY > 0 && ires == iresCuenta) {
    s = nombre + "_res-dEE_Final";
  } else if (valorX.iresT > 0 && ires == valorX.iresT) {
    s = nombre + "_res-dEETramos";
  } else {
    return false;
  }
  return true;
}

void THidroConEmbalseBinacional::Dump(std::ostream& f, char c) const {
  TGeneradorHidraulico::Dump(f, c);
  f << c << "h_real[m]= " << fijo(h_real) << '\n';
  f << c << "salto_actual[m]= " << fijo(Salto) << '\n';
  f << c << "QAportePropio[m^3/s]= " << fijo(QAportesP) << '\n';
  f << c << "QFilt[m^3/s]= " << fijo(QFiltracion) << '\n';
  f << c << "QEvap[m^3/s]= " << fijo(QEvaporacion) << '\n';
  f << c << "QMaxVert[m^3/s]= " << fijo(QMaxVert) << '\n';
  f << c << "VolumenEmbalsado[hm^3]= " << fijo(Vol) << '\n';
  f << c << "VMax[hm^3]= " << fijo(Vmax) << '\n';
  f << c << "VAportePropio[hm^3]= " << fijo(VAportePropio) << '\n';
  f << c << "VPerdidas[hm^3]= " << fijo(VPerdidas) << '\n';
  // The checks for empty vectors let the plant be dumped before PrepararMemoria has given them
  // their size; only the first hour or the first poste is shown.
  f << c << "ComprasArg(Fuente)[MW]= " << fijo(comprasSocio.empty() ? 0.0 : comprasSocio[0]) << '\n';
  f << c << "ComprasArg(ficha)[MW]= " << fijo(P_Socio_despachada.empty() ? 0.0 : P_Socio_despachada[0]) << '\n';
  f << c << "NMaquinasDisponibles[u]= " << NMaqsDisponibles << '\n';
  f << c << "Pmax_Central_CotaInf[MW]= " << fijo(Plow.empty() ? 0.0 : Plow[0]) << '\n';
  f << c << "Pmax_Central_CotaSup[MW]= " << fijo(Phigh.empty() ? 0.0 : Phigh[0]) << '\n';
  f << c << "QErogado_[m^3/s]= " << fijo(QErogado) << '\n';
  f << '\n';
}

namespace uhidroconembalsebinacional {
void registrarClases() {
  registrarClase<TFichaHidroConEmbalseBinacional>("TFichaHidroConEmbalseBinacional");
  registrarClaseActor<THidroConEmbalseBinacional>("THidroConEmbalseBinacional");
}
void finalizarClases() {}
}  // namespace uhidroconembalsebinacional

}  // namespace zelbar
