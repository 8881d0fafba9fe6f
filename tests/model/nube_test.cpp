/*
 * Exercises the remote store client from the bottom up: URL coding, line splitting, parsing of
 * marked replies, the result set cursor, the on-disk cache, and then whole HTTP queries. Network
 * tests queue replies in a local server, run the call, and then inspect the requests that server
 * recorded. The cache folder and the object returned by conexionRemota() are shared by the whole
 * process, so tests that touch them use the fixture, which resets both afterwards. A read goes to
 * the cache first and to the remote store on a miss, and failures come back as numeric codes plus
 * the connection's last error.
 */
#include "model/nube.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/model/servidorhttp_support.h"

namespace zelbar {
namespace {

namespace fs = std::filesystem;
using prueba::cuerpoDe;
using prueba::PuertoCerrado;
using prueba::ServidorPrueba;

// Gives the connection a known state with no proxy and no second host. It overwrites each of these
// fields, so a test that needs a proxy, host2 or a shorter timeout must set it after this call.
void configurar(TConexionRemota& c, const std::string& host) {
  c.host = host;
  c.host2.clear();
  c.path = "/nube/ros";
  c.proxyHost.clear();
  c.proxyPort.clear();
  c.proxyUser.clear();
  c.proxyPass.clear();
  c.autenticado = true;
  c.timeoutConexionSegundos = 5;
  c.timeoutTotalSegundos = 10;
}

// A private cache folder per test, and the process-wide settings restored.
class NubeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs of the binary apart, and the test name keeps tests within
    // one run apart.
    carpeta_ = fs::temp_directory_path() / ("zelbar_nube_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder is removed but not created. Creating it is left to the first save, and
    // GuardarYLeerDelCache checks that a mere read leaves it absent.
    fs::remove_all(carpeta_);
    setCarpetaCache(carpeta_.string());
  }
  void TearDown() override {
    setCarpetaCache("");
    // This has to come before the next line, because configurar turns autenticado on and the idle
    // state between tests is off.
    configurar(conexionRemota(), "");
    conexionRemota().autenticado = false;
    fs::remove_all(carpeta_);
  }
  // Binary mode keeps CR and LF bytes as stored, which matters because the cache tests compare
  // exact line ends.
  std::string leerArchivo(const std::string& n) {
    std::ifstream f(n, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path carpeta_;
};

// ---- texts -------------------------------------------------------------------

TEST(NubeCodec, CodificarYDecodificar) {
  struct Caso {
    std::string texto, codificado;
  } casos[] = {
      {" ", "%20"}, {"a=b", "a%3Db"}, {"-._09AZaz", "-._09AZaz"}, {"+*&%", "%2B%2A%26%25"}, {"\xC3\xB1\n", "%C3%B1%0A"},
      {"", ""},
  };
  // Each pair is checked in both directions, so the table holds only text whose encoded form is
  // unique, with upper case hex digits.
  for (const auto& c : casos) {
    EXPECT_EQ(codificarURL(c.texto), c.codificado) << c.texto;
    EXPECT_EQ(decodificarURL(c.codificado), c.texto) << c.codificado;
  }
  // A round trip over all 256 byte values covers NUL and the bytes above 127, where a signed char
  // could produce a wrong escape.
  std::string todos;
  for (int b = 0; b < 256; ++b) todos += static_cast<char>(b);
  EXPECT_EQ(decodificarURL(codificarURL(todos)), todos);

  // One malformed escape empties the whole result instead of being copied through. In "%%41" the
  // first percent sign is followed by "%4", which is not hex. "%-1" and "%+1" guard against number
  // parsers that accept a sign. A plus stays a plus, since spaces travel as %20.
  struct Dec {
    std::string texto, claro;
  } decs[] = {
      {"%4g", ""}, {"a+b", "a+b"}, {"%3d%3D", "=="}, {"x%4", ""}, {"x%", ""}, {"%%41", ""}, {"%-1", ""}, {"%+1", ""},
  };
  for (const auto& d : decs) EXPECT_EQ(decodificarURL(d.texto), d.claro) << d.texto;
}

TEST(NubeCodec, ErrCodToStr) {
  EXPECT_EQ(errCodToStr(-1), "Falló conexión a la url_nube");
  EXPECT_EQ(errCodToStr(-3), "Cosa no encontrada en el cache");
  EXPECT_EQ(errCodToStr(-4), "Cosa no encontrada ni en la nube, ni en cache");
  EXPECT_EQ(errCodToStr(-6), "Usuario o clave no validos");
  EXPECT_EQ(errCodToStr(7), "ErrCod: 7 DESCONOCIDO!.");
}

// CR, LF and CRLF each end one line. "a\r\rb\r" gives an empty middle line, but the final CR adds
// no empty line after "b".
TEST(NubeCodec, PartirEnLineas) {
  using V = std::vector<std::string>;
  EXPECT_EQ(partirEnLineas("a\rb\r\nc\nd"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(partirEnLineas("a\r\rb\r"), (V{"a", "", "b"}));
  EXPECT_EQ(partirEnLineas(""), V{});
}

// ---- reply parsing -------------------------------------------------------------

TEST(NubeRespuesta, Marcadores) {
  using V = std::vector<std::string>;
  // conInicio is the expected return value, which says whether the start marker of the requested
  // operation was seen. Text around the markers is dropped and +ok is not part of the lines.
  struct Caso {
    const char* nombre;
    std::string respuesta;
    bool conInicio;
    V lineas;
  } casos[] = {
      {"ruido antes del inicio", "<br>aviso\r\nmas\r\n+inicio_query\r\n+ok\r\n1\r\n1\r\n+fin_query\r\nbasura", true,
       V{"1", "1"}},
      {"fin tras el inicio: conjunto vacío", "+inicio_query\n+fin_query\n", true, V{}},
      {"sin marca de inicio", "hola\n+fin_query\n", false, V{}},
      {"marca de otra operación", "+inicio_login\n+ok\n+fin_login\n", false, V{}},
  };
  for (const auto& c : casos) {
    // The old content proves that the output is replaced even when no start marker is found.
    V l{"viejo"};
    EXPECT_EQ(extraerLineasRespuesta(c.respuesta, "query", l), c.conInicio) << c.nombre;
    EXPECT_EQ(l, c.lineas) << c.nombre;
  }
}

// After +error the message gathers the lines up to and including +fin_query, each ended by CRLF,
// and ignores what follows. Once the start marker has been seen, a missing end marker is an error
// and not an empty result.
TEST(NubeRespuesta, ErroresDelServicioYRespuestasCortadas) {
  struct Caso {
    std::string respuesta, mensaje;
  } casos[] = {
      {"x\n+inicio_query\n+error\nno existe la tabla\nlinea 2\n+fin_query\ntras\n",
       "TResultadoQuery.ros: no existe la tabla\r\nlinea 2\r\n+fin_query\r\n"},
      {"+inicio_query\n+ok\n1\n1\nint\n", "TResultadoQuery.ros: error, no se recibió +fin_query"},
      {"+inicio_query", "TResultadoQuery.ros: error, no se recibió +fin_query"},
  };
  for (const auto& c : casos) {
    std::vector<std::string> l;
    try {
      extraerLineasRespuesta(c.respuesta, "query", l);
      ADD_FAILURE() << "sin excepción: " << c.respuesta;
    } catch (const ConsultaSQLException& e) {
      EXPECT_EQ(e.what(), c.mensaje);
    }
  }
}

TEST(NubeRespuesta, DataSet) {
  // The flat list holds the row count, the column count, the types, the names, and then the values
  // row by row. Names are stored in lower case and looked up without regard to case, and values
  // are URL-decoded.
  TResultadoQuery q({"2", "2", "int", "text", "NID", "Data_Memo", "7", "a%0Db%20c", "8", "x+y"});
  EXPECT_EQ(q.nFilas, 2);
  EXPECT_EQ(q.nColumnas, 2);
  EXPECT_EQ(q.campos[1].nombre, "data_memo");
  EXPECT_EQ(q.campos[1].tipo, "text");
  EXPECT_EQ(q.indiceDeCampo("DATA_MEMO"), 1);
  EXPECT_EQ(q.indiceDeCampo("otro"), -1);

  // The cursor starts before the first row, and asking for EOF_ moves it to row 0. With two rows
  // it then goes 0, 1, 2, and further calls to Next leave it at 2 and return null.
  EXPECT_EQ(q.cursor, -1);
  EXPECT_FALSE(q.EOF_());
  EXPECT_EQ(q.cursor, 0);
  TDataRecord* f = q.First();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetByNameAsString("DATA_MEMO"), "a\rb c");
  EXPECT_EQ(f->ToString(), "7, a\rb c, ");
  f = q.Next();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getValor(1), "x+y");
  EXPECT_EQ(q.Next(), nullptr);
  EXPECT_EQ(q.cursor, 2);
  EXPECT_TRUE(q.EOF_());
  EXPECT_EQ(q.Next(), nullptr);
  EXPECT_EQ(q.cursor, 2);

  // f still points to the last record, since the later Next calls did not assign to it. Both an
  // unknown name and an index equal to the column count must throw.
  try {
    f->GetByNameAsString("Falta");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), " No se encuentra el campo: Falta");
  }
  EXPECT_THROW(f->getValor(2), std::runtime_error);

  TResultadoQuery vacio(std::vector<std::string>{});
  EXPECT_EQ(vacio.nFilas, 0);
  EXPECT_EQ(vacio.nColumnas, 0);
  EXPECT_EQ(vacio.First(), nullptr);
  EXPECT_TRUE(vacio.EOF_());

  // The header is complete but there are no rows, so First has nothing to return.
  TResultadoQuery sinFilas({"0", "1", "text", "data_memo"});
  EXPECT_EQ(sinFilas.First(), nullptr);
}

// The fourth case needs 2 counts, 2 types, 2 names and 2 values, eight entries, but has seven. In
// the last one the product of the counts does not fit in 32 bits, so the sizes must be checked
// against the list before they are used.
TEST(NubeRespuesta, DataSetMalFormado) {
  using V = std::vector<std::string>;
  V casos[] = {
      {"dos", "1"},
      {"1"},
      {"-1", "1", "t", "n"},
      {"1", "2", "t", "t", "a", "b", "solo uno"},
      {"2000000000", "2000000000"},
  };
  for (const auto& c : casos) EXPECT_THROW(TResultadoQuery q(c), ConsultaSQLException) << c[0];
}

// ---- cache ---------------------------------------------------------------------

TEST_F(NubeTest, CarpetaYArchivoDelCache) {
  EXPECT_EQ(archivoCache(12, 3), carpeta_.string() + "/12_v3.txt");
  EXPECT_EQ(archivoCache(-5, 0), carpeta_.string() + "/-5_v0.txt");

  // An empty folder setting brings back the default, which is worked out from the environment at
  // the time of the call.
  setCarpetaCache("");
  const char* x = std::getenv("XDG_CACHE_HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  std::string guardado = x ? x : "";
  setenv("XDG_CACHE_HOME", "/var/cache/u", 1);
  EXPECT_EQ(carpetaCache(), "/var/cache/u/zelbar/data_zelbar");
  EXPECT_EQ(archivoCache(1, 2), "/var/cache/u/zelbar/data_zelbar/1_v2.txt");
  setenv("XDG_CACHE_HOME", "relativa", 1);  // not absolute: ignored
  std::string porHome = carpetaCache();
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(carpetaCache(), porHome);
  const char* home = std::getenv("HOME");
  if (home && *home) {
    EXPECT_EQ(porHome, std::string(home) + "/.cache/zelbar/data_zelbar");
  }
  // If the variable was not set at the start, the unsetenv above has already left it as it was.
  if (x) setenv("XDG_CACHE_HOME", guardado.c_str(), 1);
}

TEST_F(NubeTest, GuardarYLeerDelCache) {
  std::string t = "viejo";
  int cod = 99;
  // A miss sets code -3 and clears the caller's old text.
  leerDelCache(4, 1, t, cod);
  EXPECT_EQ(cod, -3);
  EXPECT_EQ(t, "");
  EXPECT_FALSE(fs::exists(carpeta_));

  // Saving adds a CRLF after the body. Reading splits the file into lines and ends each with CR,
  // so the CR and the added CRLF do not turn into extra lines when the text comes back.
  guardarEnCache(4, 1, "a\rb\r");
  EXPECT_EQ(leerArchivo(archivoCache(4, 1)), "a\rb\r\n");
  leerDelCache(4, 1, t, cod);
  EXPECT_EQ(cod, 0);
  EXPECT_EQ(t, "a\rb\r");

  guardarEnCache(4, 1, "otro cuerpo");  // never overwrites
  leerDelCache(4, 1, t, cod);
  EXPECT_EQ(t, "a\rb\r");
  // A single entry also shows that the refused second save left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta_), fs::directory_iterator{}), 1);

  {
    std::ofstream f(archivoCache(5, 2), std::ios::binary);
    f << "a\nb";  // written by hand, without a final line end
  }
  leerDelCache(5, 2, t, cod);
  EXPECT_EQ(cod, 0);
  EXPECT_EQ(t, "a\rb\r");

  leerCosa(5, 2, t, cod);  // from the cache, without asking the remote store
  EXPECT_EQ(cod, 0);
  EXPECT_EQ(t, "a\rb\r");
}

TEST_F(NubeTest, CarpetaQueNoSePuedeCrear) {
  fs::create_directories(carpeta_);
  // A regular file in the middle of the path makes folder creation fail even when the tests run as
  // root, which a permission-based setup would not.
  std::ofstream(carpeta_ / "archivo") << "x";
  std::string mala = (carpeta_ / "archivo" / "sub").string();
  setCarpetaCache(mala);
  try {
    guardarEnCache(1, 1, "x");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), "Error al intentar crear la carpeta: " + mala);
  }
  // Every missing level is created.
  setCarpetaCache((carpeta_ / "a" / "b").string());
  guardarEnCache(1, 1, "x");
  EXPECT_TRUE(fs::exists(carpeta_ / "a" / "b" / "1_v1.txt"));
}

// Six threads save and read the same 20 versions, so most saves meet a file that another thread
// has published or is writing. Each read must see the complete body, and the final count of 20
// shows that no temporaries remain.
TEST_F(NubeTest, GuardadoConcurrenteNoCorrompe) {
  std::string cuerpo(200000, 'z');
  std::vector<std::thread> hilos;
  std::atomic<int> malos{0};
  for (int h = 0; h < 6; ++h)
    hilos.emplace_back([&] {
      for (int k = 0; k < 20; ++k) {
        std::string t;
        int cod = 0;
        guardarEnCache(9, k, cuerpo);
        leerDelCache(9, k, t, cod);
        // Threads count failures in an atomic and the main thread checks it after the joins. The
        // extra CR is the line end that reading adds.
        if (cod != 0 || t != cuerpo + "\r") ++malos;
      }
    });
  for (auto& h : hilos) h.join();
  EXPECT_EQ(malos, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta_), fs::directory_iterator{}), 20);
}

// The replacement is passed as a plain function, so the errno it should report is handed over
// through this global.
int errnoDelEnlace = 0;
int enlaceQueFalla(const char*, const char*) {
  errno = errnoDelEnlace;
  return -1;
}

TEST_F(NubeTest, SinEnlacesDurosSePublicaRenombrando) {
  fs::create_directories(carpeta_);
  const std::string nombre = (carpeta_ / "3_v1.txt").string(), tmp = nombre + ".tmp";
  // The first four errors mean that a hard link cannot be made here, so publishing falls back to a
  // rename. The last two are real failures and must throw without leaving the final name. The
  // temporary file is gone in both outcomes.
  struct Caso {
    int err;
    bool publica;
  } casos[] = {{EPERM, true}, {EOPNOTSUPP, true}, {EXDEV, true}, {EMLINK, true}, {EACCES, false}, {ENOSPC, false}};
  for (const auto& c : casos) {
    // Clears the file published by the previous round, which would otherwise spoil the check that
    // a failed case publishes nothing.
    fs::remove(nombre);
    std::ofstream(tmp, std::ios::binary) << "cuerpo\n";
    errnoDelEnlace = c.err;
    if (c.publica) {
      publicarEnCache(tmp, nombre, enlaceQueFalla);
      EXPECT_EQ(leerArchivo(nombre), "cuerpo\n") << c.err;
    } else {
      EXPECT_THROW(publicarEnCache(tmp, nombre, enlaceQueFalla), std::runtime_error) << c.err;
      EXPECT_FALSE(fs::exists(nombre)) << c.err;
    }
    EXPECT_FALSE(fs::exists(tmp)) << c.err;
  }
}

// ---- HTTP ------------------------------------------------------------------------

TEST_F(NubeTest, PostearEnviaElFormularioYDevuelveElCuerpo) {
  ServidorPrueba s({ServidorPrueba::ok("respuesta\r\n")});
  TConexionRemota c;
  configurar(c, s.hostPuerto());
  std::string r;
  postear(c, "http://" + s.hostPuerto() + "/p", "xo=query&sql=a%20b", r);
  EXPECT_EQ(r, "respuesta\r\n");
  auto p = s.pedidos();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].rfind("POST /p HTTP/1.1\r\n", 0), 0u) << p[0];
  EXPECT_NE(p[0].find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  EXPECT_EQ(cuerpoDe(p[0]), "xo=query&sql=a%20b");
}

TEST_F(NubeTest, FallasDeTransporteYEstadosHTTPNoSonRespuestas) {
  const std::string valida = "+inicio_query\n+ok\n+fin_query\n";
  // The first two replies carry a well-formed body, so they can only be refused for their status;
  // the redirect is not followed. The third request gets no reply and runs into the one second
  // total timeout.
  ServidorPrueba s({ServidorPrueba::ok(valida, 500), ServidorPrueba::ok(valida, 302), ServidorPrueba::kSinRespuesta});
  TConexionRemota c;
  configurar(c, s.hostPuerto());
  c.timeoutTotalSegundos = 1;
  for (const char* esperado : {"código HTTP 500", "código HTTP 302", "timed out"}) {
    // The output must keep this value, because a failed post may not touch the caller's text.
    std::string r = "intacta";
    try {
      postear(c, "http://" + s.hostPuerto() + "/", "xo=query", r);
      ADD_FAILURE() << esperado;
    } catch (const ConsultaSQLException& e) {
      EXPECT_NE(std::string(e.what()).find(esperado), std::string::npos) << e.what();
    }
    EXPECT_EQ(r, "intacta");
  }
  std::string r;
  const PuertoCerrado cerrado;
  EXPECT_THROW(postear(c, "http://127.0.0.1:" + std::to_string(cerrado.puerto()) + "/", "", r), ConsultaSQLException);
}

TEST_F(NubeTest, ConsultaCompletaYReintentos) {
  const std::string datos =
      "Warning: algo\n+inicio_query\n+ok\n1\n2\nint\ntext\nnid\ndata_memo\n3\n"
      "_%3D%20%3C%2BTX%3E%0D%3C-TX%3E%3B\n+fin_query\n";
  ServidorPrueba s({ServidorPrueba::ok("sin marca"), ServidorPrueba::ok(datos)});
  TConexionRemota& c = conexionRemota();
  configurar(c, "");
  c.host2 = s.hostPuerto();  // the second host stands in for an empty first one

  // TResultadoQuery asks once; ros with one retry survives the bad first reply.
  auto l = ros(c, "query", "sql=x", 1);
  // Two counts, two types, two names and two values make eight lines. The warning and the markers
  // are not counted.
  EXPECT_EQ(l.size(), 8u);
  auto p = s.pedidos();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].rfind("POST /nube/ros HTTP/1.1", 0), 0u);
  EXPECT_EQ(cuerpoDe(p[1]), "xo=query&sql=x");

  ServidorPrueba s2({ServidorPrueba::ok(datos)});
  c.host2 = s2.hostPuerto();
  std::string t;
  int cod = 0;
  // The cache folder of this test is empty, so the read misses there and goes to the server. The
  // memo field comes back decoded.
  leerCosa(3, 2, t, cod);
  EXPECT_EQ(cod, 0);
  EXPECT_EQ(t, "_= <+TX>\r<-TX>;");
  p = s2.pedidos();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(cuerpoDe(p[0]),
            "xo=query&sql=SELECT%20%2A%20FROM%20nube_zelbar%20WHERE%20nid%3D3%20AND%20"
            "nid_version%3D2");
}

TEST_F(NubeTest, ConsultasFallidasDanCodigos) {
  TConexionRemota& c = conexionRemota();
  std::string t;
  int cod = 0;

  // Not configured: no request at all.
  c.autenticado = false;
  leerCosa(1, 1, t, cod);
  EXPECT_EQ(cod, -1);
  EXPECT_EQ(c.ultimoError(), "Fallo de autenticación!!");

  // The replies are used in order: a valid set without rows gives -4, a reply without markers
  // gives -1, and a service error gives -1 with its message kept in ultimoError.
  ServidorPrueba s({ServidorPrueba::ok("+inicio_query\n+ok\n0\n1\ntext\ndata_memo\n+fin_query\n"),
                    ServidorPrueba::ok("ruido\n"),
                    ServidorPrueba::ok("+inicio_query\n+error\nSQL roto\n+fin_query\n")});
  configurar(c, s.hostPuerto());
  leerCosa(1, 1, t, cod);
  EXPECT_EQ(cod, -4);
  EXPECT_EQ(errCodToStr(cod), "Cosa no encontrada ni en la nube, ni en cache");
  leerCosa(1, 1, t, cod);  // no start marker and no retry: fails at once
  EXPECT_EQ(cod, -1);
  EXPECT_EQ(c.ultimoError(), "TResultadoQuery.ros: error, no se recibió +inicio_query");
  leerDeLaNube(1, 1, t, cod);
  EXPECT_EQ(cod, -1);
  EXPECT_EQ(c.ultimoError(), "TResultadoQuery.ros: SQL roto\r\n+fin_query\r\n");
  EXPECT_EQ(t, "");
  // One request per read shows that none of these failures was retried.
  EXPECT_EQ(s.pedidos().size(), 3u);
}

TEST_F(NubeTest, ProxyConCredencialesQueNoSeMuestran) {
  ServidorPrueba proxy({ServidorPrueba::ok("+inicio_query\n+ok\n+fin_query\n")});
  TConexionRemota& c = conexionRemota();
  // The .invalid domain is reserved and never resolves, so the query can succeed only if the proxy
  // receives the full URL.
  configurar(c, "almacen.invalid");
  c.proxyHost = "127.0.0.1";
  c.proxyPort = std::to_string(proxy.puerto());
  c.proxyUser = "usr";
  c.proxyPass = "s3cret";
  auto r = ejecutarConsulta(c, "SELECT 1");
  ASSERT_NE(r, nullptr) << c.ultimoError();
  // A reply without lines is a result with zero rows, while a null pointer is kept for failures.
  EXPECT_EQ(r->nFilas, 0);
  auto p = proxy.pedidos();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].rfind("POST http://almacen.invalid/nube/ros HTTP/1.1\r\n", 0), 0u) << p[0];
  // base64("usr:s3cret")
  EXPECT_NE(p[0].find("Proxy-Authorization: Basic dXNyOnMzY3JldA==\r\n"), std::string::npos);

  const PuertoCerrado cerrado;
  c.proxyPort = std::to_string(cerrado.puerto());
  EXPECT_EQ(ejecutarConsulta(c, "SELECT 1"), nullptr);
  EXPECT_FALSE(c.ultimoError().empty());
  EXPECT_EQ(c.ultimoError().find("s3cret"), std::string::npos) << c.ultimoError();

  // The whole text must be a number; the leading 80 is not accepted on its own.
  c.proxyPort = "80a";
  EXPECT_EQ(ejecutarConsulta(c, "SELECT 1"), nullptr);
  EXPECT_EQ(c.ultimoError(), "postear: puerto de proxy inválido: 80a");
}

}  // namespace
}  // namespace zelbar
