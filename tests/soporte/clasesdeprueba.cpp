#include "tests/soporte/clasesdeprueba.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelbar::prueba {

void registrarClasesDePrueba() {
  ucosa::registrarClases();
  ucosaconnombre::registrarClases();
  registrarClase<TPruebaNodo>("TPruebaNodo");
  registrarClase<TPruebaNodoHijo>("TPruebaNodoHijo");
  registrarClase<TPruebaTodo>("TPruebaTodo");
  registrarClase<TPruebaFalla>("TPruebaFalla");
  registrarClase<TPruebaSinNombre>("TPruebaSinNombre");
}

void finalizarClasesDePrueba() {
  ucosaconnombre::finalizarClases();
  ucosa::finalizarClases();
}

std::string carpetaTemporal() {
  static int n = 0;
  auto p = std::filesystem::temp_directory_path() /
           ("zelbar_objmodel_" + std::to_string(getpid()) + "_" + std::to_string(++n));
  // A folder left by an earlier run whose process had the same id would
  // hold its files: tests expecting a fresh folder would see them.
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

std::string archivoTemporal(const std::string& nombre, const std::string& texto) {
  const std::string f = carpetaTemporal() + "/" + nombre;
  std::ofstream(f, std::ios::binary) << texto;
  return f;
}

std::string leerArchivo(const std::string& archivo) {
  std::ifstream f(archivo, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::unique_ptr<TCosa> leerSala(const std::string& texto, TCatalogo* catalogo, const std::string& nombre) {
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, catalogo, texto, nombre);
  std::unique_ptr<TCosa> sala;
  a->ReadCosa("sala", sala);
  return sala;
}

std::string escribirSala(TCosa* cosa) {
  auto a = TArchiTexto::CreateForWriteEnMemoria();
  a->WriteCosa("sala", cosa);
  return a->textoEscrito();
}

}  // namespace zelbar::prueba
