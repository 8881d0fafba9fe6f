/*
 * Turns typed fields into little-endian bytes and back, swapping bytes only on big-endian hosts.
 * On the reading side the typed calls end in leerBytes, which checks the bytes left, serves small
 * requests from a buffer and advances posicion_, the offset used in error messages. On the writing
 * side they end in escribirBytes, which hands the bytes to a temporary file and rewords its
 * errors; confirmar has to be the last call for the target to change.
 */
#include "statespace/archivobinario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "model/archivosdecorrida.h"

namespace zelbar {

namespace {

constexpr size_t kTamBuffer = 1 << 16;
constexpr bool kHostLittle = std::endian::native == std::endian::little;
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "mixed-endian hosts are not supported");

// On a little-endian host the calls sit in discarded branches, which is why the function may be
// unused. As an example, 0x11223344 becomes 0x44332211.
[[maybe_unused]] uint32_t invertir32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}
// The halves swap places as well as their bytes: the reversed low half becomes the high one, so
// 0x0102030405060708 becomes 0x0807060504030201.
[[maybe_unused]] uint64_t invertir64(uint64_t v) {
  return (static_cast<uint64_t>(invertir32(static_cast<uint32_t>(v))) << 32) |
         invertir32(static_cast<uint32_t>(v >> 32));
}

std::string textoError(int err) { return std::system_category().message(err); }

}  // namespace

// ---------------------------------------------------------------------------

TLectorBinario::TLectorBinario(const std::string& archivo) : archivo_(archivo) {
  fd_ = ::open(archivo.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // Opening a directory read-only can succeed, so it is refused here. The descriptor has to be
  // closed by hand because the destructor does not run when the constructor throws.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw std::runtime_error("Error, no pude abrir el archivo: " + archivo);
  }
  // A pipe or device has no usable size; with 0 the first read of a field is refused as end of
  // file.
  tamanio_ = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  buffer_.resize(kTamBuffer);
}

TLectorBinario::~TLectorBinario() {
  if (fd_ >= 0) ::close(fd_);
}

void TLectorBinario::fallar(const std::string& campo, int64_t offset, const std::string& problema) const {
  throw std::runtime_error("Error en el archivo de costo futuro " + archivo_ + ", campo " + campo + ", byte " +
                           std::to_string(offset) + ": " + problema);
}

// May run only when the buffer is used up, since it discards what is there; at that moment the
// descriptor stands at posicion_. Requests stop at the recorded size, so a 70000-byte file read in
// small fields is loaded as 65536 and then 4464 bytes, and a read of 0 means the file ended before
// that size. The loop absorbs short reads.
void TLectorBinario::llenarBuffer(const std::string& campo) {
  enBuffer_ = 0;
  usados_ = 0;
  const int64_t quedan = restantes();
  const size_t pedir = static_cast<size_t>(quedan < static_cast<int64_t>(kTamBuffer) ? quedan : kTamBuffer);
  while (enBuffer_ < pedir) {
    ssize_t r = ::read(fd_, buffer_.data() + enBuffer_, pedir - enBuffer_);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) fallar(campo, posicion_, "error de lectura: " + textoError(errno));
    if (r == 0) fallar(campo, posicion_, "el archivo terminó antes de lo que dice su tamaño");
    enBuffer_ += static_cast<size_t>(r);
  }
}

void TLectorBinario::leerBytes(void* destino, size_t n, const std::string& campo) {
  if (static_cast<uint64_t>(restantes()) < n)
    fallar(campo, posicion_,
           "fin de archivo inesperado: se necesitan " + std::to_string(n) + " bytes y quedan " +
               std::to_string(restantes()));
  auto* d = static_cast<unsigned char*>(destino);
  const int64_t inicio = posicion_;
  while (n > 0) {
    if (usados_ == enBuffer_) {
      // Large blocks skip the buffer.
      if (n >= kTamBuffer) {
        // The buffer is empty here, so the descriptor and posicion_ agree and reading straight
        // into the destination skips nothing. A request for 100000 bytes with 10 still buffered
        // copies those 10, then reads the other 99990 this way.
        size_t hechos = 0;
        while (hechos < n) {
          ssize_t r = ::read(fd_, d + hechos, n - hechos);
          if (r < 0 && errno == EINTR) continue;
          if (r < 0) fallar(campo, inicio, "error de lectura: " + textoError(errno));
          if (r == 0) fallar(campo, inicio, "el archivo terminó antes de lo que dice su tamaño");
          hechos += static_cast<size_t>(r);
        }
        posicion_ += static_cast<int64_t>(n);
        return;
      }
      llenarBuffer(campo);
    }
    size_t k = enBuffer_ - usados_;
    if (k > n) k = n;
    std::memcpy(d, buffer_.data() + usados_, k);
    usados_ += k;
    d += k;
    n -= k;
    posicion_ += static_cast<int64_t>(k);
  }
}

int32_t TLectorBinario::leerInt32(const std::string& campo) {
  uint32_t u;
  leerBytes(&u, 4, campo);
  if constexpr (!kHostLittle) u = invertir32(u);
  return static_cast<int32_t>(u);
}

double TLectorBinario::leerFloat64(const std::string& campo) {
  uint64_t u;
  leerBytes(&u, 8, campo);
  if constexpr (!kHostLittle) u = invertir64(u);
  return std::bit_cast<double>(u);
}

uint8_t TLectorBinario::leerByte(const std::string& campo) {
  uint8_t b;
  leerBytes(&b, 1, campo);
  return b;
}

std::string TLectorBinario::leerString(const std::string& campo) {
  const int32_t n = leerCantidad(campo, 1);
  std::string s(static_cast<size_t>(n), '\0');
  if (n > 0) leerBytes(s.data(), static_cast<size_t>(n), campo);
  return s;
}

void TLectorBinario::leerFloat64s(double* destino, size_t n, const std::string& campo) {
  // Dividing the bytes left avoids computing n * 8 first, which could wrap for a huge n and pass
  // the check.
  if (n > static_cast<uint64_t>(restantes()) / 8)
    fallar(campo, posicion_,
           "fin de archivo inesperado: se necesitan " + std::to_string(n) + " reales y quedan " +
               std::to_string(restantes()) + " bytes");
  leerBytes(destino, n * 8, campo);
  if constexpr (!kHostLittle) {
    for (size_t i = 0; i < n; ++i) destino[i] = std::bit_cast<double>(invertir64(std::bit_cast<uint64_t>(destino[i])));
  }
}

void TLectorBinario::leerInt32s(int32_t* destino, size_t n, const std::string& campo) {
  if (n > static_cast<uint64_t>(restantes()) / 4)
    fallar(campo, posicion_,
           "fin de archivo inesperado: se necesitan " + std::to_string(n) + " enteros y quedan " +
               std::to_string(restantes()) + " bytes");
  leerBytes(destino, n * 4, campo);
  if constexpr (!kHostLittle) {
    for (size_t i = 0; i < n; ++i) destino[i] = static_cast<int32_t>(invertir32(static_cast<uint32_t>(destino[i])));
  }
}

int32_t TLectorBinario::leerCantidad(const std::string& campo, int64_t bytesPorElemento) {
  const int64_t offset = posicion_;
  const int32_t n = leerInt32(campo);
  if (n < 0) fallar(campo, offset, "cantidad negativa (" + std::to_string(n) + ")");
  // With 20 bytes left and 8 per element, 20 / 8 = 2, so a count of 3 is refused. A
  // bytesPorElemento of 0 turns this bound off.
  if (bytesPorElemento > 0 && n > restantes() / bytesPorElemento)
    fallar(campo, offset,
           "la cantidad " + std::to_string(n) + " no cabe en los " + std::to_string(restantes()) + " bytes que quedan");
  return n;
}

// ---------------------------------------------------------------------------

namespace {

// The writer's own message, whatever step failed.
[[noreturn]] void fallarEscritura(const std::string& archivo, const std::string& causa) {
  throw std::runtime_error("Error, no pude escribir el archivo: " + archivo + " (" + causa + ")");
}

}  // namespace

TEscritorBinario::TEscritorBinario(const std::string& archivo) : archivo_(archivo) {
  try {
    temporal_ = std::make_unique<TArchivoTemporal>(archivo, "TEscritorBinario");
  } catch (const EEscrituraArchivo& e) {
    fallarEscritura(archivo_, e.causa());
  }
}

// Defined here because unique_ptr needs the complete TArchivoTemporal to destroy it, and the
// header only declares that class.
TEscritorBinario::~TEscritorBinario() = default;

void TEscritorBinario::escribirBytes(const void* p, size_t n) {
  try {
    temporal_->escribir(p, n);
  } catch (const EEscrituraArchivo& e) {
    fallarEscritura(archivo_, e.causa());
  }
}

void TEscritorBinario::escribirInt32(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  if constexpr (!kHostLittle) u = invertir32(u);
  escribirBytes(&u, 4);
}

void TEscritorBinario::escribirFloat64(double v) {
  uint64_t u = std::bit_cast<uint64_t>(v);
  if constexpr (!kHostLittle) u = invertir64(u);
  escribirBytes(&u, 8);
}

void TEscritorBinario::escribirByte(uint8_t v) { escribirBytes(&v, 1); }

void TEscritorBinario::escribirString(const std::string& s) {
  // The length field is an int32, so a longer text could not be represented. The temporary file is
  // discarded explicitly because this failure does not come from one of its own operations.
  if (s.size() > static_cast<size_t>(INT32_MAX)) {
    temporal_->descartar();
    fallarEscritura(archivo_, "texto demasiado largo");
  }
  escribirInt32(static_cast<int32_t>(s.size()));
  escribirBytes(s.data(), s.size());
}

void TEscritorBinario::escribirFloat64s(const double* v, size_t n) {
  // On these hosts the array in memory already has the file's layout, so it goes out in one call.
  if constexpr (kHostLittle) {
    escribirBytes(v, n * 8);
  } else {
    for (size_t i = 0; i < n; ++i) escribirFloat64(v[i]);
  }
}

void TEscritorBinario::escribirInt32s(const int32_t* v, size_t n) {
  if constexpr (kHostLittle) {
    escribirBytes(v, n * 4);
  } else {
    for (size_t i = 0; i < n; ++i) escribirInt32(v[i]);
  }
}

void TEscritorBinario::confirmar() {
  try {
    temporal_->confirmar();
  } catch (const EEscrituraArchivo& e) {
    fallarEscritura(archivo_, e.causa());
  }
}

}  // namespace zelbar
