// A solar thermal plant: units with a minimum and a maximum power switched
// on and off per poste, whose usable power in each poste is a source
// terminal (the sun of that poste, per unit, times FAmp). Without a store a
// poste uses only its own sun; with one, the step's collected energy may be
// shifted between postes through each poste's storage efficiency.
//
// Step problem (N postes, h_i hours; c0 first column, k0 first integer
// slot, r0 first row), when some unit is available:
//   P_i   c0 + i - 1, MW above the running units' minimum: +1 in the
//         node's balance, -cv·h_i in the objective, bound n·(PMax - PMin)·1.1;
//   A_i   c0 + N + i - 1, slot k0 + i - 1, units on: PMin in the balance,
//         -c0·h_i in the objective, bound n (0 in a poste without store
//         whose sun is below PMin), P_i switched off with it;
//   r_i   r0 + i - 1: -P_i + s_i·A_i >= 0, s_i = PMax - PMin with a store,
//         else min(max(b_i - PMin, 0), PMax - PMin);
//   E     r0 + N, with the store: -Σ h_i·(P_i + PMin·A_i) / η_i + the step's
//         collected energy Σ b_i·h_i.
// Under a forcing A_i = min(n, ceil(P / PMax)) and P_i = P - A_i·PMin, the
// capacity rows left empty. Lambda_P of a poste with units on is (reduced
// cost of P_i - multiplier of r_i) / h_i; a poste with none offers at the
// mean cost at full power.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaSolarTermico : public TFichaLPD {
 public:
  NReal PMin = 0.0;                                         // MW per unit
  NReal PMax = 0.0;                                         // MW per unit
  NReal cv_min = 0.0;                                       // USD/MWh up to PMin
  NReal cv = 0.0;                                           // USD/MWh above PMin
  TFuenteAleatoria* indicePreciosPorCombustible = nullptr;  // not owned
  std::string bornePreciosPorCombustible;
  NReal disp = 0.0;  // p.u.
  bool HayAlmacenDeEnergia = false;
  NReal tRepHoras = 0.0;                     // h
  NReal PagoPorDisponibilidad_USD_uh = 0.0;  // USD/MWh of collected energy; files before 98
  NReal PagoPorEnergia = 0.0;                // USD/MWh; files before 98
  TDAofNReal rendimiento_almacen;            // p.u. per poste
  NReal FAmp = 0.0;                          // p.u.
  int32_t iBornePreciosPorCombustible = -1;  // set when the cards are prepared

  TFichaSolarTermico() = default;
  using TFichaLPD::TFichaLPD;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  void escribirCeldas(std::ostream& f) const override;

 private:
  bool HayRestriccionEmaxPasoDeTiempoV0_ = false;  // files before 89, unused
  NReal EmaxPasoDeTiempoV0_ = 0.0;
};

class TSolarTermico : public TGenerador {
 public:
  static constexpr THooksActor kHooks =
      TGenerador::kHooks | THookActor::SorteosDelPaso | THookActor::CalcularPMediaDespachada;
  THooksActor hooksDeclarados() const override { return kHooks; }

  std::unique_ptr<TListaDeCosas> fuentesAleatoriasPotenciasPorPoste;  // of TFuenteAleatoria_Borne
  TFichaSolarTermico* fichaActiva = nullptr;                          // in lpd
  TDAofNInt NMaqsDespachadas;                                         // per poste
  TDAofNReal Costo;                                                   // per poste, USD
  TDAofNReal PMax;                                                    // per poste: n·(PMin + s_i), MW
  TDAofNReal PUtilSobreMinimo;                                        // per poste: s_i, MW per unit
  int32_t MaxNMaqsDespachadasEnElPaso = 0;
  NReal c0 = 0.0, cv = 0.0, cve = 0.0;
  NReal PMin = 0.0;  // MW per unit
  NReal costoMedioPlena = 0.0;
  NReal PMediaDespachada = 0.0;
  int32_t NMaquinasDisponibles = 0;
  NReal PMáxDisponible = 0.0;  // MW
  NReal EnergiaSolar = 0.0;    // MWh of the step
  int32_t ivar1 = 0, ivae1 = 0, ires1 = 0;

  TSolarTermico() = default;
  TSolarTermico(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TListaDeCosas> potencias,
                std::unique_ptr<TFichasLPD> lpd);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // Refuses a terminal list shorter than the postes, unknown terminals, a
  // store whose efficiencies are fewer than the postes or not above 0, and,
  // with an active forcing, a forcing card without P or a card whose PMax is
  // not above 0.
  void PrepararFichas(TCatalogo* catalogo) override;
  NReal PotenciaFirme() const override;
  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  void CalcularPMediaDespachada() override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  bool NombreRestriccion(int32_t ires, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  std::string ClaseDeFicha() const override { return "TFichaSolarTermico"; }

 private:
  const TFichaSolarTermico& ficha(const char* operacion) const;
  void ajustarListaDeFichas();
  // Per poste: without a store, the sun does not reach the minimum.
  TDAOfBoolean sinSol_;
};

namespace usolartermico {
// Registers TSolarTermico and TFichaSolarTermico.
void registrarClases();
void finalizarClases();
}  // namespace usolartermico

}  // namespace zelbar
