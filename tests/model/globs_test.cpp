/*
 * Checks the run settings in TGlobs from two directions: blocks of archive text in many format
 * versions, and objects built directly from dates and durations. The archive tests build a block
 * from a table of keys, read it through a helper that turns a failed read into an exception, and
 * compare the fields with that table. The other tests drive the calendar, step counting, grouping
 * of hours into postes, draws, callbacks and shared buffers. Order matters in them: the postes are
 * prepared before net demand is loaded or hours are drawn, and estado is set before setPaso, which
 * picks its horizon by it.
 */
#include "model/globs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/archivotexto.h"
#include "model/cosaconnombre.h"
#include "model/vardefs.h"
#include "numerics/formatos.h"
#include "tests/model/fichasdeprueba.h"

namespace zelbar {
namespace {

// Called by leer on every read and not undone anywhere in these tests, so the registration has to
// stand being repeated.
void registrar() { prueba::registrarClasesDeFichas(); }

using prueba::F;

// Settings with a fixed end, 31 December 2021 for the simulation and 1 January 2022 for the
// optimisation, so a test varies just the durations and the two starts. The constructor itself
// checks them: it throws on durations that do not fit the step and on a simulation starting two
// days before the optimisation.
std::unique_ptr<TGlobs> crear(TDAofNReal durpos, const TFecha& iniSim = F(2021, 1, 1),
                              const TFecha& iniOpt = F(2021, 1, 1)) {
  return std::make_unique<TGlobs>("globs", 0, iniSim, F(2021, 12, 31), iniSim, iniOpt, F(2022, 1, 1), durpos);
}

// Reads the settings block "globs" of an archive text; the failure of the
// block (its message goes to the warning hook) comes back as an exception.
std::unique_ptr<TGlobs> leer(const std::string& texto) {
  registrar();
  std::string advertencias;
  // The hook captures a local string by reference, so it must not stay set once this function has
  // ended.
  procAdvertencia = [&](const std::string& s) { advertencias += s + "\n"; };
  TCatalogoReferencias cat;
  std::unique_ptr<TGlobs> g;
  {
    // The archive lives in its own block: it is destroyed while the hook is still set and before
    // the catalogue it points to.
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, texto, "globs.txt");
    try {
      a->ReadCosa("globs", g);
    } catch (const std::exception& e) {
      advertencias += e.what();
    }
  }
  // Cleared ahead of both exits below, the throw and the return, because advertencias dies with
  // either.
  procAdvertencia = nullptr;
  // A null g is the sign of a failed block. The exception carries every message collected, so
  // callers look for a fragment of it instead of comparing the whole text.
  if (!g) throw std::runtime_error(advertencias);
  return g;
}

// A file that cannot be opened gives an empty string and no error here, so a wrong test data path
// shows up later, as a failed read.
std::string leerArchivo(const std::string& nombre) {
  std::ifstream f(std::string(ZELBAR_TEST_DATA) + "/globs/" + nombre);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A version-v block with the given fields after the name.
std::string bloque(int version, const std::string& campos) {
  // From version 169 the block has three more fields between capa and nombre. The capa line is
  // written for any version; bloqueDe takes it out again where the file would be too old for it.
  return "VERSION=" + std::to_string(version) + "\nglobs= <+TGlobs>\n  capa= 0;\n" +
         (version >= 169 ? "  nb_nid= 0;\n  nb_nid_version= 0;\n  nb_flg_nubeseable= F;\n" : "") +
         "  nombre= globs;\n" + campos + "<-TGlobs>;\n";
}

TEST(Globs, LeidoDeUnArchivo) {
  auto g = leer(leerArchivo("globs.txt"));
  EXPECT_EQ(g->NPostes, 3);
  EXPECT_EQ(g->durpos, (TDAofNReal{5, 5, 14}));
  EXPECT_DOUBLE_EQ(g->horasDelPaso, 24);
  EXPECT_DOUBLE_EQ(g->diasDelPaso, 1);
  EXPECT_EQ(g->segundosDelPaso, 86400);
  EXPECT_DOUBLE_EQ(g->invDurPos[2], 1.0 / 14);
  EXPECT_EQ(g->posteDeHora.size(), 24u);
  // The optimisation starts one daily step before the simulation, so simulation step 1 is step 2
  // of the future cost: kPasoCF = kPaso + 1.
  EXPECT_EQ(g->desplazamientoSimOpt, 1);
  EXPECT_EQ(g->estado, CES_SIN_PREPARAR);
  EXPECT_EQ(g->kPaso, 1);
  EXPECT_EQ(g->kPasoCF, 2);
  EXPECT_EQ(g->FechaInicioDelPaso.AsStrYMD(), "2021-01-01");
  EXPECT_EQ(g->FechaFinDelPaso.AsStrYMD(), "2021-01-02");
  EXPECT_EQ(g->NPasosSim(), 364);
  EXPECT_EQ(g->NPasosOpt(), 366);
  EXPECT_EQ(g->fechaGuardaSim.AsStrYMD(), "2021-02-01");
  EXPECT_TRUE(g->ObligarDisponibilidad_1_Opt);
  EXPECT_TRUE(g->PostesMonotonos);
  EXPECT_EQ(g->NMAX_ITERACIONESDELPASO_SIM, 3);
  EXPECT_DOUBLE_EQ(g->probLimiteRiesgo, 0.05);
  EXPECT_EQ(g->iteracion_flucar_Archivo_Flucar, "red.raw");
  EXPECT_TRUE(g->flg_ReservaRotante);
  EXPECT_EQ(g->semilla_inicial_sim, 7);
  ASSERT_NE(g->actualizadorFichas, nullptr);
  ASSERT_NE(g->madreUniforme, nullptr);
  EXPECT_EQ(g->madreUniforme->etiqueta, g->hashNombre());

  g->prepararPostizacion();
  // Running sums of the hours per poste, with a closing entry: 0, 0+5, 5+5, 10+14. The array is
  // one longer than the number of postes, and poste j covers the positions from entry j up to, but
  // not including, entry j+1.
  EXPECT_EQ(g->primeraHoraDePoste, (TDAofNInt{0, 5, 10, 24}));
  EXPECT_EQ(g->horasPorPoste, (TDAofNInt{5, 5, 14}));
  EXPECT_EQ(g->demandaNetaHoraria.size(), 24u);

  // Written and read back, the settings write the same text again.
  auto escribir = [](const TGlobs& x) {
    // The second writing is compared with the first, not with globs.txt, so what is tested is that
    // reading loses nothing the writer puts out.
    auto w = TArchiTexto::CreateForWriteEnMemoria();
    w->WriteCosa("globs", &x);
    return w->textoEscrito();
  };
  const std::string t1 = escribir(*g);
  auto g2 = leer(t1);
  EXPECT_EQ(escribir(*g2), t1);
  EXPECT_EQ(g2->durpos, g->durpos);
}

// Integers and booleans convert to double here, so a field read from T or F is compared as "1" or
// "0".
std::string txt(double x) { return FloatToStr(x); }
// An unset date has dt 0 and is shown as "0", which is what the table expects of fechaGuardaSim in
// files older than its key.
std::string txt(const TFecha& f) { return f.dt == 0 ? "0" : f.AsStrYMD(); }

// The settings' keys in file order with their bands [desde, hasta), a text
// to write, and what the field holds when the key is read or, for a file
// older than the key, defaulted.
struct Clave {
  const char* clave;
  // The band is half open, and a hasta of 0 means the key is still in use, not that the band is
  // empty.
  int32_t desde, hasta;
  const char* texto;
  std::function<std::string(const TGlobs&)> valor;
  // Which one applies depends on the version: leido inside the band, porDefecto below desde. At or
  // above hasta neither is compared, since by then another key may own the field.
  const char *leido, *porDefecto;
};

// A new settings key needs an entry here at its place in the file, because bloqueDe writes the
// entries in this order. The texts also have to agree with each other for the block to be
// accepted: NPostes 2 goes with two durations, 10 + 14 hours make a one-day step, and the
// simulation starts on 2 March, one day after the optimisation.
const std::vector<Clave>& claves() {
  static const std::vector<Clave> c = {
      {"NPostes", 0, 0, "2", [](const TGlobs& g) { return txt(g.NPostes); }, "2", ""},
      {"fechaIni", 0, 25, "2021-03-01", [](const TGlobs& g) { return txt(g.fechaIni); }, "", ""},
      {"fechaFin", 0, 25, "2021-04-01", [](const TGlobs& g) { return txt(g.fechaFin); }, "", ""},
      {"fechaIniSim", 25, 0, "2021-03-02", [](const TGlobs& g) { return txt(g.fechaIniSim); }, "2021-03-02", ""},
      {"fechaFinSim", 25, 0, "2021-03-31", [](const TGlobs& g) { return txt(g.fechaFinSim); }, "2021-03-31", ""},
      {"fechaGuardaSim", 102, 0, "2021-03-05", [](const TGlobs& g) { return txt(g.fechaGuardaSim); }, "2021-03-05",
       "0"},
      {"fechaIniOpt", 0, 0, "2021-03-01", [](const TGlobs& g) { return txt(g.fechaIniOpt); }, "2021-03-01", ""},
      {"fechaFinOpt", 0, 0, "2021-04-01", [](const TGlobs& g) { return txt(g.fechaFinOpt); }, "2021-04-01", ""},
      {"durpos", 0, 0, "[2| 10, 14]", [](const TGlobs& g) { return txt(g.durpos.at(1)); }, "14", ""},
      {"SalaMinutal", 104, 0, "F", [](const TGlobs& g) { return txt(g.SalaMinutal); }, "0", "0"},
      {"DurPaso_minutos", 104, 0, "15", [](const TGlobs& g) { return txt(g.DurPaso_minutos); }, "15", "0"},
      {"tasaDeActualizacion", 0, 0, "0.1", [](const TGlobs& g) { return txt(g.tasaDeActualizacion); }, "0.1", ""},
      {"NCronicasSim", 0, 0, "5", [](const TGlobs& g) { return txt(g.NCronicasSim); }, "5", ""},
      {"NCronicasOpt", 0, 0, "6", [](const TGlobs& g) { return txt(g.NCronicasOpt); }, "6", ""},
      {"semilla_inicial_sim", 99, 0, "7", [](const TGlobs& g) { return txt(g.semilla_inicial_sim); }, "7", "31"},
      {"semilla_inicial_opt", 99, 0, "8", [](const TGlobs& g) { return txt(g.semilla_inicial_opt); }, "8", "31"},
      // One field, two keys: before 87 the old key is read after the new
      // one's default.
      {"ObligarDisponibilidad_1_Sim", 87, 0, "F", [](const TGlobs& g) { return txt(g.ObligarDisponibilidad_1_Sim); },
       "0", "1"},
      {"ObligarDisponibilidad_1", 0, 87, "T", [](const TGlobs& g) { return txt(g.ObligarDisponibilidad_1_Sim); }, "1",
       ""},
      {"ObligarDisponibilidad_1_Opt", 0, 0, "T", [](const TGlobs& g) { return txt(g.ObligarDisponibilidad_1_Opt); },
       "1", ""},
      {"ObligarInicioCronicaIncierto_1_Sim", 101, 0, "T",
       [](const TGlobs& g) { return txt(g.ObligarInicioCronicaIncierto_1_Sim); }, "1", "0"},
      {"Deterministico", 88, 0, "T", [](const TGlobs& g) { return txt(g.Deterministico); }, "1", "0"},
      {"SortearOpt", 0, 0, "T", [](const TGlobs& g) { return txt(g.SortearOpt); }, "1", ""},
      {"PostesMonotonos", 0, 0, "T", [](const TGlobs& g) { return txt(g.PostesMonotonos); }, "1", ""},
      {"NMAX_ITERACIONESDELPASO_OPT", 0, 0, "2", [](const TGlobs& g) { return txt(g.NMAX_ITERACIONESDELPASO_OPT); },
       "2", ""},
      {"NMAX_ITERACIONESDELPASO_SIM", 0, 0, "3", [](const TGlobs& g) { return txt(g.NMAX_ITERACIONESDELPASO_SIM); },
       "3", ""},
      {"usar_CAR", 99, 0, "T", [](const TGlobs& g) { return txt(g.usar_CAR); }, "1", "0"},
      {"NDiscHistoCF", 99, 0, "11", [](const TGlobs& g) { return txt(g.NDiscHistoCF); }, "11", "0"},
      {"probLimiteRiesgo", 99, 0, "0.05", [](const TGlobs& g) { return txt(g.probLimiteRiesgo); }, "0.05", "0"},
      {"CAR", 99, 0, "0.25", [](const TGlobs& g) { return txt(g.CAR); }, "0.25", "0"},
      {"CAR_CVaR", 97, 0, "T", [](const TGlobs& g) { return txt(g.CAR_CVaR); }, "1", "0"},
      {"Calcular_EmisionesCO2", 63, 0, "T", [](const TGlobs& g) { return txt(g.Calcular_EmisionesCO2); }, "1", "0"},
      {"FactorEmisiones_MargenOperativoTipo", 68, 0, "2",
       [](const TGlobs& g) { return txt(g.FactorEmisiones_MargenOperativoTipo); }, "2", "0"},
      {"FactorEmisiones_ProyectoEolicoSolar", 68, 0, "F",
       [](const TGlobs& g) { return txt(g.FactorEmisiones_ProyectoEolicoSolar); }, "0", "0"},
      {"iteracion_flucar_Archivo_Flucar", 74, 0, "red.raw",
       [](const TGlobs& g) { return g.iteracion_flucar_Archivo_Flucar; }, "red.raw", ""},
      {"iteracion_flucar_modificar_rendimiento", 74, 0, "F",
       [](const TGlobs& g) { return txt(g.iteracion_flucar_modificar_rendimiento); }, "0", "0"},
      {"iteracion_flucar_modificar_capacidad", 74, 0, "F",
       [](const TGlobs& g) { return txt(g.iteracion_flucar_modificar_capacidad); }, "0", "0"},
      {"iteracion_flucar_modificar_peaje", 74, 0, "T",
       [](const TGlobs& g) { return txt(g.iteracion_flucar_modificar_peaje); }, "1", "0"},
      {"RestarUtilidadesDelCostoFuturo", 64, 0, "T",
       [](const TGlobs& g) { return txt(g.RestarUtilidadesDelCostoFuturo); }, "1", "0"},
      {"publicarSoloVariablesUsadasEnVorpex3", 108, 0, "T",
       [](const TGlobs& g) { return txt(g.publicarSoloVariablesUsadasEnVorpex3); }, "1", "0"},
      {"flg_ReservaRotante", 130, 0, "T", [](const TGlobs& g) { return txt(g.flg_ReservaRotante); }, "1", "0"},
      {"husoHorario_UTC", 148, 0, "-5", [](const TGlobs& g) { return txt(g.husoHorario_UTC); }, "-5", "-3"},
  };
  return c;
}

// With desde 0 and hasta 87, version 86 is inside and 87 is outside; with desde 87 and hasta 0,
// version 87 and every later one are inside.
bool enBanda(const Clave& c, int32_t v) { return v >= c.desde && (c.hasta == 0 || v < c.hasta); }

// A complete version-v block: every key of the version, with some texts
// changed and some keys left out.
std::string bloqueDe(int32_t v, const std::map<std::string, std::string>& cambios = {},
                     const std::set<std::string>& sin = {}) {
  std::string campos;
  for (const Clave& c : claves()) {
    // A key is left out either because the version does not have it or because the caller asks for
    // it in sin, which is how a missing key is tested.
    if (!enBanda(c, v) || sin.count(c.clave)) continue;
    // Changes are looked up by key while walking the table, so a misspelt key in cambios, or one
    // outside its band, has no effect and gives no error.
    const auto it = cambios.find(c.clave);
    campos += std::string("  ") + c.clave + "= " + (it == cambios.end() ? c.texto : it->second) + ";\n";
  }
  std::string texto = bloque(v, campos);
  // The 11 characters are the whole line: two spaces, "capa= 0;" and the line break. The search
  // cannot miss, because bloque writes that line for every version.
  if (v < 91) texto.erase(texto.find("  capa= 0;\n"), 11);  // "capa" is newer than the file
  return texto;
}

TEST(Globs, ClavesYBandasDeVersion) {
  // Every band edge above 25 in the table is tried with the version just before it, such as 62 and
  // 63 or 147 and 148. The list begins at 46 because the table's dates are year first, while
  // archives up to version 45 are read day first.
  for (int32_t v : {46, 62,  63,  64,  67,  68,  73,  74,  86,  87,  88,  96,  97,  98,
                    99, 100, 101, 102, 103, 104, 107, 108, 129, 130, 147, 148, 169, 170}) {
    SCOPED_TRACE("version " + std::to_string(v));
    const std::string texto = bloqueDe(v);
    std::vector<std::string> inesperados;
    // Catches the opposite mistake to the console check: a key present in the block that the
    // reader did not ask for at this version.
    procCampoNoEsperado = [&](const std::string& s) { inesperados.push_back(s); };
    // A missing key is reported on standard output, so the output is captured around the read and
    // has to come back empty.
    testing::internal::CaptureStdout();
    auto g = leer(texto);
    const std::string consola = testing::internal::GetCapturedStdout();
    procCampoNoEsperado = nullptr;
    EXPECT_EQ(consola, "");  // no key the settings ask for is missing
    // The message is evaluated just when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(inesperados.empty()) << inesperados.front();
    for (const Clave& c : claves()) {
      if (enBanda(c, v)) {
        EXPECT_EQ(c.valor(*g), c.leido) << c.clave;
      } else if (v < c.desde) {
        // Below version 87 two entries look at the same field: the default of the new key and the
        // T of the old one both give "1". From 87 on the new key's F gives "0", and the old entry
        // is skipped.
        EXPECT_EQ(c.valor(*g), c.porDefecto) << c.clave;
      }
    }
  }
}

TEST(Globs, HorizonteDeArchivosAntiguos) {
  // Before version 25 one horizon served both runs; dates were day first.
  auto g = leer(bloque(20,
                       "  NPostes= 1;\n  fechaIni= 01/03/2021;\n  fechaFin= 01/04/2021;\n"
                       "  fechaIniOpt= 0;\n  fechaFinOpt= 15/04/2021;\n  durpos= [1| 24];\n"
                       "  tasaDeActualizacion= 0;\n  NCronicasSim= 1;\n  NCronicasOpt= 1;\n"
                       "  ObligarDisponibilidad_1= T;\n  ObligarDisponibilidad_1_Opt= F;\n  SortearOpt= F;\n"
                       "  PostesMonotonos= F;\n  NMAX_ITERACIONESDELPASO_OPT= 7;\n"
                       "  NMAX_ITERACIONESDELPASO_SIM= 9;\n"));
  // The single fechaIni feeds the simulation start and also fills fechaIniOpt, which was written
  // as 0. Read day first, 01/03 is 1 March, not 3 January.
  EXPECT_EQ(g->fechaIniSim.AsStrYMD(), "2021-03-01");
  EXPECT_EQ(g->fechaIniOpt.AsStrYMD(), "2021-03-01");
  EXPECT_EQ(g->fechaFinSim.AsStrYMD(), "2021-04-01");
  EXPECT_EQ(g->fechaFinOpt.AsStrYMD(), "2021-04-15");  // a date that was given stays
  // The iteration limits written in the block, 7 and 9, are not kept at this version: they come
  // out as 0 and 4.
  EXPECT_EQ(g->NMAX_ITERACIONESDELPASO_OPT, 0);
  EXPECT_EQ(g->NMAX_ITERACIONESDELPASO_SIM, 4);
  EXPECT_TRUE(g->ObligarDisponibilidad_1_Sim);
  // One poste of 24 hours makes daily steps, and from 1 March to 1 April there are 31.
  EXPECT_EQ(g->NPasosSim(), 31);
}

TEST(Globs, AjustesRechazados) {
  const struct {
    const char* caso;
    std::string texto;
    // A fragment that has to appear in the error. In the rounding case each 1.5 hours becomes 2,
    // giving 4 hours against a step of 3.
    const char* mensaje;
  } casos[] = {
      {"falta una fecha", bloqueDe(170, {}, {"fechaFinOpt"}), "\"fechaFinOpt\""},
      {"NPostes y durpos", bloqueDe(170, {{"NPostes", "3"}}), "NPostes = 3"},
      {"sin postes", bloqueDe(170, {{"NPostes", "0"}, {"durpos", "[0| ]"}}), "vacío"},
      {"postes de más", bloqueDe(170, {{"durpos", "[2| 1.5, 1.5]"}}), "suman 4 horas y el paso tiene 3"},
      {"simulación antes de la optimización", bloqueDe(170, {{"fechaIniSim", "2021-02-27"}}),
       "Error, FechaIniSim < FechaIniOpt"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    try {
      leer(c.texto);
      // ADD_FAILURE does not leave the test, so the remaining cases still run after one that was
      // wrongly accepted.
      ADD_FAILURE() << "no se rechazó";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mensaje), std::string::npos) << e.what();
    }
  }
}

TEST(Globs, PasoDeDiezMinutos) {
  auto g = leer(bloqueDe(170, {{"NPostes", "3"},
                               {"durpos", "[3| 5, 5, 14]"},
                               {"fechaIniSim", "2021-01-01"},
                               {"fechaFinSim", "2021-01-02"},
                               {"fechaIniOpt", "2021-01-01"},
                               {"SalaMinutal", "T"},
                               {"DurPaso_minutos", "10"}}));
  // With SalaMinutal on, the three postes and their 24 hours in the block are replaced by a single
  // poste of DurPaso_minutos / 60 hours, here 10 / 60.
  EXPECT_EQ(g->NPostes, 1);
  ASSERT_EQ(g->durpos.size(), 1u);
  EXPECT_DOUBLE_EQ(g->durpos[0], 1.0 / 6);
  EXPECT_DOUBLE_EQ(g->horasDelPaso, 1.0 / 6);
  EXPECT_EQ(g->segundosDelPaso, 600);
  // A step shorter than an hour still gets one slot; rounding 1/6 hour to zero slots would leave
  // the arrays empty.
  EXPECT_EQ(g->posteDeHora.size(), 1u);
  // One day of 10-minute steps: 24 · 6 = 144.
  EXPECT_EQ(g->NPasosSim(), 144);
  g->prepararPostizacion();
  EXPECT_EQ(g->demandaNetaHoraria.size(), 1u);
  g->calcularPostizacion();
  EXPECT_EQ(g->posteDeHora[0], 0);
  g->setSemillaAleatoria(5);
  g->sortearHorasDelPaso();
  EXPECT_EQ(g->horaSorteada, 0);
  EXPECT_EQ(g->horaSorteadaPoste[0], 0);  // the one slot there is, not -1

  // Steps of 10 minutes walk the calendar: 01:00 is hour 1, the 145th step
  // starts the second day.
  g->setPaso(7);
  EXPECT_EQ(g->FechaInicioDelPaso.AsStrYMD(), "2021-01-01 01:00");
  EXPECT_EQ(g->horaDelDia, 1);
  EXPECT_EQ(g->horaDelAnio, 1);
  // Step k starts k - 1 steps after the beginning, so 144 · 10 minutes have passed, exactly one
  // day.
  g->setPaso(145);
  EXPECT_EQ(g->diaDelAnio, 2);
  EXPECT_EQ(g->horaDelAnio, 24);
  EXPECT_EQ(g->horaDelDia, 0);
}

TEST(Globs, CalendarioDelPaso) {
  auto g = crear({24});
  const struct {
    TFecha fecha;
    // The day of the year counts from 1 and the hour of the year from 0: day 365 at 13:00 is 364 ·
    // 24 + 13 = 8749. Weekdays run from Sunday = 1 to Saturday = 7, and tipo is 1 on Saturday, 2
    // on Sunday and 0 on the weekdays tried. Week 1 still holds 8 January, and 31 December stays
    // in week 52, even as day 366.
    int anio, mes, dia, semana, diaDelAnio, horaDelAnio, horaDelDia, diaDeLaSemana, tipo;
  } casos[] = {
      {F(2020, 12, 31), 2020, 12, 31, 52, 366, 8760, 0, 5, 0},  // leap year's last day
      {F(2021, 1, 1), 2021, 1, 1, 1, 1, 0, 0, 6, 0},
      {F(2021, 1, 2), 2021, 1, 2, 1, 2, 24, 0, 7, 1},  // Saturday
      {F(2021, 1, 3), 2021, 1, 3, 1, 3, 48, 0, 1, 2},  // Sunday
      {F(2021, 1, 8), 2021, 1, 8, 1, 8, 168, 0, 6, 0},
      {F(2021, 1, 9), 2021, 1, 9, 2, 9, 192, 0, 7, 1},
      {F(2021, 12, 31, 13), 2021, 12, 31, 52, 365, 8749, 13, 6, 0},
      {F(2019, 12, 31, 23), 2019, 12, 31, 52, 365, 8759, 23, 3, 0},
  };
  for (const auto& c : casos) {
    // The dates jump back as well as forward, from 2021 to 2019 at the end, and some lie outside
    // the horizon. The start of the year therefore has to follow the date in both directions, not
    // just advance with it.
    g->setFechaInicioDelPaso(c.fecha);
    SCOPED_TRACE(c.fecha.AsStrYMD());
    EXPECT_EQ(g->anio, c.anio);
    EXPECT_EQ(g->mes, c.mes);
    EXPECT_EQ(g->dia, c.dia);
    EXPECT_EQ(g->semana, c.semana);
    EXPECT_EQ(g->diaDelAnio, c.diaDelAnio);
    EXPECT_EQ(g->horaDelAnio, c.horaDelAnio);
    EXPECT_EQ(g->horaDelDia, c.horaDelDia);
    EXPECT_EQ(g->diaDeLaSemana, c.diaDeLaSemana);
    EXPECT_EQ(g->tipoDeDiaSemana, c.tipo);
    EXPECT_DOUBLE_EQ(g->inicioDelAnio, EncodeDate(c.anio, 1, 1));
    EXPECT_DOUBLE_EQ(g->FechaFinDelPaso.dt, c.fecha.dt + 1);
  }

  // Hourly steps across new year.
  auto h = crear(TDAofNReal(1, 1.0), F(2020, 12, 31, 23), F(2020, 12, 31, 23));
  h->setPaso(1);
  EXPECT_EQ(h->anio, 2020);
  // Last hour of a leap year: 365 · 24 + 23. Step 3, two hours later, is 01:00 on 1 January and
  // the count has started again.
  EXPECT_EQ(h->horaDelAnio, 8783);
  h->setPaso(3);
  EXPECT_EQ(h->anio, 2021);
  EXPECT_EQ(h->semana, 1);
  EXPECT_EQ(h->horaDelAnio, 1);
  EXPECT_EQ(h->horaDelDia, 1);
}

TEST(Globs, PasosDeSimulacionYDeOptimizacion) {
  const struct {
    double diasSimMenosOpt;
    // How many steps the simulation starts after the optimisation. A simulation that starts one
    // step early is accepted with a shift of 0, not -1; two steps early is refused, as the end of
    // the test checks.
    int32_t desplazamiento;
  } casos[] = {{1, 1}, {0, 0}, {-1, 0}};
  for (const auto& c : casos) {
    auto g = crear({24}, TFecha(F(2021, 1, 10).dt + c.diasSimMenosOpt), F(2021, 1, 10));
    EXPECT_EQ(g->desplazamientoSimOpt, c.desplazamiento);
    g->setPaso(3);
    EXPECT_EQ(g->kPaso, 3);
    EXPECT_EQ(g->kPasoCF, 3 + c.desplazamiento);
    EXPECT_DOUBLE_EQ(g->FechaInicioDelPaso.dt, g->fechaIniSim.dt + 2);
    // The state decides both results of setPaso. While optimising, the date is counted from
    // fechaIniOpt and kPasoCF equals kPaso; otherwise the date is counted from fechaIniSim and the
    // shift is added.
    g->estado = CES_OPTIMIZANDO;
    g->setPaso(3);
    EXPECT_EQ(g->kPasoCF, 3);
    EXPECT_DOUBLE_EQ(g->FechaInicioDelPaso.dt, F(2021, 1, 12).dt);
  }
  EXPECT_THROW(crear({24}, F(2021, 1, 8), F(2021, 1, 10)), std::runtime_error);
}

TEST(Globs, PasosDeHorizontesEnteros) {
  // A horizon of whole steps counts every step, though its day numbers
  // (about 45,000) divide to a hair below the count; one that ends a second
  // short of its last step does not count it.
  const struct {
    const char* caso;
    TDAofNReal durpos;
    TFecha ini, fin;
    // Whole steps that fit in the horizon; a remainder is dropped. Ten and a half days give 10
    // daily steps, and 365 days give 52 weekly ones with a day left over.
    int32_t pasos;
  } casos[] = {
      {"una hora", {1}, F(2021, 1, 1), F(2021, 1, 1, 1), 1},
      {"horario, un año desde las 05:00", {1}, F(2021, 3, 7, 5), F(2022, 3, 7, 5), 365 * 24},
      {"horario, un día desde las 23:00", {1}, F(2021, 12, 31, 23), F(2022, 1, 1, 23), 24},
      {"horario, un segundo antes del final", {1}, F(2021, 3, 7, 5), F(2021, 3, 7, 7, 59, 59), 2},
      {"10 minutos, un año desde las 07:00", {1.0 / 6}, F(2021, 1, 1, 7), F(2022, 1, 1, 7), 365 * 144},
      {"10 minutos, desde las 13:10", {1.0 / 6}, F(2021, 6, 1, 13, 10), F(2021, 6, 1, 14, 0), 5},
      {"diario, un año bisiesto desde las 13:00", {5, 5, 14}, F(2023, 5, 2, 13), F(2024, 5, 2, 13), 366},
      {"diario, medio día de más", {24}, F(2021, 1, 1, 3), F(2021, 1, 11, 15), 10},
      {"semanal, 52 semanas desde las 03:00", {168}, F(2021, 1, 4, 3), F(2022, 1, 3, 3), 52},
      {"semanal, un año de 365 días desde las 09:00", {168}, F(2021, 1, 4, 9), F(2022, 1, 4, 9), 52},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    TGlobs g("globs", 0, c.ini, c.fin, c.ini, c.ini, c.fin, c.durpos);
    EXPECT_EQ(g.NPasosSim(), c.pasos);
    EXPECT_EQ(g.NPasosOpt(), c.pasos);
  }
  // Every hour of a year, from every start hour of one day: the count of a
  // horizon of h hours is h.
  for (int hora = 0; hora < 24; ++hora)
    for (int horas : {1, 2, 3, 7, 23, 8759, 8760}) {
      const TFecha ini = F(2021, 2, 1, hora);
      // Most of these fractions of a day have no exact binary form, so the end falls slightly off
      // the hour, which is the error the count has to absorb.
      const TFecha fin(ini.dt + horas / 24.0);
      TGlobs g("globs", 0, ini, fin, ini, ini, fin, {1});
      ASSERT_EQ(g.NPasosSim(), horas) << hora << ":00 + " << horas << " h";
    }
}

TEST(Globs, PostesPorDemandaNetaDecreciente) {
  auto g = crear({1, 2});
  g->prepararPostizacion();
  const struct {
    bool monotonos;
    // The net demand is [1, 5, 3] and the postes last 1 and 2 hours. In monotone mode the highest
    // hour, hour 1, goes to poste 0 and the other two to poste 1. Otherwise the hours are dealt in
    // clock order, so hour 0 fills poste 0.
    TDAofNInt posteDeHora;
  } casos[] = {{true, {1, 0, 1}}, {false, {0, 1, 1}}};
  for (const auto& c : casos) {
    g->PostesMonotonos = c.monotonos;
    // Demand accumulates across calls, so without this the second case would start from the first
    // one's net values.
    g->limpiarDemandaNeta();
    g->sumarADemandaNeta({3, 6, 3});
    g->restarDeDemandaNeta({2, 1, 0});  // net [1, 5, 3]
    g->calcularPostizacion();
    EXPECT_EQ(g->posteDeHora, c.posteDeHora) << c.monotonos;
  }
}

TEST(Globs, CadaHoraEnUnSoloPoste) {
  std::mt19937 rng(7);
  for (int ronda = 0; ronda < 200; ++ronda) {
    TDAofNReal durpos;
    const int n = std::uniform_int_distribution<int>(1, 5)(rng);
    for (int j = 0; j < n; ++j) durpos.push_back(std::uniform_int_distribution<int>(1, 30)(rng));
    // These rounds are all even, so the empty poste is tested in monotone mode and as the last
    // one.
    if (ronda % 4 == 0) durpos.push_back(0.4);  // a poste that rounds to no hour
    auto g = crear(durpos);
    g->PostesMonotonos = ronda % 2 == 0;
    g->prepararPostizacion();
    const size_t nH = g->demandaNetaHoraria.size();
    TDAofNReal perfil(nH);
    for (auto& x : perfil) x = std::uniform_int_distribution<int>(0, 5)(rng);  // ties too
    g->limpiarDemandaNeta();
    g->sumarADemandaNeta(perfil);
    std::vector<int> porPoste(durpos.size(), 0);
    // Marks every hour as unassigned, so one that calcularPostizacion skips fails the range check
    // below instead of passing with an old value.
    g->posteDeHora.assign(g->posteDeHora.size(), -1);
    g->calcularPostizacion();
    for (size_t h = 0; h < nH; ++h) {
      ASSERT_GE(g->posteDeHora[h], 0);
      ASSERT_LT(g->posteDeHora[h], static_cast<int32_t>(durpos.size()));
      ++porPoste[static_cast<size_t>(g->posteDeHora[h])];
    }
    // The hours assigned must match the rounded durations exactly, which also shows that no hour
    // is lost.
    for (size_t j = 0; j < durpos.size(); ++j) ASSERT_EQ(porPoste[j], g->horasPorPoste[j]) << ronda;
    if (g->PostesMonotonos) {
      // Every hour of a poste has at least the demand of any later poste's hour.
      for (size_t a = 0; a < nH; ++a)
        for (size_t b = 0; b < nH; ++b)
          if (g->posteDeHora[a] < g->posteDeHora[b]) {
            ASSERT_GE(perfil[a], perfil[b]);
          }
    }
    g->setSemillaAleatoria(ronda);
    g->sortearHorasDelPaso();
    // The cast turns a negative hour into a huge number, so this one comparison checks both ends
    // of the range.
    ASSERT_LT(static_cast<size_t>(g->horaSorteada), nH);
    for (size_t j = 0; j < durpos.size(); ++j) {
      const int32_t b = g->primeraHoraDePoste[j], h = g->horaSorteadaPoste[j];
      // A poste with no hours has no block of its own to draw from; its entry must still be a
      // valid index into the step, as checked after this.
      if (g->horasPorPoste[j] > 0) {
        ASSERT_GE(h, b);
        ASSERT_LT(h, b + g->horasPorPoste[j]);
      }
      ASSERT_LT(static_cast<size_t>(h), nH);
    }
  }
}

TEST(Globs, PostesQueNoCabenEnElPaso) {
  // 1.5 + 1.5 hours round to 2 + 2 postes' hours in a step of 3.
  try {
    crear({1.5, 1.5});
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("suman 4 horas y el paso tiene 3"), std::string::npos) << e.what();
  }
  EXPECT_THROW(crear({}), std::runtime_error);
  // A duration of zero is refused, although a small positive one that rounds to no hour, such as
  // 0.4, is accepted.
  EXPECT_THROW(crear({0, 24}), std::runtime_error);
  // A step whose seconds do not fit the seconds counter.
  try {
    crear({24, 1e9});
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no cabe en segundosDelPaso"), std::string::npos) << e.what();
  }
  // The seconds are bounded by a signed 32-bit maximum of 2,147,483,647: 596,523 · 3600 =
  // 2,147,482,800 fits, and one hour more does not.
  EXPECT_NO_THROW(crear({596523}));  // 68 years, the longest step that fits
  // Changed after construction: refused when the postes are prepared.
  auto g = crear({24});
  g->durpos = {12.5, 11.5};
  g->NPostes = 2;
  // Writing durpos directly leaves the derived step length stale, so it is recomputed before the
  // postes are prepared.
  g->calcularDuracionPaso();
  EXPECT_NO_THROW(g->prepararPostizacion());  // 12 + 12 (halves to even)
  g->durpos = {12.6, 11.6};
  g->calcularDuracionPaso();
  // 12.6 and 11.6 round to 13 + 12 = 25 hours, more than the 24 whole hours of a 24.2-hour step.
  EXPECT_THROW(g->prepararPostizacion(), std::runtime_error);
}

TEST(Globs, SorteosReproducibles) {
  auto g = crear({5, 5, 14});
  g->prepararPostizacion();
  g->setSemillaAleatoria(31);
  EXPECT_EQ(g->semillaAleatoria, 31);
  g->sortearHorasDelPaso();
  const auto h1 = g->horaSorteada;
  const auto p1 = g->horaSorteadaPoste;
  // Setting the same seed again restarts the sequence, so the draw repeats even though numbers
  // were already taken from it.
  g->setSemillaAleatoria(31);
  g->sortearHorasDelPaso();
  EXPECT_EQ(g->horaSorteada, h1);
  EXPECT_EQ(g->horaSorteadaPoste, p1);
}

TEST(Globs, EstadosValidacionEInfo) {
  const char* nombres[] = {"CES_SIN_PREPARAR",          "CES_OPTIMIZANDO", "CES_OPTIMIZACION_TERMINADA",
                           "CES_OPTIMIZACION_ABORTADA", "CES_SIMULANDO",   "CES_SIMULACION_TERMINADA",
                           "CES_SIMULACION_ABORTADA"};
  // The codes stay those of the files and windows that show them.
  for (int32_t e = 0; e < 7; ++e) EXPECT_EQ(estadoSalaToString(static_cast<TEstadoSala>(e)), nombres[e]);
  try {
    estadoSalaToString(static_cast<TEstadoSala>(7));
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "uglobs.estadoSalaToString, estado desconocido");
  }

  auto g = crear({24}, F(2021, 3, 1));
  EXPECT_TRUE(g->Validar());
  EXPECT_EQ(g->InfoAdicional(), "0, 20210301");
  g->fechaIniSim = F(2021, 3, 1, 6, 30);
  // The time is added to the date just when it is not midnight: 06:30 appends 0630, while the
  // earlier call ends at the day.
  EXPECT_EQ(g->InfoAdicional(), "0, 202103010630");
  g->fechaFinSim = F(2022, 1, 2);
  // The simulation now ends on 2 January 2022, a day after the optimisation's end, and the
  // settings stop being valid.
  EXPECT_FALSE(g->Validar());
  try {
    g->cambioFichaPD();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Metodo abstracto cambioFichaPD en TGlobs");
  }
}

TEST(Globs, AlertasYProcedimientos) {
  auto g = crear({24});
  std::vector<std::string> alertas;
  // With no handler set, an alert is dropped without an error.
  g->alertar("nadie escucha");
  g->setProcAlerta([&](const std::string& s) { alertas.push_back(s); });
  EXPECT_TRUE(g->alertasActivas);
  g->alertar("uno");
  g->desactivarAlertas();
  g->alertar("dos");
  // Deactivating keeps the handler, so activating again is enough for "tres" to arrive; "dos" was
  // dropped, not queued.
  g->activarAlertas();
  g->alertar("tres");
  EXPECT_EQ(alertas, (std::vector<std::string>{"uno", "tres"}));

  int llamadas = 0;
  g->ejecutarProc(g->procSimFinPaso);  // unassigned: skipped
  g->procSimFinPaso = [&](const TGlobs& x) {
    EXPECT_EQ(&x, g.get());
    ++llamadas;
  };
  g->ejecutarProc(g->procSimFinPaso);
  EXPECT_EQ(llamadas, 1);
  // Clears the step callbacks and the alert handler together and turns alerts off, so neither of
  // the next two calls reaches its lambda.
  g->limpiarProcs();
  g->ejecutarProc(g->procSimFinPaso);
  g->alertar("cuatro");
  EXPECT_EQ(llamadas, 1);
  EXPECT_FALSE(g->alertasActivas);
  EXPECT_EQ(alertas.size(), 2u);
}

TEST(Globs, BuffersDeEstrellas) {
  auto g = crear({24});
  g->auxRActual = std::make_shared<TMatOfNReal>(TMatOfNReal{{1, 2, 3, 4}, {5, 6, 7, 8}});
  g->auxRAnterior = std::make_shared<TMatOfNReal>(TMatOfNReal{{9}});
  g->auxIActual = std::make_shared<TMatOfNInt>(TMatOfNInt{{1, 2, 3, 4}});
  auto compartido = g->auxRActual;  // a worker holding the same buffers
  // Both ends are included, in every row: columns 1 and 2 become 0 while 0 and 3 stay. The zeros
  // go into the existing matrices, because replacing them would leave other holders of the shared
  // pointer with the old values.
  g->limpiarAuxiliaresRangoEstrellas(1, 2);
  EXPECT_EQ((*compartido)[0], (TDAofNReal{1, 0, 0, 4}));
  EXPECT_EQ((*compartido)[1], (TDAofNReal{5, 0, 0, 8}));
  EXPECT_EQ((*g->auxIActual)[0], (TDAofNInt{1, 0, 0, 4}));
  g->limpiarAuxiliaresRangoEstrellas(3, 10);  // past the last star: only what exists
  EXPECT_EQ((*compartido)[0], (TDAofNReal{1, 0, 0, 0}));
  // Exchanges the two shared pointers and copies no values: the old current matrix becomes the
  // previous one, and the {9} matrix becomes the current one.
  g->rotarAuxiliaresEstrellas();
  EXPECT_EQ(g->auxRAnterior, compartido);
  EXPECT_EQ((*g->auxRActual)[0], (TDAofNReal{9}));
}

TEST(Globs, VariablesPublicadas) {
  auto g = crear({24});
  g->PublicarVariables();
  const struct {
    const char* nombre;
    const char* valor;
  } casos[] = {
      {"FechaInicioDelPaso", "2021-01-05"}, {"FechaFinDelPaso", "2021-01-06"}, {"kPaso", "5"}, {"kCronica", "2"}};
  // The step changes after publication and the new values are still expected, so a published
  // variable follows its field instead of keeping a copy. Step 5 starts four days after 1 January.
  g->setPaso(5);
  g->kCronica = 2;
  for (const auto& c : casos) {
    TVarDef* v = BuscarVarDef(*g, c.nombre);
    ASSERT_NE(v, nullptr) << c.nombre;
    EXPECT_EQ(v->valorStr(), c.valor) << c.nombre;
  }
  EXPECT_EQ(BuscarVarDef(*g, "kPaso")->unidades, "-");
}

}  // namespace
}  // namespace zelbar
