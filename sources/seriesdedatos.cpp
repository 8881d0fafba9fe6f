/*
 * Parses a text file of sampled series into vectors and derives the calendar and the lists callers
 * browse. The constructor runs leer, calcularCalendario and reconstruirListas in that order,
 * because the lists need the names, marks and active realisation set by the first two. The vectors
 * are owned by series, while the active, marked and unmarked lists are raw pointers into one
 * realisation, refilled by activarCronica. Adding a series extends every realisation, the names
 * and the marks together, so one index means the same series in all of them.
 */
#include "sources/seriesdedatos.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "model/auxiliares.h"
#include "model/fechas.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

// The comma separates words, so 3,5 is read as the two words 3 and 5, not as a decimal number.
bool esSeparador(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r' || c == '\n'; }

// Runs of separators count as one, so "a;;b" gives two words and no empty field between them. The
// words are views into s and last only as long as its text.
void partir(std::string_view s, std::vector<std::string_view>& palabras) {
  palabras.clear();
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && esSeparador(s[i])) ++i;
    const size_t j = i;
    while (i < s.size() && !esSeparador(s[i])) ++i;
    if (i > j) palabras.push_back(s.substr(j, i - j));
  }
}

// The file reader: counts lines and words, and builds the error texts.
class TLector {
 public:
  // Binary mode makes the end position a byte count and leaves the carriage returns for linea to
  // strip. If the position cannot be obtained the size becomes 0, which leer refuses as too small
  // for the data.
  TLector(const std::string& archivo) : archivo_(archivo), f_(archivo, std::ios::binary) {
    if (!f_) throw std::runtime_error("No puedo abrir el archivo: " + archivo);
    f_.seekg(0, std::ios::end);
    const auto fin = f_.tellg();
    tamanio_ = fin > 0 ? static_cast<uint64_t>(fin) : 0;
    f_.seekg(0, std::ios::beg);
  }

  [[noreturn]] void fallar(const std::string& motivo) const {
    throw EErrorDeLectura("Error leyendo línea: " + std::to_string(nLinea_) + ", archivo: " + archivo_ +
                              (motivo.empty() ? std::string() : ": " + motivo),
                          archivo_, nLinea_);
  }

  // The returned reference is to a buffer that the next call overwrites. The line count grows only
  // after a successful read, so a premature end reports the last line that was read.
  const std::string& linea() {
    if (!std::getline(f_, linea_)) fallar("el archivo termina antes de lo esperado");
    ++nLinea_;
    if (!linea_.empty() && linea_.back() == '\r') linea_.pop_back();
    return linea_;
  }
  // The words point into linea_ and the vector itself is reused, so both must be consumed before
  // the next line is read.
  const std::vector<std::string_view>& palabras(size_t minimo, const char* que) {
    partir(linea(), palabras_);
    if (palabras_.size() < minimo)
      fallar(std::string("se esperaban ") + std::to_string(minimo) + " valores (" + que + ") y hay " +
             std::to_string(palabras_.size()));
    return palabras_;
  }
  const std::vector<std::string_view>& palabrasDe(const std::string& texto) {
    partir(texto, palabras_);
    return palabras_;
  }

  int32_t entero(std::string_view w, const char* que) const {
    int32_t x = 0;
    if (!TryStrToInt(w, x)) fallar(std::string(que) + " no es un entero: " + std::string(w));
    return x;
  }
  NReal real(std::string_view w, const char* que) const {
    double x = 0;
    if (!TryStrToFloat(w, x) || !std::isfinite(x)) fallar(std::string(que) + " no es un número: " + std::string(w));
    return x;
  }
  int32_t enteroDeLinea(const char* que) { return entero(palabras(1, que)[0], que); }
  NReal realDeLinea(const char* que) { return real(palabras(1, que)[0], que); }

  uint64_t tamanio() const { return tamanio_; }

 private:
  std::string archivo_;
  std::ifstream f_;
  uint64_t tamanio_ = 0;
  std::string linea_;
  std::vector<std::string_view> palabras_;
  int32_t nLinea_ = 0;
};

}  // namespace

TSeriesDeDatos::TSeriesDeDatos(const std::string& archivo_) : archivo(archivo_) {
  leer();
  calcularCalendario();
  reconstruirListas();
}

TSeriesDeDatos::~TSeriesDeDatos() = default;

void TSeriesDeDatos::leer() {
  TLector l(archivo);
  std::string primera = l.linea();
  quitarNoImprimiblesIniciales(primera);
  if (primera.find("VERSION_FORMATO_SERIES") != std::string::npos) {
    const auto& w = l.palabrasDe(primera);
    if (w.size() < 2) l.fallar("falta la versión de formato");
    versionFormato = l.entero(w[1], "VERSION_FORMATO_SERIES");
    // This call refills the vector that w refers to, so the version has to be taken from w first.
    NSeries = l.enteroDeLinea("NSeries");
  } else {
    versionFormato = 0;
    const auto& w = l.palabrasDe(primera);
    if (w.empty()) l.fallar("falta NSeries");
    NSeries = l.entero(w[0], "NSeries");
  }
  if (versionFormato < 0) l.fallar("VERSION_FORMATO_SERIES = " + std::to_string(versionFormato) + " no es válida");
  if (NSeries < 1) l.fallar("NSeries = " + std::to_string(NSeries) + " debe ser positivo");

  {
    const auto& w = l.palabras(6, "año mes día hora minuto segundo");
    int32_t* campos[] = {&anio, &mes, &dia, &hora, &minuto, &segundo};
    for (int k = 0; k < 6; ++k) *campos[k] = l.entero(w[static_cast<size_t>(k)], "la fecha de la primera muestra");
    try {
      fechaPrimeraMuestra = EncodeDate(anio, mes, dia) + EncodeTime(hora, minuto, segundo, 0);
      fechaInicioAnio = EncodeDate(anio, 1, 1);
      fechaInicioDia = EncodeDate(anio, mes, dia);
    } catch (const std::exception& e) {
      l.fallar(std::string("la fecha de la primera muestra no es válida: ") + e.what());
    }
  }
  PeriodoDeMuestreo_horas = l.realDeLinea("PeriodoDeMuestreo_horas");
  if (!(PeriodoDeMuestreo_horas > 0)) l.fallar("PeriodoDeMuestreo_horas debe ser positivo");
  NPuntos = l.enteroDeLinea("NPuntos");
  if (NPuntos < 1) l.fallar("NPuntos = " + std::to_string(NPuntos) + " debe ser positivo");
  NPuntosPorCiclo = l.realDeLinea("NPuntosPorCiclo");
  if (!(NPuntosPorCiclo >= 0.5 && NPuntosPorCiclo < std::numeric_limits<int32_t>::max()))
    l.fallar("NPuntosPorCiclo debe ser al menos un punto");
  NCronicas = 1;
  if (versionFormato >= 3) {
    NCronicas = l.enteroDeLinea("NCronicas");
    if (NCronicas < 1) l.fallar("NCronicas = " + std::to_string(NCronicas) + " debe ser positivo");
  }
  // Each data line holds at least NSeries + 1 words and as many separators:
  // counts the file cannot hold are refused before anything is allocated.
  const long double necesario = 2.0L * NPuntos * NCronicas * (static_cast<long double>(NSeries) + 1.0L) - 1.0L;
  // With one series, two points and one realisation the bound is 2 x 2 x 1 x 2 - 1 = 7 bytes, the
  // size of the lines "0 5" and "1 6" with one line break between them; the last break may be
  // missing. Long double arithmetic avoids the overflow a product of int32 counts could have.
  if (necesario > static_cast<long double>(l.tamanio()))
    l.fallar("el archivo (" + std::to_string(l.tamanio()) + " bytes) no puede contener " + std::to_string(NCronicas) +
             " x " + std::to_string(NPuntos) + " puntos de " + std::to_string(NSeries) + " series");

  marcada.assign(static_cast<size_t>(NSeries), 0);
  if (versionFormato >= 1) {
    const std::string& marcas = l.linea();
    // Marks go by character position, with no separators: "-x" marks only the second series. A
    // short line leaves the remaining series unmarked.
    for (size_t i = 0; i < marcada.size() && i < marcas.size(); ++i) marcada[i] = marcas[i] == 'x' ? 1 : 0;
  }

  const size_t nS = static_cast<size_t>(NSeries);
  series.clear();
  series.resize(static_cast<size_t>(NCronicas));
  for (int32_t c = 0; c < NCronicas; ++c) {
    if (versionFormato >= 3) {
      l.linea();
      l.linea();
    }
    if (c == 0) {
      const auto& w = l.palabras(nS, "los nombres de las series");
      nombres.assign(w.begin(), w.begin() + NSeries);
    } else {
      l.linea();
    }
    auto& sc = series[static_cast<size_t>(c)];
    sc.reserve(nS);
    for (size_t s = 0; s < nS; ++s) sc.push_back(std::make_unique<TVectR>(NPuntos));
    for (int32_t k = 1; k <= NPuntos; ++k) {
      const auto& w = l.palabras(nS + 1, "tiempo y una muestra por serie");
      l.real(w[0], "la columna de tiempo");
      for (size_t s = 0; s < nS; ++s) sc[s]->pv[static_cast<size_t>(k)] = l.real(w[s + 1], "la muestra");
    }
  }
}

void TSeriesDeDatos::calcularCalendario() {
  dtEntrePuntosDias = PeriodoDeMuestreo_horas / 24.0;
  durCicloDias = dtEntrePuntosDias * NPuntosPorCiclo;
  // A cycle shorter than 0.9 days starts at the first sample with phase 0. One close to a day is
  // counted from midnight, and longer ones from 1 January. Hourly data with 24 points per cycle
  // starting at 06:00 gives 1 day and phase 0.25; weekly data (168 h) with 52 points starting on
  // 15 January at 00:00 gives 364 days and phase 14 / 364 = 0.038.
  if (durCicloDias < 0.9) {
    fechaOrigen = fechaPrimeraMuestra;
    faseInicial = 0.0;
  } else {
    fechaOrigen = std::fabs(durCicloDias - 1.0) < 0.1 ? fechaInicioDia : fechaInicioAnio;
    faseInicial = (fechaPrimeraMuestra - fechaOrigen) / durCicloDias;
  }
  kCronicaActiva = 1;
}

void TSeriesDeDatos::reconstruirListas() {
  nombresMarcadas.clear();
  nombresNoMarcadas.clear();
  // Names and marks are walked by the same index, so both must have equal lengths here;
  // agregarSerie extends both before it calls this method.
  for (size_t s = 0; s < nombres.size(); ++s) (marcada[s] ? nombresMarcadas : nombresNoMarcadas).push_back(nombres[s]);
  activarCronica(kCronicaActiva);
}

// The range check precedes any change, so a bad k leaves the previous realisation active. Calling
// it again with the same k is how the pointer lists pick up newly added series.
void TSeriesDeDatos::activarCronica(int32_t k) {
  if (k < 1 || k > NCronicas)
    throw std::runtime_error("TSeriesDeDatos.activarCronica: la crónica " + std::to_string(k) + " no está entre 1 y " +
                             std::to_string(NCronicas) + " en el archivo: " + archivo);
  kCronicaActiva = k;
  const auto& sc = series[static_cast<size_t>(k - 1)];
  seriesActivas.clear();
  seriesMarcadas.clear();
  seriesNoMarcadas.clear();
  for (size_t s = 0; s < sc.size(); ++s) {
    seriesActivas.push_back(sc[s].get());
    (marcada[s] ? seriesMarcadas : seriesNoMarcadas).push_back(sc[s].get());
  }
}

void TSeriesDeDatos::agregarSerie(const std::string& nombre, std::vector<std::unique_ptr<TVectR>> vectores,
                                  bool esMarcada) {
  if (!vectores.empty()) {
    if (vectores.size() != series.size())
      throw std::runtime_error("TSeriesDeDatos.agregarSerie: " + nombre + " trae " + std::to_string(vectores.size()) +
                               " crónicas y el archivo " + archivo + " tiene " + std::to_string(series.size()));
    // Every vector is checked before the first one is moved, so a refused call leaves the object
    // unchanged.
    for (const auto& v : vectores)
      if (!v || v->n != NPuntos)
        throw std::runtime_error("TSeriesDeDatos.agregarSerie: " + nombre + " no tiene " + std::to_string(NPuntos) +
                                 " puntos como el archivo " + archivo);
  }
  for (size_t c = 0; c < series.size(); ++c)
    series[c].push_back(vectores.empty() ? std::make_unique<TVectR>(NPuntos) : std::move(vectores[c]));
  marcada.push_back(esMarcada ? 1 : 0);
  nombres.push_back(nombre);
  ++NSeries;
  // The active realisation stays active: its series must not change under
  // a caller that only asked for one more.
  reconstruirListas();
}

// With NSeries = 3, asking for k = 5 appends sa_3, sa_4 and sa_5. Each addition increments
// NSeries, which ends the loop, and refills seriesActivas, which keeps the lookup in range. The
// reference survives later additions because the growing lists move pointers, not the vectors they
// point to.
TVectR& TSeriesDeDatos::getSerie(int32_t k) {
  if (k < 0)
    throw std::runtime_error("TSeriesDeDatos.getSerie: índice de serie " + std::to_string(k) +
                             " negativo en el archivo: " + archivo);
  while (k >= NSeries) agregarSerie("sa_" + std::to_string(NSeries), {}, false);
  return *seriesActivas[static_cast<size_t>(k)];
}

}  // namespace zelbar
