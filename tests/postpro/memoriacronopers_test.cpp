// The run of the chronicle operations allocates nothing per row: its
// allocations do not grow with the chronicles and steps it reads, and each
// operation's evaluation allocates nothing at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "postpro/histovarsops.h"
#include "postpro/lectorvorpex3defs.h"
#include "tests/postpro/archivosamano.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"

using namespace zelbar;

TEST(MemoriaCronOpers, NadaPorFila) {
  const TSumideroAdvertencias mudo{.consola = [](const std::string&) {}};
  const std::vector<std::string> opers = {
      "suma r1 iA",
      "sumaConSigno r2 r3 iA",
      "combinar r4 2 0.5 2 iA iB",
      "promedio r5 iA",
      "sumaProductoConDurpos r6 iB",
      "sumaProductoConDurposHasta r7 iA 2",
      "filtrarCronica r8 iA 2",
      "sumaProductoConDurposTopeado r9 r10 iA 150",
      "sumaDobleProductoConDurposTopeado r11 nil iA iB 200 T",
      "promedioPonderadoPorDurpos r12 iA",
      "suma_m r13 2 iA iB",
      "promedio_m r14 2 iA iB",
      "sumaProductoConDurpos_m r15 2 iA iB",
      "promedioPonderadoConDurpos_m r16 2 iA iB",
      "maximo_m r17 2 iA iB",
  };
  std::vector<std::string> vars;
  for (int k = 1; k <= 17; ++k) vars.push_back("r" + std::to_string(k));
  // Allocations of the whole run over n chronicles of m steps.
  auto asignacionesDelRecorrido = [&](int32_t n, int32_t m) {
    pruebas::CarpetaTemporal tmp;
    pruebas::TArchivoAMano a;
    a.variables = {{"A", "x"}, {"B", "y"}};
    a.nCronicas = n;
    a.nPasos = m;
    a.valor = [](int32_t c, int32_t s, size_t v, int32_t k) { return 100.0 * c + 10.0 * s + k - 50.0 * v; };
    pruebas::escribirArchivo(tmp / a.nombre("m"), a.texto());
    const std::string ruta = tmp / "p.txt";
    pruebas::escribirArchivo(
        ruta, pruebas::plantillaAMano({tmp.ruta.string() + "/m_d*.xlt"}, "2021-01-01", pruebas::TArchivoAMano::fecha(m),
                                      {"iA A x 1", "iB B y 1"}, vars, opers));
    TLectorVorpex3Defs r(&mudo);
    r.LeerDefiniciones(ruta, true, false);
    const long total = pruebas::contarAsignaciones([&] { EvaluarCronOpers(r); });
    EXPECT_DOUBLE_EQ(r.cronVars[0]->valor(m - 1, n - 1), 300.0 * n + 30.0 * m + 6);
    // On the last row loaded: every evaluation, none allocating.
    const long evaluar = pruebas::contarAsignaciones([&] {
      for (const auto& o : r.cronOpers) dynamic_cast<TCronOper&>(*o).Evaluar(r.contexto);
    });
    EXPECT_EQ(evaluar, 0);
    return total;
  };
  const long pocas = asignacionesDelRecorrido(2, 3);
  const long muchas = asignacionesDelRecorrido(9, 20);
  EXPECT_EQ(muchas, pocas);
}
