// State variables and the grid of state points (the constellation).
//
// A continuous variable is sampled at NPuntos equally spaced points, a
// discrete one takes the values 0 .. NPuntos - 1 (a discrete value is its own
// ordinal everywhere). One point per variable is a star. The star ordinal is
// sum(o_i * pesoOrdinal_i) with the continuous variables first, then the
// discrete ones: the first continuous variable varies fastest. The same
// order rules decomposing an ordinal, the odometer walks and the layout of a
// row of the future-cost table.
//
// The table costoFuturo has nPuntosT rows (time points) of nEstrellas
// doubles: row k, column s is the future cost at time point k in star s. It
// is held by shared_ptr: every grid built on it sees the same values, and a
// row swap (std::swap of two rows) moves no values. Definitions are shared
// too; they do not change once a grid is built on them.
//
// Threads: the interpolation, derivative and delta operations write the
// grid's work arrays, so one grid answers one thread. Threads that read the
// same table each use their own grid (Clonar, or a grid built on the table).
// Writers of the table (optimisation workers) write disjoint star ranges of
// one row; who writes which range, and when readers may look, is the caller's
// rule. Nothing here locks.
//
// Rows, stars, discrete values and discrete moves passed in are checked (an
// error names the operation and the value: one comparison each); ordinals
// are trusted to be in range (0 .. NPuntos - 1), as the walks keep them.
// Queries allocate nothing.
//
// Two-point variables: the border extrapolation of dCF_Interpolado needs
// three points; with two the derivative is the chord of the only cell (both
// dInc and dDec) and borde is -1, and no third point is read.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "numerics/xmatdefs.h"

namespace zelbar {

class TLectorBinario;
class TEscritorBinario;

// What a continuous and a discrete state variable share: the name, the unit,
// the points x (TValor: reals, or the values 0 .. NPuntos - 1), the ordinal
// weight and an optional companion of the same kind. TDef is the concrete
// definition, so the companion, the copies and the blocks read keep its kind.
template <class TValor, class TDef>
class TDefVar {
 public:
  virtual ~TDefVar() = default;
  TDefVar(const TDefVar&) = delete;
  TDefVar& operator=(const TDefVar&) = delete;

  // One definition block (recursing into the companion). campo names the
  // block in error messages; NPuntosEsperados >= 0 is the count the file gave
  // before for the same variable.
  static std::unique_ptr<TDef> CreateDesdeArchivo(TLectorBinario& f, const std::string& campo,
                                                  int32_t NPuntosEsperados = -1, int32_t profundidad = 0);
  void GuardarEnArchivo(TEscritorBinario& f) const;
  // Deep copy, companion included.
  std::unique_ptr<TDef> Clonar() const;

  std::string nombre;
  std::string unidades;
  int32_t NPuntos = 0;
  int32_t pesoOrdinal = 0;  // written by the grid built on the definition
  std::vector<TValor> x;
  std::unique_ptr<TDef> xT;  // companion with the same number of points, owned

 protected:
  TDefVar() = default;
  // Refuses a negative count; x is left for the concrete definition to fill.
  TDefVar(std::string nombre_, std::string unidades_, int32_t NPuntos_);
};

class TDefVarContinua : public TDefVar<NReal, TDefVarContinua> {
 public:
  static constexpr const char* kClase = "TDefVarContinua";
  // dx := (xmax - xmin) / (NPuntos - 1) (0 below 2 points); the points are
  // xmin, then each the previous plus dx.
  TDefVarContinua(std::string nombre_, std::string unidades_, int32_t NPuntos_, NReal xmin, NReal xmax);

  NReal ValorMedio() const { return (x.front() + x.back()) / 2.0; }

  double dx = 0.0;

 private:
  friend class TDefVar<NReal, TDefVarContinua>;
  TDefVarContinua() = default;
};

class TDefVarDiscreta : public TDefVar<int32_t, TDefVarDiscreta> {
 public:
  static constexpr const char* kClase = "TDefVarDiscreta";
  // x[i] := i. Only a file supplies a companion.
  TDefVarDiscreta(std::string nombre_, std::string unidades_, int32_t NPuntos_);

 private:
  friend class TDefVar<int32_t, TDefVarDiscreta>;
  TDefVarDiscreta() = default;
};

extern template class TDefVar<NReal, TDefVarContinua>;
extern template class TDefVar<int32_t, TDefVarDiscreta>;

using TDAOfDefVarContinua = std::vector<std::shared_ptr<TDefVarContinua>>;
using TDAOfDefVarDiscreta = std::vector<std::shared_ptr<TDefVarDiscreta>>;

class TConstelacion {
 public:
  // Builds the grid over the definitions (every one present, continuous ones
  // of at least 2 points, discrete ones of at least 1). Without a table it
  // allocates nPuntosT rows of zeros; a given table must have nPuntosT rows
  // of nEstrellas values ("Error en TConstelacion.Create: me pasaron un costo
  // futuro que no coincide con las dimensiones de la sala."). More than
  // 2147483647 stars, or a table that cannot be allocated, is refused naming
  // the variables and the size.
  TConstelacion(TDAOfDefVarContinua defsContinuas_, TDAOfDefVarDiscreta defsDiscretas_, int32_t nPuntosT_,
                std::shared_ptr<TMatOfNReal> costoFuturo_ = nullptr);
  virtual ~TConstelacion();
  TConstelacion(const TConstelacion&) = delete;
  TConstelacion& operator=(const TConstelacion&) = delete;

  // The grid block: definitions, nPuntosT, rows. The grid owns what it read.
  // When the file also gave the administrator's definitions and nPuntosT,
  // the block must repeat their counts; checked before the rows are
  // allocated.
  static std::unique_ptr<TConstelacion> CreateDesdeArchivo(TLectorBinario& f,
                                                           const TDAOfDefVarContinua* defsCEsperadas = nullptr,
                                                           const TDAOfDefVarDiscreta* defsDEsperadas = nullptr,
                                                           int32_t nPuntosTEsperado = -1);
  void GuardarEnArchivo(TEscritorBinario& f) const;
  // A grid on the same definitions and table, with work arrays of its own.
  std::unique_ptr<TConstelacion> Clonar() const;

  // Every value of every row times factor.
  virtual void Escalar(NReal factor);

  // --- Values of the table (row k 0-based) -------------------------------
  void LimpiarFrame(int32_t k);
  void LimpiarFrameFinal();
  void LimpiarEstrellas(int32_t k, int32_t desde, int32_t hasta);  // both included
  void setCF(int32_t k, int32_t estrella, NReal valor) {
    chequearFilaEstrella(k, estrella, "TConstelacion.setCF");
    (*costoFuturo)[k][estrella] = valor;
  }
  NReal getCF(int32_t k, int32_t estrella) const {
    chequearFilaEstrella(k, estrella, "TConstelacion.getCF");
    return (*costoFuturo)[k][estrella];
  }
  NReal CF_Ordinales(int32_t k, const TDAofNInt& ordC, const TDAofNInt& ordD) const;
  void SetCF_Ordinales(int32_t k, const TDAofNInt& ordC, const TDAofNInt& ordD, NReal valor);
  NReal AcumularCF_Ordinales(int32_t k, const TDAofNInt& ordC, const TDAofNInt& ordD, NReal valor);

  // --- Stars -------------------------------------------------------------
  int32_t OrdinalEstrella(const TDAofNInt& ordC, const TDAofNInt& ordD) const;
  void DescomponerEstrella(int32_t estrella, TDAofNInt& ordC, TDAofNInt& ordD) const;
  void SetXsDesdeOrdinales(TDAofNReal& xr, TDAofNInt& xd, const TDAofNInt& ordC, const TDAofNInt& ordD) const;
  // Odometer steps: false once every position wrapped back to 0.
  bool SiguienteOrdinalContinuo(TDAofNInt& ordC) const;
  bool SiguienteOrdinalDiscreto(TDAofNInt& ordD) const;
  bool SiguienteOrdinal(TDAofNInt& ordC, TDAofNInt& ordD) const;
  // The same over the variables listed in idx: position i of sub runs over
  // the points of variable idx[i].
  bool SiguienteOrdinalContinuoSubconjunto(TDAofNInt& sub, const TDAofNInt& idx) const;
  bool SiguienteOrdinalDiscretoSubconjunto(TDAofNInt& sub, const TDAofNInt& idx) const;
  bool SiguienteOrdinalSubconjunto(TDAofNInt& subC, TDAofNInt& subD, const TDAofNInt& idxC,
                                   const TDAofNInt& idxD) const;

  // --- Interpolation and derivatives --------------------------------------
  // The moved coordinates (v + h, xd[i] + delta, ...) are evaluated on the
  // work arrays; the caller's state is never changed.
  NReal CF_Interpolado(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd);
  // out[p - desde] := CF_Interpolado(k) with continuous variable i at its
  // grid point p, for p = desde .. hasta: the same numbers, the other
  // variables located once for all the points.
  void CF_EnPuntosDe(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd, int32_t i, int32_t desde, int32_t hasta,
                     NReal* out);
  // res[offset + j] := the interpolation of vectores[star][j], j < the length
  // of vectores[0]; raises when res or vectores are too short.
  void InterpolarVectores(const TDAofNReal& xr, const TDAofNInt& xd, TDAofNReal& res, int32_t offset,
                          const TMatOfNReal& vectores);
  // Difference quotients along continuous variable i at a grid star.
  void dCF_Ordinales(int32_t k, const TDAofNInt& ordC, const TDAofNInt& ordD, int32_t i, NReal& dInc, NReal& dDec,
                     int32_t& borde) const;
  // Derivatives along continuous variable i at an interpolated state; peso is
  // the weight of the upper point of the cell along i.
  void dCF_Interpolado(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd, int32_t i, NReal& dInc, NReal& dDec,
                       int32_t& borde, NReal& peso);
  NReal deltaCF_DiscretaOrdinales(int32_t k, const TDAofNInt& ordC, const TDAofNInt& ordD, int32_t i,
                                  int32_t delta) const;
  NReal deltaCF_DiscretaInterpolado(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd, int32_t i, int32_t delta);
  NReal deltaCF_Continua(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd, int32_t i, NReal d);
  // The change along i measured where j has already moved by dj.
  NReal deltaCF_DosContinuas(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd, int32_t i, int32_t j, NReal di,
                             NReal dj);

  // Locates xr into ordInf, ordSup, pesos and bordes.
  void UbicarPunto(const TDAofNReal& xr);

  // Text description (labels, tab, value); the nPuntosT line counts the
  // final frame (nPuntosT - 1) when contarFrameFinal, else nPuntosT - 2.
  void EscribirDescripcion(std::ostream& f, bool contarFrameFinal) const;

  bool propietario = false;  // true when the grid allocated its table (or read it)
  TDAOfDefVarContinua defsContinuas;
  TDAOfDefVarDiscreta defsDiscretas;
  int32_t NContinuas = 0;
  int32_t NDiscretas = 0;
  int32_t nVertices = 1;
  int32_t nEstrellas = 1;
  int32_t nPuntosT = 0;
  std::shared_ptr<TMatOfNReal> costoFuturo;

  // Work arrays: the cell of the last located state.
  TDAofNInt ordInf, ordSup;
  TDAofNInt bordes;  // -1 below the first point, +1 above the last, 0 inside
  TDAofNReal pesos;  // weight of the upper point of the cell

  // nEstrellas of these definitions, saturated above INT32_MAX, and the
  // refusal that names the variables and the size.
  static int64_t contarEstrellas(const TDAOfDefVarContinua& defsC, const TDAOfDefVarDiscreta& defsD);
  static std::string describirVariables(const TDAOfDefVarContinua& defsC, const TDAOfDefVarDiscreta& defsD);

 private:
  void chequearFila(int32_t k, const char* metodo) const {
    if (static_cast<uint32_t>(k) >= static_cast<uint32_t>(nPuntosT)) fueraDeRango(metodo, "la fila", k, nPuntosT);
  }
  void chequearFilaEstrella(int32_t k, int32_t estrella, const char* metodo) const {
    chequearFila(k, metodo);
    if (static_cast<uint32_t>(estrella) >= static_cast<uint32_t>(nEstrellas))
      fueraDeRango(metodo, "la estrella", estrella, nEstrellas);
  }
  void chequearDiscreta(int32_t j, int32_t valor, const char* metodo) const;
  [[noreturn]] static void fueraDeRango(const char* metodo, const std::string& que, int64_t valor, int64_t n);
  struct TCopia {};
  TConstelacion(TCopia, const TConstelacion& origen);
  void ubicarEnIntervalo(int32_t i, NReal v);
  int32_t baseDiscreta(const TDAofNInt& xd, const char* metodo) const;
  // Sum over the located cell's corners of row k; base is the discrete part
  // of the star ordinal.
  NReal sumarVertices(int32_t k, int32_t base);
  // The interpolation with coordinate i at v (the others as located).
  NReal interpolarCon(int32_t k, int32_t base, int32_t i, NReal v);

  TDAofNInt pesoC_, pesoD_;  // pesoOrdinal of each variable
  TDAofNReal invDx_;         // points per unit: where locating starts
  // The located cell as star offsets and lower weights, for the corner sums.
  TDAofNInt offInf_, offSup_;
  TDAofNReal pesoInf_;
  // CF_EnPuntosDe's weight and offset of each vertex of one side of the
  // moved variable (half the corners), the same at every point.
  TDAofNReal pesoLado_;
  TDAofNInt offLado_;
};

// An odometer over n positions of the given sizes: position 0 steps, a
// position reaching its size wraps to 0 and carries. False once every
// position wrapped (all back to 0); at once for n = 0.
template <class Tamanio>
bool pasoOdometro(TDAofNInt& ord, size_t n, Tamanio tamanio) {
  for (size_t p = 0; p < n; ++p) {
    if (++ord[p] < tamanio(p)) return true;
    ord[p] = 0;
  }
  return false;
}

}  // namespace zelbar
