// Unit cards and the availability of each unit type.
//
// A unit card says, from its date on, how many units of each unit type an
// actor has installed and how many of them are in maintenance. Every card of
// one actor has the same number of unit types; the actor refuses any other
// when it prepares its memory (TActor::PrepararMemoria).
//
// On top of the cards each unit type keeps a small availability record that
// random failures and repairs move from step to step: a two-state Markov
// chain per unit while the step is shorter than the mean repair time, an
// independent draw per unit otherwise. Every draw takes the next value u of
// the actor's own generator, in a fixed order, so a run seed always gives
// the same units.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "model/fichaslpd.h"

namespace zelbar {

class TMadreUniforme;

class TFichaUnidades : public TFichaLPD {
 public:
  // Each unit's availability is drawn at every step: a count above this is
  // a typing error that would keep a run drawing for hours.
  static constexpr int32_t kMaxUnidadesPorTipo = 100000;

  // One element per unit type in each array.
  TDAofNInt nUnidades_Instaladas;
  TDAofNInt nUnidades_EnMantenimiento;
  // Units added by a later card enter broken and come into service through
  // the repair draw.
  TDAOfBoolean AltaConIncertidumbre;
  // Each chronicle starts with an independent draw of the type's units.
  TDAOfBoolean InicioCronicaConIncertidumbre;

  // The bare card of reading and of the catalogue's prototype: one unit type.
  TFichaUnidades();
  // A null enMantenimiento gives zeros, one per installed type.
  TFichaUnidades(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                 const TDAofNInt& nUnidades_Instaladas, const TDAofNInt* nUnidades_EnMantenimiento,
                 const TDAOfBoolean& AltaConIncertidumbre, const TDAOfBoolean& InicioCronicaConIncertidumbre);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  // Available/installed of type 0, then TAB.
  void escribirCeldas(std::ostream& f) const override;

  int32_t nTipos() const { return static_cast<int32_t>(nUnidades_Instaladas.size()); }
  // Installed minus in maintenance.
  int32_t UnidadesDisponibles(int32_t k) const { return nUnidades_Instaladas[k] - nUnidades_EnMantenimiento[k]; }
  // The first inconsistency of the card itself (array lengths, negative
  // counts, more units in maintenance than installed), or the empty text.
  std::string inconsistencia() const;

 private:
  // Old keys, converted by AfterRead: "nUnidades" was one integer before
  // version 50 and the installed array from 50 to 124.
  int32_t nUnidadesV0_ = 0;
  TDAofNInt nUnidadesV50_;
};

// The availability of one unit type. nDisponibles + nRotas = nUnidades at
// every moment.
struct TRecEstadoUnidades {
  int32_t nUnidades = 0;     // available units of the type on the card last seen
  int32_t nDisponibles = 0;  // working now
  int32_t nRotas = 0;        // under repair now
  NReal fd = 0.0;            // availability factor in force
  NReal tRepHoras = 0.0;     // mean repair time in force, hours
  NReal pReparacion = 0.0;   // a broken unit is repaired within one step
  NReal pFalla = 0.0;        // a working unit fails within one step
  bool sorteoIndependiente = false;
  bool altaConIncertidumbre = false;
  bool inicioCronicaConIncertidumbre = false;

  // The chain's probabilities make fd its stationary availability; a step
  // at least as long as the repair time, a factor at or below machine zero,
  // or a failure probability of 1 or more draws each unit independently.
  void fijarParametros(NReal fd, NReal tRepHoras, NReal horasDelPaso);
  // Brings the record to n available units on the active card: added units
  // enter broken with conAlta, working otherwise; withdrawn units are taken
  // from the working ones in proportion, rounded half a unit down.
  void actualizarUnidades(int32_t n, bool conAlta);
  // Each unit works when fd > u (one u per unit; none when fd <= 0).
  void sortearIndependiente(TMadreUniforme& madre);
  // Working units first (fail when u < pFalla), then the broken ones
  // (repaired when u < pReparacion).
  void pasoDeCadena(TMadreUniforme& madre);
};

namespace uunidades {
// Registers TFichaUnidades.
void registrarClases();
void finalizarClases();
}  // namespace uunidades

}  // namespace zelbar
