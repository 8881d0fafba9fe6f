/*
 * Feeds short text records, each marked with an old format version, to the reader and compares the
 * resulting fields with those a table expects. A helper wraps the keys of each case in a full
 * record, so the version alone decides which keys count. A second test builds the objects in
 * memory and checks their texts, their cloning and their class registration.
 */
#include "sources/fichasdeterminismos_obsoleta.h"

#include <gtest/gtest.h>

#include "tests/sources/salaprueba.h"

namespace zelbar {
namespace {

// Files of these versions write dates day first.
std::unique_ptr<TFichaFuenteSintetizadorCEGH> leer(int version, const std::string& campos) {
  // The record names its class as text, so the classes are registered before anything is read.
  prueba::registrarClasesDeFuentes();
  const std::string texto = "VERSION=" + std::to_string(version) +
                            "\nf= <+TFichaFuenteSintetizadorCEGH>\n  fecha= 01/01/2001;\n  expandida= 0;\n"
                            "  esPeriodica= 0;\n" +
                            campos + "<-TFichaFuenteSintetizadorCEGH>;\n";
  TCatalogoReferencias cat;
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, texto, "cegh.ese");
  std::unique_ptr<TFichaFuenteSintetizadorCEGH> f;
  a->ReadCosa("f", f);
  return f;
}

struct CasoVersion {
  int version;
  std::string campos;
  TDAofNReal valEsp, devEst;
  bool multiplicar, relativos;
};

TEST(FichasObsoletas, BandasDeVersiones) {
  // The multiplier lists hold the single value 9, so a version that still took them would give {9}
  // and not {1.5, 2}.
  const std::string todas =
      "  modificadoresRelativosVE= 1;\n  multiplicar_vm= 1;\n  multiplicadoresVEs= [1| 9];\n"
      "  multiplicadoresStdDev= [1| 9];\n  modificadoresValEsp= [2| 1.5, 2];\n  modificadoresDevEst= [2| 0.5, 3];\n";
  // Version 20 has no deviations, and its three mean multipliers bring three deviations of 1. In
  // the last three rows the modifier lists win, while multiplicar_vm counts at 31 but not at 30,
  // and modificadoresRelativosVE at 38 but not at 31, although the text sets both to 1 each time.
  const CasoVersion casos[] = {
      {20, "  multiplicadoresVEs= [3| 1.1, 0.9, 1];\n", {1.1, 0.9, 1}, {1, 1, 1}, false, false},
      {25,
       "  multiplicadoresVEs= [2| 1.2, 0.8];\n  multiplicadoresStdDev= [2| 0.7, 1.3];\n",
       {1.2, 0.8},
       {0.7, 1.3},
       false,
       false},
      {30, todas, {1.5, 2}, {0.5, 3}, false, false},
      {31, todas, {1.5, 2}, {0.5, 3}, true, false},
      {38, todas, {1.5, 2}, {0.5, 3}, true, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.version);
    auto f = leer(c.version, c.campos);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->modificadoresValEsp, c.valEsp);
    EXPECT_EQ(f->modificadoresDevEst, c.devEst);
    EXPECT_EQ(f->multiplicar_vm, c.multiplicar);
    EXPECT_EQ(f->modificadoresRelativosVE, c.relativos);
    EXPECT_TRUE(f->deformadores.empty());
  }
}

TEST(FichasObsoletas, TextosYFichaDeDeterminismo) {
  prueba::registrarClasesDeFuentes();
  TFichaFuenteSintetizadorCEGH f;
  EXPECT_EQ(f.DescClase(), "Ficha de sintetizador CEGH");
  EXPECT_EQ(f.InfoAdicional(), "");
  f.modificadoresValEsp = {1.1, 0.9, 12345678901.0};
  // Indices count from 1 and values keep nine significant digits, so 12345678901 becomes
  // 1.23456789E+10.
  EXPECT_EQ(f.InfoAdicional(), "modVE[1]= 1.1, modVE[2]= 0.9, modVE[3]= 1.23456789E+10");

  const TDAofNReal v{1, 2, 3};
  TFichaDeterminismo d(2, v);
  EXPECT_EQ(d.capa, 2);
  EXPECT_EQ(d.valores, v);
  TCatalogoReferencias cat;
  auto copia = d.Clonar(&cat, 0);
  EXPECT_EQ(static_cast<TFichaDeterminismo*>(copia.get())->valores, v);
  EXPECT_NE(buscarFichaClase("TFichaDeterminismo"), nullptr);
  EXPECT_NE(buscarFichaClase("TFichaFuenteSintetizadorCEGH"), nullptr);
}

}  // namespace
}  // namespace zelbar
