// Dated parameter cards, their periodicity, and the card list of one owner:
// expansion of periodic cards over the run's horizon, the lookup of the card
// in force, and the binding of the owner's card variables.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/cosa.h"
#include "model/cosaconnombre.h"
#include "model/fechas.h"

namespace zelbar {

class TGlobs;
class TActualizadorFichasLPD;
class TFichasLPD;

// Stable bottom-up merge sort. The card and change orders compare dates to
// the minute, which is not transitive; a merge sort stays in bounds and
// gives the same order for the same input whatever the comparison does.
template <class T, class Menor>
void ordenarEstable(std::vector<T>& v, Menor menor) {
  const size_t n = v.size();
  if (n < 2) return;
  std::vector<T> aux(n);
  for (size_t ancho = 1; ancho < n; ancho *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * ancho) {
      const size_t mid = std::min(lo + ancho, n), hi = std::min(lo + 2 * ancho, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) aux[k++] = menor(v[j], v[i]) ? std::move(v[j++]) : std::move(v[i++]);
      while (i < mid) aux[k++] = std::move(v[i++]);
      while (j < hi) aux[k++] = std::move(v[j++]);
    }
    v.swap(aux);
  }
}

// Calendar units of a period.
enum : int32_t { TP_ANIO = 0, TP_MES = 1, TP_SEMANA = 2, TP_DIA = 3 };

class TPeriodicidad : public TCosa {
 public:
  TPeriodicidad();
  TPeriodicidad(const TFecha& iniHorizonte, const TFecha& finHorizonte, int32_t ciclosOn, int32_t ciclosOff,
                NReal durPeriodoEnHoras, NReal ciclosOffset, int32_t tipo);

  void Rec(TCosa_RecLnk& r) override;

  // The period as a whole number of calendar units of `tipo` (halves to even).
  int32_t duracionEnUnidadesCiclos() const;
  int32_t getTipo() const { return tipo; }
  void setTipo(int32_t t) { tipo = t; }

  TFecha iniHorizonte;  // day 0: open
  TFecha finHorizonte;  // day 0: open
  NReal ciclosOffset = 0.0;
  int32_t ciclosOn = 0;
  int32_t ciclosOff = 0;
  NReal durPeriodoEnHoras = 0.0;
  int32_t tipo = TP_ANIO;
};

// Receives the periodicity keys of files that predate the nested periodicity.
struct TFichaLPD_auxRec {
  bool esPeriodica = false;
  int32_t ciclosOn = 0, ciclosOff = 0, tipo = 0;
  NReal durPeriodoEnHoras = 0.0, offset = 0.0;
  TFecha iniHorizonte, finHorizonte;
};

class TFichaLPD : public TCosa {
 public:
  TFichaLPD();
  TFichaLPD(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad);
  ~TFichaLPD() override;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string InfoConFecha() const;

  // Appends to lista the dated copies of a periodic card inside the window
  // around [fechaIni, fechaFin]; a plain card only joins the schedule.
  virtual void expandirseEn(TCatalogo* catalogo, int32_t idHilo, TFichasLPD& lista, const TFecha& fechaIni,
                            const TFecha& fechaFin);
  // One result line; nothing calls it, card classes may write theirs.
  virtual void escribirCeldas(std::ostream& f) const;

  // Moves this card's date to the one of copy k of its periodicity.
  void desplazarCiclos(int32_t k);

  TFecha fecha;
  bool expandida = false;
  bool participaEnActualizador = false;
  std::unique_ptr<TPeriodicidad> periodicidad;

 private:
  // Always present: the old keys link to it whenever Rec runs.
  TFichaLPD_auxRec aux;
};

// Sets one of the owner's card variables.
using TSetFicha = std::function<void(TFichaLPD*)>;

class TFichasLPD : public TListaDeCosas {
 public:
  TFichasLPD();
  TFichasLPD(int32_t capa, const std::string& nombre, TCosaConNombre* propietario, const std::string& claseFicha);
  // After reading an owner's "lpd": a new empty list when the file had
  // none; either way owned by propietario and holding cards of claseFicha.
  static void adoptar(std::unique_ptr<TFichasLPD>& lista, TCosaConNombre* propietario, const std::string& claseFicha);

  // Never null: the list takes cards only.
  TFichaLPD* getItem(int32_t i) const { return static_cast<TFichaLPD*>(TListaDeCosas::getItem(i)); }

  void expandirFichas(TCatalogo* catalogo, const TGlobs* globs);

  // Binds the owner's variables and registers the list in the schedule.
  // An unset fichaSiguiente means the owner keeps no next card.
  void Preparar(TCosaConNombre* propietario, TActualizadorFichasLPD& actualizador, TSetFicha fichaActiva,
                TSetFicha fichaSiguiente = {});
  void PrepararConProcCambio(TCosaConNombre* propietario, TActualizadorFichasLPD& actualizador, TSetFicha fichaActiva,
                             TSetFicha fichaSiguiente, std::function<void(TCosaConNombre&)> procCambioFicha);

  // Typed variables of the owner: F is the owner's card class.
  template <class F>
  static TSetFicha vincular(F*& variable) {
    return [&variable](TFichaLPD* f) {
      if (f == nullptr) {
        variable = nullptr;
        return;
      }
      F* t = dynamic_cast<F*>(f);
      if (t == nullptr)
        throw std::runtime_error("TFichasLPD: la ficha " + f->ClassName() + " no es de la clase que espera su dueño");
      variable = t;
    };
  }

  // Returns -1 (t before every card), 0 (fichaSiguiente is the first card
  // dated at or after t) or 1 (t after the last card).
  int buscarFichas(int32_t& kActual, int32_t& kSiguiente, TFichaLPD*& fichaActual, TFichaLPD*& fichaSiguiente,
                   int32_t kInicio, double t) const;
  int buscarFichasEnFecha(int32_t& kActual, int32_t& kSiguiente, TFichaLPD*& fichaActual, TFichaLPD*& fichaSiguiente,
                          const TFecha& fecha, int32_t kInicio) const {
    return buscarFichas(kActual, kSiguiente, fichaActual, fichaSiguiente, kInicio, fecha.dt);
  }
  void fijarFichaActivaEnFecha(const TFecha& fecha);
  void activarFicha(int32_t i);

  bool chequeoFechas(const TFecha& fechaIni, const TFecha& fechaFin) const;
  void quitarExpandidas();
  void ordenar();
  void WriteToText(TArchiTexto& archivo) const override;

  TCosaConNombre* propietario = nullptr;
  std::string claseFicha;
  // The second change callback (random sources set it after Preparar).
  std::function<void()> callbackCambioFicha;

 protected:
  // Only cards: anything else, and null, raises.
  void verificarItem(const TCosa* cosa, const char* operacion) const override;

 private:
  void notificarCambio();

  TSetFicha setFichaActiva;
  TSetFicha setFichaSiguiente;
  std::function<void(TCosaConNombre&)> procCambioFicha;
};

namespace ufichaslpd {
// Registers TPeriodicidad and TFichasLPD.
void registrarClases();
void finalizarClases();
}  // namespace ufichaslpd

}  // namespace zelbar
