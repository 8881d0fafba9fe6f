// The date-and-time type of the system, the fixed date texts of result
// files and the day-type calendar (working day, half holiday, holiday).
//
// A day number counts whole days since 30 December 1899 00:00 and carries the
// time of day as its fraction (Gregorian calendar throughout); for negative
// numbers the fraction is the time after the date's midnight, as the classic
// date routines do. Day number 0 stands for "no date".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/auxiliares.h"

namespace zelbar {

// ---------------------------------------------------------------------------
// Calendar routines. Invalid fields raise EConvertError.

bool esAnioBisiesto(int anio);
int diasDelMes(int anio, int mes);
double EncodeDate(int anio, int mes, int dia);
double EncodeTime(int hora, int minuto, int segundo, int milisegundo);
// Decoding rounds the time of day to the millisecond (a time that rounds up
// to 24:00 belongs to the next day).
void DecodeDate(double dt, int& anio, int& mes, int& dia);
void DecodeTime(double dt, int& hora, int& minuto, int& segundo, int& milisegundo);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(double dt);

// ---------------------------------------------------------------------------
// Texts.

// Every text below that depends on formats has a form that takes them (what
// an archive, a room or a result writer uses) and one that takes the calling
// thread's formats in force (model/auxiliares.h).

// A date ("d m y" in the order of the short format, split by the date
// separator) optionally followed by a blank and hh:mm[:ss]. Texts of fewer
// than six characters without a blank give 0. A two-digit year below 50 is
// in the 2000s, any other in the 1900s.
double stringToDateTime(std::string_view s);
double stringToDateTime(std::string_view s, const TFormatosRegionales& formatos);
// Fixed positions: yyyy-mm-dd[ hh[:mm[:ss]]].
double isoStringToDateTime(std::string_view s);
// yyyy-mm-dd, plus " hh:mm" when the time is not 00:00 (seconds never shown).
std::string dateTimeToString(double dt);
// yyyymmdd, plus hhmm when the time is not 00:00.
std::string dateTimeToStringCompacto(double dt);
// The short date format of `formatos`, plus " HH:mm:ss" when the time is not
// 00:00:00.
std::string dateTimeToStr(double dt, const TFormatosRegionales& formatos);

std::string completarIzquierda(const std::string& s, int n, char c);
inline std::string completarIzquierda2(const std::string& s, char c) { return completarIzquierda(s, 2, c); }

// ---------------------------------------------------------------------------
// Day types: 0 working day, 1 half holiday, 2 holiday.

bool esTrasladoALunes(int diaFeriado, int dia);
double fechaDePascua(int anio);
int calcularTipoDeDia(double dt);

// ---------------------------------------------------------------------------

class TFecha {
 public:
  double dt = 0.0;

  TFecha() = default;
  explicit TFecha(double dt_) : dt(dt_) {}

  static TFecha Create(double dt) { return TFecha(dt); }
  // "" and "0" give day 0; otherwise stringToDateTime, retried once with the
  // other date separator ("/" <-> "-") on a private copy of the formats.
  static TFecha CreateDesdeString(std::string_view s);
  static TFecha CreateDesdeString(std::string_view s, const TFormatosRegionales& formatos);
  static std::unique_ptr<TFecha> CreateClone(const TFecha* f);
  static TFecha CreateDesdeFechaMasHoras(const TFecha& f, double horas);
  static TFecha CreateDesdeFechaMasDias(const TFecha& f, double dias);
  static TFecha CreateDesdeAnioMesDia(int anio, int mes, int dia);

  // Hours are added in single precision: one hour adds 0.0416666679084301
  // days, which files written by earlier runs rely on.
  void addHoras(int32_t h);
  void addDias(int32_t n) { dt += n; }
  // Calendar months / years; the day is clamped to the target month's
  // length and the time of day is kept.
  void addMeses(int32_t n);
  void addAnios(int32_t n);
  void asignar(const TFecha& otra) { dt = otra.dt; }
  void asignarMasDias(const TFecha& otra, double dias) { dt = otra.dt + dias; }
  // "0", "Auto", "auto", "AUTO" give 0; otherwise as CreateDesdeString. On
  // error the date is left unchanged.
  void asignarStr(std::string_view s);
  void asignarStr(std::string_view s, const TFormatosRegionales& formatos);

  double getDt() const { return dt; }
  // Dates less than one minute apart compare equal.
  int comparar(const TFecha& otra) const;
  bool menorOIgualQue(const TFecha& otra) const { return dt <= otra.dt; }
  bool mayorOIgualQue(const TFecha& otra) const { return dt >= otra.dt; }
  int32_t horasHasta(const TFecha& otra) const;
  int anio() const;
  int mes() const;
  bool esBisiesto() const;
  double diasDesdeInicioDelAnio() const;
  int diaDelAnio() const;
  int horaDelAnio() const;
  int horaDelDia() const;
  int semanaDelAnio() const;
  int tipoDeDia() const { return calcularTipoDeDia(dt); }

  // dateTimeToStr in the formats given, or in the calling thread's formats
  // in force (the archive form while that thread holds the switch).
  std::string AsStr() const;
  std::string AsStr(const TFormatosRegionales& formatos) const { return dateTimeToStr(dt, formatos); }
  std::string AsStrYMD() const { return dateTimeToString(dt); }
  std::string AsStrCompacto() const { return dateTimeToStringCompacto(dt); }
};

}  // namespace zelbar
