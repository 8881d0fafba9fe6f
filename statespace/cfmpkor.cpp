/*
 * Evaluates a future cost that is the upper envelope of hyperplanes loaded from two text files.
 * The constructor parses both files in step into a list that is read only afterwards. Value
 * queries go through valorEn, which turns the three state volumes into hyperplane coordinates and
 * lets maximo find the largest value and the hyperplane that gives it. Slopes are coefficients of
 * that hyperplane, and increments are differences of two evaluations. Queries read the state from
 * xr, so it has to be set before they are called.
 */
#include "statespace/cfmpkor.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "model/auxiliares.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

const char* const kSinDiscretas = "Esta clase no soporta variables de estado discretas.";

// Splits the text by hand and drops one trailing '\r', so both kinds of line ending give the same
// lines. A final newline adds no empty line: "a\nb\n" gives two lines.
TDAofString leerLineas(const std::string& archivo) {
  std::ifstream f(archivo, std::ios::binary);
  if (!f) throw std::runtime_error("No pude abrir archivo: " + archivo);
  const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw std::runtime_error("No pude leer archivo: " + archivo);
  TDAofString lineas;
  size_t p = 0;
  while (p < texto.size()) {
    size_t q = texto.find('\n', p);
    if (q == std::string::npos) q = texto.size();
    std::string l = texto.substr(p, q - p);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lineas.push_back(std::move(l));
    p = q + 1;
  }
  return lineas;
}

// Without the cast, bytes of accented letters would be negative where char is signed and would
// count as blanks.
bool esBlanco(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The first blank-separated token of s; s keeps the rest.
std::string siguienteToken(std::string& s) {
  size_t i = 0;
  while (i < s.size() && esBlanco(s[i])) ++i;
  size_t j = i;
  while (j < s.size() && !esBlanco(s[j])) ++j;
  std::string t = s.substr(i, j - i);
  // The blank that ended the token stays at the front of s, so callers take another token or trim
  // the rest.
  s.erase(0, j);
  return t;
}

std::string lugar(const std::string& archivo, size_t indiceLinea) {
  return archivo + ", línea " + std::to_string(indiceLinea + 1) + ": ";
}

// The mus line's number and constant; false (with the reason) when it does
// not read as them.
bool leerLineaMus(std::string linea, int32_t& nivel, NReal& mu, std::string& error) {
  const std::string t = siguienteToken(linea);
  if (!TryStrToInt(t, nivel)) {
    error = "\"" + t + "\" no es un número entero válido";
    return false;
  }
  // The whole rest of the line must read as the constant; no third token is split off.
  const std::string resto = Trim(linea);
  if (!TryStrToFloat(resto, mu)) {
    error = "\"" + resto + "\" no es un número real válido";
    return false;
  }
  return true;
}

NReal leerReal(const std::string& texto, const std::string& donde) {
  NReal x = 0.0;
  if (!TryStrToFloat(texto, x)) throw EConvertError(donde + "\"" + texto + "\" no es un número real válido");
  return x;
}

}  // namespace

NReal TListaRecCFMP::maximo(NReal a, NReal b, NReal c, NReal d, const TRecCFMP*& mejor) const {
  if (items.empty()) throw std::runtime_error("TListaRecCFMP.maximo: no hay hiperplanos");
  // Starting from the first item, not from a very low number, makes mejor point at a real
  // hyperplane whatever the values are.
  mejor = items[0].get();
  NReal m = mejor->valor(a, b, c, d);
  for (size_t k = 1; k < items.size(); ++k) {
    const NReal v = items[k]->valor(a, b, c, d);
    if (v > m) {
      m = v;
      mejor = items[k].get();
    }
  }
  return m;
}

TAdminEstados_CFMPKOR::TAdminEstados_CFMPKOR(const std::string& archivoMus, const std::string& archivoPis,
                                             const TFecha& fechaIni_, const TFecha& fechaFin_, NReal horasDelPaso_)
    : TAdminEstados(3, 0, 0) {
  fechaIni = fechaIni_;
  fechaFin = fechaFin_;
  horasDelPaso = horasDelPaso_;
  defsContinuas[0] = std::make_shared<TDefVarContinua>("Torvan_Vol", "Hm3", 100, 0.0, 100.0);
  defsContinuas[1] = std::make_shared<TDefVarContinua>("Mivel_Vol", "Hm3", 100, 0.0, 100.0);
  defsContinuas[2] = std::make_shared<TDefVarContinua>("QD_Vol", "Hm3", 100, 0.0, 100.0);

  const TDAofString mus = leerLineas(archivoMus);
  const TDAofString pis = leerLineas(archivoPis);
  auto lista = std::make_shared<TListaRecCFMP>();
  // Reservoir 2 goes to position 0, 4 to 1, 1 to 2 and 3 to 3.
  static constexpr int32_t kPosicion[5] = {-1, 2, 0, 3, 1};
  // Carries the last accepted hyperplane into the next one; the first starts from zeros.
  TRecCFMP previo;
  size_t im = 2, ip = 2;
  for (bool primera = true;; primera = false) {
    const bool hay = im < mus.size();
    const bool ultima = im + 1 >= mus.size();
    const std::string linea = hay ? mus[im] : std::string();
    // The first line may not end the loop: an empty or missing one goes on to leerLineaMus, so a
    // file without hyperplanes is reported there instead of leaving an empty list.
    if (!primera && (!hay || Trim(linea).empty())) break;
    TRecCFMP rec = previo;
    std::string error;
    if (!leerLineaMus(linea, rec.nivel, rec.mu, error)) {
      // A closing line after the hyperplanes is no hyperplane.
      if (!primera && ultima) break;
      throw EConvertError(lugar(archivoMus, im) + error);
    }
    if (!primera && ultima && ip + 4 > pis.size()) break;
    bool visto[5] = {false, false, false, false, false};
    // ip advances on skipped lines too, so each hyperplane uses up exactly four lines and the two
    // files stay in step. Lines past the end read as empty.
    for (size_t q = 0; q < 4; ++q, ++ip) {
      std::string l = ip < pis.size() ? pis[ip] : std::string();
      const std::string embalse = siguienteToken(l);
      if (embalse.size() != 1 || embalse[0] < '1' || embalse[0] > '4') continue;
      const int32_t e = embalse[0] - '0';
      siguienteToken(l);
      const std::string cota = siguienteToken(l);
      const std::string donde = lugar(archivoPis, ip);
      // For example, "4 x 35 -120" puts 35 in cotas[1] and -120 in pis[1]. A reservoir repeated
      // within the four lines keeps the later values.
      rec.cotas[kPosicion[e]] = leerReal(cota, donde);
      rec.pis[kPosicion[e]] = leerReal(Trim(l), donde);
      visto[e] = true;
    }
    // ip is already past the block, so ip - 3 to ip are its line numbers counted from 1: indices 2
    // to 5 are reported as 3 to 6.
    for (int32_t e : {1, 2, 4}) {
      if (!visto[e])
        throw std::runtime_error(archivoPis + ", líneas " + std::to_string(ip - 3) + " a " + std::to_string(ip) +
                                 ": al hiperplano " + std::to_string(rec.nivel) + " le falta el embalse " +
                                 std::to_string(e));
    }
    previo = rec;
    lista->Add(std::make_unique<TRecCFMP>(rec));
    ++im;
  }
  hiperplanos = std::move(lista);
}

std::unique_ptr<TAdminEstados> TAdminEstados_CFMPKOR::Clonar() const {
  // make_unique could not reach the protected copy constructor.
  return std::unique_ptr<TAdminEstados>(new TAdminEstados_CFMPKOR(*this));
}

NReal TAdminEstados_CFMPKOR::valorEn(NReal x0, NReal x1, NReal x2, const TRecCFMP*& mejor) const {
  return hiperplanos->maximo(x0, x1, 2.0 * x2, 0.0, mejor);
}

// Slope of the winning hyperplane at xr. On an edge where several tie, the first in the list
// supplies it, and the callers use that one number for both directions. metodo only names the
// caller in the error.
NReal TAdminEstados_CFMPKOR::derivada(int32_t i, const char* metodo) {
  if (i < 0 || i > 2)
    throw std::runtime_error(std::string("TAdminEstados_CFMPKOR.") + metodo + ": la variable " + std::to_string(i) +
                             " no existe (son 0, 1 y 2)");
  const TRecCFMP* mejor = nullptr;
  valorEn(xr[0], xr[1], xr[2], mejor);
  return i == 2 ? 2.0 * mejor->pis[2] : mejor->pis[i];
}

NReal TAdminEstados_CFMPKOR::CF_Estrella(int32_t) {
  const TRecCFMP* mejor = nullptr;
  return valorEn(xr[0], xr[1], xr[2], mejor);
}

NReal TAdminEstados_CFMPKOR::CF_Interpolado(int32_t) {
  const TRecCFMP* mejor = nullptr;
  return valorEn(xr[0], xr[1], xr[2], mejor);
}

void TAdminEstados_CFMPKOR::dCF_Estrella(int32_t i, int32_t, NReal& dInc, NReal& dDec) {
  dInc = dDec = derivada(i, "dCF_Estrella");
}

void TAdminEstados_CFMPKOR::dCF_Interpolado(int32_t i, int32_t, NReal& dInc, NReal& dDec) {
  dInc = dDec = derivada(i, "dCF_Interpolado");
}

void TAdminEstados_CFMPKOR::dCF_EstrellaBruto(int32_t i, int32_t, NReal& dInc, NReal& dDec, int32_t& borde) {
  dInc = dDec = derivada(i, "dCF_EstrellaBruto");
  // There is no grid end to run into, so no slope is marked as one-sided.
  borde = 0;
}

void TAdminEstados_CFMPKOR::dCF_InterpoladoBruto(int32_t i, int32_t, NReal& dInc, NReal& dDec, int32_t& borde,
                                                 NReal& peso) {
  dInc = dDec = derivada(i, "dCF_InterpoladoBruto");
  borde = 0;
  peso = 0.0;
}

NReal TAdminEstados_CFMPKOR::deltaCF_DiscretaEstrella(int32_t, int32_t, int32_t) {
  throw std::runtime_error(kSinDiscretas);
}

NReal TAdminEstados_CFMPKOR::deltaCF_DiscretaInterpolado(int32_t, int32_t, int32_t) {
  throw std::runtime_error(kSinDiscretas);
}

// Moves a copy of the state, so nothing has to be restored. With i == j both moves add up: 1 and 2
// shift that variable by 3.
NReal TAdminEstados_CFMPKOR::deltaCF_DosContinuas(int32_t i, int32_t j, int32_t, NReal di, NReal dj) {
  if (i < 0 || i > 2 || j < 0 || j > 2)
    throw std::runtime_error("TAdminEstados_CFMPKOR.deltaCF_DosContinuas: las variables son 0, 1 y 2");
  const TRecCFMP* mejor = nullptr;
  const NReal c0 = valorEn(xr[0], xr[1], xr[2], mejor);
  NReal x[3] = {xr[0], xr[1], xr[2]};
  x[i] += di;
  x[j] += dj;
  return valorEn(x[0], x[1], x[2], mejor) - c0;
}

// Moves xr itself for the second evaluation, so the object must not be queried from another thread
// meanwhile. The saved vi is put back because subtracting d could leave a rounding error.
NReal TAdminEstados_CFMPKOR::deltaCF_Continua(int32_t i, int32_t, NReal d) {
  if (i < 0 || i > 2)
    throw std::runtime_error("TAdminEstados_CFMPKOR.deltaCF_Continua: la variable " + std::to_string(i) +
                             " no existe (son 0, 1 y 2)");
  const TRecCFMP* mejor = nullptr;
  const NReal c0 = valorEn(xr[0], xr[1], xr[2], mejor);
  const NReal vi = xr[i];
  xr[i] = vi + d;
  const NReal c1 = valorEn(xr[0], xr[1], xr[2], mejor);
  xr[i] = vi;
  return c1 - c0;
}

}  // namespace zelbar
