// Result files that are either whole or absent, and a results folder held by
// one run at a time.
//
// A result file is written under a temporary name beside its target,
//   <target>.tmp<pid>_<thread>_<k>
// created exclusively (so never through a link that was placed there), and
// renamed over the target only once it was written, flushed and synced. A
// reader of the target sees the previous file or the complete new one; a
// symlink at the target is replaced, never followed. A writer that is not
// confirmed removes its temporary, unless its owner keeps it: the rows of an
// interrupted run stay there, under a name no reader takes for a result,
// until the next run of that folder starts.
//
// A run holds its results folder through the lock file kArchivoCerrojo,
// which names the run's process and scenario file: a second run into the
// folder is refused naming the first one's scenario file. The lock is an
// flock on that file, so the kernel releases it when its process dies and
// the next run takes the file over; where the file system has no flock, the
// process id written in it decides whether its owner still lives. The run
// that takes the folder removes the temporaries that dead runs (or earlier
// runs of this process) left there.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace zelbar {

// A result file that could not be created or written. The message is
// quien + ": no pude crear el archivo " (or "no pude escribir el archivo ")
// + archivo + " (" + causa + ")".
class EEscrituraArchivo : public std::runtime_error {
 public:
  EEscrituraArchivo(const std::string& quien, std::string archivo, std::string causa, bool alCrear);
  const std::string& archivo() const { return archivo_; }
  const std::string& causa() const { return causa_; }
  bool alCrear() const { return alCrear_; }

 private:
  std::string archivo_, causa_;
  bool alCrear_;
};

class TArchivoTemporal {
 public:
  // Creates the temporary beside destino; raises EEscrituraArchivo (alCrear)
  // when destino is a folder or the temporary cannot be created.
  TArchivoTemporal(const std::string& destino, const std::string& quien);
  // Without confirmar or conservar, the temporary is removed.
  ~TArchivoTemporal();
  TArchivoTemporal(const TArchivoTemporal&) = delete;
  TArchivoTemporal& operator=(const TArchivoTemporal&) = delete;

  // Text in the classic locale. A failed write sets the stream's badbit and
  // is raised by confirmar.
  std::ostream& flujo() { return flujo_; }
  // Raw bytes; raises EEscrituraArchivo at once on a failure.
  void escribir(const void* p, size_t n);
  // Flushes, syncs and closes the temporary and renames it over destino.
  // Raises EEscrituraArchivo on any failure, the temporary removed.
  void confirmar();
  // Flushes and closes the temporary and keeps it; returns its name (empty
  // when nothing was kept). Never raises.
  std::string conservar() noexcept;
  // Closes and removes the temporary.
  void descartar() noexcept;

  bool abierto() const { return fd_ >= 0; }
  const std::string& destino() const { return destino_; }
  const std::string& temporal() const { return temporal_; }

 private:
  class TBuffer : public std::streambuf {
   public:
    explicit TBuffer(TArchivoTemporal& a);
    bool vaciar();
    int error = 0;  // errno of the first failed write

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    bool escribirTodo(const char* s, size_t n);
    TArchivoTemporal& a_;
    std::vector<char> datos_;
    off_t escrito_ = 0;      // bytes handed to the kernel
    off_t enEscritura_ = 0;  // bytes whose write-back has been started
  };

  [[noreturn]] void fallar(const std::string& causa);
  bool cerrar() noexcept;

  std::string destino_, temporal_, quien_;
  int fd_ = -1;
  TBuffer buffer_;
  std::ostream flujo_;
};

// Whether a file name ends as a temporary of TArchivoTemporal does
// (".tmp" digits "_" digits "_" digits); pid receives the process id.
bool esNombreTemporal(std::string_view nombre, long* pid = nullptr);

// Removes, from carpeta, the temporaries of processes that no longer run
// and of this one; returns how many. A folder that cannot be read removes
// nothing.
int borrarTemporalesHuerfanos(const std::string& carpeta);

inline constexpr const char* kArchivoCerrojo = "corrida_en_curso.lock";

// The folder is held by another live run.
class ECarpetaEnUso : public std::runtime_error {
 public:
  ECarpetaEnUso(const std::string& carpeta, const std::string& salaOtra, long pidOtro);
  const std::string& salaOtra() const { return salaOtra_; }

 private:
  std::string salaOtra_;
};

class TCerrojoCarpeta {
 public:
  // Takes carpeta's lock (carpeta must exist) for the run of archivoSala and
  // removes the orphan temporaries. Raises ECarpetaEnUso when a live run
  // holds it, std::runtime_error naming the lock file when it cannot be
  // made.
  TCerrojoCarpeta(const std::string& carpeta, const std::string& archivoSala);
  // Removes the lock file.
  ~TCerrojoCarpeta();
  TCerrojoCarpeta(const TCerrojoCarpeta&) = delete;
  TCerrojoCarpeta& operator=(const TCerrojoCarpeta&) = delete;

  const std::string& archivo() const { return ruta_; }

 private:
  std::string ruta_;
  int fd_ = -1;
};

}  // namespace zelbar
