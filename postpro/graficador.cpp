/*
 * Scales and draws charts on a canvas. Each axis turns the data limits into rounded limits, a step
 * and a number of divisions, by a search over round steps for numbers and a table of calendar
 * steps for dates. Series are filed as x or y when added; drawing groups the y series by axis and
 * kind, scales the axes, measures texts to find the margins and derives the pixel factors that the
 * drawing helpers depend on, so the stages must keep their order. Drawing also writes limits,
 * layout and colour index back into the chart, and the helpers share the canvas's pen, brush and
 * font.
 */
#include "postpro/graficador.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/auxiliares.h"
#include "model/fechas.h"
#include "numerics/formatos.h"

namespace zelbar {

// Entry k is named by entry k of kNombresPaleta, so both tables must be changed together.
// siguienteColor deals the fifteen colours in this order and then starts again.
const std::array<TColor, kColoresPaleta> kPaleta = {
    colorRGB(0, 0, 0),       colorRGB(128, 0, 0),   colorRGB(0, 128, 0),   colorRGB(128, 128, 0),
    colorRGB(0, 0, 128),     colorRGB(128, 0, 128), colorRGB(0, 128, 128), colorRGB(128, 128, 128),
    colorRGB(192, 192, 192), colorRGB(255, 0, 0),   colorRGB(0, 255, 0),   colorRGB(255, 255, 0),
    colorRGB(0, 0, 255),     colorRGB(255, 0, 255), colorRGB(0, 255, 255)};
const std::array<const char*, kColoresPaleta> kNombresPaleta = {
    "Negro", "Marrón", "Verde", "Oliva",    "Azul marino", "Púrpura", "Verde azulado", "Gris",
    "Plata", "Rojo",   "Lima",  "Amarillo", "Azul",        "Fusia",   "Agua"};
const std::array<const char*, kTiposMarcador> kNombresMarcador = {"Circulo", "Cuadro", "Rombo", "Cruz", "X"};

// Steps in days, in ascending order, from one minute to a mean year of 365.2425 days; 30.436875 is
// a twelfth of it. Index 6 is one day, a position escalaFechas relies on to round longer steps to
// whole days, so an entry inserted before it must move that test too.
const std::array<NReal, 13> kPasosFecha = {1.0 / 1440.0, 1.0 / 24.0, 0.125,     1.0 / 6.0, 0.25,      0.5,     1.0,
                                           7.0,          15.0,       30.436875, 91.310625, 182.62125, 365.2425};

namespace {

// Tick indices stay well inside int64 so that g + n never overflows.
constexpr NReal kEnteroMax = 4.0e18;
// Decimal exponents past these give a step of 0 or infinity, which ends any
// search.
constexpr int32_t kExponenteMin = -340;
constexpr int32_t kExponenteMax = 320;
// Axis limits are kept within this magnitude, so that spans and steps stay
// finite.
constexpr NReal kLimiteEje = 1.0e300;
// Date axes stay within the years 1 .. 9999.
constexpr NReal kPrimeraFecha = -693593;
constexpr NReal kUltimaFecha = 2958465;

// Casting a double outside the int64 range is undefined, so the value is clamped first. NaN passes
// through std::clamp unchanged and needs its own exit.
int64_t aEntero(NReal x) {
  if (std::isnan(x)) return 0;
  return static_cast<int64_t>(std::clamp(x, -kEnteroMax, kEnteroMax));
}

// Rounds up so that the scale searches start from a power of ten at least as large as the range
// asks for. The -infinity that log10Seguro gives for an empty range becomes kExponenteMin.
int32_t exponente(NReal x) {
  if (std::isnan(x)) return 0;
  return static_cast<int32_t>(
      std::clamp(std::ceil(x), static_cast<NReal>(kExponenteMin), static_cast<NReal>(kExponenteMax)));
}

// The candidate with the strictly smallest (or largest) span offered, ties
// keeping the earlier one; the fallback when none beats the starting bound.
template <class C>
class MejorCandidato {
 public:
  MejorCandidato(bool menor, NReal cota) : menor_(menor), cota_(cota) {}
  // The fallback is stored whatever its span, so elegido has a real candidate once one call has
  // passed esRespaldo. A NaN span fails both comparisons, and an infinite one cannot win a search
  // for the smallest.
  void ofrecer(NReal span, const C& c, bool esRespaldo) {
    if (esRespaldo) respaldo_ = c;
    if (menor_ ? span < cota_ : span > cota_) {
      cota_ = span;
      elegido_ = c;
      hay_ = true;
    }
  }
  const C& elegido() const { return hay_ ? elegido_ : respaldo_; }

 private:
  bool menor_;
  NReal cota_;
  bool hay_ = false;
  C elegido_{}, respaldo_{};
};

}  // namespace

int64_t pisoEntero(NReal x) { return aEntero(std::floor(x)); }
int64_t techoEntero(NReal x) { return aEntero(std::ceil(x)); }
// With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int64_t enteroCercano(NReal x) { return aEntero(std::nearbyint(x)); }
// Zero, negatives and NaN all fail x > 0 and give -infinity, which exponente then clamps.
NReal log10Seguro(NReal x) { return x > 0 ? std::log10(x) : -std::numeric_limits<NReal>::infinity(); }
NReal potencia10(NReal x) { return std::pow(10.0, x); }

// Finds a step base * 10^e and an index g such that g steps lie at or below lo and g + nDiv steps
// reach hi, and returns the span covered. Flooring the start can leave the end short, which is
// what the loop repairs. For base 2, nDiv 5 and 3 .. 97, log10(94 / 10) rounds up to e = 1; the
// step is 20, g is 0, and 0 .. 100 covers the range.
NReal escalaExterior(NReal base, int32_t nDiv, NReal lo, NReal hi, int64_t& g, int32_t& e) {
  e = exponente(log10Seguro((hi - lo) / (nDiv * base)));
  NReal paso = base * potencia10(e);
  g = pisoEntero(lo / paso);
  // Each turn grows the step tenfold; an infinite step ends the search.
  while (e < kExponenteMax && hi > (static_cast<NReal>(g) + nDiv) * paso) {
    ++e;
    paso = base * potencia10(e);
    g = pisoEntero(lo / paso);
  }
  return nDiv * paso;
}

// The counterpart that fits nDiv steps inside lo .. hi, shrinking the step until they do. For base
// 2, nDiv 5 and 3 .. 97 it starts with step 20 and g = 1, which would end at 120; with e = 0 the
// step is 2, g is 2 and 4 .. 14 fits.
NReal escalaInterior(NReal base, int32_t nDiv, NReal lo, NReal hi, int64_t& g, int32_t& e) {
  e = exponente(log10Seguro((hi - lo) / (nDiv * base)));
  NReal paso = base * potencia10(e);
  g = techoEntero(lo / paso);
  // The negated >= makes a NaN product count as not fitting, where a plain < would end the search.
  while (e > kExponenteMin && !(hi >= (static_cast<NReal>(g) + nDiv) * paso)) {
    --e;
    paso = base * potencia10(e);
    g = techoEntero(lo / paso);
  }
  return nDiv * paso;
}

// Chooses the limits for exactly nDiv divisions, the tightest cover when exterior and the widest
// fit otherwise; a and c may come in either order. For 3 .. 97 in 5 divisions the bases 1, 2, 5
// and 25 offer spans of 500, 100, 250 and 125, so the result is 0 .. 100 in steps of 20.
void mejorEscala(int32_t nDiv, bool exterior, NReal a, NReal c, NReal& primera, NReal& ultima, NReal& paso) {
  nDiv = std::max(nDiv, 1);
  NReal lo = std::min(a, c), hi = std::max(a, c);
  // A thousandth of a division, so that a limit which rounding errors left just past a multiple of
  // the step still uses that multiple instead of moving a whole step on. The price is that data
  // may stick out of an exterior scale by up to this much.
  const NReal tol = std::max((hi - lo) / nDiv / 1000.0, 1e-10);
  if (exterior) {
    lo += tol;
    hi -= tol;
    // A range narrower than two tolerances turns inside out when shrunk, so it restarts from c.
    if (hi < lo) {
      lo = c;
      hi = lo + tol;
    }
  } else {
    lo -= tol;
    hi += tol;
  }
  // Gives coinciding limits some width for the logarithm to work on: a = c = 5 is searched as 5 ..
  // 5 + 2e-10.
  if (hi - lo < 2 * tol) hi = lo + 2 * tol;

  static constexpr NReal bases[] = {1, 2, 5, 25};
  // Base 1 is the fallback when none beats the starting bound (a span that
  // overflowed).
  struct Candidato {
    NReal span = 0;
    int64_t g = 0;
  };
  // An exterior span must stay below a hundred times the range plus 100 to be chosen; an interior
  // one must be above 0.
  MejorCandidato<Candidato> mejor(exterior, exterior ? std::fabs(c - a) * 100 + 100 : 0);
  for (size_t j = 0; j < 4; ++j) {
    Candidato k;
    int32_t e = 0;
    k.span = exterior ? escalaExterior(bases[j], nDiv, lo, hi, k.g, e) : escalaInterior(bases[j], nDiv, lo, hi, k.g, e);
    mejor.ofrecer(k.span, k, j == 0);
  }
  // The limits are rebuilt from the integer index, so the first tick is a multiple of the step and
  // carries no accumulated error.
  const NReal spanElegido = mejor.elegido().span;
  const int64_t gElegido = mejor.elegido().g;
  paso = spanElegido / nDiv;
  primera = paso * static_cast<NReal>(gElegido);
  ultima = primera + spanElegido;
}

// Tries nDiv - 2 to nDiv + 2 divisions and overwrites the arguments with the winner. Ties keep the
// earlier candidate, hence the one with fewer divisions: for 3 .. 97 and nDiv 5, both 4 and 5
// divisions span 100, and 4 divisions of 25 are returned.
void mejorEscalaDivisiones(NReal& lo, NReal& hi, NReal& paso, int32_t& nDiv, bool exterior) {
  nDiv = std::max(nDiv, 1);
  struct Candidato {
    NReal primera = 0, ultima = 0, paso = 0;
    int32_t i = 0;
  };
  // With no candidate kept, the one of nDiv divisions stands.
  MejorCandidato<Candidato> mejor(exterior, exterior ? std::fabs(hi - lo) * 100 + 100 : 0);
  for (int32_t i = -2; i <= 2; ++i) {
    if (nDiv + i < 1) continue;
    Candidato k;
    k.i = i;
    mejorEscala(nDiv + i, exterior, lo, hi, k.primera, k.ultima, k.paso);
    mejor.ofrecer(k.ultima - k.primera, k, i == 0);
  }
  const Candidato& k = mejor.elegido();
  lo = k.primera;
  hi = k.ultima;
  paso = k.paso;
  nDiv += k.i;
}

// Takes the table step whose ratio to the raw step is nearest to 1, then snaps the limits to its
// multiples. For day numbers 0 .. 100 and nDiv 5 the raw step is 20; 15 (ratio 1.33) beats
// 30.436875 (ratio 0.66), and the exterior result is 0 .. 105 in 7 divisions.
void escalaFechas(NReal& lo, NReal& hi, NReal& paso, int32_t& nDiv, bool exterior) {
  nDiv = std::max(nDiv, 1);
  if (hi < lo) std::swap(lo, hi);
  const NReal crudo = (hi - lo) / nDiv;
  size_t k = 0;
  NReal rk = crudo / kPasosFecha[0];
  for (size_t j = 1; j < kPasosFecha.size(); ++j) {
    const NReal r = crudo / kPasosFecha[j];
    if (std::fabs(1 - r) < std::fabs(1 - rk)) {
      k = j;
      rk = r;
    }
  }
  paso = kPasosFecha[k];
  // Ranges too long for the table use a whole multiple of the step: a raw step of 3652.425 days is
  // ten times the year entry.
  if (rk > 1) paso = static_cast<NReal>(enteroCercano(rk)) * kPasosFecha[k];
  // From one day upwards the step becomes a whole number of days, so the ticks fall at midnight;
  // 30.436875 becomes 30.
  if (k >= 6) paso = std::max(static_cast<NReal>(enteroCercano(paso)), 1.0);
  if (exterior) {
    lo = static_cast<NReal>(pisoEntero(lo / paso)) * paso;
    hi = static_cast<NReal>(techoEntero(hi / paso)) * paso;
  } else {
    lo = static_cast<NReal>(techoEntero(lo / paso)) * paso;
    hi = static_cast<NReal>(pisoEntero(hi / paso)) * paso;
  }
  // The division count is derived again because the snapped limits need not hold the number asked
  // for. Equal limits, or interior limits that crossed, give 0, which calcularEscala raises to 1.
  nDiv = static_cast<int32_t>(std::clamp<int64_t>(enteroCercano((hi - lo) / paso), 0, 1000000));
}

// ---------------------------------------------------------------------------

std::string formatearFecha(NReal dt, const std::string& mascara) {
  // Reads the mask in runs of one letter, ignoring case, where the length of the run selects the
  // padding. For 5 March 2024, "dd/mm/yyyy" gives 05/03/2024 and "d/m/yy" gives 5/3/24.
  int anio, mes, dia, hora, minuto, segundo, ms;
  DecodeDate(dt, anio, mes, dia);
  DecodeTime(dt, hora, minuto, segundo, ms);
  auto dos = [](int v) { return completarIzquierda(std::to_string(v), 2, '0'); };
  std::string r;
  // True from an hour field until the next field, so that m can mean minutes: in "dd/mm hh:mm" the
  // first mm is the month and the second the minutes.
  bool trasHora = false;
  size_t i = 0;
  const size_t n = mascara.size();
  while (i < n) {
    const char c = mascara[i];
    const char m = minusculaASCII(c);
    size_t j = i;
    while (j < n && minusculaASCII(mascara[j]) == m) ++j;
    const size_t largo = j - i;
    switch (m) {
      case '\'':
      case '"': {
        // Quoted text is copied literally up to the next quote of the same kind, or to the end of
        // the mask if there is none. A quote in last place appends nothing, since position n is
        // still valid for append.
        const size_t fin = mascara.find(c, i + 1);
        const size_t hasta = fin == std::string::npos ? n : fin;
        r.append(mascara, i + 1, hasta - i - 1);
        i = hasta == n ? n : hasta + 1;
        continue;
      }
      case 'y':
        r += largo >= 3 ? completarIzquierda(std::to_string(anio), 4, '0') : dos(anio % 100);
        break;
      case 'm':
        // Three or more m are taken as the month even after an hour, and print its two-digit
        // number.
        if (trasHora && largo <= 2) {
          r += largo == 2 ? dos(minuto) : std::to_string(minuto);
        } else {
          r += largo >= 2 ? dos(mes) : std::to_string(mes);
        }
        trasHora = false;
        break;
      case 'd':
        r += largo >= 2 ? dos(dia) : std::to_string(dia);
        break;
      case 'h':
        r += largo >= 2 ? dos(hora) : std::to_string(hora);
        trasHora = true;
        i = j;
        continue;
      case 'n':
        r += largo >= 2 ? dos(minuto) : std::to_string(minuto);
        trasHora = false;
        break;
      case 's':
        r += largo >= 2 ? dos(segundo) : std::to_string(segundo);
        break;
      case 'z':
        r += largo >= 3 ? completarIzquierda(std::to_string(ms), 3, '0') : std::to_string(ms);
        break;
      case 'c':
        r += dateTimeToStr(dt, formatosEnVigor());
        break;
      default:
        // Separators between an hour and its minutes keep "mm" as minutes.
        r.append(mascara, i, largo);
        i = j;
        continue;
    }
    // A day, year, second or other such field ends the hour context, so a later m is a month
    // again.
    if (m != 'h' && m != 'm' && m != 'n') trasHora = false;
    i = j;
  }
  return r;
}

// ---------------------------------------------------------------------------

TEjeGrafico::TEjeGrafico(const std::string& titulo_, uint8_t tipo_) : titulo(Trim(titulo_)), tipo(tipo_) {}

// The fixed number is kept apart from nDivisiones because calcularEscala overwrites the latter
// with its result and must start from the requested number on the next call.
void TEjeGrafico::fijarDivisiones(int32_t n) {
  nDivisionesFijas = n;
  autoDivisiones = false;
}

// Receives the data limits in lo and hi and returns the axis limits in them. A limit set by the
// user replaces the one from the data, but is then rounded outwards like it.
void TEjeGrafico::calcularEscala(NReal& lo, NReal& hi) {
  datoMin = lo;
  datoMax = hi;
  min = autoMin ? lo : minUsuario;
  max = autoMax ? hi : maxUsuario;
  // A non-finite limit takes the other one (0 when neither is finite).
  if (!std::isfinite(min)) min = std::isfinite(max) ? max : 0;
  if (!std::isfinite(max)) max = min;
  const NReal tope = tipo == 2 ? kUltimaFecha : kLimiteEje;
  const NReal piso = tipo == 2 ? kPrimeraFecha : -kLimiteEje;
  min = std::clamp(min, piso, tope);
  max = std::clamp(max, piso, tope);

  if (!autoDivisiones) nDivisiones = nDivisionesFijas;
  if (tipo == 2) {
    escalaFechas(min, max, paso, nDivisiones, true);
  } else if (!autoDivisiones) {
    NReal primera, ultima;
    mejorEscala(nDivisiones, true, min, max, primera, ultima, paso);
    min = primera;
    max = ultima;
    nDivisiones = std::max(nDivisiones, 1);
  } else {
    // nDivisiones goes in as the number to search around and comes out as the one chosen, so a
    // later call searches around this result.
    mejorEscalaDivisiones(min, max, paso, nDivisiones, true);
  }
  if (nDivisiones <= 0) nDivisiones = 1;
  if (tipo != 2) {
    // Numeric axes are brought down to 12 divisions at most by merging neighbours, which keeps the
    // ticks on the same grid: 30 steps of 1 become 15 of 2, then 5 of 6. A number without the
    // factors 2, 3 or 5, such as 13, is split evenly into 12.
    while (nDivisiones > 12) {
      if (nDivisiones % 2 == 0) {
        paso *= 2;
        nDivisiones /= 2;
      } else if (nDivisiones % 3 == 0) {
        paso *= 3;
        nDivisiones /= 3;
      } else if (nDivisiones % 5 == 0) {
        paso *= 5;
        nDivisiones /= 5;
      } else {
        paso = nDivisiones * paso / 12;
        nDivisiones = 12;
      }
    }
  }
  minEscala = min;
  maxEscala = max;
  // Keeps the step from being zero when both limits coincide. With large limits so small a shift
  // can be lost in rounding, so dibujar still tests for a collapsed range before dividing.
  if (std::fabs(minEscala - maxEscala) < epsilonDeMaquina) {
    minEscala -= 10 * epsilonDeMaquina;
    maxEscala += 10 * epsilonDeMaquina;
  }
  primeraMarca = minEscala;
  // Whatever the branches above left in paso, nDivisiones steps now span the final limits.
  paso = (maxEscala - minEscala) / nDivisiones;
  lo = minEscala;
  hi = maxEscala;
}

std::string TEjeGrafico::etiqueta(int32_t k) const {
  const NReal x = marca(k);
  if (tipo == 1) return IntToStr(enteroCercano(x));
  if (tipo == 2) return formatearFecha(x, formatoFecha);
  // Values of formatoNumero other than 0, 1 and 3 keep the fixed format.
  TFloatFormat f = TFloatFormat::ffFixed;
  if (formatoNumero == 0) f = TFloatFormat::ffGeneral;
  if (formatoNumero == 1) f = TFloatFormat::ffExponent;
  if (formatoNumero == 3) f = TFloatFormat::ffNumber;
  return FloatToStrF(x, f, precision, decimales);
}

// ---------------------------------------------------------------------------

TSerieGrafico::TSerieGrafico(const std::string& nombre_, TDAofNReal valores_, TSerieGrafico* serieX_, TGrafico* grafico,
                             const std::string& formato_, bool esX)
    : nombre(nombre_), valores(std::move(valores_)), serieX(serieX_), formato(formato_) {
  // Creating a series advances the chart's colour and marker indices, for x series too, so the
  // order of creation decides the look. Without a chart these fields keep their defaults.
  if (grafico) {
    color = colorLinea = colorMarcador = grafico->siguienteColor();
    colorRellenoMarcador = kSinColor;
    marcador = grafico->siguienteMarcador();
    tipo = grafico->tipoSerieDefecto;
  }
  // Role 1 sends the series to the x list in agregarSerie; 2 is a y series with its x series and 0
  // one created without.
  rol = esX ? 1 : (serieX ? 2 : 0);
}

TGrafico::TGrafico(const std::string& nombre_, const std::string& nota_, uint8_t tipoSerieDefecto_, int32_t posLogo_)
    : nombre(nombre_), nota(nota_), tipoSerieDefecto(tipoSerieDefecto_), posLogo(posLogo_) {}

// The chart takes ownership and returns a plain pointer to the series. That pointer, and the
// serieX links, stay valid when the lists grow, because the lists hold unique_ptr and the series
// themselves do not move.
TSerieGrafico* TGrafico::agregarSerie(std::unique_ptr<TSerieGrafico> serie) {
  TSerieGrafico* s = serie.get();
  if (s->rol == 1) {
    seriesX.push_back(std::move(serie));
  } else {
    // A line series without x values borrows the first x series, so that one has to be added
    // before it; the line and marker passes skip a series whose serieX is null.
    if (s->tipo == 2 && !s->serieX && !seriesX.empty()) s->serieX = seriesX.front().get();
    seriesY.push_back(std::move(serie));
  }
  return s;
}

// The index is reduced when read as well as when advanced, so an index outside the palette, even a
// negative one, still picks an entry.
TColor TGrafico::siguienteColor() {
  const TColor c = kPaleta[static_cast<size_t>(modNoNegativo(indiceColor, kColoresPaleta))];
  indiceColor = (indiceColor + 1) % kColoresPaleta;
  return c;
}

TTipoMarcador TGrafico::siguienteMarcador() {
  const auto m = static_cast<TTipoMarcador>(modNoNegativo(indiceMarcador, kTiposMarcador));
  indiceMarcador = (indiceMarcador + 1) % kTiposMarcador;
  return m;
}

namespace {

// Drops the fraction; px, py1 and py2 add 0.5 first, so an offset of 12.6 becomes 13. The limit
// keeps far-off values from overflowing the later coordinate sums, and NaN maps to the axis
// origin.
int32_t recortarPixel(NReal v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::trunc(std::clamp(v, -32767.0, 32767.0)));
}

// Widens lo .. hi with the finite values of a. hay tells whether the limits already hold a value,
// so calls can be chained over several series; until one is found, lo and hi are left as they
// were.
bool minMaxFinitos(const TDAofNReal& a, NReal& lo, NReal& hi, bool& hay) {
  for (NReal v : a) {
    if (!std::isfinite(v)) continue;
    if (!hay) {
      lo = hi = v;
      hay = true;
    } else {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  return hay;
}

// Missing and non-finite values count as 0, so one gap does not spoil the running sums of stacked
// areas.
NReal valorFinito(const TDAofNReal& a, size_t k) { return k < a.size() && std::isfinite(a[k]) ? a[k] : 0.0; }

// There is one more tick than divisions, hence the <=. The axis must have been scaled before, as
// the labels depend on it.
int32_t mayorAncho(TLienzo& l, const TEjeGrafico& eje) {
  int32_t w = 0;
  for (int32_t k = 0; k <= eje.nDivisiones; ++k) w = std::max(w, l.anchoTexto(eje.etiqueta(k)));
  return w;
}

// Adds the padding to a block that takes up room and leaves an absent one at 0: sumar(20, 6) is
// 26, sumar(0, 6) is 0.
int32_t sumar(int32_t a, int32_t b) { return a > 0 ? a + b : 0; }

}  // namespace

// These mappings hold once dibujar has set the limits, scale factors and margins. Canvas rows grow
// downwards, so y values are subtracted from the bottom edge.
int32_t TGrafico::px(NReal x) const { return izquierda + recortarPixel((x - xMin) * escalaX + 0.5); }
int32_t TGrafico::py1(NReal y) const { return abajo - recortarPixel((y - y1Min) * escalaY1 + 0.5); }
int32_t TGrafico::py2(NReal y) const { return abajo - recortarPixel((y - y2Min) * escalaY2 + 0.5); }

// h is half the size, so a figure spans x - h .. x + h. The pen width is put back at the end;
// colour and brush are up to the caller.
void TGrafico::dibujarMarcador(TLienzo& l, int32_t x, int32_t y, TTipoMarcador m, int32_t ancho, int32_t h) {
  const int32_t anterior = l.pluma.ancho;
  l.pluma.ancho = ancho;
  switch (m) {
    case TTipoMarcador::TM_Circulo:
      l.elipse(x - h, y - h, x + h, y + h);
      break;
    case TTipoMarcador::TM_Cuadro:
      l.rectangulo(x - h, y - h, x + h, y + h);
      break;
    case TTipoMarcador::TM_Rombo:
      l.poligono({{x, y - h}, {x - h, y}, {x, y + h}, {x + h, y}});
      break;
    case TTipoMarcador::TM_Cruz:
      l.linea(x - h, y, x + h, y);
      l.linea(x, y - h, x, y + h);
      break;
    case TTipoMarcador::TM_X:
      l.linea(x - h, y - h, x + h, y + h);
      l.linea(x - h, y + h, x + h, y - h);
      break;
  }
  l.pluma.ancho = anterior;
}

// Centres the box on (x, y); with an odd size the extra pixel goes right or down, so x = 10 and w
// = 5 give 8 .. 13.
void TGrafico::dibujarCajaLeyenda(TLienzo& l, int32_t x, int32_t y, int32_t anchoPluma, int32_t w, int32_t h) {
  const int32_t anterior = l.pluma.ancho;
  l.pluma.ancho = anchoPluma;
  const int32_t x1 = x - w / 2, y1 = y - h / 2;
  l.rectangulo(x1, y1, x1 + w, y1 + h);
  l.pluma.ancho = anterior;
}

// Stacks the series: the top of one is the bottom of the next, so values 2 and 3 at the same x
// fill 0 .. 2 and 2 .. 5. The whole group uses the x values and the length of the first series.
void TGrafico::dibujarAreas(TLienzo& l, const std::vector<TSerieGrafico*>& grupo, int32_t eje) {
  if (grupo.empty() || !grupo.front()->serieX) return;
  const TDAofNReal& xs = grupo.front()->serieX->valores;
  const size_t n = std::min(xs.size(), grupo.front()->valores.size());
  TDAofNReal inferior(n, 0.0), superior(n);
  for (size_t k = 0; k < n; ++k) superior[k] = valorFinito(grupo.front()->valores, k);
  for (size_t s = 0; s < grupo.size(); ++s) {
    l.fijarBrocha(grupo[s]->color);
    std::vector<TPunto> puntos;
    for (size_t k = 0; k < n; ++k)
      if (std::isfinite(xs[k])) puntos.push_back({px(xs[k]), py(eje, superior[k])});
    // The lower edge is walked backwards to close the outline. Testing before decrementing lets
    // the unsigned index reach 0 without wrapping.
    for (size_t k = n; k-- > 0;)
      if (std::isfinite(xs[k])) puntos.push_back({px(xs[k]), py(eje, inferior[k])});
    l.poligono(puntos);
    if (s + 1 < grupo.size()) {
      inferior = superior;
      for (size_t k = 0; k < n; ++k) superior[k] = inferior[k] + valorFinito(grupo[s + 1]->valores, k);
    }
  }
}

void TGrafico::dibujarLineas(TLienzo& l, const std::vector<TSerieGrafico*>& grupo, int32_t eje) {
  for (const TSerieGrafico* s : grupo) {
    if (s->colorLinea == kSinColor || s->anchoLinea == 0 || !s->serieX) continue;
    l.pluma.color = s->colorLinea;
    l.pluma.ancho = s->anchoLinea;
    const TDAofNReal& xs = s->serieX->valores;
    const size_t n = std::min(xs.size(), s->valores.size());
    // A non-finite point breaks the line.
    std::vector<TPunto> tramo;
    // The extra turn at k == n flushes the last stretch. A stretch of a single point draws no line
    // and shows through its marker.
    for (size_t k = 0; k <= n; ++k) {
      if (k < n && std::isfinite(xs[k]) && std::isfinite(s->valores[k])) {
        tramo.push_back({px(xs[k]), py(eje, s->valores[k])});
      } else {
        if (tramo.size() > 1) l.polilinea(tramo);
        tramo.clear();
      }
    }
  }
}

void TGrafico::dibujarMarcadores(TLienzo& l, const std::vector<TSerieGrafico*>& grupo, int32_t eje) {
  for (const TSerieGrafico* s : grupo) {
    if (!s->serieX) continue;
    l.pluma.color = s->colorMarcador;
    l.fijarBrocha(s->colorRellenoMarcador);
    l.brocha.estilo = TEstiloBrocha::transparente;
    const TDAofNReal& xs = s->serieX->valores;
    // Points beyond the shorter of the two lists have no partner and are left out.
    const size_t n = std::min(xs.size(), s->valores.size());
    for (size_t k = 0; k < n; ++k)
      if (std::isfinite(xs[k]) && std::isfinite(s->valores[k]))
        dibujarMarcador(l, px(xs[k]), py(eje, s->valores[k]), s->marcador, s->anchoMarcador, s->medioMarcador);
  }
}

void TGrafico::dibujarBarras(TLienzo& l, const std::vector<TSerieGrafico*>& grupo) {
  if (grupo.empty() || grupo.front()->valores.empty()) return;
  const auto nS = static_cast<int32_t>(grupo.size());
  const auto n = static_cast<int32_t>(grupo.front()->valores.size());
  // Nine tenths of the plot width are shared among the bars, the rest serving as gaps. With 600
  // pixels, 2 series and 5 values, b is 54 and g is 4, so groups start 112 pixels apart and the
  // last ends at 568.
  const auto b = static_cast<int32_t>(std::trunc(static_cast<NReal>(derecha - izquierda) / nS / n * 0.9));
  const auto g = static_cast<int32_t>(std::trunc(b * 0.9 / 10));
  const int32_t y0 = py1(0);
  // Bars are placed by position and not by x value, so the ordinary x labels give way to labels
  // put at centrosBarras.
  ejeX.verEtiquetas = false;
  centrosBarras.assign(static_cast<size_t>(n), 0);
  for (int32_t s = 0; s < nS; ++s) {
    const TSerieGrafico& serie = *grupo[static_cast<size_t>(s)];
    l.fijarBrocha(serie.color);
    const int32_t m = std::min(n, static_cast<int32_t>(serie.valores.size()));
    for (int32_t i = 0; i < m; ++i) {
      const int32_t x1 = izquierda + 3 * g + i * (nS * b + g) + s * b;
      // Recorded before the finite test so that a gap still gets its label place. Later series
      // overwrite it, so the label sits under the last series that has this position.
      centrosBarras[static_cast<size_t>(i)] = static_cast<int32_t>(std::trunc((2.0 * x1 + b) / 2));
      const NReal v = serie.valores[static_cast<size_t>(i)];
      if (!std::isfinite(v)) continue;
      const int32_t yv = py1(v);
      // Negative values hang below the zero line, so the corners have to be put in order.
      l.rellenarRectangulo(x1, std::min(yv, y0), x1 + b, std::max(yv, y0));
    }
  }
}

// Draws the first series of the group as one column of blocks stacked upwards from the zero line,
// and keeps the middle of each block for its label. At 2 pixels per unit, 30 and 20 give blocks of
// 60 and 40 pixels, the second starting where the first ends.
void TGrafico::dibujarPorcentajes(TLienzo& l, const std::vector<TSerieGrafico*>& grupo) {
  if (grupo.empty() || grupo.front()->valores.empty()) return;
  const TSerieGrafico& s = *grupo.front();
  ejeX.verEtiquetas = false;
  l.fijarBrocha(s.colorRellenoMarcador);
  centrosPorcentajes.assign(s.valores.size(), 0);
  const int32_t cero = py1(0);
  int32_t base = cero;
  for (size_t i = 0; i < s.valores.size(); ++i) {
    const NReal v = s.valores[i];
    if (std::isfinite(v) && v > 1) {
      const int32_t h = cero - py1(v);
      l.rellenarRectangulo(izquierda + 1, base - h, derecha, base);
      centrosPorcentajes[i] = static_cast<int32_t>(std::trunc((2.0 * base - h) / 2));
      base -= h;
    }
    // The colour advances for skipped values too, keeping it tied to the position in the list. It
    // uses the chart's own index, so series added or columns drawn earlier shift the colours.
    l.fijarBrocha(siguienteColor());
  }
}

// The corners are data values in any order, hence the min and max. The text is centred on the box
// whether or not it fits, and both styles go back to solid for what follows.
void TGrafico::dibujarRecuadro(TLienzo& l, const TRecuadro& r) {
  const int32_t eje = r.enEjeY2 ? 1 : 0;
  const int32_t x1 = px(r.x1), y1 = py(eje, r.y1), x2 = px(r.x2), y2 = py(eje, r.y2);
  l.pluma.estilo = r.estiloBorde;
  l.brocha.estilo = r.estiloRelleno;
  if (r.colorBorde != kSinColor || r.colorRelleno != kSinColor) {
    l.pluma.color = r.colorBorde;
    l.brocha.color = r.colorRelleno;
    l.rectangulo(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  }
  if (!r.texto.empty()) {
    l.brocha.color = r.colorRelleno;
    const TColor anterior = l.fuente.color;
    l.fuente.color = r.colorTexto;
    const int32_t w = l.anchoTexto(r.texto), h = l.altoTexto(r.texto);
    l.texto(static_cast<int32_t>(std::lround((x1 + x2 - w) / 2.0)),
            static_cast<int32_t>(std::lround((y1 + y2 - h) / 2.0)), r.texto);
    l.fuente.color = anterior;
  }
  l.pluma.estilo = TEstiloPluma::solido;
  l.brocha.estilo = TEstiloBrocha::solido;
}

// Sizes follow the height of "S", so the font must be set before the call. With e = 12 the four
// squares measure 6 by 6 pixels with gaps of 2: the rows run b - 9 .. b - 3 and b - 1 .. b + 5.
void TGrafico::dibujarLogo(TLienzo& l, int32_t a, int32_t b) {
  const int32_t e = l.altoTexto("S");
  const int32_t f = e / 2;
  const int32_t g = b + f + e / 4 - 2;
  const int32_t arribaLogo = g - 2 * f;
  const int32_t lm = a + f;
  const int32_t m = g - f - 4;
  const int32_t b2 = b + e / 4 - 4;
  const int32_t r = a + 2 * f;
  const TColor plumaAnterior = l.pluma.color;
  auto cuadro = [&](TColor c, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    l.pluma.color = c;
    l.fijarBrocha(c);
    l.rectangulo(x1, y1, x2, y2);
  };
  cuadro(colorRGB(255, 211, 32), a, arribaLogo - 4, lm, m);
  cuadro(colorRGB(131, 202, 254), lm + 2, arribaLogo - 4, r + 2, m);
  cuadro(colorRGB(153, 101, 0), lm + 2, b2, r + 2, g - 2);
  cuadro(colorRGB(101, 204, 0), a, b2, lm, g - 2);
  l.brocha.estilo = TEstiloBrocha::transparente;
  l.texto(r + 4, arribaLogo, "Zelbar");
  l.pluma.color = plumaAnterior;
}

void TGrafico::dibujar(TLienzo& l, int32_t ancho, int32_t alto) {
  // 1. x limits; a date format on the last x series makes a date axis.
  bool hayX = false;
  xMin = xMax = 0;
  for (const auto& s : seriesX) minMaxFinitos(s->valores, xMin, xMax, hayX);
  if (!seriesX.empty()) {
    const std::string& f = seriesX.back()->formato;
    if (f.find('-') != std::string::npos || f.find('/') != std::string::npos || f == "c") {
      ejeX.tipo = 2;
      ejeX.formatoFecha = Trim(f);
    }
  }

  // 2. y limits by axis and kind.
  std::array<std::array<std::vector<TSerieGrafico*>, 5>, 2> grupos;
  bool hayPorcentajes = false;
  for (const auto& s : seriesY) {
    const int32_t eje = s->eje == 0 ? 0 : 1;
    // Kind 1 is drawn as areas, 2 as lines with markers, 3 as bars and 4 as percentages. A kind
    // above 4 is filed under 0, which counts for the limits but has no drawing step.
    const uint8_t tipo = s->tipo <= 4 ? s->tipo : 0;
    grupos[static_cast<size_t>(eje)][tipo].push_back(s.get());
    hayPorcentajes = hayPorcentajes || tipo == 4;
  }
  std::array<NReal, 2> yLo{0, 0}, yHi{0, 0};
  std::array<bool, 2> conSeries{false, false};
  for (size_t eje = 0; eje < 2; ++eje) {
    bool hay = false;
    for (size_t tipo = 0; tipo < 5; ++tipo) {
      if (!grupos[eje][tipo].empty()) conSeries[eje] = true;
      // Areas are stacked, so their limits come from the sums below and not from single values.
      if (tipo == 1) continue;
      for (const TSerieGrafico* s : grupos[eje][tipo]) minMaxFinitos(s->valores, yLo[eje], yHi[eje], hay);
    }
    const auto& areas = grupos[eje][1];
    if (!areas.empty()) {
      if (!hay) yLo[eje] = yHi[eje] = 0;
      TDAofNReal suma(areas.front()->valores.size(), 0.0);
      for (const TSerieGrafico* s : areas)
        for (size_t k = 0; k < suma.size(); ++k) {
          // Partial sums are compared too, since with mixed signs the total can be lower than a
          // band drawn before it: 4 and -3 reach 4 and then 1.
          suma[k] += valorFinito(s->valores, k);
          yLo[eje] = std::min(yLo[eje], suma[k]);
          yHi[eje] = std::max(yHi[eje], suma[k]);
        }
    }
  }
  y1Min = yLo[0];
  y1Max = hayPorcentajes ? 100 : yHi[0];
  y2Min = yLo[1];
  y2Max = yHi[1];

  // 3. Scales.
  ejeX.calcularEscala(xMin, xMax);
  ejeY1.calcularEscala(y1Min, y1Max);
  // The second y axis takes the number of divisions the first one has just been given, so that
  // their ticks line up; this is why the first must be scaled before.
  if (ejeY2.autoMin) ejeY2.fijarDivisiones(ejeY1.nDivisiones);
  ejeY2.calcularEscala(y2Min, y2Max);

  // 4. Text extents.
  l.fuente.orientacion = 0;
  // Everything below is measured with this size and horizontal text, so the font has to be set
  // before the first measurement.
  l.fuente.tamano = tamanoFuente;
  const int32_t altoM = l.altoTexto("M");
  mx = my = altoM / 2;
  auto altoDe = [&](const std::string& t) { return Trim(t).empty() ? 0 : altoM; };
  altoTitulo = altoDe(titulo);
  altoTituloX = altoDe(ejeX.titulo);
  altoTituloY1 = altoDe(ejeY1.titulo);
  altoTituloY2 = altoDe(ejeY2.titulo);
  // The x labels are drawn upright, so the height they need is the width of their text.
  altoEtiquetasX = mayorAncho(l, ejeX);
  anchoLeyenda = 0;
  anchoEtiquetasPorcentaje = 0;
  int32_t hMax = 0;
  for (const auto& s : seriesY) {
    anchoLeyenda = std::max(anchoLeyenda, l.anchoTexto(s->nombre));
    if (s->tipo == 4)
      for (const std::string& e : s->etiquetas)
        anchoEtiquetasPorcentaje = std::max(anchoEtiquetasPorcentaje, l.anchoTexto(e));
    hMax = std::max(hMax, s->medioMarcador);
  }
  if (hayPorcentajes) altoEtiquetasX = 0;
  altoLineaLeyenda = static_cast<int32_t>(std::trunc(std::max(altoM, hMax) * 1.1 + 0.5));
  anchoEtiquetasY1 = conSeries[0] ? mayorAncho(l, ejeY1) : 0;
  anchoEtiquetasY2 = conSeries[1] ? mayorAncho(l, ejeY2) : 0;

  // 5. Margins.
  izquierda = mx + sumar(altoTituloY1, mx) + sumar(anchoEtiquetasY1, mx);
  derecha = ancho - (mx + sumar(anchoLeyenda, mx) + sumar(altoTituloY2, mx) + sumar(anchoEtiquetasY2, mx) +
                     sumar(hMax, 2 * mx) + sumar(anchoEtiquetasPorcentaje, l.anchoTexto("## %")));
  arriba = my + sumar(altoTitulo, my);
  abajo = alto - (my + sumar(altoTituloX, my) + sumar(altoEtiquetasX, my));
  // A collapsed scale (a date axis on one instant) maps every value to the
  // axis origin instead of dividing by zero.
  auto escala = [](int32_t pixeles, NReal lo, NReal hi) { return hi > lo ? pixeles / (hi - lo) : 0.0; };
  escalaX = escala(derecha - izquierda, xMin, xMax);
  if (conSeries[0]) escalaY1 = escala(abajo - arriba, y1Min, y1Max);
  if (conSeries[1]) escalaY2 = escala(abajo - arriba, y2Min, y2Max);

  // 6. Canvas and plot frame.
  l.fijarBrocha(kBlanco);
  l.rellenarRectangulo(0, 0, ancho - 1, alto - 1);
  l.pluma.estilo = TEstiloPluma::solido;
  l.pluma.color = kNegro;
  l.rectangulo(izquierda, arriba, derecha, abajo);

  // 7. Title.
  l.texto(static_cast<int32_t>(std::trunc((derecha + izquierda) / 2.0 - l.anchoTexto(titulo) / 2.0)), my, titulo);

  // 8. Legend.
  const int32_t x0 = ancho - mx - anchoLeyenda;
  const int32_t y0 = arriba + my;
  const int32_t L = altoLineaLeyenda;
  for (size_t i = 0; i < seriesY.size(); ++i) {
    const TSerieGrafico& s = *seriesY[i];
    // The middle of line i: with y0 = 50 and L = 20, the third entry is centred on 100.
    const auto yc = static_cast<int32_t>(std::trunc(y0 + static_cast<NReal>(i) * L + L / 2.0 + 0.5));
    if (s.tipo == 1 || s.tipo == 3 || s.tipo == 4) {
      l.pluma.color = kBlanco;
      l.fijarBrocha(s.color);
      dibujarCajaLeyenda(l, x0 - s.medioMarcador - mx, yc, 2, 2 * hMax, L - hMax);
      l.brocha.estilo = TEstiloBrocha::transparente;
    } else {
      l.pluma.color = s.colorMarcador;
      l.fijarBrocha(s.colorRellenoMarcador);
      l.brocha.estilo = TEstiloBrocha::transparente;
      dibujarMarcador(l, x0 - s.medioMarcador - mx, yc, s.marcador, 2, s.medioMarcador);
    }
    l.pluma.color = kNegro;
    l.texto(x0, y0 + static_cast<int32_t>(i) * L, s.nombre);
  }

  // 9. Areas, lines and markers, bars, inside the plot.
  l.recortar(izquierda, arriba, derecha, abajo);
  // Later passes paint over earlier ones, so areas come first and the lines and markers stay
  // visible on top of them.
  l.pluma.ancho = 2;
  for (int32_t eje = 0; eje < 2; ++eje) dibujarAreas(l, grupos[static_cast<size_t>(eje)][1], eje);
  l.pluma.ancho = 3;
  for (int32_t eje = 0; eje < 2; ++eje) {
    dibujarLineas(l, grupos[static_cast<size_t>(eje)][2], eje);
    dibujarMarcadores(l, grupos[static_cast<size_t>(eje)][2], eje);
  }
  l.pluma.ancho = 1;
  const bool hayBarras = !grupos[0][3].empty() || !grupos[1][3].empty();
  // An empty group returns before touching centrosBarras, so bars on the first axis alone keep
  // their centres.
  for (size_t eje = 0; eje < 2; ++eje) dibujarBarras(l, grupos[eje][3]);

  // 10. Bar labels.
  if (hayBarras) {
    l.fuente.orientacion = 3150;
    l.fijarBrocha(kBlanco);
    // The labels lie below the plot, outside the clipping rectangle, so it has to be lifted before
    // they are written.
    l.sinRecorte();
    const TDAofString& etiquetas = seriesY.back()->etiquetas;
    for (size_t j = 0; j < centrosBarras.size(); ++j)
      l.texto(centrosBarras[j], abajo + 20, j < etiquetas.size() ? etiquetas[j] : std::string());
    l.fuente.orientacion = 0;
    centrosBarras.clear();
  }

  // 11. Percentage columns and their labels.
  l.recortar(izquierda, arriba, derecha, abajo);
  l.pluma.ancho = 1;
  centrosPorcentajes.clear();
  for (size_t eje = 0; eje < 2; ++eje) dibujarPorcentajes(l, grupos[eje][4]);
  if (hayPorcentajes) {
    l.fuente.orientacion = 0;
    l.fijarBrocha(kBlanco);
    l.pluma.color = kNegro;
    l.sinRecorte();
    const TSerieGrafico& ultima = *seriesY.back();
    const size_t n = std::min(ultima.valores.size(), centrosPorcentajes.size());
    for (size_t j = 0; j + 1 < n; ++j) {
      const NReal v = ultima.valores[j];
      // The same threshold as in dibujarPorcentajes, where a value of 1 or less gets no block and
      // leaves its centre at 0.
      if (!std::isfinite(v) || v <= 1) continue;
      const std::string e = j < ultima.etiquetas.size() ? ultima.etiquetas[j] : std::string();
      l.texto(derecha + mx, centrosPorcentajes[j], e + " " + IntToStr(enteroCercano(v)) + " %");
    }
    centrosBarras.clear();
  }

  // 12. Whole canvas again.
  l.sinRecorte();
  l.pluma = TPluma{};
  l.fijarBrocha(kBlanco);

  // 13-15. Tick labels.
  if (ejeX.verEtiquetas) {
    l.fuente.orientacion = 900;
    const int32_t h = l.altoTexto("1");
    for (int32_t k = 0; k <= ejeX.nDivisiones; ++k) {
      const std::string e = ejeX.etiqueta(k);
      // Turned text starts at its lower end, so y is moved down by the label's length and x left
      // by half the text height to centre it on the tick.
      l.texto(px(ejeX.marca(k)) - h / 2, abajo + my + l.anchoTexto(e), e);
    }
  }
  l.fuente.orientacion = 0;
  const int32_t h1 = l.altoTexto("1");
  for (int32_t k = 0; k <= ejeY1.nDivisiones; ++k) {
    const std::string e = ejeY1.etiqueta(k);
    l.texto(izquierda - mx - l.anchoTexto(e), py1(ejeY1.marca(k)) - h1 / 2, e);
  }
  if (conSeries[1]) {
    for (int32_t k = 0; k <= ejeY2.nDivisiones; ++k)
      l.texto(derecha + mx, py2(ejeY2.marca(k)) - h1 / 2, ejeY2.etiqueta(k));
    l.pluma.color = kRojo;
    l.pluma.estilo = TEstiloPluma::punteado;
    for (int32_t k = 0; k <= ejeY2.nDivisiones; ++k) {
      const int32_t y = py2(ejeY2.marca(k));
      l.linea(derecha - 20, y, derecha, y);
    }
  }

  // 16. Axis titles.
  l.pluma.color = kNegro;
  l.pluma.estilo = TEstiloPluma::solido;
  const std::string tX = Trim(ejeX.titulo), tY1 = Trim(ejeY1.titulo), tY2 = Trim(ejeY2.titulo);
  l.texto(static_cast<int32_t>(std::trunc((ancho - l.anchoTexto(tX)) / 2.0)), alto - my - altoTituloX, tX);
  l.fuente.orientacion = 900;
  // Turned titles run upwards from their start, which therefore lies half their length below the
  // middle: a plot from 40 to 240 and a title of 60 start at 170.
  l.texto(mx, static_cast<int32_t>(std::trunc((arriba + abajo) / 2.0 + l.anchoTexto(tY1) / 2.0)), tY1);
  l.texto(2 * mx + derecha + anchoEtiquetasY2,
          static_cast<int32_t>(std::trunc((arriba + abajo) / 2.0 + l.anchoTexto(tY2) / 2.0)), tY2);

  // 17. Grid.
  l.fuente.orientacion = 0;
  l.pluma.color = kGris;
  l.pluma.estilo = TEstiloPluma::punteado;
  if (ejeX.verGrilla)
    for (int32_t k = 0; k <= ejeX.nDivisiones; ++k) {
      const int32_t x = px(ejeX.marca(k));
      l.linea(x, abajo, x, arriba);
    }
  // The first and last marks fall on the plot frame, so the horizontal lines leave them out.
  if (ejeY1.verGrilla)
    for (int32_t k = 1; k < ejeY1.nDivisiones; ++k) {
      const int32_t y = py1(ejeY1.marca(k));
      l.linea(izquierda, y, derecha, y);
    }
  l.pluma.estilo = TEstiloPluma::solido;

  // 18-20. Boxes, logo, note.
  for (const TRecuadro& r : recuadros) dibujarRecuadro(l, r);
  // A negative position means no logo.
  if (posLogo >= 0) {
    l.fuente.tamano = 8;
    const int32_t hs = l.altoTexto("S");
    dibujarLogo(l, derecha - l.anchoTexto("_ZZ_Zelbar__") - 2 * hMax - mx, arriba - hs / 2);
  }
  if (!nota.empty()) {
    // The size must be set before measuring, as the note is aligned to the bottom right corner by
    // its own extent.
    l.fuente.tamano = 8;
    l.texto(ancho - l.anchoTexto(nota), alto - l.altoTexto(nota), nota);
  }
}

}  // namespace zelbar
