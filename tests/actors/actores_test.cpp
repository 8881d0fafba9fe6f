// The actor base: reading and its conversions of older files, writing back,
// the actor table, the birth order, the abstract hooks and the declared
// hook sets.
#include "actors/actores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/errores.h"
#include "tests/actors/hidroprueba.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// --- Hook declarations, checked where the classes are registered ---------

// Overrides a filtered hook and forgets its flag.
class TOlvidaLaBandera : public TActor {
 public:
  // kHooks and hooksDeclarados both come from TActor, so this override appears in no declared set.
  // The negated assert below depends on that mismatch.
  void EvolucionarEstado() override {}
};
// Extends the set but not hooksDeclarados.
class TOlvidaLaRespuesta : public TActor {
 public:
  // The constant gains the flag, but a virtual call to hooksDeclarados still reaches the inherited
  // answer. Both have to agree for the check to pass, so a new hook means redefining the two
  // together.
  static constexpr THooksActor kHooks = TActor::kHooks | THookActor::EvolucionarEstado;
  void EvolucionarEstado() override {}
};
// Declares a hook it does not override.
class TBanderaDeMas : public TActorUniNodal {
 public:
  // The constant and the answer agree here, so only a comparison with the hooks really overridden
  // can reject the class.
  static constexpr THooksActor kHooks = TActorUniNodal::kHooks | THookActor::CalcularPMediaDespachada;
  THooksActor hooksDeclarados() const override { return kHooks; }
};
// Inherits an override and its flag; adds nothing.
class THereda : public TInyeccionPrueba {
 public:
  // PrepararPaso is overridden without a flag and the class must still pass the check, so this
  // method lies outside the filtered hooks.
  void PrepararPaso() override {}
};

// These checks run at compile time: a class with a wrong declaration stops the build instead of
// failing a test.
static_assert(hooksDeclaradosCompletos<TNodo>);
static_assert(hooksDeclaradosCompletos<TRegistrador>);
static_assert(hooksDeclaradosCompletos<TInyeccionPrueba>);
static_assert(hooksDeclaradosCompletos<THereda>);
// The negated asserts prove that the check can fail. Without them, a check that accepted every
// class would go unnoticed.
static_assert(!hooksDeclaradosCompletos<TSinDeclarar>);
static_assert(!hooksDeclaradosCompletos<TOlvidaLaBandera>);
static_assert(!hooksDeclaradosCompletos<TOlvidaLaRespuesta>);
static_assert(!hooksDeclaradosCompletos<TBanderaDeMas>);
// The set found from the overrides has to equal the one that the object answers at run time in the
// test below, which is SorteosDelPaso alone.
static_assert(hooksRedefinidos<TInyeccionPrueba>() == THooksActor(THookActor::SorteosDelPaso));

TEST(Actor, HooksDeclarados) {
  std::vector<std::string> log;
  const TNodo n;
  const TRegistrador r("R", log);
  const TInyeccionPrueba g;
  // The question goes through the base class, so the answer has to come from the virtual function
  // and not from the constant of a class known at compile time.
  const TActor& comoActor = g;
  EXPECT_EQ(n.hooksDeclarados(), THooksActor{});
  EXPECT_EQ(comoActor.hooksDeclarados(), THooksActor(THookActor::SorteosDelPaso));
  // Each flag is asked for on its own: TRegistrador has to answer yes to all six, TInyeccionPrueba
  // to SorteosDelPaso alone.
  for (THookActor h :
       {THookActor::SorteosDelPaso, THookActor::PosicionarseEnEstrellita, THookActor::EscribirOptValor,
        THookActor::CalcularPMediaDespachada, THookActor::EvolucionarEstado, THookActor::RequiereNuevaIteracion}) {
    EXPECT_TRUE(r.hooksDeclarados().tiene(h));
    EXPECT_EQ(comoActor.hooksDeclarados().tiene(h), h == THookActor::SorteosDelPaso);
  }
}

TEST(Actor, HooksAbstractosYVolcado) {
  auto n = std::make_unique<TNodo>(0, "N1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1));
  registrarClasesDeActores();
  std::ostringstream f;
  NReal cambio = 0.0;
  // A node gives these hooks no body of its own, and the call must raise instead of returning a
  // neutral value that a caller could take for a result.
  EXPECT_THROW(n->PotenciaFirme(), ELlamadaAbstracta);
  EXPECT_THROW(n->RequiereNuevaIteracion(1, cambio), ELlamadaAbstracta);
  EXPECT_THROW(n->EscribirOptEstado(f), ELlamadaAbstracta);
  EXPECT_THROW(n->EscribirOptValor(f), ELlamadaAbstracta);
  // The text matters here, so the exception is caught by hand. It names the method as TActor's but
  // the object by its run-time class and name. FAIL leaves the test if nothing was raised.
  try {
    (void)n->ClaseDeFicha();
    FAIL();
  } catch (const ELlamadaAbstracta& e) {
    EXPECT_EQ(std::string(e.what()), "Método abstracto TActor.ClaseDeFicha llamado en TNodo, N1");
  }
  // Unlike the hooks above, these two answer for a node without raising: full availability and no
  // repair time.
  EXPECT_EQ(n->FactorDisponibilidad(0), 1.0);
  EXPECT_EQ(n->TiempoDeReparacionHoras(0), 0.0);
  n->Dump(f, '\t');
  EXPECT_EQ(f.str(), "TNodo, N1\n");
}

TEST(Actor, TablaDeActores) {
  registrarClasesDeActores();
  std::ostringstream f;
  TActor::escribirEncabezadoTablaActores(f);
  // The node gets no unit list at all; writing its table row must work without one.
  auto n = std::make_unique<TNodo>(3, "N1", TFecha(0.0), TFecha(0.0), nullptr);
  TInyeccionPrueba g("G1", n.get(), 1.0, 1.0);
  n->escribirFilaTablaActores(f);
  g.escribirFilaTablaActores(f);
  // The node has no additional information but keeps the tab before it, so its row still has three
  // columns like the others.
  EXPECT_EQ(f.str(),
            "Nombre\tTipo de actor\tInformación adicional\n"
            "N1\tTNodo\t\n"
            "G1\tTInyeccionPrueba\t0, \n");
}

TEST(Actor, OrdenPorNacimiento) {
  std::vector<std::string> log;
  std::vector<std::unique_ptr<TRegistrador>> actores;
  // The dates are out of order on purpose, and medio and medio2 share one so that the tie is
  // exercised too.
  for (const auto& [nombre, fecha] : std::vector<std::pair<std::string, TFecha>>{
           {"viejo", F(2000, 1, 1)}, {"nuevo", F(2020, 1, 1)}, {"medio", F(2010, 1, 1)}, {"medio2", F(2010, 1, 1)}}) {
    actores.push_back(std::make_unique<TRegistrador>(nombre, log));
    actores.back()->nacimiento = fecha;
  }
  // The result is 1 when the first actor is the older: 2000 against 2020 gives 1, the swapped call
  // gives -1, and equal dates give 0.
  EXPECT_EQ(compararActoresPorNacimiento(*actores[0], *actores[1]), 1);
  EXPECT_EQ(compararActoresPorNacimiento(*actores[1], *actores[0]), -1);
  EXPECT_EQ(compararActoresPorNacimiento(*actores[2], *actores[3]), 0);
  // Sorting by it (descending) holds the newest first.
  std::stable_sort(actores.begin(), actores.end(),
                   [](const auto& a, const auto& b) { return compararActoresPorNacimiento(*a, *b) < 0; });
  std::string orden;
  for (const auto& a : actores) orden += a->nombre + " ";
  // medio stays before medio2 because the stable sort keeps the input order of equal elements.
  // With std::sort their order would be unspecified.
  EXPECT_EQ(orden, "nuevo medio medio2 viejo ");
}

TEST(Actor, CrearYFichasPorDefecto) {
  // The argument is the number of unit types: 3 gives one card whose arrays have three elements,
  // each type with one unit installed and none in maintenance.
  auto l = TActor::crearLpdUnidadesPorDefecto(3);
  ASSERT_EQ(l->Count(), 1);
  // A list made on its own has no owner. The actor further down shows that its lists point back to
  // it.
  EXPECT_EQ(l->propietario, nullptr);
  const auto* f = dynamic_cast<const TFichaUnidades*>(l->getItem(0));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->fecha.dt, 0.0);
  EXPECT_EQ(f->capa, 0);
  EXPECT_EQ(f->periodicidad, nullptr);
  // The extra parentheses keep the commas inside the braces from being taken as separators of
  // macro arguments.
  EXPECT_EQ(f->nUnidades_Instaladas, (TDAofNInt{1, 1, 1}));
  EXPECT_EQ(f->nUnidades_EnMantenimiento, (TDAofNInt{0, 0, 0}));
  EXPECT_EQ(f->AltaConIncertidumbre, (TDAOfBoolean{1, 1, 1}));
  EXPECT_EQ(f->InicioCronicaConIncertidumbre, (TDAOfBoolean{0, 0, 0}));

  std::vector<std::string> log;
  TRegistrador a("A", log);
  a.nacimiento = F(2020, 5, 1);
  EXPECT_EQ(a.lpdUnidades->propietario, &a);
  ASSERT_NE(a.lpdForzamientos, nullptr);
  // A constructed actor has an empty forcing list, not a null one. The inactive default card is
  // expected only after reading from text, as the reading tests check.
  EXPECT_EQ(a.lpdForzamientos->Count(), 0);
  EXPECT_EQ(a.lpdForzamientos->propietario, &a);
  EXPECT_EQ(a.lpdForzamientos->claseFicha, "TFichaForzamientos");
  EXPECT_TRUE(a.flg_ShowVisorMantenimientosProgramados);
}

// Each actor with a main card list takes cards of exactly its own card class
// only: one of another class, or of a class derived from its own, is refused
// when the cards are prepared, naming the actor, the card's place in "lpd"
// and both classes.
TEST(Actor, FichasDeOtraClaseRechazadasAlPrepararlas) {
  registrarClasesDeActores();
  auto g = crearGlobs({24.0});
  auto a = nuevoNodo("A"), b = nuevoNodo("B");
  TFuenteEscrita fuente("Aportes");
  fuente.PrepararMemoria(nullptr, g.get());
  // Each case owns its actor and the foreign card. The card is later moved into the actor's list,
  // which is why the loop takes the cases by non-constant reference.
  struct Caso {
    std::unique_ptr<TActor> actor;
    std::unique_ptr<TFichaLPD> ajena;
    std::string mensaje;
  };
  // A plain array builds each case in place; a vector filled from a braced list would have to copy
  // the unique_ptr members, which does not compile. The last two cases swap the reservoir and
  // pumping cards, so each is refused in the other's list.
  Caso casos[] = {
      {nuevaTermica("G1", a.get(), 100.0, 20.0), std::make_unique<TFichaArco>(),
       "TGTer_Basico.PrepararFichas: TGTer_Basico, G1, la ficha 2 de \"lpd\" es TFichaArco y no TFichaGTer_Basico"},
      {nuevoArco("L1", a.get(), b.get(), {1.0}, {0.0}, {100.0}), std::make_unique<TFichaGTer_Basico>(),
       "TArco.PrepararFichas: TArco, L1, la ficha 2 de \"lpd\" es TFichaGTer_Basico y no TFichaArco"},
      {nuevaDemanda01("D1", a.get(), {{F(2020, 1, 1), curva24([](int) { return 10.0; })}}),
       std::make_unique<TFichaArco>(),
       "TDemanda01.PrepararFichas: TDemanda01, D1, la ficha 2 de \"lpd\" es TFichaArco y no TFichaDemanda01"},
      {pasada("P1", a.get(), &fuente, fichaPasada(20.0, 10.0, 1.0)), std::make_unique<TFichaHidroConEmbalse>(),
       "THidroDePasada.PrepararFichas: THidroDePasada, P1, la ficha 2 de \"lpd\" es TFichaHidroConEmbalse y no "
       "TFichaHidroDePasada"},
      {embalse("E1", a.get(), &fuente, fichaEmbalse(10.0, 20.0, {10.0, 15.0, 20.0}, {0.0, 50.0, 100.0}), 15.0),
       std::make_unique<TFichaHidroConBombeo>(),
       "THidroConEmbalse.PrepararFichas: THidroConEmbalse, E1, la ficha 2 de \"lpd\" es TFichaHidroConBombeo y no "
       "TFichaHidroConEmbalse"},
      {embalse<THidroConBombeo>("B1", a.get(), &fuente, fichaBombeo(10.0, 20.0, {10.0, 15.0, 20.0}, {0.0, 50.0, 100.0}),
                                15.0),
       std::make_unique<TFichaHidroConEmbalse>(),
       "THidroConBombeo.PrepararFichas: THidroConBombeo, B1, la ficha 2 de \"lpd\" es TFichaHidroConEmbalse y no "
       "TFichaHidroConBombeo"},
  };
  a->PrepararMemoria(nullptr, g.get());
  b->PrepararMemoria(nullptr, g.get());
  for (Caso& c : casos) {
    SCOPED_TRACE(c.actor->nombre);
    c.actor->PrepararMemoria(nullptr, g.get());
    // Its own cards pass.
    EXPECT_NO_THROW(c.actor->PrepararFichas(nullptr));
    // The actor already holds one card of its own, so the added one is the second, and the message
    // counts from 1: "la ficha 2".
    c.actor->lpd->Add(std::move(c.ajena));
    try {
      c.actor->PrepararFichas(nullptr);
      // A non-fatal failure lets the loop go on, so one actor that accepts the card does not hide
      // the results of the rest.
      ADD_FAILURE() << "no se rechazó";
    } catch (const EDatosErroneos& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje);
    }
  }
}

// The default unit card and the default inactive forcing card.
void esperarFichasPorDefecto(const TActor& a, bool unidades, bool forzamientos) {
  // The two flags let a caller leave out a list that it read from the text. A failed ASSERT in
  // here leaves only this function, and the calling test carries on.
  if (unidades) {
    ASSERT_EQ(a.lpdUnidades->Count(), 1);
    const auto* f = dynamic_cast<const TFichaUnidades*>(a.lpdUnidades->getItem(0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fecha.dt, 0.0);
    EXPECT_EQ(f->nUnidades_Instaladas, TDAofNInt{1});
    EXPECT_EQ(f->nUnidades_EnMantenimiento, TDAofNInt{0});
    EXPECT_EQ(f->AltaConIncertidumbre, TDAOfBoolean{1});
    EXPECT_EQ(f->InicioCronicaConIncertidumbre, TDAOfBoolean{0});
  }
  if (forzamientos) {
    ASSERT_EQ(a.lpdForzamientos->Count(), 1);
    const auto* f = dynamic_cast<const TFichaForzamientos*>(a.lpdForzamientos->getItem(0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fecha.dt, 0.0);
    EXPECT_FALSE(f->activo);
    EXPECT_EQ(f->P, TDAofNReal{0.0});
    EXPECT_FALSE(f->activar_Pmax || f->activar_Pmin || f->flg_fijarP);
    EXPECT_EQ(f->P_max, 0.0);
    EXPECT_EQ(f->P_min, 0.0);
  }
  // Ownership is checked whatever the flags say, because cards read from the text and default
  // cards both end up in a list that must point to its actor. No forcing card is in force right
  // after reading.
  EXPECT_EQ(a.lpdUnidades->propietario, &a);
  EXPECT_EQ(a.lpdForzamientos->propietario, &a);
  EXPECT_EQ(a.fichaForzamiento, nullptr);
}

std::unique_ptr<TRegistrador> leerRegistrador(int32_t version, const std::string& lpdUnidades,
                                              const std::string& alta = "T", const std::string& forzamientos = "") {
  registrarClasesDeActores();
  std::string claves = clavesDeActor(version, "A", lpdUnidades, alta);
  // The replacement cuts out the forcing list: the text before its key, the new list, then what
  // follows its closing line. The second search starts at p, or it would stop at the end of the
  // unit list. 15 is the length of the closing mark with its line break. The key has to be present
  // in the text of the version asked for.
  if (!forzamientos.empty()) {
    const size_t p = claves.find("  lpdForzamientos= ");
    claves = claves.substr(0, p) + "  lpdForzamientos= " + forzamientos +
             claves.substr(claves.find("<-TFichasLPD>;\n", p) + 15);
  }
  TCatalogoReferencias cat;
  auto a = leerCosa<TRegistrador>(
      "VERSION=" + std::to_string(version) + "\na= <+TRegistrador>\n" + claves + "<-TRegistrador>;\n", cat);
  // The ASSERT macros need a void function, so the failure is recorded here and null is returned.
  // Callers test for null before using the actor.
  if (!a) ADD_FAILURE() << "no se leyó el actor";
  return a;
}

// An array is written as its length, a bar and its values: here two types with 3 and 2 units
// installed, of which 1 and 0 are in maintenance. Cards before version 124 use the single key
// nUnidades instead.
const std::string kDosTipos = "      nUnidades_Instaladas= [2| 3, 2];\n      nUnidades_EnMantenimiento= [2| 1, 0];\n";

TEST(Actor, LecturaSinFichas) {
  // No unit card: one card with one fully available unit; no forcing card:
  // the inactive default.
  auto a = leerRegistrador(170, "");
  ASSERT_NE(a, nullptr);
  esperarFichasPorDefecto(*a, true, true);
}

TEST(Actor, LecturaVersion85SinListaDeForzamientos) {
  auto a = leerRegistrador(
      85, bloqueLista({bloqueFicha(85, "TFichaUnidades", "2020-01-01", "      nUnidades= [2| 3, 1];\n")}));
  ASSERT_NE(a, nullptr);
  // The unit card came from the text, so only the forcing list is compared with the default.
  esperarFichasPorDefecto(*a, false, true);
  const auto* f = dynamic_cast<const TFichaUnidades*>(a->lpdUnidades->getItem(0));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->nUnidades_Instaladas, (TDAofNInt{3, 1}));
  // The old card has no such key. Its value is true for each type, and the length follows the two
  // elements of nUnidades.
  EXPECT_EQ(f->AltaConIncertidumbre, (TDAOfBoolean{1, 1}));
}

TEST(Actor, AltaConIncertidumbreDelActorEnVersiones90a99) {
  struct Caso {
    int32_t version;
    std::string altaDelActor;
    std::string altaDeLaFicha;  // the card's own key, read from 100
    TDAOfBoolean esperada;
  };
  // In versions 95 and 99 the actor's single key is spread over the types, so "F" gives {0, 0}. In
  // 100 the card's own key wins: the actor still says "F", yet the card's {0, 1} is kept. 99 and
  // 100 are the two sides of that border.
  const Caso casos[] = {
      {95, "F", "", {0, 0}},
      {95, "T", "", {1, 1}},
      {99, "F", "", {0, 0}},
      {100, "F", "      AltaConIncertidumbre= [2| 0, 1];\n      InicioCronicaConIncertidumbre= [2| 1, 0];\n", {0, 1}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("versión " + std::to_string(c.version) + ", AltaUnidades_CON_INCERTIDUMBRE " + c.altaDelActor);
    const std::string tipos =
        c.version < 124 ? "      nUnidades= [2| 3, 2];\n" + c.altaDeLaFicha : kDosTipos + c.altaDeLaFicha;
    auto a = leerRegistrador(c.version,
                             bloqueLista({bloqueFicha(c.version, "TFichaUnidades", "2020-01-01", tipos),
                                          bloqueFicha(c.version, "TFichaUnidades", "2021-01-01", tipos)}),
                             c.altaDelActor);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->lpdUnidades->Count(), 2);
    // Both cards are checked, since the actor's value has to reach each card of the list and not
    // just the first.
    for (int32_t i = 0; i < 2; ++i)
      EXPECT_EQ(static_cast<const TFichaUnidades*>(a->lpdUnidades->getItem(i))->AltaConIncertidumbre, c.esperada);
  }
}

TEST(Actor, ListaDeForzamientosConFichasDeUnidades) {
  const std::string tipos =
      kDosTipos + "      AltaConIncertidumbre= [2| 0, 0];\n      InicioCronicaConIncertidumbre= [2| 0, 0];\n";
  // Unit cards stored under the forcing key are dropped, not moved: the unit list, empty in the
  // text, gets its default single card and not these two, and the forcing list gets the inactive
  // default.
  auto a = leerRegistrador(170, "", "T",
                           bloqueLista({bloqueFicha(170, "TFichaUnidades", "2020-01-01", tipos),
                                        bloqueFicha(170, "TFichaUnidades", "2021-01-01", tipos)}));
  ASSERT_NE(a, nullptr);
  esperarFichasPorDefecto(*a, true, true);
}

TEST(Actor, EscribirLeerEscribir) {
  // A fixture that this program writes as it is: read it, write it again.
  registrarClasesDeActores();
  // Binary mode keeps the line ends as they are in the file; the written text is compared with it
  // character by character.
  std::ifstream f(std::string(ZELBAR_TEST_DATA) + "/actors/actores.txt", std::ios::binary);
  ASSERT_TRUE(f) << "falta tests/data/actors/actores.txt";
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string texto = ss.str();

  TCatalogoReferencias cat;
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, texto, "actores.txt");
  std::unique_ptr<TNodo> n1, n2;
  std::unique_ptr<TInyeccionPrueba> g;
  std::unique_ptr<TLineaPrueba> l;
  // The reads follow the order of the file, which the writes below repeat. Two entries share the
  // key "nodo", so the first one read has to become n1.
  a->ReadCosa("nodo", n1);
  a->ReadCosa("nodo", n2);
  a->ReadCosa("gen", g);
  a->ReadCosa("lin", l);
  // The pending references are held by the catalogue, so they can still be resolved once the
  // reader is gone.
  a.reset();
  ASSERT_TRUE(n1 && n2 && g && l);
  // The call returns how many references remain pending. There are three: the plant's node and
  // nodoA point to N1, nodoB to N2. Offering n1 settles two and leaves 1; offering n2 leaves 0.
  EXPECT_EQ(cat.resolverReferencias(*n1), 1);
  EXPECT_EQ(cat.resolverReferencias(*n2), 0);
  EXPECT_EQ(g->nodo, n1.get());
  EXPECT_EQ(l->nodoA, n1.get());
  EXPECT_EQ(l->nodoB, n2.get());
  EXPECT_TRUE(g->ConectadoA(n1.get()));
  EXPECT_FALSE(g->ConectadoA(n2.get()));
  EXPECT_TRUE(l->ConectadoA(n1.get()) && l->ConectadoA(n2.get()));

  auto w = TArchiTexto::CreateForWriteEnMemoria();
  w->WriteCosa("nodo", n1.get());
  w->WriteCosa("nodo", n2.get());
  w->WriteCosa("gen", g.get());
  w->WriteCosa("lin", l.get());
  EXPECT_EQ(w->textoEscrito(), texto);

  // A clone writes the same text.
  TCatalogoReferencias catClon;
  auto clon = g->Clonar(&catClon, 0);
  ASSERT_NE(clon, nullptr);
  // The clone has a catalogue of its own, and nothing may stay pending in it once n1 is offered
  // and before the texts are compared.
  EXPECT_EQ(catClon.resolverReferencias(*n1), 0);
  EXPECT_EQ(escribirCosa(*clon, "gen"), escribirCosa(*g, "gen"));
}

TEST(Actor, CapasDeLasFichas) {
  registrarClasesDeActores();
  std::vector<std::string> log;
  TRegistrador a("A", log);
  // The actor already has a unit card, so this one in layer 2 is its second. The forcing list
  // starts empty and gets one card in layer 0 and one in layer 2.
  a.lpdUnidades->Add(std::make_unique<TFichaUnidades>(2, F(2021, 1, 1), nullptr, TDAofNInt{1}, nullptr, TDAOfBoolean{1},
                                                      TDAOfBoolean{0}));
  a.lpdForzamientos->Add(
      std::make_unique<TFichaForzamientos>(0, TFecha(0.0), nullptr, false, TDAofNReal{}, false, false, false, 0, 0));
  a.lpdForzamientos->Add(
      std::make_unique<TFichaForzamientos>(2, F(2021, 1, 1), nullptr, true, TDAofNReal{}, false, false, false, 0, 0));
  TListaDeCapas capas;
  a.RegistrarEnCapas(capas, nullptr, nullptr);
  // The entries are added up over the layers, so a card registered twice or left out would change
  // the total of 5.
  size_t enCapa2 = 0, total = 0;
  for (const auto& c : capas) {
    total += c->registros.size();
    if (c->capa == 2) enCapa2 = c->registros.size();
  }
  EXPECT_EQ(total, 5u);  // the actor, two unit cards, two forcing cards
  EXPECT_EQ(enCapa2, 2u);
  // Keeping layer 0 removes the layer 2 card from both lists, which leaves one card in each.
  a.FiltrarPorCapas({0});
  EXPECT_EQ(a.lpdUnidades->Count(), 1);
  EXPECT_EQ(a.lpdForzamientos->Count(), 1);
}

TEST(Actor, VariablesPublicadas) {
  auto g = crearGlobs({5.0, 19.0});
  TNodo n(0, "N1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1));
  TInyeccionPrueba a("G1", &n, 1.0, 1.0);
  // Memory comes before publishing: the arrays get their length from the postes of the globals,
  // two here, and the per-poste names depend on it.
  a.PrepararMemoria(nullptr, g.get());
  a.PublicarVariables();
  std::vector<std::string> nombres;
  for (const auto& v : a.varDefsPublicadas->items) nombres.push_back(v->nombre + " " + v->unidades);
  EXPECT_EQ(nombres,
            (std::vector<std::string>{"cdp [USD]", "Ingreso_PorDisponibilidad [USD]", "Ingreso_PorEnergia [USD]",
                                      "P MW", "cv_Spot USD/MWh", "Lambda_P USD/MWh"}));
  EXPECT_EQ(BuscarVarDef(a, "udp"), nullptr);
  // Names count postes from 1, so with two postes P_P2 is the last one and P_P3 finds nothing.
  ASSERT_NE(BuscarVarDef(a, "P_P2"), nullptr);
  EXPECT_EQ(BuscarVarDef(a, "P_P3"), nullptr);
  // The values are set after publishing and still show up, so a published variable reads the
  // actor's field when asked and holds no copy. P[1] is the poste named P_P2.
  a.cdp = 1234.0;
  a.P[1] = 2.5;
  EXPECT_EQ(BuscarVarDef(a, "cdp")->valorStr(), "1.23400000000E+3");
  EXPECT_EQ(BuscarVarDef(a, "P_P2")->valorStr(), "2.50000E+00");
}

}  // namespace
}  // namespace zelbar::prueba
