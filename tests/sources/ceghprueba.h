// A room with one CEGH synthesiser read from a test model (the model texts
// are in tests/soporte/modeloceghprueba.h).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "tests/soporte/modeloceghprueba.h"
#include "tests/sources/salaprueba.h"

namespace zelbar::prueba {

// A room with one synthesiser, prepared for a weekly simulation from 2000-01-03.
class TEntornoCEGH {
 public:
  pruebas::CarpetaTemporal carpeta;
  std::string archivoModelo;
  std::unique_ptr<TSalaPrueba> sala;
  TFuenteSintetizadorCEGH* f = nullptr;

  void preparar(const TModeloPrueba& def, TFuenteCEGHPrueba fuente = {}, const TFecha& ini = F(2000, 1, 3),
                int32_t horasPaso = 168) {
    registrarClasesDeFuentes();
    if (archivoModelo.empty()) archivoModelo = escribirModelo(carpeta, "modelo.txt", def);
    fuente.modelo = archivoModelo;
    if (fuente.conEscenario && fuente.conjuntos.empty()) fuente.conjuntos = {conjuntoLibre(def.series.size())};
    leer(escenarioDeFuentes({fuente.texto()}), ini, horasPaso, fuente.nombre);
    sala->preparar();
    // Generators made by the preparation are seeded with the others.
    sala->globs->setSemillaAleatoria(31);
  }
  void leer(const std::string& texto, const TFecha& ini, int32_t horasPaso, const std::string& nombre = "cegh") {
    registrarClasesDeFuentes();
    sala = std::make_unique<TSalaPrueba>(globsSim(ini, TFecha(ini.dt + 36500), {NReal(horasPaso)}));
    sala->leer(texto);
    f = dynamic_cast<TFuenteSintetizadorCEGH*>(&sala->fuente(nombre));
    if (f == nullptr) throw std::runtime_error("TEntornoCEGH: " + nombre + " no es un sintetizador CEGH");
  }

  NReal b(int32_t i) const { return f->bornera[static_cast<size_t>(i)]; }
  NReal X(int32_t j) const { return b(f->Xini + j); }
  NReal Y(int32_t j) const { return b(f->Yini + j); }
  NReal Xs(int32_t j) const { return b(f->Xsini + j); }
  NReal W(int32_t j) const { return b(f->RB_primero + j); }
};

}  // namespace zelbar::prueba
