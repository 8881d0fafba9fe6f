/*
 * Gives market participants their shared behaviour: parameter cards, a random generator and a list
 * of published variables. The PublicarVariable methods first define a variable and then, on
 * request, add its shared holder to varDefsPublicadas. The heading and value writers walk that
 * list in the same order, so the list must stay unchanged between them for the columns to match.
 * PrepararMemoria has to run before code that needs globs or madreUniforme, and
 * DepurarVariablesPublicadas belongs after the used marks are set.
 */
#include "model/participemercado.h"

#include <stdexcept>

#include "model/globs.h"

namespace zelbar {

void TCosaParticipeDeMercado::AfterRead(int32_t version, int32_t idHilo) {
  TCosaConNombre::AfterRead(version, idHilo);
  // Dropping the generator lets the next PrepararMemoria make a new one, and the published list
  // starts empty. References to the earlier ones are invalid from here on.
  madreUniforme.reset();
  varDefsPublicadas = std::make_unique<TListaVarDefs>();
  // The cards are optional; when present, their list is told which thing owns it.
  if (lpd) lpd->propietario = this;
}

void TCosaParticipeDeMercado::RegistrarEnCapas(TListaDeCapas& capas, TCosa* contenedor, TListaDeCosas* lista) {
  // The thing itself goes first, then each card, with this thing as its container and lpd as its
  // list.
  TCosaConNombre::RegistrarEnCapas(capas, contenedor, lista);
  if (lpd)
    for (int32_t i = 0; i < lpd->Count(); ++i) lpd->getItem(i)->RegistrarEnCapas(capas, this, lpd.get());
}

void TCosaParticipeDeMercado::PublicarVariables() {
  TCosaConNombre::PublicarVariables();
  // Emptied so that publishing again does not repeat columns. An override must call this method
  // before it publishes its own variables, or they are lost.
  varDefsPublicadas->items.clear();
}

void TCosaParticipeDeMercado::PrepararMemoria(TCatalogo*, TGlobs* globs_) {
  if (globs_ == nullptr) throw std::runtime_error("TCosaParticipeDeMercado.PrepararMemoria: globs = nil en " + nombre);
  if (!globs_->madresUniformes)
    throw std::runtime_error("TCosaParticipeDeMercado.PrepararMemoria: los ajustes globales no tienen generadores en " +
                             nombre);
  // Stored only after both checks, so a failed call leaves the earlier settings in place.
  globs = globs_;
  // A repeated call keeps the existing generator.
  if (!madreUniforme) madreUniforme = globs->madresUniformes->nuevaMadre(hashNombre());
}

// These hooks do nothing by default, so a descendant overrides just those it needs. The counters
// of DimensionarEstado stay as received, which adds no state.
void TCosaParticipeDeMercado::PrepararFichas(TCatalogo*) {}
void TCosaParticipeDeMercado::DimensionarEstado(int32_t&, int32_t&, int32_t&, int32_t&) {}
void TCosaParticipeDeMercado::RegistrarVariablesDeEstado(TAdminEstados&) {}
void TCosaParticipeDeMercado::PosicionarseEnEstrellita() {}
void TCosaParticipeDeMercado::ExportarEstado(bool) {}
void TCosaParticipeDeMercado::EvolucionarEstado() {}
void TCosaParticipeDeMercado::EscribirEstadoFinCronica(std::ostream&) {}
void TCosaParticipeDeMercado::PrepararseParaSimular() {}
void TCosaParticipeDeMercado::PrepararseParaOptimizar() {}

void TCosaParticipeDeMercado::DepurarVariablesPublicadas() {
  auto& items = varDefsPublicadas->items;
  for (size_t i = 0; i < items.size();) {
    // The index moves only past a kept item, because erasing shifts the next one into its place.
    // With a used, b unused and c used, b goes at index 1 and c is then examined at that same
    // index.
    if (items[i]->usada) {
      escribirConsola(sumideroDe(globs), nombre + ": " + items[i]->nombre + " PUBLICADA ");
      ++i;
    } else {
      // Still defined in varDefs, which owns it too.
      escribirConsola(sumideroDe(globs), nombre + ": " + items[i]->nombre + " DELETE ");
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void TCosaParticipeDeMercado::EscribirEncabezadoVariables(std::ostream& f, int32_t kLinea) {
  // Any other line number writes nothing, not even the TABs. This also means the default case
  // below stands for 3.
  if (kLinea < 0 || kLinea > 3) return;
  for (const auto& v : varDefsPublicadas->items) {
    f << '\t';
    switch (kLinea) {
      case 0:
        f << v->encabezadoPropietario();
        break;
      case 1:
        f << v->encabezadoUnidades();
        break;
      case 2:
        f << v->encabezadoNombre();
        break;
      default:
        f << v->encabezadoPoste();
        break;
    }
  }
}

void TCosaParticipeDeMercado::EscribirValoresVariables(TFilaTexto& fila) {
  for (const auto& v : varDefsPublicadas->items) {
    // The TAB comes before each value, as in the headings, so the caller's own first column can
    // precede them.
    fila.agregar('\t');
    v->escribirValor(fila);
  }
}

void TCosaParticipeDeMercado::EscribirValoresVariables(std::ostream& f) {
  TFilaTexto fila;
  // Goes through the virtual form, so columns added by an override appear here as well.
  EscribirValoresVariables(fila);
  fila.escribirEn(f);
}

void TCosaParticipeDeMercado::publicar(const std::string& nombre_, const char* operacion) {
  // A missing varDefs is treated like an unknown name. The method must therefore be called after
  // the definition, as the callers below do.
  std::shared_ptr<TVarDef> v = varDefs ? BuscarPorNombreCompartido(*varDefs, nombre_) : nullptr;
  if (!v)
    throw std::runtime_error(std::string("TCosaParticipeDeMercado.") + operacion + ": no se encuentra la variable " +
                             nombre_);
  v->resolverDireccion();
  // The holder is shared with varDefs, so removing it from this list leaves the definition alive.
  // Publishing a name twice adds it twice.
  varDefsPublicadas->items.push_back(std::move(v));
}

void TCosaParticipeDeMercado::PublicarVariableNR(const std::string& nombre_, const std::string& unidades,
                                                 int32_t precision, int32_t decimales, NReal& valor, bool pub) {
  // The namespace is written out because the plain name would find this member instead of the free
  // function that defines the variable.
  zelbar::PublicarVariableNR(*this, nombre_, unidades, precision, decimales, valor);
  if (pub) publicar(nombre_, "PublicarVariableNR");
}

void TCosaParticipeDeMercado::PublicarVariableNI(const std::string& nombre_, const std::string& unidades,
                                                 int32_t& valor, bool pub) {
  zelbar::PublicarVariableNI(*this, nombre_, unidades, valor);
  if (pub) publicar(nombre_, "PublicarVariableNI");
}

void TCosaParticipeDeMercado::PublicarVariableB(const std::string& nombre_, const std::string& unidades, bool& valor,
                                                bool pub) {
  zelbar::PublicarVariableB(*this, nombre_, unidades, valor);
  if (pub) publicar(nombre_, "PublicarVariableB");
}

void TCosaParticipeDeMercado::PublicarVariableVNR(const std::string& nombre_, const std::string& unidades,
                                                  int32_t precision, int32_t decimales, TDAofNReal& arreglo,
                                                  bool porPoste, bool pub) {
  zelbar::PublicarVariableVNR(*this, nombre_, unidades, precision, decimales, arreglo, porPoste);
  // An empty array defines nothing, so looking its name up in publicar would throw; the test
  // avoids that.
  if (pub && !arreglo.empty()) publicar(nombre_, "PublicarVariableVNR");
}

void TCosaParticipeDeMercado::PublicarVariableVNI(const std::string& nombre_, const std::string& unidades,
                                                  TDAofNInt& arreglo, bool porPoste, bool pub) {
  zelbar::PublicarVariableVNI(*this, nombre_, unidades, arreglo, porPoste);
  // The same test as for real vectors: a vector without elements is skipped, not reported as an
  // error.
  if (pub && !arreglo.empty()) publicar(nombre_, "PublicarVariableVNI");
}

}  // namespace zelbar
