/*
 * Builds the hourly profile of a demand by blending the typical-day curves of two dated cards.
 * PrepararFichas checks the cards and prepares the pair fichaActiva and fichaSiguiente, which
 * InicioDelPaso then reads at the start of each step to fill demandaHoraria. The base class does
 * the rest, from scaling by units to the step problem. Both pointers refer to cards owned by lpd,
 * so they must not outlive a change of that list.
 */
#include "actors/demandas01.h"

#include <algorithm>
#include <stdexcept>

#include "model/globs.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

NReal media(const TDAofNReal& a) {
  // An empty curve gives 0 instead of a division by zero, so a card can be described before its
  // curves are checked.
  if (a.empty()) return 0.0;
  NReal s = 0.0;
  for (NReal x : a) s += x;
  return s / static_cast<NReal>(a.size());
}

std::string textoMedia(const TDAofNReal& a) { return FloatToStrF(media(a), TFloatFormat::ffGeneral, 10, 1); }

}  // namespace

// ---------------------------------------------------------------------------
// TFichaDemanda01

TFichaDemanda01::TFichaDemanda01(int32_t capa_, const TFecha& fecha_, std::unique_ptr<TPeriodicidad> periodicidad_,
                                 TDAofNReal habil, TDAofNReal medioFeriado, TDAofNReal feriado)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      PotDiaHabil(std::move(habil)),
      PotDiaMedioFeriado(std::move(medioFeriado)),
      PotDiaFeriado(std::move(feriado)) {}

void TFichaDemanda01::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("PotDiaHabil", PotDiaHabil, 0, 0, "[0| ]");
  r.addCampoDef("PotDiaMedioFeriado", PotDiaMedioFeriado, 0, 0, "[0| ]");
  r.addCampoDef("PotDiaFeriado", PotDiaFeriado, 0, 0, "[0| ]");
}

std::string TFichaDemanda01::InfoAdicional() const {
  return TFichaLPD::InfoAdicional() + "PotDíaHábil Media= " + textoMedia(PotDiaHabil) + " MW, " +
         "PotDíaMedioFeriado Media= " + textoMedia(PotDiaMedioFeriado) + " MW, " +
         "PotDíaFeriado Media= " + textoMedia(PotDiaFeriado) + " MW";
}

// Returns a pointer into the card, valid only while the card lives.
const TDAofNReal* TFichaDemanda01::curva(int32_t d) const {
  switch (d) {
    case 0:
      return &PotDiaHabil;
    case 1:
      return &PotDiaMedioFeriado;
    case 2:
      return &PotDiaFeriado;
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// TDemanda01

TDemanda01::TDemanda01(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                       std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_, std::unique_ptr<TFichasLPD> lpd_)
    : TDemanda(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {
  // A virtual call in a constructor resolves to this class's own version, so the card class is
  // TFichaDemanda01 here even when a derived object is being built.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  // A list handed in may carry another owner or card class, so both are set again.
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TDemanda01::Rec(TCosa_RecLnk& r) {
  TDemanda::Rec(r);
  r.addCampoDef("lpd", lpd, 0, 0, "");
}

void TDemanda01::AfterRead(int32_t version, int32_t idHilo) {
  TDemanda::AfterRead(version, idHilo);
  // Pointers from before the read could refer to cards that are gone; they stay null until
  // PrepararFichas runs.
  fichaActiva = nullptr;
  fichaSiguiente = nullptr;
  TFichasLPD::adoptar(lpd, this, ClaseDeFicha());
}

std::string TDemanda01::InfoAdicional() const { return {}; }
std::string TDemanda01::DescClase() const { return "3 Curvas Horarias"; }

// Checks come before use: first the curve lengths, then the values, and only then are the cards
// prepared for the run.
void TDemanda01::PrepararFichas(TCatalogo* catalogo) {
  TDemanda::PrepararFichas(catalogo);
  const TFichasDe<TFichaDemanda01> fichas(*this);
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    const TFichaDemanda01* f = fichas.getItem(i);
    const std::pair<const char*, const TDAofNReal*> curvas[] = {{"PotDiaHabil", &f->PotDiaHabil},
                                                                {"PotDiaMedioFeriado", &f->PotDiaMedioFeriado},
                                                                {"PotDiaFeriado", &f->PotDiaFeriado}};
    // InicioDelPaso indexes the curves by hour 0 to 23 without a bounds test, so this check is
    // what keeps it inside the arrays.
    for (const auto& [clave, c] : curvas)
      if (c->size() != static_cast<size_t>(TFichaDemanda01::kHorasDelDia))
        throw std::runtime_error("TDemanda01.PrepararFichas: " + ClaseNombre() + ", ficha del " + f->fecha.AsStrYMD() +
                                 ": \"" + clave + "\" tiene " + std::to_string(c->size()) + " valores y debe tener 24");
  }
  fichas.chequear([](const TFichaDemanda01& f, const TChequeoDatos& c) {
    std::string aviso;
    for (const auto& [clave, curva] : {std::pair<const char*, const TDAofNReal*>{"PotDiaHabil", &f.PotDiaHabil},
                                       {"PotDiaMedioFeriado", &f.PotDiaMedioFeriado},
                                       {"PotDiaFeriado", &f.PotDiaFeriado}}) {
      c.finitos(clave, *curva);
      // A negative value yields a warning text, not an error here, and only the first one found is
      // kept. The finite-value check still runs on the remaining curves. Hours are counted from 1
      // in the text.
      for (size_t h = 0; h < curva->size() && aviso.empty(); ++h)
        aviso = c.avisoSiNegativo(std::string(clave) + "[" + std::to_string(h + 1) + "]", (*curva)[h]);
    }
    return aviso;
  });
  fichas.preparar(catalogo, fichaActiva, &fichaSiguiente);
}

void TDemanda01::InicioDelPaso() {
  const TFecha& t0 = globs->FechaInicioDelPaso;
  if (fichaActiva == nullptr)
    throw std::runtime_error("TDemanda01.InicioDelPaso: " + ClaseNombre() + " no tiene ficha en vigor el " +
                             t0.AsStrYMD());
  const TFichaDemanda01& a = *fichaActiva;
  // Without a next card, the one in force stands in for it; the dates are then equal and w stays
  // 0.
  const TFichaDemanda01& s = fichaSiguiente ? *fichaSiguiente : a;
  NReal w = 0.0;
  // The comparison also rules out a zero divisor. With cards at days 100 and 200 and a step
  // starting on day 125, w is 0.25, so hourly values of 100 and 140 MW blend to 110 MW.
  if (s.fecha.dt > a.fecha.dt) w = std::clamp((t0.dt - a.fecha.dt) / (s.fecha.dt - a.fecha.dt), 0.0, 1.0);
  const TDAofNReal* ca = a.curva(t0.tipoDeDia());
  const TDAofNReal* cs = s.curva(t0.tipoDeDia());
  // A day type without a curve ends the method with demandaHoraria unchanged.
  if (ca == nullptr || cs == nullptr) return;
  int32_t h = t0.horaDelDia();
  for (NReal& x : demandaHoraria) {
    x = (*ca)[h] + ((*cs)[h] - (*ca)[h]) * w;
    // The hour wraps at midnight within the same curve: a step starting at 22 reads hours 22, 23,
    // 0, 1 and so on.
    h = (h + 1) % TFichaDemanda01::kHorasDelDia;
  }
}

NReal TDemanda01::PotenciaFirme() const { return potenciaFirmeDeLaDemanda(); }

namespace udemandas01 {
void registrarClases() {
  registrarClaseActor<TDemanda01>("TDemanda01");
  // This is the same text that ClaseDeFicha returns as the list's card class, so the two must
  // change together.
  registrarClase<TFichaDemanda01>("TFichaDemanda01");
}
void finalizarClases() {}
}  // namespace udemandas01

}  // namespace zelbar
