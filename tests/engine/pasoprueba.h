// Recording fakes for the room's preparation and step machinery: actors of
// each list class and sources that write "name.hook" into one shared log,
// either declaring every filtered hook or overriding them all while
// declaring none (the room must then never call those); a step iterator and
// a template-index reader. Also a room made in code for these tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "actors/actores.h"
#include "actors/arcos.h"
#include "actors/demandas.h"
#include "actors/generadores.h"
#include "actors/mercadospot.h"
#include "actors/usogestionable_postizado.h"
#include "engine/iteradordepasozelbar.h"
#include "engine/lectorindicesplantilla.h"
#include "engine/salasdejuego.h"
#include "sources/fuentesaleatorias.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar::prueba {

using TBitacora = std::vector<std::string>;

// The room of salaVacia with settings of the given postes over 2021 (the
// TGlobs defaults otherwise), results into carpeta, simulating.
std::unique_ptr<TSalaDeJuego> salaDePaso(const TDAofNReal& durpos, const std::string& carpeta);

template <class T>
T& agregarA(TListaDeCosasConNombre& lista, std::unique_ptr<T> c) {
  T& r = *c;
  lista.Add(std::move(c));
  return r;
}

inline constexpr THooksActor kTodosLosHooksActor = THookActor::SorteosDelPaso | THookActor::PosicionarseEnEstrellita |
                                                   THookActor::EscribirOptValor | THookActor::CalcularPMediaDespachada |
                                                   THookActor::EvolucionarEstado | THookActor::RequiereNuevaIteracion;

// Base is a TActor class; the constructor takes the log, then Base's
// arguments after the life dates and unit cards (nothing, a node, or two).
template <class Base, bool kDeclara = true>
class TActorRegistrador : public Base {
 public:
  static constexpr THooksActor kHooks = kDeclara ? Base::kHooks | kTodosLosHooksActor : Base::kHooks;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TBitacora* log;
  bool otraPasada = false;  // what RequiereNuevaIteracion answers

  template <class... A>
  TActorRegistrador(TBitacora& log_, const std::string& nombre_, A... nodos)
      : Base(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), nodos...), log(&log_) {
    conFichasPorDefecto(*this);
  }

  void PrepararMemoria(TCatalogo* c, TGlobs* g) override {
    anotar("PrepararMemoria");
    Base::PrepararMemoria(c, g);
  }
  void PrepararFichas(TCatalogo* c) override {
    anotar("PrepararFichas");
    Base::PrepararFichas(c);
  }
  void RegistrarFunciones(TEvaluadorExpresionesSimples&) override { anotar("RegistrarFunciones"); }
  void DimensionarEstado(int32_t&, int32_t&, int32_t&, int32_t&) override { anotar("DimensionarEstado"); }
  void RegistrarVariablesDeEstado(TAdminEstados&) override { anotar("RegistrarVariablesDeEstado"); }
  void InicioCronica() override { anotar("InicioCronica"); }
  void InicioDelPaso() override { anotar("InicioDelPaso"); }
  void SorteosDelPaso(bool s) override { anotar(s ? "SorteosDelPaso(T)" : "SorteosDelPaso(F)"); }
  void PosicionarseEnEstrellita() override { anotar("PosicionarseEnEstrellita"); }
  void ExportarEstado(bool f) override { anotar(f ? "ExportarEstado(T)" : "ExportarEstado(F)"); }
  void CalcularValoresHorarios() override { anotar("CalcularValoresHorarios"); }
  void PrepararPaso() override { anotar("PrepararPaso(" + std::to_string(this->globs->cntIterPaso) + ")"); }
  // The problem hooks keep Base's work (a node its rows).
  void ContarVariablesYRestricciones(int32_t& v, int32_t& e, int32_t& r) override {
    anotar("Contar");
    Base::ContarVariablesYRestricciones(v, e, r);
  }
  void CargarProblema(TEscritorProblema& s, int32_t i) override {
    anotar("CargarProblema#" + std::to_string(i));
    Base::CargarProblema(s, i);
  }
  void FijarCotas(TEscritorProblema& s, int32_t i) override {
    anotar("FijarCotas#" + std::to_string(i));
    Base::FijarCotas(s, i);
  }
  void LeerResultados(const TLectorSolucion& s, int32_t i) override {
    anotar("LeerResultados#" + std::to_string(i));
    Base::LeerResultados(s, i);
  }
  void CalcularPMediaDespachada() override { anotar("CalcularPMediaDespachada"); }
  void EvolucionarEstado() override { anotar("EvolucionarEstado"); }
  void FinCronica() override { anotar("FinCronica"); }
  bool RequiereNuevaIteracion(int32_t n, NReal&) override {
    anotar("RequiereNuevaIteracion(" + std::to_string(n) + ")");
    return otraPasada;
  }
  void GuardarValorMarginalDelEstado() override { anotar("GuardarValorMarginalDelEstado"); }
  void AcumularValorMarginalDelEstado(NReal) override { anotar("AcumularValorMarginalDelEstado"); }
  void EscribirOptValor(std::ostream&) const override { anotar("EscribirOptValor"); }

 protected:
  void anotar(const std::string& que) const { log->push_back(this->nombre + "." + que); }
};

using TNodoRegistrador = TActorRegistrador<TNodo>;
using TDemandaRegistradora = TActorRegistrador<TDemanda>;
using TGeneradorRegistrador = TActorRegistrador<TGenerador>;
using TArcoRegistrador = TActorRegistrador<TArco>;
using TSuministroRegistrador = TActorRegistrador<TActor>;
using TComercioRegistrador = TActorRegistrador<TComercioInternacional>;
using TUsoRegistrador = TActorRegistrador<TUsoGestionable_postizado>;
using TGeneradorSinDeclarar = TActorRegistrador<TGenerador, false>;

inline constexpr THooksFuente kTodosLosHooksFuente = THookFuente::InfoCronicaStr | THookFuente::CostoDirectoDelPaso |
                                                     THookFuente::PosicionarseEnEstrellita |
                                                     THookFuente::EvolucionarEstado;

// A source with one terminal that logs its hooks (a null log logs nothing)
// and refers to the sources in refs. With nFunciones it answers dim_BC as a
// source with that many registered functions; DimensionarEstado adds
// nContinuasPropias continuous variables.
template <bool kDeclara>
class TFuenteRegistradoraT : public TFuenteAleatoria {
 public:
  static constexpr THooksFuente kHooks = kDeclara ? kTodosLosHooksFuente : THooksFuente{};
  THooksFuente hooksDeclarados() const override { return kHooks; }

  TBitacora* log;
  std::vector<const TFuenteAleatoria*> refs;
  int32_t nFunciones = 0;
  int32_t nContinuasPropias = 0;

  TFuenteRegistradoraT(TBitacora* log_, const std::string& nombre_, int32_t durPaso = 0)
      : TFuenteAleatoria(0, nombre_, durPaso, true), log(log_) {
    *NombresDeBornes_Publicados = {"valor"};
  }

  void Sortear(TDAofNReal&) override {}
  void ValorEsperado(TDAofNReal&) override {}
  void PrepararMemoria(TCatalogo* c, TGlobs* g) override {
    anotar("PrepararMemoria");
    TFuenteAleatoria::PrepararMemoria(c, g);
  }
  void PrepararFichas(TCatalogo*) override { anotar("PrepararFichas"); }
  void RegistrarFunciones(TEvaluadorExpresionesSimples&) override { anotar("RegistrarFunciones"); }
  void RegistrarVariablesDeEstado(TAdminEstados&) override { anotar("RegistrarVariablesDeEstado"); }
  void InicioCronica() override { anotar("InicioCronica"); }
  void CalcularSalidasEsperadas() override { anotar("CalcularSalidasEsperadas"); }
  void SorteosDelPaso(bool s) override { anotar(s ? "SorteosDelPaso(T)" : "SorteosDelPaso(F)"); }
  void EvaluarFuncionesRegistradas() override { anotar("EvaluarFuncionesRegistradas"); }
  void CalcularSalidasDelPaso() override { anotar("CalcularSalidasDelPaso"); }
  void PosicionarseEnEstrellita() override { anotar("PosicionarseEnEstrellita"); }
  void ExportarEstado(bool f) override { anotar(f ? "ExportarEstado(T)" : "ExportarEstado(F)"); }
  void EvolucionarEstado() override { anotar("EvolucionarEstado"); }
  std::string InfoCronicaStr() override { return nombre; }
  NReal CostoDirectoDelPaso() override { return 0.0; }
  int32_t dim_BC() const override { return nFunciones; }
  void DimensionarEstado(int32_t& nCont, int32_t&, int32_t&, int32_t&) override { nCont += nContinuasPropias; }
  bool referenciaAFuente(const TFuenteAleatoria* f) const override {
    for (const TFuenteAleatoria* r : refs)
      if (esLaFuente(r, f)) return true;
    return false;
  }

 private:
  void anotar(const std::string& que) const {
    if (log) log->push_back(nombre + "." + que);
  }
};

using TFuenteRegistradora = TFuenteRegistradoraT<true>;
using TFuenteSinDeclarar = TFuenteRegistradoraT<false>;

class TIteradorRegistrador : public TIteradorDePasoZelbar {
 public:
  explicit TIteradorRegistrador(TBitacora& log_) : log(&log_) {}
  TBitacora* log;
  int32_t pasadasPedidas = 0;  // EvaluarIteracion answers true this many times

  void InicioDelPaso() override { log->push_back("iterador.InicioDelPaso"); }
  bool EvaluarIteracion() override {
    log->push_back("iterador.EvaluarIteracion");
    return pasadasPedidas-- > 0;
  }
  void PrepararIteracion() override { log->push_back("iterador.PrepararIteracion"); }
};

// Gives each template file the indices listed for it.
class TLectorIndicesFijo : public TLectorIndicesPlantilla {
 public:
  std::vector<std::pair<std::string, std::vector<TIndicePlantilla>>> porArchivo;
  std::vector<TIndicePlantilla> LeerIndices(const std::string& archivo) const override {
    for (const auto& [a, ix] : porArchivo)
      if (a == archivo) return ix;
    return {};
  }
};

}  // namespace zelbar::prueba
