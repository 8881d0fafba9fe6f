// Unit and forcing cards, and the availability draws of the unit types.
#include "actors/unidades.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "actors/forzamientos.h"
#include "numerics/madresuniformes.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// Gives the scripted values in order, then `resto` (or fails when unset).
class TMadreGuionada : public TMadreUniformeEtiquetada {
 public:
  // The base class gets a fixed 0 that has no effect on the draws, since `sortear` below never
  // consults it. Any negative `resto` means unset, so a scripted fallback must be 0 or more.
  explicit TMadreGuionada(std::vector<NReal> u_, NReal resto_ = -1.0)
      : TMadreUniformeEtiquetada(0), u(std::move(u_)), resto(resto_) {}
  // `k` counts the draws handed out, including those served by `resto`; a refused draw leaves it
  // unchanged. A test can therefore compare `k` with `u.size()`: fewer draws leave it short, and
  // one too many throws.
  NReal sortear() override {
    if (k < u.size()) return u[k++];
    if (resto < 0.0) throw std::logic_error("TMadreGuionada: no quedan sorteos");
    ++k;
    return resto;
  }
  std::vector<NReal> u;
  NReal resto;
  size_t k = 0;
};

// Builds the smallest card text a given file version accepts and reads it back. The keys common to
// the cards change with the version: `capa` appears from 91 and `periodicidad` replaces
// `esPeriodica` from 147. `claves` goes in last, so each of its entries must end in ";" and a
// newline.
std::unique_ptr<TFichaUnidades> leerFicha(int32_t version, const std::string& claves) {
  registrarClasesDeActores();
  std::string texto = "VERSION=" + std::to_string(version) + "\na= <+TFichaUnidades>\n";
  if (version >= 91) texto += "  capa= 0;\n";
  // Files up to version 45 write dates day first.
  texto += version <= 45 ? "  fecha= 01/01/2021;\n  expandida= 0;\n" : "  fecha= 2021-01-01;\n  expandida= 0;\n";
  texto += version < 147 ? "  esPeriodica= 0;\n" : "  periodicidad= NIL;\n";
  TCatalogoReferencias cat;
  return leerCosa<TFichaUnidades>(texto + claves + "<-TFichaUnidades>;\n", cat);
}

// Versions on both sides of each format change must give the same kind of card. A scalar count
// (40) becomes an array of one type, missing maintenance becomes one zero per type, and where the
// uncertainty keys are absent (40 to 99) every type gets `alta` 1 and `inicio` 0.
TEST(FichaUnidades, LecturaPorVersion) {
  // The two arrays differ from each other and from the defaults {1, 1} and {0, 0}, so swapping
  // them or leaving them unread would show in the comparisons.
  const std::string alta = "  AltaConIncertidumbre= [2| 0, 1];\n  InicioCronicaConIncertidumbre= [2| 1, 0];\n";
  struct Caso {
    int32_t version;
    std::string claves;
    TDAofNInt instaladas, enMantenimiento;
    TDAOfBoolean alta, inicio;
  };
  const Caso casos[] = {
      {40, "  nUnidades= 3;\n", {3}, {0}, {1}, {0}},
      {60, "  nUnidades= [2| 2, 1];\n", {2, 1}, {0, 0}, {1, 1}, {0, 0}},
      {99, "  nUnidades= [2| 2, 1];\n", {2, 1}, {0, 0}, {1, 1}, {0, 0}},
      {110, "  nUnidades= [2| 2, 1];\n" + alta, {2, 1}, {0, 0}, {0, 1}, {1, 0}},
      {123, "  nUnidades= [2| 2, 1];\n" + alta, {2, 1}, {0, 0}, {0, 1}, {1, 0}},
      {124,
       "  nUnidades_Instaladas= [2| 2, 1];\n  nUnidades_EnMantenimiento= [2| 1, 0];\n" + alta,
       {2, 1},
       {1, 0},
       {0, 1},
       {1, 0}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("versión " + std::to_string(c.version));
    auto f = leerFicha(c.version, c.claves);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->nUnidades_Instaladas, c.instaladas);
    EXPECT_EQ(f->nUnidades_EnMantenimiento, c.enMantenimiento);
    EXPECT_EQ(f->AltaConIncertidumbre, c.alta);
    EXPECT_EQ(f->InicioCronicaConIncertidumbre, c.inicio);
    EXPECT_EQ(f->inconsistencia(), "");
  }
}

TEST(FichaUnidades, TextosYCeldas) {
  const TDAofNInt mant{1, 0};
  TFichaUnidades f(0, F(2021, 1, 1), nullptr, {2, 3}, &mant, {1, 0}, {0, 0});
  EXPECT_EQ(f.InfoAdicional(), "0, 2021-01-01, I:2;3 M:1;0");
  // 2 installed minus 1 in maintenance.
  EXPECT_EQ(f.UnidadesDisponibles(0), 1);
  std::ostringstream celdas;
  f.escribirCeldas(celdas);
  // The cell describes only the first type: the second, with 3 installed, does not appear in it,
  // unlike in `InfoAdicional`, which lists both.
  EXPECT_EQ(celdas.str(), "1/2\t");
  // Without a maintenance array: zeros, one per type.
  TFichaUnidades g(0, TFecha(0.0), nullptr, {2, 3}, nullptr, {1, 0}, {0, 0});
  EXPECT_EQ(g.nUnidades_EnMantenimiento, (TDAofNInt{0, 0}));
}

TEST(FichaForzamientos, TextosYCeldas) {
  TFichaForzamientos f(0, F(2021, 3, 1), nullptr, true, {100.0, 50.25}, false, false, false, 0.0, 0.0);
  EXPECT_EQ(f.InfoAdicional(), "0, 2021-03-01,Activo, 100;50.25");
  std::ostringstream celdas;
  f.escribirCeldas(celdas);
  // For this card the cell is the `InfoAdicional` text followed by the tab that closes the cell.
  EXPECT_EQ(celdas.str(), "0, 2021-03-01,Activo, 100;50.25\t");
  auto p = std::make_unique<TPeriodicidad>(TFecha(0.0), TFecha(0.0), 1, 1, 8760.0, 0.0, TP_ANIO);
  TFichaForzamientos g(1, F(2021, 3, 1), std::move(p), false, {}, false, false, false, 0.0, 0.0);
  // The asterisk after the date marks a card with a periodicity. An empty list of powers still
  // leaves its separator, hence the trailing ", ".
  EXPECT_EQ(g.InfoAdicional(), "1, 2021-03-01*,Inactivo, ");
}

// In the chain, pReparacion = H / tRepHoras and pFalla = pReparacion · (1/fd - 1), which balances
// repairs and failures at availability fd. For fd 0.5, 400 h and 168 h both are 0.42. The
// independent draw, with pReparacion = fd and pFalla = 1 - fd, takes over when the step is at
// least as long as the repair, when the chain's pFalla would reach 1, or when fd is 0, where 1/fd
// has no value.
TEST(EstadoUnidades, Probabilidades) {
  struct Caso {
    NReal fd, tRep, H;
    bool independiente;
    NReal pReparacion, pFalla;
  };
  const Caso casos[] = {
      {0.9, 720.0, 168.0, false, 168.0 / 720.0, 168.0 / 720.0 * (1.0 / 0.9 - 1.0)},
      {0.9, 360.0, 720.0, true, 0.9, 0.1},
      {0.5, 400.0, 168.0, false, 0.42, 0.42},
      {0.2, 400.0, 168.0, true, 0.2, 0.8},  // the chain's pFalla would be 1.68
      {0.2, 400.0, 100.0, true, 0.2, 0.8},  // ...or exactly 1: every working unit failing every step
      {0.0, 400.0, 168.0, true, 0.0, 1.0},
      {0.9, 168.0, 168.0, true, 0.9, 0.1},  // a step as long as the repair
      {1.0, 48.0, 24.0, false, 0.5, 0.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("fd " + std::to_string(c.fd) + ", tRepHoras " + std::to_string(c.tRep) + ", H " + std::to_string(c.H));
    TRecEstadoUnidades r;
    r.fijarParametros(c.fd, c.tRep, c.H);
    EXPECT_EQ(r.sorteoIndependiente, c.independiente);
    EXPECT_NEAR(r.pReparacion, c.pReparacion, 1e-15);
    EXPECT_NEAR(r.pFalla, c.pFalla, 1e-15);
    // The given parameters are kept as they came, even when the probabilities were replaced by
    // those of the independent draw.
    EXPECT_EQ(r.fd, c.fd);
    EXPECT_EQ(r.tRepHoras, c.tRep);
  }
}

// When units leave, the working ones taken are trunc(working · leaving / total + 0.45) and the
// others come from the broken. Going from 3 units with 1 working to 1 unit, trunc(1·2/3 + 0.45) =
// 1 working and 1 broken leave, so 0 work and 1 stays broken. An unchanged count alters nothing,
// even with `alta` set.
TEST(EstadoUnidades, CambioDeFicha) {
  struct Caso {
    int32_t nUnidades, disponibles, rotas, n;
    bool alta;
    int32_t disponiblesDespues, rotasDespues;
  };
  const Caso casos[] = {
      {2, 2, 0, 4, false, 4, 0},  // added units work at once...
      {2, 2, 0, 4, true, 2, 2},   // ...or enter broken
      {4, 3, 1, 2, false, 2, 0},  // trunc(3·2/4 + 0.45) = 1 working unit taken
      {4, 3, 1, 3, false, 2, 1},  // trunc(3·1/4 + 0.45) = 1; in integers 3·1/4 would be 0
      {4, 4, 0, 0, false, 0, 0}, {3, 1, 2, 1, false, 0, 1}, {2, 1, 1, 2, true, 1, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.nUnidades) + " (" + std::to_string(c.disponibles) + " funcionando) a " +
                 std::to_string(c.n));
    TRecEstadoUnidades r;
    // The starting state must satisfy nDisponibles + nRotas = nUnidades, as every row of the table
    // does; the expected results keep the same sum.
    r.nUnidades = c.nUnidades;
    r.nDisponibles = c.disponibles;
    r.nRotas = c.rotas;
    r.actualizarUnidades(c.n, c.alta);
    EXPECT_EQ(r.nDisponibles, c.disponiblesDespues);
    EXPECT_EQ(r.nRotas, c.rotasDespues);
    EXPECT_EQ(r.nUnidades, c.n);
  }
}

// The scripted values fix which unit each draw belongs to. The chain draws for the working units
// first and then for those broken at the start of the step, so a unit that fails now gets no
// repair draw until the next step.
TEST(EstadoUnidades, SorteosGuionados) {
  struct Caso {
    std::string nombre;
    bool cadena;
    NReal fd;
    int32_t disponibles, rotas;
    std::vector<NReal> u;
    int32_t disponiblesDespues, rotasDespues;
  };
  // In the second chain row, 0.9 and 0.9 keep the two working units and 0.4 < 0.5 repairs the
  // broken one, giving 3. Drawing for the broken unit first would spend a 0.9 on it and leave 2.
  // The values 0.5 in the third and fourth rows sit exactly on the threshold: an equal draw
  // neither repairs a unit nor makes it work.
  const Caso casos[] = {
      // fd 0.625, 48 h repairs, 24 h steps: pReparacion 0.5, pFalla 0.3.
      {"cadena: falla una, se repara una", true, 0.625, 2, 1, {0.2, 0.9, 0.4}, 2, 1},
      {"cadena: primero las que funcionan", true, 0.625, 2, 1, {0.9, 0.9, 0.4}, 3, 0},
      {"cadena: fallan dos", true, 0.625, 2, 1, {0.2, 0.29, 0.5}, 0, 3},
      {"independiente: funciona si fd > u", false, 0.5, 1, 2, {0.4, 0.6, 0.5}, 1, 2},
      {"independiente con fd 0: sin sorteos", false, 0.0, 3, 0, {}, 0, 3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TRecEstadoUnidades r;
    r.fijarParametros(c.fd, 48.0, 24.0);
    r.nDisponibles = c.disponibles;
    r.nRotas = c.rotas;
    r.nUnidades = c.disponibles + c.rotas;
    TMadreGuionada m(c.u);
    if (c.cadena) {
      ASSERT_FALSE(r.sorteoIndependiente);
      EXPECT_EQ(r.pReparacion, 0.5);
      EXPECT_NEAR(r.pFalla, 0.3, 1e-15);
      r.pasoDeCadena(m);
    } else {
      // Called directly, whatever `sorteoIndependiente` says: with fd 0.5, 48 h repairs and 24 h
      // steps the parameters would select the chain. This draw compares against fd alone, so the
      // broken and working counts it starts from do not matter.
      r.sortearIndependiente(m);
    }
    // With fd 0 the script is empty, so this also checks that no draw was asked for.
    EXPECT_EQ(m.k, c.u.size());  // one draw per unit, none left over
    EXPECT_EQ(r.nDisponibles, c.disponiblesDespues);
    EXPECT_EQ(r.nRotas, c.rotasDespues);
  }
}

TEST(EstadoUnidades, LaCadenaTieneDisponibilidadEstacionariaFd) {
  // 4 units, fd 0.8, 100 h repairs, 24 h steps: pReparacion 0.24, pFalla
  // 0.06. Each unit's state has lag-1 correlation 1 - 0.24 - 0.06 = 0.7,
  // which widens the standard error by sqrt((1 + 0.7) / (1 - 0.7)).
  const NReal fd = 0.8;
  TRecEstadoUnidades r;
  r.fijarParametros(fd, 100.0, 24.0);
  ASSERT_FALSE(r.sorteoIndependiente);
  // Starting with every unit working puts the average slightly above fd, but the excess shrinks by
  // 0.7 per step. Over 100000 steps it adds less than 1e-5, far below the tolerance of about
  // 0.006.
  r.nUnidades = r.nDisponibles = 4;
  // The fixed seed makes the run repeatable, so the four standard errors below are a margin
  // against changes in the draws and not a source of occasional failures.
  TMadreUniforme m(31);
  const int32_t nPasos = 100000;
  int64_t funcionando = 0;
  for (int32_t k = 0; k < nPasos; ++k) {
    r.pasoDeCadena(m);
    ASSERT_EQ(r.nDisponibles + r.nRotas, 4);
    funcionando += r.nDisponibles;
  }
  const NReal rho = 1.0 - r.pReparacion - r.pFalla;
  const NReal se = std::sqrt(fd * (1.0 - fd) / (4.0 * nPasos) * (1.0 + rho) / (1.0 - rho));
  EXPECT_NEAR(static_cast<NReal>(funcionando) / (4.0 * nPasos), fd, 4.0 * se);
}

// A one-type injection whose availability factor and repair time are set.
class TConDisponibilidad : public TInyeccionPrueba {
 public:
  using TInyeccionPrueba::TInyeccionPrueba;
  // Read through the overrides below, so a test can set them after the actor has been added to the
  // room. The tests do so before the cards are applied and the draws made. Left alone, they
  // describe units that never fail.
  NReal fd = 1.0, tRep = 0.0;
  NReal FactorDisponibilidad(int32_t) const override { return fd; }
  NReal TiempoDeReparacionHoras(int32_t) const override { return tRep; }
};

// Takes the vector by value and moves each card into the list. Callers fill it with `push_back`
// because a braced list of `unique_ptr` cannot be moved from.
std::unique_ptr<TFichasLPD> fichas(std::vector<std::unique_ptr<TFichaUnidades>> v) {
  auto l = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  for (auto& f : v) l->Add(std::move(f));
  return l;
}

// A card without periodicity. The four arrays are indexed by unit type and must have equal
// lengths, unless the test is after the rejection of a card.
std::unique_ptr<TFichaUnidades> ficha(const TFecha& fecha, TDAofNInt inst, TDAofNInt mant, TDAOfBoolean alta,
                                      TDAOfBoolean inicio) {
  return std::make_unique<TFichaUnidades>(0, fecha, nullptr, inst, &mant, alta, inicio);
}

// Both runs have 2 units in step 1. In step 2 the 2 added units either work at once, giving 4, or
// enter broken; the repair probability is then 10/1000 = 0.01, and a draw of 0.5 leaves them
// broken, giving 2.
TEST(Disponibilidad, AltasPorFichaEnLaSimulacion) {
  // 10 h steps; from step 2 the card has 4 units instead of 2. fd 1 with
  // 1000 h repairs is a chain in which no unit fails; draws of 0.5 repair none.
  for (const bool alta : {false, true}) {
    SCOPED_TRACE(alta ? "alta con incertidumbre" : "alta sin incertidumbre");
    TSalaPrueba sala{TDAofNReal{10.0}};
    auto& n =
        sala.agregar(std::make_unique<TNodo>(0, "N1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)));
    std::vector<std::unique_ptr<TFichaUnidades>> v;
    v.push_back(ficha(TFecha(0.0), {2}, {0}, {0}, {0}));
    // Ten hours after the run's start is exactly where step 2 begins, so this card is not yet in
    // force in step 1.
    v.push_back(ficha(F(2021, 1, 1, 10), {4}, {0}, {static_cast<uint8_t>(alta)}, {0}));
    auto& g = sala.agregar(std::make_unique<TConDisponibilidad>("G1", &n, 10.0, 100.0, fichas(std::move(v))));
    sala.agregar(std::make_unique<TDemandaPrueba>("D1", &n, TDAofNReal{50.0}));
    g.tRep = 1000.0;
    // An empty script with a fallback serves any number of draws, so the test does not depend on
    // how many the room asks for.
    g.madreUniforme = std::make_unique<TMadreGuionada>(std::vector<NReal>{}, 0.5);
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
    EXPECT_EQ(g.nDisponibles, 2);
    sala.simularPaso(2);
    EXPECT_EQ(g.nDisponibles, alta ? 2 : 4);
    EXPECT_EQ(g.estadoUnidades[0].nRotas, alta ? 2 : 0);
    EXPECT_EQ(g.estadoUnidades[0].nUnidades, 4);
  }
}

// Only the chronicle's start is run, with no step after it, so the counts come from that start
// alone. Without uncertainty all units work in spite of fd 0; either the global switch or the
// card's own flag is enough to make the start draw.
TEST(Disponibilidad, InicioDeCronica) {
  struct Caso {
    std::string nombre;
    bool obligarIncierto, inicioDeLaFicha;
    int32_t disponibles;
  };
  // fd 0: an independent draw breaks every unit.
  const Caso casos[] = {
      {"sin incertidumbre", false, false, 2},
      {"ObligarInicioCronicaIncierto_1_Sim", true, false, 0},
      {"InicioCronicaConIncertidumbre de la ficha", false, true, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TSalaPrueba sala{TDAofNReal{10.0}};
    // Set before the room is prepared, so that it is already in place when the chronicle starts.
    sala.globs->ObligarInicioCronicaIncierto_1_Sim = c.obligarIncierto;
    auto& n =
        sala.agregar(std::make_unique<TNodo>(0, "N1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)));
    std::vector<std::unique_ptr<TFichaUnidades>> v;
    v.push_back(ficha(TFecha(0.0), {3}, {1}, {1}, {static_cast<uint8_t>(c.inicioDeLaFicha)}));
    auto& g = sala.agregar(std::make_unique<TConDisponibilidad>("G1", &n, 10.0, 100.0, fichas(std::move(v))));
    g.fd = 0.0;
    g.tRep = 1000.0;
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    const TRecEstadoUnidades& r = g.estadoUnidades.at(0);
    EXPECT_EQ(r.nUnidades, 2);  // installed minus in maintenance
    EXPECT_EQ(r.nDisponibles, c.disponibles);
    EXPECT_EQ(r.nRotas, 2 - c.disponibles);
    EXPECT_EQ(r.altaConIncertidumbre, true);
    // The global switch forces the draw without overwriting what the card says: in the second case
    // this flag stays false.
    EXPECT_EQ(r.inicioCronicaConIncertidumbre, c.inicioDeLaFicha);
    EXPECT_TRUE(r.sorteoIndependiente);
  }
}

TEST(Disponibilidad, AlOptimizarElSorteoEsIndependiente) {
  // Chain parameters (fd 0.625, 48 h repairs, 24 h step) and draws 0.7,
  // 0.5, 0.6: the chain would fail none of the 3 units; the independent
  // draw breaks the first (0.625 > 0.7 is false).
  for (const TEstadoSala estado : {CES_SIMULANDO, CES_OPTIMIZANDO}) {
    SCOPED_TRACE(estadoSalaToString(estado));
    TSalaPrueba sala{TDAofNReal{24.0}};
    auto& n =
        sala.agregar(std::make_unique<TNodo>(0, "N1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)));
    auto& g =
        sala.agregar(std::make_unique<TConDisponibilidad>("G1", &n, 10.0, 100.0, lpdUnidades({{TFecha(0.0), 3}})));
    g.fd = 0.625;
    g.tRep = 48.0;
    // Exactly three values and no fallback: a draw made anywhere before `SorteosDelPaso` would
    // shift the script and make the last unit's draw throw.
    g.madreUniforme = std::make_unique<TMadreGuionada>(std::vector<NReal>{0.7, 0.5, 0.6});
    sala.preparar(estado);
    sala.globs->setPaso(1);
    // Done by hand in place of `simularPaso`: the step is set first because its start date selects
    // the card, and the card must be in force before units can be drawn.
    sala.globs->actualizadorFichas->ActualizarAFecha(sala.globs->FechaInicioDelPaso);
    if (estado == CES_SIMULANDO) {
      // The chronicle's start draws nothing here: every unit starts working.
      g.InicioCronica();
    }
    g.SorteosDelPaso(true);
    // The parameters still describe a chain in both states. Optimising picks the independent draw
    // from the room's state, not by changing this flag.
    EXPECT_FALSE(g.estadoUnidades[0].sorteoIndependiente);
    EXPECT_EQ(g.nDisponibles, estado == CES_OPTIMIZANDO ? 2 : 3);
  }
}

// A forcing counts only when its card is in force, is marked active and the room is simulating.
// The optimising case has the same active card in force as the first one, so only the state makes
// the difference.
TEST(Disponibilidad, ForzamientoActivoSoloAlSimular) {
  struct Caso {
    std::string nombre;
    TEstadoSala estado;
    bool activo;
    TFecha fecha;
    bool esperado;
  };
  const Caso casos[] = {
      {"simulando, activa", CES_SIMULANDO, true, TFecha(0.0), true},
      {"optimizando, activa", CES_OPTIMIZANDO, true, TFecha(0.0), false},
      {"simulando, inactiva", CES_SIMULANDO, false, TFecha(0.0), false},
      {"simulando, antes de su fecha", CES_SIMULANDO, true, F(2023, 1, 1), false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TSalaPrueba sala{TDAofNReal{10.0}};
    auto& n =
        sala.agregar(std::make_unique<TNodo>(0, "N1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)));
    auto& g = sala.agregar(std::make_unique<TInyeccionPrueba>("G1", &n, 10.0, 100.0));
    auto ficha = [](const TFecha& fecha, bool activo) {
      return std::make_unique<TFichaForzamientos>(0, fecha, nullptr, activo, TDAofNReal{30.0}, false, false, false, 0.0,
                                                  0.0);
    };
    // A card that starts after the run follows one in force from its start.
    if (c.fecha.dt != 0.0) g.lpdForzamientos->Add(ficha(TFecha(0.0), false));
    g.lpdForzamientos->Add(ficha(c.fecha, c.activo));
    // Before the room is prepared no card is in force, so even an active one does not count.
    EXPECT_FALSE(g.forzamientoActivo());
    sala.preparar(c.estado);
    sala.globs->setPaso(1);
    sala.globs->actualizadorFichas->ActualizarAFecha(sala.globs->FechaInicioDelPaso);
    ASSERT_NE(g.fichaForzamiento, nullptr);
    // In the fourth case this proves that the earlier card is the one in force, not the one dated
    // 2023.
    EXPECT_EQ(g.fichaForzamiento->fecha.dt, 0.0);
    EXPECT_EQ(g.forzamientoActivo(), c.esperado);
  }
  // Alone, it leaves the run without a card: the room refuses it, naming the
  // actor.
  TSalaPrueba sala{TDAofNReal{10.0}};
  auto& n =
      sala.agregar(std::make_unique<TNodo>(0, "N1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)));
  auto& g = sala.agregar(std::make_unique<TInyeccionPrueba>("G1", &n, 10.0, 100.0));
  g.lpdForzamientos->Add(std::make_unique<TFichaForzamientos>(0, F(2023, 1, 1), nullptr, true, TDAofNReal{30.0}, false,
                                                              false, false, 0.0, 0.0));
  try {
    sala.preparar(CES_SIMULANDO);
    // `ADD_FAILURE` records the failure and goes on without throwing a `runtime_error`, so the
    // handler below sees only what the room raised.
    ADD_FAILURE() << "la ficha posterior a la corrida no se rechazó";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("G1"), std::string::npos) << e.what();
  }
}

// The first card is valid and fixes the number of types at 1; each case spoils only the second.
// Comparing the whole message checks that the actor, the card's date, the type and the values are
// all named.
TEST(Disponibilidad, FichasInconsistentesSeRechazanAlPreparar) {
  struct Caso {
    std::string nombre;
    TDAofNInt inst2, mant2;
    TDAOfBoolean alta2;
    std::string mensaje;
  };
  const std::string cabeza = "TActor.PrepararMemoria: TInyeccionPrueba, G1, ficha de unidades del 2021-06-01: ";
  const Caso casos[] = {
      {"dos tipos tras una de uno",
       {2, 1},
       {0, 0},
       {1, 1},
       cabeza + "tiene 2 tipos de unidad y la primera ficha tiene 1"},
      {"mantenimiento mayor que lo instalado",
       {2},
       {3},
       {1},
       cabeza + "tipo de unidad 0: \"nUnidades_EnMantenimiento\" = 3 supera \"nUnidades_Instaladas\" = 2"},
      {"instaladas negativas", {-1}, {0}, {1}, cabeza + "tipo de unidad 0: \"nUnidades_Instaladas\" = -1 es negativo"},
      {"más unidades que las que se pueden sortear",
       {2000000000},
       {0},
       {1},
       cabeza + "tipo de unidad 0: \"nUnidades_Instaladas\" = 2000000000 supera 100000 unidades"},
      {"mantenimiento negativo",
       {1},
       {-1},
       {1},
       cabeza + "tipo de unidad 0: \"nUnidades_EnMantenimiento\" = -1 es negativo"},
      {"arreglos de largos distintos",
       {2},
       {0},
       {1, 0},
       cabeza + "\"AltaConIncertidumbre\" tiene 2 valores y \"nUnidades_Instaladas\" tiene 1"},
  };
  registrarClasesDeActores();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto g = crearGlobs({10.0});
    std::vector<std::unique_ptr<TFichaUnidades>> v;
    v.push_back(ficha(F(2020, 1, 1), {1}, {0}, {1}, {0}));
    // `inicio` takes its length from `alta2`, so in the last case both arrays have 2 values
    // against 1 installed; the expected message names `AltaConIncertidumbre`, the first mismatch
    // reported.
    v.push_back(ficha(F(2021, 6, 1), c.inst2, c.mant2, c.alta2, TDAOfBoolean(c.alta2.size(), 0)));
    TInyeccionPrueba a("G1", nullptr, 1.0, 1.0, fichas(std::move(v)));
    try {
      a.PrepararMemoria(nullptr, g.get());
      ADD_FAILURE() << "no rechazó la ficha";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje);
    }
  }
  // A card of another class in the unit list.
  auto g = crearGlobs({10.0});
  // The list is declared for unit cards but receives a forcing card; the mismatch must surface
  // when memory is prepared.
  auto l = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  l->Add(std::make_unique<TFichaForzamientos>(0, TFecha(0.0), nullptr, false, TDAofNReal{}, false, false, false, 0, 0));
  TInyeccionPrueba a("G1", nullptr, 1.0, 1.0, std::move(l));
  EXPECT_THROW(a.PrepararMemoria(nullptr, g.get()), std::runtime_error);
}

// Hands a change procedure for its unit cards.
class TConProcedimiento : public TInyeccionPrueba {
 public:
  using TInyeccionPrueba::TInyeccionPrueba;
  int32_t cambios = 0;

 protected:
  // The cast is valid only because the procedure receives the actor that owns the cards. The
  // counter belongs to that actor, so the test can tell how many times its cards changed.
  std::function<void(TCosaConNombre&)> procCambioFichaUnidades() const override {
    return [](TCosaConNombre& c) { ++static_cast<TConProcedimiento&>(c).cambios; };
  }
};

TEST(Disponibilidad, ProcedimientoDeCambioDeFichaDeUnidades) {
  registrarClasesDeActores();
  auto g = crearGlobs({10.0});
  TConProcedimiento a("G1", nullptr, 1.0, 1.0, lpdUnidades({{TFecha(0.0), 1}, {F(2021, 6, 1), 2}}));
  a.PrepararMemoria(nullptr, g.get());
  a.PrepararFichas(nullptr);
  g->actualizadorFichas->setAvanzando(true);
  g->actualizadorFichas->ActualizarAFecha(F(2021, 1, 1));
  // The first update may call the procedure more than once, so its count is only a baseline;
  // crossing the date of the second card must then add exactly one call.
  const int32_t alPrincipio = a.cambios;
  EXPECT_GE(alPrincipio, 1);
  g->actualizadorFichas->ActualizarAFecha(F(2021, 7, 1));
  EXPECT_EQ(a.cambios, alPrincipio + 1);
  EXPECT_EQ(a.fichaUnidades->nUnidades_Instaladas, TDAofNInt{2});
}

// The order matters: the copies are freed, the cards are prepared again, and only the next update
// puts a card in force. Between those points the actor must hold no card, because a pointer kept
// from before would lead to freed memory.
TEST(Disponibilidad, PrepararOtraVezNoDejaLaFichaDeUnaCopiaLiberada) {
  // A periodic unit card: the card in force is an expanded copy, which
  // preparing the cards again frees.
  registrarClasesDeActores();
  auto g = crearGlobs({10.0});
  auto l = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  auto p = std::make_unique<TPeriodicidad>(TFecha(0.0), TFecha(0.0), 1, 0, 8760.0, 0.0, TP_ANIO);
  l->Add(std::make_unique<TFichaUnidades>(0, F(2019, 1, 1), std::move(p), TDAofNInt{2}, nullptr, TDAOfBoolean{0},
                                          TDAOfBoolean{0}));
  TInyeccionPrueba a("G1", nullptr, 1.0, 1.0, std::move(l));
  a.PrepararMemoria(nullptr, g.get());
  a.PrepararFichas(nullptr);
  g->actualizadorFichas->setAvanzando(true);
  g->actualizadorFichas->ActualizarAFecha(F(2021, 3, 1));
  ASSERT_NE(a.fichaUnidades, nullptr);
  // `expandida` tells the copy made from the periodic card apart from the card in the list.
  EXPECT_TRUE(a.fichaUnidades->expandida);

  g->actualizadorFichas->Limpiar();
  a.PrepararFichas(nullptr);
  EXPECT_EQ(a.fichaUnidades, nullptr);
  // With no card in force the draw is refused instead of returning a count.
  EXPECT_THROW(a.sortearDisponibles(0), std::runtime_error);
  g->actualizadorFichas->setAvanzando(true);
  g->actualizadorFichas->ActualizarAFecha(F(2021, 3, 1));
  // With a repair time of 0 the step is longer than the repair, so the draw is independent, and fd
  // 1 makes both units work.
  a.fijarParametrosDisponibilidad(0, 1.0, 0.0);
  EXPECT_EQ(a.sortearDisponibles(0), 2);
}

// The only card starts in 2030 and the run in 2021. Preparing the actor directly, without a room,
// accepts that, so the lack of a card shows up at the draw, whose message gives the step's date.
TEST(Disponibilidad, SinFichaEnVigorOTipoInexistente) {
  registrarClasesDeActores();
  auto g = crearGlobs({10.0});
  TInyeccionPrueba a("G1", nullptr, 1.0, 1.0, lpdUnidades({{F(2030, 1, 1), 1}}));
  a.PrepararMemoria(nullptr, g.get());
  a.PrepararFichas(nullptr);
  g->actualizadorFichas->setAvanzando(true);
  g->actualizadorFichas->ActualizarAFecha(g->FechaInicioDelPaso);
  try {
    a.sortearDisponibles(0);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "TActor.sortearDisponibles: TInyeccionPrueba, G1 no tiene ficha de unidades en vigor el 2021-01-01");
  }
  // Moving past the card's date is enough to make the same actor usable.
  g->actualizadorFichas->ActualizarAFecha(F(2030, 2, 1));
  EXPECT_EQ(a.sortearDisponibles(0), 1);
  // With one type, index 0 is the only valid one; 1 is the first beyond the end, and the negative
  // index below must be refused as well.
  EXPECT_THROW(a.sortearDisponibles(1), std::out_of_range);
  EXPECT_THROW(a.fijarParametrosDisponibilidad(-1, 1.0, 0.0), std::out_of_range);
}

}  // namespace
}  // namespace zelbar::prueba
