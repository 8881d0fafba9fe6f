// Fuels: the conversion factors and price units to the digits, the density
// key of old files, the filter by layer, and a card change mid-run moving
// the factors and a supply's price at its step.
#include "actors/fuel/combustible.h"

#include <gtest/gtest.h>

#include <string>

#include "numerics/errores.h"
#include "tests/actors/combustibleprueba.h"

namespace zelbar::prueba {
namespace {

struct Preparado {
  std::unique_ptr<TGlobs> g = crearGlobs({24.0});
  std::unique_ptr<TCombustible> c;
  explicit Preparado(std::unique_ptr<TCombustible> c_) : c(std::move(c_)) {
    c->PrepararMemoria(nullptr, g.get());
    c->PrepararFichas(nullptr);
  }
};

TEST(Combustible, FactoresDeLaFicha) {
  Preparado p(nuevoCombustible("Gas"));
  EXPECT_EQ(p.c->PCI_J_m3, 4e7);
  EXPECT_DOUBLE_EQ(p.c->PCI_MWh_m3, 4e7 / 3.6e9);
  EXPECT_NEAR(p.c->PCI_MWh_m3, 0.0111111111111111, 1e-16);
  EXPECT_DOUBLE_EQ(p.c->PCI_MW_por_m3s, 40.0);
  EXPECT_EQ(p.c->DescClase(), "Combustibles");
  EXPECT_EQ(p.c->fichaActiva->InfoAdicional(), "ro[kg/m3]= 0.8, PCI[J/kg]= 50000000, PCS[J/kg]= 55000000");
}

TEST(Combustible, UnidadesDePrecio) {
  Preparado p(nuevoCombustible("Gas"));
  struct Caso {
    const char* unidad;
    NReal valor;
    bool aPCS;
    NReal esperado;
  };
  const Caso casos[] = {
      {"USD/MBTU", 10.0, false, 34.12141633127942},
      {"USD/MBTU", 10.0, true, 37.533557964407365},
      {"USD/m3", 0.5, false, 40.90909090909091},
      {"USD/Ton", 100.0, false, 6.545454545454546},
      {"USD/kg", 0.1, false, 6.545454545454546},
      {"USD/MWh", 45.0, false, 45.0},
      {"USD/MWh", 45.0, true, 49.5},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.unidad) + (c.aPCS ? " a PCS" : ""));
    EXPECT_DOUBLE_EQ(p.c->precioA_USD_MWh(c.unidad, c.aPCS, c.valor), c.esperado);
  }
  // Compared exactly, case included; nothing else gives a price.
  for (const char* u : {"usd/MBTU", "USD/mbtu", "", "USD/MMBTU"}) {
    SCOPED_TRACE(u);
    EXPECT_FALSE(TCombustible::unidadDePrecioValida(u));
    EXPECT_THROW((void)p.c->precioA_USD_MWh(u, false, 10.0), EDatosErroneos);
  }
}

// The density is "densidad" before 114 and "ro" from 114.
TEST(Combustible, ClaveDeLaDensidadPorVersion) {
  registrarClasesDeActores();
  struct Caso {
    int32_t version;
    const char* claves;
    NReal ro;
  };
  const Caso casos[] = {
      {113, "      densidad= 0.75;\n      ro= 9;\n      PCI= 5e7;\n      PCS= 5.5e7;\n", 0.75},
      {114, "      densidad= 9;\n      ro= 0.75;\n      PCI= 5e7;\n      PCS= 5.5e7;\n", 0.75},
      {170, "      ro= 0.7;\n      PCI= 5e7;\n      PCS= 5.5e7;\n", 0.7},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.version);
    std::string texto = "VERSION=" + std::to_string(c.version) + "\na= <+TCombustible>\n";
    if (c.version >= 91) texto += "  capa= 0;\n";
    if (c.version >= 169) texto += "  nb_nid= 0;\n  nb_nid_version= 0;\n  nb_flg_nubeseable= 0;\n";
    texto += "  nombre= Gas;\n  lpd= " + bloqueLista({bloqueFicha(c.version, "TFichaCombustible", "0", c.claves)}) +
             "<-TCombustible>;\n";
    TCatalogoReferencias cat;
    auto k = leerCosa<TCombustible>(texto, cat);
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->lpd->Count(), 1);
    const auto& f = *static_cast<const TFichaCombustible*>(k->lpd->getItem(0));
    EXPECT_EQ(f.ro, c.ro);
    EXPECT_EQ(f.PCI, 5e7);
    EXPECT_EQ(f.PCS, 5.5e7);
    EXPECT_EQ(k->lpd->propietario, k.get());
    // Written in the current layout ("ro") and read back the same.
    const std::string escrito = escribirCosa(*k);
    EXPECT_NE(escrito.find("ro= "), std::string::npos);
    EXPECT_EQ(escrito.find("densidad"), std::string::npos);
    TCatalogoReferencias cat2;
    EXPECT_EQ(escribirCosa(*leerCosa<TCombustible>(escrito, cat2)), escrito);
  }
}

// A fuel is no actor, and filters its own cards: a dropped layer's card
// must not stay in force.
TEST(Combustible, FiltraSusFichasPorCapa) {
  auto c = nuevoCombustible("Gas");
  c->lpd->Add(std::make_unique<TFichaCombustible>(1, TFecha(EncodeDate(2021, 1, 1)), nullptr, 1.0, 1e7, 1.1e7));
  c->FiltrarPorCapas({0});
  ASSERT_EQ(c->lpd->Count(), 1);
  EXPECT_EQ(static_cast<const TFichaCombustible*>(c->lpd->getItem(0))->ro, kRo);
}

// A card of 3 January halves the heat per m3: the factors, and the price
// a supply derived from them, move at that step and not before.
TEST(Combustible, CambioDeFichaEnElPaso) {
  TSalaPrueba sala{TDAofNReal{24.0}};
  auto& gas = agregarCombustible(sala, nuevoCombustible("Gas"));
  gas.lpd->Add(std::make_unique<TFichaCombustible>(0, F(2021, 1, 3), nullptr, 0.4, kPCI, kPCS));
  auto& n = sala.agregar(nuevoNodoComb("N", &gas));
  auto& s = sala.agregar(nuevoSuministro("S", &n, 10.0, 10.0, "USD/MBTU"));
  sala.agregar(std::make_unique<TDemandaCombustibleFija>("D", &n, 1.0));
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  const NReal precio40 = 10.0 * kMBTU_por_MWh * 40.0;
  for (int32_t k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    sala.simularPaso(k);
    const NReal calor = k < 3 ? 40.0 : 20.0;
    EXPECT_DOUBLE_EQ(gas.PCI_MW_por_m3s, calor);
    EXPECT_DOUBLE_EQ(s.precioBase, precio40 * calor / 40.0);
    EXPECT_DOUBLE_EQ(s.precioOperativo, s.precioBase);
    EXPECT_NEAR(s.cdp, 24.0 * s.precioOperativo, 1e-9 * s.cdp);
  }
}

}  // namespace
}  // namespace zelbar::prueba
