// The indented text archive in which scenarios, monitor definitions and
// cloned things are stored.
//
//   VERSION=170
//   sala= <+TSalaDeJuego>
//     capa= 0;
//     nombre= x;
//     lista= <+TListaDeCosas>
//       ...
//     <-TListaDeCosas>;
//   <-TSalaDeJuego>;
//
// Reading is driven by the objects: each reader call registers a request for
// one key and consumes lines until it is satisfied, the object's closing line
// is read or the file ends. Nested heads build their object through the class
// registry. References are recorded in the catalogue and resolved by the
// caller once the whole file is read (model/cosaconnombre.h).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/auxiliares.h"
#include "model/cosa.h"
#include "model/mensajes.h"
#include "numerics/errores.h"

namespace zelbar {

class TListaDeObjetosPorLeer;
struct TListCamposParaLeer;

// A count the rest of the file cannot hold: the file is not what it says,
// so the reading ends here instead of going on without the object, as it
// does for a nested object that failed (names file, line and key).
class ECuentaImposible : public EErrorDeLectura {
 public:
  using EErrorDeLectura::EErrorDeLectura;
};

// Where an archive opened for reading records the references it reads.
class TCatalogo {
 public:
  virtual ~TCatalogo() = default;
  virtual void add(TCosa* referente, const std::string& clase, const std::string& nombre, TDestinoCosa pDestino) = 0;
  // The reader forgets the references recorded by an object it discards
  // (one that failed or that nobody asked for), so none points into freed
  // memory: marca() before the object, descartarDesde(marca) after.
  virtual size_t marca() const { return 0; }
  virtual void descartarDesde(size_t) {}
};

// "<" + class name + "." + name + ">"; "<?.?>" for null or a thing without a
// name.
std::string textoReferenciaACosa(const TCosa* cosa);

// The reader's messages go to the sink its caller gives (setSumidero), else
// to the process-wide default (model/mensajes.h): the message of a nested
// object that failed to read (with the failure's own file, line and key when
// it came from a field) and a field text that did not evaluate as warnings;
// a one-line field that no request asked for as campoNoEsperado; a field the
// file lacks as campoFaltante, followed by the prompt text "\"... presione
// ENTER para continuar.".
//
// Failures raise EErrorDeLectura (numerics/errores.h) with the file and the
// line, behind the "kLinea:(" prefix of the line.
class TArchiTexto {
 public:
  ~TArchiTexto();  // Free: pending requests are reported missing
  TArchiTexto(const TArchiTexto&) = delete;
  TArchiTexto& operator=(const TArchiTexto&) = delete;

  static std::unique_ptr<TArchiTexto> CreateForRead(int32_t idHilo, TCatalogo* catalogo, const std::string& archivo);
  // Reads a whole archive text held in memory; archivo only names it in
  // messages.
  static std::unique_ptr<TArchiTexto> CreateForReadDesdeTexto(int32_t idHilo, TCatalogo* catalogo, std::string texto,
                                                              const std::string& archivo);
  static std::unique_ptr<TArchiTexto> CreateForWrite(const std::string& archivo, bool conBackup, int32_t nBackups);
  // Reads the text of the file archivo read before, as CreateForRead reads
  // that file (its file references are files of its folder).
  static std::unique_ptr<TArchiTexto> CreateForReadDelArchivo(int32_t idHilo, TCatalogo* catalogo, std::string texto,
                                                              const std::string& archivo);
  // Writes into memory; textoEscrito() gives the text.
  static std::unique_ptr<TArchiTexto> CreateForWriteEnMemoria();

  // Writers: one line each, with the current indentation.
  void WriteInteger(const std::string& nombre, int32_t v);
  void WriteFloat(const std::string& nombre, NReal v) { WriteFloatConFormato(nombre, v, 10, 10); }
  void WriteFloatConFormato(const std::string& nombre, NReal v, int precision, int digitos);
  void WriteString(const std::string& nombre, const std::string& v);
  void WriteFecha(const std::string& nombre, const TFecha* v);
  void WriteArchRef(const std::string& nombre, const TArchiRef* v);
  void WriteCosaRef(const std::string& nombre, const TCosa* v);
  void WriteCosa(const std::string& nombre, const TCosa* v);

  // Readers: true when the field was found; the variable is left unchanged
  // otherwise. A request made after the object's closing line was read is
  // reported missing at once and reads nothing of the enclosing object.
  bool ReadFloat(const std::string& nombre, NReal& v);
  bool ReadInteger(const std::string& nombre, int32_t& v);
  bool ReadString(const std::string& nombre, std::string& v);
  bool ReadFecha(const std::string& nombre, std::unique_ptr<TFecha>& v);
  bool ReadArchRef(const std::string& nombre, std::unique_ptr<TArchiRef>& v);
  bool ReadCosa(const std::string& nombre, TDestinoCosa destino);
  bool ReadCosaRef(const std::string& nombre, TDestinoCosa destino, TCosa* referente);
  template <class T>
  bool ReadCosa(const std::string& nombre, std::unique_ptr<T>& v) {
    return ReadCosa(nombre, TDestinoCosa::de(v));
  }
  template <class T>
  bool ReadCosaRef(const std::string& nombre, T*& v, TCosa* referente) {
    return ReadCosaRef(nombre, TDestinoCosa::de(v), referente);
  }
  // The object being read has had its closing line read.
  bool objetoTerminado() const;
  // Builds a thing of a registered class from its block (the head was read).
  static void ReadCosaFromText(TArchiTexto& archivo, std::unique_ptr<TCosa>& cosa, const std::string& clase);

  // The next line, trimmed; raises at the end of the file.
  std::string leerLinea();
  void escribirLinea(const std::string& texto);
  bool finDeArchivo() const;
  // The next line that is not blank starts with prefijo; nothing is read.
  bool proximaLineaEmpiezaCon(std::string_view prefijo) const;
  // Bytes of the text not read yet.
  size_t bytesRestantes() const;

  void aumentarSangria() { sangria += "  "; }
  void disminuirSangria() {
    if (sangria.size() >= 2) sangria.resize(sangria.size() - 2);
  }

  // The text written so far (archives written in memory).
  const std::string& textoEscrito() const { return salida_; }
  const std::string& nombreArchivo() const { return archivo_; }
  // The folder of the file read, with a trailing "/" ("" beside the current
  // folder, and for a text in memory): relative file references read from it
  // are files of that folder (model/archiref.h).
  const std::string& carpeta() const { return carpeta_; }
  // The line where the last request was satisfied.
  int32_t nLineaUltimoCampo() const { return nLineaCampo_; }
  // Reports a field text that did not evaluate (file, line, key, text).
  void informarNoEvaluado(const std::string& clave, const std::string& texto);

  TEvaluadorConCatalogo& evaluador() { return *evaluador_; }
  TCatalogo* catalogo() const { return catalogo_; }
  // The formats its date fields are read and written in: the neutral ones,
  // or day-first dates when reading a file of version 45 or less. Whatever
  // other archives or threads do, this archive's texts keep them. The format
  // switch it takes on opening is its thread's: free it on that thread.
  const TFormatosRegionales& formatos() const { return *formatos_; }

  // The caller's sink for this archive's warnings (the room, a worker, a
  // test), in place of the process-wide hooks.
  void setSumidero(TSumideroAdvertencias s) { sumidero_ = std::move(s); }
  // Null when the caller gave none.
  const TSumideroAdvertencias* sumidero() const { return sumidero_ ? &*sumidero_ : nullptr; }
  // Hands a message to the sink in use.
  void advertir(const std::string& msg) const;
  void avisarCampoNoEsperado(const std::string& msg) const;
  void avisarCampoFaltante(const std::string& msg) const;
  void pausar(const std::string& texto) const;
  // The first nested object that failed to read (null when none did): the
  // cause behind the "FinalObjeto: xCosa=nil" failures of the objects that
  // enclosed it. Its message is the warning given for it; its line and key
  // are those of the failure (the line reached, and no key, when the failure
  // named none).
  const EErrorDeLectura* primeraFalla() const { return primeraFalla_ ? &*primeraFalla_ : nullptr; }

  int32_t idHilo = 0;
  int32_t nLinea = 0;
  int32_t version = versionArchiTexto;
  std::string nombreEnLectura;
  std::string sangria;

 private:
  friend class TListaDeObjetosPorLeer;
  friend struct TListCamposParaLeer;
  TArchiTexto() = default;
  static std::unique_ptr<TArchiTexto> nuevoLector(int32_t idHilo, TCatalogo* catalogo, const std::string& archivo);
  void abrirLectura(std::string texto);
  void resolverCamposPendientes();

  std::string archivo_;
  std::string carpeta_;
  const TFormatosRegionales* formatos_ = &TFormatosRegionales::archivo();
  TCatalogo* catalogo_ = nullptr;
  std::unique_ptr<TEvaluadorConCatalogo> evaluador_;
  std::unique_ptr<TListaDeObjetosPorLeer> pilaDeLectura_;
  std::optional<TSumideroAdvertencias> sumidero_;
  std::optional<EErrorDeLectura> primeraFalla_;
  bool paraLeer_ = false;
  bool lecturaCortada_ = false;  // an ECuentaImposible ended the reading
  bool formatosTomados_ = false;
  bool enMemoria_ = false;
  // Reading: the whole text and where the next line starts.
  std::string entrada_;
  size_t pos_ = 0;
  int32_t nLineaCampo_ = 0;
  // Writing: to the file, or into salida_ in memory.
  std::unique_ptr<std::ofstream> out_;
  std::string salida_;
};

}  // namespace zelbar
