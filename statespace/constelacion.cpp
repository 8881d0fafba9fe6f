/*
 * Holds a future cost table, one row per time point and one column per star of the state grid, and
 * reads it at grid points or between them. A column number is the sum of each variable's ordinal
 * times its weight. Interpolating queries check their arguments, locate the point with
 * UbicarPunto, which fills ordInf, ordSup, pesos and bordes, and then blend the cell's corners,
 * mostly in sumarVertices. Those arrays are members, so such queries change the object and each
 * thread needs its own clone; clones share the table. Definitions and table can also be written to
 * a binary file and read back.
 */
#include "statespace/constelacion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "numerics/formatos.h"
#include "numerics/memoria.h"
#include "statespace/archivobinario.h"

namespace zelbar {

namespace {

// Companions of companions are never written; the cap keeps a hostile file
// from recursing without end.
constexpr int32_t kMaxProfundidadCompanero = 8;

// The smallest definition block: two empty strings, a count and the flag.
constexpr int64_t kBytesMinimosDefinicion = 4 + 4 + 4 + 1;

// Ordinals are int32_t, hence the limit; the constant itself is 64 bits wide so that one more than
// it can still be represented.
constexpr int64_t kMaxEstrellas = std::numeric_limits<int32_t>::max();

const char* const kMensajeDimensiones =
    "Error en TConstelacion.Create: me pasaron un costo futuro que no coincide con las dimensiones de la sala.";

std::string textoPunto(double x) { return FloatToStrF(x, TFloatFormat::ffExponent, 15, 3); }

}  // namespace

// ---------------------------------------------------------------------------
// Definitions.

template <class TValor, class TDef>
TDefVar<TValor, TDef>::TDefVar(std::string nombre_, std::string unidades_, int32_t NPuntos_)
    : nombre(std::move(nombre_)), unidades(std::move(unidades_)), NPuntos(NPuntos_) {
  // A negative count would become an enormous size_t in the resize below.
  if (NPuntos < 0) throw std::runtime_error(std::string(TDef::kClase) + ".Create: NPuntos negativo en " + nombre);
  try {
    x.resize(static_cast<size_t>(NPuntos));
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(std::string(TDef::kClase) + ".Create: no hay memoria para los " + std::to_string(NPuntos) +
                             " puntos de la variable " + nombre);
  }
}

// Reads the fields in the order GuardarEnArchivo writes them: name, units, count, values, flag and
// perhaps a companion. A negative NPuntosEsperados means there is no earlier count to agree with,
// and profundidad is 0 for the variable itself and grows by one for each nested companion.
template <class TValor, class TDef>
std::unique_ptr<TDef> TDefVar<TValor, TDef>::CreateDesdeArchivo(TLectorBinario& f, const std::string& campo,
                                                                int32_t NPuntosEsperados, int32_t profundidad) {
  constexpr bool continua = std::is_floating_point_v<TValor>;
  std::unique_ptr<TDef> d(new TDef());
  d->nombre = f.leerString(campo + ".nombre");
  d->unidades = f.leerString(campo + ".unidades");
  // Taken before the read, so that an error points at the start of the field and not past it.
  const int64_t offN = f.posicion();
  d->NPuntos = f.leerCantidad(campo + ".NPuntos", sizeof(TValor));
  if (NPuntosEsperados >= 0 && d->NPuntos != NPuntosEsperados)
    f.fallar(campo + ".NPuntos", offN,
             "la variable " + d->nombre + " tiene " + std::to_string(d->NPuntos) + (continua ? " puntos" : " valores") +
                 " y antes el archivo dijo " + std::to_string(NPuntosEsperados));
  // A companion only carries display values; the variable itself must be a
  // usable axis.
  const bool esEje = profundidad == 0;
  // A continuous axis needs two points because interpolation works on a cell with a lower and an
  // upper end; a single value is enough for a discrete one.
  if (esEje && d->NPuntos < (continua ? 2 : 1))
    f.fallar(campo + ".NPuntos", offN,
             continua ? "la variable continua " + d->nombre + " tiene " + std::to_string(d->NPuntos) +
                            " puntos y necesita al menos 2"
                      : "la variable discreta " + d->nombre + " no tiene valores");
  d->x.resize(static_cast<size_t>(d->NPuntos));
  const int64_t offX = f.posicion();
  if constexpr (continua)
    f.leerFloat64s(d->x.data(), d->x.size(), campo + ".x");
  else
    f.leerInt32s(d->x.data(), d->x.size(), campo + ".x");
  if (esEje) {
    // Interpolation divides by the distance between neighbouring points, and baseDiscreta uses
    // discrete values directly as ordinals, so both rules must hold before the grid is built.
    // Points 0, 10, 10 fail at j = 2; discrete values 0, 2 fail at j = 1.
    for (int32_t j = 0; j < d->NPuntos; ++j) {
      const TValor v = d->x[j];
      // Continuous points increase; discrete values are their own ordinals.
      const bool bueno = continua ? std::isfinite(v) && (j == 0 || v > d->x[j - 1]) : v == j;
      if (!bueno)
        f.fallar(campo + ".x[" + std::to_string(j) + "]", offX + static_cast<int64_t>(sizeof(TValor)) * j,
                 continua ? "los puntos de la variable " + d->nombre + " no son finitos y crecientes"
                          : "el valor " + std::to_string(static_cast<int64_t>(v)) + " de la variable discreta " +
                                d->nombre + " tendría que ser " + std::to_string(j));
    }
  }
  // The mean spacing, since the points of a file need not be even: 0, 1, 4 gives 2. The guard
  // matters for companions, which may have fewer than two points.
  if constexpr (continua) d->dx = d->NPuntos >= 2 ? (d->x[d->NPuntos - 1] - d->x[0]) / (d->NPuntos - 1) : 0.0;
  const int64_t offXT = f.posicion();
  if (f.leerByte(campo + ".tieneXT") != 0) {
    // The variable is at depth 0, so a chain of eight companions is accepted and a ninth is
    // refused.
    if (profundidad >= kMaxProfundidadCompanero) f.fallar(campo + ".tieneXT", offXT, "demasiados compañeros anidados");
    d->xT = CreateDesdeArchivo(f, campo + ".xT", -1, profundidad + 1);
  }
  return d;
}

template <class TValor, class TDef>
void TDefVar<TValor, TDef>::GuardarEnArchivo(TEscritorBinario& f) const {
  f.escribirString(nombre);
  f.escribirString(unidades);
  // The count comes from x and not from NPuntos, so it agrees with the number of values that
  // follow.
  f.escribirInt32(static_cast<int32_t>(x.size()));
  if constexpr (std::is_floating_point_v<TValor>)
    f.escribirFloat64s(x.data(), x.size());
  else
    f.escribirInt32s(x.data(), x.size());
  f.escribirByte(xT ? 1 : 0);
  if (xT) xT->GuardarEnArchivo(f);
}

// Copies the companion chain as well, so the clone shares no companion with its source.
template <class TValor, class TDef>
std::unique_ptr<TDef> TDefVar<TValor, TDef>::Clonar() const {
  std::unique_ptr<TDef> d(new TDef());
  d->nombre = nombre;
  d->unidades = unidades;
  d->NPuntos = NPuntos;
  d->pesoOrdinal = pesoOrdinal;
  d->x = x;
  // dx exists only in the continuous definition, which is why the base class has to cast itself to
  // TDef to reach it.
  if constexpr (std::is_floating_point_v<TValor>) d->dx = static_cast<const TDef&>(*this).dx;
  if (xT) d->xT = xT->Clonar();
  return d;
}

// The template bodies are in this source file, so other units can link only against the two
// instances made here.
template class TDefVar<NReal, TDefVarContinua>;
template class TDefVar<int32_t, TDefVarDiscreta>;

TDefVarContinua::TDefVarContinua(std::string nombre_, std::string unidades_, int32_t NPuntos_, NReal xmin, NReal xmax)
    : TDefVar(std::move(nombre_), std::move(unidades_), NPuntos_) {
  // The number of gaps is one less than the number of points: 101 points from 0 to 100 are 1
  // apart, while 100 points are 100/99 apart. A single point sits at xmin.
  dx = NPuntos >= 2 ? (xmax - xmin) / (NPuntos - 1) : 0.0;
  // Repeated addition can leave the last point a rounding error away from xmax, so code that needs
  // the end of the axis should take it from x.
  NReal v = xmin;
  for (int32_t j = 0; j < NPuntos; ++j) {
    x[j] = v;
    v += dx;
  }
}

TDefVarDiscreta::TDefVarDiscreta(std::string nombre_, std::string unidades_, int32_t NPuntos_)
    : TDefVar(std::move(nombre_), std::move(unidades_), NPuntos_) {
  // Each value equals its ordinal, the same rule the file reader enforces.
  for (int32_t j = 0; j < NPuntos; ++j) x[j] = j;
}

// ---------------------------------------------------------------------------
// Grid.

int64_t TConstelacion::contarEstrellas(const TDAOfDefVarContinua& defsC, const TDAOfDefVarDiscreta& defsD) {
  // Product of the point counts, or 1 with no variables. It stops growing at kMaxEstrellas + 1,
  // which is enough for callers that only ask whether the limit is passed: three variables of 2000
  // points would give 8000000000 and return 2147483648. A missing definition or an empty one makes
  // the result 0, even after the cap is reached.
  int64_t n = 1;
  bool vacia = false;
  auto por = [&](int64_t m) {
    if (m <= 0) vacia = true;
    // Both factors are at most 2^31, so the product fits before saturating.
    else if (n <= kMaxEstrellas)
      n = std::min(n * m, kMaxEstrellas + 1);
  };
  for (const auto& d : defsC) por(d ? d->NPuntos : 0);
  for (const auto& d : defsD) por(d ? d->NPuntos : 0);
  return vacia ? 0 : n;
}

// Text for error messages, such as "A[100] x B[3]". Missing definitions are skipped because it may
// be called before they have been ruled out.
std::string TConstelacion::describirVariables(const TDAOfDefVarContinua& defsC, const TDAOfDefVarDiscreta& defsD) {
  std::string s;
  auto agregar = [&s](const std::string& nombre, int32_t n) {
    if (!s.empty()) s += " x ";
    s += nombre + "[" + std::to_string(n) + "]";
  };
  for (const auto& d : defsC)
    if (d) agregar(d->nombre, d->NPuntos);
  for (const auto& d : defsD)
    if (d) agregar(d->nombre, d->NPuntos);
  return s.empty() ? "(ninguna)" : s;
}

// Checks the definitions, numbers the stars, then either adopts the given table or allocates one
// filled with zeros, and finally sizes the work arrays. An adopted table is shared and not copied,
// so writes through this object are seen by its other holders.
TConstelacion::TConstelacion(TDAOfDefVarContinua defsContinuas_, TDAOfDefVarDiscreta defsDiscretas_, int32_t nPuntosT_,
                             std::shared_ptr<TMatOfNReal> costoFuturo_)
    : defsContinuas(std::move(defsContinuas_)), defsDiscretas(std::move(defsDiscretas_)), nPuntosT(nPuntosT_) {
  for (size_t i = 0; i < defsContinuas.size(); ++i) {
    const auto& d = defsContinuas[i];
    if (!d) throw std::runtime_error("Error en TConstelacion.Create: falta la variable continua " + std::to_string(i));
    // Later loops run to NPuntos while reading x, so the two sizes have to agree.
    if (d->NPuntos < 2 || d->x.size() != static_cast<size_t>(d->NPuntos))
      throw std::runtime_error("Error en TConstelacion.Create: la variable continua " + d->nombre + " tiene " +
                               std::to_string(d->NPuntos) + " puntos y necesita al menos 2");
  }
  for (size_t i = 0; i < defsDiscretas.size(); ++i) {
    const auto& d = defsDiscretas[i];
    if (!d) throw std::runtime_error("Error en TConstelacion.Create: falta la variable discreta " + std::to_string(i));
    if (d->NPuntos < 1 || d->x.size() != static_cast<size_t>(d->NPuntos))
      throw std::runtime_error("Error en TConstelacion.Create: la variable discreta " + d->nombre + " tiene " +
                               std::to_string(d->NPuntos) + " valores y necesita al menos 1");
  }
  if (nPuntosT < 1)
    throw std::runtime_error("Error en TConstelacion.Create: nPuntosT = " + std::to_string(nPuntosT) +
                             ", tiene que ser > 0");
  // The count must pass the limit before it is narrowed to int32_t below.
  const int64_t n = contarEstrellas(defsContinuas, defsDiscretas);
  if (n > kMaxEstrellas)
    throw std::runtime_error("Error en TConstelacion.Create: el espacio de estado " +
                             describirVariables(defsContinuas, defsDiscretas) + " tiene más de " +
                             std::to_string(kMaxEstrellas) + " estrellas");

  NContinuas = static_cast<int32_t>(defsContinuas.size());
  NDiscretas = static_cast<int32_t>(defsDiscretas.size());
  // One corner per choice of lower or upper end: 3 variables give 8. The shift cannot overflow,
  // because every continuous variable has at least 2 points and the star limit therefore allows no
  // more than 30 of them.
  nVertices = int32_t{1} << NContinuas;
  nEstrellas = static_cast<int32_t>(n);
  pesoC_.resize(static_cast<size_t>(NContinuas));
  pesoD_.resize(static_cast<size_t>(NDiscretas));
  // Weights of a mixed-radix number whose first variable varies fastest, with continuous variables
  // before discrete ones. Sizes 10, 5 and 3 get weights 1, 10 and 50, so ordinals (3, 2, 1) are
  // star 3 + 20 + 50 = 73.
  int32_t peso = 1;
  for (int32_t i = 0; i < NContinuas; ++i) {
    pesoC_[i] = peso;
    // Another grid built on the same definition would overwrite this field, so the lookups here
    // use pesoC_ and pesoD_ instead.
    defsContinuas[i]->pesoOrdinal = peso;
    peso *= defsContinuas[i]->NPuntos;  // stays within nEstrellas
  }
  for (int32_t j = 0; j < NDiscretas; ++j) {
    pesoD_[j] = peso;
    defsDiscretas[j]->pesoOrdinal = peso;
    peso *= defsDiscretas[j]->NPuntos;
  }

  if (costoFuturo_) {
    // Rows and columns must match exactly, since the accessors compute column numbers from this
    // grid's own weights.
    if (costoFuturo_->size() != static_cast<size_t>(nPuntosT)) throw std::runtime_error(kMensajeDimensiones);
    for (const auto& fila : *costoFuturo_)
      if (fila.size() != static_cast<size_t>(nEstrellas)) throw std::runtime_error(kMensajeDimensiones);
    costoFuturo = std::move(costoFuturo_);
    propietario = false;
  } else {
    const auto describirTabla = [&] {
      // Dividing before multiplying by 8 rounds the size down to a multiple of 8 MB: 10 x 1000000
      // reals are shown as 72 MB.
      return std::to_string(nPuntosT) + " x " + std::to_string(nEstrellas) + " reales (" +
             std::to_string(static_cast<int64_t>(nPuntosT) * nEstrellas / (1024 * 1024) * 8) +
             " MB) de las variables " + describirVariables(defsContinuas, defsDiscretas);
    };
    // A table beyond the machine's memory is refused before the allocator is
    // asked: on an overcommitting system it would not fail cleanly.
    const uint64_t reales = static_cast<uint64_t>(nPuntosT) * static_cast<uint64_t>(nEstrellas);  // < 2^62
    // The memory is divided by 8 bytes per real because multiplying a count near 2^62 by 8 would
    // overflow.
    if (reales > memoriaDeLaMaquina() / 8)
      throw std::runtime_error("Error en TConstelacion.Create: no hay memoria para la tabla de costo futuro de " +
                               describirTabla());
    // A vector reports a size it can never hold with length_error and a failed allocation with
    // bad_alloc; both become the same message.
    try {
      costoFuturo = std::make_shared<TMatOfNReal>(static_cast<size_t>(nPuntosT),
                                                  TDAofNReal(static_cast<size_t>(nEstrellas), 0.0));
    } catch (const std::bad_alloc&) {
      throw std::runtime_error("Error en TConstelacion.Create: no hay memoria para la tabla de costo futuro de " +
                               describirTabla());
    } catch (const std::length_error&) {
      throw std::runtime_error("Error en TConstelacion.Create: no hay memoria para la tabla de costo futuro de " +
                               describirTabla());
    }
    propietario = true;
  }

  // Sized once here so that the scalar queries need no allocation of their own.
  ordInf.assign(static_cast<size_t>(NContinuas), 0);
  ordSup.assign(static_cast<size_t>(NContinuas), 0);
  bordes.assign(static_cast<size_t>(NContinuas), 0);
  pesos.assign(static_cast<size_t>(NContinuas), 0.0);
  invDx_.resize(static_cast<size_t>(NContinuas));
  for (int32_t i = 0; i < NContinuas; ++i) {
    const TDefVarContinua& d = *defsContinuas[i];
    // Cells per unit of the variable, from the mean spacing; ubicarEnIntervalo uses it only as a
    // first guess. If it is 0 the guess is cell 0 and the scan there still finds the right cell.
    invDx_[i] = (d.x.back() - d.x.front()) > 0 ? (d.NPuntos - 1) / (d.x.back() - d.x.front()) : 0.0;
  }
  offInf_.assign(static_cast<size_t>(NContinuas), 0);
  offSup_.assign(static_cast<size_t>(NContinuas), 0);
  pesoInf_.assign(static_cast<size_t>(NContinuas), 0.0);
  // Fixing one variable at one end leaves half of the corners. Without continuous variables there
  // is a single corner, and the max keeps one place for it.
  pesoLado_.assign(static_cast<size_t>(std::max(1, nVertices / 2)), 0.0);
  offLado_.assign(pesoLado_.size(), 0);
}

// Fresh work arrays: a clone never reads the ones its source may be
// writing on another thread.
TConstelacion::TConstelacion(TCopia, const TConstelacion& o)
    : propietario(false),
      defsContinuas(o.defsContinuas),
      defsDiscretas(o.defsDiscretas),
      NContinuas(o.NContinuas),
      NDiscretas(o.NDiscretas),
      nVertices(o.nVertices),
      nEstrellas(o.nEstrellas),
      nPuntosT(o.nPuntosT),
      costoFuturo(o.costoFuturo),
      ordInf(o.ordInf.size(), 0),
      ordSup(o.ordSup.size(), 0),
      bordes(o.bordes.size(), 0),
      pesos(o.pesos.size(), 0.0),
      pesoC_(o.pesoC_),
      pesoD_(o.pesoD_),
      invDx_(o.invDx_),
      offInf_(o.offInf_.size(), 0),
      offSup_(o.offSup_.size(), 0),
      pesoInf_(o.pesoInf_.size(), 0.0),
      pesoLado_(o.pesoLado_.size(), 0.0),
      offLado_(o.offLado_.size(), 0) {}

TConstelacion::~TConstelacion() = default;

// The clone points at the same cost table, so a value stored through either object is seen by
// both.
std::unique_ptr<TConstelacion> TConstelacion::Clonar() const {
  return std::unique_ptr<TConstelacion>(new TConstelacion(TCopia{}, *this));
}

// Mirrors GuardarEnArchivo. The expected arguments hold what the file has already stated
// elsewhere; a null pointer or a negative count means there is nothing to compare with.
std::unique_ptr<TConstelacion> TConstelacion::CreateDesdeArchivo(TLectorBinario& f,
                                                                 const TDAOfDefVarContinua* defsCEsperadas,
                                                                 const TDAOfDefVarDiscreta* defsDEsperadas,
                                                                 int32_t nPuntosTEsperado) {
  // Reads a count and, when an earlier one is known, insists on equality, reporting the offset
  // where the count begins.
  auto cantidadRepetida = [&f](const std::string& campo, int64_t bytes, int64_t esperada) {
    const int64_t off = f.posicion();
    const int32_t n = f.leerCantidad(campo, bytes);
    if (esperada >= 0 && n != esperada)
      f.fallar(campo, off, "vale " + std::to_string(n) + " y antes el archivo dijo " + std::to_string(esperada));
    return n;
  };
  TDAOfDefVarContinua defsC;
  TDAOfDefVarDiscreta defsD;
  const int32_t nC = cantidadRepetida("constelacion.NContinuas", kBytesMinimosDefinicion,
                                      defsCEsperadas ? static_cast<int64_t>(defsCEsperadas->size()) : -1);
  for (int32_t i = 0; i < nC; ++i) {
    const std::string campo = "constelacion.defsContinuas[" + std::to_string(i) + "]";
    // Indexing the expected definitions by i is within bounds because nC was just required to
    // equal their number.
    defsC.push_back(TDefVarContinua::CreateDesdeArchivo(f, campo, defsCEsperadas ? (*defsCEsperadas)[i]->NPuntos : -1));
  }
  const int32_t nD = cantidadRepetida("constelacion.NDiscretas", kBytesMinimosDefinicion,
                                      defsDEsperadas ? static_cast<int64_t>(defsDEsperadas->size()) : -1);
  for (int32_t j = 0; j < nD; ++j) {
    const std::string campo = "constelacion.defsDiscretas[" + std::to_string(j) + "]";
    defsD.push_back(TDefVarDiscreta::CreateDesdeArchivo(f, campo, defsDEsperadas ? (*defsDEsperadas)[j]->NPuntos : -1));
  }
  const int64_t offT = f.posicion();
  // The star count is settled before the row count is read, because a row takes n * 8 bytes and
  // that size is passed along with the field.
  const int64_t n = contarEstrellas(defsC, defsD);
  if (n > kMaxEstrellas)
    f.fallar("constelacion.nPuntosT", offT,
             "el espacio de estado " + describirVariables(defsC, defsD) + " tiene más de " +
                 std::to_string(kMaxEstrellas) + " estrellas");
  const int32_t nT = cantidadRepetida("constelacion.nPuntosT", n * 8, nPuntosTEsperado);
  if (nT < 1) f.fallar("constelacion.nPuntosT", offT, "la constelación no tiene filas");
  // With no table passed in, the constructor allocates one of zeros, and the loop below fills its
  // rows in place.
  auto c = std::make_unique<TConstelacion>(std::move(defsC), std::move(defsD), nT);
  for (int32_t k = 0; k < nT; ++k) {
    TDAofNReal& fila = (*c->costoFuturo)[k];
    f.leerFloat64s(fila.data(), fila.size(), "constelacion.costoFuturo[" + std::to_string(k) + "]");
  }
  return c;
}

void TConstelacion::GuardarEnArchivo(TEscritorBinario& f) const {
  f.escribirInt32(NContinuas);
  for (const auto& d : defsContinuas) d->GuardarEnArchivo(f);
  f.escribirInt32(NDiscretas);
  for (const auto& d : defsDiscretas) d->GuardarEnArchivo(f);
  // The reader derives each row's length from the definitions, so a table of another shape would
  // put it out of step. The row count and each row's length are checked before they are written.
  if (costoFuturo->size() != static_cast<size_t>(nPuntosT)) throw std::runtime_error(kMensajeDimensiones);
  f.escribirInt32(nPuntosT);
  for (const auto& fila : *costoFuturo) {
    if (fila.size() != static_cast<size_t>(nEstrellas)) throw std::runtime_error(kMensajeDimensiones);
    f.escribirFloat64s(fila.data(), fila.size());
  }
}

// Clones hold the same table, so one call affects all of them; calling it once per clone would
// apply the factor repeatedly.
void TConstelacion::Escalar(NReal factor) { escalarTMatOfNReal(*costoFuturo, factor); }

void TConstelacion::fueraDeRango(const char* metodo, const std::string& que, int64_t valor, int64_t n) {
  throw std::runtime_error(std::string(metodo) + ": " + que + " " + std::to_string(valor) + " no está en 0.." +
                           std::to_string(n - 1));
}

void TConstelacion::chequearDiscreta(int32_t j, int32_t valor, const char* metodo) const {
  const int32_t n = defsDiscretas[j]->NPuntos;
  // The unsigned comparison covers both ends in one test: -1 turns into 4294967295, which is above
  // any count. The index j is the caller's responsibility.
  if (static_cast<uint32_t>(valor) >= static_cast<uint32_t>(n))
    fueraDeRango(metodo, "el valor de la variable discreta " + defsDiscretas[j]->nombre, valor, n);
}

void TConstelacion::LimpiarFrame(int32_t k) {
  chequearFila(k, "TConstelacion.LimpiarFrame");
  ponerACeroTDAofNReal((*costoFuturo)[k]);
}

void TConstelacion::LimpiarFrameFinal() { LimpiarFrame(nPuntosT - 1); }

// Both ends are included, so checking desde and hasta covers everything between them. An empty
// range returns before the checks, even with a row that does not exist.
void TConstelacion::LimpiarEstrellas(int32_t k, int32_t desde, int32_t hasta) {
  if (desde > hasta) return;
  chequearFilaEstrella(k, desde, "TConstelacion.LimpiarEstrellas");
  chequearFilaEstrella(k, hasta, "TConstelacion.LimpiarEstrellas");
  TDAofNReal& fila = (*costoFuturo)[k];
  for (int32_t s = desde; s <= hasta; ++s) fila[s] = 0.0;
}

// Only the row is checked; the ordinals must already be between 0 and each variable's count minus
// 1. The same holds for the two setters below.
NReal TConstelacion::CF_Ordinales(int32_t k, const TDAofNInt& ordC, const TDAofNInt& ordD) const {
  chequearFila(k, "TConstelacion.CF_Ordinales");
  return (*costoFuturo)[k][OrdinalEstrella(ordC, ordD)];
}

void TConstelacion::SetCF_Ordinales(int32_t k, const TDAofNInt& ordC, const TDAofNInt& ordD, NReal valor) {
  chequearFila(k, "TConstelacion.SetCF_Ordinales");
  (*costoFuturo)[k][OrdinalEstrella(ordC, ordD)] = valor;
}

// Returns the new total, not the amount added.
NReal TConstelacion::AcumularCF_Ordinales(int32_t k, const TDAofNInt& ordC, const TDAofNInt& ordD, NReal valor) {
  chequearFila(k, "TConstelacion.AcumularCF_Ordinales");
  NReal& v = (*costoFuturo)[k][OrdinalEstrella(ordC, ordD)];
  v += valor;
  return v;
}

// ---------------------------------------------------------------------------
// Stars.

int32_t TConstelacion::OrdinalEstrella(const TDAofNInt& ordC, const TDAofNInt& ordD) const {
  int32_t s = 0;
  for (int32_t i = 0; i < NContinuas; ++i) s += ordC[i] * pesoC_[i];
  for (int32_t j = 0; j < NDiscretas; ++j) s += ordD[j] * pesoD_[j];
  return s;
}

// Inverse of OrdinalEstrella by repeated division, which must go through the variables in the
// order their weights were built. With sizes 10, 5 and 3, star 73 gives 3 and leaves 7, then 2 and
// leaves 1, then 1. Both arrays must already have their full size.
void TConstelacion::DescomponerEstrella(int32_t estrella, TDAofNInt& ordC, TDAofNInt& ordD) const {
  int32_t e = estrella;
  for (int32_t i = 0; i < NContinuas; ++i) {
    const int32_t n = defsContinuas[i]->NPuntos;
    ordC[i] = e % n;
    e /= n;
  }
  for (int32_t j = 0; j < NDiscretas; ++j) {
    const int32_t n = defsDiscretas[j]->NPuntos;
    ordD[j] = e % n;
    e /= n;
  }
}

void TConstelacion::SetXsDesdeOrdinales(TDAofNReal& xr, TDAofNInt& xd, const TDAofNInt& ordC,
                                        const TDAofNInt& ordD) const {
  for (int32_t i = 0; i < NContinuas; ++i) xr[i] = defsContinuas[i]->x[ordC[i]];
  // For a discrete variable the value equals the ordinal, so this lookup amounts to a copy.
  for (int32_t j = 0; j < NDiscretas; ++j) xd[j] = defsDiscretas[j]->x[ordD[j]];
}

bool TConstelacion::SiguienteOrdinalContinuo(TDAofNInt& ordC) const {
  return pasoOdometro(ordC, static_cast<size_t>(NContinuas), [this](size_t p) { return defsContinuas[p]->NPuntos; });
}

bool TConstelacion::SiguienteOrdinalDiscreto(TDAofNInt& ordD) const {
  return pasoOdometro(ordD, static_cast<size_t>(NDiscretas), [this](size_t p) { return defsDiscretas[p]->NPuntos; });
}

// The discrete ordinals move only once the continuous ones have no next combination. This agrees
// with the weights, which are smaller for continuous variables.
bool TConstelacion::SiguienteOrdinal(TDAofNInt& ordC, TDAofNInt& ordD) const {
  if (SiguienteOrdinalContinuo(ordC)) return true;
  return SiguienteOrdinalDiscreto(ordD);
}

// sub is indexed by position in idx, not by variable: with idx = {2, 0}, sub[0] runs over the
// points of variable 2 and sub[1] over those of variable 0.
bool TConstelacion::SiguienteOrdinalContinuoSubconjunto(TDAofNInt& sub, const TDAofNInt& idx) const {
  return pasoOdometro(sub, idx.size(), [&](size_t p) { return defsContinuas[idx[p]]->NPuntos; });
}

bool TConstelacion::SiguienteOrdinalDiscretoSubconjunto(TDAofNInt& sub, const TDAofNInt& idx) const {
  return pasoOdometro(sub, idx.size(), [&](size_t p) { return defsDiscretas[idx[p]]->NPuntos; });
}

bool TConstelacion::SiguienteOrdinalSubconjunto(TDAofNInt& subC, TDAofNInt& subD, const TDAofNInt& idxC,
                                                const TDAofNInt& idxD) const {
  if (SiguienteOrdinalContinuoSubconjunto(subC, idxC)) return true;
  return SiguienteOrdinalDiscretoSubconjunto(subD, idxD);
}

// ---------------------------------------------------------------------------
// Interpolation.

void TConstelacion::ubicarEnIntervalo(int32_t i, NReal v) {
  const TDAofNReal& x = defsContinuas[i]->x;
  const int32_t n = defsContinuas[i]->NPuntos;
  // Outside the grid the value is held constant: weight 0 in the first cell reads only x[0], and
  // weight 1 in the last cell only x[n - 1]. bordes records which side was passed.
  if (v < x[0]) {
    ordInf[i] = 0;
    ordSup[i] = 1;
    pesos[i] = 0.0;
    bordes[i] = -1;
  } else if (v > x[n - 1]) {
    ordInf[i] = n - 2;
    ordSup[i] = n - 1;
    pesos[i] = 1.0;
    bordes[i] = 1;
  } else {
    // The smallest j with v <= x[j + 1]: the spacing gives the cell up to
    // rounding, and the two steps settle it as a scan from the bottom would.
    int32_t j = 0;
    const double g = (v - x[0]) * invDx_[i];
    // The comparison is made in floating point before the cast, because converting a number too
    // large for int32_t is undefined. A NaN v also arrives here; it stays in cell 0 and gets a NaN
    // weight, so the result is NaN.
    if (g >= 1.0) j = g < n - 2 ? static_cast<int32_t>(g) : n - 2;
    while (j > 0 && v <= x[j]) --j;
    while (j < n - 2 && v > x[j + 1]) ++j;
    // A point on the grid belongs to the cell below it: with x = 0, 10, 20 and v = 10 the guess is
    // cell 1, the scan steps back to cell 0 and the weight is 1.
    ordInf[i] = j;
    ordSup[i] = j + 1;
    // Uses the real ends of the cell and not dx, so uneven grids interpolate correctly.
    pesos[i] = (v - x[j]) / (x[j + 1] - x[j]);
    bordes[i] = 0;
  }
}

// Has to run before sumarVertices, which takes the cell and weights from the arrays filled here.
void TConstelacion::UbicarPunto(const TDAofNReal& xr) {
  for (int32_t i = 0; i < NContinuas; ++i) ubicarEnIntervalo(i, xr[i]);
}

// Column of the star with these discrete values and all continuous ordinals 0; the corner offsets
// are added to it.
int32_t TConstelacion::baseDiscreta(const TDAofNInt& xd, const char* metodo) const {
  int32_t base = 0;
  for (int32_t j = 0; j < NDiscretas; ++j) {
    chequearDiscreta(j, xd[j], metodo);
    base += xd[j] * pesoD_[j];
  }
  return base;
}

// Multilinear interpolation in row k at the point last located. It does not check k or base, so
// callers do that first.
NReal TConstelacion::sumarVertices(int32_t k, int32_t base) {
  const NReal* fila = (*costoFuturo)[k].data();
  for (int32_t i = 0; i < NContinuas; ++i) {
    offInf_[i] = ordInf[i] * pesoC_[i];
    offSup_[i] = ordSup[i] * pesoC_[i];
    pesoInf_[i] = 1.0 - pesos[i];
  }
  NReal res = 0.0;
  // Bit i of c selects the upper end of variable i. With two variables and pesos 0.25 and 0.5,
  // corners 0 to 3 weigh 0.375, 0.125, 0.375 and 0.125, which add up to 1. Without continuous
  // variables the only corner has weight 1 and the result is fila[base].
  for (int32_t c = 0; c < nVertices; ++c) {
    NReal w = 1.0;
    int32_t s = base;
    for (int32_t i = 0; i < NContinuas; ++i) {
      if ((c >> i) & 1) {
        w *= pesos[i];
        s += offSup_[i];
      } else {
        w *= pesoInf_[i];
        s += offInf_[i];
      }
    }
    res += w * fila[s];
  }
  return res;
}

// Relocates variable i alone and leaves it there, so a caller that needs the original cell
// afterwards must restore it.
NReal TConstelacion::interpolarCon(int32_t k, int32_t base, int32_t i, NReal v) {
  ubicarEnIntervalo(i, v);
  return sumarVertices(k, base);
}

NReal TConstelacion::CF_Interpolado(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd) {
  static const char* const kMetodo = "TConstelacion.CF_Interpolado";
  chequearFila(k, kMetodo);
  // The discrete values are checked before UbicarPunto, so a refused query leaves the work arrays
  // as they were.
  const int32_t base = baseDiscreta(xd, kMetodo);
  UbicarPunto(xr);
  return sumarVertices(k, base);
}

// Evaluates the cost at xr with variable i replaced in turn by its grid points desde to hasta.
// out[0] belongs to desde, so out needs hasta - desde + 1 places, and an empty range writes
// nothing. The value of xr[i] has no influence on the results.
void TConstelacion::CF_EnPuntosDe(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd, int32_t i, int32_t desde,
                                  int32_t hasta, NReal* out) {
  static const char* const kMetodo = "TConstelacion.CF_EnPuntosDe";
  chequearFila(k, kMetodo);
  if (i < 0 || i >= NContinuas || desde < 0 || hasta >= defsContinuas[i]->NPuntos)
    throw std::runtime_error(std::string(kMetodo) + ": la variable " + std::to_string(i) + " o sus puntos " +
                             std::to_string(desde) + " .. " + std::to_string(hasta) + " no están en la rejilla");
  const int32_t base = baseDiscreta(xd, kMetodo);
  UbicarPunto(xr);
  const TDAofNReal& x = defsContinuas[i]->x;
  const NReal* fila = (*costoFuturo)[k].data();
  // These offsets stay valid for the whole loop, since only variable i changes and the corner
  // lists leave it out.
  for (int32_t d = 0; d < NContinuas; ++d) {
    offInf_[d] = ordInf[d] * pesoC_[d];
    offSup_[d] = ordSup[d] * pesoC_[d];
    pesoInf_[d] = 1.0 - pesos[d];
  }
  // nLado below 0 means no corner list has been built yet; ladoHecho tells which side the current
  // list is for.
  int32_t nLado = -1, ladoHecho = -1;
  for (int32_t p = desde; p <= hasta; ++p) {
    // Located alone, grid point p is the upper end of cell p - 1 with weight
    // exactly 1 (the lower end of cell 0, weight 0, for p = 0): the
    // vertices on its other side add exactly 0, and the factor 1 changes
    // no product. A grid point that does not rise above the one below it
    // takes the general way.
    if (p > 0 && !(x[p] > x[p - 1])) {
      out[p - desde] = interpolarCon(k, base, i, x[p]);  // leaves the other variables' offsets as they were
      continue;
    }
    const int32_t lado = p > 0 ? 1 : 0;
    // p only grows, so the list is built at most twice: once for p = 0 and once for the points
    // above it.
    if (nLado < 0 || lado != ladoHecho) {
      // The corners of this side in the order sumarVertices adds them,
      // each weight the same product: the factor 1 of variable i left out.
      nLado = 0;
      for (int32_t c = 0; c < nVertices; ++c) {
        if (((c >> i) & 1) != lado) continue;
        NReal w = 1.0;
        int32_t s = base;
        for (int32_t d = 0; d < NContinuas; ++d) {
          if (d == i) continue;
          if ((c >> d) & 1) {
            w *= pesos[d];
            s += offSup_[d];
          } else {
            w *= pesoInf_[d];
            s += offInf_[d];
          }
        }
        pesoLado_[static_cast<size_t>(nLado)] = w;
        offLado_[static_cast<size_t>(nLado)] = s;
        ++nLado;
      }
      ladoHecho = lado;
    }
    // The lists lack the offset of variable i, so the row start is shifted instead. With weights 1
    // and 10, i = 1 and p = 3, f begins at column 30 and offLado_ adds the ordinal of variable 0.
    const NReal* f = fila + p * pesoC_[i];
    NReal res = 0.0;
    for (int32_t c = 0; c < nLado; ++c) res += pesoLado_[static_cast<size_t>(c)] * f[offLado_[static_cast<size_t>(c)]];
    out[p - desde] = res;
  }
}

// Interpolates a whole vector per star. The length m comes from star 0, and only res[offset] to
// res[offset + m - 1] are written.
void TConstelacion::InterpolarVectores(const TDAofNReal& xr, const TDAofNInt& xd, TDAofNReal& res, int32_t offset,
                                       const TMatOfNReal& vectores) {
  if (vectores.size() < static_cast<size_t>(nEstrellas))
    throw std::runtime_error("TConstelacion.InterpolarVectores: " + std::to_string(vectores.size()) +
                             " vectores para " + std::to_string(nEstrellas) + " estrellas");
  // Star 0 exists, because the constructor accepts no variable without points and so nEstrellas is
  // at least 1.
  const size_t m = vectores[0].size();
  if (offset < 0 || res.size() < static_cast<size_t>(offset) + m)
    throw std::runtime_error("TConstelacion.InterpolarVectores: el resultado de " + std::to_string(res.size()) +
                             " lugares no admite " + std::to_string(m) + " valores desde " + std::to_string(offset));
  const int32_t base = baseDiscreta(xd, "TConstelacion.InterpolarVectores");
  UbicarPunto(xr);
  NReal* r = res.data() + offset;
  // The corners are added one after another, so the target has to start from zero.
  for (size_t j = 0; j < m; ++j) r[j] = 0.0;
  // Same corners and weights as sumarVertices; each weight is computed once and applied to the
  // entire vector.
  for (int32_t c = 0; c < nVertices; ++c) {
    NReal w = 1.0;
    int32_t s = base;
    for (int32_t i = 0; i < NContinuas; ++i) {
      if ((c >> i) & 1) {
        w *= pesos[i];
        s += ordSup[i] * pesoC_[i];
      } else {
        w *= 1.0 - pesos[i];
        s += ordInf[i] * pesoC_[i];
      }
    }
    const TDAofNReal& v = vectores[s];
    // A longer vector is accepted and only its first m values are used. A short one is refused
    // even at weight 0, and by then res may already hold the sum of earlier corners.
    if (v.size() < m)
      throw std::runtime_error("TConstelacion.InterpolarVectores: el vector de la estrella " + std::to_string(s) +
                               " tiene " + std::to_string(v.size()) + " valores y el de la estrella 0 " +
                               std::to_string(m));
    for (size_t j = 0; j < m; ++j) r[j] += w * v[j];
  }
}

// Slopes towards the upper and the lower neighbour of a grid point. At an end the missing one
// copies the other, and borde tells which end: 1 for the top, -1 for the bottom, 0 inside. The two
// ends cannot coincide, since n is at least 2. With x = 0, 10, 30 and costs 100, 80, 60, the
// middle point gives dInc = -1 and dDec = -2.
void TConstelacion::dCF_Ordinales(int32_t k, const TDAofNInt& ordC, const TDAofNInt& ordD, int32_t i, NReal& dInc,
                                  NReal& dDec, int32_t& borde) const {
  const TDAofNReal& x = defsContinuas[i]->x;
  const int32_t n = defsContinuas[i]->NPuntos;
  chequearFila(k, "TConstelacion.dCF_Ordinales");
  const int32_t o = ordC[i];
  const int32_t s = OrdinalEstrella(ordC, ordD);
  const TDAofNReal& fila = (*costoFuturo)[k];
  const NReal c0 = fila[s];
  borde = 0;
  dInc = 0.0;
  dDec = 0.0;
  if (o < n - 1)
    dInc = (fila[s + pesoC_[i]] - c0) / (x[o + 1] - x[o]);
  else
    borde = 1;
  if (o < 1) {
    dDec = dInc;
    borde = -1;
  } else {
    // Both differences are taken downwards, so their signs cancel and the quotient is an ordinary
    // slope.
    dDec = (fila[s - pesoC_[i]] - c0) / (x[o - 1] - x[o]);
    if (borde == 1) dInc = dDec;
  }
}

// Slopes between grid points over a step of h, the mean spacing: up to v + h for dInc and down to
// v - h for dDec. Where a step would leave the grid, a parabola through the three nearest points
// supplies the outer value, because plain interpolation is flat out there. peso returns the
// position of v within its cell.
void TConstelacion::dCF_Interpolado(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd, int32_t i, NReal& dInc,
                                    NReal& dDec, int32_t& borde, NReal& peso) {
  const TDefVarContinua& def = *defsContinuas[i];
  const TDAofNReal& x = def.x;
  const int32_t n = def.NPuntos;
  const NReal h = def.dx;
  const NReal v = xr[i];

  static const char* const kMetodo = "TConstelacion.dCF_Interpolado";
  chequearFila(k, kMetodo);
  const int32_t base = baseDiscreta(xd, kMetodo);
  UbicarPunto(xr);
  const NReal c0 = sumarVertices(k, base);
  // The probes below overwrite the cell of variable i, so it is saved here; inf and sup also
  // choose the cases.
  const int32_t inf = ordInf[i], sup = ordSup[i], bordeI = bordes[i];
  const NReal pesoI = pesos[i];
  auto restaurarCelda = [&] {
    ordInf[i] = inf;
    ordSup[i] = sup;
    pesos[i] = pesoI;
    bordes[i] = bordeI;
  };
  peso = pesoI;
  borde = 0;
  dInc = 0.0;
  dDec = 0.0;

  if (n == 2) {
    // One cell: no third point to extrapolate with, the chord is the slope.
    const NReal y0 = interpolarCon(k, base, i, x[0]);
    const NReal y1 = interpolarCon(k, base, i, x[1]);
    // With two points h is the width of the only cell, so this is its exact slope. borde is -1
    // wherever v lies.
    dInc = (y1 - y0) / h;
    dDec = dInc;
    borde = -1;
    restaurarCelda();
    return;
  }

  // A cell remains above this one, so v + h can be read by interpolation; in the top cell dInc
  // waits until dDec is done.
  if (sup < n - 1)
    dInc = (interpolarCon(k, base, i, v + h) - c0) / h;
  else
    borde = 1;
  restaurarCelda();

  if (inf < 1) {
    // With three or more points the bottom cell is never the top one as well, so this does not
    // overwrite a 1.
    borde = -1;
    const NReal y0 = interpolarCon(k, base, i, x[0]);
    const NReal y1 = interpolarCon(k, base, i, x[1]);
    const NReal y2 = interpolarCon(k, base, i, x[2]);
    // Position of v - h in steps of h from x[0]: for v a quarter of a step above x[0], t is -0.75.
    const NReal t = (v - x[0]) / h - 1.0;
    dDec = (c0 - parabolaPor3Puntos(y0, y1, y2, t)) / h;
  } else {
    dDec = (c0 - interpolarCon(k, base, i, v - h)) / h;
    if (borde == 1) {
      const NReal y0 = interpolarCon(k, base, i, x[n - 3]);
      const NReal y1 = interpolarCon(k, base, i, x[n - 2]);
      const NReal y2 = interpolarCon(k, base, i, x[n - 1]);
      // Position of v + h in steps from x[n - 3], whose last point is at 2 on an even grid; at v =
      // x[n - 1] t is 3, one step beyond the end.
      const NReal t = (v - x[n - 3]) / h + 1.0;
      dInc = (parabolaPor3Puntos(y0, y1, y2, t) - c0) / h;
    }
  }
  // Leaves the arrays describing xr again, as UbicarPunto had set them.
  restaurarCelda();
}

NReal TConstelacion::deltaCF_DiscretaOrdinales(int32_t k, const TDAofNInt& ordC, const TDAofNInt& ordD, int32_t i,
                                               int32_t delta) const {
  static const char* const kMetodo = "TConstelacion.deltaCF_DiscretaOrdinales";
  chequearFila(k, kMetodo);
  // Only the moved ordinal is checked; the others are taken as valid.
  chequearDiscreta(i, ordD[i] + delta, kMetodo);
  const int32_t s = OrdinalEstrella(ordC, ordD);
  const TDAofNReal& fila = (*costoFuturo)[k];
  // Moving one variable by delta shifts the column by delta times its weight: with weight 50 and
  // delta -1, the other star is 50 columns earlier.
  return fila[s + delta * pesoD_[i]] - fila[s];
}

NReal TConstelacion::deltaCF_DiscretaInterpolado(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd, int32_t i,
                                                 int32_t delta) {
  static const char* const kMetodo = "TConstelacion.deltaCF_DiscretaInterpolado";
  chequearFila(k, kMetodo);
  const int32_t base = baseDiscreta(xd, kMetodo);
  chequearDiscreta(i, xd[i] + delta, kMetodo);
  UbicarPunto(xr);
  const NReal c0 = sumarVertices(k, base);
  // The continuous cell is the same for both sums, so it is located once and only the base column
  // changes.
  return sumarVertices(k, base + delta * pesoD_[i]) - c0;
}

// Beyond the grid the cost is flat, so a move counts only as far as the end: on an axis up to 100,
// moving 95 by 10 gives the change from 95 to 100.
NReal TConstelacion::deltaCF_Continua(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd, int32_t i, NReal d) {
  static const char* const kMetodo = "TConstelacion.deltaCF_Continua";
  chequearFila(k, kMetodo);
  const int32_t base = baseDiscreta(xd, kMetodo);
  UbicarPunto(xr);
  const NReal c0 = sumarVertices(k, base);
  const NReal c1 = interpolarCon(k, base, i, xr[i] + d);
  // Puts variable i back, so the work arrays describe xr after the call.
  ubicarEnIntervalo(i, xr[i]);
  return c1 - c0;
}

// Returns the change due to di with dj already applied, not the change due to both moves. c1 is
// the cost after moving j, and c2 the cost after moving i as well.
NReal TConstelacion::deltaCF_DosContinuas(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd, int32_t i, int32_t j,
                                          NReal di, NReal dj) {
  static const char* const kMetodo = "TConstelacion.deltaCF_DosContinuas";
  chequearFila(k, kMetodo);
  const int32_t base = baseDiscreta(xd, kMetodo);
  UbicarPunto(xr);
  const NReal vj = xr[j] + dj;
  // Variable j is deliberately left at its moved place, so that the next evaluation includes both
  // moves.
  const NReal c1 = interpolarCon(k, base, j, vj);
  // When both indices name the same variable, the second move starts from the first: 10 with dj =
  // 2 and di = 3 compares the cost at 12 with the cost at 15.
  const NReal vi = (i == j ? vj : xr[i]) + di;
  const NReal c2 = interpolarCon(k, base, i, vi);
  UbicarPunto(xr);
  return c2 - c1;
}

// ---------------------------------------------------------------------------

void TConstelacion::EscribirDescripcion(std::ostream& f, bool contarFrameFinal) const {
  // Integers through to_string: the stream's locale never groups digits here.
  f << "NContinuas:\t" << std::to_string(NContinuas) << '\n';
  f << "NDiscretas:\t" << std::to_string(NDiscretas) << '\n';
  f << "nEstrellas/PuntoT:\t" << std::to_string(nEstrellas) << '\n';
  // The printed count is below the number of rows held: 53 rows give 52 when contarFrameFinal is
  // set and 51 otherwise.
  f << "nPuntosT:\t" << std::to_string(contarFrameFinal ? nPuntosT - 1 : nPuntosT - 2) << '\n';
  // Writes a label and its value, with the companion's value in a second column when there is one.
  auto cabecera = [&f](const char* etiqueta, const std::string& a, const std::string* b) {
    f << etiqueta << '\t' << a;
    if (b) f << '\t' << *b;
    f << '\n';
  };
  // Serves both kinds of variable; the caller passes the function that turns one point into text.
  // Names, units, counts and points must keep this order, and a blank line closes each variable's
  // block.
  auto variable = [&](const auto& d, auto escribirPunto) {
    const auto* t = d.xT.get();
    const std::string n = std::to_string(d.NPuntos);
    const std::string nT = t ? std::to_string(t->NPuntos) : std::string();
    cabecera("Nombre:", d.nombre, t ? &t->nombre : nullptr);
    cabecera("unidades:", d.unidades, t ? &t->unidades : nullptr);
    cabecera("NPuntos:", n, t ? &nT : nullptr);
    f << "x[..]:";
    for (const auto& v : d.x) f << '\t' << escribirPunto(v);
    f << '\n';
    if (t) {
      f << "xT[..]:";
      for (const auto& v : t->x) f << '\t' << escribirPunto(v);
      f << '\n';
    }
    f << '\n';
  };
  if (NContinuas > 0) {
    f << "-- Descripción variables contínuas --\n";
    for (const auto& d : defsContinuas) variable(*d, [](double v) { return textoPunto(v); });
  }
  if (NDiscretas > 0) {
    f << "-- Descripción variables discretas --\n";
    for (const auto& d : defsDiscretas) variable(*d, [](int32_t v) { return std::to_string(v); });
  }
  f << '\n';
}

}  // namespace zelbar
