// Text formats across threads: each archive reads and writes in its own
// formats, and one thread's switch never reaches another thread's texts.
// Failures are collected in the workers and asserted on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "model/archivotexto.h"
#include "model/auxiliares.h"
#include "model/cosaconnombre.h"
#include "model/fechas.h"
#include "tests/soporte/clasesdeprueba.h"

namespace zelbar::prueba {
namespace {

const std::string kDatos = std::string(ZELBAR_TEST_DATA) + "/archivo/";

// A day-first locale with a decimal comma, unlike the archive formats.
TFormatosRegionales localeDiaPrimero() {
  TFormatosRegionales f;
  f.separadorMiles = '.';
  f.separadorDecimal = ',';
  f.separadorFecha = '/';
  f.formatoFechaCorto = "dd/MM/yyyy";
  f.formatoFechaLargo = "dddd, d MMMM yyyy";
  return f;
}

class FormatosPorHilo : public ::testing::Test {
 protected:
  void SetUp() override { registrarClasesDePrueba(); }
  void TearDown() override {
    guardarSeparadoresLocales(TFormatosRegionales{});
    finalizarClasesDePrueba();
  }
};

struct Golden {
  std::string archivo, texto, esperado;
};

// Reads a golden archive and, while it is still open (as card expansion
// clones during a read), writes what it read; "" when all is as expected.
std::string leerYEscribir(const Golden& g) {
  TCatalogoReferencias cat;
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, g.texto, g.archivo);
  std::unique_ptr<TCosa> sala;
  a->ReadCosa("sala", sala);
  auto* l = dynamic_cast<TListaDeCosasConNombre*>(sala.get());
  if (!l) return g.archivo + ": no se leyó la sala";
  cat.resolverReferencias(*l);
  auto* t = dynamic_cast<TPruebaTodo*>(l->BuscarPorNombre("t1"));
  if (!t || !t->fecha || t->fecha->dt != TFecha::CreateDesdeAnioMesDia(2020, 1, 15).dt)
    return g.archivo + ": fecha mal leída";
  const std::string escrito = escribirSala(sala.get());
  if (escrito != g.esperado) return g.archivo + ": escrito distinto del esperado:\n" + escrito;
  return "";
}

}  // namespace

// Each archive keeps the formats of its own file; a clone made while an old
// file is open (card expansion clones through text) writes and reads its
// dates in the current form and keeps them.
TEST_F(FormatosPorHilo, CadaArchivoLlevaSusFormatos) {
  auto viejo = TArchiTexto::CreateForReadDesdeTexto(0, nullptr, "VERSION=45\n", "viejo.txt");
  EXPECT_EQ(viejo->formatos(), TFormatosRegionales::archivoFechasDDMMYYYY());
  EXPECT_EQ(formatosEnVigor().formatoFechaCorto, "dd/MM/yyyy");  // the thread's switch, as before
  auto nuevo = TArchiTexto::CreateForReadDesdeTexto(0, nullptr, "VERSION=46\n", "nuevo.txt");
  EXPECT_EQ(nuevo->formatos(), TFormatosRegionales::archivo());
  EXPECT_EQ(TArchiTexto::CreateForWriteEnMemoria()->formatos(), TFormatosRegionales::archivo());

  TPruebaTodo t(0, "t");
  t.fecha = std::make_unique<TFecha>(TFecha::CreateDesdeAnioMesDia(2020, 1, 15));
  t.fechaValor = TFecha(TFecha::CreateDesdeAnioMesDia(2021, 2, 3).dt + 0.25);
  const std::string escrito = escribirSala(&t);
  EXPECT_NE(escrito.find("fecha= 2020-01-15;"), std::string::npos) << escrito;
  EXPECT_NE(escrito.find("fechaValor= 2021-02-03 06:00:00;"), std::string::npos) << escrito;
  TCatalogoReferencias cat;
  std::unique_ptr<TCosa> c = t.Clonar(&cat, 0);
  auto* clon = dynamic_cast<TPruebaTodo*>(c.get());
  ASSERT_NE(clon, nullptr);
  ASSERT_NE(clon->fecha, nullptr);
  EXPECT_EQ(clon->fecha->dt, t.fecha->dt);
  EXPECT_EQ(clon->fechaValor.dt, t.fechaValor.dt);
}

// Worker rooms load old and new files at once. The day-first dates of a
// version-45 file belong to its archive alone: neither another thread's
// archive nor a clone written while it is open may see them.
TEST_F(FormatosPorHilo, ArchivosDeFormatosDistintosALaVez) {
  std::vector<Golden> golden;
  for (const char* v : {"45", "146"}) {
    const std::string base = std::string("sala_v") + v;
    golden.push_back(
        {base + ".txt", leerArchivo(kDatos + base + ".txt"), leerArchivo(kDatos + base + "_esperado.txt")});
  }
  constexpr int kHilos = 4, kVueltas = 60;
  std::vector<std::string> fallas(kHilos);
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h)
    hilos.emplace_back([&, h] {
      for (int k = 0; k < kVueltas && fallas[h].empty(); ++k) {
        try {
          fallas[h] = leerYEscribir(golden[static_cast<size_t>((h + k) % 2)]);
        } catch (const std::exception& e) {
          fallas[h] = e.what();
        }
      }
    });
  for (auto& t : hilos) t.join();
  for (int h = 0; h < kHilos; ++h) EXPECT_EQ(fallas[h], "") << "hilo " << h;
}

// A thread that holds no switch formats and parses dates in the saved locale
// formats, whatever archives other threads hold open.
TEST_F(FormatosPorHilo, FechasDeUnHiloMientrasOtroTieneUnArchivoAbierto) {
  guardarSeparadoresLocales(localeDiaPrimero());
  const TFecha marzo(44256);  // 2021-03-01
  constexpr int kRondas = 20;
  std::barrier paso(2);
  std::string fallaArchivo, fallaFechas;
  std::thread conArchivo([&] {
    for (int r = 0; r < kRondas; ++r) {
      std::unique_ptr<TArchiTexto> a;
      try {
        a = TArchiTexto::CreateForReadDesdeTexto(r, nullptr, r % 2 ? "VERSION=45\n" : "VERSION=170\n", "f.txt");
        // The switch still acts on the thread that takes it.
        const std::string enVigor = formatosEnVigor().formatoFechaCorto;
        if (fallaArchivo.empty() && enVigor != (r % 2 ? "dd/MM/yyyy" : "yyyy-MM-dd"))
          fallaArchivo = "ronda " + std::to_string(r) + ": " + enVigor;
      } catch (const std::exception& e) {
        fallaArchivo = e.what();
      }
      paso.arrive_and_wait();  // the archive is open
      paso.arrive_and_wait();  // the other thread has formatted
    }
  });
  std::thread sinArchivo([&] {
    for (int r = 0; r < kRondas; ++r) {
      paso.arrive_and_wait();
      for (int k = 0; k < 50 && fallaFechas.empty(); ++k) {
        try {
          const std::string texto = marzo.AsStr();
          const double leido = TFecha::CreateDesdeString("01/03/2021").dt;
          const char decimal = formatosEnVigor().separadorDecimal;
          if (texto != "01/03/2021" || leido != marzo.dt || decimal != ',')
            fallaFechas = "ronda " + std::to_string(r) + ": " + texto + " " + std::to_string(leido) + " " + decimal;
        } catch (const std::exception& e) {
          fallaFechas = "ronda " + std::to_string(r) + ": " + e.what();
        }
      }
      paso.arrive_and_wait();
    }
  });
  conArchivo.join();
  sinArchivo.join();
  EXPECT_EQ(fallaArchivo, "");
  EXPECT_EQ(fallaFechas, "");
  EXPECT_EQ(marzo.AsStr(), "01/03/2021");
}

// New locale formats reach a thread that formats meanwhile whole: it sees
// the old ones or the new ones, never a mix.
TEST_F(FormatosPorHilo, GuardarLocalesMientrasOtroHiloFormatea) {
  const TFormatosRegionales viejos = TFormatosRegionales::archivo();
  const TFormatosRegionales nuevos = localeDiaPrimero();
  guardarSeparadoresLocales(viejos);
  std::atomic<bool> fin{false};
  std::string falla;
  std::thread lector([&] {
    while (!fin.load() && falla.empty()) {
      try {
        const TFormatosRegionales& f = formatosEnVigor();
        if (!(f == viejos) && !(f == nuevos)) falla = f.formatoFechaCorto + " " + f.separadorFecha;
        const std::string texto = TFecha(44256).AsStr();
        if (texto != "2021-03-01" && texto != "01/03/2021") falla = texto;
      } catch (const std::exception& e) {
        falla = e.what();
      }
    }
  });
  for (int k = 0; k < 200; ++k) guardarSeparadoresLocales(k % 2 ? viejos : nuevos);
  fin = true;
  lector.join();
  EXPECT_EQ(falla, "");
}

}  // namespace zelbar::prueba
