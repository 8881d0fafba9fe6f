/*
 * Exercises the behaviour shared by all random sources: how the value vector is laid out, how
 * functions are registered on terminals and evaluated, when the next draw falls, and how a source
 * is described, saved and read back. Most tests use a small source with fixed values, prepared
 * against a simulation calendar from one of two helpers. The order is the same throughout: name
 * the terminals, register the functions, call PrepararMemoria, then draw and evaluate. Terminals
 * come first in the vector and function results follow, so indices given out at registration stay
 * valid after preparation.
 */
#include "sources/fuentesaleatorias.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/vardefs.h"
#include "tests/sources/salaprueba.h"

namespace zelbar {
namespace {

using prueba::F;

// A source that writes fixed values, with a cost and the hooks it is told.
class TFuenteFija : public TFuenteAleatoria {
 public:
  TDAofNReal valores;
  NReal costo = 0.0;
  THooksFuente hooks;
  int32_t nSorteos = 0;
  using TFuenteAleatoria::TFuenteAleatoria;
  // Writes from index 0 and leaves the rest of b untouched, so b needs at least valores.size()
  // entries. Function results placed after the terminals survive the draw.
  void Sortear(TDAofNReal& b) override {
    ++nSorteos;
    for (size_t i = 0; i < valores.size(); ++i) b[i] = valores[i];
  }
  // Writes the first entry without a size check, so it needs a source with at least one terminal.
  void ValorEsperado(TDAofNReal& b) override { b[0] = -1.0; }
  NReal CostoEnSimplex() override { return costo; }
  THooksFuente hooksDeclarados() const override { return hooks; }
};

std::unique_ptr<TGlobs> globsHorarios() {
  prueba::registrarClasesDeFuentes();
  return prueba::globsSim(F(2021, 1, 1), F(2022, 1, 1), {1.0});
}

// The three durations add up to 24 hours, so one step is a whole day split into three postes of 5,
// 7 and 12 hours.
std::unique_ptr<TGlobs> globsDiarios() {
  prueba::registrarClasesDeFuentes();
  return prueba::globsSim(F(2021, 1, 1), F(2022, 1, 1), {5, 7, 12});
}

TEST(FuenteAleatoria, DisposicionDeLaBornera) {
  auto g = globsHorarios();
  TFuenteFija vacia(0, "vacia", 0, true);
  vacia.PrepararMemoria(nullptr, g.get());
  EXPECT_TRUE(vacia.bornera.empty());
  // An empty block is printed with its last index one below its first, which is why a source with
  // no terminals shows 0..-1 for each block.
  EXPECT_EQ(vacia.DescripcionBornera(), "RB  : 0..-1\nWa   :0..-1\nX   :0..-1\nXs  :0..-1\nBC  :0..-1");

  TFuenteFija f(0, "f", 0, true);
  prueba::conBornes(f, {"Caudal", "Viento"});
  auto id = std::make_shared<TFRenR_ComprasSocio>(0);
  auto otra = std::make_shared<TFRenR_ComprasSocio>(0);
  EXPECT_EQ(f.idBorne("viENTO"), 1);  // letter case is ignored
  // Results are numbered after the terminals. Two terminals hold 0 and 1, so the first registered
  // function gets index 2, before any memory has been prepared.
  EXPECT_EQ(f.RegistrarFuncion(id, "viento", 2), 2);
  // Again on the same terminal: the same index, and the first selector stays.
  EXPECT_EQ(f.RegistrarFuncion(id, "Viento", 0), 2);
  // The same function on another terminal is another record.
  EXPECT_EQ(f.RegistrarFuncion(id, "Caudal", -1), 3);
  EXPECT_EQ(f.RegistrarFuncion(otra, "Viento", -1), 4);
  // Five calls leave three records: the pair of function object and terminal is the key, and
  // repeating a pair adds nothing.
  EXPECT_EQ(f.FuncionesRegistradas->Count(), 3);
  f.PrepararMemoria(nullptr, g.get());
  EXPECT_EQ(f.bornera.size(), 5u);
  EXPECT_EQ(f.DescripcionBornera(), "RB  : 0..1\nWa   :2..1\nX   :2..1\nXs  :2..1\nBC  :2..4");
  // There is one selector for each entry of the vector, with -1 where none applies. Index 2 keeps
  // the 2 of its first registration, although the second call asked for 0.
  EXPECT_EQ(f.selectorPorIndice, (TDAofNInt{-1, -1, 2, -1, -1}));
  EXPECT_EQ(f.idBorne("Viento", id.get()), 2);
  EXPECT_EQ(f.idBorne("Caudal", id.get()), 3);
  // The lookup goes by function object and not by class: otra is registered on Viento alone, so
  // asking for it on Caudal gives -1.
  EXPECT_EQ(f.idBorne("Caudal", otra.get()), -1);
  // Repeating an existing registration is still answered after preparation.
  EXPECT_EQ(f.RegistrarFuncion(id, "Viento", 5), 2);
}

TEST(FuenteAleatoria, SelectorDePosteEnLasFunciones) {
  auto g = globsDiarios();  // hours 0-4 poste 0, 5-11 poste 1, 12-23 poste 2
  TFuenteFija f(0, "f", 0, true);
  prueba::conBornes(f, {"x"});
  f.valores = {10.0};
  // Both functions read the same terminal and differ only in the selector: 2 restricts the result
  // to that poste, and -1 applies it at every hour.
  const int32_t enPoste2 = f.RegistrarFuncion(std::make_shared<TFRenR_ComprasSocio>(0), "x", 2);
  const int32_t siempre = f.RegistrarFuncion(std::make_shared<TFRenR_ComprasSocio>(0), "x", -1);
  f.PrepararMemoria(nullptr, g.get());
  for (int32_t k = 0; k < 24; ++k) {
    SCOPED_TRACE(k);
    g->kSubMuestra = k;
    f.SorteosDelPaso(true);
    f.EvaluarFuncionesRegistradas();
    // Poste 2 begins at hour 5 + 7 = 12. Before that the entry must read 0, so it can't keep a
    // value from an earlier evaluation.
    EXPECT_EQ(f.bornera[static_cast<size_t>(enPoste2)], k >= 12 ? 10.0 : 0.0);
    EXPECT_EQ(f.bornera[static_cast<size_t>(siempre)], 10.0);
  }
}

}  // namespace
}  // namespace zelbar

namespace zelbar {
namespace {

TEST(FuenteAleatoria, Textos) {
  auto g = globsHorarios();
  TFuenteFija f(0, "eolo", 0, true);
  prueba::conBornes(f, {"v"});
  f.RegistrarFuncion(std::make_shared<TFRenR_ComprasSocio>(0), "v", -1);
  f.PrepararMemoria(nullptr, g.get());
  // Assigned after PrepararMemoria has sized the vector, and with the same length of two: one
  // terminal and one function result.
  f.bornera = {1.5, 2.25};
  std::ostringstream d;
  f.Dump(d, "\t");
  EXPECT_EQ(d.str(),
            "TFuenteFija, eolo\n\tNombre: v\n\n\tRB  : 0..0\n\tWa   :1..0\n\tX   :1..0\n\tXs  :1..0\n\tBC  :1..1\n"
            "\tbornera[0]= 1.500\n\tbornera[1]= 2.250\n\n");

  // The whole vector is published as "Borne".
  f.PublicarVariables();
  ASSERT_EQ(f.varDefsPublicadas->Count(), 1);
  EXPECT_EQ(f.varDefsPublicadas->getItem(0)->nombre, "Borne");
  EXPECT_EQ(f.varDefsPublicadas->getItem(0)->AsVNR(), (TDAofNReal{1.5, 2.25}));

  // One-line summary: layer, then the card's own summary or the first two dated.
  TFuenteConstante k(3, "k");
  EXPECT_EQ(k.InfoAdicional(), "3,  ");
  k.lpd->Add(std::make_unique<TFichaFuenteConstante>(0, F(2021, 1, 1), nullptr, 2.5));
  EXPECT_EQ(k.InfoAdicional(), "3,  0, 2021-01-01,V:2.5");
  k.lpd->Add(std::make_unique<TFichaFuenteConstante>(0, F(2021, 2, 1), nullptr, 1e-7));
  EXPECT_EQ(k.InfoAdicional(), "3,  2021-01-01: 0, 2021-01-01,V:2.5, 2021-02-01: 0, 2021-02-01,V:1E-07");
  k.lpd->Add(std::make_unique<TFichaFuenteConstante>(0, F(2021, 3, 1), nullptr, 4.0));
  // The third card adds nothing but the closing ellipsis; its value 4.0 isn't shown.
  EXPECT_EQ(k.InfoAdicional(), "3,  2021-01-01: 0, 2021-01-01,V:2.5, 2021-02-01: 0, 2021-02-01,V:1E-07 ...");
}

// A class declares exactly the optional hooks it overrides.
class TConCosto : public TFuenteFija {
 public:
  using TFuenteFija::TFuenteFija;
  // Overridden here but not added to the declared set, so the compile-time check below must find
  // this class incomplete.
  NReal CostoDirectoDelPaso() override { return 1.0; }
};
// Same override as above, but kHooks joins the flags of the base with the new one and
// hooksDeclarados returns that set. Both parts have to change together when another hook is
// overridden.
class TConCostoDeclarado : public TFuenteFija {
 public:
  static constexpr THooksFuente kHooks = TFuenteFija::kHooks | THookFuente::CostoDirectoDelPaso;
  THooksFuente hooksDeclarados() const override { return kHooks; }
  using TFuenteFija::TFuenteFija;
  NReal CostoDirectoDelPaso() override { return 1.0; }
};
// Evaluated by the compiler, so a source whose declaration and overrides disagree stops the build
// rather than failing a test.
static_assert(!hooksFuenteCompletos<TConCosto>);
static_assert(hooksFuenteCompletos<TConCostoDeclarado>);
static_assert(hooksFuenteCompletos<TFuenteConstante> && hooksFuenteCompletos<TFuenteSelector_horario> &&
              hooksFuenteCompletos<TFuenteCombinacion>);

// Draw step and simulation step are in hours, and the expected date of the next draw is a day
// count like TFecha::dt.
struct CasoProximo {
  const char* nombre;
  int32_t durSorteo;
  NReal horasPaso;
  TFecha inicio;
  double esperado;
};

TEST(FuenteAleatoria, FechaProximoSorteo) {
  prueba::registrarClasesDeFuentes();
  // Computed in single precision and then widened. The rounding error of 730/24 in float is about
  // 6e-7 days, well above the 1e-9 tolerance used below, so a plain double division would not
  // match.
  const double mes = static_cast<double>(730.0f / 24.0f);
  // Long draw steps follow a grid that starts on 1 January. For the weekly source, 10 January lies
  // between the multiples at 8 and 15, so the next draw is the 15th. On 31 December, 364 days in,
  // the next draw is seven days later, while 1 January starts the new grid and gives the 8th. For
  // 730 hours, 10 March is day 68, between two and three times 30.42 days, hence 3 * mes. A draw
  // step no longer than the simulation step gives the start of the next step.
  const CasoProximo casos[] = {
      {"diaria en pasos horarios, a las 13", 24, 1, F(2021, 3, 10, 13), F(2021, 3, 11).dt},
      {"sin paso propio", 0, 24, F(2021, 3, 10), F(2021, 3, 11).dt},
      {"más corta que el paso", 5, 24, F(2021, 3, 10), F(2021, 3, 11).dt},
      {"horaria en pasos de 10 minutos", 1, 1.0 / 6, F(2021, 3, 10, 13, 20),
       F(2021, 3, 10, 13).dt + static_cast<double>(1.0f / 24.0f)},
      {"de 12 horas, pasada la primera del día", 12, 1, F(2021, 3, 10, 13), F(2021, 3, 11).dt},
      {"de 12 horas, de madrugada", 12, 1, F(2021, 3, 10, 3), F(2021, 3, 10, 12).dt},
      {"semanal en pasos diarios", 168, 24, F(2021, 1, 10), F(2021, 1, 15).dt},
      {"semanal, en un múltiplo de 7 días", 168, 24, F(2021, 1, 15), F(2021, 1, 22).dt},
      {"semanal, fin de diciembre", 168, 24, F(2021, 12, 28), F(2021, 12, 31).dt},
      {"semanal, 31 de diciembre", 168, 24, F(2021, 12, 31), F(2022, 1, 7).dt},
      {"semanal, 1 de enero", 168, 24, F(2022, 1, 1), F(2022, 1, 8).dt},
      {"semanal, 2 de enero", 168, 24, F(2022, 1, 2), F(2022, 1, 8).dt},
      {"mensual (730 h) alineada con el año", 730, 24, F(2021, 3, 10), F(2021, 1, 1).dt + 3 * mes},
      {"mensual, primer paso del año", 730, 24, F(2022, 1, 1), F(2022, 1, 1).dt + mes},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto g = prueba::globsSim(F(2021, 1, 1), F(2023, 1, 1), {c.horasPaso});
    g->setFechaInicioDelPaso(c.inicio);
    TFuenteFija f(0, "f", c.durSorteo, true);
    f.PrepararMemoria(nullptr, g.get());
    const double t = f.fechaProximoSorteo();
    EXPECT_NEAR(t, c.esperado, 1e-9);
    // The previous draw is never after the step start.
    if (c.durSorteo / 24.0 > g->diasDelPaso) {
      // For the weekly row of 10 January this is 15 - 7 = 8, which is not after the 10th, while 15
      // is. The tolerance admits a draw that falls exactly on the step start.
      EXPECT_LE(t - f.durPasoDeSorteoEnDias, c.inicio.dt + 1e-9);
      EXPECT_GT(t, c.inicio.dt);
    }
  }
}

TEST(FuenteAleatoria, CostoEnElProblemaYEnvoltorioPorMuestra) {
  auto g = prueba::globsSim(F(2021, 1, 1), F(2022, 1, 1), {24});
  TFuenteFija f(0, "f", 0, true);
  f.costo = 7.5;
  TSimplex spx(2, 3);
  spx.setElem(spx.nf, spx.nc, 1.0);
  // The 7.5 is subtracted once from the 1.0 already there, giving -6.5; the 4 passed along doesn't
  // scale it.
  f.cargarCostoEnSimplex(spx, 4);
  EXPECT_DOUBLE_EQ(spx.getElem(spx.nf, spx.nc), -6.5);  // the cost lowers the maximised objective
  EXPECT_DOUBLE_EQ(spx.getElem(1, spx.nc), 0.0);

  // Only a source whose samples are picked, slaved by more than one hour.
  auto hacer = [&](int32_t dur, bool promediar) {
    auto s = std::make_unique<TFuenteFija>(0, "s", dur, promediar);
    // The wrapper takes ownership of the source in the next line, so a raw pointer is kept to
    // question it. It is valid as long as w lives.
    TFuenteFija* p = s.get();
    auto w = std::make_unique<TEsclavizadorSubMuestreado>(0, "SubMuestreada_s", std::move(s), promediar);
    // Building the wrapper is enough to link it to the source. Two flags are returned because the
    // pointer has to be compared before w is destroyed.
    const bool hay = p->esclavizadorPorMuestra(*g) == w.get();
    const bool nada = p->esclavizadorPorMuestra(*g) == nullptr;
    return std::make_pair(hay, nada);
  };
  EXPECT_EQ(hacer(1, false), std::make_pair(true, false));
  EXPECT_EQ(hacer(1, true), std::make_pair(false, true));
  EXPECT_EQ(hacer(23, false), std::make_pair(false, true));  // 24 - 23 is not more than one hour
}

TEST(FuenteAleatoria, ReferenciaPersistidaABorne) {
  prueba::registrarClasesDeFuentes();
  prueba::TSalaPrueba sala(globsHorarios());
  sala.leer(
      "VERSION=170\n"
      "fuentes= <+TListFuenteAleatoria>\n"
      "  Nombre= listaFuentes;\n  capa= 0;\n  n= 1;\n"
      "  := <+TFuenteConstante>\n" +
      prueba::camposDeFuente("k", "[2| a, b]", 0, true, "    ") +
      "  <-TFuenteConstante>;\n"
      "<-TListFuenteAleatoria>;\n");
  const char* texto =
      "VERSION=170\n"
      "r= <+TFuenteAleatoria_Borne>\n  capa= 0;\n  fuentes= <TFuenteConstante.k>;\n  borne= B;\n"
      "<-TFuenteAleatoria_Borne>;\n";
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, &sala.catalogo, texto, "r.ese");
  std::unique_ptr<TFuenteAleatoria_Borne> r;
  ASSERT_TRUE(a->ReadCosa("r", r));
  // Reading leaves the reference as a name. It becomes a pointer only here, once the list that
  // holds the source k exists.
  sala.catalogo.resolverReferencias(*sala.listaFuentes);
  ASSERT_EQ(r->fuentes, &sala.fuente("k"));
  // -1 marks a terminal index that hasn't been looked up yet; the first resolverIdBorne turns B
  // into 1, the place of b in the list a, b.
  EXPECT_EQ(r->iBorne, -1);
  TCosaConNombre actor(0, "central");
  EXPECT_EQ(r->resolverIdBorne(actor), 1);
  r->borne = "otro";  // cached: not looked up again
  EXPECT_EQ(r->resolverIdBorne(actor), 1);
  // A copy is a new read: its index is resolved again.
  r->iBorne = 7;
  TCatalogoReferencias cat;
  auto copia = r->Clonar(&cat, 0);
  EXPECT_EQ(static_cast<TFuenteAleatoria_Borne*>(copia.get())->iBorne, -1);
}

TEST(FuenteAleatoria, ClavesVersionesYDefectos) {
  prueba::registrarClasesDeFuentes();
  auto leer = [](const std::string& texto) {
    TCatalogoReferencias cat;
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, texto, "f.ese");
    std::unique_ptr<TFuenteConstante> f;
    a->ReadCosa("f", f);
    return f;
  };
  // Defaults: draw step 0, no terminals, averaging; ResumirPromediando exists from version 42.
  auto v41 = leer(
      "VERSION=41\nf= <+TFuenteConstante>\n  nombre= k;\n  durPasoDeSorteoEnHoras= 0;\n"
      "  NombresDeBornes_Publicados= [0| ];\n  ResumirPromediando= F;\n  lpd= NIL;\n<-TFuenteConstante>;\n");
  ASSERT_NE(v41, nullptr);
  EXPECT_EQ(v41->durPasoDeSorteoEnHoras, 0);
  EXPECT_TRUE(v41->NombresDeBornes_Publicados->empty());
  EXPECT_TRUE(v41->ResumirPromediando);
  // The text says lpd= NIL, yet the source ends up with an empty list of its own that points back
  // to it, so callers can add cards without a null check.
  ASSERT_NE(v41->lpd, nullptr);
  EXPECT_EQ(v41->lpd->propietario, v41.get());
  auto v42 = leer(
      "VERSION=42\nf= <+TFuenteConstante>\n  nombre= k;\n  durPasoDeSorteoEnHoras= 0;\n"
      "  NombresDeBornes_Publicados= [0| ];\n  ResumirPromediando= F;\n  lpd= NIL;\n<-TFuenteConstante>;\n");
  EXPECT_FALSE(v42->ResumirPromediando);

  // Written in the current layout, read back, written again: the same text.
  TFuenteConstante k(0, "k", 24);
  prueba::conBornes(k, {"x", "y"});
  k.ResumirPromediando = false;
  k.lpd->Add(prueba::ficha<TFichaFuenteConstante>(3.5));
  // The saved lines serve twice: their order of keys is checked as text, and then they are read
  // into a copy whose own lines must be identical.
  const TDAofString lineas = k.toLineas(0);
  std::string texto;
  for (const auto& l : lineas) texto += l + "\n";
  EXPECT_NE(texto.find("  durPasoDeSorteoEnHoras= 24;\n  NombresDeBornes_Publicados= [2| x, y];\n"
                       "  ResumirPromediando= 0;\n  lpd= <+TFichasLPD>"),
            std::string::npos);
  TCatalogoReferencias cat;
  auto copia = TCosa::CreateFromLineas(&cat, 0, lineas);
  EXPECT_EQ(copia->toLineas(0), lineas);
}

}  // namespace
}  // namespace zelbar
