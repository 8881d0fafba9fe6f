#include "model/emuladorwinipc.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "model/mensajes.h"

extern char** environ;

namespace zelbar {

namespace {

std::string textoDeError(int err) { return std::error_code(err, std::generic_category()).message(); }

// argv for the child: programa, the arguments, a null entry. The strings
// stay owned by the caller's vectors.
std::vector<char*> vectorDeArgumentos(const std::string& programa, const TDAofString& parametros) {
  std::vector<char*> argv;
  argv.reserve(parametros.size() + 2);
  argv.push_back(const_cast<char*>(programa.c_str()));
  for (const std::string& p : parametros) argv.push_back(const_cast<char*>(p.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// False when the child cannot be waited for (it was reaped elsewhere);
// else its wait status goes to *estado.
bool esperarHijo(pid_t pid, int* estado = nullptr) {
  int e = 0;
  pid_t r;
  while ((r = waitpid(pid, &e, 0)) < 0 && errno == EINTR) {
  }
  if (estado) *estado = e;
  return r == pid;
}

// Keeps the first failure of setting up the actions: a child started without
// all of them could run on the parent's standard streams, so the launch must
// fail instead.
class AccionesDeArchivo {
 public:
  AccionesDeArchivo() : error(posix_spawn_file_actions_init(&a)), iniciadas_(error == 0) {}
  ~AccionesDeArchivo() {
    if (iniciadas_) posix_spawn_file_actions_destroy(&a);
  }
  AccionesDeArchivo(const AccionesDeArchivo&) = delete;
  AccionesDeArchivo& operator=(const AccionesDeArchivo&) = delete;
  void duplicar(int fd, int destino) {
    if (error == 0) error = posix_spawn_file_actions_adddup2(&a, fd, destino);
  }
  void cambiarCarpeta(const char* carpeta) {
    if (error == 0) error = posix_spawn_file_actions_addchdir_np(&a, carpeta);
  }
  void cerrarDesde(int desde) {
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&a, desde);
  }
  // posix_spawn, or the setup's failure without starting anything.
  int lanzar(pid_t* pid, const char* ruta, char* const argv[]) {
    return error != 0 ? error : posix_spawn(pid, ruta, &a, nullptr, argv, environ);
  }

 private:
  posix_spawn_file_actions_t a;
  int error;
  bool iniciadas_;
};

class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { cerrar(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void cerrar() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fd = -1;
};

// The child keeps only its standard input, output and error: files and pipes
// the program opened without close-on-exec (archives, results, other
// children's pipes) must not stay open, nor be written, in it.
void cerrarHeredados(AccionesDeArchivo& acciones) { acciones.cerrarDesde(3); }

// Blocks SIGPIPE in this thread while writing to a child that may stop
// reading, so the write fails with EPIPE instead of killing the process; a
// SIGPIPE raised here is consumed before the mask is restored.
class SinSIGPIPE {
 public:
  SinSIGPIPE() {
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    sigset_t pendientes;
    sigpending(&pendientes);
    yaPendiente = sigismember(&pendientes, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &sigpipe, &anterior);
  }
  ~SinSIGPIPE() {
    if (huboEPIPE && !yaPendiente) {
      timespec cero{0, 0};
      while (sigtimedwait(&sigpipe, nullptr, &cero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
  }
  SinSIGPIPE(const SinSIGPIPE&) = delete;
  SinSIGPIPE& operator=(const SinSIGPIPE&) = delete;
  bool huboEPIPE = false;

 private:
  sigset_t sigpipe, anterior;
  bool yaPendiente = false;
};

// The console lines of a launch, then the child started (in carpeta when
// given). 0, or the error, whose text goes to the console and to *motivo.
int iniciarHijo(const std::string& programa, const TDAofString& parametros, const std::string* carpeta, pid_t& pid,
                std::string* motivo) {
  escribirConsola(nullptr, "DoProcesoHijo, Apl: " + programa);
  for (size_t i = 0; i < parametros.size(); ++i)
    escribirConsola(nullptr, "i: " + std::to_string(i) + " val: " + parametros[i]);

  auto fallo = [motivo](const std::string& m, int err) {
    escribirConsola(nullptr, m);
    if (motivo) *motivo = m;
    return err;
  };
  std::string ruta = programa;
  AccionesDeArchivo acciones;
  if (carpeta) {
    std::error_code ec;
    if (!std::filesystem::is_directory(*carpeta, ec))
      return fallo("uEmuladorWinIPC.DoProcesoHijo: la carpeta de trabajo " + *carpeta + " no es una carpeta", ENOTDIR);
    // The child changes folder before the program is looked up.
    ruta = std::filesystem::absolute(programa, ec).string();
    acciones.cambiarCarpeta(carpeta->c_str());
  }
  cerrarHeredados(acciones);
  std::vector<char*> argv = vectorDeArgumentos(programa, parametros);
  // posix_spawn (not posix_spawnp): the path is used as given, no shell, and
  // a program that cannot be executed is reported here, not in the child.
  const int err = acciones.lanzar(&pid, ruta.c_str(), argv.data());
  if (err != 0)
    return fallo("uEmuladorWinIPC.DoProcesoHijo: error= " + std::to_string(err) + ", " + textoDeError(err), err);
  return 0;
}

}  // namespace

bool LanzarProceso(const std::string& programa, const TDAofString& parametros, bool esperar, std::string* motivo) {
  pid_t pid = 0;
  if (iniciarHijo(programa, parametros, nullptr, pid, motivo) != 0) return false;
  if (esperar)
    esperarHijo(pid);
  else
    std::thread([pid] { esperarHijo(pid); }).detach();  // reaps it, leaving no zombie
  return true;
}

TFinDeProceso EjecutarYEsperar(const std::string& programa, const TDAofString& parametros, const std::string& carpeta) {
  TFinDeProceso fin;
  pid_t pid = 0;
  if (iniciarHijo(programa, parametros, &carpeta, pid, &fin.motivo) != 0) return fin;
  int estado = 0;
  if (!esperarHijo(pid, &estado)) {
    fin.motivo = "uEmuladorWinIPC.DoProcesoHijo: no se pudo esperar al proceso " + std::to_string(pid) + ": " +
                 textoDeError(errno);
    return fin;
  }
  if (WIFSIGNALED(estado)) {
    fin.tipo = TFinDeProceso::TTipo::senal;
    fin.codigo = WTERMSIG(estado);
  } else {
    fin.tipo = TFinDeProceso::TTipo::termino;
    fin.codigo = WEXITSTATUS(estado);
  }
  return fin;
}

TDAofString EjecutarYCapturarSalida(const std::string& programa, const TDAofString& parametros,
                                    const TDAofString& lineas, const std::string& finDeLinea) {
  namespace fs = std::filesystem;
  // Absolute, since the child starts in the program's folder.
  std::error_code ec;
  const std::string ruta = fs::absolute(programa, ec).lexically_normal().string();
  const std::string carpeta = fs::path(ruta).parent_path().string();

  Descriptor entradaL, entradaE, salidaL, salidaE;
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("EjecutarYCapturarSalida: pipe: " + textoDeError(errno));
  entradaL.fd = p[0];
  entradaE.fd = p[1];
  if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("EjecutarYCapturarSalida: pipe: " + textoDeError(errno));
  salidaL.fd = p[0];
  salidaE.fd = p[1];

  AccionesDeArchivo acciones;
  acciones.duplicar(entradaL.fd, 0);
  acciones.duplicar(salidaE.fd, 1);
  acciones.duplicar(salidaE.fd, 2);
  if (!carpeta.empty()) acciones.cambiarCarpeta(carpeta.c_str());
  cerrarHeredados(acciones);

  std::vector<char*> argv = vectorDeArgumentos(ruta, parametros);
  pid_t pid = 0;
  int err = acciones.lanzar(&pid, ruta.c_str(), argv.data());
  if (err != 0)
    throw std::runtime_error("EjecutarYCapturarSalida: no se pudo iniciar " + programa + ": " + textoDeError(err));
  entradaL.cerrar();
  salidaE.cerrar();

  std::string datos;
  for (const std::string& l : lineas) datos += l + finDeLinea;
  size_t escritos = 0;
  if (datos.empty())
    entradaE.cerrar();
  else
    fcntl(entradaE.fd, F_SETFL, O_NONBLOCK);
  fcntl(salidaL.fd, F_SETFL, O_NONBLOCK);

  TDAofString salida;
  char buf[1024];
  auto leer = [&]() {  // false at the end of the output
    for (;;) {
      ssize_t n = ::read(salidaL.fd, buf, sizeof buf);
      if (n > 0) {
        salida.emplace_back(buf, static_cast<size_t>(n));
        return true;
      }
      if (n == 0) return false;
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  };

  SinSIGPIPE sinSigpipe;
  bool terminado = false;
  while (salidaL.fd >= 0) {
    pollfd fds[2];
    nfds_t nfds = 0;
    fds[nfds++] = {salidaL.fd, POLLIN, 0};
    if (entradaE.fd >= 0) fds[nfds++] = {entradaE.fd, POLLOUT, 0};
    int r = poll(fds, nfds, 100);
    if (r < 0 && errno != EINTR) break;
    if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !leer()) salidaL.cerrar();
    if (nfds > 1 && r > 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(entradaE.fd, datos.data() + escritos, std::min<size_t>(datos.size() - escritos, 65536));
      if (n > 0) escritos += static_cast<size_t>(n);
      if (n < 0 && errno == EPIPE) sinSigpipe.huboEPIPE = true;
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || escritos == datos.size()) entradaE.cerrar();
    }
    if (r == 0 && salidaL.fd >= 0) {
      // A grandchild may keep the output open after the child ended: then
      // take what is waiting and stop.
      int estado = 0;
      if (waitpid(pid, &estado, WNOHANG) == pid) {
        terminado = true;
        for (;;) {
          pollfd f{salidaL.fd, POLLIN, 0};
          if (poll(&f, 1, 0) <= 0 || !leer()) break;
        }
        break;
      }
    }
  }
  entradaE.cerrar();
  salidaL.cerrar();
  if (!terminado) esperarHijo(pid);
  return salida;
}

}  // namespace zelbar
