// The load-flow step iterator: every LP pass of a step is checked on the AC
// network of a PSS/E RAW case, and what the network carries is fed back to
// the arcs' cards before the next pass.
//
// The dispatch and the network meet through zones: a node's ZonaFlucar is
// the number of a zone record of the case, and an arc stands for the
// elements between the zones of its two nodes. Actors name their RAW records
// by bus number (barras_flucar) and identifier (codigos_flucar), found once
// at creation.
//
// Moments of a step (the room calls them):
//   InicioDelPaso      the cards get their own values back, unless the
//                      previous step ended after more than one pass below its
//                      limit (then they keep what its feedback left);
//   EvaluarIteracion   after each pass but the last: one load flow per poste
//                      from the pass's dispatch, the zone flows and overloads,
//                      the reports; true asks for another pass (an overload
//                      above kSobrecargaOtraPasada MW);
//   PrepararIteracion  before each pass from the second to the one before
//                      the limit: rewrites the cards (efficiency, capacity,
//                      toll, each under its switch of TGlobs) and the arcs'
//                      capacities of the step, without a new draw.
//
// Cards. Each card's own values are kept when it first becomes active and
// given back at a step's start under the rule above and when the iterator
// goes (the room makes a new one at each run's preparation), so a run never
// starts from another run's feedback.
//
// Ownership and threads. The iterator owns its case and is owned by its
// room; a worker room has its own. Nothing is shared or locked. Reports go
// to the room's results folder, a worker's names carrying its "_hilo<N>".
// Zone matrices and per-poste arrays are sized at creation.
//
// Power units: MW and Mvar, flows as the per-unit values times the case's
// SBASE.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "engine/iteradordepasozelbar.h"
#include "loadflow/flucar.h"

namespace zelbar {

class TSalaDeJuego;
class TGlobs;
class TArco;
class TFichaArco;
class TActorUniNodal;
class TGenerador;
class TDemanda;

// A poste whose worst zone-pair overload exceeds this (MW) asks for another
// pass.
inline constexpr NReal kSobrecargaOtraPasada = 2.0;

// Accumulated seconds between iniciar and detener.
class TCronometroFlucar {
 public:
  void limpiar() { acumulado_ = 0; }
  void iniciar() { inicio_ = std::chrono::steady_clock::now(); }
  void detener() { acumulado_ += std::chrono::duration<NReal>(std::chrono::steady_clock::now() - inicio_).count(); }
  NReal leer() const { return acumulado_; }

 private:
  NReal acumulado_ = 0;
  std::chrono::steady_clock::time_point inicio_{};
};

// Lines written to a stream go to the room's console sink, one call a line.
class TConsolaSala : public std::streambuf {
 public:
  explicit TConsolaSala(const TGlobs& globs) : globs_(globs) {}

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  const TGlobs& globs_;
  std::string linea_;
};

class TIteradorFlucar : public TIteradorDePasoZelbar {
 public:
  // Reads the case named by iteracion_flucar_Archivo_Flucar (a relative
  // name is a file of the scenario's folder), finds every coded record,
  // writes "caso_base.xlt" and starts the overload log. Raises naming the
  // file, the actor, the zone or the demand that does not fit.
  explicit TIteradorFlucar(TSalaDeJuego& sala);
  ~TIteradorFlucar() override;
  TIteradorFlucar(const TIteradorFlucar&) = delete;
  TIteradorFlucar& operator=(const TIteradorFlucar&) = delete;

  void InicioDelPaso() override;
  bool EvaluarIteracion() override;
  void PrepararIteracion() override;

  // Loads the dispatch of poste p onto the case.
  void cargarPotencias(int32_t p);

  // The files, in the room's results folder.
  std::string archivoCasoBase() const;
  std::string archivoDebug() const;
  std::string archivoSobrecargas() const;
  // The per-poste report of poste p (from 0) of pass k.
  std::string archivoPoste(int32_t p, int32_t k) const;

  TSalaDeJuego& sala;
  std::unique_ptr<TFlucar> flucar;
  int32_t nGeneradores = 0, nDemandas = 0, nComercios = 0, nNodos = 0, nArcos = 0, nZonas = 0;
  TCronometroFlucar cronometro;
  NReal tCargaPot = 0, tResolFlujo = 0, tAnalisisSobrec = 0, tModificacionParam = 0;
  // Per poste.
  std::vector<TMatrizZonas> flujoRecibido, flujoEnviado, capacidadZonas, sobrecargaZonas;
  std::vector<NReal> cargaZona;  // by zone index, MW, injection sign
  std::vector<NReal> difArco;    // per arc

 private:
  // An arc with its zone indices and the own values of its cards.
  struct TFichaGuardada {
    TFichaArco* ficha = nullptr;
    bool guardada = false;
    std::vector<NReal> rendimiento, peaje, PMax;
  };
  struct TArcoZonas {
    TArco* arco = nullptr;
    int32_t zA = 0, zB = 0;  // indices
    int32_t numeroA = 0, numeroB = 0;
    std::vector<TFichaGuardada> fichas;
  };
  // A coded actor and the RAW records its codes name.
  struct TGeneradorCodificado {
    TGenerador* gen = nullptr;
    bool eolico = false;
    std::vector<TRaw_Generator*> maquinas;
    TRaw_Load* carga = nullptr;  // a wind farm's
  };
  struct TComercioCodificado {
    TActorUniNodal* actor = nullptr;
    std::vector<TRaw_Load*> cargas;
  };

  TGlobs& globs() const;
  int32_t pasadasMaximas() const;
  void cargarCaso(const std::string& archivo);
  void buscarRegistros();
  TFichaGuardada& guardada(TArcoZonas& a);
  void restaurarFichas(bool todas);
  void resolverPoste();
  void escribirInformePoste(const std::string& ruta, int32_t p, NReal peor);
  void escribirControlDeArcos(const std::string& ruta, int32_t p);
  void consola(const std::string& texto) const;

  TConsolaSala bufConsola_;
  std::ostream consola_;
  std::string carpeta_;
  std::vector<TArcoZonas> arcos_;
  std::vector<TDemanda*> demandas_;
  std::vector<int32_t> zonaDemanda_;  // zone index of each demand's node
  std::vector<TGeneradorCodificado> generadores_;
  std::vector<TComercioCodificado> comercios_;
  std::string linea_;  // console line, its storage kept
};

// Makes the program create a TIteradorFlucar for every room that asks for
// the load flow (once, at start-up).
void instalarIteradorFlucar();

}  // namespace zelbar
