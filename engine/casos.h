// Cases: named texts a scenario file keeps in the room's list "Casos". The
// engine stores them with the file and does not interpret them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/cosaconnombre.h"

namespace zelbar {

class TCaso : public TCosaConNombre {
 public:
  std::string data;

  TCaso() = default;  // reading
  TCaso(int32_t capa, const std::string& nombre, std::string data);

  void Rec(TCosa_RecLnk& r) override;
};

class TCasosLst : public TListaDeCosasConNombre {
 public:
  TCasosLst() = default;  // reading: the file's cases
  // Made in code: named "Casos", holding the case "Base" (layer 0, no data).
  static std::unique_ptr<TCasosLst> Create();

  // A new case of that name (layer 0, no data); null when the name is taken.
  TCaso* AgregarCaso(const std::string& nombre);
};

namespace ucasos {
// Registers TCaso and TCasosLst.
void registrarClases();
void finalizarClases();
}  // namespace ucasos

}  // namespace zelbar
