/*
 * Finds text bodies by identifier and version, first in a folder of cache files and then through
 * SQL sent over HTTP. leerCosa drives a lookup: a cache miss leads to ejecutarConsulta, then ros
 * and postear, and the reply lines fill a data set of text cells. Query failures travel up as
 * exceptions until ejecutarConsulta turns them into a null result and a stored error text; the
 * reads above it report integer codes. leerCosa does not store what it fetched, so guardarEnCache
 * is a separate step. The configured folder and the last error text are shared between threads,
 * each behind its own mutex.
 */
#include "model/nube.h"

#include <curl/curl.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "model/auxiliares.h"
#include "model/mensajes.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace fs = std::filesystem;

// ---- connection ------------------------------------------------------------

std::string TConexionRemota::ultimoError() const {
  // The copy is made while the lock is held, so the caller's text cannot change when another
  // thread's query fails.
  std::lock_guard<std::mutex> l(mtx_);
  return ultimoError_;
}

void TConexionRemota::setUltimoError(std::string texto) {
  std::lock_guard<std::mutex> l(mtx_);
  ultimoError_ = std::move(texto);
}

TConexionRemota& conexionRemota() {
  // Built on the first call; the language makes that initialisation happen once even when several
  // threads arrive together.
  static TConexionRemota c;
  return c;
}

// The reads below produce 0 to -4. A code without a case keeps its number in the text: 7 gives
// "ErrCod: 7 DESCONOCIDO!.".
std::string errCodToStr(int codigo) {
  switch (codigo) {
    case 0:
      return "";
    case -1:
      return "Falló conexión a la url_nube";
    case -2:
      return "Cosa no encontrada en la nube";
    case -3:
      return "Cosa no encontrada en el cache";
    case -4:
      return "Cosa no encontrada ni en la nube, ni en cache";
    case -5:
      return "Usuario no autenticado";
    case -6:
      return "Usuario o clave no validos";
    default:
      return "ErrCod: " + IntToStr(codigo) + " DESCONOCIDO!.";
  }
}

// ---- cache -----------------------------------------------------------------

namespace {

std::mutex mtxCarpeta;
std::string carpetaConfigurada;

std::string carpetaPersonal() {
  // A non-empty HOME wins; otherwise the password database is asked for the real user's folder.
  // Empty when neither gives one.
  const char* h = std::getenv("HOME");
  if (h && *h) return h;
  // sysconf returns -1 when the system states no limit, hence the fixed size as a fallback.
  long n = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(n > 0 ? static_cast<size_t>(n) : 16384);
  passwd pw{};
  passwd* res = nullptr;
  // getpwuid_r returns 0 with a null res when the user has no entry, so both are tested. pw_dir
  // points into buf and must be copied into the returned string before buf goes.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir) return res->pw_dir;
  return "";
}

}  // namespace

std::string carpetaCachePorDefecto() {
  std::string base;
  const char* x = std::getenv("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is to be ignored.
  if (x && x[0] == '/') {
    base = x;
  } else {
    // With a home of /home/u the result is /home/u/.cache/zelbar/data_zelbar. Without a home the
    // path is relative, so it depends on the working directory.
    std::string home = carpetaPersonal();
    base = home.empty() ? std::string(".cache") : home + "/.cache";
  }
  return base + "/zelbar/data_zelbar";
}

std::string carpetaCache() {
  {
    std::lock_guard<std::mutex> l(mtxCarpeta);
    if (!carpetaConfigurada.empty()) return carpetaConfigurada;
  }
  return carpetaCachePorDefecto();
}

void setCarpetaCache(const std::string& carpeta) {
  std::lock_guard<std::mutex> l(mtxCarpeta);
  carpetaConfigurada = carpeta;
}

void asegurarCarpeta(const std::string& carpeta) {
  std::error_code ec;
  if (fs::is_directory(carpeta, ec)) return;
  // The default folder sits two levels below the user's cache home, which
  // itself may not exist yet, so every missing level is created.
  fs::create_directories(carpeta, ec);
  // The result of the creation is ignored and the folder is tested again, so one that another
  // thread made in the meantime counts as success.
  if (!fs::is_directory(carpeta, ec)) throw std::runtime_error("Error al intentar crear la carpeta: " + carpeta);
}

std::string archivoCache(int32_t nid, int32_t version) {
  // For nid 12 and version 3 the name ends in /12_v3.txt. Readers and writers both build it here,
  // so they agree on the place.
  return carpetaCache() + "/" + IntToStr(nid) + "_v" + IntToStr(version) + ".txt";
}

std::vector<std::string> partirEnLineas(const std::string& texto) {
  std::vector<std::string> r;
  size_t i = 0, n = texto.size();
  while (i < n) {
    size_t j = texto.find_first_of("\r\n", i);
    if (j == std::string::npos) {
      r.emplace_back(texto, i);
      break;
    }
    r.emplace_back(texto, i, j - i);
    // CR LF is skipped as one line end, while a lone CR or LF ends a line by itself. "a\r\n\rb"
    // gives "a", "" and "b"; an empty text gives no lines.
    i = (texto[j] == '\r' && j + 1 < n && texto[j + 1] == '\n') ? j + 2 : j + 1;
  }
  return r;
}

void leerDelCache(int32_t nid, int32_t version, std::string& texto, int& codigo) {
  texto.clear();
  std::string nombre = archivoCache(nid, version);
  std::error_code ec;
  // The error_code form does not throw: a path that cannot be examined counts as missing and gives
  // -3, which sends leerCosa on to the remote store.
  if (!fs::exists(nombre, ec)) {
    codigo = -3;
    return;
  }
  // Streaming an empty file sets the fail bit, so an empty cache file throws instead of giving an
  // empty body. Files written by guardarEnCache hold at least a line end.
  std::ifstream f(nombre, std::ios::binary);
  std::ostringstream todo;
  if (!fs::is_regular_file(nombre, ec) || !f || !(todo << f.rdbuf()))
    throw std::runtime_error("leerDelCache: no pude leer el archivo: " + nombre);
  for (const auto& l : partirEnLineas(todo.str())) {
    // Every line end becomes a single CR, and the last line gets one too: a file holding "a\nb" is
    // returned as "a\rb\r". The remote read returns its field without this step.
    texto += l;
    texto += '\r';
  }
  codigo = 0;
}

void guardarEnCache(int32_t nid, int32_t version, const std::string& texto) {
  asegurarCarpeta(carpetaCache());
  std::string nombre = archivoCache(nid, version);
  std::error_code ec;
  if (fs::exists(nombre, ec)) return;
  // Another thread may be reading this very file: the body is written aside
  // and published by a hard link, which fails instead of overwriting.
  static std::atomic<unsigned> serie{0};
  // Process, thread and counter keep simultaneous writers on separate temporary files. The name
  // extends the final one, so both lie in the same folder, as a hard link or an atomic rename
  // needs.
  std::string tmp =
      nombre + ".tmp" + IntToStr(getpid()) + "_" +
      IntToStr(static_cast<int64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()) & 0xffffff)) + "_" +
      IntToStr(serie++);
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << texto << '\n';
    // Closed before the test because buffered bytes may only fail when flushed. A file that could
    // not be opened is caught by the same test.
    f.close();
    if (!f) {
      fs::remove(tmp, ec);
      throw std::runtime_error("guardarEnCache: no pude escribir el archivo: " + nombre);
    }
  }
  publicarEnCache(tmp, nombre, link);
}

void publicarEnCache(const std::string& tmp, const std::string& nombre, int (*enlazar)(const char*, const char*)) {
  int rc = enlazar(tmp.c_str(), nombre.c_str());
  // errno is saved at once, since later calls may change it.
  int err = rc == 0 ? 0 : errno;
  // File systems without hard links (vfat, some FUSE): a rename is atomic
  // too, and a racing writer of the same nid and version holds the same body.
  if (rc != 0 && (err == EPERM || err == EOPNOTSUPP || err == ENOTSUP || err == EXDEV || err == EMLINK)) {
    rc = std::rename(tmp.c_str(), nombre.c_str());
    err = rc == 0 ? 0 : errno;
  }
  std::error_code ec;
  // After a successful link both names refer to the same file, so removing tmp leaves nombre in
  // place. After a rename tmp is already gone and this does nothing.
  fs::remove(tmp, ec);
  // EEXIST means another writer published first, which is as good as having written the file.
  if (rc != 0 && err != EEXIST)
    throw std::runtime_error("guardarEnCache: no pude escribir el archivo: " + nombre + " (" + std::strerror(err) +
                             ")");
}

void leerCosa(int32_t nid, int32_t version, std::string& texto, int& codigo) {
  leerDelCache(nid, version, texto, codigo);
  // Only a missing file leads to the remote store: 0 ends the search here, and an unreadable file
  // leaves by exception. A remote -1 is kept as it is; -2 becomes -4, since both places lack the
  // body.
  if (codigo != -3) return;
  leerDeLaNube(nid, version, texto, codigo);
  if (codigo == -2) codigo = -4;
}

void leerDeLaNube(int32_t nid, int32_t version, std::string& texto, int& codigo) {
  texto.clear();
  // Only integers enter the statement.
  std::string sql = "SELECT * FROM nube_zelbar WHERE nid=" + IntToStr(nid) + " AND nid_version=" + IntToStr(version);
  auto r = ejecutarConsulta(conexionRemota(), sql);
  if (!r) {
    codigo = -1;
    return;
  }
  // Only the first row is used. An empty reply gives a data set without rows and so also ends in
  // -2.
  TDataRecord* fila = r->First();
  if (!fila) {
    codigo = -2;
    return;
  }
  // A row without this column throws out of the function; only failures inside ejecutarConsulta
  // become -1.
  texto = fila->GetByNameAsString("data_memo");
  codigo = 0;
}

// ---- data set --------------------------------------------------------------

TDataRecord::TDataRecord(TDataSetGenerico* ds, int nColumnas) : dataSet(ds), valores(static_cast<size_t>(nColumnas)) {}

const std::string& TDataRecord::getValor(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= valores.size())
    throw std::runtime_error("TDataRecord.getValor: índice fuera de rango: " + IntToStr(i));
  return valores[static_cast<size_t>(i)];
}

void TDataRecord::setValor(int i, const std::string& texto) {
  if (i < 0 || static_cast<size_t>(i) >= valores.size())
    throw std::runtime_error("TDataRecord.setValor: índice fuera de rango: " + IntToStr(i));
  valores[static_cast<size_t>(i)] = texto;
}

const std::string& TDataRecord::GetByNameAsString(const std::string& nombre) const {
  // A record without a data set has no names to search, so it fails like an unknown field.
  int k = dataSet ? dataSet->indiceDeCampo(nombre) : -1;
  if (k < 0) throw std::runtime_error(" No se encuentra el campo: " + nombre);
  return getValor(k);
}

std::string TDataRecord::ToString() const {
  std::string r;
  for (const auto& v : valores) r += v + ", ";
  return r;
}

TDataSetGenerico::TDataSetGenerico() : fields(this) {}

TDataRecord* TDataSetGenerico::First() {
  // The cursor goes to 0 even without rows; EOF_ is then true because nFilas is 0 as well.
  cursor = 0;
  return filas.empty() ? nullptr : filas[0].get();
}

TDataRecord* TDataSetGenerico::Next() {
  // On a fresh data set the cursor is -1, so the first Next gives row 0. Past the end it is held
  // at nFilas, so repeated calls keep returning null.
  ++cursor;
  if (cursor >= nFilas) {
    cursor = nFilas;
    return nullptr;
  }
  return filas[static_cast<size_t>(cursor)].get();
}

bool TDataSetGenerico::EOF_() {
  // Asking before any move places the cursor on row 0, so a following Next gives row 1.
  if (cursor < 0) First();
  return cursor >= nFilas;
}

int TDataSetGenerico::indiceDeCampo(const std::string& nombre) const {
  // llenar stores names in lower case, so lowering the argument makes the search ignore ASCII
  // case. With duplicate names the first column wins.
  std::string n = minusculasASCII(nombre);
  for (size_t k = 0; k < campos.size(); ++k)
    if (campos[k].nombre == n) return static_cast<int>(k);
  return -1;
}

TResultadoQuery::TResultadoQuery(TConexionRemota& conexion, const std::string& sql) {
  // The statement is percent-coded so that its "=", "&" and spaces cannot break up the form body.
  // The 0 means no retry.
  llenar(ros(conexion, "query", "sql=" + codificarURL(sql), 0));
}

TResultadoQuery::TResultadoQuery(const std::vector<std::string>& lineas) { llenar(lineas); }

// The lines hold the row count, the column count, the column types, the column names and then the
// cells, row by row. No lines at all leave the data set empty.
void TResultadoQuery::llenar(const std::vector<std::string>& lineas) {
  if (lineas.empty()) return;
  auto entero = [&](size_t k) {
    int32_t v = 0;
    if (k >= lineas.size() || !TryStrToInt(lineas[k], v) || v < 0)
      throw ConsultaSQLException("TResultadoQuery.Create: \"" + (k < lineas.size() ? lineas[k] : std::string()) +
                                 "\" no es un entero válido");
    return v;
  };
  int32_t nf = entero(0);
  int32_t nc = entero(1);
  // A reply cut short would otherwise yield rows with missing or partial values.
  int64_t necesarias = 2 + 2 * int64_t{nc} + int64_t{nf} * nc;
  // For 2 rows and 3 columns, 2 + 6 + 6 = 14 lines are needed; further lines are ignored. The sum
  // is taken in 64 bits because the product of two 32-bit counts may not fit in 32.
  if (static_cast<int64_t>(lineas.size()) < necesarias)
    throw ConsultaSQLException("TResultadoQuery.Create: respuesta incompleta: se esperaban " + IntToStr(necesarias) +
                               " líneas y llegaron " + IntToStr(static_cast<int64_t>(lineas.size())));
  nFilas = nf;
  nColumnas = nc;
  size_t k = 2;
  campos.resize(static_cast<size_t>(nc));
  for (auto& c : campos) c.tipo = lineas[k++];
  for (auto& c : campos) c.nombre = minusculasASCII(lineas[k++]);
  filas.reserve(static_cast<size_t>(nf));
  for (int32_t i = 0; i < nf; ++i) {
    auto fila = std::make_unique<TDataRecord>(this, nc);
    // Only the cells are percent-decoded, not the types or names. A cell with a malformed escape
    // becomes empty.
    for (auto& v : fila->valores) v = decodificarURL(lineas[k++]);
    filas.push_back(std::move(fila));
  }
}

std::unique_ptr<TResultadoQuery> ejecutarConsulta(TConexionRemota& conexion, const std::string& sql) {
  try {
    return std::make_unique<TResultadoQuery>(conexion, sql);
  } catch (const std::exception& e) {
    // The stored text is replaced only on failure, so it means something only after a null result.
    conexion.setUltimoError(e.what());
    return nullptr;
  }
}

// ---- request and reply -----------------------------------------------------

bool extraerLineasRespuesta(const std::string& respuesta, const std::string& xo, std::vector<std::string>& lineas) {
  // For xo "query", the lines "+inicio_query", "2", "+fin_query" give the single data line "2".
  // Whatever comes before the start marker is skipped.
  const std::string inicio = "+inicio_" + xo;
  const std::string fin = "+fin_" + xo;
  lineas.clear();
  std::vector<std::string> todas = partirEnLineas(respuesta);
  size_t k = 0;
  while (k < todas.size() && todas[k] != inicio) ++k;
  if (k == todas.size()) return false;
  ++k;
  // The end marker is the only proof that the reply arrived whole.
  const ConsultaSQLException cortada("TResultadoQuery.ros: error, no se recibió " + fin);
  if (k == todas.size()) throw cortada;
  const std::string& cabeza = todas[k++];
  if (cabeza == "+error") {
    std::string texto;
    // An error reply may lack its end marker: the text collected so far is still reported.
    for (; k < todas.size(); ++k) {
      texto += todas[k] + "\r\n";
      if (todas[k] == fin) break;
    }
    throw ConsultaSQLException("TResultadoQuery.ros: " + texto);
  }
  if (cabeza == fin) return true;
  for (; k < todas.size(); ++k) {
    if (todas[k] == fin) return true;
    lineas.push_back(todas[k]);
  }
  // Emptied before throwing so the caller does not keep part of a reply.
  lineas.clear();
  throw cortada;
}

std::vector<std::string> ros(TConexionRemota& conexion, const std::string& xo, const std::string& parametros,
                             int maxIntentos) {
  if (!conexion.autenticado) throw ConsultaSQLException("Fallo de autenticación!!");
  const std::string& host = conexion.host.empty() ? conexion.host2 : conexion.host;
  std::string url = "http://" + host + conexion.path;
  std::string cuerpo = parametros.empty() ? "xo=" + xo : "xo=" + xo + "&" + parametros;
  std::vector<std::string> lineas;
  // i counts the retries done: a maxIntentos of 2 allows three posts. Only a missing start marker
  // is retried; exceptions from postear or from the reply's parsing leave at once.
  for (int i = 0;; ++i) {
    std::string respuesta;
    postear(conexion, url, cuerpo, respuesta);
    if (extraerLineasRespuesta(respuesta, xo, lineas)) return lineas;
    if (i >= maxIntentos) throw ConsultaSQLException("TResultadoQuery.ros: error, no se recibió +inicio_" + xo);
    escribirConsola(nullptr, "reintentando: " + std::to_string(i + 1));
  }
}

namespace {

size_t recibir(char* p, size_t tam, size_t n, void* destino) {
  // curl delivers the body in pieces. Returning a count other than the one received would make it
  // abort the transfer.
  static_cast<std::string*>(destino)->append(p, tam * n);
  return tam * n;
}

struct CurlDel {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

void postear(const TConexionRemota& conexion, const std::string& url, const std::string& cuerpo,
             std::string& respuesta) {
  static std::once_flag iniciado;
  // Global initialisation must come before the first handle, and call_once keeps threads from
  // running it together.
  std::call_once(iniciado, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  long puerto = 0;
  // An empty port leaves curl's default. A given one must be a whole number from 1 to 65535,
  // checked before any request is made.
  if (!conexion.proxyPort.empty()) {
    int32_t p = 0;
    if (!TryStrToInt(conexion.proxyPort, p) || p <= 0 || p > 65535)
      throw ConsultaSQLException("postear: puerto de proxy inválido: " + conexion.proxyPort);
    puerto = p;
  }

  std::unique_ptr<CURL, CurlDel> h(curl_easy_init());
  if (!h) throw ConsultaSQLException("postear: no pude iniciar el cliente HTTP");
  // An empty "Expect:" stops curl from waiting on 100-continue for long bodies.
  std::unique_ptr<curl_slist, CurlDel> cab(
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
  // Appending to a non-empty list returns the same head, so cab still owns both headers. On
  // failure the result is null and cab frees the first.
  curl_slist* c2 = cab ? curl_slist_append(cab.get(), "Expect:") : nullptr;
  if (!c2) throw ConsultaSQLException("postear: no pude iniciar el cliente HTTP");

  char error[CURL_ERROR_SIZE] = "";
  std::string cuerpoRespuesta;
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // curl does not copy this body, so cuerpo must stay alive until the transfer ends. The explicit
  // size below spares it from looking for a terminating zero.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, cuerpo.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(cuerpo.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cab.get());
  // Keeps curl from using signals for its timeouts, which would be unsuitable with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, conexion.timeoutConexionSegundos);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, conexion.timeoutTotalSegundos);
  // Only the configured proxy is used, never one from the environment.
  curl_easy_setopt(c, CURLOPT_PROXY, conexion.proxyHost.c_str());
  if (puerto) curl_easy_setopt(c, CURLOPT_PROXYPORT, puerto);
  if (!conexion.proxyUser.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, conexion.proxyUser.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, conexion.proxyPass.c_str());
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, recibir);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &cuerpoRespuesta);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  CURLcode rc = curl_easy_perform(c);
  // curl may leave the error buffer empty, in which case the general text for the code is used.
  if (rc != CURLE_OK)
    throw ConsultaSQLException("postear: " + url + ": " + (error[0] ? std::string(error) : curl_easy_strerror(rc)));
  long estado = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &estado);
  // Redirects are not followed, so a 302 is a failure too.
  if (estado < 200 || estado > 299)
    throw ConsultaSQLException("postear: " + url + ": la respuesta fue el código HTTP " + IntToStr(estado));
  respuesta = std::move(cuerpoRespuesta);
}

// ---- URL texts -------------------------------------------------------------

std::string codificarURL(const std::string& texto) {
  static const char hex[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(texto.size() * 3);
  // Bytes are taken as unsigned so that those above 127 index the digit table correctly. "a b"
  // becomes "a%20b", and each byte of a multi-byte character gets its own escape.
  for (unsigned char b : texto) {
    bool queda =
        (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '-' || b == '.' || b == '_';
    if (queda) {
      r += static_cast<char>(b);
    } else {
      r += '%';
      r += hex[b >> 4];
      r += hex[b & 15];
    }
  }
  return r;
}

std::string decodificarURL(const std::string& texto) {
  std::string r;
  r.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != '%') {
      r += texto[i];
      continue;
    }
    unsigned v = 0;
    const char* d = texto.data() + i + 1;
    // An escape needs two more characters: "a%41" gives "aA", while "%4" makes the whole result
    // empty. A "+" is kept as it is.
    if (i + 2 >= texto.size()) return "";
    auto [fin, ec] = std::from_chars(d, d + 2, v, 16);
    // Both digits must be consumed; "%4G" stops after one and also empties the result.
    if (ec != std::errc() || fin != d + 2) return "";
    r += static_cast<char>(v);
    i += 2;
  }
  return r;
}

}  // namespace zelbar
