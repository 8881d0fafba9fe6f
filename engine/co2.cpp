/*
 * Accumulates the energy and CO2 emissions of each plant over a simulation and writes one row of
 * emission factors per year and chronicle. InicioCronica writes the headings, Paso adds the
 * dispatch of the current step and, when the year changes, has escribirAnio write the finished
 * one; FinCronica writes the last year and Fin confirms the file. The plants are split into
 * low-cost must-run (LCMR) and the rest (HCMR), and each group's totals share the index of its
 * plant list. The hourly load curve is rebuilt from the year's steps to obtain lambda.
 */
#include "engine/co2.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <locale>
#include <stdexcept>
#include <system_error>

#include "actors/generadores.h"
#include "actors/mercadospot.h"
#include "engine/formasnumericas.h"
#include "engine/salasdejuego.h"
#include "model/archivosdecorrida.h"
#include "model/carpetas.h"

namespace zelbar {

namespace {

constexpr double kCero = 0.01;  // denominators at or below this give a factor of 0

double suma(const std::vector<double>& a) {
  double s = 0.0;
  for (double x : a) s += x;
  return s;
}

// What the factors read of a generator.
TCalculadorEmisionesCO2::TPlanta plantaDe(const TGenerador& gen) {
  TCalculadorEmisionesCO2::TPlanta p;
  p.nombre = gen.nombre;
  p.nacimiento = gen.nacimiento;
  p.TonCO2xMWh = gen.TonCO2xMWh;
  p.LowCostMustRun = gen.LowCostMustRun;
  p.CleanDevelopmentMechanism = gen.CleanDevelopmentMechanism;
  // Points at the generator's own power vector, so Paso sees each new dispatch without copying.
  // The generator must outlive the calculator.
  p.P = &gen.P;
  return p;
}

// The results folder wins over the general run folder and is created if needed. Seed 31, 100
// chronicles and suffix _a give vorpex_CO2_31x100_a.xlt, so seed and count must be set before the
// calculator is built.
std::string archivoCO2(const TSalaDeJuego& s, const std::string& sufijo) {
  std::string carpeta = s.dirResultadosCorrida.empty() ? getDir_RunDir() : s.dirResultadosCorrida;
  if (!carpeta.ends_with('/')) carpeta += '/';
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  if (ec)
    throw std::runtime_error("TCalculadorEmisionesCO2: no pude crear la carpeta " + carpeta + ": " + ec.message());
  return carpeta + "vorpex_CO2_" + std::to_string(s.globs_->semilla_inicial_sim) + "x" +
         std::to_string(s.globs_->NCronicasSim) + sufijo + ".xlt";
}

// Actors in the list that are not generators are skipped, and a null list gives no plants.
std::vector<TCalculadorEmisionesCO2::TPlanta> plantasDe(const TSalaDeJuego& s) {
  std::vector<TCalculadorEmisionesCO2::TPlanta> r;
  if (s.gens)
    for (int32_t i = 0; i < s.gens->Count(); ++i)
      if (const auto* gen = dynamic_cast<const TGenerador*>(s.gens->getItem(i))) r.push_back(plantaDe(*gen));
  return r;
}

std::vector<TCalculadorEmisionesCO2::TImportacion> importacionesDe(const TSalaDeJuego& s) {
  std::vector<TCalculadorEmisionesCO2::TImportacion> r;
  if (s.ComercioInternacional)
    for (int32_t i = 0; i < s.ComercioInternacional->Count(); ++i)
      if (const auto* c = dynamic_cast<const TComercioInternacional*>(s.ComercioInternacional->getItem(i)))
        r.push_back({c->nombre, &c->P});
  return r;
}

}  // namespace

TCalculadorEmisionesCO2::TCalculadorEmisionesCO2(TSalaDeJuego& sala, const std::string& sufijo)
    : TCalculadorEmisionesCO2(*sala.globs_, plantasDe(sala), importacionesDe(sala), archivoCO2(sala, sufijo)) {}

TCalculadorEmisionesCO2::TCalculadorEmisionesCO2(const TGlobs& globs, std::vector<TPlanta> generadores,
                                                 std::vector<TImportacion> importaciones, const std::string& archivo_)
    : archivo(archivo_), g_(&globs), importaciones_(std::move(importaciones)) {
  // Relative order survives within each group; the heading and value columns both rely on it.
  for (TPlanta& p : generadores) (p.LowCostMustRun ? lcmr_ : hcmr_).push_back(std::move(p));
  eLCMR_.assign(lcmr_.size(), 0.0);
  emLCMR_.assign(lcmr_.size(), 0.0);
  eHCMR_.assign(hcmr_.size(), 0.0);
  emHCMR_.assign(hcmr_.size(), 0.0);
  eIMPO_.assign(importaciones_.size(), 0.0);
  // Written as a negated comparison so that a NaN duration is rejected too, before it is used as a
  // divisor.
  if (!(g_->horasDelPaso > 0.0))
    throw std::runtime_error("TCalculadorEmisionesCO2: el paso de " + std::to_string(g_->horasDelPaso) +
                             " horas no permite armar la curva del año");
  // At most this many steps start in one year (8784 hours: a leap year).
  const auto filas = static_cast<size_t>(std::ceil(8784.0 / g_->horasDelPaso));
  // One row per step and one column per poste. Weekly steps of 168 hours give 8784 / 168 = 52.3,
  // hence 53 rows.
  curva_.assign(filas, TDAofNReal(g_->durpos.size(), 0.0));
  size_t horasPorPaso = 0;
  // Same rounding as the hourly expansion in escribirAnio, so v_ has room for a full year without
  // growing.
  for (NReal d : g_->durpos) horasPorPaso += static_cast<size_t>(std::trunc(d + 0.49));
  v_.reserve(filas * horasPorPaso);
  f_ = std::make_unique<TArchivoTemporal>(archivo, "TCalculadorEmisionesCO2");
  iniciarAnio();
}

TCalculadorEmisionesCO2::~TCalculadorEmisionesCO2() = default;

void TCalculadorEmisionesCO2::iniciarAnio() {
  kPasoAnio_ = 0;
  for (TDAofNReal& fila : curva_) std::fill(fila.begin(), fila.end(), 0.0);
  for (auto* a : {&eLCMR_, &emLCMR_, &eHCMR_, &emHCMR_, &eIMPO_}) std::fill(a->begin(), a->end(), 0.0);
  anioActual_ = g_->anio;
}

// Writes a units row and a names row. Their column order must match escribirAnio: 2 LCMR plants, 3
// HCMR plants and 1 import make 124 columns in both.
void TCalculadorEmisionesCO2::InicioCronica() {
  iniciarAnio();
  std::ostream& f = f_->flujo();
  f << '\n';
  f << "CRONICA:\t" << g_->kCronica << "\tSemillaAleatoria:\t" << g_->semillaAleatoria << '\n';
  f << "Año\tHoras";
  for (size_t i = 0; i < lcmr_.size(); ++i) f << "\tMWh*";
  for (size_t i = 0; i < hcmr_.size(); ++i) f << "\tMWh";
  for (size_t i = 0; i < importaciones_.size(); ++i) f << "\tMWh";
  for (size_t i = 0; i < lcmr_.size(); ++i) f << "\tTon-CO2*";
  for (size_t i = 0; i < hcmr_.size(); ++i) f << "\tTon-CO2";
  f << "\tMWh*\tMWh\tMWh**\tTon-CO2*\tTon-CO2";
  for (int k = 0; k < 5; ++k) f << "\tTon-CO2/MWh";
  f << "\tpu";
  for (int k = 0; k < 100; ++k) f << "\tMW";
  f << '\n';
  // This tab and the one before each name leave the year and hours columns blank.
  f << '\t';
  for (const TPlanta& p : lcmr_) f << '\t' << p.nombre;
  for (const TPlanta& p : hcmr_) f << '\t' << p.nombre;
  for (const TImportacion& m : importaciones_) f << '\t' << m.nombre;
  for (const TPlanta& p : lcmr_) f << '\t' << p.nombre;
  for (const TPlanta& p : hcmr_) f << '\t' << p.nombre;
  f << "\tLCMR\tHCMR\tIMPO\tLCMR\tHCMR";
  f << "\tEF_OM_Average\tEF_OM_Simple\tEF_OM_SimpleAdjusted\tEF_BM\tEF_CM\tLambda";
  for (int k = 1; k <= 100; ++k) f << '\t' << k;
  f << '\n';
}

void TCalculadorEmisionesCO2::Paso() {
  const TGlobs& g = *g_;
  // The finished year is written before the reset, since escribirAnio reads the accumulators and
  // anioActual_ that iniciarAnio overwrites.
  if (anioActual_ < g.anio) {
    if (kPasoAnio_ > 0) escribirAnio();
    iniciarAnio();
  }
  if (static_cast<size_t>(kPasoAnio_) >= curva_.size())
    throw std::runtime_error("TCalculadorEmisionesCO2.Paso: más de " + std::to_string(curva_.size()) +
                             " pasos en el año " + std::to_string(anioActual_));
  TDAofNReal& fila = curva_[static_cast<size_t>(kPasoAnio_)];
  const size_t nPostes = fila.size();
  auto sumarGrupo = [&](const std::vector<TPlanta>& grupo, std::vector<double>& e, std::vector<double>& em) {
    for (size_t i = 0; i < grupo.size(); ++i) {
      const TDAofNReal& P = *grupo[i].P;
      double energia = 0.0, emisiones = 0.0;
      for (size_t j = 0; j < nPostes && j < P.size(); ++j) {
        // The row gathers the power of all plants and imports in each poste, which makes it the
        // load curve. A plant at 100 MW for 30 hours with 0.5 t/MWh adds 3000 MWh and 1500 t.
        fila[j] += P[j];
        energia += P[j] * g.durpos[j];
        emisiones += P[j] * g.durpos[j] * grupo[i].TonCO2xMWh;
      }
      e[i] += energia;
      em[i] += emisiones;
    }
  };
  sumarGrupo(lcmr_, eLCMR_, emLCMR_);
  sumarGrupo(hcmr_, eHCMR_, emHCMR_);
  for (size_t k = 0; k < importaciones_.size(); ++k) {
    const TDAofNReal& P = *importaciones_[k].P;
    double energia = 0.0;
    for (size_t j = 0; j < nPostes && j < P.size(); ++j) {
      const double a = P[j] > 0.0 ? P[j] : 0.0;  // exports count nothing
      fila[j] += a;
      energia += a * g.durpos[j];
    }
    eIMPO_[k] += energia;
  }
  ++kPasoAnio_;
}

// The reset leaves the step count at 0, so a following Fin does not write the same year twice.
void TCalculadorEmisionesCO2::FinCronica() {
  if (kPasoAnio_ > 0) escribirAnio();
  iniciarAnio();
}

void TCalculadorEmisionesCO2::Fin() {
  if (kPasoAnio_ > 0) escribirAnio();
  kPasoAnio_ = 0;
  f_->confirmar();
}

// Expects v sorted from the peak down. Fills the curve from the bottom until the area reaches
// objetivo and returns the fraction of hours whose load lies below that level. For 40, 30, 20, 10
// and a target of 70, the area goes from 40 to 75 in one step, giving 1/4. A target within the
// base area gives 0, one above the whole curve gives 1.
NReal TCalculadorEmisionesCO2::lambdaDeCurva(const std::vector<double>& v, NReal objetivo) {
  const auto N = static_cast<int64_t>(v.size());
  if (N == 0) return 0.0;
  auto at = [&v](int64_t k) { return v[static_cast<size_t>(k - 1)]; };  // 1-based
  int64_t k = N;
  double area = static_cast<double>(N) * at(N);
  while (k > 1 && objetivo > area) {
    // Raising the level from hour k to hour k - 1 adds a trapezoid: k - 1 full hours plus half of
    // one.
    area += (static_cast<double>(k) - 0.5) * (at(k - 1) - at(k));
    --k;
  }
  if (objetivo <= area) return static_cast<double>(N - k) / static_cast<double>(N);
  return 1.0;
}

// Picks the build-margin group: unregistered plants up to ten years old, then the registered ones,
// then older plants. It stops at the first point with at least five plants and 20 % of total. If
// five plants give 150 of 1000 MWh, it goes on until 200. Fewer than five plants born by that year
// raise an error, whatever they produce.
void TCalculadorEmisionesCO2::grupoBM(int32_t anio, NReal total, NReal& eBM, NReal& emBM) const {
  struct Miembro {
    const TPlanta* p;
    double e, em;
  };
  std::vector<Miembro> candidatos, registradas;
  auto recorrer = [&](const std::vector<TPlanta>& grupo, const std::vector<double>& e, const std::vector<double>& em) {
    for (size_t i = 0; i < grupo.size(); ++i) {
      if (grupo[i].nacimiento.anio() > anio) continue;
      (grupo[i].CleanDevelopmentMechanism ? registradas : candidatos).push_back({&grupo[i], e[i], em[i]});
    }
  };
  recorrer(lcmr_, eLCMR_, emLCMR_);
  recorrer(hcmr_, eHCMR_, emHCMR_);
  // Newest first; plants born the same day keep their list order.
  auto masNueva = [](const Miembro& a, const Miembro& b) { return a.p->nacimiento.dt > b.p->nacimiento.dt; };
  std::stable_sort(candidatos.begin(), candidatos.end(), masNueva);
  std::stable_sort(registradas.begin(), registradas.end(), masNueva);
  // Newest first means the recent plants form a prefix. For 2030, a plant born in 2020 is still
  // recent and one from 2019 is not.
  size_t nuevas = 0;
  while (nuevas < candidatos.size() && anio - candidatos[nuevas].p->nacimiento.anio() <= 10) ++nuevas;
  std::vector<const Miembro*> lista;
  for (size_t i = 0; i < nuevas; ++i) lista.push_back(&candidatos[i]);
  for (const Miembro& m : registradas) lista.push_back(&m);
  for (size_t i = nuevas; i < candidatos.size(); ++i) lista.push_back(&candidatos[i]);

  eBM = emBM = 0.0;
  int32_t n = 0;
  for (const Miembro* m : lista) {
    eBM += m->e;
    emBM += m->em;
    if (++n >= 5 && eBM >= 0.2 * total) return;
  }
  throw std::runtime_error("OJO, no tengo como llegar a determinar el grupo de generadores para BM");
}

void TCalculadorEmisionesCO2::escribirAnio() {
  const TGlobs& g = *g_;
  std::ostream& f = f_->flujo();
  const double horas = std::ceil(kPasoAnio_ * g.horasDelPaso);
  f << anioActual_ << '\t' << static_cast<int64_t>(horas);
  for (const auto* a : {&eLCMR_, &eHCMR_, &eIMPO_, &emLCMR_, &emHCMR_})
    for (double x : *a) f << '\t' << realStd(x);
  const double sLCMR = suma(eLCMR_), sHCMR = suma(eHCMR_), sIMPO = suma(eIMPO_), sEmLCMR = suma(emLCMR_),
               sEmHCMR = suma(emHCMR_);
  for (double x : {sLCMR, sHCMR, sIMPO, sEmLCMR, sEmHCMR}) f << '\t' << realStd(x);

  // Imports enlarge the denominator but bring no emissions, which lowers the average factor.
  const double denAvg = sLCMR + sHCMR + sIMPO;
  const double efAverage = denAvg > kCero ? (sEmLCMR + sEmHCMR) / denAvg : 0.0;
  const double efSimple = sHCMR > kCero ? sEmHCMR / sHCMR : 0.0;

  // One value per whole hour of each poste, in step and poste order, then
  // sorted from the peak down.
  v_.clear();
  for (int32_t s = 0; s < kPasoAnio_; ++s)
    for (size_t j = 0; j < g.durpos.size(); ++j) {
      // A poste of 6.5 hours gives 6 entries and one of 6.6 gives 7, so the curve's length can
      // differ slightly from the hours written in the row.
      const auto veces = static_cast<int64_t>(std::trunc(g.durpos[j] + 0.49));
      for (int64_t r = 0; r < veces; ++r) v_.push_back(curva_[static_cast<size_t>(s)][j]);
    }
  std::sort(v_.begin(), v_.end(), [](double a, double b) { return a > b; });
  const double lambda = lambdaDeCurva(v_, sLCMR + sIMPO);
  const auto N = static_cast<int64_t>(v_.size());
  for (int c = 0; c < 100; ++c) {
    if (N == 0) {
      curva100_[c] = 0.0;
      continue;
    }
    // The sample position in single precision.
    const float q = static_cast<float>(c) / 99.0f;
    // Spreads 100 samples over the sorted curve: c = 0 takes the peak and c = 99 the lowest hour.
    // With 8736 hours the last position is 8735.5, truncated to the final index.
    const float pos = static_cast<float>(N - 1) * q + 0.5f;
    curva100_[c] = v_[static_cast<size_t>(std::trunc(pos))];
  }

  double efAjustado = 0.0;
  // Lambda weighs the must-run factor and its complement the other group's: at 0.25, a quarter of
  // one and three quarters of the other. A group with almost no energy adds nothing.
  if (sLCMR + sIMPO > kCero) efAjustado += lambda * sEmLCMR / (sLCMR + sIMPO);
  if (sHCMR > kCero) efAjustado += (1.0 - lambda) * sEmHCMR / sHCMR;

  double eBM = 0.0, emBM = 0.0;
  // The total leaves imports out, so the 20 % threshold refers to the listed plants' own
  // generation.
  grupoBM(anioActual_, sLCMR + sHCMR, eBM, emBM);
  const double efBM = eBM > kCero ? emBM / eBM : 0.0;
  const double efOM = g.FactorEmisiones_MargenOperativoTipo == 1   ? efSimple
                      : g.FactorEmisiones_MargenOperativoTipo == 2 ? efAjustado
                                                                   : efAverage;
  // Wind and solar projects lean on the operating margin. With efBM 0.4 and efOM 0.8 they get 0.7,
  // other projects 0.6.
  const double efCM = g.FactorEmisiones_ProyectoEolicoSolar ? 0.25 * efBM + 0.75 * efOM : 0.5 * efBM + 0.5 * efOM;

  for (double x : {efAverage, efSimple, efAjustado, efBM, efCM, lambda}) f << '\t' << realStd(x);
  for (double x : curva100_) f << '\t' << realStd(x);
  f << '\n';
}

}  // namespace zelbar
