/*
 * Checks the format switch and the helpers for reading words, converting text, interpolating,
 * sorting and coding URLs against fixed expected results. The format tests share one state: saving
 * formats sets what is in force while no switch is held, taking the switch puts the archive
 * formats in force for the calling thread, and its last release brings the saved ones back. Takes
 * and releases must therefore pair up, and each format test leaves them balanced. The word readers
 * consume their argument, so successive checks on one string depend on their order.
 */
#include "model/auxiliares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <thread>

using namespace zelbar;

namespace {

// Restores the program's default formats and leaves no switch taken.
class FormatosTest : public ::testing::Test {
 protected:
  // Saving default formats undoes what a test saved, so a day-first locale does not reach the next
  // test.
  void TearDown() override { guardarSeparadoresLocales(TFormatosRegionales{}); }
};

// Decimal, thousands and date settings all differ from the archive ones, so a switch that failed
// to change or restore one of them shows up. Once saved, the short date reads dd/MM/yyyy and its
// separator is '/'.
TFormatosRegionales localeDiaPrimero() {
  TFormatosRegionales f;
  f.separadorMiles = '.';
  f.separadorDecimal = ',';
  f.separadorFecha = '.';  // corrected from the short format
  f.formatoFechaCorto = "dd/MM/yy";
  f.formatoFechaLargo = "dddd, d MMMM yyyy";
  return f;
}

}  // namespace

// Saving normalizes the short date: a one or two letter year grows to four, and a '/' or '-' found
// in the format replaces the given separator. So "d-M-y" with '/' is kept as "d-M-yyyy" with '-',
// while the dots of "yyyy.MM.dd" leave the given ':' alone.
TEST_F(FormatosTest, GuardarLocalesAmpliaElAnioYTomaElSeparadorDelFormato) {
  struct Caso {
    const char* corto;
    char sep;
    const char* cortoGuardado;
    char sepGuardado;
  } casos[] = {
      {"dd/MM/yy", '.', "dd/MM/yyyy", '/'},
      {"d-M-y", '/', "d-M-yyyy", '-'},
      {"yyyy.MM.dd", ':', "yyyy.MM.dd", ':'},
      {"dd MMMM", ' ', "dd MMMM", ' '},  // no year: left as it is
  };
  for (const Caso& c : casos) {
    TFormatosRegionales f;
    f.formatoFechaCorto = c.corto;
    f.separadorFecha = c.sep;
    // No switch is held here, so the formats read back next are the ones just saved, after
    // normalization.
    guardarSeparadoresLocales(f);
    TFormatosRegionales g = formatosEnVigor();
    EXPECT_EQ(g.formatoFechaCorto, c.cortoGuardado) << c.corto;
    EXPECT_EQ(g.separadorFecha, c.sepGuardado) << c.corto;
  }
}

TEST_F(FormatosTest, SwitchAnidadoRestauraSoloEnLaUltimaLiberacion) {
  guardarSeparadoresLocales(localeDiaPrimero());
  EXPECT_EQ(formatosEnVigor().formatoFechaCorto, "dd/MM/yyyy");
  EXPECT_EQ(formatosEnVigor().separadorDecimal, ',');

  setSeparadoresGlobales();
  setSeparadoresGlobales();
  // Two takes less one release leave the count at 1, so the archive formats must still be in
  // force.
  setSeparadoresLocales();
  TFormatosRegionales f = formatosEnVigor();
  EXPECT_EQ(f.separadorDecimal, '.');
  EXPECT_EQ(f.separadorMiles, ' ');
  EXPECT_EQ(f.separadorFecha, '-');
  EXPECT_EQ(f.formatoFechaCorto, "yyyy-MM-dd");
  EXPECT_EQ(f.formatoFechaLargo, "yyyy-MM-dd HH:mm:ss");

  // This release brings the count from 1 to 0 and the saved locale returns, in its normalized
  // form.
  setSeparadoresLocales();
  f = formatosEnVigor();
  EXPECT_EQ(f.separadorDecimal, ',');
  EXPECT_EQ(f.separadorMiles, '.');
  EXPECT_EQ(f.formatoFechaCorto, "dd/MM/yyyy");
  EXPECT_EQ(f.separadorFecha, '/');
}

TEST_F(FormatosTest, FechasDiaPrimeroDuranHastaLaLiberacionExterior) {
  setSeparadoresGlobales();
  // Changes only the dates of the switch being held; the decimal point stays that of the archive
  // formats, as checked below.
  setFechasDDMMYYYY();
  EXPECT_EQ(formatosEnVigor().formatoFechaCorto, "dd/MM/yyyy");
  setSeparadoresGlobales();  // nested: keeps the day-first dates
  EXPECT_EQ(formatosEnVigor().formatoFechaCorto, "dd/MM/yyyy");
  EXPECT_EQ(formatosEnVigor().separadorFecha, '/');
  EXPECT_EQ(formatosEnVigor().separadorDecimal, '.');
  setSeparadoresLocales();
  EXPECT_EQ(formatosEnVigor().formatoFechaCorto, "dd/MM/yyyy");
  // The outer release ends the day-first dates as well, so the next take starts again from
  // yyyy-MM-dd.
  setSeparadoresLocales();
  setSeparadoresGlobales();
  EXPECT_EQ(formatosEnVigor().formatoFechaCorto, "yyyy-MM-dd");
  EXPECT_EQ(formatosEnVigor().separadorFecha, '-');
  setSeparadoresLocales();
}

// Restoring depends on a release that reaches zero from above. An extra release only lowers the
// count, and the take that follows still switches the archive formats in even though it ends at 0;
// one more take and release are needed to get the locale back.
TEST_F(FormatosTest, LiberacionDeMasNoRestauraHastaVolverACero) {
  guardarSeparadoresLocales(localeDiaPrimero());
  setSeparadoresLocales();   // count -1
  setSeparadoresGlobales();  // back to 0: the archive formats are switched in
  EXPECT_EQ(formatosEnVigor().formatoFechaCorto, "yyyy-MM-dd");
  setSeparadoresGlobales();  // 1
  setSeparadoresLocales();   // 0: restored
  EXPECT_EQ(formatosEnVigor().formatoFechaCorto, "dd/MM/yyyy");
}

TEST_F(FormatosTest, FechasDiaPrimeroNoAlcanzanAOtrosHilos) {
  setSeparadoresGlobales();
  setFechasDDMMYYYY();
  // Written by the other thread and read only after join, so it needs no lock.
  std::string enOtroHilo;
  std::thread([&] {
    setSeparadoresGlobales();
    enOtroHilo = formatosEnVigor().formatoFechaCorto;
    setSeparadoresLocales();
  }).join();
  EXPECT_EQ(enOtroHilo, "yyyy-MM-dd");
  EXPECT_EQ(formatosEnVigor().formatoFechaCorto, "dd/MM/yyyy");
  setSeparadoresLocales();
  EXPECT_EQ(formatosEnVigor().formatoFechaCorto, "yyyy-MM-dd");
}

// Each thread sees its own switch: the archive formats while it holds it,
// the saved locale ones once it lets go, whatever the others do meanwhile.
TEST_F(FormatosTest, SwitchConcurrenteQuedaBalanceado) {
  guardarSeparadoresLocales(localeDiaPrimero());
  constexpr int kHilos = 8, kVueltas = 2000;
  // Sized before the threads start and written by each thread only in its own slot, so no lock is
  // needed and no string moves.
  std::vector<std::string> fallas(kHilos);  // the first wrong state each thread saw
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h)
    hilos.emplace_back([h, &fallas] {
      auto mirar = [&](int k, const char* cuando, char decimal, const char* fecha) {
        const TFormatosRegionales& f = formatosEnVigor();
        // Later failures are ignored once one is noted, since the first tells where the state went
        // wrong.
        if (fallas[h].empty() && (f.separadorDecimal != decimal || f.formatoFechaCorto != fecha))
          fallas[h] =
              "vuelta " + std::to_string(k) + " " + cuando + ": '" + f.separadorDecimal + "' " + f.formatoFechaCorto;
      };
      for (int k = 0; k < kVueltas; ++k) {
        setSeparadoresGlobales();
        // Odd threads ask for day-first dates and even ones do not, so different formats are held
        // at the same time and a leak between threads would be noticed.
        if (h % 2) setFechasDDMMYYYY();
        // For odd threads the date is dd/MM/yyyy both with the switch held and after its release;
        // the decimal separator, '.' against ',', is what tells the two states apart.
        mirar(k, "con el switch", '.', h % 2 ? "dd/MM/yyyy" : "yyyy-MM-dd");
        setSeparadoresLocales();
        mirar(k, "liberado", ',', "dd/MM/yyyy");
      }
    });
  for (auto& t : hilos) t.join();
  for (int h = 0; h < kHilos; ++h) EXPECT_EQ(fallas[h], "") << "hilo " << h;
  // The main thread took no switch, so it must still see the locale it saved before the others
  // ran.
  EXPECT_EQ(formatosEnVigor().formatoFechaCorto, "dd/MM/yyyy");
  EXPECT_EQ(formatosEnVigor().separadorDecimal, ',');
}

// Leading separators are skipped, the word runs to the next one, and just that one is consumed:
// after "alfa" the ';' is gone but the blank before "beta" remains. Text made only of separators
// gives an empty word and is used up.
TEST(Palabras, NextPalCortaPorSeparadores) {
  std::string s = ",,alfa; beta";
  EXPECT_EQ(NextPal(s), "alfa");
  EXPECT_EQ(s, " beta");
  EXPECT_EQ(NextPal(s), "beta");
  EXPECT_EQ(s, "");

  std::string soloSeparadores = " \t,;\r\n";
  EXPECT_EQ(NextPal(soloSeparadores), "");
  EXPECT_EQ(soloSeparadores, "");

  std::string conFinal = "x,";
  EXPECT_EQ(NextPal(conFinal), "x");
  EXPECT_EQ(conFinal, "");
}

// Here a blank belongs to the word while tab, comma and semicolon still separate. In "\t a b ,c"
// the tab is skipped, but the blanks around "a b" are kept.
TEST(Palabras, NextPalConBlancosAdmiteBlancosEnLaPalabra) {
  std::string s = "uno dos;tres";
  EXPECT_EQ(NextPalConBlancos(s), "uno dos");
  EXPECT_EQ(s, "tres");
  std::string t = "\t a b ,c";
  EXPECT_EQ(NextPalConBlancos(t), " a b ");
  EXPECT_EQ(t, "c");
}

// The piece is trimmed, the rest is not. The result tells whether the separator was found; without
// it the whole text becomes the piece and nothing remains to read, which is how a caller knows the
// last piece of a list.
TEST(Palabras, NextPalHastaSep) {
  std::string pieza, s = " 3| 1";
  EXPECT_TRUE(NextPalHastaSep(pieza, s, "|"));
  EXPECT_EQ(pieza, "3");
  EXPECT_EQ(s, " 1");

  s = "  sin barra  ";
  EXPECT_FALSE(NextPalHastaSep(pieza, s, "|"));
  EXPECT_EQ(pieza, "sin barra");
  EXPECT_EQ(s, "");

  s = "a | b | c";
  EXPECT_TRUE(NextPalHastaSep(pieza, s, "|"));
  EXPECT_EQ(pieza, "a");
  EXPECT_EQ(s, " b | c");
}

// The view forms read the same words without copying: each piece lies in
// the text read and the view moves past it.
TEST(Palabras, FormasDeVistaAvanzanSobreElMismoTexto) {
  const std::string linea = ",,alfa; beta\tgamma dos;tres  [3| 1 , 2 ]";
  std::string_view v = linea;
  // True when the piece lies within the buffer of linea; a view of a copied string would point
  // elsewhere.
  auto dentro = [&](std::string_view p) { return p.data() >= linea.data() && p.end() <= linea.data() + linea.size(); };
  std::string_view w = NextPal(v);
  EXPECT_EQ(w, "alfa");
  EXPECT_TRUE(dentro(w));
  EXPECT_EQ(v, " beta\tgamma dos;tres  [3| 1 , 2 ]");
  EXPECT_EQ(NextPal(v), "beta");
  EXPECT_EQ(NextPalConBlancos(v), "gamma dos");
  std::string_view pieza;
  // The separator can change from call to call: '[' closes the text before the list, '|' its count
  // and ',' each element, until the last call finds none and returns the rest.
  EXPECT_TRUE(NextPalHastaSep(pieza, v, "["));
  EXPECT_EQ(pieza, "tres");
  EXPECT_TRUE(dentro(pieza));
  EXPECT_TRUE(NextPalHastaSep(pieza, v, "|"));
  EXPECT_EQ(pieza, "3");
  EXPECT_TRUE(NextPalHastaSep(pieza, v, ","));
  EXPECT_EQ(pieza, "1");
  EXPECT_FALSE(NextPalHastaSep(pieza, v, ","));
  EXPECT_EQ(pieza, "2 ]");
  EXPECT_TRUE(v.empty());

  // The name may carry an '=' attached or stand alone, as nPuntos and nSeries show.
  std::string_view p = "nPuntos= 15 nSeries 3 x 2.5*2";
  EXPECT_EQ(NextParamInt(p, "nPuntos"), 15);
  EXPECT_EQ(NextParam(p, "nSeries"), "3");
  // The failed read still consumes the "x", so the next call starts at "2.5*2" and gives 5.
  EXPECT_THROW(NextInt(p), EConvertError);
  EXPECT_DOUBLE_EQ(NextFloat(p), 5);
  EXPECT_TRUE(p.empty());
  std::string_view q = "nPuntos= 15";
  EXPECT_THROW(NextParam(q, "nCronicas"), std::runtime_error);
}

// The signs '@' and '[' stand just before 'A' and just after 'Z' in ASCII, so they catch a range
// that is one too wide. Accented letters are left alone, hence "Á" and "á" count as different.
TEST(Textos, MinusculasASCII) {
  EXPECT_EQ(minusculasASCII("TListaDeCosas_9 ÁÉ ñ"), "tlistadecosas_9 ÁÉ ñ");  // only A-Z change
  EXPECT_EQ(minusculaASCII('@'), '@');
  EXPECT_EQ(minusculaASCII('['), '[');
  EXPECT_TRUE(igualesSinMayusculasASCII("Capa", "cAPA"));
  EXPECT_FALSE(igualesSinMayusculasASCII("Capa", "Capas"));
  EXPECT_FALSE(igualesSinMayusculasASCII("Á", "á"));
}

TEST(Palabras, NextIntYNextParam) {
  std::string s = "12 -7 x";
  EXPECT_EQ(NextInt(s), 12);
  EXPECT_EQ(NextInt(s), -7);
  try {
    NextInt(s);
    FAIL();
  } catch (const EConvertError& e) {
    // The message must quote the offending word, so that a bad file can be traced.
    EXPECT_NE(std::string(e.what()).find("\"x\""), std::string::npos) << e.what();
  }

  std::string p = "nPuntos= 15 nSeries 3";
  EXPECT_EQ(NextParamInt(p, "nPuntos"), 15);
  try {
    NextParam(p, "nCronicas");
    FAIL();
  } catch (const std::runtime_error& e) {
    // The text names the parameter wanted, the word found in its place and what was left unread
    // after it.
    EXPECT_STREQ(e.what(), "NextParam( nCronicas ) Leí: nSeries y s:3");
  }
}

// A word is cut at the separators first and then evaluated, so "(1+1)/4" gives 0.5, and an
// expression that cannot be evaluated, such as "x+", throws.
TEST(Palabras, NextFloatEvaluaExpresiones) {
  std::string s = "2*3, 1.5e2;(1+1)/4 x+";
  EXPECT_DOUBLE_EQ(NextFloat(s), 6);
  EXPECT_DOUBLE_EQ(NextFloat(s), 150);
  EXPECT_DOUBLE_EQ(NextFloat(s), 0.5);
  EXPECT_THROW(NextFloat(s), EConvertError);
}

// Lines holding only blanks are skipped and the others come back trimmed, so an empty result means
// that the stream has no more text.
TEST(Palabras, NextLineaNoVacia) {
  std::istringstream f("\n   \r\n\t uno dos \r\n\n tres\n   ");
  EXPECT_EQ(NextLineaNoVacia(f), "uno dos");
  EXPECT_EQ(NextLineaNoVacia(f), "tres");
  EXPECT_EQ(NextLineaNoVacia(f), "");
}

// The cases follow the first character: empty text, '0', 'F' and 'f' give false and the rest true.
// Nothing is trimmed or translated, so " 0" and "no" are true.
TEST(Textos, TextToBool) {
  struct {
    const char* s;
    bool b;
  } casos[] = {{"", false}, {"0", false}, {"F", false},        {"falso", false}, {"f", false},
               {"1", true}, {"T", true},  {"verdadero", true}, {"no", true},     {" 0", true}};
  for (auto& c : casos) EXPECT_EQ(TextToBool(c.s), c.b) << "[" << c.s << "]";
}

// Empty text and text with a blank or tab get quotes; without them a word reader would lose or
// split it.
TEST(Textos, EntrecomillarYLimpiar) {
  EXPECT_EQ(EntrecomillarSiNecesario(""), "\"\"");
  EXPECT_EQ(EntrecomillarSiNecesario("a b"), "\"a b\"");
  EXPECT_EQ(EntrecomillarSiNecesario("a\tb"), "\"a\tb\"");
  EXPECT_EQ(EntrecomillarSiNecesario("ab"), "ab");
  EXPECT_EQ(BoolToSiNo(true), "SI");
  EXPECT_EQ(BoolToSiNo(false), "NO");

  // Removal stops at the first printable character, here the blank, so the control character at
  // the end stays.
  std::string s = "\xEF\xBB\xBF\x01 x\x7F";  // byte-order mark, control char
  quitarNoImprimiblesIniciales(s);
  EXPECT_EQ(s, " x\x7F");
  std::string t = "\x80\x1F";
  quitarNoImprimiblesIniciales(t);
  EXPECT_EQ(t, "");

  // Each string is trimmed and those left empty are dropped, keeping the order of the others.
  TDAofString a = {" a ", "", "  ", "b", "\tc"};
  compactarDAOfString(a);
  EXPECT_EQ(a, (TDAofString{"a", "b", "c"}));
}

TEST(Numeros, EstacionOfMes) {
  // Slot 0 is filler so that the month is the index. December shares season 0 with January and
  // February.
  const int esperado[13] = {-1, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(EstacionOfMes(m), esperado[m]) << m;
  for (int m : {0, 13, -1}) {
    try {
      EstacionOfMes(m);
      FAIL() << m;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "auxiliares, EstacionOfMes (imes fuera de rango )");
    }
  }
}

// The values are spread evenly from xmin to xmax: with three of them over 0 to 1 the step is 0.5,
// so x = 0.25 lies halfway between 0 and 10 and gives 5. Outside the range the nearest end value
// is returned.
TEST(Numeros, Interpolar) {
  const TDAofNReal y = {0, 10, 20};
  EXPECT_DOUBLE_EQ(interpolar(y, 0, 1, 0.25), 5);
  EXPECT_DOUBLE_EQ(interpolar(y, 0, 1, 0.75), 15);
  EXPECT_DOUBLE_EQ(interpolar(y, 0, 1, 1), 20);
  EXPECT_DOUBLE_EQ(interpolar(y, 0, 1, 3), 20);
  EXPECT_DOUBLE_EQ(interpolar(y, 0, 1, -5), 0);  // never reads before y[0]
  // A single value has no neighbour to interpolate with and is returned for the x asked.
  EXPECT_DOUBLE_EQ(interpolar({7}, 0, 1, 0.5), 7);
  EXPECT_DOUBLE_EQ(interpolarLineal(2, 4, 0.25), 2.5);
  try {
    // Equal limits leave no width to divide by, so the range is rejected and both limits are
    // reported.
    interpolar(y, 1, 1, 0.5);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ERROR, interpolar rango absurdo, xmin: 1 xmax: 1");
  }
  EXPECT_THROW(interpolar({}, 0, 1, 0.5), std::runtime_error);
}

TEST(Ordenar, CoincideConUnOrdenDeReferenciaYElIndiceSigueALosValores) {
  // A fixed seed gives the same arrays in each run, so a failure can be repeated.
  std::mt19937 gen(7);
  for (int n : {0, 1, 2, 3, 10, 257, 5000}) {
    TDAofNReal a(static_cast<size_t>(n));
    for (auto& x : a) x = static_cast<NReal>(gen() % 50) - 25.5;  // many repeats
    TDAofNInt idx(a.size());
    for (size_t k = 0; k < idx.size(); ++k) idx[k] = static_cast<int32_t>(k);

    TDAofNReal ref = a;
    std::sort(ref.begin(), ref.end());
    TDAofNReal c = a;
    QSort_NReal_Creciente(c);
    EXPECT_EQ(c, ref);
    TDAofNReal ci = a;
    TDAofNInt ii = idx;
    QSort_NReal_Creciente_ConIndice(ci, ii);
    EXPECT_EQ(ci, ref);
    // Equal values may end up in either order, so the index is checked through the original values
    // and not against a fixed permutation.
    for (size_t k = 0; k < ci.size(); ++k) EXPECT_EQ(a[static_cast<size_t>(ii[k])], ci[k]);

    std::reverse(ref.begin(), ref.end());
    TDAofNReal d = a;
    QSort_NReal_Decreciente(d);
    EXPECT_EQ(d, ref);
    TDAofNInt id = idx;
    // The assignment resets d to the unsorted values and passes d itself, which is then sorted in
    // place.
    QSort_NReal_Decreciente_ConIndice(d = a, id);
    EXPECT_EQ(d, ref);
    for (size_t k = 0; k < d.size(); ++k) EXPECT_EQ(a[static_cast<size_t>(id[k])], d[k]);
    // With many repeats a duplicated index could still point to a right value, so the indices must
    // also be 0 to n-1, each once.
    std::vector<size_t> usados(id.begin(), id.end());
    std::sort(usados.begin(), usados.end());
    for (size_t k = 0; k < usados.size(); ++k) EXPECT_EQ(usados[k], k);

    std::vector<int64_t> e(a.size());
    for (size_t k = 0; k < e.size(); ++k) e[k] = static_cast<int64_t>(gen() % 1000) - 500;
    std::vector<int64_t> eref = e;
    std::sort(eref.begin(), eref.end());
    QSort_Int_Creciente(e);
    EXPECT_EQ(e, eref);
  }
  TDAofNReal a = {3, 1, 2};
  TDAofNInt corto = {0};
  // An index shorter than the values cannot follow them, so the call must throw.
  EXPECT_THROW(QSort_NReal_Creciente_ConIndice(a, corto), std::runtime_error);
}

TEST(Ordenar, ArreglosGrandesOrdenadosNoAgotanLaPila) {
  // Ascending, descending and constant inputs of 300000 elements.
  TDAofNReal a(300000);
  // One element in three is 5 and the others grow with k, so long runs of order mix with many
  // repeats. A quicksort that recursed once per element on such input could need up to 300000
  // frames.
  for (size_t k = 0; k < a.size(); ++k) a[k] = static_cast<NReal>(k % 3 == 0 ? 5 : k);
  TDAofNReal ref = a;
  std::sort(ref.begin(), ref.end());
  QSort_NReal_Creciente(a);
  EXPECT_EQ(a, ref);
  // The array is ascending by now, so this sort gets its input in exactly the reverse order.
  QSort_NReal_Decreciente(a);
  EXPECT_TRUE(std::is_sorted(a.rbegin(), a.rend()));
  TDAofNInt b(300000, 4);
  QSort_Int_Creciente(b);
  EXPECT_EQ(b.front(), 4);
}

// A blank is coded as '+', so a real '+' has to become %2B. Letters beyond ASCII are coded byte by
// byte, and decoding takes hex digits in either case.
TEST(URL, CodificarYDecodificar) {
  EXPECT_EQ(URLEncodeStr("a b&c"), "a+b%26c");
  EXPECT_EQ(URLEncodeStr("!$'()*-.@_Zz09"), "!$'()*-.@_Zz09");
  EXPECT_EQ(URLEncodeStr("ñ/=%+"), "%C3%B1%2F%3D%25%2B");
  EXPECT_EQ(URLDecodeStr("a+b%26c"), "a b&c");
  // A doubled percent decodes to one, while a percent followed by two characters that are not hex,
  // as in "%zz", becomes a blank.
  EXPECT_EQ(URLDecodeStr("100%%"), "100%");
  EXPECT_EQ(URLDecodeStr("x%zzy"), "x y");
  EXPECT_EQ(URLDecodeStr("%c3%B1"), "ñ");
  EXPECT_EQ(URLDecodeStr("fin%4"), "fin%4");  // too short for a byte: kept
  // All 256 byte values, zero included, must survive the round trip.
  std::string todos;
  for (int c = 0; c < 256; ++c) todos.push_back(static_cast<char>(c));
  EXPECT_EQ(URLDecodeStr(URLEncodeStr(todos)), todos);
}

TEST(ProcesadoresTest, CuentaLosProcesadoresEnLineaDelSistema) {
  // The standard library asks the system the same question by another path.
  const unsigned segun = std::thread::hardware_concurrency();
  const int32_t n = getNumeroDeProcesadores();
  EXPECT_GE(n, 1);
  // The standard library may answer 0 when it cannot tell, and then there is nothing to compare
  // with.
  if (segun > 0) {
    EXPECT_EQ(n, static_cast<int32_t>(segun));
  }
}
