/*
 * Checks dates held as day numbers, doubles whose whole part counts days from 30 December 1899 and
 * whose fraction is the time of day. The tests go from encoding and decoding through Easter and
 * the holiday types to text forms and the TFecha operations built on them. Expected values are
 * mostly made with dia or written as known day numbers. Reading and writing text depends on
 * regional formats shared by the whole program, so tests that switch them must switch them back
 * before they end.
 */
#include "model/fechas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace zelbar;

namespace {

// Before day 0 the time of day counts toward the past.
double dia(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  double fecha = EncodeDate(y, m, d), hora = EncodeTime(h, mi, s, 0);
  // For 29 December 1899 at 06:00 the day is -1 and the hour 0.25, which gives -1.25 and not
  // -0.75. Day 0 itself takes the adding branch.
  return fecha < 0 ? fecha - hora : fecha + hora;
}

// Holds the archive switch for the test's duration.
struct ConFormatoArchivo {
  ConFormatoArchivo() { setSeparadoresGlobales(); }
  // Runs also when a fatal assertion leaves the test early or an exception passes through. It
  // selects the local formats; it does not restore whatever was in force before.
  ~ConFormatoArchivo() { setSeparadoresLocales(); }
};

}  // namespace

TEST(Calendario, NumerosDeDiaConocidos) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(2021, 3, 1), 44256);
  // Days of the week run from Sunday as 1 to Saturday as 7. As day 0 is a Saturday, 44256 leaves 2
  // when divided by 7, a Monday.
  EXPECT_EQ(DayOfWeek(EncodeDate(2021, 3, 1)), 2);  // a Monday
  EXPECT_EQ(DayOfWeek(0), 7);                       // 30 Dec 1899, a Saturday
  EXPECT_THROW(EncodeDate(2021, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2021, 13, 1), EConvertError);
  EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
  // 1900 is divisible by 100 but not by 400, so it has no 29 February, while 2000 has one.
  EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
}

TEST(Calendario, DecodificarEsInversoYLosDiasSonConsecutivos) {
  // Starts one day before the range so that the first date is checked by the same rule as the
  // others.
  double anterior = EncodeDate(1600, 1, 1) - 1;
  int dowAnterior = DayOfWeek(anterior);
  for (int y = 1600; y <= 2400; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= diasDelMes(y, m); ++d) {
        double dt = EncodeDate(y, m, d);
        ASSERT_EQ(dt, anterior + 1) << y << "-" << m << "-" << d;
        int yy, mm, dd;
        // The time is added away from zero, as in dia. Day -2 becomes -2.75 and must still decode
        // as day -2, which rounding or flooring would get wrong.
        DecodeDate(dt < 0 ? dt - 0.75 : dt + 0.75, yy, mm, dd);
        ASSERT_TRUE(yy == y && mm == m && dd == d);
        int dow = DayOfWeek(dt);
        // The remainder wraps Saturday to Sunday: 7 gives 1, and 6 gives 7.
        ASSERT_EQ(dow, dowAnterior % 7 + 1);
        anterior = dt;
        dowAnterior = dow;
      }
  // A time of day within half a millisecond of midnight belongs to the next day.
  int y, m, d, h, mi, s, ms;
  // 1e-10 of a day is under 9 microseconds. Date and time must round together, or the result would
  // be 28 February at 00:00, a whole day off.
  DecodeDate(EncodeDate(2021, 3, 1) - 1e-10, y, m, d);
  DecodeTime(EncodeDate(2021, 3, 1) - 1e-10, h, mi, s, ms);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(h + mi + s + ms, 0);
}

// Includes both ends of the Gregorian range: 22 March in 1818, the earliest possible Easter, and
// 25 April in 1943 and 2038, the latest.
TEST(Pascua, TablaPublicada) {
  struct {
    int y, m, d;
  } pascuas[] = {{1818, 3, 22}, {1943, 4, 25}, {1999, 4, 4},  {2000, 4, 23}, {2005, 3, 27}, {2011, 4, 24},
                 {2019, 4, 21}, {2020, 4, 12}, {2024, 3, 31}, {2025, 4, 20}, {2038, 4, 25}};
  for (auto& p : pascuas) EXPECT_EQ(fechaDePascua(p.y), EncodeDate(p.y, p.m, p.d)) << p.y;
}

// In these rows 0 is a plain weekday, 2 a Sunday or a holiday kept on its date, and 1 a Saturday
// or a Monday that takes a moved holiday, among others. A holiday that moves goes back to Monday
// from a Tuesday or Wednesday and forward from a Thursday or Friday; from a weekend it does not
// move. Some rows pin the years in which a rule changes.
TEST(TipoDeDia, Calendario) {
  struct Caso {
    double dt;
    int tipo;
    const char* que;
  } casos[] = {
      {dia(2005, 4, 18), 1, "Monday before a Tuesday 19 April"},
      {dia(2005, 4, 19), 0, "Tuesday 19 April, moved to Monday"},
      {dia(2019, 10, 12), 1, "Saturday 12 October"},
      {dia(2019, 10, 14), 0, "Monday after a Saturday holiday"},
      {dia(1999, 11, 1), 1, "Monday before Tuesday 2 November"},
      {dia(2003, 11, 3), 0, "2 November not moved after 2001"},
      {dia(1995, 10, 12), 1, "Thursday 12 October before 1997"},
      {dia(2021, 1, 6), 2, "6 January on a Wednesday"},
      {dia(2022, 1, 6), 2, "6 January on a Thursday"},
      {dia(2021, 12, 25), 2, "25 December on a Saturday"},
      {dia(2021, 8, 25), 2, "25 August"},
      {dia(2020, 4, 10), 2, "Good Friday"},
      {dia(2020, 4, 9), 1, "Holy Thursday at 00:00"},
      {dia(2020, 4, 9, 13), 2, "Holy Thursday after noon counts as Good Friday"},
      {dia(2020, 4, 6), 1, "Holy Monday"},
      {dia(2020, 4, 11), 2, "Holy Saturday"},
      {dia(2020, 2, 24), 1, "carnival Monday"},
      {dia(2020, 2, 25), 1, "carnival Tuesday"},
      {dia(2020, 2, 26), 0, "Ash Wednesday"},
      {dia(2021, 3, 7), 2, "a Sunday"},
      {dia(2021, 3, 6), 1, "a Saturday"},
      {dia(2021, 3, 3), 0, "a Wednesday"},
      {dia(2021, 4, 19), 1, "Monday 19 April"},
      {dia(2018, 5, 21), 1, "Monday after a Friday 18 May"},
      {dia(2017, 5, 22), 1, "Monday after a Thursday 18 May"},
      {dia(2017, 5, 15), 0, "Monday three days before a Thursday 18 May"},
      {dia(2017, 5, 18), 0, "Thursday 18 May, moved to Monday"},
      {dia(2016, 5, 16), 1, "Monday before a Wednesday 18 May"},
      {dia(2015, 5, 18), 1, "Monday 18 May"},
      {dia(2014, 5, 19), 0, "Monday after a Sunday 18 May"},
      {dia(2024, 10, 14), 0, "Monday after a Saturday 12 October"},
      {dia(2023, 10, 16), 1, "Monday after a Thursday 12 October"},
      {dia(2023, 10, 12), 0, "Thursday 12 October, moved to Monday"},
      {dia(2023, 5, 1), 2, "1 May on a Monday"},
      {dia(2023, 7, 18), 2, "18 July on a Tuesday"},
      {dia(2000, 6, 19), 1, "Monday 19 June"},
      {dia(2001, 6, 18), 1, "Monday before Tuesday 19 June, until 2001"},
      {dia(2007, 6, 18), 0, "19 June not moved after 2001"},
      {dia(2007, 6, 19), 1, "Tuesday 19 June after 2001"},
  };
  for (const Caso& c : casos) {
    // The free function and the TFecha method must agree on each row.
    EXPECT_EQ(calcularTipoDeDia(c.dt), c.tipo) << c.que;
    EXPECT_EQ(TFecha(c.dt).tipoDeDia(), c.tipo) << c.que;
  }
  // The arguments are the day of the holiday and the day of the Monday, and their difference gives
  // the weekday of the holiday. 18 - 19 = -1 means a Tuesday and 16 - 12 = 4 a Thursday, which
  // move; 14 - 12 = 2 means a Saturday, which does not.
  EXPECT_TRUE(esTrasladoALunes(19, 18));
  EXPECT_TRUE(esTrasladoALunes(12, 16));
  EXPECT_FALSE(esTrasladoALunes(12, 14));
}

TEST(Textos, FormasFijas) {
  // The text goes down to the minute, so 30 seconds past midnight counts as no time and only the
  // date is written.
  EXPECT_EQ(dateTimeToString(dia(2021, 3, 1, 0, 0, 30)), "2021-03-01");
  EXPECT_EQ(dateTimeToString(dia(2021, 3, 1, 7, 5)), "2021-03-01 07:05");
  // Seconds are cut off, not rounded up into the next day, and a three-digit year gets no leading
  // zero.
  EXPECT_EQ(dateTimeToString(dia(987, 11, 9, 23, 59, 59)), "987-11-09 23:59");
  EXPECT_EQ(dateTimeToStringCompacto(dia(2021, 3, 1)), "20210301");
  EXPECT_EQ(dateTimeToStringCompacto(dia(2021, 3, 1, 7, 5)), "202103010705");
  EXPECT_EQ(TFecha(dia(2021, 3, 1, 7, 5)).AsStrYMD(), "2021-03-01 07:05");
  EXPECT_EQ(completarIzquierda("7", 3, '0'), "007");
  // Text already longer than the width is returned whole, never shortened.
  EXPECT_EQ(completarIzquierda("1234", 3, '0'), "1234");
  EXPECT_EQ(completarIzquierda2("", '*'), "**");
}

TEST(Textos, IsoPorPosiciones) {
  // An all-zero date reads as 1 January 1900, which is day 2, and zero year and month with a day
  // of 5 as 5 January 1900. A zero year with month 3 and day 0 is refused below.
  EXPECT_EQ(isoStringToDateTime("0000-00-00 00:00:00"), 2);
  EXPECT_EQ(isoStringToDateTime("2021-03-01"), 44256);
  EXPECT_EQ(isoStringToDateTime("0000-00-05"), EncodeDate(1900, 1, 5));
  EXPECT_DOUBLE_EQ(isoStringToDateTime("2021-03-01 07:05:09"), dia(2021, 3, 1, 7, 5, 9));
  EXPECT_DOUBLE_EQ(isoStringToDateTime("2021-03-01T07"), dia(2021, 3, 1, 7));
  EXPECT_DOUBLE_EQ(isoStringToDateTime("2021-03-01 07:05"), dia(2021, 3, 1, 7, 5));
  for (const char* malo :
       {"0000-03-00", "2021-02-30", "abcd-03-01", "2021-03", "2021-03-01 25:00", "", "2021-03-01 07:xx"}) {
    try {
      isoStringToDateTime(malo);
      // FAIL returns from the whole test, so the remaining texts are not tried once one is wrongly
      // accepted.
      FAIL() << malo;
    } catch (const EConvertError& e) {
      // The message must quote the rejected text, and does so even for an empty one, which appears
      // as a pair of quotes.
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + malo + "\""), std::string::npos) << e.what();
    }
  }
}

TEST(Textos, LecturaConLosFormatosEnVigor) {
  ConFormatoArchivo archivo;
  EXPECT_EQ(stringToDateTime("2021-03-01"), 44256);
  EXPECT_EQ(stringToDateTime("  2021-3-1  "), 44256);
  EXPECT_DOUBLE_EQ(stringToDateTime("2021-03-01 07:05"), dia(2021, 3, 1, 7, 5));
  EXPECT_DOUBLE_EQ(stringToDateTime("2021-03-01   7:5:30"), dia(2021, 3, 1, 7, 5, 30));
  EXPECT_EQ(stringToDateTime("12345"), 0);  // too short to be a date
  // The length is taken with the spaces included. "1234 " has five characters and gives 0, while "
  // 1234 " has six, goes on to be parsed and fails.
  EXPECT_EQ(stringToDateTime("1234 "), 0);
  EXPECT_THROW(stringToDateTime(" 1234 "), EConvertError);  // counted before trimming
  for (const char* malo : {"2021-13-01", "2021-03-01 7", "2021-03-01 07:60", "hoy es lunes", "2021/03/01", "1-2-3-4"})
    EXPECT_THROW(stringToDateTime(malo), EConvertError) << malo;

  TFormatosRegionales dmy;
  dmy.separadorFecha = '.';
  // The "/" in the pattern stands for the separator in force, so with "." this format reads and
  // writes 01.03.2021.
  dmy.formatoFechaCorto = "dd/MM/yyyy";
  EXPECT_EQ(stringToDateTime("01.03.2021", dmy), 44256);
  EXPECT_EQ(stringToDateTime("01.03.21", dmy), 44256);
  // Two-digit years: a fixed window, never the clock.
  for (auto [texto, anio] : {std::pair{"01.03.99", 1999}, {"01.03.00", 2000}, {"01.03.49", 2049}, {"01.03.50", 1950}})
    EXPECT_EQ(stringToDateTime(texto, dmy), EncodeDate(anio, 3, 1)) << texto;
  TFormatosRegionales dmyGuion = dmy;
  dmyGuion.separadorFecha = '-';
  EXPECT_EQ(TFecha::CreateDesdeString("01/03/49", dmyGuion).dt, EncodeDate(2049, 3, 1));  // retried with "/"
  EXPECT_EQ(dateTimeToStr(44256, dmy), "01.03.2021");
  TFormatosRegionales mdy = dmy;
  mdy.formatoFechaCorto = "M/d/yy";
  // Single pattern letters give no leading zeros and yy gives two digits. Unlike dateTimeToString,
  // this form includes the seconds.
  EXPECT_EQ(dateTimeToStr(dia(2021, 3, 1, 7, 5), mdy), "3.1.21 07:05:00");
}

TEST(TFechaTest, CrearDesdeTextoConReintentoDeSeparador) {
  ConFormatoArchivo archivo;
  EXPECT_EQ(TFecha::CreateDesdeString("").dt, 0);
  EXPECT_EQ(TFecha::CreateDesdeString("0").dt, 0);
  EXPECT_EQ(TFecha::CreateDesdeString("2021/03/01").dt, 44256);
  // The retry with "/" must not leave that separator behind in the shared formats.
  EXPECT_EQ(formatosEnVigor().separadorFecha, '-');
  EXPECT_DOUBLE_EQ(TFecha::CreateDesdeString("2021-03-01 07:05").dt, dia(2021, 3, 1, 7, 5));
  EXPECT_THROW(TFecha::CreateDesdeString("2021.03.01"), EConvertError);

  TFecha f(5);
  for (const char* a : {"0", "Auto", "auto", "AUTO"}) {
    // Reset on each pass, so that the 0 can only come from the text just assigned.
    f.dt = 5;
    f.asignarStr(a);
    EXPECT_EQ(f.dt, 0) << a;
  }
  f.dt = 5;
  EXPECT_THROW(f.asignarStr("Automatico"), EConvertError);
  // A failed assignment leaves the old value in place.
  EXPECT_EQ(f.dt, 5);
  f.asignarStr("2020/02/29");
  EXPECT_EQ(f.dt, EncodeDate(2020, 2, 29));
}

TEST(TFechaTest, AsStrEscribeLoQueSeLeeDeVuelta) {
  {
    ConFormatoArchivo archivo;
    EXPECT_EQ(TFecha(44256).AsStr(), "2021-03-01");
    EXPECT_EQ(TFecha(dia(2021, 3, 1, 7, 5)).AsStr(), "2021-03-01 07:05:00");
    EXPECT_EQ(TFecha(dia(1905, 12, 31, 0, 0, 1)).AsStr(), "1905-12-31 00:00:01");
    std::mt19937 gen(3);
    for (int k = 0; k < 2000; ++k) {
      // Rounding to a whole number of minutes gives the closest double to a time the text can
      // express. The generator has a fixed seed.
      double dt = std::round((10000 + gen() % 60000) * 1440.0 + gen() % 1440) / 1440.0;
      TFecha leida = TFecha::CreateDesdeString(TFecha(dt).AsStr());
      // 1e-8 of a day is a little under a millisecond, far less than the smallest unit written.
      ASSERT_NEAR(leida.dt, dt, 1e-8) << TFecha(dt).AsStr();
      ASSERT_NEAR(isoStringToDateTime(dateTimeToString(dt)), dt, 1e-8);
    }
  }
  // The day-first dates of old archives.
  setSeparadoresGlobales();
  // Applied on top of the archive formats and without the guard, so the call to
  // setSeparadoresLocales below is needed to keep day-first dates from reaching later tests.
  setFechasDDMMYYYY();
  EXPECT_EQ(TFecha::CreateDesdeString("01/03/2021").dt, 44256);
  EXPECT_EQ(TFecha(44256).AsStr(), "01/03/2021");
  setSeparadoresLocales();
  EXPECT_EQ(TFecha(44256).AsStr(), "2021-03-01");
}

TEST(TFechaTest, Constructores) {
  TFecha f = TFecha::CreateDesdeAnioMesDia(2021, 3, 1);
  EXPECT_EQ(f.getDt(), 44256);
  EXPECT_THROW(TFecha::CreateDesdeAnioMesDia(2021, 2, 29), EConvertError);
  // 36 hours are 1.5 days, so 44256 becomes 44257.5.
  EXPECT_DOUBLE_EQ(TFecha::CreateDesdeFechaMasHoras(f, 36).dt, 44257.5);
  EXPECT_DOUBLE_EQ(TFecha::CreateDesdeFechaMasDias(f, -0.25).dt, 44255.75);
  EXPECT_EQ(TFecha::CreateClone(nullptr), nullptr);
  auto c = TFecha::CreateClone(&f);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->dt, f.dt);
  c->addDias(1);
  EXPECT_EQ(f.dt, 44256);  // a copy, not shared
  TFecha g;
  g.asignarMasDias(f, 2);
  EXPECT_EQ(g.dt, 44258);
  g.asignar(f);
  EXPECT_EQ(g.dt, f.dt);
}

TEST(TFechaTest, SumarHorasEnPrecisionSimple) {
  TFecha f(44256);
  f.addHoras(1);
  // The hour is added as a float, and 1/24 in single precision is about 1.2e-9 above the exact
  // value. The exact comparison pins that, so computing the step in double would fail here.
  EXPECT_EQ(f.dt - 44256, 0.0416666679084301);
  // These hours are exact in single precision (3 hours are 0.125 of a day), so no error shows.
  for (int h : {3, 6, 12, 24, 48, 168}) {
    TFecha g(44256);
    g.addHoras(h);
    EXPECT_EQ(g.dt - 44256, h / 24.0) << h;
  }
  TFecha g(44256);
  g.addHoras(-24);
  EXPECT_EQ(g.dt, 44255);
}

// The day is cut to the last one of the target month and the time is kept. Negative counts cross
// years: 15 March 2021 less 15 months is 15 December 2019.
TEST(TFechaTest, SumarMesesYAniosRecortaElDia) {
  struct Caso {
    double desde;
    int meses;
    double hasta;
  } casos[] = {
      {dia(2021, 1, 31), 1, dia(2021, 2, 28)},    {dia(2020, 1, 31), 1, dia(2020, 2, 29)},
      {dia(2021, 3, 31), -1, dia(2021, 2, 28)},   {dia(2021, 1, 31, 13, 30), 1, dia(2021, 2, 28, 13, 30)},
      {dia(2021, 3, 15), -15, dia(2019, 12, 15)}, {dia(2021, 12, 31), 2, dia(2022, 2, 28)},
      {dia(2021, 5, 10), 0, dia(2021, 5, 10)},
  };
  for (const Caso& c : casos) {
    TFecha f(c.desde);
    f.addMeses(c.meses);
    EXPECT_DOUBLE_EQ(f.dt, c.hasta) << dateTimeToString(c.desde) << " + " << c.meses;
  }
  TFecha b(dia(2020, 2, 29, 6));
  b.addAnios(1);
  EXPECT_DOUBLE_EQ(b.dt, dia(2021, 2, 28, 6));
  TFecha b4(dia(2020, 2, 29));
  // Four years on, 29 February exists again, so nothing is cut.
  b4.addAnios(4);
  EXPECT_EQ(b4.dt, dia(2024, 2, 29));
}

TEST(TFechaTest, CompararAlMinuto) {
  TFecha a(dia(2021, 3, 1, 7, 5));
  // Differences under a minute compare as equal in both directions: 59 seconds give 0, and 61
  // seconds give 1 or -1.
  EXPECT_EQ(a.comparar(TFecha(a.dt + 59 / 86400.0)), 0);
  EXPECT_EQ(TFecha(a.dt + 59 / 86400.0).comparar(a), 0);
  EXPECT_EQ(TFecha(a.dt + 61 / 86400.0).comparar(a), 1);
  EXPECT_EQ(a.comparar(TFecha(a.dt + 61 / 86400.0)), -1);
  // A difference near 1e9 days is about 1.4e12 minutes, more than a 32-bit integer can hold.
  EXPECT_EQ(a.comparar(TFecha(1e9)), -1);  // no overflow on far dates
  TFecha b(a.dt + 1e-9);
  // These two compare the exact values, without the tolerance of one minute, so they can separate
  // dates for which comparar returns 0.
  EXPECT_TRUE(a.menorOIgualQue(b));
  EXPECT_FALSE(a.mayorOIgualQue(b));
  EXPECT_EQ(a.comparar(b), 0);
}

TEST(TFechaTest, ConsultasDelCalendario) {
  TFecha d(dia(2021, 3, 1));
  // 5:57 is 5.95 hours; adding 0.1 gives 6.05, which truncates to 6.
  EXPECT_EQ(d.horasHasta(TFecha(dia(2021, 3, 1, 5, 57))), 6);
  EXPECT_EQ(d.horasHasta(d), 0);
  EXPECT_EQ(d.horasHasta(TFecha(dia(2021, 2, 28))), -23);  // -24 + 0.1 truncated toward zero

  EXPECT_EQ(TFecha(dia(2021, 12, 31)).semanaDelAnio(), 52);
  // A week here is 365/52 days, about 7.02. By that measure the end of a leap year would fall in
  // week 53, but the result must stay at 52.
  EXPECT_EQ(TFecha(dia(2020, 12, 31, 23, 59)).semanaDelAnio(), 52);
  EXPECT_EQ(TFecha(dia(2021, 1, 1)).semanaDelAnio(), 1);
  EXPECT_EQ(TFecha(dia(2021, 1, 8)).semanaDelAnio(), 1);  // 7 days < 365/52
  EXPECT_EQ(TFecha(dia(2021, 1, 9)).semanaDelAnio(), 2);

  TFecha f(dia(2020, 3, 1, 13));
  EXPECT_EQ(f.anio(), 2020);
  EXPECT_EQ(f.mes(), 3);
  EXPECT_TRUE(f.esBisiesto());
  EXPECT_FALSE(TFecha(dia(1900, 6, 1)).esBisiesto());
  // January and February 2020 have 31 + 29 = 60 days. The elapsed days and the hour of the year
  // count from 0, while diaDelAnio counts from 1 and gives 61.
  EXPECT_NEAR(f.diasDesdeInicioDelAnio(), 60 + 13 / 24.0, 1e-9);
  EXPECT_EQ(f.diaDelAnio(), 61);
  EXPECT_EQ(f.horaDelAnio(), 60 * 24 + 13);
  EXPECT_EQ(f.horaDelDia(), 13);
  EXPECT_EQ(TFecha(dia(2021, 1, 1)).horaDelAnio(), 0);
  // A day number that is not a number has no hour, like it has no year.
  for (double malo : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_THROW(TFecha(malo).horaDelDia(), EConvertError) << malo;
    EXPECT_THROW(TFecha(malo).anio(), EConvertError) << malo;
  }

  // Hours accumulated in single precision still land on their hour.
  TFecha h(dia(2021, 1, 1));
  // Each added hour is slightly too long, and the drift over a day is about 2.6 milliseconds,
  // which must not change the hour reported.
  for (int k = 1; k <= 23; ++k) {
    h.addHoras(1);
    EXPECT_EQ(h.horaDelDia(), k);
    EXPECT_EQ(h.horaDelAnio(), k);
  }
  h.addHoras(1);
  // The 24th hour rolls over to hour 0 of the second day.
  EXPECT_EQ(h.horaDelDia(), 0);
  EXPECT_EQ(h.diaDelAnio(), 2);
}
