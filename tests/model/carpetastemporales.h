// Temporary folders of the object model tests, made under the system's
// temporary folder and removed by the test program (a GoogleTest listener).
#pragma once

#include <string>

namespace zelbar::prueba {

// A fresh temporary folder, removed with its contents when the running test
// ends, passed or failed; archivoTemporal writes texto to a file in one and
// returns its path.
std::string carpetaTemporal();
std::string archivoTemporal(const std::string& nombre, const std::string& texto);
// The same for what a static keeps across tests: removed when the program's
// tests end.
std::string carpetaTemporalDelPrograma();
std::string archivoTemporalDelPrograma(const std::string& nombre, const std::string& texto);

}  // namespace zelbar::prueba
