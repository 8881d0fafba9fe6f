// The detailed hourly data file (reading by date, interpolation, the last
// hour of a day, bad files) and the demand read from it (coverage of the
// run, steps, reserve, a step of minutes). Files are written by the tests:
// value h at hour h.
#include "actors/demandadetallada.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/archiref.h"
#include "numerics/simplex.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

const double kD = EncodeDate(2021, 1, 1);
const std::string kReadBuff =
    "TDatosHorariosDetallados.ReadBuff: fallo en lectura del archivo de datos. Revise que el rango de fechas sea el "
    "deseado.";

TDAofNReal horas(int n) {
  TDAofNReal v(static_cast<size_t>(n));
  for (int h = 0; h < n; ++h) v[h] = h;
  return v;
}

// n days from kD, the last one as fechaFin.
std::string archivoDeDias(const TCarpetaTemporal& c, int dias, const std::string& nombre = "datos.bin") {
  const std::string a = c / nombre;
  escribirDatosHorarios(a, kD, kD + dias - 1, horas(24 * dias));
  return a;
}

std::string mensaje(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no se rechazó)";
}

TEST(DatosHorariosDetallados, ValorInterpoladoYUltimaHora) {
  TCarpetaTemporal c;
  struct Caso {
    const char* que;
    int dias;
    double t;
    NReal valor;
  };
  const Caso casos[] = {
      {"12:30", 1, kD + 12.5 / 24, 12.5},
      {"23:30 de un archivo de un día", 1, kD + 23.5 / 24, 23.0},
      {"23:30 del primer día de dos", 2, kD + 23.5 / 24, 23.5},
      {"23:30 del último día", 2, kD + 1 + 23.5 / 24, 47.0},
      {"en punto", 2, kD + 1 + 5.0 / 24, 29.0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.que);
    TDatosHorariosDetallados d(archivoDeDias(c, k.dias));
    EXPECT_EQ(d.fechaIni, kD);
    EXPECT_EQ(d.fechaFin, kD + k.dias - 1);
    EXPECT_NEAR(d.valor(k.t), k.valor, 1e-9);
  }
  // Back and forth across days.
  TDatosHorariosDetallados d(archivoDeDias(c, 3));
  for (const double h : {50.25, 3.75, 71.5, 23.5, 0.0}) EXPECT_NEAR(d.valor(kD + h / 24), std::min(h, 71.0), 1e-9);
}

TEST(DatosHorariosDetallados, LecturaDeUnBloque) {
  TCarpetaTemporal c;
  TDatosHorariosDetallados d(archivoDeDias(c, 10));
  EXPECT_EQ(d.fechaLectura, kD + 1);
  // 10 hours after the read position: 10 values skipped.
  TDAofNReal semana(168);
  d.ReadBuff(semana, kD + 1 + 10.0 / 24);
  EXPECT_EQ(semana.front(), 34.0);
  EXPECT_EQ(semana.back(), 34.0 + 167);
  EXPECT_NEAR(d.fechaLectura, kD + 1 + 10.0 / 24 + 7, 1e-9);
  // Another array leaves the day buffer's window as it was.
  EXPECT_EQ(d.fechaBufIni, kD);
  EXPECT_EQ(d.fechaBufFin, kD + 1);
  EXPECT_NEAR(d.valor(kD + 2.5 / 24), 2.5, 1e-9);
  // Backwards.
  TDAofNReal tres(3);
  d.ReadBuff(tres, kD + 5.0 / 24);
  EXPECT_EQ(tres, (TDAofNReal{5, 6, 7}));
  // Before the first value and past the last one.
  EXPECT_EQ(mensaje([&] { d.ReadBuff(tres, kD - 1.0 / 24); }), kReadBuff);
  EXPECT_EQ(mensaje([&] { d.ReadBuff(semana, kD + 9); }), kReadBuff);
  EXPECT_EQ(mensaje([&] { d.valor(kD + 10.5); }), kReadBuff);
  EXPECT_EQ(mensaje([&] { d.ReadBuff(tres, std::nan("")); }), kReadBuff);
  // The reader is still usable.
  d.ReadBuff(tres, kD + 2);
  EXPECT_EQ(tres, (TDAofNReal{48, 49, 50}));
}

// Dates before 1899-12-30 are negative: the day holding an instant is its
// floor, and an instant before the file is refused, not read before the
// buffer.
TEST(DatosHorariosDetallados, InstantesAntesDelDiaCero) {
  TCarpetaTemporal c;
  const std::string desdeMenosUno = c / "menos_uno.bin";
  escribirDatosHorarios(desdeMenosUno, -1.0, 0.0, horas(48));
  const std::string desdeCero = c / "cero.bin";
  escribirDatosHorarios(desdeCero, 0.0, 1.0, horas(48));
  struct Caso {
    const char* que;
    const std::string& archivo;
    double t;
    NReal valor;  // NaN: refused
  };
  const NReal rechazo = std::nan("");
  const Caso casos[] = {
      {"12:00 del día -1", desdeMenosUno, -0.5, 12.0},
      {"23:30 del día -1", desdeMenosUno, -1.0 + 23.5 / 24, 23.5},
      {"00:30 del día 0", desdeMenosUno, 0.5 / 24, 24.5},
      {"medianoche del día -1", desdeMenosUno, -1.0, 0.0},
      {"antes del archivo", desdeMenosUno, -1.0 - 1.0 / 24, rechazo},
      {"12:00 del día -1, archivo desde el día 0", desdeCero, -0.5, rechazo},
      {"un instante antes del día 0", desdeCero, -1e-9, rechazo},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.que);
    TDatosHorariosDetallados d(k.archivo);
    if (std::isnan(k.valor)) {
      EXPECT_EQ(mensaje([&] { d.valor(k.t); }), kReadBuff);
      // Still usable after the refusal.
      EXPECT_NEAR(d.valor(d.fechaIni + 1.5 / 24), 1.5, 1e-9);
    } else {
      EXPECT_NEAR(d.valor(k.t), k.valor, 1e-9);
    }
  }
}

TEST(DatosHorariosDetallados, ArchivosRechazados) {
  TCarpetaTemporal c;
  const std::string a = c / "corto.bin";
  const std::string create = "DatosHorariosDetallados.Create !!! Error. No logre leer ni un dia de datos. Archivo:" + a;
  struct Caso {
    const char* que;
    int64_t bytes;
  };
  for (const Caso& k :
       {Caso{"vacío", 0}, Caso{"media cabecera", 8}, Caso{"sólo la cabecera", 16}, Caso{"23 horas", 16 + 8 * 23}}) {
    SCOPED_TRACE(k.que);
    escribirDatosHorarios(a, kD, kD, horas(24), k.bytes);
    EXPECT_EQ(mensaje([&] { TDatosHorariosDetallados d(a); }), create);
  }
  escribirDatosHorarios(a, kD, kD, horas(24), 16 + 8 * 24);
  EXPECT_NO_THROW(TDatosHorariosDetallados d(a));
  EXPECT_EQ(mensaje([&] { TDatosHorariosDetallados d(c / "no_existe.bin"); }),
            "TDatosHorariosDetallados.Create: no se puede abrir el archivo: " + (c / "no_existe.bin"));
  // Found through the search folders.
  TBuscaArchivos buscador;
  buscador.Add(c.ruta);
  TDatosHorariosDetallados d("corto.bin", &buscador);
  EXPECT_EQ(d.nombreArchivo, a);
}

// ---------------------------------------------------------------------------
// TDemandaDetallada

std::unique_ptr<TGlobs> globs(const TFecha& iniSim, const TFecha& finSim, const TFecha& iniOpt, const TFecha& finOpt,
                              const TDAofNReal& durpos = {24.0}) {
  return std::make_unique<TGlobs>("globs", 0, iniSim, finSim, iniSim, iniOpt, finOpt, durpos);
}

std::unique_ptr<TDemandaDetallada> demanda(TNodo* n, const std::string& archivo) {
  auto d =
      std::make_unique<TDemandaDetallada>(0, "DD", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), n);
  d->ArchiDatos = std::make_unique<TArchiRef>(archivo);
  return d;
}

// A file from 1 to 10 January 2021.
TEST(DemandaDetallada, CoberturaDeLaCorrida) {
  TCarpetaTemporal c;
  const std::string a = archivoDeDias(c, 10);
  const TFecha ini = F(2021, 1, 1), fin = F(2021, 1, 10, 12);
  const std::string termina = "Demanda detallada, termina en: 2021-01-10 23:00:00 ";
  struct Caso {
    const char* que;
    TFecha iniSim, finSim, iniOpt, finOpt;
    std::string mensaje;
  };
  const Caso casos[] = {
      {"cubierta", ini, fin, ini, fin, "(no se rechazó)"},
      {"simulación un día antes", F(2020, 12, 31), fin, ini, fin,
       "Demanda detallada, comienza en: 2021-01-01 la simulación tiene fecha de inicio: 2020-12-31"},
      {"optimización un día antes", ini, fin, F(2020, 12, 31), fin,
       "Demanda detallada, comienza en: 2021-01-01 la optimización tiene fecha de inicio: 2020-12-31"},
      // The end is exclusive: a run ending where the file ends is covered.
      {"hasta el fin del archivo", ini, F(2021, 1, 11), ini, F(2021, 1, 11), "(no se rechazó)"},
      {"simulación una hora más", ini, F(2021, 1, 11, 1), ini, fin,
       termina + "la simulación tiene fecha de fin: 2021-01-11 01:00:00"},
      {"optimización una hora más", ini, fin, ini, F(2021, 1, 11, 1),
       termina + "la optimización tiene fecha de fin: 2021-01-11 01:00:00"},
  };
  auto n = nuevoNodo("N1");
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.que);
    auto g = globs(k.iniSim, k.finSim, k.iniOpt, k.finOpt);
    auto d = demanda(n.get(), a);
    g->estado = CES_SIMULANDO;
    EXPECT_EQ(mensaje([&] { d->PrepararMemoria(nullptr, g.get()); }), k.mensaje);
    // Before a run is prepared nothing is checked.
    auto d2 = demanda(n.get(), a);
    g->estado = CES_SIN_PREPARAR;
    EXPECT_NO_THROW(d2->PrepararMemoria(nullptr, g.get()));
  }
}

// A run ending where the file ends reads its last hour in its last step.
TEST(DemandaDetallada, ElUltimoPasoLeeLaUltimaHora) {
  TCarpetaTemporal c;
  TSalaPrueba sala{TDAofNReal{24.0}};
  sala.globs = globs(F(2021, 1, 1), F(2021, 1, 11), F(2021, 1, 1), F(2021, 1, 11));
  auto& n = sala.agregar(nuevoNodo("N1"));
  auto& d = sala.agregar(demanda(&n, archivoDeDias(c, 10)));
  d.falla_profundidad = {1.0};
  d.falla_costo = {1000.0};
  sala.agregar(nuevaTermica("G1", &n, 1000.0, 10.0));
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(10);
  EXPECT_EQ(d.demandaHoraria.front(), 24.0 * 9);
  EXPECT_EQ(d.demandaHoraria.back(), 24.0 * 9 + 23);
}

TEST(DemandaDetallada, PasosYReserva) {
  TCarpetaTemporal c;
  TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
  sala.globs = globs(F(2021, 1, 1), F(2021, 1, 5), F(2021, 1, 1), F(2021, 1, 5), {4.0, 20.0});
  sala.globs->PostesMonotonos = true;
  sala.globs->flg_ReservaRotante = true;
  auto& n = sala.agregar(nuevoNodo("N1"));
  auto& d = sala.agregar(demanda(&n, archivoDeDias(c, 10)));
  d.fReserva = 0.1;
  d.falla_profundidad = {1.0};
  d.falla_costo = {1000.0};
  auto& g = sala.agregar(nuevaTermica("G1", &n, 1000.0, 10.0));
  fichaDe(g).fReserva = 0.5;
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  for (int32_t k = 1; k <= 2; ++k) {
    SCOPED_TRACE("paso " + std::to_string(k));
    sala.simularPaso(k);
    const NReal base = 24.0 * (k - 1);
    EXPECT_EQ(d.demandaHoraria.front(), base);
    EXPECT_EQ(d.demandaHoraria.back(), base + 23);
    // The peak poste takes hours 20 to 23.
    EXPECT_NEAR(d.PD[0], base + 21.5, 1e-9);
    EXPECT_NEAR(d.PD[1], base + 9.5, 1e-9);
    // The reserve rows get -fReserva × PD as their constant (read from a
    // problem the demand alone loads: a solved one holds the solver's tableau).
    TMIPSimplex solo(sala.spx->nf, sala.spx->nc, sala.spx->NEnteras);
    d.CargarProblema(solo, 0);
    EXPECT_NEAR(solo.getElem(n.ires + 2, solo.nc), -0.1 * d.PD[0], 1e-12);
    EXPECT_NEAR(solo.getElem(n.ires + 3, solo.nc), -0.1 * d.PD[1], 1e-12);
    EXPECT_NEAR(solo.getElem(n.ires, solo.nc), -d.PD[0], 1e-12);
    EXPECT_NEAR(sala.spx->valorVariable(g.ivar1 + 2), 0.1 * d.PD[0], 1e-9);
  }
  EXPECT_EQ(d.DescClase(), "Demanda Detallada");
  EXPECT_EQ(d.InfoAdicional(), c / "datos.bin");
}

// A step of 10 minutes has one hour of profile: the value at the step's
// start.
TEST(DemandaDetallada, PasoDeMinutos) {
  TCarpetaTemporal c;
  TSalaPrueba sala{TDAofNReal{1.0 / 6.0}};
  sala.globs = globs(F(2021, 1, 1), F(2021, 1, 2), F(2021, 1, 1), F(2021, 1, 2), {1.0 / 6.0});
  sala.globs->SalaMinutal = true;
  auto& n = sala.agregar(nuevoNodo("N1"));
  auto& d = sala.agregar(demanda(&n, archivoDeDias(c, 2)));
  sala.agregar(nuevaTermica("G1", &n, 1000.0, 10.0));
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  ASSERT_EQ(d.demandaHoraria.size(), 1u);
  sala.simularPaso(76);  // 12:30
  EXPECT_NEAR(d.PD[0], 12.5, 1e-9);
  sala.simularPaso(142);  // 23:30
  EXPECT_NEAR(d.PD[0], 23.5, 1e-9);
}

TEST(DemandaDetallada, ArchivoQueNoEsta) {
  registrarClasesDeActores();
  TCarpetaTemporal c;
  const std::string falta = c / "falta.bin";
  const std::string texto = "VERSION=170\na= <+TDemandaDetallada>\n" + clavesDeActor(170, "DD") +
                            clavesDeUniNodal(170, "N1") +
                            "  falla_profundidad= [0| ];\n  falla_costo= [0| ];\n  fuente= <?.?>;\n  nombreBorne= ;\n"
                            "  indiceCostoDeFalla= <?.?>;\n  borneIndiceCostoDeFalla= ;\n  SumarEnergiaHr= 0;\n"
                            "  flg_SumarParaPostizado= 1;\n  fReserva= 0;\n  ArchiDatos= " +
                            falta + ";\n<-TDemandaDetallada>;\n";
  std::string advertencia;
  procAdvertencia = [&](const std::string& s) { advertencia += s; };
  TCatalogoReferencias cat;
  EXPECT_THROW(leerCosa<TDemandaDetallada>(texto, cat), std::runtime_error);
  procAdvertencia = nullptr;
  // (A missing absolute name read from memory is looked for under HOME.)
  EXPECT_EQ(advertencia.rfind("No se encuentra el archivo: ", 0), 0u) << advertencia;
  EXPECT_NE(advertencia.find("falta.bin. Creando el actor TDemandaDetallada, DD"), std::string::npos) << advertencia;
  // Once the file is there the demand reads and writes back the same.
  escribirDatosHorarios(falta, kD, kD, horas(24));
  TCatalogoReferencias cat2;
  auto leida = leerCosa<TDemandaDetallada>(texto, cat2);
  ASSERT_NE(leida, nullptr);
  EXPECT_EQ(leida->ArchiDatos->getArchivo(), falta);
  EXPECT_NE(escribirCosa(*leida).find("  ArchiDatos= " + falta + ";\n"), std::string::npos);
}

}  // namespace
}  // namespace zelbar::prueba
