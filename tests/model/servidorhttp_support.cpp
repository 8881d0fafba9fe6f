/*
 * Answers HTTP clients with scripted raw replies from a background thread and records what each
 * one sent. The constructor binds and listens before it starts the thread, so a client may connect
 * as soon as construction returns. The thread takes one connection per reply, in order; parar_
 * cuts its waits short, and mtx_ guards the recorded requests that the test reads from its own
 * thread. A second type reserves a port that refuses connections.
 */
#include "tests/model/servidorhttp_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "model/nube.h"

namespace zelbar::prueba {

namespace {

sockaddr_in loopback() {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;  // ephemeral
  return a;
}

}  // namespace

ServidorPrueba::ServidorPrueba(std::vector<std::string> respuestas) : respuestas_(std::move(respuestas)) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback();
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0) {
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("servidor de prueba: no pude escuchar en 127.0.0.1");
  }
  socklen_t n = sizeof a;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
  puerto_ = ntohs(a.sin_port);
  hilo_ = std::thread([this] { servir(); });
}

ServidorPrueba::~ServidorPrueba() {
  // The order matters: the flag releases the waits, the join ends the thread's use of fd_, and
  // only then can the socket be closed.
  parar_ = true;
  hilo_.join();
  close(fd_);
}

std::vector<std::string> ServidorPrueba::pedidos() {
  std::lock_guard<std::mutex> l(mtx_);
  return pedidos_;
}

std::string ServidorPrueba::ok(const std::string& cuerpo, int estado) {
  return "HTTP/1.1 " + std::to_string(estado) + " X\r\nContent-Length: " + std::to_string(cuerpo.size()) +
         "\r\nConnection: close\r\n\r\n" + cuerpo;
}

std::string ServidorPrueba::filasDataMemo(const std::vector<std::string>& valores) {
  std::string r = "+inicio_query\n+ok\n" + std::to_string(valores.size()) + "\n1\ntext\ndata_memo\n";
  for (const auto& v : valores) r += codificarURL(v) + "\n";
  return ok(r + "+fin_query\n");
}

bool ServidorPrueba::esperar(int fd, short ev) {
  for (int t = 0; t < 100 && !parar_; ++t) {  // at most 10 s
    // Waiting in 100 ms slices lets a raised parar_ be noticed between slices.
    pollfd p{fd, ev, 0};
    if (poll(&p, 1, 100) > 0) return true;
  }
  return false;
}

void ServidorPrueba::servir() {
  for (const auto& r : respuestas_) {
    if (!esperar(fd_, POLLIN)) return;
    int c = accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::string pedido = leerPedido(c);
    {
      std::lock_guard<std::mutex> l(mtx_);
      // Stored before the reply is written, so a client that has its answer finds its request in
      // pedidos().
      pedidos_.push_back(pedido);
    }
    if (r.empty()) {
      while (!parar_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else {
      (void)!write(c, r.data(), r.size());
    }
    close(c);
  }
}

std::string ServidorPrueba::leerPedido(int c) {
  std::string s;
  char buf[4096];
  size_t total = std::string::npos;
  while (s.size() < total && esperar(c, POLLIN)) {
    ssize_t n = read(c, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
    size_t fin = s.find("\r\n\r\n");
    if (fin != std::string::npos && total == std::string::npos) {
      size_t k = s.find("Content-Length: ");
      // A missing header gives npos, which is not below fin, so the body length is 0; a match
      // inside the body is ignored likewise. The 16 skips "Content-Length: " itself.
      size_t largo = k < fin ? std::stoul(s.substr(k + 16)) : 0;
      total = fin + 4 + largo;
    }
  }
  return s;
}

std::string cuerpoDe(const std::string& pedido) {
  size_t k = pedido.find("\r\n\r\n");
  return k == std::string::npos ? "" : pedido.substr(k + 4);
}

PuertoCerrado::PuertoCerrado() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback();
  socklen_t n = sizeof a;
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("puerto cerrado de prueba: no pude reservar un puerto en 127.0.0.1");
  }
  puerto_ = ntohs(a.sin_port);
}

PuertoCerrado::~PuertoCerrado() { close(fd_); }

}  // namespace zelbar::prueba
