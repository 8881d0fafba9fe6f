/*
 * Tests lists of dated parameter cards: how a periodic card is expanded into dated copies over a
 * run, how the card in force at a date is found and bound to the owner's variables, and how cards
 * travel through text. The expansion tests build a run horizon and a one-card list, expand it and
 * compare the dates of the copies. The lookup tests prepare a list with pointers to local
 * variables and then move it through dates. The text tests write to memory and read back, or start
 * from literal text in older layouts. Each test registers the card classes first, since reading
 * text creates objects from class names.
 */
#include "model/fichaslpd.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/actualizadorfichas.h"
#include "model/archivotexto.h"
#include "model/cosaconnombre.h"
#include "model/globs.h"
#include "tests/model/fichasdeprueba.h"

namespace zelbar {
namespace {

using prueba::F;
using prueba::TFichaPrueba;
// Each test calls this, so tests can run alone or in any order. The static inside the shared
// helper makes repeated calls do nothing.
void registrar() { prueba::registrarClasesDeFichas(); }

// A bare named object that serves as list owner, and also as a thing of the wrong class when the
// list must refuse it.
class TDueno : public TCosaConNombre {
 public:
  using TCosaConNombre::TCosaConNombre;
};

// Takes the hours and the type first, whereas the constructor wants on, off, hours, offset, type.
// All of these are numbers that convert into each other silently, so a swapped argument would
// still compile. Both horizon dates of the periodicity stay at zero.
std::unique_ptr<TPeriodicidad> periodica(NReal horas, int32_t tipo, int32_t on, int32_t off, NReal offset = 0.0) {
  return std::make_unique<TPeriodicidad>(TFecha(0.0), TFecha(0.0), on, off, horas, offset, tipo);
}

// Passes the same start and end for the simulation and for the optimisation, so the expanded
// horizon does not depend on the state of the run.
std::unique_ptr<TGlobs> globsConHorizonte(const TFecha& ini, const TFecha& fin) {
  return std::make_unique<TGlobs>("globs", 0, ini, fin, ini, ini, fin, TDAofNReal{24.0});
}

// Dates of the copies, in list order.
std::vector<std::string> copias(const TFichasLPD& l) {
  // Filters on expandida, so the template never shows up here, even when a copy has the same date.
  std::vector<std::string> r;
  for (int32_t i = 0; i < l.Count(); ++i)
    if (l.getItem(i)->expandida) r.push_back(l.getItem(i)->fecha.AsStrYMD());
  return r;
}

// One row of the expansion table: the card's period and its on/off cycles, its date, the run's
// limits, and the dates the copies must have.
struct CasoExpansion {
  const char* nombre;
  NReal horas;
  int32_t tipo, on, off;
  TFecha fecha, ini, fin;
  std::vector<std::string> esperadas;
};

TEST(FichasLPD, ExpansionPeriodica) {
  registrar();
  std::vector<std::string> diarias;
  // With five cycles on and two off counted from March 1, k = 0..4 gives days 1 to 5, k = 5 and 6
  // are skipped, and k = 7 starts again on day 8.
  for (int d : {1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19}) diarias.push_back(F(2021, 3, d).AsStrYMD());
  // Which k are kept depends on the fixed length in hours, but the date moves by calendar units.
  // In the first row the window is 2020-01-01 12:00 to 2023-12-31 12:00: k = 0 falls twelve hours
  // early, while k = 4 lies 1460 days on, at 2023-12-31, and is dated 2024-01-01. In the monthly
  // row day 31 is cut to the end of shorter months without drifting, so March returns to 31 after
  // February 28.
  const CasoExpansion casos[] = {
      {"anual",
       8760,
       TP_ANIO,
       1,
       0,
       F(2020, 1, 1),
       F(2021, 1, 1),
       F(2022, 12, 31),
       {"2021-01-01", "2022-01-01", "2023-01-01", "2024-01-01"}},
      {"anual un año sí y otro no",
       8760,
       TP_ANIO,
       1,
       1,
       F(2020, 1, 1),
       F(2021, 1, 1),
       F(2022, 12, 31),
       {"2022-01-01", "2024-01-01"}},
      {"diaria 5 de 7", 24, TP_DIA, 5, 2, F(2021, 3, 1), F(2021, 3, 1), F(2021, 3, 20), diarias},
      {"mensual desde fin de mes",
       730,
       TP_MES,
       1,
       0,
       F(2021, 1, 31),
       F(2021, 1, 1),
       F(2021, 6, 30),
       {"2020-11-30", "2020-12-31", "2021-01-31", "2021-02-28", "2021-03-31", "2021-04-30", "2021-05-31",
        "2021-06-30"}},
      {"sin ciclos encendidos", 8760, TP_ANIO, 0, 1, F(2020, 1, 1), F(2021, 1, 1), F(2022, 12, 31), {}},
  };
  // The owner is declared before the list, which keeps a plain pointer to it, so it is destroyed
  // after the list.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto g = globsConHorizonte(c.ini, c.fin);
    TDueno dueno(0, "d");
    TFichasLPD l(0, "lpd", &dueno, "TFichaPrueba");
    // The value 7.5 is not the default, so finding it in a copy proves that the derived class's
    // own field was cloned too.
    l.Add(std::make_unique<TFichaPrueba>(0, c.fecha, periodica(c.horas, c.tipo, c.on, c.off), 7.5));
    l.expandirFichas(nullptr, g.get());
    EXPECT_EQ(copias(l), c.esperadas);
    int32_t plantillas = 0;
    for (int32_t i = 0; i < l.Count(); ++i) {
      const TFichaLPD* f = l.getItem(i);
      // Copies take part in the schedule and carry no periodicity, so they cannot be expanded
      // again. The template is the reverse: it keeps its periodicity and stays out of the
      // schedule.
      if (f->expandida) {
        EXPECT_TRUE(f->participaEnActualizador);
        EXPECT_EQ(f->periodicidad, nullptr);
        EXPECT_DOUBLE_EQ(static_cast<const TFichaPrueba*>(f)->valor, 7.5);  // cloned fields
      } else {
        ++plantillas;
        EXPECT_FALSE(f->participaEnActualizador);
        EXPECT_NE(f->periodicidad, nullptr);
      }
      // Equal dates are allowed because the template stays in the list beside its own k = 0 copy;
      // in the daily row both are dated 2021-03-01.
      if (i > 0) {
        EXPECT_LE(l.getItem(i - 1)->fecha.comparar(f->fecha), 0);
      }
    }
    EXPECT_EQ(plantillas, 1);

    // A second expansion drops the first one's copies.
    const auto antes = copias(l);
    l.expandirFichas(nullptr, g.get());
    EXPECT_EQ(copias(l), antes);
    // The extra one is the template. For the daily row that is 15 + 1 = 16 cards; if the old
    // copies stayed, there would be 31.
    EXPECT_EQ(l.Count(), static_cast<int32_t>(antes.size()) + 1);
  }
}

TEST(FichasLPD, DesplazamientoDeCiclos) {
  registrar();
  // A weekly card shifted by 1.5 periods: one whole week plus half a week.
  TFichaPrueba f(0, F(2021, 1, 4), periodica(168, TP_SEMANA, 1, 0, 1.5));
  // Two cycles give 14 days and the offset gives 1.5 * 7 = 10.5, so the card moves 24.5 days, to
  // 2021-01-28 12:00.
  f.desplazarCiclos(2);
  EXPECT_DOUBLE_EQ(f.fecha.dt, F(2021, 1, 4).dt + 14 + 7 + 3.5);
}

TEST(FichasLPD, HorizonteDeLaCorridaPorEstado) {
  registrar();
  // Optimisation 2021-2024, simulation 2022-2023: the copies cover the run
  // that the state asks for.
  TGlobs g("globs", 0, F(2022, 1, 1), F(2023, 1, 1), F(2022, 1, 1), F(2021, 1, 1), F(2024, 1, 1), {24.0});
  TDueno dueno(0, "d");
  TFichasLPD l(0, "lpd", &dueno, "TFichaPrueba");
  // Dated long before either run, so the first copy's date comes from the horizon and not from the
  // card's own start.
  l.Add(std::make_unique<TFichaPrueba>(0, F(2000, 1, 1), periodica(8760, TP_ANIO, 1, 0)));
  // The last copy falls a year after the run's end because the window reaches about one period
  // beyond it: an end of 2024-01-01 gives 2025-01-01, and 2023-01-01 gives 2024-01-01.
  const struct {
    TEstadoSala estado;
    const char *primera, *ultima;
  } casos[] = {{CES_SIN_PREPARAR, "2021-01-01", "2025-01-01"},
               {CES_OPTIMIZANDO, "2021-01-01", "2025-01-01"},
               {CES_SIMULANDO, "2022-01-01", "2024-01-01"}};
  for (const auto& c : casos) {
    // The same list is expanded again for each state, so the simulation row also needs the wider
    // set of optimisation copies to be dropped first.
    g.estado = c.estado;
    l.expandirFichas(nullptr, &g);
    const auto v = copias(l);
    // Stops the test here, because front and back on an empty vector are undefined.
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.front(), c.primera) << estadoSalaToString(c.estado);
    EXPECT_EQ(v.back(), c.ultima) << estadoSalaToString(c.estado);
  }
}

TEST(FichasLPD, ErroresDeExpansion) {
  registrar();
  auto g = globsConHorizonte(F(2021, 1, 1), F(2021, 12, 31));
  TDueno dueno(0, "d");
  // Builds a new one-card list for each case, so no error can leave a half-expanded list to the
  // next one.
  auto lista = [&](std::unique_ptr<TPeriodicidad> p) {
    auto l = std::make_unique<TFichasLPD>(0, "lpd", &dueno, "TFichaPrueba");
    l->Add(std::make_unique<TFichaPrueba>(0, F(2021, 1, 1), std::move(p)));
    return l;
  };
  // Returns an empty string when nothing is thrown. As the expected texts are not empty, an
  // expansion that wrongly succeeds fails the comparison.
  auto mensaje = [&](TFichasLPD& l, const TGlobs* gl) -> std::string {
    try {
      l.expandirFichas(nullptr, gl);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  };
  // The null horizon is refused even though the only card has no periodicity and nothing would be
  // expanded.
  EXPECT_EQ(mensaje(*lista(nullptr), nullptr), "Llamó expandirFichas(globs = nil )");
  EXPECT_EQ(mensaje(*lista(periodica(0, TP_ANIO, 1, 0)), g.get()),
            "TFichaLPD.expandirseEn .. durPeriodoEnHoras = 0. No puede especifiar fichas periódicas con período CERO");
  EXPECT_NE(mensaje(*lista(periodica(24, TP_DIA, 0, 0)), g.get()).find("ciclosOn = 0, ciclosOff = 0"),
            std::string::npos);
  EXPECT_EQ(mensaje(*lista(periodica(24, 7, 1, 0)), g.get()),
            "TPeriodicidad.duracionEnUnidadesCiclos: tipo de periodicidad desconocido 7");
  // A period of a second over a year would clone some 31 million cards.
  EXPECT_NE(mensaje(*lista(periodica(1.0 / 3600, TP_DIA, 1, 0)), g.get()).find("copias en el horizonte"),
            std::string::npos);
  // Comes last because it changes the horizon object that the earlier cases share. The plain card
  // shows that the state alone is enough for the refusal.
  g->estado = CES_OPTIMIZACION_TERMINADA;
  EXPECT_EQ(mensaje(*lista(nullptr), g.get()), "TFichasLPD.expandirFichas en estado:2");
}

// However a thing comes in, the list holds cards only: its accessors cast
// without checking.
TEST(FichasLPD, SoloAdmiteFichasPorCualquierCamino) {
  registrar();
  TDueno dueno(0, "d");
  TFichasLPD l(0, "lpd", &dueno, "TFichaPrueba");
  l.Add(std::make_unique<TFichaPrueba>(0, F(2021, 1, 1)));
  const struct {
    const char* mensaje;
    std::function<void()> meter;
  } casos[] = {
      {"TFichasLPD.Add: la lista lpd solo admite fichas (llegó TDueno)",
       [&] { l.Add(std::make_unique<TDueno>(0, "x")); }},
      {"TFichasLPD.Add: la lista lpd solo admite fichas (llegó NIL)", [&] { l.Add(nullptr); }},
      {"TFichasLPD.Insert: la lista lpd solo admite fichas (llegó TPeriodicidad)",
       [&] { l.Insert(0, std::make_unique<TPeriodicidad>()); }},
      {"TFichasLPD.Insert: la lista lpd solo admite fichas (llegó NIL)", [&] { l.Insert(1, nullptr); }},
  };
  // After each refusal the list must still hold just its original card, so the check has to happen
  // before the list changes. ADD_FAILURE is reached only when the call did not throw.
  for (const auto& c : casos) {
    try {
      c.meter();
      ADD_FAILURE() << c.mensaje;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.mensaje);
    }
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.getItem(0)->fecha.AsStrYMD(), "2021-01-01");
  }
  l.Insert(0, std::make_unique<TFichaPrueba>(0, F(2020, 1, 1)));
  EXPECT_EQ(l.getItem(0)->fecha.AsStrYMD(), "2020-01-01");

  // Nor from a file: a list block holding something else fails to read.
  TListaDeCosas otra(0, "lpd");
  otra.Add(std::make_unique<TPeriodicidad>());
  auto w = TArchiTexto::CreateForWriteEnMemoria();
  w->WriteCosa("lpd", &otra);
  std::string texto = w->textoEscrito();
  // Turns the generic list's text into that of a card list. The 14 characters include the closing
  // bracket, so opening and closing tags both match, and the loop ends because the new name does
  // not contain the old one.
  for (size_t p; (p = texto.find("TListaDeCosas>")) != std::string::npos;) texto.replace(p, 14, "TFichasLPD>");
  std::vector<std::string> avisos;
  // The global hook captures a local vector by reference, so it has to be cleared before the test
  // returns.
  procAdvertencia = [&](const std::string& m) { avisos.push_back(m); };
  auto r = TArchiTexto::CreateForReadDesdeTexto(0, nullptr, texto, "lpd.txt");
  std::unique_ptr<TFichasLPD> leida;
  testing::internal::CaptureStdout();
  EXPECT_THROW(r->ReadCosa("lpd", leida), std::runtime_error);
  // The reader is destroyed while standard output is still captured, so anything it prints on the
  // way out is swallowed as well.
  r.reset();
  testing::internal::GetCapturedStdout();
  procAdvertencia = nullptr;
  EXPECT_EQ(leida, nullptr);
  ASSERT_FALSE(avisos.empty());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test; the warning may go on after the expected text.
  EXPECT_EQ(avisos[0].rfind("TFichasLPD.Add: la lista solo admite fichas (llegó TPeriodicidad)", 0), 0u) << avisos[0];
}

// Plain cards on the given dates, in order.
void cargar(TFichasLPD& l, const std::vector<TFecha>& fechas) {
  for (const TFecha& f : fechas) l.Add(std::make_unique<TFichaPrueba>(0, f, nullptr));
}

TEST(FichasLPD, BuscarFichas) {
  registrar();
  TDueno dueno(0, "d");
  TFichasLPD l(0, "lpd", &dueno, "TFichaPrueba");
  const TFecha d1 = F(2021, 1, 1), d2 = F(2021, 2, 1), d3 = F(2021, 3, 1);
  cargar(l, {d1, d2, d3});
  // The result tells where t falls: -1 before the first card, 0 between two cards, 1 after the
  // last. At both ends the two indexes name the same card, so a caller must look at the result
  // before treating them as current and next. A card dated exactly t goes to either side depending
  // on where the search starts.
  const struct {
    double t;
    int32_t kInicio;
    int r, kActual, kSiguiente;
  } casos[] = {
      {d2.dt, 0, 0, 0, 1},                                  // walking forward, a card dated t is the next one
      {d2.dt, 2, 0, 1, 2},                                  // walking back, it becomes current
      {d2.dt + 0.5, 0, 0, 1, 2}, {d1.dt - 1, 0, -1, 0, 0},  // before every card
      {d1.dt - 1, 2, -1, 0, 0},  {d3.dt + 1, 0, 1, 2, 2},   // after the last
      {d3.dt + 1, 7, 1, 2, 2},                              // a start outside the list counts as 0
      {d1.dt, -1, 0, 0, 1},
  };
  for (const auto& c : casos) {
    // Values that are no valid index, so the checks below also prove that both outputs are written
    // in every case.
    int32_t kA = -5, kS = -5;
    TFichaLPD *fA = nullptr, *fS = nullptr;
    const int r = l.buscarFichas(kA, kS, fA, fS, c.kInicio, c.t);
    SCOPED_TRACE(std::to_string(c.t) + " desde " + std::to_string(c.kInicio));
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(kA, c.kActual);
    EXPECT_EQ(kS, c.kSiguiente);
    EXPECT_EQ(fA, l.getItem(c.kActual));
    EXPECT_EQ(fS, l.getItem(c.kSiguiente));
  }
}

TEST(FichasLPD, FijarFichaActivaYSiguiente) {
  registrar();
  TDueno dueno(0, "d");
  TActualizadorFichasLPD act(0);
  TFichasLPD l(0, "lpd", &dueno, "TFichaPrueba");
  cargar(l, {F(2021, 1, 1), F(2021, 2, 1)});
  TFichaPrueba *activa = nullptr, *siguiente = nullptr;
  int cambios = 0, callbacks = 0;
  // The list writes through these bindings into the test's typed pointers, so the checks below
  // read the pointers directly after each move. The two hooks are counted separately because they
  // are set in different ways.
  l.PrepararConProcCambio(&dueno, act, TFichasLPD::vincular(activa), TFichasLPD::vincular(siguiente),
                          [&](TCosaConNombre& o) {
                            EXPECT_EQ(&o, &dueno);
                            ++cambios;
                          });
  l.callbackCambioFicha = [&] { ++callbacks; };
  // Three dates cover the three positions: before the first card there is no active one, between
  // cards both are set, and after the last there is no next one.
  l.fijarFichaActivaEnFecha(F(2020, 6, 1));
  EXPECT_EQ(activa, nullptr);
  EXPECT_EQ(siguiente, l.getItem(0));
  l.fijarFichaActivaEnFecha(F(2021, 1, 15));
  EXPECT_EQ(activa, l.getItem(0));
  EXPECT_EQ(siguiente, l.getItem(1));
  l.fijarFichaActivaEnFecha(F(2021, 3, 1));
  EXPECT_EQ(activa, l.getItem(1));
  EXPECT_EQ(siguiente, nullptr);
  l.activarFicha(0);
  EXPECT_EQ(activa, l.getItem(0));
  EXPECT_EQ(siguiente, l.getItem(1));
  // Three moves by date and one by index, each of which changed the active card, ran each hook
  // once.
  EXPECT_EQ(cambios, 4);
  EXPECT_EQ(callbacks, 4);

  // Without a next-card variable the first card stands in before it starts.
  TFichasLPD l2(0, "lpd", &dueno, "TFichaPrueba");
  cargar(l2, {F(2021, 1, 1)});
  TFichaPrueba* sola = nullptr;
  l2.Preparar(&dueno, act, TFichasLPD::vincular(sola));
  l2.fijarFichaActivaEnFecha(F(2020, 6, 1));
  EXPECT_EQ(sola, l2.getItem(0));
}

TEST(FichasLPD, ChequeoDeFechas) {
  registrar();
  TDueno dueno(0, "central");
  TActualizadorFichasLPD act(0);
  const TFecha ini = F(2021, 1, 1), fin = F(2021, 12, 31);
  // An empty string means that the check passed; the inner expectation also demands a true result,
  // so a quiet false is not taken for success.
  auto error = [&](TFichasLPD& l) -> std::string {
    try {
      EXPECT_TRUE(l.chequeoFechas(ini, fin));
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  };
  TFichaPrueba *a = nullptr, *s = nullptr;
  {
    // This list is empty as well, so the message shows that the missing owner is reported before
    // the missing cards.
    TFichasLPD l(0, "lpd", nullptr, "TFichaPrueba");
    EXPECT_EQ(error(l), "Error!! Propietario=NIL en TFichasLPD.chequeoFechas ");
  }
  {
    TFichasLPD l(0, "lpd", &dueno, "TFichaPrueba");
    EXPECT_EQ(error(l), "El actor " + dueno.ClaseNombre() + " no tiene fichas.");
    cargar(l, {ini});
    // The list now has a card, but Preparar was not called, so no variable is bound for the
    // initial card.
    EXPECT_EQ(error(l), "La ficha inicial es vacia en el actor central");
  }
  // The first card may start within the same minute as the run.
  const struct {
    // Thirty seconds after the start still counts as the same minute and passes; 00:01:01 is past
    // it and fails.
    TFecha primera;
    bool pasa;
  } inicios[] = {{F(2021, 1, 1, 0, 0, 30), true}, {F(2021, 1, 1, 0, 1, 1), false}};
  for (const auto& c : inicios) {
    TFichasLPD l(0, "lpd", &dueno, "TFichaPrueba");
    cargar(l, {c.primera});
    l.Preparar(&dueno, act, TFichasLPD::vincular(a));
    EXPECT_EQ(error(l), c.pasa ? "" : "No hay una ficha con fecha anterior a la fecha de inicio en el actor central");
  }
  {
    TFichasLPD l(0, "lpd", &dueno, "TFichaPrueba");
    cargar(l, {ini, F(2021, 6, 1)});
    l.Preparar(&dueno, act, TFichasLPD::vincular(a));
    EXPECT_EQ(error(l), "");  // without a next card the end is not checked
    // Preparing the same list again adds the next-card variable, and with it the check at the end:
    // the last card, 2021-06-01, comes before 2021-12-31.
    l.Preparar(&dueno, act, TFichasLPD::vincular(a), TFichasLPD::vincular(s));
    EXPECT_EQ(error(l), "No hay una ficha con fecha posterior a la fecha de fin en el actor central");
  }
}

TEST(FichasLPD, OrdenPorFechaYCapaEsEstable) {
  registrar();
  TDueno dueno(0, "d");
  TFichasLPD l(0, "lpd", &dueno, "TFichaPrueba");
  // Same minute (seconds apart) orders by layer; equal keys keep list order.
  const TFecha t = F(2021, 5, 1, 10, 0, 0);
  // The id travels in the card's value field, so the sorted order can be read back from the list.
  const struct {
    double dt;
    int32_t capa;
    NReal id;
  } fichas[] = {{t.dt + 20.0 / 86400, 1, 1}, {t.dt, 0, 2}, {t.dt - 1, 5, 3}, {t.dt, 1, 4}, {t.dt + 10.0 / 86400, 0, 5}};
  for (const auto& f : fichas) l.Add(std::make_unique<TFichaPrueba>(f.capa, TFecha(f.dt), nullptr, f.id));
  l.ordenar();
  std::vector<NReal> orden;
  for (int32_t i = 0; i < l.Count(); ++i) orden.push_back(static_cast<TFichaPrueba*>(l.getItem(i))->valor);
  // Card 3 is a day earlier and goes first despite its layer 5, so the date outranks the layer.
  // Then come 2 and 5 from layer 0, and 1 and 4 from layer 1. Card 1 stays ahead of 4 although it
  // is 20 seconds later, since within the minute only list order counts.
  EXPECT_EQ(orden, (std::vector<NReal>{3, 2, 5, 1, 4}));
}

TEST(FichasLPD, EscribirQuitaLasCopiasYReleeLasPlantillas) {
  registrar();
  auto g = globsConHorizonte(F(2021, 1, 1), F(2021, 12, 31));
  TDueno dueno(0, "d");
  TFichasLPD l(0, "lpd", &dueno, "TFichaPrueba");
  l.Add(std::make_unique<TFichaPrueba>(0, F(2020, 1, 1), nullptr, 1.0));
  l.Add(std::make_unique<TFichaPrueba>(2, F(2020, 7, 1), periodica(8760, TP_ANIO, 1, 0), 2.0));
  l.expandirFichas(nullptr, g.get());
  // Makes sure that there are copies to leave out; without them the checks on the text would prove
  // nothing.
  ASSERT_GT(l.Count(), 2);

  std::vector<TFichaLPD*> antes;
  for (int32_t i = 0; i < l.Count(); ++i) antes.push_back(l.getItem(i));
  auto w = TArchiTexto::CreateForWriteEnMemoria();
  w->WriteCosa("lpd", &l);
  const std::string texto = w->textoEscrito();
  EXPECT_EQ(texto.find("expandida= 1"), std::string::npos);
  // The written count must be that of the templates, not of the list in memory, or it would
  // disagree with the cards that follow it.
  EXPECT_NE(texto.find("n= 2;"), std::string::npos);
  // The list itself keeps its copies in place (a schedule may point at them).
  ASSERT_EQ(l.Count(), static_cast<int32_t>(antes.size()));
  // Compares addresses, not contents: removing the copies and rebuilding equal ones would leave
  // outside pointers dangling.
  for (int32_t i = 0; i < l.Count(); ++i) EXPECT_EQ(l.getItem(i), antes[static_cast<size_t>(i)]);

  TCatalogoReferencias cat;
  auto r = TArchiTexto::CreateForReadDesdeTexto(0, &cat, texto, "lpd.txt");
  std::unique_ptr<TFichasLPD> leida;
  r->ReadCosa("lpd", leida);
  ASSERT_NE(leida, nullptr);
  ASSERT_EQ(leida->Count(), 2);
  const TFichaLPD* p = leida->getItem(1);
  EXPECT_FALSE(p->expandida);
  ASSERT_NE(p->periodicidad, nullptr);
  EXPECT_EQ(p->capa, 2);
  EXPECT_EQ(p->periodicidad->ciclosOn, 1);
  EXPECT_DOUBLE_EQ(p->periodicidad->durPeriodoEnHoras, 8760);
  EXPECT_EQ(p->fecha.AsStrYMD(), "2020-07-01");
}

TEST(FichasLPD, PeriodicidadDeArchivosAntiguos) {
  registrar();
  // Before the nested periodicity the card carried the keys itself.
  const std::string texto =
      "VERSION=140\n"
      "f= <+TFichaPrueba>\n"
      "  capa= 0;\n"
      "  fecha= 2020-01-01;\n"
      "  expandida= F;\n"
      "  esPeriodica= T;\n"
      "  iniHorizonte= 2021-01-01;\n"
      "  finHorizonte= 0;\n"
      "  offset= 0.5;\n"
      "  ciclosOn= 3;\n"
      "  ciclosOff= 1;\n"
      "  durPeriodoEnHoras= 24;\n"
      "  tipo= 3;\n"
      "  valor= 4;\n"
      "<-TFichaPrueba>;\n"
      "g= <+TFichaPrueba>\n"
      "  capa= 0;\n"
      "  fecha= 2020-01-01;\n"
      "  expandida= F;\n"
      "  esPeriodica= F;\n"
      "<-TFichaPrueba>;\n";
  TCatalogoReferencias cat;
  auto r = TArchiTexto::CreateForReadDesdeTexto(0, &cat, texto, "viejo.txt");
  std::unique_ptr<TFichaPrueba> f, g;
  r->ReadCosa("f", f);
  r->ReadCosa("g", g);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->periodicidad, nullptr);
  EXPECT_EQ(f->periodicidad->iniHorizonte.AsStrYMD(), "2021-01-01");
  EXPECT_EQ(f->periodicidad->finHorizonte.dt, 0.0);
  // The card's old offset key ends up in the periodicity's ciclosOffset; the other keys keep their
  // names.
  EXPECT_DOUBLE_EQ(f->periodicidad->ciclosOffset, 0.5);
  EXPECT_EQ(f->periodicidad->ciclosOn, 3);
  EXPECT_EQ(f->periodicidad->ciclosOff, 1);
  EXPECT_EQ(f->periodicidad->tipo, TP_DIA);
  EXPECT_DOUBLE_EQ(f->valor, 4.0);
  ASSERT_NE(g, nullptr);
  // With esPeriodica false no periodicity object is created at all, so code can tell a plain card
  // by the null pointer.
  EXPECT_EQ(g->periodicidad, nullptr);
}

// Every field of a periodicity, each away from its default.
void esperarMismaPeriodicidad(const TPeriodicidad& p, const TPeriodicidad& q) {
  EXPECT_DOUBLE_EQ(q.iniHorizonte.dt, p.iniHorizonte.dt);
  EXPECT_DOUBLE_EQ(q.finHorizonte.dt, p.finHorizonte.dt);
  EXPECT_DOUBLE_EQ(q.ciclosOffset, p.ciclosOffset);
  EXPECT_EQ(q.ciclosOn, p.ciclosOn);
  EXPECT_EQ(q.ciclosOff, p.ciclosOff);
  EXPECT_DOUBLE_EQ(q.durPeriodoEnHoras, p.durPeriodoEnHoras);
  EXPECT_EQ(q.tipo, p.tipo);
}

// The last version with the card's own periodicity keys and the first that
// nests the periodicity read the same card.
TEST(FichasLPD, PeriodicidadEnLaUltimaVersionConClavesYLaPrimeraAnidada) {
  registrar();
  const std::string cabeza = "f= <+TFichaPrueba>\n  capa= 0;\n  fecha= 2020-01-01;\n  expandida= F;\n";
  const std::string claves =
      "  esPeriodica= T;\n  iniHorizonte= 2021-01-01;\n  finHorizonte= 0;\n  offset= 0.5;\n  ciclosOn= 3;\n"
      "  ciclosOff= 1;\n  durPeriodoEnHoras= 24;\n  tipo= 3;\n";
  const std::string anidada =
      "  periodicidad= <+TPeriodicidad>\n    capa= 0;\n    iniHorizonte= 2021-01-01;\n    finHorizonte= 0;\n"
      "    ciclosOffset= 0.5;\n    ciclosOn= 3;\n    ciclosOff= 1;\n    durPeriodoEnHoras= 24;\n    tipo= 3;\n"
      "  <-TPeriodicidad>;\n";
  const std::string cola = "  valor= 4;\n<-TFichaPrueba>;\n";
  const TPeriodicidad esperada(F(2021, 1, 1), TFecha(0.0), 3, 1, 24.0, 0.5, TP_DIA);
  // Version 146 is paired with the flat keys and 147 with the nested block, so moving the limit by
  // one in either direction makes a row fail. All rows must give the same periodicity.
  const std::pair<int, std::string> casos[] = {{146, claves}, {147, anidada}, {148, anidada}};
  for (const auto& [version, periodicidad] : casos) {
    SCOPED_TRACE(version);
    TCatalogoReferencias cat;
    auto r = TArchiTexto::CreateForReadDesdeTexto(
        0, &cat, "VERSION=" + std::to_string(version) + "\n" + cabeza + periodicidad + cola, "f.txt");
    std::unique_ptr<TFichaPrueba> f;
    r->ReadCosa("f", f);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->periodicidad, nullptr);
    esperarMismaPeriodicidad(esperada, *f->periodicidad);
    EXPECT_DOUBLE_EQ(f->valor, 4.0);
  }
}

TEST(FichasLPD, LaPeriodicidadSobreviveEscrituraYClonado) {
  registrar();
  // A function rather than one object, because the card takes ownership of its periodicity and a
  // second equal one is needed for comparison.
  auto nueva = [] {
    return std::make_unique<TPeriodicidad>(F(2021, 2, 3, 4, 5), F(2023, 6, 7, 8, 9), 3, 2, 730, 0.25, TP_MES);
  };
  const auto esperada = nueva();
  const TPeriodicidad& p = *esperada;
  TFichaPrueba f(1, F(2021, 1, 31, 6), nueva(), 9.0);

  auto w = TArchiTexto::CreateForWriteEnMemoria();
  w->WriteCosa("f", &f);
  TCatalogoReferencias cat;
  auto r = TArchiTexto::CreateForReadDesdeTexto(0, &cat, w->textoEscrito(), "f.txt");
  std::unique_ptr<TFichaPrueba> leida;
  r->ReadCosa("f", leida);
  ASSERT_NE(leida, nullptr);
  ASSERT_NE(leida->periodicidad, nullptr);
  {
    // The inner block ends this label before the clone is checked, so a failure there is not
    // reported as a reading error.
    SCOPED_TRACE("escrita y leída");
    esperarMismaPeriodicidad(p, *leida->periodicidad);
  }

  // The expansion clones each copy through text before it shifts it.
  auto clon = f.Clonar(nullptr, 0);
  // The cast proves that the clone kept its derived class. The pointer is borrowed from clon,
  // which must stay alive while it is used.
  auto* c = dynamic_cast<TFichaPrueba*>(clon.get());
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->periodicidad, nullptr);
  SCOPED_TRACE("clonada");
  esperarMismaPeriodicidad(p, *c->periodicidad);
}

TEST(FichasLPD, ExpansionConDesplazamientoDeCiclos) {
  registrar();
  // Yearly, dated 2020-01-01, half a period late, over a 2021-2022 run.
  // Window: 2020-01-01 12:00 .. 2023-12-31 12:00; origin 2020-01-01 + 182.5
  // days = 2020-07-01 12:00, so k = 0 .. 3. Copy k is 2020-01-01 plus k
  // calendar years plus half of 8760 hours (182.5 days).
  auto g = globsConHorizonte(F(2021, 1, 1), F(2022, 12, 31));
  TDueno dueno(0, "d");
  TFichasLPD l(0, "lpd", &dueno, "TFichaPrueba");
  l.Add(std::make_unique<TFichaPrueba>(0, F(2020, 1, 1), periodica(8760, TP_ANIO, 1, 0, 0.5), 3.0));
  l.expandirFichas(nullptr, g.get());
  // The first copy falls on July 1 and the rest on July 2 because 2020 has a February 29: the same
  // 182.5 days from January 1 end one calendar day earlier.
  EXPECT_EQ(copias(l),
            (std::vector<std::string>{"2020-07-01 12:00", "2021-07-02 12:00", "2022-07-02 12:00", "2023-07-02 12:00"}));

  // The same card written, read back and expanded gives the same copies.
  auto w = TArchiTexto::CreateForWriteEnMemoria();
  w->WriteCosa("lpd", &l);
  TCatalogoReferencias cat;
  auto r = TArchiTexto::CreateForReadDesdeTexto(0, &cat, w->textoEscrito(), "lpd.txt");
  std::unique_ptr<TFichasLPD> leida;
  r->ReadCosa("lpd", leida);
  ASSERT_NE(leida, nullptr);
  // Writing left the copies out, so the list that was read starts from the template alone and its
  // dates come from a new expansion. They match only if the offset survived the text.
  leida->expandirFichas(nullptr, g.get());
  EXPECT_EQ(copias(*leida), copias(l));
}

}  // namespace
}  // namespace zelbar
