// Named things, lists of named things and the catalogue of references read
// from an archive, resolved by name after the whole file is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/archivotexto.h"
#include "model/cosa.h"

namespace zelbar {

class TVarDef;

// A thing that may live in the remote store under an identifier and a
// version. The store itself (the reference record "TRec_nubeseable" and its
// fetching reader) is registered by the store module: it registers that class
// with its own TLectorCosa (registrarClase<TRec_nubeseable>("TRec_nubeseable",
// lector)), which reads the record and returns the fetched thing; the archive
// stores whatever thing the reader returns. Writing a thing whose
// nb_flg_nubeseable is set writes the record instead of its fields, here.
class TCosaNubeseable : public TCosa {
 public:
  int32_t nb_nid = 0;
  int32_t nb_nid_version = 0;
  bool nb_flg_nubeseable = false;

  TCosaNubeseable() = default;
  explicit TCosaNubeseable(int32_t capa_) : TCosa(capa_), nb_nid(1), nb_nid_version(1) {}

  void Rec(TCosa_RecLnk& r) override;
  void WriteToText(TArchiTexto& archivo) const override;
  void WriteHeadToText(TArchiTexto& archivo, const std::string& nombre) const override;
  void WriteTailToText(TArchiTexto& archivo) const override;

  // The store's three keys, declared alike by a cloud-able thing and by its
  // reference record, which must read each other's lines.
  static void declararCamposNube(TCosa_RecLnk& r, int32_t& nid, int32_t& version, bool& flg);
};

// The published variables of a named thing. The variables are defined and
// handled by the published-variables module; sharing the holders keeps this
// header free of their definition.
class TListaVarDefs {
 public:
  std::vector<std::shared_ptr<TVarDef>> items;
  int32_t Count() const { return static_cast<int32_t>(items.size()); }
  TVarDef* getItem(int32_t i) const { return items.at(static_cast<size_t>(i)).get(); }
};

class TCosaConNombre : public TCosaNubeseable {
 public:
  std::string nombre;
  // Null until PublicarVariables; also after reading and in a clone.
  std::unique_ptr<TListaVarDefs> varDefs;

  TCosaConNombre() = default;
  // CreateConNombre.
  TCosaConNombre(int32_t capa_, std::string nombre_) : TCosaNubeseable(capa_), nombre(std::move(nombre_)) {}

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  std::string getNombre() const override;

  // Drops the previous variables and starts an empty list; descendants call
  // it first and then define theirs.
  virtual void PublicarVariables();
  // Recomputes values derived from the active parameter card.
  virtual void cambioFichaPD();
  // A reply (lines) to a statement; nothing in the program calls it.
  virtual TDAofString EjecutarSentencia(const std::string& orden, const TDAofString& parametros);

  int32_t hashNombre() const;
  // ClassName + ", " + nombre.
  std::string ClaseNombre() const;
};

class TListaDeCosasConNombre : public TListaDeCosas {
 public:
  TListaDeCosasConNombre() = default;
  TListaDeCosasConNombre(int32_t capa_, const std::string& nombre_) : TListaDeCosas(capa_, nombre_) {}

  void CreateFromText(TArchiTexto& archivo) override;
  void WriteToText(TArchiTexto& archivo) const override;

  // Null for a null item.
  TCosaConNombre* getItem(int32_t i) const { return static_cast<TCosaConNombre*>(TListaDeCosas::getItem(i)); }
  // Replaces (and frees) the item at i.
  void setItem(int32_t i, std::unique_ptr<TCosaConNombre> cosa);
  TCosaConNombre* BuscarPorNombre(const std::string& nombre_) const;
  bool BuscarIndicePorNombre(const std::string& nombre_, int32_t& indice) const;
  bool BuscarPorClaseYNombre(const std::string& clase, const std::string& nombre_, int32_t& indice) const;
  // Renames the thing to the first free nombre + "$" + k when its name is
  // taken, then appends it; returns its index.
  int32_t AddConNombreUnico(std::unique_ptr<TCosaConNombre> cosa);

 protected:
  // Only named things (or null): anything else raises.
  void verificarItem(const TCosa* cosa, const char* operacion) const override;
};

// Things referred to, not owned. Written as references; reading back is
// supported only for an empty list.
class TListaDeReferenciasACosas : public TCosa {
 public:
  TListaDeReferenciasACosas() = default;
  explicit TListaDeReferenciasACosas(int32_t capa_) : TCosa(capa_) {}

  void CreateFromText(TArchiTexto& archivo) override;
  void WriteToText(TArchiTexto& archivo) const override;

  std::vector<TCosa*> items;
};

struct TFichaReferencia {
  TCosa* referente = nullptr;
  std::string clase;
  std::string nombre;
  TDestinoCosa pDestino;
};

class TCatalogoReferencias : public TCatalogo {
 public:
  void add(TCosa* referente, const std::string& clase, const std::string& nombre, TDestinoCosa pDestino) override;
  size_t marca() const override { return pendientes.size(); }
  void descartarDesde(size_t m) override {
    if (m < pendientes.size()) pendientes.resize(m);
  }
  // Resolves what the list holds (by class and name); returns how many stay
  // pending. A reference whose variable cannot hold the class found stays
  // pending.
  int32_t resolverReferencias(const TListaDeCosasConNombre& lista);
  // The same against one thing.
  int32_t resolverReferencias(TCosaConNombre& cosa);
  int32_t nPendientes() const { return static_cast<int32_t>(pendientes.size()); }
  // One line per pending reference in a new file; raises when it cannot be
  // written.
  void escribirPendientes(const std::string& archivo) const;

  std::vector<TFichaReferencia> pendientes;
};

namespace ucosaconnombre {
// Registers TListaDeCosasConNombre and TListaDeReferenciasACosas.
void registrarClases();
void finalizarClases();
}  // namespace ucosaconnombre

}  // namespace zelbar
