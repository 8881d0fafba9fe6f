// Arbitrary text as a scenario file, loaded and prepared for a simulation
// as a run does: a room that does not load, or that the checks before a run
// refuse, is refused with a message, never with a crash, a hang or a
// request for memory the file cannot justify.
#include "actors/clases.h"
#include "engine/clases.h"
#include "engine/salasdejuego.h"
#include "fuzz/comun.h"
#include "model/clases.h"
#include "model/globs.h"
#include "sources/clases.h"
#include "statespace/clases.h"

using namespace zelbar;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::iniciar();
  model::registrarClases();
  statespace::registrarClases();
  sources::registrarClases();
  actors::registrarClases();
  engine::registrarClases();
  std::filesystem::create_directories(fuzz::carpeta() / "sala");
  std::filesystem::create_directories(fuzz::carpeta() / "resultados");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string ruta = fuzz::escribir("sala/s.ese", fuzz::comoTexto(data, size));
  const TProcTexto nada = [](const std::string&) {};
  const TSumideroAdvertencias sumidero{nada, nada, nada, nada, nada};
  try {
    auto sala = TSalaDeJuego::cargarSala(0, ruta, "__principal__", &sumidero);
    sala->dirResultadosCorrida = (fuzz::carpeta() / "resultados").string() + "/";
    sala->globs_->chequearParaCorrer(false);
    sala->globs_->estado = CES_SIMULANDO;
    sala->PrepararSimulacion();
    sala->InicioCronica();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
