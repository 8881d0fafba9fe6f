/*
 * Keeps the accounts of a run chronicle by chronicle and condenses them into the cost summary and
 * the cost file. cerrarCronica finds its slot through indice and fills it; the summary methods
 * read the arrays only through cerradas, so an open slot never enters an average. The arithmetic
 * stays in the currency unit, and the division by a million comes last. After Liberar the summary
 * gives 0 and every chronicle number is out of range.
 */
#include "engine/acumuladores.h"

#include <cmath>
#include <ostream>
#include <stdexcept>

#include "engine/formasnumericas.h"
#include "model/archivosdecorrida.h"
#include "model/auxiliares.h"
#include "model/globs.h"

namespace zelbar {

namespace {

constexpr double kMillon = 1000000.0;

double media(const std::vector<double>& a) {
  if (a.empty()) return 0.0;
  double s = 0.0;
  for (double v : a) s += v;
  return s / static_cast<double>(a.size());
}

void escribirLinea(std::ostream& f, const char* etiqueta, const std::vector<double>& a) {
  f << etiqueta;
  for (double v : a) f << '\t' << realStd(v / kMillon);
  f << '\n';
}

}  // namespace

// Treats the sorted costs as spread evenly over probabilities 0 to 1 and interpolates at 1 - x: x
// = 0.05 reads the curve at 0.95. The sort must come first, and it works on the by-value copy.
NReal valorEnRiesgo(std::vector<double> costos, NReal x) {
  if (costos.empty()) return 0.0;
  QSort_NReal_Creciente(costos);
  return interpolar(costos, 0.0, 1.0, 1.0 - x);
}

// Averages the sorted costs from the one nearest probability 1 - x up to the dearest. With 101
// costs and x = 0.05, m is 100 and i is 95, so the last six costs are averaged.
NReal valorEnRiesgoCondicional(std::vector<double> costos, NReal x) {
  if (costos.empty()) return 0.0;
  QSort_NReal_Creciente(costos);
  const int32_t m = static_cast<int32_t>(costos.size()) - 1;
  // Adding 0.499 rounds to the nearest index, with an exact half going down: 11 costs at x = 0.05
  // give 9.5 + 0.499, hence index 9 and the mean of two costs.
  int32_t i = static_cast<int32_t>(std::trunc((1.0 - x) * m + 0.499));
  // An x outside 0 to 1 would index beyond the ends; clamping also keeps the divisor m - i + 1 at
  // 1 or more.
  if (i < 0) i = 0;
  if (i > m) i = m;
  double s = 0.0;
  for (int32_t k = i; k <= m; ++k) s += costos[static_cast<size_t>(k)];
  return s / (m - i + 1);
}

// A negative count is taken as zero. Only the address of the globals is kept, so they must outlive
// this object.
TAcumuladores_Sim::TAcumuladores_Sim(const TGlobs& globs_, int32_t n_, int32_t primeraCronica_)
    : globs(&globs_), n(n_ < 0 ? 0 : n_), primeraCronica(primeraCronica_) {
  const auto m = static_cast<size_t>(n);
  for (auto* a : {&costoTotal, &costoTotalAux, &costoDirecto, &utilidadDirecta, &costoFuturo, &costoFuturoAux})
    a->assign(m, 0.0);
  cerrada.assign(m, 0);
}

size_t TAcumuladores_Sim::indice(int32_t kCronica) const {
  // Subtracts in 64 bits so that an extreme chronicle number cannot overflow before the range
  // test.
  const int64_t i = static_cast<int64_t>(kCronica) - primeraCronica;
  if (i < 0 || i >= n)
    throw std::runtime_error("TAcumuladores_Sim: la crónica " + std::to_string(kCronica) +
                             " está fuera de las crónicas acumuladas " + std::to_string(primeraCronica) + " .. " +
                             std::to_string(primeraCronica + n - 1));
  return static_cast<size_t>(i);
}

// The total is direct cost plus final future cost; the utility is stored beside it and does not
// enter it. Closing the same chronicle again overwrites its entries and does not count it twice.
void TAcumuladores_Sim::cerrarCronica(int32_t kCronica, double costo, double utilidad, double costoFuturoFin,
                                      bool conAux, double costoFuturoAuxFin) {
  const size_t i = indice(kCronica);
  costoDirecto[i] = costo;
  utilidadDirecta[i] = utilidad;
  costoFuturo[i] = costoFuturoFin;
  costoTotal[i] = costo + costoFuturoFin;
  costoFuturoAux[i] = conAux ? costoFuturoAuxFin : 0.0;
  costoTotalAux[i] = conAux ? costo + costoFuturoAuxFin : 0.0;
  cerrada[i] = 1;
}

int32_t TAcumuladores_Sim::nCerradas() const {
  int32_t c = 0;
  for (uint8_t b : cerrada) c += b != 0;
  return c;
}

// The array passed must be indexed like cerrada, as the six account arrays are.
std::vector<double> TAcumuladores_Sim::cerradas(const std::vector<double>& a) const {
  std::vector<double> r;
  r.reserve(a.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (cerrada[i]) r.push_back(a[i]);
  return r;
}

NReal TAcumuladores_Sim::CostoEsperado() const { return media(cerradas(costoTotal)) / kMillon; }
NReal TAcumuladores_Sim::VaR(NReal x) const { return valorEnRiesgo(cerradas(costoTotal), x) / kMillon; }
NReal TAcumuladores_Sim::CVaR(NReal x) const { return valorEnRiesgoCondicional(cerradas(costoTotal), x) / kMillon; }

void TAcumuladores_Sim::Resultados(NReal& esperado, NReal& var, NReal& cvar) const {
  esperado = CostoEsperado();
  var = VaR(0.05);
  cvar = CVaR(0.05);
}

// With no closed chronicle the file gets a single notice line, is still confirmed, and the result
// is 0.
NReal TAcumuladores_Sim::EscribirArchivoCostos(const std::string& archivo) const {
  TArchivoTemporal t(archivo, "TAcumuladores_Sim.EscribirArchivoCostos");
  std::ostream& f = t.flujo();
  const int32_t nc = nCerradas();
  if (nc == 0) {
    f << "--- ERRRO --- NCronicas: " << nc << '\n';
  } else {
    std::vector<double> total = cerradas(costoTotal), totalAux = cerradas(costoTotalAux);
    const NReal esperado = media(total) / kMillon;
    const NReal var = valorEnRiesgo(total, 0.05) / kMillon;
    const NReal cvar = valorEnRiesgoCondicional(total, 0.05) / kMillon;
    // Sorted for the two ordered rows and for the interpolation below. The later rows stay in
    // chronicle order, so one column does not stand for the same chronicle in every row.
    QSort_NReal_Creciente(total);
    QSort_NReal_Creciente(totalAux);
    const NReal varAux = interpolar(totalAux, 0.0, 1.0, 0.95) / kMillon;
    f << realStd(globs->tasaDeActualizacion) << "\t[p.u.]\tTasa de descuento anual.\n";
    f << realStd(esperado) << "\t[MUSD]\tCosto esperado\n";
    f << realStd(var) << "\t[MUSD]\tCosto con riesgo 5% de ser excedido.\n";
    f << realStd(cvar) << "\t[MUSD]\tCosto CVaR(5%).\n";
    f << realStd(media(totalAux) / kMillon) << "\t[MUSD]\tCosto auxiliar esperado (cdp+CFaux)\n";
    f << realStd(varAux) << "\t[MUSD]\tCosto auxiliar con riesgo 5% de ser excedido. (cdp+CFaux)\n";
    escribirLinea(f, "valor presente del costo (cdp+CF) por cróncia [MUSD] (Ordenado): ", total);
    escribirLinea(f, "valor presente del costo auxiliar (cdp+CFAux) por cróncia [MUSD] (Ordenado): ", totalAux);
    escribirLinea(f, "valor presente del costo  directos por cróncia [MUSD]: ", cerradas(costoDirecto));
    escribirLinea(f, "valor presente del costo futuro al final de cada crónica [MUSD]: ", cerradas(costoFuturo));
    escribirLinea(
        f, "valor presente del costo  futuro AUXiliar al final de cada crónica [MUSD]: ", cerradas(costoFuturoAux));
    escribirLinea(
        f, "valor presente de la utilidad directa acumulada de cada crónica [MUSD]: ", cerradas(utilidadDirecta));
  }
  // Reached only once everything is written; an exception before this leaves the file unconfirmed.
  t.confirmar();
  return CostoEsperado();
}

void TAcumuladores_Sim::Liberar() {
  for (auto* a : {&costoTotal, &costoTotalAux, &costoDirecto, &utilidadDirecta, &costoFuturo, &costoFuturoAux})
    a->clear();
  cerrada.clear();
  n = 0;
}

}  // namespace zelbar
