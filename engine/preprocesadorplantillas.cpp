/*
 * Expands the macros of template lines and finds text positions counted in UTF-16 units. A line is
 * worked from its right end: inicioDeMacro gives the next macro, its body is looked up in the
 * variable list or handed to the expression evaluator, and the result is spliced in before the
 * search moves left. Variable values pass through the same expansion when they are added, so the
 * order of adding matters. The position functions share caracterEn, which turns byte steps into
 * unit steps.
 */
#include "engine/preprocesadorplantillas.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "model/auxiliares.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/mathparser.h"

namespace zelbar {

namespace {

struct TCaracter {
  size_t bytes;
  int unidades;  // UTF-16 code units
};

// The character that starts at byte i: a valid UTF-8 sequence (no overlong
// forms, surrogates or values beyond U+10FFFF), or the lone byte.
TCaracter caracterEn(std::string_view s, size_t i) {
  const auto b = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return {1, 1};
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  // Lead bytes outside these three ranges, such as a stray 0x80 or the overlong 0xC0, leave n at 0
  // and count as one lone byte.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // After 0xE0 a second byte under 0xA0 would be overlong; after 0xED one over 0x9F would give a
    // surrogate (ED A0 80 would be U+D800).
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  }
  // The length test comes before b(i + 1), so a sequence cut short by the end of the text is not
  // read past it.
  if (n == 0 || i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi) return {1, 1};
  for (size_t k = 2; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return {1, 1};
  return {n, n == 4 ? 2 : 1};
}

// The first characters from byte i that fit in n code units (a character
// that would be cut in two is left out).
std::string primerasUnidades(std::string_view s, size_t i, int n) {
  size_t fin = i;
  for (int u = 0; fin < s.size();) {
    const TCaracter c = caracterEn(s, fin);
    if (u + c.unidades > n) break;
    u += c.unidades;
    fin += c.bytes;
  }
  return std::string(s.substr(i, fin - i));
}

// The byte of the rightmost "{$" whose "$" lies before byte hasta and that a
// further "$" does not follow within that range; npos when none. "{" and
// "$" never occur inside a multi-byte UTF-8 character, so bytes suffice.
size_t inicioDeMacro(std::string_view s, size_t hasta) {
  // The first i tried is hasta - 2, which keeps s[i + 1] inside the range.
  for (size_t i = hasta < 2 ? 0 : hasta - 1; i-- > 0;)
    if (s[i] == '{' && s[i + 1] == '$' && !(i + 2 < hasta && s[i + 2] == '$')) return i;
  return std::string_view::npos;
}

std::string reemplazoNumerico(std::string_view macro, std::string_view cuerpo) {
  if (cuerpo.size() < 2) throw EDatosErroneos("{$#} no es una secuenca válida");
  // Clearing bit 0x20 gives the upper-case letter, so "#f" and "#i" work too.
  const char letra = cuerpo[1] & ~0x20;
  if (letra != 'F' && letra != 'I') throw EDatosErroneos(std::string(macro) + " no es una secuenca válida");
  const double v = EvaluarExpresionReal(std::string(cuerpo.substr(2)));
  if (!std::isfinite(v)) throw EDatosErroneos(std::string(macro) + ": el valor no es un número finito");
  if (letra == 'F') return FloatToStr(v);
  // 2.5 gives 3 and -2.5 gives -2. The range test must precede the cast, which is undefined for a
  // double that int64_t cannot hold.
  const double r = std::trunc(v + 0.5);
  // Both bounds are -2^63 and 2^63, exact as doubles.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
    throw EDatosErroneos(std::string(macro) + ": el valor " + FloatToStr(v) + " no cabe en un entero de 64 bits");
  return std::to_string(static_cast<int64_t>(r));
}

}  // namespace

void TListaDeVariablesPP::Agregar(const std::string& nombre, const std::string& valor) {
  AgregarExpandida(std::make_unique<TVariablePP>(nombre, valor));
}

void TListaDeVariablesPP::AgregarExpandida(std::unique_ptr<TVariablePP> variable) {
  // If the expansion raises, the list stays as it was.
  variable->valor = preprocesarLinea(variable->valor, *this);
  items_.push_back(std::move(variable));
}

const TVariablePP* TListaDeVariablesPP::Buscar(std::string_view nombre) const {
  for (const auto& v : items_)
    if (v->nombre == nombre) return v.get();
  return nullptr;
}

std::string preprocesarLinea(const std::string& linea, const TListaDeVariablesPP& variables) {
  std::string s = linea;
  size_t h = inicioDeMacro(s, s.size());
  while (h != std::string::npos) {
    const size_t m = s.find('}', h);
    if (m == std::string::npos)
      throw EDatosErroneos("Atención no encontré cierre } sustituyendo: " + primerasUnidades(s, h, 8));
    // These views look into s, so the replacement is built as a separate string before s.replace
    // changes the text under them.
    const std::string_view macro = std::string_view(s).substr(h, m - h + 1);
    const std::string_view cuerpo = TrimVista(macro.substr(2, macro.size() - 3));
    std::string reemplazo;
    if (cuerpo.empty() || cuerpo[0] != '#') {
      const TVariablePP* v = variables.Buscar(cuerpo);
      if (!v) throw EDatosErroneos("No encontré definición para la variable: " + std::string(cuerpo));
      reemplazo = v->valor;
    } else {
      reemplazo = reemplazoNumerico(macro, cuerpo);
    }
    s.replace(h, m - h + 1, reemplazo);
    // Only the text before h is searched, so a "$" that opens the replacement cannot pair with a
    // "{" at h - 1.
    h = inicioDeMacro(s, h);
  }
  return s;
}

void preprocesarArchivo(const std::string& entrada, const std::string& salida, const TListaDeVariablesPP& variables) {
  std::error_code ec;
  std::ifstream in;
  // The input is opened before the output is truncated, so a missing input leaves an existing
  // output untouched.
  if (!std::filesystem::is_directory(entrada, ec)) in.open(entrada, std::ios::binary);
  if (!in.is_open()) throw EErrorDeLectura("No encuentro el archivo: " + entrada, entrada);
  std::ofstream out(salida, std::ios::binary | std::ios::trunc);
  if (!out.is_open())
    throw std::runtime_error("preprocesarArchivo: no se puede crear el archivo " + salida + ": " +
                             std::error_code(errno, std::generic_category()).message());
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out << preprocesarLinea(l, variables) << '\n';
  }
  if (in.bad()) throw EErrorDeLectura("preprocesarArchivo: error al leer el archivo " + entrada, entrada);
  // Closing flushes the buffer, so the test after it also sees a write that fails this late.
  out.close();
  if (out.fail()) throw std::runtime_error("preprocesarArchivo: error al escribir el archivo " + salida);
}

int64_t posDesde(std::string_view patron, std::string_view texto, int64_t p) {
  if (patron.empty()) return 0;
  if (p < 1) p = 1;
  size_t b = 0;
  int64_t u = 1;  // the position of the character at byte b
  for (size_t f = texto.find(patron); f != std::string_view::npos; f = texto.find(patron, f + 1)) {
    while (b < f) {
      const TCaracter c = caracterEn(texto, b);
      b += c.bytes;
      u += c.unidades;
    }
    // b passes f when the match begins inside a character; such a match is skipped. In "año" the
    // "o" is at byte 3 but position 3 counted from 1.
    if (b == f && u >= p) return u;
  }
  return 0;
}

int64_t posUltimaDesde(std::string_view patron, std::string_view texto, int64_t p) {
  if (patron.empty()) return 0;
  int64_t r = 0, u = 1;
  for (size_t b = 0; b < texto.size();) {
    const TCaracter c = caracterEn(texto, b);
    if (texto.compare(b, patron.size(), patron) == 0) {
      int64_t fin = u - 1;  // the position of the occurrence's last unit
      for (size_t k = b; k < b + patron.size();) {
        const TCaracter ck = caracterEn(texto, k);
        k += ck.bytes;
        fin += ck.unidades;
      }
      // Later occurrences end later still, so the search can stop: "an" in "banana" with p = 4
      // gives 2, since the one at 4 ends at 5.
      if (p >= 1 && fin > p) break;
      r = u;
    }
    b += c.bytes;
    u += c.unidades;
  }
  return r;
}

}  // namespace zelbar
