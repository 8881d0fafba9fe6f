/*
 * Turns command-line arguments into an ordered list of unique lower-case names with their values.
 * The constructor enters three defaults first, so that arguments of the same name overwrite them
 * in place; the lookups then only read the list. With exigirSala, it ends by checking that sala
 * names an existing file.
 */
#include "app/interpreteparametros.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "model/auxiliares.h"

namespace zelbar {

TInterpreteParametros::TInterpreteParametros(int argc, const char* const* argv, bool exigirSala) {
  agregar({"monitores", ""});
  agregar({"nhilos", "-1"});
  agregar({"ntareas", "-1"});
  for (int i = 1; i < argc; ++i) {
    const std::string s = argv[i] ? argv[i] : "";
    // The first = splits, so sala=a=b.txt keeps the value a=b.txt.
    const size_t ig = s.find('=');
    if (ig == std::string::npos) {
      agregar({s, "sin valor"});
      continue;
    }
    std::string v = Trim(std::string_view(s).substr(ig + 1));
    // The size test keeps a lone quote from counting as both ends.
    if (v.size() > 1 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    agregar({s.substr(0, ig), std::move(v)});
  }
  if (!exigirSala) return;
  const int32_t k = buscar("sala");
  if (k < 0) {
    pares_.clear();
    std::cout << " El parametro sala es obligatorio" << std::endl;
    throw std::runtime_error("El parametro \"sala\" es obligatorio.");
  }
  const std::string sala = pares_[static_cast<size_t>(k)].valor;
  std::error_code ec;
  // With ec, a file system error counts as not found instead of raising its own exception.
  if (!std::filesystem::exists(sala, ec) || std::filesystem::is_directory(sala, ec)) {
    pares_.clear();
    throw std::runtime_error("No se encuentra el archivo de sala: " + sala);
  }
}

std::string TInterpreteParametros::valor(const std::string& nombre, const std::string& porDefecto) const {
  const int32_t k = buscar(nombre);
  return k < 0 ? porDefecto : pares_[static_cast<size_t>(k)].valor;
}

int32_t TInterpreteParametros::buscar(const std::string& nombre) const {
  const std::string n = minusculasASCII(nombre);
  for (size_t i = 0; i < pares_.size(); ++i)
    if (pares_[i].nombre == n) return static_cast<int32_t>(i);
  return -1;
}

void TInterpreteParametros::agregar(TPar par) {
  // buscar lowers only the name it is given, so names have to be lowered before they are stored.
  par.nombre = minusculasASCII(par.nombre);
  const int32_t k = buscar(par.nombre);
  if (k >= 0)
    pares_[static_cast<size_t>(k)].valor = std::move(par.valor);
  else
    pares_.push_back(std::move(par));
}

}  // namespace zelbar
