/*
 * Models a photovoltaic plant as dated cards plus the actor that runs them through each step.
 * Reading fills the cards and converts older layouts; preparation checks them and registers on the
 * clearness source a function built around the solar-farm model. The hourly draws run that model
 * on the card in force and leave one unit's power in PotHorariaUnitaria. SorteosDelPaso must come
 * before the problem methods, since it sets the available power and sinPotencia, the flag that
 * decides whether the step has columns. The base class loads, bounds and reads the injections.
 */
#include "actors/solarpv.h"

#include <algorithm>
#include <cmath>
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
constexpr const char* kEncabezadoSorteo = "SolarPV, necesita una fuente aleatoria con paso de sorteo = 1h. ";
// Losses between module and grid that cards before 153 assumed.
constexpr NReal kPerdidasV0 = 0.0335;
std::string general(NReal x, int digitos) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, digitos); }
std::string fijo3(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }
}  // namespace

// ---------------------------------------------------------------------------
// TFichaSolarPV

TFichaSolarPV::TFichaSolarPV(int32_t capa_, const TFecha& fecha_, std::unique_ptr<TPeriodicidad> periodicidad_,
                             NReal PMax_Inversor, NReal PMax_1000_W_m2_, NReal disp_, NReal tRepHoras_, NReal latitud,
                             NReal longitud, NReal inclinacion, NReal azimut, NReal fPerdidas_pu_,
                             NReal reflexion_suelo)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      PMax_Inversor_(PMax_Inversor),
      PMax_1000_W_m2(PMax_1000_W_m2_),
      disp(disp_),
      tRepHoras(tRepHoras_),
      latitud_(latitud),
      longitud_(longitud),
      inclinacion_(inclinacion),
      azimut_(azimut),
      fPerdidas_pu(fPerdidas_pu_),
      reflexion_suelo_(reflexion_suelo),
      PEfectiva_1000_W_m2((1.0 - fPerdidas_pu_) * PMax_1000_W_m2_) {}

// The two numbers after each member bound the file versions that hold its key, the second excluded
// and 0 meaning no limit. AfterRead tests the same limits, 98 and 153, so both places must change
// together.
void TFichaSolarPV::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("PMax", PMaxV0_, 0, 153, "0.0");
  r.addCampoDef("PMax_Inversor", PMax_Inversor_, 153, 0, "0.0");
  r.addCampoDef("PMax_1000_W_m2", PMax_1000_W_m2, 153, 0, "-1");
  r.addCampoDef("disp", disp, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 0, 0, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_uh", pagoDisponibilidadV0_, 0, 98, "0.0");
  r.addCampoDef("PagoPorEnergia", pagoEnergiaV0_, 0, 98, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", PagoPorDisponibilidad_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", PagoPorEnergia_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("area", areaV0_, 0, 153, "0.0");
  r.addCampoDef("latitud", latitud_, 0, 0, "0.0");
  r.addCampoDef("longitud", longitud_, 0, 0, "0.0");
  r.addCampoDef("inclinacion", inclinacion_, 0, 0, "0.0");
  r.addCampoDef("azimut", azimut_, 0, 0, "0.0");
  r.addCampoDef("rendimiento", rendimientoV0_, 0, 153, "0.0");
  r.addCampoDef("fPerdidas_pu", fPerdidas_pu, 153, 0, "0.0335");
  r.addCampoDef("reflexion_suelo", reflexion_suelo_, 0, 0, "0.0");
}

void TFichaSolarPV::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  // The -1 marks a module power not yet given; if it survives the reading, the check in
  // PrepararFichas refuses the card.
  PMax_1000_W_m2 = -1.0;
  fPerdidas_pu = kPerdidasV0;
  PagoPorDisponibilidad_USD_MWh = PagoPorEnergia_USD_MWh = pagoDisponibilidadV0_ = pagoEnergiaV0_ = 0.0;
}

void TFichaSolarPV::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  // Only older cards copy the payments: on newer ones the copies would replace the values just
  // read with the zeros set in BeforeRead.
  if (version < 98) {
    PagoPorDisponibilidad_USD_MWh = pagoDisponibilidadV0_;
    PagoPorEnergia_USD_MWh = pagoEnergiaV0_;
  }
  if (version < 153) {
    // Whole units of PMax each in the field's DC power, at least one.
    TChequeoDatos("TFichaSolarPV.AfterRead: ficha del " + fecha.AsStrYMD()).positivo("PMax", PMaxV0_);
    fPerdidas_pu = kPerdidasV0;
    // Area in m² times 0.001 MW/m² is the sun's power at 1000 W/m², and dividing by one minus the
    // losses gives DC power. For 10000 m², a rendimiento of 0.19 and PMax 0.5 MW, c = 1.9 / 0.9665
    // = 1.966 MW, n = 4 and each unit gets 0.4915 MW.
    const NReal c = areaV0_ * 0.001 * rendimientoV0_ / (1.0 - fPerdidas_pu);
    // PMaxV0_ divides, hence the check above. The floor of 1 keeps a field of less than half a
    // unit from giving n = 0 and a division by zero below.
    const NReal n = std::max(1.0, std::nearbyint(c / PMaxV0_));
    PMax_Inversor_ = PMaxV0_;
    PMax_1000_W_m2 = c / n;
  }
  // Derived for both layouts, after the conversion, because Rec does not store it. In the example
  // above it is 0.475 MW, a quarter of 1.9.
  PEfectiva_1000_W_m2 = (1.0 - fPerdidas_pu) * PMax_1000_W_m2;
}

std::string TFichaSolarPV::InfoAdicional() const {
  return "PMáx= " + general(PMax_Inversor_, 1) + " MW, " + "fDisp= " + general(disp, 2) + " p.u., " +
         "tRep= " + general(tRepHoras, 1) + " hs";
}

// ---------------------------------------------------------------------------
// TSolarPV

TSolarPV::TSolarPV(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                   std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_, std::unique_ptr<TFichasLPD> lpd_,
                   TFuenteAleatoria* indiceClaridad_, std::string borneIndiceClaridad_)
    : TGeneradorPostizador(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_),
      indiceClaridad(indiceClaridad_),
      borneIndiceClaridad(std::move(borneIndiceClaridad_)) {
  // lpd belongs to a base class, so it is moved in the body rather than in the initializer list,
  // before ajustarLista completes it.
  lpd = std::move(lpd_);
  ajustarLista();
}

// Leaves lpd non-null, owned by this plant and holding its card class. The constructor and
// AfterRead both need it, because either may end up with no list.
void TSolarPV::ajustarLista() {
  if (!lpd) lpd = std::make_unique<TFichasLPD>(capa, "fichasLPD", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TSolarPV::Rec(TCosa_RecLnk& r) {
  TGeneradorPostizador::Rec(r);
  r.addCampoDef("indiceClaridad", indiceClaridad, 0, 0, "");
  r.addCampoDef("borneIndiceClaridad", borneIndiceClaridad, 0, 0, "");
  r.addCampoDef("lpd", lpd, 0, 0, "");
}

void TSolarPV::BeforeRead(int32_t version, int32_t idHilo) {
  TGeneradorPostizador::BeforeRead(version, idHilo);
  fichaActiva = nullptr;
  nodo = nullptr;
  iBorne = -1;
  P.clear();
}

void TSolarPV::AfterRead(int32_t version, int32_t idHilo) {
  TGeneradorPostizador::AfterRead(version, idHilo);
  ajustarLista();
  iBorne = -1;
}

std::string TSolarPV::InfoAdicional() const { return {}; }
std::string TSolarPV::DescClase() const { return "Generador Solar PV"; }

void TSolarPV::PublicarVariables() {
  TGeneradorPostizador::PublicarVariables();
  PublicarVariableNI("NMaquinasDisponibles", "-", NMaqsDisponibles, true);
  PublicarVariableVNR("PotenciaGenerable", "[MW]", 6, 2, PotenciaGenerable, true, true);
  PublicarVariableNR("IndiceClaridad", "-", 6, 2, IndiceClaridad, true);
  PublicarVariableNR("Irradiancia_p_inclinado", "kWh/m2", 6, 2, Irradiancia_p_inclinado, true);
  PublicarVariableNR("Irradiancia_p_horizontal", "kWh/m2", 6, 2, Irradiancia_p_horizontal, true);
  PublicarVariableNR("CostoDirectoDelPaso", "[USD]", 12, 2, CostoDirectoDelPaso, true);
}

// On a repeated call the model and its function are kept, while the terminal, the registration and
// the postizing choice are redone. sinPotencia starts true, so no column appears until
// SorteosDelPaso has found some power.
void TSolarPV::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGeneradorPostizador::PrepararMemoria(catalogo, globs_);
  const std::string quien = "TSolarPV.PrepararMemoria: " + ClaseNombre();
  if (nodo == nullptr) throw EDatosErroneos(quien + " no tiene nodo");
  if (indiceClaridad == nullptr) throw EDatosErroneos(quien + " no tiene \"indiceClaridad\"");
  exigirSorteoHorario(*indiceClaridad, kEncabezadoSorteo, false);
  iBorne = resolverBorne(*indiceClaridad, borneIndiceClaridad, "borneIndiceClaridad", "PrepararMemoria");
  if (!funcion_) {
    // The model reads the card in force when it is evaluated, not the one
    // of this moment.
    granja_ = std::make_unique<TFRenR_GranjaSolar>(
        capa, [this]() -> TInterfazFichaSolarPV* { return fichaActiva; }, nombre, globs);
    // All twelve factors are 1.0, so the month picked through globs->mes makes no difference. The
    // function holds a plain pointer to granja_, which must therefore live as long as the source
    // can evaluate it.
    funcion_ =
        std::make_shared<TFf_xmult_conSelectorYBuffer>(capa, granja_.get(), TDAofNReal(12, 1.0), TRefEntero(globs->mes),
                                                       1.0, PotHorariaUnitaria, TRefEntero(globs->kSubMuestra));
  }
  iResultado = indiceClaridad->RegistrarFuncion(funcion_, borneIndiceClaridad, -1);
  elegirPostizado(*indiceClaridad);
  PMaxDisponible = 0.0;
  sinPotencia = true;
}

void TSolarPV::PrepararFichas(TCatalogo* catalogo) {
  TGeneradorPostizador::PrepararFichas(catalogo);
  const TFichasDe<TFichaSolarPV> fichas(*this);
  // The check comes before preparar, so a card out of range stops the preparation before one is
  // made active.
  fichas.chequear([](const TFichaSolarPV& f, const TChequeoDatos& c) {
    c.noNegativo("PMax_Inversor", f.PMax_Inversor_);
    c.noNegativo("PMax_1000_W_m2", f.PMax_1000_W_m2);
    c.enRango("disp", f.disp, 0.0, 1.0);
    c.noNegativo("tRepHoras", f.tRepHoras);
    c.enRango("latitud", f.latitud_, -90.0, 90.0);
    // The range takes both ways of writing a longitude: 56 degrees west may be -56 or 304.
    c.enRango("longitud", f.longitud_, -180.0, 360.0);
    c.enRango("inclinacion", f.inclinacion_, 0.0, 180.0);
    // A bearing repeats every 360 degrees, so being finite is enough.
    c.finito("azimut", f.azimut_);
    c.enRango("fPerdidas_pu", f.fPerdidas_pu, 0.0, 1.0);
    c.enRango("reflexion_suelo", f.reflexion_suelo_, 0.0, 1.0);
    c.finito("PagoPorDisponibilidad_USD_MWh", f.PagoPorDisponibilidad_USD_MWh);
    c.finito("PagoPorEnergia_USD_MWh", f.PagoPorEnergia_USD_MWh);
    return std::string();
  });
  fichas.preparar(catalogo, fichaActiva);
}

// Access to the card in force for methods that cannot work without one: its absence is an error,
// not zero power. operacion only names the caller in the message.
const TFichaSolarPV& TSolarPV::ficha(const char* operacion) const {
  if (fichaActiva == nullptr)
    throw std::runtime_error(std::string("TSolarPV.") + operacion + ": " + ClaseNombre() + " no tiene ficha en vigor" +
                             (globs ? " el " + globs->FechaInicioDelPaso.AsStrYMD() : std::string()));
  return *fichaActiva;
}

NReal TSolarPV::PotenciaFirme() const { return 0.0; }

void TSolarPV::SorteosDelPaso(bool sortear) {
  const TFichaSolarPV& f = ficha("SorteosDelPaso");
  // A forced step keeps the full power of its units even without draws. Unforced and without
  // draws, 4 units of 0.5 MW with disp 0.9 give 1.8 MW instead of 2.
  const bool forzado = forzamientoActivo() || globs->ObligarDisponibilidad_1_Corrida;
  NMaqsDisponibles = unidadesDelPaso(sortear, forzado, f.disp, f.tRepHoras);
  PMaxDisponible = NMaqsDisponibles * f.PMax_Inversor_;
  // Without draws the expected available power.
  if (!forzado && !sortear) PMaxDisponible *= f.disp;
  // Compared with the machine epsilon, so a rounding residue creates no columns. Zero units, a
  // zero inverter limit or, without draws, a zero disp all end here.
  sinPotencia = std::fabs(PMaxDisponible) < epsilonDeMaquina;
}

void TSolarPV::PrepararPaso() {
  TGeneradorPostizador::PrepararPaso();
  // granja_ is null until PrepararMemoria has run. What is copied are the values of a single hour,
  // not means over the step.
  if (granja_) {
    IndiceClaridad = granja_->kt;
    Irradiancia_p_horizontal = granja_->Ih;
    Irradiancia_p_inclinado = granja_->It;
  }
  if (sinPotencia) std::fill(PotenciaGenerable.begin(), PotenciaGenerable.end(), 0.0);
}

// The plant adds no integer variable and no row, so the other two counters pass unchanged. ivar1
// returns to 0 first, so a step without power keeps no position from the previous one.
void TSolarPV::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  conColumnas = !sinPotencia;
  ivar1 = 0;
  if (conColumnas) contarInyecciones(ivar);
}

void TSolarPV::CargarProblema(TEscritorProblema& spx, int32_t) { cargarInyecciones(spx); }
// PMaxDisponible already carries the reduction by disp when there were no draws, so it must not be
// applied again here.
void TSolarPV::FijarCotas(TEscritorProblema& spx, int32_t) { fijarCotasInyecciones(spx, PMaxDisponible); }

// Needs a card in force even when the step had no columns, and throws without one.
void TSolarPV::LeerResultados(const TLectorSolucion& spx, int32_t) {
  CostoDirectoDelPaso = 0.0;
  const TFichaSolarPV& f = ficha("LeerResultados");
  leerInyecciones(spx, f.PagoPorDisponibilidad_USD_MWh, f.PagoPorEnergia_USD_MWh);
}

bool TSolarPV::NombreVariable(int32_t ivar, std::string& s) const { return nombrarInyeccion(ivar, s); }

void TSolarPV::Dump(std::ostream& f, char prefijo) const {
  TGeneradorPostizador::Dump(f, prefijo);
  if (const TFichaSolarPV* a = fichaActiva) {
    f << prefijo << "PPico_Modulo[MW]= " << fijo3(a->PMax_1000_W_m2) << '\n';
    f << prefijo << "PMax_Modulo[MW]= " << fijo3(a->PMax_Inversor_) << '\n';
    f << prefijo << "disp= " << FloatToStr(a->disp) << '\n';
    f << prefijo << "latitud[°]= " << FloatToStr(a->latitud_) << '\n';
    f << prefijo << "longitud[°]= " << FloatToStr(a->longitud_) << '\n';
    f << prefijo << "inclinacion[°]= " << FloatToStr(a->inclinacion_) << '\n';
    f << prefijo << "azimut[°]= " << FloatToStr(a->azimut_) << '\n';
    f << prefijo << "fPerdidas[p.u.]= " << FloatToStr(a->fPerdidas_pu) << '\n';
    f << prefijo << "reflexion del suelo= " << FloatToStr(a->reflexion_suelo_) << '\n';
  }
  f << '\n';
}

// The unit index is ignored: the units share the data of the card in force.
NReal TSolarPV::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").disp; }
NReal TSolarPV::TiempoDeReparacionHoras(int32_t) const { return ficha("TiempoDeReparacionHoras").tRepHoras; }

namespace usolarpv {
void registrarClases() {
  registrarClaseActor<TSolarPV>("TSolarPV");
  registrarClase<TFichaSolarPV>("TFichaSolarPV");
}
void finalizarClases() {}
}  // namespace usolarpv

}  // namespace zelbar
