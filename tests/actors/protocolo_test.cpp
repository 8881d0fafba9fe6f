// The step protocol as the room drives an actor: the exact order of hooks
// of a simulated step (with and without a future-cost function) and of
// optimisation stars (with and without draws), beside a source's; the hook
// lists taken from the declarations, the pass loop and the reuse of the
// solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "statespace/estados.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

using Log = std::vector<std::string>;

void agregarA(Log& log, std::initializer_list<std::string> mas) { log.insert(log.end(), mas); }

// A source that logs the hooks the room calls on it into the room's log;
// it declares the state hooks.
class TFuenteRegistro : public TFuenteAleatoria {
 public:
  static constexpr THooksFuente kHooks = THookFuente::PosicionarseEnEstrellita | THookFuente::EvolucionarEstado;
  THooksFuente hooksDeclarados() const override { return kHooks; }

  TFuenteRegistro(const std::string& nombre_, Log& log_) : TFuenteAleatoria(0, nombre_, 0, true), log(&log_) {
    *NombresDeBornes_Publicados = {"valor"};
  }
  void Sortear(TDAofNReal&) override {}
  void ValorEsperado(TDAofNReal&) override {}
  void InicioCronica() override { anotar("InicioCronica"); }
  void SorteosDelPaso(bool s) override { anotar(s ? "SorteosDelPaso(1)" : "SorteosDelPaso(0)"); }
  void EvaluarFuncionesRegistradas() override { anotar("EvaluarFuncionesRegistradas"); }
  void CalcularSalidasDelPaso() override { anotar("CalcularSalidasDelPaso"); }
  NReal CostoEnSimplex() override {
    anotar("CostoEnSimplex");
    return 0.0;
  }
  void PosicionarseEnEstrellita() override { anotar("PosicionarseEnEstrellita"); }
  void ExportarEstado(bool f) override { anotar(f ? "ExportarEstado(1)" : "ExportarEstado(0)"); }
  void EvolucionarEstado() override { anotar("EvolucionarEstado"); }

 private:
  void anotar(const std::string& que) const { log->push_back(nombre + "." + que); }
  Log* log;
};

// R declares every filtered hook; S overrides them all and declares none;
// the source F logs too.
struct SalaRS {
  TSalaPrueba sala{TDAofNReal{10.0}};
  TRegistrador* R;
  TSinDeclarar* S;
  SalaRS() {
    R = &sala.agregar(std::make_unique<TRegistrador>("R", sala.log));
    S = &sala.agregar(std::make_unique<TSinDeclarar>("S", sala.log));
    sala.salaDeJuego->listaFuentes->Add(std::make_unique<TFuenteRegistro>("F", sala.log));
  }
};

// One pass of the step solve with R, S and F.
void pasada(Log& log) {
  agregarA(log, {"R.PrepararPaso", "S.PrepararPaso", "R.ContarVariablesYRestricciones",
                 "S.ContarVariablesYRestricciones", "R.CargarProblema", "S.CargarProblema", "F.CostoEnSimplex",
                 "R.FijarCotas", "S.FijarCotas", "R.LeerResultados", "S.LeerResultados"});
}

TEST(Protocolo, ListasDeHooksDeLasDeclaraciones) {
  SalaRS s;
  s.sala.preparar(CES_SIMULANDO);
  const TSalaDeJuego& sala = *s.sala.salaDeJuego;
  for (const auto* l : {&sala.actores_SorteosDelPaso, &sala.lstActores_PosicionarseEnEstrellita,
                        &sala.lstActores_CalcularPMediaDespachada, &sala.lstActores_EvolucionarEstado,
                        &sala.lstActores_RequiereNuevaIteracion})
    EXPECT_EQ(*l, std::vector<TActor*>{s.R});
}

TEST(Protocolo, PasoSimulado) {
  for (const bool cf : {false, true}) {
    SCOPED_TRACE(cf ? "con costo futuro" : "sin costo futuro");
    SalaRS s;
    s.sala.preparar(CES_SIMULANDO);
    if (cf) {
      // A function without state variables: one star, its value 0.
      TGlobs& g = *s.sala.globs;
      auto f = std::make_shared<TAdminEstados>(0, 0, g.NPasosSim() + 2);
      f->ClearElEspacioTiempo(g.fechaIniOpt, g.fechaFinOpt, nullptr, false, g.horasDelPaso);
      g.adminEstados = f;
    }
    s.sala.inicioCronica();
    s.sala.simularPaso(1);
    s.sala.finCronica();

    Log esperado{"F.InicioCronica",
                 "R.InicioCronica",
                 "S.InicioCronica",
                 "R.InicioDelPaso",
                 "S.InicioDelPaso",
                 "F.SorteosDelPaso(1)",
                 "F.EvaluarFuncionesRegistradas",
                 "R.SorteosDelPaso(1)"};
    // The future cost of the state at the step's start.
    if (cf) agregarA(esperado, {"F.ExportarEstado(0)", "R.ExportarEstado(0)"});
    agregarA(esperado, {"F.CalcularSalidasDelPaso", "F.ExportarEstado(1)", "R.ExportarEstado(1)",
                        "R.CalcularValoresHorarios", "S.CalcularValoresHorarios"});
    pasada(esperado);
    agregarA(esperado, {"R.RequiereNuevaIteracion(1)", "R.CalcularPMediaDespachada", "filaDeResultados",
                        "R.EvolucionarEstado", "F.EvolucionarEstado", "R.FinCronica", "S.FinCronica"});
    EXPECT_EQ(s.sala.log, esperado);
  }
}

TEST(Protocolo, EstrellasDeOptimizacion) {
  {
    SCOPED_TRACE("sin sorteos: una vez los sorteos, luego cada estrella");
    SalaRS s;
    s.sala.globs->SortearOpt = false;
    s.sala.preparar(CES_OPTIMIZANDO);
    s.sala.optimizarPaso(3, 2);
    Log esperado{"R.InicioDelPaso", "S.InicioDelPaso", "F.SorteosDelPaso(0)", "R.SorteosDelPaso(0)"};
    for (int e = 0; e < 2; ++e) {
      agregarA(esperado, {"F.PosicionarseEnEstrellita", "R.PosicionarseEnEstrellita", "F.ExportarEstado(1)",
                          "R.ExportarEstado(1)", "F.CalcularSalidasDelPaso", "R.CalcularValoresHorarios",
                          "S.CalcularValoresHorarios"});
      pasada(esperado);
      agregarA(esperado, {"R.EvolucionarEstado", "F.EvolucionarEstado", "estrella.valor",
                          "R.GuardarValorMarginalDelEstado", "S.GuardarValorMarginalDelEstado"});
    }
    EXPECT_EQ(s.sala.log, esperado);
  }
  {
    SCOPED_TRACE("con sorteos: las salidas de las fuentes antes de ExportarEstado");
    SalaRS s;
    s.sala.globs->SortearOpt = true;
    s.sala.globs->NCronicasOpt = 2;
    s.sala.preparar(CES_OPTIMIZANDO);
    s.sala.optimizarPaso(3, 1);
    Log esperado{"R.InicioDelPaso", "S.InicioDelPaso"};
    for (int k = 0; k < 2; ++k) {
      agregarA(esperado, {"F.SorteosDelPaso(1)", "R.SorteosDelPaso(1)", "F.PosicionarseEnEstrellita",
                          "R.PosicionarseEnEstrellita", "F.CalcularSalidasDelPaso", "F.ExportarEstado(1)",
                          "R.ExportarEstado(1)", "R.CalcularValoresHorarios", "S.CalcularValoresHorarios"});
      pasada(esperado);
      agregarA(esperado, {"R.EvolucionarEstado", "F.EvolucionarEstado", "estrella.valor",
                          "R.AcumularValorMarginalDelEstado(0.5)", "S.AcumularValorMarginalDelEstado(0.5)"});
    }
    EXPECT_EQ(s.sala.log, esperado);
  }
}

TEST(Protocolo, Pasadas) {
  struct Caso {
    int32_t nMax;
    bool pideOtra;
    int32_t resoluciones;
    Log preguntas;
  };
  const Caso casos[] = {
      {0, true, 1, {}},
      {1, true, 1, {}},
      {3,
       true,
       3,
       {"A.RequiereNuevaIteracion(1)", "B.RequiereNuevaIteracion(1)", "A.RequiereNuevaIteracion(2)",
        "B.RequiereNuevaIteracion(2)"}},
      {3, false, 1, {"A.RequiereNuevaIteracion(1)", "B.RequiereNuevaIteracion(1)"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("NMAX_ITERACIONESDELPASO_SIM " + std::to_string(c.nMax) + (c.pideOtra ? ", pide otra" : ""));
    TSalaPrueba sala{TDAofNReal{10.0}};
    sala.globs->NMAX_ITERACIONESDELPASO_SIM = c.nMax;
    // A asks as the case says; B never asks, but is asked all the same.
    sala.agregar(std::make_unique<TRegistrador>("A", sala.log)).otraPasada = c.pideOtra;
    sala.agregar(std::make_unique<TRegistrador>("B", sala.log));
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
    EXPECT_EQ(std::count(sala.log.begin(), sala.log.end(), "A.LeerResultados"), c.resoluciones);
    EXPECT_EQ(sala.globs->cntIterPaso, c.resoluciones);
    Log preguntas;
    for (const auto& l : sala.log)
      if (l.find("RequiereNuevaIteracion") != std::string::npos) preguntas.push_back(l);
    EXPECT_EQ(preguntas, c.preguntas);
  }
}

TEST(Protocolo, ElSolverSeRehaceSoloSiCambiaUnTamano) {
  // 10-hour steps from 2021-01-01: step 4 (2021-01-02 06:00) is the first
  // under the card that takes G2's only unit away, and G2 drops its columns.
  TSalaPrueba sala{TDAofNReal{10.0}};
  auto& n =
      sala.agregar(std::make_unique<TNodo>(0, "N1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)));
  sala.agregar(std::make_unique<TDemandaPrueba>("D1", &n, TDAofNReal{100.0}));
  sala.agregar(std::make_unique<TInyeccionPrueba>("G1", &n, 20.0, 200.0));
  auto& g2 = sala.agregar(
      std::make_unique<TInyeccionPrueba>("G2", &n, 10.0, 50.0, lpdUnidades({{TFecha(0.0), 1}, {F(2021, 1, 2), 0}})));
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  // A mark a reset keeps and a new solver does not carry.
  constexpr int32_t kMarca = 12345;
  for (int32_t k = 1; k <= 5; ++k) {
    SCOPED_TRACE("paso " + std::to_string(k));
    sala.simularPaso(k);
    const bool nuevo = k == 1 || k == 4;
    EXPECT_EQ(sala.spx->maxIteraciones == kMarca, !nuevo);
    sala.spx->maxIteraciones = kMarca;
    EXPECT_EQ(g2.nDisponibles, k < 4 ? 1 : 0);
    // The reused tableau was cleared: the same step gives the same cost.
    EXPECT_DOUBLE_EQ(sala.costoOperativo, k < 4 ? 50.0 * 10 * 10 + 50.0 * 20 * 10 : 100.0 * 20 * 10);
  }
}

TEST(Protocolo, LasFechasDeVidaNoExcluyenPasos) {
  // Born after the run and dead before it: the actor stays in the arrays
  // and the lists, and every hook is called on it.
  SalaRS s;
  s.R->nacimiento = F(2030, 1, 1);
  s.R->muerte = F(2000, 1, 1);
  s.sala.preparar(CES_SIMULANDO);
  EXPECT_EQ(s.sala.salaDeJuego->actores_SorteosDelPaso, std::vector<TActor*>{s.R});
  s.sala.inicioCronica();
  s.sala.simularPaso(1);
  EXPECT_NE(std::find(s.sala.log.begin(), s.sala.log.end(), "R.LeerResultados"), s.sala.log.end());
}

}  // namespace
}  // namespace zelbar::prueba
