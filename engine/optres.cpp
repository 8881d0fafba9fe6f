/*
 * Writes the future-cost function as tab-separated tables, either row by row while the steps are
 * solved or all at once from the finished table. In the first way, AbrirArchivosOptres writes the
 * headings and the start frame, each step then adds one line per file, and CerrarArchivosOptres
 * puts the files in place or keeps their temporaries. The actor files are matched by index with
 * lstActores_EscribirOptValor, so that list must not change between opening and closing.
 * EscribirOptresMH needs none of this state and reads only the table and the run's settings.
 */
#include "engine/optres.h"

#include <filesystem>
#include <locale>
#include <stdexcept>
#include <system_error>

#include "actors/actores.h"
#include "engine/escenarios.h"
#include "engine/salasdejuego.h"
#include "model/archivosdecorrida.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

const char* const kVersion = "Versión del simulador:\t_176\n";

// Settings such as fActPaso are written with precision 12, table cells with 6, so the tables are
// too coarse to rebuild the function from.
std::string general12(double x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 12, 10); }
std::string general6(double x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 6, 2); }

// Throws when there is no active scenario or its name fails the check, so no path is ever built
// from such a name.
std::string nombreEscenarioParaArchivo(const TSalaDeJuego& sala, const char* quien) {
  if (!sala.escenario) throw std::runtime_error(std::string(quien) + ": no hay un escenario activo");
  chequearNombreParaArchivo(sala.escenario->nombre, quien);
  return sala.escenario->nombre;
}

// The tail every optimisation file name shares after its prefix.
std::string colaDeNombre(const TSalaDeJuego& sala, const char* quien) {
  const TGlobs& g = *sala.globs_;
  const std::string esc = nombreEscenarioParaArchivo(sala, quien);
  // Seed 31 with 5 draws and a scenario named base gives _31x5_base.xlt; without draws the name is
  // _VE_base.xlt. Runs that differ in seed or draws therefore do not overwrite each other's files.
  if (g.SortearOpt)
    return "_" + std::to_string(g.semilla_inicial_opt) + "x" + std::to_string(g.NCronicasOpt) + "_" + esc + ".xlt";
  return "_VE_" + esc + ".xlt";
}

// The folder is joined as it comes, so it must already end in a separator.
std::string nombreOptresEn(const TSalaDeJuego& sala, const std::string& carpeta) {
  return carpeta + "optres" + colaDeNombre(sala, "nombreArchivoOptres");
}

// A result file's temporary, with the message of a file that cannot be
// created.
std::unique_ptr<TArchivoTemporal> abrir(const std::string& nombre, const char* quien) {
  try {
    return std::make_unique<TArchivoTemporal>(nombre, quien);
  } catch (const EEscrituraArchivo& e) {
    throw std::runtime_error("No es posible crear el archivo: " + nombre + " (" + e.causa() + ")");
  }
}

// A file that is not there counts as deleted; any other failure throws, since the old file would
// remain.
void borrarSiExiste(const std::string& nombre) {
  std::error_code ec;
  std::filesystem::remove(nombre, ec);
  if (ec && ec != std::errc::no_such_file_or_directory)
    throw std::runtime_error("No es posible borrar el archivo: " + nombre + ": " + ec.message());
}

TAdminEstados& funcion(TSalaDeJuego& sala, const char* quien) {
  TAdminEstados* cf = sala.globs_->adminEstados.get();
  if (!cf || !cf->constelacion)
    throw std::runtime_error(std::string(quien) + ": la sala no tiene una función de costo futuro armada");
  return *cf;
}

// Stars are counted from 0 in the table but from 1 in the heading, so the column headed 1 holds
// star 0.
void escribirFilaDesdeTabla(std::ostream& f, int32_t k, const TFecha& inicio, const TConstelacion& c) {
  f << k << '\t' << inicio.AsStrYMD();
  for (int32_t s = 0; s < c.nEstrellas; ++s) f << '\t' << general6(c.getCF(k, s));
  f << '\n';
}

void escribirEncabezadoEstrellas(std::ostream& f, int32_t nEstrellas) {
  f << "paso\\estado\tFecha";
  for (int32_t s = 1; s <= nEstrellas; ++s) f << '\t' << s;
  f << '\n';
}

}  // namespace

std::string nombreArchivoOptres(const TSalaDeJuego& sala) { return nombreOptresEn(sala, sala.dirResultadosCorrida); }

std::string nombreArchivoOptActor(const TSalaDeJuego& sala, const std::string& nombreActor) {
  chequearNombreParaArchivo(nombreActor, "nombreArchivoOptActor");
  return sala.dirResultadosCorrida + "opt" + nombreActor + colaDeNombre(sala, "nombreArchivoOptActor");
}

void AbrirArchivosOptres(TSalaDeJuego& sala, TArchivosOptres& archivos) {
  TGlobs& g = *sala.globs_;
  TAdminEstados& cf = funcion(sala, "AbrirArchivosOptres");

  // Every name is checked before any file is deleted or created.
  const std::string nombre = nombreArchivoOptres(sala);
  sala.CrearLista_EscribirOptValor();
  std::vector<std::string> nombresActores;
  for (const TActor* a : sala.lstActores_EscribirOptValor)
    nombresActores.push_back(nombreArchivoOptActor(sala, a->nombre));

  // The previous files stay whole until this run's are.
  archivos.optres = abrir(nombre, "AbrirArchivosOptres");
  archivos.nombreOptres = nombre;
  // Set before the actor files are opened: if one of those fails, CerrarArchivosOptres still takes
  // care of the optres file and of the actor files opened so far.
  archivos.abiertos = true;

  archivos.actores.clear();
  if (sala.EscribirOptActores) {
    // One file per listed actor and in the list's order, which is what lets the loops below pair
    // them by index.
    for (const std::string& n : nombresActores) archivos.actores.push_back(abrir(n, "AbrirArchivosOptres"));
  } else {
    // Old actor files of this seed and scenario would pass for this run's.
    for (const std::string& n : nombresActores) borrarSiExiste(n);
    sala.lstActores_EscribirOptValor.clear();
  }

  std::ostream& o = archivos.optres->flujo();
  const TConstelacion& c = *cf.constelacion;
  o << kVersion << "fActPaso: \t" << general12(g.fActPaso) << '\n';
  c.EscribirDescripcion(o, true);
  for (auto& f : archivos.actores) {
    f->flujo() << kVersion << "fActPaso:\t" << general12(g.fActPaso) << '\n';
    c.EscribirDescripcion(f->flujo(), false);
  }

  escribirEncabezadoEstrellas(o, cf.nEstrellas());
  // The step is moved forward to read the frame's number and date, then moved back so the caller
  // finds the step it had. Entering at step 10 labels this row 11 and returns to 10.
  g.setPaso(g.kPasoCF + 1);
  o << g.kPasoCF << '\t' << g.FechaInicioDelPaso.AsStrYMD();
  g.setPaso(g.kPasoCF - 1);

  // This only starts the actors' heading line: where the optres file has star numbers, the loop
  // below adds one EscribirOptEstado text per star.
  for (auto& f : archivos.actores) f->flujo() << "paso\\estado\tFecha";

  const int32_t kFrame = g.kPasoCF + 1;
  cf.PrimeraEstrella();
  do {
    // The star's state has to be loaded before the actors position themselves on it and prepare
    // the step, as their texts describe that state. The walk leaves the room at the last star.
    cf.SetXsDesdeEstrella();
    o << '\t' << general6(cf.CF_Estrella(kFrame));
    for (size_t i = 0; i < archivos.actores.size(); ++i) {
      TActor& a = *sala.lstActores_EscribirOptValor[i];
      a.PosicionarseEnEstrellita();
      a.PrepararPaso();
      a.EscribirOptEstado(archivos.actores[i]->flujo());
    }
  } while (cf.SiguienteEstrella());

  o << '\n';
  for (auto& f : archivos.actores) f->flujo() << '\n';
}

// Starts the step's line without ending it. EscribirOptValorActores then adds the cells of the
// current star, and TerminarLineaArchivosActores closes the line once the stars are done.
void EscribirPasoArchivosActores(TSalaDeJuego& sala, TArchivosOptres& archivos) {
  const TGlobs& g = *sala.globs_;
  for (auto& f : archivos.actores) f->flujo() << g.kPasoCF << '\t' << g.FechaInicioDelPaso.AsStrYMD();
}

void EscribirOptValorActores(TSalaDeJuego& sala, TArchivosOptres& archivos) {
  // The shorter length bounds the loop, so an archivos without actor files writes nothing even if
  // the list has actors.
  const size_t n = std::min(archivos.actores.size(), sala.lstActores_EscribirOptValor.size());
  for (size_t i = 0; i < n; ++i) sala.lstActores_EscribirOptValor[i]->EscribirOptValor(archivos.actores[i]->flujo());
}

void TerminarLineaArchivosActores(TSalaDeJuego&, TArchivosOptres& archivos) {
  for (auto& f : archivos.actores) f->flujo() << '\n';
}

// Reads row kPasoCF back from the table, so it must come after all the stars of the step have been
// stored and before the step changes.
void EscribirFilaOptres(TSalaDeJuego& sala, TArchivosOptres& archivos) {
  TAdminEstados& cf = funcion(sala, "EscribirFilaOptres");
  const TGlobs& g = *sala.globs_;
  escribirFilaDesdeTabla(archivos.optres->flujo(), g.kPasoCF, g.FechaInicioDelPaso, *cf.constelacion);
}

std::vector<std::string> CerrarArchivosOptres(TArchivosOptres& archivos, bool completos) {
  std::vector<std::string> conservados;
  if (!archivos.abiertos) return conservados;
  // Cleared first, so a second call returns an empty list instead of touching files that were
  // already moved out.
  archivos.abiertos = false;
  std::vector<std::unique_ptr<TArchivoTemporal>> todos = std::move(archivos.actores);
  archivos.actores.clear();
  todos.push_back(std::move(archivos.optres));
  // An unfinished run never replaces the earlier results: the temporaries are kept and their names
  // returned, leaving out those that conservar gives as empty.
  if (!completos) {
    for (auto& f : todos) {
      std::string t = f->conservar();
      if (!t.empty()) conservados.push_back(std::move(t));
    }
    return conservados;
  }
  // The optres file last: once it is in place, so are its actor files.
  std::string fallido;
  for (auto& f : todos) {
    try {
      f->confirmar();
    } catch (const EEscrituraArchivo& e) {
      if (fallido.empty()) fallido = e.archivo() + " (" + e.causa() + ")";
    }
    // Stops at the first failure, so the optres file is not confirmed after a failed actor file.
    // With three actor files and a failure in the second, the first is already in place while the
    // third and optres are not.
    if (!fallido.empty()) break;
  }
  if (!fallido.empty()) throw std::runtime_error("CerrarArchivosOptres: no se pudo escribir " + fallido);
  return conservados;
}

void EscribirOptresMH(TSalaDeJuego& sala, const std::string& carpeta) {
  TGlobs& g = *sala.globs_;
  TAdminEstados& cf = funcion(sala, "EscribirOptresMH");
  if (cf.deterministico) throw std::runtime_error("EscribirOptresMH: la función es determinística, no tiene tabla");
  // An empty folder stays empty, which gives a relative name; adding the slash there would point
  // to the root.
  const std::string dir = carpeta.empty() || carpeta.ends_with('/') ? carpeta : carpeta + "/";
  const std::string nombre = nombreOptresEn(sala, dir);
  g.alertar("Escribiendo resultados en: " + nombre);
  std::unique_ptr<TArchivoTemporal> archivo = abrir(nombre, "EscribirOptresMH");
  std::ostream& o = archivo->flujo();
  const TConstelacion& c = *cf.constelacion;
  o << kVersion << "fActPaso:\t" << general12(g.fActPaso) << '\n';
  c.EscribirDescripcion(o, true);
  escribirEncabezadoEstrellas(o, c.nEstrellas);
  // Rows n + 1 down to 1 with the optimisation's dates, whatever step and
  // run state the room is left at.
  const int32_t n = g.NPasosOpt();
  // Row k is dated (k - 1) * diasDelPaso after fechaIniOpt: with 10 steps of 7 days the first line
  // is row 11 at 70 days and the last is row 1 at the start date.
  for (int32_t k = n + 1; k >= 1; --k)
    escribirFilaDesdeTabla(o, k, TFecha(g.fechaIniOpt.dt + (k - 1) * g.diasDelPaso), c);
  // The file takes its final name only after every row is written, so an exception in the loop
  // above leaves it unconfirmed.
  try {
    archivo->confirmar();
  } catch (const EEscrituraArchivo& e) {
    throw std::runtime_error("EscribirOptresMH: no se pudo escribir " + nombre + " (" + e.causa() + ")");
  }
}

}  // namespace zelbar
