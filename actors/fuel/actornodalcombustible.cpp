/*
 * Gives fuel actors their links to one or two fuel nodes and the per-poste flow arrays that go
 * with them. The links arrive through the constructor or through Rec, and PrepararMemoria is where
 * a missing one is refused and the arrays are sized. Subclasses can therefore use nodes and arrays
 * without tests once that preparation has succeeded.
 */
#include "actors/fuel/actornodalcombustible.h"

#include <stdexcept>

#include "actors/fuel/combustible.h"
#include "actors/fuel/nodocombustible.h"
#include "model/globs.h"
#include "numerics/errores.h"

namespace zelbar {

TActorUniNodalCombustible::TActorUniNodalCombustible(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                                     const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_,
                                                     TNodoCombustible* nodo_)
    : TActorNodalCombustible(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_)),
      NodoComb(nodo_) {}

void TActorUniNodalCombustible::Rec(TCosa_RecLnk& r) {
  TActorNodalCombustible::Rec(r);
  r.addCampoDef("NodoComb", NodoComb, 0, 0, "");
}

void TActorUniNodalCombustible::PublicarVariables() {
  TActorNodalCombustible::PublicarVariables();
  PublicarVariableVNR("Q", "[m3/s]", 6, 2, Q, true, true);
}

void TActorUniNodalCombustible::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  // The base preparation has to run first, because the sizing below reads the member globs and not
  // the argument.
  TActorNodalCombustible::PrepararMemoria(catalogo, globs_);
  // Checked here and not while reading, since node references are resolved after the whole
  // scenario has been read.
  if (NodoComb == nullptr)
    throw EDatosErroneos(ClassName() + ".PrepararMemoria: " + ClaseNombre() +
                         " no tiene nodo combustible (\"NodoComb\")");
  Q.assign(static_cast<size_t>(globs->NPostes), 0.0);
}

// Dereferences NodoComb without a test, so it may be called only after PrepararMemoria has
// accepted the actor.
TCombustible& TActorUniNodalCombustible::combustible() const { return NodoComb->combustibleDelNodo(); }

TActorBiNodalCombustible::TActorBiNodalCombustible(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                                   const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_,
                                                   TNodoCombustible* nodoA_, TNodoCombustible* nodoB_)
    : TActorNodalCombustible(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_)),
      nodoCombustibleA(nodoA_),
      nodoCombustibleB(nodoB_) {}

void TActorBiNodalCombustible::Rec(TCosa_RecLnk& r) {
  TActorNodalCombustible::Rec(r);
  // The key texts, spaces included, are what stored scenarios must match, and PrepararMemoria
  // quotes the same texts in its error.
  r.addCampoDef("nodo combustible A", nodoCombustibleA, 0, 0, "");
  r.addCampoDef("nodo combustible B", nodoCombustibleB, 0, 0, "");
}

void TActorBiNodalCombustible::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TActorNodalCombustible::PrepararMemoria(catalogo, globs_);
  // If both nodes are missing the message names A alone, and B is reported once A has been
  // supplied.
  if (nodoCombustibleA == nullptr || nodoCombustibleB == nullptr)
    throw EDatosErroneos(ClassName() + ".PrepararMemoria: " + ClaseNombre() + " no tiene " +
                         (nodoCombustibleA == nullptr ? "\"nodo combustible A\"" : "\"nodo combustible B\""));
  const auto n = static_cast<size_t>(globs->NPostes);
  CaudalNodoA.assign(n, 0.0);
  CaudalNodoB.assign(n, 0.0);
}

namespace uactornodalcombustible {
// TActorNodalCombustible is left out because its pure virtual ConectadoA makes it impossible to
// instantiate.
void registrarClases() {
  registrarClaseActor<TActorUniNodalCombustible>("TActorUniNodalCombustible");
  registrarClaseActor<TActorBiNodalCombustible>("TActorBiNodalCombustible");
}
void finalizarClases() {}
}  // namespace uactornodalcombustible

}  // namespace zelbar
