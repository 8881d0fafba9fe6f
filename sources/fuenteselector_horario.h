// A source whose terminal switches, hour by hour, between terminals of other
// sources: the first pair of the card whose hour list (for the step's day
// type) holds the hour of the step start gives the value; a default per day
// type applies when none does. Day types: 0 weekday, 1 Saturday, 2 Sunday
// (the settings' tipoDeDiaSemana), used only when the card's usarTipoDeDia
// is set.
#pragma once

#include <memory>
#include <string>

#include "model/fichaslpd.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

// One (terminal, hours) pair. The terminal is given by its index in the
// source's bornera; preparation refuses an index outside it.
class TFuenteYHorario : public TCosa {
 public:
  TFuenteAleatoria* fuente = nullptr;  // not owned
  int32_t idBorne = 0;
  TDAofNInt horario_HABIL;  // hours 0..23, sorted after reading
  TDAofNInt horario_SEMI_FERIADO;
  TDAofNInt horario_FERIADO;

  TFuenteYHorario() = default;
  TFuenteYHorario(int32_t capa, TFuenteAleatoria* fuente, int32_t idBorne, TDAofNInt habil, TDAofNInt semiFeriado,
                  TDAofNInt feriado);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  // The hour is in the list of the day type (0, 1, 2; none for any other).
  bool contieneHora(int32_t hora, int32_t tipoDeDia) const;
};

class TFichaFuenteSelector_horario : public TFichaLPD {
 public:
  bool usarTipoDeDia = false;
  std::unique_ptr<TListaDeCosas> FuentesYHorarios;  // of TFuenteYHorario
  NReal ValorPorDefecto_HABIL = 0.0;
  NReal ValorPorDefecto_SEMI_FERIADO = 0.0;
  NReal ValorPorDefecto_FERIADO = 0.0;

  TFichaFuenteSelector_horario() = default;
  TFichaFuenteSelector_horario(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad);

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  std::string InfoAdicional() const override;
};

class TFuenteSelector_horario : public TFuenteAleatoriaConFichas {
 public:
  TFichaFuenteSelector_horario* fichaActiva = nullptr;  // in lpd

  TFuenteSelector_horario() = default;
  TFuenteSelector_horario(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras = 0);

  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaFuenteSelector_horario"; }
  // Binds the cards and checks every pair of every card: a missing source, an
  // item that is not a pair or a terminal index outside the source's vector
  // is refused naming both sources and the index.
  void PrepararFichas(TCatalogo* catalogo) override;
  void cambioFichaPD() override;
  void Sortear(TDAofNReal& b) override { b[0] = 0.0; }
  void ValorEsperado(TDAofNReal& b) override { b[0] = 0.0; }
  void CalcularSalidasDelPaso() override;
  bool referenciaAFuente(const TFuenteAleatoria* fuente) const override;

 private:
  void chequearFicha(const TFichaFuenteSelector_horario& f) const;
};

namespace ufuenteselector_horario {
// Registers TFuenteYHorario, TFuenteSelector_horario and
// TFichaFuenteSelector_horario.
void registrarClases();
void finalizarClases();
}  // namespace ufuenteselector_horario

}  // namespace zelbar
