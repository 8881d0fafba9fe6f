/*
 * Writes result files through a temporary that is renamed over its target, and holds a results
 * folder with a lock file. Bytes from the stream or from escribir pass through TBuffer to the
 * descriptor, and confirmar then drains, syncs, closes and renames, in that order. The buffer
 * remembers the first errno, so a failure met inside the stream surfaces in confirmar. Taking the
 * folder's lock also sweeps out temporaries recognised by name and by the process id in it.
 */
#include "model/archivosdecorrida.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <locale>
#include <system_error>
#include <thread>

namespace zelbar {

namespace {

constexpr size_t kTamBuffer = 1 << 16;
constexpr off_t kTramoEscritura = 1 << 20;

std::string textoError(int err) { return std::system_category().message(err); }

// Signal 0 only asks whether the process exists; EPERM means it does but belongs to another user.
// Zero and negative ids are excluded because kill would address process groups with them.
bool vive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// The lock's text: the owner's process id, a line feed, its scenario file.
std::string leerCerrojo(int fd) {
  std::string s;
  char b[4096];
  off_t pos = 0;
  // The size limit keeps a foreign or damaged file of that name from being read whole into memory.
  while (s.size() < 65536) {
    const ssize_t r = ::pread(fd, b, sizeof b, pos);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    s.append(b, static_cast<size_t>(r));
    pos += r;
  }
  return s;
}

// "4321\nsala.txt\n" gives pid 4321 and sala "sala.txt". A first line that is no number gives pid
// 0, which vive takes for a dead process.
void partirCerrojo(const std::string& s, long& pid, std::string& sala) {
  const size_t fin = s.find('\n');
  pid = 0;
  try {
    pid = std::stol(s.substr(0, fin));
  } catch (const std::exception&) {
    pid = 0;
  }
  sala = fin == std::string::npos ? std::string() : s.substr(fin + 1);
  while (!sala.empty() && sala.back() == '\n') sala.pop_back();
}

}  // namespace

// ---------------------------------------------------------------------------

EEscrituraArchivo::EEscrituraArchivo(const std::string& quien, std::string archivo, std::string causa, bool alCrear)
    : std::runtime_error(quien + (alCrear ? ": no pude crear el archivo " : ": no pude escribir el archivo ") +
                         archivo + " (" + causa + ")"),
      archivo_(std::move(archivo)),
      causa_(std::move(causa)),
      alCrear_(alCrear) {}

// ---------------------------------------------------------------------------

TArchivoTemporal::TBuffer::TBuffer(TArchivoTemporal& a) : a_(a), datos_(kTamBuffer) {
  setp(datos_.data(), datos_.data() + datos_.size());
}

bool TArchivoTemporal::TBuffer::escribirTodo(const char* s, size_t n) {
  // The first error sticks: writing on after a failed block would leave a hole in the middle of
  // the file.
  if (error != 0) return false;
  if (a_.fd_ < 0) {
    error = EBADF;
    return false;
  }
  while (n > 0) {
    // write may take fewer bytes than asked, so the loop advances by what was accepted.
    const ssize_t r = ::write(a_.fd_, s, n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      error = errno;
      return false;
    }
    s += r;
    n -= static_cast<size_t>(r);
    escrito_ += r;
  }
  // The file is synced before it is renamed into place; starting the disk
  // write of each megabyte as it is written lets the run go on meanwhile,
  // so the final sync waits only for the tail.
  if (escrito_ - enEscritura_ >= kTramoEscritura) {
    ::sync_file_range(a_.fd_, enEscritura_, escrito_ - enEscritura_, SYNC_FILE_RANGE_WRITE);
    // Advanced whatever the call returned: it is only a head start, and the fdatasync in confirmar
    // covers the whole file.
    enEscritura_ = escrito_;
  }
  return true;
}

bool TArchivoTemporal::TBuffer::vaciar() {
  const size_t n = static_cast<size_t>(pptr() - pbase());
  // The buffer counts as empty even if the write below fails, so the same bytes are not sent
  // twice. With nothing to write, the result still reports an earlier error.
  setp(datos_.data(), datos_.data() + datos_.size());
  return n == 0 ? error == 0 : escribirTodo(datos_.data(), n);
}

TArchivoTemporal::TBuffer::int_type TArchivoTemporal::TBuffer::overflow(int_type c) {
  // Emptying makes room for c, which is then stored as the first byte of the buffer. An eof
  // argument asks for the flush alone.
  if (!vaciar()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize TArchivoTemporal::TBuffer::xsputn(const char* s, std::streamsize n) {
  // Large blocks skip the buffer.
  if (n >= static_cast<std::streamsize>(datos_.size())) {
    // The buffered bytes must go out first, or the large block would land ahead of text written
    // before it.
    if (!vaciar() || !escribirTodo(s, static_cast<size_t>(n))) return 0;
    return n;
  }
  return std::streambuf::xsputn(s, n);
}

int TArchivoTemporal::TBuffer::sync() { return vaciar() ? 0 : -1; }

// ---------------------------------------------------------------------------

TArchivoTemporal::TArchivoTemporal(const std::string& destino, const std::string& quien)
    : destino_(destino), quien_(quien), buffer_(*this), flujo_(&buffer_) {
  flujo_.imbue(std::locale::classic());
  struct stat st {};
  // Refused now because the rename in confirmar would fail on a folder, after all the rows were
  // written.
  if (::stat(destino.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw EEscrituraArchivo(quien_, destino_, "es una carpeta", true);
  // A name no other writer uses: the process, the thread and a retry count;
  // O_EXCL settles any clash and never follows a link.
  const std::string base = destino + ".tmp" + std::to_string(::getpid()) + "_" +
                           std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()) % 1000000007u);
  int err = 0;
  for (int intento = 0; intento < 100 && fd_ < 0; ++intento) {
    temporal_ = base + "_" + std::to_string(intento);
    fd_ = ::open(temporal_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    err = fd_ < 0 ? errno : 0;
    // Only a name clash is worth another try, with suffixes _0 to _99; a missing folder or a
    // denied permission would fail the same way each time.
    if (fd_ < 0 && err != EEXIST) break;
  }
  if (fd_ < 0) {
    temporal_.clear();
    throw EEscrituraArchivo(quien_, destino_, textoError(err), true);
  }
}

TArchivoTemporal::~TArchivoTemporal() { descartar(); }

bool TArchivoTemporal::cerrar() noexcept {
  if (fd_ < 0) return false;
  const bool ok = buffer_.vaciar();
  const int fd = fd_;
  // Cleared before the close, so a later cerrar or the destructor cannot close a descriptor number
  // that may have been reused meanwhile.
  fd_ = -1;
  return ::close(fd) == 0 && ok;
}

void TArchivoTemporal::descartar() noexcept {
  cerrar();
  // The name is empty after confirmar or conservar, so the destructor then removes nothing.
  if (!temporal_.empty()) ::unlink(temporal_.c_str());
  temporal_.clear();
}

std::string TArchivoTemporal::conservar() noexcept {
  cerrar();
  std::string t;
  t.swap(temporal_);
  return t;
}

// causa is already text on arrival, so the close and unlink in descartar cannot disturb the errno
// it came from.
void TArchivoTemporal::fallar(const std::string& causa) {
  descartar();
  throw EEscrituraArchivo(quien_, destino_, causa, false);
}

void TArchivoTemporal::escribir(const void* p, size_t n) {
  if (fd_ < 0) fallar("ya cerrado");
  if (buffer_.sputn(static_cast<const char*>(p), static_cast<std::streamsize>(n)) != static_cast<std::streamsize>(n))
    fallar(textoError(buffer_.error != 0 ? buffer_.error : EIO));
}

void TArchivoTemporal::confirmar() {
  if (fd_ < 0) fallar("ya cerrado");
  // The stream is checked as well as the buffer, since a failure may be recorded only in its state
  // bits; EIO stands in when no errno was kept.
  if (!buffer_.vaciar() || !flujo_) fallar(textoError(buffer_.error != 0 ? buffer_.error : EIO));
  // The data and the size, which a rename needs; not the times.
  if (::fdatasync(fd_) != 0) fallar(textoError(errno));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fallar(textoError(errno));
  if (::rename(temporal_.c_str(), destino_.c_str()) != 0) fallar(textoError(errno));
  temporal_.clear();
}

// ---------------------------------------------------------------------------

bool esNombreTemporal(std::string_view n, long* pid) {
  // The last ".tmp" counts, so a target that has one in its own name still parses:
  // "a.tmp.csv.tmp4321_77_0" gives the groups 4321, 77 and 0, and pid 4321.
  const size_t p = n.rfind(".tmp");
  if (p == std::string_view::npos) return false;
  std::string_view r = n.substr(p + 4);
  long valor = 0;
  for (int grupo = 0; grupo < 3; ++grupo) {
    size_t k = 0;
    long v = 0;
    while (k < r.size() && r[k] >= '0' && r[k] <= '9') {
      // Digits beyond this bound are consumed but not added, so a very long run cannot overflow v.
      if (v < 100000000000L) v = v * 10 + (r[k] - '0');
      ++k;
    }
    if (k == 0) return false;
    if (grupo == 0) valor = v;
    r.remove_prefix(k);
    if (grupo < 2) {
      if (r.empty() || r.front() != '_') return false;
      r.remove_prefix(1);
    }
  }
  if (!r.empty()) return false;
  if (pid) *pid = valor;
  return true;
}

int borrarTemporalesHuerfanos(const std::string& carpeta) {
  DIR* d = ::opendir(carpeta.empty() ? "." : carpeta.c_str());
  if (!d) return 0;
  // Names are gathered first and removed after closedir, so the folder does not change while
  // readdir walks it.
  std::vector<std::string> aBorrar;
  const long propio = static_cast<long>(::getpid());
  while (const dirent* e = ::readdir(d)) {
    long pid = 0;
    // This process's own temporaries count as orphans, so the sweep has to run before it opens
    // writers in the folder.
    if (esNombreTemporal(e->d_name, &pid) && (pid == propio || !vive(pid))) aBorrar.emplace_back(e->d_name);
  }
  ::closedir(d);
  const std::string dir = carpeta.empty() || carpeta.ends_with('/') ? carpeta : carpeta + "/";
  int n = 0;
  for (const std::string& a : aBorrar) {
    // A link or a folder of that name is not ours to remove.
    struct stat st {};
    const std::string ruta = dir + a;
    if (::lstat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(ruta.c_str()) == 0) ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------

ECarpetaEnUso::ECarpetaEnUso(const std::string& carpeta, const std::string& salaOtra, long pidOtro)
    : std::runtime_error("La carpeta de resultados " + carpeta + " está en uso por otra corrida: " +
                         (salaOtra.empty() ? std::string("(sala desconocida)") : salaOtra) +
                         (pidOtro > 0 ? " (proceso " + std::to_string(pidOtro) + ")" : std::string())),
      salaOtra_(salaOtra) {}

TCerrojoCarpeta::TCerrojoCarpeta(const std::string& carpeta, const std::string& archivoSala) {
  const std::string dir = carpeta.empty() || carpeta.ends_with('/') ? carpeta : carpeta + "/";
  ruta_ = dir + kArchivoCerrojo;
  auto fallar = [this](int err) {
    throw std::runtime_error("TCerrojoCarpeta: no pude tomar el archivo " + ruta_ + " (" + textoError(err) + ")");
  };
  // A lock file removed by its owner between our open and our flock is not
  // the folder's lock any more: start again.
  for (int intento = 0; intento < 100 && fd_ < 0; ++intento) {
    // O_NOFOLLOW makes the open fail on a link, so the truncation below cannot empty some file
    // elsewhere.
    const int fd = ::open(ruta_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) fallar(errno);
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    const int err = rc == 0 ? 0 : errno;
    if (rc != 0) {
      long pid = 0;
      std::string sala;
      partirCerrojo(leerCerrojo(fd), pid, sala);
      // EWOULDBLOCK proves a live holder; for other errors the process id in the file decides.
      if (err == EWOULDBLOCK || vive(pid)) {
        ::close(fd);
        throw ECarpetaEnUso(carpeta, sala, pid);
      }
      if (err != ENOLCK && err != EOPNOTSUPP && err != ENOSYS && err != EINVAL) {
        ::close(fd);
        fallar(err);
      }
      // No flock on this file system: the dead owner's pid let us in.
    }
    struct stat abierto {
    }, enCarpeta{};
    // Device and inode tell whether the file locked is still the one the name leads to; if not,
    // another run could lock the new file and both would hold the folder.
    if (::fstat(fd, &abierto) != 0 || ::lstat(ruta_.c_str(), &enCarpeta) != 0 || abierto.st_ino != enCarpeta.st_ino ||
        abierto.st_dev != enCarpeta.st_dev) {
      ::close(fd);
      continue;
    }
    const std::string texto = std::to_string(::getpid()) + "\n" + archivoSala + "\n";
    // Emptied first, or a shorter text would leave the tail of the previous owner's behind it.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, texto.data(), texto.size(), 0) != static_cast<ssize_t>(texto.size())) {
      const int e = errno;
      ::close(fd);
      fallar(e);
    }
    // Set once the owner's text is in place, which also ends the loop. The destructor does not run
    // when a constructor throws, so the refusals above close fd themselves.
    fd_ = fd;
  }
  if (fd_ < 0) fallar(EAGAIN);
  borrarTemporalesHuerfanos(dir);
}

TCerrojoCarpeta::~TCerrojoCarpeta() {
  if (fd_ < 0) return;
  // Unlinked while still held: a run that opened it meanwhile sees that the
  // file it locks is no longer the folder's and starts again.
  ::unlink(ruta_.c_str());
  ::close(fd_);
}

}  // namespace zelbar
