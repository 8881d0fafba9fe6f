// Little-endian binary streams of the cost-function file.
//
// Packing is explicit: int32 is a signed 32-bit two's-complement integer,
// float64 an IEEE 754 double, byte one unsigned byte, all little-endian with
// no padding; a string is its int32 byte length and the bytes. The host's own
// order is never written.
//
// The reader knows how many bytes are left and refuses, before allocating
// anything, a count that is negative or that the rest of the file cannot
// hold. Every failure names the file, the field and the byte offset where the
// field starts.
//
// The writer writes a temporary file beside the target and renames it over
// the target only once everything was written and flushed, so the old file
// is replaced by a complete one or not at all (model/archivosdecorrida.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelbar {

class TArchivoTemporal;

class TLectorBinario {
 public:
  // Raises "Error, no pude abrir el archivo: " + archivo.
  explicit TLectorBinario(const std::string& archivo);
  ~TLectorBinario();
  TLectorBinario(const TLectorBinario&) = delete;
  TLectorBinario& operator=(const TLectorBinario&) = delete;

  int32_t leerInt32(const std::string& campo);
  double leerFloat64(const std::string& campo);
  uint8_t leerByte(const std::string& campo);
  std::string leerString(const std::string& campo);
  // n values into destino.
  void leerFloat64s(double* destino, size_t n, const std::string& campo);
  void leerInt32s(int32_t* destino, size_t n, const std::string& campo);

  // An int32 element count that must be >= 0 and whose elements, at least
  // bytesPorElemento each, fit in what is left after it.
  int32_t leerCantidad(const std::string& campo, int64_t bytesPorElemento);

  int64_t posicion() const { return posicion_; }
  int64_t restantes() const { return tamanio_ - posicion_; }
  const std::string& archivo() const { return archivo_; }

  // The error that names the file, the field and the offset.
  [[noreturn]] void fallar(const std::string& campo, int64_t offset, const std::string& problema) const;

 private:
  void leerBytes(void* destino, size_t n, const std::string& campo);
  void llenarBuffer(const std::string& campo);

  std::string archivo_;
  int fd_ = -1;
  int64_t tamanio_ = 0;
  int64_t posicion_ = 0;  // of the next byte handed out
  std::vector<unsigned char> buffer_;
  size_t enBuffer_ = 0;  // bytes held in buffer_
  size_t usados_ = 0;    // of them, already handed out
};

class TEscritorBinario {
 public:
  // Opens a new temporary file beside archivo.
  explicit TEscritorBinario(const std::string& archivo);
  // Without confirmar the temporary file is removed and archivo is untouched.
  ~TEscritorBinario();
  TEscritorBinario(const TEscritorBinario&) = delete;
  TEscritorBinario& operator=(const TEscritorBinario&) = delete;

  void escribirInt32(int32_t v);
  void escribirFloat64(double v);
  void escribirByte(uint8_t v);
  void escribirString(const std::string& s);
  void escribirFloat64s(const double* v, size_t n);
  void escribirInt32s(const int32_t* v, size_t n);

  // Flushes, syncs and closes the temporary file and renames it over the
  // target. Raises "Error, no pude escribir el archivo: " + archivo + the
  // cause on any failure.
  void confirmar();

 private:
  void escribirBytes(const void* p, size_t n);

  std::string archivo_;
  std::unique_ptr<TArchivoTemporal> temporal_;
};

}  // namespace zelbar
