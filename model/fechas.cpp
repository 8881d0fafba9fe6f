#include "model/fechas.h"

#include <cmath>
#include <limits>

#include "numerics/formatos.h"

namespace zelbar {

namespace {

constexpr int64_t msPorDia = 86400000;
// Day number of 1970-01-01.
constexpr int64_t desplazamientoUnix = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// algorithm).
int64_t diasDesdeCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilDesdeDias(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// A day number split into its date (whole days) and its time of day rounded
// to the millisecond; `fraccion` is the unrounded time, 0 when rounding
// carried into the next day.
struct Partes {
  int64_t dia;
  int64_t ms;
  double fraccion;
};

Partes descomponer(double dt) {
  if (!std::isfinite(dt) || std::fabs(dt) > 1e8) throw EConvertError("Número de día fuera de rango: " + FloatToStr(dt));
  double entero = std::trunc(dt);
  double fraccion = std::fabs(dt - entero);
  Partes p{static_cast<int64_t>(entero), static_cast<int64_t>(std::llround(fraccion * msPorDia)), fraccion};
  if (p.ms >= msPorDia) {
    p.ms -= msPorDia;
    p.dia += 1;
    p.fraccion = 0;
  }
  return p;
}

// A date and a time of day; before day 0 the time counts toward the past.
double combinar(double fecha, double hora) { return fecha < 0 ? fecha - hora : fecha + hora; }

bool digitos(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool leerEntero(std::string_view s, int& v) {
  int32_t x = 0;
  if (!digitos(s) || s.size() > 9 || !TryStrToInt(s, x)) return false;
  v = x;
  return true;
}

bool fechaValida(int y, int m, int d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= diasDelMes(y, m);
}

// Order of day, month and year in a short date format, e.g. "dmy".
std::string ordenDelFormato(const std::string& formato) {
  std::string orden;
  for (char c : formato) {
    char l = minusculaASCII(c);
    if ((l == 'd' || l == 'm' || l == 'y') && orden.find(l) == std::string::npos) orden.push_back(l);
  }
  return orden.size() == 3 ? orden : "ymd";
}

bool leerFecha(std::string_view s, const TFormatosRegionales& f, double& dt) {
  std::string_view piezas[3];
  size_t n = 0;
  while (true) {
    size_t p = s.find(f.separadorFecha);
    if (n == 3) return false;
    piezas[n++] = s.substr(0, p);
    if (p == std::string_view::npos) break;
    s.remove_prefix(p + 1);
  }
  if (n != 3) return false;
  std::string orden = ordenDelFormato(f.formatoFechaCorto);
  int y = 0, m = 0, d = 0;
  for (size_t k = 0; k < 3; ++k) {
    int v = 0;
    if (!leerEntero(piezas[k], v)) return false;
    if (orden[k] == 'y') {
      // A two-digit year is taken in a fixed window, never from the clock.
      if (piezas[k].size() <= 2) v += v < 50 ? 2000 : 1900;
      y = v;
    } else if (orden[k] == 'm') {
      m = v;
    } else {
      d = v;
    }
  }
  if (!fechaValida(y, m, d)) return false;
  dt = EncodeDate(y, m, d);
  return true;
}

bool leerHora(std::string_view s, double& t) {
  int v[3] = {0, 0, 0};
  size_t n = 0;
  while (true) {
    size_t p = s.find(':');
    if (n == 3 || !leerEntero(s.substr(0, p), v[n])) return false;
    ++n;
    if (p == std::string_view::npos) break;
    s.remove_prefix(p + 1);
  }
  if (n < 2 || v[0] > 23 || v[1] > 59 || v[2] > 59) return false;
  t = EncodeTime(v[0], v[1], v[2], 0);
  return true;
}

std::string dos(int v) { return completarIzquierda2(std::to_string(v), '0'); }

[[noreturn]] void fechaInvalida(std::string_view s) {
  throw EConvertError("\"" + std::string(s) + "\" no es una fecha válida");
}

}  // namespace

// ---------------------------------------------------------------------------
// Calendar routines.

bool esAnioBisiesto(int anio) { return (anio % 4 == 0 && anio % 100 != 0) || anio % 400 == 0; }

int diasDelMes(int anio, int mes) {
  static const int dias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mes < 1 || mes > 12) return 0;
  return mes == 2 && esAnioBisiesto(anio) ? 29 : dias[mes - 1];
}

double EncodeDate(int anio, int mes, int dia) {
  if (!fechaValida(anio, mes, dia))
    throw EConvertError("Fecha inválida: año " + std::to_string(anio) + ", mes " + std::to_string(mes) + ", día " +
                        std::to_string(dia));
  return static_cast<double>(diasDesdeCivil(anio, mes, dia) + desplazamientoUnix);
}

double EncodeTime(int hora, int minuto, int segundo, int milisegundo) {
  if (hora < 0 || hora > 23 || minuto < 0 || minuto > 59 || segundo < 0 || segundo > 59 || milisegundo < 0 ||
      milisegundo > 999)
    throw EConvertError("Hora inválida: " + std::to_string(hora) + ":" + std::to_string(minuto) + ":" +
                        std::to_string(segundo) + "." + std::to_string(milisegundo));
  return static_cast<double>(((hora * 60 + minuto) * 60 + segundo) * 1000 + milisegundo) / msPorDia;
}

void DecodeDate(double dt, int& anio, int& mes, int& dia) {
  civilDesdeDias(descomponer(dt).dia - desplazamientoUnix, anio, mes, dia);
}

void DecodeTime(double dt, int& hora, int& minuto, int& segundo, int& milisegundo) {
  int64_t ms = descomponer(dt).ms;
  hora = static_cast<int>(ms / 3600000);
  minuto = static_cast<int>(ms / 60000 % 60);
  segundo = static_cast<int>(ms / 1000 % 60);
  milisegundo = static_cast<int>(ms % 1000);
}

int DayOfWeek(double dt) {
  // Day 1 (31 December 1899) was a Sunday.
  int64_t d = descomponer(dt).dia;
  return static_cast<int>(((d - 1) % 7 + 7) % 7) + 1;
}

// ---------------------------------------------------------------------------
// Texts.

double stringToDateTime(std::string_view s) { return stringToDateTime(s, formatosEnVigor()); }

double stringToDateTime(std::string_view s, const TFormatosRegionales& formatos) {
  std::string t = Trim(s);
  size_t blanco = t.find(' ');
  double fecha = 0, hora = 0;
  if (blanco != std::string::npos) {
    if (!leerFecha(std::string_view(t).substr(0, blanco), formatos, fecha) ||
        !leerHora(Trim(std::string_view(t).substr(blanco + 1)), hora))
      fechaInvalida(s);
    return combinar(fecha, hora);
  }
  if (s.size() < 6) return 0;
  if (!leerFecha(t, formatos, fecha)) fechaInvalida(s);
  return fecha;
}

double isoStringToDateTime(std::string_view s) {
  auto pieza = [s](size_t desde, size_t n) {
    int v = 0;
    if (desde > s.size() || !leerEntero(s.substr(desde, n), v)) fechaInvalida(s);
    return v;
  };
  int y = pieza(0, 4), m = pieza(5, 2), d = pieza(8, 2);
  int h = s.size() >= 13 ? pieza(11, 2) : 0;
  int mi = s.size() >= 16 ? pieza(14, 2) : 0;
  int se = s.size() >= 19 ? pieza(17, 2) : 0;
  if (y == 0) {
    y = 1900;
    if (m == 0) {
      m = 1;
      if (d == 0) d = 1;
    }
  }
  if (!fechaValida(y, m, d) || h > 23 || mi > 59 || se > 59) fechaInvalida(s);
  return combinar(EncodeDate(y, m, d), EncodeTime(h, mi, se, 0));
}

std::string dateTimeToString(double dt) {
  int y, m, d, h, mi, se, ms;
  DecodeDate(dt, y, m, d);
  DecodeTime(dt, h, mi, se, ms);
  std::string r = std::to_string(y) + "-" + dos(m) + "-" + dos(d);
  if (h != 0 || mi != 0) r.append(" ").append(dos(h)).append(":").append(dos(mi));
  return r;
}

std::string dateTimeToStringCompacto(double dt) {
  int y, m, d, h, mi, se, ms;
  DecodeDate(dt, y, m, d);
  DecodeTime(dt, h, mi, se, ms);
  std::string r = std::to_string(y) + dos(m) + dos(d);
  if (h != 0 || mi != 0) r += dos(h) + dos(mi);
  return r;
}

std::string dateTimeToStr(double dt, const TFormatosRegionales& formatos) {
  int y, m, d, h, mi, se, ms;
  DecodeDate(dt, y, m, d);
  DecodeTime(dt, h, mi, se, ms);
  const std::string& f = formatos.formatoFechaCorto;
  std::string r;
  for (size_t k = 0; k < f.size();) {
    char c = f[k];
    char l = minusculaASCII(c);
    size_t n = 1;
    while (k + n < f.size() && (f[k + n] == c)) ++n;
    if (l == 'y') {
      r += n <= 2 ? dos(y % 100) : completarIzquierda(std::to_string(y), 4, '0');
    } else if (l == 'm') {
      r += n == 1 ? std::to_string(m) : dos(m);
    } else if (l == 'd') {
      r += n == 1 ? std::to_string(d) : dos(d);
    } else if (c == '/') {
      r.append(n, formatos.separadorFecha);
    } else {
      r.append(n, c);
    }
    k += n;
  }
  if (h != 0 || mi != 0 || se != 0)
    r.append(" ").append(dos(h)).append(":").append(dos(mi)).append(":").append(dos(se));
  return r;
}

std::string completarIzquierda(const std::string& s, int n, char c) {
  if (static_cast<int>(s.size()) >= n) return s;
  return std::string(static_cast<size_t>(n) - s.size(), c) + s;
}

// ---------------------------------------------------------------------------
// Day types.

bool esTrasladoALunes(int diaFeriado, int dia) {
  int dif = diaFeriado - dia;
  return dif == 1 || dif == 2 || dif == -4 || dif == -3;
}

double fechaDePascua(int anio) {
  int a = anio % 19, b = anio / 100, c = anio % 100, d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
  int h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4;
  int l = (32 + 2 * e + 2 * i - h - k) % 7;
  int m = (a + 11 * h + 22 * l) / 451;
  int s = h + l - 7 * m + 114;
  return EncodeDate(anio, s / 31, s % 31 + 1);
}

namespace {
// Nearest whole number, halves to even, whatever the floating-point mode.
double redondeoPar(double x) {
  double r = std::floor(x + 0.5);
  if (r - x == 0.5 && std::fmod(r, 2.0) != 0) r -= 1;
  return r;
}
}  // namespace

int calcularTipoDeDia(double dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  const int dow = DayOfWeek(dt);
  const bool lunes = dow == 2, sabado = dow == 7;
  if (dow == 1) return 2;
  auto es = [m, d](int mes, int dia) { return m == mes && d == dia; };
  if (es(1, 1) || es(1, 6) || es(5, 1) || es(7, 18) || es(8, 25) || es(12, 25)) return 2;
  if ((es(4, 19) || es(5, 18) || es(10, 12)) && (lunes || sabado || y < 1997)) return 1;
  if ((es(6, 19) || es(11, 2)) && (lunes || sabado || y < 1997 || y > 2001)) return 1;
  if (lunes && y >= 1997) {
    if ((m == 4 && esTrasladoALunes(19, d)) || (m == 5 && esTrasladoALunes(18, d)) ||
        (m == 10 && esTrasladoALunes(12, d)))
      return 1;
    if (y <= 2001 && ((m == 6 && esTrasladoALunes(19, d)) || (m == 11 && esTrasladoALunes(2, d)))) return 1;
  }
  double n = redondeoPar(fechaDePascua(y) - dt);
  if (n >= 0 && n <= 2) return 2;
  if ((n >= 3 && n <= 6) || n == 47 || n == 48) return 1;
  if (sabado) return 1;
  return 0;
}

// ---------------------------------------------------------------------------
// TFecha.

TFecha TFecha::CreateDesdeString(std::string_view s) { return CreateDesdeString(s, formatosEnVigor()); }

TFecha TFecha::CreateDesdeString(std::string_view s, const TFormatosRegionales& formatos) {
  if (s.empty() || s == "0") return TFecha(0.0);
  try {
    return TFecha(stringToDateTime(s, formatos));
  } catch (const EConvertError&) {
    TFormatosRegionales f = formatos;
    f.separadorFecha = f.separadorFecha == '-' ? '/' : f.separadorFecha == '/' ? '-' : f.separadorFecha;
    return TFecha(stringToDateTime(s, f));
  }
}

std::unique_ptr<TFecha> TFecha::CreateClone(const TFecha* f) { return f ? std::make_unique<TFecha>(f->dt) : nullptr; }

TFecha TFecha::CreateDesdeFechaMasHoras(const TFecha& f, double horas) { return TFecha(f.dt + horas * (1.0 / 24.0)); }

TFecha TFecha::CreateDesdeFechaMasDias(const TFecha& f, double dias) { return TFecha(f.dt + dias); }

TFecha TFecha::CreateDesdeAnioMesDia(int anio, int mes, int dia) { return TFecha(EncodeDate(anio, mes, dia)); }

void TFecha::addHoras(int32_t h) {
  volatile float producto = static_cast<float>(h) * static_cast<float>(1.0 / 24.0);
  dt += static_cast<double>(producto);
}

namespace {
double moverMeses(double dt, int64_t meses) {
  Partes p = descomponer(dt);
  int y, m, d;
  civilDesdeDias(p.dia - desplazamientoUnix, y, m, d);
  int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + meses;
  int64_t ny = total >= 0 ? total / 12 : (total - 11) / 12;
  int nm = static_cast<int>(total - ny * 12) + 1;
  if (ny < 1 || ny > 9999) throw EConvertError("Fecha fuera de rango al sumar meses: " + dateTimeToString(dt));
  int iy = static_cast<int>(ny);
  int nd = std::min(d, diasDelMes(iy, nm));
  return combinar(EncodeDate(iy, nm, nd), p.fraccion);
}
}  // namespace

void TFecha::addMeses(int32_t n) { dt = moverMeses(dt, n); }

void TFecha::addAnios(int32_t n) { dt = moverMeses(dt, static_cast<int64_t>(n) * 12); }

void TFecha::asignarStr(std::string_view s) { asignarStr(s, formatosEnVigor()); }

void TFecha::asignarStr(std::string_view s, const TFormatosRegionales& formatos) {
  if (s == "0" || s == "Auto" || s == "auto" || s == "AUTO") {
    dt = 0;
    return;
  }
  dt = CreateDesdeString(s, formatos).dt;
}

int TFecha::comparar(const TFecha& otra) const {
  double m = std::trunc((dt - otra.dt) * 1440.0);
  return m > 0 ? 1 : (m < 0 ? -1 : 0);
}

int32_t TFecha::horasHasta(const TFecha& otra) const {
  long double h = std::trunc((static_cast<long double>(otra.dt) - static_cast<long double>(dt)) * 24.0L + 0.1L);
  if (std::isnan(h)) return 0;
  if (h > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (h < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(h);
}

int TFecha::anio() const {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return y;
}

int TFecha::mes() const {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return m;
}

bool TFecha::esBisiesto() const { return esAnioBisiesto(anio()); }

double TFecha::diasDesdeInicioDelAnio() const { return dt - EncodeDate(anio(), 1, 1); }

int TFecha::diaDelAnio() const { return static_cast<int>(std::trunc(diasDesdeInicioDelAnio())) + 1; }

int TFecha::horaDelAnio() const { return static_cast<int>(std::trunc(diasDesdeInicioDelAnio() * 24.0 + 0.1)); }

int TFecha::horaDelDia() const {
  // NaN or infinity has no time of day; converting it to int is undefined.
  if (!std::isfinite(dt)) throw EConvertError("Número de día fuera de rango: " + FloatToStr(dt));
  double fr = std::fabs(dt - std::trunc(dt));
  return static_cast<int>(std::trunc(fr * 24.0 + 1.0 / 172800.0)) % 24;
}

int TFecha::semanaDelAnio() const {
  const double L = esBisiesto() ? 366.0 / 52.0 : 365.0 / 52.0;
  return static_cast<int>(std::trunc(diasDesdeInicioDelAnio() / L)) + 1;
}

std::string TFecha::AsStr() const { return dateTimeToStr(dt, formatosEnVigor()); }

}  // namespace zelbar
