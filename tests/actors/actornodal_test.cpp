// Actors on one node and between two: reading by version, their node
// references, and the per-poste arrays they prepare.
#include "actors/actornodal.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

TEST(ActorUniNodal, LecturaPorVersion) {
  registrarClasesDeActores();
  struct Caso {
    int32_t version;
    std::string claves;
    TDAofNInt barras;
    TDAofString codigos;
    int32_t prioridad;
  };
  // The list of codes announces four elements, two of them blank. The blank ones are dropped,
  // while '1 ' keeps its quotes and inner space, so two codes remain.
  const std::string flucar = "  barras_flucar= [2| 10, 20];\n  codigos_flucar= [4| '1 ', , G2,  ];\n";
  // The versions come in pairs around each change of layout. The flucar keys are read from 49. The
  // priority is in the text of both 159 and 160, but 159 ignores it and stays at 0 while 160 gives
  // 3.
  const Caso casos[] = {
      {48, "", {}, {}, 0},
      {49, flucar, {10, 20}, {"'1 '", "G2"}, 0},
      {159, flucar + "  Prioridad_DemSpot= 3;\n", {10, 20}, {"'1 '", "G2"}, 0},
      {160, flucar + "  Prioridad_DemSpot= 3;\n", {10, 20}, {"'1 '", "G2"}, 3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("versión " + std::to_string(c.version));
    // The node is declared before the plant and so outlives it, since the plant ends up with a
    // pointer to it.
    TNodo n1(0, "N1", TFecha(0.0), TFecha(0.0), nullptr);
    const std::string texto = "VERSION=" + std::to_string(c.version) + "\na= <+TInyeccionPrueba>\n" +
                              clavesDeActor(c.version, "G1") + "  nodo= <TNodo.N1>;\n" + c.claves +
                              "<-TInyeccionPrueba>;\n";
    TCatalogoReferencias cat;
    auto g = leerCosa<TInyeccionPrueba>(texto, cat);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->barras_flucar, c.barras);
    EXPECT_EQ(g->codigos_flucar, c.codigos);
    EXPECT_EQ(g->Prioridad_DemSpot, c.prioridad);
    // Reading leaves the per-poste arrays empty; PrepararMemoria gives them their length.
    EXPECT_TRUE(g->cv_Spot.empty());
    // The node is set when the references are resolved.
    EXPECT_EQ(g->nodo, nullptr);
    EXPECT_EQ(cat.resolverReferencias(n1), 0);
    EXPECT_EQ(g->nodo, &n1);
  }
}

TEST(ActorBiNodal, LeeConPrioridadUno) {
  registrarClasesDeActores();
  const std::string texto = "VERSION=170\na= <+TLineaPrueba>\n" + clavesDeActor(170, "L1") +
                            "  nodoA= <TNodo.N1>;\n  nodoB= <TNodo.N2>;\n<-TLineaPrueba>;\n";
  TCatalogoReferencias cat;
  auto l = leerCosa<TLineaPrueba>(texto, cat);
  ASSERT_NE(l, nullptr);
  // The text has no priority key, so the 1 comes from the class, where the actor on one node has
  // 0.
  EXPECT_EQ(l->Prioridad_DemSpot, 1);
  TNodo n1(0, "N1", TFecha(0.0), TFecha(0.0), nullptr), n2(0, "N2", TFecha(0.0), TFecha(0.0), nullptr);
  // The nodes are offered in reverse order to show that the order does not matter: N2 leaves one
  // reference pending, N1 none.
  EXPECT_EQ(cat.resolverReferencias(n2), 1);
  EXPECT_EQ(cat.resolverReferencias(n1), 0);
  EXPECT_EQ(l->nodoA, &n1);
  EXPECT_EQ(l->nodoB, &n2);
  TLineaPrueba creada(0, "L2", TFecha(0.0), TFecha(0.0), nullptr, &n1, &n2);
  EXPECT_EQ(creada.Prioridad_DemSpot, 1);
}

TEST(ActorNodal, ArreglosPorPoste) {
  auto g = crearGlobs({5.0, 5.0, 14.0});
  TNodo n(0, "N1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1));
  TInyeccionPrueba u("G1", &n, 1.0, 1.0);
  TLineaPrueba b(0, "L1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), &n, &n);
  // One element with the value 7 shows that preparing both resizes and clears: resizing alone
  // would give {7, 0, 0} and not three zeros.
  u.cv_Spot = {7.0};
  u.PrepararMemoria(nullptr, g.get());
  b.PrepararMemoria(nullptr, g.get());
  const TDAofNReal ceros(3, 0.0);
  for (const TDAofNReal* a : {&u.P, &u.cv_Spot, &u.Lambda_P, &b.PA, &b.PB, &b.cv_Spot, &b.Lambda_P})
    EXPECT_EQ(*a, ceros);
}

}  // namespace
}  // namespace zelbar::prueba
