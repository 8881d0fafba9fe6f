#include "model/auxiliares.h"

#include <mutex>

#include "numerics/formatos.h"

namespace zelbar {

// ---------------------------------------------------------------------------
// Format switch.

namespace {

const TFormatosRegionales& formatosArchivo() {
  static const TFormatosRegionales f{' ', '.', '-', "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss"};
  return f;
}

struct EstadoFormatos {
  std::mutex cerrojo;
  int contadorGlobales = 0;
  int contadorFechasAntiguas = 0;
  TFormatosRegionales locales;  // restored by the outermost release
  TFormatosRegionales enVigor;  // process-wide formats in force
};

EstadoFormatos& estado() {
  static EstadoFormatos e;
  return e;
}

// The calling thread's share of the switch: its own nesting and its own
// day-first mode.
thread_local int contadorGlobalesHilo = 0;
thread_local int contadorFechasAntiguasHilo = 0;

}  // namespace

void setSeparadoresGlobales() {
  EstadoFormatos& e = estado();
  std::lock_guard<std::mutex> lock(e.cerrojo);
  ++e.contadorGlobales;
  ++contadorGlobalesHilo;
  e.enVigor.separadorMiles = ' ';
  e.enVigor.separadorDecimal = '.';
  // The day-first mode never touches the shared formats, so the date part is
  // always switched here.
  const TFormatosRegionales& a = formatosArchivo();
  e.enVigor.separadorFecha = a.separadorFecha;
  e.enVigor.formatoFechaCorto = a.formatoFechaCorto;
  e.enVigor.formatoFechaLargo = a.formatoFechaLargo;
}

void setSeparadoresLocales() {
  EstadoFormatos& e = estado();
  std::lock_guard<std::mutex> lock(e.cerrojo);
  --e.contadorGlobales;
  --contadorGlobalesHilo;
  if (contadorGlobalesHilo == 0) contadorFechasAntiguasHilo = 0;
  if (e.contadorGlobales == 0) {
    e.contadorFechasAntiguas = 0;
    contadorFechasAntiguasHilo = 0;
    e.enVigor = e.locales;
  }
}

void setFechasDDMMYYYY() {
  EstadoFormatos& e = estado();
  std::lock_guard<std::mutex> lock(e.cerrojo);
  ++e.contadorFechasAntiguas;
  ++contadorFechasAntiguasHilo;
}

void guardarSeparadoresLocales(const TFormatosRegionales& locales) {
  TFormatosRegionales g = locales;
  std::string& f = g.formatoFechaCorto;
  if (f.find("yyyy") == std::string::npos) {
    size_t y = f.find('y');
    if (y != std::string::npos)
      while (f.find("yyyy") == std::string::npos) f.insert(y + 1, 1, 'y');
  }
  if (f.find('/') != std::string::npos)
    g.separadorFecha = '/';
  else if (f.find('-') != std::string::npos)
    g.separadorFecha = '-';
  EstadoFormatos& e = estado();
  std::lock_guard<std::mutex> lock(e.cerrojo);
  e.locales = g;
  if (e.contadorGlobales == 0) e.enVigor = g;
}

TFormatosRegionales formatosEnVigor() {
  EstadoFormatos& e = estado();
  TFormatosRegionales r;
  {
    std::lock_guard<std::mutex> lock(e.cerrojo);
    r = e.enVigor;
  }
  if (contadorFechasAntiguasHilo > 0) {
    r.separadorFecha = '/';
    r.formatoFechaCorto = "dd/MM/yyyy";
    r.formatoFechaLargo = "dd/MM/yyyy HH:mm:ss";
  }
  return r;
}

// ---------------------------------------------------------------------------
// Texts and booleans.

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return std::string(s.substr(a, b - a));
}

int32_t StrToInt(std::string_view s) {
  int32_t v = 0;
  if (!TryStrToInt(s, v)) throw EConvertError("\"" + std::string(s) + "\" no es un número entero válido");
  return v;
}

bool TextToBool(std::string_view s) {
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
  size_t k = 0;
  while (k < s.size() && (static_cast<unsigned char>(s[k]) < 32 || static_cast<unsigned char>(s[k]) > 126)) ++k;
  s.erase(0, k);
}

void compactarDAOfString(TDAofString& arr) {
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

std::string cortarPalabra(std::string& s, std::string_view separadores) {
  size_t a = s.find_first_not_of(separadores);
  if (a == std::string::npos) {
    s.clear();
    return {};
  }
  size_t b = s.find_first_of(separadores, a);
  std::string pal = s.substr(a, b == std::string::npos ? std::string::npos : b - a);
  if (b == std::string::npos)
    s.clear();
  else
    s.erase(0, b + 1);
  return pal;
}

}  // namespace

std::string NextPal(std::string& s) { return cortarPalabra(s, std::string_view("\t\n\r ,;", 6)); }

std::string NextPalConBlancos(std::string& s) { return cortarPalabra(s, std::string_view("\t\n\r,;", 5)); }

bool NextPalHastaSep(std::string& pieza, std::string& s, std::string_view sep) {
  s = Trim(s);
  size_t p = sep.empty() ? std::string::npos : s.find(sep);
  if (p == std::string::npos) {
    pieza = std::move(s);
    s.clear();
    return false;
  }
  pieza = Trim(std::string_view(s).substr(0, p));
  s.erase(0, p + sep.size());
  return true;
}

int32_t NextInt(std::string& s) { return StrToInt(NextPal(s)); }

std::string NextParam(std::string& s, const std::string& nombre) {
  std::string w = NextPal(s);
  if (w.find(nombre) == std::string::npos)
    throw std::runtime_error("NextParam( " + nombre + " ) Leí: " + w + " y s:" + s);
  return NextPal(s);
}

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
  if (!(dx > epsilonDeMaquina))
    throw std::runtime_error("ERROR, interpolar rango absurdo, xmin: " + FloatToStr(xmin) +
                             " xmax: " + FloatToStr(xmax));
  if (y.empty()) throw std::runtime_error("ERROR, interpolar sin puntos");
  const size_t n = y.size() - 1;
  NReal t = static_cast<NReal>(n) * (x - xmin) / dx;
  if (!(t > 0)) return y[0];
  if (t >= static_cast<NReal>(n)) return y[n];
  size_t k = static_cast<size_t>(t);
  NReal f = t - static_cast<NReal>(k);
  return (1 - f) * y[k] + f * y[k + 1];
}

// ---------------------------------------------------------------------------
// Sorts.

namespace {

void comprobarCompania(const TDAofNReal& a, const TDAofNInt& idx, const char* quien) {
  if (idx.size() < a.size())
    throw std::runtime_error(std::string(quien) + ": el índice tiene menos elementos que el arreglo");
}

}  // namespace

void QSort_NReal_Creciente(TDAofNReal& a) {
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
    bool copiar = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  std::string_view("!$'()*-.@_").find(ch) != std::string_view::npos;
    if (copiar) {
      r.push_back(ch);
    } else if (c == ' ') {
      r.push_back('+');
    } else {
      r.push_back('%');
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
