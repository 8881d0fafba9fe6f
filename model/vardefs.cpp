/*
 * Lets the variables of an object be found by name, read in several types, written as
 * tab-separated cells with headings, and set from text. The PublicarVariable functions build a
 * descriptor through definir and append it to the object's varDefs list, which must exist by then;
 * the Buscar functions search that list. Descriptors hold addresses or getters instead of copies,
 * so they show the current value and must not be used once the variable is gone. A vector gets one
 * descriptor for the whole and one for each element present when it is published.
 */
#include "model/vardefs.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "model/auxiliares.h"
#include "model/cosaconnombre.h"
#include "model/textosdearrays.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

const std::string kTab = "\t";

// Nearest integer, halves to even; a value with no int32 image is a
// conversion error rather than undefined behaviour.
int32_t nint(NReal x) {
  // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  const NReal r = std::nearbyint(x);
  // The test is written as a negated range so that NaN, which fails both comparisons, is rejected
  // too. It looks at the rounded value: 2147483647.4 rounds down and passes, 2147483647.5 rounds
  // up to 2147483648 and throws.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw EConvertError(FloatToStr(x) + " no es un entero válido");
  return static_cast<int32_t>(r);
}

// Joins n copies of the cell with tabs between them and none at the end; zero or a negative n
// gives an empty string.
std::string repetir(const std::string& celda, int32_t n) {
  std::string r;
  for (int32_t k = 0; k < n; ++k) {
    if (k > 0) r += kTab;
    r += celda;
  }
  return r;
}

std::string numerados(int32_t n) {
  std::string r;
  for (int32_t k = 1; k <= n; ++k) {
    if (k > 1) r += kTab;
    r += IntToStr(k);
  }
  return r;
}

// Blanks are refused separately, whatever TryStrToInt makes of them, because the names built by
// nombreElemento have none around the number. A number that does not fit int32_t is refused as
// well.
bool esEntero(std::string_view s) {
  int32_t k;
  return !s.empty() && TryStrToInt(s, k) && s.find_first_of(" \t") == std::string_view::npos;
}

std::string formatoCientificoVarDef(NReal x, int32_t precision, int32_t decimales) {
  return FloatToStrF(x, TFloatFormat::ffExponent, precision, decimales);
}

}  // namespace

// ---------------------------------------------------------------------------

TVarDef::TVarDef(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_)
    : propietario(propietario_), nombre(std::move(nombre_)), unidades(std::move(unidades_)) {}

void TVarDef::escribirValor(TFilaTexto& fila) const { fila.agregar(valorStr()); }

// Goes through the row overload, so the text is assembled in memory first and reaches the stream
// only if the whole value could be converted.
void TVarDef::escribirValor(std::ostream& f) const {
  TFilaTexto fila;
  escribirValor(fila);
  fila.escribirEn(f);
}

std::string TVarDef::nombrePropietario() const { return propietario ? propietario->nombre : std::string(); }

// Must not return: the valor() methods and arregloPresente index or dereference right after
// calling it. A null owner is fine here, as nombrePropietario then gives an empty string.
void TVarDef::faltaValor() const {
  throw std::runtime_error("TVarDef: la variable " + nombre + " de " + nombrePropietario() +
                           " no tiene valor: su elemento u objeto no existe");
}

std::string TVarDef::encabezadoPropietario() const { return nombrePropietario(); }
std::string TVarDef::encabezadoUnidades() const { return unidades; }
std::string TVarDef::encabezadoNombre() const { return nombre; }
std::string TVarDef::encabezadoPoste() const { return IntToStr(poste); }

void TVarDef::encabezados(std::string& propietario_, std::string& unidades_, std::string& nombre_,
                          std::string& poste_) const {
  propietario_ = encabezadoPropietario();
  unidades_ = encabezadoUnidades();
  nombre_ = encabezadoNombre();
  poste_ = encabezadoPoste();
}

// Undoes TVarDef_V::nombreElemento: "Q[3]" and "Q_P3" both give "Q". An empty result means that
// the text is not an element name, but "[3]" gives one too, since its base is empty.
std::string TVarDef::nombreDelVector(std::string_view s) {
  const size_t L = s.size();
  if (L < 2) return {};
  // Both searches start at the next-to-last character.
  if (s.back() == ']') {
    // For "Q[3]", L is 4 and the search from position 2 finds b = 1, so the index text is the 4 -
    // 2 - 1 = 1 character "3". "Q[]" leaves zero characters, which esEntero refuses.
    const size_t b = s.rfind('[', L - 2);
    if (b == std::string_view::npos || !esEntero(s.substr(b + 1, L - 2 - b))) return {};
    return std::string(s.substr(0, b));
  }
  // Taking the last underscore keeps earlier ones in the base: "a_P2_P3" gives "a_P2". As b is at
  // most L - 2, s[b + 1] exists; the test on b + 2 then refuses a text that ends in "_P" with no
  // number.
  const size_t b = s.rfind('_', L - 2);
  if (b == std::string_view::npos || s[b + 1] != 'P' || b + 2 >= L || !esEntero(s.substr(b + 2))) return {};
  return std::string(s.substr(0, b));
}

// ---------------------------------------------------------------------------
// Reals

TVarDef_NR::TVarDef_NR(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, int32_t precision_,
                       int32_t decimales_)
    : TVarDef(propietario_, std::move(nombre_), std::move(unidades_)), precision(precision_), decimales(decimales_) {}

// Keeps the address of valor_, which therefore has to outlive the descriptor. The constructor
// above, without a reference, also serves TVarDef_PNR, which finds its value by index.
TVarDef_NR::TVarDef_NR(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, int32_t precision_,
                       int32_t decimales_, NReal& valor_)
    : TVarDef_NR(propietario_, std::move(nombre_), std::move(unidades_), precision_, decimales_) {
  pValor = &valor_;
}

std::string TVarDef_NR::valorStr() const { return formatoCientificoVarDef(valor(), precision, decimales); }
std::string TVarDef_NR::valorStrArchi() const { return valorStr(); }
void TVarDef_NR::escribirValor(TFilaTexto& fila) const {
  // Writes the digits straight into the row with no temporary string: reservar supplies room for
  // the longest exponent text, and avanzar then takes the length really written.
  fila.avanzar(FloatToStrExponenteEn(fila.reservar(kLargoMaxExponente), valor(), precision, decimales));
}
NReal TVarDef_NR::AsNR() const { return valor(); }
int32_t TVarDef_NR::AsNI() const { return nint(valor()); }
TDAofNReal TVarDef_NR::AsVNR() const { return {valor()}; }
TDAofNInt TVarDef_NR::AsVNI() const { return {nint(valor())}; }
// Anything that differs from zero is true, NaN included.
bool TVarDef_NR::AsB() const { return valor() != 0.0; }
TDAOfBoolean TVarDef_NR::AsVB() const { return {static_cast<uint8_t>(AsB())}; }
TFecha TVarDef_NR::AsFecha() const { return TFecha(valor()); }
// The text may be an arithmetic expression. The right side is evaluated before the assignment, so
// a text that throws leaves the old value in place.
void TVarDef_NR::setValorStr(const std::string& texto) { valor() = StrToNRealConEvaluador(texto); }

TVarDef_PNR::TVarDef_PNR(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, int32_t precision_,
                         int32_t decimales_, TDAofNReal& arreglo_, int32_t indice_)
    : TVarDef_NR(propietario_, std::move(nombre_), std::move(unidades_), precision_, decimales_),
      arreglo(&arreglo_),
      indice(indice_) {}

// The descriptor keeps the array and an index, not the element's address, because a resize may
// move the elements. The index is checked at each access against the current size: index 4 in an
// array that has shrunk to 3 elements throws instead of reading past the end.
NReal& TVarDef_PNR::valor() const {
  if (indice < 0 || static_cast<size_t>(indice) >= arreglo->size()) faltaValor();
  return (*arreglo)[static_cast<size_t>(indice)];
}

// ---------------------------------------------------------------------------
// Integers

TVarDef_NI::TVarDef_NI(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_)
    : TVarDef(propietario_, std::move(nombre_), std::move(unidades_)) {}

TVarDef_NI::TVarDef_NI(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, int32_t& valor_)
    : TVarDef_NI(propietario_, std::move(nombre_), std::move(unidades_)) {
  pValor = &valor_;
}

std::string TVarDef_NI::valorStr() const { return IntToStr(valor()); }
std::string TVarDef_NI::valorStrArchi() const { return valorStr(); }
void TVarDef_NI::escribirValor(TFilaTexto& fila) const { fila.agregarEntero(valor()); }
NReal TVarDef_NI::AsNR() const { return valor(); }
int32_t TVarDef_NI::AsNI() const { return valor(); }
TDAofNReal TVarDef_NI::AsVNR() const { return {static_cast<NReal>(valor())}; }
TDAofNInt TVarDef_NI::AsVNI() const { return {valor()}; }
bool TVarDef_NI::AsB() const { return valor() != 0; }
TDAOfBoolean TVarDef_NI::AsVB() const { return {static_cast<uint8_t>(AsB())}; }
TFecha TVarDef_NI::AsFecha() const { return TFecha(valor()); }
// Unlike the real version, this takes a plain integer through StrToInt and does not use the
// expression evaluator.
void TVarDef_NI::setValorStr(const std::string& texto) { valor() = StrToInt(texto); }

TVarDef_PNI::TVarDef_PNI(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_,
                         TGetterDAOfNInt getter, int32_t indice_)
    : TVarDef_NI(propietario_, std::move(nombre_), std::move(unidades_)), getter_(std::move(getter)), indice(indice_) {}

// Asks the getter at each access, since the array may be missing or replaced between calls. The
// null test has to come before a->size(), and the sign test before the cast, which would turn -1
// into a huge number.
int32_t& TVarDef_PNI::valor() const {
  TDAofNInt* a = getter_();
  if (!a || indice < 0 || static_cast<size_t>(indice) >= a->size()) faltaValor();
  return (*a)[static_cast<size_t>(indice)];
}

// ---------------------------------------------------------------------------
// Booleans

TVarDef_B::TVarDef_B(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, bool& valor_)
    : TVarDef(propietario_, std::move(nombre_), std::move(unidades_)), pValor(&valor_) {}

std::string TVarDef_B::valorStr() const { return *pValor ? "True" : "False"; }
std::string TVarDef_B::valorStrArchi() const { return valorStr(); }
NReal TVarDef_B::AsNR() const { return *pValor ? 1.0 : 0.0; }
int32_t TVarDef_B::AsNI() const { return *pValor ? 1 : 0; }
TDAofNReal TVarDef_B::AsVNR() const { return {AsNR()}; }
TDAofNInt TVarDef_B::AsVNI() const { return {AsNI()}; }
bool TVarDef_B::AsB() const { return *pValor; }
TDAOfBoolean TVarDef_B::AsVB() const { return {static_cast<uint8_t>(*pValor)}; }
TFecha TVarDef_B::AsFecha() const { throw EConvertError("Boolean to fecha indefinido"); }
void TVarDef_B::setValorStr(const std::string& texto) { *pValor = TextToBool(texto); }

// ---------------------------------------------------------------------------
// Dates

TVarDef_Fecha::TVarDef_Fecha(TCosaConNombre* propietario_, std::string nombre_, TFecha& valor_)
    : TVarDef(propietario_, std::move(nombre_), ""), pFecha(&valor_) {}

// Keeps the address of the owning pointer, not of the date, so the date may be missing now and be
// created or replaced later. pFecha has to stay null in this form, because dt() and setValorStr
// test it first.
TVarDef_Fecha::TVarDef_Fecha(TCosaConNombre* propietario_, std::string nombre_, std::unique_ptr<TFecha>& valor_)
    : TVarDef(propietario_, std::move(nombre_), ""), ppFecha(&valor_) {}

// A missing date reads as 0.0 instead of throwing, unlike a missing array element; the text and
// number conversions below all take that value.
double TVarDef_Fecha::dt() const {
  if (pFecha) return pFecha->dt;
  return *ppFecha ? (*ppFecha)->dt : 0.0;
}

std::string TVarDef_Fecha::valorStr() const { return TFecha(dt()).AsStrYMD(); }
std::string TVarDef_Fecha::valorStrArchi() const { return valorStr(); }
NReal TVarDef_Fecha::AsNR() const { return dt(); }
// Rounds to the nearest integer and does not cut the fraction off: 100.7 gives 101.
int32_t TVarDef_Fecha::AsNI() const { return nint(dt()); }
TDAofNReal TVarDef_Fecha::AsVNR() const { return {dt()}; }
TDAofNInt TVarDef_Fecha::AsVNI() const { return {nint(dt())}; }
bool TVarDef_Fecha::AsB() const { throw EConvertError("Fecha to boolean indefinido"); }
TDAOfBoolean TVarDef_Fecha::AsVB() const { throw EConvertError("Fecha to vector boolean indefinido"); }
TFecha TVarDef_Fecha::AsFecha() const { return TFecha(dt()); }

// An existing date is changed in place, so pointers to it stay valid. Only when the owning pointer
// is empty is a new TFecha made from the text, and it then belongs to the published variable, not
// to this descriptor.
void TVarDef_Fecha::setValorStr(const std::string& texto) {
  if (pFecha) {
    pFecha->asignarStr(texto);
  } else if (*ppFecha) {
    (*ppFecha)->asignarStr(texto);
  } else {
    *ppFecha = std::make_unique<TFecha>(TFecha::CreateDesdeString(texto));
  }
}

// ---------------------------------------------------------------------------
// Vectors

std::string TVarDef_V::nombreElemento(const std::string& base, int32_t k, bool porPoste_) {
  // k counts from 1. nombreDelVector parses both forms, so a change here needs the same change
  // there.
  return porPoste_ ? base + "_P" + IntToStr(k) : base + "[" + IntToStr(k) + "]";
}

// Indices count from 0 while element names count from 1, so the element named "Q[3]" has index 2.
// For n elements the valid range is 0 to n - 1, and an empty vector refuses each index.
void TVarDef_V::verificarIndice(int32_t i) const {
  if (i < 0 || i >= nElementos())
    throw std::out_of_range("TVarDef_V: índice " + IntToStr(i) + " fuera de rango en " + nombre + " de " +
                            nombrePropietario());
}

// Headings repeat the owner once for each element, so that they have as many cells as the row of
// values.
std::string TVarDef_V::encabezadoPropietario() const { return repetir(nombrePropietario(), nElementos()); }
std::string TVarDef_V::encabezadoUnidades() const { return repetir(unidades, nElementos()); }

std::string TVarDef_V::encabezadoNombre() const {
  std::string r;
  const int32_t n = nElementos();
  for (int32_t k = 1; k <= n; ++k) {
    if (k > 1) r += kTab;
    r += nombreElemento(nombre, k, porPoste);
  }
  return r;
}

std::string TVarDef_V::encabezadoPoste() const {
  // Without porPoste each column gets "0"; with it three elements give 1, 2 and 3, the same
  // numbers that the element descriptors receive through setPoste.
  return porPoste ? numerados(nElementos()) : repetir("0", nElementos());
}

void TVarDef_V::encabezados(std::string& propietario_, std::string& unidades_, std::string& nombre_,
                            std::string& poste_) const {
  propietario_ = encabezadoPropietario();
  unidades_ = encabezadoUnidades();
  nombre_ = encabezadoNombre();
  // Numbers the columns whatever porPoste says, whereas encabezadoPoste on its own gives zeros
  // when it is false.
  poste_ = numerados(nElementos());
}

TVarDef_VNR::TVarDef_VNR(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, int32_t precision_,
                         int32_t decimales_, TDAofNReal& arreglo_, bool porPoste_)
    : TVarDef_V(propietario_, std::move(nombre_), std::move(unidades_), porPoste_),
      precision(precision_),
      decimales(decimales_),
      arreglo(&arreglo_) {}

int32_t TVarDef_VNR::nElementos() const { return static_cast<int32_t>(arreglo->size()); }

std::string TVarDef_VNR::valorStr() const {
  std::string r;
  for (size_t k = 0; k < arreglo->size(); ++k) {
    if (k > 0) r += kTab;
    r += formatoCientificoVarDef((*arreglo)[k], precision, decimales);
  }
  return r;
}

// Produces cells in the same order and with the same tabs as valorStr, but formats each number
// directly in the row, which avoids one temporary string for each element.
void TVarDef_VNR::escribirValor(TFilaTexto& fila) const {
  for (size_t k = 0; k < arreglo->size(); ++k) {
    if (k > 0) fila.agregar(kTab);
    fila.avanzar(FloatToStrExponenteEn(fila.reservar(kLargoMaxExponente), (*arreglo)[k], precision, decimales));
  }
}

// Gives the bracketed form with count and commas that setValorStr accepts, not the tabbed cells of
// valorStr. Only precision significant digits are written, so reading the text back may not
// restore the exact value.
std::string TVarDef_VNR::valorStrArchi() const {
  return DAOfNRealToStrConFormato(*arreglo, precision, decimales, ", ", ";");
}

NReal TVarDef_VNR::AsNR() const { throw EConvertError("VNR to NR indefinido"); }
int32_t TVarDef_VNR::AsNI() const { throw EConvertError("VNR to NI indefinido"); }
TDAofNReal TVarDef_VNR::AsVNR() const { return *arreglo; }

TDAofNInt TVarDef_VNR::AsVNI() const {
  TDAofNInt r(arreglo->size());
  // One element that nint cannot represent makes the whole conversion throw; no partial result is
  // returned.
  for (size_t k = 0; k < r.size(); ++k) r[k] = nint((*arreglo)[k]);
  return r;
}

bool TVarDef_VNR::AsB() const { throw EConvertError("VNR to B indefinido"); }

TDAOfBoolean TVarDef_VNR::AsVB() const {
  TDAOfBoolean r(arreglo->size());
  for (size_t k = 0; k < r.size(); ++k) r[k] = (*arreglo)[k] != 0.0;
  return r;
}

TFecha TVarDef_VNR::AsFecha() const { throw EConvertError("VNR to Fecha indefinido"); }

// The new array may have another length. No element descriptors are added or removed here; those
// left beyond the new end throw when their value is asked for.
void TVarDef_VNR::setValorStr(const std::string& texto) {
  // A text that fails half-way must not leave a half-replaced array.
  TDAofNReal nuevo;
  StrToDAOfNReal(nuevo, texto);
  *arreglo = std::move(nuevo);
}

// Uses 10 and 10 in place of the descriptor's own precision and decimales, so the text can differ
// from the same cell in valorStr.
std::string TVarDef_VNR::elementoStr(int32_t i) const { return formatoCientificoVarDef(elementoAsNR(i), 10, 10); }

NReal TVarDef_VNR::elementoAsNR(int32_t i) const {
  verificarIndice(i);
  return (*arreglo)[static_cast<size_t>(i)];
}

int32_t TVarDef_VNR::elementoAsNI(int32_t i) const { return nint(elementoAsNR(i)); }
TDAofNInt TVarDef_VNR::elementoAsVNI(int32_t i) const { return {elementoAsNI(i)}; }
TFecha TVarDef_VNR::elementoAsFecha(int32_t) const { throw EConvertError("VNR to Fecha indefinido"); }

// Wraps the fixed address in a getter that never gives null, so that the other methods need a
// single path for both kinds of array. The lambda holds a plain pointer, and arreglo_ has to
// outlive it.
TVarDef_VNI::TVarDef_VNI(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, TDAofNInt& arreglo_,
                         bool porPoste_)
    : TVarDef_VNI(
          propietario_, std::move(nombre_), std::move(unidades_), [p = &arreglo_]() -> TDAofNInt* { return p; },
          porPoste_) {}

TVarDef_VNI::TVarDef_VNI(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_,
                         TGetterDAOfNInt getter, bool porPoste_)
    : TVarDef_V(propietario_, std::move(nombre_), std::move(unidades_), porPoste_), getter_(std::move(getter)) {}

// Turns a missing array into the faltaValor exception. Methods that need the values go through
// here, while nElementos treats the same case as zero elements: the headings come out empty where
// valorStr throws.
TDAofNInt& TVarDef_VNI::arregloPresente() const {
  TDAofNInt* a = arreglo();
  if (!a) faltaValor();
  return *a;
}

int32_t TVarDef_VNI::nElementos() const {
  const TDAofNInt* a = arreglo();
  return a ? static_cast<int32_t>(a->size()) : 0;
}

std::string TVarDef_VNI::valorStr() const { return DAOfNIntToStrTab(arregloPresente()); }
std::string TVarDef_VNI::valorStrArchi() const { return DAOfNIntToStrConFormato(arregloPresente(), ", ", ";"); }
NReal TVarDef_VNI::AsNR() const { throw EConvertError("VNI to NR indefinido"); }
int32_t TVarDef_VNI::AsNI() const { throw EConvertError("VNI to NI indefinido"); }

TDAofNReal TVarDef_VNI::AsVNR() const {
  const TDAofNInt& a = arregloPresente();
  return TDAofNReal(a.begin(), a.end());
}

TDAofNInt TVarDef_VNI::AsVNI() const { return arregloPresente(); }
bool TVarDef_VNI::AsB() const { throw EConvertError("VNI to B indefinido"); }

TDAOfBoolean TVarDef_VNI::AsVB() const {
  const TDAofNInt& a = arregloPresente();
  TDAOfBoolean r(a.size());
  for (size_t k = 0; k < r.size(); ++k) r[k] = a[k] != 0;
  return r;
}

TFecha TVarDef_VNI::AsFecha() const { throw EConvertError("VNI to Fecha indefinido"); }

void TVarDef_VNI::setValorStr(const std::string& texto) {
  // Fetched first, so a missing array is reported before the text is parsed. Parsing then goes
  // into a separate array, because StrToDAOfNInt resizes and partly fills its destination even
  // when it fails.
  TDAofNInt& a = arregloPresente();
  TDAofNInt nuevo;
  StrToDAOfNInt(nuevo, texto);
  // Replaces the contents but keeps the same vector object, so pointers to it, such as those the
  // getters return, remain valid.
  a = std::move(nuevo);
}

std::string TVarDef_VNI::elementoStr(int32_t i) const { return IntToStr(elementoAsNI(i)); }
NReal TVarDef_VNI::elementoAsNR(int32_t i) const { return elementoAsNI(i); }

int32_t TVarDef_VNI::elementoAsNI(int32_t i) const {
  // With a missing array nElementos is 0, so it is this check that throws, as out_of_range, before
  // arregloPresente is reached.
  verificarIndice(i);
  return arregloPresente()[static_cast<size_t>(i)];
}

TDAofNInt TVarDef_VNI::elementoAsVNI(int32_t i) const { return {elementoAsNI(i)}; }
TFecha TVarDef_VNI::elementoAsFecha(int32_t) const { throw EConvertError("VNI to Fecha indefinido"); }

// ---------------------------------------------------------------------------
// Lists and definers

TVarDef* BuscarPorNombre(const TListaVarDefs& lista, std::string_view nombre) {
  // Needs no initial value, as BuscarIndicePorNombre sets it on both outcomes. The pointer
  // returned still belongs to the list.
  int32_t i;
  return BuscarIndicePorNombre(lista, nombre, i) ? lista.getItem(i) : nullptr;
}

// Walks the list from the start with an exact, case-sensitive comparison. If a name was published
// twice, the first one wins; if none matches, i becomes -1.
bool BuscarIndicePorNombre(const TListaVarDefs& lista, std::string_view nombre, int32_t& i) {
  for (int32_t k = 0; k < lista.Count(); ++k) {
    if (lista.getItem(k)->nombre == nombre) {
      i = k;
      return true;
    }
  }
  i = -1;
  return false;
}

// Shares ownership, so the descriptor survives the removal of the list. That does not extend the
// life of the variable it refers to.
std::shared_ptr<TVarDef> BuscarPorNombreCompartido(const TListaVarDefs& lista, std::string_view nombre) {
  int32_t i;
  return BuscarIndicePorNombre(lista, nombre, i) ? lista.items[static_cast<size_t>(i)] : nullptr;
}

// An object whose varDefs does not exist yet gives null, just like an unknown name.
TVarDef* BuscarVarDef(const TCosaConNombre& cosa, std::string_view nombre) {
  return cosa.varDefs ? BuscarPorNombre(*cosa.varDefs, nombre) : nullptr;
}

bool BuscarVarDef(const TCosaConNombre& cosa, std::string_view nombre, TVarDef*& v) {
  v = BuscarVarDef(cosa, nombre);
  return v != nullptr;
}

namespace {

// Creates a descriptor owned by cosa and appends it to the list. Duplicate names are not refused.
// The pointer returned does not own the descriptor, which lives as long as the list or another
// shared pointer holds it.
template <class V, class... A>
V* definir(TCosaConNombre& cosa, A&&... args) {
  if (!cosa.varDefs) throw std::logic_error(cosa.ClaseNombre() + ": se definen variables antes de PublicarVariables");
  auto v = std::make_shared<V>(&cosa, std::forward<A>(args)...);
  // Taken before the move, which leaves v empty.
  V* r = v.get();
  cosa.varDefs->items.push_back(std::move(v));
  return r;
}

}  // namespace

// valor travels by reference down to the constructor, which stores its address; passing a
// short-lived local would leave the descriptor dangling.
TVarDef_NR* PublicarVariableNR(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades,
                               int32_t precision, int32_t decimales, NReal& valor) {
  return definir<TVarDef_NR>(cosa, nombre, unidades, precision, decimales, valor);
}

TVarDef_NI* PublicarVariableNI(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades,
                               int32_t& valor) {
  return definir<TVarDef_NI>(cosa, nombre, unidades, valor);
}

TVarDef_B* PublicarVariableB(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades,
                             bool& valor) {
  return definir<TVarDef_B>(cosa, nombre, unidades, valor);
}

TVarDef_Fecha* PublicarVariableFecha(TCosaConNombre& cosa, const std::string& nombre, TFecha& valor) {
  return definir<TVarDef_Fecha>(cosa, nombre, valor);
}

TVarDef_Fecha* PublicarVariableFecha(TCosaConNombre& cosa, const std::string& nombre, std::unique_ptr<TFecha>& valor) {
  return definir<TVarDef_Fecha>(cosa, nombre, valor);
}

// For an array Q of 3 elements this adds four descriptors in order: Q, Q[1], Q[2] and Q[3], the
// last three with indices 0 to 2. The number is fixed here, so elements added later are seen
// through Q but get no descriptor of their own.
void PublicarVariableVNR(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades,
                         int32_t precision, int32_t decimales, TDAofNReal& arreglo, bool porPoste) {
  // An empty array publishes nothing at all, so a later search for its name fails even if it has
  // been filled since.
  if (arreglo.empty()) return;
  definir<TVarDef_VNR>(cosa, nombre, unidades, precision, decimales, arreglo, porPoste);
  const auto n = static_cast<int32_t>(arreglo.size());
  for (int32_t k = 1; k <= n; ++k) {
    TVarDef* e = definir<TVarDef_PNR>(cosa, TVarDef_V::nombreElemento(nombre, k, porPoste), unidades, precision,
                                      decimales, arreglo, k - 1);
    if (porPoste) e->setPoste(k);
  }
}

namespace {

// Each element keeps its own copy of the getter and asks it again at every access; n only decides
// how many descriptors are made.
void definirElementosVNI(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades,
                         const TGetterDAOfNInt& getter, int32_t n, bool porPoste) {
  for (int32_t k = 1; k <= n; ++k) {
    TVarDef* e = definir<TVarDef_PNI>(cosa, TVarDef_V::nombreElemento(nombre, k, porPoste), unidades, getter, k - 1);
    if (porPoste) e->setPoste(k);
  }
}

}  // namespace

void PublicarVariableVNI(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades,
                         TDAofNInt& arreglo, bool porPoste) {
  if (arreglo.empty()) return;
  definir<TVarDef_VNI>(cosa, nombre, unidades, arreglo, porPoste);
  definirElementosVNI(
      cosa, nombre, unidades, [p = &arreglo]() -> TDAofNInt* { return p; }, static_cast<int32_t>(arreglo.size()),
      porPoste);
}

// Publishes the vector even when the getter gives null or an empty array, since it may be filled
// later. Element descriptors are made only for what is present now.
void PublicarVariablePVNI(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades,
                          TGetterDAOfNInt getter, bool porPoste) {
  const TDAofNInt* a = getter();
  const int32_t n = a ? static_cast<int32_t>(a->size()) : 0;
  // getter is passed without std::move because the next call still needs it.
  definir<TVarDef_PVNI>(cosa, nombre, unidades, getter, porPoste);
  definirElementosVNI(cosa, nombre, unidades, getter, n, porPoste);
}

}  // namespace zelbar
