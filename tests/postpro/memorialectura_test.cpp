// Rows stream: once the first row is loaded, reading the rest of a file,
// chronicle heads included, allocates nothing.
#include <gtest/gtest.h>

#include "postpro/tvorpex.h"
#include "tests/postpro/resultadosprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"

using namespace zelbar;

TEST(MemoriaLectura, LasFilasNoAsignan) {
  pruebas::CarpetaTemporal tmp;
  pruebas::TArchivoPrueba a;
  a.nCronicas = 4;
  a.nPasos = 5;
  const std::string ruta = tmp / a.nombre();
  pruebas::escribirArchivo(ruta, a.texto());
  // The same 20 rows are read through the single-file reader and through the one that takes a file
  // pattern, here matching just this file.
  for (bool conjunto : {false, true}) {
    SCOPED_TRACE(conjunto);
    std::unique_ptr<TResultadoSim> r =
        conjunto ? std::make_unique<TResultadosSim_MultiARchivo>(tmp.ruta.string() + "/vorpex_7_base_d*.xlt")
                 : std::make_unique<TResultadoSim>(ruta);
    // This first LeerPaso stays outside the count, so filas starts at 1.
    r->LeerPaso();
    int filas = 1;
    double suma = 0;
    const long n = pruebas::contarAsignaciones([&] {
      while (!r->FinDeArchivo()) {
        r->LeerPaso();
        suma += r->fila[2];
        ++filas;
      }
    });
    EXPECT_EQ(n, 0);
    EXPECT_EQ(filas, 20);
    // The 4 chronicles of 5 steps give 20 rows, and ending on chronicle 4 means their heads were
    // crossed inside the counted loop.
    EXPECT_EQ(r->kCronica, 4);
    EXPECT_GT(suma, 0);
  }
}
