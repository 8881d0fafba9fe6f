/*
 * Tests a market participant through a small actor class that publishes scalar, per-poste,
 * unpublished and empty variables. The actor is either built directly or read from text with its
 * cards, and then prepared against the run settings, which give it its own random generator.
 * Definitions exist only after PublicarVariables has run, and the header rows, the value row and
 * the pruning step all work from that published list. The header and value tests split rows into
 * cells to check that they line up column by column.
 */
#include "model/participemercado.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "model/archivotexto.h"
#include "model/globs.h"
#include "tests/model/fichasdeprueba.h"

namespace zelbar {
namespace {

// Three variables get published: P, PPoste with three values, and n. The member b is defined
// without being published, and vacio asks to be published but has no elements, so neither produces
// a column.
class TActorPrueba : public TCosaParticipeDeMercado {
 public:
  NReal P = 1.5;
  int32_t n = 3;
  bool b = true;
  TDAofNReal PPoste{10, 20, 30};
  TDAofNReal vacio;

  TActorPrueba() = default;
  using TCosaParticipeDeMercado::TCosaParticipeDeMercado;
  void Rec(TCosa_RecLnk& r) override {
    TCosaParticipeDeMercado::Rec(r);
    // Adds the card list to the fields of the base class, so that reading the text fills lpd as
    // well.
    r.addCampoDef("lpd", lpd, 0, 0, "");
  }
  void PublicarVariables() override {
    // The base call comes first and publishes nothing itself, as the sinPublicar case further down
    // shows.
    TCosaParticipeDeMercado::PublicarVariables();
    PublicarVariableNR("P", "MW", 6, 1, P, true);
    PublicarVariableVNR("PPoste", "MW", 6, 1, PPoste, true, true);
    PublicarVariableNI("n", "-", n, true);
    PublicarVariableB("b", "-", b, false);                         // defined only
    PublicarVariableVNR("vacio", "MW", 6, 1, vacio, false, true);  // nothing to publish
  }
};

void registrar() {
  prueba::registrarClasesDeFichas();
  // A function-local static runs its initializer once per process, so each test can call
  // registrar() without registering the class twice.
  static const bool hecho = [] {
    registrarClase<TActorPrueba>("TActorPrueba");
    return true;
  }();
  (void)hecho;
}

std::unique_ptr<TGlobs> globs() {
  return std::make_unique<TGlobs>("globs", 0, TFecha(EncodeDate(2021, 1, 1)), TFecha(EncodeDate(2021, 12, 31)),
                                  TFecha(EncodeDate(2021, 1, 1)), TFecha(EncodeDate(2021, 1, 1)),
                                  TFecha(EncodeDate(2022, 1, 1)), TDAofNReal{5, 5, 14});
}

// The actor is on layer 2 and its two cards are on layers 0 and 3. The layer test depends on these
// three values and on their order.
const char* kActor =
    "VERSION=170\n"
    "actor= <+TActorPrueba>\n"
    "  capa= 2;\n"
    "  nb_nid= 0;\n"
    "  nb_nid_version= 0;\n"
    "  nb_flg_nubeseable= F;\n"
    "  nombre= central;\n"
    "  lpd= <+TFichasLPD>\n"
    "    capa= 0;\n"
    "    n= 2;\n"
    "    := <+TFichaPrueba>\n"
    "      capa= 0;\n"
    "      fecha= 2021-01-01;\n"
    "      expandida= F;\n"
    "      periodicidad= NIL;\n"
    "    <-TFichaPrueba>;\n"
    "    := <+TFichaPrueba>\n"
    "      capa= 3;\n"
    "      fecha= 2021-06-01;\n"
    "      expandida= F;\n"
    "      periodicidad= NIL;\n"
    "    <-TFichaPrueba>;\n"
    "  <-TFichasLPD>;\n"
    "<-TActorPrueba>;\n";

std::unique_ptr<TActorPrueba> leerActor() {
  // Registration must come before the read, because the text names its classes and the reader has
  // to build them from those names.
  registrar();
  TCatalogoReferencias cat;
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, kActor, "actor.txt");
  std::unique_ptr<TActorPrueba> actor;
  a->ReadCosa("actor", actor);
  return actor;
}

// A braced list is evaluated from left to right, so the three draws keep their order.
std::vector<NReal> sorteos(TMadreUniforme& m) { return {m.sortear(), m.sortear(), m.sortear()}; }

TEST(ParticipeDeMercado, GeneradorPropio) {
  auto actor = leerActor();
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->madreUniforme, nullptr);  // none until the room prepares it
  auto g = globs();
  actor->PrepararMemoria(nullptr, g.get());
  EXPECT_EQ(actor->globs, g.get());
  ASSERT_NE(actor->madreUniforme, nullptr);
  // The address is kept to show that a second preparation reuses the generator instead of
  // replacing it.
  TMadreUniformeEtiquetada* primera = actor->madreUniforme.get();
  actor->PrepararMemoria(nullptr, g.get());
  EXPECT_EQ(actor->madreUniforme.get(), primera);
  EXPECT_EQ(primera->etiqueta, actor->hashNombre());

  // Settings that were never prepared have no generators: a clear error, not a crash.
  TGlobs sinPreparar;
  TActorPrueba suelto(0, "suelto");
  EXPECT_THROW(suelto.PrepararMemoria(nullptr, &sinPreparar), std::runtime_error);

  // Same class and name: same label, same stream; another name: another.
  TActorPrueba gemelo(0, "central"), otro(0, "central2");
  gemelo.PrepararMemoria(nullptr, g.get());
  otro.PrepararMemoria(nullptr, g.get());
  // The seed is set after the three actors are prepared, so it must reach generators that already
  // exist.
  g->setSemillaAleatoria(31);
  const auto s1 = sorteos(*actor->madreUniforme), s2 = sorteos(*gemelo.madreUniforme),
             s3 = sorteos(*otro.madreUniforme);
  EXPECT_EQ(s1, s2);
  EXPECT_NE(s1, s3);
  // The run seed alone fixes the stream, whatever else was drawn.
  g->setSemillaAleatoria(31);
  // Here otro draws first, while before it drew after six numbers had been taken from the other
  // two. The same values show that the streams do not affect each other.
  EXPECT_EQ(sorteos(*otro.madreUniforme), s3);
}

TEST(ParticipeDeMercado, FichasLeidasConSuDuenoYSusCapas) {
  auto actor = leerActor();
  ASSERT_NE(actor, nullptr);
  ASSERT_NE(actor->lpd, nullptr);
  // Reading must link the list back to its actor, since the owner is not written in the text.
  EXPECT_EQ(actor->lpd->propietario, actor.get());
  TListaDeCapas capas;
  TCosa contenedor;
  actor->RegistrarEnCapas(capas, &contenedor, nullptr);
  // Layers are listed in the order in which they are first met, not sorted by number.
  ASSERT_EQ(capas.size(), 3u);  // layers 2 (the actor), 0 and 3 (its cards)
  EXPECT_EQ(capas[0]->capa, 2);
  EXPECT_EQ(capas[0]->registros[0].cosa, actor.get());
  EXPECT_EQ(capas[0]->registros[0].contenedor, &contenedor);
  EXPECT_EQ(capas[1]->capa, 0);
  EXPECT_EQ(capas[1]->registros[0].cosa, actor->lpd->getItem(0));
  // A card's container is the actor that owns the list, while the actor's own container is the one
  // passed in by the caller.
  EXPECT_EQ(capas[1]->registros[0].contenedor, actor.get());
  EXPECT_EQ(capas[1]->registros[0].lista, actor->lpd.get());
  EXPECT_EQ(capas[2]->capa, 3);
}

// The cells of one row, after its leading TAB.
std::vector<std::string> celdas(const std::string& fila) {
  std::vector<std::string> r;
  if (fila.empty()) return r;
  EXPECT_EQ(fila[0], '\t');
  std::stringstream s(fila.substr(1));
  std::string c;
  while (std::getline(s, c, '\t')) r.push_back(c);
  // getline reports no last cell when the text ends in a TAB, so it is added here. For example,
  // "\ta\t" gives "a" and an empty cell, which keeps the column counts comparable.
  if (fila.back() == '\t') r.push_back("");
  return r;
}

TEST(ParticipeDeMercado, EncabezadosYValoresAlineados) {
  registrar();
  TActorPrueba a(0, "central");
  a.PublicarVariables();
  // There are three definitions but five columns, because PPoste takes one column for each of its
  // three values.
  ASSERT_EQ(a.varDefsPublicadas->Count(), 3);
  std::vector<std::vector<std::string>> filas;
  // Rows 0 to 3 hold the actor name, the unit, the variable name and the poste number, which is 0
  // for scalars.
  for (int32_t k = 0; k < 4; ++k) {
    std::ostringstream f;
    a.EscribirEncabezadoVariables(f, k);
    filas.push_back(celdas(f.str()));
  }
  std::ostringstream v;
  a.EscribirValoresVariables(v);
  filas.push_back(celdas(v.str()));
  for (const auto& f : filas) EXPECT_EQ(f.size(), 5u);  // P, three postes, n
  EXPECT_EQ(filas[0], std::vector<std::string>(5, "central"));
  EXPECT_EQ(filas[2], (std::vector<std::string>{"P", "PPoste_P1", "PPoste_P2", "PPoste_P3", "n"}));
  EXPECT_EQ(filas[3][1], "1");
  EXPECT_EQ(filas[3][3], "3");
  EXPECT_EQ(filas[4][4], "3");
  EXPECT_EQ(filas[4][0], a.varDefsPublicadas->getItem(0)->valorStr());

  std::ostringstream nada;
  // Row 4 is past the last header row and must write nothing.
  a.EscribirEncabezadoVariables(nada, 4);
  TActorPrueba sinPublicar(0, "otro");
  // The qualified call skips the override, so the actor has an empty published list and both
  // writers must leave the stream untouched.
  sinPublicar.TCosaParticipeDeMercado::PublicarVariables();
  sinPublicar.EscribirEncabezadoVariables(nada, 0);
  sinPublicar.EscribirValoresVariables(nada);
  EXPECT_EQ(nada.str(), "");
  // Not published, but found by name among the definitions.
  EXPECT_NE(BuscarVarDef(a, "b"), nullptr);
  // Each poste can be found under its own name, although the published list holds PPoste as one
  // entry.
  EXPECT_NE(BuscarVarDef(a, "PPoste_P2"), nullptr);
}

TEST(ParticipeDeMercado, FilasDelArchivoDePasoCeldaPorCelda) {
  registrar();
  TActorPrueba a(0, "central");
  a.PublicarVariables();
  // The values change after publication, and the row must show the new ones because the
  // definitions refer to the members and hold no copies. Index 2 is the column PPoste_P3.
  a.P = -0.25;
  a.PPoste[2] = 1234.5;
  std::vector<std::vector<std::string>> filas;
  for (int32_t k = 0; k < 4; ++k) {
    std::ostringstream f;
    a.EscribirEncabezadoVariables(f, k);
    filas.push_back(celdas(f.str()));
  }
  std::ostringstream v;
  a.EscribirValoresVariables(v);
  filas.push_back(celdas(v.str()));
  const std::vector<std::vector<std::string>> esperadas = {
      {"central", "central", "central", "central", "central"},
      {"MW", "MW", "MW", "MW", "-"},
      {"P", "PPoste_P1", "PPoste_P2", "PPoste_P3", "n"},
      {"0", "1", "2", "3", "0"},
      {"-2.50000E-1", "1.00000E+1", "2.00000E+1", "1.23450E+3", "3"},  // six digits, one exponent digit
  };
  EXPECT_EQ(filas, esperadas);
}

TEST(ParticipeDeMercado, DepurarVariablesPublicadas) {
  registrar();
  TActorPrueba a(0, "central");
  a.PublicarVariables();
  // Entry 1 is PPoste. It is the only one marked as used, so pruning must drop the entries on both
  // sides of it.
  a.varDefsPublicadas->getItem(1)->usada = true;
  // Not prepared, it has no room: its lines go to the process-wide sink.
  std::vector<std::string> consola;
  procConsola = [&](const std::string& l) { consola.push_back(l); };
  a.DepurarVariablesPublicadas();
  // The sink captures a local vector by reference, so it is removed before that vector goes out of
  // scope.
  procConsola = nullptr;
  EXPECT_EQ(consola,
            (std::vector<std::string>{"central: P DELETE ", "central: PPoste PUBLICADA ", "central: n DELETE "}));
  ASSERT_EQ(a.varDefsPublicadas->Count(), 1);
  EXPECT_EQ(a.varDefsPublicadas->getItem(0)->nombre, "PPoste");
  EXPECT_NE(BuscarVarDef(a, "P"), nullptr);  // still defined
}

}  // namespace
}  // namespace zelbar
