/*
 * Evaluates real functions of one or two variables for actors: sampled curves, wrappers that scale
 * the argument and record the result, and the power of a photovoltaic unit. A buffered wrapper
 * reads the current index, binds that cell of the actor's buffer, calls the wrapped function and
 * returns what it stored, so buffer and caller see the same number. The photovoltaic path takes
 * card and clock at the moment of the call, computes in long double and leaves its intermediate
 * values in the object, where the next evaluation overwrites them.
 */
#include "model/funcsreales.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "model/globs.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

using LD = long double;
constexpr LD kPi = std::numbers::pi_v<long double>;
constexpr LD kGrado = kPi / 180.0L;

// Returns a reference into the actor's own array, valid only until that array is resized. The sign
// is tested first because a negative index cast to unsigned would become a huge one.
NReal& celdaDelBuffer(TDAofNReal& buffer, int64_t i, const char* clase) {
  if (i < 0 || static_cast<uint64_t>(i) >= buffer.size())
    throw std::runtime_error(std::string(clase) + ".f: índice " + IntToStr(i) + " fuera del buffer de " +
                             IntToStr(static_cast<int64_t>(buffer.size())) + " celdas");
  return buffer[static_cast<size_t>(i)];
}

// Runs inside the member initialisers, so a missing function fails at construction and f can
// dereference g without a test.
TFRenR* exigirFuncion(TFRenR* g, const char* clase) {
  if (!g) throw std::runtime_error(std::string(clase) + ".Create: sin función");
  return g;
}

// Day 1 gives angle 0 and day 183 gives 2π·182/365.2425, about 3.131 radians. Both series below
// expect this angle, not the day number.
LD anguloDiarioDe(int32_t d) { return 2.0L * kPi * (d - 1) / 365.2425L; }

LD declinacionDe(LD B) {
  return 0.006918L - 0.399912L * std::cos(B) + 0.070257L * std::sin(B) - 0.006758L * std::cos(2 * B) +
         0.000907L * std::sin(2 * B) - 0.002697L * std::cos(3 * B) + 0.00148L * std::sin(3 * B);
}

// At B = 0 the bracket is −0.01274 and the result about −2.92 minutes; calcular divides it by 60
// before adding it to hours.
LD ecuacionDelTiempoDe(LD B) {
  return 229.18L * (0.0000075L + 0.001868L * std::cos(B) - 0.032077L * std::sin(B) - 0.014615L * std::cos(2 * B) -
                    0.04089L * std::sin(2 * B));
}

}  // namespace

// ---------------------------------------------------------------------------

TFVectR::TFVectR(int32_t capa_, const TDAofNReal& valores, NReal xmin_, NReal xmax_)
    : TFRenR(capa_), xmin(xmin_), xmax(xmax_), vector(TVectR::CreateDesdeDA(valores)) {
  calcularPaso();
}

void TFVectR::Rec(TCosa_RecLnk& r) {
  TFRenR::Rec(r);
  r.addCampoDef("xmin", xmin, 0, 0, "0.0");
  r.addCampoDef("xmax", xmax, 0, 0, "0.0");
  r.addCampoDef("vector", vector, 0, 0, "[0; ]");
}

// paso is not among the stored fields, so it is rebuilt once limits and samples have been read.
void TFVectR::AfterRead(int32_t version, int32_t idHilo) {
  TFRenR::AfterRead(version, idHilo);
  calcularPaso();
}

std::unique_ptr<TCosa> TFVectR::Clonar(TCatalogo*, int32_t) const {
  auto c = std::make_unique<TFVectR>();
  c->capa = capa;
  c->xmin = xmin;
  c->xmax = xmax;
  if (vector) c->vector = TVectR::CreateCopia(*vector);
  c->calcularPaso();
  return c;
}

// n samples span n − 1 intervals: 26 samples from 0 to 25 give paso = 1. Call it again after
// changing xmin, xmax or vector, since f reads paso as it stands.
void TFVectR::calcularPaso() {
  const int32_t n = vector ? vector->n : 0;
  if (n > 0) paso = (xmax - xmin) / (n - 1);
}

NReal TFVectR::f(NReal x) {
  if (!vector || vector->n == 0) return 0.0;
  // Positions count from 1, hence the + 1: with xmin = 0 and paso = 1, x = 7.5 becomes 8.5,
  // halfway between samples 8 and 9.
  return vector->interpolarLineal((x - xmin) / paso + 1.0);
}

// ---------------------------------------------------------------------------

NReal TFf_xmult::f(NReal x) {
  if (!g) throw std::runtime_error("TFf_xmult.f: no tiene función que multiplicar");
  return g->f(k * x);
}

TFf_xmult_Buffer::TFf_xmult_Buffer(int32_t capa_, TFRenR* g_, NReal k_, TDAofNReal& buffer_, TRefEntero indice_)
    : TFRenR(capa_), g(exigirFuncion(g_, "TFf_xmult_Buffer")), k(k_), buffer(&buffer_), indice(indice_) {}

NReal TFf_xmult_Buffer::f(NReal x) {
  // The cell is bound before g runs, so a bad index raises before any evaluation; in return g must
  // not resize this buffer while it computes.
  NReal& celda = celdaDelBuffer(*buffer, indice(), "TFf_xmult_Buffer");
  celda = g->f(k * x);
  return celda;
}

TFf_xmult_conSelectorYBuffer::TFf_xmult_conSelectorYBuffer(int32_t capa_, TFRenR* g_,
                                                           const TDAofNReal& multiplicadores_, TRefEntero selector_,
                                                           NReal factor_, TDAofNReal& buffer_, TRefEntero indice_)
    : TFRenR(capa_),
      g(exigirFuncion(g_, "TFf_xmult_conSelectorYBuffer")),
      multiplicadores(multiplicadores_),
      factor(factor_),
      selector(selector_),
      buffer(&buffer_),
      indice(indice_) {}

NReal TFf_xmult_conSelectorYBuffer::f(NReal x) {
  // Read once, so that the test and the access below use the same value; 1 picks
  // multiplicadores[0].
  const int64_t s = selector();
  if (s < 1 || static_cast<uint64_t>(s) > multiplicadores.size())
    throw std::runtime_error("TFf_xmult_conSelectorYBuffer.f: selector " + IntToStr(s) + " fuera de 1.." +
                             IntToStr(static_cast<int64_t>(multiplicadores.size())));
  NReal& celda = celdaDelBuffer(*buffer, indice(), "TFf_xmult_conSelectorYBuffer");
  celda = factor * g->f(x * multiplicadores[static_cast<size_t>(s - 1)]);
  return celda;
}

TFf_xmult_ConSelectorYBuffer_vxy::TFf_xmult_ConSelectorYBuffer_vxy(int32_t capa_, std::vector<TFVectR*> funciones_,
                                                                   const TDAofNReal& multiplicadores_,
                                                                   TRefEntero selector_, NReal factor_,
                                                                   TDAofNReal& buffer_, TRefEntero indice_)
    : TFR2enR(capa_),
      funciones(std::move(funciones_)),
      multiplicadores(multiplicadores_),
      factor(factor_),
      selector(selector_),
      buffer(&buffer_),
      indice(indice_) {
  // An empty rose is refused because sector takes remainders modulo the number of sectors. The
  // members are tested because the funciones_ parameter has already been moved from.
  if (multiplicadores.empty() || funciones.size() != multiplicadores.size())
    throw std::runtime_error("TFf_xmult_ConSelectorYBuffer_vxy.Create: " + IntToStr(int64_t(funciones.size())) +
                             " funciones para " + IntToStr(int64_t(multiplicadores.size())) + " sectores");
  for (TFVectR* fv : funciones)
    if (!fv) throw std::runtime_error("TFf_xmult_ConSelectorYBuffer_vxy.Create: falta la función de un sector");
}

// Returns an index from 0 to n − 1, which f uses without a further test. With 16 sectors, (5, 5)
// gives a = 0.125 and sector 2; (−1, 1) gives a = −0.125, floor(−1.51) = −2 and, one turn later,
// 14.
int32_t TFf_xmult_ConSelectorYBuffer_vxy::sector(NReal vx, NReal vy) const {
  const auto n = static_cast<int32_t>(multiplicadores.size());
  if (std::isnan(vx) || std::isnan(vy)) return 0;
  if (std::fabs(vy) < 0.0001) {
    // East and west of a 16-sector rose; a rose too small to hold them gets
    // the sector nearest to east or west.
    if (n >= 13) return vx > 0 ? 4 : 12;
    return static_cast<int32_t>(std::trunc(n * (vx > 0 ? 0.25 : 0.75) + 0.49)) % n;
  }
  // The arctangent covers only half a turn, so the sign of vy decides below whether another half
  // is added: (1, −1) gives 0.5 − 0.125 = 0.375, sector 6 of 16.
  const NReal a = std::atan(vx / vy) / (2.0 * std::numbers::pi);
  if (std::isnan(a)) return 0;  // both components infinite: no direction
  // Rounded down: truncating toward zero would put a north-westerly wind
  // just west of north in sector 0 and never reach the last sector.
  auto s = static_cast<int32_t>(std::floor(vy > 0 ? n * a + 0.49 : n * (0.5 + a) + 0.49));
  while (s < 0) s += n;
  // A one-sector rose rounds south-westerly winds up to sector 1, which is
  // sector 0 again once round the rose.
  return s % n;
}

NReal TFf_xmult_ConSelectorYBuffer_vxy::f(NReal vx, NReal vy) {
  const NReal v = std::sqrt(vx * vx + vy * vy);
  const auto s = static_cast<size_t>(sector(vx, vy));
  NReal& celda = celdaDelBuffer(*buffer, indice(), "TFf_xmult_ConSelectorYBuffer_vxy");
  celda = funciones[s]->f(v * multiplicadores[s]) * factor;
  return celda;
}

// ---------------------------------------------------------------------------

NReal declinacionSolarSpencer(int32_t diaDelAnio) {
  return static_cast<NReal>(declinacionDe(anguloDiarioDe(diaDelAnio)));
}

NReal ecuacionDelTiempoSpencer(int32_t diaDelAnio) {
  return static_cast<NReal>(ecuacionDelTiempoDe(anguloDiarioDe(diaDelAnio)));
}

TFRenR_GranjaSolar::TFRenR_GranjaSolar(int32_t capa_, TFichaEnVigor ficha_, std::string nombre_, const TGlobs* globs_)
    : TFRenR(capa_), nombre(std::move(nombre_)), ficha(std::move(ficha_)), globs(globs_) {}

NReal TFRenR_GranjaSolar::f(NReal kt_) {
  TInterfazFichaSolarPV* c = ficha ? ficha() : nullptr;
  if (!c) throw std::runtime_error("TFRenR_GranjaSolar.f: " + nombre + " no tiene ficha vigente");
  if (!globs) throw std::runtime_error("TFRenR_GranjaSolar.f: " + nombre + " no tiene los parámetros globales");
  return calcular(kt_, globs->horaDelDia, globs->diaDelAnio, globs->husoHorario_UTC, *c);
}

NReal TFRenR_GranjaSolar::calcular(NReal kt_, int32_t horaDelDia, int32_t diaDelAnio, NReal husoHorario_UTC,
                                   TInterfazFichaSolarPV& c) {
  kt = kt_;
  // The hour is taken at its middle, in single precision as the model does.
  const float h = static_cast<float>(horaDelDia) + 0.5f;
  hora = h;
  dia = diaDelAnio;
  // Has to precede omega, which measures the longitude from it: zone −3 gives −45 degrees, and a
  // plant at −56 lags by 11/15 of an hour.
  meridianoReferencia = 15.0 * husoHorario_UTC;

  const LD B = anguloDiarioDe(dia);
  const LD delta = declinacionDe(B);
  const LD e0 = 1.0L + 0.033L * std::cos(2.0L * kPi * dia / 365.2425L);
  const LD eot = ecuacionDelTiempoDe(B);
  // Solar time as an angle, zero at solar noon and positive after it. On the reference meridian at
  // hour 12 of day 1 it is 0.5 − 2.92/60 = 0.451 hours, about 0.118 radians.
  const LD omega = ((h - 12.0L) + (c.longitud() - meridianoReferencia) / 15.0L + eot / 60.0L) * kPi / 12.0L;
  const LD phi = c.latitud() * kGrado;
  const LD beta = c.inclinacion() * kGrado;
  const LD gamma = c.azimut() * kGrado;

  const LD cosThz = std::cos(delta) * std::cos(phi) * std::cos(omega) + std::sin(delta) * std::sin(phi);
  LD i0h = 1.367L * e0 * cosThz;
  if (i0h < 0) i0h = 0;
  const LD ih = i0h * kt;

  LD fdif;
  // kt = 0.5 falls in the middle branch and gives 0.659, so about 66% of ih is diffuse and 34%
  // beam.
  if (kt <= 0.22)
    fdif = 1.0L - 0.09L * kt;
  else if (kt <= 0.8)
    fdif = 0.9511L - 0.1604L * kt + 4.388L * kt * kt - 16.638L * kt * kt * kt + 12.336L * kt * kt * kt * kt;
  else
    fdif = 0.165L;
  const LD id = fdif * ih;
  const LD ib = ih - id;

  // For a horizontal panel (beta = 0) this reduces to cosThz; with the sun up, rb is then 1, the
  // ground term 0 and the tilted total equal to ih, a handy check after changing these terms.
  const LD cosTh =
      std::sin(beta) *
          ((std::sin(delta) * std::cos(phi) - std::cos(delta) * std::sin(phi) * std::cos(omega)) * std::cos(gamma) +
           std::cos(delta) * std::sin(omega) * std::sin(gamma)) +
      std::cos(beta) * cosThz;
  const LD rb = cosTh / cosThz;

  const LD ai = (1.0L - fdif) * kt;
  LD ibt = 0, idt = 0, irt = 0;
  // With no horizontal irradiance every plane-of-array term is 0; skipping
  // them keeps a sun exactly on the horizon (Rb infinite) from giving NaN.
  if (ih != 0) {
    ibt = ib * rb;
    idt = 0.5L * (1.0L + std::cos(beta)) * (1.0L - ai) * id + rb * ai * id;
    irt = 0.5L * (1.0L - std::cos(beta)) * ih * c.reflexion_suelo();
  }
  LD it = ibt + idt + irt;
  // Rb is negative while the sun is up but behind the panel, so the sum can fall below zero. The
  // clamp acts on the total; Ibt, Idt and Irt keep their signs.
  if (it < 0) it = 0;

  const LD p = it * c.potenciaPorIrradiancia();
  // The limit applies to the returned value and to the card, while P keeps the power before it.
  const NReal pMax = c.PMax_Inversor();
  const NReal r = p < pMax ? static_cast<NReal>(p) : pMax;

  anguloDiario = static_cast<NReal>(B);
  declinacion = static_cast<NReal>(delta);
  E0 = static_cast<NReal>(e0);
  ecuacionDelTiempo = static_cast<NReal>(eot);
  anguloHorario = static_cast<NReal>(omega);
  I0h = static_cast<NReal>(i0h);
  Ih = static_cast<NReal>(ih);
  fd = static_cast<NReal>(fdif);
  Id = static_cast<NReal>(id);
  Ib = static_cast<NReal>(ib);
  cosTheta = static_cast<NReal>(cosTh);
  cosThetaZ = static_cast<NReal>(cosThz);
  Rb = static_cast<NReal>(rb);
  Ai = static_cast<NReal>(ai);
  Ibt = static_cast<NReal>(ibt);
  Idt = static_cast<NReal>(idt);
  Irt = static_cast<NReal>(irt);
  It = static_cast<NReal>(it);
  P = static_cast<NReal>(p);
  c.setPotenciaCalculada(r);
  return r;
}

// ---------------------------------------------------------------------------

namespace ufuncsreales {

void registrarClases() {
  registrarClase<TFVectR>("TFVectR");
  registrarClase<TFf_xmult>("TFf_xmult");
}

void finalizarClases() {}

}  // namespace ufuncsreales

}  // namespace zelbar
