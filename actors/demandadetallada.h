// The detailed hourly data file and the demand read from it.
//
// File layout (little-endian, no header beyond the two dates):
//   offset 0       float64  fechaIni: day number of hour 0 (a whole day)
//   offset 8       float64  fechaFin: day number of the last day covered
//   offset 16+8·h  float64  value of hour h counted from fechaIni
// Day d holds bytes 16 + 192·d .. 16 + 192·d + 191; a file holds at least
// one day. Offsets are 64-bit, so a file may pass 2 GiB.
//
// The reader keeps one day of values in `buffer`; fechaBufIni .. fechaBufFin
// describe that array only (a block read into another array moves the read
// position, never the window). A read that would start before the first
// value or run past the last one raises, instead of taking the head's dates
// or nothing for values.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "actors/demandas.h"
#include "model/archiref.h"

namespace zelbar {

class TDatosHorariosDetallados {
 public:
  static constexpr int32_t kValoresPorDia = 24;

  double fechaLectura = 0.0;  // date of the value at the read position
  bool abierto = false;
  std::ifstream archivo;
  double fechaBufIni = 0.0;  // date of buffer[0]
  double fechaBufFin = 0.0;  // date just after buffer's last value
  TDAofNReal buffer;         // one day
  std::string nombreArchivo;
  double fechaIni = 0.0, fechaFin = 0.0;

  // Looks the name up in buscador when one is given, opens the file and
  // reads its head and first day.
  explicit TDatosHorariosDetallados(const std::string& archivo, const TBuscaArchivos* buscador = nullptr);
  TDatosHorariosDetallados(const TDatosHorariosDetallados&) = delete;
  TDatosHorariosDetallados& operator=(const TDatosHorariosDetallados&) = delete;

  // length(destino) consecutive hourly values from the hour of fecha.
  void ReadBuff(TDAofNReal& destino, double fecha);
  // The value at an instant, linear between the hours around it.
  NReal valor(double fecha);

 private:
  // n values from value index desde into destino; false when the file has
  // fewer.
  bool leerValores(NReal* destino, size_t n, int64_t desde);
  [[noreturn]] void falloDeLectura() const;
  int64_t posicion_ = 0;  // index of the value at fechaLectura
};

class TDemandaDetallada : public TDemanda {
 public:
  std::unique_ptr<TArchiRef> ArchiDatos;
  std::unique_ptr<TDatosHorariosDetallados> datos;  // made when memory is prepared

  using TDemanda::TDemanda;

  void Rec(TCosa_RecLnk& r) override;
  // Refuses a file that cannot be found, naming it and the demand.
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  // Opens the file and refuses a run it does not cover.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  NReal PotenciaFirme() const override;
  void InicioDelPaso() override;
  // With spinning reserve, fReserva × PD[j] into the node's reserve row.
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
};

namespace udemandadetallada {
// Registers TDemandaDetallada.
void registrarClases();
void finalizarClases();
}  // namespace udemandadetallada

}  // namespace zelbar
