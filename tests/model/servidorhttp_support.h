// A one-shot HTTP server on 127.0.0.1 for the remote-store tests: it serves
// the given raw replies, one per connection, then stops by itself. Every wait
// is bounded, so a client that never comes cannot keep a test alive. Nothing
// here ever leaves the loopback interface.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelbar::prueba {

class ServidorPrueba {
 public:
  // A reply that holds the connection open and answers nothing.
  static constexpr const char* kSinRespuesta = "";

  explicit ServidorPrueba(std::vector<std::string> respuestas);
  ~ServidorPrueba();
  ServidorPrueba(const ServidorPrueba&) = delete;
  ServidorPrueba& operator=(const ServidorPrueba&) = delete;

  int puerto() const { return puerto_; }
  std::string hostPuerto() const { return "127.0.0.1:" + std::to_string(puerto_); }
  // The raw requests received so far.
  std::vector<std::string> pedidos();

  // A whole HTTP reply with that status and body.
  static std::string ok(const std::string& cuerpo, int estado = 200);
  // The reply the remote store gives for a query whose rows hold one column,
  // "data_memo", with these values.
  static std::string filasDataMemo(const std::vector<std::string>& valores);

 private:
  bool esperar(int fd, short ev);
  void servir();
  std::string leerPedido(int c);

  std::vector<std::string> respuestas_;
  std::vector<std::string> pedidos_;
  std::mutex mtx_;
  std::atomic<bool> parar_{false};
  int fd_ = -1;
  int puerto_ = 0;
  std::thread hilo_;
};

// The body of a raw HTTP request.
std::string cuerpoDe(const std::string& pedido);
// A loopback port with nothing listening on it, for as long as this lives:
// the port stays bound (never listening), so no other socket can take it
// between the choice and the test's connection, which is refused.
class PuertoCerrado {
 public:
  PuertoCerrado();
  ~PuertoCerrado();
  PuertoCerrado(const PuertoCerrado&) = delete;
  PuertoCerrado& operator=(const PuertoCerrado&) = delete;
  int puerto() const { return puerto_; }

 private:
  int fd_ = -1;
  int puerto_ = 0;
};

}  // namespace zelbar::prueba
