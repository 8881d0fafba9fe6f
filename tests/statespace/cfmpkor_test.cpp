/*
 * Checks a cost function defined as the greatest of several hyperplanes over three reservoir
 * volumes, read from two text files: one with the constant terms, one with four coefficients per
 * hyperplane. The tests load the example files or write small ones through Archivos, set xr and
 * compare values, derivatives and moves with figures worked out by hand. There is no grid behind
 * the values, so they follow from xr and not from the row or star passed in. The last test couples
 * such a function to the final row of an ordinary gridded room.
 */
#include "statespace/cfmpkor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "tests/soporte/carpetatemporal.h"

namespace zelbar {
namespace {

using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;

const std::string kDatos = std::string(ZELBAR_TEST_DATA) + "/statespace/kor/";
const TFecha kIni = TFecha::CreateDesdeAnioMesDia(2020, 1, 1);
const TFecha kFin = TFecha::CreateDesdeAnioMesDia(2020, 2, 1);

std::string mensajeDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no falló)";
}

// Hyperplane 1: 1200.5 - 3.1 r1 - 5 r2 - 2.2 r4; hyperplane 2: 800 - r1 - 2 r2 - 1.5 r4.
TAdminEstados_CFMPKOR ejemplo() { return {kDatos + "mus.txt", kDatos + "pis.txt", kIni, kFin, 24}; }

struct Archivos {
  // dir comes first because the constructor builds both paths from it, and members are initialised
  // in the order of their declaration.
  CarpetaTemporal dir;
  std::string mus, pis;
  Archivos(const std::string& m, const std::string& p) : mus(dir / "mus.txt"), pis(dir / "pis.txt") {
    escribirArchivo(mus, m);
    escribirArchivo(pis, p);
  }
  TAdminEstados_CFMPKOR leer() const { return {mus, pis, kIni, kFin, 24}; }
};

const std::string kCabecera = "cabecera\ncabecera\n";

TEST(CFMPKOR, TheExampleGives920Point5) {
  TAdminEstados_CFMPKOR a = ejemplo();
  ASSERT_EQ(a.hiperplanos->Count(), 2);
  const TRecCFMP& h = a.hiperplanos->getItem(0);
  EXPECT_EQ(h.nivel, 1);
  EXPECT_EQ(h.mu, 1200.5);
  // The coefficients are kept in the order of reservoirs 2, 4, 1, 3, whatever the order of the
  // rows in the file, so the -3.1 of r1 is third.
  EXPECT_EQ(std::vector<NReal>(h.pis, h.pis + 4), (std::vector<NReal>{-5.0, -2.2, -3.1, 0}));
  EXPECT_EQ(std::vector<NReal>(h.cotas, h.cotas + 4), (std::vector<NReal>{80.0, 40.0, 35.2, 50.1}));
  a.xr = {10, 20, 30};
  // The third volume counts twice: 1200.5 - 5 * 10 - 2.2 * 20 - 3.1 * 60 = 920.5, against 690 for
  // the second hyperplane. Row 7 is past nPuntosT and makes no difference.
  EXPECT_DOUBLE_EQ(a.CF_Interpolado(7), 920.5);
  EXPECT_DOUBLE_EQ(a.CF_Estrella(1), 920.5);
  // Fixed shape, no grid.
  EXPECT_EQ(a.nVarsContinuas, 3);
  EXPECT_EQ(a.nVarsDiscretas, 0);
  EXPECT_EQ(a.nPuntosT, 2);
  EXPECT_EQ(a.constelacion, nullptr);
  EXPECT_EQ(a.defsContinuas[2]->nombre, "QD_Vol");
  EXPECT_EQ(a.defsContinuas[1]->NPuntos, 100);
  EXPECT_NEAR(a.defsContinuas[0]->x.back(), 100, 1e-12);
}

TEST(CFMPKOR, DerivativesAreTheMaximisingCoefficientsConsistentWithTheValue) {
  TAdminEstados_CFMPKOR a = ejemplo();
  a.xr = {10, 20, 30};
  const NReal esperadas[3] = {-5.0, -2.2, 2 * -3.1};
  for (int32_t i = 0; i < 3; ++i) {
    NReal dInc, dDec, peso = 1;
    // An odd starting value, like the 1 in peso, so a call that leaves either unset fails below.
    int32_t borde = 7;
    a.dCF_InterpoladoBruto(i, 1, dInc, dDec, borde, peso);
    EXPECT_DOUBLE_EQ(dInc, esperadas[i]);
    EXPECT_EQ(dDec, dInc);
    EXPECT_EQ(borde, 0);
    EXPECT_EQ(peso, 0);
    a.dCF_Interpolado(i, 1, dInc, dDec);
    EXPECT_DOUBLE_EQ(dDec, esperadas[i]);
    a.dCF_EstrellaBruto(i, 1, dInc, dDec, borde);
    EXPECT_DOUBLE_EQ(dInc, esperadas[i]);
    // A unit move changes the value by the derivative.
    EXPECT_NEAR(a.deltaCF_Continua(i, 1, 1.0), esperadas[i], 1e-9) << i;
  }
  // The third volume enters doubled: at 30 it adds 60 times its coefficient.
  const NReal v0 = a.CF_Interpolado(1);
  // With this volume at 0 the first hyperplane still leads, 1106.5 to 750, so a single coefficient
  // explains the whole difference.
  a.xr[2] = 0;
  EXPECT_NEAR(v0 - a.CF_Interpolado(1), 60 * -3.1, 1e-9);
  a.xr = {10, 20, 30};
  // Both moves measured from the unmoved state.
  EXPECT_NEAR(a.deltaCF_DosContinuas(0, 2, 1, 1, 1), -5.0 - 6.2, 1e-9);
  // Trying out the moves must leave the caller's state as it was.
  EXPECT_EQ(a.xr, (TDAofNReal{10, 20, 30}));
  EXPECT_EQ(mensajeDe([&] { a.deltaCF_DiscretaInterpolado(0, 1, 1); }),
            "Esta clase no soporta variables de estado discretas.");
  EXPECT_THROW(a.deltaCF_DiscretaEstrella(0, 1, 1), std::runtime_error);
  NReal d1, d2;
  // Index 3 is refused although a hyperplane stores four coefficients: the state has three
  // volumes.
  EXPECT_THROW(a.dCF_Interpolado(3, 1, d1, d2), std::runtime_error);
}

TEST(CFMPKOR, SingleHyperplaneAndTies) {
  // A single hyperplane is the value everywhere.
  Archivos uno(kCabecera + "5 10.0\n\n", kCabecera + "2 0 0 1.5\n4 0 0 0.5\n1 0 0 -2\n3 0 0 9\n");
  TAdminEstados_CFMPKOR a = uno.leer();
  for (TDAofNReal x : {TDAofNReal{0, 0, 0}, TDAofNReal{100, 3, 7}}) {
    a.xr = x;
    // The -2 of reservoir 1 counts twice, and the 9 of reservoir 3 does not enter.
    EXPECT_DOUBLE_EQ(a.CF_Interpolado(1), 10 + 1.5 * x[0] + 0.5 * x[1] - 4 * x[2]);
  }
  // Two hyperplanes equal at r2 = 10: the first one's coefficient.
  Archivos dos(kCabecera + "1 100\n2 90\n\n",
               kCabecera + "1 0 0 0\n2 0 0 1\n4 0 0 0\n3 0 0 0\n" + "1 0 0 0\n2 0 0 2\n4 0 0 0\n3 0 0 0\n");
  // 100 + r2 and 90 + 2 r2 both give 110 at r2 = 10; at 10.5 the second leads with 111 to 110.5.
  TAdminEstados_CFMPKOR b = dos.leer();
  b.xr = {10, 0, 0};
  NReal dInc, dDec;
  b.dCF_Interpolado(0, 1, dInc, dDec);
  EXPECT_EQ(b.CF_Interpolado(1), 110);
  EXPECT_EQ(dInc, 1);
  b.xr[0] = 10.5;
  b.dCF_Interpolado(0, 1, dInc, dDec);
  EXPECT_EQ(dInc, 2);
}

TEST(CFMPKOR, LastLinesAndBadLines) {
  const std::string pis2 = kCabecera + "1 1 0 -1\n2 1 0 -2\n3 1 0 0\n4 1 0 -3\n1 2 0 -4\n2 2 0 -5\n3 2 0 0\n4 2 0 -6\n";
  // A last line that is a hyperplane is one, with or without its line end.
  for (const char* fin : {"2 800", "2 800\n"}) {
    Archivos f(kCabecera + "1 1200\n" + fin, pis2);
    EXPECT_EQ(f.leer().hiperplanos->Count(), 2) << fin;
  }
  // A closing line that is no hyperplane is not read.
  for (const char* fin : {"\n", "fin del archivo\n", "3 1\n"}) {
    Archivos f(kCabecera + "1 1200\n2 800\n" + fin, pis2);
    EXPECT_EQ(f.leer().hiperplanos->Count(), 2) << fin;
  }
  // Reservoir 3 may be missing: it keeps the previous hyperplane's value.
  Archivos sin3(kCabecera + "1 1\n2 2\n\n",
                kCabecera + "1 0 0 1\n2 0 0 1\n3 0 0 7\n4 0 0 1\n" + "1 0 0 1\n2 0 0 1\n9 0 0 1\n4 0 0 1\n");
  // The second group has a row for 9 in place of 3, so the 7 read for the first hyperplane stays.
  EXPECT_EQ(sin3.leer().hiperplanos->getItem(1).pis[3], 7);

  struct Caso {
    const char* que;
    std::string mus, pis;
    std::string archivo, parte;
  };
  const Caso casos[] = {
      {"reservoir 2 missing", kCabecera + "1 1\n2 2\n\n",
       kCabecera + "1 0 0 1\n2 0 0 1\n3 0 0 1\n4 0 0 1\n1 0 0 1\n3 0 0 1\n3 0 0 1\n4 0 0 1\n", "pis",
       ", líneas 7 a 10: al hiperplano 2 le falta el embalse 2"},
      {"pis ends early", kCabecera + "1 1\n2 2\n\n", kCabecera + "1 0 0 1\n2 0 0 1\n3 0 0 1\n4 0 0 1\n1 0 0 1\n", "pis",
       ", líneas 7 a 10: al hiperplano 2 le falta el embalse 2"},
      {"mu not a number", kCabecera + "1 uno\n\n", pis2, "mus", ", línea 3: \"uno\" no es un número real válido"},
      {"level not a number", kCabecera + "1 1\n\n", kCabecera + "1 0 x 1\n", "pis",
       ", línea 3: \"x\" no es un número real válido"},
      {"no data line", kCabecera + "\n", pis2, "mus", ", línea 3: \"\" no es un número entero válido"},
      {"only the headers", kCabecera, pis2, "mus", ", línea 3"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Archivos f(c.mus, c.pis);
    const std::string m = mensajeDe([&] { f.leer(); });
    EXPECT_NE(m.find((c.archivo == "mus" ? f.mus : f.pis) + c.parte), std::string::npos) << m;
    // The room sees the loader's message, then the cause.
    EXPECT_EQ(mensajeDe([&] { TAdminEstados::CargarCF_MP_KOR(f.mus, f.pis, kIni, kFin, 24); }),
              "Error al intentar leer CF_MP_KOR: " + f.mus + " o " + f.pis + "\n" + m);
  }
  CarpetaTemporal dir;
  EXPECT_EQ(mensajeDe([&] { TAdminEstados_CFMPKOR(dir / "mus.txt", kDatos + "pis.txt", kIni, kFin, 24); }),
            "No pude abrir archivo: " + (dir / "mus.txt"));
  EXPECT_EQ(mensajeDe([&] { TAdminEstados_CFMPKOR(kDatos + "mus.txt", dir / "pis.txt", kIni, kFin, 24); }),
            "No pude abrir archivo: " + (dir / "pis.txt"));
}

TEST(CFMPKOR, ClonesShareTheHyperplanes) {
  auto a = TAdminEstados::CargarCF_MP_KOR(kDatos + "mus.txt", kDatos + "pis.txt", kIni, kFin, 24);
  a->xr = {10, 20, 30};
  auto c = a->Clonar();
  auto* k = dynamic_cast<TAdminEstados_CFMPKOR*>(c.get());
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->hiperplanos, dynamic_cast<TAdminEstados_CFMPKOR&>(*a).hiperplanos);
  // The clone must keep the hyperplanes alive by itself. xr was set before cloning, so 920.5 also
  // shows that the state came across.
  a.reset();
  EXPECT_DOUBLE_EQ(c->CF_Interpolado(1), 920.5);
}

TEST(CFMPKOR, RoomCouplesToItByNames) {
  TAdminEstados_CFMPKOR aux = ejemplo();
  auto valor = [](NReal a, NReal b, NReal c) {
    return std::max(1200.5 - 5 * a - 2.2 * b - 3.1 * 2 * c, 800 - 2 * a - 1.5 * b - 2 * c);
  };
  auto sala = [] {
    auto s = std::make_unique<TAdminEstados>(2, 0, 3);
    // The room shares two volumes with aux by name and lacks QD_Vol. Its 3 x 2 points give 6 stars
    // to check.
    s->Registrar_Continua(0, 3, "Torvan_Vol", "Hm3", 0, 100);
    s->Registrar_Continua(1, 2, "Mivel_Vol", "Hm3", 0, 100);
    s->ClearElEspacioTiempo(kIni, kFin, nullptr, false, 24);
    return s;
  };
  TListaDeCosas ninguno;
  TCosa nada;
  for (bool promediar : {false, true}) {
    SCOPED_TRACE(promediar);
    auto s = sala();
    // The dates do not matter to a function that does not depend on time.
    s->EngancharFrameFinal(aux, ninguno, ninguno, promediar, "", 1.0, false, "", nada);
    s->PrimeraEstrella();
    do {
      s->SetXsDesdeEstrella();
      NReal esperado = valor(s->xr[0], s->xr[1], 50);
      if (promediar) {
        // Over the 100 points of the missing QD_Vol.
        esperado = 0;
        // Averages the values, not the volume. With both room volumes at 100 the two hyperplanes
        // cross near q = 7.26, so the mean of the maxima is not the maximum at the mean volume.
        for (NReal q : aux.defsContinuas[2]->x) esperado += valor(s->xr[0], s->xr[1], q);
        esperado /= 100;
      }
      // Row 4 is the last one: the room was built with 3, which gives 5 rows.
      EXPECT_NEAR(s->constelacion->getCF(4, s->estrella), esperado, 1e-9) << s->estrella;
    } while (s->SiguienteEstrella());
  }
}

}  // namespace
}  // namespace zelbar
