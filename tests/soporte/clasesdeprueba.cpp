/*
 * Registers the test classes by name and turns objects into archive text and back in memory; a
 * test registers first and finalizes last.
 */
#include "tests/soporte/clasesdeprueba.h"

#include <fstream>
#include <sstream>

namespace zelbar::prueba {

void registrarClasesDePrueba() {
  ucosa::registrarClases();
  ucosaconnombre::registrarClases();
  registrarClasesPropiasDePrueba();
}

void registrarClasesPropiasDePrueba() {
  registrarClase<TPruebaNodo>("TPruebaNodo");
  registrarClase<TPruebaNodoHijo>("TPruebaNodoHijo");
  registrarClase<TPruebaTodo>("TPruebaTodo");
  registrarClase<TPruebaFalla>("TPruebaFalla");
  registrarClase<TPruebaSinNombre>("TPruebaSinNombre");
}

void finalizarClasesDePrueba() {
  // The two library registrations are undone in reverse order.
  ucosaconnombre::finalizarClases();
  ucosa::finalizarClases();
}

std::string leerArchivo(const std::string& archivo) {
  std::ifstream f(archivo, std::ios::binary);
  std::ostringstream ss;
  // An unopened file adds no characters here, so the caller gets an empty string, not an error.
  ss << f.rdbuf();
  return ss.str();
}

std::unique_ptr<TCosa> leerSala(const std::string& texto, TCatalogo* catalogo, const std::string& nombre) {
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, catalogo, texto, nombre);
  std::unique_ptr<TCosa> sala;
  // The root comes back through sala, null until then, and the caller ends up owning it.
  a->ReadCosa("sala", sala);
  return sala;
}

std::string escribirSala(TCosa* cosa) {
  auto a = TArchiTexto::CreateForWriteEnMemoria();
  a->WriteCosa("sala", cosa);
  return a->textoEscrito();
}

}  // namespace zelbar::prueba
