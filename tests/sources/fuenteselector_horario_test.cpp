/*
 * Checks a source that picks, for each hour, the terminal of another source to copy, according to
 * hour lists kept per type of day. The first test sets up one input with fixed values and one card
 * with two pairs, then moves the step start and compares the output with a table. A card comes
 * into force through the updater, so memory, cards and updater are prepared in that order before
 * any step. The second test reads a pair from text and checks that its hours are sorted for the
 * lookup.
 */
#include "sources/fuenteselector_horario.h"

#include <gtest/gtest.h>

#include "tests/sources/salaprueba.h"

namespace zelbar {
namespace {

using prueba::F;

// An input that never writes its vector, so the values the test puts there last through every
// step.
class TEntrada : public TFuenteAleatoria {
 public:
  using TFuenteAleatoria::TFuenteAleatoria;
  void Sortear(TDAofNReal&) override {}
  void ValorEsperado(TDAofNReal&) override {}
};

struct CasoHora {
  const char* nombre;
  bool usarTipoDeDia;
  TFecha inicio;
  NReal esperado;
};

TEST(FuenteSelectorHorario, ParesPorHoraYTipoDeDia) {
  prueba::registrarClasesDeFuentes();
  auto g = prueba::globsSim(F(2021, 1, 1), F(2022, 1, 1), {1});
  TEntrada e(0, "e", 0, true);
  prueba::conBornes(e, {"a", "b"});
  e.PrepararMemoria(nullptr, g.get());
  // Set after PrepararMemoria, which sizes the vector. 100 and 200 can't be confused with the
  // defaults 1, 2 and 3, so each result tells which rule produced it.
  e.bornera = {100, 200};
  TFuenteSelector_horario s(0, "sel");
  prueba::conBornes(s, {"x"});
  auto ficha = prueba::ficha<TFichaFuenteSelector_horario>();
  ficha->ValorPorDefecto_HABIL = 1;
  ficha->ValorPorDefecto_SEMI_FERIADO = 2;
  ficha->ValorPorDefecto_FERIADO = 3;
  // Lists given unsorted are found all the same.
  ficha->FuentesYHorarios->Add(
      std::make_unique<TFuenteYHorario>(0, &e, 0, TDAofNInt{23, 8, 9}, TDAofNInt{10}, TDAofNInt{}));
  // Hour 9 on working days and hour 10 on Saturdays are also in the first pair, so these two
  // overlaps show that the order of the pairs decides.
  ficha->FuentesYHorarios->Add(
      std::make_unique<TFuenteYHorario>(0, &e, 1, TDAofNInt{10, 9}, TDAofNInt{10}, TDAofNInt{12}));
  // The list takes ownership of the card in the next line; this pointer lets the test go on
  // changing it.
  TFichaFuenteSelector_horario* f = ficha.get();
  s.lpd->Add(std::move(ficha));
  s.PrepararMemoria(nullptr, g.get());
  s.PrepararFichas(nullptr);
  g->actualizadorFichas->setAvanzando(true);
  g->actualizadorFichas->Inicializar(g->fechaIniSim, g->fechaFinSim);
  EXPECT_EQ(f->InfoAdicional(), "nHorarios: 2");
  EXPECT_EQ(s.DescClase(), "Fuente selector horario");
  EXPECT_EQ(f->DescClase(), "Ficha de Fuente selector horario");
  EXPECT_TRUE(s.referenciaAFuente(&e));
  EXPECT_FALSE(s.referenciaAFuente(&s));

  // 2021-01-02 is a Saturday, 2021-01-03 a Sunday, 2021-01-04 a Monday.
  const CasoHora casos[] = {
      {"hábil 8", true, F(2021, 1, 4, 8), 100},
      {"hábil 9, el primer par gana", true, F(2021, 1, 4, 9), 100},
      {"hábil 10", true, F(2021, 1, 4, 10), 200},
      {"hábil 23", true, F(2021, 1, 4, 23), 100},
      {"hábil 11, por defecto", true, F(2021, 1, 4, 11), 1},
      {"sábado 10", true, F(2021, 1, 2, 10), 100},
      {"sábado 11, por defecto", true, F(2021, 1, 2, 11), 2},
      {"domingo 12", true, F(2021, 1, 3, 12), 200},
      {"domingo 13, por defecto", true, F(2021, 1, 3, 13), 3},
      {"sin tipo de día: domingo 10 es hábil", false, F(2021, 1, 3, 10), 200},
      {"sin tipo de día: domingo 13, por defecto hábil", false, F(2021, 1, 3, 13), 1},
      {"a un segundo de las 10 cuenta las 9", true, TFecha(F(2021, 1, 4, 10).dt - 1.0 / 86400), 100},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    f->usarTipoDeDia = c.usarTipoDeDia;
    g->setFechaInicioDelPaso(c.inicio);
    s.SorteosDelPaso(true);
    // The draw leaves 0 in the output. The selected value appears only with
    // CalcularSalidasDelPaso.
    EXPECT_EQ(s.bornera[0], 0.0);
    s.CalcularSalidasDelPaso();
    EXPECT_EQ(s.bornera[0], c.esperado);
  }
  // A day type outside 0..2 has no hours.
  EXPECT_FALSE(static_cast<TFuenteYHorario*>(f->FuentesYHorarios->getItem(1))->contieneHora(10, 3));

  // No pairs: the day type's default.
  (void)f->FuentesYHorarios->Clear();
  // The last row of the table left usarTipoDeDia at true, so this Saturday gives 2 and not the
  // working-day default 1.
  g->setFechaInicioDelPaso(F(2021, 1, 2, 10));
  s.CalcularSalidasDelPaso();
  EXPECT_EQ(s.bornera[0], 2.0);
}

TEST(FuenteSelectorHorario, HorasOrdenadasAlLeer) {
  prueba::registrarClasesDeFuentes();
  const char* texto =
      "VERSION=170\n"
      "p= <+TFuenteYHorario>\n  capa= 0;\n  fuente= <TFuenteConstante.k>;\n  idBorne= 2;\n"
      "  horario_HABIL= [4| 20, 3, 17, 5];\n  horario_SEMI_FERIADO= [0| ];\n  horario_FERIADO= [2| 9, 1];\n"
      "<-TFuenteYHorario>;\n";
  // No source named k is ever provided. The hour lookup doesn't need the reference, so it can stay
  // unresolved.
  TCatalogoReferencias cat;
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, texto, "p.ese");
  std::unique_ptr<TFuenteYHorario> p;
  ASSERT_TRUE(a->ReadCosa("p", p));
  EXPECT_EQ(p->idBorne, 2);
  EXPECT_EQ(p->horario_HABIL, (TDAofNInt{3, 5, 17, 20}));
  EXPECT_EQ(p->horario_FERIADO, (TDAofNInt{1, 9}));
  for (const int h : {3, 5, 17, 20}) EXPECT_TRUE(p->contieneHora(h, 0));
  // The absent hours fall below the first entry, between entries and above the last, the places
  // where a search in sorted data can go wrong.
  for (const int h : {0, 4, 18, 21}) EXPECT_FALSE(p->contieneHora(h, 0));
  EXPECT_FALSE(p->contieneHora(5, 1));
  EXPECT_TRUE(p->contieneHora(9, 2));
}

}  // namespace
}  // namespace zelbar
