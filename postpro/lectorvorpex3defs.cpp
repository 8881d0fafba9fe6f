/*
 * Parses a results template from its text lines into lists of objects: result-file sets, horizon
 * dates, column selections, chronicle variables, operations and prints. LeerDefiniciones loads the
 * lines and walks the sections in a fixed order, since later ones look up what earlier ones built:
 * dates need an opened set, selections need their sets, operations find selections and variables
 * by name. The shared cursor kLinea only moves forward during a reading, so the sections must
 * stand in the file in that same order. With abrirArchivos the sets are opened and selections
 * bound to them; without it the definitions are just parsed. An error raised without a file name
 * gets the template's path and current line on its way out.
 */
#include "postpro/lectorvorpex3defs.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "model/auxiliares.h"
#include "numerics/errores.h"
#include "postpro/postopers.h"
#include "postpro/printcronvars.h"

namespace zelbar {

namespace fs = std::filesystem;

namespace {

// LeerSeccionVorpex replaces the first pattern by the second at any version, but only when the
// whole parameter matches exactly.
const std::string kPatronViejoMacros = "{$carpetaCorrida}vorpex_{$semillaSim}x{$nCronicasSim}_{$escenario}.xlt";
const std::string kPatronMacros = "{$carpetaCorrida}vorpex_{$semillaSim}_{$escenario}_d*.xlt";
// A date line equal to its macro is read as date 0, meaning not yet filled in; a reading that
// opens the files refuses it.
const std::string kMacroFechaIni = "{$fechaIniSim}";
const std::string kMacroFechaFin = "{$fechaFinSim}";

// The fixed number and date formats for the length of a reading, released
// however it ends.
class TFormatosFijos {
 public:
  TFormatosFijos() { setSeparadoresGlobales(); }
  ~TFormatosFijos() { setSeparadoresLocales(); }
  // A copy would restore the local separators when it died, in the middle of the reading.
  TFormatosFijos(const TFormatosFijos&) = delete;
  TFormatosFijos& operator=(const TFormatosFijos&) = delete;
};

// Opened as binary, so the CR of a CR LF ending is removed by hand and both kinds of line ending
// give the same text.
TDAofString cargarLineas(const std::string& archivo) {
  std::ifstream f(archivo, std::ios::binary);
  if (!f)
    throw EErrorDeLectura("TLectorVorpex3Defs.LeerDefiniciones: no pude abrir el archivo vorpex " + archivo, archivo);
  TDAofString r;
  for (std::string l; std::getline(f, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.push_back(std::move(l));
  }
  // Tested after the loop because getline stops in the same way at the end of the file and on a
  // read error; only the latter sets bad.
  if (f.bad())
    throw EErrorDeLectura("TLectorVorpex3Defs.LeerDefiniciones: no pude leer el archivo vorpex " + archivo, archivo);
  return r;
}

// Bytes outside a-z stay as they are, so accented letters in UTF-8 are not broken.
std::string mayusculasASCII(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

// Turns an old file name into a pattern, dropping the text between the 'x' and the next '_':
// "vorpex_31x1000_base.xlt" gives "31" before the 'x' and "base" up to the first dot, hence
// "vorpex_31_base_d*.xlt". Returns an empty string when the prefix, the 'x', the '_' or the dot is
// missing, or when nothing stands before one of these three marks.
std::string ConvertirPatronAntiguo(const std::string& patron) {
  const size_t sep = patron.find_last_of("/\\");
  const std::string carpeta = sep == std::string::npos ? std::string() : patron.substr(0, sep + 1);
  std::string_view n = std::string_view(patron).substr(carpeta.size());
  constexpr std::string_view kPrefijo = "vorpex_";
  if (!n.starts_with(kPrefijo)) return {};
  n.remove_prefix(kPrefijo.size());
  const size_t x = n.find('x');
  if (x == std::string_view::npos || x == 0) return {};
  const std::string_view semilla = n.substr(0, x);
  n.remove_prefix(x + 1);
  const size_t g = n.find('_');
  if (g == std::string_view::npos || g == 0) return {};
  n.remove_prefix(g + 1);
  const size_t p = n.find('.');
  if (p == std::string_view::npos || p == 0) return {};
  const std::string nombre = "vorpex_" + std::string(semilla) + "_" + std::string(n.substr(0, p)) + "_d*.xlt";
  // A name without a folder stays in the current one rather than moving to
  // the root.
  return carpeta.empty() ? nombre : carpeta + "/" + nombre;
}

// fechaIniSim keeps this placeholder until a reading opens its first result-file set.
TLectorVorpex3Defs::TLectorVorpex3Defs(const TSumideroAdvertencias* sumidero)
    : fechaIniSim(TFecha::CreateDesdeAnioMesDia(1900, 1, 1)) {
  contexto.sumidero = sumidero;
}

// Carries the file name in the exception, which is how LeerDefiniciones recognises an error
// already located and does not wrap it again.
void TLectorVorpex3Defs::fallar(const std::string& mensaje) const {
  throw EErrorDeLectura(mensaje + " (archivo: " + archivo_ + ", línea: " + std::to_string(kLinea) + ")", archivo_,
                        kLinea);
}

// ---------------------------------------------------------------------------
// Lines and parameters.

TLectorVorpex3Defs::TLinea TLectorVorpex3Defs::LeerLinea(const std::string& esperado, std::string& texto) {
  // Blank lines and the inside of a comment block are passed over here; the line that closes a
  // block comes back as an empty comment. Running out of lines always raises, so callers can loop
  // until their marker without testing for the end.
  for (;;) {
    if (kLinea >= static_cast<int32_t>(lineas.size()))
      throw EDatosErroneos(
          "Llegue al final del archivo sin terminar de leer las definiciones. Probablemente hay una sección mal "
          "abierta o mal cerrada. Esperando:" +
          esperado);
    texto = Trim(lineas[static_cast<size_t>(kLinea)]);
    // Advanced before the line is classified: on return kLinea is the 1-based number of the line
    // just read, and its index in lineas is kLinea - 1.
    ++kLinea;
    kParametro = 0;
    if (texto.empty()) continue;
    if (enComentario) {
      if (texto.find("*)") == std::string::npos) continue;
      enComentario = false;
      texto.clear();
      return TLinea::comentario;
    }
    if (texto.starts_with("//")) {
      texto.erase(0, 2);
      return TLinea::comentario;
    }
    if (texto.starts_with("(*")) {
      enComentario = true;
      continue;
    }
    return TLinea::objeto;
  }
}

// Takes the next parameter off the front of linea. A quoted one may hold spaces: its words are
// joined by one space and the quotes removed, so "Rio Negro" counts as a single parameter. An
// empty result means either no parameter left or an empty pair of quotes; kParametro grows only in
// the second case.
std::string TLectorVorpex3Defs::LeerParametro(std::string& linea) {
  std::string p = NextPal(linea);
  if (p.empty()) return p;
  ++kParametro;
  if (p.front() != '"') return p;
  // The size test keeps a lone opening quote from being taken for its own closing one.
  while (p.size() < 2 || p.back() != '"') {
    const std::string w = NextPal(linea);
    if (w.empty()) break;
    p += ' ' + w;
  }
  return p.size() < 2 ? std::string() : p.substr(1, p.size() - 2);
}

// "nil" in any case stands for no selection and gives a null pointer; other names must match
// exactly, and the first match wins. The list keeps ownership of what is returned.
TVarIdxs* TLectorVorpex3Defs::BuscarIndice(const std::string& nombre) const {
  if (minusculasASCII(nombre) == "nil") return nullptr;
  for (const auto& ix : indices)
    if (ix->nombre == nombre) return ix.get();
  throw EDatosErroneos("No se encuentra el indice " + nombre + " leyendo la línea " + std::to_string(kLinea));
}

TCronVar* TLectorVorpex3Defs::BuscarCronVar(const std::string& nombre) const {
  if (minusculasASCII(nombre) == "nil") return nullptr;
  for (const auto& v : cronVars)
    if (v->nombre == nombre) return v.get();
  throw EDatosErroneos("No se encuentra la cronVar " + nombre + " leyendo la línea " + std::to_string(kLinea));
}

// ---------------------------------------------------------------------------
// Factories.

std::unique_ptr<TObjetoPlantilla> TLectorVorpex3Defs::CrearCronOper(std::string linea, bool abrirArchivos) {
  const std::string tipo = LeerParametro(linea);
  std::unique_ptr<TCronOper> op = CrearCronOperDeTipo(tipo, linea, *this);
  if (!op)
    throw EDatosErroneos("Tipo de Operación Desconocido \"" + mayusculasASCII(tipo) + "\" leyendo la línea " +
                         std::to_string(kLinea));
  // Preparar raises on a selection not bound to a set, and selections are bound only when the
  // files are opened. It also needs the horizon and nCronicasMin, which the earlier sections have
  // set by now.
  if (abrirArchivos) {
    contexto.consola("Preparando CronOper: " + op->Tipo());
    op->Preparar(contexto);
  }
  return op;
}

std::unique_ptr<TObjetoPlantilla> TLectorVorpex3Defs::CrearPostOper(std::string linea, bool abrirArchivos) {
  return CrearPostOperDeLinea(*this, std::move(linea), abrirArchivos);
}

std::unique_ptr<TObjetoPlantilla> TLectorVorpex3Defs::CrearPrintCronVar(std::string linea) {
  contexto.consola("Interpretando PrinCronVar: " + linea);
  return crearPrintCronVar(*this, std::move(linea));
}

// ---------------------------------------------------------------------------
// Sections.

void TLectorVorpex3Defs::abrirSeccion(const std::string& apertura) {
  // Reads past whatever precedes the opening marker, so text between sections is ignored; if the
  // marker never comes, LeerLinea raises naming it.
  std::string t;
  do LeerLinea(apertura, t);
  while (t != apertura);
}

// Hands each object line to porObjeto until the closing marker; comment lines are dropped.
template <class F>
void TLectorVorpex3Defs::leerSeccion(const std::string& apertura, const std::string& cierre, F porObjeto) {
  abrirSeccion(apertura);
  std::string t;
  for (;;) {
    const TLinea clase = LeerLinea(cierre, t);
    if (t == cierre) return;
    if (clase == TLinea::objeto) porObjeto(t);
  }
}

// Replaces the line just read by a tag for its object, so the object keeps its place in the text.
// Must run before the next LeerLinea, while kLinea still refers to that line.
void TLectorVorpex3Defs::marcar(const TObjetoPlantilla* objeto) {
  lineas[static_cast<size_t>(kLinea - 1)] = tags.NuevoTag(objeto);
}

// As leerSeccion, but an exception from crear is raised again with the section, the line, the
// count of parameters read so far and the text, which points at the parameter that failed.
template <class F>
void TLectorVorpex3Defs::leerObjetos(const char* seccion, const std::string& apertura, const std::string& cierre,
                                     F crear) {
  leerSeccion(apertura, cierre, [&](const std::string& t) {
    try {
      crear(t);
    } catch (const std::exception& e) {
      fallar(std::string(e.what()) + "\r\nLeyendo " + seccion + ", en la Línea " + std::to_string(kLinea) +
             ", Parámetro Nro " + std::to_string(kParametro) + ": " + t);
    }
  });
}

void TLectorVorpex3Defs::LeerSeccionVorpex(bool abrirArchivos) {
  // Starts at the largest value so that the first set opened becomes the minimum. Without opened
  // files it stays there and is no usable count.
  contexto.nCronicasMin = std::numeric_limits<int32_t>::max();
  patrones.clear();
  resultadoReferencia = nullptr;
  resultados.clear();
  abrirSeccion("+Vorpex");
  kLineasPatrones.clear();
  std::string t;
  for (;;) {
    const TLinea clase = LeerLinea("-Vorpex", t);
    if (t == "-Vorpex") return;
    if (clase != TLinea::objeto) continue;
    kLineasPatrones.push_back(kLinea - 1);
    std::string patron = LeerParametro(t);
    // Names from versions below 10 that hold neither a wildcard nor a macro are single old-style
    // files and go through the conversion; newer ones are taken as written.
    if (patron == kPatronViejoMacros)
      patron = kPatronMacros;
    else if (version < 10 && patron.find('*') == std::string::npos && patron.find("{$") == std::string::npos)
      patron = ConvertirPatronAntiguo(patron);
    patrones.push_back(patron);
    if (!abrirArchivos) continue;
    std::unique_ptr<TResultadosSim_MultiARchivo> r;
    try {
      r = std::make_unique<TResultadosSim_MultiARchivo>(patron, &contexto);
    } catch (const EErrorDeLectura& e) {
      if (e.linea() > 0) throw;  // a results file's own line
      fallar(e.what());          // the set: the template's pattern line
    }
    // The reference set is the one with fewest chronicles, the earliest on a tie: with 100, 50 and
    // 50 it is the second. The raw pointer stays valid after the move below, since only ownership
    // passes to the list.
    if (r->NCronicas() < contexto.nCronicasMin) {
      contexto.nCronicasMin = r->NCronicas();
      resultadoReferencia = r.get();
    }
    // The simulator version and start date come from the first set alone.
    if (resultados.empty()) {
      versionSimulador = r->encabezado->version;
      fechaIniSim = TFecha(r->encabezado->FechaIniSim);
    }
    resultados.push_back(std::move(r));
  }
}

void TLectorVorpex3Defs::LeerSeccionFechas(bool abrirArchivos) {
  int n = 0;
  leerSeccion("+Fechas", "-Fechas", [&](const std::string& t) {
    // The first object line is the start and the second the end; further ones are ignored.
    if (n >= 2) return;
    const bool ini = n++ == 0;
    const std::string& macro = ini ? kMacroFechaIni : kMacroFechaFin;
    (ini ? kLineaFechaIni : kLineaFechaFin) = kLinea - 1;
    const double dt = t == macro ? 0.0 : stringToDateTime(t, TFormatosRegionales::archivo());
    (ini ? fechaIni : fechaFin) = TFecha(dt);
    if (!abrirArchivos) return;
    // A date left as its macro is no date: the run hand-off fills it in.
    if (dt == 0) throw EConvertError("\"" + (t == macro ? macro : t) + "\" no es una fecha válida");
    if (!resultadoReferencia) throw EDatosErroneos("+Fechas: la plantilla no abrió ningún archivo de resultados");
    // The date is turned into a step of the reference set and back, so the horizon limits are that
    // set's own step dates and not the typed ones.
    const int32_t k = resultadoReferencia->kPasoDeFecha(dt);
    (ini ? kPasoIni : kPasoFin) = k;
    (ini ? contexto.fechaIniHorizonte : contexto.fechaFinHorizonte) = resultadoReferencia->fechaDePaso(k);
  });
  // The end step is not part of the horizon: steps 10 to 62 give 52 steps, 10 to 61. Equal or
  // reversed dates give zero or less and are refused when the files are opened.
  contexto.nPasosHorizonte = kPasoFin - kPasoIni;
  if (abrirArchivos && contexto.nPasosHorizonte <= 0)
    throw EDatosErroneos("El horizonte del estudio es NULO!!. Revise el filtro de fechas.");
}

void TLectorVorpex3Defs::LeerSeccionIndices(bool abrirArchivos) {
  indices.clear();
  leerObjetos("índices", "+Indices", "-Indices", [&](const std::string& t) {
    std::string l = t;
    std::string nombre = LeerParametro(l);
    std::string actor = LeerParametro(l);
    std::string variable = LeerParametro(l);
    std::string archivo = LeerParametro(l);
    // Without opened files a line gives exactly one selection, unbound, with "*" kept as written;
    // its line is tagged for it.
    if (!abrirArchivos) {
      indices.push_back(std::make_unique<TVarIdxs>(nombre, actor, variable, archivo));
      marcar(indices.back().get());
    } else if (archivo != "*") {
      const int32_t k = StrToInt(archivo);
      if (k < 1 || k > static_cast<int32_t>(resultados.size()))
        throw EDatosErroneos("No se encuentra el vorPex número " + std::to_string(k) + " leyendo la línea " +
                             std::to_string(kLinea));
      auto ix = std::make_unique<TVarIdxs>(nombre, actor, variable, archivo);
      // Bound before it enters the list, so a selection whose variable cannot be resolved is never
      // listed.
      ix->resolver(*resultados[static_cast<size_t>(k - 1)]);
      indices.push_back(std::move(ix));
    } else {
      // "*" makes one selection per opened set, with the set number added to the name: "P" over
      // three sets gives P1, P2 and P3, and operations must use those names.
      for (size_t k = 1; k <= resultados.size(); ++k) {
        auto ix = std::make_unique<TVarIdxs>(nombre + std::to_string(k), actor, variable, std::to_string(k));
        ix->resolver(*resultados[k - 1]);
        indices.push_back(std::move(ix));
      }
    }
    if (!comentariosPendientes.empty() && !indices.empty()) {
      comentarios.Agregar(indices.back().get(), comentariosPendientes);
      comentariosPendientes.clear();
    }
  });
}

void TLectorVorpex3Defs::LeerDefiniciones(const std::string& archivo, bool abrirArchivos, bool soloIndices) {
  archivo_ = archivo;
  kLinea = 0;
  if (!fs::exists(archivo))
    throw EErrorDeLectura("TLectorVorpex3Defs.LeerDefiniciones: Error, no existe el archivo vorpex " + archivo,
                          archivo);
  // Built before the parsing starts, so numbers and dates are read with the fixed formats, and the
  // local ones return even when a line raises.
  const TFormatosFijos formatos;
  try {
    kLineaFechaIni = kLineaFechaFin = -1;
    kLineasPatrones.clear();
    comentariosPendientes.clear();
    enComentario = false;
    lineas = cargarLineas(archivo);
    // Blank lines are trimmed before any position is recorded, because the date, pattern and tag
    // positions are indices into this reduced list.
    LimitarLineasVacias(lineas, 1);
    QuitarVaciasAntesDe(lineas, "-");

    // A template without a "VERSION=" first line counts as version 0, the oldest, and that line is
    // then read as ordinary text. Otherwise kLinea = 1 steps past it.
    version = 0;
    if (!lineas.empty()) {
      const size_t p = lineas[0].find("VERSION=");
      if (p != std::string::npos) {
        kLinea = 1;
        version = StrToInt(Trim(std::string_view(lineas[0]).substr(p + 8)));
      }
    }
    LeerSeccionVorpex(abrirArchivos);
    LeerSeccionFechas(abrirArchivos);
    contexto.consola("Leyendo índices. .. ");
    LeerSeccionIndices(abrirArchivos);
    if (soloIndices) return;

    // Builds the per-line action for a list: create, append, tag, attach pending comments. The
    // list is held by reference and crear by copy, as the action outlives this call's parameters.
    // If crear raises, neither the list nor the line changes.
    auto cadaObjeto = [this](auto& lista, auto&& crear) {
      return [this, &lista, crear](const std::string& t) {
        lista.push_back(crear(t));
        marcar(lista.back().get());
        if (!comentariosPendientes.empty()) {
          comentarios.Agregar(lista.back().get(), comentariosPendientes);
          comentariosPendientes.clear();
        }
      };
    };
    contexto.consola("Leyendo CronVars. .. ");
    cronVars.clear();
    // Variables get only a name here; their shape comes when an operation that writes them is
    // prepared.
    leerObjetos("CronVars", "+CronVars", "-CronVars", cadaObjeto(cronVars, [this](std::string t) {
                  return std::make_unique<TCronVar>(LeerParametro(t), &contexto);
                }));
    contexto.consola("Leyendo CronOpers. .. ");
    cronOpers.clear();
    leerObjetos("CronOpers", "+CronOpers", "-CronOpers", cadaObjeto(cronOpers, [this, abrirArchivos](std::string t) {
                  return CrearCronOper(t, abrirArchivos);
                }));
    contexto.consola("Leyendo PostOpers. .. ");
    postOpers.clear();
    leerObjetos("PostOpers", "+PostOpers", "-PostOpers", cadaObjeto(postOpers, [this, abrirArchivos](std::string t) {
                  return CrearPostOper(t, abrirArchivos);
                }));
    contexto.consola("Leyendo Prints. .. ");
    printCronVars.clear();
    leerObjetos("PrintCronVars", "+PrintCronVars", "-PrintCronVars",
                cadaObjeto(printCronVars, [this](std::string t) { return CrearPrintCronVar(t); }));
    // Set only after the last section, because the parsing depends on the file's own version. A
    // reading with soloIndices returns earlier and keeps that version.
    version = kVersionActual;
  } catch (const EErrorDeLectura& e) {
    if (!e.archivo().empty()) throw;  // names its file already
    fallar(e.what());
  } catch (const std::exception& e) {
    fallar(e.what());
  }
}

}  // namespace zelbar
