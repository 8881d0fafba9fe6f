/*
 * Pins down the text forms of real, integer, boolean and string arrays, and of references such as
 * <class.name>. The reading tests feed literal texts to the StrTo functions and compare the arrays
 * or the exact failure message, which mensaje turns into a plain string. The writing tests compare
 * literal output, then send random arrays through writer and reader to show that the two agree.
 * Output arrays are often reused between calls, so each read must also replace what the last one
 * left.
 */
#include "model/textosdearrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace zelbar;

namespace {

// A call that throws nothing yields a marker text, so a missing failure shows up as a mismatch.
// Exceptions not derived from std::runtime_error pass through and fail the test.
std::string mensaje(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no falló)";
}

const std::string m1 = "Formato de array inválido debe comenzar con [ . ";
const std::string m2 = "Formato de array inválido debe tener la cantidad de elementos seguida de | o ; : [n|, [n; ";
const std::string m4 = "Formato de array inválido. Imposible encontrar la coma que marca el fin del elemento número: ";
// The real reader words a missing closing bracket differently from the integer and text readers,
// hence two constants.
const std::string m6Real =
    "Formato de array inválido. Imposible encontrar la coma que marca el fin del último elemento del array.";
const std::string m6Otros =
    "Formato de array inválido. Imposible encontrar el ] que marca el fin del ultimo elemento del array.";

}  // namespace

TEST(LeerArrays, Reales) {
  TDAofNReal a;
  // An element may be an expression: 2*2 is stored as 4.
  StrToDAOfNReal(a, "[3| 1, 2*2, 3.5]");
  EXPECT_EQ(a, (TDAofNReal{1, 4, 3.5}));
  StrToDAOfNReal(a, "[3; 1, 2, 3]");
  EXPECT_EQ(a, (TDAofNReal{1, 2, 3}));
  // Text before the opening bracket and after the closing one is ignored, and spaces around the
  // count and the elements do not matter.
  StrToDAOfNReal(a, "potencias [ 2 |-1.5e-3 ,  1E+2 ] y algo más");
  EXPECT_EQ(a, (TDAofNReal{-1.5e-3, 100}));
  StrToDAOfNReal(a, "[0| ]");
  EXPECT_TRUE(a.empty());
  // For reals a negative count reads as an empty array; the integer reader throws on one, as
  // MensajesDeFallo checks.
  StrToDAOfNReal(a, "[-2| ]");
  EXPECT_TRUE(a.empty());
}

TEST(LeerArrays, EnterosBooleanosYTextos) {
  TDAofNInt e;
  StrToDAOfNInt(e, "[4| 1, -2, 30 ,4 ]");
  EXPECT_EQ(e, (TDAofNInt{1, -2, 30, 4}));
  StrToDAOfNInt(e, "[0; ]");
  EXPECT_TRUE(e.empty());

  TDAOfBoolean b;
  StrToDAOfBoolean(b, "[4| 1, 0, F, verdadero]");
  EXPECT_EQ(b, (TDAOfBoolean{1, 0, 0, 1}));
  // With a zero count the boolean and text readers accept a text with no closing bracket, while
  // the real and integer readers reject the same "[0|".
  StrToDAOfBoolean(b, "[0|");
  EXPECT_TRUE(b.empty());

  TDAofString s;
  StrToStringList(s, "[2| alfa , beta ]");
  EXPECT_EQ(s, (TDAofString{"alfa", "beta"}));
  StrToStringList(s, "[0|");
  EXPECT_TRUE(s.empty());
  // Outer spaces are trimmed and inner ones kept; nothing between two commas is an empty element,
  // not a skipped one.
  StrToDAOfString(s, "[3; uno dos, , tres]");
  EXPECT_EQ(s, (TDAofString{"uno dos", "", "tres"}));
}

TEST(LeerArrays, MensajesDeFallo) {
  TDAofNReal r;
  TDAofNInt e;
  TDAOfBoolean b;
  TDAofString s;
  struct Caso {
    std::function<void()> leer;
    std::string esperado;
  } casos[] = {
      {[&] { StrToDAOfNReal(r, "3| 1, 2, 3]"); }, m1},
      {[&] { StrToDAOfNInt(e, "3| 1, 2, 3]"); }, m1},
      {[&] { StrToDAOfNReal(r, "[3 1, 2, 3]"); }, m2},
      {[&] { StrToStringList(s, "[3 a, b, c]"); }, m2},
      {[&] { StrToDAOfNReal(r, "[x| 1]"); },
       "Formato de array inválido. La cantidad de elementos tienen que ser un entero. El valor ingresado es: [x] "
       "(Caractéres entre paréntesis rectos)"},
      {[&] { StrToDAOfBoolean(b, "[x| 1]"); },
       "Formato de array inválido. La cantidad de elementos tienen que ser un entero. Es: [x] (lo que está entre "
       "paréntesis rectos)"},
      {[&] { StrToDAOfNReal(r, "[3| 1, 2]"); }, m4 + "2"},
      {[&] { StrToDAOfNInt(e, "[3| 1; 2; 3]"); }, m4 + "1"},
      {[&] { StrToDAOfNReal(r, "[2| 1, 2"); }, m6Real},
      {[&] { StrToDAOfNReal(r, "[0|"); }, m6Real},
      {[&] { StrToDAOfNInt(e, "[0|"); }, m6Otros},
      {[&] { StrToStringList(s, "[2| a, b"); }, m6Otros},
      {[&] { StrToDAOfNReal(r, "[2| 1, 2+]"); },
       "Formato de array inválido. No pude convertir: [2+] a un número real procesando el elemento número: 2"},
      {[&] { StrToDAOfNInt(e, "[2| 1, 2, 3]"); },
       "Formato de array inválido. No pude convertir: [2, 3] a un número entero procesando el elemento número: 2"},
      {[&] { StrToDAOfNInt(e, "[2| 1.5, 2]"); },
       "Formato de array inválido. No pude convertir: [1.5] a un número entero procesando el elemento número: 1"},
  };
  for (const Caso& c : casos) EXPECT_EQ(mensaje(c.leer), c.esperado);
  EXPECT_NE(mensaje([&] { StrToDAOfNInt(e, "[-1| ]"); }).find("-1"), std::string::npos);
}

TEST(LeerArrays, UnFalloDejaLaLongitudYLoConvertido) {
  TDAofNInt e = {9};
  // The failure comes at the second element. By then the old 9 is gone, the array has its three
  // places, 7 is stored and the places not converted hold 0.
  EXPECT_THROW(StrToDAOfNInt(e, "[3| 7, x, 5]"), std::runtime_error);
  EXPECT_EQ(e, (TDAofNInt{7, 0, 0}));
  // A count far beyond what the text holds does not size the array by it.
  TDAofNReal r;
  EXPECT_EQ(mensaje([&] { StrToDAOfNReal(r, "[2000000000| 1, 2]"); }), m4 + "2");
  EXPECT_EQ(r, (TDAofNReal{1, 0}));
}

// Long arrays are cut from a moving position over their text; every element
// and the failure at the very end come out as for a short one.
TEST(LeerArrays, ArraysLargos) {
  constexpr int kN = 20000;
  // Declarators are initialised in order, so enteros starts as a copy of the header "[20000| "
  // alone, before any element is added.
  std::string reales = "[" + std::to_string(kN) + "| ", enteros = reales;
  for (int k = 0; k < kN; ++k) {
    // Halves are exact in binary, so the values read back can be compared with == rather than
    // within a tolerance.
    reales += (k ? ", " : "") + std::to_string(k) + ".5";
    enteros += (k ? " ," : "") + std::to_string(-k);
  }
  TDAofNReal r;
  StrToDAOfNReal(r, reales + "]");
  ASSERT_EQ(r.size(), static_cast<size_t>(kN));
  for (int k = 0; k < kN; ++k) ASSERT_EQ(r[static_cast<size_t>(k)], k + 0.5) << k;
  TDAofNInt e;
  StrToDAOfNInt(e, enteros + " ]   ");
  ASSERT_EQ(e.size(), static_cast<size_t>(kN));
  EXPECT_EQ(e.back(), -(kN - 1));
  EXPECT_EQ(mensaje([&] { StrToDAOfNReal(r, reales); }), m6Real);
  // The last element runs up to the closing bracket, so one value too many is not counted as
  // extra: it becomes part of element 20000, whose text is then "-19999, 7".
  EXPECT_EQ(mensaje([&] { StrToDAOfNInt(e, enteros + ", 7]"); }),
            "Formato de array inválido. No pude convertir: [" + std::to_string(-(kN - 1)) +
                ", 7] a un número entero procesando el elemento número: " + std::to_string(kN));
}

TEST(EscribirArrays, Formas) {
  const TDAofNReal v = {1.5, 2, -0.125, 1e20};
  EXPECT_EQ(DAOfNRealToStr_Tab({}), "[0; ]");
  EXPECT_EQ(DAOfNRealToStr_Tab({1.5, 2}), "[2; 1.5\t2]");
  // The third argument's neighbours set the look: 6 is the number of significant digits, and
  // trailing zeros are dropped, so 2 stays "2". Likewise 1/3 with 4 digits gives 0.3333.
  EXPECT_EQ(DAOfNRealToStrConFormato(v, 6, 2, ", ", "|"), "[4| 1.5, 2, -0.125, 1E+20]");
  EXPECT_EQ(DAOfNRealToStrConFormato({1.0 / 3}, 4, 2, ", ", ";"), "[1; 0.3333]");
  EXPECT_EQ(DAOfNRealToStrConFormato({}, 4, 2, ", ", "|"), "[0| ]");
  EXPECT_EQ(DAOfNRealToStrCorchetes(v, 3, 2, " "), "[1.5 2 -0.125 1E+20]");
  EXPECT_EQ(DAOfNRealToStrCorchetes({}, 3, 2, " "), "[]");
  // This form has no brackets; the count comes first as a cell of its own, so an empty array is
  // still "0".
  EXPECT_EQ(DAOfNRealToStrConN({2.25, 3}, 5, 2), "2\t2.25\t3");
  EXPECT_EQ(DAOfNRealToStrConN({}, 5, 2), "0");
  EXPECT_EQ(DAOfNIntToStrConFormato({3, -1}, ", ", ";"), "[2; 3, -1]");
  EXPECT_EQ(DAOfNIntToStrConFormato({}, ", ", ";"), "[0; ]");
  EXPECT_EQ(DAOfNIntToStrCorchetes({3, -1}, ","), "[3,-1]");
  EXPECT_EQ(DAOfNIntToStrCorchetes({}, ","), "[]");
  EXPECT_EQ(DAOfNIntToStrTab({3, -1, 0}), "3\t-1\t0");
  EXPECT_EQ(DAOfNIntToStrTab({}), "");
}

TEST(EscribirArrays, LoEscritoSeLeeIgual) {
  // A fixed seed repeats the same arrays on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> expo(-300, 300), largo(0, 40), entero(-2000000000, 2000000000);
  for (int k = 0; k < 200; ++k) {
    TDAofNReal r(static_cast<size_t>(largo(gen)));
    for (auto& x : r) x = mant(gen) * std::pow(10.0, expo(gen));
    TDAofNReal leido;
    // Seventeen significant digits identify any double, so the values must come back exactly
    // equal.
    StrToDAOfNReal(leido, DAOfNRealToStrConFormato(r, 17, 3, ", ", k % 2 ? ";" : "|"));
    ASSERT_EQ(leido, r);
    StrToDAOfNReal(leido, DAOfNRealToStrConFormato(r, 12, 3, ", ", ";"));
    ASSERT_EQ(leido.size(), r.size());
    // Twelve significant digits leave a relative error of at most 5e-12, within the 1e-11 allowed
    // here.
    for (size_t j = 0; j < r.size(); ++j) ASSERT_NEAR(leido[j], r[j], std::fabs(r[j]) * 1e-11);

    TDAofNInt e(static_cast<size_t>(largo(gen)));
    for (auto& x : e) x = entero(gen);
    TDAofNInt leidoE;
    StrToDAOfNInt(leidoE, DAOfNIntToStrConFormato(e, ", ", k % 2 ? ";" : "|"));
    ASSERT_EQ(leidoE, e);

    TDAofNInt bits(e.size());
    TDAOfBoolean esperado(e.size());
    // Keeps the lowest bit of each integer in bits and the same 0 or 1 in esperado, so both arrays
    // are filled in one pass.
    for (size_t j = 0; j < e.size(); ++j) esperado[j] = static_cast<uint8_t>(bits[j] = e[j] & 1);
    TDAOfBoolean leidoB;
    StrToDAOfBoolean(leidoB, DAOfNIntToStrConFormato(bits, ", ", ";"));
    ASSERT_EQ(leidoB, esperado);
  }
}

TEST(Referencias, LeerReferencia) {
  std::string clase, nombre;
  ReadRefToCosa("<TNodo.centro>", clase, nombre);
  EXPECT_EQ(clase, "TNodo");
  EXPECT_EQ(nombre, "centro");
  // The split is at the first dot; later dots belong to the name.
  ReadRefToCosa("<TDemanda.dem.norte.2>", clase, nombre);
  EXPECT_EQ(clase, "TDemanda");
  EXPECT_EQ(nombre, "dem.norte.2");
  ReadRefToCosa("<.>", clase, nombre);
  EXPECT_EQ(clase, "");
  EXPECT_EQ(nombre, "");

  // The messages quote what is left of the text when the check fails: the opening < is already
  // gone in the first case, and both delimiters are gone when the dot is missing.
  struct {
    const char* texto;
    const char* esperado;
  } casos[] = {
      {"<TNodo.centro> x", "ReadRefToCosa, Error( Hay caracteres después del > )TNodo.centro> x."},
      {"TNodo.centro>", "ReadRefToCosa, Error(falta:<): Formato inválido: TNodo.centro>."},
      {"", "ReadRefToCosa, Error(falta:<): Formato inválido: ."},
      {"<TNodo.centro", "ReadRefToCosa, Error(falta:>): Formato inválido: TNodo.centro."},
      {"<TNodo>", "ReadRefToCosa, Error(falta:.): Formato inválido: TNodo."},
  };
  for (auto& c : casos) EXPECT_EQ(mensaje([&] { ReadRefToCosa(c.texto, clase, nombre); }), c.esperado);
}
