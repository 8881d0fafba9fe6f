#include "postpro/histovarsops.h"

#include <fstream>
#include <locale>
#include <stdexcept>

#include "model/auxiliares.h"
#include "model/fechas.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "postpro/tvorpex.h"

namespace zelbar {

void TVarIdxs::resolver(TResultadosSim_MultiARchivo& conjunto) {
  columnas = conjunto.IndicesVariable(actor, variable);
  resultado = &conjunto;
}

std::string TVarIdxs::DefinicionStr() const {
  return EntrecomillarSiNecesario(nombre) + '\t' + EntrecomillarSiNecesario(actor) + '\t' +
         EntrecomillarSiNecesario(variable) + '\t' + archivo;
}

void TCronVar::inicializar(int32_t nCronicas_, int32_t nPasos_, double PrimeraMuestra_dt_, double DurPaso_horas_) {
  if (nCronicas_ < 1 || nPasos_ < 1)
    throw EDatosErroneos("TCronVar.inicializar: llamaron al inicializar de la CronVar " + nombre +
                         " con nCronicas o nPasos <= 0. Asegurese que todas las CronVars que son usadas como "
                         "parámetro en una PostOper sean utilizadas antes por una CronOper.");
  const TSumideroAdvertencias* s = contexto_ ? contexto_->sumidero : nullptr;
  if (nPasos > 0) {
    if (nPasos == nPasos_ && nCronicas == nCronicas_) return;
    escribirConsola(s, "ATENCION!: Reinicializando CronVar: " + nombre + "( " + std::to_string(nPasos) + "x" +
                           std::to_string(nCronicas) + " )->( " + std::to_string(nPasos_) + "x" +
                           std::to_string(nCronicas_) + " )");
    valores.clear();
  }
  nCronicas = nCronicas_;
  nPasos = nPasos_;
  PrimeraMuestra_dt = PrimeraMuestra_dt_;
  DurPaso_horas = DurPaso_horas_;
  valores.assign(static_cast<size_t>(nPasos), TDAofNReal(static_cast<size_t>(nCronicas), 0.0));
  escribirConsola(s,
                  "Inicializar( " + nombre + ", " + std::to_string(nPasos) + "x" + std::to_string(nCronicas) + " ) ");
}

void TCronVar::fueraDeForma(int32_t kPaso, int32_t kCronica) const {
  throw EEstadoIncorrecto("TCronVar: la CronVar " + nombre + " de " + std::to_string(nPasos) + " pasos y " +
                          std::to_string(nCronicas) + " crónicas no tiene el paso " + std::to_string(kPaso) +
                          " ni la crónica " + std::to_string(kCronica) + " (índices desde 0)");
}

std::string TCronVar::DefinicionStr() const { return EntrecomillarSiNecesario(nombre); }

namespace {

std::ofstream crear(const std::string& ruta) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f.imbue(std::locale::classic());
  if (!f) throw std::runtime_error("TCronVar.exportarCSV: no pude crear el archivo " + ruta);
  return f;
}

void cerrar(std::ofstream& f, const std::string& ruta) {
  f.close();
  if (!f) throw std::runtime_error("TCronVar.exportarCSV: no pude escribir el archivo " + ruta);
}

}  // namespace

void TCronVar::exportarCSV(const std::string& archivoBase, const std::string& idstr) const {
  const std::string rutaValores = archivoBase + ".csv";
  std::ofstream f = crear(rutaValores);
  for (int32_t k = 0; k < nPasos; ++k) {
    f << FloatToStr(valor(k, 0));
    for (int32_t c = 1; c < nCronicas; ++c) f << ',' << FloatToStr(valor(k, c));
    f << '\n';
  }
  cerrar(f, rutaValores);

  const std::string rutaDef = archivoBase + "_def.csv";
  std::ofstream d = crear(rutaDef);
  int anio, mes, dia, hora, minuto, segundo, ms;
  DecodeDate(PrimeraMuestra_dt, anio, mes, dia);
  DecodeTime(PrimeraMuestra_dt, hora, minuto, segundo, ms);
  d << "nPasos," << nPasos << '\n'
    << "nCronicas," << nCronicas << '\n'
    << "DurPaso_horas," << FloatToStrExacto(DurPaso_horas) << '\n'
    << "PrimeraMuestra_dt," << FloatToStrExacto(PrimeraMuestra_dt) << '\n'
    << "PrimeraMuestra_Year," << anio << '\n'
    << "PrimeraMuestra_Month," << mes << '\n'
    << "PrimeraMuestra_Day," << dia << '\n'
    << "PrimeraMuestra_Hour," << hora << '\n'
    << "PrimeraMuestra_Minute," << minuto << '\n'
    << "PrimeraMuestra_Second," << segundo << '\n'
    << "PrimeraMuestra_MilliSecond," << ms << '\n'
    << "idstr," << idstr << '\n';
  cerrar(d, rutaDef);
}

// No chronicle operation kind exists yet: a template holding one fails at
// reading, so there is nothing to evaluate.
void EvaluarCronOpers(TLectorVorpex3Defs&) {}

}  // namespace zelbar
