// Readers of a simulation's results files (the format the room's results
// writer produces): TResultadoSim reads one file row by row,
// TResultadosSim_MultiARchivo the set of files of one run (one per task,
// each a contiguous range of chronicles) as if it were one file.
//
// Layout read:
//   ["Versión del simulador:" version]   optional first line
//   label creation-date
//   label FechaIniSim label FechaFinSim
//   label NCronicas / label NPasos / label NPostes   (three lines)
//   label DurPos[1..NPostes]               hours of each poste
//   label NActores, the actor heading, NActores lines name/class/info
//   per chronicle: an empty line, "CRONICA:" k "SemillaAleatoria:" seed ...,
//     the owner, units, name and poste rows, one row per step
//   the closing line ("Fin simulación:" date)
// Cells are TAB-separated, trimmed; a TAB ending a line adds no cell.
//
// A row is fila: [0] the step, [1] its date as a day number, [i >= 2] the
// value of column i; a column number of the header lists indexes fila. A
// value cell is a real in decimal or exponent form (a leading blank and
// the non-finite texts "Nan", "+Inf", "-Inf" included), "True"/"False" of a
// published boolean (1, 0) or a date (its day number).
//
// Rows stream through one reused line buffer and the line read ahead; after
// the first row LeerPaso allocates nothing. Every failure raises
// EErrorDeLectura naming the file and its line.
//
// The state the Parts keep process-wide (the current step and chronicle,
// the horizon, the fewest chronicles of the opened sets) lives in one
// TContextoVorpex per template reader, which also holds the sink of its
// console lines: worker rooms read templates on their own threads at once.
#pragma once

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/mensajes.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

struct TContextoVorpex {
  int32_t kPasoActual = 0;
  int32_t kCronicaActual = 0;
  double fechaIniHorizonte = 0;
  double fechaFinHorizonte = 0;
  int32_t nPasosHorizonte = 0;
  int32_t nCronicasMin = std::numeric_limits<int32_t>::max();
  const TSumideroAdvertencias* sumidero = nullptr;  // null: the process-wide one
  // The zero of the post-operations' divisions: a time-step change that
  // shares a source step between two new steps sets it to 1e-10 for the
  // rest of this reader's run.
  double ToleranciaCero = epsilonDeMaquina;

  int32_t getNCronicasMin() const { return nCronicasMin; }
  void setNCronicasMin(int32_t n) { nCronicasMin = n; }
  void consola(const std::string& texto) const { escribirConsola(sumidero, texto); }
};

// One results file opened for reading, line by line, counting lines from 1.
class TLectorLineas {
 public:
  explicit TLectorLineas(std::string archivo);
  // Reopens at the start.
  void reabrir();
  // The next line into linea (its CR dropped); false at the end.
  bool leer(std::string& linea);
  bool alFinal() { return f_.peek() == std::char_traits<char>::eof(); }
  int32_t linea() const { return linea_; }
  const std::string& archivo() const { return archivo_; }
  [[noreturn]] void fallar(const std::string& mensaje) const { fallar(mensaje, linea_); }
  [[noreturn]] void fallar(const std::string& mensaje, int32_t linea) const;

 private:
  std::string archivo_;
  std::ifstream f_;
  std::vector<char> buffer_;
  int32_t linea_ = 0;
};

struct TResumenActor {
  std::string tipo;
  std::string nombre;
  std::string infoAdicional;
};

class TEncabezadoVorpex {
 public:
  std::string version;
  int32_t nLineasLeidas = 0;
  int32_t nLineasEncabezado = 0;  // line number of the empty line before the first chronicle
  double fechaCreacion = 0, FechaIniSim = 0, FechaFinSim = 0;
  int32_t NCronicas = 0, NPasos = 0, NPostes = 0, NActores = 0;
  int32_t NColumnas = 0;
  TDAofNReal DurPos;
  double HorasDelPaso = 0;
  double invHorasDelPaso = 0;
  std::vector<TResumenActor> actores;
  TDAofString propietarios, unidades, nombres;
  int32_t kCronicaIni = 0, semillaIni = 0;
  size_t largoMaximoLinea = 0;  // of the lines read

  // Reads the header from the start of f up to the first chronicle's poste
  // row included.
  void leer(TLectorLineas& f);
};

class TResultadoSim {
 public:
  explicit TResultadoSim(const std::string& archivo);
  virtual ~TResultadoSim() = default;
  TResultadoSim(const TResultadoSim&) = delete;
  TResultadoSim& operator=(const TResultadoSim&) = delete;

  virtual void Reiniciar();
  void ReiniciarYAvanzar() {
    Reiniciar();
    LeerPaso();
  }
  virtual void LeerPaso();
  virtual bool FinDeArchivo() const { return finLeido_; }
  virtual int32_t NCronicas() const { return encabezado->NCronicas; }
  int32_t NPasos() const { return encabezado->NPasos; }
  double HorasDelPaso() const { return encabezado->HorasDelPaso; }

  // The 1-based step that holds the date dt.
  int32_t kPasoDeFecha(double dt) const;
  // The date at which step k (1-based) begins.
  double fechaDePaso(int32_t k) const;
  // The first column of that owner ("-" also finds "Sala") and name; -1.
  int32_t IndiceColumna(std::string_view actor, std::string_view nombre) const;
  // The columns of a published variable: nombre_P1 .. nombre_PNPostes, else
  // the column nombre; raises when it has none.
  TDAofNInt IndicesVariable(const std::string& actor, const std::string& variable) const;

  // Row aggregates over column lists of fila; poste i reads the list's
  // element min(i, last).
  double Suma(const TDAofNInt& s) const;
  double Promedio(const TDAofNInt& s) const;
  double Maximo(const TDAofNInt& s) const;
  void SumaConSigno(const TDAofNInt& s, double& positivos, double& negativos) const;
  double Combinar(const std::vector<TDAofNInt>& S, const TDAofNReal& c) const;
  double Suma_m(const std::vector<TDAofNInt>& S) const;
  double Promedio_m(const std::vector<TDAofNInt>& S) const;
  double Maximo_m(const std::vector<TDAofNInt>& S) const;
  double SumaProductoConDurpos(const TDAofNInt& s) const;
  double SumaProductoConDurposHasta(const TDAofNInt& s, int32_t kPosteHasta) const;
  double PromedioPonderadoPorDurpos(const TDAofNInt& s) const;
  double SumaProductoConDurpos_m(const std::vector<TDAofNInt>& S) const;
  double PromedioPonderadoConDurpos_m(const std::vector<TDAofNInt>& S) const;
  double SumaProductoConDurposTopeado(const TDAofNInt& s, double tope, double& recorte) const;
  double SumaDobleProductoConDurposTopeado(const TDAofNInt& sA, const TDAofNInt& sB, double tope, bool separarPorTope,
                                           bool multiplicarPorB, double& recorte) const;

  std::string archivo;
  int32_t kCronica = 0;
  int32_t semilla = 0;
  TDAofNReal fila;
  TEncabezadoVorpex* encabezado = nullptr;  // of the file being read

 protected:
  // For a set: opens nothing yet.
  TResultadoSim() = default;
  // Opens archivo_ reading its header into h and reads ahead the first row.
  void abrir(const std::string& ruta, TEncabezadoVorpex* h);
  // Reopens the current file and skips its header (h already read).
  void reabrirSinEncabezado();
  void leerChronicaYCabeza();

  std::unique_ptr<TLectorLineas> f_;
  bool finLeido_ = false;

 private:
  void adelantar();
  void leerFila(std::string_view linea);
  double valorPoste(const TDAofNInt& s, int32_t poste) const {
    return fila[static_cast<size_t>(s[std::min<size_t>(static_cast<size_t>(poste), s.size() - 1)])];
  }

  std::unique_ptr<TEncabezadoVorpex> encabezadoPropio_;
  std::string actual_, siguiente_;
  bool haySiguiente_ = false;
};

class TResultadosSim_MultiARchivo : public TResultadoSim {
 public:
  // Opens the set of files matching patron ("*" a wildcard in the file-name
  // part); the names found are written to the context's console.
  TResultadosSim_MultiARchivo(const std::string& patron, const TContextoVorpex* contexto = nullptr);

  void Reiniciar() override;
  void LeerPaso() override;
  bool FinDeArchivo() const override { return kArchivo + 1 == static_cast<int32_t>(archivos.size()) && finLeido_; }
  int32_t NCronicas() const override { return nCronicasTotal; }

  std::string carpeta;
  TDAofString archivos;
  std::vector<std::unique_ptr<TEncabezadoVorpex>> encabezados;
  int32_t nCronicasTotal = 0;  // negative when the ranges leave a gap
  int32_t kArchivo = 0;

 private:
  void buscarNombreAntiguo(const std::string& patron);
  TDAofString listar(const std::string& nombre) const;
  const TContextoVorpex* contexto_;
};

// The first and last chronicle a results file name carries after its last
// "_d" (<first>a<last>h...); false when it carries none.
bool rangoDeCronicas(std::string_view nombre, int32_t& primera, int32_t& ultima);

}  // namespace zelbar
