/*
 * Builds the inputs of a simulation test and parses the text that a run leaves behind. The room
 * and the constant future-cost function are independent, but they cover the same days only when
 * built with the same nPasos. Reading goes from the whole file to lines and then to tab-separated
 * cells, and a single cursor walks header, chronicle blocks and closing line in that order. A
 * departure from the layout that the reader detects raises an exception.
 */
#include <sstream>
#include <stdexcept>

#include "tests/engine/pasoprueba.h"
#include "tests/engine/simulacionprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar::prueba {

std::unique_ptr<TSalaDeJuego> salaDeSimulacion(const std::string& carpeta, int32_t nPasos, int32_t nCronicas,
                                               const TDAofNReal& durpos) {
  auto s = salaDePaso(durpos, carpeta);
  TGlobs& g = *s->globs_;
  // Dates count in days, so nPasos = 3 from 2021-01-01 ends the simulation at 2021-01-04.
  g.fechaFinSim = TFecha(g.fechaIniSim.dt + nPasos);
  g.fechaFinOpt = g.fechaFinSim;
  g.fechaGuardaSim = g.fechaIniSim;
  g.NCronicasSim = nCronicas;
  g.tasaDeActualizacion = 0.1;
  g.publicarSoloVariablesUsadasEnVorpex3 = false;
  TNodo& n = agregarA(*s->nods, nodoDespacho("N"));
  s->dems->Add(std::make_unique<TDemandaDespacho>("D", &n, TDAofNReal(durpos.size(), 1.0), 1000.0));
  // Cost follows total hours: postes of 12 h and 12 h give 12/24 + 12/24 = 1 USD, so a durpos that
  // does not add up to 24 changes the known step cost.
  s->gens->Add(std::make_unique<TTermicaDespacho>("T", &n, 1.0 / 24.0, 10.0));
  // What loading does for a room read from a file: the view the publishing
  // walks.
  for (TListaDeCosasConNombre* l : {s->nods.get(), s->dems.get(), s->gens.get()})
    for (int32_t i = 0; i < l->Count(); ++i) s->listaDeActores.Add(dynamic_cast<TActor*>(l->getItem(i)));
  return s;
}

std::shared_ptr<TAdminEstados> cfConstante(int32_t nPasos, NReal K) {
  auto a = std::make_shared<TAdminEstados>(1, 0, nPasos);
  a->Registrar_Continua(0, 2, "x", "u", 0.0, 1.0);
  const TFecha ini = TFecha::CreateDesdeAnioMesDia(2021, 1, 1);
  a->ClearElEspacioTiempo(ini, TFecha(ini.dt + nPasos), nullptr, false, 24.0);
  a->PrimeraEstrella();
  // Every star is filled at every time point, so no state or date is left with a value other than
  // K.
  do
    for (int32_t k = 0; k < a->nPuntosT; ++k) a->SetCF_Estrella(k, K);
  while (a->SiguienteEstrella());
  return a;
}

std::vector<std::string> lineas(const std::string& texto) {
  std::vector<std::string> r;
  std::string l;
  std::istringstream in(texto);
  while (std::getline(in, l)) {
    // getline removes only the LF, so a CRLF ending would otherwise stay hidden in the last cell.
    if (!l.empty() && l.back() == '\r') throw std::runtime_error("línea con CR: " + l);
    r.push_back(l);
  }
  return r;
}

TFila celdas(const std::string& linea) {
  TFila r;
  size_t i = 0;
  for (;;) {
    const size_t j = linea.find('\t', i);
    // Empty cells are kept: "a", two tabs and "b" give three cells, and an empty line gives one
    // empty cell.
    r.push_back(linea.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) return r;
    i = j + 1;
  }
}

TArchivoResultados leerResultados(const std::string& ruta) {
  const std::string texto = pruebas::leerArchivo(ruta);
  if (texto.empty()) throw std::runtime_error("archivo vacío o ausente: " + ruta);
  // Checked on the raw text because getline returns an unterminated last line just like a complete
  // one.
  if (texto.back() != '\n') throw std::runtime_error("la última línea no termina en LF: " + ruta);
  const std::vector<std::string> ls = lineas(texto);
  TArchivoResultados a;
  size_t k = 0;
  for (; k < 8 && k < ls.size(); ++k) a.encabezado.push_back(celdas(ls[k]));
  if (a.encabezado.size() < 8 || a.encabezado[7][0] != "NActores:") throw std::runtime_error("encabezado corto");
  const int nActores = std::stoi(a.encabezado[7].at(1));
  // The bound is inclusive, so one line more than the actor count is taken: with 2 actors, 3 lines
  // follow the first 8.
  for (int i = 0; i <= nActores; ++i, ++k) a.encabezado.push_back(celdas(ls.at(k)));
  while (k < ls.size()) {
    if (ls[k].empty()) {
      TBloqueCronica b;
      b.cronica = celdas(ls.at(k + 1));
      if (b.cronica[0] != "CRONICA:") throw std::runtime_error("bloque sin CRONICA: " + ls[k + 1]);
      for (size_t h = 0; h < 4; ++h) b.cabeza.push_back(celdas(ls.at(k + 2 + h)));
      // Skips the blank line, the CRONICA line and the four header rows, leaving k on the first
      // step row.
      k += 6;
      while (k < ls.size() && !ls[k].empty() && !ls[k].starts_with("Fin simulación:"))
        b.filas.push_back(celdas(ls[k++]));
      a.bloques.push_back(std::move(b));
    } else if (ls[k].starts_with("Fin simulación:")) {
      a.cierre = celdas(ls[k++]);
      if (k != ls.size()) throw std::runtime_error("líneas tras el cierre");
    } else {
      throw std::runtime_error("línea inesperada: " + ls[k]);
    }
  }
  return a;
}

}  // namespace zelbar::prueba
