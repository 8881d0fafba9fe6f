// The fuel demand from a base year and yearly volumes: a year's flows hold
// its volume, leap and common; the weekly step that crosses the new year;
// the first year of a file that gives none; refusals.
#include "actors/fuel/demandacombustibleaniobaseeindices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/fuel/nodocombustible.h"
#include "model/archiref.h"
#include "tests/actors/combustibleprueba.h"

namespace zelbar::prueba {
namespace {

// A base year from 2021 in m3 per hour: 1 + (h mod 24) / 10 in hour h, or
// flat 1.
TDAofNReal anioBase(bool plano) {
  // Longer than the 8760 hours of the dates written in the file: the leap year's scale sums 8784
  // hours, and the last test shows 8760 values being refused.
  TDAofNReal v(TAnioBaseHorario::kHoras);
  for (size_t h = 0; h < v.size(); ++h) v[h] = plano ? 1.0 : 1.0 + static_cast<NReal>(h % 24) / 10.0;
  return v;
}

// Holds one fuel demand with what it depends on. The node is built from the fuel and the demand
// from the node, so they are declared in that order and destroyed in the reverse one. The alert
// callback keeps this, so the object must not move.
struct Anual {
  TCarpetaTemporal carpeta;
  std::unique_ptr<TGlobs> g;
  std::unique_ptr<TCombustible> gas = nuevoCombustible("Gas");
  std::unique_ptr<TNodoCombustible> n = nuevoNodoComb("N", gas.get());
  std::unique_ptr<TDemandaCombustibleAnioBaseEIndices> d;
  std::vector<std::string> alertas;

  Anual(bool plano, TDAofNReal xMm3, int32_t anioIni, const TFecha& iniSim, const TFecha& finSim,
        const TDAofNReal& durpos = {24.0}) {
    const std::string a = carpeta / "base.bin";
    escribirDatosHorarios(a, EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31), anioBase(plano));
    // Simulation and optimisation share the same dates, so a test built on this struct runs one
    // period for both.
    g = std::make_unique<TGlobs>("globs", 0, iniSim, finSim, iniSim, iniSim, finSim, durpos);
    g->setProcAlerta([this](const std::string& s) { alertas.push_back(s); });
    g->activarAlertas();
    g->estado = CES_SIMULANDO;
    d = std::make_unique<TDemandaCombustibleAnioBaseEIndices>(
        0, "DG", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), n.get(), TDAofNReal{}, TDAofNReal{});
    d->ArchiDatos = std::make_unique<TArchiRef>(a);
    d->xMm3_anios = std::move(xMm3);
    d->AnioIni = anioIni;
    // Inclusive: volumes for 2023 and 2024 give 2024, and an empty list gives the year before
    // anioIni.
    d->AnioFin = anioIni + static_cast<int32_t>(d->xMm3_anios.size()) - 1;
  }
  void preparar() { d->PrepararMemoria(nullptr, g.get()); }
  // Call after preparar. InicioDelPaso refills CaudalHorario for the step starting at t0, and the
  // reference shows the new values after the next call. The flows are in m3 per second, although
  // the file holds m3 per hour.
  const TDAofNReal& perfil(const TFecha& t0) {
    g->setFechaInicioDelPaso(t0);
    d->InicioDelPaso();
    return d->CaudalHorario;
  }
};

// 10 million m3 in a year of flat hours: 10^7 / (3600 × hours of the year).
TEST(DemandaCombustibleAnioBase, CaudalDeUnAnioPlano) {
  struct Caso {
    int32_t anio;
    NReal caudal;
  };
  // A common year has 31536000 seconds and a leap one 31622400, so the same 10^7 m3 gives a
  // slightly smaller flow in 2024.
  for (const Caso& c : {Caso{2023, 0.31709791983764585}, Caso{2024, 0.3162315320785266}}) {
    SCOPED_TRACE(c.anio);
    Anual s(true, {10.0}, c.anio, F(c.anio, 1, 1), F(c.anio + 1, 1, 1));
    s.preparar();
    for (NReal v : s.perfil(F(c.anio, 3, 1))) EXPECT_DOUBLE_EQ(v, c.caudal);
  }
  // Every day of a year: the volume of its flows is the year's.
  Anual s(false, {5.0, 7.0}, 2023, F(2023, 1, 1), F(2025, 1, 1));
  s.preparar();
  for (int32_t anio : {2023, 2024}) {
    // Each flow lasts one hour, so flow × 3600 is its volume in m3, and the daily steps of the
    // year add up to 5 or 7 million.
    NReal volumen = 0.0;
    for (double t = EncodeDate(anio, 1, 1); t < EncodeDate(anio + 1, 1, 1); t += 1.0)
      for (NReal v : s.perfil(TFecha(t))) volumen += v * 3600.0;
    EXPECT_NEAR(volumen, (anio == 2023 ? 5.0 : 7.0) * 1e6, 1e-4) << anio;
  }
}

// A weekly step from 23:00 on 30 December of a common year: 25 hours of the
// old year at its scale, then the base year from its first hour at the new
// year's.
TEST(DemandaCombustibleAnioBase, PasoQueCruzaElAnio) {
  Anual s(false, {5.0, 7.0}, 2023, F(2023, 1, 1), F(2025, 1, 1), {168.0});
  s.preparar();
  const TDAofNReal& q = s.perfil(F(2023, 12, 30, 23));
  // Stops the test here if the size is wrong, as the loop below indexes 168 values.
  ASSERT_EQ(q.size(), 168u);
  const TDAofNReal base = anioBase(false);
  // A day of the base year holds 24 + 0.1 × (0 + 1 + ... + 23) = 51.6 m3.
  const NReal s1 = 365.0 * 51.6, s2 = 366.0 * 51.6;
  // Hour 8735, 23:00 on 30 December; 24 hours later comes 8759, the last one of a common year.
  const int32_t i0 = 363 * 24 + 23;
  for (int32_t t = 0; t < 168; ++t) {
    // Base value to m3 per second, times the year's volume, over the base year's sum. At t = 0
    // that is 3.3 / 3600 × 5000000 / 18834 = 0.24335; at t = 25 it is 1 / 3600 × 7000000 / 18885.6
    // = 0.10296.
    const NReal esperado = t < 25 ? base[i0 + t] / 3600.0 * 5.0 * 1e6 / s1 : base[t - 25] / 3600.0 * 7.0 * 1e6 / s2;
    // The tolerance is relative because the actor may multiply in another order and round
    // differently.
    EXPECT_NEAR(q[t], esperado, 1e-12 * esperado) << "hora " << t;
  }
}

// A file without "AnioIni" (nor the keys after it) takes the
// optimisation's years, alerting; the coverage alerts follow.
TEST(DemandaCombustibleAnioBase, ArchivoSinAnioInicial) {
  registrarClasesDeActores();
  TCarpetaTemporal c;
  const std::string a = c / "base.bin";
  escribirDatosHorarios(a, EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31), anioBase(true));
  const std::string texto = "VERSION=170\na= <+TDemandaCombustibleAnioBaseEIndices>\n" + clavesDeActor(170, "DG") +
                            "  NodoComb= <TNodoCombustible.N>;\n  falla_profundidad= [0| ];\n  falla_costo= [0| ];\n"
                            "  fuente= <?.?>;\n  nombreBorne= ;\n  indiceCostoDeFalla= <?.?>;\n"
                            "  borneIndiceCostoDeFalla= ;\n  SumarCaudalHr= 0;\n  ArchiDatos= " +
                            a + ";\n<-TDemandaCombustibleAnioBaseEIndices>;\n";
  TCatalogoReferencias cat;
  auto d = leerCosa<TDemandaCombustibleAnioBaseEIndices>(texto, cat);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->AnioIni, -1);
  EXPECT_EQ(d->AnioFin, -1);
  // The text has no volumes either, and PrepararMemoria refuses an empty list, so they are given
  // by hand.
  d->xMm3_anios = {1.0, 2.0};
  // The base year's date can already be read here, before PrepararMemoria.
  EXPECT_EQ(d->anioBase().fecha().dt, EncodeDate(2021, 1, 1));
  auto gas = nuevoCombustible("Gas");
  auto n = nuevoNodoComb("N", gas.get());
  d->NodoComb = n.get();
  // The simulation ends with 2020 but the optimisation runs to 2030, so the two can differ in
  // coverage.
  TGlobs g("globs", 0, F(2020, 1, 1), F(2021, 1, 1), F(2020, 1, 1), F(2020, 1, 1), F(2030, 1, 1), {24.0});
  std::vector<std::string> alertas;
  g.setProcAlerta([&](const std::string& s) { alertas.push_back(s); });
  g.activarAlertas();
  g.estado = CES_SIMULANDO;
  d->PrepararMemoria(nullptr, &g);
  EXPECT_EQ(d->AnioIni, 2020);
  // Two volumes from 2020 reach 2021, well before the optimisation ends.
  EXPECT_EQ(d->AnioFin, 2021);
  // Exactly two alerts: the years 2020 and 2021 cover the simulation and the start of the
  // optimisation, leaving a gap just at the optimisation's end.
  const std::vector<std::string> esperadas = {
      "Ojo, revise el actor Demanda: DG. Fue transformado desde una versión anterior que no especificaba el año de "
      "inicio y de fin.",
      "ojo, La demanda (DG) no cubre el final de la Optimización, se usará el último año para cubrir el hueco."};
  EXPECT_EQ(alertas, esperadas);
  EXPECT_EQ(d->DescClase(), "Demanda Combustible, año base y consumos anuales");
  EXPECT_EQ(d->InfoAdicional(), a);
  // Written with the years it took.
  const std::string escrito = escribirCosa(*d);
  // The keys are checked as one block, which also fixes their order, the count before the list and
  // its ten decimals.
  EXPECT_NE(escrito.find("  AnioIni= 2020;\n  AnioFin= 2021;\n  xMm3_anios= [2| 1.0000000000, 2.0000000000];\n"),
            std::string::npos)
      << escrito;
}

TEST(DemandaCombustibleAnioBase, DatosRechazados) {
  // Turns a refusal into its text; an accepted case gives a fixed string that matches none of the
  // expected messages.
  auto mensaje = [](Anual& s) -> std::string {
    try {
      s.preparar();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no se rechazó)";
  };
  {
    Anual s(true, {}, 2023, F(2023, 1, 1), F(2024, 1, 1));
    EXPECT_EQ(mensaje(s),
              "TDemandaCombustibleAnioBaseEIndices.PrepararMemoria: TDemandaCombustibleAnioBaseEIndices, DG no tiene "
              "consumos anuales (\"xMm3_anios\" vacío)");
  }
  {
    Anual s(true, {5.0}, 2023, F(2023, 1, 1), F(2024, 1, 1));
    // Replaces the file the constructor wrote; with zeros throughout there is no sum to divide the
    // volume by.
    escribirDatosHorarios(s.carpeta / "base.bin", EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31),
                          TDAofNReal(TAnioBaseHorario::kHoras, 0.0));
    EXPECT_EQ(mensaje(s),
              "TDemandaCombustibleAnioBaseEIndices: TDemandaCombustibleAnioBaseEIndices, DG, el año base "
              "del archivo " +
                  (s.carpeta / "base.bin") + " suma 0 en 8760 horas y 0 en 8784: no se puede escalar");
  }
  {
    Anual s(true, {5.0}, 2023, F(2023, 1, 1), F(2024, 1, 1));
    // One value per hour of 2021 is too few even for a run of 2023, because both year lengths are
    // summed.
    escribirDatosHorarios(s.carpeta / "base.bin", EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31),
                          TDAofNReal(8760, 1.0));
    const std::string m = mensaje(s);
    EXPECT_NE(m.find("ReadBuff"), std::string::npos) << m;
  }
  {
    Anual s(true, {5.0}, 2023, F(2023, 1, 1), F(2024, 1, 1));
    s.d->ArchiDatos = std::make_unique<TArchiRef>(s.carpeta / "no_esta.bin");
    try {
      // Called directly rather than through mensaje, because the exception's type and its archivo
      // field are checked as well as its text. An exception of another type would leave this block
      // and fail the test.
      s.preparar();
      ADD_FAILURE() << "aceptado";
    } catch (const ExceptionFileNotFound& e) {
      EXPECT_EQ(e.archivo, s.carpeta / "no_esta.bin");
      EXPECT_NE(std::string(e.what()).find("Creando el actor TDemandaCombustibleAnioBaseEIndices, DG"),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace zelbar::prueba
