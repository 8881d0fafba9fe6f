// The demand from a base year and yearly energies: a year's profile holds
// its energy, leap and common; the step that crosses the new year; coverage
// alerts; old files; refusals.
#include "actors/demandaaniobaseeindices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/archiref.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// A base year from 2021: 1 + (h mod 24) / 10 in hour h, or flat 1.
TDAofNReal anioBase(bool plano) {
  // The array must be longer than the 8760 hours of 2021, because the base year is summed over
  // both 8760 and 8784 hours; DatosRechazados shows a file of 8760 values being refused.
  TDAofNReal v(TDemandaAnioBaseEIndices::kHorasAnioBase);
  // The sloped profile depends on the hour of the day alone: 1.0 at hour 0 up to 3.3 at hour 23,
  // so one day sums to 24 + 27.6 = 51.6.
  for (size_t h = 0; h < v.size(); ++h) v[h] = plano ? 1.0 : 1.0 + static_cast<NReal>(h % 24) / 10.0;
  return v;
}

// Holds one demand with its globals, node and data file, so a test can change the parts before
// calling preparar. The alert callback keeps this, so the object has to stay where it was built. d
// is declared after the folder, the globals and the node it works with, and is therefore destroyed
// before them.
struct Anual {
  TCarpetaTemporal carpeta;
  std::unique_ptr<TGlobs> g;
  std::unique_ptr<TNodo> n = nuevoNodo("N1");
  std::unique_ptr<TDemandaAnioBaseEIndices> d;
  std::vector<std::string> alertas;

  Anual(bool plano, TDAofNReal gwh, int32_t anioIni, const TFecha& iniSim, const TFecha& finSim,
        const TDAofNReal& durpos = {24.0}) {
    // DatosRechazados rewrites this same path after construction, so what counts is the content on
    // disk when PrepararMemoria runs.
    const std::string a = carpeta / "base.bin";
    escribirDatosHorarios(a, EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31), anioBase(plano));
    // The optimisation gets the same dates as the simulation, which is why a gap in coverage shows
    // up once for each of them in AlertasDeCobertura.
    g = std::make_unique<TGlobs>("globs", 0, iniSim, finSim, iniSim, iniSim, finSim, durpos);
    g->setProcAlerta([this](const std::string& s) { alertas.push_back(s); });
    g->activarAlertas();
    g->estado = CES_SIMULANDO;
    d = std::make_unique<TDemandaAnioBaseEIndices>(0, "D1", TFecha(0.0), TFecha(0.0),
                                                   TActor::crearLpdUnidadesPorDefecto(1), n.get());
    d->ArchiDatos = std::make_unique<TArchiRef>(a);
    d->GWh_anios = std::move(gwh);
    d->AnioIni = anioIni;
    // The last year is inclusive: three energies from 2023 end in 2025. With no energies it falls
    // one year before anioIni.
    d->AnioFin = anioIni + static_cast<int32_t>(d->GWh_anios.size()) - 1;
  }
  void preparar() { d->PrepararMemoria(nullptr, g.get()); }
  // Needs preparar first. It moves the step's start and lets InicioDelPaso refill demandaHoraria.
  // The reference returned is to that one array, so the next call overwrites what it shows.
  const TDAofNReal& perfil(const TFecha& t0) {
    g->setFechaInicioDelPaso(t0);
    d->InicioDelPaso();
    return d->demandaHoraria;
  }
};

// Every daily step of a year: the profile sums to the year's GWh × 1000.
TEST(DemandaAnioBase, EnergiaDelAnio) {
  struct Caso {
    int32_t anio;
    NReal GWh;
  };
  // Three energies in a row with the leap year in the middle: picking a neighbouring year's
  // energy, or the wrong one of the two factors, changes the sum.
  for (const Caso& c : {Caso{2023, 5.0}, Caso{2024, 7.0}, Caso{2025, 9.0}}) {
    SCOPED_TRACE(std::to_string(c.anio));
    Anual s(false, {5.0, 7.0, 9.0}, 2023, F(2023, 1, 1), F(2026, 1, 1));
    s.preparar();
    // Dates count days, so adding 1.0 moves one daily step of 24 values: 8760 values in 2023 and
    // 2025, 8784 in 2024.
    NReal suma = 0.0;
    for (double t = EncodeDate(c.anio, 1, 1); t < EncodeDate(c.anio + 1, 1, 1); t += 1.0)
      for (NReal v : s.perfil(TFecha(t))) suma += v;
    EXPECT_NEAR(suma, c.GWh * 1000.0, 1e-7);
  }
}

TEST(DemandaAnioBase, AnioBasePlano) {
  // 8.76 GWh are 8760 MWh, so over the 8760 flat hours of a common year the scaled demand is 1 MW.
  Anual s(true, {8.76}, 2023, F(2023, 1, 1), F(2025, 1, 1));
  s.preparar();
  // Each factor is 1000 divided by the sum of the base year over that many hours. Adding ones is
  // exact in floating point, so the comparison can be exact too.
  EXPECT_EQ(s.d->anioBase().factorAnioComun(), 1000.0 / 8760.0);
  EXPECT_EQ(s.d->anioBase().factorAnioBisiesto(), 1000.0 / 8784.0);
  EXPECT_EQ(s.d->anioBase().fecha().dt, EncodeDate(2021, 1, 1));
  for (NReal v : s.perfil(F(2023, 7, 1))) EXPECT_NEAR(v, 1.0, 1e-12);
  // 2024 is leap and past the last year: the last energy at the leap scale.
  for (NReal v : s.perfil(F(2024, 12, 31))) EXPECT_NEAR(v, 8760.0 / 8784.0, 1e-12);
}

// A weekly step from 30 December 23:00 of a common year: 25 hours of the
// old year, the rest from the base year's first hour at the new scale.
TEST(DemandaAnioBase, PasoQueCruzaElAnio) {
  Anual s(false, {5.0, 7.0}, 2023, F(2023, 1, 1), F(2025, 1, 1), {168.0});
  s.preparar();
  const TDAofNReal& p = s.perfil(F(2023, 12, 30, 23));
  ASSERT_EQ(p.size(), 168u);
  // These scales come from the class itself, so the next two checks tie them to energy × factor
  // before the loop relies on them.
  const NReal x2023 = s.d->anioBase().escalaDelAnio(s.d->GWh_anios, s.d->AnioIni, 2023),
              x2024 = s.d->anioBase().escalaDelAnio(s.d->GWh_anios, s.d->AnioIni, 2024);
  EXPECT_EQ(x2023, 5.0 * s.d->anioBase().factorAnioComun());
  EXPECT_EQ(x2024, 7.0 * s.d->anioBase().factorAnioBisiesto());
  const TDAofNReal base = anioBase(false);
  // 30 December is day 364 of a common year, so 23:00 is hour 363 × 24 + 23 = 8735. Hour j = 24
  // reads 8759, the last of the year, and j = 25 starts again at base[0].
  for (size_t j = 0; j < 168; ++j) {
    SCOPED_TRACE("hora " + std::to_string(j));
    if (j < 25)
      EXPECT_EQ(p[j], base[8735 + j] * x2023);
    else
      EXPECT_EQ(p[j], base[j - 25] * x2024);
  }
}

TEST(DemandaAnioBase, PasoDeMinutos) {
  Anual s(false, {5.0}, 2023, F(2023, 1, 1), F(2024, 1, 1), {1.0 / 6.0});
  // Set before preparar, which sizes demandaHoraria: a step of 10 minutes still gets one value,
  // not an empty profile.
  s.g->SalaMinutal = true;
  s.preparar();
  ASSERT_EQ(s.d->demandaHoraria.size(), 1u);
  // Hours 36 and 37 are 12:00 and 13:00 of the second day and hold 2.2 and 2.3, so the value
  // expected at 12:30 is 2.25 times this scale.
  const NReal x = s.d->anioBase().escalaDelAnio(s.d->GWh_anios, s.d->AnioIni, 2023);
  // 12:30 of 2 January: halfway between hours 36 and 37.
  EXPECT_NEAR(s.perfil(TFecha(EncodeDate(2023, 1, 2) + 12.5 / 24))[0], (2.2 + 2.3) / 2 * x, 1e-9);
}

TEST(DemandaAnioBase, AlertasDeCobertura) {
  const std::string ojo = "ojo, La demanda (D1";
  // The energies cover 2023 and 2024 while the run goes from 2021 to the end of 2025, leaving a
  // gap at both ends.
  Anual s(true, {5.0, 7.0}, 2023, F(2021, 1, 1), F(2026, 1, 1));
  s.preparar();
  // Comparing the whole list fixes the number and order of the alerts: both starts, then both
  // ends. The gaps are reported and the run goes on.
  EXPECT_EQ(s.alertas,
            (std::vector<std::string>{
                ojo + ") no cubre el inicio de la Simulación, se usará el primer año para cubrir el hueco.",
                ojo + ") no cubre el inicio de la Optimización, se usará el primer año para cubrir el hueco.",
                ojo + ") no cubre el final de la Simulación, se usará el último año para cubrir el hueco.",
                ojo + ") no cubre el final de la Optimización, se usará el último año para cubrir el hueco."}));
  // Two years early: the first energy.
  for (NReal v : s.perfil(F(2021, 3, 1))) EXPECT_NEAR(v, 5.0 * 1000.0 / 8760.0, 1e-12);
}

// A file of version 11 holds "indices": the years come from the
// optimisation's, cut to the energies there are.
TEST(DemandaAnioBase, VersionConIndices) {
  registrarClasesDeActores();
  TCarpetaTemporal c;
  const std::string a = c / "base.bin";
  escribirDatosHorarios(a, EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31), anioBase(true));
  struct Caso {
    TFecha finOpt;
    int32_t anioFin;
  };
  // The years start in 2020 with the optimisation. Three energies would reach 2022, which stands
  // when the optimisation ends in 2030; when it ends in 2021, the last year is 2021.
  for (const Caso& k : {Caso{F(2030, 1, 1), 2022}, Caso{F(2021, 6, 1), 2021}}) {
    SCOPED_TRACE("fin de la optimización " + k.finOpt.AsStrYMD());
    const std::string texto = "VERSION=11\na= <+TDemandaAnioBaseEIndices>\n" + clavesDeActor(11, "D1") +
                              clavesDeUniNodal(11, "N1") +
                              "  falla_profundidad= [0| ];\n  falla_costo= [0| ];\n  fuente= <?.?>;\n  nombreBorne= ;\n"
                              "  indiceCostoDeFalla= <?.?>;\n  borneIndiceCostoDeFalla= ;\n  ArchiDatos= " +
                              a + ";\n  indices= [3| 1, 2, 3];\n<-TDemandaAnioBaseEIndices>;\n";
    TCatalogoReferencias cat;
    auto d = leerCosa<TDemandaAnioBaseEIndices>(texto, cat);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GWh_anios, (TDAofNReal{1.0, 2.0, 3.0}));
    // -1 marks years the file did not give; PrepararMemoria replaces it below.
    EXPECT_EQ(d->AnioIni, -1);
    auto n = nuevoNodo("N1");
    // No step here resolves the node named in the text, so it is set by hand before
    // PrepararMemoria.
    d->nodo = n.get();
    TGlobs g("globs", 0, F(2020, 1, 1), F(2021, 1, 1), F(2020, 1, 1), F(2020, 1, 1), k.finOpt, {24.0});
    std::vector<std::string> alertas;
    g.setProcAlerta([&](const std::string& s) { alertas.push_back(s); });
    g.activarAlertas();
    g.estado = CES_SIMULANDO;
    d->PrepararMemoria(nullptr, &g);
    EXPECT_EQ(d->AnioIni, 2020);
    EXPECT_EQ(d->AnioFin, k.anioFin);
    ASSERT_FALSE(alertas.empty());
    EXPECT_EQ(
        alertas[0],
        "Ojo, revise el actor Demanda: D1. Fue transformado desde una versión anterior que no especificaba el año "
        "de inicio y de fin.");
    TCatalogoReferencias cat2;
    // Writing after PrepararMemoria stores the years it took, so the second reading gets 2020
    // rather than -1.
    auto otra = leerCosa<TDemandaAnioBaseEIndices>(escribirCosa(*d), cat2);
    ASSERT_NE(otra, nullptr);
    EXPECT_EQ(otra->GWh_anios, d->GWh_anios);
    EXPECT_EQ(otra->AnioIni, 2020);
  }
}

TEST(DemandaAnioBase, DatosRechazados) {
  // An accepted case returns a fixed text instead of throwing, so the comparison fails with a
  // readable difference.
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
              "TDemandaAnioBaseEIndices.PrepararMemoria: TDemandaAnioBaseEIndices, D1 no tiene energías anuales "
              "(\"GWh_anios\" vacío)");
  }
  {
    Anual s(true, {5.0}, 2023, F(2023, 1, 1), F(2024, 1, 1));
    // Zeros give a sum of 0 over both lengths, and no factor can scale that to a yearly energy.
    escribirDatosHorarios(s.carpeta / "base.bin", EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31),
                          TDAofNReal(TDemandaAnioBaseEIndices::kHorasAnioBase, 0.0));
    EXPECT_EQ(mensaje(s), "TDemandaAnioBaseEIndices: TDemandaAnioBaseEIndices, D1, el año base del archivo " +
                              (s.carpeta / "base.bin") + " suma 0 en 8760 horas y 0 en 8784: no se puede escalar");
  }
  {
    Anual s(true, {5.0}, 2023, F(2023, 1, 1), F(2024, 1, 1));
    // The run covers 2023 alone, a common year, yet 8760 values are refused: the leap sum is
    // needed whatever years are simulated.
    escribirDatosHorarios(s.carpeta / "base.bin", EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31),
                          TDAofNReal(8760, 1.0));
    EXPECT_EQ(mensaje(s),
              "TDatosHorariosDetallados.ReadBuff: fallo en lectura del archivo de datos. Revise que el rango de "
              "fechas sea el deseado.");
  }
  {
    Anual s(true, {5.0}, 2023, F(2023, 1, 1), F(2024, 1, 1));
    s.d->ArchiDatos = std::make_unique<TArchiRef>(s.carpeta / "otro.bin");
    // rfind with position 0 tests for a prefix, since the message may go on after the actor's
    // name.
    EXPECT_EQ(mensaje(s).rfind("No se encuentra el archivo: : " + (s.carpeta / "otro.bin") +
                                   ". Creando el actor TDemandaAnioBaseEIndices, D1",
                               0),
              0u);
  }
}

}  // namespace
}  // namespace zelbar::prueba
