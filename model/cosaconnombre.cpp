/*
 * Gives persistent things a name and an optional short stored form, keeps lists of such things
 * that can be searched by name, and settles references between them. While an archive is read, a
 * reference arrives as a class and a name and waits in the catalogue with the address of its
 * variable. Once the named things exist, resolverReferencias points those variables at them and
 * keeps whatever it could not match, so it can be called again with another list or thing.
 * Matching uses ClassName and nombre exactly, so both must be final by then.
 */
#include "model/cosaconnombre.h"

#include <map>
#include <utility>

#include "model/archivosdecorrida.h"
#include "numerics/formatos.h"

namespace zelbar {

// ---------------------------------------------------------------------------
// TCosaNubeseable.

void TCosaNubeseable::declararCamposNube(TCosa_RecLnk& r, int32_t& nid, int32_t& version, bool& flg) {
  // These keys start at version 169, so a file of version 168 gives 0, 0 and F. Links are made by
  // position, so the order of the three calls is part of the contract.
  r.addCampoDef("nb_nid", nid, 169, 0, "0");
  r.addCampoDef("nb_nid_version", version, 169, 0, "0");
  r.addCampoDef("nb_flg_nubeseable", flg, 169, 0, "F");
}

void TCosaNubeseable::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  declararCamposNube(r, nb_nid, nb_nid_version, nb_flg_nubeseable);
}

// A thing that came from the store is written as its reference record, in
// the record's own declaration order.
namespace {
const char* const kClaseRecNubeseable = "TRec_nubeseable";
}

// With the flag set, just these four keys go out and the fields a derived class declares are left
// out. Body, head and tail each test the same flag, so it must not change while the thing is being
// written, or the block would open as one class and close as another.
void TCosaNubeseable::WriteToText(TArchiTexto& a) const {
  if (!nb_flg_nubeseable) {
    TCosa::WriteToText(a);
    return;
  }
  a.WriteInteger("capa", capa);
  a.WriteInteger("nb_nid", nb_nid);
  a.WriteInteger("nb_nid_version", nb_nid_version);
  a.WriteString("nb_flg_nubeseable", "1");
}

void TCosaNubeseable::WriteHeadToText(TArchiTexto& a, const std::string& nombre) const {
  if (!nb_flg_nubeseable) {
    TCosa::WriteHeadToText(a, nombre);
    return;
  }
  // The block opens under the record's class name, not the thing's own, so a reader picks the
  // record's registered reader. The indent added here is taken back in WriteTailToText.
  a.escribirLinea(nombre + "= <+" + kClaseRecNubeseable + ">");
  a.aumentarSangria();
}

void TCosaNubeseable::WriteTailToText(TArchiTexto& a) const {
  if (!nb_flg_nubeseable) {
    TCosa::WriteTailToText(a);
    return;
  }
  a.disminuirSangria();
  a.escribirLinea(std::string("<-") + kClaseRecNubeseable + ">;");
}

// ---------------------------------------------------------------------------
// TCosaConNombre.

void TCosaConNombre::Rec(TCosa_RecLnk& r) {
  TCosaNubeseable::Rec(r);
  r.addCampoDef("nombre", nombre, 0, 0, "");
}

std::string TCosaConNombre::DescClase() const { return "Cosa con Nombre"; }
std::string TCosaConNombre::getNombre() const { return nombre; }
// Starts a fresh, empty list on each call; a derived class that adds its variables before calling
// this would lose them.
void TCosaConNombre::PublicarVariables() { varDefs = std::make_unique<TListaVarDefs>(); }
void TCosaConNombre::cambioFichaPD() {}

// An empty result means the order was accepted; a refusal gives two strings, the heading and the
// reason. Here SELECT with exactly one parameter is accepted and returns no rows.
TDAofString TCosaConNombre::EjecutarSentencia(const std::string& orden, const TDAofString& parametros) {
  const std::string cabeza = "+ERROR en " + nombre + " EjecutarSentencia ";
  if (orden != "SELECT") return {cabeza, "La orden " + orden + " no es conocida."};
  if (parametros.size() != 1)
    return {cabeza,
            "Número inválido de parámetros. Se esperaba 1 y hay " + IntToStr(static_cast<int64_t>(parametros.size()))};
  return {};
}

int32_t TCosaConNombre::hashNombre() const {
  int32_t h = 0;
  mezclarHashStr(h, ClassName());
  mezclarHashStr(h, nombre);
  // The sign is removed through unsigned arithmetic, since negating the lowest int32_t directly
  // would overflow; -5 becomes 5.
  if (h < 0) h = static_cast<int32_t>(0u - static_cast<uint32_t>(h));
  return h;
}

std::string TCosaConNombre::ClaseNombre() const { return ClassName() + ", " + nombre; }

// ---------------------------------------------------------------------------
// TListaDeCosasConNombre.

void TListaDeCosasConNombre::CreateFromText(TArchiTexto& a) {
  a.ReadString("Nombre", nombre);
  // Files older than version 2 carry an extra counter here; it is read into a local and dropped.
  if (a.version < 2) {
    int32_t cntIds = 0;
    a.ReadInteger("cnt_ids", cntIds);
  }
  // Set before the base reads the items, so the archive already holds this list's name while they
  // load.
  a.nombreEnLectura = nombre;
  TListaDeCosas::CreateFromText(a);
}

void TListaDeCosasConNombre::WriteToText(TArchiTexto& a) const {
  a.WriteString("Nombre", nombre);
  TListaDeCosas::WriteToText(a);
}

// Null passes, so code that walks the list has to test each item, as the searches below do.
void TListaDeCosasConNombre::verificarItem(const TCosa* cosa, const char* operacion) const {
  if (cosa && !dynamic_cast<const TCosaConNombre*>(cosa))
    throw std::runtime_error("TListaDeCosasConNombre." + std::string(operacion) + ": " + cosa->ClassName() +
                             " no es una cosa con nombre (lista " + nombre + ")");
}

void TListaDeCosasConNombre::setItem(int32_t i, std::unique_ptr<TCosaConNombre> cosa) {
  reemplazar(i, std::move(cosa), "setItem");
}

TCosaConNombre* TListaDeCosasConNombre::BuscarPorNombre(const std::string& n) const {
  int32_t i;
  return BuscarIndicePorNombre(n, i) ? getItem(i) : nullptr;
}

// The first match wins and case counts. When nothing matches, indice is left untouched, so callers
// may use it only after a true result.
bool TListaDeCosasConNombre::BuscarIndicePorNombre(const std::string& n, int32_t& indice) const {
  for (int32_t i = 0; i < Count(); ++i) {
    TCosaConNombre* c = getItem(i);
    if (c && c->nombre == n) {
      indice = i;
      return true;
    }
  }
  return false;
}

bool TListaDeCosasConNombre::BuscarPorClaseYNombre(const std::string& clase, const std::string& n,
                                                   int32_t& indice) const {
  for (int32_t i = 0; i < Count(); ++i) {
    TCosaConNombre* c = getItem(i);
    if (c && c->nombre == n && c->ClassName() == clase) {
      indice = i;
      return true;
    }
  }
  return false;
}

// The suffix is always put on the original name, never on the last candidate: with "Bomba" and
// "Bomba$1" in the list, a new "Bomba" becomes "Bomba$2". Names are compared across all classes.
// The thing must not be null, as its name is read before Add.
int32_t TListaDeCosasConNombre::AddConNombreUnico(std::unique_ptr<TCosaConNombre> cosa) {
  const std::string base = cosa->nombre;
  std::string candidato = base;
  int32_t k = 0;
  int32_t i;
  while (BuscarIndicePorNombre(candidato, i)) {
    ++k;
    candidato = base + "$" + IntToStr(k);
  }
  if (k > 0) cosa->nombre = candidato;
  return Add(std::move(cosa));
}

// ---------------------------------------------------------------------------
// TListaDeReferenciasACosas.

void TListaDeReferenciasACosas::CreateFromText(TArchiTexto& a) {
  TCosa::CreateFromText(a);
  int32_t n = 0;
  a.ReadInteger("n", n);
  // Only an empty list can be read back: a count of 0 passes, 3 raises.
  if (n > 0) throw std::runtime_error("TListaDeReferenciasACosas !!! Create_ReadFromText ");
}

void TListaDeReferenciasACosas::WriteToText(TArchiTexto& a) const {
  TCosa::WriteToText(a);
  a.WriteInteger("n", static_cast<int32_t>(items.size()));
  for (TCosa* c : items) a.WriteCosaRef(":", c);
}

// ---------------------------------------------------------------------------
// TCatalogoReferencias.

void TCatalogoReferencias::add(TCosa* referente, const std::string& clase, const std::string& nombre,
                               TDestinoCosa pDestino) {
  // A reference whose class is "?" is never queued, so its variable keeps the value it had.
  if (clase == "?") return;
  pendientes.push_back(TFichaReferencia{referente, clase, nombre, pDestino});
}

namespace {

// Keeps the entries that resolver does not settle, in their order.
template <class F>
int32_t resolverCon(std::vector<TFichaReferencia>& pendientes, F buscar) {
  std::vector<TFichaReferencia> quedan;
  for (auto& p : pendientes) {
    TCosaConNombre* c = buscar(p.clase, p.nombre);
    // An entry also stays pending when the thing is found but is not of the variable's type.
    // Destinations must be reference variables, because the access table of owned ones has no
    // apuntar. The variable is written through its raw address, so its owner must still be alive.
    if (!(c && p.pDestino.acceso->apuntar(p.pDestino.pVar, c))) quedan.push_back(std::move(p));
  }
  pendientes = std::move(quedan);
  return static_cast<int32_t>(pendientes.size());
}

}  // namespace

int32_t TCatalogoReferencias::resolverReferencias(const TListaDeCosasConNombre& lista) {
  if (pendientes.empty()) return 0;
  // First item of each (class, name), as a linear search would find it.
  std::map<std::pair<std::string, std::string>, TCosaConNombre*> indice;
  // emplace does not overwrite, so of two items with the same class and name the earlier one is
  // kept.
  for (int32_t i = 0; i < lista.Count(); ++i)
    if (TCosaConNombre* c = lista.getItem(i)) indice.emplace(std::make_pair(c->ClassName(), c->nombre), c);
  return resolverCon(pendientes, [&](const std::string& clase, const std::string& nombre) -> TCosaConNombre* {
    auto it = indice.find({clase, nombre});
    return it == indice.end() ? nullptr : it->second;
  });
}

// Settles just the entries that name this one thing; with three pending and one naming it, the
// result is 2.
int32_t TCatalogoReferencias::resolverReferencias(TCosaConNombre& cosa) {
  const std::string clase = cosa.ClassName();
  return resolverCon(pendientes, [&](const std::string& c, const std::string& n) -> TCosaConNombre* {
    return c == clase && n == cosa.nombre ? &cosa : nullptr;
  });
}

void TCatalogoReferencias::escribirPendientes(const std::string& archivo) const {
  TArchivoTemporal t(archivo, "TCatalogoReferencias.escribirPendientes");
  std::ostream& f = t.flujo();
  for (const auto& p : pendientes) {
    // The referrer is looked at here, so it must still exist. One that is null or has no name is
    // written as "?:"; otherwise a row reads like "TFoo, A-> <TNodo.N1>".
    auto* c = dynamic_cast<TCosaConNombre*>(p.referente);
    f << (c ? c->ClaseNombre() : std::string("?:")) << "-> <" << p.clase << "." << p.nombre << ">\n";
  }
  t.confirmar();
}

namespace ucosaconnombre {
void registrarClases() {
  registrarClase<TListaDeCosasConNombre>("TListaDeCosasConNombre");
  registrarClase<TListaDeReferenciasACosas>("TListaDeReferenciasACosas");
}
void finalizarClases() {}
}  // namespace ucosaconnombre

}  // namespace zelbar
