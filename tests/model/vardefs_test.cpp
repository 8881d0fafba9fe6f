/*
 * Checks the definitions that give named, typed access to an owner's variables: their texts,
 * header cells, conversions, lookups and lifetime. Most tests build a Duenio, call
 * PublicarVariables to fill its varDefs, then find definitions by name and compare what they show
 * with the fields behind them. Definitions stay tied to the live variables, so the tests change a
 * field, resize an array or swap an object after publishing and expect the next read to follow.
 * Some tests build definitions directly on local variables, with no owner.
 */
#include "model/vardefs.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/auxiliares.h"
#include "model/cosaconnombre.h"

namespace zelbar {
namespace {

// Starts with one cell, so an empty row counts as one empty cell and a leading tab adds an empty
// first cell.
std::vector<std::string> celdas(const std::string& fila) {
  std::vector<std::string> r(1);
  for (char c : fila) {
    if (c == '\t')
      r.emplace_back();
    else
      r.back() += c;
  }
  return r;
}

// An owner with one variable of each kind, defined as a descendant's
// PublicarVariables would.
struct Duenio : TCosaConNombre {
  NReal potencia = 1234.5;
  int32_t unidades = 3;
  bool activo = true;
  TFecha fecha = TFecha::CreateDesdeAnioMesDia(2024, 3, 5);
  TDAofNReal porPoste{1.5, -2.0, 0.00125};
  TDAofNInt cuentas{4, -7};

  Duenio() : TCosaConNombre(0, "G1") {}

  void PublicarVariables() override {
    TCosaConNombre::PublicarVariables();
    PublicarVariableNR(*this, "P", "[MW]", 6, 1, potencia);
    PublicarVariableNI(*this, "n", "-", unidades);
    PublicarVariableB(*this, "on", "-", activo);
    PublicarVariableFecha(*this, "fecha", fecha);
    // The last argument picks how elements are named: true gives Pp_P1 to Pp_P3 with postes 1 to
    // 3, false gives c[1] and c[2] with poste 0. Each vector is followed by its elements, which
    // makes eleven definitions from six calls.
    PublicarVariableVNR(*this, "Pp", "[MW]", 6, 2, porPoste, true);
    PublicarVariableVNI(*this, "c", "-", cuentas, false);
  }
};

// What a results row gets: the text written straight to the stream.
std::string escrito(const TVarDef& d) {
  std::ostringstream f;
  d.escribirValor(f);
  return f.str();
}

TEST(VarDefs, ValueTextsOfEveryKind) {
  struct Caso {
    NReal x;
    int32_t precision, decimales;
    const char* texto;
  };
  // Scientific form: precision significant digits (at most 17), at least
  // `decimales` exponent digits (at most 4), the sign always written.
  const Caso casos[] = {
      {1234.5, 6, 1, "1.23450E+3"},
      {-0.00125, 6, 2, "-1.25000E-03"},
      {0.0, 3, 2, "0.00E+00"},
      {9.9996, 4, 1, "1.000E+1"},
      {-1e-10, 2, 1, "-1.0E-10"},
      {1e5, 3, 9, "1.00E+0005"},
      {0.1, 25, 1, "1.0000000000000001E-1"},
  };
  for (const Caso& c : casos) {
    // The definition stays tied to the variable it is given, so each case needs its own v that
    // lives as long as d.
    NReal v = c.x;
    TVarDef_NR d(nullptr, "x", "-", c.precision, c.decimales, v);
    // Rounding can move the exponent: 9.9996 at four digits becomes 10.00, written 1.000E+1. The
    // caps show in the last two cases, where 9 exponent digits become 4 and 25 significant digits
    // become 17.
    EXPECT_EQ(d.valorStr(), c.texto) << c.x << " " << c.precision << " " << c.decimales;
    EXPECT_EQ(d.valorStrArchi(), c.texto);
    EXPECT_EQ(escrito(d), c.texto);
  }
  for (NReal x : {std::numeric_limits<NReal>::quiet_NaN(), std::numeric_limits<NReal>::infinity(),
                  -std::numeric_limits<NReal>::infinity(), -0.0, 5e-324, 1.7976931348623157e308}) {
    TVarDef_NR d(nullptr, "x", "-", 17, 4, x);
    // For these extreme values no text is fixed; the stream and string paths only have to agree.
    EXPECT_EQ(escrito(d), d.valorStr()) << x;
  }

  Duenio g;
  g.PublicarVariables();
  // dt counts days, so 14.5/24 adds 14 hours 30 minutes. The time then appears in the text,
  // whereas a date at midnight is written without one.
  g.fecha.dt += 14.5 / 24;
  const std::pair<const char*, const char*> esperados[] = {
      {"P", "1.23450E+3"},
      {"n", "3"},
      {"on", "True"},
      {"fecha", "2024-03-05 14:30"},
      {"Pp", "1.50000E+00\t-2.00000E+00\t1.25000E-03"},
      {"c", "4\t-7"},
  };
  for (auto [nombre, texto] : esperados) {
    EXPECT_EQ(BuscarVarDef(g, nombre)->valorStr(), texto) << nombre;
    EXPECT_EQ(escrito(*BuscarVarDef(g, nombre)), texto) << nombre;
  }
  g.activo = false;
  EXPECT_EQ(BuscarVarDef(g, "on")->valorStr(), "False");

  // The cast is unchecked and holds only because "Pp" is published as a real vector.
  auto* pp = static_cast<TVarDef_VNR*>(BuscarVarDef(g, "Pp"));
  // Single elements always use ten digits and four exponent digits.
  EXPECT_EQ(pp->elementoStr(2), "1.250000000E-0003");
  // An element defined on its own keeps the vector's precision and decimals.
  EXPECT_EQ(BuscarVarDef(g, "Pp_P1")->valorStr(), "1.50000E+00");
  EXPECT_EQ(BuscarVarDef(g, "Pp_P3")->valorStrArchi(), "1.25000E-03");
  // The archive text of a vector is the bracketed list with its count, not the tab-separated cells
  // of valorStr; for a scalar the two texts match.
  EXPECT_EQ(pp->valorStrArchi(), "[3; 1.5, -2, 0.00125]");
  EXPECT_EQ(BuscarVarDef(g, "c")->valorStrArchi(), "[2; 4, -7]");
}

TEST(VarDefs, VectorElementsAreNamedPerPosteOrByIndex) {
  Duenio g;
  g.PublicarVariables();
  std::vector<std::string> nombres;
  std::vector<int32_t> postes;
  for (int32_t i = 0; i < g.varDefs->Count(); ++i) {
    nombres.push_back(g.varDefs->getItem(i)->nombre);
    postes.push_back(g.varDefs->getItem(i)->poste);
  }
  EXPECT_EQ(nombres,
            (std::vector<std::string>{"P", "n", "on", "fecha", "Pp", "Pp_P1", "Pp_P2", "Pp_P3", "c", "c[1]", "c[2]"}));
  EXPECT_EQ(postes, (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0}));
  EXPECT_EQ(BuscarVarDef(g, "Pp_P3")->AsNR(), 0.00125);
  EXPECT_EQ(BuscarVarDef(g, "c[2]")->AsNI(), -7);
  EXPECT_EQ(BuscarVarDef(g, "Pp_P2")->unidades, "[MW]");

  // Empty arrays define nothing, except the object form's whole vector.
  g.PublicarVariables();
  const int32_t antes = g.varDefs->Count();
  TDAofNReal vacioR;
  TDAofNInt vacioI;
  PublicarVariableVNR(g, "vr", "-", 6, 2, vacioR, true);
  PublicarVariableVNI(g, "vi", "-", vacioI, true);
  EXPECT_EQ(g.varDefs->Count(), antes);
  // The callback captures the pointer variable by reference and returns null here. The whole
  // vector is still defined, but there are no elements to name, so the count grows by one.
  TDAofNInt* objeto = nullptr;
  PublicarVariablePVNI(
      g, "h", "-", [&objeto] { return objeto; }, false);
  ASSERT_EQ(g.varDefs->Count(), antes + 1);
  EXPECT_EQ(g.varDefs->getItem(antes)->nombre, "h");
}

TEST(VarDefs, HeaderAndValueCellsLineUp) {
  Duenio g;
  g.PublicarVariables();
  std::string fila[4], valores;
  for (int32_t i = 0; i < g.varDefs->Count(); ++i) {
    TVarDef* v = g.varDefs->getItem(i);
    // A whole vector already yields one cell per element, so its separately defined elements are
    // skipped to avoid writing them twice. Plain scalars stay, because their names have no vector
    // part.
    if (!dynamic_cast<TVarDef_V*>(v) && v->nombreDelVector() != "") continue;  // elements are not columns
    fila[0] += "\t" + v->encabezadoPropietario();
    fila[1] += "\t" + v->encabezadoUnidades();
    fila[2] += "\t" + v->encabezadoNombre();
    fila[3] += "\t" + v->encabezadoPoste();
    valores += "\t" + v->valorStr();
  }
  EXPECT_EQ(fila[0], "\tG1\tG1\tG1\tG1\tG1\tG1\tG1\tG1\tG1");
  EXPECT_EQ(fila[1], "\t[MW]\t-\t-\t\t[MW]\t[MW]\t[MW]\t-\t-");
  EXPECT_EQ(fila[2], "\tP\tn\ton\tfecha\tPp_P1\tPp_P2\tPp_P3\tc[1]\tc[2]");
  EXPECT_EQ(fila[3], "\t0\t0\t0\t0\t1\t2\t3\t0\t0");
  // Each definition adds a leading tab to the headers and the values alike, so the rows line up
  // only if a vector gives the same number of cells in all of them.
  for (const std::string& f : fila) EXPECT_EQ(celdas(f).size(), celdas(valores).size()) << f;
  EXPECT_EQ(valores, "\t1.23450E+3\t3\tTrue\t2024-03-05\t1.50000E+00\t-2.00000E+00\t1.25000E-03\t4\t-7");

  // encabezados numbers the cells of any vector; encabezadoPoste only by poste.
  std::string o, u, n, p;
  // Here the last row reads 1 and 2 for c, although its elements have poste 0 and encabezadoPoste
  // gives 0 for both.
  BuscarVarDef(g, "c")->encabezados(o, u, n, p);
  EXPECT_EQ(o + "|" + u + "|" + n + "|" + p, "G1\tG1|-\t-|c[1]\tc[2]|1\t2");
  BuscarVarDef(g, "P")->encabezados(o, u, n, p);
  EXPECT_EQ(o + "|" + u + "|" + n + "|" + p, "G1|[MW]|P|0");

  // A vector emptied after its definition keeps one (empty) cell everywhere.
  g.cuentas.clear();
  TVarDef* c = BuscarVarDef(g, "c");
  for (const std::string& t : {c->encabezadoPropietario(), c->encabezadoNombre(), c->encabezadoPoste(), c->valorStr()})
    EXPECT_EQ(t, "");
  EXPECT_EQ(c->valorStrArchi(), "[0; ]");
}

TEST(VarDefs, ElementsFollowTheArrayWhenTheOwnerResizesIt) {
  Duenio g;
  g.PublicarVariables();
  // These pointers are taken before the arrays move. The reads below work only if an element looks
  // up its array at each access instead of keeping the address of its number.
  TVarDef* p2 = BuscarVarDef(g, "Pp_P2");
  TVarDef* c1 = BuscarVarDef(g, "c[1]");
  g.porPoste.resize(4096, 1.0);  // moves the storage
  g.porPoste[1] = 42.0;
  g.cuentas.assign(1000, 9);
  EXPECT_EQ(p2->AsNR(), 42.0);
  EXPECT_EQ(c1->AsNI(), 9);
  EXPECT_EQ(celdas(BuscarVarDef(g, "Pp")->valorStr()).size(), 4096u);
  p2->setValorStr("7");
  EXPECT_EQ(g.porPoste[1], 7.0);

  // Pp_P2 needs a second element. With one left, both reading and writing must throw rather than
  // touch memory past the end.
  g.porPoste.resize(1);
  EXPECT_THROW(p2->AsNR(), std::runtime_error);
  EXPECT_THROW(p2->setValorStr("1"), std::runtime_error);
}

TEST(VarDefs, IntegerArrayOfAMovableObject) {
  struct Histograma {
    TDAofNInt cuentas;
  };
  Duenio g;
  g.PublicarVariables();
  auto temporal = std::make_unique<Histograma>(Histograma{{1, 2, 3}});
  Histograma* objeto = temporal.get();
  // The definitions follow the variable objeto, not the object it points to at this moment, so
  // giving the variable a new value later redirects them all.
  PublicarVariablePVNI(g, "h", "-", objeto, &Histograma::cuentas, true);
  TVarDef* h = BuscarVarDef(g, "h");
  TVarDef* h3 = BuscarVarDef(g, "h_P3");
  ASSERT_NE(h3, nullptr);
  EXPECT_EQ(h3->poste, 3);

  // The temporary object goes away; reading now is an error, not a crash.
  temporal.reset();
  // The reset leaves objeto dangling. It must be set to null before any read, because null is what
  // the definitions can detect.
  objeto = nullptr;
  EXPECT_THROW(h3->AsNI(), std::runtime_error);
  EXPECT_THROW(h->valorStr(), std::runtime_error);
  // Unlike the value, the header does not throw without an object: it is simply empty.
  EXPECT_EQ(h->encabezadoNombre(), "");

  // Against the real object the same definitions read its counts.
  Histograma real{{10, 20, 30, 40}};
  objeto = &real;
  // Called on the whole vector after the pointer changes; the reads of h and of its element h3
  // below then give the new counts.
  h->resolverDireccion();
  EXPECT_EQ(h3->AsNI(), 30);
  EXPECT_EQ(h->valorStr(), "10\t20\t30\t40");
  // The header follows the current length, so it names four cells even though the object had three
  // counts when h was published.
  EXPECT_EQ(h->encabezadoNombre(), "h_P1\th_P2\th_P3\th_P4");
}

TEST(VarDefs, ConversionsAndTheirErrors) {
  NReal x = 2.5;
  TVarDef_NR nr(nullptr, "x", "-", 6, 2, x);
  // Halves round to the even neighbour: 2.5 gives 2 here and 3.5 gives 4 below.
  EXPECT_EQ(nr.AsNI(), 2);
  x = 3.5;
  EXPECT_EQ(nr.AsNI(), 4);
  EXPECT_EQ(nr.AsVNI(), TDAofNInt{4});
  EXPECT_EQ(nr.AsFecha().dt, 3.5);
  x = std::numeric_limits<NReal>::quiet_NaN();
  // NaN differs from zero and so counts as true, but it has no integer value and that conversion
  // throws.
  EXPECT_TRUE(nr.AsB());
  EXPECT_THROW(nr.AsNI(), EConvertError);
  nr.setValorStr("2*3+1");
  EXPECT_EQ(x, 7.0);

  int32_t i = 0;
  TVarDef_NI ni(nullptr, "i", "-", i);
  ni.setValorStr("-12");
  EXPECT_EQ(i, -12);
  EXPECT_THROW(ni.setValorStr("1.5"), EConvertError);
  // The rejected text left the previous value in place.
  EXPECT_EQ(i, -12);

  bool b = true;
  TVarDef_B vb(nullptr, "b", "-", b);
  // An empty text, "False", "f" and "0" give false. Other words are not rejected: even "no" gives
  // true.
  const std::pair<const char*, bool> textos[] = {{"", false},    {"False", false}, {"f", false}, {"0", false},
                                                 {"True", true}, {"no", true},     {"1", true}};
  for (auto [t, esperado] : textos) {
    vb.setValorStr(t);
    EXPECT_EQ(b, esperado) << t;
  }

  TFecha f = TFecha::CreateDesdeAnioMesDia(2024, 1, 1);
  TVarDef_Fecha vf(nullptr, "f", f);
  vf.setValorStr("2025-06-30");
  EXPECT_EQ(f.AsStrYMD(), "2025-06-30");
  EXPECT_EQ(vf.AsFecha().dt, f.dt);
  // A date held by pointer may be absent. It then reads as 0, and setting a text creates the date.
  std::unique_ptr<TFecha> pf;
  TVarDef_Fecha vpf(nullptr, "pf", pf);
  EXPECT_EQ(vpf.AsNR(), 0.0);
  vpf.setValorStr("2025-06-30");
  ASSERT_TRUE(pf);
  EXPECT_EQ(pf->dt, f.dt);

  TDAofNReal a{0.0, 2.5};
  TVarDef_VNR vnr(nullptr, "a", "-", 6, 2, a, false);
  EXPECT_EQ(vnr.AsVB(), (TDAOfBoolean{0, 1}));
  EXPECT_EQ(vnr.AsVNI(), (TDAofNInt{0, 2}));
  // This is the last valid index, not the size, so 2 is already out of range below.
  EXPECT_EQ(vnr.HighElementos(), 1);
  EXPECT_THROW(vnr.elementoAsNR(2), std::out_of_range);
  // The text's count resizes the array from two elements to three, and elements may be
  // expressions: 4/2 is stored as 2.
  vnr.setValorStr("[3; 1, 2, 4/2]");
  EXPECT_EQ(a, (TDAofNReal{1, 2, 2}));
  EXPECT_ANY_THROW(vnr.setValorStr("[3; 1, 2"));
  EXPECT_EQ(a, (TDAofNReal{1, 2, 2}));  // a failed text leaves the array as it was

  TDAofNInt e{1, 0};
  TVarDef_VNI vni(nullptr, "e", "-", e, false);
  EXPECT_EQ(vni.AsVNR(), (TDAofNReal{1, 0}));
  vni.setValorStr("[1| 5]");
  EXPECT_EQ(e, TDAofNInt{5});

  struct Error {
    std::function<void()> llamada;
    const char* mensaje;
  };
  const Error errores[] = {
      {[&] { vnr.AsNR(); }, "VNR to NR indefinido"},
      {[&] { vnr.AsNI(); }, "VNR to NI indefinido"},
      {[&] { vnr.AsB(); }, "VNR to B indefinido"},
      {[&] { vnr.AsFecha(); }, "VNR to Fecha indefinido"},
      {[&] { vni.AsNR(); }, "VNI to NR indefinido"},
      {[&] { vni.AsNI(); }, "VNI to NI indefinido"},
      {[&] { vni.AsFecha(); }, "VNI to Fecha indefinido"},
      {[&] { vf.AsB(); }, "Fecha to boolean indefinido"},
      {[&] { vf.AsVB(); }, "Fecha to vector boolean indefinido"},
      {[&] { vb.AsFecha(); }, "Boolean to fecha indefinido"},
  };
  for (const Error& err : errores) {
    try {
      err.llamada();
      // Reached only when the call throws nothing. An exception of another type is not caught here
      // and fails the test.
      ADD_FAILURE() << "no error: " << err.mensaje;
    } catch (const EConvertError& ex) {
      EXPECT_STREQ(ex.what(), err.mensaje);
    }
  }
}

TEST(VarDefs, BaseNameOfAnElement) {
  // Only a suffix at the very end counts, either digits in brackets or _P with digits, and just
  // the last one is removed: "Q[1][2]" gives "Q[1]". Without a complete suffix the result is
  // empty, which is how a plain scalar is told apart.
  const std::pair<const char*, const char*> casos[] = {
      {"Q[3]", "Q"}, {"Pot_P2", "Pot"}, {"a_b_P12", "a_b"},  {"Pot_P", ""},       {"Q[x]", ""},
      {"x_P1a", ""}, {"", ""},          {"]", ""},           {"Q[]", ""},         {"Q3]", ""},
      {"Pot", ""},   {"Pot_2", ""},     {"Q[1][2]", "Q[1]"}, {"a_P1_P2", "a_P1"},
  };
  for (auto [nombre, base] : casos) EXPECT_EQ(TVarDef::nombreDelVector(nombre), base) << nombre;
}

TEST(VarDefs, LookupsFindTheFirstOfAName) {
  Duenio g;
  EXPECT_EQ(BuscarVarDef(g, "P"), nullptr);  // nothing defined yet
  g.PublicarVariables();
  NReal otra = 0;
  // A repeated name is accepted and added after the first, so the new definition can be reached
  // through this pointer but not by searching for "P".
  TVarDef* segunda = PublicarVariableNR(g, "P", "-", 3, 1, otra);
  TVarDef* v = nullptr;
  ASSERT_TRUE(BuscarVarDef(g, "P", v));
  EXPECT_NE(v, segunda);
  int32_t i;
  EXPECT_TRUE(BuscarIndicePorNombre(*g.varDefs, "n", i));
  EXPECT_EQ(i, 1);
  // Names are case-sensitive: "P" exists but "p" does not. A failed search also sets the index to
  // -1, replacing the 1 found before.
  EXPECT_FALSE(BuscarIndicePorNombre(*g.varDefs, "p", i));
  EXPECT_EQ(i, -1);

  // A shared holder outlives the owner's next PublicarVariables.
  std::shared_ptr<TVarDef> publicada = BuscarPorNombreCompartido(*g.varDefs, "n");
  ASSERT_EQ(publicada.get(), BuscarVarDef(g, "n"));
  g.PublicarVariables();
  // The held definition is still tied to g.unidades, so it can be read as long as g lives.
  EXPECT_EQ(publicada->valorStr(), "3");
}

}  // namespace
}  // namespace zelbar
