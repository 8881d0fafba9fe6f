/*
 * Builds a CEGH model from its text file or from a binary cache beside it, and shares loaded
 * models by file name. The constructor takes the cache when it is newer than the text; otherwise
 * it parses the text, serialises the result and decodes those bytes, so both routes end in
 * LeerDesdeBinario. Both readers fill the deformers, filters and reducer, then call
 * prepararReductor, which derives the expander and the noise matrices from the stationary
 * covariance. TModelosCargados counts references under a mutex and ties its list to one thread
 * while it holds models, so each load needs a matching release.
 */
#include "sources/modelocegh.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "model/archivosdecorrida.h"
#include "model/auxiliares.h"
#include "model/fechas.h"
#include "model/mensajes.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

// A cache older than this (local time) predates the layout with the
// version field and is never trusted.
constexpr int kAnioCacheMinimo = 2013, kMesCacheMinimo = 10, kDiaCacheMinimo = 14;
// serializar writes this after the -1 marker, and it is the highest version LeerDesdeBinario
// accepts. A change of byte layout needs a new number, or the reader could not tell the two
// layouts apart.
constexpr int32_t kVersionCache = 4;
// A deformer's range is spread over this many steps around its centre, so codes run from -32500 to
// 32500 and fit in an int16.
constexpr NReal kCodigosPorRango = 65000.0;
// Below this a scale is replaced by 1, which keeps codigo from dividing by zero when all samples
// of a deformer are equal.
constexpr NReal kEscalaMinima = 1e-12;

std::string entreComillas(const std::string& s) { return "\"" + s + "\""; }

// ---------------------------------------------------------------------------
// File times.

bool tiempoDeModificacion(const std::string& archivo, timespec& t) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts; a directory or a device does
  // not. On failure t keeps its value.
  if (::stat(archivo.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  t = st.st_mtim;
  return true;
}

bool posterior(const timespec& a, const timespec& b) {
  // Strictly later: equal times give false, so a cache stamped at the same instant as its model is
  // not used and the text is read again.
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

timespec fechaMinimaCache() {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, hence both subtractions; tm_isdst = -1
  // leaves daylight saving for mktime to settle.
  tm.tm_year = kAnioCacheMinimo - 1900;
  tm.tm_mon = kMesCacheMinimo - 1;
  tm.tm_mday = kDiaCacheMinimo;
  tm.tm_isdst = -1;
  timespec t{};
  t.tv_sec = std::mktime(&tm);
  return t;
}

bool leerTodo(const std::string& archivo, std::string& contenido) {
  std::ifstream f(archivo, std::ios::binary);
  if (!f) return false;
  contenido.assign(std::istreambuf_iterator<char>(f), {});
  return !f.bad();
}

// ---------------------------------------------------------------------------
// Text model reader: lines of the whole text, with the file and line in
// every message.

class TLectorTexto {
 public:
  // Only references are kept, and the views handed out point into the text, so both strings must
  // outlive the reader and whatever it returns.
  TLectorTexto(const std::string& texto, const std::string& archivo) : texto_(texto), archivo_(archivo) {}

  bool fin() const { return pos_ >= texto_.size(); }
  int32_t nLinea() const { return nLinea_; }
  size_t restante() const { return texto_.size() - pos_; }

  // The next line without its line break; empty at the end of the text.
  std::string_view linea() {
    if (fin()) return {};
    const size_t f = texto_.find('\n', pos_);
    const size_t e = f == std::string::npos ? texto_.size() : f;
    std::string_view l(texto_.data() + pos_, e - pos_);
    // Moves past the line break, or to the very end when the last line has none, so that fin()
    // becomes true and loops over lines stop.
    pos_ = f == std::string::npos ? texto_.size() : f + 1;
    ++nLinea_;
    // Drops the carriage return of files with CRLF line ends, which would otherwise stick to the
    // last word.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return l;
  }
  // The next line that is not blank, trimmed; empty at the end.
  std::string_view lineaNoVacia() {
    while (!fin()) {
      std::string_view l = TrimVista(linea());
      if (!l.empty()) return l;
    }
    return {};
  }
  // A line whose second word is an integer.
  int32_t enteroRotulado(const char* que) {
    std::string_view l = lineaExigida(que);
    // The label is consumed without being compared with que; the position in the file alone
    // decides which value is read.
    palabra(l, que);
    return entero(l, que);
  }
  std::string_view lineaExigida(const char* que) {
    // Only the end of the text fails here. A blank line is returned as it is, and the caller's
    // first palabra then reports what was expected.
    if (fin()) fallar(std::string("el archivo termina antes de ") + que);
    return linea();
  }

  std::string_view palabra(std::string_view& s, const std::string& que) const {
    // NextPal advances s past the word, so successive calls on the same view walk along the line.
    std::string_view w = NextPal(s);
    if (w.empty()) fallar("falta " + que);
    return w;
  }
  int32_t entero(std::string_view& s, const std::string& que) const {
    std::string_view w = palabra(s, que);
    try {
      return StrToInt(w);
    } catch (const EConvertError& e) {
      fallar(que + ": " + e.what());
    }
  }
  NReal numero(std::string_view& s, const std::string& que) const {
    std::string_view w = palabra(s, que);
    double x = 0.0;
    if (!TryStrToFloat(w, x)) {
      // Not a plain number: an arithmetic text, as the number readers take.
      try {
        x = StrToNRealConEvaluador(std::string(w));
      } catch (const std::exception& e) {
        fallar(que + ": " + e.what());
      }
    }
    // Placed after both conversions, so that a NaN or an infinity is refused whether it came from
    // a plain number or from the evaluator.
    if (!std::isfinite(x)) fallar(que + " no es un número finito: " + std::string(w));
    return x;
  }
  // n numbers of a line into v[1..n].
  void numeros(std::string_view& s, TVectR& v, int32_t n, const std::string& que) const {
    // pv is used from index 1, and v must already hold n elements. Words after the n-th are left
    // in s unread.
    for (int32_t k = 1; k <= n; ++k) v.pv[k] = numero(s, que);
  }
  // A count whose items need at least bytesPorItem bytes each in what is
  // left of the text; the last item may go without its separator. A single
  // item larger than the whole rest is refused too: it is what a huge count
  // per item looks like.
  void exigirCabe(int64_t n, int64_t bytesPorItem, const std::string& que) const {
    // Called before allocating, so a corrupt count fails with a message instead of a huge
    // allocation. Dividing avoids the overflow a product could have. For "1 2 3 4 5", 9 bytes are
    // left and (9 + 1) / 2 = 5 items of 2 bytes fit; 6 would be refused.
    if (n > 0 && n > (static_cast<int64_t>(restante()) + 1) / bytesPorItem)
      fallar(que + " = " + std::to_string(n) + " no cabe en lo que queda del archivo");
  }

  [[noreturn]] void fallar(const std::string& motivo) const {
    // nLinea_ counts the lines consumed, so the message names the line last read, which is the one
    // being parsed.
    throw EErrorDeLectura(
        "TModeloCEGH.LeerDesdeTexto: " + archivo_ + ", línea " + std::to_string(nLinea_) + ": " + motivo, archivo_,
        nLinea_);
  }

 private:
  const std::string& texto_;
  const std::string& archivo_;
  size_t pos_ = 0;
  int32_t nLinea_ = 0;
};

// ---------------------------------------------------------------------------
// Cache bytes: little-endian int32 / int16, IEEE doubles, strings as an int32
// byte count and the bytes.

class TEscritorBinario {
 public:
  void int32(int32_t v) { bytes(static_cast<uint32_t>(v), 4); }
  void int16(int16_t v) { bytes(static_cast<uint16_t>(v), 2); }
  void real(double v) {
    uint64_t u;
    // Copies the bit pattern, so a double comes back from TLectorBinario exactly equal.
    std::memcpy(&u, &v, sizeof u);
    bytes(u, 8);
  }
  void texto(const std::string& s) {
    int32(static_cast<int32_t>(s.size()));
    out += s;
  }
  void fila(const TVectR& v) {
    for (int32_t k = 1; k <= v.n; ++k) real(v.pv[k]);
  }
  std::string out;

 private:
  void bytes(uint64_t u, int n) {
    // Lowest byte first by shifting, whatever the byte order of the machine. The int32 258 is
    // written as 02 01 00 00, and -1 as four ff bytes, the marker esReemplazableComoCache looks
    // for.
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
  }
};

// Reads what TEscritorBinario wrote, in the same order. It checks what is left before each read,
// and keeps references to the data and the origin name, which must outlive it.
class TLectorBinario {
 public:
  TLectorBinario(const std::string& datos, const std::string& origen) : d_(datos), origen_(origen) {}

  int32_t int32() { return static_cast<int32_t>(static_cast<uint32_t>(bytes(4))); }
  int16_t int16() { return static_cast<int16_t>(static_cast<uint16_t>(bytes(2))); }
  double real() {
    const uint64_t u = bytes(8);
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
  }
  double realFinito(const char* que) {
    const double v = real();
    if (!std::isfinite(v)) fallar(std::string(que) + " no es un número finito");
    return v;
  }
  std::string texto(const char* que) {
    const int32_t n = int32();
    exigirCabe(n, 1, que);
    // exigirCabe lets negative counts through, so they are caught here, before the conversion to
    // size_t turns them into an enormous length.
    if (n < 0) fallar(std::string("longitud negativa de ") + que);
    std::string s = d_.substr(pos_, static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return s;
  }
  void fila(TVectR& v, const char* que) {
    exigirCabe(v.n, 8, que);
    for (int32_t k = 1; k <= v.n; ++k) v.pv[k] = realFinito(que);
  }
  // A count in [minimo, maximo] whose items take at least bytesPorItem bytes.
  int32_t cuenta(const char* que, int32_t minimo, int64_t bytesPorItem) {
    const int32_t n = int32();
    // The lower bound is tested on its own because exigirCabe ignores zero and negative counts.
    if (n < minimo) fallar(std::string(que) + " = " + std::to_string(n) + " fuera de rango");
    exigirCabe(n, bytesPorItem, que);
    return n;
  }
  void exigirCabe(int64_t n, int64_t bytesPorItem, const std::string& que) const {
    // No extra byte is granted as in the text reader: binary items have a fixed size and no
    // separator to omit.
    if (n > 0 && n > static_cast<int64_t>(restante()) / bytesPorItem)
      fallar(que + " = " + std::to_string(n) + " no cabe en lo que queda del archivo");
  }
  size_t restante() const { return d_.size() - pos_; }
  bool fin() const { return pos_ == d_.size(); }
  [[noreturn]] void fallar(const std::string& motivo) const {
    throw EErrorDeLectura("TModeloCEGH.LeerDesdeBinario: " + origen_ + ", byte " + std::to_string(pos_) + ": " + motivo,
                          origen_);
  }

 private:
  uint64_t bytes(int n) {
    if (restante() < static_cast<size_t>(n)) fallar("el archivo termina antes de lo esperado");
    uint64_t u = 0;
    // The step through unsigned char matters: a byte such as 0xff held in a signed char would be
    // sign-extended and set all the higher bits of u.
    for (int i = 0; i < n; ++i) u |= static_cast<uint64_t>(static_cast<unsigned char>(d_[pos_ + i])) << (8 * i);
    pos_ += static_cast<size_t>(n);
    return u;
  }
  const std::string& d_;
  const std::string& origen_;
  size_t pos_ = 0;
};

// Deformer coding of the cache.
struct TCodificacion {
  NReal escala = 1.0;
  NReal centro = 0.0;
};

TCodificacion codificacion(const TVectR& muestras) {
  int32_t kMin, kMax;
  NReal vMin, vMax;
  muestras.minMax(kMin, kMax, vMin, vMax);
  TCodificacion c;
  // For samples from 0 to 130 the scale is 130 / 65000 = 0.002 and the centre 65, so the extremes
  // get codes -32500 and 32500 and rounding moves a sample by at most about 0.001.
  c.escala = (vMax - vMin) / kCodigosPorRango;
  // Equal samples give scale 0. With 1 instead, their codes are all 0 and decoding returns the
  // centre, which is the sample itself.
  if (std::fabs(c.escala) < kEscalaMinima) c.escala = 1.0;
  c.centro = (vMax + vMin) * 0.5;
  return c;
}

int16_t codigo(NReal v, const TCodificacion& c) {
  // Adding 0.5 before floor rounds to the nearest code, for negative values too. The scale must be
  // finite and not zero, as codificacion and the check in serializar ensure.
  return static_cast<int16_t>(std::floor((v - c.centro) * (1.0 / c.escala) + 0.5));
}

void verificarDimensiones(const TMatR& m, int32_t nf, int32_t nc, const std::string& que) {
  if (m.nf != nf || m.nc != nc)
    throw std::runtime_error("TModeloCEGH: " + que + " tiene " + std::to_string(m.nf) + "×" + std::to_string(m.nc) +
                             " elementos; se esperaban " + std::to_string(nf) + "×" + std::to_string(nc));
}

}  // namespace

// ---------------------------------------------------------------------------

std::string nombreArchivoCacheCEGH(const std::string& nombreArchivo) {
  const size_t barra = nombreArchivo.find_last_of('/');
  // The name starts after the last slash, so that a dot in a directory is not taken for an
  // extension: "datos.v1/m" becomes "datos.v1/m.bin".
  const size_t inicio = barra == std::string::npos ? 0 : barra + 1;
  const size_t punto = nombreArchivo.find_last_of('.');
  // A dot that begins the file name (a hidden file) is not an extension.
  if (punto == std::string::npos || punto <= inicio) return nombreArchivo + ".bin";
  // Keeps the dot and replaces what follows it: "datos/m.txt" becomes "datos/m.bin".
  return nombreArchivo.substr(0, punto + 1) + "bin";
}

// ---------------------------------------------------------------------------
// Noise matrices.

std::unique_ptr<TMatR> covarianzaEstacionaria(const TMatR& A, const TMatR& B) {
  const int32_t n = A.nf;
  // The equation needs a square A. Filters of higher order have more columns than rows, so they
  // get a null result here, which callers take as "no covariance" and not as an error.
  if (A.nc != n || B.nf != n) return nullptr;
  // Solves S = A S A' + B B' for S. Stacked in columns it is the linear system (I - A⊗A) vec(S) =
  // vec(B B'), with n² unknowns; the loop turns A⊗A into I - A⊗A in place. For n = 1, A = 0.5 and
  // B = 1, K is 0.75 and S is 1.3333.
  auto K = TMatR::productoKronecker(A, A);
  for (int32_t i = 1; i <= K->nf; ++i) {
    TVectR& f = K->getFila(i);
    for (int32_t j = 1; j <= K->nc; ++j) f.pv[j] = -f.pv[j];
    f.pv[i] += 1.0;
  }
  TMatR Q(n, n);
  // Element (i, j) of B B' is the product of rows i and j of B, over their full length, including
  // elements above the diagonal.
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) Q.setElem(i, j, B.getFila(i).productoEscalar(B.getFila(j)));
  auto q = Q.apilarColumnas();
  // resolverGauss works on a matrix of right-hand sides and leaves the solution in it, so the
  // stacked vector is copied into a single column and copied back afterwards.
  TMatR v(n * n, 1);
  for (int32_t k = 1; k <= n * n; ++k) v.setElem(k, 1, q->pv[k]);
  bool ok = false;
  int32_t exp10 = 0;
  K->resolverGauss(v, ok, exp10);
  // A singular system, as with A = 1 for n = 1, has no unique stationary covariance.
  if (!ok) return nullptr;
  TVectR vec(n * n);
  for (int32_t k = 1; k <= n * n; ++k) vec.pv[k] = v.getElem(k, 1);
  return vec.reshape(n, n);
}

namespace {

std::unique_ptr<TMatR> raiz(const TMatR& sigma) {
  int32_t rango = 0;
  return RaizPotenciaIterada(sigma, rango, true);
}

// Normalises M (and E) to unit stationary variance and returns C.
std::unique_ptr<TMatR> completar(const TMatR& sigma, TMatR& E, TMatR& M) {
  const int32_t n = sigma.nf;
  TVectR sm(n);
  for (int32_t i = 1; i <= M.nf; ++i) {
    TVectR& m = M.getFila(i);
    sigma.multiplicarVector(sm, m);
    // Variance m S m' of the reduced variable that row m defines.
    const NReal c = m.productoEscalar(sm);
    // A reduced variable in directions the filter never excites cannot be
    // scaled to unit variance.
    if (!(c > epsilonDeMaquina))
      throw std::runtime_error("Error de modelo CEGH, la variable reducida " + std::to_string(i) +
                               " tiene varianza estacionaria nula (" + FloatToStr(c) + ")");
    // The row is divided by r and the matching column of E multiplied by r, so the product E M
    // does not change. A variance of 4 halves the row and doubles the column.
    const NReal r = std::sqrt(c);
    m.escalarDesde(1, 1.0 / r);
    for (int32_t k = 1; k <= E.nf; ++k) E.setElem(k, i, E.getElem(k, i) * r);
  }
  auto S = raiz(sigma);
  TMatR G(M.nf, n);
  // G maps the independent noise behind the state to the reduced variables. It is built after the
  // scaling above, from the final rows of M.
  G.multiplicar(M, *S);
  std::unique_ptr<TMatR> N;
  // The basis of the null space comes as rows; they are made orthonormal as rows and only then
  // transposed, so that N holds one direction per column.
  G.baseNucleo(N);
  N->ortonormalizarFilas();
  N->transponer();
  auto C = std::make_unique<TMatR>(n, N->nc);
  // Since G N = 0, M C = M S N = 0: noise added through C fills in the state without altering the
  // reduced variables. With sigma the identity and M = (1, 0), C is the column (0, 1) up to sign.
  C->multiplicar(*S, *N);
  return C;
}

}  // namespace

// Given both E and M, rescales them in place and returns the completing matrix; with either one
// null it returns the root of the covariance. The result is null when the covariance cannot be
// solved.
std::unique_ptr<TMatR> Matriz_RUIDA(const TMatR& A, const TMatR& B, TMatR* E, TMatR* M) {
  auto sigma = covarianzaEstacionaria(A, B);
  if (!sigma) return nullptr;
  if (M && E) return completar(*sigma, *E, *M);
  return raiz(*sigma);
}

// ---------------------------------------------------------------------------
// TModeloCEGH

TModeloCEGH::TModeloCEGH(const std::string& nombreArchivo, const TProcAdvertenciaCEGH& advertir)
    : archivo(nombreArchivo) {
  TDAofString avisos;
  const std::string cache = nombreArchivoCacheCEGH(nombreArchivo);
  timespec tModelo{}, tCache{};
  // The text file is required even when a cache exists: without it the cache is not looked at and
  // the constructor raises.
  const bool hayModelo = tiempoDeModificacion(nombreArchivo, tModelo);
  std::unique_ptr<TModeloCEGH> m;
  if (hayModelo && tiempoDeModificacion(cache, tCache) && posterior(tCache, tModelo) &&
      posterior(tCache, fechaMinimaCache())) {
    std::string bytes;
    try {
      if (!leerTodo(cache, bytes)) throw std::runtime_error("TModeloCEGH.LeerDesdeBinario: no pude leer " + cache);
      m = desdeBytes(bytes, cache);
    } catch (const std::exception& e) {
      // A cache that cannot be read or decoded is not fatal: the failure becomes a notice and the
      // empty m sends control to the text route.
      avisos.push_back(std::string(e.what()) + "; se descarta el archivo " + cache + " y se lee " + nombreArchivo);
      m.reset();
    }
  }
  if (!m) {
    if (!hayModelo) throw std::runtime_error("Datos sintetizador, NO Encuentro el archivo:" + nombreArchivo);
    auto deTexto = desdeTexto(nombreArchivo);
    const std::string bytes = deTexto->serializar();
    // The model in use is the one the cache holds, so that later runs, which
    // read the cache, see the same numbers.
    m = desdeBytes(bytes, nombreArchivo);
    // Decoding bytes sets versionFormato to the cache's version, so the one declared in the text
    // is put back.
    m->versionFormato = deTexto->versionFormato;
    try {
      // Failing to write the cache, for instance in a read-only directory, costs only a notice,
      // because the model is already complete in memory.
      escribirBytes(cache, bytes);
    } catch (const std::exception& e) {
      avisos.push_back(std::string(e.what()) + "; se usa el modelo leído de " + nombreArchivo);
    }
  }
  tomarDe(*m);
  archivo = nombreArchivo;
  // Runs after tomarDe and after archivo is set, since it examines this object's filters and names
  // the file. It applies to both routes.
  advertirTriangulares(avisos);
  for (const auto& a : avisos) {
    advertencias.push_back(a);
    if (advertir)
      advertir(a);
    else
      zelbar::advertir(nullptr, "ADVERTENCIA: " + a);
  }
}

TModeloCEGH::~TModeloCEGH() = default;

// Moves the data of o into this model and leaves o emptied. archivo and advertencias are left to
// the constructor. A new data field must be added here too, or it would be lost on every load.
void TModeloCEGH::tomarDe(TModeloCEGH& o) {
  versionFormato = o.versionFormato;
  nSeries = o.nSeries;
  nombresSeries = std::move(o.nombresSeries);
  nPeriodos = o.nPeriodos;
  nPuntosDeformador = o.nPuntosDeformador;
  durPasoHoras = o.durPasoHoras;
  deformadores = std::move(o.deformadores);
  ordenFiltro = o.ordenFiltro;
  A = std::move(o.A);
  B = std::move(o.B);
  filtrosA = std::move(o.filtrosA);
  filtrosB = std::move(o.filtrosB);
  reductor = std::move(o.reductor);
  expansor = std::move(o.expansor);
  reductores = std::move(o.reductores);
  expansores = std::move(o.expansores);
  raizCovarianza = std::move(o.raizCovarianza);
  completador = std::move(o.completador);
  raicesCovarianza = std::move(o.raicesCovarianza);
  completadores = std::move(o.completadores);
  nVarsReducidas = o.nVarsReducidas;
  nombresReducidas = std::move(o.nombresReducidas);
  nPuntosReducidas = std::move(o.nPuntosReducidas);
  pesosReducidas = std::move(o.pesosReducidas);
  nVE = o.nVE;
  Raux = std::move(o.Raux);
  normal = std::move(o.normal);
}

std::unique_ptr<TModeloCEGH> TModeloCEGH::desdeTexto(const std::string& nombreArchivo) {
  std::string texto;
  if (!leerTodo(nombreArchivo, texto))
    throw std::runtime_error("Datos sintetizador, NO Encuentro el archivo:" + nombreArchivo);
  // The TSinLeer constructor is used because the one taking a file name calls this function and
  // would recurse.
  auto m = std::unique_ptr<TModeloCEGH>(new TModeloCEGH(TSinLeer{}));
  m->archivo = nombreArchivo;
  // Numbers are parsed under the global separators, and the local ones are set again on both
  // exits, so an error in the text does not leave the global ones in force.
  setSeparadoresGlobales();
  try {
    m->LeerDesdeTexto(texto);
  } catch (...) {
    setSeparadoresLocales();
    throw;
  }
  setSeparadoresLocales();
  return m;
}

std::unique_ptr<TModeloCEGH> TModeloCEGH::desdeBytes(const std::string& bytes, const std::string& origen) {
  auto m = std::unique_ptr<TModeloCEGH>(new TModeloCEGH(TSinLeer{}));
  m->archivo = origen;
  // An exception here destroys the half-filled model with m, so the caller gets a complete model
  // or none.
  m->LeerDesdeBinario(bytes, origen);
  return m;
}

void TModeloCEGH::LeerDesdeTexto(const std::string& texto) {
  TLectorTexto f(texto, archivo);
  normal = std::make_unique<Tf_ddp_GaussianaNormal>(nullptr, 0);
  nombresSeries.clear();

  {
    // The first line is consumed in either case. With a version mark one more line is skipped;
    // without it the first line is taken as a heading and the version is 0.
    std::string_view l = f.linea();
    if (l.find("VERSION_FORMATO_CEGH") != std::string_view::npos) {
      f.palabra(l, "VERSION_FORMATO_CEGH");
      versionFormato = f.entero(l, "VERSION_FORMATO_CEGH");
      f.linea();
    } else {
      versionFormato = 0;
    }
  }
  nSeries = f.enteroRotulado("nSeries");
  nPeriodos = f.enteroRotulado("nPeriodos");
  nPuntosDeformador = f.enteroRotulado("nPuntosDeformador");
  durPasoHoras = f.enteroRotulado("durPasoHoras");
  // These range checks come before exigirCabe, which divides by a size made from nPuntosDeformador
  // and would divide by zero at 0.
  if (nSeries < 1) f.fallar("nSeries = " + std::to_string(nSeries) + "; debe ser al menos 1");
  if (nPeriodos < 1) f.fallar("nPeriodos = " + std::to_string(nPeriodos) + "; debe ser al menos 1");
  if (nPuntosDeformador < 1)
    f.fallar("nPuntosDeformador = " + std::to_string(nPuntosDeformador) + "; debe ser al menos 1");
  // Each deformer line holds its samples: at least two bytes apiece.
  f.exigirCabe(static_cast<int64_t>(nSeries) * nPeriodos, 2LL * nPuntosDeformador, "nSeries × nPeriodos");

  deformadores.clear();
  for (int32_t i = 1; i <= nSeries; ++i) {
    // Blank lines are tolerated before a series' name but not among its deformer lines, which are
    // taken one after another.
    std::string_view l = f.lineaNoVacia();
    if (l.empty()) f.fallar("el archivo termina antes del nombre de la serie " + std::to_string(i));
    f.palabra(l, "el rótulo de la serie " + std::to_string(i));
    nombresSeries.emplace_back(f.palabra(l, "el nombre de la serie " + std::to_string(i)));
    f.linea();
    std::vector<std::unique_ptr<Tf_ddp_VectDeMuestras>> fila;
    for (int32_t k = 1; k <= nPeriodos; ++k) {
      const std::string que = "el deformador de la serie " + nombresSeries.back() + ", período " + std::to_string(k);
      std::string_view d = f.lineaExigida(que.c_str());
      // Two leading words of each deformer line are skipped unread; the samples start at the
      // third.
      f.palabra(d, que);
      f.palabra(d, que);
      auto v = std::make_unique<TVectR>(nPuntosDeformador);
      f.numeros(d, *v, nPuntosDeformador, que);
      fila.push_back(std::make_unique<Tf_ddp_VectDeMuestras>(std::move(v), nullptr, 0));
    }
    deformadores.push_back(std::move(fila));
  }

  f.linea();
  // Texts of version 0 have no filter count and hold exactly one filter.
  const int32_t nFiltros = versionFormato >= 1 ? f.enteroRotulado("nFiltros") : 1;
  if (nFiltros < 1) f.fallar("nFiltros = " + std::to_string(nFiltros) + "; debe ser al menos 1");
  f.exigirCabe(nFiltros, 8LL * nSeries, "nFiltros");
  int32_t nA = nSeries;
  TDAofMatR as, bs;
  for (int32_t kf = 0; kf < nFiltros; ++kf) {
    const std::string filtro = "filtro " + std::to_string(kf + 1);
    f.linea();
    const int32_t nB = f.enteroRotulado(("nB del " + filtro).c_str());
    f.linea();
    {
      // NCOLSA is optional. When absent, the line just read is the one that would have followed
      // it, so both branches leave the reader at the same place, and A has nSeries columns.
      std::string_view l = f.lineaNoVacia();
      if (l.find("NCOLSA") != std::string_view::npos) {
        f.palabra(l, "NCOLSA");
        nA = f.entero(l, "NCOLSA del " + filtro);
        f.lineaNoVacia();
      } else {
        nA = nSeries;
      }
    }
    f.linea();
    // A holds one square block per lag: with 3 series and 6 columns ordenFiltro becomes 2. A
    // remainder would leave a partial block.
    if (nA < nSeries || nA % nSeries != 0)
      f.fallar("NCOLSA = " + std::to_string(nA) + " del " + filtro + "; debe ser un múltiplo positivo de nSeries (" +
               std::to_string(nSeries) + ")");
    if (nB < nSeries)
      f.fallar("nB = " + std::to_string(nB) + " del " + filtro + "; B necesita al menos nSeries (" +
               std::to_string(nSeries) + ") columnas");
    f.exigirCabe(static_cast<int64_t>(nSeries), 2LL * (static_cast<int64_t>(nA) + nB), "las filas del " + filtro);
    auto a = std::make_unique<TMatR>(nSeries, nA);
    auto b = std::make_unique<TMatR>(nSeries, nB);
    for (int32_t i = 1; i <= nSeries; ++i) {
      const std::string que = "la fila " + std::to_string(i) + " del " + filtro;
      std::string_view l = f.lineaExigida(que.c_str());
      // Three words precede the numbers of A, and one word separates them from those of B.
      for (int w = 0; w < 3; ++w) f.palabra(l, que);
      f.numeros(l, a->getFila(i), nA, "A en " + que);
      f.palabra(l, que);
      f.numeros(l, b->getFila(i), nB, "B en " + que);
    }
    f.linea();
    ordenFiltro = nA / nSeries;
    // One reducer and one Raux serve all filters, and their rows have nA numbers, so the width may
    // not vary.
    if (kf > 0 && nA != as[0]->nc)
      f.fallar("el " + filtro + " tiene " + std::to_string(nA) + " columnas en A y el primero " +
               std::to_string(as[0]->nc) + "; todos deben tener las mismas");
    as.push_back(std::move(a));
    bs.push_back(std::move(b));
  }
  if (nFiltros == 1) {
    A = std::move(as[0]);
    B = std::move(bs[0]);
  } else {
    // prepararReductor takes filter k for period k, so fewer filters than periods would index past
    // the end. Surplus filters are accepted.
    if (nFiltros < nPeriodos)
      f.fallar("el modelo tiene " + std::to_string(nFiltros) + " filtros y " + std::to_string(nPeriodos) +
               " períodos; un modelo periódico necesita un filtro por período");
    filtrosA = std::move(as);
    filtrosB = std::move(bs);
  }

  {
    std::string_view l = f.lineaNoVacia();
    nVarsReducidas = 0;
    // A text that ends here is valid and means no reduced variables.
    if (!l.empty()) {
      f.palabra(l, "nVarsReducidas");
      nVarsReducidas = f.entero(l, "nVarsReducidas");
      if (nVarsReducidas < 0) f.fallar("nVarsReducidas = " + std::to_string(nVarsReducidas) + " es negativo");
    }
  }
  // Each variable: a line of at least three words and its nA numbers, and
  // a line of a word and at least two weights.
  f.exigirCabe(nVarsReducidas, 2LL * nA + 12, "nVarsReducidas");
  reductor = std::make_unique<TMatR>(nVarsReducidas, nA);
  nombresReducidas.clear();
  nPuntosReducidas.clear();
  pesosReducidas.clear();
  for (int32_t j = 1; j <= nVarsReducidas; ++j) {
    const std::string que = "la variable reducida " + std::to_string(j);
    std::string_view l = f.lineaExigida(que.c_str());
    f.palabra(l, que);
    const int32_t nPuntos = f.entero(l, "los puntos de " + que);
    const std::string nombre(f.palabra(l, "el nombre de " + que));
    if (nPuntos < 2)
      f.fallar("Error!. El mínimo valor para una discretización de una variable de estado es 2 CEGH: " + archivo +
               ", variable: " + nombre);
    f.exigirCabe(nPuntos, 2, "los puntos de " + que);
    f.numeros(l, reductor->getFila(j), nA, "el reductor de " + que);
    std::string_view p = f.lineaExigida(("los pesos de " + que).c_str());
    f.palabra(p, "los pesos de " + que);
    TVectR pesos(nPuntos);
    f.numeros(p, pesos, nPuntos, "los pesos de " + que);
    nombresReducidas.push_back(nombre);
    nPuntosReducidas.push_back(nPuntos);
    // Element 0 of pv is not part of the data, so the copy starts at 1 and pesosReducidas ends up
    // indexed from 0.
    pesosReducidas.emplace_back(pesos.pv.begin() + 1, pesos.pv.end());
  }

  try {
    // Needs the filters, nVarsReducidas and the reducer in place, and may rescale the reducer just
    // read. Errors found here concern the model as a whole, so they carry the file but no line.
    prepararReductor(archivo);
  } catch (const std::exception& e) {
    throw std::runtime_error("TModeloCEGH.LeerDesdeTexto: " + archivo + ": " + e.what());
  }

  nVE = 0;
  Raux.reset();
  if (!f.fin()) {
    std::string_view l = f.lineaNoVacia();
    // Optional section, recognised by its exact mark; any other text after the reduced variables
    // is ignored and leaves nVE at 0 and Raux null.
    if (l == "<+Raux>") {
      std::string_view n = f.lineaNoVacia();
      try {
        nVE = NextParamInt(n, "nVE");
      } catch (const std::exception& e) {
        f.fallar(e.what());
      }
      if (nVE < 0) f.fallar("nVE = " + std::to_string(nVE) + " es negativo");
      f.exigirCabe(nVE, 2LL * nA, "nVE");
      if (nVE > 0) Raux = std::make_unique<TMatR>(nVE, nA);
      for (int32_t r = 1; r <= nVE; ++r) {
        std::string_view fila = f.lineaNoVacia();
        f.numeros(fila, Raux->getFila(r), nA, "la fila " + std::to_string(r) + " de Raux");
      }
    }
  }
}

void TModeloCEGH::verificarFiltros(const std::string& origen) const {
  const int32_t nA = dimEstado();
  const bool primerOrden = nA == nSeries;
  // The covariance system has nA² unknowns and a matrix of nA⁴ elements: 10 series already need
  // 10000. The limit covers only first order, since for higher orders covarianzaEstacionaria
  // returns before building it.
  if (primerOrden && nA > kMaxDimEstadoKroneckerCEGH)
    throw std::runtime_error("TModeloCEGH: " + origen + " tiene " + std::to_string(nA) +
                             " series en un filtro de primer orden; el sistema de la covarianza estacionaria admite "
                             "hasta " +
                             std::to_string(kMaxDimEstadoKroneckerCEGH));
  if (reductor) verificarDimensiones(*reductor, nVarsReducidas, nA, "el reductor de " + origen);
}

void TModeloCEGH::prepararReductor(const std::string& origen) {
  verificarFiltros(origen);
  const int32_t nA = dimEstado();
  expansor = std::make_unique<TMatR>(nA, nVarsReducidas);
  for (int32_t i = 1; i <= nVarsReducidas; ++i) {
    const TVectR& m = reductor->getFila(i);
    const NReal s = m.normaCuadrada();
    if (s < epsilonDeMaquina)
      throw std::runtime_error("Error de modelo CEGH, la fila: " + std::to_string(i) +
                               " del redutor de estado tiene norma nula.");
    // Column i is row i of the reducer over its squared norm, so their product is 1. For the row
    // (3, 4), s = 25 and the column is (0.12, 0.16): 3 * 0.12 + 4 * 0.16 = 1.
    for (int32_t k = 1; k <= nA; ++k) expansor->setElem(k, i, m.pv[k] / s);
  }
  const auto matrices = [&](const TMatR& a, const TMatR& b, TMatR& E, TMatR& M, std::unique_ptr<TMatR>& C,
                            std::unique_ptr<TMatR>& S, const std::string& filtro) {
    try {
      auto sigma = covarianzaEstacionaria(a, b);
      // Without a covariance C and S stay null and E and M keep their unscaled values; this is no
      // error.
      if (!sigma) return;
      C = completar(*sigma, E, M);
      S = raiz(*sigma);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string(e.what()) + " (" + origen + ", " + filtro + ")");
    }
  };
  raizCovarianza.reset();
  completador.reset();
  reductores.clear();
  expansores.clear();
  raicesCovarianza.clear();
  completadores.clear();
  if (!esPeriodico()) {
    matrices(*A, *B, *expansor, *reductor, completador, raizCovarianza, "filtro único");
    return;
  }
  for (int32_t k = 0; k < nPeriodos; ++k) {
    // completar rescales E and M in place by the variance under one filter, so each period works
    // on its own copies. The common reducer stays as read, and it is what serializar writes.
    reductores.push_back(TMatR::CreateCopia(*reductor));
    expansores.push_back(TMatR::CreateCopia(*expansor));
  }
  raicesCovarianza.resize(static_cast<size_t>(nPeriodos));
  completadores.resize(static_cast<size_t>(nPeriodos));
  for (int32_t k = 0; k < nPeriodos; ++k) {
    const auto u = static_cast<size_t>(k);
    matrices(*filtrosA[u], *filtrosB[u], *expansores[u], *reductores[u], completadores[u], raicesCovarianza[u],
             "filtro del período " + std::to_string(k + 1));
  }
}

void TModeloCEGH::advertirTriangulares(TDAofString& avisos) const {
  const size_t nFiltros = esPeriodico() ? filtrosB.size() : 1;
  for (size_t k = 0; k < nFiltros; ++k) {
    const TMatR& b = filtroB(static_cast<int32_t>(k));
    bool arriba = false;
    // Stops at the first nonzero element, so a filter gives at most one notice. Columns beyond the
    // square part count as above the diagonal as well.
    for (int32_t i = 1; i <= b.nf && !arriba; ++i)
      for (int32_t j = i + 1; j <= b.nc && !arriba; ++j) arriba = b.getElem(i, j) != 0.0;
    if (arriba)
      avisos.push_back("TModeloCEGH: " + archivo + ", filtro " + std::to_string(k + 1) +
                       ": la matriz B tiene elementos sobre la diagonal; el paso usa solo su triángulo inferior y la "
                       "covarianza estacionaria sus filas completas");
  }
}

std::string TModeloCEGH::serializar() const {
  TEscritorBinario w;
  // Older caches begin directly with nSeries, which is at least 1, so -1 cannot be mistaken for
  // one. From here on the order of writes must match the reads of LeerDesdeBinario.
  w.int32(-1);
  w.int32(kVersionCache);
  w.int32(nSeries);
  const int32_t nP = deformadores.empty() ? 0 : static_cast<int32_t>(deformadores[0].size());
  const int32_t nM = nP > 0 ? deformadores[0][0]->muestras().n : 0;
  w.int32(nP);
  w.int32(nM);
  w.int32(durPasoHoras);
  for (int32_t i = 0; i < nSeries; ++i) {
    w.texto(nombresSeries[static_cast<size_t>(i)]);
    for (const auto& d : deformadores[static_cast<size_t>(i)]) {
      const TVectR& v = d->muestras();
      if (v.n != nM)
        throw std::runtime_error("TModeloCEGH.EscribirBinario: " + archivo + ": los deformadores no tienen todos " +
                                 std::to_string(nM) + " muestras");
      const TCodificacion c = codificacion(v);
      // The range of very large samples can overflow to infinity; this must be caught before
      // codigo, whose conversion to int16 would then be undefined.
      if (!std::isfinite(c.escala) || !std::isfinite(c.centro))
        throw std::runtime_error("TModeloCEGH.EscribirBinario: " + archivo + ": el rango del deformador de la serie " +
                                 nombresSeries[static_cast<size_t>(i)] + " no es representable");
      w.real(c.escala);
      w.real(c.centro);
      for (int32_t k = 1; k <= v.n; ++k) w.int16(codigo(v.pv[k], c));
    }
  }
  const size_t nFiltros = esPeriodico() ? filtrosA.size() : 1;
  w.int32(static_cast<int32_t>(nFiltros));
  for (size_t k = 0; k < nFiltros; ++k) {
    const TMatR& a = filtroA(static_cast<int32_t>(k));
    const TMatR& b = filtroB(static_cast<int32_t>(k));
    // nB goes before nA, and the rows of A and B alternate; the reader relies on both.
    w.int32(b.nc);
    w.int32(a.nc);
    for (int32_t i = 1; i <= nSeries; ++i) {
      w.fila(a.getFila(i));
      w.fila(b.getFila(i));
    }
  }
  w.int32(nVarsReducidas);
  // All point counts are written together ahead of the names and rows, because the reader needs
  // them to size the weights.
  for (int32_t j = 0; j < nVarsReducidas; ++j) w.int32(nPuntosReducidas[static_cast<size_t>(j)]);
  for (int32_t j = 0; j < nVarsReducidas; ++j) {
    w.texto(nombresReducidas[static_cast<size_t>(j)]);
    // With a single filter whose covariance was solved, this row is already scaled to unit
    // variance. Scaling it again on reading finds a variance of about 1 and leaves it practically
    // as it is.
    w.fila(reductor->getFila(j + 1));
    for (const NReal p : pesosReducidas[static_cast<size_t>(j)]) w.real(p);
  }
  w.int32(Raux ? nVE : 0);
  if (Raux)
    for (int32_t r = 1; r <= nVE; ++r) w.fila(Raux->getFila(r));
  // out is a member of w, not a local variable, so without std::move the whole buffer would be
  // copied.
  return std::move(w.out);
}

void TModeloCEGH::EscribirBinario(const std::string& nombreCache) const { escribirBytes(nombreCache, serializar()); }

namespace {

// Whether what lies at the cache's name may be replaced: nothing, an empty
// file, or a regular file that opens with the caches' marker (int32 -1, of
// every version). Anything else is somebody's file.
bool esReemplazableComoCache(const std::string& nombre) {
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link is refused below instead of being followed.
  // Failures other than a nonexistent name also refuse.
  if (::lstat(nombre.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  if (st.st_size == 0) return true;
  std::ifstream f(nombre, std::ios::binary);
  unsigned char b[4] = {};
  // A file of one to three bytes cannot hold the marker and is refused.
  if (!f.read(reinterpret_cast<char*>(b), 4)) return false;
  return b[0] == 0xff && b[1] == 0xff && b[2] == 0xff && b[3] == 0xff;
}

}  // namespace

void TModeloCEGH::escribirBytes(const std::string& nombreCache, const std::string& bytes) {
  static const char* const kQuien = "TModeloCEGH.EscribirBinario";
  // Checked before the temporary file is made. The constructor turns this exception into a notice
  // and goes on with the model in memory.
  if (!esReemplazableComoCache(nombreCache))
    throw EEscrituraArchivo(kQuien, nombreCache, "ya existe y no es un caché de modelo CEGH: no se sobrescribe", false);
  // Renamed into place, so that no reader ever sees a cache half written.
  TArchivoTemporal t(nombreCache, kQuien);
  t.escribir(bytes.data(), bytes.size());
  // Must follow the complete write, since this is the step that puts the file under its final
  // name.
  t.confirmar();
}

void TModeloCEGH::LeerDesdeBinario(const std::string& bytes, const std::string& origen) {
  TLectorBinario f(bytes, origen);
  normal = std::make_unique<Tf_ddp_GaussianaNormal>(nullptr, 0);
  nombresSeries.clear();
  int32_t version = 0;
  const int32_t primero = f.int32();
  // Any other first value is the series count of a cache without a version field, which stays at
  // version 0.
  if (primero == -1) {
    version = f.int32();
    if (version < 1 || version > kVersionCache) f.fallar("versión de caché desconocida " + std::to_string(version));
    nSeries = f.int32();
  } else {
    nSeries = primero;
  }
  if (nSeries < 1) f.fallar("nSeries = " + std::to_string(nSeries) + " fuera de rango");
  versionFormato = kVersionCache;
  nPeriodos = f.int32();
  nPuntosDeformador = f.int32();
  durPasoHoras = f.int32();
  if (nPeriodos < 1) f.fallar("nPeriodos = " + std::to_string(nPeriodos) + " fuera de rango");
  if (nPuntosDeformador < 1) f.fallar("nPuntosDeformador = " + std::to_string(nPuntosDeformador) + " fuera de rango");
  // Every series takes its name count and, per period, 16 bytes and its
  // codes (a product that saturates rather than overflow).
  const int64_t porPeriodo = 16 + 2LL * nPuntosDeformador;
  // With 100 points a period takes 16 + 200 = 216 bytes, so a series of 52 periods takes 4 + 52 *
  // 216 = 11236.
  const int64_t porSerie = nPeriodos > (std::numeric_limits<int64_t>::max() - 4) / porPeriodo
                               ? std::numeric_limits<int64_t>::max()
                               : 4 + nPeriodos * porPeriodo;
  f.exigirCabe(nSeries, porSerie, "nSeries");

  deformadores.clear();
  for (int32_t i = 0; i < nSeries; ++i) {
    nombresSeries.push_back(f.texto("el nombre de una serie"));
    std::vector<std::unique_ptr<Tf_ddp_VectDeMuestras>> fila;
    for (int32_t k = 0; k < nPeriodos; ++k) {
      TCodificacion c;
      c.escala = f.realFinito("la escala de un deformador");
      c.centro = f.realFinito("el centro de un deformador");
      // The check made for all series counted names as empty; real names use up bytes, so the
      // codes are checked again before the vector is allocated.
      f.exigirCabe(nPuntosDeformador, 2, "los códigos de un deformador");
      auto v = std::make_unique<TVectR>(nPuntosDeformador);
      // Inverse of codigo: with scale 0.002 and centre 65, code -32500 gives back 0. Samples are
      // recovered only to within half a scale step.
      for (int32_t m = 1; m <= nPuntosDeformador; ++m) v->pv[m] = f.int16() * c.escala + c.centro;
      fila.push_back(std::make_unique<Tf_ddp_VectDeMuestras>(std::move(v), nullptr, 0));
    }
    deformadores.push_back(std::move(fila));
  }

  const int32_t nFiltros = version >= 1 ? f.cuenta("nFiltros", 1, 8) : 1;
  TDAofMatR as, bs;
  for (int32_t kf = 0; kf < nFiltros; ++kf) {
    const int32_t nB = f.int32();
    const int32_t nA = f.int32();
    // The first filter fixes the width for the rest. The test on kf comes first because as is
    // still empty for the first filter.
    if (nA < nSeries || nA % nSeries != 0 || (kf > 0 && nA != as[0]->nc))
      f.fallar("nA = " + std::to_string(nA) + " fuera de rango en el filtro " + std::to_string(kf + 1));
    if (nB < nSeries) f.fallar("nB = " + std::to_string(nB) + " fuera de rango en el filtro " + std::to_string(kf + 1));
    f.exigirCabe(nSeries, 8LL * (static_cast<int64_t>(nA) + nB), "las filas del filtro " + std::to_string(kf + 1));
    auto a = std::make_unique<TMatR>(nSeries, nA);
    auto b = std::make_unique<TMatR>(nSeries, nB);
    for (int32_t i = 1; i <= nSeries; ++i) {
      f.fila(a->getFila(i), "A");
      f.fila(b->getFila(i), "B");
    }
    ordenFiltro = nA / nSeries;
    as.push_back(std::move(a));
    bs.push_back(std::move(b));
  }
  if (nFiltros == 1) {
    A = std::move(as[0]);
    B = std::move(bs[0]);
  } else {
    if (nFiltros < nPeriodos)
      f.fallar(std::to_string(nFiltros) + " filtros para " + std::to_string(nPeriodos) + " períodos");
    filtrosA = std::move(as);
    filtrosB = std::move(bs);
  }
  const int32_t nA = dimEstado();

  // A variable takes at least its int32 point count and a row of nA doubles; its name and weights
  // come on top.
  nVarsReducidas = f.cuenta("nVarsReducidas", 0, 4 + 8LL * nA);
  nPuntosReducidas.assign(static_cast<size_t>(nVarsReducidas), 0);
  // Each point brings one 8-byte weight, and a discretisation needs at least two points.
  for (auto& n : nPuntosReducidas) n = f.cuenta("los puntos de una variable reducida", 2, 8);
  reductor = std::make_unique<TMatR>(nVarsReducidas, nA);
  nombresReducidas.clear();
  pesosReducidas.clear();
  for (int32_t j = 0; j < nVarsReducidas; ++j) {
    nombresReducidas.push_back(f.texto("el nombre de una variable reducida"));
    f.fila(reductor->getFila(j + 1), "el reductor");
    TVectR pesos(nPuntosReducidas[static_cast<size_t>(j)]);
    f.fila(pesos, "los pesos");
    pesosReducidas.emplace_back(pesos.pv.begin() + 1, pesos.pv.end());
  }

  // The expander and noise matrices are not stored in the cache; they are computed again from the
  // filters and reducer just read.
  prepararReductor(origen);

  nVE = f.cuenta("nVE", 0, 8LL * nA);
  Raux.reset();
  if (nVE > 0) {
    Raux = std::make_unique<TMatR>(nVE, nA);
    for (int32_t r = 1; r <= nVE; ++r) f.fila(Raux->getFila(r), "Raux");
  }
  // Leftover bytes mean that the layout was misread or the file is damaged, so the values already
  // taken are not accepted either.
  if (!f.fin()) f.fallar("sobran " + std::to_string(f.restante()) + " bytes al final");
}

// Gives the zero-based period of a date from the step length in hours; a length not listed raises.
int32_t TModeloCEGH::kSelectorDeformador(const TFecha& fecha) const {
  int32_t r = 0;
  switch (durPasoHoras) {
    case 1:
      r = fecha.horaDelAnio();
      break;
    case 24:
      // Seven periods of one day are taken as days of the week. Otherwise the day of the year is
      // used, and day 366 of a leap year is capped at 364, sharing the period of day 365.
      r = nPeriodos == 7 ? DayOfWeek(fecha.dt) - 1 : std::min(fecha.diaDelAnio() - 1, 364);
      break;
    case 168:
      r = fecha.semanaDelAnio() - 1;
      break;
    case 336:
      r = (fecha.semanaDelAnio() - 1) / 2;
      break;
    case 672:
      // Blocks of four weeks: weeks 1 to 4 give 0, and week 53 gives 52 / 4 = 13.
      r = (fecha.semanaDelAnio() - 1) / 4;
      break;
    case 730:
      r = fecha.mes() - 1;
      break;
    default:
      throw std::runtime_error("kSelectorDeformador, no especificado para dh:" + std::to_string(durPasoHoras));
  }
  // Wraps into 0 to nPeriodos - 1. Week 53 of a model with 52 weekly periods gives 52 and wraps to
  // 0, the first period.
  return modNoNegativo(r, nPeriodos);
}

// ---------------------------------------------------------------------------
// Shared models.

void TModelosCargados::exigirHilo(const char* operacion, const std::string& que) const {
  // Reads items_ and duenio_, so callers hold mtx_ already. An empty list has no owner and accepts
  // any thread.
  if (!items_.empty() && duenio_ != std::this_thread::get_id())
    throw std::runtime_error(std::string("ModelosCargados.") + operacion + ": " + que +
                             " pedido desde un hilo que no es el que carga y libera las salas; los modelos CEGH se "
                             "cargan y liberan solo en ese hilo");
}

const TModeloCEGH* TModelosCargados::cargar(const std::string& nombreArchivo, const TProcAdvertenciaCEGH& advertir) {
  std::lock_guard<std::mutex> l(mtx_);
  exigirHilo("cargar", "el modelo " + entreComillas(nombreArchivo));
  for (auto& r : items_)
    if (r->nombre == nombreArchivo) {
      // A name already loaded gives the same model with one more reference; the file is not read
      // again and advertir is not called. Names are compared as text, so two paths to one file
      // make two entries.
      ++r->cntReferencias;
      return r->modelo.get();
    }
  auto r = std::make_unique<TRecModeloCargado>();
  r->nombre = nombreArchivo;
  // Reading may raise; nothing has been added to the list yet, so a failed load leaves it and its
  // owner as they were.
  r->modelo = std::make_unique<TModeloCEGH>(nombreArchivo, advertir);
  // The thread of the first load becomes the owner. This must precede push_back, after which the
  // list is no longer empty.
  if (items_.empty()) duenio_ = std::this_thread::get_id();
  items_.push_back(std::move(r));
  // Records and models are held by unique_ptr, so the pointer stays valid while the list grows,
  // until the last reference is released.
  return items_.back()->modelo.get();
}

void TModelosCargados::liberar(const TModeloCEGH* modelo) {
  std::lock_guard<std::mutex> l(mtx_);
  exigirHilo("liberar", "un modelo");
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->modelo.get() == modelo) {
      // The last release destroys the model, and pointers to it dangle from then on.
      if (--items_[i]->cntReferencias <= 0) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
      // Once the list is empty the owner is cleared, so a later run may load from another thread.
      if (items_.empty()) duenio_ = std::thread::id();
      return;
    }
  // Reached for a pointer not in the list, including null and a model already released in full.
  throw std::runtime_error("Free_ModeloCEGH ... el modelo no está en la lista.");
}

int32_t TModelosCargados::cntReferencias(const std::string& nombreArchivo) const {
  std::lock_guard<std::mutex> l(mtx_);
  exigirHilo("cntReferencias", "el modelo " + entreComillas(nombreArchivo));
  for (const auto& r : items_)
    if (r->nombre == nombreArchivo) return r->cntReferencias;
  // A name not loaded counts zero references and is not an error.
  return 0;
}

// Looks up without adding a reference, so the result must not be released on its own account.
const TModeloCEGH* TModelosCargados::buscar(const std::string& nombreArchivo) const {
  std::lock_guard<std::mutex> l(mtx_);
  exigirHilo("buscar", "el modelo " + entreComillas(nombreArchivo));
  for (const auto& r : items_)
    if (r->nombre == nombreArchivo) return r->modelo.get();
  return nullptr;
}

// Unlike the other queries, this one takes the lock but may be called from any thread.
int32_t TModelosCargados::Count() const {
  std::lock_guard<std::mutex> l(mtx_);
  return static_cast<int32_t>(items_.size());
}

TModelosCargados& ModelosCargados() {
  // One list for the whole process, built at the first call; the language makes that construction
  // happen once even with several threads.
  static TModelosCargados lista;
  return lista;
}

const TModeloCEGH* CargarModeloCEGH(const std::string& nombreArchivo, const TProcAdvertenciaCEGH& advertir) {
  return ModelosCargados().cargar(nombreArchivo, advertir);
}

void SetModeloCEGH(const std::string& nombreArchivo, const TModeloCEGH*& modelo, const TProcAdvertenciaCEGH& advertir) {
  if (modelo != nullptr) {
    // Asking again for the model already held changes nothing, not even its count. modelo is not
    // null here, so a failed search cannot match it.
    if (ModelosCargados().buscar(nombreArchivo) == modelo) return;
    // The old model is released before the new one is loaded. If that load raises, modelo is left
    // null and the old reference is gone.
    Free_ModeloCEGH(modelo);
  }
  modelo = CargarModeloCEGH(nombreArchivo, advertir);
}

void Free_ModeloCEGH(const TModeloCEGH*& modelo) {
  ModelosCargados().liberar(modelo);
  // Reached only if liberar did not raise; the caller's pointer is cleared so that it cannot be
  // released twice.
  modelo = nullptr;
}

}  // namespace zelbar
