// The command line as name=value pairs. Names are compared in lower case
// (ASCII, whatever the locale), both when stored and when looked up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelbar {

struct TPar {
  std::string nombre;
  std::string valor;
};

class TInterpreteParametros {
 public:
  // Pre-loads monitores = "", nhilos = "-1" and ntareas = "-1", then takes
  // argv[1 .. argc - 1] in order: "name=value" (the value trimmed of
  // characters below 33, then stripped of one pair of enclosing double
  // quotes), or "name" alone with the value "sin valor". With exigirSala, a
  // missing sala, or a sala that names no file, raises.
  TInterpreteParametros(int argc, const char* const* argv, bool exigirSala);

  // The value of the parameter of that name, porDefecto when there is none.
  std::string valor(const std::string& nombre, const std::string& porDefecto) const;
  // Its position, -1 when there is none.
  int32_t buscar(const std::string& nombre) const;
  // Adds the pair, or replaces the value of the one of that name.
  void agregar(TPar par);

  int32_t Count() const { return static_cast<int32_t>(pares_.size()); }
  const TPar& getItem(int32_t i) const { return pares_.at(static_cast<size_t>(i)); }

 private:
  std::vector<TPar> pares_;
};

}  // namespace zelbar
