// Charts of the results: three axes, y series over x series, annotation
// boxes, drawn on a TLienzo (postpro/lienzo.h) in one pass that lays out the
// margins from the texts it places.
//
// Series kinds (`tipo`): 0 plain (in the limits and the legend, not drawn),
// 1 stacked area, 2 line with markers, 3 grouped bars, 4 stacked percentage
// column. Roles (`rol`): 0 a series without x series, 1 an x series, 2 a y
// series with one. Axis kinds: 0 reals, 1 integers, 2 dates (day numbers,
// day 0 = 1899-12-30).
//
// Non-finite values neither set limits nor are drawn; every scale routine
// ends, whatever its limits, and the float-to-integer wrappers clamp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "numerics/xmatdefs.h"
#include "postpro/lienzo.h"

namespace zelbar {

// ---------------------------------------------------------------------------
// Palette and markers.

inline constexpr int32_t kColoresPaleta = 15;
using TkColorPaleta = int32_t;  // 0 .. kColoresPaleta - 1
extern const std::array<TColor, kColoresPaleta> kPaleta;
extern const std::array<const char*, kColoresPaleta> kNombresPaleta;

enum class TTipoMarcador : uint8_t { TM_Circulo, TM_Cuadro, TM_Rombo, TM_Cruz, TM_X };
inline constexpr int32_t kTiposMarcador = 5;
extern const std::array<const char*, kTiposMarcador> kNombresMarcador;

// ---------------------------------------------------------------------------
// Scaling routines. A scale of n divisions of a step base x 10^e, or of whole
// date steps. `g` is the tick index of the first tick (first tick = g x
// step); it is 64-bit because narrow ranges far from zero need it (3 with a
// step of 2.5e-11 is tick 1.2e11).

int64_t pisoEntero(NReal x);     // floor, clamped; NaN gives 0
int64_t techoEntero(NReal x);    // ceiling, clamped; NaN gives 0
int64_t enteroCercano(NReal x);  // nearest, halves to even, clamped
NReal log10Seguro(NReal x);      // log10, -inf for x <= 0
NReal potencia10(NReal x);

NReal escalaExterior(NReal base, int32_t nDiv, NReal lo, NReal hi, int64_t& g, int32_t& e);
NReal escalaInterior(NReal base, int32_t nDiv, NReal lo, NReal hi, int64_t& g, int32_t& e);
void mejorEscala(int32_t nDiv, bool exterior, NReal a, NReal c, NReal& primera, NReal& ultima, NReal& paso);
void mejorEscalaDivisiones(NReal& lo, NReal& hi, NReal& paso, int32_t& nDiv, bool exterior);
// Date steps in days, from one minute to a mean year.
extern const std::array<NReal, 13> kPasosFecha;
void escalaFechas(NReal& lo, NReal& hi, NReal& paso, int32_t& nDiv, bool exterior);

// dt formatted by a date mask: yyyy, yy, m, mm (minutes after an hour),
// d, dd, h, hh, n, nn, s, ss, zzz, c (the short date and, when not midnight,
// the time, in the calling thread's formats) and quoted literals; any other
// character stands for itself.
std::string formatearFecha(NReal dt, const std::string& mascara);

// ---------------------------------------------------------------------------

class TEjeGrafico {
 public:
  TEjeGrafico(const std::string& titulo, uint8_t tipo);

  // The scale over the data limits lo, hi; returns its limits in them.
  void calcularEscala(NReal& lo, NReal& hi);
  void fijarDivisiones(int32_t n);
  // Label of tick k (0 .. nDivisiones).
  std::string etiqueta(int32_t k) const;
  NReal marca(int32_t k) const { return primeraMarca + k * paso; }

  std::string titulo;
  NReal datoMin = 0, datoMax = 0;
  NReal minUsuario = 0, maxUsuario = 0;
  NReal min = 0, max = 0;
  NReal minEscala = 0, maxEscala = 0;
  bool autoMin = true, autoMax = true;
  NReal primeraMarca = 0;
  NReal paso = 1;
  int32_t nDivisiones = 10;
  int32_t nDivisionesFijas = 0;
  bool autoDivisiones = true;
  bool verGrilla = true;
  bool verEtiquetas = true;
  uint8_t tipo = 0;
  int32_t formatoNumero = 2;  // 0 general, 1 exponent, 2 fixed, 3 number
  int32_t precision = 12;
  int32_t decimales = 2;
  std::string formatoFecha = "yyyy/mm/dd hh:mm";
};

class TGrafico;

class TSerieGrafico {
 public:
  // With a chart, the colours and the marker are the chart's next ones and
  // the kind its default; without one, black crosses of kind 0.
  TSerieGrafico(const std::string& nombre, TDAofNReal valores, TSerieGrafico* serieX, TGrafico* grafico,
                const std::string& formato, bool esX);

  std::string nombre;
  TColor color = kNegro;
  TColor colorLinea = kNegro;
  TColor colorRellenoMarcador = kSinColor;
  TColor colorMarcador = kNegro;
  TTipoMarcador marcador = TTipoMarcador::TM_Cruz;
  uint8_t tipo = 0;
  uint8_t rol = 0;
  TDAofNReal valores;
  int32_t medioMarcador = 3;
  int32_t anchoMarcador = 1;
  int32_t anchoLinea = 1;
  TDAofString etiquetas;
  TSerieGrafico* serieX = nullptr;  // not owned
  int32_t eje = 0;
  std::string formato;
};

struct TRecuadro {
  NReal x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // axis units
  std::string texto;
  TColor colorRelleno = kSinColor;
  TColor colorBorde = kSinColor;
  TColor colorTexto = kNegro;
  bool enEjeY2 = false;
  TEstiloPluma estiloBorde = TEstiloPluma::solido;
  TEstiloBrocha estiloRelleno = TEstiloBrocha::solido;
};

class TGrafico {
 public:
  TGrafico(const std::string& nombre, const std::string& nota, uint8_t tipoSerieDefecto, int32_t posLogo);
  virtual ~TGrafico() = default;
  // Series live on the heap, so a moved chart keeps its x-series links.
  TGrafico(TGrafico&&) = default;
  TGrafico& operator=(TGrafico&&) = default;

  // x series to seriesX, the others to seriesY; a line series without x
  // series gets the chart's first one.
  TSerieGrafico* agregarSerie(std::unique_ptr<TSerieGrafico> serie);
  TColor siguienteColor();
  TTipoMarcador siguienteMarcador();

  // Draws over 0 .. ancho - 1, 0 .. alto - 1; recomputes the scales, the
  // layout fields and the bar and percentage centres.
  virtual void dibujar(TLienzo& lienzo, int32_t ancho, int32_t alto);

  // Pixel of a value, clamped to +-32767 from the plot's origin.
  int32_t px(NReal x) const;
  int32_t py1(NReal y) const;
  int32_t py2(NReal y) const;

  std::string nombre;
  std::string titulo;
  std::string nota;
  TEjeGrafico ejeX{"", 0}, ejeY1{"", 0}, ejeY2{"", 0};
  std::vector<std::unique_ptr<TSerieGrafico>> seriesY;
  std::vector<std::unique_ptr<TSerieGrafico>> seriesX;
  std::vector<TRecuadro> recuadros;
  uint8_t tipoSerieDefecto = 0;
  int32_t tamanoFuente = 8;
  int32_t posLogo = 0;
  TDAofNInt centrosBarras;
  TDAofNInt centrosPorcentajes;
  int32_t indiceColor = 0;
  int32_t indiceMarcador = 0;
  int32_t izquierda = 0, arriba = 0, derecha = 0, abajo = 0;
  NReal escalaX = 0, escalaY1 = 0, escalaY2 = 0;
  NReal xMin = 0, xMax = 0, y1Min = 0, y1Max = 0, y2Min = 0, y2Max = 0;
  int32_t mx = 0, my = 0;
  int32_t altoTitulo = 0, altoTituloX = 0, altoTituloY2 = 0, altoTituloY1 = 0;
  int32_t anchoLeyenda = 0;
  int32_t anchoEtiquetasPorcentaje = 0;
  int32_t altoLineaLeyenda = 0;
  int32_t anchoEtiquetasY1 = 0, anchoEtiquetasY2 = 0;
  int32_t altoEtiquetasX = 0;

 private:
  int32_t py(int32_t eje, NReal y) const { return eje == 0 ? py1(y) : py2(y); }
  void dibujarMarcador(TLienzo& l, int32_t x, int32_t y, TTipoMarcador m, int32_t ancho, int32_t medio);
  void dibujarCajaLeyenda(TLienzo& l, int32_t x, int32_t y, int32_t anchoPluma, int32_t w, int32_t h);
  void dibujarAreas(TLienzo& l, const std::vector<TSerieGrafico*>& grupo, int32_t eje);
  void dibujarLineas(TLienzo& l, const std::vector<TSerieGrafico*>& grupo, int32_t eje);
  void dibujarMarcadores(TLienzo& l, const std::vector<TSerieGrafico*>& grupo, int32_t eje);
  void dibujarBarras(TLienzo& l, const std::vector<TSerieGrafico*>& grupo);
  void dibujarPorcentajes(TLienzo& l, const std::vector<TSerieGrafico*>& grupo);
  void dibujarRecuadro(TLienzo& l, const TRecuadro& r);
  void dibujarLogo(TLienzo& l, int32_t a, int32_t b);
};

}  // namespace zelbar
