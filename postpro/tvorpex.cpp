/*
 * Reads tab-separated simulation result files step by step and computes aggregates over columns of
 * the current row. The header is parsed down to the first chronicle's poste row, which fixes the
 * columns, the poste durations and the line to rewind to. The reader then stays one line ahead:
 * LeerPaso turns the line held in siguiente_ into fila and fetches the next, so the end of a file
 * is known once its last step is loaded. The aggregates take column indices, such as those from
 * IndicesVariable, and read fila as it stands. The multi-file reader runs its files one after
 * another.
 */
#include "postpro/tvorpex.h"

#include <fnmatch.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <system_error>

#include "model/auxiliares.h"
#include "model/fechas.h"
#include "numerics/errores.h"

namespace zelbar {

namespace fs = std::filesystem;

namespace {

// The writer's buffer size: the files are read strictly in order.
constexpr size_t kBufferLectura = 10240;
constexpr std::string_view kVersionSimulador = "Versión del simulador:";
constexpr std::string_view kCierre = "Fin simulación:";

// Cuts the cells of a line in place, left to right.
class TCortador {
 public:
  explicit TCortador(std::string_view linea) : r_(linea) {}
  // A tab at the end of the line opens no further cell, while two tabs in a row enclose an empty
  // one. An empty line gives one empty cell. Once the line is used up, celda keeps its former
  // value, so callers that ignore the result must start from an empty view.
  bool siguiente(std::string_view& celda) {
    if (fin_) return false;
    const size_t p = r_.find('\t');
    if (p == std::string_view::npos) {
      celda = r_;
      fin_ = true;
    } else {
      celda = r_.substr(0, p);
      r_.remove_prefix(p + 1);
      fin_ = r_.empty();
    }
    celda = TrimVista(celda);
    return true;
  }
  // What follows the cells taken so far.
  std::string_view resto() const { return fin_ ? std::string_view() : r_; }

 private:
  std::string_view r_;
  bool fin_ = false;
};

// The whole cell must be the number: "12x", "+5" and values beyond 32 bits are refused.
bool enteroDe(std::string_view c, int32_t& x) {
  const char* e = c.data() + c.size();
  auto [p, ec] = std::from_chars(c.data(), e, x);
  return ec == std::errc() && p == e;
}

bool digitos(std::string_view s, size_t desde, size_t n, int& x) {
  x = 0;
  for (size_t k = desde; k < desde + n; ++k) {
    if (k >= s.size() || s[k] < '0' || s[k] > '9') return false;
    x = 10 * x + (s[k] - '0');
  }
  return true;
}

// yyyy-mm-dd[?hh:mm] by fixed positions; seconds ignored.
bool fechaDe(std::string_view c, double& dt) {
  int a, m, d, h = 0, mi = 0;
  // The separators are not checked. A cell of 10 to 12 characters gives the date at midnight, one
  // of 13 to 15 adds the hour, and from 16 on the minutes count too.
  if (c.size() < 10 || !digitos(c, 0, 4, a) || !digitos(c, 5, 2, m) || !digitos(c, 8, 2, d)) return false;
  if (c.size() >= 13 && !digitos(c, 11, 2, h)) return false;
  if (c.size() >= 16 && !digitos(c, 14, 2, mi)) return false;
  if (m < 1 || m > 12 || d < 1 || d > diasDelMes(a, m) || h > 23 || mi > 59) return false;
  dt = EncodeDate(a, m, d) + EncodeTime(h, mi, 0, 0);
  return true;
}

bool realDe(std::string_view c, double& x) {
  if (c.empty()) return false;
  const char* b = c.data();
  const char* e = b + c.size();
  if (*b == '+') ++b;  // "+Inf"
  // from_chars does not depend on the locale, so the decimal sign is "." everywhere. It takes
  // "inf" and "nan" in any letter case but no leading "+", hence the skip above.
  auto [p, ec] = std::from_chars(b, e, x);
  if (ec == std::errc() && p == e) return true;
  if (c == "True") return x = 1, true;
  if (c == "False") return x = 0, true;
  // A date cell such as "2024-03-05" stops the number parse after 2024, so p differs from e and
  // the cell ends up here; fechaDe then overwrites the partial value in x.
  return c.size() >= 10 && c[4] == '-' && c[7] == '-' && fechaDe(c, x);
}

std::string comillas(std::string_view c) { return "\"" + std::string(c) + "\""; }

}  // namespace

// ---------------------------------------------------------------------------
// Lines.

TLectorLineas::TLectorLineas(std::string archivo) : archivo_(std::move(archivo)), buffer_(kBufferLectura) { reabrir(); }

void TLectorLineas::reabrir() {
  f_.close();
  // Closing a stream that is not open sets the fail bit, and a previous pass may have left the
  // end-of-file bit; both must go before the file is opened again.
  f_.clear();
  // The buffer has to be set while no file is open, since libstdc++ ignores the call afterwards.
  f_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  f_.open(archivo_, std::ios::binary);
  linea_ = 0;
  if (!f_) throw EErrorDeLectura("TResultadoSim: no pude abrir el archivo " + archivo_, archivo_);
}

bool TLectorLineas::leer(std::string& linea) {
  if (!std::getline(f_, linea)) return false;
  ++linea_;
  // Files with CR LF line ends read like those with LF; without this the blank line that opens a
  // chronicle would not test as empty.
  if (!linea.empty() && linea.back() == '\r') linea.pop_back();
  return true;
}

void TLectorLineas::fallar(const std::string& mensaje, int32_t linea) const {
  throw EErrorDeLectura(mensaje + " (archivo: " + archivo_ + ", línea: " + std::to_string(linea) + ")", archivo_,
                        linea);
}

// ---------------------------------------------------------------------------
// The header.

void TEncabezadoVorpex::leer(TLectorLineas& f) {
  std::string l;
  // The view returned points into l, and the next call overwrites it. Cells cut from one line must
  // be used or copied before another line is asked for.
  auto linea = [&]() -> std::string_view {
    if (!f.leer(l)) f.fallar("el archivo de resultados termina en su encabezado");
    ++nLineasLeidas;
    largoMaximoLinea = std::max(largoMaximoLinea, l.size());
    return l;
  };
  auto celda = [&f](TCortador& c, const char* que) {
    std::string_view x;
    if (!c.siguiente(x)) f.fallar(std::string("falta ") + que);
    return x;
  };
  auto fecha = [&](TCortador& c, const char* que) {
    const std::string_view x = celda(c, que);
    double dt = 0;
    if (!fechaDe(x, dt)) f.fallar(std::string(que) + ": " + comillas(x) + " no es una fecha");
    return dt;
  };
  // The first word after the label, as an integer of at least desde.
  auto entero = [&](std::string_view linea, const char* que, int32_t desde) {
    TCortador c(linea);
    celda(c, "la etiqueta");
    std::string_view r = c.resto();
    int32_t n = 0;
    try {
      n = NextInt(r);
    } catch (const std::exception& e) {
      f.fallar(std::string(que) + ": " + e.what());
    }
    if (n < desde)
      f.fallar(std::string(que) + " = " + std::to_string(n) + ", debe ser al menos " + std::to_string(desde));
    return n;
  };
  nLineasLeidas = 0;
  largoMaximoLinea = 0;

  std::string_view s = linea();
  // The version line is optional: without it the first line already carries the creation date, so
  // no second line is read.
  if (s.starts_with(kVersionSimulador)) {
    version = Trim(s.substr(kVersionSimulador.size()));
    s = linea();
  } else {
    version.clear();
  }
  {
    TCortador c(s);
    celda(c, "la etiqueta");
    fechaCreacion = fecha(c, "la fecha de creación");
  }
  {
    TCortador c(linea());
    celda(c, "la etiqueta");
    FechaIniSim = fecha(c, "FechaIniSim");
    celda(c, "la etiqueta");
    FechaFinSim = fecha(c, "FechaFinSim");
  }
  NCronicas = entero(linea(), "NCronicas", 0);
  NPasos = entero(linea(), "NPasos", 0);
  // Every poste lookup and the step's hours need at least one poste.
  NPostes = entero(linea(), "NPostes", 1);
  {
    TCortador c(linea());
    celda(c, "la etiqueta");
    std::string_view r = c.resto();
    // Each duration takes a character and its separator: a count the line
    // cannot hold is refused before anything is sized by it.
    if (static_cast<size_t>(NPostes) > (r.size() + 1) / 2)
      f.fallar("DurPos: la línea no tiene las " + std::to_string(NPostes) + " duraciones de NPostes");
    DurPos.assign(static_cast<size_t>(NPostes), 0.0);
    for (double& h : DurPos) {
      try {
        h = NextFloat(r);
      } catch (const std::exception& e) {
        f.fallar(std::string("DurPos: ") + e.what());
      }
      // With at least one poste and each duration above zero, HorasDelPaso is positive and its
      // inverse below does not divide by zero.
      if (!std::isfinite(h) || h <= 0)
        f.fallar("DurPos: la duración de un poste debe ser positiva y finita (" + std::to_string(h) + ")");
    }
    HorasDelPaso = std::accumulate(DurPos.begin(), DurPos.end(), 0.0);
    invHorasDelPaso = 1.0 / HorasDelPaso;
  }
  NActores = entero(linea(), "NActores", 0);
  linea();  // the actor heading
  actores.clear();
  for (int32_t k = 0; k < NActores; ++k) {
    TCortador c(linea());
    std::string_view nombre, tipo, info;
    // The results are ignored on purpose of tolerance: an actor line with fewer than three cells
    // leaves the missing ones empty.
    c.siguiente(nombre);
    c.siguiente(tipo);
    c.siguiente(info);
    // The line gives the name before the type, while the structure is filled type first.
    actores.push_back({std::string(tipo), std::string(nombre), std::string(info)});
  }
  // This is the number of the blank line read next. Reiniciar skips the lines before it, so that
  // its first LeerPaso meets the blank line and goes through the chronicle head again.
  nLineasEncabezado = nLineasLeidas + 1;

  if (!linea().empty()) f.fallar("falta la línea vacía que abre la primera crónica");
  {
    TCortador c(linea());
    celda(c, "la etiqueta");
    std::string_view x = celda(c, "el número de crónica");
    if (!enteroDe(x, kCronicaIni)) f.fallar("número de crónica " + comillas(x) + " no es un entero");
    celda(c, "la etiqueta");
    x = celda(c, "la semilla");
    if (!enteroDe(x, semillaIni)) f.fallar("semilla " + comillas(x) + " no es un entero");
  }
  // Splits the next line into destino and requires at least as many cells as propietarios has;
  // longer rows pass. For the first call destino is propietarios itself, so the comparison holds,
  // and that row sets the width for the others.
  auto fila = [&](TDAofString& destino, const char* que) {
    destino.clear();
    TCortador c(linea());
    for (std::string_view x; c.siguiente(x);) destino.emplace_back(x);
    if (destino.size() < propietarios.size())
      f.fallar(std::string("la fila de ") + que + " tiene " + std::to_string(destino.size()) + " celdas y la de " +
               "propietarios " + std::to_string(propietarios.size()));
  };
  propietarios.clear();
  fila(propietarios, "propietarios");
  NColumnas = static_cast<int32_t>(propietarios.size());
  // Columns 0 and 1 are the step number and the date, which leerFila fills without checking the
  // size of fila.
  if (NColumnas < 2) f.fallar("la fila de propietarios no tiene las columnas del paso y la fecha");
  fila(unidades, "unidades");
  for (std::string& u : unidades)
    if (u.find('[') == std::string::npos) u = "[" + u + "]";
  fila(nombres, "nombres");
  linea();  // the poste row
}

// ---------------------------------------------------------------------------
// One file.

TResultadoSim::TResultadoSim(const std::string& archivo_) {
  if (!fs::exists(archivo_))
    throw EErrorDeLectura("TResultadoSim.Create: error, no se encuentra el archivo " + archivo_, archivo_);
  encabezadoPropio_ = std::make_unique<TEncabezadoVorpex>();
  abrir(archivo_, encabezadoPropio_.get());
}

// Leaves the reader just past the first chronicle's head, with its first step row waiting in
// siguiente_ and fila still at zero. The chronicle number and seed come from the header, because
// that head has already been consumed. h is kept as a plain pointer and must outlive its use here.
void TResultadoSim::abrir(const std::string& ruta, TEncabezadoVorpex* h) {
  archivo = ruta;
  f_ = std::make_unique<TLectorLineas>(ruta);
  encabezado = h;
  h->leer(*f_);
  fila.assign(static_cast<size_t>(h->NColumnas), 0.0);
  kCronica = h->kCronicaIni;
  semilla = h->semillaIni;
  // Room for rows of twice the longest header line (a chronicle's name row
  // is about as long as its step rows), so that rows reuse the buffers.
  const size_t reserva = 2 * h->largoMaximoLinea + 256;
  actual_.reserve(reserva);
  siguiente_.reserve(reserva);
  adelantar();
}

void TResultadoSim::adelantar() {
  haySiguiente_ = f_->leer(siguiente_);
  finLeido_ = !haySiguiente_ || f_->alFinal();
  // A file cut short would end on a step row, which would then never be
  // loaded: the last line of a whole file is its closing line.
  if (haySiguiente_ && finLeido_ && !siguiente_.starts_with(kCierre))
    f_->fallar("el archivo de resultados termina sin su línea de cierre \"" + std::string(kCierre) + "\"");
}

// Reopens the file and loads the first step of the first chronicle, so fila is valid on return and
// the next LeerPaso gives the second step.
void TResultadoSim::Reiniciar() {
  f_->reabrir();
  for (int32_t k = 1; k < encabezado->nLineasEncabezado; ++k)
    if (!f_->leer(actual_)) f_->fallar("el archivo de resultados termina en su encabezado");
  adelantar();
  LeerPaso();
}

// Called when the blank line has just been taken. Reads the chronicle line, alternating labels and
// values, then five more lines: owners, units, names, postes and the first step row. That last one
// stays in actual_, where LeerPaso expects it.
void TResultadoSim::leerChronicaYCabeza() {
  if (!f_->leer(actual_)) f_->fallar("el archivo de resultados termina tras la línea vacía de una crónica");
  TCortador c(actual_);
  std::string_view x;
  c.siguiente(x);
  if (!c.siguiente(x) || !enteroDe(x, kCronica)) f_->fallar("número de crónica " + comillas(x) + " no es un entero");
  c.siguiente(x);
  if (!c.siguiente(x) || !enteroDe(x, semilla)) f_->fallar("semilla " + comillas(x) + " no es un entero");
  for (int k = 0; k < 5; ++k)
    if (!f_->leer(actual_)) f_->fallar("el archivo de resultados termina en la cabeza de una crónica");
}

void TResultadoSim::LeerPaso() {
  if (!haySiguiente_) f_->fallar("el archivo de resultados no tiene más filas");
  // Swapping exchanges the two buffers instead of copying the text, and keeps the capacity
  // reserved for both.
  std::swap(actual_, siguiente_);
  if (actual_.empty()) leerChronicaYCabeza();
  leerFila(actual_);
  adelantar();
}

// Fills fila from one step row. Its size comes from the header, so a row with fewer cells is an
// error, while cells beyond the last column are ignored.
void TResultadoSim::leerFila(std::string_view linea) {
  TCortador c(linea);
  std::string_view x;
  int32_t paso = 0;
  if (!c.siguiente(x) || !enteroDe(x, paso)) f_->fallar("el paso " + comillas(x) + " no es un entero");
  fila[0] = paso;
  if (!c.siguiente(x) || !fechaDe(x, fila[1])) f_->fallar("la fecha " + comillas(x) + " no es una fecha");
  const size_t n = fila.size();
  for (size_t i = 2; i < n; ++i) {
    if (!c.siguiente(x))
      f_->fallar("la fila tiene " + std::to_string(i) + " celdas y el encabezado " + std::to_string(n) + " columnas");
    if (!realDe(x, fila[i]))
      f_->fallar("la celda " + std::to_string(i + 1) + " (" + encabezado->nombres[i] + ") " + comillas(x) +
                 " no es un número");
  }
}

// Step that contains dt, counted from 1. Dates up to the start give 1, and dates from the end on
// give NPasos + 1, one past the last step.
int32_t TResultadoSim::kPasoDeFecha(double dt) const {
  const TEncabezadoVorpex& h = *encabezado;
  if (dt <= h.FechaIniSim) return 1;
  if (dt >= h.FechaFinSim) return h.NPasos + 1;
  // With 168-hour steps, a date 14 days after the start gives 14 / 7 + 0.0001 = 2.0001, cut to 2,
  // so step 3. The small addition keeps a quotient of 1.9999999 from rounding error out of step 2.
  return 1 + static_cast<int32_t>(std::trunc((dt - h.FechaIniSim) / (h.HorasDelPaso / 24.0) + 0.0001));
}

// Start of step k, the inverse of kPasoDeFecha: with 168-hour steps, k = 3 gives the start date
// plus 14 days.
double TResultadoSim::fechaDePaso(int32_t k) const {
  return encabezado->FechaIniSim + (k - 1) * encabezado->HorasDelPaso / 24.0;
}

// The first matching column wins, and both names must match exactly, including letter case. Actor
// "-" also finds columns owned by "Sala". The result is -1 when there is none.
int32_t TResultadoSim::IndiceColumna(std::string_view actor, std::string_view nombre) const {
  const TEncabezadoVorpex& h = *encabezado;
  for (size_t i = 0; i < h.propietarios.size(); ++i) {
    const std::string& p = h.propietarios[i];
    if ((p == actor || (actor == "-" && p == "Sala")) && h.nombres[i] == nombre) return static_cast<int32_t>(i);
  }
  return -1;
}

// Returns either one column per poste, in poste order, or a single column with the plain name. The
// suffixed columns count only as a complete set: with NPostes = 4 and just _P1 and _P2 present,
// both are dropped and the plain name is tried.
TDAofNInt TResultadoSim::IndicesVariable(const std::string& actor, const std::string& variable) const {
  const int32_t n = encabezado->NPostes;
  TDAofNInt r;
  r.reserve(static_cast<size_t>(n));
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t i = IndiceColumna(actor, variable + "_P" + std::to_string(k));
    if (i < 0) break;
    r.push_back(i);
  }
  if (static_cast<int32_t>(r.size()) == n) return r;
  const int32_t i = IndiceColumna(actor, variable);
  if (i >= 0) return {i};
  std::string m = "No encontré variable: " + variable + " del actor: " + actor;
  if (variable == "CFaux") m += ". Asegurese de haber ejecutado la simulación seleccionando un Costo Futuro Auxiliar.";
  throw EErrorDeLectura(m + " (archivo: " + archivo + ")", archivo);
}

// ---------------------------------------------------------------------------
// Row aggregates.

double TResultadoSim::Suma(const TDAofNInt& s) const {
  double r = 0;
  for (int32_t i : s) r += fila[static_cast<size_t>(i)];
  return r;
}

// s must hold at least one column, as an empty one divides 0 by 0.
double TResultadoSim::Promedio(const TDAofNInt& s) const { return Suma(s) / static_cast<double>(s.size()); }

double TResultadoSim::Maximo(const TDAofNInt& s) const {
  // Starting near the lowest double lets rows of negative values give their true maximum. It is
  // also the result for an empty set.
  double r = -1.7e308;
  for (int32_t i : s) r = std::max(r, fila[static_cast<size_t>(i)]);
  return r;
}

void TResultadoSim::SumaConSigno(const TDAofNInt& s, double& positivos, double& negativos) const {
  positivos = negativos = 0;
  for (int32_t i : s) {
    const double x = fila[static_cast<size_t>(i)];
    (x >= 0 ? positivos : negativos) += x;
  }
}

// c must have at least as many coefficients as S has sets; each one multiplies the plain sum of
// its set.
double TResultadoSim::Combinar(const std::vector<TDAofNInt>& S, const TDAofNReal& c) const {
  double r = 0;
  for (size_t k = 0; k < S.size(); ++k) r += c[k] * Suma(S[k]);
  return r;
}

double TResultadoSim::Suma_m(const std::vector<TDAofNInt>& S) const {
  double r = 0;
  for (const TDAofNInt& s : S) r += Suma(s);
  return r;
}

// Averages over the columns of all the sets together, so a set with more columns weighs more; it
// is not the mean of the sets' means.
double TResultadoSim::Promedio_m(const std::vector<TDAofNInt>& S) const {
  size_t n = 0;
  for (const TDAofNInt& s : S) n += s.size();
  return Suma_m(S) / static_cast<double>(n);
}

// Adds up the maxima of the sets instead of taking the largest: sets with values {3, 5} and {2, 1}
// give 5 + 2 = 7.
double TResultadoSim::Maximo_m(const std::vector<TDAofNInt>& S) const {
  double r = 0;
  for (const TDAofNInt& s : S) r += Maximo(s);
  return r;
}

double TResultadoSim::SumaProductoConDurpos(const TDAofNInt& s) const {
  return SumaProductoConDurposHasta(s, encabezado->NPostes);
}

// Sums value times hours over the first kPosteHasta postes. The limit is clamped to NPostes, and a
// limit of zero or less gives 0.
double TResultadoSim::SumaProductoConDurposHasta(const TDAofNInt& s, int32_t kPosteHasta) const {
  if (s.empty()) return 0;
  const int32_t n = std::min(kPosteHasta, encabezado->NPostes);
  double r = 0;
  for (int32_t i = 0; i < n; ++i) r += valorPoste(s, i) * encabezado->DurPos[static_cast<size_t>(i)];
  return r;
}

double TResultadoSim::PromedioPonderadoPorDurpos(const TDAofNInt& s) const {
  // Dividing the value-hours by the hours of the step gives the mean: 10 during 2 hours and 40
  // during 1 hour make 60 / 3 = 20.
  return SumaProductoConDurpos(s) * encabezado->invHorasDelPaso;
}

double TResultadoSim::SumaProductoConDurpos_m(const std::vector<TDAofNInt>& S) const {
  double r = 0;
  for (const TDAofNInt& s : S) r += SumaProductoConDurpos(s);
  return r;
}

// The sets are added, not averaged among themselves: the result is the sum of their weighted
// means.
double TResultadoSim::PromedioPonderadoConDurpos_m(const std::vector<TDAofNInt>& S) const {
  return SumaProductoConDurpos_m(S) * encabezado->invHorasDelPaso;
}

// Splits the value-hours at tope: the result has each value cut to tope, and recorte has the
// excess. A value of 120 during 10 hours with tope = 100 gives 1000 and 200, so the two together
// equal the uncut sum.
double TResultadoSim::SumaProductoConDurposTopeado(const TDAofNInt& s, double tope, double& recorte) const {
  recorte = 0;
  if (s.empty()) return 0;
  double r = 0;
  for (int32_t i = 0; i < encabezado->NPostes; ++i) {
    const double a = valorPoste(s, i), h = encabezado->DurPos[static_cast<size_t>(i)];
    if (tope >= a) {
      r += a * h;
    } else {
      r += tope * h;
      recorte += (a - tope) * h;
    }
  }
  return r;
}

double TResultadoSim::SumaDobleProductoConDurposTopeado(const TDAofNInt& sA, const TDAofNInt& sB, double tope,
                                                        bool separarPorTope, bool multiplicarPorB,
                                                        double& recorte) const {
  recorte = 0;
  if (sA.empty() || sB.empty()) return 0;
  double r = 0;
  for (int32_t i = 0; i < encabezado->NPostes; ++i) {
    const double a = valorPoste(sA, i), b = valorPoste(sB, i), h = encabezado->DurPos[static_cast<size_t>(i)];
    // Here a poste goes whole to one side: to the result when b is below tope, to recorte
    // otherwise, equality included. multiplicarPorB chooses between a * h * b and a * h, and has
    // no effect outside this branch.
    if (separarPorTope) {
      const double w = multiplicarPorB ? a * h * b : a * h;
      (tope > b ? r : recorte) += w;
    } else if (tope >= b) {
      r += a * b * h;
    } else {
      // b is cut to tope and the rest goes to recorte: a = 2, b = 150, h = 10 and tope = 100 give
      // 2000 and 1000. When b equals tope the branch above takes the whole product.
      r += a * tope * h;
      recorte += (b - tope) * a * h;
    }
  }
  return r;
}

// ---------------------------------------------------------------------------
// A set of files.

bool rangoDeCronicas(std::string_view nombre, int32_t& primera, int32_t& ultima) {
  // The last "_d" is taken, as the name may contain others earlier. From "_d00001a00500h" come 1
  // and 500, and whatever follows the "h" is ignored.
  const size_t d = nombre.rfind("_d");
  if (d == std::string_view::npos) return false;
  std::string_view r = nombre.substr(d + 2);
  // Each number runs to its letter: the writer pads to five digits and
  // writes longer numbers whole.
  auto numeroHasta = [&r](char letra, int32_t& x) {
    const size_t p = r.find(letra);
    if (p == std::string_view::npos || p == 0) return false;
    const std::string_view t = r.substr(0, p);
    // The digit check refuses a minus sign, which enteroDe would accept; enteroDe in turn refuses
    // numbers too large for 32 bits.
    if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) || !enteroDe(t, x)) return false;
    r.remove_prefix(p + 1);
    return true;
  };
  return numeroHasta('a', primera) && numeroHasta('h', ultima);
}

TDAofString TResultadosSim_MultiARchivo::listar(const std::string& nombre) const {
  TDAofString r;
  std::error_code ec;
  const fs::path dir = carpeta.empty() ? fs::path(".") : fs::path(carpeta);
  // A folder that cannot be read ends the loop through ec and gives an empty or partial list
  // instead of an exception.
  for (fs::directory_iterator it(dir, ec), fin; !ec && it != fin; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_regular_file(ec2)) continue;
    const std::string n = it->path().filename().string();
    if (fnmatch(nombre.c_str(), n.c_str(), 0) == 0) r.push_back(n);
  }
  std::sort(r.begin(), r.end(), [](const std::string& x, const std::string& y) {
    const std::string a = minusculasASCII(x), b = minusculasASCII(y);
    // Names that differ just in letter case are ordered by their exact text, so the order does not
    // depend on how the directory lists them.
    return a != b ? a < b : x < y;
  });
  for (const std::string& n : r) escribirConsola(contexto_ ? contexto_->sumidero : nullptr, n);
  return r;
}

TResultadosSim_MultiARchivo::TResultadosSim_MultiARchivo(const std::string& patron, const TContextoVorpex* contexto)
    : contexto_(contexto) {
  const size_t sep = patron.find_last_of("/\\");
  // carpeta keeps its final separator, so carpeta + name is a usable path, and it is empty when
  // the pattern has no folder.
  carpeta = sep == std::string::npos ? std::string() : patron.substr(0, sep + 1);
  archivos = listar(patron.substr(carpeta.size()));
  if (!archivos.empty()) {
    struct TRango {
      int32_t primera, ultima;
      std::string nombre;
    };
    std::vector<TRango> rangos;
    for (const std::string& n : archivos) {
      TRango r{0, 0, n};
      if (!rangoDeCronicas(n, r.primera, r.ultima))
        throw EErrorDeLectura("SortByCronica Lista de Archivos Formato no reconocible(" + n + ")", carpeta + n);
      rangos.push_back(std::move(r));
    }
    // By first chronicle, not by text: a six-digit range sorts before a
    // five-digit one as text.
    std::sort(rangos.begin(), rangos.end(), [](const TRango& a, const TRango& b) {
      return a.primera != b.primera ? a.primera < b.primera : a.nombre < b.nombre;
    });
    int64_t total = 0;
    bool hueco = false;
    for (size_t k = 0; k < rangos.size(); ++k) {
      archivos[k] = rangos[k].nombre;
      total += static_cast<int64_t>(rangos[k].ultima) - rangos[k].primera + 1;
      // Both gaps and overlaps between consecutive files set hueco, and the total is then stored
      // negative: ranges 1 to 500 and 601 to 1000 give -900, while 1 to 500 and 501 to 1000 give
      // 1000.
      if (k > 0 && rangos[k].primera != rangos[k - 1].ultima + 1) hueco = true;
    }
    nCronicasTotal = static_cast<int32_t>(hueco ? -total : total);
  } else {
    // Either throws or leaves exactly one name in archivos, so archivos[0] below exists.
    buscarNombreAntiguo(patron);
  }
  for (const std::string& n : archivos) {
    const std::string ruta = carpeta + n;
    if (!fs::exists(ruta))
      throw EErrorDeLectura("TResultadosSim_MultiARchivo.Create: error, no se encuentra el archivo " + ruta, ruta);
    // Each header is read up front with a reader of its own, so a damaged one raises here and not
    // halfway through the results. abrir parses the header again when it reaches the file.
    TLectorLineas f(ruta);
    auto h = std::make_unique<TEncabezadoVorpex>();
    h->leer(f);
    encabezados.push_back(std::move(h));
  }
  kArchivo = 0;
  abrir(carpeta + archivos[0], encabezados[0].get());
}

// Looks for a single file whose name carries the chronicle count instead of a range. The pattern
// "vorpex_31_base_d*.xlt" gives semilla "31" and cola "_base.xlt", and the search is for
// "vorpex_31x*_base.xlt".
void TResultadosSim_MultiARchivo::buscarNombreAntiguo(const std::string& patron) {
  const std::string nombre = patron.substr(carpeta.size());
  constexpr std::string_view kPrefijo = "vorpex_";
  const size_t fs_ = nombre.starts_with(kPrefijo) ? nombre.find('_', kPrefijo.size()) : std::string::npos;
  if (fs_ == std::string::npos)
    throw EErrorDeLectura("TResultadosSim_MultiARchivo.Create: ningún archivo responde al patrón " + patron, patron);
  const std::string semilla = nombre.substr(kPrefijo.size(), fs_ - kPrefijo.size());
  std::string cola = nombre.substr(fs_);
  if (const size_t d = cola.find("_d*"); d != std::string::npos) cola.erase(d, 3);
  const TDAofString encontrados = listar(std::string(kPrefijo) + semilla + "x*" + cola);
  if (encontrados.empty())
    throw EErrorDeLectura("No se encontraron resultados de simulación para procesar (patrón: " + patron + ")", patron);
  if (encontrados.size() > 1)
    throw EErrorDeLectura(
        "Hay demasiados resultados de simulación para la semilla y caso especificados. Elimine resultados o vuelva a "
        "simular. (patrón: " +
            patron + ")",
        patron);
  const std::string& n = encontrados.front();
  // In "vorpex_31x1000_base.xlt", ini is 7 + 2 + 1 = 10, just after the "x", and fin is 14, so nc
  // becomes 1000.
  const size_t ini = kPrefijo.size() + semilla.size() + 1;
  const size_t fin = n.find('_', ini);
  int32_t nc = 0;
  if (fin == std::string::npos || !enteroDe(std::string_view(n).substr(ini, fin - ini), nc))
    throw EErrorDeLectura(
        "No es posible encontrar resultados de simulación ... por favor ejecute la simulación antes de intentar "
        "ejecutar el Vorpex3. (archivo: " +
            carpeta + n + ")",
        carpeta + n);
  archivos = encontrados;
  nCronicasTotal = nc;
}

void TResultadosSim_MultiARchivo::Reiniciar() {
  // The base class reopens whichever file is current, so the first one has to be made current
  // before it rewinds.
  if (kArchivo != 0) {
    kArchivo = 0;
    abrir(carpeta + archivos[0], encabezados[0].get());
  }
  TResultadoSim::Reiniciar();
}

void TResultadosSim_MultiARchivo::LeerPaso() {
  // While the current file has steps left, the base class reads them. finLeido_ means that
  // siguiente_ holds the closing line, which must not be parsed as a step.
  if (!finLeido_) return TResultadoSim::LeerPaso();
  if (kArchivo + 1 >= static_cast<int32_t>(archivos.size())) return;  // fila keeps the last row
  ++kArchivo;
  escribirConsola(contexto_ ? contexto_->sumidero : nullptr, "file " + std::to_string(kArchivo));
  abrir(carpeta + archivos[static_cast<size_t>(kArchivo)], encabezados[static_cast<size_t>(kArchivo)].get());
  // Loads the new file's first step, so the caller sees one continuous series of steps across
  // files.
  TResultadoSim::Reiniciar();
}

}  // namespace zelbar
