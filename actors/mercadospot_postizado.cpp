/*
 * Models trade at a node where each poste has its own price and power band, as one import and one
 * export column per poste in the step's linear problem. PrepararMemoria sizes the arrays and
 * checks the cards, so the step methods index them without testing sizes. Within a step
 * SorteosDelPaso sets the unit count and drawn limits, PrepararPaso derives prices and the pass's
 * upper limits, ContarVariablesYRestricciones reserves columns, CargarProblema and FijarCotas fill
 * them, and LeerResultados turns the solution into power and money. NMaquinasDisponibles and ivar1
 * link these calls: with no working unit there are no columns to load, bound or read.
 */
#include "actors/mercadospot_postizado.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

namespace {
// What an import and an export pay without the exporter margin: enough that
// the two never run together in one poste.
constexpr NReal kMargenMinimo = 0.001;  // USD/MWh
std::string f3(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 15, 3); }
// The bounds have always been single-precision values.
NReal enSimple(NReal x) { return static_cast<NReal>(static_cast<float>(x)); }
}  // namespace

// ---------------------------------------------------------------------------
// TFichaMercadoSpot_postizado

TFichaMercadoSpot_postizado::TFichaMercadoSpot_postizado(int32_t capa_, const TFecha& fecha_,
                                                         std::unique_ptr<TPeriodicidad> periodicidad_, NReal fdisp_,
                                                         NReal tRepHoras_, TDAofNReal Pmin_, TDAofNReal Pmax_,
                                                         TFuenteAleatoria* fuente, const TDAofString& bornes)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      fdisp(fdisp_),
      tRepHoras(tRepHoras_),
      Pmin(std::move(Pmin_)),
      Pmax(std::move(Pmax_)),
      fuentesAleatoriasCostosVariablesPorPoste(std::make_unique<TListaDeCosas>(capa_, "fuentes")) {
  // The order of bornes is the order of the postes: PrepararPaso reads item k for poste k.
  for (const std::string& b : bornes)
    fuentesAleatoriasCostosVariablesPorPoste->Add(std::make_unique<TFuenteAleatoria_Borne>(capa_, fuente, b));
}

void TFichaMercadoSpot_postizado::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("fdisp", fdisp, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 0, 0, "0.0");
  r.addCampoDef("Pmin", Pmin, 0, 0, "[0| ]");
  r.addCampoDef("Pmax", Pmax, 0, 0, "[0| ]");
  r.addCampoDef("fuentesAleatoriasCostosVariablesPorPoste", fuentesAleatoriasCostosVariablesPorPoste, 0, 0, "");
  // The default texts here agree with the member initialisers of the class; change both together.
  r.addCampoDef("topeSale", topeSale, 50, 0, "10000");
  r.addCampoDef("topeSaleActivo", topeSaleActivo, 50, 0, "F");
  r.addCampoDef("topeEntra", topeEntra, 50, 0, "10000");
  r.addCampoDef("topeEntraActivo", topeEntraActivo, 50, 0, "F");
  r.addCampoDef("activarMargenExportador", activarMargenExportador, 76, 0, "F");
  r.addCampoDef("deltaExportador", deltaExportador, 76, 0, "0.0");
  r.addCampoDef("deltaImportador", deltaImportador, 77, 0, "0.0");
}

void TFichaMercadoSpot_postizado::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  // Data from before version 77 has a single margin for both directions. A card of version 76 with
  // deltaExportador 2 therefore ends with deltaImportador 2 as well.
  if (version < 77) deltaImportador = deltaExportador;
}

std::string TFichaMercadoSpot_postizado::InfoAdicional() const { return "Spot_postizado"; }

// ---------------------------------------------------------------------------
// TMercadoSpot_postizado

TMercadoSpot_postizado::TMercadoSpot_postizado(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                               const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_,
                                               TNodo* nodo_, std::unique_ptr<TFichasLPD> lpd_)
    : TComercioInternacional(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {
  adoptarLpd(std::move(lpd_));
}

// Beyond the base's fields only the card list is stored; prices, limits and the unit count are
// worked out again in each run.
void TMercadoSpot_postizado::Rec(TCosa_RecLnk& r) {
  TComercioInternacional::Rec(r);
  r.addCampoDef("lpd", lpd, 0, 0, "");
}

void TMercadoSpot_postizado::AfterRead(int32_t version, int32_t idHilo) {
  TComercioInternacional::AfterRead(version, idHilo);
  // The list that was read straight into lpd goes through the same adoption as one given to the
  // constructor, so both ways of building the market end alike.
  adoptarLpd(std::move(lpd));
}

std::string TMercadoSpot_postizado::DescClase() const { return "Spot de mercado postizado"; }

void TMercadoSpot_postizado::PublicarVariables() {
  TComercioInternacional::PublicarVariables();
  PublicarVariableVNR("Costo", "[USD]", 6, 1, Costo, true, true);
  // This is the terminal's price. With topeEntraActivo the dispatch may have seen a lower one,
  // which is held in precioDespacho.
  PublicarVariableVNR("cv", "[USD/MWh]", 6, 1, cv, true, true);
  PublicarVariableNI("NMaquinasDisponibles", "[u]", NMaquinasDisponibles, true);
  PublicarVariableVNR("otroMercado_BeneficiosImpo", "[USD]", 6, 1, otroMercado_BeneficiosImpo, true, true);
  PublicarVariableVNR("otroMercado_BeneficiosExpo", "[USD]", 6, 1, otroMercado_BeneficiosExpo, true, true);
}

void TMercadoSpot_postizado::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  // The base call has to come first, because nodo and globs are used right after it.
  TComercioInternacional::PrepararMemoria(catalogo, globs_);
  if (nodo == nullptr) throw EDatosErroneos(ClassName() + ".PrepararMemoria: " + ClaseNombre() + " no tiene \"nodo\"");
  const int32_t N = globs->NPostes;
  for (TDAofNReal* a : {&cv, &precioDespacho, &Costo, &otroMercado_BeneficiosImpo, &otroMercado_BeneficiosExpo, &limInf,
                        &limSup, &limSupSorteado})
    a->assign(static_cast<size_t>(N), 0.0);
  NMaquinasDisponibles = 0;
  ivar1 = 0;
  TFichasDe<TFichaMercadoSpot_postizado>(*this, "PrepararMemoria")
      .chequear([&](const TFichaMercadoSpot_postizado& f, const TChequeoDatos& c) {
        for (auto [clave, a] : {std::pair<const char*, const TDAofNReal*>{"Pmin", &f.Pmin}, {"Pmax", &f.Pmax}}) {
          // Longer arrays are accepted: with 4 postes, 3 values are refused, while 5 pass and the
          // step methods leave the fifth unread.
          if (a->size() < static_cast<size_t>(N))
            c.rechazar("\"" + std::string(clave) + "\" tiene " + std::to_string(a->size()) + " valores y la sala " +
                       std::to_string(N) + " postes");
          c.finitos(clave, *a);
        }
        const char* clave = "fuentesAleatoriasCostosVariablesPorPoste";
        const TListaDeCosas* l = f.fuentesAleatoriasCostosVariablesPorPoste.get();
        // A missing list counts as zero terminals, so it is refused before the loop below would
        // dereference it.
        const int32_t n = l ? l->Count() : 0;
        if (n < N)
          c.rechazar("\"" + std::string(clave) + "\" tiene " + std::to_string(n) + " bornes y la sala " +
                     std::to_string(N) + " postes");
        for (int32_t k = 0; k < N; ++k) {
          auto* b = dynamic_cast<TFuenteAleatoria_Borne*>(l->getItem(k));
          const std::string cual = "\"" + std::string(clave) + "\"[" + std::to_string(k + 1) + "]";
          // This test is what lets PrepararPaso use a static_cast on the same items. The code
          // below also relies on rechazar not returning, since it dereferences b at once.
          if (b == nullptr || b->fuentes == nullptr) c.rechazar(cual + " no nombra un borne de una fuente");
          // Checked against the published names first: an unknown one must
          // not reach the console's prompt.
          try {
            resolverBorne(*b->fuentes, b->borne, clave, "PrepararMemoria");
          } catch (const std::exception& e) {
            // The error is passed on with the terminal's position in front, counted from 1, so
            // that the user can tell which poste is wrong.
            c.rechazar(cual + ": " + e.what());
          }
        }
        c.enRango("fdisp", f.fdisp, 0.0, 1.0);
        c.noNegativo("tRepHoras", f.tRepHoras);
        return std::string();
      });
}

void TMercadoSpot_postizado::PrepararFichas(TCatalogo* catalogo) {
  TComercioInternacional::PrepararFichas(catalogo);
  TFichasDe<TFichaMercadoSpot_postizado>(*this).preparar(catalogo, fichaActiva);
}

void TMercadoSpot_postizado::SorteosDelPaso(bool sortear) {
  const TFichaMercadoSpot_postizado& f = ficha("SorteosDelPaso");
  NReal factor = 1.0;
  NMaquinasDisponibles = unidadesDelPaso(sortear, f.fdisp, f.tRepHoras, factor, "SorteosDelPaso");
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    // Card limits are per unit: 2 units with Pmax 150 and a factor of 0.9 give 270 MW. With no
    // unit both limits are 0.
    limInf[k] = NMaquinasDisponibles * f.Pmin[k] * factor;
    limSupSorteado[k] = NMaquinasDisponibles * f.Pmax[k] * factor;
  }
}

void TMercadoSpot_postizado::PrepararPaso() {
  const TFichaMercadoSpot_postizado& f = ficha("PrepararPaso");
  const TListaDeCosas& fuentes = *f.fuentesAleatoriasCostosVariablesPorPoste;
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    auto& b = static_cast<TFuenteAleatoria_Borne&>(*fuentes.getItem(k));
    cv[k] = b.fuentes->bornera[static_cast<size_t>(b.resolverIdBorne(*this))];
    // A price at the cap blocks imports for this pass only.
    limSup[k] = f.topeSaleActivo && cv[k] >= f.topeSale ? 0.0 : limSupSorteado[k];
    // The cap acts on both columns: a terminal at 350 with topeEntra 250 is dispatched at 250,
    // while cv keeps 350 for LeerResultados.
    precioDespacho[k] = f.topeEntraActivo ? std::min(cv[k], f.topeEntra) : cv[k];
  }
}

void TMercadoSpot_postizado::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  // Cleared before the early return, so that a step without units does not keep the previous
  // step's columns and NombreVariable claims none.
  ivar1 = 0;
  if (NMaquinasDisponibles < 1) return;
  ivar1 = ivar;
  // With 3 postes and ivar at 11, imports take 11 to 13, exports 14 to 16, and the next actor
  // starts at 17. No rows are added, so the other two counters stay as they are.
  ivar += 2 * globs->NPostes;
}

void TMercadoSpot_postizado::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (NMaquinasDisponibles < 1) return;
  // Read without the test in ficha(), which SorteosDelPaso and PrepararPaso have gone through
  // earlier in the step.
  const TFichaMercadoSpot_postizado& f = *fichaActiva;
  const int32_t N = globs->NPostes;
  const NReal mI = f.activarMargenExportador ? f.deltaImportador : kMargenMinimo;
  const NReal mE = f.activarMargenExportador ? f.deltaExportador : kMargenMinimo;
  for (int32_t k = 0; k < N; ++k) {
    const int32_t I = ivar1 + k, E = ivar1 + N + k;
    spx.setElem(nodo->ires + k, I, 1.0);
    // The sign is the same as for the import because E is itself zero or negative: an export of 20
    // MW is E = -20, which takes power from the node.
    spx.setElem(nodo->ires + k, E, 1.0);
    // At a price of 50, margins of 0.001 and 10 hours, importing 5 MW adds -2500.05 and exporting
    // 5 MW adds 2499.95. Doing both loses 0.1 and moves no net power.
    spx.setElem(spx.nf, I, -(precioDespacho[k] + mI) * globs->durpos[k]);
    spx.setElem(spx.nf, E, -(precioDespacho[k] - mE) * globs->durpos[k]);
  }
}

void TMercadoSpot_postizado::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (NMaquinasDisponibles < 1) return;
  const int32_t N = globs->NPostes;
  for (int32_t k = 0; k < N; ++k) {
    const int32_t I = ivar1 + k, E = ivar1 + N + k;
    const NReal lo = limInf[k], hi = limSup[k];
    if (std::fabs(hi - lo) < 1.0) {
      spx.set_variableFija(I, enSimple(std::max(hi, 0.0)));
      spx.set_variableFija(E, enSimple(std::min(hi, 0.0)));
    } else {
      spx.set_cotaInf(I, enSimple(std::max(lo, 0.0)));
      spx.set_cotaSup(I, enSimple(std::max(hi, 0.0)));
      spx.set_cotaInf(E, enSimple(std::min(lo, 0.0)));
      spx.set_cotaSup(E, enSimple(std::min(hi, 0.0)));
    }
  }
}

void TMercadoSpot_postizado::LeerResultados(const TLectorSolucion& spx, int32_t) {
  cdp = 0.0;
  // Cleared up front because the loop writes at most one of the two arrays for a poste, and
  // neither without the margin.
  std::fill(otroMercado_BeneficiosImpo.begin(), otroMercado_BeneficiosImpo.end(), 0.0);
  std::fill(otroMercado_BeneficiosExpo.begin(), otroMercado_BeneficiosExpo.end(), 0.0);
  const int32_t N = globs->NPostes;
  const TFichaMercadoSpot_postizado& f = ficha("LeerResultados");
  for (int32_t k = 0; k < N; ++k) {
    if (NMaquinasDisponibles < 1) {
      P[k] = Costo[k] = 0.0;
      // Column 0 means that there is no import column, as with ivar1.
      leerPrecioSpot(spx, 0, k, *nodo);
      continue;
    }
    const int32_t I = ivar1 + k, E = ivar1 + N + k;
    P[k] = spx.valorVariable(I) + spx.valorVariable(E);
    leerPrecioSpot(spx, I, k, *nodo);
    if (!f.activarMargenExportador) {
      // An export has negative P and so a negative cost: -40 MW at 50 USD/MWh for 10 hours gives
      // -20000 USD.
      Costo[k] = P[k] * cv[k] * globs->durpos[k];
    } else {
      const NReal e = P[k] * globs->durpos[k];
      if (e > 0) {
        // The benefit arrays take the other market's side, so our import is its export. For 100
        // MWh at 50 with deltaImportador 2, Costo is 5200 and the other market gains 200.
        Costo[k] = e * (cv[k] + f.deltaImportador);
        otroMercado_BeneficiosExpo[k] = e * f.deltaImportador;
      } else {
        // nodo->cmg must already hold this solution's values. With cmg 40, deltaExportador 3, cv
        // 50 and e = -100, h is 43, Costo is -4300 and the other market gains 700. Zero energy
        // also comes here and gives zeros.
        const NReal h = nodo->cmg[k] + f.deltaExportador;
        Costo[k] = e * h;
        otroMercado_BeneficiosImpo[k] = (cv[k] - h) * (-e);
      }
    }
    cdp += Costo[k];
  }
}

bool TMercadoSpot_postizado::NombreVariable(int32_t ivar, std::string& s) const {
  if (globs == nullptr || ivar1 < 1) return false;
  const int32_t N = globs->NPostes, k = ivar - ivar1;
  // With ivar1 at 11 and 3 postes, column 15 gives k = 4, the export of poste 2. Columns outside
  // the block return false and leave s untouched.
  if (k < 0 || k >= 2 * N) return false;
  s = nombre + (k < N ? "_PImp[MW]" : "_PExp[MW]") + std::to_string(k % N + 1);
  return true;
}

void TMercadoSpot_postizado::Dump(std::ostream& f, char prefijo) const {
  TComercioInternacional::Dump(f, prefijo);
  for (size_t k = 0; k < cv.size(); ++k) {
    f << prefijo << "Poste: " << k + 1 << '\n';
    f << prefijo << "cv[USD/MWh]= " << f3(cv[k]) << '\n';
    // A dump may be asked for with no card in force; the limits are then left blank. They are the
    // card's values per unit, not the limits of the pass.
    const bool hay = fichaActiva && k < fichaActiva->Pmin.size() && k < fichaActiva->Pmax.size();
    f << prefijo << "PMin[MW]= " << (hay ? f3(fichaActiva->Pmin[k]) : std::string()) << '\n';
    f << prefijo << "PMAx[MW]= " << (hay ? f3(fichaActiva->Pmax[k]) : std::string()) << '\n';
  }
  f << '\n';
}

NReal TMercadoSpot_postizado::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").fdisp; }
NReal TMercadoSpot_postizado::TiempoDeReparacionHoras(int32_t) const {
  return ficha("TiempoDeReparacionHoras").tRepHoras;
}

namespace umercadospot_postizado {
void registrarClases() {
  // ClaseDeFicha returns the card's name as registered below; the texts have to stay equal.
  registrarClaseActor<TMercadoSpot_postizado>("TMercadoSpot_postizado");
  registrarClase<TFichaMercadoSpot_postizado>("TFichaMercadoSpot_postizado");
}
void finalizarClases() {}
}  // namespace umercadospot_postizado

}  // namespace zelbar
