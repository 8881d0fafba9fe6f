// Arbitrary text through the archive reader, over classes that cover every
// field kind: no crash, no hang, no sanitizer report. What reads is written
// and read once more.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/model/clasesdeprueba.h"

using namespace zelbar;
using namespace zelbar::prueba;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  registrarClasesDePrueba();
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
