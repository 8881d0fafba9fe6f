// Small persistent classes that cover every field kind, for the object model
// and archive tests.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "model/archiref.h"
#include "model/archivotexto.h"
#include "model/cosa.h"
#include "model/cosaconnombre.h"
#include "model/fechas.h"
#include "numerics/matreal.h"

namespace zelbar::prueba {

class TPruebaNodo : public TCosaConNombre {
 public:
  NReal x = 0;
  TPruebaNodo() = default;
  TPruebaNodo(int32_t capa_, const std::string& n, NReal x_ = 0) : TCosaConNombre(capa_, n), x(x_) {}
  void Rec(TCosa_RecLnk& r) override {
    TCosaConNombre::Rec(r);
    r.addCampoDef("x", x, 0, 0, "0");
  }
};

// A node of a subclass: its references name its own class.
class TPruebaNodoHijo : public TPruebaNodo {
 public:
  using TPruebaNodo::TPruebaNodo;
};

// One field of each kind, plus version bands, an enable flag and an
// after-read conversion.
class TPruebaTodo : public TCosaConNombre {
 public:
  int32_t entero = 0;
  NReal real = 0;
  std::string texto;
  bool booleano = false;
  std::unique_ptr<TFecha> fecha;
  TFecha fechaValor;
  TDAofNInt enteros;
  TDAofNReal reales;
  std::unique_ptr<TVectR> vector;
  TDAOfBoolean booleanos;
  TDAofString textos;
  std::unique_ptr<TDAofString> lista;
  std::unique_ptr<TPruebaNodo> hijo;
  TPruebaNodo* nodo = nullptr;
  std::unique_ptr<TArchiRef> archivo;
  TMatOfString eventos;
  int32_t viejo = 0;  // read up to version 99 only
  int32_t nuevo = 0;  // from version 150
  bool conOpcional = true;
  int32_t opcional = 0;  // only while conOpcional
  int32_t leidoConVersion = -1;

  TPruebaTodo() = default;
  TPruebaTodo(int32_t capa_, const std::string& n) : TCosaConNombre(capa_, n) {}

  void BeforeRead(int32_t, int32_t) override { entero = 555; }
  void Rec(TCosa_RecLnk& r) override {
    TCosaConNombre::Rec(r);
    r.addCampoDef("entero", entero, 0, 0, "0");
    r.addCampoDef("real", real, 0, 0, "1.5");
    r.addCampoDef("texto", texto, 0, 0, "");
    r.addCampoDef("booleano", booleano, 0, 0, "F");
    r.addCampoDef("fecha", fecha, 0, 0, "0");
    r.addCampoDef("fechaValor", fechaValor, 0, 0, "0");
    r.addCampoDef("enteros", enteros, 0, 0, "[0| ]");
    r.addCampoDef("reales", reales, 0, 0, "[0| ]");
    r.addCampoDef("vector", vector, 0, 0, "[0| ]");
    r.addCampoDef("booleanos", booleanos, 0, 0, "[0| ]");
    r.addCampoDef("textos", textos, 0, 0, "[0| ]");
    r.addCampoDef("lista", lista, 0, 0, "[0| ]");
    r.addCampoDef("hijo", hijo, 0, 0, "");
    r.addCampoDef("nodo", nodo, 0, 0, "");
    r.addCampoDef("archivo", archivo, 0, 0, "");
    r.addCampoDef_ArrayDeRegistros("nEventos", eventos, {"cadena", "refProc"}, 0, 0);
    r.addCampoDef("viejo", viejo, 0, 100, "3");
    r.addCampoDef("nuevo", nuevo, 150, 0, "7");
    r.addCampoDef("conOpcional", conOpcional, 0, 0, "T");
    r.addCampoDef("opcional", opcional, 0, 0, "9", &conOpcional);
  }
  void AfterRead(int32_t version, int32_t) override {
    leidoConVersion = version;
    // Files before the new key kept its value in the old one.
    if (version < 100) nuevo = viejo * 10;
  }
};

// Fails to read when its key "fallar" is true.
class TPruebaFalla : public TCosaConNombre {
 public:
  bool fallar = false;
  void Rec(TCosa_RecLnk& r) override {
    TCosaConNombre::Rec(r);
    r.addCampoDef("fallar", fallar, 0, 0, "F");
  }
  void AfterRead(int32_t, int32_t) override {
    if (fallar) throw std::runtime_error("TPruebaFalla.AfterRead: falla pedida");
  }
};

// Not a named thing.
class TPruebaSinNombre : public TCosa {
 public:
  int32_t k = 0;
  TPruebaNodo* nodo = nullptr;
  TPruebaSinNombre() = default;
  explicit TPruebaSinNombre(int32_t capa_) : TCosa(capa_) {}
  void Rec(TCosa_RecLnk& r) override {
    TCosa::Rec(r);
    r.addCampoDef("k", k, 0, 0, "0");
    r.addCampoDef("nodo", nodo, 0, 0, "");
  }
};

// Registers the base classes and the test classes; empties the registry at
// the end of each test.
void registrarClasesDePrueba();
void finalizarClasesDePrueba();
// Only the test classes, for a program that registers the libraries' own.
void registrarClasesPropiasDePrueba();

std::string leerArchivo(const std::string& archivo);

// Reads the root "sala" of an archive text; references stay in catalogo.
std::unique_ptr<TCosa> leerSala(const std::string& texto, TCatalogo* catalogo,
                                const std::string& nombre = "prueba.txt");
// Writes cosa as the root "sala" of a new archive text.
std::string escribirSala(TCosa* cosa);

}  // namespace zelbar::prueba
