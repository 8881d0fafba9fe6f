/*
 * Holds the text format switch, the word readers and the small numeric and URL helpers. The saved
 * locale formats are shared by the process, while each thread has its own state: a copy of them,
 * an editable value that switches change, and a flag telling which one is in force. The word
 * readers rest on one cutter that moves a string_view forward; the std::string forms run the view
 * form and then shrink the string to what was left. Readers of integers pass the cut word to
 * StrToInt, so a malformed number surfaces as EConvertError.
 */
#include "model/auxiliares.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "numerics/formatos.h"

namespace zelbar {

// ---------------------------------------------------------------------------
// Text formats and the switch.

const TFormatosRegionales& TFormatosRegionales::archivo() {
  static const TFormatosRegionales f{' ', '.', '-', "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss"};
  return f;
}

const TFormatosRegionales& TFormatosRegionales::archivoFechasDDMMYYYY() {
  static const TFormatosRegionales f{' ', '.', '/', "dd/MM/yyyy", "dd/MM/yyyy HH:mm:ss"};
  return f;
}

namespace {

// The saved locale formats are written rarely (at start-up) and read by every
// thread that holds no switch. Each thread keeps a copy and takes the lock
// only to refresh it after a change, so formatting never waits on another
// thread.
struct Locales {
  std::mutex cerrojo;
  TFormatosRegionales formatos;  // under cerrojo
  // Raised at each save. A thread compares it with the number it noted at its last copy, so it can
  // tell without locking whether that copy is stale.
  std::atomic<uint64_t> generacion{0};
};

Locales& locales() {
  static Locales l;
  return l;
}

struct EstadoHilo {
  // Depth of nested switches: setSeparadoresGlobales adds one, setSeparadoresLocales takes one
  // off, and 0 means none is held.
  int contadorGlobales = 0;
  // While this is above 0, a nested setSeparadoresGlobales leaves the dates alone. It has no
  // release of its own: the outermost setSeparadoresLocales clears it.
  int contadorFechasAntiguas = 0;
  // The formats in force are this thread's copy of the locale ones, not
  // enVigor.
  bool enLocales = true;
  uint64_t generacion = 0;  // of the copy below; the process starts at 0
  TFormatosRegionales locales;
  // Meaningful only while enLocales is false; editables fills it before the first edit.
  TFormatosRegionales enVigor;
};

EstadoHilo& estadoHilo() {
  thread_local EstadoHilo h;
  return h;
}

// Copies the three date fields only, so the number separators of destino survive.
void ponerFechas(TFormatosRegionales& destino, const TFormatosRegionales& origen) {
  destino.separadorFecha = origen.separadorFecha;
  destino.formatoFechaCorto = origen.formatoFechaCorto;
  destino.formatoFechaLargo = origen.formatoFechaLargo;
}

void refrescarLocales(EstadoHilo& h) {
  Locales& l = locales();
  // The usual path ends here without a lock. The acquire pairs with the release in
  // guardarSeparadoresLocales. Before any save both numbers are 0 and the default-built copy
  // already equals the default shared formats.
  if (l.generacion.load(std::memory_order_acquire) == h.generacion) return;
  std::lock_guard<std::mutex> lock(l.cerrojo);
  h.locales = l.formatos;
  // Relaxed is enough because the counter is raised only under this lock, so the number read
  // belongs to the formats just copied.
  h.generacion = l.generacion.load(std::memory_order_relaxed);
  // New locale formats take effect wherever no switch is held.
  if (h.contadorGlobales == 0) h.enLocales = true;
}

// The formats in force become a value of their own before a switch edits
// them.
TFormatosRegionales& editables(EstadoHilo& h) {
  // Only the first edit starts from the locale copy. Later ones find enLocales false and build on
  // enVigor, so nested switches accumulate instead of starting over.
  if (h.enLocales) {
    refrescarLocales(h);
    h.enVigor = h.locales;
    h.enLocales = false;
  }
  return h.enVigor;
}

}  // namespace

void setSeparadoresGlobales() {
  EstadoHilo& h = estadoHilo();
  ++h.contadorGlobales;
  TFormatosRegionales& f = editables(h);
  const TFormatosRegionales& a = TFormatosRegionales::archivo();
  f.separadorMiles = a.separadorMiles;
  f.separadorDecimal = a.separadorDecimal;
  // Keeps day-first dates across nesting: after setSeparadoresGlobales, setFechasDDMMYYYY and a
  // second setSeparadoresGlobales, dates still read dd/MM/yyyy.
  if (h.contadorFechasAntiguas == 0) ponerFechas(f, a);
}

void setSeparadoresLocales() {
  EstadoHilo& h = estadoHilo();
  --h.contadorGlobales;
  // An inner release (2 to 1) changes no format, not even dates set inside it; only the step from
  // 1 to 0 returns the thread to its locale copy.
  if (h.contadorGlobales == 0) {
    h.contadorFechasAntiguas = 0;
    h.enLocales = true;
  }
}

void setFechasDDMMYYYY() {
  EstadoHilo& h = estadoHilo();
  ++h.contadorFechasAntiguas;
  ponerFechas(editables(h), TFormatosRegionales::archivoFechasDDMMYYYY());
}

void guardarSeparadoresLocales(const TFormatosRegionales& locales_) {
  // The adjustments are made on a private copy, so the lock is held only for the final move and
  // the counter.
  TFormatosRegionales g = locales_;
  std::string& f = g.formatoFechaCorto;
  if (f.find("yyyy") == std::string::npos) {
    size_t y = f.find('y');
    // Inserts after the first 'y' until four stand together: "dd/MM/yy" becomes "dd/MM/yyy", then
    // "dd/MM/yyyy". A format with no 'y' is left as it is, and the long format is not widened.
    if (y != std::string::npos)
      while (f.find("yyyy") == std::string::npos) f.insert(y + 1, 1, 'y');
  }
  // A '/' wins over a '-'; with neither in the short format the caller's separator stays.
  if (f.find('/') != std::string::npos)
    g.separadorFecha = '/';
  else if (f.find('-') != std::string::npos)
    g.separadorFecha = '-';
  Locales& l = locales();
  std::lock_guard<std::mutex> lock(l.cerrojo);
  l.formatos = std::move(g);
  // Raised after the formats are stored and with the lock still held, so a thread that sees the
  // new number also gets the new formats.
  l.generacion.fetch_add(1, std::memory_order_release);
}

const TFormatosRegionales& formatosEnVigor() {
  EstadoHilo& h = estadoHilo();
  // Must come before enLocales is read, since a refresh can set it. While a switch is held the
  // refresh updates only the copy, and enVigor stays in force.
  refrescarLocales(h);
  return h.enLocales ? h.locales : h.enVigor;
}

// ---------------------------------------------------------------------------
// Texts and booleans.

std::string_view TrimVista(std::string_view s) {
  // The kept text is [a, b). In an all-blank text a reaches b, the second loop does not run and
  // the result is empty. The unsigned casts keep UTF-8 bytes above 127 from comparing as negative
  // and being trimmed.
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

int32_t getNumeroDeProcesadores() {
  // sysconf gives -1 on failure, which the next line turns into 1.
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : static_cast<int32_t>(n);
}

std::string Trim(std::string_view s) { return std::string(TrimVista(s)); }

std::string minusculasASCII(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = minusculaASCII(c);
  return r;
}

bool igualesSinMayusculasASCII(std::string_view a, std::string_view b) {
  // Settles unequal lengths and lets the loop index b with a's range. Accented letters in UTF-8
  // match only when their bytes are equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (minusculaASCII(a[i]) != minusculaASCII(b[i])) return false;
  return true;
}

int32_t StrToInt(std::string_view s) {
  int32_t v = 0;
  if (!TryStrToInt(s, v)) throw EConvertError("\"" + std::string(s) + "\" no es un número entero válido");
  return v;
}

bool TextToBool(std::string_view s) {
  // Only the first character decides: an empty text, "0", "False" and "f" are false, and any other
  // start is true.
  if (s.empty()) return false;
  char c = s[0];
  return !(c == '0' || c == 'F' || c == 'f');
}

std::string BoolToSiNo(bool b) { return b ? "SI" : "NO"; }

std::string EntrecomillarSiNecesario(const std::string& s) {
  if (s.empty() || s.find_first_of(" \t") != std::string::npos) return "\"" + s + "\"";
  return s;
}

void quitarNoImprimiblesIniciales(std::string& s) {
  // Stops at the first character from 32 to 126, so a leading blank is kept, while UTF-8 bytes at
  // the start, such as a byte order mark, are dropped.
  size_t k = 0;
  while (k < s.size() && (static_cast<unsigned char>(s[k]) < 32 || static_cast<unsigned char>(s[k]) > 126)) ++k;
  s.erase(0, k);
}

void compactarDAOfString(TDAofString& arr) {
  // n never passes the element being read, so compacting in place overwrites nothing unread: {"
  // a", "", "b "} ends as {"a", "b"}.
  size_t n = 0;
  for (auto& e : arr) {
    std::string t = Trim(e);
    if (!t.empty()) arr[n++] = std::move(t);
  }
  arr.resize(n);
}

// ---------------------------------------------------------------------------
// Line and word readers.

std::string NextLineaNoVacia(std::istream& f) {
  std::string linea;
  while (std::getline(f, linea)) {
    std::string t = Trim(linea);
    if (!t.empty()) return t;
  }
  return {};
}

namespace {

std::string_view cortarPalabra(std::string_view& s, std::string_view separadores) {
  // Skips a whole run of separators, so adjacent ones never produce an empty word; an empty result
  // means no words were left.
  size_t a = s.find_first_not_of(separadores);
  if (a == std::string_view::npos) {
    s = {};
    return {};
  }
  size_t b = s.find_first_of(separadores, a);
  std::string_view pal = s.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a);
  // Drops just one separator after the word: "a, b" gives "a" and leaves " b", whose blank the
  // next call skips.
  s = b == std::string_view::npos ? std::string_view() : s.substr(b + 1);
  return pal;
}

// Leaves in s what the view form of a reader left of it: always a tail of s,
// except that NextPalHastaSep also drops trailing blanks.
void dejarResto(std::string& s, std::string_view resto) {
  // An emptied view may hold a null pointer, so no offset can be computed from it.
  if (resto.empty()) {
    s.clear();
    return;
  }
  const size_t desde = static_cast<size_t>(resto.data() - s.data());
  // The tail goes first, because erasing the front would shift the positions.
  s.erase(s.begin() + static_cast<std::ptrdiff_t>(desde + resto.size()), s.end());
  s.erase(0, desde);
}

template <class Lector>
auto conResto(std::string& s, Lector leer) {
  std::string_view v(s);
  auto r = leer(v);
  // Copied before dejarResto edits s, since r points into its characters.
  std::string copia(r);
  dejarResto(s, v);
  return copia;
}

constexpr std::string_view kSeparadores("\t\n\r ,;", 6);
// Without the blank, a word keeps its inner and leading blanks: "a b; c" gives "a b" and then "
// c".
constexpr std::string_view kSeparadoresSinBlanco("\t\n\r,;", 5);

}  // namespace

std::string_view NextPal(std::string_view& s) { return cortarPalabra(s, kSeparadores); }
std::string NextPal(std::string& s) {
  return conResto(s, [](std::string_view& v) { return NextPal(v); });
}

std::string_view NextPalConBlancos(std::string_view& s) { return cortarPalabra(s, kSeparadoresSinBlanco); }
std::string NextPalConBlancos(std::string& s) {
  return conResto(s, [](std::string_view& v) { return NextPalConBlancos(v); });
}

bool NextPalHastaSep(std::string_view& pieza, std::string_view& s, std::string_view sep) {
  // Trailing blanks go at the first cut, so later cuts of the same text
  // find none to trim: the whole text is scanned once.
  s = TrimVista(s);
  // An empty sep counts as not found; find would match it at 0 and the text would never advance.
  size_t p = sep.empty() ? std::string_view::npos : s.find(sep);
  if (p == std::string_view::npos) {
    pieza = s;
    s = s.substr(s.size());
    return false;
  }
  pieza = TrimVista(s.substr(0, p));
  // True means a separator was consumed, even with nothing after it: "a;" gives "a" and true, then
  // an empty piece and false.
  s.remove_prefix(p + sep.size());
  return true;
}

bool NextPalHastaSep(std::string& pieza, std::string& s, std::string_view sep) {
  std::string_view v(s), p;
  const bool r = NextPalHastaSep(p, v, sep);
  pieza.assign(p);  // before s changes: p points into it
  dejarResto(s, v);
  return r;
}

// The word is already consumed when StrToInt throws.
int32_t NextInt(std::string_view& s) { return StrToInt(NextPal(s)); }
int32_t NextInt(std::string& s) { return StrToInt(NextPal(s)); }

std::string_view NextParam(std::string_view& s, std::string_view nombre) {
  std::string_view w = NextPal(s);
  // The label need only contain nombre, so "Potencia:" satisfies "Potencia". On a mismatch the
  // label has already been taken from s.
  if (w.find(nombre) == std::string_view::npos)
    throw std::runtime_error("NextParam( " + std::string(nombre) + " ) Leí: " + std::string(w) +
                             " y s:" + std::string(s));
  return NextPal(s);
}

// Word by word, so that a failure leaves s as the view form leaves its view.
std::string NextParam(std::string& s, const std::string& nombre) {
  std::string w = NextPal(s);
  if (w.find(nombre) == std::string::npos)
    throw std::runtime_error("NextParam( " + nombre + " ) Leí: " + w + " y s:" + s);
  return NextPal(s);
}

int32_t NextParamInt(std::string_view& s, std::string_view nombre) { return StrToInt(NextParam(s, nombre)); }
int32_t NextParamInt(std::string& s, const std::string& nombre) { return StrToInt(NextParam(s, nombre)); }

// ---------------------------------------------------------------------------
// Numbers.

int EstacionOfMes(int mes) {
  switch (mes) {
    case 12:
    case 1:
    case 2:
      return 0;
    case 3:
    case 4:
    case 5:
      return 1;
    case 6:
    case 7:
    case 8:
      return 2;
    case 9:
    case 10:
    case 11:
      return 3;
    default:
      throw std::runtime_error("auxiliares, EstacionOfMes (imes fuera de rango )");
  }
}

NReal interpolar(const TDAofNReal& y, NReal xmin, NReal xmax, NReal x) {
  NReal dx = xmax - xmin;
  // Negated so that a NaN range is rejected along with an inverted or near-zero one.
  if (!(dx > epsilonDeMaquina))
    throw std::runtime_error("ERROR, interpolar rango absurdo, xmin: " + FloatToStr(xmin) +
                             " xmax: " + FloatToStr(xmax));
  if (y.empty()) throw std::runtime_error("ERROR, interpolar sin puntos");
  const size_t n = y.size() - 1;
  // Position in sample steps: with 5 points from 0 to 8, x = 3 gives t = 4 * 3 / 8 = 1.5, halfway
  // between y[1] and y[2].
  NReal t = static_cast<NReal>(n) * (x - xmin) / dx;
  if (!(t > 0)) return y[0];
  // Both ends return before the cast, so k is at most n - 1 and y[k + 1] exists.
  if (t >= static_cast<NReal>(n)) return y[n];
  size_t k = static_cast<size_t>(t);
  NReal f = t - static_cast<NReal>(k);
  return (1 - f) * y[k] + f * y[k + 1];
}

// ---------------------------------------------------------------------------
// Sorts.

namespace {

void comprobarCompania(const TDAofNReal& a, const TDAofNInt& idx, const char* quien) {
  // A longer idx is accepted; its extra elements are not moved.
  if (idx.size() < a.size())
    throw std::runtime_error(std::string(quien) + ": el índice tiene menos elementos que el arreglo");
}

}  // namespace

void QSort_NReal_Creciente(TDAofNReal& a) {
  // The comparison must be strict: the partition scans rely on stopping at elements equal to the
  // pivot.
  detalle::qsort(
      a, [](NReal x, NReal y) { return x < y; }, [&a](size_t i, size_t j) { std::swap(a[i], a[j]); });
}

void QSort_NReal_Decreciente(TDAofNReal& a) {
  detalle::qsort(
      a, [](NReal x, NReal y) { return x > y; }, [&a](size_t i, size_t j) { std::swap(a[i], a[j]); });
}

void QSort_NReal_Creciente_ConIndice(TDAofNReal& a, TDAofNInt& idx) {
  comprobarCompania(a, idx, "QSort_NReal_Creciente_ConIndice");
  detalle::qsort(
      a, [](NReal x, NReal y) { return x < y; },
      [&](size_t i, size_t j) {
        std::swap(a[i], a[j]);
        // Each exchange is repeated in idx, so every entry stays with its value: {3, 1, 2} with
        // {0, 1, 2} ends as {1, 2, 3} with {1, 2, 0}.
        std::swap(idx[i], idx[j]);
      });
}

void QSort_NReal_Decreciente_ConIndice(TDAofNReal& a, TDAofNInt& idx) {
  comprobarCompania(a, idx, "QSort_NReal_Decreciente_ConIndice");
  detalle::qsort(
      a, [](NReal x, NReal y) { return x > y; },
      [&](size_t i, size_t j) {
        std::swap(a[i], a[j]);
        std::swap(idx[i], idx[j]);
      });
}

// ---------------------------------------------------------------------------
// URL texts.

std::string URLEncodeStr(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string r;
  r.reserve(s.size());
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    // '+' and '%' are not in the list, so they are escaped and cannot be confused with an encoded
    // blank or an escape.
    bool copiar = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  std::string_view("!$'()*-.@_").find(ch) != std::string_view::npos;
    if (copiar) {
      r.push_back(ch);
    } else if (c == ' ') {
      r.push_back('+');
    } else {
      r.push_back('%');
      // High half first: '/' is 47, so 47 >> 4 = 2 and 47 & 15 = 15 give "%2F".
      r.push_back(hex[c >> 4]);
      r.push_back(hex[c & 15]);
    }
  }
  return r;
}

namespace {
int valorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::string URLDecodeStr(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (size_t k = 0; k < s.size(); ++k) {
    char c = s[k];
    if (c == '+') {
      r.push_back(' ');
    } else if (c == '%' && k + 1 < s.size() && s[k + 1] == '%') {
      r.push_back('%');
      ++k;
    } else if (c == '%' && k + 2 < s.size()) {
      int h = valorHex(s[k + 1]), l = valorHex(s[k + 2]);
      // "%41" gives 4 * 16 + 1 = 65, 'A'. If either digit is invalid, the three characters become
      // one blank.
      r.push_back(h < 0 || l < 0 ? ' ' : static_cast<char>(h * 16 + l));
      k += 2;
    } else {
      // Includes a "%" too close to the end to carry two digits: kept as is.
      r.push_back(c);
    }
  }
  return r;
}

}  // namespace zelbar
