/*
 * Serves hourly values from a binary file by date and feeds them to a demand as its profile. The
 * file has a head of two dates followed by consecutive values, so a date becomes a file position
 * by counting hours from the last place read. The reader therefore keeps a position and its date
 * that must move together, plus a one-day buffer used for interpolation. The demand opens the
 * reader once in PrepararMemoria, checks that the run's dates are covered, and then reads from it
 * at the start of each step.
 */
#include "actors/demandadetallada.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "model/globs.h"
#include "numerics/problemalineal.h"

namespace zelbar {

namespace {

// The head is two 8-byte dates, so value n starts at byte 16 + 8 n.
constexpr int64_t kBytesCabeza = 16;

// The file is little-endian whatever the machine.
double decodificarLE(const unsigned char* b) {
  // Starts from b[7], the most significant byte, so b[0] ends in the lowest bits.
  uint64_t u = 0;
  for (int k = 7; k >= 0; --k) u = (u << 8) | b[k];
  return std::bit_cast<double>(u);
}

}  // namespace

// ---------------------------------------------------------------------------
// TDatosHorariosDetallados

TDatosHorariosDetallados::TDatosHorariosDetallados(const std::string& nombre, const TBuscaArchivos* buscador)
    : buffer(kValoresPorDia, 0.0) {
  nombreArchivo = nombre;
  // Without a searcher, or when it returns an empty path, the name is opened as given.
  if (buscador) {
    try {
      const std::string encontrado = buscador->Locate(nombre);
      if (!encontrado.empty()) nombreArchivo = encontrado;
    } catch (const std::exception&) {
      throw std::runtime_error("No pude abrir el archivo de demanda detallada");
    }
  }
  archivo.open(nombreArchivo, std::ios::in | std::ios::binary);
  if (!archivo.is_open())
    throw std::runtime_error("TDatosHorariosDetallados.Create: no se puede abrir el archivo: " + nombreArchivo);
  abierto = true;
  const std::string sinUnDia =
      "DatosHorariosDetallados.Create !!! Error. No logre leer ni un dia de datos. Archivo:" + nombreArchivo;
  unsigned char cabeza[kBytesCabeza];
  archivo.read(reinterpret_cast<char*>(cabeza), kBytesCabeza);
  if (archivo.gcount() != kBytesCabeza) {
    archivo.close();
    abierto = false;
    throw std::runtime_error(sinUnDia);
  }
  fechaIni = decodificarLE(cabeza);
  fechaFin = decodificarLE(cabeza + 8);
  // A NaN date would slip through the coverage checks of PrepararMemoria, because comparisons with
  // NaN are false.
  if (!std::isfinite(fechaIni) || !std::isfinite(fechaFin)) {
    archivo.close();
    abierto = false;
    throw std::runtime_error("TDatosHorariosDetallados.Create: las fechas de la cabecera no son números. Archivo:" +
                             nombreArchivo);
  }
  if (!leerValores(buffer.data(), buffer.size(), 0)) {
    archivo.close();
    abierto = false;
    throw std::runtime_error(sinUnDia);
  }
  // From here on posicion_ is the index of the next value to read and fechaLectura is that value's
  // date; ReadBuff works out its moves from this pair.
  posicion_ = kValoresPorDia;
  fechaBufIni = fechaIni;
  fechaBufFin = fechaIni + 1.0;
  fechaLectura = fechaIni + 1.0;
}

bool TDatosHorariosDetallados::leerValores(NReal* destino, size_t n, int64_t desde) {
  static_assert(sizeof(NReal) == 8);
  // A read that ran past the end leaves the stream failed, and the seek would then do nothing.
  archivo.clear();
  archivo.seekg(kBytesCabeza + 8 * desde, std::ios::beg);
  auto* bytes = reinterpret_cast<char*>(destino);
  const auto nBytes = static_cast<std::streamsize>(8 * n);
  archivo.read(bytes, nBytes);
  // On a short read destino may already hold some raw bytes, so its content is not to be used
  // after false.
  if (archivo.gcount() != nBytes) return false;
  for (size_t i = 0; i < n; ++i) {
    // Source and destination are the same storage, so the 8 bytes are copied out before the
    // decoded value replaces them.
    unsigned char b[8];
    std::memcpy(b, bytes + 8 * i, 8);
    destino[i] = decodificarLE(b);
  }
  return true;
}

void TDatosHorariosDetallados::falloDeLectura() const {
  throw std::runtime_error(
      "TDatosHorariosDetallados.ReadBuff: fallo en lectura del archivo de datos. Revise que el rango de fechas sea el "
      "deseado.");
}

void TDatosHorariosDetallados::ReadBuff(TDAofNReal& destino, double x) {
  if (!abierto || !std::isfinite(x)) falloDeLectura();
  int64_t desde = posicion_;
  // Consecutive reads usually continue where the last one ended and need no move.
  if (x != fechaLectura) {
    const bool adelante = x > fechaLectura;
    // The 0.1 absorbs rounding in the dates before truncation: a gap of 2.9999 hours becomes
    // 3.0999 and moves 3 values, as an exact 3 does.
    const double horas = (adelante ? x - fechaLectura : fechaLectura - x) * 24.0 + 0.1;
    // Keeps the cast to int64_t in range; an infinite gap fails here too.
    if (!(horas < 1e15)) falloDeLectura();
    const auto k = static_cast<int64_t>(std::trunc(horas));
    desde = adelante ? posicion_ + k : posicion_ - k;
  }
  // Before the first value the bytes are the head's dates.
  if (desde < 0 || !leerValores(destino.data(), destino.size(), desde)) falloDeLectura();
  // Updated only after a successful read, so a failed one leaves position and date still matching.
  posicion_ = desde + static_cast<int64_t>(destino.size());
  fechaLectura = x + static_cast<double>(destino.size()) / 24.0;
  // Recognised by address: reading into another array leaves the buffered day and its dates valid
  // for valor.
  if (&destino == &buffer) {
    fechaBufIni = x;
    fechaBufFin = fechaLectura;
  }
}

NReal TDatosHorariosDetallados::valor(double x) {
  // The day that holds x: before day 0 truncation would round up, and the
  // hour index would fall before the buffer.
  if (x < fechaBufIni || x >= fechaBufFin) ReadBuff(buffer, std::floor(x));
  // With a buffer from day 10, x = 10.53125 gives c = 12.75, so the result is 0.25 of hour 12 plus
  // 0.75 of hour 13.
  const double c = (x - fechaBufIni) * 24.0;
  const auto i = std::min<int32_t>(static_cast<int32_t>(std::trunc(c)), kValoresPorDia - 1);
  const double f = c - i;
  if (i < kValoresPorDia - 1) return (1.0 - f) * buffer[i] + f * buffer[i + 1];
  // The day's last hour runs into the next day, when the file has one.
  if (fechaBufFin > fechaFin) return buffer[kValoresPorDia - 1];
  // Saved first because the next read overwrites the buffer. The buffer then holds the following
  // day, so another call within this same hour loads this day again.
  const NReal ultimo = buffer[kValoresPorDia - 1];
  ReadBuff(buffer, std::floor(fechaBufFin));
  return (1.0 - f) * ultimo + f * buffer[0];
}

// ---------------------------------------------------------------------------
// TDemandaDetallada

void TDemandaDetallada::Rec(TCosa_RecLnk& r) {
  TDemanda::Rec(r);
  r.addCampoDef("ArchiDatos", ArchiDatos, 0, 0, "");
}

// The file is only located at this point; opening it is left to PrepararMemoria.
void TDemandaDetallada::AfterRead(int32_t version, int32_t idHilo) {
  TDemanda::AfterRead(version, idHilo);
  if (!ArchiDatos || !ArchiDatos->buscarArchivo())
    throw ExceptionFileNotFound(ArchiDatos ? ArchiDatos->getArchivo() : std::string(),
                                "Creando el actor " + ClaseNombre());
}

std::string TDemandaDetallada::InfoAdicional() const { return ArchiDatos ? ArchiDatos->getArchivo() : std::string(); }
std::string TDemandaDetallada::DescClase() const { return "Demanda Detallada"; }

void TDemandaDetallada::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TDemanda::PrepararMemoria(catalogo, globs_);
  // An existing reader is kept when memory is prepared again, along with its current position.
  if (!datos) {
    if (!ArchiDatos || !ArchiDatos->buscarArchivo())
      throw ExceptionFileNotFound(ArchiDatos ? ArchiDatos->getArchivo() : std::string(),
                                  "Creando el actor " + ClaseNombre());
    datos = std::make_unique<TDatosHorariosDetallados>(ArchiDatos->getRuta());
  }
  if (globs->estado == CES_SIN_PREPARAR) return;
  auto fecha = [](double dt) { return TFecha(dt).AsStr(); };
  // Start of the last hour, used only in the messages: a fechaFin of day 100 shows as 23:00 of
  // that day.
  const double ultimaHora = datos->fechaFin + 23.0 / 24.0;
  auto falla = [&](const char* primera, double f, const char* segunda, const TFecha& corrida) {
    throw std::runtime_error(std::string(primera) + ": " + fecha(f) + " " + segunda + ": " + corrida.AsStr());
  };
  if (globs->fechaIniSim.dt < datos->fechaIni)
    falla("Demanda detallada, comienza en", datos->fechaIni, "la simulación tiene fecha de inicio", globs->fechaIniSim);
  if (globs->fechaIniOpt.dt < datos->fechaIni)
    falla("Demanda detallada, comienza en", datos->fechaIni, "la optimización tiene fecha de inicio",
          globs->fechaIniOpt);
  // A run's end is the end of its last hour, not an hour it needs: the file's
  // last value covers up to the end of its last day.
  const double finCubierto = datos->fechaFin + 1.0 + 0.5 / 86400.0;
  // With a fechaFin of day 100, a run may end up to day 101 plus half a second, a margin for
  // rounding in the dates.
  if (globs->fechaFinSim.dt > finCubierto)
    falla("Demanda detallada, termina en", ultimaHora, "la simulación tiene fecha de fin", globs->fechaFinSim);
  if (globs->fechaFinOpt.dt > finCubierto)
    falla("Demanda detallada, termina en", ultimaHora, "la optimización tiene fecha de fin", globs->fechaFinOpt);
}

NReal TDemandaDetallada::PotenciaFirme() const { return potenciaFirmeDeLaDemanda(); }

void TDemandaDetallada::InicioDelPaso() {
  if (!datos) throw std::runtime_error("TDemandaDetallada.InicioDelPaso: " + ClaseNombre() + " no fue preparada");
  const double t0 = globs->FechaInicioDelPaso.dt;
  // A minute-based room needs one interpolated value; otherwise the size of demandaHoraria sets
  // how many hours are read.
  if (globs->SalaMinutal)
    demandaHoraria[0] = datos->valor(t0);
  else
    datos->ReadBuff(demandaHoraria, t0);
}

void TDemandaDetallada::CargarProblema(TEscritorProblema& spx, int32_t index) {
  if (nUnidades <= 0) return;
  TDemanda::CargarProblema(spx, index);
  if (!globs->flg_ReservaRotante) return;
  const int32_t nPostes = globs->NPostes;
  // The reserve rows begin NPostes after the node's first row, one per poste. A PD of 200 with an
  // fReserva of 0.05 puts -10 in column nc.
  const int32_t r = nodo->ires + nPostes;
  for (int32_t j = 0; j < nPostes; ++j) spx.acumElem(r + j, spx.nc, -PD[j] * fReserva);
}

namespace udemandadetallada {
void registrarClases() { registrarClaseActor<TDemandaDetallada>("TDemandaDetallada"); }
void finalizarClases() {}
}  // namespace udemandadetallada

}  // namespace zelbar
