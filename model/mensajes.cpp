/*
 * Routes each kind of message to the matching callback of the sink passed in, or to the
 * process-wide one when that sink is null. The five public senders differ only in the member and
 * default they hand to entregar.
 */
#include "model/mensajes.h"

namespace zelbar {

TProcTexto procAdvertencia;
TProcTexto procCampoNoEsperado;
TProcTexto procCampoFaltante;
TProcTexto procConsola;
TProcTexto procPausa;

namespace {

void entregar(const TSumideroAdvertencias* s, TProcTexto TSumideroAdvertencias::*proc, const TProcTexto& omision,
              const std::string& texto) {
  // The choice is made by sink, not by callback: a sink whose member is empty drops the text and
  // does not fall back to the default.
  const TProcTexto& p = s ? s->*proc : omision;
  if (p) p(texto);
}

}  // namespace

// Replaces all five defaults by copy, so an empty member of s silences that kind.
void fijarSumideroDelProceso(const TSumideroAdvertencias& s) {
  procAdvertencia = s.advertencia;
  procCampoNoEsperado = s.campoNoEsperado;
  procCampoFaltante = s.campoFaltante;
  procConsola = s.consola;
  procPausa = s.pausa;
}

void advertir(const TSumideroAdvertencias* s, const std::string& texto) {
  entregar(s, &TSumideroAdvertencias::advertencia, procAdvertencia, texto);
}

void avisarCampoNoEsperado(const TSumideroAdvertencias* s, const std::string& texto) {
  entregar(s, &TSumideroAdvertencias::campoNoEsperado, procCampoNoEsperado, texto);
}

void avisarCampoFaltante(const TSumideroAdvertencias* s, const std::string& texto) {
  entregar(s, &TSumideroAdvertencias::campoFaltante, procCampoFaltante, texto);
}

void escribirConsola(const TSumideroAdvertencias* s, const std::string& texto) {
  entregar(s, &TSumideroAdvertencias::consola, procConsola, texto);
}

void pausar(const TSumideroAdvertencias* s, const std::string& texto) {
  entregar(s, &TSumideroAdvertencias::pausa, procPausa, texto);
}

}  // namespace zelbar
