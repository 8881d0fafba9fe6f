// Arbitrary text through the archive reader, over classes that cover every
// field kind and over the room's classes (with its settings, node, actor
// lists, sources, scenarios, cases and templates): no crash, no hang, no
// sanitizer report. A room that reads activates the scenario it selected;
// what reads is written and read once more.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "actors/actores.h"
#include "actors/actornodal.h"
#include "actors/clases.h"
#include "actors/demandas.h"
#include "actors/forzamientos.h"
#include "actors/generadores.h"
#include "actors/nodos.h"
#include "actors/unidades.h"
#include "engine/casos.h"
#include "engine/clases.h"
#include "engine/escenarios.h"
#include "engine/listaplantillasvx3.h"
#include "engine/salasdejuego.h"
#include "model/clases.h"
#include "model/fichaslpd.h"
#include "model/globs.h"
#include "sources/clases.h"
#include "sources/fuenteconstante.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/clases.h"
#include "statespace/estados.h"
#include "tests/soporte/clasesdeprueba.h"

using namespace zelbar;
using namespace zelbar::prueba;

namespace {
// Concrete actors of the room's generator and demand lists.
class TGeneradorFuzz : public TGenerador {
 public:
  using TGenerador::TGenerador;
};
class TDemandaFuzz : public TDemanda {
 public:
  using TDemanda::TDemanda;
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  model::registrarClases();
  statespace::registrarClases();
  sources::registrarClases();
  actors::registrarClases();
  engine::registrarClases();
  registrarClasesPropiasDePrueba();
  registrarClaseActor<TGeneradorFuzz>("TGeneradorFuzz");
  registrarClaseActor<TDemandaFuzz>("TDemandaFuzz");
  procAdvertencia = [](const std::string&) {};
  procCampoNoEsperado = [](const std::string&) {};
  // Missing-field reports go to the console; keep it quiet and never wait.
  int nulo = open("/dev/null", O_RDWR);
  dup2(nulo, STDIN_FILENO);
  dup2(nulo, STDOUT_FILENO);
  close(nulo);
  return 0;
}

namespace {
std::unique_ptr<TCosa> leer(const std::string& texto, TCatalogoReferencias& cat) {
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, texto, "fuzz");
  std::unique_ptr<TCosa> sala;
  a->ReadCosa("sala", sala);
  return sala;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string texto(reinterpret_cast<const char*>(data), size);
  try {
    TCatalogoReferencias cat;
    auto sala = leer(texto, cat);
    if (auto* l = dynamic_cast<TListaDeCosasConNombre*>(sala.get())) cat.resolverReferencias(*l);
    if (auto* s = dynamic_cast<TSalaDeJuego*>(sala.get())) {
      // Its references stay unresolved: the things that refer are kept.
      cat.pendientes.clear();
      try {
        s->ActivarEscenario(s->escenario ? s->escenario->nombre : "__principal__");
      } catch (const std::exception&) {
      }
      (void)s->BuscarCosaPorNombre("G");
      (void)s->PlantillasVorpex3->getArchivosActivos();
    }
    if (sala) {
      auto w = TArchiTexto::CreateForWriteEnMemoria();
      w->WriteCosa("sala", sala.get());
      TCatalogoReferencias cat2;
      auto otra = leer(w->textoEscrito(), cat2);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
