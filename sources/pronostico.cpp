/*
 * Keeps forecast guides per series and turns them into the bias and noise factor that a CEGH
 * filter step can take through valorFiltradoSesgado. A scenario holds sets with a probability
 * each, and a set holds one forecast per model series, in series order. calibrarConos fills the
 * arrays: it converts each guide to Gaussian values, then runs the filter without noise and
 * records what must be added to follow the guide. Afterwards posiciones maps a date to an entry of
 * those arrays, using the horizons and the owner set by fijarHorizontes, so changed step counts
 * call for a new calibration.
 */
#include "sources/pronostico.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/archivotexto.h"
#include "numerics/formatos.h"
#include "numerics/matreal.h"
#include "sources/modelocegh.h"

namespace zelbar {

namespace {

// One minute, the tolerance of date comparisons of forecasts.
constexpr double kUnMinuto = 1.0 / 1440.0;

// A missing value reads as 0, the median of the standard normal, so a guide shorter than the
// filter's lags still gives a full initial state.
NReal valorO0(const TDAofNReal& a, int64_t k) {
  return k >= 0 && static_cast<size_t>(k) < a.size() ? a[static_cast<size_t>(k)] : 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------
// TPronostico

TPronostico::TPronostico(int32_t capa_, int32_t NPCC_, int32_t NPLC_, int32_t NPSA_, int32_t NPAC_,
                         std::string url_get_, std::string nombre_get_)
    : TCosa(capa_),
      NPCC(NPCC_),
      NPLC(NPLC_),
      NPSA(NPSA_),
      NPAC(NPAC_),
      url_get(std::move(url_get_)),
      nombre_get(std::move(nombre_get_)) {}

// Fields bound to aux_ are read only to be dropped in AfterRead; the others are the forecast's own
// members.
void TPronostico::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  r.addCampoDef("Serie", aux_.Serie, 133, 143, "");
  r.addCampoDef("p", aux_.p, 133, 143, "0.0");
  r.addCampoDef("nretardos", aux_.nretardos, 0, 143, "0");
  r.addCampoDef("guia", guia, 0, 0, "[0| ]");
  r.addCampoDef("guia_eg", guia_eg, 82, 143, "[0| ]");
  r.addCampoDef("guia_pe", aux_.guia_pe, 0, 143, "0.0");
  r.addCampoDef("NPCC", NPCC, 0, 0, "0");
  r.addCampoDef("NPLC", NPLC, 0, 0, "0");
  r.addCampoDef("NPSA", NPSA, 0, 0, "0");
  r.addCampoDef("NPAC", NPAC, 0, 0, "0");
  r.addCampoDef("sesgo", sesgo, 0, 0, "[0| ]");
  r.addCampoDef("factor", factor, 0, 0, "[0| ]");
  r.addCampoDef("fechaIniSesgo", aux_.fechaIniSesgo, 0, 143, "");
  r.addCampoDef("rangoFechaSesgo", aux_.rangoFechaSesgo, 0, 143, "0.0");
  r.addCampoDef("fechaIniCono", aux_.fechaIniCono, 164, 166, "0");
  r.addCampoDef("AperturaInicial_pu", AperturaInicial_pu, 164, 0, "0.0");
  r.addCampoDef("url_get", url_get, 126, 0, "");
  r.addCampoDef("nombre_get", nombre_get, 126, 0, "");
}

// Blanks the scratch record and both strings, so nothing from before the read survives in them.
void TPronostico::BeforeRead(int32_t version, int32_t idHilo) {
  TCosa::BeforeRead(version, idHilo);
  aux_ = T_aux_pronostico{};
  url_get.clear();
  nombre_get.clear();
}

void TPronostico::AfterRead(int32_t version, int32_t idHilo) {
  TCosa::AfterRead(version, idHilo);
  // The calibration recomputes it; older files have none at all.
  guia_eg.resize(guia.size(), 0.0);
  aux_ = T_aux_pronostico{};
}

// Steps of h hours become days, the unit of TFecha differences: NPCC 2, NPLC 3 and h 168 give 5 *
// 168 / 24 = 35 days. posiciones divides by these values, so they must match the lengths of sesgo
// and factor.
void TPronostico::fijarHorizontes(NReal h) {
  horizonteGuia = (NPCC + NPLC) * h / 24.0;
  horizonteCono = (NPSA + NPAC) * h / 24.0;
}

// Scales the days since the cone start to an index; -1 means outside that horizon, and the result
// is false when both are outside. With 35 days and 5 biases, a date 7 days after the start gives p
// = 1. The added minute lets the start date itself pass the a > 0 test, and keeps a date that
// falls just short of a step boundary through rounding in the step it begins. A zero horizon fails
// its comparison, so it is never a divisor.
bool TPronostico::posiciones(const TFecha& fecha, int32_t& p, int32_t& q) const {
  p = -1;
  q = -1;
  if (propietario == nullptr || !propietario->fechaIniCono) return false;
  const double a = fecha.dt - propietario->fechaIniCono->dt + kUnMinuto;
  if (!(a > 0)) return false;
  if (a < horizonteGuia) p = static_cast<int32_t>(std::trunc(a / horizonteGuia * static_cast<double>(sesgo.size())));
  if (a < horizonteCono) q = static_cast<int32_t>(std::trunc(a / horizonteCono * static_cast<double>(factor.size())));
  // Rounding at the end of a horizon must not point past the arrays.
  if (p >= static_cast<int32_t>(sesgo.size())) p = -1;
  if (q >= static_cast<int32_t>(factor.size())) q = -1;
  return p >= 0 || q >= 0;
}

// ---------------------------------------------------------------------------
// TPronosticos

TPronosticos::TPronosticos(int32_t capa_) : TListaDeCosas(capa_, ""), fechaIniCono(std::make_unique<TFecha>(0.0)) {}

void TPronosticos::CreateFromText(TArchiTexto& a) {
  const int32_t v = a.version;
  Probabilidad = 1.0;
  // From version 164 the probability is a fraction; versions 143 to 163 hold a percentage, so 25
  // becomes 0.25; before that it stays 1.
  if (v >= 164) {
    a.ReadFloat("Probabilidad", Probabilidad);
  } else if (v >= 143) {
    NReal P = 100.0;
    a.ReadFloat("P", P);
    Probabilidad = P / 100.0;
  }
  if (v >= 166) a.ReadFecha("fechaIniCono", fechaIniCono);
  // Date 0.0 stands for "not set": calibrarConos replaces it with the date it is given.
  if (!fechaIniCono) fechaIniCono = std::make_unique<TFecha>(0.0);
  TListaDeCosas::CreateFromText(a);
}

void TPronosticos::WriteToText(TArchiTexto& a) const {
  a.WriteFloat("Probabilidad", Probabilidad);
  a.WriteFecha("fechaIniCono", fechaIniCono.get());
  TListaDeCosas::WriteToText(a);
}

// Also sets the back pointer through which posiciones finds the start date, so a forecast added
// later needs another call. Null entries are skipped.
void TPronosticos::fijarHorizontes(NReal h) {
  for (int32_t i = 0; i < Count(); ++i)
    if (TPronostico* p = getItem(i)) {
      p->fijarHorizontes(h);
      p->propietario = this;
    }
}

// Null passes, and so do classes derived from TPronostico; anything else raises.
void TPronosticos::verificarItem(const TCosa* cosa, const char* operacion) const {
  if (cosa == nullptr || dynamic_cast<const TPronostico*>(cosa) != nullptr) return;
  throw std::runtime_error("TPronosticos." + std::string(operacion) + ": un conjunto de pronósticos solo admite " +
                           "pronósticos (llegó " + cosa->ClassName() + ")");
}

// ---------------------------------------------------------------------------
// TEscenarioDePronosticos

void TEscenarioDePronosticos::agregar(std::unique_ptr<TPronosticos> conjunto, NReal P) {
  // The plain pointer is taken first because the move leaves conjunto null.
  TPronosticos* c = conjunto.get();
  Add(std::move(conjunto));
  if (c) c->Probabilidad = P;
}

void TEscenarioDePronosticos::fijarHorizontes(NReal h) {
  for (int32_t i = 0; i < Count(); ++i)
    if (TPronosticos* c = getItem(i)) c->fijarHorizontes(h);
}

// Walks the cumulative probabilities and returns the first set that reaches xP. With 0.2, 0.5 and
// 0.3, xP = 0.6 gives the second set (0.7) and xP = 0.2 still the first. The negated range test
// also rejects NaN.
TPronosticos* TEscenarioDePronosticos::GetEscenarioPorP(NReal xP) const {
  if (!(xP >= 0 && xP <= 1))
    throw std::runtime_error("TEscenarioDePronosticos.GetEscenarioPorP: 0<=xP<=1, xP=" +
                             FloatToStrF(xP, TFloatFormat::ffGeneral, 3, 4));
  NReal acum = 0.0;
  for (int32_t i = 0; i < Count(); ++i) {
    TPronosticos* c = getItem(i);
    if (c == nullptr) continue;
    acum += c->Probabilidad;
    if (xP <= acum) return c;
  }
  // Reached when the probabilities add up to less than xP, or there is no set, so callers must
  // expect null.
  return nullptr;
}

void TEscenarioDePronosticos::verificarItem(const TCosa* cosa, const char* operacion) const {
  if (cosa == nullptr || dynamic_cast<const TPronosticos*>(cosa) != nullptr) return;
  throw std::runtime_error("TEscenarioDePronosticos." + std::string(operacion) +
                           ": un escenario de pronósticos solo admite conjuntos de pronósticos (llegó " +
                           cosa->ClassName() + ")");
}

// ---------------------------------------------------------------------------
// Calibration.

void calibrarConos(const TModeloCEGH& modelo, TEscenarioDePronosticos& escenario, const TFecha& fecha) {
  // Works in two passes over the sets: the first validates and sizes every forecast and converts
  // its guide, the second simulates all series together, since each filter row may use the state
  // of every series.
  const int32_t nS = modelo.nSeries;
  const int32_t m = modelo.ordenFiltro;
  const int32_t h = modelo.durPasoHoras;
  escenario.fijarHorizontes(h);

  // Forecast i belongs to series i + 1 by position. Too few, or a null one among them, raises;
  // extra ones are ignored.
  const auto pronostico = [&](TPronosticos& c, int32_t kc, int32_t i) -> TPronostico& {
    TPronostico* p = i < c.Count() ? c.getItem(i) : nullptr;
    if (p == nullptr)
      throw std::runtime_error("calibrarConos: el conjunto de pronósticos " + std::to_string(kc + 1) + " tiene " +
                               std::to_string(c.Count()) + " pronósticos y el modelo " + modelo.archivo + " " +
                               std::to_string(nS) + " series");
    return *p;
  };

  for (int32_t kc = 0; kc < escenario.Count(); ++kc) {
    TPronosticos* c = escenario.getItem(kc);
    if (c == nullptr) continue;
    if (!c->fechaIniCono)
      c->fechaIniCono = std::make_unique<TFecha>(fecha);
    else if (c->fechaIniCono->dt == 0.0)
      c->fechaIniCono->dt = fecha.dt;

    for (int32_t i = 0; i < nS; ++i) {
      TPronostico& p = pronostico(*c, kc, i);
      for (const int32_t n : {p.NPCC, p.NPLC, p.NPSA, p.NPAC})
        if (n < 0)
          throw std::runtime_error("calibrarConos: el pronóstico " + std::to_string(i + 1) + " del conjunto " +
                                   std::to_string(kc + 1) + " tiene un número de pasos negativo (NPCC " +
                                   std::to_string(p.NPCC) + ", NPLC " + std::to_string(p.NPLC) + ", NPSA " +
                                   std::to_string(p.NPSA) + ", NPAC " + std::to_string(p.NPAC) + ")");
      const int64_t largo = static_cast<int64_t>(p.guia.size());
      // A guide holds m values up to and including the cone start, then the future ones. NPCC is
      // cut to what exists: with m = 2, 5 values and NPCC = 4, it becomes 3.
      if (largo < m + static_cast<int64_t>(p.NPCC)) p.NPCC = static_cast<int32_t>(std::max<int64_t>(0, largo - m));
      // The sums are widened to 64 bits so that large counts cannot wrap before the comparison.
      if (static_cast<int64_t>(p.NPCC) + p.NPLC > kMaxPasosPronostico ||
          static_cast<int64_t>(p.NPSA) + p.NPAC > kMaxPasosPronostico)
        throw std::runtime_error("calibrarConos: el pronóstico " + std::to_string(i + 1) + " del conjunto " +
                                 std::to_string(kc + 1) + " tiene horizontes de más de " +
                                 std::to_string(kMaxPasosPronostico) + " pasos");
      p.sesgo.assign(static_cast<size_t>(p.NPCC + p.NPLC), 0.0);
      p.factor.assign(static_cast<size_t>(p.NPSA + p.NPAC), 0.0);
      // Repeated because NPCC may just have been cut, which shortens the guide horizon.
      p.fijarHorizontes(h);

      const NReal a0 = p.AperturaInicial_pu;
      // The factor holds a0 for NPSA steps and then climbs towards 1. With a0 = 0.2, NPSA = 2 and
      // NPAC = 4 the slope is 0.2 and the factors are 0.2, 0.2, 0.2, 0.4, 0.6, 0.8. An a0 above 1
      // gives slope 0 and stays constant.
      const NReal pendiente = p.NPAC < 1 ? 0.0 : std::max(0.0, 1.0 - a0) / p.NPAC;
      for (int32_t j = 0; j < p.NPSA + p.NPAC; ++j)
        p.factor[static_cast<size_t>(j)] = j < p.NPSA ? a0 : a0 + (j - p.NPSA) * pendiente;

      p.guia_eg.assign(p.guia.size(), 0.0);
      TFecha d = *c->fechaIniCono;
      // Goes back m - 1 steps so that guia[m - 1] falls on the cone start; each value is then
      // converted with the distribution of its own date's period.
      d.addHoras(h * -(m - 1));
      for (size_t j = 0; j < p.guia.size(); ++j) {
        const int32_t k = modelo.kSelectorDeformador(d);
        p.guia_eg[j] = modelo.desdeformar(i + 1, k + 1, p.guia[j]);
        d.addHoras(h);
      }
    }
  }

  const int32_t nA = modelo.dimEstado();
  TVectR X(nA), Y(nS);
  for (int32_t kc = 0; kc < escenario.Count(); ++kc) {
    TPronosticos* c = escenario.getItem(kc);
    if (c == nullptr) continue;
    int32_t nMax = 0;
    for (int32_t j = 0; j < nS; ++j) {
      const TPronostico& p = pronostico(*c, kc, j);
      nMax = std::max(nMax, p.NPCC + p.NPLC);
    }
    // Step t runs from the cone start plus t steps and applies that date's
    // filter: its bias is calibrated with the same one.
    TFecha d = *c->fechaIniCono;
    for (int32_t t = 0; t < nMax; ++t) {
      int32_t kf = 0;
      if (modelo.esPeriodico()) {
        kf = modelo.kSelectorDeformador(d);
        d.addHoras(h);
      }
      if (t == 0) {
        // Lag 0 takes the value at the cone start: with m = 2, lag 0 reads guia_eg[1] and lag 1
        // reads guia_eg[0].
        for (int32_t L = 0; L < m; ++L)
          for (int32_t j = 0; j < nS; ++j) X.pv[j + L * nS + 1] = valorO0(pronostico(*c, kc, j).guia_eg, m - L - 1);
      } else {
        // Ages the state by one lag, from the top down so that no component is overwritten before
        // it is copied. With 2 series and m = 2, X[4] takes X[2] and X[3] takes X[1]; the previous
        // Y, bias included, then becomes lag 0.
        for (int32_t k = nS * m; k >= nS + 1; --k) X.pv[k] = X.pv[k - nS];
        for (int32_t j = 1; j <= nS; ++j) X.pv[j] = Y.pv[j];
      }
      modelo.filtroA(kf).multiplicarVector(Y, X);
      for (int32_t j = 0; j < nS; ++j) {
        TPronostico& p = pronostico(*c, kc, j);
        if (t < p.NPCC) {
          // The bias is the gap between the guide and the noiseless filter output. Y then takes
          // the guide value, so the next step starts from the guide.
          const NReal g = valorO0(p.guia_eg, static_cast<int64_t>(m) + t);
          p.sesgo[static_cast<size_t>(t)] = g - Y.pv[j + 1];
          Y.pv[j + 1] = g;
        } else if (t < p.NPCC + p.NPLC) {
          // The last guided bias fades linearly to zero: 0.8 with NPLC = 4 gives 0.6, 0.4, 0.2, 0.
          // Without guided steps there is nothing to fade and the bias stays 0.
          if (p.NPLC > 0 && p.NPCC > 0)
            p.sesgo[static_cast<size_t>(t)] =
                (1.0 - static_cast<NReal>(t + 1 - p.NPCC) / p.NPLC) * p.sesgo[static_cast<size_t>(p.NPCC - 1)];
          Y.pv[j + 1] += p.sesgo[static_cast<size_t>(t)];
        }
      }
    }
  }
}

namespace upronostico {
void registrarClases() {
  registrarClase<TPronostico>("TPronostico");
  registrarClase<TPronosticos>("TPronosticos");
  registrarClase<TEscenarioDePronosticos>("TEscenarioDePronosticos");
}
void finalizarClases() {}
}  // namespace upronostico

}  // namespace zelbar
