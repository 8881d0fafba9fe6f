// The result-file readers on small files written here in the results
// layout: header fields, every cell of every row, chronicle and file
// changes, sets named by their chronicle ranges, the older single-file name,
// column lookups, steps of dates, the row aggregates, and bad files refused
// naming the file and line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/fechas.h"
#include "numerics/errores.h"
#include "postpro/tvorpex.h"
#include "tests/postpro/resultadosprueba.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;
using pruebas::TArchivoPrueba;

namespace {

using Strings = std::vector<std::string>;

// One row copied out of a reader with the number of its chronicle. The fields after cronica follow
// the columns of the hand-written file, cells 0 to 7, and leerTodo fills them by position, so a
// change of column order has to be made in both places.
struct TFilaLeida {
  int32_t cronica, paso;
  double fecha, p1, p2, on, cmg, cp, fechaCelda;
};

// Works on the single-file reader and on the multi-file one, since both offer LeerPaso, fila,
// kCronica and FinDeArchivo. It reads before it asks for the end, because the last row is already
// loaded when FinDeArchivo turns true; asking first would lose that row.
template <class R>
std::vector<TFilaLeida> leerTodo(R& r) {
  std::vector<TFilaLeida> v;
  for (;;) {
    r.LeerPaso();
    const TDAofNReal& f = r.fila;
    v.push_back({r.kCronica, static_cast<int32_t>(f[0]), f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
    if (r.FinDeArchivo()) return v;
    // Turns a reader that never reports its end into a failure instead of a hang. The largest set
    // read through here has 12 rows.
    if (v.size() > 1000) throw std::runtime_error("sin fin");
  }
}

// Returns the message so that a test can search it for a fragment. A call that raises nothing
// gives "sin error", which holds none of the sought fragments, so the search fails as it should.
std::string errorDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const EErrorDeLectura& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("otro tipo: ") + e.what();
  }
  return "sin error";
}

// The first step's start as a day number; the tests add days to it, so kDia0 + 2 is the start of
// step 3.
const double kDia0 = TFecha::CreateDesdeAnioMesDia(2021, 1, 1).dt;

}  // namespace

TEST(ResultadoSim, ElEncabezadoYCadaCeldaComoSeEscribieron) {
  CarpetaTemporal tmp;
  for (bool conVersion : {true, false}) {
    SCOPED_TRACE(conVersion);
    TArchivoPrueba a;
    a.conVersion = conVersion;
    escribirArchivo(tmp / "r.xlt", a.texto());
    TResultadoSim r(tmp / "r.xlt");
    const TEncabezadoVorpex& h = *r.encabezado;
    EXPECT_EQ(h.version, conVersion ? "_176" : "");
    // The writer puts 11 lines before the first block when the version line is there, and the
    // block opens with a blank one: 12 in all, or 11 without the version.
    EXPECT_EQ(h.nLineasEncabezado, conVersion ? 12 : 11);
    // Creation time is 09:30, that is 9.5 of the day's 24 hours as a fraction of a day.
    EXPECT_DOUBLE_EQ(h.fechaCreacion, TFecha::CreateDesdeAnioMesDia(2026, 12, 27).dt + 9.5 / 24);
    EXPECT_DOUBLE_EQ(h.FechaIniSim, kDia0);
    // The end date is the day after the last step starts: three daily steps from January 1 end on
    // January 4.
    EXPECT_DOUBLE_EQ(h.FechaFinSim, kDia0 + 3);
    EXPECT_EQ(h.NCronicas, 2);
    EXPECT_EQ(h.NPasos, 3);
    EXPECT_EQ(h.NPostes, 2);
    EXPECT_EQ(h.DurPos, (TDAofNReal{10, 14}));
    EXPECT_DOUBLE_EQ(r.HorasDelPaso(), 24);
    ASSERT_EQ(h.actores.size(), 2u);
    EXPECT_EQ(h.actores[1].nombre, "N");
    EXPECT_EQ(h.actores[1].tipo, "TNodo");
    EXPECT_EQ(h.actores[1].infoAdicional, "barra 1");
    EXPECT_EQ(h.actores[0].infoAdicional, "");
    EXPECT_EQ(h.NColumnas, 8);
    // The file has bare units such as MW and one already bracketed, [u]; the reader brackets the
    // first kind and leaves the second as it is.
    EXPECT_EQ(h.unidades, (Strings{"[-]", "[-]", "[MW]", "[MW]", "[u]", "[USD/MWh]", "[USD]", "[USD]"}));
    EXPECT_EQ(h.nombres[3], "P_P2");
    EXPECT_EQ(h.kCronicaIni, 1);
    // Chronicle and seed of the first block are known from construction, before a row is read. The
    // file's seeds are 30 + c, hence 31.
    EXPECT_EQ(h.semillaIni, 31);
    EXPECT_EQ(r.fila, TDAofNReal(8, 0.0));  // nothing loaded yet

    const std::vector<TFilaLeida> v = leerTodo(r);
    ASSERT_EQ(v.size(), 6u);
    for (size_t i = 0; i < v.size(); ++i) {
      // Rows come chronicle by chronicle, three steps each: i = 4 is chronicle 1 + 4 / 3 = 2 and
      // step 1 + 4 % 3 = 2.
      const int32_t c = 1 + static_cast<int32_t>(i) / 3, s = 1 + static_cast<int32_t>(i) % 3;
      SCOPED_TRACE(i);
      EXPECT_EQ(v[i].cronica, c);
      EXPECT_EQ(v[i].paso, s);
      EXPECT_DOUBLE_EQ(v[i].fecha, kDia0 + s - 1);
      EXPECT_DOUBLE_EQ(v[i].p1, TArchivoPrueba::valor(c, s, 1));
      EXPECT_DOUBLE_EQ(v[i].p2, TArchivoPrueba::valor(c, s, 2));
      EXPECT_EQ(v[i].on, s % 2 ? 1.0 : 0.0);  // True / False
      EXPECT_DOUBLE_EQ(v[i].cmg, -0.5 * s);
      EXPECT_DOUBLE_EQ(v[i].cp, 1.0);                // realStd's leading blank
      EXPECT_DOUBLE_EQ(v[i].fechaCelda, kDia0 + s);  // a date cell
    }
    // The seed follows the chronicle being read: 30 + 2 after the last row.
    EXPECT_EQ(r.semilla, 32);
    // Back to the first row, twice over.
    for (int k = 0; k < 2; ++k) {
      // Unlike construction, which leaves the row at zeros, Reiniciar loads the first row itself.
      // The next LeerPaso therefore gives step 2, not step 1.
      r.Reiniciar();
      EXPECT_EQ(r.kCronica, 1);
      EXPECT_EQ(r.fila[0], 1);
      EXPECT_DOUBLE_EQ(r.fila[2], TArchivoPrueba::valor(1, 1, 1));
      r.LeerPaso();
      EXPECT_EQ(r.fila[0], 2);
    }
    // Past the last row the closing line is no step row.
    r.Reiniciar();
    // Reiniciar stands on row 1, so five reads reach row 6, the last. A sixth would take the
    // closing line's text for a step number, and that is the error expected below.
    for (int k = 0; k < 5; ++k) r.LeerPaso();
    EXPECT_TRUE(r.FinDeArchivo());
    EXPECT_NE(errorDe([&] { r.LeerPaso(); }).find("no es un entero"), std::string::npos);
  }
}

TEST(ResultadoSim, ColumnasPasosYAgregados) {
  CarpetaTemporal tmp;
  TArchivoPrueba a;
  escribirArchivo(tmp / "r.xlt", a.texto());
  TResultadoSim r(tmp / "r.xlt");
  // A variable given by poste is asked for by its stem: P finds P_P1 and P_P2, in columns 2 and 3
  // counted from 0. A variable with a single column, such as on, gives a list of one.
  EXPECT_EQ(r.IndicesVariable("G", "P"), (TDAofNInt{2, 3}));
  EXPECT_EQ(r.IndicesVariable("G", "on"), (TDAofNInt{4}));
  // "-" finds the room's columns, owned by "-" or by "Sala", the first one.
  EXPECT_EQ(r.IndiceColumna("-", "CPDirecto"), 6);
  EXPECT_EQ(r.IndiceColumna("Sala", "CPDirecto"), 7);
  EXPECT_EQ(r.IndiceColumna("-", "-"), 0);
  EXPECT_EQ(r.IndiceColumna("g", "on"), -1);  // case counts
  // A failed lookup of a variable raises, while IndiceColumna above answers -1. A missing CFaux of
  // the room has a message of its own.
  EXPECT_NE(errorDe([&] { r.IndicesVariable("N", "P"); }).find("No encontré variable: P del actor: N"),
            std::string::npos);
  EXPECT_NE(errorDe([&] { r.IndicesVariable("-", "CFaux"); }).find("Costo Futuro Auxiliar."), std::string::npos);

  // Daily steps: a date within 0.0001 step of the next step's start
  // belongs to it.
  struct {
    // Dates before the start give step 1, and dates from the end on give NPasos + 1 = 4 however
    // late they are. Step 3 starts at day 2: 2 - 0.001 is outside the tolerance and stays in step
    // 2, 2 - 0.00005 is inside it and goes to step 3.
    double dias;
    int32_t paso;
  } const casos[] = {{-5, 1}, {0, 1}, {0.5, 1}, {1, 2}, {2 - 0.001, 2}, {2 - 0.00005, 3}, {2.99, 3}, {3, 4}, {40, 4}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dias);
    EXPECT_EQ(r.kPasoDeFecha(kDia0 + c.dias), c.paso);
  }
  EXPECT_DOUBLE_EQ(r.fechaDePaso(3), kDia0 + 2);

  r.LeerPaso();  // chronicle 1, step 1: P = 111, 112
  // The other cells used below are on = 1 and cmg = -0.5 in this row. The lists hold column
  // numbers, not values.
  const TDAofNInt P = {2, 3}, on = {4}, cmg = {5};
  EXPECT_DOUBLE_EQ(r.Suma(P), 223);
  EXPECT_DOUBLE_EQ(r.Promedio(P), 111.5);
  EXPECT_DOUBLE_EQ(r.Maximo(P), 112);
  // With no columns the starting value of the search comes back, so an empty selection gives a
  // huge negative number and no error.
  EXPECT_DOUBLE_EQ(r.Maximo({}), -1.7e308);
  // Both outputs start at 9 to show that the call sets them rather than adding to them.
  double pos = 9, neg = 9;
  r.SumaConSigno({2, 5}, pos, neg);
  EXPECT_DOUBLE_EQ(pos, 111);
  EXPECT_DOUBLE_EQ(neg, -0.5);
  // Each selection is summed and then weighted: 2 * (111 + 112) + 4 * (-0.5) = 444.
  EXPECT_DOUBLE_EQ(r.Combinar({P, cmg}, {2, 4}), 446 - 2);
  EXPECT_DOUBLE_EQ(r.Suma_m({P, cmg}), 222.5);
  // The mean runs over the three columns together: 222.5 / 3. A mean of the two selections' means
  // would be (111.5 - 0.5) / 2 = 55.5.
  EXPECT_DOUBLE_EQ(r.Promedio_m({P, cmg}), 222.5 / 3);
  // The largest single cell is 112; the expected value is 112 + (-0.5), the sum of the two
  // selections' maxima.
  EXPECT_DOUBLE_EQ(r.Maximo_m({P, cmg}), 111.5);
  // By poste: 10 h and 14 h; a one-column selection counts in both.
  EXPECT_DOUBLE_EQ(r.SumaProductoConDurpos(P), 111 * 10 + 112 * 14);
  EXPECT_DOUBLE_EQ(r.SumaProductoConDurpos(on), 24);
  // The second argument is the last poste counted, so 1 leaves 111 * 10 and drops the 14 hours of
  // poste 2.
  EXPECT_DOUBLE_EQ(r.SumaProductoConDurposHasta(P, 1), 1110);
  EXPECT_DOUBLE_EQ(r.PromedioPonderadoPorDurpos(P), (1110.0 + 1568) / 24);
  EXPECT_DOUBLE_EQ(r.SumaProductoConDurpos_m({P, on}), 2678 + 24);
  // The divisor is the step's 24 hours once, not once per selection.
  EXPECT_DOUBLE_EQ(r.PromedioPonderadoConDurpos_m({P, on}), 2702.0 / 24);
  // Set to 9 so that a call that failed to write the cut, or added to it, would show.
  double recorte = 9;
  // tope 111.5: poste 1 (111) under it, poste 2 (112) cut by 0.5 over 14 h.
  EXPECT_DOUBLE_EQ(r.SumaProductoConDurposTopeado(P, 111.5, recorte), 1110 + 111.5 * 14);
  EXPECT_DOUBLE_EQ(recorte, 7);
  // a = on (1), b = P: b over the cap in poste 2 only.
  EXPECT_DOUBLE_EQ(r.SumaDobleProductoConDurposTopeado(on, P, 111.5, false, false, recorte), 1110 + 111.5 * 14);
  EXPECT_DOUBLE_EQ(recorte, 0.5 * 14);
  // With the first flag set, poste 2 is dropped whole because its b is over the cap, and b is no
  // factor: 1 * 10 is kept and 1 * 14 is cut.
  EXPECT_DOUBLE_EQ(r.SumaDobleProductoConDurposTopeado(on, P, 111.5, true, false, recorte), 10);
  EXPECT_DOUBLE_EQ(recorte, 14);
  // With both flags set the dropping is the same but b multiplies: 1 * 111 * 10 is kept and 1 *
  // 112 * 14 = 1568 is cut, at the full 112 and not at the cap.
  EXPECT_DOUBLE_EQ(r.SumaDobleProductoConDurposTopeado(on, P, 111.5, true, true, recorte), 1110);
  EXPECT_DOUBLE_EQ(recorte, 112 * 14);
}

TEST(ResultadoSim, TopeadoDeUnaColumna) {
  // tope 10, a one-column value 15, postes of 5 and 19 hours: 240, cut 120.
  CarpetaTemporal tmp;
  std::string t = TArchivoPrueba().texto();
  const std::string de = "DurPos[h]:\t 1.0000000000000000E+001\t 1.4000000000000000E+001";
  // If the header's wording changes, find returns npos and replace throws, so the test can't run
  // on with the old hours.
  t.replace(t.find(de), de.size(), "DurPos[h]:\t5\t19");
  escribirArchivo(tmp / "r.xlt", t);
  TResultadoSim r(tmp / "r.xlt");
  r.LeerPaso();
  // The file can give this column just 1 or 0 from True and False, so the loaded row is
  // overwritten. It has to come after LeerPaso, which loads the row anew.
  r.fila[4] = 15;
  double recorte = 0;
  EXPECT_DOUBLE_EQ(r.SumaProductoConDurposTopeado({4}, 10, recorte), 240);
  EXPECT_DOUBLE_EQ(recorte, 120);
}

TEST(ResultadosMultiArchivo, DosArchivosComoUno) {
  CarpetaTemporal tmp;
  TArchivoPrueba a, b;
  // Chronicles 3 and 4, following on from the 1 and 2 of the first file, so that the set is
  // contiguous.
  b.primera = 3;
  // Listed in reverse on purpose: the set orders by chronicle.
  escribirArchivo(tmp / b.nombre(1), b.texto());
  escribirArchivo(tmp / a.nombre(0), a.texto());
  Strings consola;
  // The sink and the context are handed over by address and are declared before the reader, so
  // they outlive it.
  const TSumideroAdvertencias s{.consola = [&](const std::string& m) { consola.push_back(m); }};
  TContextoVorpex ctx;
  ctx.sumidero = &s;
  TResultadosSim_MultiARchivo r(tmp.ruta.string() + "/vorpex_7_base_d*.xlt", &ctx);
  EXPECT_EQ(r.archivos, (Strings{a.nombre(0), b.nombre(1)}));
  // Construction sends one console message per file, its bare name, in chronicle order.
  EXPECT_EQ(consola, r.archivos);
  EXPECT_EQ(r.NCronicas(), 4);
  EXPECT_EQ(r.carpeta, tmp.ruta.string() + "/");
  // Cleared so that the check after the reading sees just what the reading sends: the single "file
  // 1" when the second file, index 1, opens.
  consola.clear();
  const std::vector<TFilaLeida> v = leerTodo(r);
  ASSERT_EQ(v.size(), 12u);
  std::vector<int32_t> cronicas;
  for (const TFilaLeida& f : v) cronicas.push_back(f.cronica);
  EXPECT_EQ(cronicas, (std::vector<int32_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
  // Row 7 is the second of file two: chronicle 3, step 2, poste 2, so 300 + 20 + 2 = 322.
  EXPECT_DOUBLE_EQ(v[7].p2, TArchivoPrueba::valor(3, 2, 2));
  EXPECT_EQ(consola, Strings{"file 1"});
  EXPECT_TRUE(r.FinDeArchivo());
  // Past the end the last row stays.
  r.LeerPaso();
  EXPECT_DOUBLE_EQ(r.fila[2], TArchivoPrueba::valor(4, 3, 1));
  r.Reiniciar();
  // The reader was in the second file, so Reiniciar has to go back a file as well as a row.
  EXPECT_EQ(r.kArchivo, 0);
  EXPECT_EQ(r.kCronica, 1);
  EXPECT_DOUBLE_EQ(r.fila[2], TArchivoPrueba::valor(1, 1, 1));
}

TEST(ResultadosMultiArchivo, TotalesPorRangos) {
  struct {
    const char* caso;
    std::vector<std::pair<int32_t, int32_t>> rangos;  // first, count; written in this order
    // A gap between ranges turns the total negative: 1 to 50 and 61 to 100 hold 90 chronicles,
    // reported as -90.
    int32_t total;
    Strings orden;  // first chronicles, in the set's order
  } const casos[] = {
      {"tres en cualquier orden", {{101, 50}, {1, 50}, {51, 50}}, 150, {"1", "51", "101"}},
      {"un hueco", {{61, 40}, {1, 50}}, -90, {"1", "61"}},
      {"cruzando 99999", {{100000, 2}, {99998, 2}}, 4, {"99998", "100000"}},
      {"seis cifras antes que cinco como texto",
       {{100000, 1}, {99999, 1}, {100001, 1}},
       3,
       {"99999", "100000", "100001"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // A new folder per case; in a shared one the pattern would also pick up the files of earlier
    // cases.
    CarpetaTemporal tmp;
    for (const auto& [primera, n] : c.rangos) {
      TArchivoPrueba a;
      a.primera = primera;
      a.nCronicas = n;
      a.nPasos = 1;
      escribirArchivo(tmp / a.nombre(), a.texto());
    }
    TResultadosSim_MultiARchivo r(tmp.ruta.string() + "/vorpex_7_base_d*.xlt");
    EXPECT_EQ(r.NCronicas(), c.total);
    Strings orden;
    for (const auto& h : r.encabezados) orden.push_back(std::to_string(h->kCronicaIni));
    EXPECT_EQ(orden, c.orden);
    // The set stands at its first chronicle before a row is read, even when that file was written
    // last.
    EXPECT_EQ(r.kCronica, std::stoi(c.orden.front()));
  }
}

TEST(ResultadosMultiArchivo, ElNombreAntiguoDeUnSoloArchivo) {
  CarpetaTemporal tmp;
  TArchivoPrueba a;
  a.nCronicas = 20;
  escribirArchivo(tmp / "vorpex_7x20_base.xlt", a.texto());
  escribirArchivo(tmp / "vorpex_8x20_base.xlt", a.texto());  // another seed
  TResultadosSim_MultiARchivo r(tmp.ruta.string() + "/vorpex_7_base_d*.xlt");
  // Nothing matches the range pattern, so the reader falls back to the older form, seed x
  // chronicles, for seed 7 and leaves seed 8 alone.
  EXPECT_EQ(r.archivos, Strings{"vorpex_7x20_base.xlt"});
  EXPECT_EQ(r.NCronicas(), 20);
  r.LeerPaso();
  EXPECT_DOUBLE_EQ(r.fila[2], TArchivoPrueba::valor(1, 1, 1));

  // With 7x20 and 7x30 both present the older name no longer points to one file, and the reader
  // refuses rather than choosing.
  escribirArchivo(tmp / "vorpex_7x30_base.xlt", a.texto());
  EXPECT_NE(errorDe([&] {
              TResultadosSim_MultiARchivo(tmp.ruta.string() + "/vorpex_7_base_d*.xlt");
            }).find("Hay demasiados resultados de simulación"),
            std::string::npos);
  EXPECT_NE(errorDe([&] {
              TResultadosSim_MultiARchivo(tmp.ruta.string() + "/vorpex_9_base_d*.xlt");
            }).find("No se encontraron resultados de simulación para procesar"),
            std::string::npos);
  // The name has the older form but no number after the x, which gives a different error from
  // having no file at all.
  escribirArchivo(tmp / "vorpex_5xveinte_base.xlt", a.texto());
  EXPECT_NE(errorDe([&] {
              TResultadosSim_MultiARchivo(tmp.ruta.string() + "/vorpex_5_base_d*.xlt");
            }).find("No es posible encontrar resultados de simulación"),
            std::string::npos);
}

TEST(ResultadosMultiArchivo, ArchivosMalosSeNombranConSuLinea) {
  const std::string bueno = TArchivoPrueba().texto();
  // Changes the first occurrence in a copy of the good text. An absent text throws, since a case
  // would otherwise run on an undamaged file.
  auto cambiar = [&bueno](const std::string& de, const std::string& a) {
    std::string t = bueno;
    const size_t p = t.find(de);
    if (p == std::string::npos) throw std::runtime_error("no está: " + de);
    return t.replace(p, de.size(), a);
  };
  struct {
    const char* caso;
    std::string texto;
    // Lines count from 1: the header takes 1 to 11, the first block opens with the blank 12, has
    // its units on 15 and its rows on 18 to 20; the second block's rows are 27 to 29 and the
    // closing line is 30.
    int32_t linea;  // 0: fails with no line
    const char* mensaje;
  } const casos[] = {
      {"NPostes 0", cambiar("NPostes:\t2", "NPostes:\t0"), 6, "NPostes = 0"},
      {"NCronicas negativo", cambiar("NCronicas:\t2", "NCronicas:\t-1"), 4, "NCronicas = -1"},
      {"NPasos no entero", cambiar("NPasos:\t3", "NPasos:\ttres"), 5, "NPasos"},
      {"más postes que duraciones", cambiar("NPostes:\t2", "NPostes:\t2000000000"), 7, "duraciones de NPostes"},
      {"más actores que líneas", cambiar("NActores:\t2", "NActores:\t2000000000"), 30, "termina en su encabezado"},
      {"un poste de 0 horas", cambiar(" 1.4000000000000000E+001", "0"), 7, "DurPos"},
      {"un poste infinito", cambiar(" 1.4000000000000000E+001", "1e999"), 7, "DurPos"},
      {"fecha mala", cambiar("FechaIniSim:\t2021-01-01", "FechaIniSim:\t2021-13-01"), 3, "FechaIniSim"},
      {"encabezado cortado", bueno.substr(0, bueno.find("NActores")), 7, "termina en su encabezado"},
      {"fila de unidades corta", cambiar("-\t-\tMW\tMW\t[u]\tUSD/MWh\t[USD]\t[USD]", "-\t-\tMW"), 15,
       "la fila de unidades tiene 3 celdas"},
      {"fila corta", cambiar("\tFalse\t-1.00000000000E+00\t 1.0000000000000000E+000\t2021-01-03\n", "\tFalse\n"), 19,
       "la fila tiene 5 celdas"},
      {"celda no numérica", cambiar("\t1.12000000000E+02\t", "\tabc\t"), 18, "(P_P2) \"abc\" no es un número"},
      {"truncado sin cierre", bueno.substr(0, bueno.find("Fin simulación:")), 29, "sin su línea de cierre"},
      {"truncado en una fila", bueno.substr(0, bueno.find("Fin simulación:") - 8), 29, "sin su línea de cierre"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    CarpetaTemporal tmp;
    const std::string ruta = tmp / "vorpex_7_base_d00001a00002h0.xlt";
    escribirArchivo(ruta, c.texto);
    std::string m;
    int32_t linea = -1;
    try {
      TResultadosSim_MultiARchivo r(tmp.ruta.string() + "/vorpex_7_base_d*.xlt");
      // Two chronicles of three steps make six reads, enough to reach a missing closing line.
      // Cutting 8 characters leaves the last cell as 202, which still looks like a number, so the
      // absent closing line is what gives that file away.
      for (int k = 0; k < 6; ++k) r.LeerPaso();
      m = "sin error";
    } catch (const EErrorDeLectura& e) {
      m = e.what();
      linea = e.linea();
      EXPECT_EQ(e.archivo(), ruta);
    }
    EXPECT_NE(m.find(c.mensaje), std::string::npos) << m;
    // Path and line must be in the text and also in the exception's own archivo and linea, which
    // callers can read without parsing the message.
    EXPECT_NE(m.find("(archivo: " + ruta + ", línea: " + std::to_string(c.linea) + ")"), std::string::npos) << m;
    EXPECT_EQ(linea, c.linea);
  }
  CarpetaTemporal tmp;
  // The pattern accepts this name, but X is no chronicle number, so it fails when the files are
  // put in order.
  escribirArchivo(tmp / "vorpex_7_base_dXa00002h0.xlt", bueno);
  EXPECT_NE(errorDe([&] {
              TResultadosSim_MultiARchivo(tmp.ruta.string() + "/vorpex_7_base_d*.xlt");
            }).find("SortByCronica Lista de Archivos Formato no reconocible(vorpex_7_base_dXa00002h0.xlt)"),
            std::string::npos);
  EXPECT_NE(errorDe([&] {
              TResultadosSim_MultiARchivo(tmp.ruta.string() + "/nada_*.xlt");
            }).find("ningún archivo responde al patrón"),
            std::string::npos);
  EXPECT_NE(errorDe([&] {
              TResultadoSim(tmp / "falta.xlt");
            }).find("TResultadoSim.Create: error, no se encuentra el archivo " + (tmp / "falta.xlt")),
            std::string::npos);
}

TEST(ResultadoSim, RangosDeNombres) {
  struct {
    const char* nombre;
    bool ok;
    int32_t primera, ultima;
  } const casos[] = {
      {"vorpex_7_base_d00001a00050h0.xlt", true, 1, 50},    {"vorpex_7_base_d99999a100001h3.xlt", true, 99999, 100001},
      {"vorpex_7_a_d_x_d00051a00100h1.xlt", true, 51, 100},  // the last "_d"
      {"vorpex_7_base_da00050h0.xlt", false, 0, 0},         {"vorpex_7_base_d00001a-3h0.xlt", false, 0, 0},
      {"vorpex_7_base_d00001b00050h0.xlt", false, 0, 0},    {"vorpex_7_base.xlt", false, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    int32_t p = 0, u = 0;
    EXPECT_EQ(rangoDeCronicas(c.nombre, p, u), c.ok);
    // The two outputs are compared just for accepted names; for a refused one the test asks
    // nothing of them.
    if (c.ok) {
      EXPECT_EQ(std::make_pair(p, u), std::make_pair(c.primera, c.ultima));
    }
  }
}
