// Coupling the final frame to an earlier cost function.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "model/archivotexto.h"
#include "numerics/evaluadorexpresiones.h"
#include "statespace/estados.h"
#include "tests/statespace/estadosdeprueba.h"

namespace zelbar {
namespace {

using pruebas::adminDePrueba;
using pruebas::llenarDePrueba;
using pruebas::valorDePrueba;

// Runs f and returns the text of its exception. When f returns normally the result is "(no
// falló)", which matches none of the expected messages, so a missing exception fails the
// comparison too.
std::string mensajeDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no falló)";
}

const TFecha kInicio = TFecha::CreateDesdeAnioMesDia(2020, 1, 1);

// The arguments for registering one variable; a discrete one uses just the name and the count.
struct Var {
  std::string nombre;
  int32_t n;
  NReal xmin, xmax;  // unused for discrete ones
};

// A room's administrator ending at fin.
std::unique_ptr<TAdminEstados> sala(const std::vector<Var>& c, const std::vector<Var>& d, const TFecha& fin,
                                    int32_t nPasos = 2) {
  // The position in each list becomes the variable's index, so xr[i] and xd[j] in the tests follow
  // the order of c and d. With the default 2 steps the table has 2 + 2 = 4 rows, and the final
  // frame is row 3.
  auto a = std::make_unique<TAdminEstados>(static_cast<int32_t>(c.size()), static_cast<int32_t>(d.size()), nPasos);
  for (size_t i = 0; i < c.size(); ++i)
    a->Registrar_Continua(static_cast<int32_t>(i), c[i].n, c[i].nombre, "", c[i].xmin, c[i].xmax);
  for (size_t j = 0; j < d.size(); ++j) a->Registrar_Discreta(static_cast<int32_t>(j), d[j].n, d[j].nombre, "");
  // Comes after the registrations, since the grid is built from them. The null pointer means that
  // no existing table is passed in; the frame starts with 24-hour steps and outside deterministic
  // mode.
  a->ClearElEspacioTiempo(kInicio, fin, nullptr, false, 24);
  return a;
}

// The same variables as the earlier function: 3 * 5 * 2 = 30 stars. Vol_A moves fastest, then
// Vol_B, then On.
const std::vector<Var> kTodasC = {{"Vol_A", 3, 0, 2}, {"Vol_B", 5, 10, 14}};
const std::vector<Var> kTodasD = {{"On", 2, 0, 0}};

// The room's final frame: f(star values) at every star.
template <class F>
void esperarFrame(TAdminEstados& a, F f) {
  const TConstelacion& g = *a.constelacion;
  // The walk starts on star 0 and SiguienteEstrella returns false after the last one, so a do loop
  // is needed for star 0 to be checked as well.
  a.PrimeraEstrella();
  do {
    // f reads xr and xd, which moving the star does not set; they have to be loaded from it before
    // f is called.
    a.SetXsDesdeEstrella();
    // A failure ends this helper at the first bad star, but the calling test goes on.
    ASSERT_NEAR(g.getCF(g.nPuntosT - 1, a.estrella), f(a), 1e-9) << a.estrella;
  } while (a.SiguienteEstrella());
}

TListaDeCosas ninguno;

// The room its own earlier function: its end date's row, star by star.
TEST(Enganche, ToItselfGivesItsEndDateRow) {
  auto aux = adminDePrueba(10);  // daily, 2020-01-01 .. 2020-01-11, rows 0..11
  llenarDePrueba(*aux);
  // Row 1 stands for the start date, so a room of 5 days ends on row 6 and one of 10 days on row
  // 11, the last row of aux.
  for (int32_t nPasos : {5, 10}) {
    auto a = adminDePrueba(nPasos);
    TCosa nada;
    // After the earlier function come the fixed values for continuous and for discrete variables,
    // the averaging flag, the names to flatten, the multiplier, the mapping flag with its program,
    // and the object whose functions that program may call. Here each option is neutral, so the
    // bare coupling is tested.
    a->EngancharFrameFinal(*aux, ninguno, ninguno, false, "", 1.0, false, "", nada);
    esperarFrame(*a, [&](TAdminEstados& s) { return valorDePrueba(nPasos + 1, s.xr[0], s.xr[1], s.xd[0]); });
    // Only the last row was written.
    EXPECT_EQ((*a->constelacion->costoFuturo)[nPasos], TDAofNReal(30, 0.0));
  }
}

TEST(Enganche, TimePointOfTheCoupling) {
  // Each case gives the step of the earlier function, the room's end date and the rows that should
  // be blended, with weights adding up to 1.
  struct Caso {
    const char* que;
    NReal horasAux;
    TFecha fin;
    // weights of rows 1 .. 9 of the earlier function
    std::vector<std::pair<int32_t, NReal>> filas;
  };
  // Elapsed hours divided by the step give the position after row 1. In the last case 78 / 24 =
  // 3.25, which lies a quarter of the way from row 4 to row 5, hence the weights 0.75 and 0.25.
  const Caso casos[] = {
      {"weekly steps, 28 days later: row 5 alone", 168, TFecha::CreateDesdeAnioMesDia(2020, 1, 29), {{5, 1.0}}},
      {"daily steps, 12 hours later: rows 1 and 2",
       24,
       TFecha::CreateDesdeFechaMasHoras(kInicio, 12),
       {{1, 0.5}, {2, 0.5}}},
      {"daily steps, 3 days 6 hours later", 24, TFecha::CreateDesdeFechaMasHoras(kInicio, 78), {{4, 0.75}, {5, 0.25}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    auto aux = adminDePrueba(8, c.horasAux);
    llenarDePrueba(*aux);
    auto a = sala(kTodasC, kTodasD, c.fin);
    TCosa nada;
    a->EngancharFrameFinal(*aux, ninguno, ninguno, false, "", 1.0, false, "", nada);
    esperarFrame(*a, [&](TAdminEstados& s) {
      NReal v = 0;
      // Interpolation in time acts on whole rows, so the expected value at a star is the weighted
      // sum of that star's values in the listed rows.
      for (auto [k, w] : c.filas) v += w * valorDePrueba(k, s.xr[0], s.xr[1], s.xd[0]);
      return v;
    });
  }
}

TEST(Enganche, DatesOutsideTheEarlierPeriodAreRefused) {
  auto aux = adminDePrueba(5);  // 2020-01-01 .. 2020-01-06
  // One day too early and one hour too late: the end of the period is compared by the hour, not by
  // the day.
  for (const TFecha& fin : {TFecha::CreateDesdeAnioMesDia(2019, 12, 31),
                            TFecha::CreateDesdeFechaMasHoras(TFecha::CreateDesdeAnioMesDia(2020, 1, 6), 1)}) {
    auto a = sala(kTodasC, kTodasD, fin);
    // A mark in the final row, to show that a refused coupling leaves the row as it was.
    a->constelacion->setCF(3, 0, 5);
    TCosa nada;
    const std::string m =
        mensajeDe([&] { a->EngancharFrameFinal(*aux, ninguno, ninguno, false, "", 1, false, "", nada); });
    EXPECT_EQ(m, "TAdminEstados.InicializarFrameFinal: se desea enganchar el " + fin.AsStr() +
                     " y el archivo de costo futuro con que desea enganchar va desde el 2020-01-01 hasta el "
                     "2020-01-06.\nLa fecha de enganche debe estar contenida dentro del período de optimización del "
                     "archivo CF.bin");
    TDAofNReal intacta(30, 0.0);
    intacta[0] = 5;
    EXPECT_EQ((*a->constelacion->costoFuturo)[3], intacta);
  }
  // On the first and on the last row of the earlier function: that row alone.
  llenarDePrueba(*aux);
  // Both limits belong to the period. At either one the whole weight falls on a single row, with
  // no neighbour beyond it to blend.
  for (auto [fin, fila] : {std::pair{kInicio, 1}, {TFecha::CreateDesdeAnioMesDia(2020, 1, 6), 6}}) {
    auto a = sala(kTodasC, kTodasD, fin);
    TCosa nada;
    a->EngancharFrameFinal(*aux, ninguno, ninguno, false, "", 1, false, "", nada);
    esperarFrame(*a, [&](TAdminEstados& s) { return valorDePrueba(fila, s.xr[0], s.xr[1], s.xd[0]); });
  }
}

TEST(Enganche, MissingVariablesTakeFixedValuesOrAreAveraged) {
  auto aux = adminDePrueba(4);
  llenarDePrueba(*aux);
  // Two days after the start with daily steps, so the expected values below are taken from row 3.
  const TFecha fin = TFecha::CreateDesdeAnioMesDia(2020, 1, 3);  // row 3
  TListaDeCosas fijosC(0, "c"), fijosD(0, "d");
  fijosC.Add(std::make_unique<TEngancheCFReal>(0, "Vol_B", "Hm3", 10.0));
  fijosC.Add(std::make_unique<TEngancheCFReal>(0, "Vol_B", "Hm3", 99.0));  // only the first counts
  // This card is also passed to the averaging case below, where the flag must win over it.
  fijosD.Add(std::make_unique<TEngancheCFEntero>(0, "On", "", 1));
  TCosa nada;
  // fC and fD are references, so the lists above have to outlive the cases. f gives the expected
  // value at the room's current state.
  struct Caso {
    const char* que;
    std::vector<Var> c, d;
    const TListaDeCosas& fC;
    const TListaDeCosas& fD;
    bool promediar;
    std::function<NReal(TAdminEstados&)> f;
  };
  // A variable that the room lacks takes its card's value, or the middle of its range without a
  // card: (10 + 14) / 2 = 12 for Vol_B. With the averaging flag on, the mean over its points is
  // used even if a card exists. Moving On from 0 to 1 adds 50, so its mean is the value at 0 plus
  // 25.
  const Caso casos[] = {
      {"Vol_B fixed at 10",
       {kTodasC[0]},
       kTodasD,
       fijosC,
       ninguno,
       false,
       [](TAdminEstados& s) { return valorDePrueba(3, s.xr[0], 10, s.xd[0]); }},
      {"Vol_B at the middle of its range",
       {kTodasC[0]},
       kTodasD,
       ninguno,
       ninguno,
       false,
       [](TAdminEstados& s) { return valorDePrueba(3, s.xr[0], 12, s.xd[0]); }},
      {"On fixed at 1",
       kTodasC,
       {},
       ninguno,
       fijosD,
       false,
       [](TAdminEstados& s) { return valorDePrueba(3, s.xr[0], s.xr[1], 1); }},
      {"On averaged over 0 and 1",
       kTodasC,
       {},
       ninguno,
       fijosD,
       true,
       [](TAdminEstados& s) { return valorDePrueba(3, s.xr[0], s.xr[1], 0) + 25; }},
      {"Vol_A averaged over its points 0, 1, 2",
       {kTodasC[1]},
       kTodasD,
       ninguno,
       ninguno,
       true,
       [](TAdminEstados& s) {
         NReal m = 0;
         // The room has only Vol_B here, so s.xr[0] is Vol_B and Vol_A is the variable averaged
         // out.
         for (NReal a : {0.0, 1.0, 2.0}) m += valorDePrueba(3, a, s.xr[0], s.xd[0]) / 3;
         return m;
       }},
      {"the room's own extra variable is ignored",
       {kTodasC[0], kTodasC[1], {"Otra", 2, 0, 1}},
       kTodasD,
       ninguno,
       ninguno,
       true,
       [](TAdminEstados& s) { return valorDePrueba(3, s.xr[0], s.xr[1], s.xd[0]); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    auto a = sala(c.c, c.d, fin);
    a->EngancharFrameFinal(*aux, c.fC, c.fD, c.promediar, "", 1.0, false, "", nada);
    esperarFrame(*a, c.f);
  }

  // A fixed or room value outside the earlier function's values is refused.
  TListaDeCosas malo(0, "d");
  // On has two values, 0 and 1, in the earlier function, so 2 is the first one past its range.
  malo.Add(std::make_unique<TEngancheCFEntero>(0, "On", "", 2));
  auto a = sala(kTodasC, {}, fin);
  EXPECT_NE(mensajeDe([&] {
              a->EngancharFrameFinal(*aux, ninguno, malo, false, "", 1, false, "", nada);
            }).find("la variable discreta On de la función con que se engancha toma el valor 2, fuera de 0..1"),
            std::string::npos);
  // Here the room's own variable is too wide: its On runs over 0..2, and the stars with On at 2
  // have no counterpart in the earlier function.
  auto b = sala(kTodasC, {{"On", 3, 0, 0}}, fin);
  EXPECT_THROW(b->EngancharFrameFinal(*aux, ninguno, ninguno, false, "", 1, false, "", nada), std::runtime_error);
  // An item of another class in the list.
  EXPECT_THROW(a->EngancharFrameFinal(*aux, fijosD, ninguno, false, "", 1, false, "", nada), std::runtime_error);
}

TEST(Enganche, UniformizeSplitsNamesAndFlattensTheListedVariables) {
  const TFecha fin = TFecha::CreateDesdeAnioMesDia(2020, 1, 2);
  auto nueva = [&] {
    auto a = sala({{"Vol A", 3, 0, 2}, {"B", 4, 0, 3}}, {}, fin);
    // Squares make the cells along B unequal, so flattening changes them visibly; row 3 is the
    // final frame.
    for (int32_t s = 0; s < 12; ++s) a->constelacion->setCF(3, s, s * s);
    return a;
  };
  // Stars s = a + 3 b: flat along B means, for each a, the mean of s^2 over b.
  auto mediaEnB = [](int32_t a) { return ((a * a) + (a + 3) * (a + 3) + (a + 6) * (a + 6) + (a + 9) * (a + 9)) / 4.0; };
  // Spaces around a name, a repeated name and quotes must all lead to the same result as plain B.
  for (const char* lista : {"B", " B ; B", "\"B\""}) {
    SCOPED_TRACE(lista);
    auto a = nueva();
    a->Uniformizar(lista);
    // For a = 0 the stars are 0, 3, 6 and 9, so each of them becomes (0 + 9 + 36 + 81) / 4 = 31.5.
    for (int32_t s = 0; s < 12; ++s) EXPECT_EQ(a->constelacion->getCF(3, s), mediaEnB(s % 3)) << s;
  }
  auto a = nueva();
  // A name that contains a space needs quotes. With both variables listed the whole frame becomes
  // one mean, (0 + 1 + 4 + ... + 121) / 12 = 506 / 12.
  a->Uniformizar("\"Vol A\";B");
  for (int32_t s = 0; s < 12; ++s) EXPECT_EQ(a->constelacion->getCF(3, s), 506.0 / 12.0);

  // Without quotes, Vol A breaks at the space and Vol is looked up. An empty entry between two
  // semicolons is reported as an empty name. B is valid in the first two lists, yet it must not be
  // flattened before the others are checked.
  for (auto [lista, nombre] : {std::pair{"B;Vol A", "Vol"}, {"B;;B", ""}, {"Cota", "Cota"}}) {
    auto b = nueva();
    EXPECT_EQ(mensajeDe([&] { b->Uniformizar(lista); }),
              std::string("No enonctré: ") + nombre +
                  ", en la función de CF. Imposible aplicar uniformizador sobre dicha variable");
    EXPECT_EQ(b->constelacion->getCF(3, 11), 121);  // nothing changed
  }
  auto c = nueva();
  // A blank list asks for nothing and is accepted, unlike an empty entry inside a list.
  c->Uniformizar("  ");
  EXPECT_EQ(c->constelacion->getCF(3, 11), 121);
}

TEST(Enganche, UniformizeAndMultiplierAfterCoupling) {
  auto aux = adminDePrueba(4);
  llenarDePrueba(*aux);
  const TFecha fin = TFecha::CreateDesdeAnioMesDia(2020, 1, 3);
  TCosa nada;
  auto a = sala(kTodasC, kTodasD, fin);
  a->EngancharFrameFinal(*aux, ninguno, ninguno, false, "On", 0.9, false, "", nada);
  // Flattening On gives the value at 0 plus 25, and the multiplier 0.9 then applies to that mean.
  esperarFrame(*a, [](TAdminEstados& s) { return 0.9 * (valorDePrueba(3, s.xr[0], s.xr[1], 0) + 25); });
  // A bad name leaves the coupled frame, neither flattened nor scaled.
  auto b = sala(kTodasC, kTodasD, fin);
  // Unlike a refused date, a bad name is reported after the coupled values have been written to
  // the final row.
  EXPECT_THROW(b->EngancharFrameFinal(*aux, ninguno, ninguno, false, "Nada", 0.9, false, "", nada), std::runtime_error);
  esperarFrame(*b, [](TAdminEstados& s) { return valorDePrueba(3, s.xr[0], s.xr[1], s.xd[0]); });
}

// A room whose functions the mapping program may call.
class SalaDePrueba : public TCosa {
 public:
  void RegistrarFunciones(TEvaluadorExpresionesSimples& ev) override {
    // Adds 1, which the mapping program takes off again, so Vol_B arrives unchanged only if this
    // function was really called. The evaluator takes ownership of the function object.
    ev.agregarFuncionDeUsuario(std::make_unique<TFunc_F_F_OfObject>("CE_Prueba", [](double x) { return x + 1; }));
  }
};

TEST(Enganche, MappingProgramFeedsTheEarlierFunction) {
  auto aux = adminDePrueba(4);
  llenarDePrueba(*aux);
  const TFecha fin = TFecha::CreateDesdeAnioMesDia(2020, 1, 3);
  SalaDePrueba s;
  // Half the room's volume A; B through the room's function; On as is.
  const std::string mapeo =
      "// the earlier function's volumes\n"
      "$Y_Vol_A := $X_Vol_A / 2;\n"
      "$Y_Vol_B := CE_Prueba($X_Vol_B) - 1; // the same\n"
      "$Y_On := $X_On";
  auto a = sala(kTodasC, kTodasD, fin);
  a->EngancharFrameFinal(*aux, ninguno, ninguno, false, "", 1.0, true, mapeo, s);
  esperarFrame(*a, [](TAdminEstados& r) {
    // Vol_A / 2 lies between grid points; the earlier function interpolates
    // linearly there.
    const NReal m = r.xr[0] / 2;
    // For a room Vol_A of 1, m = 0.5, lo = 0 and w = 0.5. At the top, Vol_A = 2 gives lo = 1 and w
    // = 0, so lo + 1 = 2 is still a point of the earlier grid.
    const NReal lo = std::floor(m), w = m - lo;
    return (1 - w) * valorDePrueba(3, lo, r.xr[1], r.xd[0]) + w * valorDePrueba(3, lo + 1, r.xr[1], r.xd[0]);
  });

  // Nothing assigned: every variable of the earlier function is averaged out.
  auto b = sala(kTodasC, kTodasD, fin);
  // The program runs but sets none of the earlier function's variables. They are averaged although
  // the averaging flag is false, so with a mapping the flag does not decide this.
  b->EngancharFrameFinal(*aux, ninguno, ninguno, false, "", 1.0, true, "$Z := 1", s);
  // The plain mean over all 3 * 5 * 2 = 30 combinations, the same constant for every star of the
  // room.
  NReal media = 0;
  for (NReal va : {0.0, 1.0, 2.0})
    for (NReal vb : {10.0, 11.0, 12.0, 13.0, 14.0})
      for (int32_t on : {0, 1}) media += valorDePrueba(3, va, vb, on) / 30;
  esperarFrame(*b, [&](TAdminEstados&) { return media; });

  auto c = sala(kTodasC, kTodasD, fin);
  EXPECT_THROW(c->EngancharFrameFinal(*aux, ninguno, ninguno, false, "", 1.0, true, "$Y_Vol_A := (1", s),
               std::exception);
}

TEST(Enganche, FixedValueCardsReadTheirUnitsFromOldNames) {
  // The classes are registered before any card is read back from its lines, and finalized at the
  // end in reverse order.
  ucosa::registrarClases();
  uestados::registrarClases();
  struct Caso {
    const char* version;
    const char* texto;
    std::string nombre, unidades;
  };
  // Up to version 93 the text in brackets is moved from the name to the units, replacing the
  // stored Hm3: the second case, without brackets, ends with no units at all. From version 94 on,
  // both fields are kept as written.
  const Caso casos[] = {
      {"93", "Vol_B [Hm3]", "Vol_B", "Hm3"},
      {"93", "Vol_B", "Vol_B", ""},
      {"93", "[x] Vol", "", "x"},
      {"94", "Vol_B [Hm3]", "Vol_B [Hm3]", "Hm3"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.version) + " " + c.texto);
    TEngancheCFReal e(0, c.texto, "Hm3", 10);
    TDAofString lineas = e.toLineas(0);
    // The card is written in the current layout and only its first line, the version, is replaced,
    // which makes the reader treat it as an older one.
    lineas[0] = std::string("VERSION=") + c.version;
    auto leida = TCosa::CreateFromLineas(nullptr, 0, lineas);
    auto* r = dynamic_cast<TEngancheCFReal*>(leida.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nombreVar, c.nombre);
    EXPECT_EQ(r->unidades, c.unidades);
    EXPECT_EQ(r->valor, 10);
  }
  // The integer card follows the same rule: its stored units are empty, so bool can only come from
  // the name.
  TEngancheCFEntero e(0, "On [bool]", "", 1);
  TDAofString lineas = e.toLineas(0);
  lineas[0] = "VERSION=93";
  auto leida = TCosa::CreateFromLineas(nullptr, 0, lineas);
  auto* r = dynamic_cast<TEngancheCFEntero*>(leida.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->nombreVar, "On");
  EXPECT_EQ(r->unidades, "bool");
  EXPECT_EQ(r->valor, 1);
  uestados::finalizarClases();
  ucosa::finalizarClases();
}

}  // namespace
}  // namespace zelbar
