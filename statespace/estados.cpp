/*
 * Holds a cost table over time rows and "stars", the grid points formed by combining continuous
 * and discrete state variables, and reads it by star or by interpolation at the current state xr,
 * xd. Variables are registered first, then ClearElEspacioTiempo builds the grid, and walking,
 * reading and saving come after that. The star index, the ordinals and the state are shared
 * cursors that the walks and the readers use in place. A deterministic mode answers interpolated
 * reads from per-row records instead of a full table. The coupling methods fill the last row from
 * another administrator's table, matched by variable name or by a mapping program.
 */
#include "statespace/estados.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "model/auxiliares.h"
#include "numerics/evaluadorexpresiones.h"
#include "numerics/formatos.h"
#include "numerics/memoria.h"
#include "statespace/archivobinario.h"
#include "statespace/cfmpkor.h"

namespace zelbar {

namespace {

// Sits where a version 1 file has its start date as the first float64, so the reader tells the two
// layouts apart by comparing that first number with this one.
constexpr double kMarcadorVersion = -1.0;
// Written by GuardarEnArchivo after the marker. The reader refuses a marked file with another
// number, so a change of layout needs a new value here and a branch in leerDesdeArchivo.
constexpr int32_t kVersionArchivo = 2;
// The smallest definition block: two empty strings, a count and the flag.
constexpr int64_t kBytesMinimosDefinicion = 4 + 4 + 4 + 1;

std::string textoReal(NReal x) { return FloatToStr(x); }

// The items of a delimited list: they end at ";" and at blanks, a double
// quoted item keeps its blanks ("" inside is one quote), and an empty item
// between two ";" is an empty name.
TDAofString partirListaDelimitada(const std::string& s) {
  // Worked cases: "a;;b" gives a, empty, b; "a;" gives a and an empty name; "a b" gives a and b,
  // because a blank alone also separates. Text made only of blanks gives no items.
  TDAofString items;
  const size_t n = s.size();
  auto blanco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t i = 0;
  bool primero = true;
  while (i < n) {
    // One separator at most is consumed per turn, and not on the first, so a leading ";" yields an
    // empty first name and a second ";" in a row ends the empty item between them.
    if (!primero && s[i] == ';') ++i;
    while (i < n && blanco(s[i])) ++i;
    if (i < n) {
      if (s[i] == '"') {
        // Doubled quotes are reduced while copying. A quoted item that is never closed runs to the
        // end of the text, and i then passes n, which ends the outer loop.
        std::string item;
        size_t j = i + 1;
        while (j < n) {
          if (s[j] == '"') {
            if (j + 1 < n && s[j + 1] == '"') {
              item += '"';
              j += 2;
              continue;
            }
            break;
          }
          item += s[j++];
        }
        items.push_back(item);
        i = j + 1;
      } else {
        size_t j = i;
        while (j < n && !blanco(s[j]) && s[j] != ';') ++j;
        items.push_back(s.substr(i, j - i));
        i = j;
      }
    } else if (!primero) {
      // The text ended just after a separator, so the item that would follow it counts as an empty
      // name.
      items.emplace_back();
    }
    while (i < n && blanco(s[i])) ++i;
    primero = false;
  }
  return items;
}

// The file part of a name written on either kind of system.
std::string parteArchivo(const std::string& nombre) {
  // Searches for both slash kinds by hand because std::filesystem splits only on the separators of
  // the platform it runs on. A name with no separator is returned whole.
  const size_t p = nombre.find_last_of("/\\");
  return p == std::string::npos ? nombre : nombre.substr(p + 1);
}

// A variable of NPuntos points gives every grid over it at least two rows of
// NPuntos reals (the deterministic table; the stochastic one has a row per
// time point) besides its own points: refused, naming it, before any of
// that is allocated when it exceeds the machine's memory.
void exigirMemoriaDeVariable(const char* metodo, const std::string& nombre, int32_t NPuntos, uint64_t bytesPorPunto) {
  // For a continuous variable of 1000 points with 8-byte reals this is 1000 * (8 + 16) = 24000
  // bytes. The product is taken in 64 bits, where 32-bit counts cannot overflow it. NPuntos must
  // already be known positive, since a negative one would turn into a huge unsigned number; both
  // callers check that first.
  const uint64_t necesarios = static_cast<uint64_t>(NPuntos) * (bytesPorPunto + 2 * sizeof(NReal));
  const uint64_t memoria = memoriaDeLaMaquina();
  if (necesarios > memoria)
    throw std::runtime_error(std::string(metodo) + ", Nombre: " + nombre + " NPuntos :" + std::to_string(NPuntos) +
                             ". Su tabla de costo futuro necesita al menos " + textoBytes(necesarios) +
                             " y la máquina tiene " + textoBytes(memoria));
}

}  // namespace

// ---------------------------------------------------------------------------
// Fixed values of a coupling.

void separarNombreYUnidades(std::string& nombreVar, std::string& unidades) {
  // "Vol [m3]" becomes the name "Vol" and the units "m3", and text after the bracket is dropped.
  // Without a "[" that comes before a "]" the name stays untouched and the units are emptied.
  const size_t p = nombreVar.find('[');
  const size_t q = nombreVar.find(']');
  if (p != std::string::npos && q != std::string::npos && p < q) {
    // The units are cut out before the name is overwritten, because both pieces come from the same
    // string.
    unidades = Trim(nombreVar.substr(p + 1, q - p - 1));
    nombreVar = Trim(nombreVar.substr(0, p));
  } else {
    unidades.clear();
  }
}

void TEngancheCFReal::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  r.addCampoDef("nombreVar", nombreVar, 0, 0, "");
  // The 94 here goes with the test in AfterRead, which splits the units out of the name for
  // versions below 94. Changing one without the other would lose or overwrite units.
  r.addCampoDef("unidades", unidades, 94, 0, "");
  r.addCampoDef("valor", valor, 0, 0, "0.0");
}

void TEngancheCFReal::AfterRead(int32_t version, int32_t idHilo) {
  TCosa::AfterRead(version, idHilo);
  // Below version 94 the units travel inside the name in brackets. From 94 on they have their own
  // field, and splitting again would clear it whenever the name has no brackets.
  if (version < 94) separarNombreYUnidades(nombreVar, unidades);
}

void TEngancheCFEntero::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  r.addCampoDef("nombreVar", nombreVar, 0, 0, "");
  // Same version boundary as in TEngancheCFReal; its counterpart is the test in AfterRead below.
  r.addCampoDef("unidades", unidades, 94, 0, "");
  r.addCampoDef("valor", valor, 0, 0, "0");
}

void TEngancheCFEntero::AfterRead(int32_t version, int32_t idHilo) {
  TCosa::AfterRead(version, idHilo);
  // Coupling by name compares nombreVar with the bare variable name, so old names must lose their
  // bracketed units here or they would not match.
  if (version < 94) separarNombreYUnidades(nombreVar, unidades);
}

// ---------------------------------------------------------------------------
// Life.

TAdminEstados::TAdminEstados(int32_t nVarsContinuas_, int32_t nVarsDiscretas_, int32_t nPasos)
    : nVarsContinuas(nVarsContinuas_), nVarsDiscretas(nVarsDiscretas_) {
  // The upper limit on nPasos keeps nPasos + 2 below from overflowing int32_t.
  if (nVarsContinuas < 0 || nVarsDiscretas < 0 || nPasos < 0 || nPasos > std::numeric_limits<int32_t>::max() - 2)
    throw std::runtime_error("TAdminEstados.Create: dimensiones no válidas (nVarsContinuas " +
                             std::to_string(nVarsContinuas) + ", nVarsDiscretas " + std::to_string(nVarsDiscretas) +
                             ", nPasos " + std::to_string(nPasos) + ")");
  // Ten steps give 12 rows, numbered 0 to 11. Row 1 stands at fechaIni, as the date arithmetic in
  // puntoDeEnganche shows, and the last row is the final frame that the coupling methods fill.
  nPuntosT = nPasos + 2;
  // The definitions start as null pointers, one per variable, and stay null until registered.
  // ClearElEspacioTiempo and GuardarEnArchivo both refuse to go on while one is null.
  defsContinuas.resize(static_cast<size_t>(nVarsContinuas));
  defsDiscretas.resize(static_cast<size_t>(nVarsDiscretas));
  xr.assign(static_cast<size_t>(nVarsContinuas), 0.0);
  xd.assign(static_cast<size_t>(nVarsDiscretas), 0);
  ordContinuas.assign(static_cast<size_t>(nVarsContinuas), 0);
  ordDiscretas.assign(static_cast<size_t>(nVarsDiscretas), 0);
}

// The definitions and the grid are duplicated through their own Clonar, while the deterministic
// controller is a shared pointer and so stays common to both objects. Slots of variables not yet
// registered remain null in the copy, keeping each index in place.
TAdminEstados::TAdminEstados(const TAdminEstados& o)
    : nVarsContinuas(o.nVarsContinuas),
      nVarsDiscretas(o.nVarsDiscretas),
      nPuntosT(o.nPuntosT),
      fechaIni(o.fechaIni),
      fechaFin(o.fechaFin),
      horasDelPaso(o.horasDelPaso),
      deterministico(o.deterministico),
      controlador(o.controlador),
      xr(o.xr),
      xd(o.xd),
      ordContinuas(o.ordContinuas),
      ordDiscretas(o.ordDiscretas),
      estrella(o.estrella) {
  defsContinuas.reserve(o.defsContinuas.size());
  for (const auto& d : o.defsContinuas) defsContinuas.push_back(d ? d->Clonar() : nullptr);
  defsDiscretas.reserve(o.defsDiscretas.size());
  for (const auto& d : o.defsDiscretas) defsDiscretas.push_back(d ? d->Clonar() : nullptr);
  if (o.constelacion) constelacion = o.constelacion->Clonar();
}

TAdminEstados::~TAdminEstados() = default;

std::unique_ptr<TAdminEstados> TAdminEstados::Clonar() const {
  return std::unique_ptr<TAdminEstados>(new TAdminEstados(*this));
}

// Gate to the grid for the methods below: it turns a call made before ClearElEspacioTiempo into an
// error that names the caller. It is const but returns a mutable grid, so const methods must take
// care not to write through it.
TConstelacion& TAdminEstados::rejilla(const char* metodo) const {
  if (!constelacion)
    throw std::runtime_error(std::string(metodo) +
                             ": el espacio de estado no tiene constelación (falta ClearElEspacioTiempo)");
  return *constelacion;
}

// Tests k only in deterministic mode, where ClearElEspacioTiempo builds two rows and so only 0 and
// 1 pass. In tabulated mode k goes through untested. With no grid it also passes, and the call to
// rejilla that follows raises the error.
void TAdminEstados::chequearFilaDeterministica(int32_t k, const char* metodo) const {
  if (deterministico && constelacion && (k < 0 || k >= constelacion->nPuntosT))
    throw std::runtime_error(std::string(metodo) + ": en modo determinístico la fila " + std::to_string(k) +
                             " no existe (la constelación tiene " + std::to_string(constelacion->nPuntosT) + " filas)");
}

// Records count from zero and rows from one, so row 1 is record 0 and row 0 has none. The
// reference stays valid only while the controller keeps that record.
const TGradInfo& TAdminEstados::registroDeterministico(int32_t k, const char* metodo) const {
  if (k < 1 || !controlador || static_cast<size_t>(k - 1) >= controlador->registros.size())
    throw std::runtime_error(std::string(metodo) + ": en modo determinístico no hay registro para la fila " +
                             std::to_string(k));
  return *controlador->registros[static_cast<size_t>(k - 1)];
}

// ---------------------------------------------------------------------------
// Registration.

void TAdminEstados::Registrar_Continua(int32_t i, int32_t NPuntos, const std::string& nombre,
                                       const std::string& unidades, NReal xmin, NReal xmax) {
  // Interpolation needs at least one cell, hence two points. A discrete variable may have just
  // one.
  if (NPuntos < 2)
    throw std::runtime_error("TAdminEstados.Registrar_Continua, Nombre: " + nombre +
                             " NPuntos :" + std::to_string(NPuntos) + ". Tiene que ser > 1");
  if (i < 0 || i >= nVarsContinuas)
    throw std::runtime_error("TAdminEstados.Registrar_Continua, Nombre: " + nombre + " índice " + std::to_string(i) +
                             " fuera de 0.." + std::to_string(nVarsContinuas - 1));
  // An empty or reversed range has no cells to interpolate in.
  if (!(std::isfinite(xmin) && std::isfinite(xmax) && xmin < xmax))
    throw std::runtime_error("TAdminEstados.Registrar_Continua, Nombre: " + nombre + " xmin: " + textoReal(xmin) +
                             " xmax: " + textoReal(xmax) + ". Tiene que ser xmin < xmax");
  // Comes after the check on NPuntos, which it depends on, and before make_shared, which allocates
  // the points.
  exigirMemoriaDeVariable("TAdminEstados.Registrar_Continua", nombre, NPuntos, sizeof(NReal));
  // Registering an index again replaces the whole definition, including any transformed axis
  // attached by Registrar_TransformadaContinua. A grid already built is not rebuilt here.
  defsContinuas[i] = std::make_shared<TDefVarContinua>(nombre, unidades, NPuntos, xmin, xmax);
}

// Attaches a second axis to a registered variable by tabulating f at each of its grid points. The
// variable must be registered first, and f is called only here, so later changes in what it
// computes have no effect.
void TAdminEstados::Registrar_TransformadaContinua(int32_t i, const std::string& nombre, const std::string& unidades,
                                                   const std::function<NReal(NReal)>& f) {
  if (i < 0 || i >= nVarsContinuas || !defsContinuas[i])
    throw std::runtime_error("TAdminEstados.Registrar_TransformadaContinua, Nombre: " + nombre +
                             ": la variable continua " + std::to_string(i) + " no está registrada");
  TDefVarContinua& var = *defsContinuas[i];
  // The range 0 to 1 is only a placeholder that the constructor needs; the loop overwrites every
  // point. The point count is copied so that both axes share the same indices.
  auto t = std::make_unique<TDefVarContinua>(nombre, unidades, var.NPuntos, 0.0, 1.0);
  for (int32_t j = 0; j < var.NPuntos; ++j) t->x[j] = f(var.x[j]);
  var.xT = std::move(t);
}

// The values are the ordinals 0 to NPuntos - 1 themselves, which is why the coupling code can
// store an ordinal directly in xd.
void TAdminEstados::Registrar_Discreta(int32_t i, int32_t NPuntos, const std::string& nombre,
                                       const std::string& unidades) {
  if (NPuntos < 1)
    throw std::runtime_error("TAdminEstados.Registrar_Discreta, Nombre: " + nombre +
                             " NPuntos :" + std::to_string(NPuntos) + ". Tiene que ser > 0");
  if (i < 0 || i >= nVarsDiscretas)
    throw std::runtime_error("TAdminEstados.Registrar_Discreta, Nombre: " + nombre + " índice " + std::to_string(i) +
                             " fuera de 0.." + std::to_string(nVarsDiscretas - 1));
  exigirMemoriaDeVariable("TAdminEstados.Registrar_Discreta", nombre, NPuntos, sizeof(int32_t));
  defsDiscretas[i] = std::make_shared<TDefVarDiscreta>(nombre, unidades, NPuntos);
}

// Turns the registered definitions into a usable grid and sets the period. Tabulated mode gets
// nPuntosT rows, optionally on a cost matrix passed in; deterministic mode gets two rows plus a
// controller with the per-row records, and cannot take a matrix.
void TAdminEstados::ClearElEspacioTiempo(const TFecha& fechaIni_, const TFecha& fechaFin_,
                                         std::shared_ptr<TMatOfNReal> costoFuturo, bool deterministico_,
                                         NReal horasDelPaso_) {
  for (int32_t i = 0; i < nVarsContinuas; ++i)
    if (!defsContinuas[i])
      throw std::runtime_error("TAdminEstados.ClearElEspacioTiempo: la variable continua " + std::to_string(i) +
                               " no fue registrada");
  for (int32_t j = 0; j < nVarsDiscretas; ++j)
    if (!defsDiscretas[j])
      throw std::runtime_error("TAdminEstados.ClearElEspacioTiempo: la variable discreta " + std::to_string(j) +
                               " no fue registrada");
  // Must run before costoFuturo is moved from below, because the moved pointer would test as null.
  if (deterministico_ && costoFuturo)
    throw std::runtime_error(
        "TAdminEstados.ClearElEspacioTiempo ... deterministico  and ( costofuturo <> nil ) no es posible");
  // Build first: a refusal leaves the administrator as it was.
  auto nueva = std::make_unique<TConstelacion>(defsContinuas, defsDiscretas, deterministico_ ? 2 : nPuntosT,
                                               std::move(costoFuturo));
  // The controller is also created before the first member changes, so a failed allocation leaves
  // the previous grid and period in force.
  std::shared_ptr<TControladorDeterministico> ctrl;
  if (deterministico_)
    ctrl = std::make_shared<TControladorDeterministico>(nVarsContinuas, nVarsDiscretas, nPuntosT - 1);
  fechaIni = fechaIni_;
  fechaFin = fechaFin_;
  horasDelPaso = horasDelPaso_;
  deterministico = deterministico_;
  constelacion = std::move(nueva);
  controlador = std::move(ctrl);
}

// Exact, case-sensitive match. With repeated names the lowest index wins, and unregistered slots
// are skipped. The coupling code treats -1 as "this function has no such variable".
int32_t TAdminEstados::IndiceContinua(const std::string& nombre) const {
  for (size_t i = 0; i < defsContinuas.size(); ++i)
    if (defsContinuas[i] && defsContinuas[i]->nombre == nombre) return static_cast<int32_t>(i);
  return -1;
}

int32_t TAdminEstados::IndiceDiscreta(const std::string& nombre) const {
  for (size_t j = 0; j < defsDiscretas.size(); ++j)
    if (defsDiscretas[j] && defsDiscretas[j]->nombre == nombre) return static_cast<int32_t>(j);
  return -1;
}

// ---------------------------------------------------------------------------
// Stars.

void TAdminEstados::PrimeraEstrella() {
  // Star 0 is the one with all ordinals at zero. Only the cursor moves; xr and xd keep their old
  // values until SetXsDesdeEstrella is called. It needs no grid, unlike SiguienteEstrella.
  ponerACeroTDAofNInt(ordContinuas);
  ponerACeroTDAofNInt(ordDiscretas);
  estrella = 0;
}

// Steps the ordinals and returns false once the stars are exhausted, so the callers use a do-while
// that handles star 0 before the first step.
bool TAdminEstados::SiguienteEstrella() {
  const TConstelacion& g = rejilla("TAdminEstados.SiguienteEstrella");
  const bool hay = g.SiguienteOrdinal(ordContinuas, ordDiscretas);
  // The star is recomputed from the ordinals after each step. The two must agree, since
  // CF_Estrella reads by star number while dCF_EstrellaBruto reads by ordinals.
  estrella = g.OrdinalEstrella(ordContinuas, ordDiscretas);
  return hay;
}

// Random access to a star: it splits k into ordinals, the inverse of OrdinalEstrella. The range is
// checked first, so a refused k leaves the cursor where it was.
void TAdminEstados::SetEstrella(int32_t k) {
  const TConstelacion& g = rejilla("TAdminEstados.SetEstrella");
  if (k < 0 || k >= g.nEstrellas)
    throw std::runtime_error("TAdminEstados.SetEstrella: la estrella " + std::to_string(k) + " no está en 0.." +
                             std::to_string(g.nEstrellas - 1));
  g.DescomponerEstrella(k, ordContinuas, ordDiscretas);
  estrella = k;
}

int32_t TAdminEstados::nEstrellas() const { return rejilla("TAdminEstados.nEstrellas").nEstrellas; }

// Copies the current star's grid values into xr and xd. Interpolated reads use those vectors, so
// they follow a move of the star only after this call.
void TAdminEstados::SetXsDesdeEstrella() {
  rejilla("TAdminEstados.SetXsDesdeEstrella").SetXsDesdeOrdinales(xr, xd, ordContinuas, ordDiscretas);
}

// Adds to the current star's cell and returns the new total. It is a plain read followed by a
// write on the shared cursor, so concurrent calls on one object need outside locking.
NReal TAdminEstados::AcumularCF_Estrella(int32_t k, NReal valor) {
  chequearFilaDeterministica(k, "TAdminEstados.AcumularCF_Estrella");
  TConstelacion& g = rejilla("TAdminEstados.AcumularCF_Estrella");
  const NReal v = g.getCF(k, estrella) + valor;
  g.setCF(k, estrella, v);
  return v;
}

void TAdminEstados::SetCF_Estrella(int32_t k, NReal valor) {
  chequearFilaDeterministica(k, "TAdminEstados.SetCF_Estrella");
  rejilla("TAdminEstados.SetCF_Estrella").setCF(k, estrella, valor);
}

// Interpolates at xr and xd, not at the current star; the two coincide only after
// SetXsDesdeEstrella.
void TAdminEstados::InterpolarVectores(TDAofNReal& res, int32_t offset, const TMatOfNReal& vectores) {
  rejilla("TAdminEstados.InterpolarVectores").InterpolarVectores(xr, xd, res, offset, vectores);
}

void TAdminEstados::PrimeraEstrellaSubconjunto(TDAofNInt& subC, TDAofNInt& subD) const {
  ponerACeroTDAofNInt(subC);
  ponerACeroTDAofNInt(subD);
}

// Walks the combinations of some variables only. idxC and idxD hold variable indices, and subC and
// subD hold one ordinal for each, in the same positions. Discrete ordinals move only when the
// continuous ones have run through; false means no combination is left.
bool TAdminEstados::SiguienteEstrellaSubconjunto(TDAofNInt& subC, TDAofNInt& subD, const TDAofNInt& idxC,
                                                 const TDAofNInt& idxD) const {
  // Over the definitions' points, so a function without a grid walks too.
  if (pasoOdometro(subC, idxC.size(), [&](size_t p) { return defsContinuas[idxC[p]]->NPuntos; })) return true;
  return pasoOdometro(subD, idxD.size(), [&](size_t p) { return defsDiscretas[idxD[p]]->NPuntos; });
}

// Writes a partial combination into the full ordinals and leaves the other variables alone. The
// star number is not refreshed, so the caller has to recompute it with OrdinalEstrella, as
// Uniformizar does.
void TAdminEstados::SetOrdinalesSubconjunto(const TDAofNInt& subC, const TDAofNInt& subD, const TDAofNInt& idxC,
                                            const TDAofNInt& idxD) {
  for (size_t n = 0; n < idxC.size(); ++n) ordContinuas[idxC[n]] = subC[n];
  for (size_t n = 0; n < idxD.size(); ++n) ordDiscretas[idxD[n]] = subD[n];
}

// ---------------------------------------------------------------------------
// Values.

NReal TAdminEstados::CF_Estrella(int32_t k) {
  chequearFilaDeterministica(k, "TAdminEstados.CF_Estrella");
  return rejilla("TAdminEstados.CF_Estrella").getCF(k, estrella);
}

// With nPuntosT = 12 in deterministic mode, k = 5 returns the value stored in record 4, whatever
// xr and xd hold, and k = 12 or more interpolates in row 1 of the small grid. In tabulated mode k
// is the grid row itself.
NReal TAdminEstados::CF_Interpolado(int32_t k) {
  TConstelacion& g = rejilla("TAdminEstados.CF_Interpolado");
  if (deterministico) {
    if (k < nPuntosT) return registroDeterministico(k, "TAdminEstados.CF_Interpolado").valorCF;
    return g.CF_Interpolado(1, xr, xd);
  }
  return g.CF_Interpolado(k, xr, xd);
}

// Gives the slopes for increasing and decreasing variable i at the current star, then fills in the
// side missing at an end of the grid. Negative borde sets dDec to twice dInc, so -3 gives -6;
// positive borde sets dInc to zero.
void TAdminEstados::dCF_Estrella(int32_t i, int32_t k, NReal& dInc, NReal& dDec) {
  int32_t borde = 0;
  // The qualified name selects this class's own version of the call, even if a subclass overrides
  // it.
  TAdminEstados::dCF_EstrellaBruto(i, k, dInc, dDec, borde);
  if (borde < 0)
    dDec = 2.0 * dInc;
  else if (borde > 0)
    dInc = 0.0;
}

// As dCF_Estrella, but at xr and xd, with peso blending between the edge rule and the raw slopes
// so that the result changes gradually within the edge cell.
void TAdminEstados::dCF_Interpolado(int32_t i, int32_t k, NReal& dInc, NReal& dDec) {
  int32_t borde = 0;
  NReal peso = 0.0;
  TAdminEstados::dCF_InterpoladoBruto(i, k, dInc, dDec, borde, peso);
  if (borde < 0) {
    if (peso <= 0.0) {
      dDec = 2.0 * dInc;
    } else {
      // With peso = 0.25, dInc = -4 and dDec = -6 this gives 0.75 * 2 * -4 + 0.25 * -6 = -7.5. The
      // cap that follows matters for positive slopes: dInc = 1 and dDec = 0 would give 1.5, which
      // is cut to 1.
      dDec = (1.0 - peso) * 2.0 * dInc + peso * dDec;
      if (dDec > dInc) dDec = dInc;
    }
  } else if (borde > 0) {
    // At full weight nothing more is gained by increasing. Short of that, dInc is only raised to
    // dDec when it lies below it, so the pair keeps the order of a convex function.
    if (peso >= 1.0)
      dInc = 0.0;
    else if (dDec > dInc)
      dInc = dDec;
  }
}

void TAdminEstados::dCF_EstrellaBruto(int32_t i, int32_t k, NReal& dInc, NReal& dDec, int32_t& borde) {
  chequearFilaDeterministica(k, "TAdminEstados.dCF_EstrellaBruto");
  rejilla("TAdminEstados.dCF_EstrellaBruto").dCF_Ordinales(k, ordContinuas, ordDiscretas, i, dInc, dDec, borde);
}

void TAdminEstados::dCF_InterpoladoBruto(int32_t i, int32_t k, NReal& dInc, NReal& dDec, int32_t& borde, NReal& peso) {
  TConstelacion& g = rejilla("TAdminEstados.dCF_InterpoladoBruto");
  if (deterministico) {
    if (k < nPuntosT) {
      // A record holds one gradient per variable, so both directions get the same slope. Setting
      // borde to 0 makes dCF_Interpolado return it without any edge correction.
      dInc = dDec = registroDeterministico(k, "TAdminEstados.dCF_InterpoladoBruto").gradContinuas[i];
      borde = 0;
      peso = 0.0;
      return;
    }
    g.dCF_Interpolado(1, xr, xd, i, dInc, dDec, borde, peso);
    return;
  }
  g.dCF_Interpolado(k, xr, xd, i, dInc, dDec, borde, peso);
}

NReal TAdminEstados::deltaCF_DiscretaEstrella(int32_t i, int32_t k, int32_t delta) {
  chequearFilaDeterministica(k, "TAdminEstados.deltaCF_DiscretaEstrella");
  return rejilla("TAdminEstados.deltaCF_DiscretaEstrella")
      .deltaCF_DiscretaOrdinales(k, ordContinuas, ordDiscretas, i, delta);
}

// Picks its source as CF_Interpolado does: the stored record for rows before nPuntosT, row 1 of
// the small grid from there on.
NReal TAdminEstados::deltaCF_DiscretaInterpolado(int32_t i, int32_t k, int32_t delta) {
  TConstelacion& g = rejilla("TAdminEstados.deltaCF_DiscretaInterpolado");
  if (deterministico) {
    if (k < nPuntosT) return registroDeterministico(k, "TAdminEstados.deltaCF_DiscretaInterpolado").gradDiscretas[i];
    return g.deltaCF_DiscretaInterpolado(1, xr, xd, i, delta);
  }
  return g.deltaCF_DiscretaInterpolado(k, xr, xd, i, delta);
}

// Reads the grid in both modes, never the records, so in deterministic mode only rows 0 and 1 are
// accepted. The same holds for deltaCF_Continua.
NReal TAdminEstados::deltaCF_DosContinuas(int32_t i, int32_t j, int32_t k, NReal di, NReal dj) {
  chequearFilaDeterministica(k, "TAdminEstados.deltaCF_DosContinuas");
  return rejilla("TAdminEstados.deltaCF_DosContinuas").deltaCF_DosContinuas(k, xr, xd, i, j, di, dj);
}

NReal TAdminEstados::deltaCF_Continua(int32_t i, int32_t k, NReal d) {
  chequearFilaDeterministica(k, "TAdminEstados.deltaCF_Continua");
  return rejilla("TAdminEstados.deltaCF_Continua").deltaCF_Continua(k, xr, xd, i, d);
}

// ---------------------------------------------------------------------------
// Segments of a row along one variable.

namespace {

// A point within this (relative to the values) of the chord of its
// neighbours is on it: collinear cells merge into one segment, and a dip
// smaller than rounding is no non-convexity. Measured on the values, not the
// slopes, so that a sliver of a cell at a range's end keeps its cell's slope.
constexpr NReal kSobreLaCuerda = 1e-12;

// How far f1 at x1 lies above the chord from (x0, f0) to (x2, f2), and the
// tolerance that goes with it.
NReal sobreLaCuerda(NReal x0, NReal f0, NReal x1, NReal f1, NReal x2, NReal f2, NReal& tolerancia) {
  // The tiny constant keeps the tolerance above zero when all three values are zero, so equal
  // zeros still count as lying on the chord.
  tolerancia = kSobreLaCuerda * (std::fabs(f0) + std::fabs(f1) + std::fabs(f2)) + 1e-300;
  // For (0, 0), (1, 3) and (2, 4) the chord at 1 is 2, so the result is 1: the middle point lies
  // above. A negative result means a convex corner. x0 and x2 must differ.
  return f1 - (f0 + (f2 - f0) * ((x1 - x0) / (x2 - x0)));
}

}  // namespace

// Finds the segment holding x by adding up widths from desde. With desde = 10 and widths 5, 5 and
// infinite, x = 15 gives 0, 16 gives 1 and 30 gives 2, so a boundary belongs to the segment on its
// left. Values outside the range go to the first or last segment, and no segments gives -1.
int32_t TTramosCF::tramoDe(NReal x) const {
  if (n <= 0) return -1;
  NReal fin = desde;
  for (int32_t j = 0; j < n - 1; ++j) {
    fin += ancho[static_cast<size_t>(j)];
    if (x <= fin) return j;
  }
  return n - 1;
}

// Describes row k along variable i between desde and hasta as consecutive segments of width and
// slope, with the other variables held at xr and xd. Where the row is not convex it returns the
// lower convex envelope and clears convexa. hasta may be infinite. A closed range with desde equal
// to hasta yields only cfDesde and no segments when the row is tabulated.
void TAdminEstados::TramosCF_Continua(int32_t i, int32_t k, NReal desde, NReal hasta, TTramosCF& t) {
  static const char* const kMetodo = "TAdminEstados.TramosCF_Continua";
  if (i < 0 || i >= nVarsContinuas || static_cast<size_t>(i) >= defsContinuas.size() || !defsContinuas[i])
    throw std::runtime_error(std::string(kMetodo) + ": la variable continua " + std::to_string(i) +
                             " no está registrada");
  // desde must be finite, while hasta may be plus infinity. The negated comparison also catches
  // values that are not numbers.
  if (!std::isfinite(desde) || std::isnan(hasta) || !(desde <= hasta))
    throw std::runtime_error(std::string(kMetodo) + ": rango [" + FloatToStr(desde) + ", " + FloatToStr(hasta) +
                             "] de " + defsContinuas[i]->nombre + " inválido");
  // Called only for its error: a missing grid is reported before t is touched.
  rejilla(kMetodo);
  const TDAofNReal& puntos = defsContinuas[i]->x;
  // At most every grid point plus the two ends of the range become pieces, and an open range adds
  // one tail segment but uses one fewer between points, so size + 3 covers each array.
  const size_t capacidad = puntos.size() + 3;
  // The buffers only grow, so a t reused across calls stops allocating. Entries from t.n on in
  // ancho and pendiente are leftovers and must not be read.
  if (t.x_.size() < capacidad) {
    t.x_.resize(capacidad);
    t.f_.resize(capacidad);
    t.g_.resize(capacidad);
    t.s_.resize(capacidad);
    t.h_.resize(capacidad);
    t.ancho.resize(capacidad);
    t.pendiente.resize(capacidad);
  }
  t.desde = desde;
  t.convexa = true;
  const bool abierto = std::isinf(hasta);
  const auto iu = static_cast<size_t>(i);
  const NReal xOriginal = xr[iu];

  // A record has one gradient per variable and no grid behind it, so the whole range becomes a
  // single straight segment, infinitely wide when hasta is infinite.
  if (deterministico && k < nPuntosT) {
    t.cfDesde = CF_Interpolado(k);
    t.ancho[0] = hasta - desde;
    t.pendiente[0] = registroDeterministico(k, kMetodo).gradContinuas[iu];
    t.n = 1;
    return;
  }

  // The pieces: from the range's start and from each grid point strictly
  // inside it. The row is linear along the variable within a cell and flat
  // beyond the grid, so each piece has its cell's slope, taken from the
  // cell's own points: a sliver of a cell at an end keeps an exact slope.
  const NReal fin = abierto ? std::max(desde, puntos.back()) : hasta;
  const auto nP = static_cast<int32_t>(puntos.size());
  // The grid point at or below x, -1 below the grid.
  auto puntoBajo = [&](NReal x) {
    int32_t c = -1;
    while (c + 1 < nP && puntos[static_cast<size_t>(c + 1)] <= x) ++c;
    return c;
  };
  // The scan relies on the points being in ascending order and counts a point equal to x as being
  // below it.
  const int32_t cDesde = puntoBajo(desde), cFin = puntoBajo(fin);
  // The grid values needed: points pLo .. pHi, in g_ from index 0.
  const int32_t pLo = std::max(cDesde, 0);
  const int32_t pHi =
      std::max(cFin < nP - 1 && (cFin < 0 || puntos[static_cast<size_t>(cFin)] < fin) ? cFin + 1 : cFin, 0);
  // Slope of the row beyond fin. It stays 0 for a closed range, where nothing uses it.
  NReal rayo = 0.0;
  try {
    // What CF_Interpolado(k) gives at each of those points.
    rejilla(kMetodo).CF_EnPuntosDe(deterministico ? 1 : k, xr, xd, i, pLo, pHi, t.g_.data());
    if (abierto) {
      // Two reads of the row, at fin and one step beyond, give the tail's slope. The step is at
      // least 1, which keeps the difference from being taken over a tiny cell.
      const NReal paso = std::max(NReal(1), defsContinuas[i]->dx);
      xr[iu] = fin;
      const NReal enFin = CF_Interpolado(k);
      xr[iu] = fin + paso;
      rayo = (CF_Interpolado(k) - enFin) / paso;
    }
  } catch (...) {
    // xr is the caller's state, borrowed to probe the row, so it must be put back even when a read
    // throws.
    xr[iu] = xOriginal;
    throw;
  }
  xr[iu] = xOriginal;
  // g_ starts at grid point pLo, hence the shift; p has to stay within the loaded points.
  auto g = [&](int32_t p) { return t.g_[static_cast<size_t>(p - pLo)]; };
  // The slope of the cell from grid point c (0 outside the grid), and the
  // row at x, whose grid point at or below is c.
  auto pendienteCelda = [&](int32_t c) {
    if (c < 0 || c >= nP - 1) return NReal(0);
    return (g(c + 1) - g(c)) / (puntos[static_cast<size_t>(c + 1)] - puntos[static_cast<size_t>(c)]);
  };
  // Below the grid the row holds its first value and above it its last, which matches the zero
  // slope of pendienteCelda there.
  auto valorEn = [&](NReal x, int32_t c) {
    if (c < 0) return g(0);
    if (c >= nP - 1) return g(nP - 1);
    return g(c) + pendienteCelda(c) * (x - puntos[static_cast<size_t>(c)]);
  };
  size_t m = 0;
  auto pieza = [&](NReal x, NReal f, NReal pendiente) {
    t.x_[m] = x;
    t.f_[m] = f;
    t.s_[m] = pendiente;
    ++m;
  };
  // With points 0, 10, 20, 30 and the range 5 to 25, the pieces start at 5, 10 and 20, and the
  // closing point is 25.
  pieza(desde, valorEn(desde, cDesde), pendienteCelda(cDesde));
  for (int32_t p = cDesde + 1; p < nP && puntos[static_cast<size_t>(p)] < fin; ++p)
    pieza(puntos[static_cast<size_t>(p)], g(p), pendienteCelda(p));
  // The closing point only marks where the last piece ends; its slope is never summed. When fin
  // equals desde it is left out, which avoids a segment of zero width.
  if (fin > desde) pieza(fin, valorEn(fin, cFin), rayo);
  t.cfDesde = t.f_[0];

  // Lower convex envelope: h_ lists the pieces' starts that stay (the first
  // always does).
  size_t h = 0;
  // Each new point removes the kept points that lie on or above the chord to it. From (0, 0), (1,
  // 3), (2, 4) the middle one goes and convexa is cleared; from (0, 0), (1, 1), (2, 4) it stays,
  // as it lies 1 below the chord. A point on the chord within the tolerance is merged without
  // clearing convexa.
  for (size_t j = 0; j < m; ++j) {
    while (h >= 2) {
      const auto a0 = static_cast<size_t>(t.h_[h - 2]), a1 = static_cast<size_t>(t.h_[h - 1]);
      NReal tol = 0.0;
      const NReal d = sobreLaCuerda(t.x_[a0], t.f_[a0], t.x_[a1], t.f_[a1], t.x_[j], t.f_[j], tol);
      if (d < -tol) break;
      if (d > tol) t.convexa = false;
      --h;
    }
    t.h_[h++] = static_cast<int32_t>(j);
  }
  // Segments between consecutive kept points; a segment's slope is the
  // width-weighted mean of its pieces' own slopes (the chord, without the
  // cancellation of a difference of values).
  int32_t n = static_cast<int32_t>(h) - 1;
  for (int32_t u = 0; u < n; ++u) {
    const auto a0 = static_cast<size_t>(t.h_[static_cast<size_t>(u)]);
    const auto a1 = static_cast<size_t>(t.h_[static_cast<size_t>(u) + 1]);
    NReal suma = 0.0;
    // Two merged pieces of width 1 with slopes 3 and 1 give a segment of width 2 and slope 2.
    for (size_t j = a0; j < a1; ++j) suma += t.s_[j] * (t.x_[j + 1] - t.x_[j]);
    t.ancho[static_cast<size_t>(u)] = t.x_[a1] - t.x_[a0];
    t.pendiente[static_cast<size_t>(u)] = suma / t.ancho[static_cast<size_t>(u)];
  }
  if (abierto) {
    // The unbounded tail: segments rising faster than it give way to it.
    while (n > 0 &&
           t.pendiente[static_cast<size_t>(n - 1)] >
               rayo + kSobreLaCuerda * (std::fabs(t.pendiente[static_cast<size_t>(n - 1)]) + std::fabs(rayo))) {
      // With slopes -5 and 2 and a tail slope of 0, the second segment is dropped and the tail
      // starts where it started. The slopes stay in ascending order and the widths still cover the
      // range without gaps.
      --n;
      t.convexa = false;
    }
    t.ancho[static_cast<size_t>(n)] = std::numeric_limits<NReal>::infinity();
    t.pendiente[static_cast<size_t>(n)] = rayo;
    ++n;
  }
  t.n = n;
}

// ---------------------------------------------------------------------------
// Whole function.

void TAdminEstados::Ecualizar(int32_t n) {
  // Replaces each row from 1 on by the mean of n rows starting at itself, star by star. With 12
  // rows and n = 3, rows 1 to 9 become the means of rows 1-3 to 9-11, and rows 10 and 11 repeat
  // row 9. Row 0 is left alone.
  if (n <= 0) throw std::runtime_error("TAdminEstados.Ecualizar nPasos <= 0 ");
  if (deterministico)
    throw std::runtime_error("TAdminEstados.Ecualizar: no hay función tabulada en modo determinístico");
  TMatOfNReal& cf = *rejilla("TAdminEstados.Ecualizar").costoFuturo;
  const int32_t nT = static_cast<int32_t>(cf.size());
  int32_t m = nT - n;
  // The window is wider than the table, so it shrinks to rows 1 to nT - 1. Only row 1 is averaged,
  // and the loop at the end spreads that mean to the later rows.
  if (m <= 0) {
    m = 1;
    n = nT - 1;
  }
  const size_t nEst = cf.empty() ? 0 : cf[0].size();
  // A window never reaches a row already replaced: every mean is of the
  // values as they stood.
  for (int32_t r = 1; r <= m && r + n - 1 < nT; ++r) {
    for (size_t s = 0; s < nEst; ++s) {
      NReal suma = 0.0;
      for (int32_t q = 0; q < n; ++q) suma += cf[r + q][s];
      cf[r][s] = suma / n;
    }
  }
  // These rows have no full window after them, so they take the last mean. Going upwards carries
  // row m through to the end.
  for (int32_t r = m + 1; r < nT; ++r) cf[r] = cf[r - 1];
}

// Copies the last row into rows 1 to nT - 2, leaving row 0 and the last row as they are. Useful
// only once that last row has been filled, for instance by the coupling methods.
void TAdminEstados::LlenarConUltimoFrame() {
  if (deterministico)
    throw std::runtime_error("TAdminEstados.LlenarConUltimoFrame: no hay función tabulada en modo determinístico");
  TMatOfNReal& cf = *rejilla("TAdminEstados.LlenarConUltimoFrame").costoFuturo;
  const size_t nT = cf.size();
  for (size_t r = 1; r + 1 < nT; ++r) cf[r] = cf[nT - 1];
}

// Returns true or throws; it never returns false. All differences are gathered first, so one
// message names them together. Dates and step length are compared exactly, without tolerance.
bool TAdminEstados::ChequearCompatibilidadCFAux(const TAdminEstados& otro) const {
  TDAofString difs;
  if (nPuntosT != otro.nPuntosT) difs.push_back("nPuntosT <> CFAux.nPuntosT");
  if (fechaIni.dt != otro.fechaIni.dt) difs.push_back("fechaIni.dt <> CFAux.fechaIni.dt");
  if (fechaFin.dt != otro.fechaFin.dt) difs.push_back("fechaFin.dt <> CFAux.fechaFin.dt");
  if (horasDelPaso != otro.horasDelPaso) difs.push_back("horasDelPaso <> CFAux.horasDelPaso");
  if (nVarsContinuas != otro.nVarsContinuas) difs.push_back("nVarsContinuas <> CFAux.nVarsContinuas");
  if (nVarsDiscretas != otro.nVarsDiscretas) difs.push_back("nVarsDiscretas <> CFAux.nVarsDiscretas");
  if (difs.empty()) return true;
  std::string s;
  for (size_t k = 0; k < difs.size(); ++k) s += (k ? ", " : "") + difs[k];
  throw std::runtime_error("CFAux incompatible!!! : " + s);
}

// ---------------------------------------------------------------------------
// File.

std::unique_ptr<TAdminEstados> TAdminEstados::CreateDesdeArchivo(const std::string& archivo) {
  // Uses the default constructor, leaving the dimensions and vectors to be filled by the reader.
  // If reading throws, the half-built object is destroyed and nothing reaches the caller.
  std::unique_ptr<TAdminEstados> a(new TAdminEstados());
  a->leerDesdeArchivo(archivo);
  return a;
}

// Must read fields in exactly the order GuardarEnArchivo writes them. Counts are compared with the
// header, and ordinals with the definitions, before the object is handed out. It fills members
// directly, so a failure midway leaves a mix of old and new values.
void TAdminEstados::leerDesdeArchivo(const std::string& archivo) {
  TLectorBinario f(archivo);
  int32_t version = 1;
  const double primero = f.leerFloat64("fechaIni");
  if (primero == kMarcadorVersion) {
    const int64_t off = f.posicion();
    version = f.leerInt32("version");
    if (version != kVersionArchivo)
      f.fallar("version", off, "versión " + std::to_string(version) + " desconocida; se esperaba 2");
    fechaIni = TFecha(f.leerFloat64("fechaIni"));
  } else {
    // Version 1: the number just read is already the start date, so nothing is read again.
    fechaIni = TFecha(primero);
  }
  fechaFin = TFecha(f.leerFloat64("fechaFin"));
  // Version 1 stores the step length as a whole number of hours and version 2 as a float64, so the
  // field also changes size.
  horasDelPaso = version < 2 ? static_cast<NReal>(f.leerInt32("horasDelPaso")) : f.leerFloat64("horasDelPaso");

  const int32_t primeraCopia = f.leerCantidad("nVarsContinuas", kBytesMinimosDefinicion);
  const int64_t offCopia = f.posicion();
  // The format holds this count twice in a row, and the writer does the same. Both must be read,
  // and a mismatch is reported at the second copy's offset.
  nVarsContinuas = f.leerCantidad("nVarsContinuas", kBytesMinimosDefinicion);
  if (nVarsContinuas != primeraCopia)
    f.fallar("nVarsContinuas", offCopia,
             "las dos copias difieren (" + std::to_string(primeraCopia) + " y " + std::to_string(nVarsContinuas) + ")");
  nVarsDiscretas = f.leerCantidad("nVarsDiscretas", kBytesMinimosDefinicion);
  const int64_t offT = f.posicion();
  nPuntosT = f.leerCantidad("nPuntosT", 0);
  if (nPuntosT < 2) f.fallar("nPuntosT", offT, std::to_string(nPuntosT) + " puntos de tiempo; tienen que ser 2 o más");

  // Every array carries its own count, and this insists that it equal the one in the header. Later
  // loops can then use the header counts as bounds.
  auto cantidadIgual = [&f](const std::string& campo, int64_t bytes, int32_t esperada, const std::string& cual) {
    const int64_t off = f.posicion();
    const int32_t n = f.leerCantidad(campo, bytes);
    if (n != esperada)
      f.fallar(campo, off, "tiene " + std::to_string(n) + " elementos y " + cual + " es " + std::to_string(esperada));
    return n;
  };
  cantidadIgual("defsContinuas", kBytesMinimosDefinicion, nVarsContinuas, "nVarsContinuas");
  defsContinuas.clear();
  for (int32_t i = 0; i < nVarsContinuas; ++i)
    defsContinuas.push_back(TDefVarContinua::CreateDesdeArchivo(f, "defsContinuas[" + std::to_string(i) + "]"));
  cantidadIgual("defsDiscretas", kBytesMinimosDefinicion, nVarsDiscretas, "nVarsDiscretas");
  defsDiscretas.clear();
  for (int32_t j = 0; j < nVarsDiscretas; ++j)
    defsDiscretas.push_back(TDefVarDiscreta::CreateDesdeArchivo(f, "defsDiscretas[" + std::to_string(j) + "]"));

  // Comes after both definition lists, because the grid is built over them and the ordinal checks
  // below look up the point counts through it.
  constelacion = TConstelacion::CreateDesdeArchivo(f, &defsContinuas, &defsDiscretas, nPuntosT);
  const TConstelacion& g = *constelacion;

  cantidadIgual("xr", 8, nVarsContinuas, "nVarsContinuas");
  xr.assign(static_cast<size_t>(nVarsContinuas), 0.0);
  f.leerFloat64s(xr.data(), xr.size(), "xr");

  auto leerOrdinales = [&](const std::string& campo, TDAofNInt& v, int32_t n, bool continuas) {
    cantidadIgual(campo, 4, n, continuas ? "nVarsContinuas" : "nVarsDiscretas");
    v.assign(static_cast<size_t>(n), 0);
    const int64_t off = f.posicion();
    f.leerInt32s(v.data(), v.size(), campo);
    for (int32_t i = 0; i < n; ++i) {
      // Discrete values are checked like ordinals, since a discrete variable's value is its
      // ordinal. The offset plus 4 * i points the error message at the offending 4-byte item.
      const int32_t np = continuas ? g.defsContinuas[i]->NPuntos : g.defsDiscretas[i]->NPuntos;
      if (v[i] < 0 || v[i] >= np)
        f.fallar(campo + "[" + std::to_string(i) + "]", off + 4 * i,
                 "el ordinal " + std::to_string(v[i]) + " no está en 0.." + std::to_string(np - 1));
    }
  };
  leerOrdinales("xd", xd, nVarsDiscretas, false);
  leerOrdinales("ordContinuas", ordContinuas, nVarsContinuas, true);
  leerOrdinales("ordDiscretas", ordDiscretas, nVarsDiscretas, false);
  const int64_t offE = f.posicion();
  estrella = f.leerInt32("estrella");
  if (estrella < 0 || estrella >= g.nEstrellas)
    f.fallar("estrella", offE,
             "la estrella " + std::to_string(estrella) + " no está en 0.." + std::to_string(g.nEstrellas - 1));
  if (f.restantes() != 0)
    f.fallar("fin", f.posicion(), std::to_string(f.restantes()) + " bytes de más después de la estrella");
  // GuardarEnArchivo refuses deterministic grids, so what comes from a file is always a tabulated
  // function.
  deterministico = false;
  controlador.reset();
}

// Writes the version 2 layout that leerDesdeArchivo reads, whichever version the object came from.
// The refusals come before the file is opened, so a call that cannot succeed does not touch an
// existing file.
void TAdminEstados::GuardarEnArchivo(const std::string& archivo) const {
  const TConstelacion& g = rejilla("TAdminEstados.GuardarEnArchivo");
  // The two-row grid of deterministic mode is no cost function: its file
  // would not match its own header.
  if (deterministico || g.nPuntosT != nPuntosT)
    throw std::runtime_error(
        "TAdminEstados.GuardarEnArchivo: en modo determinístico no hay función de costo "
        "futuro tabulada para guardar en " +
        archivo);
  for (int32_t i = 0; i < nVarsContinuas; ++i)
    if (!defsContinuas[i])
      throw std::runtime_error("TAdminEstados.GuardarEnArchivo: la variable continua " + std::to_string(i) +
                               " no fue registrada");
  for (int32_t j = 0; j < nVarsDiscretas; ++j)
    if (!defsDiscretas[j])
      throw std::runtime_error("TAdminEstados.GuardarEnArchivo: la variable discreta " + std::to_string(j) +
                               " no fue registrada");
  TEscritorBinario f(archivo);
  f.escribirFloat64(kMarcadorVersion);
  f.escribirInt32(kVersionArchivo);
  f.escribirFloat64(fechaIni.dt);
  f.escribirFloat64(fechaFin.dt);
  f.escribirFloat64(horasDelPaso);
  f.escribirInt32(nVarsContinuas);
  // Repeated on purpose: the reader expects two copies of this count and compares them.
  f.escribirInt32(nVarsContinuas);
  f.escribirInt32(nVarsDiscretas);
  f.escribirInt32(nPuntosT);
  f.escribirInt32(static_cast<int32_t>(defsContinuas.size()));
  for (const auto& d : defsContinuas) d->GuardarEnArchivo(f);
  f.escribirInt32(static_cast<int32_t>(defsDiscretas.size()));
  for (const auto& d : defsDiscretas) d->GuardarEnArchivo(f);
  g.GuardarEnArchivo(f);
  f.escribirInt32(static_cast<int32_t>(xr.size()));
  f.escribirFloat64s(xr.data(), xr.size());
  f.escribirInt32(static_cast<int32_t>(xd.size()));
  f.escribirInt32s(xd.data(), xd.size());
  f.escribirInt32(static_cast<int32_t>(ordContinuas.size()));
  f.escribirInt32s(ordContinuas.data(), ordContinuas.size());
  f.escribirInt32(static_cast<int32_t>(ordDiscretas.size()));
  f.escribirInt32s(ordDiscretas.data(), ordDiscretas.size());
  f.escribirInt32(estrella);
  // Reached only if no write before it has thrown, so an interrupted save is never confirmed.
  f.confirmar();
}

// Tries the path as given, then the same file name inside carpeta. A missing "casos/CF.bin" with
// the carpeta "sala" becomes "sala/CF.bin", which helps when a study was moved to another machine
// or folder.
std::unique_ptr<TAdminEstados> TAdminEstados::CargarCFAux(const std::string& archivo, const std::string& carpeta) {
  std::string nombre = archivo;
  std::error_code ec;
  // With an error code, exists reports trouble as false instead of throwing, so an unreadable path
  // also falls back to carpeta.
  if (!std::filesystem::exists(nombre, ec)) nombre = carpeta + "/" + parteArchivo(archivo);
  try {
    return CreateDesdeArchivo(nombre);
  } catch (const std::exception& e) {
    throw std::runtime_error("Error al intentar leer CFaux: " + nombre +
                             ". Capaz deba optimizar la otra sala primero.\n" + e.what());
  }
}

// Returns the hyperplane function behind the base class, so it can be passed to the coupling
// methods like a table. Both names go in the message because either file may be the cause.
std::unique_ptr<TAdminEstados> TAdminEstados::CargarCF_MP_KOR(const std::string& archivoMus,
                                                              const std::string& archivoPis, const TFecha& fechaIni_,
                                                              const TFecha& fechaFin_, NReal horasDelPaso_) {
  try {
    return std::make_unique<TAdminEstados_CFMPKOR>(archivoMus, archivoPis, fechaIni_, fechaFin_, horasDelPaso_);
  } catch (const std::exception& e) {
    throw std::runtime_error("Error al intentar leer CF_MP_KOR: " + archivoMus + " o " + archivoPis + "\n" + e.what());
  }
}

// ---------------------------------------------------------------------------
// Coupling.

TAdminEstados::TPuntoEnganche TAdminEstados::puntoDeEnganche(const TAdminEstados& cfAux) const {
  // For the hyperplane function the default-built point is returned with no date check.
  TPuntoEnganche p;
  // The hyperplane function does not depend on time.
  if (dynamic_cast<const TAdminEstados_CFMPKOR*>(&cfAux)) return p;
  const int32_t ultima = cfAux.rejilla("TAdminEstados.InicializarFrameFinal").nPuntosT - 1;
  // Converts this function's end date into a fractional row of cfAux, where row 1 is its start. An
  // end 10.5 days later with steps of 168 hours gives 1.5 + 1 = 2.5, so rows 2 and 3 are used,
  // each with weight 0.5.
  const double t = (fechaFin.dt - cfAux.fechaIni.dt) * 24.0 / cfAux.horasDelPaso + 1.0;
  // A zero step length gives a value that is not finite and is refused here. The upper bound also
  // keeps t small enough for the cast to int32_t.
  bool dentro = std::isfinite(t) && t >= 1.0 && t < static_cast<double>(ultima) + 1.0;
  if (dentro) {
    const double tr = std::trunc(t);
    p.k1 = static_cast<int32_t>(tr);
    p.k2 = p.k1 + 1;
    p.f = t - tr;
    p.soloK1 = std::fabs(p.f) <= epsilonDeMaquina;
    // A date on the last row reads that row alone.
    dentro = p.k1 >= 1 && (p.soloK1 ? p.k1 : p.k2) <= ultima;
  }
  if (!dentro)
    throw std::runtime_error("TAdminEstados.InicializarFrameFinal: se desea enganchar el " + fechaFin.AsStr() +
                             " y el archivo de costo futuro con que desea enganchar va desde el " +
                             cfAux.fechaIni.AsStr() + " hasta el " + cfAux.fechaFin.AsStr() +
                             ".\nLa fecha de enganche debe estar contenida dentro del período de optimización del "
                             "archivo CF.bin");
  return p;
}

// Interpolates linearly in time between two rows of cfAux at its current xr and xd, which the
// caller must set first. With f = 0.25 and values 100 at k1 and 200 at k2 it gives 125. With
// soloK1 the second row is not read, as it may lie past the last one.
NReal TAdminEstados::valorEnganchado(TAdminEstados& cfAux, const TPuntoEnganche& p) {
  if (p.soloK1) return cfAux.CF_Interpolado(p.k1);
  return cfAux.CF_Interpolado(p.k2) * p.f + cfAux.CF_Interpolado(p.k1) * (1.0 - p.f);
}

// Plain mean over every combination of the variables that have no counterpart here: one with 3
// points and one with 2 values take 6 reads. The other variables of cfAux must be set beforehand.
// subC and subD are the caller's scratch space, sized like the two lists, so nothing is allocated
// per star.
NReal TAdminEstados::promedioEnganchado(TAdminEstados& cfAux, const TPuntoEnganche& p, const TDAofNInt& faltanC,
                                        const TDAofNInt& faltanD, TDAofNInt& subC, TDAofNInt& subD) {
  cfAux.PrimeraEstrellaSubconjunto(subC, subD);
  NReal suma = 0.0;
  int64_t n = 0;
  do {
    // The walk gives ordinals; a continuous variable takes its grid point.
    for (size_t m = 0; m < faltanC.size(); ++m) cfAux.xr[faltanC[m]] = cfAux.defsContinuas[faltanC[m]]->x[subC[m]];
    for (size_t m = 0; m < faltanD.size(); ++m) cfAux.xd[faltanD[m]] = subD[m];
    // Reads at the state just written. When the walk ends, the averaged variables in cfAux are
    // left at their last combination.
    suma += valorEnganchado(cfAux, p);
    ++n;
  } while (cfAux.SiguienteEstrellaSubconjunto(subC, subD, faltanC, faltanD));
  return suma / static_cast<NReal>(n);
}

// The checked way to set a discrete variable of cfAux from outside values, whether a fixed
// coupling, a variable of the same name with more values, or a mapping result.
void TAdminEstados::fijarDiscretaAux(TAdminEstados& cfAux, int32_t j, int32_t valor) {
  const TDefVarDiscreta& d = *cfAux.defsDiscretas[j];
  if (valor < 0 || valor >= d.NPuntos)
    throw std::runtime_error("TAdminEstados.InicializarFrameFinal: la variable discreta " + d.nombre +
                             " de la función con que se engancha toma el valor " + std::to_string(valor) +
                             ", fuera de 0.." + std::to_string(d.NPuntos - 1));
  cfAux.xd[j] = valor;
}

void TAdminEstados::EngancharFrameFinal(TAdminEstados& cfAux, const TListaDeCosas& enganchesContinuos,
                                        const TListaDeCosas& enganchesDiscretos, bool promediarDesaparecidas,
                                        const std::string& uniformizar, NReal multiplicador, bool flgMapeo,
                                        const std::string& mapeo, TCosa& sala) {
  // The mapping route ignores the fixed couplings and promediarDesaparecidas: it always averages
  // the variables that the program does not assign.
  if (flgMapeo)
    InicializarFrameFinal(cfAux, mapeo, uniformizar, sala, multiplicador);
  else
    InicializarFrameFinal_PorNombres(cfAux, enganchesContinuos, enganchesDiscretos, promediarDesaparecidas, uniformizar,
                                     multiplicador);
}

// Fills the last row star by star with the value of cfAux at the matching state. Variables with
// equal names share their value; the rest of cfAux's variables are averaged out or held at a fixed
// value. The xr and xd of cfAux are overwritten along the way.
void TAdminEstados::InicializarFrameFinal_PorNombres(TAdminEstados& cfAux, const TListaDeCosas& enganchesContinuos,
                                                     const TListaDeCosas& enganchesDiscretos,
                                                     bool promediarDesaparecidas, const std::string& uniformizar,
                                                     NReal multiplicador) {
  static const char* const kMetodo = "TAdminEstados.InicializarFrameFinal_PorNombres";
  if (deterministico) throw std::runtime_error(std::string(kMetodo) + ": no es posible en modo determinístico");
  TConstelacion& g = rejilla(kMetodo);
  const TPuntoEnganche p = puntoDeEnganche(cfAux);

  struct TPar {
    int32_t i, j;
  };
  // In each pair, i indexes a variable of this function and j one of cfAux. The faltan lists hold
  // indices of cfAux only.
  std::vector<TPar> paresC, paresD;
  TDAofNInt faltanC, faltanD;
  for (int32_t j = 0; j < cfAux.nVarsContinuas; ++j) {
    const int32_t i = IndiceContinua(cfAux.defsContinuas[j]->nombre);
    if (i >= 0)
      paresC.push_back({i, j});
    else
      faltanC.push_back(j);
  }
  for (int32_t j = 0; j < cfAux.nVarsDiscretas; ++j) {
    const int32_t i = IndiceDiscreta(cfAux.defsDiscretas[j]->nombre);
    if (i >= 0)
      paresD.push_back({i, j});
    else
      faltanD.push_back(j);
  }

  PrimeraEstrella();

  // Every variable of cfAux gets a starting value, its mean or the first coupling listed under its
  // name. Paired ones are overwritten at each star, so this value lasts only for missing
  // variables, and only when they are not averaged.
  for (int32_t j = 0; j < cfAux.nVarsContinuas; ++j) {
    const TDefVarContinua& d = *cfAux.defsContinuas[j];
    NReal v = d.ValorMedio();
    for (int32_t n = 0; n < enganchesContinuos.Count(); ++n) {
      const TCosa* item = enganchesContinuos.getItem(n);
      if (!item) continue;
      const auto* e = dynamic_cast<const TEngancheCFReal*>(item);
      if (!e)
        throw std::runtime_error(std::string(kMetodo) + ": enganchesContinuos tiene un " + item->ClassName() +
                                 " en lugar de un TEngancheCFReal");
      if (e->nombreVar == d.nombre) {
        v = e->valor;
        break;
      }
    }
    cfAux.xr[j] = v;
  }
  for (int32_t j = 0; j < cfAux.nVarsDiscretas; ++j) {
    const TDefVarDiscreta& d = *cfAux.defsDiscretas[j];
    // A discrete variable without a coupling takes value 0, which always exists since a registered
    // variable has at least one.
    int32_t v = 0;
    for (int32_t n = 0; n < enganchesDiscretos.Count(); ++n) {
      const TCosa* item = enganchesDiscretos.getItem(n);
      if (!item) continue;
      const auto* e = dynamic_cast<const TEngancheCFEntero*>(item);
      if (!e)
        throw std::runtime_error(std::string(kMetodo) + ": enganchesDiscretos tiene un " + item->ClassName() +
                                 " en lugar de un TEngancheCFEntero");
      if (e->nombreVar == d.nombre) {
        v = e->valor;
        break;
      }
    }
    fijarDiscretaAux(cfAux, j, v);
  }

  // Averaging takes precedence over the fixed values, because the walk rewrites every missing
  // variable.
  const bool promediar = promediarDesaparecidas && (!faltanC.empty() || !faltanD.empty());
  TDAofNInt subC(faltanC.size()), subD(faltanD.size());
  const int32_t ultima = g.nPuntosT - 1;
  do {
    // Must precede the copies below: it turns the current star into the xr and xd values they pass
    // on.
    SetXsDesdeEstrella();
    for (const TPar& par : paresC) cfAux.xr[par.j] = xr[par.i];
    for (const TPar& par : paresD) fijarDiscretaAux(cfAux, par.j, xd[par.i]);
    const NReal v = promediar ? promedioEnganchado(cfAux, p, faltanC, faltanD, subC, subD) : valorEnganchado(cfAux, p);
    g.setCF(ultima, estrella, v);
  } while (SiguienteEstrella());

  Uniformizar(uniformizar);
  if (multiplicador != 1.0) g.Escalar(multiplicador);
}

// Fills the last row by running a mapping program at each star. The program reads this function's
// state as $X_ variables and sets cfAux's state as $Y_ variables; those of cfAux that it leaves
// unassigned are averaged over their grid.
void TAdminEstados::InicializarFrameFinal(TAdminEstados& cfAux, const std::string& mapeo,
                                          const std::string& uniformizar, TCosa& sala, NReal multiplicador) {
  static const char* const kMetodo = "TAdminEstados.InicializarFrameFinal";
  if (deterministico) throw std::runtime_error(std::string(kMetodo) + ": no es posible en modo determinístico");
  TConstelacion& g = rejilla(kMetodo);
  const std::string texto = quitarComentariosYUnirLineas(mapeo);
  const TPuntoEnganche p = puntoDeEnganche(cfAux);
  PrimeraEstrella();

  auto ev = std::make_unique<TEvaluadorExpresionesSimples>(true);
  sala.RegistrarFunciones(*ev);
  std::vector<TVar*> varsXC, varsXD;
  for (const auto& d : defsContinuas) {
    // Running an assignment creates the variable, so that it exists before the mapping text is
    // compiled. The literal is 0.0 for continuous variables and 0 for discrete ones, in line with
    // the real and integer setters used later.
    ev->valorUltimaSentencia("$X_" + d->nombre + ":= 0.0");
    varsXC.push_back(ev->buscarVariable("$X_" + d->nombre));
  }
  for (const auto& d : defsDiscretas) {
    ev->valorUltimaSentencia("$X_" + d->nombre + ":= 0");
    varsXD.push_back(ev->buscarVariable("$X_" + d->nombre));
  }
  auto asignarX = [&] {
    for (size_t i = 0; i < varsXC.size(); ++i)
      if (varsXC[i]) varsXC[i]->setValorNReal(xr[i]);
    for (size_t i = 0; i < varsXD.size(); ++i)
      if (varsXD[i]) varsXD[i]->setValorNInt(xd[i]);
  };
  std::unique_ptr<TExprLst> programa = ev->compilarSentencias(texto);

  // A trial run at star 0, because the $Y_ variables that the program assigns must exist before
  // they are looked up below.
  SetXsDesdeEstrella();
  asignarX();
  programa->evaluar();

  struct TMapeada {
    int32_t j;
    TVar* y;
  };
  std::vector<TMapeada> mapC, mapD;
  TDAofNInt faltanC, faltanD;
  for (int32_t j = 0; j < cfAux.nVarsContinuas; ++j) {
    TVar* y = ev->buscarVariable("$Y_" + cfAux.defsContinuas[j]->nombre);
    // Finding the $Y_ variable is what decides between mapping and averaging. The pointer is kept
    // so that the star loop does no lookup by name.
    if (y)
      mapC.push_back({j, y});
    else
      faltanC.push_back(j);
  }
  for (int32_t j = 0; j < cfAux.nVarsDiscretas; ++j) {
    TVar* y = ev->buscarVariable("$Y_" + cfAux.defsDiscretas[j]->nombre);
    if (y)
      mapD.push_back({j, y});
    else
      faltanD.push_back(j);
  }

  const bool promediar = !faltanC.empty() || !faltanD.empty();
  TDAofNInt subC(faltanC.size()), subD(faltanD.size());
  const int32_t ultima = g.nPuntosT - 1;
  do {
    SetXsDesdeEstrella();
    asignarX();
    // Runs again at every star, between setting the $X_ values and reading the $Y_ ones; otherwise
    // the results would belong to the previous star.
    programa->evaluar();
    for (const TMapeada& m : mapC) cfAux.xr[m.j] = m.y->valorNReal();
    for (const TMapeada& m : mapD) fijarDiscretaAux(cfAux, m.j, m.y->valorNInt());
    const NReal v = promediar ? promedioEnganchado(cfAux, p, faltanC, faltanD, subC, subD) : valorEnganchado(cfAux, p);
    g.setCF(ultima, estrella, v);
  } while (SiguienteEstrella());

  // The compiled program is released before the evaluator that produced it, and the variable
  // pointers above are not used after this.
  programa.reset();
  ev.reset();
  Uniformizar(uniformizar);
  if (multiplicador != 1.0) g.Escalar(multiplicador);
}

// Makes the last row independent of the listed variables by replacing its values with their mean
// over those variables. If A has values 10, 20 and 60 for one value of B, listing A turns them
// into 30, 30 and 30; each value of B has its own mean. A blank list does nothing.
void TAdminEstados::Uniformizar(const std::string& lista) {
  if (Trim(lista).empty()) return;
  TConstelacion& g = rejilla("TAdminEstados.Uniformizar");
  std::vector<bool> listadaC(static_cast<size_t>(nVarsContinuas)), listadaD(static_cast<size_t>(nVarsDiscretas));
  for (const std::string& nombre : partirListaDelimitada(lista)) {
    // Continuous names are tried first, so a discrete variable with the same name would not be
    // reached. Repeating a name has no further effect, while an empty item is looked up like any
    // other name and normally ends in the error below.
    const int32_t i = IndiceContinua(nombre);
    if (i >= 0) {
      listadaC[i] = true;
      continue;
    }
    const int32_t j = IndiceDiscreta(nombre);
    if (j >= 0) {
      listadaD[j] = true;
      continue;
    }
    throw std::runtime_error("No enonctré: " + nombre +
                             ", en la función de CF. Imposible aplicar uniformizador sobre dicha variable");
  }
  TDAofNInt unifC, unifD, otrasC, otrasD;
  for (int32_t i = 0; i < nVarsContinuas; ++i) (listadaC[i] ? unifC : otrasC).push_back(i);
  for (int32_t j = 0; j < nVarsDiscretas; ++j) (listadaD[j] ? unifD : otrasD).push_back(j);

  const int32_t ultima = g.nPuntosT - 1;
  TDAofNInt subUC(unifC.size()), subUD(unifD.size()), subOC(otrasC.size()), subOD(otrasD.size());
  PrimeraEstrellaSubconjunto(subOC, subOD);
  // The outer walk fixes the variables not listed and the inner ones run over those listed. If
  // every variable is listed the outer body still runs once, giving one mean for the whole row.
  do {
    SetOrdinalesSubconjunto(subOC, subOD, otrasC, otrasD);
    NReal suma = 0.0;
    int64_t n = 0;
    PrimeraEstrellaSubconjunto(subUC, subUD);
    do {
      SetOrdinalesSubconjunto(subUC, subUD, unifC, unifD);
      // The star has to be recomputed after each change of ordinals, since getCF and setCF address
      // cells by star. xr and xd do not follow this walk.
      estrella = g.OrdinalEstrella(ordContinuas, ordDiscretas);
      suma += g.getCF(ultima, estrella);
      ++n;
    } while (SiguienteEstrellaSubconjunto(subUC, subUD, unifC, unifD));
    const NReal media = suma / static_cast<NReal>(n);
    // Second pass over the same cells, now writing the mean. It has no reset of its own, so it
    // depends on the finished walk having left both sub-ordinals back at zero.
    do {
      SetOrdinalesSubconjunto(subUC, subUD, unifC, unifD);
      estrella = g.OrdinalEstrella(ordContinuas, ordDiscretas);
      g.setCF(ultima, estrella, media);
    } while (SiguienteEstrellaSubconjunto(subUC, subUD, unifC, unifD));
  } while (SiguienteEstrellaSubconjunto(subOC, subOD, otrasC, otrasD));
}

// ---------------------------------------------------------------------------

namespace uestados {

// InicializarFrameFinal_PorNombres accepts only these two types in its coupling lists, the real
// one for continuous variables and the integer one for discrete ones.
void registrarClases() {
  registrarClase<TEngancheCFReal>("TEngancheCFReal");
  registrarClase<TEngancheCFEntero>("TEngancheCFEntero");
}

void finalizarClases() {}

}  // namespace uestados

}  // namespace zelbar
