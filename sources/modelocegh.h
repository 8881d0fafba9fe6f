// CEGH model: a set of correlated series as a Gaussian state X advanced by a
// linear filter, X(t+1) = A·X(t) + B·W with W independent standard normals,
// and per series and period an empirical distribution (deformer) that maps a
// Gaussian value g of series i to its own value F⁻¹(Φ(g)) and back.
//
// Layout and conventions:
// - Matrices and vectors are 1-based (numerics/matreal.h). X and W are handed
//   to the step operations as 0-based positions in a real array: X[0] is the
//   first state component, W[0] the first noise. X is stored lag by lag:
//   components L·nSeries .. L·nSeries + nSeries − 1 are the series L steps
//   back, so dimEstado = nSeries·ordenFiltro.
// - Series and periods are 1-based in deformar / desdeformar; the period of a
//   date (kSelectorDeformador) and the filter index kFiltro are 0-based.
// - A single-filter model has A, B; a periodic one has filtrosA[k], filtrosB[k]
//   for every period k and leaves A, B null.
// - The step uses row i of B only in its columns 1..i (lower triangle); the
//   stationary covariance uses whole rows. A B with entries above its
//   diagonal is kept as read and reported in `advertencias`.
// - The reduced state y = M·X (reductor M, nRed × dimEstado) is carried back
//   to a full state by the expander E (column i = m_iᵀ / (m_i·m_i)); for a
//   first-order filter M is normalised to unit stationary variance, S is a
//   root of the stationary covariance (S·Sᵀ = Σ) and C spans, through S, the
//   directions M does not see (M·C = 0).
//
// Files: the text model and its binary cache next to it (the text name with
// its extension replaced by "bin"). A model is always built from the cache's
// coding, also on the first load from the text, so a scenario gives the same
// numbers whichever file the model came from: deformer samples are stored
// as int16 codes with a scale and centre, matrices as doubles.
//
// Sharing: ModelosCargados lists the models loaded in the process with a
// reference count per file name. The thread that loads and frees the rooms
// (the leading thread, which also loads the worker rooms) is the only one
// that may load or release; a call from another thread while the list holds
// models is refused with an exception. Once built a model is only read, so
// worker rooms may read one model from several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "numerics/fddp.h"
#include "numerics/matreal.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

class TFecha;

// Where the model loader reports what it could work around (a cache that
// could not be written or was corrupt, a B with entries above its diagonal).
using TProcAdvertenciaCEGH = std::function<void(const std::string&)>;

// A per-series, per-period table of distributions.
template <class D>
using TMatDeformadoresDe = std::vector<std::vector<std::unique_ptr<D>>>;
using TMatDeformadores = TMatDeformadoresDe<Tf_ddp>;

// The cache of a model file: the text after the last "." of the file name
// (not of its folders) replaced by "bin"; ".bin" appended when the file name
// has no extension.
std::string nombreArchivoCacheCEGH(const std::string& nombreArchivo);

// Order of magnitude guards of the loaders: the Kronecker system of a
// first-order filter has dimEstado² unknowns in a dense matrix.
inline constexpr int32_t kMaxDimEstadoKroneckerCEGH = 100;

class TModeloCEGH {
 public:
  std::string archivo;         // the model file as given
  int32_t versionFormato = 0;  // of the text file; 4 when read from a cache
  int32_t nSeries = 0;
  TDAofString nombresSeries;
  int32_t nPeriodos = 0;
  int32_t nPuntosDeformador = 0;
  int32_t durPasoHoras = 0;
  TMatDeformadoresDe<Tf_ddp_VectDeMuestras> deformadores;  // [serie][periodo]
  int32_t ordenFiltro = 0;
  std::unique_ptr<TMatR> A, B;   // single filter
  TDAofMatR filtrosA, filtrosB;  // periodic model, by period
  std::unique_ptr<TMatR> reductor, expansor;
  TDAofMatR reductores, expansores;  // periodic model, each normalised for its period
  std::unique_ptr<TMatR> raizCovarianza, completador;
  TDAofMatR raicesCovarianza, completadores;  // periodic model; null where A is not square
  int32_t nVarsReducidas = 0;
  TDAofString nombresReducidas;
  TDAofNInt nPuntosReducidas;
  std::vector<TDAofNReal> pesosReducidas;
  int32_t nVE = 0;
  std::unique_ptr<TMatR> Raux;  // nVE × dimEstado, null when nVE = 0
  std::unique_ptr<Tf_ddp_GaussianaNormal> normal;
  TDAofString advertencias;  // also handed to the loader's warning procedure

  // Reads the model (its cache when fresh and sound, else the text, then
  // rewriting the cache when what is there reads as one) and prepares it. Without a warning procedure the
  // warnings go, after "ADVERTENCIA: ", to the process-wide sink
  // (model/mensajes.h).
  explicit TModeloCEGH(const std::string& nombreArchivo, const TProcAdvertenciaCEGH& advertir = {});
  ~TModeloCEGH();
  TModeloCEGH(const TModeloCEGH&) = delete;
  TModeloCEGH& operator=(const TModeloCEGH&) = delete;

  // The Gaussian value of a series value and back (serie, periodo 1-based).
  NReal desdeformar(int32_t serie, int32_t periodo, NReal x) const {
    return normal->inversa(deformadores[serie - 1][periodo - 1]->distribucionPorIntegral(x));
  }
  NReal deformar(int32_t serie, int32_t periodo, NReal g) const {
    return deformadores[serie - 1][periodo - 1]->inversa(normal->distribucionPorIntegral(g));
  }
  // Row i (1-based) of A times X plus the lower part of row i of B times W.
  NReal valorFiltrado(int32_t i, const NReal* X, const NReal* W, int32_t kFiltro) const {
    return filtroA(kFiltro).getFila(i).productoEscalarConArray(X) + ruido(i, W, kFiltro);
  }
  NReal valorFiltradoSesgado(int32_t i, const NReal* X, const NReal* W, int32_t kFiltro, NReal sesgo,
                             NReal factor) const {
    return sesgo + filtroA(kFiltro).getFila(i).productoEscalarConArray(X) + factor * ruido(i, W, kFiltro);
  }
  // The 0-based period of a date; raises for a step length without a rule.
  int32_t kSelectorDeformador(const TFecha& fecha) const;
  int32_t dimEstado() const { return filtroA(0).nc; }
  int32_t dimRuido() const { return filtroB(0).nc; }
  bool esPeriodico() const { return !A; }
  const TMatR& filtroA(int32_t kFiltro) const { return A ? *A : *filtrosA[static_cast<size_t>(kFiltro)]; }
  const TMatR& filtroB(int32_t kFiltro) const { return B ? *B : *filtrosB[static_cast<size_t>(kFiltro)]; }

  // The cache's bytes of this model.
  std::string serializar() const;
  // Writes the cache (through a temporary file renamed into place). A file
  // at that name that is not empty and does not open as a cache is not
  // replaced: raises, and the loader warns and uses the text.
  void EscribirBinario(const std::string& nombreCache) const;

 private:
  struct TSinLeer {};
  explicit TModeloCEGH(TSinLeer) {}
  // Builds the model from the text (parsed and prepared).
  static std::unique_ptr<TModeloCEGH> desdeTexto(const std::string& nombreArchivo);
  // Builds the model from cache bytes and prepares it; `origen` names them
  // in messages.
  static std::unique_ptr<TModeloCEGH> desdeBytes(const std::string& bytes, const std::string& origen);
  static void escribirBytes(const std::string& nombreCache, const std::string& bytes);
  void tomarDe(TModeloCEGH& otro);
  void LeerDesdeTexto(const std::string& texto);
  void LeerDesdeBinario(const std::string& bytes, const std::string& origen);
  // Reducer preparation and the noise matrices of every filter.
  void prepararReductor(const std::string& origen);
  void verificarFiltros(const std::string& origen) const;
  void advertirTriangulares(TDAofString& avisos) const;

  NReal ruido(int32_t i, const NReal* W, int32_t kFiltro) const {
    const NReal* b = filtroB(kFiltro).getFila(i).pv.data();
    NReal s = 0.0;
    for (int32_t m = 1; m <= i; ++m) s += b[m] * W[m - 1];
    return s;
  }
};

// The noise matrices of a first-order filter (A square): the stationary
// covariance Σ of X(t+1) = A·X(t) + B·W solved from the Kronecker system;
// without M the root S (S·Sᵀ = Σ), with M (and its expander E, both changed
// in place) the completion C. Null when A is not square or the system is
// singular.
std::unique_ptr<TMatR> Matriz_RUIDA(const TMatR& A, const TMatR& B, TMatR* E, TMatR* M);
// Σ itself, or null as above.
std::unique_ptr<TMatR> covarianzaEstacionaria(const TMatR& A, const TMatR& B);

class TRecModeloCargado {
 public:
  std::string nombre;
  std::unique_ptr<TModeloCEGH> modelo;
  int32_t cntReferencias = 1;
};

// The process-wide list of loaded models.
class TModelosCargados {
 public:
  // The listed model of that file name (exact, case-sensitive) with one more
  // reference, or a newly built one with one reference.
  const TModeloCEGH* cargar(const std::string& nombreArchivo, const TProcAdvertenciaCEGH& advertir = {});
  // One reference less; the model is freed with its last one.
  void liberar(const TModeloCEGH* modelo);
  // The references to the model of that file name; 0 when not listed.
  int32_t cntReferencias(const std::string& nombreArchivo) const;
  // The listed model of that file name; null when none.
  const TModeloCEGH* buscar(const std::string& nombreArchivo) const;
  int32_t Count() const;

 private:
  void exigirHilo(const char* operacion, const std::string& que) const;
  mutable std::mutex mtx_;
  std::vector<std::unique_ptr<TRecModeloCargado>> items_;
  std::thread::id duenio_;  // the thread that loaded the listed models; none while empty
};

TModelosCargados& ModelosCargados();

const TModeloCEGH* CargarModeloCEGH(const std::string& nombreArchivo, const TProcAdvertenciaCEGH& advertir = {});
// Binds `modelo` to the shared model of the file, releasing what it held.
void SetModeloCEGH(const std::string& nombreArchivo, const TModeloCEGH*& modelo,
                   const TProcAdvertenciaCEGH& advertir = {});
// Releases the model and sets the variable to null; raises when the model is
// not listed.
void Free_ModeloCEGH(const TModeloCEGH*& modelo);

}  // namespace zelbar
