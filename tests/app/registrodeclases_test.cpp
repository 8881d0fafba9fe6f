// Class registration: the counted pair of calls, the entry sequence around
// the window, and the program's table.
#include "app/registrodeclases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "actors/clases.h"
#include "app/programa.h"
#include "engine/clases.h"
#include "model/clases.h"
#include "model/cosa.h"
#include "sources/clases.h"
#include "statespace/clases.h"

using namespace zelbar;
namespace fs = std::filesystem;

namespace {

// The log shared by the registrars, the finalisers and the windows of these tests. They take no
// arguments, so the order of their calls can be seen only through a variable at this level.
std::vector<std::string> registro;
bool fallarEnB = false;

void regA() { registro.push_back("+A"); }
void finA() { registro.push_back("-A"); }
// Logs before it throws, so "+B" is in the log even when the registration fails.
void regB() {
  registro.push_back("+B");
  if (fallarEnB) throw std::runtime_error("B falla");
}
void finB() { registro.push_back("-B"); }
void regC() { registro.push_back("+C"); }
void finC() { registro.push_back("-C"); }

// The second module has a null pair, which both walks must pass over without a call.
const TModuloDeClases kModulos[] = {
    {"uA", regA, finA}, {"uSinClases", nullptr, nullptr}, {"uB", regB, finB}, {"uC", regC, finC}};

class RegistroTest : public ::testing::Test {
 protected:
  // The log and the flag outlive each test, so they are reset here. The registry r needs no reset:
  // GoogleTest builds a new fixture for each test, and its count starts at 0.
  void SetUp() override {
    registro.clear();
    fallarEnB = false;
  }
  TRegistroDeClases r{kModulos};
};

using Strings = std::vector<std::string>;

}  // namespace

// The count goes 1, 2 and back to 1 in the first three calls; registrars run on the step from 0 to
// 1, finalisers on the step from 1 to 0.
TEST_F(RegistroTest, OnlyTheOutermostPairRegistersAndFinalises) {
  r.registrarClasesDelPrograma();
  r.registrarClasesDelPrograma();
  r.finalizarClasesDelPrograma();
  // One set of entries after two registrations, and no finaliser yet, as one pair is still open.
  EXPECT_EQ(registro, (Strings{"+A", "+B", "+C"}));
  EXPECT_EQ(r.contador(), 1);
  // Finalisers run in the registrars' order, not in reverse.
  r.finalizarClasesDelPrograma();
  EXPECT_EQ(registro, (Strings{"+A", "+B", "+C", "-A", "-B", "-C"}));
  // The count never goes below 0: a further finalise does nothing, and the
  // next register registers again.
  r.finalizarClasesDelPrograma();
  EXPECT_EQ(r.contador(), 0);
  r.registrarClasesDelPrograma();
  // Six entries from the first full round and three new registrations make 9.
  EXPECT_EQ(registro.size(), 9u);
  EXPECT_EQ(r.contador(), 1);
}

TEST_F(RegistroTest, EntryFinalisesWhateverWayOut) {
  // A language file that does not exist leaves the program untranslated and does not stop it, so
  // these cases depend on registration alone.
  const std::string sinIdioma = "no/existe.po";
  // Normal end: the window's result, between registration and finalisation.
  EXPECT_EQ(ejecutarPrograma(
                [] {
                  registro.push_back("ventana");
                  // An arbitrary result other than 0, to show that the entry hands back the
                  // window's own value.
                  return 3;
                },
                sinIdioma, r),
            3);
  EXPECT_EQ(registro, (Strings{"+A", "+B", "+C", "ventana", "-A", "-B", "-C"}));
  EXPECT_EQ(traductorInstalado(), nullptr);

  // A window that raises.
  registro.clear();
  // The return type is written out because a body that only throws would be deduced as void, while
  // the window must return an int. The exception has to reach the caller unchanged, after the
  // finalisers ran.
  EXPECT_THROW(ejecutarPrograma([]() -> int { throw std::runtime_error("la ventana falla"); }, sinIdioma, r),
               std::runtime_error);
  EXPECT_EQ(registro, (Strings{"+A", "+B", "+C", "-A", "-B", "-C"}));
  // The entry gave back its registration on the way out, so a later run registers again from 0.
  EXPECT_EQ(r.contador(), 0);

  // A registrar that raises stops the walk; every finaliser still runs.
  registro.clear();
  fallarEnB = true;
  try {
    ejecutarPrograma(
        [] {
          registro.push_back("ventana");
          return 0;
        },
        sinIdioma, r);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The registrar's own error comes out, not one raised by the clean-up after it.
    EXPECT_STREQ(e.what(), "B falla");
  }
  // C was not registered and the window did not open, yet "-C" is there: a finaliser must cope
  // with classes that its registrar never added.
  EXPECT_EQ(registro, (Strings{"+A", "+B", "-A", "-B", "-C"}));
  EXPECT_EQ(r.contador(), 0);
}

TEST(ModulosDelPrograma, TheTableIsTheStartUpOrder) {
  // The full list is written out, so a module added to the program's table, moved or removed needs
  // the same change here, at the same position.
  const Strings esperados = {"ucosa",
                             "ucosanubeseable",
                             "uCosaConNombre",
                             "uglobs",
                             "uFuncionesReales",
                             "usalasdejuego",
                             "uEventosOptSim",
                             "uManejadoresDeMonitores",
                             "uReferenciaMonitor",
                             "uReferenciaMonitorConsola",
                             "uReferenciaMonArchivo",
                             "uReferenciaMonHistograma",
                             "uReferenciaMonVorpex",
                             "uMonitorArchivo",
                             "uReferenciaMonitorGraficoSimple",
                             "uunidades",
                             "uforzamientos",
                             "uActores",
                             "uActorNodal",
                             "unodos",
                             "uArcos",
                             "uArcoConSalidaProgramable",
                             "udemandas01",
                             "uDemandas",
                             "udemandadetallada",
                             "uDemandaAnioBaseEIndices",
                             "uGeneradores",
                             "ugter_basico",
                             "ugter_basico_trep",
                             "ugter_basico_PyCVariable",
                             "ugter_onoffporposte",
                             "ugter_combinado",
                             "ugter_onoffporpaso",
                             "ugter_onoffporpaso_conrestricciones",
                             "ugter_arranqueparada",
                             "uCombustible",
                             "uActorNodalCombustible",
                             "uArcoCombustible",
                             "unodocombustible",
                             "udemandaCombustibleAnioBaseEIndices",
                             "uTSumComb",
                             "ugsimple_bicombustible",
                             "ugsimple_monocombustible",
                             "uregasificadora",
                             "uAgendaGNL",
                             "uParqueEolico",
                             "uParqueEolico_vxy",
                             "usolarpv",
                             "usolartermico",
                             "ubiomasaembalsable",
                             "uHidroConEmbalse",
                             "uHidroConBombeo",
                             "uHidroConEmbalseBinacional",
                             "uHidroDePasada",
                             "uMercadoSpot",
                             "uMercadoSpot_postizado",
                             "uMercadoSpotConDetalleHorarioSemanal",
                             "ucontratomodalidaddevolucion",
                             "ubancodebaterias01",
                             "uusogestionable_postizado",
                             "uFuentesAleatorias",
                             "uFuenteWeibull",
                             "uFuenteGaussiana",
                             "uFuenteConstante",
                             "uFuenteUniforme",
                             "uFuenteSintetizador",
                             "uFuenteCombinacion",
                             "uFuenteProducto",
                             "uFuenteSelector",
                             "ufuentetiempo",
                             "ufuentesinusoide",
                             "ufuentemaxmin",
                             "ufuenteselector_horario",
                             "ufichasLPD",
                             "uEstados",
                             "upronostico",
                             "ufichasdeterminismos_obsoleta",
                             "ulistaplantillasvx3",
                             "uescenarios",
                             "ucasos"};
  Strings nombres;
  for (const TModuloDeClases& m : modulosDelPrograma()) {
    nombres.push_back(m.modulo);
    // A module has both functions or neither; one alone would register classes that are not taken
    // out again, or the reverse.
    EXPECT_EQ(m.registrarClases == nullptr, m.finalizarClases == nullptr) << m.modulo;
  }
  EXPECT_EQ(nombres, esperados);
  // The check above also holds for a table of null pairs, so this one asks for a real registrar in
  // the first entry.
  EXPECT_NE(modulosDelPrograma().front().registrarClases, nullptr);
}

// Every module a library registers is in the program's table, with the same
// registrar and finaliser and in the same order: what the libraries can
// read, the program reads too.
TEST(ModulosDelPrograma, EveryModuleOfTheLibrariesIsInTheTableInItsOrder) {
  const auto& programa = modulosDelPrograma();
  for (const auto& biblioteca :
       {model::modulos(), statespace::modulos(), sources::modulos(), actors::modulos(), engine::modulos()}) {
    // Starts over for each library: the order is checked within a library, and the modules of
    // different libraries may be mixed in the program's table.
    size_t desde = 0;
    for (const TModuloDeClases& m : biblioteca) {
      SCOPED_TRACE(m.modulo);
      // The search goes on from the last match and does not return to the start. If a library
      // lists X, Y and the program Y, X, then X is found at 1, the search for Y starts at 2, and Y
      // counts as missing.
      size_t k = desde;
      while (k < programa.size() && std::string(programa[k].modulo) != m.modulo) ++k;
      // Must stop the test, because k would otherwise index past the end of the table just below.
      ASSERT_LT(k, programa.size()) << "missing from the program's table, or out of order";
      EXPECT_EQ(programa[k].registrarClases, m.registrarClases);
      EXPECT_EQ(programa[k].finalizarClases, m.finalizarClases);
      desde = k + 1;
    }
  }
}

// Every class the test files name (the tests' own classes aside) can be read
// once the program registered its classes; finalising empties the catalogue.
TEST(ModulosDelPrograma, EveryClassOfTheTestFilesResolves) {
  // A set, so a class named in many files is looked up once.
  std::set<std::string> clases;
  // Takes the name out of an opening mark: "<+TListNodo>" gives TListNodo in group 1.
  const std::regex cabeza("<\\+([A-Za-z_][A-Za-z0-9_]*)>");
  for (const auto& e : fs::recursive_directory_iterator(ZELBAR_TEST_DATA)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".ese" && ext != ".txt" && ext != ".mon")) continue;
    std::ifstream f(e.path());
    std::stringstream ss;
    ss << f.rdbuf();
    // Kept in a named string because the regex iterator below refers to its characters for as long
    // as the loop runs.
    const std::string texto = ss.str();
    for (std::sregex_iterator it(texto.begin(), texto.end(), cabeza), fin; it != fin; ++it)
      if ((*it)[1].str().find("Prueba") == std::string::npos) clases.insert((*it)[1].str());
  }
  // Five names that must be among those collected. If the folder were empty or the pattern matched
  // nothing, the loop over clases would have nothing to check and would pass.
  for (const char* c : {"TSalaDeJuego", "TListNodo", "TListGenerador", "TListDemanda", "TEscenario_rec"})
    EXPECT_TRUE(clases.contains(c)) << c;
  registrarClasesDelPrograma();
  // EXPECT and not ASSERT, so a class that is missing does not skip the finalisation below, and
  // all the missing ones are reported in one run.
  for (const std::string& c : clases) EXPECT_NE(buscarFichaClase(c), nullptr) << c;
  finalizarClasesDelPrograma();
  // A class that could be found a moment before is gone, which shows that finalising emptied the
  // catalogue and that the lookup answers null for an unknown name.
  EXPECT_EQ(buscarFichaClase("TSalaDeJuego"), nullptr);
}
