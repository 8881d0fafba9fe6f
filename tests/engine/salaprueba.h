// What the room tests share: the registration of the room's classes and of a
// test actor for each of its lists (counting how many are alive, so a test
// sees that each is freed once), rooms built in code, and a writer of any
// registered class's block as a file of an older version holds it (the keys
// of that version, in declaration order, defaults unless given).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/arcos.h"
#include "actors/demandas.h"
#include "actors/fuel/combustible.h"
#include "actors/fuel/demandacombustibleaniobaseeindices.h"
#include "actors/generadores.h"
#include "actors/mercadospot.h"
#include "actors/nodos.h"
#include "actors/tramosalmacen.h"
#include "actors/usogestionable_postizado.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/problemalineal.h"
#include "sources/fuenteconstante.h"

namespace zelbar::prueba {

// Once per program; also closes standard input when it is a terminal.
void registrarClasesDeSala();

// A storage's credit for its end state: the prices of its segments at the
// solution.
inline NReal creditoDeTramos(const TValorFinalPorTramos& v, const TLectorSolucion& spx) {
  NReal c = 0.0;
  for (int32_t t = 0; t < v.nT; ++t) c += v.precio[static_cast<size_t>(t)] * spx.valorVariable(v.kT + t);
  return c;
}

// Counts the things of T alive (rooms load on several threads at once).
template <class T>
struct TContadas {
  static inline std::atomic<int> vivas = 0;
};

template <class Base>
class TContada : public Base, public TContadas<Base> {
 public:
  TContada() { ++TContadas<Base>::vivas; }
  TContada(int32_t capa, const std::string& nombre) : Base(capa, nombre, TFecha(0.0), TFecha(0.0), nullptr, nullptr) {
    ++TContadas<Base>::vivas;
  }
  ~TContada() override { --TContadas<Base>::vivas; }
};

class TGeneradorPrueba : public TContada<TGenerador> {
 public:
  using TContada::TContada;
};
class TDemandaPrueba : public TContada<TDemanda> {
 public:
  using TContada::TContada;
};
class TSuministroPrueba : public TContada<TActorUniNodal> {
 public:
  using TContada::TContada;
};
class TComercioPrueba : public TContada<TComercioInternacional> {
 public:
  using TContada::TContada;
};
class TUsoPrueba : public TContada<TUsoGestionable_postizado> {
 public:
  using TContada::TContada;
};
class TArcoPrueba : public TArco, public TContadas<TArco> {
 public:
  TArcoPrueba() { ++vivas; }
  TArcoPrueba(int32_t capa, const std::string& nombre, TNodo* a, TNodo* b)
      : TArco(capa, nombre, TFecha(0.0), TFecha(0.0), nullptr, a, b) {
    ++vivas;
  }
  ~TArcoPrueba() override { --vivas; }
};
class TCombustiblePrueba : public TCombustible, public TContadas<TCombustible> {
 public:
  TCombustiblePrueba() { ++vivas; }
  TCombustiblePrueba(int32_t capa, const std::string& nombre) : TCombustible(capa, nombre) { ++vivas; }
  ~TCombustiblePrueba() override { --vivas; }
};

// A room made in code with every list present and empty, the settings of a
// daily step over 2021, and the scenario "Base" active.
std::unique_ptr<TSalaDeJuego> salaVacia();

// Layered room: nodes N1 (layer 0) and N2 (1); generators G0 (0, at N1, with
// unit cards of layers 0 and 1), G1 (1, at N2) and, at N2 in layer 1 on
// F1, the wind farm W1, the directional wind farm X1 and the photovoltaic
// farm P1; demands D0 (0, N1) and D1
// (1, N2); supply S1 (1); arcs A0 (0, N1 to N1) and A1 (1, N1 to N2); trade
// C1 (1, N2); managed use U0 (0, N1); in layer 1 at N2 an arc with scheduled
// outages L1, markets M1 (plain), M2 (per poste) and M3 (weekly detail)
// priced by F1, a contract K1 and a managed use U1 of D1, one card each;
// sources F0 (0) and F1 (1); fuels K0
// (0) and K1 (1), K0 with a card; at layer 0 a fuel network on K0: node
// NG, supply SG, pipeline LG (NG to NG), fuel demand QG (its base year in
// kArchivoAnioBaseGas) and the two fuel-network bases UG and BG; a
// template of each layer; scenarios "Base" [0], "Todo" [0, 1], "Vacio" []
// and "Uno" [1].
std::unique_ptr<TSalaDeJuego> salaEnCapas();

TNodo* agregarNodo(TSalaDeJuego& sala, int32_t capa, const std::string& nombre);

// The base year of the fuel demand QG of salaEnCapas, beside the scenario.
inline constexpr const char* kArchivoAnioBaseGas = "gas_base.bin";

// Writes the room as a scenario file, as saving does, and beside it the
// base year of each of its base-year fuel demands whose file name is
// relative (a flat year, as pruebas::escribirAnioBasePlano writes).
void escribirSala(const TSalaDeJuego& sala, const std::string& archivo);
// The archive text of a thing under the key "sala", as a file holds it.
std::string textoDeSala(const TSalaDeJuego& sala);

// The block of a registered class as a file of that version holds it:
// "<+Clase>" and its keys of the version, in declaration order, then
// "<-Clase>;". A key's text is valores' (without the ";" of a one-line
// field; a whole block or "NIL;" for a nested thing), else its declared
// default ("NIL;" for nested things, "<?.?>" for references).
std::string bloqueDeVersion(const std::string& clase, int32_t version,
                            const std::map<std::string, std::string>& valores = {});
// A named list block: Nombre, capa 0, the count and the item blocks.
std::string bloqueLista(const std::string& clase, const std::string& nombre,
                        const std::vector<std::string>& items = {});
// The settings of a daily step over 2021 at that version (dates day first
// for versions up to 45).
std::string globsDeVersion(int32_t version);
// A room file of that version: "VERSION=", then the room's block with
// valores, where the settings default to globsDeVersion and every list the
// version has to an empty one.
std::string salaDeVersion(int32_t version, std::map<std::string, std::string> valores = {});
// An actor of a test class at that version, at a node (or none).
std::string actorDeVersion(const std::string& clase, int32_t version, const std::string& nombre,
                           const std::string& nodo = "");

}  // namespace zelbar::prueba
