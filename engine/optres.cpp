#include "engine/optres.h"

#include <filesystem>
#include <locale>
#include <stdexcept>
#include <system_error>

#include "actors/actores.h"
#include "engine/escenarios.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

const char* const kVersion = "Versión del simulador:\t_176\n";

std::string general12(double x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 12, 10); }
std::string general6(double x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 6, 2); }

std::string nombreEscenarioParaArchivo(const TSalaDeJuego& sala, const char* quien) {
  if (!sala.escenario) throw std::runtime_error(std::string(quien) + ": no hay un escenario activo");
  chequearNombreParaArchivo(sala.escenario->nombre, quien);
  return sala.escenario->nombre;
}

// The tail every optimisation file name shares after its prefix.
std::string colaDeNombre(const TSalaDeJuego& sala, const char* quien) {
  const TGlobs& g = *sala.globs_;
  const std::string esc = nombreEscenarioParaArchivo(sala, quien);
  if (g.SortearOpt)
    return "_" + std::to_string(g.semilla_inicial_opt) + "x" + std::to_string(g.NCronicasOpt) + "_" + esc + ".xlt";
  return "_VE_" + esc + ".xlt";
}

std::string nombreOptresEn(const TSalaDeJuego& sala, const std::string& carpeta) {
  return carpeta + "optres" + colaDeNombre(sala, "nombreArchivoOptres");
}

void abrir(std::ofstream& f, const std::string& nombre) {
  f.open(nombre, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!f) throw std::runtime_error("No es posible crear el archivo: " + nombre);
  f.imbue(std::locale::classic());
}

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

  borrarSiExiste(nombre);
  abrir(archivos.optres, nombre);
  archivos.nombreOptres = nombre;
  archivos.abiertos = true;

  archivos.actores.clear();
  if (sala.EscribirOptActores) {
    for (const std::string& n : nombresActores) {
      auto f = std::make_unique<std::ofstream>();
      abrir(*f, n);
      archivos.actores.push_back(std::move(f));
    }
  } else {
    // Old actor files of this seed and scenario would pass for this run's.
    for (const std::string& n : nombresActores) borrarSiExiste(n);
    sala.lstActores_EscribirOptValor.clear();
  }

  std::ofstream& o = archivos.optres;
  const TConstelacion& c = *cf.constelacion;
  o << kVersion << "fActPaso: \t" << general12(g.fActPaso) << '\n';
  c.EscribirDescripcion(o, true);
  for (auto& f : archivos.actores) {
    *f << kVersion << "fActPaso:\t" << general12(g.fActPaso) << '\n';
    c.EscribirDescripcion(*f, false);
  }

  escribirEncabezadoEstrellas(o, cf.nEstrellas());
  g.setPaso(g.kPasoCF + 1);
  o << g.kPasoCF << '\t' << g.FechaInicioDelPaso.AsStrYMD();
  g.setPaso(g.kPasoCF - 1);

  for (auto& f : archivos.actores) *f << "paso\\estado\tFecha";

  const int32_t kFrame = g.kPasoCF + 1;
  cf.PrimeraEstrella();
  do {
    cf.SetXsDesdeEstrella();
    o << '\t' << general6(cf.CF_Estrella(kFrame));
    for (size_t i = 0; i < archivos.actores.size(); ++i) {
      TActor& a = *sala.lstActores_EscribirOptValor[i];
      a.PosicionarseEnEstrellita();
      a.PrepararPaso();
      a.EscribirOptEstado(*archivos.actores[i]);
    }
  } while (cf.SiguienteEstrella());

  o << '\n';
  for (auto& f : archivos.actores) *f << '\n';
}

void EscribirPasoArchivosActores(TSalaDeJuego& sala, TArchivosOptres& archivos) {
  const TGlobs& g = *sala.globs_;
  for (auto& f : archivos.actores) *f << g.kPasoCF << '\t' << g.FechaInicioDelPaso.AsStrYMD();
}

void EscribirOptValorActores(TSalaDeJuego& sala, TArchivosOptres& archivos) {
  const size_t n = std::min(archivos.actores.size(), sala.lstActores_EscribirOptValor.size());
  for (size_t i = 0; i < n; ++i) sala.lstActores_EscribirOptValor[i]->EscribirOptValor(*archivos.actores[i]);
}

void TerminarLineaArchivosActores(TSalaDeJuego&, TArchivosOptres& archivos) {
  for (auto& f : archivos.actores) *f << '\n';
}

void EscribirFilaOptres(TSalaDeJuego& sala, TArchivosOptres& archivos) {
  TAdminEstados& cf = funcion(sala, "EscribirFilaOptres");
  const TGlobs& g = *sala.globs_;
  escribirFilaDesdeTabla(archivos.optres, g.kPasoCF, g.FechaInicioDelPaso, *cf.constelacion);
}

void CerrarArchivosOptres(TArchivosOptres& archivos) {
  if (!archivos.abiertos) return;
  archivos.abiertos = false;
  std::string fallido;
  for (auto& f : archivos.actores) {
    f->close();
    if (!*f && fallido.empty()) fallido = "un archivo de actor";
  }
  archivos.actores.clear();
  archivos.optres.close();
  if (!archivos.optres) fallido = archivos.nombreOptres;
  if (!fallido.empty()) throw std::runtime_error("CerrarArchivosOptres: no se pudo escribir " + fallido);
}

void EscribirOptresMH(TSalaDeJuego& sala, const std::string& carpeta) {
  TGlobs& g = *sala.globs_;
  TAdminEstados& cf = funcion(sala, "EscribirOptresMH");
  if (cf.deterministico) throw std::runtime_error("EscribirOptresMH: la función es determinística, no tiene tabla");
  const std::string dir = carpeta.empty() || carpeta.ends_with('/') ? carpeta : carpeta + "/";
  const std::string nombre = nombreOptresEn(sala, dir);
  g.alertar("Escribiendo resultados en: " + nombre);
  std::ofstream o;
  abrir(o, nombre);
  const TConstelacion& c = *cf.constelacion;
  o << kVersion << "fActPaso:\t" << general12(g.fActPaso) << '\n';
  c.EscribirDescripcion(o, true);
  escribirEncabezadoEstrellas(o, c.nEstrellas);
  // Rows n + 1 down to 1 with the optimisation's dates, whatever step and
  // run state the room is left at.
  const int32_t n = g.NPasosOpt();
  for (int32_t k = n + 1; k >= 1; --k)
    escribirFilaDesdeTabla(o, k, TFecha(g.fechaIniOpt.dt + (k - 1) * g.diasDelPaso), c);
  o.close();
  if (!o) throw std::runtime_error("EscribirOptresMH: no se pudo escribir " + nombre);
}

}  // namespace zelbar
