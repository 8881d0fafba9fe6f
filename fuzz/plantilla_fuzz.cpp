// Arbitrary text as a results template: the reader refuses what is no
// template, naming the line, and reads what it accepts (indices only, as the
// room does, then whole, with its operations and printers written back)
// without reading out of bounds; the skeleton it leaves has one line per
// line kept.
#include <cstdlib>

#include "fuzz/comun.h"
#include "postpro/lectorvorpex3defs.h"

using namespace zelbar;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::iniciar();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string ruta = fuzz::escribir("plantilla.txt", fuzz::comoTexto(data, size));
  for (const bool soloIndices : {true, false}) {
    TLectorVorpex3Defs r;
    try {
      r.LeerDefiniciones(ruta, false, soloIndices);
    } catch (const std::runtime_error&) {
      continue;
    }
    for (const auto& ix : r.indices) (void)ix->DefinicionStr();
    for (const auto& v : r.cronVars) (void)v->DefinicionStr();
    for (const auto* lista : {&r.cronOpers, &r.postOpers, &r.printCronVars})
      for (const auto& o : *lista) (void)o->DefinicionStr();
    if (r.tags.siguienteTag > static_cast<int32_t>(r.lineas.size()) * 2) abort();
  }
  return 0;
}
