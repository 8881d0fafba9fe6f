// The firm-power walk (per-step and monthly files) and the table of
// available units, read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "actors/generadores.h"
#include "engine/formasnumericas.h"
#include "engine/salasdejuego.h"
#include "tests/engine/pasoprueba.h"
#include "tests/engine/salaprueba.h"
#include "tests/engine/simulacionprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

using namespace zelbar;
using namespace zelbar::prueba;
using pruebas::CarpetaTemporal;
using pruebas::leerArchivo;

namespace {

// Firm power base + the step number, MW.
class TTermicaFirme : public TGTer {
 public:
  // Two units per plant, which is why the table of available units shows a _0 and a _1 column for
  // each.
  TTermicaFirme(const std::string& n, TNodo* nodo_, NReal base_)
      : TGTer(0, n, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(2), nodo_), base(base_) {
    conFichasPorDefecto(*this);
  }
  NReal base;
  // The same formula as EscribirPFirme below, so the monthly means can be worked out by hand from
  // the per-step rows.
  NReal PotenciaFirme() const override { return base + globs->kPaso; }
  // k picks the heading line: 0 gives the plant's name, 1 the unit, anything else the column
  // label. Each call writes one cell with its leading tab, so the columns line up with the values.
  void EscribirEncabezadoPFirme(std::ostream& f, int32_t k) const override {
    f << '\t' << (k == 0 ? nombre : k == 1 ? std::string("[MW]") : std::string("PFirme"));
  }
  void EscribirPFirme(std::ostream& f) const override { f << '\t' << base + globs->kPaso; }
};

// Weekly steps starting 2019-01-28: 28 Jan, 4, 11, 18, 25 Feb, 3 Mar.
std::unique_ptr<TSalaDeJuego> salaSemanal(const std::string& carpeta, bool conTermicas) {
  auto s = salaDePaso({168.0}, carpeta);
  TGlobs& g = *s->globs_;
  // From 28 January to 11 March there are 42 days, which at 168 hours a step makes exactly 6
  // steps.
  g.fechaIniSim = g.fechaIniOpt = g.fechaGuardaSim = TFecha::CreateDesdeAnioMesDia(2019, 1, 28);
  g.fechaFinSim = g.fechaFinOpt = TFecha::CreateDesdeAnioMesDia(2019, 3, 11);
  g.publicarSoloVariablesUsadasEnVorpex3 = false;
  TNodo& n = agregarA(*s->nods, nodoDespacho("N"));
  // The node counts as an actor too, so the room has 3 actors with plants and 1 without. The class
  // list owns the object; listaDeActores receives only a pointer to it.
  s->listaDeActores.Add(&n);
  if (conTermicas) {
    s->listaDeActores.Add(&agregarA(*s->gens, std::make_unique<TTermicaFirme>("TA", &n, 10.0)));
    s->listaDeActores.Add(&agregarA(*s->gens, std::make_unique<TTermicaFirme>("TB", &n, 100.0)));
  }
  return s;
}

TEST(PotenciasFirmes, FilasPorPasoYMediasMensuales) {
  registrarClasesDeSala();
  for (const bool conTermicas : {true, false}) {
    SCOPED_TRACE(conTermicas ? "dos térmicas" : "sin térmicas");
    CarpetaTemporal tmp;
    auto s = salaSemanal(tmp.ruta.string(), conTermicas);
    // Printing after an optimisation walks as a simulation does and leaves
    // the run state as it was.
    s->globs_->estado = CES_OPTIMIZACION_TERMINADA;
    s->ImprimirPotenciasFirmes();
    EXPECT_EQ(s->globs_->estado, CES_OPTIMIZACION_TERMINADA);

    const std::vector<std::string> paso = lineas(leerArchivo(tmp / "potencias_Termicas_Firmes_porpaso_Base.xlt"));
    const std::vector<std::string> mes = lineas(leerArchivo(tmp / "potencias_Termicas_Firmes_mensuales_Base.xlt"));
    const size_t nActores = conTermicas ? 3 : 1;
    // Lines before the first data row: 17 with plants (8 + 1 + 3 + 1 + 1 + 3) and 15 without. The
    // last five are a blank line, the CRONICA line and three heading lines, hence the offsets from
    // cabecera used below.
    const size_t cabecera = 8 + 1 + nActores + 1 + 1 + 3;
    // The per-step file has six rows and a closing line; the monthly one has three rows and no
    // closing line.
    ASSERT_EQ(paso.size(), cabecera + 6 + 1);
    ASSERT_EQ(mes.size(), cabecera + 3);
    EXPECT_TRUE(paso[1].starts_with("Inicio simulación: \t")) << paso[1];
    EXPECT_EQ(paso[2], "FechaIniSim: \t2019-01-28\tFechaFinSim: \t2019-03-11");
    EXPECT_EQ(paso[3], "NCronicas:\t1");
    EXPECT_EQ(paso[4], "NPasos:\t6");
    EXPECT_EQ(paso[6], "DurPos[h]:\t   168");
    EXPECT_EQ(paso[cabecera - 5], "");
    EXPECT_EQ(paso[cabecera - 4],
              "CRONICA:\t1\tSemillaAleatoria:\t" + std::to_string(s->globs_->madresUniformes->getSemilla()));
    EXPECT_EQ(paso[cabecera - 1],
              conTermicas ? "Paso\tFechaInicioDelPaso\tPFirme\tPFirme" : "Paso\tFechaInicioDelPaso");
    EXPECT_EQ(paso[cabecera - 3], conTermicas ? "-\t-\tTA\tTB" : "-\t-");
    // Step 1 gives 10 + 1 = 11 for TA and 100 + 1 = 101 for TB. Without plants the row ends after
    // the date.
    EXPECT_EQ(paso[cabecera], conTermicas ? "1\t2019-01-28\t11\t101" : "1\t2019-01-28");
    EXPECT_EQ(paso[cabecera + 5], conTermicas ? "6\t2019-03-04\t16\t106" : "6\t2019-03-04");
    EXPECT_TRUE(paso.back().starts_with("Fin simulación: \t"));
    for (size_t k = 0; k < cabecera; ++k) {
      if (k == 1) continue;
      EXPECT_EQ(mes[k], paso[k]) << k;
    }

    // January: the week of 28 Jan; February: the four weeks from 4 Feb;
    // March: the week of 4 Mar.
    auto fila = [&](const char* am, double a, double b) {
      return std::string(am) + (conTermicas ? "\t" + realStd(a) + "\t" + realStd(b) : "");
    };
    EXPECT_EQ(mes[cabecera], fila("2019\t1", 11, 101));
    // A step belongs wholly to the month it starts in. February takes steps 2 to 5, so TA averages
    // (12 + 13 + 14 + 15) / 4 = 13.5 and TB 103.5.
    EXPECT_EQ(mes[cabecera + 1], fila("2019\t2", 13.5, 103.5));
    EXPECT_EQ(mes[cabecera + 2], fila("2019\t3", 16, 106));
  }
}

// A failure leaves neither file under its name: the rows that were done stay,
// with the closing line, in the per-step file's temporary.
TEST(PotenciasFirmes, UnaFallaDejaLasFilasEnElTemporal) {
  class TTermicaQueFalla : public TTermicaFirme {
   public:
    using TTermicaFirme::TTermicaFirme;
    // Steps 1 and 2 succeed and step 3 throws, so the walk is cut with exactly two rows done.
    NReal PotenciaFirme() const override {
      if (globs->kPaso == 3) throw std::runtime_error("TTermicaQueFalla: sin potencia firme en el paso 3");
      return TTermicaFirme::PotenciaFirme();
    }
  };
  registrarClasesDeSala();
  CarpetaTemporal tmp;
  auto s = salaSemanal(tmp.ruta.string(), true);
  s->listaDeActores.Add(
      &agregarA(*s->gens, std::make_unique<TTermicaQueFalla>("TF", static_cast<TNodo*>(s->nods->getItem(0)), 1.0)));
  // A state other than the one in the test above, to show that the caller's state comes back even
  // when the walk ends in an exception.
  s->globs_->estado = CES_SIN_PREPARAR;
  EXPECT_THROW(s->ImprimirPotenciasFirmes(), std::runtime_error);
  EXPECT_EQ(s->globs_->estado, CES_SIN_PREPARAR);
  EXPECT_FALSE(std::filesystem::exists(tmp / "potencias_Termicas_Firmes_porpaso_Base.xlt"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "potencias_Termicas_Firmes_mensuales_Base.xlt"));
  std::vector<std::string> quedan;
  for (const auto& e : std::filesystem::directory_iterator(tmp.ruta)) quedan.push_back(e.path().filename().string());
  // A single file is left, so the monthly file leaves no temporary behind either.
  ASSERT_EQ(quedan.size(), 1u);
  EXPECT_TRUE(quedan[0].starts_with("potencias_Termicas_Firmes_porpaso_Base.xlt.tmp")) << quedan[0];
  const std::vector<std::string> paso = lineas(leerArchivo(tmp / quedan[0]));
  ASSERT_FALSE(paso.empty());
  EXPECT_TRUE(paso.back().starts_with("Fin simulación: \t")) << paso.back();
  // The line before the closing one is step 2, which starts on 4 February: the failed step 3
  // leaves no partial row.
  EXPECT_TRUE(paso[paso.size() - 2].starts_with("2\t2019-02-04\t")) << paso[paso.size() - 2];
}

TEST(PotenciasFirmes, TablaDeUnidadesDisponibles) {
  registrarClasesDeSala();
  CarpetaTemporal tmp;
  auto s = salaSemanal(tmp.ruta.string(), true);
  // Only the base name counts: escenario becomes the start of the file name, while the folder is
  // still the results folder and not /x.
  s->archiSala = "/x/escenario.ese";
  s->globs_->estado = CES_OPTIMIZACION_ABORTADA;
  s->ImprimirUnidadesDisponibles();
  EXPECT_EQ(s->globs_->estado, CES_OPTIMIZACION_ABORTADA);
  const std::vector<std::string> l = lineas(leerArchivo(tmp / "escenario_U_Base.xlt"));
  ASSERT_EQ(l.size(), 1u + 6u + 1u);
  // One column for each unit of each plant, numbered from 0; the node, though an actor, gets none.
  EXPECT_EQ(l[0], " \t \tTA_0\tTA_1\tTB_0\tTB_1\t\t");
  EXPECT_EQ(l[1], "1\t2019-01-28\t1\t1\t1\t1\t\t");
  EXPECT_EQ(l[6], "6\t2019-03-04\t1\t1\t1\t1\t\t");
  EXPECT_TRUE(l[7].starts_with("Fin simulación: \t"));
  EXPECT_TRUE(l[7].ends_with("\t"));
}

}  // namespace
