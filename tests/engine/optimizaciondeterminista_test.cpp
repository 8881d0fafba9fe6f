// The deterministic search against an actor whose step costs (g - 3)^2 MUSD
// for the controller's one parameter g: it finds g near 3 and leaves it in
// the controller; a stop ends it at once; a controller without parameters
// and a stateless room end it before any simulation.
#include "engine/optimizaciondeterminista.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/salasdejuego.h"
#include "statespace/estados.h"
#include "tests/engine/optprueba.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using namespace zelbar::prueba;
using pruebas::CarpetaTemporal;

namespace {

// One continuous state variable that never moves; its step costs (g - 3)^2
// MUSD, g the controller's price of that variable for the next step.
class TCuadratico : public TActor {
 public:
  int32_t ixr = 0;
  NReal g = 0.0;
  std::vector<NReal> vistos;  // g of every step solved
  explicit TCuadratico(const std::string& n)
      : TActor(0, n, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)) {
    conFichasPorDefecto(*this);
  }
  void DimensionarEstado(int32_t& nC, int32_t&, int32_t&, int32_t&) override { ixr = nC++; }
  void RegistrarVariablesDeEstado(TAdminEstados& cf) override { cf.Registrar_Continua(ixr, 2, nombre, "u", 0, 1); }
  void ExportarEstado(bool) override { globs->adminEstados->xr[static_cast<size_t>(ixr)] = 0.5; }
  void PrepararPaso() override {
    NReal dInc = 0.0, dDec = 0.0;
    globs->adminEstados->dCF_Interpolado(ixr, globs->kPasoCF + 1, dInc, dDec);
    g = dInc;
    vistos.push_back(g);
  }
  void LeerResultados(const TLectorSolucion&, int32_t) override { cdp = (g - 3.0) * (g - 3.0) * 1e6; }
};

struct TSalaCuadratica {
  TJuguete j;
  TCuadratico* actor = nullptr;
  int simulaciones = 0;
};

// The toy without its storage, one daily step, one chronicle, and the
// quadratic actor.
TSalaCuadratica salaCuadratica(const std::string& carpeta, int32_t nPasos = 1, bool conActor = true) {
  TSalaCuadratica s{juguete(carpeta, nPasos, 0.0)};
  auto almacen = s.j.sala->gens->Delete(1);
  TGlobs& g = s.j.g();
  g.Deterministico = true;
  g.fechaIniSim = g.fechaIniOpt;
  g.fechaFinSim = g.fechaFinOpt;
  g.fechaGuardaSim = g.fechaIniSim;
  g.NCronicasSim = 1;
  if (conActor) s.actor = &agregarA(*s.j.sala->sums, std::make_unique<TCuadratico>("Q"));
  return s;
}

NReal parametro(TSalaDeJuego& sala) {
  TDAofNReal x;
  sala.globs_->adminEstados->controlador->empaquetarParametros(x);
  EXPECT_EQ(x.size(), 1u);
  return x.empty() ? NAN : x[0];
}

}  // namespace

TEST(OptimizacionDeterminista, EncuentraElMinimoYLoDejaEnElControlador) {
  CarpetaTemporal dir;
  TSalaCuadratica s = salaCuadratica(dir / "res");
  TGlobs& g = s.j.g();
  g.procSimFin = [&](const TGlobs&) { ++s.simulaciones; };
  std::string consola;
  g.setSumidero({.consola = [&](const std::string& l) { consola += l + "\n"; }});
  OptimizarDeterminista(*s.j.sala);
  const NReal x = parametro(*s.j.sala);
  EXPECT_LT(std::fabs(x - 3.0), 0.2) << x;
  // The controller holds the best trial: the next simulation costs what
  // the search found, the thermal plant's 240 USD beside (x - 3)^2.
  EXPECT_NEAR(s.j.sala->Simular(0, false, 0, 0), 240e-6 + (x - 3.0) * (x - 3.0), 1e-9);
  EXPECT_NE(("\n" + consola).find("\nc: "), std::string::npos) << consola;  // a line of its own
  EXPECT_NE(consola.find(" cnt_fracasos_seguidos: "), std::string::npos);
  EXPECT_NE(consola.find("| "), std::string::npos);
  // Three cycles of at least 14 halvings of six failures each.
  EXPECT_GT(s.simulaciones, 3 * 14 * 6);
  EXPECT_EQ(g.estado, CES_SIMULACION_TERMINADA);
}

// Stopped at the start of the tenth trial: that trial (of no chronicle) is
// not taken, none follows, and the best of the nine simulated is left in the
// controller.
TEST(OptimizacionDeterminista, UnaDetencionTerminaLaBusquedaDeInmediato) {
  CarpetaTemporal dir;
  TSalaCuadratica s = salaCuadratica(dir / "res");
  TGlobs& g = s.j.g();
  g.procSimInicio = [&](const TGlobs& gg) {
    if (++s.simulaciones == 10) const_cast<TGlobs&>(gg).abortar = true;
  };
  OptimizarDeterminista(*s.j.sala);
  EXPECT_EQ(s.simulaciones, 10);
  ASSERT_EQ(s.actor->vistos.size(), 9u);
  NReal mejor = s.actor->vistos[0];
  for (NReal v : s.actor->vistos)
    if (std::fabs(v - 3.0) < std::fabs(mejor - 3.0)) mejor = v;
  EXPECT_EQ(parametro(*s.j.sala), mejor);
}

// Refused before any simulation: a controller without parameters, and a
// start frame to stabilise where the two-row function has none. A stateless
// room ends at once.
TEST(OptimizacionDeterminista, SinParametrosOSinEstadoNoSimula) {
  struct Caso {
    const char* nombre;
    int32_t nPasos;
    bool conActor;
    bool estabilizar;
    const char* rechazo;  // null: not refused
  };
  for (const Caso& c : {Caso{"controlador sin parámetros", 0, true, false, "no tiene parámetros"},
                        Caso{"estabilizar sin frame inicial", 1, true, true, "no tiene un frame inicial"},
                        Caso{"sala sin estado", 1, false, false, nullptr}}) {
    SCOPED_TRACE(c.nombre);
    CarpetaTemporal dir;
    TSalaCuadratica s = salaCuadratica(dir / "res", c.nPasos, c.conActor);
    s.j.sala->estabilizarInicio = c.estabilizar;
    s.j.g().procSimInicio = [&](const TGlobs&) { ++s.simulaciones; };
    if (c.rechazo) {
      try {
        OptimizarDeterminista(*s.j.sala);
        ADD_FAILURE() << "no se rechazó";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(c.rechazo), std::string::npos) << e.what();
      }
    } else {
      OptimizarDeterminista(*s.j.sala);
      EXPECT_EQ(s.j.g().estado, CES_OPTIMIZACION_TERMINADA);
    }
    EXPECT_EQ(s.simulaciones, 0);
  }
}
