// Several threads write and clone one thing at the same time, as the run
// engine does with the master room: writing and cloning only read the thing.
// Under ThreadSanitizer any write to the shared thing (its links, their text
// buffers, a card list put aside while it is written) is reported.
#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/archivotexto.h"
#include "model/cosaconnombre.h"
#include "model/cosanubeseable.h"
#include "model/fichaslpd.h"
#include "model/globs.h"
#include "model/nube.h"
#include "tests/model/carpetastemporales.h"
#include "tests/model/fichasdeprueba.h"
#include "tests/soporte/clasesdeprueba.h"

namespace zelbar::prueba {
namespace {

constexpr int kHilos = 4;
constexpr int kVueltas = 10;

void registrar() {
  static const bool hecho = [] {
    registrarClasesDeFichas();
    registrarClasesPropiasDePrueba();
    return true;
  }();
  (void)hecho;
}

// A file that exists, so that reading does not move the reference under HOME.
const std::string& archivoExistente() {
  static const std::string f = archivoTemporalDelPrograma("datos.txt", "x");
  return f;
}

// The body of the node that lives in the store, in the local cache: cloning
// its record fetches it again.
void nodoEnLaNube() {
  static const bool hecho = [] {
    setCarpetaCache(carpetaTemporalDelPrograma());
    asegurarCarpeta(carpetaCache());
    std::ofstream(archivoCache(7, 2), std::ios::binary)
        << "VERSION=170\n_= <+TPruebaNodo>\n  capa= 0;\n  nb_nid= 0;\n  nb_nid_version= 0;\n"
           "  nb_flg_nubeseable= 0;\n  nombre= N5;\n  x= 5;\n<-TPruebaNodo>;\n";
    return true;
  }();
  (void)hecho;
}

// A room-like root: a list of named nodes, one of them from the store; a thing of every field kind with
// a nested node and a reference to a node of the list; a card list with a
// plain and a periodic card, expanded, so that it holds copies that writing
// must skip.
std::unique_ptr<TListaDeCosas> construirSala(TGlobs& globs) {
  auto sala = std::make_unique<TListaDeCosas>(0, "sala");
  auto nodos = std::make_unique<TListaDeCosasConNombre>(0, "nodos");
  nodos->Add(std::make_unique<TPruebaNodo>(0, "N1", 1.5));
  nodos->Add(std::make_unique<TPruebaNodo>(1, "N9", -2));
  auto* n9 = static_cast<TPruebaNodo*>(nodos->getItem(1));
  auto n5 = std::make_unique<TPruebaNodo>(0, "N5", 5);
  n5->nb_flg_nubeseable = true;
  n5->nb_nid = 7;
  n5->nb_nid_version = 2;
  nodos->Add(std::move(n5));

  auto t = std::make_unique<TPruebaTodo>(2, "t1");
  t->entero = 42;
  t->real = 3.25;
  t->texto = "hola";
  t->booleano = true;
  t->fecha = std::make_unique<TFecha>(F(2020, 1, 15));
  t->fechaValor = F(2021, 2, 3, 5);
  t->enteros = {1, -2};
  t->reales = {1.5, 2};
  t->vector = TVectR::CreateDesdeDA({0.25, 4}, 1);
  t->booleanos = {1, 0, 1};
  t->textos = {"a", "b c"};
  t->lista = std::make_unique<TDAofString>(TDAofString{"x"});
  t->hijo = std::make_unique<TPruebaNodo>(0, "h", 1e20);
  t->nodo = n9;
  t->archivo = std::make_unique<TArchiRef>(archivoExistente());
  t->eventos = {{"E_Sim_FinPaso", "1"}};

  auto fichas = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaPrueba");
  fichas->Add(std::make_unique<TFichaPrueba>(0, F(2020, 1, 1), nullptr, 1.0));
  fichas->Add(std::make_unique<TFichaPrueba>(
      1, F(2020, 7, 1), std::make_unique<TPeriodicidad>(F(2020, 1, 1), TFecha(0.0), 1, 1, 8760, 0.5, TP_ANIO), 2.0));
  fichas->expandirFichas(nullptr, &globs);

  sala->Add(std::move(nodos));
  sala->Add(std::move(t));
  sala->Add(std::move(fichas));
  sala->Add(std::make_unique<TGlobs>("globs", 0, F(2021, 1, 1), F(2022, 12, 31), F(2021, 1, 1), F(2021, 1, 1),
                                     F(2022, 12, 31), TDAofNReal{5.0, 19.0}));
  return sala;
}

std::string texto(const TListaDeCosas& sala) {
  auto a = TArchiTexto::CreateForWriteEnMemoria();
  a->WriteCosa("sala", &sala);
  return a->textoEscrito();
}

// What each thread does to the shared sala; an empty text when all went as
// expected, else what went wrong (reported by the test, not by the thread).
std::string escribirYClonar(const TListaDeCosas& sala, const std::string& esperado, int32_t idHilo) {
  for (int v = 0; v < kVueltas; ++v) {
    if (texto(sala) != esperado) return "el texto escrito cambió";
    TCatalogoReferencias cat;
    std::unique_ptr<TCosa> c = sala.Clonar(&cat, idHilo);
    auto* copia = dynamic_cast<TListaDeCosas*>(c.get());
    if (copia == nullptr || copia->Count() != 4) return "la copia no es la sala";
    auto* nodos = dynamic_cast<TListaDeCosasConNombre*>(copia->getItem(0));
    if (nodos == nullptr || cat.resolverReferencias(*nodos) != 0) return "la copia no resuelve sus referencias";
    if (texto(*copia) != esperado) return "la copia se escribe distinto";
    if (sala.toLineas(idHilo).size() < 10) return "toLineas";
  }
  return {};
}

void enHilos(const TListaDeCosas& sala, const std::string& esperado) {
  std::latch salida(kHilos);
  std::vector<std::string> fallas(kHilos);
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h)
    hilos.emplace_back([&, h] {
      salida.arrive_and_wait();
      try {
        fallas[static_cast<size_t>(h)] = escribirYClonar(sala, esperado, h + 1);
      } catch (const std::exception& e) {
        fallas[static_cast<size_t>(h)] = e.what();
      }
    });
  for (auto& h : hilos) h.join();
  for (int h = 0; h < kHilos; ++h) EXPECT_EQ(fallas[static_cast<size_t>(h)], "") << "hilo " << h;
}

class ClonarConcurrente : public ::testing::Test {
 protected:
  void SetUp() override {
    registrar();
    nodoEnLaNube();
  }
  TGlobs globs{"globs", 0, F(2021, 1, 1), F(2022, 12, 31), F(2021, 1, 1), F(2021, 1, 1), F(2022, 12, 31), {24.0}};
};

// Its links are made on first use, by whichever thread comes first.
TEST_F(ClonarConcurrente, ThingBuiltInCode) {
  const std::string esperado = texto(*construirSala(globs));
  ASSERT_NE(esperado.find("<+TRec_nubeseable>"), std::string::npos);
  auto sala = construirSala(globs);
  ASSERT_GT(static_cast<TFichasLPD*>(sala->getItem(2))->Count(), 2);  // copies to skip
  enHilos(*sala, esperado);
  EXPECT_EQ(texto(*sala), esperado);
}

TEST_F(ClonarConcurrente, ThingReadFromAFile) {
  const std::string esperado = texto(*construirSala(globs));
  const std::string archivo = archivoTemporal("sala.txt", esperado);
  TCatalogoReferencias cat;
  std::unique_ptr<TListaDeCosas> sala;
  {
    auto a = TArchiTexto::CreateForRead(0, &cat, archivo);
    ASSERT_TRUE(a->ReadCosa("sala", sala));
  }
  ASSERT_NE(sala, nullptr);
  ASSERT_EQ(cat.resolverReferencias(*static_cast<TListaDeCosasConNombre*>(sala->getItem(0))), 0);
  auto* fichas = static_cast<TFichasLPD*>(sala->getItem(2));
  fichas->expandirFichas(nullptr, &globs);
  ASSERT_GT(fichas->Count(), 2);
  enHilos(*sala, esperado);
  EXPECT_EQ(texto(*sala), esperado);
}

}  // namespace
}  // namespace zelbar::prueba
