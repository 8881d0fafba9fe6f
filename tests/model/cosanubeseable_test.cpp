/*
 * Exercises things that an archive stores as a short cloud record and that are rebuilt from a
 * cached or downloaded body when the archive is read. A test prepares a body in a temporary cache
 * folder or behind a local HTTP server, reads an archive text into a list, and then checks the
 * fields, the text written back, the cache files and the warnings. The cache folder, the
 * connection settings and the warning hook are shared state outside the fixture, so they are set
 * before each test and reset after it.
 */
#include "model/cosanubeseable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/archivotexto.h"
#include "model/clases.h"
#include "model/cosaconnombre.h"
#include "model/nube.h"
#include "tests/model/servidorhttp_support.h"

namespace zelbar {
namespace {

namespace fs = std::filesystem;
using prueba::ServidorPrueba;

// Small storable type with one plain value and one owned child of its own type. The child lets a
// record appear inside a field as well as directly in a list, and lets a body contain a record of
// itself.
class TCosaPruebaNube : public TCosaConNombre {
 public:
  int32_t valor = 0;
  std::unique_ptr<TCosaPruebaNube> hija;

  TCosaPruebaNube() = default;
  TCosaPruebaNube(int32_t capa_, std::string nombre_, int32_t valor_)
      : TCosaConNombre(capa_, std::move(nombre_)), valor(valor_) {}

  // The base fields go first, so the written text has capa, the nb_ keys and nombre ahead of valor
  // and hija. The literal text expected in CosaCreadaEnCodigo depends on this order.
  void Rec(TCosa_RecLnk& r) override {
    TCosaConNombre::Rec(r);
    r.addCampoDef("valor", valor, 0, 0, "0");
    r.addCampoDef("hija", hija, 0, 0, "");
  }
};

const std::string kDatos = ZELBAR_TEST_DATA "/nube/";

// Binary mode keeps "\r" and "\n" as stored, so comparisons are byte for byte. A file that cannot
// be opened gives an empty string, not an error.
std::string leerArchivo(const fs::path& n) {
  std::ifstream f(n, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class CosaNubeseableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // googletest runs this function again on each pass of --gtest_repeat; the static flag keeps
    // the registration to once per process.
    static bool registrado = false;
    if (registrado) return;
    registrado = true;
    model::registrarClases();
    registrarClase<TCosaPruebaNube>("TCosaPruebaNube");
  }
  void SetUp() override {
    // The process id and the test name keep parallel runs out of each other's folder. Anything
    // left there under the same name is deleted before use.
    cache_ = fs::temp_directory_path() / ("zelbar_cosanube_" + std::to_string(getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(cache_);
    fs::create_directories(cache_);
    setCarpetaCache(cache_.string());
    // Tests start without a session, so a body can come only from the cache unless the test sets
    // up a server itself.
    conexionRemota().autenticado = false;
    // The hook captures this, so TearDown has to clear it before the fixture is destroyed.
    procAdvertencia = [this](const std::string& m) { advertencias_.push_back(m); };
  }
  void TearDown() override {
    procAdvertencia = nullptr;
    setCarpetaCache("");
    conexionRemota().autenticado = false;
    conexionRemota().host.clear();
    fs::remove_all(cache_);
  }
  // copy_file without options throws when the target exists, so a test can place a given id and
  // version only once.
  void alCache(const std::string& fixture, int32_t nid, int32_t version) {
    fs::copy_file(kDatos + fixture, archivoCache(nid, version));
  }
  // The temporary stream is closed at the end of the statement, so the file is complete when this
  // returns. Binary mode preserves the "\r" line ends that the bodies use.
  void alCacheTexto(const std::string& texto, int32_t nid, int32_t version) {
    std::ofstream(archivoCache(nid, version), std::ios::binary) << texto;
  }
  // Exceptions from the read pass through to the caller, which the failure tests rely on. The
  // catalogue is declared before the archive so that it outlives the object that was given its
  // address.
  std::unique_ptr<TListaDeCosas> leerLista(const std::string& texto) {
    TCatalogoReferencias cat;
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, texto, "prueba.txt");
    std::unique_ptr<TListaDeCosas> l;
    a->ReadCosa("lista", l);
    return l;
  }
  static std::string escribir(const std::string& clave, TCosa* c) {
    auto a = TArchiTexto::CreateForWriteEnMemoria();
    a->WriteCosa(clave, c);
    return a->textoEscrito();
  }
  // Builds an archive whose list holds a single record and no body. For example, registro(0, 9, 1)
  // asks for id 9, version 1, at capa 0.
  static std::string registro(int capa, int nid, int version) {
    return "VERSION=170\nlista= <+TListaDeCosas>\n  capa= 0;\n  n= 1;\n  := <+TRec_nubeseable>\n"
           "    capa= " +
           std::to_string(capa) + ";\n    nb_nid= " + std::to_string(nid) +
           ";\n    nb_nid_version= " + std::to_string(version) +
           ";\n    nb_flg_nubeseable= 1;\n  <-TRec_nubeseable>;\n<-TListaDeCosas>;\n";
  }

  fs::path cache_;
  std::vector<std::string> advertencias_;
};

// A thing made in code starts with id 1, version 1 and the flag off, so it is written in full and
// not as a record.
TEST_F(CosaNubeseableTest, CosaCreadaEnCodigo) {
  TCosaPruebaNube c(4, "x", 5);
  EXPECT_EQ(c.nb_nid, 1);
  EXPECT_EQ(c.nb_nid_version, 1);
  EXPECT_FALSE(c.nb_flg_nubeseable);
  EXPECT_EQ(escribir("_", &c),
            "VERSION=170\n_= <+TCosaPruebaNube>\n  capa= 4;\n  nb_nid= 1;\n  nb_nid_version= 1;\n"
            "  nb_flg_nubeseable= 0;\n  nombre= x;\n  valor= 5;\n  hija= NIL;\n<-TCosaPruebaNube>;\n");
}

TEST_F(CosaNubeseableTest, VersionesAnterioresDejanLosDefectos) {
  // Versions 167 and 168 carry the legacy keys; the store's keys start at 169.
  struct Caso {
    int version;
    const char* prefijo;
    // Values expected after reading. For 168 they are zeros although the text says 5, 6 and 1
    // under the unprefixed keys.
    int32_t nid, ver;
    bool flg;
  } casos[] = {{168, "", 0, 0, false}, {169, "nb_", 5, 6, true}, {170, "nb_", 5, 6, true}};
  for (const auto& c : casos) {
    std::string p = c.prefijo;
    std::string texto = "VERSION=" + std::to_string(c.version) +
                        "\nlista= <+TListaDeCosas>\n  capa= 0;\n  n= 1;\n  := <+TCosaPruebaNube>\n"
                        "    capa= 0;\n    " +
                        p + "nid= 5;\n    " + p + "nid_version= 6;\n    " + p +
                        "flg_nubeseable= 1;\n    nombre= v;\n    valor= 1;\n    hija= NIL;\n"
                        "  <-TCosaPruebaNube>;\n<-TListaDeCosas>;\n";
    auto l = leerLista(texto);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->Count(), 1);
    auto* t = dynamic_cast<TCosaPruebaNube*>(l->getItem(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->nb_nid, c.nid) << c.version;
    EXPECT_EQ(t->nb_nid_version, c.ver) << c.version;
    EXPECT_EQ(t->nb_flg_nubeseable, c.flg) << c.version;
    // The field after the cloud keys is still read properly, so skipping the old keys does not
    // upset the rest of the thing.
    EXPECT_EQ(t->valor, 1);
  }
}

// The file holds two records of the same thing; its body is in the cache.
TEST_F(CosaNubeseableTest, RegistroTraeLaCosaDelCacheYSeReescribeIgual) {
  alCache("7_v2.txt", 7, 2);
  const std::string cacheAntes = leerArchivo(archivoCache(7, 2));
  const std::string sala = leerArchivo(kDatos + "sala.txt");
  auto l = leerLista(sala);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->Count(), 2);

  auto* local = dynamic_cast<TCosaPruebaNube*>(l->getItem(0));
  ASSERT_NE(local, nullptr);
  EXPECT_FALSE(local->nb_flg_nubeseable);
  ASSERT_NE(local->hija, nullptr);
  // The same remote thing is reached in two ways: as the child field of a local thing and as a
  // list item. Both must be filled from the cached body.
  for (TCosa* c : {static_cast<TCosa*>(local->hija.get()), l->getItem(1)}) {
    auto* r = dynamic_cast<TCosaPruebaNube*>(c);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nombre, "remota");
    EXPECT_EQ(r->valor, 42);
    EXPECT_EQ(r->capa, 2);
    EXPECT_TRUE(r->nb_flg_nubeseable);
    EXPECT_EQ(r->nb_nid, 7);
    EXPECT_EQ(r->nb_nid_version, 2);
  }
  // Loaded things go back out as records, not as their full bodies, so the text matches the input
  // exactly.
  EXPECT_EQ(escribir("lista", l.get()), sala);
  EXPECT_EQ(leerArchivo(archivoCache(7, 2)), cacheAntes);
  EXPECT_TRUE(advertencias_.empty());

  // A clone writes the record and so fetches the thing again.
  auto clon = l->getItem(1)->Clonar(nullptr, 3);
  auto* r = dynamic_cast<TCosaPruebaNube*>(clon.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->valor, 42);
  EXPECT_TRUE(r->nb_flg_nubeseable);
  EXPECT_EQ(r->nb_nid, 7);
}

// The server is given a single reply, and the connection is marked as authenticated so that the
// cache miss goes to the network.
TEST_F(CosaNubeseableTest, RegistroTraeLaCosaDeLaNubeYLaGuardaEnElCache) {
  const std::string cuerpo = leerArchivo(kDatos + "7_v2.txt");
  ServidorPrueba s({ServidorPrueba::filasDataMemo({cuerpo})});
  TConexionRemota& c = conexionRemota();
  c.host = s.hostPuerto();
  c.path = "/ros";
  c.autenticado = true;
  c.timeoutTotalSegundos = 10;

  auto l = leerLista(leerArchivo(kDatos + "sala.txt"));
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->Count(), 2);
  auto* r = dynamic_cast<TCosaPruebaNube*>(l->getItem(1));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->valor, 42);
  EXPECT_TRUE(r->nb_flg_nubeseable);
  // The first record fetched it; the second found it in the cache.
  EXPECT_EQ(s.pedidos().size(), 1u);

  // The cached copy has each "\n" turned into "\r" and one "\n" added at the end: "a\nb\n" is
  // stored as "a\rb\r\n".
  std::string enCache;
  for (char ch : cuerpo) enCache += ch == '\n' ? '\r' : ch;
  EXPECT_EQ(leerArchivo(archivoCache(7, 2)), enCache + "\n");
}

// The exception carries only a general message about a nil thing; the specific reason for each
// case arrives through the warning hook, so both are checked.
TEST_F(CosaNubeseableTest, RegistrosQueNoSePuedenTraer) {
  struct Caso {
    const char* nombre;
    std::string cuerpoEnCache;  // empty: none
    std::string advertencia;    // part of what the warning hook receives
  } casos[] = {
      {"sin cache ni conexión", "", "ErrorFalló conexión a la url_nube"},
      {"texto que no es un archivo", "hola\rmundo\r", "no empieza con la línea VERSION=<n> (línea 1: \"hola\")"},
      {"cosa que no se guarda en la nube", "VERSION=170\r_= <+TListaDeCosas>\r  capa= 0;\r  n= 0;\r<-TListaDeCosas>;\r",
       "TListaDeCosas, que no se guarda en la nube"},
      {"cosa que se contiene a sí misma",
       "VERSION=170\r_= <+TCosaPruebaNube>\r  capa= 0;\r  nb_nid= 0;\r  nb_nid_version= 0;\r"
       "  nb_flg_nubeseable= 0;\r  nombre= r;\r  valor= 1;\r  hija= <+TRec_nubeseable>\r"
       "    capa= 0;\r    nb_nid= 9;\r    nb_nid_version= 1;\r    nb_flg_nubeseable= 1;\r"
       "  <-TRec_nubeseable>;\r<-TCosaPruebaNube>;\r",
       "la cosa 9_v1 se contiene a sí misma"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The folder is emptied for each case so that the body of the previous one cannot answer for
    // id 9, version 1.
    fs::remove_all(cache_);
    fs::create_directories(cache_);
    // The id and version match the record read below and also the record nested in the
    // self-containing body, which is what closes that cycle. A body placed here stays in the cache
    // even though reading it fails.
    if (!c.cuerpoEnCache.empty()) alCacheTexto(c.cuerpoEnCache, 9, 1);
    advertencias_.clear();
    try {
      leerLista(registro(0, 9, 1));
      ADD_FAILURE() << "sin excepción";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("TListaDeObjetosPorLeer.FinalObjeto: xCosa=nil"), std::string::npos)
          << e.what();
    }
    bool vista = false;
    for (const auto& a : advertencias_) vista = vista || a.find(c.advertencia) != std::string::npos;
    EXPECT_TRUE(vista) << (advertencias_.empty() ? "" : advertencias_[0]);
    // Only a body that built a thing reaches the cache.
    EXPECT_EQ(fs::exists(archivoCache(9, 1)), !c.cuerpoEnCache.empty());
  }
}

// The server answers with no rows. The read must throw, report that the thing is in neither place,
// and leave no cache file behind.
TEST_F(CosaNubeseableTest, LaNubeNoConoceLaCosa) {
  ServidorPrueba s({ServidorPrueba::filasDataMemo({})});
  TConexionRemota& c = conexionRemota();
  c.host = s.hostPuerto();
  c.path = "/ros";
  c.autenticado = true;
  EXPECT_THROW(leerLista(registro(0, 3, 3)), std::exception);
  ASSERT_FALSE(advertencias_.empty());
  EXPECT_NE(advertencias_[0].find("ErrorCosa no encontrada ni en la nube, ni en cache"), std::string::npos)
      << advertencias_[0];
  EXPECT_FALSE(fs::exists(archivoCache(3, 3)));
}

}  // namespace
}  // namespace zelbar
