// Plants read from the archive texts of a data folder, for the tests of old
// file versions: every reader warning fails the test, references to a node
// N1 and to a constant source of the given name resolve, and a plant written
// in the current layout is checked against its golden file and read back.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actors/nodos.h"
#include "model/archivotexto.h"
#include "sources/fuenteconstante.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {

class TArchivosDeActores {
 public:
  // The files of tests/data/actors/<carpeta>. The node and the source live
  // as long as this object: the plants read keep pointers to them.
  TArchivosDeActores(std::string carpeta, const std::string& fuente)
      : carpeta_(std::move(carpeta)), nodo_(nuevoNodo("N1")), fuente_(std::make_unique<TFuenteConstante>(0, fuente)) {}

  std::string leerArchivo(const std::string& nombre) const {
    std::ifstream f(std::string(ZELBAR_TEST_DATA) + "/actors/" + carpeta_ + "/" + nombre, std::ios::binary);
    EXPECT_TRUE(f.good()) << nombre;
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  template <class T>
  std::unique_ptr<T> leer(const std::string& texto, const std::string& nombre) const {
    registrarClasesDeActores();
    TCatalogoReferencias cat;
    std::vector<std::string> avisos;
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, texto, nombre);
    a->setSumidero({[&](const std::string& m) { avisos.push_back(m); },
                    [&](const std::string& m) { avisos.push_back("no esperado: " + m); }});
    std::unique_ptr<T> c;
    a->ReadCosa("a", c);
    a.reset();
    EXPECT_TRUE(avisos.empty()) << nombre << ": " << (avisos.empty() ? "" : avisos.front());
    cat.resolverReferencias(*nodo_);
    EXPECT_EQ(cat.resolverReferencias(*fuente_), 0) << nombre;
    return c;
  }

  // Written in the current layout it matches the golden file, and reading
  // that and writing it again gives the same text.
  template <class T>
  void reescrituraEsperada(const T& c, const std::string& esperado) const {
    const std::string escrito = escribirCosa(c);
    EXPECT_EQ(escrito, leerArchivo(esperado)) << esperado;
    auto otra = leer<T>(escrito, esperado);
    ASSERT_NE(otra, nullptr);
    EXPECT_EQ(escribirCosa(*otra), escrito) << esperado;
  }

 private:
  std::string carpeta_;
  std::unique_ptr<TNodo> nodo_;
  std::unique_ptr<TFuenteConstante> fuente_;
};

}  // namespace zelbar::prueba
