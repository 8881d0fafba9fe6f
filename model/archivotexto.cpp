/*
 * Reads and writes scenario text made of "name= value;" lines and nested blocks between "<+Clase>"
 * and "<-Clase>;". Each reader queues a request on the top frame of the reading stack, and
 * resolverCamposPendientes consumes lines until it is answered, the object closes or the text
 * ends. A block pushes a frame, its class builds the object by calling the readers again, and
 * FinalObjeto hands the result to the request waiting one frame below. Fields must be asked for in
 * the order of the text, because a line that meets no request is not kept for later.
 */
#include "model/archivotexto.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/archiref.h"
#include "model/auxiliares.h"
#include "model/carpetas.h"
#include "model/cosaconnombre.h"
#include "model/fechas.h"
#include "model/textosdearrays.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

// Deeper nesting than any scenario needs; bounds the reader's recursion.
constexpr size_t kMaxAnidamiento = 100;

// The kind tells ResolverCampoValor what pDestino points to, so the two must agree: kFloat with an
// NReal, kInteger with an int32_t, kString with a std::string. kCosa and kCosaRef go through
// destino and leave pDestino null.
enum : uint8_t {
  kFloat = 0,
  kString = 1,
  kArchRef = 2,
  kInteger = 3,
  kFecha = 11,
  kCosa = 13,
  kCosaRef = 14,
};

std::string nombreTipo(uint8_t t) {
  switch (t) {
    case kFloat:
      return "NReal";
    case kString:
      return "String";
    case kArchRef:
      return "Ref. Archivo Externo";
    case kInteger:
      return "Entero";
    case kFecha:
      return "Fecha";
    case kCosa:
      return "Cosa";
    case kCosaRef:  // a reference has no kind name in the report
    default:
      return "";
  }
}

// A reference read by an archive opened without a catalogue.
struct TSinCatalogo : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A failure that already carries the line prefix of the reader that met it
// (a nested object's, or another archive's): passed on unchanged.
class EFallaConLinea : public EErrorDeLectura {
 public:
  using EErrorDeLectura::EErrorDeLectura;
};

std::string conPrefijoDeLinea(const std::string& msg, int32_t n) { return "kLinea:(" + IntToStr(n) + ") " + msg; }

}  // namespace

std::string textoReferenciaACosa(const TCosa* cosa) {
  // The cast gives null both for a null pointer and for a thing without a name. Both are written
  // "<?.?>", and the reader turns the class "?" back into a null reference.
  auto* c = dynamic_cast<const TCosaConNombre*>(cosa);
  if (!c) return "<?.?>";
  std::string r = "<";
  r += c->ClassName();
  r += '.';
  r += c->nombre;
  r += '>';
  return r;
}

// ---------------------------------------------------------------------------
// The reading stack.

struct TCampoParaLeer {
  std::string clave;
  uint8_t tipoCampo = kString;
  void* pDestino = nullptr;
  TDestinoCosa destino;
  TCosa* referente = nullptr;
  bool* encontrado = nullptr;  // the reader's result; null once the reader returned
  // Unique within the archive, so TGuardaPedido can find its own request after others were erased
  // and the vector shifted.
  uint64_t id = 0;

  // n is the line of the object's closing mark, or -1 for the end of the text.
  void informarFaltante(int32_t n, const TArchiTexto& a) const {
    std::string msg = "No se encontró una definición para el campo: " + clave + " tipo: " + nombreTipo(tipoCampo);
    msg +=
        n == -1 ? std::string(" en el final del archivo.") : " leyendo el final del objeto en la linea " + IntToStr(n);
    a.avisarCampoFaltante(msg);
    a.pausar("\"... presione ENTER para continuar.");
  }
};

struct TListCamposParaLeer {
  std::vector<TCampoParaLeer> pendientes;
  // Requests whose reader gave up (end of file, exception): reported with
  // the rest when the archive is freed, never matched again.
  std::vector<TCampoParaLeer> abandonados;
  // Owned here while its block is read; FinalObjeto moves it out to the field that asked for it.
  std::unique_ptr<TCosa> cosa;
  // Set once the closing line was consumed. Later readers of this object then fail at once instead
  // of eating lines of the enclosing one.
  bool terminado = false;
  std::string nombreClase;
  // True while a value has not reached its ';', so the next line belongs to it even if it holds an
  // '='.
  bool continuando = false;
  std::string clavePendiente;
  std::string valorPendiente;
  // The catalogue's mark when the block opened: if the object is discarded, the references
  // registered from here on are dropped with it.
  size_t marcaCatalogo = 0;
  const TArchiTexto* archivo = nullptr;  // whose sink hears the reports

  ~TListCamposParaLeer() {
    if (archivo && archivo->lecturaCortada_) return;
    for (const auto& p : abandonados) p.informarFaltante(-1, *archivo);
    informarYQuitarTodos(-1);
  }

  void informarYQuitarTodos(int32_t n) {
    for (const auto& p : pendientes) p.informarFaltante(n, *archivo);
    pendientes.clear();
  }

  void ResolverCampoValor(TArchiTexto& a, const std::string& clave, const std::string& valor);
  int procesarLinea(TArchiTexto& a, int32_t n, const std::string& L, std::string& clase, std::string& clave);
};

class TListaDeObjetosPorLeer {
 public:
  TListaDeObjetosPorLeer(const TArchiTexto& a, TCatalogo* c) : archivo(a), catalogo(c) {}
  ~TListaDeObjetosPorLeer() {
    while (!frames.empty()) frames.pop_back();
  }

  TListCamposParaLeer* top() {
    if (frames.empty()) throw std::runtime_error("Error, no hay un Objeto activo para lectura ");
    return frames.back().get();
  }
  TListCamposParaLeer* push(const std::string& clase) {
    frames.push_back(std::make_unique<TListCamposParaLeer>());
    frames.back()->nombreClase = clase;
    frames.back()->marcaCatalogo = catalogo ? catalogo->marca() : 0;
    frames.back()->archivo = &archivo;
    return frames.back().get();
  }
  // The pointer is only compared, not followed, since the frame may already be freed.
  bool vivo(const TListCamposParaLeer* f) const {
    for (const auto& p : frames)
      if (p.get() == f) return true;
    return false;
  }
  // Pops every frame above the first n, discarding their objects.
  void truncar(size_t n) {
    while (frames.size() > n) frames.pop_back();
  }
  void descartarReferencias(size_t m) {
    if (catalogo) catalogo->descartarDesde(m);
  }
  void FinalObjeto();

  std::vector<std::unique_ptr<TListCamposParaLeer>> frames;
  const TArchiTexto& archivo;
  TCatalogo* catalogo;
  uint64_t proximoId = 1;
};

// Closes the top frame and delivers its object to the parent's request for clavePendiente, the
// name that stood before "<+Clase>". On each failure path that has an object, its references leave
// the catalogue too, as they would point into a freed object.
void TListaDeObjetosPorLeer::FinalObjeto() {
  std::unique_ptr<TCosa> x = std::move(top()->cosa);
  const size_t marca = top()->marcaCatalogo;
  frames.pop_back();
  TListCamposParaLeer* p = top();
  const std::string k = minusculasASCII(p->clavePendiente);
  auto it = std::find_if(p->pendientes.begin(), p->pendientes.end(),
                         [&](const TCampoParaLeer& r) { return igualesSinMayusculasASCII(r.clave, k); });
  if (it == p->pendientes.end()) {
    if (x) descartarReferencias(marca);
    throw std::runtime_error("Aparentemente el objeto: " + p->nombreClase + " no tienen definido el campo: " + k);
  }
  // A block whose reading failed arrives here without an object, and this raise passes the failure
  // on to the enclosing one.
  if (!x) throw std::runtime_error("TListaDeObjetosPorLeer.FinalObjeto: xCosa=nil");
  if (it->tipoCampo != kCosa) {
    descartarReferencias(marca);
    throw std::runtime_error("TListaDeObjetosPorLeer.FinalObjeto: el campo " + k + " del objeto " + p->nombreClase +
                             " no es un objeto");
  }
  if (it->encontrado) {
    // Read before guardar, which gets the pointer by reference and might leave it empty.
    const std::string clase = x->ClassName();
    if (!it->destino.acceso->guardar(it->destino.pVar, x)) {
      descartarReferencias(marca);
      throw std::runtime_error("TListaDeObjetosPorLeer.FinalObjeto: un objeto " + clase +
                               " no corresponde al campo: " + k + " del objeto " + p->nombreClase);
    }
    *it->encontrado = true;
  } else {
    descartarReferencias(marca);
  }
  p->pendientes.erase(it);
}

// Converts the text and stores it in the destination of the first request with that name, ignoring
// ASCII case. When the conversion fails the request stays pending, because the erase at the end is
// skipped, and resolverCamposPendientes can still find and report it.
void TListCamposParaLeer::ResolverCampoValor(TArchiTexto& a, const std::string& clave, const std::string& valor) {
  auto it = std::find_if(pendientes.begin(), pendientes.end(),
                         [&](const TCampoParaLeer& r) { return igualesSinMayusculasASCII(r.clave, clave); });
  if (it == pendientes.end())
    throw ExcepcionNoSePidioElCampo("Se leyó el campo: " + clave + " pero no se esperaba en el objeto: " + nombreClase +
                                    ". Pruebe guardar y cargar nuevamente la sala. Intentaré solucionar el problema.");
  if (it->encontrado) {
    try {
      switch (it->tipoCampo) {
        case kFloat: {
          const NReal x = StrToNRealConEvaluador(valor);
          // A conversion can succeed and still give an infinity or a NaN, which would spread
          // through later arithmetic; it is handled as a bad value.
          if (!std::isfinite(x)) throw std::runtime_error("el valor no es un número finito");
          *static_cast<NReal*>(it->pDestino) = x;
          break;
        }
        case kString:
          *static_cast<std::string*>(it->pDestino) = valor;
          break;
        case kArchRef:
          *static_cast<std::unique_ptr<TArchiRef>*>(it->pDestino) = TArchiRef::leida(valor, a.carpeta(), !a.enMemoria_);
          break;
        case kInteger:
          *static_cast<int32_t*>(it->pDestino) = StrToInt(valor);
          break;
        case kFecha:
          *static_cast<std::unique_ptr<TFecha>*>(it->pDestino) =
              std::make_unique<TFecha>(TFecha::CreateDesdeString(valor, a.formatos()));
          break;
        case kCosa: {
          // An object written as a plain value, as in "x= NIL;", stores an empty pointer; the text
          // itself is not examined.
          std::unique_ptr<TCosa> nada;
          it->destino.acceso->guardar(it->destino.pVar, nada);
          break;
        }
        case kCosaRef: {
          std::string clase, nombre;
          ReadRefToCosa(valor, clase, nombre);
          if (clase == "?") {
            it->destino.acceso->apuntar(it->destino.pVar, nullptr);
          } else {
            if (!a.catalogo()) throw TSinCatalogo("no hay catálogo de referencias para leer " + valor);
            // The thing named may not have been read yet, so the pointer is null for now and the
            // catalogue keeps the destination with the class and name.
            it->destino.acceso->apuntar(it->destino.pVar, nullptr);
            a.catalogo()->add(it->referente, clase, nombre, it->destino);
          }
          break;
        }
        default:
          break;
      }
    } catch (const TSinCatalogo&) {
      // The caller's fault, not the value's: handled as a bad value, the
      // reference would vanish and take the next line with it.
      throw;
    } catch (const std::exception& e) {
      throw ExcepcionResolverCampoValor("ResolverCampoValor(" + clave + "," + valor + ") " + e.what());
    }
    *it->encontrado = true;
    // Kept for informarNoEvaluado, which may be called after reading has moved past the field.
    a.nLineaCampo_ = a.nLinea;
  }
  pendientes.erase(it);
}

// Handles one trimmed line. Returns 1 when it closes the object, 2 when it opens a block (clase
// and clave then name it) and 0 otherwise. It keeps an unfinished value in the frame between
// calls.
int TListCamposParaLeer::procesarLinea(TArchiTexto& a, int32_t n, const std::string& L, std::string& clase,
                                       std::string& clave) {
  // Tested before the continuation, so a value that lacks its ';' cannot swallow the end of the
  // object and run into the next one.
  if (L.starts_with("<-")) {
    if (!nombreClase.empty() && L.compare(2, nombreClase.size(), nombreClase) != 0)
      throw std::runtime_error("Error, cierre de objeto : " + L + " Se esperaba: " + "<-" + nombreClase +
                               ">, en línea: " + IntToStr(n));
    informarYQuitarTodos(n);
    return 1;
  }
  if (continuando) {
    // Lines are joined with one space: "a= 1 +" followed by "2;" gives "1 + 2".
    valorPendiente += " " + L;
    if (valorPendiente.ends_with(';')) {
      valorPendiente.pop_back();
      continuando = false;
      ResolverCampoValor(a, clavePendiente, valorPendiente);
    }
    return 0;
  }
  const size_t ig = L.find('=');
  // A line without '=' that continues nothing, such as a blank one, is passed over.
  if (ig == std::string::npos) return 0;
  clavePendiente = Trim(std::string_view(L).substr(0, ig));
  valorPendiente = Trim(std::string_view(L).substr(ig + 1));
  // The value starts on a following line. An empty string does not come here: it is written "x=
  // ;", so the value is ";" and becomes "" below.
  if (valorPendiente.empty()) {
    continuando = true;
    return 0;
  }
  if (valorPendiente.starts_with("<+")) {
    std::string resto = valorPendiente.substr(2);
    if (!resto.ends_with('>')) throw std::runtime_error("Error, falta el > de cierre en fin de clase : " + resto);
    resto.pop_back();
    clase = resto;
    clave = clavePendiente;
    return 2;
  }
  if (valorPendiente.ends_with(';')) {
    valorPendiente.pop_back();
    // An unexpected one-line field costs only a warning: the pending requests stay, and the search
    // goes on with the next line.
    try {
      ResolverCampoValor(a, clavePendiente, valorPendiente);
    } catch (const ExcepcionNoSePidioElCampo& e) {
      a.avisarCampoNoEsperado(e.what());
    }
    return 0;
  }
  continuando = true;
  return 0;
}

// ---------------------------------------------------------------------------
// Opening and closing.

std::unique_ptr<TArchiTexto> TArchiTexto::nuevoLector(int32_t idHilo, TCatalogo* catalogo, const std::string& archivo) {
  std::unique_ptr<TArchiTexto> a(new TArchiTexto());
  a->idHilo = idHilo;
  a->catalogo_ = catalogo;
  a->archivo_ = archivo;
  a->paraLeer_ = true;
  a->evaluador_ = std::make_unique<TEvaluadorConCatalogo>(catalogo);
  setSeparadoresGlobales();
  a->formatosTomados_ = true;
  return a;
}

std::unique_ptr<TArchiTexto> TArchiTexto::CreateForRead(int32_t idHilo, TCatalogo* catalogo,
                                                        const std::string& archivo) {
  std::unique_ptr<TArchiTexto> a = nuevoLector(idHilo, catalogo, archivo);
  // "salas/a.txt" gives "salas/". Without a slash, rfind's npos plus 1 wraps to 0 and the folder
  // is empty.
  a->carpeta_ = archivo.substr(0, archivo.rfind('/') + 1);
  std::error_code ec;
  if (!std::filesystem::exists(archivo, ec))
    throw EErrorDeLectura("TArchiTexto.CreateForRead: No se encuentra el archivo: " + archivo, archivo);
  const EErrorDeLectura noPude("TArchiTexto.CreateForRead: No pude abrir archivo: " + archivo, archivo);
  // On Linux a folder can be opened as a stream and fail only when read, so it is refused
  // beforehand.
  if (std::filesystem::is_directory(archivo, ec)) throw noPude;
  std::ifstream f(archivo, std::ios::binary);
  if (!f) throw noPude;
  std::ostringstream ss;
  ss << f.rdbuf();
  if (f.bad()) throw noPude;
  a->abrirLectura(ss.str());
  return a;
}

// For text already loaded from archivo: the disk is not read, but relative file names still belong
// to that file's folder.
std::unique_ptr<TArchiTexto> TArchiTexto::CreateForReadDelArchivo(int32_t idHilo, TCatalogo* catalogo,
                                                                  std::string texto, const std::string& archivo) {
  std::unique_ptr<TArchiTexto> a = nuevoLector(idHilo, catalogo, archivo);
  a->carpeta_ = archivo.substr(0, archivo.rfind('/') + 1);
  a->abrirLectura(std::move(texto));
  return a;
}

std::unique_ptr<TArchiTexto> TArchiTexto::CreateForReadDesdeTexto(int32_t idHilo, TCatalogo* catalogo,
                                                                  std::string texto, const std::string& archivo) {
  std::unique_ptr<TArchiTexto> a = nuevoLector(idHilo, catalogo, archivo);
  // Leaves carpeta_ empty and makes TArchiRef::leida treat file names as coming from memory.
  a->enMemoria_ = true;
  a->abrirLectura(std::move(texto));
  return a;
}

void TArchiTexto::abrirLectura(std::string texto) {
  entrada_ = std::move(texto);
  pos_ = 0;
  nLinea = 0;
  version = 0;
  // An empty text is accepted: it has no version line and keeps version 0.
  if (!finDeArchivo()) {
    // The first line is the version: any other line there is no file of ours.
    const std::string primera = leerLinea();
    if (!primera.starts_with("VERSION="))
      throw EErrorDeLectura("El archivo " + archivo_ + " no empieza con la línea VERSION=<n> (línea 1: \"" +
                                primera.substr(0, 80) + "\")",
                            archivo_, 1, "VERSION");
    const std::string v = Trim(std::string_view(primera).substr(8));
    if (!TryStrToInt(v, version) || version < 0)
      throw EErrorDeLectura(
          "El archivo " + archivo_ + ", línea 1: VERSION=" + v + " no es una versión (un entero no negativo)", archivo_,
          1, "VERSION");
  }
  // Numbers from 10000 up are let through whatever the installed version is.
  if (version > versionArchiTexto && version < 10000)
    throw EErrorDeLectura("El archivo " + archivo_ +
                              " esta escrito con una versión posterior a la instalada. Debe actualizar el software.",
                          archivo_, 1);
  // Day-first dates apply up to version 45 inclusive, and so to an empty text with version 0.
  if (version <= 45) {
    formatos_ = &TFormatosRegionales::archivoFechasDDMMYYYY();
    setFechasDDMMYYYY();
  }
  // Has to follow the version check, which decides the formats; nuevoLector made the evaluator
  // before they were known.
  evaluador_->formatos = formatos_;
  pilaDeLectura_ = std::make_unique<TListaDeObjetosPorLeer>(*this, catalogo_);
  // The bottom frame takes the requests made outside any block, so a block that closes finds a
  // parent below it.
  pilaDeLectura_->push("TODO");
  sangria.clear();
  nombreEnLectura.clear();
}

std::unique_ptr<TArchiTexto> TArchiTexto::CreateForWrite(const std::string& archivo, bool conBackup, int32_t nBackups) {
  std::unique_ptr<TArchiTexto> a(new TArchiTexto());
  a->archivo_ = archivo;
  setSeparadoresGlobales();
  a->formatosTomados_ = true;
  std::error_code ec;
  // Must come before the open, which truncates the file and would leave nothing to back up.
  if (conBackup && std::filesystem::exists(archivo, ec)) hacerBackup(archivo, nBackups);
  a->out_ = std::make_unique<std::ofstream>(archivo, std::ios::binary | std::ios::trunc);
  if (!*a->out_) throw std::runtime_error("TArchiTexto.CreateForWrite(" + archivo + ")");
  a->escribirLinea("VERSION=" + IntToStr(versionArchiTexto));
  a->nLinea = 1;
  return a;
}

// With no out_ set, escribirLinea gathers the text in salida_ instead. The version line is written
// here too, since abrirLectura demands it when the text is read back.
std::unique_ptr<TArchiTexto> TArchiTexto::CreateForWriteEnMemoria() {
  std::unique_ptr<TArchiTexto> a(new TArchiTexto());
  a->enMemoria_ = true;
  setSeparadoresGlobales();
  a->formatosTomados_ = true;
  a->escribirLinea("VERSION=" + IntToStr(versionArchiTexto));
  a->nLinea = 1;
  return a;
}

TArchiTexto::~TArchiTexto() {
  // First, because the frames report fields still missing as they are destroyed, and do so through
  // this archive, which must still be whole.
  pilaDeLectura_.reset();
  evaluador_.reset();
  if (out_) out_->close();
  if (formatosTomados_) setSeparadoresLocales();
}

// ---------------------------------------------------------------------------
// Lines.

bool TArchiTexto::finDeArchivo() const { return pos_ >= entrada_.size(); }

// pos_ may stand one past the end after a last line without a line feed, and a plain subtraction
// would then wrap to a huge number.
size_t TArchiTexto::bytesRestantes() const { return finDeArchivo() ? 0 : entrada_.size() - pos_; }

std::string TArchiTexto::leerLinea() {
  if (finDeArchivo()) throw std::runtime_error("Llegué al fin del archivo en forma inesperada.");
  size_t q = entrada_.find('\n', pos_);
  // The last line may lack its line feed; it then runs to the end of the text.
  if (q == std::string::npos) q = entrada_.size();
  std::string linea = Trim(std::string_view(entrada_).substr(pos_, q - pos_));
  pos_ = q + 1;
  ++nLinea;
  return linea;
}

void TArchiTexto::escribirLinea(const std::string& texto) {
  if (out_) {
    *out_ << sangria << texto << '\n';
    // Closing cannot raise, so what is still buffered then would be lost
    // silently; a line without indentation ends a whole thing, flush there.
    if (sangria.empty()) out_->flush();
    if (!*out_) throw std::runtime_error("TArchiTexto: no pude escribir en el archivo " + archivo_);
  } else {
    salida_ += sangria;
    salida_ += texto;
    salida_ += '\n';
  }
}

// Looks at the next line that is not blank without consuming it: pos_ and nLinea stay where they
// are, so a reader can choose what to ask for.
bool TArchiTexto::proximaLineaEmpiezaCon(std::string_view prefijo) const {
  for (size_t p = pos_; p < entrada_.size();) {
    size_t q = entrada_.find('\n', p);
    if (q == std::string::npos) q = entrada_.size();
    const std::string_view linea = TrimVista(std::string_view(entrada_).substr(p, q - p));
    if (!linea.empty()) return linea.starts_with(prefijo);
    p = q + 1;
  }
  return false;
}

bool TArchiTexto::objetoTerminado() const {
  return pilaDeLectura_ && !pilaDeLectura_->frames.empty() && pilaDeLectura_->frames.back()->terminado;
}

void TArchiTexto::informarNoEvaluado(const std::string& clave, const std::string& texto) {
  const std::string msg = "No se pudo evaluar el campo: " + clave + "= " + texto + " (archivo: " + archivo_ +
                          ", línea: " + IntToStr(nLineaCampo_) + ")";
  advertir(msg);
}

void TArchiTexto::advertir(const std::string& msg) const { zelbar::advertir(sumidero(), msg); }

void TArchiTexto::avisarCampoNoEsperado(const std::string& msg) const {
  zelbar::avisarCampoNoEsperado(sumidero(), msg);
}

void TArchiTexto::avisarCampoFaltante(const std::string& msg) const { zelbar::avisarCampoFaltante(sumidero(), msg); }

void TArchiTexto::pausar(const std::string& texto) const { zelbar::pausar(sumidero(), texto); }

// ---------------------------------------------------------------------------
// Writers.

void TArchiTexto::WriteInteger(const std::string& nombre, int32_t v) {
  escribirLinea(nombre + "= " + IntToStr(v) + ";");
}

void TArchiTexto::WriteFloatConFormato(const std::string& nombre, NReal v, int precision, int digitos) {
  escribirLinea(nombre + "= " + FloatToStrF(v, TFloatFormat::ffGeneral, precision, digitos) + ";");
}

void TArchiTexto::WriteString(const std::string& nombre, const std::string& v) {
  escribirLinea(nombre + "= " + v + ";");
}

void TArchiTexto::WriteFecha(const std::string& nombre, const TFecha* v) {
  // A null date is written as "0".
  escribirLinea(nombre + "= " + (v ? v->AsStr(formatos()) : std::string("0")) + ";");
}

// A text in memory (a clone, a store record) is read back with no folder:
// it names the file where it is.
void TArchiTexto::WriteArchRef(const std::string& nombre, const TArchiRef* v) {
  escribirLinea(nombre + "= " + (v ? (enMemoria_ ? v->getRuta() : v->getArchivo()) : std::string()) + ";");
}

void TArchiTexto::WriteCosaRef(const std::string& nombre, const TCosa* v) {
  escribirLinea(nombre + "= " + textoReferenciaACosa(v) + ";");
}

void TArchiTexto::WriteCosa(const std::string& nombre, const TCosa* v) {
  if (!v) {
    escribirLinea(nombre + "= NIL;");
    return;
  }
  // The head opens the block and the tail closes it, so the three calls must keep this order for
  // the reader to match "<+" with "<-".
  v->WriteHeadToText(*this, nombre);
  v->WriteToText(*this);
  v->WriteTailToText(*this);
}

// ---------------------------------------------------------------------------
// Readers.

namespace {

// Once its reader returns, a request still pending (end of file, or an
// exception on the way out) no longer writes into the reader's variables.
struct TGuardaPedido {
  TListaDeObjetosPorLeer& pila;
  TListCamposParaLeer* frame;
  uint64_t id;
  ~TGuardaPedido() {
    // An exception may have popped the frame, and the request with it. A request that was answered
    // is no longer in pendientes, so the search below then finds nothing.
    if (!pila.vivo(frame)) return;
    auto& v = frame->pendientes;
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i].id == id) {
        v[i].encontrado = nullptr;
        frame->abandonados.push_back(std::move(v[i]));
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
};

}  // namespace

// The body of each reader; nombre comes from the calling function. It queues the request, reads
// until it is settled and returns whether the field was found; on false, a plain value keeps what
// it held. On a finished object it reports the field missing without reading, as the next lines
// belong to the enclosing object. guarda_ is declared after encontrado_, so it detaches the
// request before that variable goes.
#define ZELBAR_PEDIR(tipo, p, d, ref)                                                                       \
  do {                                                                                                      \
    if (!pilaDeLectura_) throw EEstadoIncorrecto("TArchiTexto: no está abierto para lectura: " + archivo_); \
    TListCamposParaLeer* f_ = pilaDeLectura_->top();                                                        \
    bool encontrado_ = false;                                                                               \
    TCampoParaLeer req_{nombre, tipo, p, d, ref, &encontrado_, pilaDeLectura_->proximoId++};                \
    if (f_->terminado) {                                                                                    \
      req_.informarFaltante(nLinea, *this);                                                                 \
      return false;                                                                                         \
    }                                                                                                       \
    f_->pendientes.push_back(std::move(req_));                                                              \
    TGuardaPedido guarda_{*pilaDeLectura_, f_, pilaDeLectura_->proximoId - 1};                              \
    resolverCamposPendientes();                                                                             \
    return encontrado_;                                                                                     \
  } while (0)

bool TArchiTexto::ReadFloat(const std::string& nombre, NReal& v) { ZELBAR_PEDIR(kFloat, &v, {}, nullptr); }
bool TArchiTexto::ReadInteger(const std::string& nombre, int32_t& v) { ZELBAR_PEDIR(kInteger, &v, {}, nullptr); }
bool TArchiTexto::ReadString(const std::string& nombre, std::string& v) { ZELBAR_PEDIR(kString, &v, {}, nullptr); }
bool TArchiTexto::ReadFecha(const std::string& nombre, std::unique_ptr<TFecha>& v) {
  ZELBAR_PEDIR(kFecha, &v, {}, nullptr);
}
bool TArchiTexto::ReadArchRef(const std::string& nombre, std::unique_ptr<TArchiRef>& v) {
  ZELBAR_PEDIR(kArchRef, &v, {}, nullptr);
}
bool TArchiTexto::ReadCosa(const std::string& nombre, TDestinoCosa destino) {
  ZELBAR_PEDIR(kCosa, nullptr, destino, nullptr);
}
bool TArchiTexto::ReadCosaRef(const std::string& nombre, TDestinoCosa destino, TCosa* referente) {
  ZELBAR_PEDIR(kCosaRef, nullptr, destino, referente);
}
#undef ZELBAR_PEDIR

// crearDesdeTexto calls this archive's readers, which queue on the frame just pushed for clase;
// that is the recursion kMaxAnidamiento bounds.
void TArchiTexto::ReadCosaFromText(TArchiTexto& archivo, std::unique_ptr<TCosa>& cosa, const std::string& clase) {
  cosa = getClaseOf(clase).crearDesdeTexto(archivo);
}

// For "x= <+TCosa>" this pushes a frame and builds the object, whose readers come back here for
// the inner frame. After "<-TCosa>;" the object is stored in x and the outer loop goes on. At the
// end of the text it returns with requests still pending; their readers answer false and the guard
// sets them aside for the final report.
void TArchiTexto::resolverCamposPendientes() {
  TListaDeObjetosPorLeer& pila = *pilaDeLectura_;
  try {
    TListCamposParaLeer* F = pila.top();
    int r = 0;
    // Skips blank lines; true when the first other one closes F's object.
    auto recuperar = [&](TListCamposParaLeer* frame) {
      std::string s;
      do {
        s = leerLinea();
      } while (s.empty());
      return s == "<-" + frame->nombreClase + ">;";
    };
    while (r != 1 && F && !F->pendientes.empty() && !finDeArchivo()) {
      const int32_t previo = nLinea;
      const std::string L = leerLinea();
      std::string clase, clave;
      try {
        r = F->procesarLinea(*this, nLinea, L, clase, clave);
      } catch (const ExcepcionNoSePidioElCampo&) {
        F->continuando = false;
        F->informarYQuitarTodos(nLinea);
        r = recuperar(F) ? 1 : 0;
        if (r == 0) nLinea = previo;
      } catch (const ExcepcionResolverCampoValor&) {
        F->continuando = false;
        const std::string k = L.substr(0, L.find('='));
        // A value that cannot be converted costs the field, not the whole reading: the matching
        // request is reported as missing and removed, so its reader returns false.
        auto it = std::find_if(F->pendientes.begin(), F->pendientes.end(),
                               [&](const TCampoParaLeer& p) { return p.clave == k; });
        if (it != F->pendientes.end()) {
          it->informarFaltante(nLinea, *this);
          F->pendientes.erase(it);
        }
        r = recuperar(F) ? 1 : 0;
        if (r == 0) nLinea = previo + 1;
      }
      if (r == 2) {
        // The count up to and including F. Truncating to it leaves F on top; one more keeps the
        // new frame as well. The bottom frame counts too, so at most 99 objects can be open inside
        // one another.
        const size_t nivelF = pila.frames.size();
        if (nivelF >= kMaxAnidamiento)
          throw std::runtime_error("TArchiTexto: demasiados objetos anidados (más de " + IntToStr(kMaxAnidamiento) +
                                   ") en el archivo " + archivo_);
        // G stays valid while deeper frames are pushed, since the vector holds pointers and moves
        // only those.
        TListCamposParaLeer* G = pila.push(clase);
        const size_t marca = G->marcaCatalogo;
        try {
          try {
            ReadCosaFromText(*this, G->cosa, clase);
          } catch (const ECuentaImposible&) {
            // The reading ends here: what the enclosing objects still asked
            // for is not missing from the file, so it is not reported.
            lecturaCortada_ = true;
            throw;
          } catch (const std::exception& e) {
            // The exception may have left deeper frames open. They go first, then the partial
            // object and its references, so the catalogue keeps no destination inside freed
            // memory.
            pila.truncar(nivelF + 1);
            G->cosa.reset();
            pila.descartarReferencias(marca);
            const std::string falla = std::string(e.what()) + ". Leyendo el actor en la linea " + IntToStr(nLinea) +
                                      " del archivo " + archivo_;
            // Only the innermost failure is kept: each enclosing object fails in turn because of
            // it, and those later messages would hide the cause.
            if (!primeraFalla_) {
              const auto* l = dynamic_cast<const EErrorDeLectura*>(&e);
              primeraFalla_.emplace(falla, archivo_, l && l->linea() > 0 ? l->linea() : nLinea,
                                    l ? l->clave() : std::string());
            }
            advertir(falla);
            const std::string cierre = "<-" + clase + ">;";
            while (!finDeArchivo())
              if (leerLinea() == cierre) break;
            // Keeps the loop below from reading on past the block; FinalObjeto then finds no
            // object and raises.
            G->terminado = true;
          }
          if (!G->terminado) {
            std::string c2, k2;
            // The class asked for less than the block holds. The remaining lines are consumed up
            // to the closing mark, each unrequested one-line field with a warning; if the text
            // ends first, leerLinea raises.
            while (G->procesarLinea(*this, nLinea, leerLinea(), c2, k2) != 1) {
            }
          }
          pila.FinalObjeto();
        } catch (...) {
          // Whatever was built for the block goes, and so do its references.
          pila.truncar(nivelF);
          pila.descartarReferencias(marca);
          throw;
        }
        // The block's frame is gone, so the top is again the frame whose requests this call is
        // serving.
        F = pila.top();
      }
    }
    // The closing line belonged to this object, so its later readers must not read any further.
    if (r == 1) pila.top()->terminado = true;
  } catch (const EFallaConLinea&) {
    // Must stand before the handler of its base class, or each enclosing level would add another
    // line prefix to the message.
    throw;
  } catch (const ECuentaImposible&) {
    // Passed on with its own type, because the block handler above recognises it by that type to
    // cut the reading short.
    throw;
  } catch (const EErrorDeLectura& e) {
    // A failure that knows its own file and line keeps them; this archive's are used only to fill
    // the gaps.
    throw EFallaConLinea(conPrefijoDeLinea(e.what(), nLinea), e.archivo().empty() ? archivo_ : e.archivo(),
                         e.linea() > 0 ? e.linea() : nLinea, e.clave());
  } catch (const std::exception& e) {
    throw EFallaConLinea(conPrefijoDeLinea(e.what(), nLinea), archivo_, nLinea);
  }
}

}  // namespace zelbar
