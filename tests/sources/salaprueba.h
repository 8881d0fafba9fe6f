// A small stand-in for the room: it loads sources, orders them, slaves those
// whose draw step differs from the step, prepares them with a real TGlobs,
// card schedule and reference catalogue, and drives chronicles and steps in
// the order the room calls a source. Also the class registrations and small
// helpers the source tests share.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/archivotexto.h"
#include "model/clases.h"
#include "model/cosaconnombre.h"
#include "model/fichaslpd.h"
#include "model/funcsreales.h"
#include "model/globs.h"
#include "numerics/simplex.h"
#include "sources/clases.h"
#include "sources/esclavizador.h"
#include "sources/fichasdeterminismos_obsoleta.h"
#include "sources/fuentecombinacion.h"
#include "sources/fuenteconstante.h"
#include "sources/fuentegaussiana.h"
#include "sources/fuentemaxmin.h"
#include "sources/fuenteproducto.h"
#include "sources/fuentesaleatorias.h"
#include "sources/fuenteselector.h"
#include "sources/fuenteselector_horario.h"
#include "sources/fuentesintetizador.h"
#include "sources/fuentesinusoide.h"
#include "sources/fuentetiempo.h"
#include "sources/fuenteuniforme.h"
#include "sources/fuenteweibull.h"
#include "sources/pronostico.h"
#include "statespace/clases.h"
#include "statespace/estados.h"
#include "tests/soporte/textodefuentes.h"

namespace zelbar::prueba {

// Once per test program. A test that could reach a console wait must not
// block when run by hand from a terminal: standard input is closed here.
inline void registrarClasesDeFuentes() {
  static const bool hecho = [] {
    if (isatty(STDIN_FILENO)) {
      FILE* f = std::freopen("/dev/null", "r", stdin);
      (void)f;
    }
    model::registrarClases();
    statespace::registrarClases();
    sources::registrarClases();
    return true;
  }();
  (void)hecho;
}

inline TFecha F(int y, int m, int d, int hh = 0, int mm = 0) {
  return TFecha(EncodeDate(y, m, d) + EncodeTime(hh, mm, 0, 0));
}

inline std::string datos(const std::string& archivo) { return std::string(ZELBAR_TEST_DATA) + "/sources/" + archivo; }

// Settings of a simulation over [ini, fin) with the given postes, hours of
// each step in natural order (no net-demand sorting), seed 31.
inline std::unique_ptr<TGlobs> globsSim(const TFecha& ini, const TFecha& fin, const TDAofNReal& durpos) {
  auto g = std::make_unique<TGlobs>("globs", 0, ini, fin, ini, ini, fin, durpos);
  g->PostesMonotonos = false;
  g->prepararPostizacion();
  g->calcularPostizacion();
  g->estado = CES_SIMULANDO;
  g->setSemillaAleatoria(31);
  g->setPaso(1);
  return g;
}

// A card in force from day 0 on.
template <class F, class... A>
std::unique_ptr<F> ficha(A&&... a) {
  return std::make_unique<F>(0, TFecha(EncodeDate(2000, 1, 1)), nullptr, std::forward<A>(a)...);
}

template <class S>
S& conBornes(S& s, TDAofString nombres) {
  *s.NombresDeBornes_Publicados = std::move(nombres);
  return s;
}

// How the room splits the ordered sources into the two output passes.
enum class TDivision {
  PorReferencias,  // sources referencing none, then the rest
  PorEsclavas,     // sources depending (directly or not) on a slaved source go second
};

class TSalaPrueba {
 public:
  std::unique_ptr<TGlobs> globs;
  TCatalogoReferencias catalogo;
  std::unique_ptr<TListFuenteAleatoria> listaFuentes = std::make_unique<TListFuenteAleatoria>(0, "listaFuentes");
  std::vector<TFuenteAleatoria*> fuentes;  // ordered and slaved
  std::vector<TFuenteAleatoria*> reemplazadas;
  std::vector<TFuenteAleatoria*> listaA, listaB, conEvolucion;
  // Sources with registered functions, by whether they added state.
  std::vector<TFuenteAleatoria*> funcionesSinEstado, funcionesConEstado;
  // The actors' PrepararMemoria: registrations on sources, before those sources prepare.
  std::vector<std::function<void(TSalaPrueba&)>> actores;
  TDivision division;
  TSimplex spx{1, 2};

  explicit TSalaPrueba(std::unique_ptr<TGlobs> g, TDivision d = TDivision::PorEsclavas)
      : globs(std::move(g)), division(d) {}

  template <class S>
  S& agregar(std::unique_ptr<S> s) {
    S& r = *s;
    listaFuentes->Add(std::move(s));
    return r;
  }

  // Reads the list written as "fuentes= <+TListFuenteAleatoria> ... ;" in an
  // archive text, and resolves its references.
  void leer(const std::string& texto) {
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, &catalogo, texto, "sala.ese");
    // The scenarios of the tests read cleanly: any warning is a fault.
    std::string advertencias;
    const auto anotar = [&advertencias](const std::string& m) { advertencias += m + "\n"; };
    a->setSumidero({anotar, anotar});
    std::unique_ptr<TListFuenteAleatoria> l;
    a->ReadCosa("fuentes", l);
    a.reset();
    if (!advertencias.empty()) throw std::runtime_error("TSalaPrueba.leer: " + advertencias);
    if (!l) throw std::runtime_error("TSalaPrueba.leer: no se leyó la lista de fuentes");
    listaFuentes = std::move(l);
    catalogo.resolverReferencias(*listaFuentes);
    if (catalogo.nPendientes() > 0) throw std::runtime_error("TSalaPrueba.leer: referencias sin resolver");
  }

  TFuenteAleatoria& fuente(const std::string& nombre) {
    for (TFuenteAleatoria* f : reemplazadas)
      if (f->nombre == nombre) return *f;
    auto* f = dynamic_cast<TFuenteAleatoria*>(listaFuentes->BuscarPorNombre(nombre));
    if (f == nullptr) throw std::runtime_error("TSalaPrueba: no hay fuente " + nombre);
    return *f;
  }

  void preparar() {
    const std::vector<std::vector<int32_t>> dependientes = ordenar();
    esclavizar();
    dividir(dependientes);
    for (auto& a : actores) a(*this);
    for (TFuenteAleatoria* f : fuentes) {
      f->PrepararMemoria(&catalogo, globs.get());
      f->PrepararFichas(&catalogo);
    }
    catalogo.resolverReferencias(*listaFuentes);
    for (TFuenteAleatoria* f : reemplazadas) catalogo.resolverReferencias(*f);
    if (catalogo.nPendientes() > 0) throw std::runtime_error("TSalaPrueba.preparar: referencias sin resolver");
    int32_t nCont = 0, nDisc = 0, nAuxR = 0, nAuxI = 0;
    for (TFuenteAleatoria* f : fuentes) {
      const int32_t c0 = nCont, d0 = nDisc;
      f->DimensionarEstado(nCont, nDisc, nAuxR, nAuxI);
      if (f->dim_BC() > 0) (nCont == c0 && nDisc == d0 ? funcionesSinEstado : funcionesConEstado).push_back(f);
    }
    for (TFuenteAleatoria* f : fuentes) {
      f->PublicarVariables();
      if (f->defineHook(THookFuente::EvolucionarEstado)) conEvolucion.push_back(f);
    }
    for (TFuenteAleatoria* f : fuentes) f->PrepararseParaSimular();
    globs->actualizadorFichas->setAvanzando(true);
    globs->actualizadorFichas->Inicializar(globs->fechaIniSim, globs->fechaFinSim);
  }

  // The state space of an optimisation of nPasos steps, as the room builds
  // it: every source sizes and registers its variables; then the sources
  // prepare to optimise.
  void prepararOptimizacion(int32_t nPasos) {
    int32_t nCont = 0, nDisc = 0, nAuxR = 0, nAuxI = 0;
    for (TFuenteAleatoria* f : fuentes) f->DimensionarEstado(nCont, nDisc, nAuxR, nAuxI);
    globs->adminEstados = std::make_shared<TAdminEstados>(nCont, nDisc, nPasos);
    for (TFuenteAleatoria* f : fuentes) f->RegistrarVariablesDeEstado(*globs->adminEstados);
    globs->adminEstados->ClearElEspacioTiempo(globs->fechaIniOpt, globs->fechaFinOpt, nullptr, false,
                                              globs->horasDelPaso);
    globs->estado = CES_OPTIMIZANDO;
    for (TFuenteAleatoria* f : fuentes) f->PrepararseParaOptimizar();
  }

  void inicioCronica() {
    globs->setPaso(1);
    globs->actualizadorFichas->ActualizarAFecha(globs->FechaInicioDelPaso);
    for (TFuenteAleatoria* f : fuentes) f->InicioCronica();
  }

  // One simulated step up to the LP's cost terms (kept in costoLP); the
  // state evolves and the calendar moves to the next step.
  NReal costoLP = 0.0;
  void paso(const std::function<void()>& antesDeEvolucionar = {}) {
    globs->actualizadorFichas->ActualizarAFecha(globs->FechaInicioDelPaso);
    globs->sortearHorasDelPaso();
    for (TFuenteAleatoria* f : fuentes) {
      f->SorteosDelPaso(true);
      f->EvaluarFuncionesRegistradas();
    }
    for (TFuenteAleatoria* f : listaA) f->CalcularSalidasDelPaso();
    for (TFuenteAleatoria* f : listaB) f->SorteosDelPaso(true);
    for (TFuenteAleatoria* f : listaB) f->CalcularSalidasDelPaso();
    spx.setElem(spx.nf, spx.nc, 0.0);
    for (size_t i = 0; i < fuentes.size(); ++i) fuentes[i]->cargarCostoEnSimplex(spx, static_cast<int32_t>(i));
    costoLP = spx.getElem(spx.nf, spx.nc);
    if (antesDeEvolucionar) antesDeEvolucionar();
    for (TFuenteAleatoria* f : conEvolucion) f->EvolucionarEstado();
    globs->setPaso(globs->kPaso + 1);
  }

  // One state point of an optimisation step k (one draw).
  void estrella(int32_t k, bool sortear, const std::function<void()>& antesDeEvolucionar = {}) {
    globs->estado = CES_OPTIMIZANDO;
    globs->setPaso(k);
    globs->actualizadorFichas->ActualizarAFecha(globs->FechaInicioDelPaso);
    globs->sortearHorasDelPaso();
    for (TFuenteAleatoria* f : fuentes) f->SorteosDelPaso(sortear);
    for (TFuenteAleatoria* f : funcionesSinEstado) f->CalcularSalidasEsperadas();
    for (TFuenteAleatoria* f : fuentes) f->PosicionarseEnEstrellita();
    for (TFuenteAleatoria* f : funcionesConEstado) f->EvaluarFuncionesRegistradas();
    for (TFuenteAleatoria* f : funcionesSinEstado) f->EvaluarFuncionesRegistradas();
    for (TFuenteAleatoria* f : listaA) f->CalcularSalidasDelPaso();
    for (TFuenteAleatoria* f : listaB) f->SorteosDelPaso(true);
    for (TFuenteAleatoria* f : listaB) f->CalcularSalidasDelPaso();
    if (antesDeEvolucionar) antesDeEvolucionar();
    for (TFuenteAleatoria* f : conEvolucion) f->EvolucionarEstado();
  }

 private:
  TFuenteAleatoria* item(int32_t i) const { return listaFuentes->getItem(i); }

  // A referenced source comes before the sources that reference it; returns,
  // per position, the positions of its dependents.
  std::vector<std::vector<int32_t>> ordenar() {
    const int32_t n = listaFuentes->Count();
    int32_t k = 0, intercambios = 0;
    while (k < n - 1) {
      TFuenteAleatoria* p = item(k);
      int32_t encontrada = -1;
      for (int32_t i = k + 1; i < n && encontrada < 0; ++i)
        if (p->referenciaAFuente(item(i))) encontrada = i;
      if (encontrada < 0) {
        ++k;
        continue;
      }
      TFuenteAleatoria* r = item(encontrada);
      if (r->referenciaAFuente(p))
        throw std::runtime_error("TSalaDeJuego.ordenarFuentes: hay un ciclo entre las fuentes.Las fuentes " +
                                 p->nombre + " y " + r->nombre + " se referencian mutuamente.");
      if (++intercambios > n * n)
        throw std::runtime_error("TSalaDeJuego.ordenarFuentes: hay un ciclo entre las fuentes");
      listaFuentes->Exchange(k, encontrada);
    }
    std::vector<std::vector<int32_t>> dep(static_cast<size_t>(n));
    for (int32_t a = 0; a < n; ++a)
      for (int32_t i = a + 1; i < n; ++i)
        if (item(i)->referenciaAFuente(item(a))) dep[static_cast<size_t>(a)].push_back(i);
    return dep;
  }

  void esclavizar() {
    fuentes.clear();
    for (int32_t i = 0; i < listaFuentes->Count(); ++i) {
      TFuenteAleatoria* s = item(i);
      const int32_t d = s->durPasoDeSorteoEnHoras;
      if (d != 0 && std::fabs(d - globs->horasDelPaso) > 1e-9) {
        std::unique_ptr<TCosa> c = listaFuentes->Delete(i);
        std::unique_ptr<TFuenteAleatoria> esclava(static_cast<TFuenteAleatoria*>(c.release()));
        reemplazadas.push_back(esclava.get());
        const std::string nombre = esclava->nombre;
        const bool resumir = esclava->ResumirPromediando;
        if (d < globs->horasDelPaso)
          listaFuentes->Insert(i, std::make_unique<TEsclavizadorSubMuestreado>(0, "SubMuestreada_" + nombre,
                                                                               std::move(esclava), resumir));
        else
          listaFuentes->Insert(
              i, std::make_unique<TEsclavizadorSobreMuestreado>(0, "SobreMuestreada_" + nombre, std::move(esclava)));
      }
      fuentes.push_back(item(i));
    }
  }

  void dividir(const std::vector<std::vector<int32_t>>& dep) {
    const size_t n = fuentes.size();
    std::vector<int32_t> nivel(n, 0);
    for (size_t r = 0; r < n; ++r)
      for (const int32_t i : dep[r]) {
        if (division == TDivision::PorEsclavas)
          nivel[static_cast<size_t>(i)] +=
              nivel[r] + (fuentes[r]->esclavizador || dynamic_cast<TEsclavizador*>(fuentes[r]) ? 1 : 0);
        else
          nivel[static_cast<size_t>(i)] += 1;
      }
    for (size_t i = 0; i < n; ++i) (nivel[i] == 0 ? listaA : listaB).push_back(fuentes[i]);
  }
};

}  // namespace zelbar::prueba
