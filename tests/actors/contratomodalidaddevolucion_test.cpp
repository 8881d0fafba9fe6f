// The import-and-return contract: its phases at the windows' edges, a
// return valued by the future cost, imports that stop where the next row's
// slope says, no import without credit, the penalty of the last return
// step, the operating cost it reports and the cards it refuses.
#include "actors/contratomodalidaddevolucion.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "statespace/estados.h"
#include "tests/actors/hidroprueba.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// One node, daily steps of 2021 in postes of 2 and 22 hours, a demand of PD
// MW per poste and a plant of PGen MW at precioGen; the contract of 1000 MWh
// imports from 2021-01-05 to 01-10 and returns from 01-20 to 01-25, both
// efficiencies and fi 1, at 50 MW each way.
struct Contrato {
  TSalaPrueba sala{TDAofNReal{2.0, 22.0}};
  TNodo* N;
  TContratoModalidadDevolucion* C;
  TFichaContratoModalidadDevolucion* f;

  Contrato(TDAofNReal PD, NReal PGen, NReal precioGen, NReal Eini) {
    registrarClasesDeActores();
    N = &sala.agregar(nuevoNodo("N"));
    sala.agregar(std::make_unique<TDemandaPrueba>("D1", N, std::move(PD), TDAofNReal{1.0}, TDAofNReal{5000.0}));
    sala.agregar(std::make_unique<TInyeccionPrueba>("G1", N, precioGen, PGen));
    auto ficha = std::make_unique<TFichaContratoModalidadDevolucion>(0, TFecha(0.0), nullptr);
    f = ficha.get();
    f->dtImpoIni = F(2021, 1, 5);
    f->dtImpoFin = F(2021, 1, 10);
    f->dtDevoIni = F(2021, 1, 20);
    f->dtDevoFin = F(2021, 1, 25);
    f->EMaxImp = 1000.0;
    f->PMaxImp = 50.0;
    f->cvImp = 10.0;
    f->renImp = f->renExp = f->fi = 1.0;
    f->fdImp = f->fdExp = 1.0;
    f->PMaxExp = -50.0;
    f->cvExp = 5.0;
    f->cvDevolucion = 100.0;
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaContratoModalidadDevolucion");
    lpd->Add(std::move(ficha));
    C = &sala.agregar(std::make_unique<TContratoModalidadDevolucion>(
        0, "K1", TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), 1}}), N, std::move(lpd)));
    C->E_Credito_ini = Eini;
    C->NDisc = 11;
  }
  // Simulation started, with a future cost whose every row is cf(credit) at
  // the 11 grid points 0, 100, .., 1000 MWh.
  void iniciar(const std::function<NReal(NReal)>& cf) {
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    TAdminEstados& a = crearFuncionDeCostoFuturo(sala);
    const TDefVarContinua& d = *a.defsContinuas[0];
    for (int32_t s = 0; s < a.constelacion->nEstrellas; ++s)
      for (int32_t k = 0; k < a.nPuntosT; ++k) a.constelacion->setCF(k, s, cf(d.x[static_cast<size_t>(s)]));
  }
  // Step kPaso (day kPaso of 2021) from credit E.
  void paso(int32_t kPaso, NReal E) {
    C->E_Credito = E;
    sala.simularPaso(kPaso);
  }
};

NReal plana(NReal) { return 0.0; }

TEST(ContratoModalidadDevolucion, FasesEnLosBordesDeLasVentanas) {
  Contrato s({0.0, 0.0}, 100.0, 20.0, 500.0);
  s.iniciar(plana);
  // Day d of January is step d.
  for (const auto& [dia, fase] : std::vector<std::pair<int32_t, int32_t>>{
           {4, 0}, {5, 1}, {10, 1}, {11, 0}, {19, 0}, {20, 2}, {23, 2}, {24, 3}, {25, 3}, {26, 0}}) {
    SCOPED_TRACE(dia);
    s.paso(dia, 500.0);
    EXPECT_EQ(s.C->fase, fase);
    if (fase == 0) {
      EXPECT_EQ(s.C->ivar1, 0);
      EXPECT_EQ(s.C->cdp, 0.0);
      EXPECT_EQ(s.C->E_Credito, 500.0);
      EXPECT_EQ(s.C->cv_Spot[0], 10000.0);
    }
  }
}

// Credit 400 of 1000 owed 600: a future cost of 1000 USD per MWh owed pays
// the return of 50 MW in the 2 hours of poste 1, the only one with spare
// power; the credit becomes 500. At -100 MW the same return is 200 MWh.
TEST(ContratoModalidadDevolucion, DevolucionValoradaPorElCostoFuturo) {
  for (const NReal PMaxExp : {-50.0, -100.0}) {
    SCOPED_TRACE(PMaxExp);
    Contrato s({0.0, 200.0}, 200.0, 20.0, 400.0);
    s.f->PMaxExp = PMaxExp;
    s.iniciar([](NReal E) { return 1000.0 * (1000.0 - E); });
    s.paso(20, 400.0);
    const TContratoModalidadDevolucion& C = *s.C;
    ASSERT_EQ(C.fase, 2);
    EXPECT_NEAR(C.P[0], PMaxExp, 1e-7);
    EXPECT_NEAR(C.P[1], 0.0, 1e-7);
    const NReal devuelto = -2.0 * PMaxExp;
    EXPECT_NEAR(C.dE_Credito, devuelto, 1e-7);
    EXPECT_NEAR(C.E_Credito, 400.0 + devuelto, 1e-7);  // evolved
    // cvExp for each MWh sent; the credit's value stays out of cdp.
    EXPECT_NEAR(C.cdp, 5.0 * devuelto, 1e-6);
    EXPECT_NEAR(s.sala.cdpDelPaso, 5.0 * devuelto + 20.0 * (200.0 * 22.0 + devuelto), 1e-6);
    // The objective also holds the future cost's change over the reach:
    // -1000 USD per MWh of credit regained (from a hair below the start).
    EXPECT_NEAR(s.sala.costoOperativo - s.sala.cdpDelPaso, -1000.0 * devuelto, 1e-2);
    std::string nombre;
    ASSERT_TRUE(C.NombreRestriccion(C.ires1, nombre));
    EXPECT_EQ(nombre, "K1_EImp >= 0");
  }
}

// Importing at 10 USD/MWh spares a 100 USD/MWh plant; using credit costs 50
// per MWh above 500 and 200 below, so the import stops at 500 MWh: the next
// row over the reach, not its slope where the step starts.
TEST(ContratoModalidadDevolucion, ImportaHastaDondeLoPagaElCostoFuturo) {
  Contrato s({100.0, 100.0}, 200.0, 100.0, 1000.0);
  s.iniciar([](NReal E) { return E >= 500.0 ? 50.0 * (1000.0 - E) : 25000.0 + 200.0 * (500.0 - E); });
  s.paso(5, 1000.0);
  const TContratoModalidadDevolucion& C = *s.C;
  ASSERT_EQ(C.fase, 1);
  EXPECT_NEAR(C.P[0] * 2.0 + C.P[1] * 22.0, 500.0, 1e-6);
  EXPECT_NEAR(C.E_Credito, 500.0, 1e-6);
  EXPECT_NEAR(C.cdp, 10.0 * 500.0, 1e-6);
  std::string nombre;
  ASSERT_TRUE(C.NombreRestriccion(C.ires1, nombre));
  EXPECT_EQ(nombre, "K1_EImp <= EMaxImp");
  // Without credit the row allows no import.
  s.paso(6, 0.0);
  EXPECT_NEAR(s.C->P[0], 0.0, 1e-9);
  EXPECT_NEAR(s.C->P[1], 0.0, 1e-9);
  EXPECT_NEAR(s.C->E_Credito, 0.0, 1e-9);
}

// The last return step charges what is still owed, available or not, and
// the credit is whole again.
TEST(ContratoModalidadDevolucion, UltimoPasoCobraLoAdeudado) {
  for (const NReal fd : {1.0, 0.0}) {
    SCOPED_TRACE(fd);
    // A plant too dear to return from.
    Contrato s({10.0, 10.0}, 200.0, 1000.0, 400.0);
    s.f->fdExp = fd;
    s.iniciar(plana);
    s.paso(24, 400.0);
    const TContratoModalidadDevolucion& C = *s.C;
    ASSERT_EQ(C.fase, 3);
    EXPECT_EQ(C.Disponible, fd > 0);
    EXPECT_NEAR(C.P[0], 0.0, 1e-9);
    EXPECT_NEAR(C.cdp, 600.0 * 100.0, 1e-6);
    EXPECT_NEAR(C.E_Credito, 1000.0, 1e-9);
    EXPECT_NEAR(s.sala.costoOperativo, s.sala.cdpDelPaso, 1e-6);
  }
  // Cheap power returns the 600 MWh (50 MW in each poste covers 1200).
  Contrato s({0.0, 0.0}, 200.0, 20.0, 400.0);
  s.iniciar(plana);
  s.paso(24, 400.0);
  EXPECT_NEAR(s.C->P[0] * 2.0 + s.C->P[1] * 22.0, -600.0, 1e-6);
  EXPECT_NEAR(s.C->cdp, 5.0 * 600.0, 1e-6);
}

TEST(ContratoModalidadDevolucion, RechazaFichasImposibles) {
  struct Caso {
    std::function<void(Contrato&)> cambio;
    std::string mensaje;
  };
  const std::vector<Caso> casos = {
      {[](Contrato& s) { s.f->renImp = 0.0; }, "\"renImp\" = 0 debe ser positivo"},
      {[](Contrato& s) { s.f->renExp = -1.0; }, "\"renExp\" = -1 debe ser positivo"},
      {[](Contrato& s) { s.f->PMaxExp = 10.0; }, "\"PMaxExp\" = 10 debe ser negativo o 0"},
      {[](Contrato& s) { s.C->E_Credito_ini = 1200.0; }, "\"E_Credito_ini\" = 1200 debe estar entre 0 y 1000"},
      {[](Contrato& s) { s.C->NDisc = 1; }, "TAdminEstados.Registrar_Continua, Nombre: K1_E_Credito NPuntos :1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensaje);
    Contrato s({0.0, 0.0}, 100.0, 20.0, 500.0);
    c.cambio(s);
    try {
      s.iniciar(plana);
      ADD_FAILURE() << "aceptada";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.mensaje), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zelbar::prueba
