#include "model/actualizadorfichas.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/archivotexto.h"
#include "model/cosaconnombre.h"
#include "model/fichaslpd.h"
#include "model/globs.h"
#include "tests/model/fichasdeprueba.h"

namespace zelbar {
namespace {

using prueba::F;
using prueba::TFichaPrueba;

constexpr double kSegundo = 1.0 / 86400;

// An owner with one card list bound to its two card variables.
struct Dueno {
  TCosaConNombre cosa;
  TFichasLPD lista;
  TFichaPrueba* activa = nullptr;
  TFichaPrueba* siguiente = nullptr;
  int cambios = 0;

  explicit Dueno(const std::string& nombre) : cosa(0, nombre), lista(0, "lpd", &cosa, "TFichaPrueba") {}
  void agregar(const TFecha& f, int32_t capa = 0) { lista.Add(std::make_unique<TFichaPrueba>(capa, f)); }
  // Expansion marks the plain cards as taking part and sorts them.
  void preparar(TActualizadorFichasLPD& act, bool conSiguiente = true) {
    for (int32_t i = 0; i < lista.Count(); ++i) lista.getItem(i)->participaEnActualizador = true;
    lista.ordenar();
    lista.PrepararConProcCambio(&cosa, act, TFichasLPD::vincular(activa),
                                conSiguiente ? TFichasLPD::vincular(siguiente) : TSetFicha{},
                                [this](TCosaConNombre&) { ++cambios; });
  }
  std::string fechaActiva() const { return activa ? activa->fecha.AsStrYMD() : "nil"; }
};

TEST(ActualizadorFichas, AvanzandoAplicaLosCambiosDelPaso) {
  Dueno d("central");
  d.agregar(F(2021, 1, 1));
  d.agregar(F(2021, 7, 1));
  d.agregar(F(2022, 1, 1));
  TActualizadorFichasLPD act(0);
  d.preparar(act);
  ASSERT_TRUE(act.chequeoFechas(F(2021, 1, 1), F(2021, 12, 31)));
  act.setAvanzando(true);
  act.Inicializar(F(2021, 1, 1), F(2021, 12, 31));
  const struct {
    TFecha paso;
    const char* activa;
  } pasos[] = {{F(2021, 1, 1), "2021-01-01"},
               {F(2021, 4, 1), "2021-01-01"},
               {F(2021, 7, 1), "2021-07-01"},  // a change dated at the step is applied at it
               {F(2021, 7, 2), "2021-07-01"}};
  for (const auto& p : pasos) {
    act.ActualizarAFecha(p.paso);
    EXPECT_EQ(d.fechaActiva(), p.activa) << p.paso.AsStrYMD();
  }
  EXPECT_EQ(d.siguiente, d.lista.getItem(2));
}

TEST(ActualizadorFichas, UnCambioDentroDelMismoMinutoSeAplica) {
  const struct {
    double segundos;
    bool aplicado;
  } casos[] = {{30, true}, {61, false}};
  for (const auto& c : casos) {
    Dueno d("x");
    const TFecha paso = F(2021, 3, 1, 12);
    d.agregar(F(2021, 1, 1));
    d.agregar(TFecha(paso.dt + c.segundos * kSegundo));
    TActualizadorFichasLPD act(0);
    d.preparar(act);
    act.setAvanzando(true);
    act.Inicializar(F(2021, 1, 1), F(2021, 12, 31));
    act.ActualizarAFecha(paso);
    EXPECT_EQ(d.activa == d.lista.getItem(1), c.aplicado) << c.segundos;
    act.ActualizarAFecha(TFecha(paso.dt + 1.0 / 24));
    EXPECT_EQ(d.activa, d.lista.getItem(1));
  }
}

TEST(ActualizadorFichas, RetrocediendoReproduceDesdeElPrincipio) {
  Dueno d("central");
  d.agregar(F(2021, 1, 1));
  d.agregar(F(2021, 7, 1));
  TActualizadorFichasLPD act(0);
  d.preparar(act);
  act.setAvanzando(false);
  act.Inicializar(F(2021, 1, 1), F(2021, 12, 31));
  EXPECT_EQ(d.fechaActiva(), "2021-07-01");
  act.ActualizarAFecha(F(2021, 12, 1));
  act.ActualizarAFecha(F(2021, 7, 1, 0, 0, 30));
  EXPECT_EQ(d.fechaActiva(), "2021-07-01");
  const int cambiosAntes = d.cambios;
  act.ActualizarAFecha(TFecha(F(2021, 7, 1).dt - 30 * kSegundo));  // same minute: still July
  EXPECT_EQ(d.fechaActiva(), "2021-07-01");
  EXPECT_EQ(d.cambios, cambiosAntes);
  act.ActualizarAFecha(TFecha(F(2021, 7, 1).dt - 61 * kSegundo));
  EXPECT_EQ(d.fechaActiva(), "2021-01-01");
  EXPECT_EQ(d.siguiente, d.lista.getItem(1));
  EXPECT_EQ(act.getKUltimo(), 0);
}

TEST(ActualizadorFichas, MismoMinutoPorCapa) {
  // The lower layer is applied first, so the higher one ends in force,
  // whatever their order in the list.
  Dueno d("x");
  d.agregar(F(2021, 1, 1));
  d.agregar(TFecha(F(2021, 2, 1).dt + 20 * kSegundo), 0);
  d.agregar(F(2021, 2, 1), 1);
  TActualizadorFichasLPD act(0);
  d.preparar(act, false);
  act.setAvanzando(true);
  act.Inicializar(F(2021, 1, 1), F(2021, 12, 31));
  act.ActualizarAFecha(F(2021, 2, 1));
  ASSERT_NE(d.activa, nullptr);
  EXPECT_EQ(d.activa->capa, 1);
}

TEST(ActualizadorFichas, SinCambiosNoTocaNada) {
  Dueno d("x");
  d.agregar(F(2021, 1, 1));
  TActualizadorFichasLPD act(0);
  d.lista.Preparar(&d.cosa, act, TFichasLPD::vincular(d.activa));  // cards not marked: a template list
  act.setAvanzando(true);
  act.Inicializar(F(2021, 1, 1), F(2021, 12, 31));
  act.ActualizarAFecha(F(2021, 6, 1));
  EXPECT_TRUE(act.cambios().empty());
  EXPECT_EQ(d.activa, nullptr);
  EXPECT_EQ(act.getKUltimo(), -1);
}

TEST(ActualizadorFichas, ChequeoSeDetieneEnLaPrimeraListaQueFalla) {
  Dueno a("primera"), b("segunda");
  a.agregar(F(2022, 1, 1));  // starts after the run
  TActualizadorFichasLPD act(0);
  a.preparar(act);
  b.preparar(act);  // no cards: would fail with another message
  try {
    act.chequeoFechas(F(2021, 1, 1), F(2021, 12, 31));
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "No hay una ficha con fecha anterior a la fecha de inicio en el actor primera");
  }
  act.Limpiar();
  EXPECT_TRUE(act.chequeoFechas(F(2021, 1, 1), F(2021, 12, 31)));
  EXPECT_TRUE(act.cambios().empty());
}

TEST(ActualizadorFichas, TrazaDeLosCambios) {
  Dueno d("x");
  d.agregar(F(2021, 1, 1), 3);
  TActualizadorFichasLPD act(0);
  d.preparar(act);
  std::vector<std::string> traza;
  act.trazar = [&](const std::string& s) { traza.push_back(s); };
  act.setAvanzando(true);
  act.ActualizarAFecha(F(2021, 1, 1, 6, 30));
  EXPECT_EQ(traza,
            (std::vector<std::string>{"ActualizarHasta: 2021-01-01 06:30", "Fecha: 2021-01-01, capa: 3, ificha: 0"}));
}

TEST(ActualizadorFichas, UnCallbackQueFallaNoDejaElCalendarioAMedias) {
  Dueno a("a"), b("b");
  a.agregar(F(2021, 1, 1));
  a.agregar(F(2021, 3, 1));
  b.agregar(F(2021, 1, 1));
  b.agregar(F(2021, 3, 1));
  TActualizadorFichasLPD act(0);
  a.preparar(act);
  b.preparar(act);
  bool fallar = false;
  a.lista.callbackCambioFicha = [&] {
    if (fallar) throw std::runtime_error("falla el dueño a");
  };
  act.setAvanzando(true);
  act.Inicializar(F(2021, 1, 1), F(2021, 12, 31));
  fallar = true;
  EXPECT_THROW(act.ActualizarAFecha(F(2021, 3, 1)), std::runtime_error);
  EXPECT_EQ(act.getKUltimo(), -1);
  EXPECT_EQ(act.getFechaUltimo(), nullptr);
  // The next call brings every owner to the date, the failed one included.
  fallar = false;
  const int antes = a.cambios;
  act.ActualizarAFecha(F(2021, 3, 2));
  EXPECT_EQ(a.fechaActiva(), "2021-03-01");
  EXPECT_EQ(b.fechaActiva(), "2021-03-01");
  EXPECT_GT(a.cambios, antes);
}

// An owner with a plain card and a yearly one, expanded over 2021-2022 and
// registered; the schedule then holds changes of the copies.
struct DuenoExpandido : Dueno {
  TGlobs globs{"globs", 0, F(2021, 1, 1), F(2022, 12, 31), F(2021, 1, 1), F(2021, 1, 1), F(2022, 12, 31), {24.0}};
  DuenoExpandido() : Dueno("central") {
    prueba::registrarClasesDeFichas();
    agregar(F(2020, 1, 1));
    lista.Add(std::make_unique<TFichaPrueba>(
        0, F(2020, 7, 1), std::make_unique<TPeriodicidad>(TFecha(0.0), TFecha(0.0), 1, 0, 8760, 0.0, TP_ANIO)));
  }
  void expandirYPreparar(TActualizadorFichasLPD& act) {
    lista.expandirFichas(nullptr, &globs);
    lista.PrepararConProcCambio(&cosa, act, TFichasLPD::vincular(activa), TFichasLPD::vincular(siguiente),
                                [this](TCosaConNombre&) { ++cambios; });
    act.setAvanzando(true);
    act.Inicializar(F(2021, 1, 1), F(2022, 12, 31));
  }
};

// Expanding again frees the copies and moves the cards: a schedule left
// over from before refuses instead of reaching into freed cards.
TEST(ActualizadorFichas, ListaExpandidaDeNuevoSinLimpiarSeRechaza) {
  DuenoExpandido d;
  TActualizadorFichasLPD act(0);
  d.expandirYPreparar(act);
  act.ActualizarAFecha(F(2021, 8, 1));
  EXPECT_EQ(d.fechaActiva(), "2021-07-01");
  EXPECT_TRUE(d.activa->expandida);

  d.lista.expandirFichas(nullptr, &d.globs);
  const std::string mensaje =
      "TActualizadorFichasLPD: la lista de fichas lpd de TCosaConNombre, central cambió después de registrarse en el "
      "calendario de cambios de fichas; hay que vaciarlo (Limpiar) y volver a preparar las fichas";
  const struct {
    const char* nombre;
    std::function<void()> operacion;
  } casos[] = {
      {"ActualizarAFecha", [&] { act.ActualizarAFecha(F(2022, 8, 1)); }},
      {"Inicializar", [&] { act.Inicializar(F(2021, 1, 1), F(2022, 12, 31)); }},
      {"chequeoFechas", [&] { act.chequeoFechas(F(2021, 1, 1), F(2022, 12, 31)); }},
  };
  for (const auto& c : casos) {
    try {
      c.operacion();
      ADD_FAILURE() << c.nombre;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), mensaje) << c.nombre;
    }
  }
  // Emptied and prepared again, it works on the new cards.
  act.Limpiar();
  d.expandirYPreparar(act);
  act.ActualizarAFecha(F(2022, 8, 1));
  EXPECT_EQ(d.fechaActiva(), "2022-07-01");
}

// Writing the list (a clone of the room, a result file) keeps its copies in
// place, so the schedule goes on.
TEST(ActualizadorFichas, EscribirLaListaNoTocaElCalendario) {
  DuenoExpandido d;
  TActualizadorFichasLPD act(0);
  d.expandirYPreparar(act);
  const uint64_t g = d.lista.generacion();
  auto w = TArchiTexto::CreateForWriteEnMemoria();
  w->WriteCosa("lpd", &d.lista);
  EXPECT_EQ(w->textoEscrito().find("expandida= 1"), std::string::npos);
  EXPECT_EQ(d.lista.generacion(), g);
  act.ActualizarAFecha(F(2022, 8, 1));
  EXPECT_EQ(d.fechaActiva(), "2022-07-01");
  EXPECT_TRUE(d.activa->expandida);
}

// For random card sets and random walks of dates, in both directions, the
// card in force is the last card (in list order) dated before the date or
// less than a minute after it.
TEST(ActualizadorFichas, PropiedadCartaEnVigor) {
  std::mt19937 rng(20211);
  const double ini = F(2021, 1, 1, 0, 2).dt, fin = F(2021, 3, 1, 0, 2).dt;
  // Card dates sit on a 4-minute grid with a jitter shared by the cards of
  // one grid point, so the minute comparison orders them without ambiguity;
  // the run's ends are 2 minutes off the grid.
  const double grilla = 4.0 / 1440;
  const int nGrilla = static_cast<int>((fin - F(2021, 1, 1).dt) / grilla);
  std::vector<double> jitter(nGrilla + 2);
  for (auto& j : jitter) j = std::uniform_int_distribution<int>(0, 25)(rng) * kSegundo;

  for (int ronda = 0; ronda < 60; ++ronda) {
    const int nListas = std::uniform_int_distribution<int>(1, 4)(rng);
    std::vector<std::unique_ptr<Dueno>> duenos;
    TActualizadorFichasLPD act(0);
    for (int l = 0; l < nListas; ++l) {
      auto d = std::make_unique<Dueno>("d" + std::to_string(l));
      d->agregar(F(2020, 12, 31), 0);  // in force at the start
      d->agregar(F(2021, 6, 1), 0);    // the next card at the end
      const int n = std::uniform_int_distribution<int>(0, 12)(rng);
      for (int i = 0; i < n; ++i) {
        // Cluster some cards on few grid points to get ties.
        const int g = std::uniform_int_distribution<int>(0, ronda % 2 ? 6 : nGrilla)(rng) * (ronda % 2 ? 300 : 1);
        d->agregar(TFecha(F(2021, 1, 1).dt + g * grilla + jitter[g]), std::uniform_int_distribution<int>(0, 2)(rng));
      }
      d->preparar(act);
      duenos.push_back(std::move(d));
    }
    const bool avanzando = ronda % 3 != 0;
    ASSERT_TRUE(act.chequeoFechas(TFecha(ini), TFecha(fin)));
    act.setAvanzando(avanzando);
    act.Inicializar(TFecha(ini), TFecha(fin));

    double t = avanzando ? ini : fin - 3.0 / 1440;
    for (int paso = 0; paso < 80; ++paso) {
      // Mostly in the run's direction, sometimes back, at any second.
      const double salto =
          std::uniform_real_distribution<double>(0, 3.0)(rng) * std::uniform_int_distribution<int>(0, 1)(rng);
      const bool adelante = (std::uniform_int_distribution<int>(0, 4)(rng) != 0) == avanzando;
      t = std::clamp(t + (adelante ? salto : -salto) + std::uniform_int_distribution<int>(-90, 90)(rng) * kSegundo, ini,
                     fin - 3.0 / 1440);
      const TFecha fecha(t);
      act.ActualizarAFecha(fecha);
      for (const auto& d : duenos) {
        int32_t esperada = -1;
        for (int32_t i = 0; i < d->lista.Count(); ++i)
          if (d->lista.getItem(i)->fecha.comparar(fecha) <= 0) esperada = i;
        ASSERT_GE(esperada, 0);
        ASSERT_EQ(d->activa, d->lista.getItem(esperada))
            << "ronda " << ronda << " paso " << paso << " " << fecha.AsStrYMD() << " " << d->cosa.nombre;
        const TFichaLPD* sig = esperada + 1 < d->lista.Count() ? d->lista.getItem(esperada + 1) : nullptr;
        ASSERT_EQ(d->siguiente, sig);
      }
    }
  }
}

}  // namespace
}  // namespace zelbar
