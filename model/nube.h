// Client of the remote store of thing bodies: a local cache of files by
// identifier and version, and form-encoded HTTP queries answered in a line
// protocol.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelbar {

// Failure of the query path.
class ConsultaSQLException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Connection settings of the remote store. Everything here is configured by
// the application; the defaults leave the remote path disabled (not
// authenticated), so only the cache can answer. The proxy password is never
// written to any message, console line or error text.
class TConexionRemota {
 public:
  std::string host;   // primary host, "name" or "name:port"
  std::string host2;  // used when host is empty
  std::string path;   // path of the service on the host, e.g. "/nube/ros.php"
  std::string proxyHost;
  std::string proxyPort;
  std::string proxyUser;
  std::string proxyPass;
  bool autenticado = false;
  // Bounds on one POST, so an unresponsive service cannot hang a load.
  long timeoutConexionSegundos = 30;
  long timeoutTotalSegundos = 300;

  // Worker threads that load their own rooms may fail queries at the same
  // time, hence the lock on the last error text.
  std::string ultimoError() const;
  void setUltimoError(std::string texto);

 private:
  mutable std::mutex mtx_;
  std::string ultimoError_;
};

// The process-wide connection used by the remote read.
TConexionRemota& conexionRemota();

// ---- result codes ----------------------------------------------------------

std::string errCodToStr(int codigo);

// ---- cache -----------------------------------------------------------------

// The cache folder in use: the configured one, or else the default
// $XDG_CACHE_HOME/zelbar/data_zelbar (XDG_CACHE_HOME defaulting to ~/.cache).
std::string carpetaCache();
// An empty text restores the default. Meant for start-up, before any run.
void setCarpetaCache(const std::string& carpeta);
std::string carpetaCachePorDefecto();

// The folder, created (with any missing parents) when it does not exist.
void asegurarCarpeta(const std::string& carpeta);
std::string archivoCache(int32_t nid, int32_t version);

// Codes: 0 found; -3 (empty text) when the cache has no file for them.
void leerDelCache(int32_t nid, int32_t version, std::string& texto, int& codigo);
// Writes texto plus a line end unless the file exists already; never
// overwrites, also when two threads write the same body at once.
void guardarEnCache(int32_t nid, int32_t version, const std::string& texto);
// guardarEnCache's last step: the written file tmp becomes nombre by enlazar
// (a hard link), or by a rename where the file system has no hard links
// (which may replace a racing writer's file of the same body); tmp is removed
// either way. An existing nombre is no failure.
void publicarEnCache(const std::string& tmp, const std::string& nombre, int (*enlazar)(const char*, const char*));

// Cache first, then the remote store. Codes 0, -1 (remote store not reachable
// or its reply unusable), -4 (in neither).
void leerCosa(int32_t nid, int32_t version, std::string& texto, int& codigo);
// Codes 0, -2 (no row), -1 (query failed: conexionRemota().ultimoError()).
void leerDeLaNube(int32_t nid, int32_t version, std::string& texto, int& codigo);

// ---- data set --------------------------------------------------------------

class TDataSetGenerico;

class TDataRecord {
 public:
  TDataRecord(TDataSetGenerico* dataSet, int nColumnas);
  TDataSetGenerico* dataSet;
  std::vector<std::string> valores;

  const std::string& getValor(int i) const;
  void setValor(int i, const std::string& texto);
  const std::string& GetByNameAsString(const std::string& nombre) const;
  std::string ToString() const;
};

using TDataRecords = std::vector<std::unique_ptr<TDataRecord>>;

// Stands in for a field list; callers only hold it.
class TFieldListEmulator {
 public:
  explicit TFieldListEmulator(TDataSetGenerico* ds) : dataSet(ds) {}
  TDataSetGenerico* dataSet;
};

struct TCampoDataSet {
  std::string nombre;  // lower case
  std::string tipo;
};

class TDataSetGenerico {
 public:
  TDataSetGenerico();
  virtual ~TDataSetGenerico() = default;
  TDataSetGenerico(const TDataSetGenerico&) = delete;
  TDataSetGenerico& operator=(const TDataSetGenerico&) = delete;

  int32_t cursor = -1;
  int32_t nFilas = 0;
  int32_t nColumnas = 0;
  std::vector<TCampoDataSet> campos;
  TDataRecords filas;
  TFieldListEmulator fields;

  TDataRecord* First();
  TDataRecord* Next();
  bool EOF_();  // EOF, renamed: the name is a C macro
  int indiceDeCampo(const std::string& nombre) const;
};

// The answer to one SQL query.
class TResultadoQuery : public TDataSetGenerico {
 public:
  // Runs the query; throws on any failure.
  TResultadoQuery(TConexionRemota& conexion, const std::string& sql);
  // Fills the data set from the data lines of a reply.
  explicit TResultadoQuery(const std::vector<std::string>& lineas);

 private:
  void llenar(const std::vector<std::string>& lineas);
};

// Null on failure, with the message in conexion's last error text.
std::unique_ptr<TResultadoQuery> ejecutarConsulta(TConexionRemota& conexion, const std::string& sql);

// ---- request and reply -----------------------------------------------------

// One request of operation xo: the data lines of the reply.
std::vector<std::string> ros(TConexionRemota& conexion, const std::string& xo, const std::string& parametros,
                             int maxIntentos);
// The data lines of one reply text; false when the start marker is missing.
// Throws ConsultaSQLException on "+error" or a reply cut before its end marker.
bool extraerLineasRespuesta(const std::string& respuesta, const std::string& xo, std::vector<std::string>& lineas);
// One HTTP POST. A transport failure or a status other than 2xx throws
// ConsultaSQLException; only a successful reply body lands in respuesta.
void postear(const TConexionRemota& conexion, const std::string& url, const std::string& cuerpo,
             std::string& respuesta);

std::string codificarURL(const std::string& texto);
std::string decodificarURL(const std::string& texto);

// Lines of a text cut at CR, LF or CR LF; a final line end adds no line.
std::vector<std::string> partirEnLineas(const std::string& texto);

}  // namespace zelbar
