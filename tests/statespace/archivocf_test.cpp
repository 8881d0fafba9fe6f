// The cost-function file: layout, round trip, version 1 and hostile input.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "statespace/estados.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/statespace/estadosdeprueba.h"

namespace zelbar {
namespace {

using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;
using pruebas::leerArchivo;

// An independent little-endian packer for the expected bytes.
struct Bytes {
  std::string s;
  // The cast to unsigned comes before the shift, so a negative count such as -1 gives four ff
  // bytes. The lowest byte goes first whatever the byte order of the machine.
  Bytes& i32(int32_t v) {
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xff));
    return *this;
  }
  // Taking the bits instead of converting the number keeps -0.0 and NaN exactly as they are.
  Bytes& f64(double v) {
    const uint64_t u = std::bit_cast<uint64_t>(v);
    for (int k = 0; k < 8; ++k) s.push_back(static_cast<char>((u >> (8 * k)) & 0xff));
    return *this;
  }
  Bytes& u8(uint8_t v) {
    s.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& str(const std::string& t) {
    i32(static_cast<int32_t>(t.size()));
    s += t;
    return *this;
  }
  // The closing byte is 0 here: no companion definition follows. With one-letter texts and 3
  // points a definition takes 5 + 5 + 4 + 24 + 1 = 39 bytes, the distance from offset 56 to 95 in
  // bytesPequenio.
  Bytes& continua(const std::string& n, const std::string& u, const TDAofNReal& x) {
    str(n).str(u).i32(static_cast<int32_t>(x.size()));
    for (NReal v : x) f64(v);
    return u8(0);
  }
  Bytes& discreta(const std::string& n, const std::string& u, int32_t np) {
    str(n).str(u).i32(np);
    for (int32_t j = 0; j < np; ++j) i32(j);
    return u8(0);
  }
};

// Runs f and hands back the text of what it threw. When nothing is thrown the fixed text comes
// back, so a message check fails and prints it.
std::string mensajeDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no falló)";
}

// One continuous variable "A" of 3 points on 0..2 and one discrete "D" of 2
// values; nPuntosT 3; row k, star s holds 10 k + s; state 1.5, 1 at star 4.
std::unique_ptr<TAdminEstados> adminPequenio() {
  // The third argument is two less than nPuntosT: 1 gives 3 rows here.
  auto a = std::make_unique<TAdminEstados>(1, 1, 1);
  a->Registrar_Continua(0, 3, "A", "u", 0, 2);
  a->Registrar_Discreta(0, 2, "D", "u");
  a->ClearElEspacioTiempo(TFecha(43831.0), TFecha(43838.5), nullptr, false, 168.0);
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t s = 0; s < 6; ++s) a->constelacion->setCF(k, s, 10.0 * k + s);
  // 1.5 lies between grid points, while star 4 is ordinal 1 of both variables (4 = 1 + 3 * 1). The
  // file therefore has to keep the state and the ordinals of the star as separate fields.
  a->xr = {1.5};
  a->xd = {1};
  a->SetEstrella(4);
  return a;
}

// The bytes adminPequenio must write, field by field. Offsets of the
// fields the corruption cases patch are noted.
std::string bytesPequenio() {
  Bytes b;
  b.f64(-1.0).i32(2);                      // 0 marker, 8 version
  b.f64(43831.0).f64(43838.5).f64(168.0);  // 12, 20, 28
  b.i32(1).i32(1).i32(1).i32(3);           // 36, 40 nVarsContinuas twice, 44 nVarsDiscretas, 48 nPuntosT
  b.i32(1).continua("A", "u", {0, 1, 2});  // 52 count, 56 name length, 66 NPuntos, 70 x
  b.i32(1).discreta("D", "u", 2);          // 95 count, 99 name, 109 NPuntos, 113 x
  b.i32(1).continua("A", "u", {0, 1, 2});  // 122 grid NContinuas, 126
  b.i32(1).discreta("D", "u", 2);          // 165 NDiscretas, 169
  b.i32(3);                                // 192 nPuntosT
  // 3 rows of 6 doubles take 144 bytes, so xr starts at 196 + 144 = 340. The star is the inner
  // loop: a row is stored whole before the next one.
  for (int k = 0; k < 3; ++k)              // 196 rows
    for (int s = 0; s < 6; ++s) b.f64(10.0 * k + s);
  b.i32(1).f64(1.5);  // 340 xr
  b.i32(1).i32(1);    // 352 xd
  b.i32(1).i32(1);    // 360 ordContinuas
  b.i32(1).i32(1);    // 368 ordDiscretas
  b.i32(4);           // 376 estrella
  return b.s;         // 380 bytes
}

// Overwrites four bytes in place. The length stays the same, so the offsets after the patch still
// hold; off + 4 must not pass the end of s.
void poner32(std::string& s, size_t off, int32_t v) {
  for (int k = 0; k < 4; ++k) s[off + k] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xff);
}
void poner64(std::string& s, size_t off, double v) {
  const uint64_t u = std::bit_cast<uint64_t>(v);
  for (int k = 0; k < 8; ++k) s[off + k] = static_cast<char>((u >> (8 * k)) & 0xff);
}

// Compares the writer with the independent packer above, so a layout mistake shared by the writer
// and the reader cannot hide as it could in a round trip.
TEST(ArchivoCF, WritesTheVersionTwoLayoutByteForByte) {
  CarpetaTemporal dir;
  adminPequenio()->GuardarEnArchivo(dir / "CF_x.bin");
  const std::string escrito = leerArchivo(dir / "CF_x.bin");
  EXPECT_EQ(escrito.size(), 380u);
  EXPECT_EQ(escrito, bytesPequenio());
  // Only the file: the temporary one beside it is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.ruta), {}), 1);
}

TEST(ArchivoCF, GridBlockSizeOfThreePointsAndTwoValues) {
  // Names of n, n' bytes and units of u, u' bytes.
  auto a = std::make_unique<TAdminEstados>(1, 1, 2);
  a->Registrar_Continua(0, 3, "Volumen", "Hm3", 0, 2);
  a->Registrar_Discreta(0, 2, "OnOff", "bool");
  a->ClearElEspacioTiempo(TFecha(), TFecha(), nullptr, false, 24);
  CarpetaTemporal dir;
  a->GuardarEnArchivo(dir / "cf.bin");
  const size_t n = 7, u = 3, n2 = 5, u2 = 4;
  // A definition is two texts with their lengths, a count, the points and the companion byte: 4 +
  // 7 + 4 + 3 + 4 + 24 + 1 = 47 bytes for Volumen and 30 for OnOff.
  const size_t defC = 4 + n + 4 + u + 4 + 24 + 1, defD = 4 + n2 + 4 + u2 + 4 + 8 + 1;
  // The grid block holds both definitions again with their counts, then nPuntosT and the table.
  // 192 is 4 rows of 6 stars of 8 bytes, as the constructor argument 2 gives 4 rows; the block
  // comes to 281 bytes.
  const size_t bloque = 4 + defC + 4 + defD + 4 + 192;
  const size_t cabecera = 8 + 4 + 8 + 8 + 8 + 4 * 4;
  // xr, xd and the two lists of ordinals carry a count before their single element; the star is a
  // bare int32. The whole file is then 52 + 51 + 34 + 281 + 40 = 458 bytes.
  const size_t estado = (4 + 8) + (4 + 4) + (4 + 4) + (4 + 4) + 4;
  EXPECT_EQ(leerArchivo(dir / "cf.bin").size(), cabecera + 4 + defC + 4 + defD + bloque + estado);
}

TEST(ArchivoCF, RoundTripIsBitIdentical) {
  auto a = pruebas::adminDePrueba(5, 168);
  // Variable 0 stays without a companion, so both values of the companion byte get written. 3 v +
  // 0.1 gives numbers with no short binary form, which a less than exact copy would change.
  a->Registrar_TransformadaContinua(1, "Cota_B", "m", [](NReal v) { return 3 * v + 0.1; });
  pruebas::llenarAlAzar(*a, 11);
  auto& cf = *a->constelacion->costoFuturo;
  // Under == -0.0 equals 0.0 and NaN differs from itself, so these two can only be checked by
  // their bits, as the memcmp below does.
  cf[2][3] = -0.0;
  cf[2][4] = std::numeric_limits<double>::quiet_NaN();
  cf[3][5] = std::numeric_limits<double>::denorm_min();
  a->xr = {0.3, 13.7};
  a->xd = {1};
  a->SetEstrella(29);

  CarpetaTemporal dir;
  a->GuardarEnArchivo(dir / "a.bin");
  auto b = TAdminEstados::CreateDesdeArchivo(dir / "a.bin");
  EXPECT_EQ(b->fechaIni.dt, a->fechaIni.dt);
  EXPECT_EQ(b->fechaFin.dt, a->fechaFin.dt);
  EXPECT_EQ(b->horasDelPaso, 168);
  EXPECT_EQ(b->nPuntosT, 7);
  ASSERT_EQ(b->nVarsContinuas, 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(b->defsContinuas[i]->nombre, a->defsContinuas[i]->nombre);
    EXPECT_EQ(b->defsContinuas[i]->unidades, "Hm3");
    EXPECT_EQ(b->defsContinuas[i]->x, a->defsContinuas[i]->x);
    // The file carries the definitions a second time inside the grid block, so the grid's copy is
    // checked apart from the administrator's.
    EXPECT_EQ(b->constelacion->defsContinuas[i]->x, a->defsContinuas[i]->x);
  }
  EXPECT_EQ(b->defsContinuas[0]->xT, nullptr);
  ASSERT_NE(b->defsContinuas[1]->xT, nullptr);
  EXPECT_EQ(b->defsContinuas[1]->xT->nombre, "Cota_B");
  EXPECT_EQ(b->defsContinuas[1]->xT->x, a->defsContinuas[1]->xT->x);
  EXPECT_EQ(b->defsDiscretas[0]->nombre, "On");
  EXPECT_EQ(b->defsDiscretas[0]->unidades, "bool");
  EXPECT_EQ(b->xr, a->xr);
  EXPECT_EQ(b->xd, a->xd);
  EXPECT_EQ(b->ordContinuas, a->ordContinuas);
  EXPECT_EQ(b->ordDiscretas, a->ordDiscretas);
  EXPECT_EQ(b->estrella, 29);
  EXPECT_FALSE(b->deterministico);
  ASSERT_EQ(b->constelacion->costoFuturo->size(), cf.size());
  for (size_t k = 0; k < cf.size(); ++k)
    EXPECT_EQ(std::memcmp((*b->constelacion->costoFuturo)[k].data(), cf[k].data(), cf[k].size() * 8), 0) << k;
  // And what was read writes the same bytes.
  b->GuardarEnArchivo(dir / "b.bin");
  EXPECT_EQ(leerArchivo(dir / "b.bin"), leerArchivo(dir / "a.bin"));
  // Row 3 rather than row 2: the NaN planted in row 2 could reach the result and make it unequal
  // to itself.
  EXPECT_EQ(b->CF_Interpolado(3), a->CF_Interpolado(3));
}

TEST(ArchivoCF, ReadsVersionOne) {
  // 2020-01-01 to 2020-01-08, step as int32 24; "Vol" on 0, 10; row k holds
  // 100 k and 100 k + 20; state 5.0 at star 1.
  auto a = TAdminEstados::CreateDesdeArchivo(std::string(ZELBAR_TEST_DATA) + "/statespace/cf_v1.bin");
  EXPECT_EQ(a->horasDelPaso, 24.0);
  EXPECT_EQ(a->fechaIni.dt, 43831.0);
  EXPECT_EQ(a->fechaFin.dt, 43838.0);
  EXPECT_EQ(a->nPuntosT, 3);
  EXPECT_EQ(a->defsContinuas[0]->nombre, "Vol");
  EXPECT_EQ(a->defsContinuas[0]->dx, 10.0);
  EXPECT_EQ(a->xr, (TDAofNReal{5.0}));
  EXPECT_EQ(a->estrella, 1);
  // Row 2 holds 200 and 220, and 5.0 is halfway between 0 and 10.
  EXPECT_EQ(a->CF_Interpolado(2), 210.0);
  EXPECT_EQ(a->CF_Estrella(1), 120.0);
}

TEST(ArchivoCF, EveryPrefixOfAFileIsRefusedNamingTheFile) {
  CarpetaTemporal dir;
  const std::string completo = bytesPequenio();
  const std::string ruta = dir / "corto.bin";
  // n runs from the empty file to one byte short of complete, so the cut falls inside numbers and
  // texts as well as between fields.
  for (size_t n = 0; n < completo.size(); ++n) {
    escribirArchivo(ruta, completo.substr(0, n));
    const std::string m = mensajeDe([&] { TAdminEstados::CreateDesdeArchivo(ruta); });
    ASSERT_NE(m.find("Error en el archivo de costo futuro " + ruta + ", campo "), std::string::npos) << n << ": " << m;
    ASSERT_NE(m.find(", byte "), std::string::npos) << n;
  }
  escribirArchivo(ruta, completo);
  // The uncut bytes load, which shows that the refusals above came from the cut alone.
  EXPECT_EQ(TAdminEstados::CreateDesdeArchivo(ruta)->estrella, 4);
}

TEST(ArchivoCF, CorruptFieldsAreRefusedNamingFieldAndOffset) {
  struct Caso {
    const char* que;
    std::function<void(std::string&)> romper;
    std::string campo;  // ", campo <this>, byte <offset>"
    std::string motivo;
  };
  // All cases but the trailing bytes overwrite one field, and the expected offset is where that
  // field starts. x[1] of the first variable is at 70 + 8 = 78; an element of a counted list
  // begins 4 after the count, as xd[0] at 352 + 4 = 356. For the trailing byte it is 380, the
  // first position past the good file.
  const Caso casos[] = {
      {"version 3", [](std::string& s) { poner32(s, 8, 3); }, "version, byte 8", "versión 3 desconocida"},
      {"negative count", [](std::string& s) { poner32(s, 44, -1); }, "nVarsDiscretas, byte 44", "cantidad negativa"},
      {"copies differ", [](std::string& s) { poner32(s, 40, 2); }, "nVarsContinuas, byte 40", "difieren"},
      {"string past the end", [](std::string& s) { poner32(s, 56, 1000000); }, "defsContinuas[0].nombre, byte 56",
       "no cabe"},
      {"one point", [](std::string& s) { poner32(s, 66, 1); }, "defsContinuas[0].NPuntos, byte 66",
       "necesita al menos 2"},
      {"points not ascending", [](std::string& s) { poner64(s, 78, -1.0); }, "defsContinuas[0].x[1], byte 78",
       "crecientes"},
      {"discrete value", [](std::string& s) { poner32(s, 117, 5); }, "defsDiscretas[0].x[1], byte 117",
       "tendría que ser 1"},
      {"grid count", [](std::string& s) { poner32(s, 122, 0); }, "constelacion.NContinuas, byte 122",
       "antes el archivo dijo 1"},
      {"grid points", [](std::string& s) { poner32(s, 136, 4); }, "constelacion.defsContinuas[0].NPuntos, byte 136",
       "antes el archivo dijo 3"},
      {"grid rows", [](std::string& s) { poner32(s, 192, 2); }, "constelacion.nPuntosT, byte 192",
       "antes el archivo dijo 3"},
      {"xr count", [](std::string& s) { poner32(s, 340, 0); }, "xr, byte 340", "nVarsContinuas es 1"},
      {"xd value", [](std::string& s) { poner32(s, 356, 2); }, "xd[0], byte 356", "no está en 0..1"},
      {"ordinal", [](std::string& s) { poner32(s, 364, 3); }, "ordContinuas[0], byte 364", "no está en 0..2"},
      {"star", [](std::string& s) { poner32(s, 376, 6); }, "estrella, byte 376", "no está en 0..5"},
      {"trailing bytes", [](std::string& s) { s += "x"; }, "fin, byte 380", "bytes de más"},
      {"no time rows", [](std::string& s) { poner32(s, 48, 1); }, "nPuntosT, byte 48", "tienen que ser 2 o más"},
  };
  CarpetaTemporal dir;
  const std::string ruta = dir / "roto.bin";
  for (const Caso& c : casos) {
    std::string s = bytesPequenio();
    c.romper(s);
    escribirArchivo(ruta, s);
    const std::string m = mensajeDe([&] { TAdminEstados::CreateDesdeArchivo(ruta); });
    EXPECT_NE(m.find(ruta + ", campo " + c.campo), std::string::npos) << c.que << ": " << m;
    EXPECT_NE(m.find(c.motivo), std::string::npos) << c.que << ": " << m;
  }
}

TEST(ArchivoCF, HugeAndDeepClaimsAreRefusedBeforeAllocating) {
  CarpetaTemporal dir;
  const std::string ruta = dir / "grande.bin";
  // 31 variables of 2 points: 2^31 stars in a file of 2 KB.
  Bytes b;
  b.f64(-1.0).i32(2).f64(0).f64(1).f64(24).i32(31).i32(31).i32(0).i32(3);
  // Once for the administrator's definitions and once for the grid's, which must agree for the
  // reader to get as far as the table size.
  for (int rep = 0; rep < 2; ++rep) {
    b.i32(31);
    for (int i = 0; i < 31; ++i) b.continua("V" + std::to_string(i), "", {0, 1});
    b.i32(0);
  }
  // The file ends where the table would start. 2^31 = 2147483648 is one more than an int32 holds,
  // so the refusal has to come from the declared sizes.
  b.i32(3);
  escribirArchivo(ruta, b.s);
  std::string m = mensajeDe([&] { TAdminEstados::CreateDesdeArchivo(ruta); });
  EXPECT_NE(m.find("campo constelacion.nPuntosT"), std::string::npos) << m;
  EXPECT_NE(m.find("V0[2] x V1[2]"), std::string::npos) << m;
  EXPECT_NE(m.find("más de 2147483647 estrellas"), std::string::npos) << m;

  // Companions nested without end.
  Bytes p;
  p.f64(-1.0).i32(2).f64(0).f64(1).f64(24).i32(1).i32(1).i32(0).i32(2).i32(1);
  // Each definition ends in the byte 1, which announces another one inside it. The depth limit has
  // to act within these 12 levels, before the bytes run out, or the message would be a different
  // one.
  for (int k = 0; k < 12; ++k) p.str("X").str("").i32(2).f64(0).f64(1).u8(1);
  escribirArchivo(ruta, p.s);
  m = mensajeDe([&] { TAdminEstados::CreateDesdeArchivo(ruta); });
  EXPECT_NE(m.find("demasiados compañeros anidados"), std::string::npos) << m;

  EXPECT_EQ(mensajeDe([&] { TAdminEstados::CreateDesdeArchivo(dir / "no_esta.bin"); }),
            "Error, no pude abrir el archivo: " + (dir / "no_esta.bin"));
}

TEST(ArchivoCF, AFailedWriteRaisesAndKeepsTheOldFile) {
  CarpetaTemporal dir;
  const std::string ruta = dir / "CF.bin";
  escribirArchivo(ruta, "viejo");
  // The folder falta does not exist, so no file can be created in it.
  EXPECT_NE(mensajeDe([&] {
              adminPequenio()->GuardarEnArchivo(dir / "falta/CF.bin");
            }).find("Error, no pude escribir el archivo: " + (dir / "falta/CF.bin")),
            std::string::npos);
  // A target that cannot be replaced fails at the rename, after writing.
  std::filesystem::create_directory(dir / "carpeta");
  EXPECT_NE(mensajeDe([&] { adminPequenio()->GuardarEnArchivo(dir / "carpeta"); }).find("no pude escribir"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir.ruta / "carpeta"));
  // A deterministic state space has no table to save.
  auto d = std::make_unique<TAdminEstados>(1, 0, 3);
  d->Registrar_Continua(0, 2, "A", "", 0, 1);
  d->ClearElEspacioTiempo(TFecha(), TFecha(), nullptr, true, 24);
  EXPECT_THROW(d->GuardarEnArchivo(ruta), std::runtime_error);
  EXPECT_EQ(leerArchivo(ruta), "viejo");
  // The count shows that none of the three failed saves left a temporary file beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.ruta), {}), 2);  // CF.bin and carpeta

  adminPequenio()->GuardarEnArchivo(ruta);
  EXPECT_EQ(leerArchivo(ruta), bytesPequenio());
}

TEST(ArchivoCF, AuxiliaryFunctionFallsBackToTheFolderAndExplainsFailures) {
  CarpetaTemporal dir;
  adminPequenio()->GuardarEnArchivo(dir / "CF_otra.bin");
  auto a = TAdminEstados::CargarCFAux("/en/otra/maquina/CF_otra.bin", dir.ruta.string());
  EXPECT_EQ(a->estrella, 4);
  // A Windows path must lose its folders on Linux too, where the standard path functions treat a
  // backslash as an ordinary character.
  auto w = TAdminEstados::CargarCFAux("C:\\salas\\CF_otra.bin", dir.ruta.string());
  EXPECT_EQ(w->estrella, 4);
  const std::string m = mensajeDe([&] { TAdminEstados::CargarCFAux("CF_nada.bin", dir.ruta.string()); });
  EXPECT_EQ(
      m, "Error al intentar leer CFaux: " + (dir / "CF_nada.bin") +
             ". Capaz deba optimizar la otra sala primero.\nError, no pude abrir el archivo: " + (dir / "CF_nada.bin"));
}

}  // namespace
}  // namespace zelbar
