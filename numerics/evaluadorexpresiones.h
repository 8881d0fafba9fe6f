// The statement language of numeric, integer and boolean texts: statements
// separated by ";", each tokenised, compiled into a tree of nodes by four
// precedence passes and evaluated; the value of a text is that of its last
// statement. Variables live in the evaluator and keep their values from one
// text to the next. Other modules add functions bound to their own methods.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "numerics/xmatdefs.h"

namespace zelbar {

enum class TTipoToken : uint8_t {
  Ninguno,
  Operador,
  Funcion,
  Apertura,
  Cierre,
  Array,
  ArrayCierre,
  Var,
  Const_S,
  Const_F,
  Const_I,
  Const_B,
  Const_D
};

// The kind's name; std::runtime_error "Tipo Token desconocido: <n>" outside 0..12.
std::string nombreTipoToken(int tipo);
inline std::string nombreTipoToken(TTipoToken t) { return nombreTipoToken(static_cast<int>(t)); }

struct TNodoToken {
  TTipoToken tipo = TTipoToken::Ninguno;
  std::string texto;
};
using TTokensLst = std::vector<TNodoToken>;

// Splits one statement into tokens; raises on an unclosed double quote.
TTokensLst tokenizar(const std::string& sentencia);

// A node of a compiled tree. `tipo` is the value type: 'B' boolean, 'D' date,
// 'F' real, 'I' integer, 'S' string (or 'X' for an assignment before it runs);
// only the value field of that type is meaningful.
class TExpresion {
 public:
  char tipo = ' ';
  uint8_t valB = 0;
  double valF = 0.0;  // also the day number of a date
  int32_t valI = 0;
  std::string valS;

  virtual ~TExpresion() = default;
  virtual void evaluar() {}
  virtual std::string textoExpresion() const = 0;

  // Conversions of the value; a string that does not read as the number
  // raises EConvertError, as does a real with no 32-bit integer rounding.
  NReal valorNReal() const;
  int32_t valorNInt() const;
  bool valorBoolean() const;

  // Writers that keep the type and the value in agreement.
  void setValorNReal(double x) {
    tipo = 'F';
    valF = x;
  }
  void setValorNInt(int32_t n) {
    tipo = 'I';
    valI = n;
  }
  void setValorBoolean(bool b) {
    tipo = 'B';
    valB = b ? 1 : 0;
  }
  void setValorStr(std::string s) {
    tipo = 'S';
    valS = std::move(s);
  }
  void copiarValor(const TExpresion& o);
};

// A node held by a tree: owned (operations, constants) or referred to (a
// variable of the evaluator, which the tree never releases).
class TRefExpresion {
 public:
  TRefExpresion() = default;
  explicit TRefExpresion(std::unique_ptr<TExpresion> propio) : propio_(std::move(propio)) {}
  static TRefExpresion referencia(TExpresion* e) {
    TRefExpresion r;
    r.ref_ = e;
    return r;
  }
  TExpresion* get() const { return propio_ ? propio_.get() : ref_; }
  TExpresion* operator->() const { return get(); }
  TExpresion& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  std::unique_ptr<TExpresion> propio_;
  TExpresion* ref_ = nullptr;
};

class TExprLst : public TExpresion {
 public:
  std::vector<TRefExpresion> items;
  void evaluar() override;
  std::string textoExpresion() const override;
  // The k-th item (0-based); std::out_of_range when the list is shorter.
  TExpresion& item(size_t k) const;
};

class TExprInt : public TExpresion {};
class TExprNum : public TExpresion {};
class TExprStr : public TExpresion {};

class TConst_I : public TExprInt {
 public:
  explicit TConst_I(int32_t v) { setValorNInt(v); }
  std::string textoExpresion() const override;
};
class TConst_F : public TExprNum {
 public:
  explicit TConst_F(double v) { setValorNReal(v); }
  std::string textoExpresion() const override;
};
class TConst_B : public TExpresion {
 public:
  explicit TConst_B(bool v) { setValorBoolean(v); }
  std::string textoExpresion() const override;
};
class TConst_D : public TExpresion {
 public:
  explicit TConst_D(double dia) {
    tipo = 'D';
    valF = dia;
  }
  std::string textoExpresion() const override;
};
class TConst_S : public TExprStr {
 public:
  explicit TConst_S(std::string v) { setValorStr(std::move(v)); }
  std::string textoExpresion() const override;
};

class TVar : public TExpresion {
 public:
  std::string nombre;
  explicit TVar(std::string n) : nombre(std::move(n)) { setValorNReal(0.0); }
  std::string textoExpresion() const override { return nombre; }
};

class TOperProcDef;

class TOperProc : public TExpresion {
 public:
  const TOperProcDef* definicion;  // catalogue entry, not owned
  std::unique_ptr<TExprLst> argumentos;
  int32_t profundidad = 1;  // operations on the longest path down from here
  // Raises when the tree would grow deeper than evaluation can safely recurse.
  TOperProc(const TOperProcDef* def, std::unique_ptr<TExprLst> args);
  void evaluar() override;
  std::string textoExpresion() const override;
};

// A catalogue entry: an operator or a function.
class TOperProcDef {
 public:
  std::string nombre;
  std::string tipoResultado;
  std::string tiposParametros;  // recorded, never checked
  TOperProcDef(std::string nombre, std::string tipoResultado, std::string tiposParametros)
      : nombre(std::move(nombre)),
        tipoResultado(std::move(tipoResultado)),
        tiposParametros(std::move(tiposParametros)) {}
  virtual ~TOperProcDef() = default;
  virtual void evaluar(TOperProc& /*nodo*/, const TExprLst& /*argumentos*/) const {}
};

// A function of one real bound to a method of some object.
class TFunc_F_F_OfObject : public TOperProcDef {
 public:
  std::function<double(double)> metodo;
  TFunc_F_F_OfObject(std::string nombre, std::function<double(double)> metodo)
      : TOperProcDef(std::move(nombre), "F", "F"), metodo(std::move(metodo)) {}
  void evaluar(TOperProc& nodo, const TExprLst& argumentos) const override;
};

// A function of two reals bound to a method of some object.
class TFunc_F_FF_OfObject : public TOperProcDef {
 public:
  std::function<double(double, double)> metodo;
  TFunc_F_FF_OfObject(std::string nombre, std::function<double(double, double)> metodo)
      : TOperProcDef(std::move(nombre), "F", "FF"), metodo(std::move(metodo)) {}
  void evaluar(TOperProc& nodo, const TExprLst& argumentos) const override;
};

using TListaOperProcDef = std::vector<std::unique_ptr<TOperProcDef>>;

class TEvaluadorExpresionesSimples {
 public:
  TListaOperProcDef operadores;
  TListaOperProcDef funcionesBasicas;
  TListaOperProcDef funcionesDeUsuario;
  std::vector<std::unique_ptr<TVar>> variables;

  explicit TEvaluadorExpresionesSimples(bool registrarBasicos = true);
  virtual ~TEvaluadorExpresionesSimples() = default;
  TEvaluadorExpresionesSimples(const TEvaluadorExpresionesSimples&) = delete;
  TEvaluadorExpresionesSimples& operator=(const TEvaluadorExpresionesSimples&) = delete;

  void registrarOperadoresBasicos();
  void registrarFuncionesBasicas();

  // Value of the text's last statement. Without any statement the output is
  // -11111111 (false for the boolean form) and the result false. Compile and
  // evaluation failures raise.
  bool evaluar_NReal(double& x, const std::string& texto);
  bool evaluar_NInt(int32_t& n, const std::string& texto);
  bool evaluar_Boolean(bool& b, const std::string& texto);
  double valorUltimaSentencia(const std::string& texto);

  // Every statement compiled, in order, nothing evaluated; evaluating the list
  // runs them in order, as often as wanted.
  std::unique_ptr<TExprLst> compilarSentencias(const std::string& texto);
  // Compiles and evaluates the statements one by one; the last one's tree, or
  // an empty reference when the text holds no statement.
  TRefExpresion evaluarSentencias(const std::string& texto);
  // Tree of one statement's tokens; empty for an empty list.
  TRefExpresion compilarExpresion(const TTokensLst& tokens);

  TVar* buscarVariable(const std::string& nombre) const;
  const TOperProcDef* buscarOperador(const std::string& nombre) const;
  const TOperProcDef* buscarFuncion(const std::string& nombre) const;
  std::unique_ptr<TOperProc> crearOperacion(const std::string& nombre, TRefExpresion izquierdo,
                                            TRefExpresion derecho) const;
  std::unique_ptr<TOperProc> crearLlamadaFuncion(const std::string& nombre, std::unique_ptr<TExprLst> argumentos) const;

  void agregarFuncionDeUsuario(std::unique_ptr<TOperProcDef> f) { funcionesDeUsuario.push_back(std::move(f)); }

 private:
  // Tokens [desde, hasta) of one statement or group.
  TRefExpresion compilarTramo(const TTokensLst& tokens, size_t desde, size_t hasta);
  TRefExpresion getNextExpresion(const TTokensLst& tokens, size_t& k, size_t desde, size_t hasta);
  TRefExpresion compilarLlamada(const TTokensLst& tokens, size_t& k, size_t hasta);
  // One precedence pass: joins the operands around every operator it handles.
  void combinar(std::vector<TRefExpresion>& operandos, std::vector<std::string>& operadoresTxt,
                bool (*maneja)(const std::string&)) const;
  int anidamiento_ = 0;
};

// Trims every line, cuts it before "//" and joins the lines, each followed by
// one blank.
std::string quitarComentariosYUnirLineas(const std::string& texto);

// power(a, b) of the language: exact repeated products for whole exponents,
// so a negative base works with them.
double potenciaEvaluador(double a, double b);

}  // namespace zelbar
