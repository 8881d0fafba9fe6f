// The chronicle loop of a simulation without files allocates nothing after
// its first step: every later step, chronicle start and end, future-cost
// read and accumulator entry reuses what the first step made. Every
// allocation of this program goes through the counting operator new.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <streambuf>

#include "engine/monitors/manejadoresdemonitores.h"
#include "engine/monitors/referenciamonarchivo.h"
#include "engine/monitors/referenciamonhistograma.h"
#include "engine/monitors/referenciamonitorconsola.h"
#include "engine/monitors/referenciamonvorpex.h"
#include "tests/engine/salaprueba.h"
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

// With monitors of the four kinds hooked to every simulation event they
// have (the console's stream swallowing what it gets) when monitores.
void lazoDeCronicasSinAsignar(bool monitores) {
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
  std::ostream consola(&nulo);
  TManejadoresDeMonitores m(0, s.get());
  if (monitores) {
    s->llenarListaDeActores();  // what loading does: the view monitors look in
    m.consola = &consola;
    auto agregar = [&m](std::unique_ptr<TReferenciaMonitor> r, TDAOfEventoProc eventos) {
      r->enabled = true;
      r->eventos = std::move(eventos);
      m.referencias->Add(std::move(r));
    };
    // (thing, class, variable) triples.
    auto variables = [](std::vector<std::array<const char*, 3>> vs) {
      auto l = std::make_unique<TListaDeCosas>(0, "defVars");
      for (const auto& v : vs) l->Add(std::make_unique<TReferenciaDefVar>(0, v[0], v[1], v[2]));
      return l;
    };
    auto h = std::make_unique<TReferenciaMonHistograma>(0, "H");
    h->defVar = std::make_unique<TReferenciaDefVar>(0, "sala", "TSalaDeJuego", "CPDirecto");
    h->intervalos = {1e4, 1e5, 1e6};
    agregar(std::move(h), {{E_Sim_FinPaso, 1}});
    auto c = std::make_unique<TReferenciaMonConsola>(0, "C");
    c->defVar = std::make_unique<TReferenciaDefVar>(0, "N0", "TNodo", "cmg");
    agregar(std::move(c), {{E_Sim_FinPaso, 1}});
    auto a = std::make_unique<TReferenciaMonArchivo>(0, "A");
    a->defVars = variables({{"sala", "TSalaDeJuego", "CPDirecto"},
                            {"N0", "TNodo", "cmg"},
                            {"H", "TReferenciaMonHistograma", "Histograma[2]"}});
    a->filename = "a.xlt";
    a->mensajes[indiceEvento(E_Sim_FinCronica)] = "fin de crónica";
    agregar(std::move(a), {{E_Sim_Inicio, 1}, {E_Sim_FinPaso, 8}, {E_Sim_FinCronica, 10}, {E_Sim_Fin, 15}});
    auto v = std::make_unique<TReferenciaMonVorpex>(0, "V");
    v->defVars = variables({{"N0", "TNodo", "cmg"}, {"sala", "TSalaDeJuego", "CPDirecto"}});
    v->filename = "v.xlt";
    v->sala = s.get();
    agregar(std::move(v), {{E_Sim_Inicio, 1}, {E_Sim_InicioCronica, 2}, {E_Sim_FinPaso, 3}, {E_Sim_Fin, 4}});
    InstalarMonitores(g, m);
    g.setProcAlerta([](const std::string& t) { ADD_FAILURE() << t; });
    g.activarAlertas();
  }
  std::streambuf* original = std::cout.rdbuf(&nulo);
  s->Simular(0, false, 0, 0);
  std::cout.rdbuf(original);
  ASSERT_GE(alSegundoPaso, 0);
  ASSERT_GE(alFin, 0);
  EXPECT_EQ(alFin - alSegundoPaso, 0);
  EXPECT_GT(s->costoEsperadoSim, 0.0);
  if (monitores) {
    for (int32_t i = 0; i < m.nReferencias(); ++i) EXPECT_NE(m.getReferencia(i)->monitor, nullptr) << i;
    // The files were written: 8 steps of 3 chronicles.
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(std::ifstream(tmp.ruta / "a.xlt").rdbuf()), {}, '\n'),
              2 + 8 * 3 + 3);
  }
}

TEST(MemoriaDeLaSimulacion, ElLazoDeCronicasNoAsignaTrasElPrimerPaso) { lazoDeCronicasSinAsignar(false); }

TEST(MemoriaDeLaSimulacion, ConMonitoresDeLasCuatroClasesTampoco) {
  prueba::registrarClasesDeSala();
  lazoDeCronicasSinAsignar(true);
}

}  // namespace
}  // namespace zelbar
