// Counting replacements of the global operator new and delete, for the
// programs that prove a path allocates nothing. Include it in exactly one
// file of a test or benchmark program: it defines the replacements, which a
// program may have only once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace zelbar::pruebas {

// Every allocation of the program of at least minimoContado bytes.
inline std::atomic<long> asignaciones{0};
inline std::atomic<std::size_t> minimoContado{0};
// Allocations of this thread while contandoHilo is set.
inline thread_local bool contandoHilo = false;
inline thread_local long asignacionesHilo = 0;

// Allocations of at least `minimo` bytes, on any thread, while f runs.
template <class F>
long contarAsignaciones(F&& f, std::size_t minimo = 0) {
  minimoContado = minimo;
  const long antes = asignaciones.load();
  f();
  const long n = asignaciones.load() - antes;
  minimoContado = 0;
  return n;
}

// Allocations of this thread while f runs.
template <class F>
long contarAsignacionesDelHilo(F&& f) {
  asignacionesHilo = 0;
  contandoHilo = true;
  f();
  contandoHilo = false;
  return asignacionesHilo;
}

}  // namespace zelbar::pruebas

// Out of line, so that the compiler does not pair the malloc and free it
// sees through them and drop both.
[[gnu::noinline]] void* operator new(std::size_t n) {
  if (n >= zelbar::pruebas::minimoContado.load(std::memory_order_relaxed))
    zelbar::pruebas::asignaciones.fetch_add(1, std::memory_order_relaxed);
  if (zelbar::pruebas::contandoHilo) ++zelbar::pruebas::asignacionesHilo;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) { return operator new(n); }
// GCC cannot see that these deletes pair with the malloc of the new above.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
