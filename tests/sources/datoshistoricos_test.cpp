/*
 * Writes or reads small series files and checks how the historical-data classes interpret them.
 * TSeriesDeDatos covers the file itself: format versions, marked series, realisations and series
 * added on request. TDatosHistoricos is then asked to map a date, and a shift in years, to sample
 * indices and weights, which valorInterpolado turns into a value. Generated files hold 10 times
 * the point's index as their sample, so an interpolated value shows directly which points were
 * read. Expected years use 365.2425 in single precision, because several checks compare exactly.
 */
#include "sources/datoshistoricos.h"

#include <gtest/gtest.h>

#include <string>

#include "model/fechas.h"
#include "numerics/formatos.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/sources/salaprueba.h"

namespace zelbar {
namespace {

using prueba::datos;
using prueba::F;

// Element 0 of pv is skipped because a TVectR counts its samples from 1; the result is an ordinary
// zero-based vector that can be compared with a literal list.
std::vector<NReal> valores(const TVectR& v) { return std::vector<NReal>(v.pv.begin() + 1, v.pv.end()); }

TEST(SeriesDeDatos, FormatosDeArchivo) {
  {
    SCOPED_TRACE("sin línea de versión");
    TSeriesDeDatos s(datos("serie_v0.txt"));
    EXPECT_EQ(s.versionFormato, 0);
    EXPECT_EQ(s.NSeries, 2);
    EXPECT_EQ(s.NPuntos, 3);
    EXPECT_EQ(s.NCronicas, 1);
    EXPECT_EQ(s.nombres, (TDAofString{"caudal", "viento"}));
    EXPECT_EQ(s.marcada, (TDAOfBoolean{0, 0}));
    EXPECT_EQ(valores(s.getSerie(0)), (std::vector<NReal>{10, 11, 12}));  // the time column is skipped
    EXPECT_EQ(valores(s.getSerie(1)), (std::vector<NReal>{20, 21, 22}));  // commas, semicolons, extra words
    EXPECT_EQ(s.fechaOrigen, F(2001, 1, 1).dt);                           // a yearly cycle
    EXPECT_EQ(s.faseInicial, 0.0);
  }
  {
    SCOPED_TRACE("versión 1, con marcas y marca de orden de bytes");
    TSeriesDeDatos s(datos("serie_v1.txt"));
    EXPECT_EQ(s.versionFormato, 1);
    EXPECT_EQ(s.nombres, (TDAofString{"a", "b", "c"}));
    EXPECT_EQ(s.nombresMarcadas, (TDAofString{"a", "c"}));
    EXPECT_EQ(s.nombresNoMarcadas, (TDAofString{"b"}));
    ASSERT_EQ(s.seriesMarcadas.size(), 2u);
    EXPECT_EQ(valores(*s.seriesMarcadas[1]), (std::vector<NReal>{3, 6, 9, 12}));
    EXPECT_EQ(s.fechaPrimeraMuestra, F(2001, 3, 1, 6, 30).dt);
    EXPECT_EQ(s.fechaInicioDia, F(2001, 3, 1).dt);
    EXPECT_EQ(s.fechaOrigen, F(2001, 3, 1).dt);  // a daily cycle starts at midnight
    // The first sample is at 06:30 while the origin is midnight, so the phase is 6.5 hours
    // expressed in days, about 0.2708.
    EXPECT_NEAR(s.faseInicial, 6.5 / 24, 1e-9);
  }
  {
    SCOPED_TRACE("versión 3, dos realizaciones");
    TSeriesDeDatos s(datos("serie_v3.txt"));
    EXPECT_EQ(s.NCronicas, 2);
    EXPECT_EQ(s.nombres, (TDAofString{"ola", "viento"}));  // from the first header only
    EXPECT_EQ(valores(s.getSerie(1)), (std::vector<NReal>{2, 4}));
    s.activarCronica(2);
    EXPECT_EQ(valores(s.getSerie(0)), (std::vector<NReal>{5, 7}));
    EXPECT_EQ(valores(*s.seriesMarcadas[0]), (std::vector<NReal>{5, 7}));
    // Growing the series keeps the active realisation.
    EXPECT_EQ(s.getSerie(3).n, 2);
    // getSerie(3) has just added series 2 and 3 to a file of two; series 1 must still show
    // realisation 2, that is 6 and 8, not 2 and 4.
    EXPECT_EQ(s.kCronicaActiva, 2);
    EXPECT_EQ(valores(s.getSerie(1)), (std::vector<NReal>{6, 8}));
    EXPECT_THROW(s.activarCronica(3), std::runtime_error);
  }
}

// The file has three series of four points. Asking for index 5 adds 3, 4 and 5 at once, filled
// with zeros, unmarked and named after their index; asking again returns the same vector rather
// than another one.
TEST(SeriesDeDatos, SeriesAgregadasAlPedirMasAllaDeLaUltima) {
  TSeriesDeDatos s(datos("serie_v1.txt"));
  TVectR& v = s.getSerie(5);
  EXPECT_EQ(s.NSeries, 6);
  EXPECT_EQ(s.nombres, (TDAofString{"a", "b", "c", "sa_3", "sa_4", "sa_5"}));
  EXPECT_EQ(valores(v), (std::vector<NReal>{0, 0, 0, 0}));
  EXPECT_EQ(&v, &s.getSerie(5));
  EXPECT_EQ(s.nombresNoMarcadas, (TDAofString{"b", "sa_3", "sa_4", "sa_5"}));
  EXPECT_THROW(s.getSerie(-1), std::runtime_error);
}

// A file of NPuntos points from `inicio`, every `horas` hours, value = 10 × the point's index.
std::string serie(int anio, int mes, int dia, int hora, NReal horas, int nPuntos, NReal porCiclo) {
  // The header lines are the number of series, the start date, the period in hours, the number of
  // points, the points per cycle and the series name. Each row is a time column followed by one
  // sample.
  std::string t = "1\n" + std::to_string(anio) + " " + std::to_string(mes) + " " + std::to_string(dia) + " " +
                  std::to_string(hora) + " 0 0\n" + FloatToStr(horas) + "\n" + std::to_string(nPuntos) + "\n" +
                  FloatToStr(porCiclo) + "\nx\n";
  for (int k = 0; k < nPuntos; ++k) t += std::to_string(k) + " " + std::to_string(10 * k) + "\n";
  return t;
}

struct CasoPosicion {
  const char* nombre;
  TFecha fecha;
  int32_t desplazamiento;
  TDAofNInt idx;
  TDAofNReal pesos;
};

// dimIndicesYPesos sizes both arrays to suit the file, one entry for whole samples per day and two
// when interpolating. The ASSERT on the size keeps the loop from indexing past the expected
// weights.
void comprobar(TDatosHistoricos& h, const std::vector<CasoPosicion>& casos) {
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    TDAofNInt idx;
    TDAofNReal pesos;
    h.dimIndicesYPesos(idx, pesos);
    h.calcularIndicesYPesos(c.desplazamiento, idx, pesos, c.fecha);
    EXPECT_EQ(idx, c.idx);
    ASSERT_EQ(pesos.size(), c.pesos.size());
    for (size_t i = 0; i < pesos.size(); ++i) EXPECT_NEAR(pesos[i], c.pesos[i], 1e-9);
  }
}

TEST(DatosHistoricos, CalendarioYPosiciones) {
  pruebas::CarpetaTemporal dir;
  {
    SCOPED_TRACE("horarios de un año y un día, desde las 00:00");
    // 8784 hourly points are 366 days, hence the end on 2002-01-02, but only the 8760 of the whole
    // cycle count for wrapping. March 5 is day 63 from zero, so 10:00 is point 63 * 24 + 10 =
    // 1522, also a year later.
    pruebas::escribirArchivo(dir / "h.txt", serie(2001, 1, 1, 0, 1, 8784, 8760));
    TDatosHistoricos h(dir / "h.txt");
    EXPECT_TRUE(h.muestrasEnterasPorDia);
    EXPECT_EQ(h.nAnios, 1);
    EXPECT_EQ(h.fechaFin.dt, F(2002, 1, 2).dt);
    EXPECT_EQ(h.spanAniosEnteros, static_cast<double>(365.2425f));
    EXPECT_EQ(h.nPuntosEnCiclosEnteros, 8760);
    comprobar(h,
              {
                  {"10:20 va a las 10:00", F(2001, 3, 5, 10, 20), 0, {(31 + 28 + 4) * 24 + 10}, {1}},
                  {"un año después, la misma hora del día", F(2002, 3, 5, 10, 20), 0, {(31 + 28 + 4) * 24 + 10}, {1}},
                  {"antes del primer punto", F(2000, 12, 31, 5), 0, {364 * 24 + 5}, {1}},
              });
    TDAofNInt idx{1522};
    EXPECT_EQ(h.valorInterpolado(0, idx, {1.0}), 15220.0);
  }
  {
    SCOPED_TRACE("cada cinco días");
    // January 8 is 7 days from the start, or 7 / 5 = 1.4 periods: points 1 and 2 with weights 0.6
    // and 0.4. Their values 10 and 20 then give 14.
    pruebas::escribirArchivo(dir / "c.txt", serie(2001, 1, 1, 0, 120, 100, 73));
    TDatosHistoricos h(dir / "c.txt");
    EXPECT_FALSE(h.muestrasEnterasPorDia);
    EXPECT_EQ(h.dtDias, 5.0);
    const double anio = static_cast<double>(365.2425f);  // the record's year, in single precision
    comprobar(h, {
                     {"entre dos puntos", F(2001, 1, 8), 0, {1, 2}, {0.6, 0.4}},
                     {"en un punto", F(2001, 1, 11), 0, {2, 3}, {1, 0}},
                     {"un año después", TFecha(F(2001, 1, 11).dt + anio), 0, {2, 3}, {1, 0}},
                     {"un año atrás en el registro", TFecha(F(2001, 1, 11).dt + anio), 1, {2, 3}, {1, 0}},
                     // Wrapped by the record's whole year: 2.5 points before its end.
                     {"antes del primer punto", TFecha(F(2001, 1, 1).dt - (anio - 362.5)), 0, {72, 73}, {0.5, 0.5}},
                 });
    TDAofNInt idx{1, 2};
    EXPECT_NEAR(h.valorInterpolado(0, idx, {0.6, 0.4}), 14.0, 1e-12);
    // The file has points 0 to 99, so index 100 is refused even though the other index is valid.
    EXPECT_THROW(h.valorInterpolado(0, TDAofNInt{100, 0}, {1, 0}), std::runtime_error);
  }
  {
    SCOPED_TRACE("diarios de diez años y veinte días");
    // The wrap is at 10 * 365.2425 = 3652.425 days, not at the last point: day 3660 leaves 7.575
    // and lands on point 8, although the file does hold a point 3660.
    pruebas::escribirArchivo(dir / "d.txt", serie(2000, 1, 1, 0, 24, 3672, 365));
    TDatosHistoricos h(dir / "d.txt");
    EXPECT_EQ(h.spanAniosEnteros, 10 * static_cast<double>(365.2425f));
    EXPECT_EQ(h.nAnios, 10);
    comprobar(h, {
                     {"dentro de los diez años", TFecha(F(2000, 1, 1).dt + 3650), 0, {3650}, {1}},
                     {"pasados los diez años vuelve al principio", TFecha(F(2000, 1, 1).dt + 3660), 0, {8}, {1}},
                 });
  }
}

TEST(DatosHistoricos, AjusteSemanal) {
  pruebas::CarpetaTemporal dir;
  // With 52 points per cycle, 168.5 hours is replaced by an exact share of the year, 365.2425 * 24
  // / 52 = 168.573 hours, while exactly 168 hours stays a seven-day week.
  pruebas::escribirArchivo(dir / "s1.txt", serie(2001, 1, 1, 0, 168.5, 60, 52));
  pruebas::escribirArchivo(dir / "s2.txt", serie(2001, 1, 1, 0, 168, 60, 52));
  EXPECT_DOUBLE_EQ(TDatosHistoricos(dir / "s1.txt").dtDias, 168.57346153846154 * 0.041666666666666664);
  EXPECT_DOUBLE_EQ(TDatosHistoricos(dir / "s2.txt").dtDias, 7.0);
}

}  // namespace
}  // namespace zelbar
