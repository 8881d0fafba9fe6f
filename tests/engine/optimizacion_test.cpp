// The optimisation run against a storage toy solved by hand: the rows of the
// function with and without discount and payments, draws averaged per star,
// the risk-averse mix, the start frame coupled from an earlier function, the
// stabilisation of the start frame, events, stops and refused settings; the
// optres and actor files read back.
#include "engine/optimizacion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/optres.h"
#include "engine/salasdejuego.h"
#include "model/archiref.h"
#include "model/archivosdecorrida.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "statespace/estados.h"
#include "tests/engine/optprueba.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using namespace zelbar::prueba;
using pruebas::CarpetaTemporal;
using pruebas::leerArchivo;
using Filas = std::vector<std::vector<std::string>>;
namespace fs = std::filesystem;

namespace {

Filas celdas(const std::string& texto) {
  Filas filas;
  std::istringstream in(texto);
  std::string linea;
  while (std::getline(in, linea)) {
    std::vector<std::string> c;
    std::string::size_type p = 0, q;
    while ((q = linea.find('\t', p)) != std::string::npos) {
      c.push_back(linea.substr(p, q - p));
      p = q + 1;
    }
    c.push_back(linea.substr(p));
    filas.push_back(std::move(c));
  }
  return filas;
}

// The optres file as its parts: the two head lines, the grid description
// and the rows after the "paso\estado" line.
struct TOptres {
  Filas cabeza, descripcion, filas;
  std::vector<std::string> encabezado;
};

TOptres leerOptres(const std::string& archivo) {
  const Filas todo = celdas(leerArchivo(archivo));
  TOptres r;
  size_t i = 0;
  for (; i < todo.size() && i < 2; ++i) r.cabeza.push_back(todo[i]);
  for (; i < todo.size() && todo[i][0] != "paso\\estado"; ++i) r.descripcion.push_back(todo[i]);
  if (i < todo.size()) r.encabezado = todo[i++];
  for (; i < todo.size(); ++i) r.filas.push_back(todo[i]);
  return r;
}

NReal fila(TJuguete& j, int32_t k, int32_t estrella) { return j.g().adminEstados->constelacion->getCF(k, estrella); }

std::string fecha(int32_t dia) { return TFecha(TFecha::CreateDesdeAnioMesDia(2021, 1, 1).dt + dia).AsStrYMD(); }

}  // namespace

// Row k at star j is c E sum_{i=j}^{N-k} q^i (plus, with the payments in the
// function, the thermal plant's capacity payment of every remaining step).
TEST(Optimizacion, JugueteResueltoAMano) {
  struct Caso {
    const char* nombre;
    NReal tasa;
    NReal pago;
    bool pagosEnCF;
  };
  for (const Caso& caso : {Caso{"sin descuento", 0.0, 0.0, false}, Caso{"con descuento", 1e6, 0.0, false},
                           Caso{"pagos fuera de la CF", 1e6, 5.0, false}, Caso{"pagos en la CF", 1e6, 5.0, true}}) {
    SCOPED_TRACE(caso.nombre);
    CarpetaTemporal dir;
    TJuguete j = juguete(dir / "res", 3, caso.tasa);
    j.termica->pagoDisponibilidad = caso.pago;
    j.sala->flg_IncluirPagosPotenciaYEnergiaEn_CF = caso.pagosEnCF;
    Optimizar(*j.sala, false);

    TGlobs& g = j.g();
    EXPECT_EQ(g.estado, CES_OPTIMIZACION_TERMINADA);
    const NReal q = g.fActPaso;
    if (caso.tasa == 0.0)
      EXPECT_EQ(q, 1.0);
    else
      EXPECT_LT(q, 0.97);
    for (int32_t k = 1; k <= 4; ++k)
      for (int32_t e = 0; e < 3; ++e) {
        NReal esperado = k == 4 ? 0.0 : costoJuguete(e, 3 - k, q);
        if (caso.pagosEnCF && k < 4)
          for (int32_t i = 0; i <= 3 - k; ++i) esperado += caso.pago * std::pow(q, i);
        EXPECT_NEAR(fila(j, k, e), esperado, 1e-9 * (1.0 + esperado)) << "fila " << k << " estrella " << e;
      }

    // Saved, loaded and simulated from the full storage, the chronicle's
    // total is row 1 at 2E, plus the payments the function left out.
    const NReal fila1Lleno = fila(j, 1, 2);
    j.g().adminEstados->GuardarEnArchivo(j.sala->nombreArchivoCF("__principal__"));
    ASSERT_NO_THROW(j.sala->cargarCF(true));
    g.fechaIniSim = g.fechaIniOpt;
    g.fechaFinSim = g.fechaFinOpt;
    g.fechaGuardaSim = g.fechaIniSim;
    g.NCronicasSim = 1;
    const NReal total = j.sala->Simular(0, false, 0, 0) * 1e6;
    const NReal pagos = caso.pagosEnCF ? 0.0 : caso.pago * (1.0 + q + q * q);
    EXPECT_NEAR(total, fila1Lleno + pagos, 1e-6);

    // The file holds the same rows, step 3 first, in six significant digits.
    const TOptres o = leerOptres(dir / "res/optres_VE_Base.xlt");
    ASSERT_EQ(o.cabeza.size(), 2u);
    EXPECT_EQ(o.cabeza[0], (std::vector<std::string>{"Versión del simulador:", "_176"}));
    EXPECT_EQ(o.cabeza[1], (std::vector<std::string>{"fActPaso: ", FloatToStrF(q, TFloatFormat::ffGeneral, 12, 10)}));
    EXPECT_EQ(o.encabezado, (std::vector<std::string>{"paso\\estado", "Fecha", "1", "2", "3"}));
    ASSERT_EQ(o.filas.size(), 4u);
    for (size_t r = 0; r < 4; ++r) {
      const auto k = static_cast<int32_t>(4 - r);
      ASSERT_EQ(o.filas[r].size(), 5u);
      EXPECT_EQ(o.filas[r][0], std::to_string(k));
      EXPECT_EQ(o.filas[r][1], fecha(k - 1));
      for (int32_t e = 0; e < 3; ++e)
        EXPECT_EQ(o.filas[r][static_cast<size_t>(e + 2)], FloatToStrF(fila(j, k, e), TFloatFormat::ffGeneral, 6, 2));
    }
  }
}

// Three draws of known inflow over two steps: each star the mean of three
// hand values; the events of a run with draws.
TEST(Optimizacion, SorteosPromedianTresValoresAMano) {
  CarpetaTemporal dir;
  TJuguete j = juguete(dir / "res", 2, 0.0, true);
  TGlobs& g = j.g();
  g.SortearOpt = true;
  g.NCronicasOpt = 3;
  j.aportes->tabla = {0.0, kE / 4, kE / 2};
  std::map<std::string, int> eventos;
  auto contar = [&eventos](const char* n) { return [&eventos, n](const TGlobs&) { ++eventos[n]; }; };
  g.procOptInicio = contar("Inicio");
  g.procOptInicioCalculosEtapa = contar("InicioCalculosEtapa");
  g.procOptInicioCronicaSorteos = contar("InicioCronicaSorteos");
  g.procOptPrepararPaso_ps = contar("PrepararPaso_ps");
  g.procOptFinCalculosEtapa = contar("FinCalculosEtapa");
  g.procOptFinCronicaSorteos = contar("FinCronicaSorteos");
  g.procOptFin = contar("Fin");
  Optimizar(*j.sala, false);

  // Step 2 (start frame 0): only the empty storage buys c (E - a).
  // Step 1: empty, it spends the inflow and ends empty; half full, it ends
  // at a, where row 2 is 0.75 c E (1 - a / E).
  const NReal cE = kC * kE;
  const NReal fila2[3] = {(cE + 0.75 * cE + 0.5 * cE) / 3, 0.0, 0.0};
  const NReal fila1[3] = {fila2[0] + (cE + 0.75 * cE + 0.5 * cE) / 3, (0.75 * cE + 0.5625 * cE + 0.375 * cE) / 3, 0.0};
  for (int32_t e = 0; e < 3; ++e) {
    EXPECT_NEAR(fila(j, 2, e), fila2[e], 1e-9) << e;
    EXPECT_NEAR(fila(j, 1, e), fila1[e], 1e-9) << e;
  }
  EXPECT_EQ(eventos, (std::map<std::string, int>{{"Inicio", 1},
                                                 {"InicioCalculosEtapa", 2},
                                                 {"InicioCronicaSorteos", 6},
                                                 {"PrepararPaso_ps", 18},
                                                 {"FinCalculosEtapa", 2},
                                                 {"Fin", 1}}));
  EXPECT_TRUE(fs::exists(dir / "res/optres_31x3_Base.xlt"));
}

// The draws depend on the step alone: the stars of a step split over two
// calls give the row of one call, bit for bit, with random inflows.
TEST(Optimizacion, DosRangosDeEstrellasDanLaMismaFila) {
  CarpetaTemporal dir;
  TJuguete j = juguete(dir / "res", 2, 0.0, true);
  TGlobs& g = j.g();
  g.SortearOpt = true;
  g.NCronicasOpt = 5;
  j.aportes->escala = kE;
  IniciarOptimizacion(*j.sala);
  ASSERT_EQ(InicializarOptimizacion(*j.sala, nullptr, nullptr), 1);
  TConstelacion& c = *g.adminEstados->constelacion;
  c.setCF(3, 0, 300.0);  // a start frame that makes the inflow matter
  c.setCF(3, 1, 100.0);

  OptimizarPaso(*j.sala, 0, 2, false, false);
  const TDAofNReal entera = (*c.costoFuturo)[2];
  c.LimpiarFrame(2);
  OptimizarPaso(*j.sala, 2, 2, false, false);
  OptimizarPaso(*j.sala, 0, 1, false, false);
  EXPECT_EQ((*c.costoFuturo)[2], entera);
  // The draws did change the value: an inflow-free star would give 300.
  EXPECT_NE(entera[0], 300.0 + kC * kE);

  // A worker room on the master's table writes its stars into it; with the
  // master's own stars the row is the same again.
  TJuguete w = juguete(dir / "res", 2, 0.0, true);
  w.g().SortearOpt = true;
  w.g().NCronicasOpt = 5;
  w.aportes->escala = kE;
  IniciarOptimizacion(*w.sala);
  ASSERT_EQ(InicializarOptimizacion(*w.sala, j.sala.get(), c.costoFuturo), 1);
  EXPECT_EQ(w.g().auxRActual, g.auxRActual) << "the per-star buffers are the master's";
  EXPECT_EQ((*c.costoFuturo)[3][0], 300.0) << "a worker leaves the master's start frame alone";
  c.LimpiarFrame(2);
  OptimizarPaso(*w.sala, 1, 2, false, false);
  OptimizarPaso(*j.sala, 0, 0, false, false);
  EXPECT_EQ((*c.costoFuturo)[2], entera);
}

namespace {
// The risk mix CAR 0.5 over N draws and D histogram points, of the tail
// (cvar) or of its last value, the tail being the share p of the samples.
void conRiesgo(TGlobs& g, int32_t N, int32_t D, bool cvar, NReal p) {
  g.SortearOpt = true;
  g.NCronicasOpt = N;
  g.usar_CAR = true;
  g.NDiscHistoCF = D;
  g.CAR = 0.5;
  g.CAR_CVaR = cvar;
  g.probLimiteRiesgo = p;
}
}  // namespace

// The risk mix with N = 2 draws (inflow 0 and E / 2) and D = 2 histogram
// points over two steps, by hand: CAR 0.5 of the tail and of the mean.
TEST(Optimizacion, RiesgoConDosSorteosYDosPuntos) {
  struct Caso {
    const char* nombre;
    bool cvar;
    NReal p;
    NReal fila1[3];
  };
  // Row 2 at the empty star: samples {240, 240, 120, 120}, tail and VaR
  // 240, mean 180 -> 210; its histogram {240, 120}. Row 1 empty: samples
  // {480, 360, 360, 240}; half full: {240, 120, 120, 60} (the inflow E / 2
  // ends halfway to the full star, whose histogram is 0).
  for (const Caso& caso : {Caso{"CVaR de 1 muestra", true, 0.25, {420.0, 187.5, 0.0}},
                           Caso{"VaR de 2 muestras", false, 0.5, {360.0, 127.5, 0.0}}}) {
    SCOPED_TRACE(caso.nombre);
    CarpetaTemporal dir;
    TJuguete j = juguete(dir / "res", 2, 0.0, true);
    TGlobs& g = j.g();
    conRiesgo(g, 2, 2, caso.cvar, caso.p);
    j.aportes->tabla = {0.0, kE / 2};
    Optimizar(*j.sala, false);
    EXPECT_EQ(g.estado, CES_OPTIMIZACION_TERMINADA);
    const NReal fila2[3] = {210.0, 0.0, 0.0};
    for (int32_t e = 0; e < 3; ++e) {
      EXPECT_NEAR(fila(j, 2, e), fila2[e], 1e-9) << e;
      EXPECT_NEAR(fila(j, 1, e), caso.fila1[e], 1e-9) << e;
    }
    EXPECT_FALSE(g.riesgoMuestras) << "the risk buffers are freed at the end";
  }
}

// One star's risk by hand, N = 2 draws and D = 3 histogram points: the six
// samples 60 .. 10 give the tail {60, 50, 40} (CVaR 50, VaR 40) and the mean
// 35; the histogram takes the samples at the quantile places 0, 2.5 and 5,
// each rounded below its half (0, 2, 5: 60, 40, 10), shifted by their mean's
// excess 110 / 3 - 35.
TEST(Optimizacion, RiesgoDeUnaEstrellaAMano) {
  for (const bool cvar : {true, false}) {
    SCOPED_TRACE(cvar);
    CarpetaTemporal dir;
    TJuguete j = juguete(dir / "res", 2, 0.0);
    TGlobs& g = j.g();
    conRiesgo(g, 2, 3, cvar, 0.5);
    ASSERT_EQ(IniciarOptimizacionCompleta(*j.sala, nullptr, nullptr), 1);
    (*g.riesgoMuestras)[0] = {10.0, 60.0, 30.0, 50.0, 20.0, 40.0};
    AgregarRiesgoEstrellas(*j.sala, 0, 0);
    const NReal exceso = 110.0 / 3.0 - 35.0;
    const TDAofNReal& hist = (*g.riesgoActual)[0];
    ASSERT_EQ(hist.size(), 3u);
    EXPECT_NEAR(hist[0], 60.0 - exceso, 1e-12);
    EXPECT_NEAR(hist[1], 40.0 - exceso, 1e-12);
    EXPECT_NEAR(hist[2], 10.0 - exceso, 1e-12);
    EXPECT_NEAR(fila(j, g.kPasoCF, 0), 0.5 * (cvar ? 50.0 : 40.0) + 0.5 * 35.0, 1e-12);
    LiberarBuffersRiesgo(*j.sala, false);
  }
}

// A function saved from a six-day run couples the start frame of a
// three-day run (row 4 of the earlier one); filling with the last frame
// copies it into every row and the optres file holds only that row.
TEST(Optimizacion, FrameInicialEnganchadoYLlenadoConElUltimo) {
  CarpetaTemporal dir;
  {
    TJuguete largo = juguete(dir / "largo", 6, 0.0);
    Optimizar(*largo.sala, false);
    largo.g().adminEstados->GuardarEnArchivo(dir / "cf_largo.bin");
  }
  TJuguete j = juguete(dir / "res", 3, 0.0);
  j.sala->usarArchivoParaInicializarFrameInicial = 1;
  j.sala->archivoCF_ParaEnganches->setArchivo(dir / "cf_largo.bin");
  Optimizar(*j.sala, true);

  const NReal frame[3] = {costoJuguete(0, 2, 1.0), costoJuguete(1, 2, 1.0), costoJuguete(2, 2, 1.0)};
  for (int32_t k = 1; k <= 4; ++k)
    for (int32_t e = 0; e < 3; ++e) EXPECT_NEAR(fila(j, k, e), frame[e], 1e-9) << k << " " << e;
  const TOptres o = leerOptres(dir / "res/optres_VE_Base.xlt");
  ASSERT_EQ(o.filas.size(), 1u);
  EXPECT_EQ(o.filas[0], (std::vector<std::string>{"4", fecha(3), "720", "480", "240"}));
}

// Stabilisation repeats the last step until the frame stops changing: from
// the steady frame {2cE, cE, 0} (coupled as {3cE, 2cE, cE}) it converges on
// pass 0; from a zero frame the changes are 1, 0.5 and 0.
TEST(Optimizacion, EstabilizacionDelFrameInicial) {
  struct Caso {
    const char* nombre;
    bool enganchar;
    std::vector<std::string> lineas;
  };
  CarpetaTemporal dir;
  {
    TJuguete largo = juguete(dir / "largo", 6, 0.0);
    Optimizar(*largo.sala, false);
    largo.g().adminEstados->GuardarEnArchivo(dir / "cf_largo.bin");
  }
  for (const Caso& caso : {Caso{"estable", true, {"0 :       0.0000"}},
                           Caso{"desde cero", false, {"0 :       1.0000", "1 :       0.5000", "2 :       0.0000"}}}) {
    SCOPED_TRACE(caso.nombre);
    TJuguete j = juguete(dir / (std::string("res_") + (caso.enganchar ? "e" : "c")), 3, 0.0);
    j.sala->estabilizarInicio = true;
    if (caso.enganchar) {
      j.sala->usarArchivoParaInicializarFrameInicial = 1;
      j.sala->archivoCF_ParaEnganches->setArchivo(dir / "cf_largo.bin");
    }
    std::vector<std::string> consola;
    j.g().setSumidero({.consola = [&](const std::string& l) { consola.push_back(l); }});
    Optimizar(*j.sala, false);
    ASSERT_FALSE(consola.empty());
    EXPECT_EQ(consola[0], "Estabilizando frame inicial.");
    EXPECT_EQ(std::vector<std::string>(consola.begin() + 1, consola.end()), caso.lineas);
    const NReal cE = kC * kE;
    const NReal frame[3] = {2 * cE, cE, 0.0};
    for (int32_t e = 0; e < 3; ++e) {
      EXPECT_NEAR(fila(j, 4, e), frame[e], 1e-9) << e;
      EXPECT_NEAR(fila(j, 1, e), frame[e] + 3 * cE, 1e-9) << e;
    }
  }
}

TEST(Optimizacion, DesvioRelativoMaximo) {
  struct Caso {
    const char* nombre;
    TDAofNReal viejo, nuevo;
    NReal cambio;
    TDAofNReal nuevoCorrido;
  };
  for (const Caso& c : {Caso{"general", {0, 1, 4}, {2, 3, 6}, 0.0, {0, 1, 4}},
                        Caso{"general con cambio", {0, 0, 4}, {5, 7, 9}, 0.5, {0, 2, 4}},
                        Caso{"ambos planos", {0, 0, 0}, {3, 3, 3}, 0.0, {0, 0, 0}},
                        Caso{"nuevo plano, viejo no", {0, 1, 2}, {3, 3, 3}, 1.0, {0, 0, 0}}}) {
    SCOPED_TRACE(c.nombre);
    TDAofNReal nuevo = c.nuevo;
    const NReal cambio = DesvioRelativoMaximo(c.viejo, nuevo);
    EXPECT_FALSE(std::isnan(cambio));
    EXPECT_DOUBLE_EQ(cambio, c.cambio);
    EXPECT_EQ(nuevo, c.nuevoCorrido);
  }
}

// A stop asked after the third step: that step completes and is written, and
// the run ends aborted. The multi-thread writer gives the same file but for
// its second line.
TEST(Optimizacion, DetenidaTrasTresPasosYArchivoMultiHilo) {
  CarpetaTemporal dir;
  TJuguete j = juguete(dir / "res", 5, 0.0);
  TGlobs& g = j.g();
  int pasos = 0;
  g.procOptFinCalculosEtapa = [&](const TGlobs& gg) {
    if (++pasos == 3) const_cast<TGlobs&>(gg).abortar = true;
  };
  Optimizar(*j.sala, false);
  EXPECT_EQ(g.estado, CES_OPTIMIZACION_ABORTADA);
  const TOptres o = leerOptres(dir / "res/optres_VE_Base.xlt");
  ASSERT_EQ(o.filas.size(), 4u);
  EXPECT_EQ(o.filas[0][0], "6");
  EXPECT_EQ(o.filas[1][0], "5");
  EXPECT_EQ(o.filas[3][0], "3");
  EXPECT_EQ(o.filas[3][2], "720");  // c E (1 + 1 + 1): three steps to the horizon
  EXPECT_EQ(o.descripcion.front(), (std::vector<std::string>{"NContinuas:", "1"}));

  // Finished, the single-thread file against the multi-thread writer.
  g.abortar = false;
  Optimizar(*j.sala, false);
  std::string uno = leerArchivo(dir / "res/optres_VE_Base.xlt");
  std::vector<std::string> alertas;
  g.setProcAlerta([&](const std::string& a) { alertas.push_back(a); });
  g.activarAlertas();
  fs::create_directories(dir / "mh");
  EscribirOptresMH(*j.sala, dir / "mh");
  std::string varios = leerArchivo(dir / "mh/optres_VE_Base.xlt");
  EXPECT_EQ(alertas, (std::vector<std::string>{"Escribiendo resultados en: " + (dir / "mh/optres_VE_Base.xlt")}));
  const std::string l2uno = "fActPaso: \t1\n", l2varios = "fActPaso:\t1\n";
  ASSERT_NE(uno.find(l2uno), std::string::npos);
  ASSERT_NE(varios.find(l2varios), std::string::npos);
  uno.replace(uno.find(l2uno), l2uno.size(), l2varios);
  EXPECT_EQ(uno, varios);
}

// Actor files: written with EscribirOptActores (the state per star, then the
// storage's price per star at every step); deleted by a later run without it.
TEST(Optimizacion, ArchivosDeActores) {
  CarpetaTemporal dir;
  TJuguete j = juguete(dir / "res", 2, 0.0);
  j.sala->EscribirOptActores = true;
  Optimizar(*j.sala, false);
  const std::string archivo = dir / "res/optLago_VE_Base.xlt";
  const Filas f = celdas(leerArchivo(archivo));
  ASSERT_GE(f.size(), 4u);
  EXPECT_EQ(f[1], (std::vector<std::string>{"fActPaso:", "1"}));
  // The description without the start frame counts nPuntosT - 2 rows.
  bool nPuntosT = false;
  for (const auto& l : f) nPuntosT |= l == std::vector<std::string>{"nPuntosT:", "2"};
  EXPECT_TRUE(nPuntosT);
  const size_t n = f.size();
  EXPECT_EQ(f[n - 3], (std::vector<std::string>{"paso\\estado", "Fecha", "0", "24", "48"}));
  // Step 2 prices against the zero frame; step 1 against row 2 = {cE, 0, 0}.
  EXPECT_EQ(f[n - 2], (std::vector<std::string>{"2", fecha(1), "0", "0", "0"}));
  EXPECT_EQ(f[n - 1], (std::vector<std::string>{"1", fecha(0), "10", "5", "0"}));

  j.sala->EscribirOptActores = false;
  Optimizar(*j.sala, false);
  EXPECT_FALSE(fs::exists(archivo));
  EXPECT_TRUE(fs::exists(dir / "res/optres_VE_Base.xlt"));
}

TEST(Optimizacion, SalaSinEstadoTerminaSinArchivos) {
  CarpetaTemporal dir;
  TJuguete j = juguete(dir / "res", 2, 0.0);
  auto almacen = j.sala->gens->Delete(1);  // the storage
  Optimizar(*j.sala, false);
  EXPECT_EQ(j.g().estado, CES_OPTIMIZACION_TERMINADA);
  EXPECT_FALSE(j.g().adminEstados);
  EXPECT_FALSE(fs::exists(dir / "res/optres_VE_Base.xlt"));
}

// Settings and names that would leave wrong rows or put files elsewhere are
// refused before anything is written, naming the culprit; a file that cannot
// be written ends the run aborted.
TEST(Optimizacion, RechazosClaros) {
  struct Caso {
    const char* nombre;
    std::function<void(TJuguete&, const CarpetaTemporal&)> preparar;
    const char* mensaje;
    bool abortada;  // the run had started
  };
  const Caso casos[] = {
      {"sin sorteos", [](TJuguete& j, auto&) { j.g().SortearOpt = true, j.g().NCronicasOpt = 0; },
       "SortearOpt con NCronicasOpt = 0", false},
      {"histograma de 1",
       [](TJuguete& j, auto&) {
         TGlobs& g = j.g();
         g.SortearOpt = true, g.NCronicasOpt = 3, g.usar_CAR = true, g.NDiscHistoCF = 1, g.probLimiteRiesgo = 0.5;
       },
       "usar_CAR con NDiscHistoCF = 1", false},
      {"cola vacía",
       [](TJuguete& j, auto&) {
         TGlobs& g = j.g();
         g.SortearOpt = true, g.NCronicasOpt = 2, g.usar_CAR = true, g.NDiscHistoCF = 2, g.probLimiteRiesgo = 0.2;
       },
       "NCronicasOpt * NDiscHistoCF * probLimiteRiesgo = 2 * 2 * 0.2 = 0.8 < 1", false},
      {"probabilidad de riesgo mayor que 1",
       [](TJuguete& j, auto&) {
         TGlobs& g = j.g();
         g.SortearOpt = true, g.NCronicasOpt = 2, g.usar_CAR = true, g.NDiscHistoCF = 2, g.probLimiteRiesgo = 1.5;
       },
       "usar_CAR con probLimiteRiesgo = 1.5", false},
      {"frame de KOR sin sus archivos",
       [](TJuguete& j, const CarpetaTemporal& d) {
         j.sala->usarArchivoParaInicializarFrameInicial = 2;
         j.sala->dirSala = d / "sala/";
       },
       "/sala/mus.txt", true},
      {"escenario con /", [](TJuguete& j, auto&) { j.sala->escenario->nombre = "../x"; }, "\"../x\"", true},
      {"actor con /",
       [](TJuguete& j, auto&) {
         j.sala->EscribirOptActores = true;
         j.almacen->nombre = "a/b";
       },
       "\"a/b\"", true},
      {"carpeta de resultados imposible",
       [](TJuguete& j, const CarpetaTemporal& d) {
         pruebas::escribirArchivo(d / "archivo", "x");
         j.sala->dirResultadosCorrida = d / "archivo/res/";
       },
       "no pude crear la carpeta de resultados", false},
      {"optres ocupado por una carpeta",
       [](TJuguete&, const CarpetaTemporal& d) { fs::create_directories(d / "res/optres_VE_Base.xlt/x"); },
       "optres_VE_Base.xlt", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    CarpetaTemporal dir;
    TJuguete j = juguete(dir / "res", 2, 0.0);
    c.preparar(j, dir);
    try {
      Optimizar(*j.sala, false);
      ADD_FAILURE() << "no se rechazó";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mensaje), std::string::npos) << e.what();
    }
    EXPECT_EQ(j.g().estado == CES_OPTIMIZACION_ABORTADA, c.abortada);
    if (fs::is_directory(dir / "res"))
      for (const auto& f : fs::directory_iterator(dir / "res")) {
        EXPECT_TRUE(f.is_directory()) << "se escribió " << f.path();
      }
  }
}

// A run that fails leaves the previous complete files as they were and its
// own rows in temporaries (named in warnings), which the next run of the
// folder removes; a folder another run holds is refused before the run
// starts, naming that run's scenario file.
TEST(Optimizacion, UnaFallaNoTocaLosArchivosAnteriores) {
  CarpetaTemporal dir;
  TJuguete j = juguete(dir / "res", 4, 0.0);
  TGlobs& g = j.g();
  j.sala->EscribirOptActores = true;
  const std::string optres = dir / "res/optres_VE_Base.xlt", actor = dir / "res/optLago_VE_Base.xlt";
  Optimizar(*j.sala, false);
  const std::string antes = leerArchivo(optres), antesActor = leerArchivo(actor);
  ASSERT_FALSE(antes.empty());

  std::vector<std::string> advertencias;
  TSumideroAdvertencias sumidero;
  sumidero.advertencia = [&](const std::string& a) { advertencias.push_back(a); };
  g.setSumidero(sumidero);
  int pasos = 0;
  g.procOptFinCalculosEtapa = [&](const TGlobs&) {
    if (++pasos == 2) throw std::runtime_error("falla en el segundo paso");
  };
  EXPECT_THROW(Optimizar(*j.sala, false), std::runtime_error);
  EXPECT_EQ(g.estado, CES_OPTIMIZACION_ABORTADA);
  EXPECT_EQ(leerArchivo(optres), antes);
  EXPECT_EQ(leerArchivo(actor), antesActor);
  std::vector<std::string> temporales;
  for (const auto& e : fs::directory_iterator(dir / "res"))
    if (e.path().filename().string().find(".xlt.tmp") != std::string::npos) temporales.push_back(e.path().string());
  ASSERT_EQ(temporales.size(), 2u);
  ASSERT_EQ(advertencias.size(), 2u);
  for (const std::string& t : temporales) {
    bool nombrado = false;
    for (const std::string& a : advertencias) nombrado |= a.ends_with("quedaron en " + t);
    EXPECT_TRUE(nombrado) << t;
  }
  // Two steps were done: the heads, the start frame and two rows.
  const std::string temporalOptres = temporales[0].find("optres_") != std::string::npos ? temporales[0] : temporales[1];
  EXPECT_EQ(leerOptres(temporalOptres).filas.size(), 3u);

  {
    TCerrojoCarpeta otra(dir / "res", "/datos/C/sala_a.ese");
    g.procOptFinCalculosEtapa = nullptr;
    const TEstadoSala previo = g.estado;
    try {
      Optimizar(*j.sala, false);
      ADD_FAILURE() << "la carpeta en uso no se rechazó";
    } catch (const ECarpetaEnUso& e) {
      EXPECT_EQ(e.salaOtra(), "/datos/C/sala_a.ese");
    }
    EXPECT_EQ(g.estado, previo);
    EXPECT_EQ(leerArchivo(optres), antes);
  }

  Optimizar(*j.sala, false);
  EXPECT_EQ(g.estado, CES_OPTIMIZACION_TERMINADA);
  std::vector<std::string> quedan;
  for (const auto& e : fs::directory_iterator(dir / "res")) quedan.push_back(e.path().filename().string());
  std::sort(quedan.begin(), quedan.end());
  EXPECT_EQ(quedan, (std::vector<std::string>{"optLago_VE_Base.xlt", "optres_VE_Base.xlt"}));
  EXPECT_EQ(leerArchivo(optres), antes);
}

// A room made in code has no file for the workers to load.
TEST(Optimizacion, VariosHilosConUnaSalaHechaEnCodigoSeRechazan) {
  CarpetaTemporal dir;
  TJuguete j = juguete(dir / "res", 2, 0.0);
  EXPECT_THROW(OptimizarSala(*j.sala, 2, -1, false), EEstadoIncorrecto);
  OptimizarSala(*j.sala, 0, -1, false);
  EXPECT_EQ(j.g().estado, CES_OPTIMIZACION_TERMINADA);
}
