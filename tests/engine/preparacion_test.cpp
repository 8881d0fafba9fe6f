// Run preparation: the actor array and node lists, the order, slaving and
// levels of the sources (cycles refused, never looping), the discount factor
// of each run, the hook lists from declared hooks (wrappers included), the
// state sizes, the function catalogue, publishing of the variables templates
// use, the two sequences, and the errors that name the culprit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "actors/nodos.h"
#include "engine/salasdejuego.h"
#include "model/vardefs.h"
#include "numerics/mipsimplex.h"
#include "sources/esclavizador.h"
#include "statespace/estados.h"
#include "tests/engine/pasoprueba.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using namespace zelbar::prueba;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;
using Strings = std::vector<std::string>;

namespace {

// Objects are compared through their names in list order, so a wrong order fails a test as much as
// a missing or repeated element does.
template <class T>
Strings nombres(const std::vector<T*>& v) {
  Strings r;
  for (const T* x : v) r.push_back(x->nombre);
  return r;
}
template <class T>
Strings nombres(const TVistaConNombre<T>& v) {
  return nombres(v.items());
}

// Keeps order and repetitions, so a hook called twice appears twice in the result.
Strings filtrar(const TBitacora& log, const std::function<bool(const std::string&)>& p) {
  Strings r;
  for (const auto& s : log)
    if (p(s)) r.push_back(s);
  return r;
}

// Returns the message of the exception f throws, or an empty string when it throws nothing.
// Comparing with "" therefore asserts success; something thrown that is not a std::exception
// passes through.
std::string errorDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Every test gets its own results folder and its own log. Both belong to the fixture, so they
// outlive the rooms made inside the tests, whose fakes keep a pointer to the log.
class PreparacionTest : public ::testing::Test {
 protected:
  void SetUp() override { registrarClasesDeSala(); }
  // By default a step is one day in two postes of 5 and 19 hours, so per-poste lists have
  // something to differ in.
  std::unique_ptr<TSalaDeJuego> sala(const TDAofNReal& durpos = {5, 19}) { return salaDePaso(durpos, tmp.ruta); }

  CarpetaTemporal tmp;
  TBitacora log;
};

}  // namespace

// ---------------------------------------------------------------------------
// Actors and node lists.

TEST_F(PreparacionTest, ActorArrayTakesTheClassListsWithArcsBeforeGenerators) {
  auto s = sala();
  TNodo& n1 = agregarA(*s->nods, nodoDespacho("N1"));
  TNodo& n2 = agregarA(*s->nods, nodoDespacho("N2"));
  // The generators go in before the arcs, the demand and the rest on purpose: the expected array
  // shows that the class of the list decides the order, and that insertion order counts only
  // within one list.
  agregarA(*s->gens, std::make_unique<TActorRegistrador<TGTer>>(log, "T", &n1));
  agregarA(*s->gens, std::make_unique<TGeneradorRegistrador>(log, "G", &n1));
  agregarA(*s->gens, std::make_unique<TActorRegistrador<TGeneradorHidraulico>>(log, "H", &n2));
  agregarA(*s->arcs, std::make_unique<TArcoRegistrador>(log, "A12", &n1, &n2));
  agregarA(*s->arcs, std::make_unique<TArcoRegistrador>(log, "A21", &n2, &n1));
  TDemanda& d = agregarA(*s->dems, std::make_unique<TDemandaRegistradora>(log, "D", &n1));
  // The supply has no node, so it can appear in the actor array but in no node's lists.
  agregarA(*s->sums, std::make_unique<TSuministroRegistrador>(log, "S"));
  // The trade actor C sits at N2 and the manageable use U at N1, yet neither is expected in the
  // spot lists of its node. Only generators, arcs and demands feed those lists.
  agregarA(*s->ComercioInternacional, std::make_unique<TComercioRegistrador>(log, "C", &n2));
  agregarA(*s->UsosGestionables, std::make_unique<TUsoRegistrador>(log, "U", &n1)).Demanda = &d;
  s->PrepararMemoriaYListados(true);

  EXPECT_EQ(nombres(s->actores), (Strings{"N1", "N2", "D", "S", "A12", "A21", "T", "G", "H", "C", "U"}));
  EXPECT_EQ(nombres(s->termicas), Strings{"T"});
  EXPECT_EQ(nombres(s->hidraulicas), Strings{"H"});
  // Generators and arcs ending at a node offer to it; demands and arcs
  // starting at it draw from it, in array order, in every poste.
  for (int j = 0; j < 2; ++j) {
    SCOPED_TRACE(j);
    auto nn = [](const std::vector<TActorNodal*>& v) {
      Strings r;
      for (auto* a : v) r.push_back(a->nombre);
      return r;
    };
    // A21 comes ahead of T and G because the node lists are filled in the order of the actor
    // array, where arcs precede generators.
    EXPECT_EQ(nn(n1.ofertasSpot[j]), (Strings{"A21", "T", "G"}));
    EXPECT_EQ(nn(n1.demandasSpot[j]), (Strings{"D", "A12"}));
    EXPECT_EQ(nn(n2.ofertasSpot[j]), (Strings{"A12", "H"}));
    EXPECT_EQ(nn(n2.demandasSpot[j]), (Strings{"A21"}));
  }
  EXPECT_TRUE(s->preparada);
}

// PrepararMemoria of actors, then sources (with their cards), then the
// actors' cards; the catalogue is filled after the cards, every run.
TEST_F(PreparacionTest, MemoryCardsAndFunctionsInTheirOrder) {
  auto s = sala();
  TNodo& n = agregarA(*s->nods, nodoDespacho("N"));
  agregarA(*s->gens, std::make_unique<TGeneradorRegistrador>(log, "G", &n));
  agregarA(*s->listaFuentes, std::make_unique<TFuenteRegistradora>(&log, "F"));
  s->PrepararSimulacion();
  // Matches on the text after the dot, so it catches every preparation hook of either fake. The
  // source fake answers DimensionarEstado without logging it, which is why only G's call appears
  // in the expected lists.
  auto preparacion = [](const std::string& x) {
    return x.find(".Preparar") != std::string::npos || x.find(".Registrar") != std::string::npos ||
           x.find(".Dimensionar") != std::string::npos;
  };
  EXPECT_EQ(filtrar(log, preparacion),
            (Strings{"G.PrepararMemoria", "F.PrepararMemoria", "F.PrepararFichas", "G.PrepararFichas",
                     "G.RegistrarFunciones", "F.RegistrarFunciones", "G.DimensionarEstado"}));
  log.clear();
  s->PrepararSimulacion();  // a second run: arrays kept, catalogue refilled
  // Memory and cards are prepared once in the life of the room, while functions and state sizes
  // are asked for again at every run.
  EXPECT_EQ(filtrar(log, preparacion),
            (Strings{"G.RegistrarFunciones", "F.RegistrarFunciones", "G.DimensionarEstado"}));
}

TEST_F(PreparacionTest, TheCatalogueIsFilledOnceAndReadByOtherEvaluators) {
  // Registers CE_G, a function that triples its argument, in whichever evaluator the room passes
  // in.
  struct TConFuncion : TGeneradorRegistrador {
    using TGeneradorRegistrador::TGeneradorRegistrador;
    void RegistrarFunciones(TEvaluadorExpresionesSimples& ev) override {
      ev.agregarFuncionDeUsuario(std::make_unique<TFunc_F_F_OfObject>("CE_" + nombre, [](double x) { return 3 * x; }));
    }
  };
  auto s = sala();
  TNodo& n = agregarA(*s->nods, nodoDespacho("N"));
  agregarA(*s->gens, std::make_unique<TConFuncion>(log, "G", &n));
  s->PrepararMemoriaYListados(true);
  // The second call would leave two copies of CE_G if the catalogue were added to and not filled
  // anew; the size of 1 below rules that out.
  s->PrepararMemoriaYListados(true);
  ASSERT_TRUE(s->catalogoFunciones);
  EXPECT_EQ(s->catalogoFunciones->funcionesDeUsuario.size(), 1u);
  TEvaluadorExpresionesSimples ev;
  s->RegistrarFunciones(ev);
  // The function reaches an evaluator other than the room's own: CE_G(2) + 1 is 3 * 2 + 1 = 7.
  EXPECT_DOUBLE_EQ(ev.valorUltimaSentencia("CE_G(2) + 1"), 7.0);
}

TEST_F(PreparacionTest, BadActorsAreRefusedNamingThem) {
  // The three fakes below empty cv_Spot after the inherited PrepararMemoria has run. In the
  // opposite order the inherited call could fill it again and the room would have nothing to
  // refuse.
  struct TSinCvSpot {
    static void limpiar(TActorNodal& a) { a.cv_Spot.clear(); }
  };
  struct TGenSinCv : TGeneradorRegistrador {
    using TGeneradorRegistrador::TGeneradorRegistrador;
    void PrepararMemoria(TCatalogo* c, TGlobs* g) override {
      TGeneradorRegistrador::PrepararMemoria(c, g);
      TSinCvSpot::limpiar(*this);
    }
  };
  struct TArcoSinCv : TArcoRegistrador {
    using TArcoRegistrador::TArcoRegistrador;
    void PrepararMemoria(TCatalogo* c, TGlobs* g) override {
      TArcoRegistrador::PrepararMemoria(c, g);
      TSinCvSpot::limpiar(*this);
    }
  };
  struct TDemSinCv : TDemandaRegistradora {
    using TDemandaRegistradora::TDemandaRegistradora;
    void PrepararMemoria(TCatalogo* c, TGlobs* g) override {
      TDemandaRegistradora::PrepararMemoria(c, g);
      TSinCvSpot::limpiar(*this);
    }
  };
  const std::string p = "usalaDeJuego.PrepararMemoriaYListados, ERROR ";
  // One way to spoil a room and the message it must give. agregar receives a fresh room that has a
  // single node N, plus the log the fakes need.
  struct Caso {
    const char* nombre;
    std::function<void(TSalaDeJuego&, TNodo&, TBitacora&)> agregar;
    std::string mensaje;
  };
  const std::vector<Caso> casos = {
      {"generador sin cv_Spot",
       [](TSalaDeJuego& s, TNodo& n, TBitacora& l) { agregarA(*s.gens, std::make_unique<TGenSinCv>(l, "G", &n)); },
       p + "el generador: G no tiene cv_Spot definido"},
      {"arco sin cv_Spot",
       [](TSalaDeJuego& s, TNodo& n, TBitacora& l) { agregarA(*s.arcs, std::make_unique<TArcoSinCv>(l, "A", &n, &n)); },
       p + "el Arco: A no tiene cv_Spot definido"},
      {"demanda sin cv_Spot",
       [](TSalaDeJuego& s, TNodo& n, TBitacora& l) { agregarA(*s.dems, std::make_unique<TDemSinCv>(l, "D", &n)); },
       p + "la Demanda: D no tiene cv_Spot definido"},
      {"generador sin nodo",
       [](TSalaDeJuego& s, TNodo&, TBitacora& l) {
         // The fake accepts a null node, so the error has to come from the room when it builds the
         // node lists.
         agregarA(*s.gens, std::make_unique<TGeneradorRegistrador>(l, "G", nullptr));
       },
       p + "el generador: G no tiene nodo"},
      {"arco hacia un nodo que no es de la sala",
       [](TSalaDeJuego& s, TNodo& n, TBitacora& l) {
         // Static, so the foreign node outlives the room whose arc points at it. The arc starts at
         // the room's own N; only its far end is outside.
         static std::unique_ptr<TNodo> ajeno = nodoDespacho("Ajeno");
         agregarA(*s.arcs, std::make_unique<TArcoRegistrador>(l, "A", &n, ajeno.get()));
       },
       p + "el Arco: A está conectado al nodo Ajeno, que no es un nodo de la sala"},
      {"generador en la lista de demandas",
       [](TSalaDeJuego& s, TNodo& n, TBitacora& l) {
         // A list made here under the name dems, which the expected message quotes, holds a
         // generator where the room looks for demands.
         s.dems = std::make_unique<TListaDeCosasConNombre>(0, "dems");
         agregarA(*s.dems, std::make_unique<TGeneradorRegistrador>(l, "G", &n));
       },
       "TSalaDeJuego.PrepararMemoriaYListados: la lista \"dems\" tiene *, G, que no es TDemanda"},
  };
  // Each case needs a new room, because one whose preparation failed refuses every later attempt.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto s = sala();
    TNodo& n = agregarA(*s->nods, nodoDespacho("N"));
    c.agregar(*s, n, log);
    const std::string e = errorDe([&] { s->PrepararMemoriaYListados(true); });
    // "*" stands for a class name.
    const size_t estrella = c.mensaje.find('*');
    if (estrella == std::string::npos) {
      EXPECT_EQ(e, c.mensaje);
    } else {
      EXPECT_EQ(e.substr(0, estrella), c.mensaje.substr(0, estrella)) << e;
      EXPECT_TRUE(e.ends_with(c.mensaje.substr(estrella + 1))) << e;
    }
    EXPECT_FALSE(s->preparada);
    // Half-built arrays are never run: another attempt asks for a reload.
    EXPECT_NE(errorDe([&] { s->PrepararMemoriaYListados(true); }).find("vuelva a cargar la sala"), std::string::npos);
    // Changing scenario is refused as well, so a failed preparation cannot be got round by that
    // path.
    EXPECT_NE(errorDe([&] { s->ActivarEscenario("Base"); }), "");
  }
}

TEST_F(PreparacionTest, PendingReferencesGoToTheResultsFolder) {
  // A source whose preparation leaves a reference to a missing thing.
  struct TConReferencia : TFuenteRegistradora {
    using TFuenteRegistradora::TFuenteRegistradora;
    // The reference asks for a source named Nadie and would be stored in otra. No such source is
    // in the room, so it is still pending when preparation checks for leftovers.
    TFuenteAleatoria* otra = nullptr;
    void PrepararFichas(TCatalogo* c) override { c->add(this, "TFuenteRegistradora", "Nadie", TDestinoCosa::de(otra)); }
  };
  auto s = sala();
  agregarA(*s->listaFuentes, std::make_unique<TConReferencia>(nullptr, "F"));
  const std::string e = errorDe([&] { s->PrepararMemoriaYListados(true); });
  // rfind with position 0 finds the text only at the very start, so this is a test of the
  // beginning of the message.
  EXPECT_EQ(e.rfind("TSalaDeJuego.PrepararMemoriaYListados - Quedan referencias sin resolver", 0), 0u);
  // Each one named, and where the list went.
  EXPECT_NE(e.find(std::filesystem::absolute(tmp / "errRefs.txt").string()), std::string::npos) << e;
  EXPECT_TRUE(e.ends_with(", F (clave ?) busca <TFuenteRegistradora.Nadie>")) << e;
  EXPECT_TRUE(std::filesystem::exists(tmp / "errRefs.txt"));
}

// ---------------------------------------------------------------------------
// Sources: order, slaving, levels.

TEST_F(PreparacionTest, SourcesAreOrderedSlavedAndLevelled) {
  // durPaso is in hours, and 0 marks a source that follows whatever step the room has. refs holds
  // names, because the objects do not exist yet when the table is written.
  struct Fuente {
    std::string nombre;
    int32_t durPaso;
    Strings refs;
  };
  // orden is the final order with wrappers in place of the sources they slave, and reemplazadas
  // holds the originals. In these cases listaB takes the sources that reach a wrapped one through
  // their references, and listaA the rest, wrappers included. A non-empty error means the
  // preparation must fail and the lists are not looked at.
  struct Caso {
    const char* nombre;
    NReal horas;
    std::vector<Fuente> fuentes;
    Strings orden, listaA, listaB, reemplazadas;
    std::string error;
  };
  const std::string ciclo = "TSalaDeJuego.ordenarFuentes: hay un ciclo entre las fuentes.Las fuentes ";
  // The step lengths decide the wrapper: a 24 hour source in a 168 hour room becomes
  // SubMuestreada_, a 168 hour source in a 24 hour room SobreMuestreada_. In the cycle of three, X
  // stands outside the loop and must not be named in the message.
  const std::vector<Caso> casos = {
      {"sin fuentes", 24, {}, {}, {}, {}, {}, ""},
      {"0 y el paso no se envuelven; diaria en sala semanal y semanal en sala diaria",
       168,
       {{"Cero", 0, {}}, {"Semanal", 168, {}}, {"Diaria", 24, {}}},
       {"Cero", "Semanal", "SubMuestreada_Diaria"},
       {"Cero", "Semanal", "SubMuestreada_Diaria"},
       {},
       {"Diaria"},
       ""},
      {"semanal en sala diaria", 24, {{"S", 168, {}}}, {"SobreMuestreada_S"}, {"SobreMuestreada_S"}, {}, {"S"}, ""},
      {"una fuente que usa otra posterior pasa detrás de ella",
       24,
       {{"P", 0, {"R"}}, {"R", 0, {}}, {"Q", 0, {}}},
       {"R", "P", "Q"},
       {"R", "P", "Q"},
       {},
       {},
       ""},
      {"C usa B, B usa la esclavizada A",
       168,
       {{"C", 0, {"B"}}, {"B", 0, {"A"}}, {"A", 24, {}}},
       {"SubMuestreada_A", "B", "C"},
       {"SubMuestreada_A"},
       {"B", "C"},
       {"A"},
       ""},
      {"par mutuo", 24, {{"P", 0, {"Q"}}, {"Q", 0, {"P"}}}, {}, {}, {}, {}, ciclo + "P y Q se referencian mutuamente."},
      {"ciclo de tres",
       24,
       {{"X", 0, {}}, {"A", 0, {"B"}}, {"B", 0, {"C"}}, {"C", 0, {"A"}}},
       {},
       {},
       {},
       {},
       ciclo + "A y B y C se referencian mutuamente."},
      {"ciclo de cuatro",
       24,
       {{"A", 0, {"B"}}, {"B", 0, {"C"}}, {"C", 0, {"D"}}, {"D", 0, {"A"}}},
       {},
       {},
       {},
       {},
       ciclo + "A y B y C y D se referencian mutuamente."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto s = sala({c.horas});
    std::map<std::string, TFuenteRegistradora*> porNombre;
    // All the sources are created first and linked in a second pass, since a source may refer to
    // one that comes later in the table, as P does to R.
    for (const Fuente& f : c.fuentes)
      porNombre[f.nombre] =
          &agregarA(*s->listaFuentes, std::make_unique<TFuenteRegistradora>(nullptr, f.nombre, f.durPaso));
    for (const Fuente& f : c.fuentes)
      for (const auto& r : f.refs) porNombre[f.nombre]->refs.push_back(porNombre[r]);
    const std::string e = errorDe([&] { s->PrepararMemoriaYListados(true); });
    EXPECT_EQ(e, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(nombres(s->fuentes), c.orden);
    EXPECT_EQ(nombres(s->ListaFuentes_A), c.listaA);
    EXPECT_EQ(nombres(s->ListaFuentes_B), c.listaB);
    EXPECT_EQ(nombres(s->FuentesReemplazadas), c.reemplazadas);
    // The room's own list is rewritten to match the ordered array, with the wrappers inside, so
    // the two must agree position by position.
    ASSERT_EQ(s->listaFuentes->Count(), static_cast<int32_t>(s->fuentes.size()));
    for (size_t i = 0; i < s->fuentes.size(); ++i) {
      EXPECT_EQ(s->listaFuentes->getItem(static_cast<int32_t>(i)), s->fuentes[i]);
      // The wrapper owns its source and the source points back at it. A search by the original
      // name must still reach the slaved source, not the wrapper, whose name carries the prefix.
      if (auto* w = dynamic_cast<TEsclavizador*>(s->fuentes[i])) {
        EXPECT_EQ(w->esclava->esclavizador, w);
        EXPECT_EQ(s->BuscarCosaPorNombre(w->esclava->nombre).cosa, w->esclava.get());
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The step length and the discount factor, at every run.

TEST_F(PreparacionTest, DiscountFactorOfEveryRun) {
  // The factor is (1 + rate) raised to minus the step's share of an 8760 hour year. For a week at
  // 10 % that is 1.1 ^ -(168 / 8760) = 0.99817380.
  auto semanal = sala({168});
  semanal->globs_->tasaDeActualizacion = 0.1;
  semanal->PrepararMemoriaYListados(true);
  EXPECT_NEAR(semanal->globs_->fActPaso, 0.99817380, 5e-9);
  // 365 days hold 52 whole weeks; the day left over makes no step.
  EXPECT_EQ(semanal->globs_->NPasos, 52);
  // The window sets another rate before the next run.
  semanal->globs_->tasaDeActualizacion = 0.05;
  // The room is already prepared, so its arrays are kept, but the factor has to follow the new
  // rate: 1.05 ^ -(168 / 8760) = 0.99906474.
  semanal->PrepararMemoriaYListados(true);
  EXPECT_NEAR(semanal->globs_->fActPaso, 0.99906474, 5e-9);

  auto minutal = sala({24});
  minutal->globs_->tasaDeActualizacion = 0.1;
  // In this mode the minutes override the 24 hours given above: the room is left with one poste of
  // 10 / 60 hours, and the discount follows from that length.
  minutal->globs_->SalaMinutal = true;
  minutal->globs_->DurPaso_minutos = 10;
  minutal->PrepararMemoriaYListados(true);
  EXPECT_EQ(minutal->globs_->NPostes, 1);
  EXPECT_EQ(minutal->globs_->durpos, TDAofNReal{10.0 / 60.0});
  EXPECT_DOUBLE_EQ(minutal->globs_->horasDelPaso, 1.0 / 6.0);
  EXPECT_NEAR(minutal->globs_->fActPaso, 0.99999819, 5e-9);

  // The optimisation counts its own horizon.
  auto opt = sala({24});
  opt->globs_->fechaIniOpt = TFecha::CreateDesdeAnioMesDia(2020, 1, 1);
  // The run state chooses the dates. While optimising, the steps go from the start of 2020 to the
  // end of 2021, 366 + 365 = 731 days; the simulation's dates would give only 365.
  opt->globs_->estado = CES_OPTIMIZANDO;
  opt->PrepararMemoriaYListados(true);
  EXPECT_EQ(opt->globs_->NPasos, 366 + 365);
}

// ---------------------------------------------------------------------------
// Hook lists.

TEST_F(PreparacionTest, HookListsHoldTheDeclaringObjectsAndRebuildAlike) {
  // A weekly room, so that the two daily sources F3 and F4 are wrapped and the lists can be
  // checked for wrappers too.
  auto s = sala({168});
  TNodo& n = agregarA(*s->nods, nodoDespacho("N"));
  agregarA(*s->gens, std::make_unique<TGeneradorRegistrador>(log, "G1", &n));
  // G2 overrides every hook but declares none, so it must stay out of all the hook lists:
  // membership follows the declaration, not the override.
  auto& g2 = agregarA(*s->gens, std::make_unique<TGeneradorSinDeclarar>(log, "G2", &n));
  // The gradient list depends on this flag and not on a declared hook, which is why G2 appears
  // there and G1 does not.
  g2.flg_CalcularGradienteDeInversion = true;
  agregarA(*s->listaFuentes, std::make_unique<TFuenteRegistradora>(nullptr, "F1"));
  agregarA(*s->listaFuentes, std::make_unique<TFuenteSinDeclarar>(nullptr, "F2"));
  agregarA(*s->listaFuentes, std::make_unique<TFuenteRegistradora>(nullptr, "F3", 24));
  agregarA(*s->listaFuentes, std::make_unique<TFuenteSinDeclarar>(nullptr, "F4", 24));
  s->globs_->publicarSoloVariablesUsadasEnVorpex3 = false;

  // Two of the lists are built here by explicit calls; the others are read as the preparation left
  // them. The order of the results matches the order of esperadas.
  auto listas = [&] {
    s->CrearLista_EscribirOptValor();
    s->CrearLista_CostoDirectoDelPaso();
    return std::vector<Strings>{nombres(s->actores_SorteosDelPaso),
                                nombres(s->lstActores_PosicionarseEnEstrellita),
                                nombres(s->lstActores_EscribirOptValor),
                                nombres(s->lstActores_CalcularPMediaDespachada),
                                nombres(s->lstActores_EvolucionarEstado),
                                nombres(s->lstActores_RequiereNuevaIteracion),
                                nombres(s->lstGeneradores_GradienteDeInversion),
                                nombres(s->lstFuentes_PosicionarseEnEstrellita),
                                nombres(s->lstFuentes_InfoCronicaStr),
                                nombres(s->lstFuentes_CostoDirectoDelPaso),
                                nombres(s->lstFuentes_EvolucionarEstado)};
  };
  s->PrepararSimulacion();
  const std::vector<Strings> esperadas = {{"G1"},
                                          {"G1"},
                                          {"G1"},
                                          {"G1"},
                                          {"G1"},
                                          {"G1"},
                                          {"G2"},
                                          // A wrapper is listed for what its source declares, and always for its
                                          // own EvolucionarEstado.
                                          {"F1", "SubMuestreada_F3"},
                                          {"F1", "SubMuestreada_F3"},
                                          {"F1", "SubMuestreada_F3"},
                                          {"F1", "SubMuestreada_F3", "SubMuestreada_F4"}};
  EXPECT_EQ(listas(), esperadas);
  // Running it again must give the same lists: nothing is appended twice and no wrapper is wrapped
  // again.
  s->PrepararSimulacion();
  EXPECT_EQ(listas(), esperadas);
  EXPECT_EQ(nombres(s->fuentes), (Strings{"F1", "F2", "SubMuestreada_F3", "SubMuestreada_F4"}));
}

TEST_F(PreparacionTest, StateSizesAndSourcesWithFunctions) {
  auto s = sala();
  auto& f1 = agregarA(*s->listaFuentes, std::make_unique<TFuenteRegistradora>(nullptr, "SinEstado"));
  auto& f2 = agregarA(*s->listaFuentes, std::make_unique<TFuenteRegistradora>(nullptr, "ConEstado"));
  auto& f3 = agregarA(*s->listaFuentes, std::make_unique<TFuenteRegistradora>(nullptr, "SoloEstado"));
  // nFunciones is what the source answers to dim_BC, and nContinuasPropias what it adds to the
  // state. The three sources cover functions alone, both, and state alone; the last belongs to
  // neither of the function lists.
  f1.nFunciones = 1;
  f2.nFunciones = 2;
  f2.nContinuasPropias = 1;
  f3.nContinuasPropias = 2;
  s->PrepararMemoriaYListados(true);
  // The continuous variables of the sources add up: 1 from ConEstado and 2 from SoloEstado.
  EXPECT_EQ(s->DimensionarEstado(), 3);
  EXPECT_EQ(s->DimensionarEstado(), 3);  // counters start again
  EXPECT_EQ(nombres(s->fuentesFuncionesSinEstado), Strings{"SinEstado"});
  EXPECT_EQ(nombres(s->fuentesFuncionesConEstado), Strings{"ConEstado"});
}

// ---------------------------------------------------------------------------
// The sequences.

TEST_F(PreparacionTest, OptimisationSequence) {
  auto s = sala();
  TNodo& n = agregarA(*s->nods, nodoDespacho("N"));
  agregarA(*s->gens, std::make_unique<TGeneradorRegistrador>(log, "G", &n));
  auto& f = agregarA(*s->listaFuentes, std::make_unique<TFuenteRegistradora>(&log, "F"));
  s->globs_->estado = CES_OPTIMIZANDO;
  // Stands for the function a previous optimisation left, so that its release can be seen even
  // when the new run has no state.
  s->globs_->adminEstados = std::make_shared<TAdminEstados>(0, 0, 1);

  // Nothing to optimise: the previous function is released all the same.
  EXPECT_EQ(s->PrepararOptimizacion(), 0);
  EXPECT_FALSE(s->globs_->adminEstados);

  // One continuous state variable is now enough for there to be something to optimise. The same
  // room is prepared again, which shows that the sizes are read anew and not remembered.
  f.nContinuasPropias = 1;
  log.clear();
  EXPECT_EQ(s->PrepararOptimizacion(), 1);
  ASSERT_TRUE(s->globs_->adminEstados);
  EXPECT_EQ(s->globs_->adminEstados->nVarsContinuas, 1);
  // The actors register their state variables before the sources do.
  EXPECT_EQ(
      filtrar(log, [](const std::string& x) { return x.find("RegistrarVariablesDeEstado") != std::string::npos; }),
      (Strings{"G.RegistrarVariablesDeEstado", "F.RegistrarVariablesDeEstado"}));
  EXPECT_EQ(nombres(s->lstFuentes_CostoDirectoDelPaso), Strings{"F"});
  EXPECT_EQ(nombres(s->lstActores_PosicionarseEnEstrellita), Strings{"G"});
  ASSERT_TRUE(s->spx);
  EXPECT_EQ(s->spx->nf, 1);
  EXPECT_EQ(s->spx->nc, 1);
  EXPECT_EQ(s->spx->NEnteras, 1);
  // The lists for evolving the state and for repeating a step are left to
  // PrepararOptimizacion_PrimerPaso, which therefore has to be called after PrepararOptimizacion
  // and before anything walks those lists.
  EXPECT_TRUE(s->lstActores_EvolucionarEstado.empty());
  s->PrepararOptimizacion_PrimerPaso();
  EXPECT_EQ(nombres(s->lstActores_EvolucionarEstado), Strings{"G"});
  EXPECT_EQ(nombres(s->lstActores_RequiereNuevaIteracion), Strings{"G"});
}

TEST_F(PreparacionTest, CardsThatDoNotCoverTheRunAreRefused) {
  auto s = sala();
  TNodo& n = agregarA(*s->nods, nodoDespacho("N"));
  auto& g = agregarA(*s->gens, std::make_unique<TGeneradorRegistrador>(log, "G", &n));
  // Its only unit card starts after the simulation does.
  static_cast<TFichaLPD*>(g.lpdUnidades->getItem(0))->fecha = TFecha::CreateDesdeAnioMesDia(2021, 6, 1);
  // The run starts on 1 January 2021 and the card on 1 June, so the first months have no unit
  // card. The message must name the actor concerned.
  EXPECT_NE(errorDe([&] { s->PrepararSimulacion(); }).find("G"), std::string::npos);
}

TEST_F(PreparacionTest, LoadFlowWithoutALoadFlowIsRefused) {
  auto s = sala();
  s->usarIteradorFlucar = true;
  // The factory is set through a free function and not on the room. Left empty, it has nothing to
  // build the iterator that the flag above asks for.
  setFabricaIteradorFlucar({});
  EXPECT_NE(errorDe([&] { s->PrepararSimulacion(); }).find("usarIteradorFlucar"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Publishing.

class PublicacionTest : public PreparacionTest {
 protected:
  // The base set-up goes first, because it registers the classes before the room and its actors
  // are built.
  void SetUp() override {
    PreparacionTest::SetUp();
    s = sala();
    // n, d and g are borrowed pointers: the room's lists own the objects, so they are valid only
    // while s lives.
    n = &agregarA(*s->nods, nodoDespacho("N"));
    d = &agregarA(*s->dems, std::make_unique<TDemandaRegistradora>(log, "D", n));
    g = &agregarA(*s->gens, std::make_unique<TGeneradorRegistrador>(log, "G", n));
    // The files exist on disk with just a version line. The indices of each template come from the
    // fixed reader below, keyed by the same path.
    for (const char* p : {"uno.txt", "dos.txt", "inactiva.txt"}) escribirArchivo(tmp / p, "VERSION=17\n");
    s->PlantillasVorpex3->Add(std::make_unique<TPlantillaVorpex3_rec>(0, "P1", true, tmp / "uno.txt"));
    s->PlantillasVorpex3->Add(std::make_unique<TPlantillaVorpex3_rec>(0, "P2", true, tmp / "dos.txt"));
    s->PlantillasVorpex3->Add(std::make_unique<TPlantillaVorpex3_rec>(0, "P3", false, tmp / "inactiva.txt"));
    // As loading does: the view of all actors that name lookups use.
    s->ActivarEscenario("Base");
    // Shared with the room, so a test can change the indices between two runs through its own
    // pointer and the room sees the change.
    lector = std::make_shared<TLectorIndicesFijo>();
    s->lectorIndicesPlantilla = lector;
    s->globs_->publicarSoloVariablesUsadasEnVorpex3 = true;
  }
  static Strings publicadas(const TCosaParticipeDeMercado& c) {
    Strings r;
    for (const auto& v : c.varDefsPublicadas->items) r.push_back(v->nombre);
    return r;
  }

  // Declared in the derived fixture, so the room is destroyed before the log and the results
  // folder of the base.
  std::unique_ptr<TSalaDeJuego> s;
  TNodo* n = nullptr;
  TDemandaRegistradora* d = nullptr;
  TGeneradorRegistrador* g = nullptr;
  std::shared_ptr<TLectorIndicesFijo> lector;
};

TEST_F(PublicacionTest, OnlyTheVariablesTemplatesUseArePublished) {
  lector->porArchivo = {{tmp / "uno.txt", {{"GLOBS", "kPaso"}, {"D", "P_P2"}, {"Nadie", "x"}, {"D", "noExiste"}}},
                        {tmp / "dos.txt", {{"G", "cdp"}}},
                        {tmp / "inactiva.txt", {{"N", "cmg"}}}};
  Strings avisos;
  // Collects the warnings so that their number can be checked too. Of the two unmatched indices
  // only D's noExiste gives one; the index of Nadie, a thing the room does not have, passes in
  // silence.
  s->globs_->setSumidero({.advertencia = [&](const std::string& m) { avisos.push_back(m); }});
  s->PrepararSimulacion();
  // A template's unknown variable is a warning of the room.
  EXPECT_EQ(avisos, Strings{"ERROR en plantilla Vorpex3: " + (tmp / "uno.txt") +
                            ", el índice : noExiste no corresponde a ninguna variable publicada."});
  // An element marks its vector; the globals keep everything; a thing no
  // active template names publishes nothing, nor does the room.
  EXPECT_EQ(publicadas(*d), Strings{"P"});
  // G keeps only the variable that dos.txt asks for, out of the six it can publish.
  EXPECT_EQ(publicadas(*g), Strings{"cdp"});
  EXPECT_EQ(publicadas(*n), Strings{});
  EXPECT_EQ(publicadas(*s), Strings{});
  ASSERT_TRUE(s->globs_->varDefs);
  EXPECT_TRUE(BuscarVarDef(*s->globs_, "kPaso")->usada);

  // The next run's templates name other variables: what the first run
  // dropped comes back, what it kept goes.
  lector->porArchivo = {{tmp / "uno.txt", {{"D", "cv_Spot_P1"}}}};
  s->PrepararSimulacion();
  // In the second run cv_Spot_P1 marks the vector cv_Spot, which the first run had dropped, and P
  // is no longer wanted. Each run must therefore select from the full set and not from what the
  // last one left.
  EXPECT_EQ(publicadas(*d), Strings{"cv_Spot"});
  // The reader now lists nothing for dos.txt, so no template asks for a variable of G.
  EXPECT_EQ(publicadas(*g), Strings{});
}

TEST_F(PublicacionTest, EverythingWhenTheGlobalsSaySo) {
  s->globs_->publicarSoloVariablesUsadasEnVorpex3 = false;
  // Without a selection to make, the active templates need no reader, so the preparation must
  // succeed with none.
  s->lectorIndicesPlantilla.reset();
  s->PrepararSimulacion();
  // The whole set in its order of publication, against which the selections of the previous test
  // can be read.
  EXPECT_EQ(publicadas(*g),
            (Strings{"cdp", "Ingreso_PorDisponibilidad", "Ingreso_PorEnergia", "P", "cv_Spot", "Lambda_P"}));
  EXPECT_FALSE(publicadas(*s).empty());
  EXPECT_TRUE(s->globs_->varDefs);
}

TEST_F(PublicacionTest, TemplatesWithoutAReaderAreRefused) {
  // The same missing reader as above, but here publishing is limited to what the templates use and
  // two of them are active, so the run cannot go on without reading them.
  s->lectorIndicesPlantilla.reset();
  EXPECT_NE(errorDe([&] { s->PrepararSimulacion(); }).find("no hay un lector de plantillas para leer"),
            std::string::npos);
}
