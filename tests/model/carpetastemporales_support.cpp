// One folder a test makes is removed with its contents when that test ends,
// passed or failed; one the whole program shares, when the program's tests
// end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "tests/model/carpetastemporales.h"

namespace zelbar::prueba {

namespace {

class TCarpetasTemporales : public ::testing::EmptyTestEventListener {
 public:
  // The listener list owns the one it is given and outlives every test.
  static TCarpetasTemporales& instancia() {
    static TCarpetasTemporales* const c = [] {
      auto* nueva = new TCarpetasTemporales();
      ::testing::UnitTest::GetInstance()->listeners().Append(nueva);
      return nueva;
    }();
    return *c;
  }

  std::string nueva(bool delPrograma) {
    std::lock_guard<std::mutex> l(mtx_);
    auto p = std::filesystem::temp_directory_path() /
             ("zelbar_objmodel_" + std::to_string(getpid()) + "_" + std::to_string(++n_));
    // A folder left by an earlier process with the same id would hold its
    // files: tests expecting a fresh folder would see them.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    (delPrograma ? delPrograma_ : deLaPrueba_).push_back(p);
    return p.string();
  }

  void OnTestEnd(const ::testing::TestInfo&) override { borrar(deLaPrueba_); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    borrar(deLaPrueba_);
    borrar(delPrograma_);
  }

 private:
  void borrar(std::vector<std::filesystem::path>& carpetas) {
    std::lock_guard<std::mutex> l(mtx_);
    for (const auto& p : carpetas) {
      std::error_code ec;
      std::filesystem::remove_all(p, ec);
    }
    carpetas.clear();
  }

  std::mutex mtx_;
  int n_ = 0;
  std::vector<std::filesystem::path> deLaPrueba_, delPrograma_;
};

std::string escribir(const std::string& carpeta, const std::string& nombre, const std::string& texto) {
  const std::string f = carpeta + "/" + nombre;
  std::ofstream(f, std::ios::binary) << texto;
  return f;
}

}  // namespace

std::string carpetaTemporal() { return TCarpetasTemporales::instancia().nueva(false); }
std::string carpetaTemporalDelPrograma() { return TCarpetasTemporales::instancia().nueva(true); }

std::string archivoTemporal(const std::string& nombre, const std::string& texto) {
  return escribir(carpetaTemporal(), nombre, texto);
}
std::string archivoTemporalDelPrograma(const std::string& nombre, const std::string& texto) {
  return escribir(carpetaTemporalDelPrograma(), nombre, texto);
}

}  // namespace zelbar::prueba
