/*
 * Draws uniform numbers from a lagged subtractive generator, a ring of 55 integers modulo 10^9,
 * and reseeds groups of labelled generators from one seed. The ring is filled lazily: a draw first
 * checks the seed's sign and builds the table if needed. A list and its generators point at each
 * other without ownership, and each destructor unhooks the other side, so either may die first.
 */
#include "numerics/madresuniformes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelbar {

namespace {
constexpr int32_t kModulo = 1000000000;
constexpr int32_t kSemillaBase = 161803398;
constexpr NReal kEscala = 1e-9;
constexpr uint64_t kIncrementoSplitMix64 = 0x9E3779B97F4A7C15ULL;

// splitmix64's finaliser: a bijection of 64-bit words in which every output
// bit depends on every input bit.
uint64_t mezclaSplitMix64(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}
}  // namespace

TMadreUniforme::TMadreUniforme(int32_t semilla) : Tf_ddp_Uniforme01(semilla, 0, 0, 1, 1) {
  TMadreUniforme::setSemilla(semilla);
}

void TMadreUniforme::setSemilla(int32_t s) { Tf_ddp::setSemilla(s); }

void TMadreUniforme::construirTabla() {
  // Draws get here with a seed of zero or less, so the sum cannot overflow; seed -2^31 gives
  // -1985680250, and two additions of kModulo bring it to 14319750.
  int32_t mj = semilla + kSemillaBase;
  while (mj < 0) mj += kModulo;
  mj %= kModulo;
  ma[55] = mj;
  int32_t mk = 1;
  for (int32_t i = 1; i <= 54; ++i) {
    // 21 and 55 share no factor, so i = 1..54 visits slots 21, 42, 8, ... once each and never
    // touches slot 55, which holds mj.
    const int32_t ii = (21 * i) % 55;
    ma[ii] = mk;
    mk = mj - mk;
    if (mk < 0) mk += kModulo;
    mj = ma[ii];
  }
  for (int pasada = 0; pasada < 4; ++pasada) {
    for (int32_t i = 1; i <= 55; ++i) {
      // Works in place, so later entries subtract ones already updated in this pass; the order
      // matters.
      ma[i] -= ma[1 + (i + 30) % 55];
      if (ma[i] < 0) ma[i] += kModulo;
    }
  }
  inext = 0;
  inextp = 31;
  // -(-2^31) does not fit 32 bits; the largest seed still marks it built.
  semilla = semilla == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -semilla;
  tablaConstruida_ = true;
}

NReal TMadreUniforme::sortear() {
  // Zero negated is still zero, so the flag stops seed 0 from rebuilding the table at every draw.
  if (semilla < 0 || (semilla == 0 && !tablaConstruida_)) construirTabla();
  if (++inext == 56) inext = 1;
  if (++inextp == 56) inextp = 1;
  int32_t mj = ma[inext] - ma[inextp];
  if (mj < 0) mj += kModulo;
  ma[inext] = mj;
  return mj * kEscala;
}

int32_t TMadreUniforme::sortearEntero(int32_t a, int32_t b) {
  const NReal u = sortear();
  // 64 bits, since the full int32_t range has a width of 2^32. With a = 1, b = 6, u = 0.5, the
  // result is 1 + 3 = 4.
  const int64_t ancho = static_cast<int64_t>(b) - a + 1;
  const int64_t r = a + static_cast<int64_t>(std::trunc(static_cast<NReal>(ancho) * u));
  return static_cast<int32_t>(std::min<int64_t>(r, b));
}

// ---- labelled generators and their list ------------------------------------

TMadreUniformeEtiquetada::TMadreUniformeEtiquetada(int32_t etiqueta) : TMadreUniforme(0), etiqueta(etiqueta) {}

TMadreUniformeEtiquetada::~TMadreUniformeEtiquetada() {
  if (lista_) std::erase(lista_->items_, this);
}

TMadresUniformes::TMadresUniformes(int32_t multiplicador) : multiplicador(multiplicador) {}

TMadresUniformes::~TMadresUniformes() {
  for (TMadreUniformeEtiquetada* m : items_) m->lista_ = nullptr;
}

std::unique_ptr<TMadreUniformeEtiquetada> TMadresUniformes::nuevaMadre(int32_t etiqueta) {
  auto m = std::make_unique<TMadreUniformeEtiquetada>(etiqueta);
  m->lista_ = this;
  items_.push_back(m.get());
  return m;
}

int32_t TMadresUniformes::semillaDeMadre(int32_t multiplicador, int32_t semilla, int32_t etiqueta) {
  // The remainder keeps the product's sign; the cast below then keeps the low 32 bits.
  int64_t v = (static_cast<int64_t>(multiplicador) * semilla) % 4294967295LL;
  v ^= static_cast<int64_t>(etiqueta);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

void TMadresUniformes::setSemilla(int32_t semilla) {
  semilla_ = semilla;
  // Reaches only generators already listed, so call it after nuevaMadre.
  for (TMadreUniformeEtiquetada* m : items_) m->setSemilla(semillaDeMadre(multiplicador, semilla, m->etiqueta));
}

// ---- seeds derived from a run seed -----------------------------------------

int32_t semillaDerivada(int32_t semilla, int64_t indice) {
  const uint64_t estado =
      static_cast<uint64_t>(static_cast<int64_t>(semilla)) + static_cast<uint64_t>(indice) * kIncrementoSplitMix64;
  return static_cast<int32_t>(static_cast<uint32_t>(mezclaSplitMix64(estado) >> 32));
}

}  // namespace zelbar
