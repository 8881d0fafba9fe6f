/*
 * Checks that a synthesizer source can replay a historical record in place of synthetic draws.
 * Each test writes a model file and, where the case allows, a daily record whose values follow a
 * formula, so that an output can be traced back to its day. Reproduccion reads the source through
 * a scenario text, puts it in a test room and starts chronicles on it. The tests then cover replay
 * on matching dates, the choice of year by chronicle or by seed, synthesis while optimising, and
 * records that do not fit the model.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "sources/fuentesintetizador.h"
#include "tests/sources/ceghprueba.h"

namespace zelbar {
namespace {

using prueba::F;
using prueba::TFuenteCEGHPrueba;
using prueba::TModeloPrueba;
using pruebas::CarpetaTemporal;
using ::testing::HasSubstr;

// Daily values from 1990-01-01: series s, day k.
NReal valor(int s, int k) { return 10.0 * (s + 1) + std::sin(0.01 * k + s); }

// Builds the record as text: number of series, first date, hours per step, number of rows, periods
// per year, the names, and then one numbered row per day. The values are written with
// FloatToStrExacto because the tests compare what is read back with valor using plain equality.
std::string datosDiarios(const std::vector<std::string>& nombres, int dias, NReal horas = 24) {
  std::string t = std::to_string(nombres.size()) + "\n1990 1 1 0 0 0\n" + FloatToStr(horas) + "\n" +
                  std::to_string(dias) + "\n365\n";
  for (const auto& n : nombres) t += n + " ";
  t += "\n";
  for (int k = 0; k < dias; ++k) {
    t += std::to_string(k);
    for (size_t s = 0; s < nombres.size(); ++s) t += " " + FloatToStrExacto(valor(static_cast<int>(s), k));
    t += "\n";
  }
  return t;
}

TModeloPrueba modeloDiario() {
  auto def = prueba::modeloPrimerOrden({"a", "b"}, prueba::identidad(2, 0.5), prueba::identidad(2));
  def.durPasoHoras = 24;
  def.nPeriodos = 365;
  def.nPuntos = 21;
  // The samples run from 10(s + 1) - 1 to 10(s + 1) + 1 in steps of 0.1, the full range valor can
  // take: 9 to 11 for the first series. The period is ignored, so the deformers have the same
  // samples all year.
  def.muestras = [](int s, int) {
    std::vector<double> v;
    for (int k = 0; k < 21; ++k) v.push_back(10.0 * (s + 1) - 1 + 0.1 * k);
    return v;
  };
  return def;
}

// 20 years of daily data, 1990 to 2009.
constexpr int kDias20Anios = 7305;

// Call leer first and go on only if it returns true, then cronica before reading Y or X. The
// pointer f is borrowed from sala and lives as long as the room. The folder c is declared first so
// that it is destroyed last, after the room.
class Reproduccion {
 public:
  CarpetaTemporal c;
  std::unique_ptr<prueba::TSalaPrueba> sala;
  TFuenteSintetizadorCEGH* f = nullptr;

  // Reads the scenario; false when reading failed (the sink's text in avisos).
  bool leer(TFuenteCEGHPrueba fuente, const TModeloPrueba& def, const std::string& datos, const TFecha& ini) {
    prueba::registrarClasesDeFuentes();
    fuente.modelo = prueba::escribirModelo(c, "modelo.txt", def);
    pruebas::escribirArchivo(c / "historicos.txt", datos);
    fuente.datosHistoricos = c / "historicos.txt";
    fuente.simularConDatosHistoricos = true;
    // A source given without sets gets one free set sized to the model's series. The source is
    // passed by value, so the caller's copy stays as it was.
    if (fuente.conjuntos.empty()) fuente.conjuntos = {prueba::conjuntoLibre(def.series.size())};
    // A single poste as long as the model's step makes the room's step equal to it; preparar
    // replaces sources whose draw step differs by a slaving wrapper.
    sala =
        std::make_unique<prueba::TSalaPrueba>(prueba::globsSim(ini, TFecha(ini.dt + 3650), {NReal(def.durPasoHoras)}));
    TCatalogoReferencias cat;
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, prueba::escenarioDeFuentes({fuente.texto()}), "s.ese");
    const auto anotar = [this](const std::string& m) { avisos += m + "\n"; };
    // Both sinks write to avisos, which is how a test sees the reason after leer has swallowed the
    // exception.
    a->setSumidero({anotar, anotar});
    std::unique_ptr<TListFuenteAleatoria> l;
    try {
      a->ReadCosa("fuentes", l);
    } catch (const std::exception&) {
      return false;
    }
    sala->listaFuentes = std::move(l);
    f = dynamic_cast<TFuenteSintetizadorCEGH*>(&sala->fuente(fuente.nombre));
    sala->preparar();
    sala->globs->setSemillaAleatoria(31);
    return f != nullptr;
  }
  // The chronicle number must be in place before inicioCronica, since that is when the source
  // picks its starting point in the record.
  void cronica(int32_t k) {
    sala->globs->kCronica = k;
    sala->inicioCronica();
  }
  NReal Y(int j) const { return f->bornera[static_cast<size_t>(f->Yini + j)]; }
  NReal X(int j) const { return f->bornera[static_cast<size_t>(f->Xini + j)]; }
  std::string avisos;
};

// Rounding, not truncating, keeps a date that is a hair under a whole day from landing on the
// previous row.
int32_t diasDesde1990(const TFecha& t) { return static_cast<int32_t>(std::lround(t.dt - F(1990, 1, 1).dt)); }

TEST(ReproduccionHistorica, SincronizadaDaLosValoresDeLasMismasFechas) {
  Reproduccion r;
  TFuenteCEGHPrueba fuente;
  fuente.sincronizarConHistoricos = true;
  ASSERT_TRUE(r.leer(fuente, modeloDiario(), datosDiarios({"a", "b"}, kDias20Anios), F(2000, 3, 1))) << r.avisos;
  // The second chronicle must give the same values as the first: when synchronised, the date alone
  // picks the row.
  for (int32_t cronica = 1; cronica <= 2; ++cronica) {
    SCOPED_TRACE(cronica);
    r.cronica(cronica);
    for (int paso = 0; paso < 10; ++paso) {
      // This refers to the calendar's own date, which paso moves on, so the row is worked out and
      // checked before the step.
      const TFecha& t = r.sala->globs->FechaInicioDelPaso;
      const int32_t k = diasDesde1990(t);
      for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(r.Y(j), valor(j, k)) << t.AsStrYMD();
        // The Gaussian value must match its real value under the deformer of that date. Series and
        // period are counted from 1 in this call, hence the two + 1.
        EXPECT_EQ(r.X(j), r.f->modelo->desdeformar(j + 1, r.f->modelo->kSelectorDeformador(t) + 1, r.Y(j)));
      }
      EXPECT_EQ(r.f->posicionActual[0], k);
      r.sala->paso();
    }
    EXPECT_EQ(r.f->InfoCronicaStr(), "TFuenteSintetizadorCEGH, cegh\t2000");
  }
}

TEST(ReproduccionHistorica, CadaCronicaOtroAnioYVueltaAlPrimero) {
  Reproduccion r;
  ASSERT_TRUE(r.leer({}, modeloDiario(), datosDiarios({"a", "b"}, kDias20Anios), F(2025, 1, 1))) << r.avisos;
  EXPECT_EQ(r.f->anioBase, 2025 - 1990 + 1);
  std::vector<std::vector<NReal>> inicio;
  for (int32_t cronica = 1; cronica <= 21; ++cronica) {
    r.cronica(cronica);
    inicio.push_back({r.Y(0), r.Y(1)});
    const int32_t k = r.f->posicionActual[0];
    EXPECT_EQ(r.Y(0), valor(0, k));
    const std::string info = r.f->InfoCronicaStr();
    // The record holds 20 whole years, 7305 days with five leap days, so chronicle 20 uses 2009
    // and chronicle 21 is back at 1990.
    const std::string anio = std::to_string(1990 + (cronica - 1) % 20);
    EXPECT_EQ(info, "TFuenteSintetizadorCEGH, cegh\t" + anio + ", " + std::to_string(k)) << cronica;
    // Chronicle c starts on the first days of year 1990 + c − 1 of the record.
    const int32_t desde = diasDesde1990(F(1990 + (cronica - 1) % 20, 1, 1));
    EXPECT_GE(k, desde);
    EXPECT_LE(k, desde + 2);
  }
  EXPECT_EQ(inicio[20], inicio[0]);
  EXPECT_NE(inicio[1], inicio[0]);
}

TEST(ReproduccionHistorica, SemillaEligeElAnioYElTextoLoMuestra) {
  const std::string datos = datosDiarios({"a", "b"}, kDias20Anios);
  Reproduccion porCronica, porSemilla;
  ASSERT_TRUE(porCronica.leer({}, modeloDiario(), datos, F(2025, 1, 1)));
  TFuenteCEGHPrueba fuente;
  fuente.sincronizarConSemillaAleatoria = true;
  ASSERT_TRUE(porSemilla.leer(fuente, modeloDiario(), datos, F(2025, 1, 1)));
  for (const int32_t semilla : {3, 25, -4}) {
    SCOPED_TRACE(semilla);
    porSemilla.sala->globs->setSemillaAleatoria(semilla);
    porSemilla.cronica(1);
    // The second modulo handles negative seeds, as the remainder in C++ keeps the sign of the
    // dividend. Seed 3 gives 1992, 25 gives 1994, and -4 gives -5, then 15, so 2005.
    const int32_t anio = 1990 + ((semilla - 1) % 20 + 20) % 20;
    // The other room reaches the same year through its chronicle number and serves as the
    // reference.
    porCronica.cronica(anio - 1990 + 1);
    EXPECT_EQ(porSemilla.Y(0), porCronica.Y(0));
    EXPECT_EQ(porSemilla.f->posicionActual, porCronica.f->posicionActual);
    EXPECT_THAT(porSemilla.f->InfoCronicaStr(), HasSubstr("\t" + std::to_string(anio) + ", "));
  }
}

TEST(ReproduccionHistorica, OptimizarSintetiza) {
  Reproduccion r;
  ASSERT_TRUE(r.leer({}, modeloDiario(), datosDiarios({"a", "b"}, kDias20Anios), F(2025, 1, 1)));
  // Even with a record loaded, the next state here comes from the model: 0.5 times the current
  // state plus the noise term, as both matrices are multiples of the identity. The check runs
  // before the state evolves, while X still holds the old value.
  r.sala->estrella(3, true, [&] {
    const TFuenteSintetizadorCEGH& f = *r.f;
    for (int j = 0; j < 2; ++j)
      EXPECT_NEAR(f.bornera[static_cast<size_t>(f.Xsini + j)],
                  0.5 * r.X(j) + f.bornera[static_cast<size_t>(f.RB_primero + j)], 1e-15);
  });
}

TEST(ReproduccionHistorica, ArchivosQueNoCorresponden) {
  auto semanal = modeloDiario();
  semanal.durPasoHoras = 168;
  semanal.nPeriodos = 52;
  struct Caso {
    const char* que;
    TModeloPrueba modelo;
    std::string datos;
    const char* mensaje;
  };
  const std::string fin = " Leyendo la fuente cegh";
  // The names must agree in order and in number: the extra series fails although the first two
  // match. In the unreadable file, abc stands where the date line belongs.
  const Caso casos[] = {
      {"series en otro orden", modeloDiario(), datosDiarios({"b", "a"}, kDias20Anios),
       "Los bornes en el archivo del modelo difieren de los bornes en el archivo de datos historicos."},
      {"otra serie", modeloDiario(), datosDiarios({"a", "c"}, kDias20Anios),
       "Los bornes en el archivo del modelo difieren de los bornes en el archivo de datos historicos."},
      {"una serie de más", modeloDiario(), datosDiarios({"a", "b", "c"}, kDias20Anios),
       "Los bornes en el archivo del modelo difieren de los bornes en el archivo de datos historicos."},
      {"modelo semanal con datos diarios", semanal, datosDiarios({"a", "b"}, kDias20Anios),
       "Especificó un archivo de datos historicos con distinta duración de paso de sorteo que la del archivo del "
       "modelo."},
      {"archivo ilegible", modeloDiario(), "2\nabc\n", "Error leyendo línea"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.que);
    Reproduccion r;
    EXPECT_FALSE(r.leer({}, k.modelo, k.datos, F(2025, 1, 1)));
    EXPECT_THAT(r.avisos, HasSubstr("TFuenteSintetizadorCEGH.InitDatosHistoricosFromFile: "));
    EXPECT_THAT(r.avisos, HasSubstr(k.mensaje));
    EXPECT_THAT(r.avisos, HasSubstr(fin));
    // The room r is still alive here, so the count shows that the failed reading itself released
    // the model.
    EXPECT_EQ(ModelosCargados().Count(), 0);  // the failed source gave its model back
  }
}

}  // namespace
}  // namespace zelbar
