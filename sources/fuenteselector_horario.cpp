/*
 * Picks its output by hour of the day and, if the card asks for it, by type of day. The card holds
 * a list of pairs, each joining a source's terminal to three hour lists; the first pair that
 * contains the current hour supplies the value, and a default for the type of day is used when
 * none does. Cards are checked at preparation or when they come in force, which lets the output
 * step cast and index without testing again.
 */
#include "sources/fuenteselector_horario.h"

#include <algorithm>
#include <stdexcept>

#include "model/auxiliares.h"
#include "model/globs.h"

namespace zelbar {

TFuenteYHorario::TFuenteYHorario(int32_t capa_, TFuenteAleatoria* fuente_, int32_t idBorne_, TDAofNInt habil,
                                 TDAofNInt semiFeriado, TDAofNInt feriado)
    : TCosa(capa_),
      fuente(fuente_),
      idBorne(idBorne_),
      horario_HABIL(std::move(habil)),
      horario_SEMI_FERIADO(std::move(semiFeriado)),
      horario_FERIADO(std::move(feriado)) {
  // contieneHora compares the two ends and then does a binary search, so the lists must be
  // ascending: {18, 7, 12} is kept as {7, 12, 18}.
  for (TDAofNInt* h : {&horario_HABIL, &horario_SEMI_FERIADO, &horario_FERIADO}) QSort_Int_Creciente(*h);
}

void TFuenteYHorario::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  r.addCampoDef("fuente", fuente, 0, 0, "");
  // The pair saves the index itself, not a terminal name, so the source's terminals must keep
  // their positions between saving and loading.
  r.addCampoDef("idBorne", idBorne, 0, 0, "0");
  r.addCampoDef("horario_HABIL", horario_HABIL, 0, 0, "[0| ]");
  r.addCampoDef("horario_SEMI_FERIADO", horario_SEMI_FERIADO, 0, 0, "[0| ]");
  r.addCampoDef("horario_FERIADO", horario_FERIADO, 0, 0, "[0| ]");
}

void TFuenteYHorario::AfterRead(int32_t version, int32_t idHilo) {
  TCosa::AfterRead(version, idHilo);
  // Loaded hours arrive in the order they were saved, without passing through the constructor that
  // sorts them.
  for (TDAofNInt* h : {&horario_HABIL, &horario_SEMI_FERIADO, &horario_FERIADO}) QSort_Int_Creciente(*h);
}

bool TFuenteYHorario::contieneHora(int32_t hora, int32_t tipoDeDia) const {
  // A type of day other than 0, 1 or 2 has no list and so contains no hour.
  const TDAofNInt* h = tipoDeDia == 0   ? &horario_HABIL
                       : tipoDeDia == 1 ? &horario_SEMI_FERIADO
                       : tipoDeDia == 2 ? &horario_FERIADO
                                        : nullptr;
  // The empty test must precede front() and back(), which are undefined on an empty list. With {7,
  // 12, 18}, hours 6 and 19 stop here, and 10 is left for the search to reject.
  if (h == nullptr || h->empty() || hora < h->front() || hora > h->back()) return false;
  return std::binary_search(h->begin(), h->end(), hora);
}

TFichaFuenteSelector_horario::TFichaFuenteSelector_horario(int32_t capa_, const TFecha& fecha_,
                                                           std::unique_ptr<TPeriodicidad> periodicidad_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      FuentesYHorarios(std::make_unique<TListaDeCosas>(capa_, "FuentesYHorarios")) {}

void TFichaFuenteSelector_horario::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("usarTipoDeDia", usarTipoDeDia, 0, 0, "F");
  r.addCampoDef("FuentesYHorarios", FuentesYHorarios, 0, 0, "");
  r.addCampoDef("ValorPorDefecto_HABIL", ValorPorDefecto_HABIL, 0, 0, "0.0");
  r.addCampoDef("ValorPorDefecto_SEMI_FERIADO", ValorPorDefecto_SEMI_FERIADO, 0, 0, "0.0");
  r.addCampoDef("ValorPorDefecto_FERIADO", ValorPorDefecto_FERIADO, 0, 0, "0.0");
}

std::string TFichaFuenteSelector_horario::DescClase() const { return "Ficha de Fuente selector horario"; }
std::string TFichaFuenteSelector_horario::InfoAdicional() const {
  return "nHorarios: " + std::to_string(FuentesYHorarios ? FuentesYHorarios->Count() : 0);
}

TFuenteSelector_horario::TFuenteSelector_horario(int32_t capa_, std::string nombre_, int32_t durPasoDeSorteoEnHoras_)
    : TFuenteAleatoriaConFichas(capa_, std::move(nombre_), durPasoDeSorteoEnHoras_, true,
                                "TFichaFuenteSelector_horario") {}

std::string TFuenteSelector_horario::DescClase() const { return "Fuente selector horario"; }

// Raises at the first bad entry, giving its position in the list. A card with no list passes,
// since it only yields default values.
void TFuenteSelector_horario::chequearFicha(const TFichaFuenteSelector_horario& f) const {
  if (!f.FuentesYHorarios) return;
  const std::string cabeza =
      "TFuenteSelector_horario: la ficha del " + f.fecha.AsStrYMD() + " de la fuente \"" + nombre + "\"";
  for (int32_t k = 0; k < f.FuentesYHorarios->Count(); ++k) {
    // The list accepts objects of other classes, so the cast is tested; an empty entry is refused
    // here as well.
    const auto* p = dynamic_cast<const TFuenteYHorario*>(f.FuentesYHorarios->getItem(k));
    if (p == nullptr)
      throw std::runtime_error(cabeza + " tiene en FuentesYHorarios[" + std::to_string(k) +
                               "] algo que no es un TFuenteYHorario");
    if (p->fuente == nullptr)
      throw std::runtime_error(cabeza + " no tiene fuente en FuentesYHorarios[" + std::to_string(k) + "]");
    // The limit is the current length of the source's vector, so that source must have been
    // prepared first: with 4 entries, indices 0 to 3 pass, and with none every index is refused.
    if (p->idBorne < 0 || static_cast<size_t>(p->idBorne) >= p->fuente->bornera.size())
      throw std::runtime_error(cabeza + " lee el borne " + std::to_string(p->idBorne) + " de la fuente \"" +
                               p->fuente->nombre + "\", que tiene " + std::to_string(p->fuente->bornera.size()) +
                               " bornes (0.." + std::to_string(static_cast<int64_t>(p->fuente->bornera.size()) - 1) +
                               ")");
  }
}

void TFuenteSelector_horario::PrepararFichas(TCatalogo*) {
  vincularFichas(fichaActiva, true);
  // The copies of a periodic card are checked as they come in force: their
  // references are resolved only after every source is prepared.
  for (int32_t i = 0; i < lpd->Count(); ++i) {
    const auto* f = dynamic_cast<const TFichaFuenteSelector_horario*>(lpd->getItem(i));
    if (f != nullptr && !f->expandida) chequearFicha(*f);
  }
}

void TFuenteSelector_horario::cambioFichaPD() {
  valoresFijados = false;
  // This is where copies of a periodic card get their check. Having no card is accepted here and
  // raises only when an output is computed.
  if (fichaActiva != nullptr) chequearFicha(*fichaActiva);
}

void TFuenteSelector_horario::CalcularSalidasDelPaso() {
  const TFichaFuenteSelector_horario& f = fichaEnVigor(fichaActiva, "CalcularSalidasDelPaso");
  const int32_t h = globs->horaDelDia;
  // When the card ignores the type of day, every day counts as 0 and uses the HABIL hours and
  // default.
  const int32_t d = f.usarTipoDeDia ? globs->tipoDeDiaSemana : 0;
  if (f.FuentesYHorarios)
    for (int32_t k = 0; k < f.FuentesYHorarios->Count(); ++k) {
      // Every item was checked to be a pair when the card came in force.
      const auto* p = static_cast<const TFuenteYHorario*>(f.FuentesYHorarios->getItem(k));
      // List order is the priority: if two pairs both contain hour 12, the earlier one gives the
      // value and the later one is not read.
      if (p->contieneHora(h, d)) {
        bornera[0] = p->fuente->bornera[static_cast<size_t>(p->idBorne)];
        return;
      }
    }
  bornera[0] = d == 0 ? f.ValorPorDefecto_HABIL : (d == 1 ? f.ValorPorDefecto_SEMI_FERIADO : f.ValorPorDefecto_FERIADO);
}

// Looks at every card, whatever its dates or hours, because the order of the sources is fixed once
// for the whole run.
bool TFuenteSelector_horario::referenciaAFuente(const TFuenteAleatoria* fuente) const {
  if (!lpd || fuente == nullptr) return false;
  for (int32_t i = 0; i < lpd->Count(); ++i) {
    const auto* f = dynamic_cast<const TFichaFuenteSelector_horario*>(lpd->getItem(i));
    if (f == nullptr || !f->FuentesYHorarios) continue;
    for (int32_t k = 0; k < f->FuentesYHorarios->Count(); ++k) {
      // Sources are ordered before the cards are checked, so an entry may still be of another
      // class or empty here, and is skipped instead of raising.
      const auto* p = dynamic_cast<const TFuenteYHorario*>(f->FuentesYHorarios->getItem(k));
      if (p != nullptr && esLaFuente(p->fuente, fuente)) return true;
    }
  }
  return false;
}

namespace ufuenteselector_horario {
void registrarClases() {
  registrarClase<TFuenteYHorario>("TFuenteYHorario");
  registrarClaseFuente<TFuenteSelector_horario>("TFuenteSelector_horario");
  registrarClase<TFichaFuenteSelector_horario>("TFichaFuenteSelector_horario");
}
void finalizarClases() {}
}  // namespace ufuenteselector_horario

}  // namespace zelbar
