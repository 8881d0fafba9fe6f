#include "model/emuladorwinipc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "model/mensajes.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
namespace fs = std::filesystem;

namespace {

const std::string eco = ZELBAR_ECO;

std::string juntar(const TDAofString& trozos) {
  std::string r;
  for (const auto& t : trozos) r += t;
  return r;
}

std::string registros(const TDAofString& args) {
  std::string r;
  for (const auto& a : args) r += std::to_string(a.size()) + ":" + a + "\n";
  return r;
}

// The launcher's console lines arrive through the process-wide sink, one
// a line; launches from several threads may write at once.
class LanzadorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    procConsola = [this](const std::string& l) {
      std::lock_guard<std::mutex> g(m_);
      consola_ += l + "\n";
    };
  }
  void TearDown() override { procConsola = nullptr; }
  // What arrived since the last call.
  std::string consola() {
    std::lock_guard<std::mutex> g(m_);
    return std::exchange(consola_, {});
  }

  pruebas::CarpetaTemporal temporal;
  const fs::path& dir = temporal.ruta;

 private:
  std::mutex m_;
  std::string consola_;
};

const TDAofString raros = {"uno dos", "$HOME", "`id`", "$(id)",         "a;b|c&d>e<f",
                           "'\"\\",   "*",     "",     "ñ\ttab\nlínea", "--x=1"};

}  // namespace

TEST_F(LanzadorTest, LosArgumentosLleganSinCambios) {
  const std::string salida = (dir / "args.txt").string();
  TDAofString p = {"archivo", salida};
  p.insert(p.end(), raros.begin(), raros.end());
  bool ok = EjecutarYEsperar(eco, p);
  std::string consola = this->consola();
  ASSERT_TRUE(ok);
  TDAofString esperado = {eco};
  esperado.insert(esperado.end(), raros.begin(), raros.end());
  EXPECT_EQ(pruebas::leerArchivo(salida), registros(esperado));
  EXPECT_EQ(consola.rfind("DoProcesoHijo, Apl: " + eco + "\ni: 0 val: archivo\ni: 1 val: " + salida + "\n", 0), 0u)
      << consola;

  TDAofString q = {"args"};
  q.insert(q.end(), raros.begin(), raros.end());
  EXPECT_EQ(juntar(EjecutarYCapturarSalida(eco, q, {}, "\n")), registros(raros));
}

TEST_F(LanzadorTest, SinArgumentosSoloLaLineaDelPrograma) {
  bool ok = EjecutarYEsperar(eco, {});
  std::string consola = this->consola();
  EXPECT_TRUE(ok);
  EXPECT_EQ(consola, "DoProcesoHijo, Apl: " + eco + "\n");
}

TEST_F(LanzadorTest, UnProgramaQueNoArrancaEsUnFalloConSuMotivo) {
  std::ofstream(dir / "no_ejecutable") << "#!/bin/sh\necho hola\n";
  struct Caso {
    std::string programa;
    std::string motivo;
  } casos[] = {
      {(dir / "no_existe").string(), "error= 2, No such file or directory"},
      {"ls", "error= 2, No such file or directory"},  // no PATH search
      {(dir / "no_ejecutable").string(), "error= 13, Permission denied"},
      {dir.string(), "error= 13, Permission denied"},
  };
  for (const Caso& c : casos) {
    std::string motivo;
    bool ok = EjecutarYEsperar(c.programa, {"x"}, &motivo);
    std::string consola = this->consola();
    EXPECT_FALSE(ok) << c.programa;
    EXPECT_EQ(motivo, "uEmuladorWinIPC.DoProcesoHijo: " + c.motivo) << c.programa;
    EXPECT_NE(consola.find(motivo), std::string::npos) << consola;
    try {
      EjecutarYCapturarSalida(c.programa, {}, {"x"}, "\n");
      ADD_FAILURE() << c.programa;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.programa), std::string::npos) << e.what();
    }
  }
}

TEST_F(LanzadorTest, EsperarYNoEsperar) {
  const std::string listo = (dir / "listo.txt").string();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(EjecutarYEsperar(eco, {"dormir", "200", listo}));
  EXPECT_EQ(pruebas::leerArchivo(listo), "listo");  // written before the call returned

  const std::string otro = (dir / "otro.txt").string();
  EXPECT_TRUE(LanzarProceso(eco, {"dormir", "0", otro}, false));
  testing::internal::GetCapturedStdout();
  for (int k = 0; k < 500 && pruebas::leerArchivo(otro) != "listo"; ++k) usleep(10000);
  EXPECT_EQ(pruebas::leerArchivo(otro), "listo");
}

TEST_F(LanzadorTest, SinEsperarVuelveAntesDeQueElHijoTermine) {
  // The child writes its file only after the test has opened and closed the
  // named pipe, so a launch that does not wait returns before that. A launch
  // that waits would block on the child: the bound only turns that hang into
  // a failure.
  const std::string fifo = (dir / "soltar").string(), listo = (dir / "listo.txt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto soltar = [&fifo] {
    // A writer cannot open the pipe before the child opens it for reading.
    int w = -1;
    for (int k = 0; k < 6000 && w < 0; ++k)
      if ((w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) usleep(10000);
    if (w < 0) return false;
    const bool escrito = ::write(w, "x", 1) == 1;
    ::close(w);
    return escrito;
  };

  // The child's console lines are captured; the checks come after, so that
  // their messages are not.
  testing::internal::CaptureStdout();
  std::promise<bool> lanzado;
  auto resultado = lanzado.get_future();
  std::thread lanzador([&] { lanzado.set_value(LanzarProceso(eco, {"fifo", fifo, listo}, false)); });
  const bool volvio = resultado.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  const bool antesDeSoltar = fs::exists(listo);
  const bool soltado = soltar();
  lanzador.join();
  for (int k = 0; k < 6000 && soltado && pruebas::leerArchivo(listo) != "listo"; ++k) usleep(10000);
  testing::internal::GetCapturedStdout();

  EXPECT_TRUE(volvio) << "LanzarProceso waited for the child";
  EXPECT_FALSE(antesDeSoltar);
  EXPECT_TRUE(resultado.get());
  ASSERT_TRUE(soltado) << "the child never opened the pipe";
  EXPECT_EQ(pruebas::leerArchivo(listo), "listo");
}

TEST_F(LanzadorTest, CapturaEnTrozosDeHasta1024Bytes) {
  TDAofString trozos = EjecutarYCapturarSalida(eco, {"bytes", "3000"}, {}, "\n");
  EXPECT_GE(trozos.size(), 3u);
  std::string esperado;
  for (int i = 0; i < 3000; ++i) esperado.push_back(static_cast<char>('a' + i % 26));
  EXPECT_EQ(juntar(trozos), esperado);
  for (const auto& t : trozos) EXPECT_LE(t.size(), 1024u);

  EXPECT_EQ(juntar(EjecutarYCapturarSalida(eco, {"err"}, {}, "\n")), "errorsalida");
  EXPECT_TRUE(EjecutarYCapturarSalida(eco, {}, {}, "\n").empty());
}

TEST_F(LanzadorTest, EntradaYSalidaGrandesNoSeTraban) {
  // Far more than a pipe holds both ways: a child that echoes while it reads
  // fills its output long before its input is done.
  TDAofString lineas;
  std::string esperado;
  for (int i = 0; i < 40000; ++i) {
    lineas.push_back("linea " + std::to_string(i) + " con algo de texto para llenar");
    esperado += lineas.back() + "\r\n";
  }
  EXPECT_EQ(juntar(EjecutarYCapturarSalida(eco, {"cat"}, lineas, "\r\n")), esperado);
  // A child that stops reading at once does not take the caller down.
  EXPECT_TRUE(EjecutarYCapturarSalida(eco, {"nolee"}, lineas, "\n").empty());
  EXPECT_EQ(juntar(EjecutarYCapturarSalida(eco, {"bytes", "200000"}, {}, "\n")).size(), 200000u);
}

TEST_F(LanzadorTest, CorreEnLaCarpetaDelPrograma) {
  const fs::path carpeta = fs::canonical(fs::path(eco).parent_path());
  EXPECT_EQ(fs::path(juntar(EjecutarYCapturarSalida(eco, {"pwd"}, {}, "\n"))), carpeta);
  // A path relative to the caller's folder still names the same program.
  std::string relativo = fs::relative(eco, fs::current_path()).string();
  ASSERT_NE(relativo.front(), '/');
  EXPECT_EQ(fs::path(juntar(EjecutarYCapturarSalida(relativo, {"pwd"}, {}, "\n"))), carpeta);
}

TEST_F(LanzadorTest, CapturasSimultaneasEnVariosHilos) {
  // Each child must see the end of its input even while other threads hold
  // pipes of their own children.
  std::vector<std::string> resultados(4);
  std::vector<std::thread> hilos;
  for (size_t h = 0; h < resultados.size(); ++h)
    hilos.emplace_back([&resultados, h] {
      TDAofString lineas(3000, "hilo " + std::to_string(h));
      resultados[h] = juntar(EjecutarYCapturarSalida(eco, {"cat"}, lineas, "\n"));
    });
  for (auto& t : hilos) t.join();
  for (size_t h = 0; h < resultados.size(); ++h) {
    std::string esperado;
    for (int k = 0; k < 3000; ++k) esperado += "hilo " + std::to_string(h) + "\n";
    EXPECT_EQ(resultados[h], esperado) << h;
  }
}

TEST_F(LanzadorTest, ElHijoNoHeredaDescriptoresAbiertos) {
  // A file the caller holds open without close-on-exec, as streams do.
  int fd = ::open((dir / "abierto.txt").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 3);
  const std::string lista = (dir / "fds.txt").string();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(EjecutarYEsperar(eco, {"fds", lista}));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(pruebas::leerArchivo(lista), "");
  EXPECT_EQ(juntar(EjecutarYCapturarSalida(eco, {"fds"}, {}, "\n")), "");
  ::close(fd);
}

// The launch that reports how the child ended: its status or signal, the
// folder it ran in, and a failure to start with its reason; the caller
// never leaves its own folder.
TEST_F(LanzadorTest, EsperarEnUnaCarpetaDiceComoTerminoElHijo) {
  using T = TFinDeProceso::TTipo;
  const fs::path antes = fs::current_path();
  const std::string carpeta = fs::canonical(dir).string(), pwd = (dir / "pwd.txt").string();
  std::ofstream(dir / "no_ejecutable") << "#!/bin/sh\n";
  struct Caso {
    std::string programa, carpeta;
    TDAofString args;
    T tipo;
    int codigo;
    const char* motivo;
  } casos[] = {
      {eco, carpeta, {"salir", "0"}, T::termino, 0, ""},
      {eco, carpeta, {"salir", "3"}, T::termino, 3, ""},
      {eco, carpeta, {"senal"}, T::senal, SIGKILL, ""},
      {carpeta + "/no_existe", carpeta, {}, T::noArranco, 0, "error= 2, No such file or directory"},
      {carpeta + "/no_ejecutable", carpeta, {}, T::noArranco, 0, "error= 13, Permission denied"},
      {eco, carpeta + "/no_hay", {}, T::noArranco, 0, "no_hay no es una carpeta"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.programa + " en " + c.carpeta);
    const TFinDeProceso fin = EjecutarYEsperar(c.programa, c.args, c.carpeta);
    EXPECT_EQ(fin.tipo, c.tipo);
    EXPECT_EQ(fin.codigo, c.codigo);
    EXPECT_NE(fin.motivo.find(c.motivo), std::string::npos) << fin.motivo;
    EXPECT_EQ(fin.exitoso(), c.tipo == T::termino && c.codigo == 0);
    EXPECT_EQ(fs::current_path(), antes);
  }
  consola();

  // In the folder given; a relative program is the caller's file.
  const std::string relativo = fs::relative(eco, antes).string();
  ASSERT_NE(relativo.front(), '/');
  EXPECT_TRUE(EjecutarYEsperar(relativo, {"pwd", pwd}, carpeta).exitoso());
  EXPECT_EQ(pruebas::leerArchivo(pwd), carpeta);
  EXPECT_EQ(fs::current_path(), antes);
  EXPECT_EQ(consola().rfind("DoProcesoHijo, Apl: " + relativo + "\ni: 0 val: pwd\n", 0), 0u);
}
