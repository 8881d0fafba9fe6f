// Arbitrary bytes as a CEGH synthesiser model: the first byte says whether
// the rest is the text model (even) or the binary cache beside a sound text
// model (odd). The loader refuses what is no model without reading out of
// bounds or asking for memory the bytes cannot fill, falls back to the text
// when the cache is no cache, and a model it accepts answers for every
// series and period; a cache written from the text reads back to the same
// bytes.
#include <sys/stat.h>

#include <cmath>
#include <vector>

#include "fuzz/comun.h"
#include "model/fechas.h"
#include "sources/modelocegh.h"
#include "tests/soporte/modeloceghprueba.h"

using namespace zelbar;

namespace {
// The text beside every cache input: a first-order model of two series.
const std::string& modeloSano() {
  static const std::string t =
      prueba::modeloPrimerOrden({"a", "b"}, prueba::identidad(2, 0.5), prueba::identidad(2)).texto();
  return t;
}

// Marks the cache newer than the model, as a cache written after it.
void envejecer(const std::string& modelo, const std::string& cache) {
  struct timespec t[2] = {{1700000000, 0}, {1700000000, 0}};
  if (utimensat(AT_FDCWD, modelo.c_str(), t, 0) != 0) abort();
  t[0].tv_sec = t[1].tv_sec = 1800000000;
  if (utimensat(AT_FDCWD, cache.c_str(), t, 0) != 0) abort();
}

void consultar(const TModeloCEGH& m) {
  std::vector<NReal> X(static_cast<size_t>(m.dimEstado()) + 1, 0.5), W(static_cast<size_t>(m.dimRuido()) + 1, 0.1);
  volatile NReal suma = 0;
  const int32_t nFiltros = m.esPeriodico() ? m.nPeriodos : 1;
  for (int32_t k = 0; k < nFiltros && k < 64; ++k)
    for (int32_t i = 1; i <= m.filtroA(k).nf; ++i) suma = suma + m.valorFiltrado(i, X.data(), W.data(), k);
  for (int32_t s = 1; s <= m.nSeries && s <= 16; ++s)
    for (int32_t p = 1; p <= m.nPeriodos && p <= 64; ++p) suma = suma + m.desdeformar(s, p, m.deformar(s, p, 0.3));
  try {
    (void)m.kSelectorDeformador(TFecha(EncodeDate(2021, 3, 1)));
  } catch (const std::runtime_error&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::iniciar();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view resto = fuzz::comoTexto(data + 1, size - 1);
  const std::string modelo = (fuzz::carpeta() / "modelo.txt").string();
  const std::string cache = nombreArchivoCacheCEGH(modelo);
  std::filesystem::remove(cache);
  const auto callar = [](const std::string&) {};
  if (data[0] % 2 == 0) {
    fuzz::escribir("modelo.txt", resto);
    std::string escrito;
    try {
      TModeloCEGH m(modelo, callar);
      consultar(m);
      escrito = m.serializar();
    } catch (const std::runtime_error&) {
      return 0;
    }
    // The cache it left reads back as the same model.
    envejecer(modelo, cache);
    TModeloCEGH otra(modelo, callar);
    if (!otra.advertencias.empty() || otra.serializar() != escrito) abort();
  } else {
    fuzz::escribir("modelo.txt", modeloSano());
    fuzz::escribir("modelo.bin", resto);
    envejecer(modelo, cache);
    try {
      TModeloCEGH m(modelo, callar);
      consultar(m);
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}
