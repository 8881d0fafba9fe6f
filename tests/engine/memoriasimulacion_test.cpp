// The chronicle loop of a simulation without files allocates nothing after
// its first step: every later step, chronicle start and end, future-cost
// read and accumulator entry reuses what the first step made. Every
// allocation of this program goes through the counting operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <new>
#include <streambuf>

#include "tests/engine/simulacionprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"
#include "tests/soporte/despachoprueba.h"

using zelbar::pruebas::asignaciones;

namespace zelbar {
namespace {

// Swallows what is written to it without storing it.
class TSumidero : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

TEST(MemoriaDeLaSimulacion, ElLazoDeCronicasNoAsignaTrasElPrimerPaso) {
  pruebas::CarpetaTemporal tmp;
  auto s = prueba::salaEnCodigo({56, 112}, tmp.ruta);
  prueba::armarAnillo(*s, 10);
  TGlobs& g = *s->globs_;
  g.NCronicasSim = 3;
  g.fechaFinSim = TFecha(g.fechaIniSim.dt + 7 * 8);  // eight weeks
  g.adminEstados = prueba::cfConstante(8, 1000.0);
  long alSegundoPaso = -1, alFin = -1;
  g.procSimInicioPaso = [&](const TGlobs& gl) {
    if (gl.kCronica == 1 && gl.kPaso == 2) alSegundoPaso = asignaciones.load();
  };
  g.procSimFin = [&](const TGlobs&) { alFin = asignaciones.load(); };
  TSumidero nulo;
  std::streambuf* original = std::cout.rdbuf(&nulo);
  s->Simular(0, false, 0, 0);
  std::cout.rdbuf(original);
  ASSERT_GE(alSegundoPaso, 0);
  ASSERT_GE(alFin, 0);
  EXPECT_EQ(alFin - alSegundoPaso, 0);
  EXPECT_GT(s->costoEsperadoSim, 0.0);
}

}  // namespace
}  // namespace zelbar
