// Published variables: a name, units and an owner for a value that lives in a
// field of an actor, a source, the room or the settings, so that result files,
// monitors and templates read values by name without touching the owner.
//
// A variable is linked to its value by type, never by address arithmetic:
// - a scalar field is referenced directly (the owner outlives its variables);
// - an element of an array keeps the array variable and the index, and looks
//   the element up at every read, so an owner that resizes the array after
//   publishing never leaves a dangling address behind;
// - an array that is a field of an object held in a variable (which may be
//   replaced, or empty for a while) is reached through a getter that is asked
//   at every read.
// Reading an element or an object that is not there at the moment raises an
// error naming the variable.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/fechas.h"
#include "model/filatexto.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

class TCosaConNombre;
class TListaVarDefs;

class TVarDef {
 public:
  TCosaConNombre* propietario;  // not owned
  int32_t poste = 0;            // load block counted from 1; 0 when none
  std::string nombre;
  std::string unidades;
  bool usada = false;

  TVarDef(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_);
  virtual ~TVarDef() = default;
  TVarDef(const TVarDef&) = delete;
  TVarDef& operator=(const TVarDef&) = delete;

  virtual std::string encabezadoPropietario() const;
  virtual std::string encabezadoUnidades() const;
  virtual std::string encabezadoNombre() const;
  virtual std::string encabezadoPoste() const;
  virtual void encabezados(std::string& propietario_, std::string& unidades_, std::string& nombre_,
                           std::string& poste_) const;

  virtual std::string valorStr() const = 0;
  // The text of valorStr added to a row; the numeric kinds write it without
  // building a string, so the results rows of every step allocate nothing.
  virtual void escribirValor(TFilaTexto& fila) const;
  // The same text written to f (one row of its own).
  void escribirValor(std::ostream& f) const;
  virtual NReal AsNR() const = 0;
  virtual int32_t AsNI() const = 0;
  virtual TDAofNReal AsVNR() const = 0;
  virtual TDAofNInt AsVNI() const = 0;
  virtual bool AsB() const = 0;
  virtual TDAOfBoolean AsVB() const = 0;
  // A date variable gives a copy of its own date; the numeric kinds a date
  // with their value as day number.
  virtual TFecha AsFecha() const = 0;
  virtual void setValorStr(const std::string& texto) = 0;
  virtual std::string valorStrArchi() const = 0;
  // Values are looked up at every read, so there is no address to fix; kept
  // so that publishers and monitors follow one protocol for every kind.
  virtual void resolverDireccion() {}

  void setPoste(int32_t k) { poste = k; }

  // The base name of an element name base[k] or base_Pk (k an integer);
  // empty text for any other name.
  static std::string nombreDelVector(std::string_view s);
  std::string nombreDelVector() const { return nombreDelVector(nombre); }

 protected:
  std::string nombrePropietario() const;
  [[noreturn]] void faltaValor() const;
};

// The value operations of every concrete kind.
#define ZELBAR_VARDEF_VALOR                            \
  std::string valorStr() const override;               \
  NReal AsNR() const override;                         \
  int32_t AsNI() const override;                       \
  TDAofNReal AsVNR() const override;                   \
  TDAofNInt AsVNI() const override;                    \
  bool AsB() const override;                           \
  TDAOfBoolean AsVB() const override;                  \
  TFecha AsFecha() const override;                     \
  void setValorStr(const std::string& texto) override; \
  std::string valorStrArchi() const override;

// The element operations of the vector kinds.
#define ZELBAR_VARDEF_ELEMENTOS                      \
  std::string elementoStr(int32_t i) const override; \
  NReal elementoAsNR(int32_t i) const override;      \
  int32_t elementoAsNI(int32_t i) const override;    \
  TDAofNInt elementoAsVNI(int32_t i) const override; \
  TFecha elementoAsFecha(int32_t i) const override;  \
  int32_t nElementos() const override;

// Values are written in scientific form with `precision` significant digits
// (at most 17) and at least `decimales` exponent digits (at most 4), the
// exponent sign always written: 1234.5 (6, 1) gives 1.23450E+3.
class TVarDef_NR : public TVarDef {
 public:
  int32_t precision;
  int32_t decimales;

  TVarDef_NR(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, int32_t precision_,
             int32_t decimales_, NReal& valor);

  ZELBAR_VARDEF_VALOR
  using TVarDef::escribirValor;
  void escribirValor(TFilaTexto& fila) const override;

 protected:
  TVarDef_NR(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, int32_t precision_,
             int32_t decimales_);
  virtual NReal& valor() const { return *pValor; }

 private:
  NReal* pValor = nullptr;
};

class TVarDef_NI : public TVarDef {
 public:
  TVarDef_NI(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, int32_t& valor);

  ZELBAR_VARDEF_VALOR
  using TVarDef::escribirValor;
  void escribirValor(TFilaTexto& fila) const override;

 protected:
  TVarDef_NI(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_);
  virtual int32_t& valor() const { return *pValor; }

 private:
  int32_t* pValor = nullptr;
};

class TVarDef_B : public TVarDef {
 public:
  TVarDef_B(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, bool& valor);

  ZELBAR_VARDEF_VALOR

 private:
  bool* pValor;
};

// A date held by value, or in an owned pointer that may be empty (then the
// variable reads as day 0, "no date", and setValorStr stores a new date).
class TVarDef_Fecha : public TVarDef {
 public:
  TVarDef_Fecha(TCosaConNombre* propietario_, std::string nombre_, TFecha& valor);
  TVarDef_Fecha(TCosaConNombre* propietario_, std::string nombre_, std::unique_ptr<TFecha>& valor);

  ZELBAR_VARDEF_VALOR

 private:
  double dt() const;
  TFecha* pFecha = nullptr;
  std::unique_ptr<TFecha>* ppFecha = nullptr;
};

// A whole array: its texts hold one cell per element, joined by TAB.
class TVarDef_V : public TVarDef {
 public:
  bool porPoste;

  TVarDef_V(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, bool porPoste_)
      : TVarDef(propietario_, std::move(nombre_), std::move(unidades_)), porPoste(porPoste_) {}

  std::string encabezadoPropietario() const override;
  std::string encabezadoUnidades() const override;
  std::string encabezadoNombre() const override;
  std::string encabezadoPoste() const override;
  void encabezados(std::string& propietario_, std::string& unidades_, std::string& nombre_,
                   std::string& poste_) const override;

  // i counts from 0.
  virtual std::string elementoStr(int32_t i) const = 0;
  virtual NReal elementoAsNR(int32_t i) const = 0;
  virtual int32_t elementoAsNI(int32_t i) const = 0;
  TDAofNReal elementoAsVNR(int32_t i) const { return {elementoAsNR(i)}; }
  virtual TDAofNInt elementoAsVNI(int32_t i) const = 0;
  bool elementoAsB(int32_t i) const { return elementoAsNR(i) != 0.0; }
  TDAOfBoolean elementoAsVB(int32_t i) const { return {static_cast<uint8_t>(elementoAsB(i))}; }
  virtual TFecha elementoAsFecha(int32_t i) const = 0;
  int32_t HighElementos() const { return nElementos() - 1; }

  // The array's current length.
  virtual int32_t nElementos() const = 0;

  // nombre_Pk by poste, nombre[k] otherwise; k counts from 1.
  static std::string nombreElemento(const std::string& base, int32_t k, bool porPoste_);

 protected:
  void verificarIndice(int32_t i) const;
};

class TVarDef_VNR : public TVarDef_V {
 public:
  int32_t precision;
  int32_t decimales;

  TVarDef_VNR(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, int32_t precision_,
              int32_t decimales_, TDAofNReal& arreglo_, bool porPoste_);

  ZELBAR_VARDEF_VALOR
  using TVarDef::escribirValor;
  void escribirValor(TFilaTexto& fila) const override;

  ZELBAR_VARDEF_ELEMENTOS

 private:
  TDAofNReal* arreglo;
};

using TGetterDAOfNInt = std::function<TDAofNInt*()>;

class TVarDef_VNI : public TVarDef_V {
 public:
  TVarDef_VNI(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, TDAofNInt& arreglo_,
              bool porPoste_);

  ZELBAR_VARDEF_VALOR

  ZELBAR_VARDEF_ELEMENTOS

 protected:
  TVarDef_VNI(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, TGetterDAOfNInt getter,
              bool porPoste_);
  // The array now; null when its object is not there.
  TDAofNInt* arreglo() const { return getter_(); }
  TDAofNInt& arregloPresente() const;

 private:
  TGetterDAOfNInt getter_;
};

// One element of a real array, looked up in the array at every read.
class TVarDef_PNR : public TVarDef_NR {
 public:
  TVarDef_PNR(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, int32_t precision_,
              int32_t decimales_, TDAofNReal& arreglo_, int32_t indice_);

 protected:
  NReal& valor() const override;

 private:
  TDAofNReal* arreglo;
  int32_t indice;
};

// One element of an integer array, found through the getter at every read.
class TVarDef_PNI : public TVarDef_NI {
 public:
  TVarDef_PNI(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, TGetterDAOfNInt getter,
              int32_t indice_);

 protected:
  int32_t& valor() const override;

 private:
  TGetterDAOfNInt getter_;
  int32_t indice;
};

// An integer array that is a field of an object held in a variable; the
// object may be replaced or missing between publishing and reading.
class TVarDef_PVNI : public TVarDef_VNI {
 public:
  TVarDef_PVNI(TCosaConNombre* propietario_, std::string nombre_, std::string unidades_, TGetterDAOfNInt getter,
               bool porPoste_)
      : TVarDef_VNI(propietario_, std::move(nombre_), std::move(unidades_), std::move(getter), porPoste_) {}
};

// Getter of the array field `campo` of the object held in `objeto`.
template <class T>
TGetterDAOfNInt getterCampoDeObjeto(T*& objeto, TDAofNInt T::*campo) {
  return [&objeto, campo]() -> TDAofNInt* { return objeto ? &(objeto->*campo) : nullptr; };
}

// Lookups over a list of variables (TListaVarDefs, model/cosaconnombre.h):
// the first variable with exactly that name, or null / false with i = -1.
TVarDef* BuscarPorNombre(const TListaVarDefs& lista, std::string_view nombre);
bool BuscarIndicePorNombre(const TListaVarDefs& lista, std::string_view nombre, int32_t& i);
// The same, as the holder another list (a participant's published ones) can
// share.
std::shared_ptr<TVarDef> BuscarPorNombreCompartido(const TListaVarDefs& lista, std::string_view nombre);

// The definitions of a named thing. A thing whose varDefs is null has none.
TVarDef* BuscarVarDef(const TCosaConNombre& cosa, std::string_view nombre);
bool BuscarVarDef(const TCosaConNombre& cosa, std::string_view nombre, TVarDef*& v);

// The definers append to the thing's varDefs, which its PublicarVariables
// must have made. The vector forms append the whole vector and then one
// variable per element (nombre_Pk with poste k by poste, nombre[k] with
// poste 0 otherwise); VNR and VNI define nothing for an empty array, PVNI
// always defines the whole vector.
TVarDef_NR* PublicarVariableNR(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades,
                               int32_t precision, int32_t decimales, NReal& valor);
TVarDef_NI* PublicarVariableNI(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades,
                               int32_t& valor);
TVarDef_B* PublicarVariableB(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades, bool& valor);
TVarDef_Fecha* PublicarVariableFecha(TCosaConNombre& cosa, const std::string& nombre, TFecha& valor);
TVarDef_Fecha* PublicarVariableFecha(TCosaConNombre& cosa, const std::string& nombre, std::unique_ptr<TFecha>& valor);
void PublicarVariableVNR(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades,
                         int32_t precision, int32_t decimales, TDAofNReal& arreglo, bool porPoste);
void PublicarVariableVNI(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades,
                         TDAofNInt& arreglo, bool porPoste);
void PublicarVariablePVNI(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades,
                          TGetterDAOfNInt getter, bool porPoste);
// The array field `campo` of the object that `objeto` holds at each read.
template <class T>
void PublicarVariablePVNI(TCosaConNombre& cosa, const std::string& nombre, const std::string& unidades, T*& objeto,
                          TDAofNInt T::*campo, bool porPoste) {
  PublicarVariablePVNI(cosa, nombre, unidades, getterCampoDeObjeto(objeto, campo), porPoste);
}

#undef ZELBAR_VARDEF_VALOR
#undef ZELBAR_VARDEF_ELEMENTOS

}  // namespace zelbar
