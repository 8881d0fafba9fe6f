// The storable biomass plant in the test room: what a card gives a step,
// the units the stock keeps running, the lost overflow and its payment, the
// price indexes, the stock's balance over a chronicle, the imposed value,
// the names of its state and the data it refuses.
#include "actors/biomasaembalsable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sources/fuenteconstante.h"
#include "tests/actors/hidroprueba.h"

namespace zelbar::prueba {
namespace {

// fd 1, units of 10 MW, PEC 20 and PEE 5 USD/MWh, from 2020.
std::unique_ptr<TFichaBiomasaEmbalsable> fichaBiomasa() {
  return std::make_unique<TFichaBiomasaEmbalsable>(0, F(2020, 1, 1), nullptr, 1.0, 10.0, 20.0, 5.0, 0.0);
}

std::unique_ptr<TBiomasaEmbalsable> biomasa(const std::string& nombre, TNodo* nodo,
                                            std::unique_ptr<TFichaBiomasaEmbalsable> ficha, NReal ECA, int32_t meses,
                                            NReal XIni, int32_t nUnidades) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaBiomasaEmbalsable");
  lpd->Add(std::move(ficha));
  return std::make_unique<TBiomasaEmbalsable>(0, nombre, TFecha(0.0), TFecha(0.0),
                                              lpdUnidades({{F(2019, 1, 1), nUnidades}}), nodo, std::move(lpd), ECA,
                                              meses, 3, XIni);
}

// Plant B1 on N1 with a demand and a 100 USD/MWh plant, daily steps of 2021.
struct SalaBiomasa {
  TSalaPrueba sala;
  TNodo* nodo = nullptr;
  TBiomasaEmbalsable* planta = nullptr;

  SalaBiomasa(std::unique_ptr<TFichaBiomasaEmbalsable> ficha, NReal demanda, NReal XIni = 500.0, int32_t nUnidades = 3,
              int32_t meses = 12, NReal ECA = 87600.0)
      : sala({24.0}) {
    registrarClasesDeActores();
    nodo = &sala.agregar(nuevoNodo("N1"));
    planta = &sala.agregar(biomasa("B1", nodo, std::move(ficha), ECA, meses, XIni, nUnidades));
    sala.agregar(std::make_unique<TInyeccionPrueba>("T1", nodo, 100.0, 1000.0));
    sala.agregar(
        std::make_unique<TDemandaPrueba>("D1", nodo, TDAofNReal{demanda}, TDAofNReal{1.0}, TDAofNReal{5000.0}));
  }
  // Cards in force, chronicle started; with the imposed value, or a future
  // cost whose rows are fila(x) at each grid point of the stock.
  void iniciar(TEstadoSala estado = CES_SIMULANDO, const std::function<NReal(NReal)>& fila = nullptr) {
    if (!fila) planta->flg_imponer_cvea = true;
    sala.preparar(estado);
    sala.inicioCronica();
    if (fila) fijarFilasCF(crearFuncionDeCostoFuturo(sala), fila);
  }
};

TEST(BiomasaEmbalsable, LoQueLaFichaDaAlPaso) {
  for (const int32_t meses : {12, 3}) {
    SCOPED_TRACE(meses);
    SalaBiomasa s(fichaBiomasa(), 0.0, 0.0, 3, meses);
    s.iniciar();
    EXPECT_NEAR(s.planta->E_paso, 240.0, 1e-9);
    EXPECT_NEAR(s.planta->PMaxPaso, 240.0, 1e-12);
    EXPECT_NEAR(s.planta->EAmax, meses == 12 ? 87600.0 : 21900.0, 1e-9);
  }
}

// 500 MWh stored and 240 arriving keep three 10 MW units running a day
// (240 MWh each), if three are available.
TEST(BiomasaEmbalsable, UnidadesQueElAcopioSostiene) {
  struct Caso {
    int32_t unidades;
    NReal XIni;
    int32_t NDesp;
  };
  const Caso casos[] = {{3, 500.0, 3}, {2, 500.0, 2}, {5, 500.0, 3}, {3, 0.0, 1}, {3, -1e-9, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.unidades) + " unidades, " + std::to_string(c.XIni));
    SalaBiomasa s(fichaBiomasa(), 100.0, 0.0, c.unidades);
    s.iniciar();
    s.planta->X_EA = c.XIni;
    s.sala.simularPaso(1);
    EXPECT_EQ(s.planta->NDesp, c.NDesp);
    // Burning (5 USD/MWh) beats the 100 USD/MWh plant: every unit runs.
    EXPECT_EQ(s.planta->NMaquinasDespachadas, c.NDesp);
    EXPECT_NEAR(s.planta->P[0], 10.0 * c.NDesp, 1e-9);
  }
}

// With no unit able to run, what exceeds the store is lost and paid at
// PEE_ef; the contract is paid whole.
TEST(BiomasaEmbalsable, ExcesoPerdidoSePaga) {
  auto f = fichaBiomasa();
  f->fd = 0.0;  // the draws give no unit
  SalaBiomasa s(std::move(f), 10.0, 21800.0, 3, 3);
  s.iniciar();
  s.sala.simularPaso(1);
  const TBiomasaEmbalsable& b = *s.planta;
  EXPECT_EQ(b.NDesp, 0);
  EXPECT_EQ(b.ivar1, 0);
  EXPECT_NEAR(b.EnergiaVertida_TOP, 140.0, 1e-9);
  EXPECT_NEAR(b.Xs_EA, 21900.0, 1e-9);
  EXPECT_NEAR(b.cdp, 140.0 * 5.0, 1e-9);
  EXPECT_NEAR(b.Ingreso_PorDisponibilidad, 240.0 * 20.0, 1e-9);
  EXPECT_NEAR(b.Pagos_TOP, 240.0 * 20.0 + 140.0 * 5.0, 1e-9);
  EXPECT_EQ(b.P[0], 0.0);
  EXPECT_EQ(b.cv_Spot[0], 10000.0);
  EXPECT_EQ(b.X_EA, 21900.0);
  // The loss's bound is a single-precision number, never below the excess.
  EXPECT_EQ(static_cast<NReal>(static_cast<float>(b.VMax)), b.VMax);
  EXPECT_GE(b.VMax, 140.0);
  EXPECT_LT(b.VMax - 140.0, 1e-4);
}

// A future cost that answers a border code other than -1, 0 or 1.
class TBordeImposible : public TAdminEstados {
 public:
  using TAdminEstados::TAdminEstados;
  void dCF_InterpoladoBruto(int32_t, int32_t, NReal& dInc, NReal& dDec, int32_t& borde, NReal& peso) override {
    dInc = dDec = peso = 0.0;
    borde = 7;
  }
};

TEST(BiomasaEmbalsable, CodigoDeBordeImposible) {
  SalaBiomasa s(fichaBiomasa(), 10.0);
  s.iniciar(CES_SIMULANDO, [](NReal x) { return -x; });
  TAdminEstados& cf = *s.sala.globs->adminEstados;
  auto raro = std::make_shared<TBordeImposible>(1, 0, cf.nPuntosT - 2);
  raro->Registrar_Continua(0, 3, "EA", "MWh", 0.0, 87600.0);
  raro->ClearElEspacioTiempo(cf.fechaIni, cf.fechaFin, nullptr, false, cf.horasDelPaso);
  s.sala.globs->adminEstados = raro;
  const std::string m = mensajeDe([&] { s.sala.simularPaso(1); });
  EXPECT_NE(m.find("rescod: 7 esto no puede pasar."), std::string::npos) << m;
}

// I = 1 + sum of w_s (value of s - 1) over the sources that are set: with
// only A at 3 and weight 0.5 the index is 0.5 x 3 + 0.5 = 2.
TEST(BiomasaEmbalsable, IndicesDePrecios) {
  for (const bool conFuente : {false, true}) {
    SCOPED_TRACE(conFuente);
    TFuenteFija fuente("Idx", {"A"});
    auto f = fichaBiomasa();
    f->a_PEC = 0.5;
    f->a_PEE = 0.5;
    f->cvea_impuesto = 7.0;
    SalaBiomasa s(std::move(f), 10.0);
    if (conFuente) {
      s.planta->ixA_fuente = &fuente;
      s.planta->ixA_Borne_nombre = "A";
    }
    fuente.preparar(*s.sala.globs);
    fuente.bornera[0] = 3.0;
    s.iniciar();
    s.sala.simularPaso(1);
    const NReal I = conFuente ? 2.0 : 1.0;
    EXPECT_NEAR(s.planta->PEC_ef, 20.0 * I, 1e-12);
    EXPECT_NEAR(s.planta->PEE_ef, 5.0 * I, 1e-12);
    EXPECT_NEAR(s.planta->cvea, 7.0 * I, 1e-12);
  }
}

// Over a chronicle with the stock valued by the future cost at 30 USD/MWh,
// burning (5 USD/MWh plus the stock's 30) displaces the 100 USD/MWh plant
// up to the 25 MW demand: two units. Every step the stock, the payments and
// the direct cost close.
TEST(BiomasaEmbalsable, BalanceDelAcopioEnUnaCronica) {
  SalaBiomasa s(fichaBiomasa(), 25.0, 300.0);
  s.sala.descontar(1.0);
  s.iniciar(CES_SIMULANDO, [](NReal x) { return 30.0 * (87600.0 - x); });
  const TBiomasaEmbalsable& b = *s.planta;
  for (int32_t k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    const NReal X = b.X_EA;
    s.sala.simularPaso(k);
    EXPECT_NEAR(b.cvea, 30.0, 1e-9);
    EXPECT_EQ(b.NMaquinasDespachadas, std::min(2, static_cast<int32_t>((X + 240.0) / 240.0)));
    const NReal quemado = b.NMaquinasDespachadas * 240.0;
    EXPECT_NEAR(b.EnergiaDespachada_DOP, quemado, 1e-9);
    EXPECT_NEAR(b.Xs_EA, X + 240.0 - quemado - b.EnergiaVertida_TOP, 1e-7);
    EXPECT_NEAR(b.X_EA, b.Xs_EA, 0.0);
    EXPECT_NEAR(b.cdp, (quemado + b.EnergiaVertida_TOP) * 5.0, 1e-7);
    EXPECT_NEAR(b.Pagos_TOP, 240.0 * 20.0 + b.cdp, 1e-7);
    EXPECT_NEAR(b.P[0], b.NMaquinasDespachadas * 10.0, 1e-9);
    EXPECT_NEAR(b.cv_Spot[0], s.nodo->cmg[0] - b.Lambda_P[0], 1e-9);
  }
}

// The imposed value: cvea from the card, no state, and a star's stock half
// a year of contract or the whole store when it holds less.
TEST(BiomasaEmbalsable, ValorImpuestoSinEstado) {
  for (const int32_t meses : {12, 3}) {
    SCOPED_TRACE(meses);
    auto f = fichaBiomasa();
    f->cvea_impuesto = 12.0;
    SalaBiomasa s(std::move(f), 10.0, 0.0, 3, meses);
    s.sala.globs->SortearOpt = false;
    s.iniciar(CES_OPTIMIZANDO);
    TAdminEstados& cf = crearFuncionDeCostoFuturo(s.sala);
    EXPECT_EQ(cf.nVarsContinuas, 0);
    EXPECT_EQ(s.planta->ixr, -1);
    s.sala.optimizarPaso(1, 1);
    EXPECT_EQ(s.planta->cvea, 12.0);
    s.planta->PosicionarseEnEstrellita();
    EXPECT_EQ(s.planta->X_EA, meses == 12 ? 43800.0 : 21900.0);
  }
}

// A room's only plant keeps "EA"; with more, each takes its own name.
TEST(BiomasaEmbalsable, NombresDelEstado) {
  for (const int32_t n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    TSalaPrueba sala({24.0});
    registrarClasesDeActores();
    TNodo* nodo = &sala.agregar(nuevoNodo("N1"));
    for (int32_t i = 1; i <= n; ++i)
      sala.agregar(biomasa("B" + std::to_string(i), nodo, fichaBiomasa(), 87600.0 * i, 12, 0.0, 1));
    sala.preparar(CES_OPTIMIZANDO);
    const TAdminEstados& cf = *sala.globs->adminEstados;
    ASSERT_EQ(cf.nVarsContinuas, n);
    for (int32_t i = 0; i < n; ++i) {
      const TDefVarContinua& d = *cf.defsContinuas[static_cast<size_t>(i)];
      EXPECT_EQ(d.nombre, n == 1 ? std::string("EA") : "B" + std::to_string(i + 1) + "_EA");
      EXPECT_EQ(d.unidades, "MWh");
      EXPECT_EQ(d.x.front(), 0.0);
      EXPECT_NEAR(d.x.back(), 87600.0 * (i + 1), 1e-6);
    }
  }
}

// A forcing of more units than the stock keeps running runs what it can;
// without draws a unit gives PMax x fd, and uses that much stock a step.
TEST(BiomasaEmbalsable, ForzamientoYUnidadesSinSorteo) {
  SalaBiomasa s(fichaBiomasa(), 40.0);
  forzar(*s.planta, {100.0});
  s.iniciar();
  s.sala.simularPaso(1);
  EXPECT_EQ(s.planta->NDesp, 3);
  EXPECT_EQ(s.planta->NMaquinasDespachadas, 3);
  EXPECT_NEAR(s.planta->Xs_EA, 500.0 + 240.0 - 720.0, 1e-9);

  auto f = fichaBiomasa();
  f->fd = 0.5;
  SalaBiomasa o(std::move(f), 100.0);
  o.sala.globs->SortearOpt = false;
  o.iniciar(CES_OPTIMIZANDO);
  crearFuncionDeCostoFuturo(o.sala);
  o.sala.optimizarPaso(1, 1);
  const TBiomasaEmbalsable& b = *o.planta;
  EXPECT_EQ(b.PMaxUnidad, 5.0);
  EXPECT_EQ(b.NDesp, 3);
  EXPECT_EQ(b.NMaquinasDespachadas, 3);
  EXPECT_NEAR(b.P[0], 15.0, 1e-9);
  EXPECT_NEAR(b.EnergiaDespachada_DOP, 360.0, 1e-9);
  EXPECT_NEAR(b.Xs_EA, 43800.0 + 240.0 - 360.0, 1e-9);
}

TEST(BiomasaEmbalsable, DatosRechazados) {
  struct Caso {
    const char* que;
    std::function<void(TBiomasaEmbalsable&, TFichaBiomasaEmbalsable&, TFuenteFija&)> cambio;
    std::vector<std::string> mensaje;
  };
  const Caso casos[] = {
      {"sin energía contratada",
       [](auto& b, auto&, auto&) { b.ECA_DOPTOP = 0.0; },
       {"B1", "\"ECA_DOPTOP\" = 0 debe ser positivo"}},
      {"unidades sin potencia",
       [](auto&, auto& f, auto&) { f.PMax = 0.0; },
       {"B1", "ficha del 2020-01-01", "\"PMax\" = 0 debe ser positivo"}},
      {"borne desconocido",
       [](auto& b, auto&, auto& fuente) {
         b.ixC_fuente = &fuente;
         b.ixC_Borne_nombre = "Z";
       },
       {"B1", "ixC_Borne_nombre", "no tiene el borne \"Z\""}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TFuenteFija fuente("Idx", {"A"});
    auto f = fichaBiomasa();
    TFichaBiomasaEmbalsable& ficha = *f;
    SalaBiomasa s(std::move(f), 10.0);
    fuente.preparar(*s.sala.globs);
    c.cambio(*s.planta, ficha, fuente);
    const std::string m = mensajeDe([&] { s.iniciar(); });
    for (const std::string& parte : c.mensaje) EXPECT_NE(m.find(parte), std::string::npos) << m;
  }
}

// The names of the step problem's columns and row.
TEST(BiomasaEmbalsable, Nombres) {
  SalaBiomasa s(fichaBiomasa(), 25.0);
  s.iniciar();
  s.sala.simularPaso(1);
  const int32_t c = s.planta->ivar1;
  EXPECT_EQ(s.sala.nombreColumna(c), "B1_Acopladas");
  EXPECT_EQ(s.sala.nombreColumna(c + 1), "B1_EnergiaVertida");
  EXPECT_EQ(s.sala.nombreColumna(c + 2), "B1_Xs_EA");
  EXPECT_EQ(s.sala.nombreFila(s.planta->ires1), "dinamica(EA)");
}

}  // namespace
}  // namespace zelbar::prueba

namespace zelbar::prueba {
namespace {

// The keys of files before 109 and 123 land in the fields of their later
// names; files before 123 have no indexes C and D; and what the plant writes
// reads back the same.
TEST(BiomasaEmbalsable, ClavesPorVersion) {
  registrarClasesDeActores();
  for (const int32_t version : {108, 122, 170}) {
    SCOPED_TRACE(version);
    std::string planta;
    planta += version < 123 ? "  ECA= 87600;\n" : "  ECA_DOPTOP= 87600;\n";
    planta += version < 109 ? "  NPuntos_ECA= 7;\n" : "  meses_TOP= 6;\n  NPuntos_EA= 7;\n";
    planta += "  X_EA_inicial= 100;\n";
    if (version < 123)
      planta +=
          "  ixPEC_fuente= <TFuenteConstante.F>;\n  ixPEC_Borne_nombre= p;\n"
          "  ixPEE_fuente= <?.?>;\n  ixPEE_Borne_nombre= ;\n";
    else
      planta +=
          "  ixA_fuente= <TFuenteConstante.F>;\n  ixA_Borne_nombre= p;\n  ixB_fuente= <?.?>;\n  ixB_Borne_nombre= ;\n"
          "  ixC_fuente= <TFuenteConstante.F>;\n  ixC_Borne_nombre= c;\n  ixD_fuente= <?.?>;\n  ixD_Borne_nombre= ;\n";
    planta += "  flg_imponer_cvea= 1;\n";
    std::string ficha = "      fd= 0.9;\n      PMax= 10;\n      PEC= 20;\n      PEE= 5;\n";
    if (version >= 123) ficha += "      PEX= 3;\n";
    ficha += "      TMR= 48;\n      cvea_impuesto= 7;\n";
    if (version >= 123)
      ficha +=
          "      a_PEC= 0.5;\n      b_PEC= 0;\n      c_PEC= 0;\n      d_PEC= 0;\n"
          "      a_PEE= 0;\n      b_PEE= 1;\n      c_PEE= 0;\n      d_PEE= 0;\n"
          "      a_PEX= 0;\n      b_PEX= 0;\n      c_PEX= 1;\n      d_PEX= 0;\n";
    const std::string texto = "VERSION=" + std::to_string(version) + "\na= <+TBiomasaEmbalsable>\n" +
                              clavesDeActor(version, "B1") + clavesDeUniNodal(version, "N1") +
                              "  TonCO2xMWh= 0;\n  LowCostMustRun= 0;\n  CleanDevelopmentMechanism= 0;\n" +
                              "  flg_CalcularGradienteDeInversion= 0;\n" +
                              "  lpd= " + bloqueLista({bloqueFicha(version, "TFichaBiomasaEmbalsable", "0", ficha)}) +
                              planta + "<-TBiomasaEmbalsable>;\n";
    TCatalogoReferencias cat;
    auto b = leerCosa<TBiomasaEmbalsable>(texto, cat);
    ASSERT_NE(b, nullptr);
    TFuenteConstante fuente(0, "F");
    cat.resolverReferencias(fuente);
    EXPECT_EQ(b->ECA_DOPTOP, 87600.0);
    EXPECT_EQ(b->NPuntos_EA, 7);
    EXPECT_EQ(b->meses_TOP, version < 109 ? 12 : 6);
    EXPECT_EQ(b->X_EA_inicial, 100.0);
    EXPECT_TRUE(b->flg_imponer_cvea);
    EXPECT_EQ(b->ixA_fuente, &fuente);
    EXPECT_EQ(b->ixA_Borne_nombre, "p");
    EXPECT_EQ(b->ixB_fuente, nullptr);
    EXPECT_EQ(b->ixC_fuente, version < 123 ? nullptr : &fuente);
    EXPECT_EQ(b->ixC_Borne_nombre, version < 123 ? "" : "c");
    ASSERT_EQ(b->lpd->Count(), 1);
    EXPECT_EQ(b->lpd->propietario, b.get());
    const auto& f = *static_cast<const TFichaBiomasaEmbalsable*>(b->lpd->getItem(0));
    EXPECT_EQ(f.PMax, 10.0);
    EXPECT_EQ(f.TMR, 48.0);
    EXPECT_EQ(f.cvea_impuesto, 7.0);
    // The old files' weights follow their two sources.
    EXPECT_EQ(f.a_PEC, version < 123 ? 1.0 : 0.5);
    EXPECT_EQ(f.b_PEE, 1.0);
    EXPECT_EQ(f.a_PEE, 0.0);
    EXPECT_EQ(f.InfoAdicional(), "PMáx= 10 MW, PE= 25 USD/MWh, fd= 0.9 p.u., TMR= 48 hs");
    TCatalogoReferencias cat2;
    auto otra = leerCosa<TBiomasaEmbalsable>(escribirCosa(*b), cat2);
    ASSERT_NE(otra, nullptr);
    cat2.resolverReferencias(fuente);
    EXPECT_EQ(escribirCosa(*otra), escribirCosa(*b));
  }
}

}  // namespace
}  // namespace zelbar::prueba
