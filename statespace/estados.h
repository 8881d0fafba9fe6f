// The state space and future-cost function of a run (TAdminEstados), the
// fixed values of a coupling (TEngancheCFReal, TEngancheCFEntero) and the
// coupling of the final frame to an earlier cost function.
//
// Time points: an administrator of nPasos steps has nPuntosT = nPasos + 2
// rows; row k is the future cost at the start of step k (steps count from 1),
// row nPuntosT - 1 is the final frame, and the room reads row k + 1 while it
// solves step k. Row 0 exists but no time-range operation touches it.
//
// Life: Create with the variable counts, Registrar_* every slot,
// ClearElEspacioTiempo (builds the grid, or the deterministic controller),
// fill or couple, save; or CreateDesdeArchivo, which gives a complete
// administrator with the state saved with it.
//
// Threads: one administrator answers one thread (the value operations use
// the grid's work arrays and the current state). A simulation worker takes
// Clonar of the master's administrator: its own definitions, dates, state and
// work arrays, a grid on the master's table, freed in any order. An
// optimisation worker builds its own administrator and passes the master's
// table to ClearElEspacioTiempo; workers then write disjoint star ranges of
// one row, and the room decides who writes which range and when readers may
// look. Nothing here locks; queries allocate nothing.
//
// Where the callers' descriptions differ, this is what holds:
//   ClearElEspacioTiempo (fechaIni, fechaFin, costoFuturo, deterministico,
//     horasDelPaso); ChequearCompatibilidadCFAux (otro), a member.
//   Clonar copies the definitions and the dates (values, not shared) and
//     shares only the table (and, in deterministic mode, the controller).
//
// Deterministic mode: the grid has two rows. CF_Interpolado,
// dCF_InterpoladoBruto (and so dCF_Interpolado) and
// deltaCF_DiscretaInterpolado answer from the controller's record k - 1 for
// k < nPuntosT and from grid row 1 beyond; every other operation on a row
// the two-row grid lacks raises. A clone is deterministic too and shares the
// controller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/cosa.h"
#include "model/fechas.h"
#include "numerics/xmatdefs.h"
#include "statespace/constelacion.h"
#include "statespace/controladordeterministico.h"

namespace zelbar {

// The value a variable of the earlier function takes when the room has no
// variable of that name. Archives before version 94 carried the units in
// square brackets after the name.
class TEngancheCFReal : public TCosa {
 public:
  std::string nombreVar;
  std::string unidades;
  NReal valor = 0.0;

  TEngancheCFReal() = default;
  TEngancheCFReal(int32_t capa_, std::string nombreVar_, std::string unidades_, NReal valor_)
      : TCosa(capa_), nombreVar(std::move(nombreVar_)), unidades(std::move(unidades_)), valor(valor_) {}

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
};

class TEngancheCFEntero : public TCosa {
 public:
  std::string nombreVar;
  std::string unidades;
  int32_t valor = 0;

  TEngancheCFEntero() = default;
  TEngancheCFEntero(int32_t capa_, std::string nombreVar_, std::string unidades_, int32_t valor_)
      : TCosa(capa_), nombreVar(std::move(nombreVar_)), unidades(std::move(unidades_)), valor(valor_) {}

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
};

// The name and units of archives before version 94: "name [units]".
void separarNombreYUnidades(std::string& nombreVar, std::string& unidades);

// The future cost of one row along one continuous variable over a range
// [desde, hasta], the other variables where the state vector has them: what
// a storage's step problem values its end state with.
//
// Segment j covers ancho[j] units from desde + the widths before it, at
// pendiente[j] per unit; the slopes never decrease with j, so a problem that
// prefers the cheaper end of the future cost fills the segments in order.
// The function passes through the row's interpolated values at both ends of
// the range and at every grid point between them; where those values are
// not convex along the variable (draws, discrete variables, the head), it is
// their lower convex envelope and convexa reads false. Beyond the grid the
// interpolation is flat, so the part of a range above the last point has
// slope 0; an infinite upper end gives a last segment of infinite width.
//
// Several storages: each sees the row along its own axis with the others
// held at the state vector's values. That is a separable approximation: it
// leaves out the cross terms of the multilinear interpolation in the cells
// two storages move through together.
//
// Deterministic mode (rows the controller answers): one segment at the
// controller's price of the variable.
struct TTramosCF {
  int32_t n = 0;
  NReal desde = 0.0;
  NReal cfDesde = 0.0;  // the row at desde
  TDAofNReal ancho;
  TDAofNReal pendiente;
  bool convexa = true;

  // The segment holding x: at a joint the lower one, before desde the first,
  // past the end the last; -1 without segments.
  int32_t tramoDe(NReal x) const;

  // Work arrays, kept between queries so that only the first allocates:
  // pieces (start, value, slope), grid values, kept pieces.
  TDAofNReal x_, f_, s_, g_;
  TDAofNInt h_;
};

class TAdminEstados {
 public:
  // nPuntosT := nPasos + 2; no grid until ClearElEspacioTiempo.
  TAdminEstados(int32_t nVarsContinuas_, int32_t nVarsDiscretas_, int32_t nPasos);
  virtual ~TAdminEstados();
  TAdminEstados& operator=(const TAdminEstados&) = delete;

  // Reads a cost-function file (version 2, or 1). Raises "Error, no pude
  // abrir el archivo: " + archivo, or an error naming the file, the field
  // and the offset of a short or corrupt file.
  static std::unique_ptr<TAdminEstados> CreateDesdeArchivo(const std::string& archivo);
  // Writes version 2 beside the file and renames it over it once complete.
  void GuardarEnArchivo(const std::string& archivo) const;
  // Another scenario's function: when archivo does not exist, carpeta + "/" +
  // its file part. Failures raise "Error al intentar leer CFaux: " + name +
  // ". Capaz deba optimizar la otra sala primero." and, on the next line,
  // the cause.
  static std::unique_ptr<TAdminEstados> CargarCFAux(const std::string& archivo, const std::string& carpeta);
  // A TAdminEstados_CFMPKOR; failures raise "Error al intentar leer
  // CF_MP_KOR: " + archivoMus + " o " + archivoPis and then the cause.
  static std::unique_ptr<TAdminEstados> CargarCF_MP_KOR(const std::string& archivoMus, const std::string& archivoPis,
                                                        const TFecha& fechaIni_, const TFecha& fechaFin_,
                                                        NReal horasDelPaso_);

  // A new administrator over the same table (see the threads note above).
  virtual std::unique_ptr<TAdminEstados> Clonar() const;

  // --- Registration -------------------------------------------------------
  // Raises "TAdminEstados.Registrar_Continua, Nombre: " + nombre +
  // " NPuntos :" + NPuntos + ". Tiene que ser > 1" below 2 points; also
  // refuses an index outside the slots and a range that is not xmin < xmax.
  void Registrar_Continua(int32_t i, int32_t NPuntos, const std::string& nombre, const std::string& unidades,
                          NReal xmin, NReal xmax);
  // The companion of continuous variable i: f of each of its points, in
  // ascending order. The slot must be registered.
  void Registrar_TransformadaContinua(int32_t i, const std::string& nombre, const std::string& unidades,
                                      const std::function<NReal(NReal)>& f);
  // The values 0 .. NPuntos - 1; at least one.
  void Registrar_Discreta(int32_t i, int32_t NPuntos, const std::string& nombre, const std::string& unidades);
  // Every slot must be registered. A given table is shared (and must fit);
  // without one a table of zeros is allocated. Deterministic mode with a
  // table raises "TAdminEstados.ClearElEspacioTiempo ... deterministico  and
  // ( costofuturo <> nil ) no es posible".
  void ClearElEspacioTiempo(const TFecha& fechaIni_, const TFecha& fechaFin_, std::shared_ptr<TMatOfNReal> costoFuturo,
                            bool deterministico_, NReal horasDelPaso_);
  // First variable of that name (exact), -1 when none.
  int32_t IndiceContinua(const std::string& nombre) const;
  int32_t IndiceDiscreta(const std::string& nombre) const;

  // --- Current state and stars ------------------------------------------
  void PrimeraEstrella();
  // False after the last star (ordinals back to 0).
  bool SiguienteEstrella();
  // Raises for a star outside 0 .. nEstrellas - 1.
  void SetEstrella(int32_t k);
  int32_t nEstrellas() const;
  void SetXsDesdeEstrella();
  NReal AcumularCF_Estrella(int32_t k, NReal valor);
  void SetCF_Estrella(int32_t k, NReal valor);
  void InterpolarVectores(TDAofNReal& res, int32_t offset, const TMatOfNReal& vectores);
  // Walks over a subset of the variables (idxC, idxD): the sub-ordinals
  // run over the points of the listed variables.
  void PrimeraEstrellaSubconjunto(TDAofNInt& subC, TDAofNInt& subD) const;
  bool SiguienteEstrellaSubconjunto(TDAofNInt& subC, TDAofNInt& subD, const TDAofNInt& idxC,
                                    const TDAofNInt& idxD) const;
  // The current ordinals of the listed variables := the sub-ordinals
  // (estrella is not recomputed).
  void SetOrdinalesSubconjunto(const TDAofNInt& subC, const TDAofNInt& subD, const TDAofNInt& idxC,
                               const TDAofNInt& idxD);

  // --- Values: row k (1 .. nPuntosT - 1) at the current star or state -----
  virtual NReal CF_Estrella(int32_t k);
  virtual NReal CF_Interpolado(int32_t k);
  // The raw derivatives plus the border rule: at the first point dDec := 2 x
  // dInc, at the last dInc := 0 (interpolated: blended by peso).
  virtual void dCF_Estrella(int32_t i, int32_t k, NReal& dInc, NReal& dDec);
  virtual void dCF_Interpolado(int32_t i, int32_t k, NReal& dInc, NReal& dDec);
  virtual void dCF_EstrellaBruto(int32_t i, int32_t k, NReal& dInc, NReal& dDec, int32_t& borde);
  virtual void dCF_InterpoladoBruto(int32_t i, int32_t k, NReal& dInc, NReal& dDec, int32_t& borde, NReal& peso);
  virtual NReal deltaCF_DiscretaEstrella(int32_t i, int32_t k, int32_t delta);
  virtual NReal deltaCF_DiscretaInterpolado(int32_t i, int32_t k, int32_t delta);
  virtual NReal deltaCF_DosContinuas(int32_t i, int32_t j, int32_t k, NReal di, NReal dj);
  virtual NReal deltaCF_Continua(int32_t i, int32_t k, NReal d);
  // Row k along continuous variable i over [desde, hasta] (hasta may be
  // +infinity), as TTramosCF says; the state vector is left as it was.
  // Raises for a variable outside the slots or a range that is not
  // desde <= hasta with desde finite.
  virtual void TramosCF_Continua(int32_t i, int32_t k, NReal desde, NReal hasta, TTramosCF& tramos);

  // --- Whole function ------------------------------------------------------
  // Moving average of n rows over rows 1 .. nPuntosT - 1; raises
  // "TAdminEstados.Ecualizar nPasos <= 0 " for n <= 0.
  void Ecualizar(int32_t n);
  // Rows 1 .. nPuntosT - 2 := the final frame; row 0 untouched.
  void LlenarConUltimoFrame();
  // True when compatible; otherwise raises "CFAux incompatible!!! : " and the
  // differing items.
  bool ChequearCompatibilidadCFAux(const TAdminEstados& otro) const;

  // --- Coupling the final frame to an earlier function -------------------
  // enganchesContinuos holds TEngancheCFReal, enganchesDiscretos
  // TEngancheCFEntero; sala is the room, whose RegistrarFunciones feeds the
  // mapping program. Writes the last row, the current star and state, and
  // cfAux's state.
  virtual void EngancharFrameFinal(TAdminEstados& cfAux, const TListaDeCosas& enganchesContinuos,
                                   const TListaDeCosas& enganchesDiscretos, bool promediarDesaparecidas,
                                   const std::string& uniformizar, NReal multiplicador, bool flgMapeo,
                                   const std::string& mapeo, TCosa& sala);
  virtual void InicializarFrameFinal_PorNombres(TAdminEstados& cfAux, const TListaDeCosas& enganchesContinuos,
                                                const TListaDeCosas& enganchesDiscretos, bool promediarDesaparecidas,
                                                const std::string& uniformizar, NReal multiplicador);
  void InicializarFrameFinal(TAdminEstados& cfAux, const std::string& mapeo, const std::string& uniformizar,
                             TCosa& sala, NReal multiplicador);
  // Makes the final frame flat along the listed variables (names split at
  // ";" and blanks, double quotes keep blanks). Raises "No enonctré: " +
  // name + ", en la función de CF. Imposible aplicar uniformizador sobre
  // dicha variable" before changing anything.
  void Uniformizar(const std::string& lista);

  int32_t nVarsContinuas = 0;
  int32_t nVarsDiscretas = 0;
  TDAOfDefVarContinua defsContinuas;
  TDAOfDefVarDiscreta defsDiscretas;
  int32_t nPuntosT = 0;
  TFecha fechaIni, fechaFin;
  NReal horasDelPaso = 0.0;
  std::unique_ptr<TConstelacion> constelacion;
  bool deterministico = false;
  std::shared_ptr<TControladorDeterministico> controlador;
  // The current state, written by actors and sources at their indexes.
  TDAofNReal xr;
  TDAofNInt xd;
  TDAofNInt ordContinuas, ordDiscretas;
  int32_t estrella = 0;

 protected:
  // An empty administrator for the readers.
  TAdminEstados() = default;
  // The copy Clonar makes (subclasses add their fields).
  TAdminEstados(const TAdminEstados& origen);
  void leerDesdeArchivo(const std::string& archivo);

  // The grid, or an error naming metodo when there is none.
  TConstelacion& rejilla(const char* metodo) const;
  // In deterministic mode, raises for a row the two-row grid lacks.
  void chequearFilaDeterministica(int32_t k, const char* metodo) const;
  // The controller's record of time point k (deterministic mode, k < nPuntosT).
  const TGradInfo& registroDeterministico(int32_t k, const char* metodo) const;

 private:
  struct TPuntoEnganche {
    int32_t k1 = 1, k2 = 2;
    NReal f = 0.0;
    bool soloK1 = true;
  };
  TPuntoEnganche puntoDeEnganche(const TAdminEstados& cfAux) const;
  static NReal valorEnganchado(TAdminEstados& cfAux, const TPuntoEnganche& p);
  static NReal promedioEnganchado(TAdminEstados& cfAux, const TPuntoEnganche& p, const TDAofNInt& faltanC,
                                  const TDAofNInt& faltanD, TDAofNInt& subC, TDAofNInt& subD);
  static void fijarDiscretaAux(TAdminEstados& cfAux, int32_t j, int32_t valor);
};

namespace uestados {
// Registers TEngancheCFReal and TEngancheCFEntero.
void registrarClases();
void finalizarClases();
}  // namespace uestados

}  // namespace zelbar
