/*
 * Turns the text of a RAW case into network records, then loads them into the equations of the
 * load flow. TArchivoRaw hands over lines, TLineaRaw cuts fields off their front, and the
 * constructors take those fields strictly in file order, with layouts chosen by the room's REV. At
 * loading, the cargue_MY methods add admittances to the room's shared system and powers to the
 * shared bus totals, so buses must go first: theirs clears the totals. Once the buses hold solved
 * voltages, flujos works out end flows from them with the same electrical model that was loaded.
 */
#include "loadflow/raw.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "loadflow/salaflucar.h"
#include "numerics/complejos.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

// The magnitude of a field whose sign marks something else (a negative J is
// the metered end, a negative IDE an old flag); the lowest integer has none.
int32_t enteroSinSigno(TLineaRaw& l, const char* campo) {
  const int32_t v = l.entero(campo);
  // Negating -2147483648 overflows int32_t, which is undefined behaviour, so it is refused before
  // the sign is dropped. Other values keep their magnitude: -154 gives 154.
  if (v == std::numeric_limits<int32_t>::min())
    throw EConvertError(std::string(campo) + ": " + std::to_string(v) + " fuera de rango");
  return v < 0 ? -v : v;
}

// RAW records are a few hundred characters long; a longer line is not a
// RAW file, and reading it whole would take unbounded memory.
constexpr size_t kMaxLargoLinea = 64 * 1024;
// How much of the offending line a message quotes.
constexpr size_t kMaxCitaLinea = 160;

// Commas are treated like blanks, so "1,,5" holds two fields and not three. An omitted field in
// the middle of a line is therefore never seen as empty: the fields after it move up one place.
bool esSeparador(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r' || c == '\n'; }
bool esComilla(char c) { return c == '\'' || c == '"'; }

NComplex operator+(const NComplex& a, const NComplex& b) { return complejoSuma(a, b); }
NComplex operator-(const NComplex& a, const NComplex& b) { return complejoResta(a, b); }
NComplex operator*(const NComplex& a, const NComplex& b) { return complejoProducto(a, b); }
NComplex conj(const NComplex& a) { return complejoConjugado(a); }
// Division multiplies by the inverse, so the divisor must not be zero. Here the divisors are turns
// ratios.
NComplex operator/(const NComplex& a, const NComplex& b) { return complejoProducto(a, complejoInverso(b)); }

// At most 8 bytes of a name, never splitting a UTF-8 character.
std::string cortarNombre(std::string s) {
  if (s.size() <= 8) return s;
  // s[n] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the cut would
  // fall inside a character, so it moves back: with seven ASCII letters and a two-byte "ñ", s[8]
  // is the second byte of "ñ", n becomes 7 and the whole letter goes.
  size_t n = 8;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
  return s;
}

// The cast is unchecked: the buses at the ends of branches and transformers must be TRaw_Bus
// objects. VM is in per unit and VA in degrees, hence the conversion.
NComplex tensionDe(const TBarra* b) {
  const auto* r = static_cast<const TRaw_Bus*>(b);
  return complejoPolar(r->VM, gradosARadianes(r->VA));
}

// Stamps the two-winding element between equations a and b: series
// admittance y behind the ratio t1 (complex) on side a and t2 (real) on side
// b. Nominal ratios use the plain stamps of the matrix.
void cargarRelacion(TSistema& s, int32_t a, int32_t b, const NComplex& y, const NComplex& t1, NReal t2) {
  // Only a real t1 with t2 equal to 1 may take the short way, because the transformer stamp
  // receives t1.r alone and would lose a phase shift.
  if (t2 == 1.0 && t1.i == 0.0) {
    if (t1.r == 1.0)
      s.cargarAdmitanciaSerie(a, b, y);
    else
      s.cargarTransformador(a, b, y, t1.r);
    return;
  }
  // General stamp. With t1 = 1 and t2 = 2 the terms are y at (a,a), -y/2 at (a,b) and (b,a), and
  // y/4 at (b,b). One off-diagonal divides by conj(t1) and the other by t1, so a phase shift makes
  // the matrix unsymmetrical. flujosRelacion repeats these four coefficients: change both
  // together, or the reported flows stop matching the solved network.
  s.acumCoef(a, a, complejoPorReal(1.0 / complejoModuloCuadrado(t1), y));
  s.acumCoef(a, b, complejoPorReal(-1.0 / t2, y / conj(t1)));
  s.acumCoef(b, a, complejoPorReal(-1.0 / t2, y / t1));
  s.acumCoef(b, b, complejoPorReal(1.0 / (t2 * t2), y));
}

// Both currents are taken as entering the element, so the two powers have opposite signs when
// power passes through and their sum is what stays inside: SA = 1.00 and SB = -0.98 give losses of
// 0.02. If the two currents have the same modulus, Imayor is IB.
TFlujosRama flujosDe(const NComplex& VA, const NComplex& VB, const NComplex& IA, const NComplex& IB) {
  TFlujosRama f;
  f.SA = VA * conj(IA);
  f.SB = VB * conj(IB);
  f.perdidas = f.SA + f.SB;
  f.Imayor = complejoModulo(IA) > complejoModulo(IB) ? IA : IB;
  return f;
}

// End currents of the element stamped by cargarRelacion.
TFlujosRama flujosRelacion(const NComplex& VA, const NComplex& VB, const NComplex& y, const NComplex& t1, NReal t2) {
  // Row a of the stamp multiplied by the two voltages; IB is row b in the same way.
  const NComplex IA =
      complejoPorReal(1.0 / complejoModuloCuadrado(t1), y * VA) - complejoPorReal(1.0 / t2, y * VB / conj(t1));
  const NComplex IB = complejoPorReal(1.0 / (t2 * t2), y * VB) - complejoPorReal(1.0 / t2, y * VA / t1);
  return flujosDe(VA, VB, IA, IB);
}

}  // namespace

// ---------------------------------------------------------------------------
// TArchivoRaw

bool TArchivoRaw::leerLineaCompleta(std::string& linea) {
  linea.clear();
  // Characters come straight from the stream buffer so that the length limit is checked before the
  // string grows. The stream's own state flags are not updated this way, so the end of the file is
  // known only by the false returned here.
  std::streambuf* sb = f_.rdbuf();
  if (sb == nullptr) return false;
  int c = sb->sbumpc();
  // Only an end found before any character means there are no more lines. A last line without a
  // newline is still returned, and the next call gives false.
  if (c == std::char_traits<char>::eof()) return false;
  // Counted before the line is read, so that the message for an overlong line carries its own
  // number.
  ++nLinea;
  while (c != std::char_traits<char>::eof() && c != '\n') {
    // A line of exactly 65536 characters is accepted; one more raises. Only the start goes into
    // texto, which ubicacion then quotes.
    if (linea.size() >= kMaxLargoLinea) {
      texto = linea.substr(0, kMaxCitaLinea);
      throw ELecturaRaw("TSalaFlucar.leerArchivoRaw: línea de más de " + std::to_string(kMaxLargoLinea) +
                        " caracteres" + ubicacion());
    }
    linea.push_back(static_cast<char>(c));
    c = sb->sbumpc();
  }
  // Lines that end in CR LF leave the CR behind, and it would otherwise stay in the titles, which
  // are kept whole.
  if (!linea.empty() && linea.back() == '\r') linea.pop_back();
  texto = linea;
  return true;
}

bool TArchivoRaw::leerLinea(std::string& linea) {
  if (!leerLineaCompleta(linea)) return false;
  // A "/" outside quotes starts a comment ("0 / END OF BUS DATA").
  char comilla = 0;
  // Only the kind of quote that opened a name closes it, so 'A/B' keeps its slash and 1, 'A/B' /
  // note is cut after the name. A line holding just a comment comes back empty but still with
  // true: callers find out with quedan whether it has fields.
  for (size_t k = 0; k < linea.size(); ++k) {
    const char c = linea[k];
    if (comilla != 0) {
      if (c == comilla) comilla = 0;
    } else if (esComilla(c)) {
      comilla = c;
    } else if (c == '/') {
      linea.resize(k);
      break;
    }
  }
  return true;
}

std::string TArchivoRaw::ubicacion() const {
  std::string s = " (archivo \"" + nombre + "\", línea " + std::to_string(nLinea);
  if (!seccion.empty()) s += ", sección " + seccion;
  std::string cita = texto.size() > kMaxCitaLinea ? texto.substr(0, kMaxCitaLinea) + "..." : texto;
  return s + ": " + cita + ")";
}

// ---------------------------------------------------------------------------
// TLineaRaw

bool TLineaRaw::quedan() {
  while (pos_ < linea_.size() && esSeparador(linea_[pos_])) ++pos_;
  // The separators skipped stay skipped in pos_, so asking again is harmless and palabra starts
  // exactly on the first character of the field.
  return pos_ < linea_.size();
}

// The view points into linea_, so it must be used or copied while this object lives and is not
// moved. An empty view means the line is used up: a quoted empty name still has its two quotes and
// is not taken for a missing field.
std::string_view TLineaRaw::palabra() {
  if (!quedan()) return {};
  const size_t a = pos_;
  const std::string_view s(linea_);
  if (esComilla(s[a])) {
    const size_t b = s.find(s[a], a + 1);
    if (b == std::string_view::npos)
      throw EConvertError("comilla sin cerrar en " + std::string(s.substr(a, kMaxCitaLinea)));
    // A quoted field ends at its closing quote even if no separator follows: 'AB'12 gives 'AB' and
    // then 12.
    pos_ = b + 1;
    return s.substr(a, b + 1 - a);
  }
  while (pos_ < s.size() && !esSeparador(s[pos_])) ++pos_;
  return s.substr(a, pos_ - a);
}

int32_t TLineaRaw::entero(const char* campo) {
  const std::string_view w = palabra();
  if (w.empty()) throw EConvertError(std::string("falta el campo ") + campo);
  int32_t v = 0;
  if (!TryStrToInt(w, v))
    throw EConvertError(std::string(campo) + ": \"" + std::string(w) + "\" no es un número entero válido");
  return v;
}

NReal TLineaRaw::real(const char* campo) {
  const std::string_view w = palabra();
  if (w.empty()) throw EConvertError(std::string("falta el campo ") + campo);
  double v = 0;
  // Infinities and NaN are refused even if the conversion accepts them, since one such value would
  // spread through the whole system of equations.
  if (!TryStrToFloat(w, v) || !std::isfinite(v))
    throw EConvertError(std::string(campo) + ": \"" + std::string(w) + "\" no es un número real válido");
  return v;
}

std::string TLineaRaw::nombre(const char* campo) {
  const std::string_view w = palabra();
  if (w.empty()) throw EConvertError(std::string("falta el campo ") + campo);
  return std::string(w);
}

// The default serves only when the line has ended. A field that is present but malformed still
// raises, here and in the two overloads below.
int32_t TLineaRaw::entero(const char* campo, int32_t siFalta) { return quedan() ? entero(campo) : siFalta; }
NReal TLineaRaw::real(const char* campo, NReal siFalta) { return quedan() ? real(campo) : siFalta; }
std::string TLineaRaw::nombre(const char* campo, const std::string& siFalta) {
  return quedan() ? nombre(campo) : siFalta;
}

// ---------------------------------------------------------------------------
// Case identification

TRaw_CaseIdentification::TRaw_CaseIdentification(TSalaFlucar& sala, TArchivoRaw& archivo) : TActorDato(sala) {
  std::string linea;
  // Blank lines before the first record are not a record.
  bool hay = false;
  // Lines with nothing but a comment are passed over too. The loop ends either with hay true and
  // the record in linea, or with hay false at the end of the file.
  while ((hay = archivo.leerLinea(linea))) {
    TLineaRaw l(linea);
    if (l.quedan()) break;
  }
  if (!hay) throw ELecturaRaw("TSalaFlucar.leerArchivoRaw: el archivo está vacío" + archivo.ubicacion());
  // Editors may put a UTF-8 byte-order mark before the first record.
  if (linea.starts_with("\xEF\xBB\xBF")) linea.erase(0, 3);
  TLineaRaw l(linea);
  int32_t rev = 0;
  try {
    IC = l.entero("IC");
    SBASE = l.real("SBASE");
    // A third field that is missing or not a whole number means revision 26, so a heading of just
    // "0, 100.0" is read with the oldest layout.
    REV = TryStrToInt(l.palabra(), rev) ? rev : 26;
  } catch (const EConvertError& e) {
    throw EConvertError(e.what() + archivo.ubicacion());
  }
  // SBASE divides the MW and Mvar of the shunts when they are loaded, so zero would break those
  // admittances and a negative value would turn their signs.
  if (!(SBASE > 0))
    throw ELecturaRaw("TSalaFlucar.leerArchivoRaw: SBASE debe ser positivo, leí " + FloatToStr(SBASE) +
                      archivo.ubicacion());
  // The layouts below are told apart only by REV == 26 and by REV below 32 or not, so 27 to 29
  // would silently be read with the wrong one. A new revision needs those tests looked at in every
  // constructor.
  if (REV != 26 && (REV < 30 || REV > 33))
    throw ELecturaRaw("TSalaFlucar.leerArchivoRaw: revisión REV " + std::to_string(REV) +
                      " desconocida (se leen 26, 30, 31, 32 y 33)" + archivo.ubicacion());
  // Titles are read as they stand because a "/" in them is text, not the start of a comment.
  if (!archivo.leerLineaCompleta(titulo1) || !archivo.leerLineaCompleta(titulo2))
    throw ELecturaRaw("TSalaFlucar.leerArchivoRaw: faltan las dos líneas de título del caso" + archivo.ubicacion());
}

// ---------------------------------------------------------------------------
// Buses

TRaw_Bus::TRaw_Bus(TSalaFlucar& sala, TLineaRaw& l) : TBarra(sala) {
  I = l.entero("I");
  NAME = cortarNombre(l.nombre("NAME"));
  BASKV = l.real("BASKV");
  // Only IDE is stored here: the constructor sets neither tipo nor IDELeido, and a code outside 1
  // to 4 is not refused until setIDE gets it.
  IDE = enteroSinSigno(l, "IDE");
  // From revision 32 on, the bus record has no GL and BL and its OWNER comes before the voltage.
  // GL and BL then stay 0, and cargarShunt has nothing to add.
  if (sala.REV < 32) {
    GL = l.real("GL");
    BL = l.real("BL");
    AREA = l.entero("AREA");
    ZONE = l.entero("ZONE");
    VM = l.real("VM");
    VA = l.real("VA");
    OWNER = l.entero("OWNER");
  } else {
    AREA = l.entero("AREA");
    ZONE = l.entero("ZONE");
    OWNER = l.entero("OWNER");
    VM = l.real("VM");
    VA = l.real("VA");
  }
}

// Also called during loading: a controlling switched shunt turns its PQ bus into a PV one through
// here.
void TRaw_Bus::setIDE(int32_t ide) {
  IDE = ide;
  switch (ide) {
    case 1:
      tipo = TTipoBarra::PQ;
      break;
    case 2:
      tipo = TTipoBarra::PV;
      break;
    case 3:
      tipo = TTipoBarra::Slack;
      break;
    case 4:
      tipo = TTipoBarra::Aislada;
      break;
    default:
      throw ELecturaRaw("leer_barras_raw; tipo IDE desconocido:" + std::to_string(ide));
  }
}

// Loads and generators accumulate on these totals, so without this reset a second loading of the
// same case would add to the first.
void TRaw_Bus::cargue_MY() { P = Q = Qmin = Qmax = 0; }

// The shunt is an admittance: its MW and Mvar are those drawn at 1 p.u.
void TRaw_Bus::cargarShunt() {
  if (GL == 0.0 && BL == 0.0) return;
  int32_t numero = I;
  const TRaw_Bus* b = sala->enlazar(this, numero);
  if (b == nullptr || !b->activo()) return;
  const int32_t a = b->ecuacion();
  // A shunt touches only the diagonal. With SBASE 100, a BL of 50 Mvar adds j0.5 per unit.
  sala->sistema->acumCoef(a, a, complejoNuevo(GL / sala->SBASE, BL / sala->SBASE));
}

// ---------------------------------------------------------------------------
// Loads, fixed shunts, generators

TRaw_Load::TRaw_Load(TSalaFlucar& sala, TLineaRaw& l) : TActorMonoBarra(sala) {
  I = l.entero("I");
  ID = l.nombre("ID");
  STATUS = l.entero("STATUS");
  AREA = l.entero("AREA");
  ZONE = l.entero("ZONE");
  PL = l.real("PL");
  QL = l.real("QL");
  IP = l.real("IP");
  IQ = l.real("IQ");
  YP = l.real("YP");
  YQ = l.real("YQ");
  OWNER = l.entero("OWNER");
  if (sala.REV >= 32) SCALE = l.entero("SCALE");
  // 50 MW with 20 Mvar give 0.4. A load without active power gets 0, which avoids the division by
  // zero.
  relacionQP = PL != 0.0 ? QL / PL : 0.0;
}

void TRaw_Load::cargue_MY() {
  if (!activo() || STATUS <= 0) return;
  // Bus totals are injections in MW and Mvar: loads subtract and generators add.
  barra->P -= PL;
  barra->Q -= QL;
}

TRaw_FixedShunt::TRaw_FixedShunt(TSalaFlucar& sala, TLineaRaw& l) : TActorMonoBarra(sala) {
  I = l.entero("I");
  ID = l.nombre("ID");
  STATUS = l.entero("STATUS");
  GL = l.real("GL");
  BL = l.real("BL");
}

void TRaw_FixedShunt::cargue_MY() {
  if (!activo() || STATUS <= 0) return;
  const int32_t a = barra->ecuacion();
  // Loaded as an admittance and not as bus power, so what it gives follows the square of the
  // voltage: 50 Mvar at 1 p.u. become about 45.1 at 0.95.
  sala->sistema->acumCoef(a, a, complejoNuevo(GL / sala->SBASE, BL / sala->SBASE));
}

TRaw_Generator::TRaw_Generator(TSalaFlucar& sala, TLineaRaw& l) : TActorMonoBarra(sala) {
  I = l.entero("I");
  IComoLeido = I;
  ID = l.nombre("ID");
  PG = l.real("PG");
  QG = l.real("QG");
  QT = l.real("QT");
  QB = l.real("QB");
  VS = l.real("VS");
  IREG = l.entero("IREG");
  MBASE = l.real("MBASE");
  ZR = l.real("ZR");
  ZX = l.real("ZX");
  RT = l.real("RT");
  XT = l.real("XT");
  GTAP = l.real("GTAP");
  STAT = l.entero("STAT");
  RMPCT = l.real("RMPCT");
  PT = l.real("PT");
  PB = l.real("PB");
  O1 = l.entero("O1", 0);
  F1 = l.real("F1", 1.0);
  if (sala.REV >= 32) {
    O2 = l.entero("O2", 0);
    F2 = l.real("F2", 1.0);
  }
}

void TRaw_Generator::cargue_MY() {
  if (!activo() || STAT <= 0) return;
  barra->Qmax += QT + barra->Q;
  barra->Qmin += QB + barra->Q;
  barra->P += PG;
  barra->Q += QG;
  // A machine of a bus tied to the slack does not move the slack's set
  // voltage: only the slack's own machines set it.
  auto* b = static_cast<TRaw_Bus*>(barra);
  const TRaw_Bus* propia = sala->barraDeNumero(IComoLeido);
  // A machine read on a PV bus that is tied to the slack finds b->IDE at 3 but its own bus's
  // IDELeido at 2, and leaves without touching VM. The return comes after the sums, so its power
  // still counts. Among machines that do set VM, the last one loaded wins.
  if (b->IDE == 3 && propia != nullptr && propia->IDELeido != 3) return;
  b->VM = VS;
}

// ---------------------------------------------------------------------------
// Branches

TRaw_Branch::TRaw_Branch(TSalaFlucar& sala, TLineaRaw& l) : TActorBiBarra(sala) {
  I = l.entero("I");
  J = enteroSinSigno(l, "J");
  CKT = l.nombre("CKT");
  R = l.real("R");
  X = l.real("X");
  B = l.real("B");
  RATEA = l.real("RATEA");
  RATEB = l.real("RATEB");
  RATEC = l.real("RATEC");
  if (sala.REV >= 32) {
    GI = l.real("GI");
    BI = l.real("BI");
    GJ = l.real("GJ");
    BJ = l.real("BJ");
    ST = l.entero("ST");
    MET = l.entero("MET");
  } else {
    // Old layouts may carry RATIO and ANGLE here: a value above 0.002 is a
    // ratio, anything smaller is the conductance GI.
    const NReal v = l.real("RATIO");
    // The value decides how many fields follow: 0.975 is a ratio, and ANGLE and GI are read after
    // it; 0.001 is already GI, and the next field is BI. RATIO then stays 0, which cargue_MY and
    // flujos take as the mark of a plain line.
    if (v > 0.002) {
      RATIO = v;
      ANGLE = l.real("ANGLE");
      GI = l.real("GI");
    } else {
      GI = v;
    }
    BI = l.real("BI");
    GJ = l.real("GJ");
    BJ = l.real("BJ");
    ST = l.entero("ST");
    MET = 1;
  }
  LEN = l.real("LEN");
  O1 = l.entero("O1", 0);
  F1 = l.real("F1", 1.0);
}

void TRaw_Branch::cargue_MY() {
  // The two ends of a tie are the same bus, so there is nothing between them to load.
  if (puente || !activo() || ST <= 0) return;
  TSistema& s = *sala->sistema;
  const int32_t a = barraA->ecuacion(), b = barraB->ecuacion();
  const NComplex z = complejoNuevo(R, X);
  if (RATIO == 0.0) {
    // Half of the charging goes to each end: B = 0.04 gives j0.02 at both. This call takes the
    // series impedance z, while cargarRelacion below takes its inverse.
    const NComplex medioB = complejoNuevo(0, B / 2);
    s.cargarCuadripoloPi(a, b, 0, medioB, z, medioB);
  } else {
    cargarRelacion(s, a, b, complejoInverso(z), complejoPolar(RATIO, gradosARadianes(ANGLE)), 1.0);
  }
  // These are already in per unit, unlike the bus shunts in MW and Mvar, so they are not divided
  // by SBASE.
  s.acumCoef(a, a, complejoNuevo(GI, BI));
  s.acumCoef(b, b, complejoNuevo(GJ, BJ));
}

TFlujosRama TRaw_Branch::flujos() const {
  const NComplex VA = tensionDe(barraA), VB = tensionDe(barraB);
  const NComplex y = complejoInverso(complejoNuevo(R, X));
  if (RATIO != 0.0) return flujosRelacion(VA, VB, y, complejoPolar(RATIO, gradosARadianes(ANGLE)), 1.0);
  const NComplex medioB = complejoNuevo(0, B / 2);
  // Each end current is the series current leaving that end plus the charging of its own half. The
  // series parts cancel in IA + IB, which leaves only the charging.
  const NComplex IA = (VA - VB) * y + VA * medioB;
  const NComplex IB = (VB - VA) * y + VB * medioB;
  return flujosDe(VA, VB, IA, IB);
}

// ---------------------------------------------------------------------------
// Transformers

TRaw_TransformerAdjust::TRaw_TransformerAdjust(TSalaFlucar& sala, TArchivoRaw& archivo, TLineaRaw& l)
    : TActorTriBarra(sala) {
  if (sala.REV == 26) {
    I = l.entero("I");
    J = enteroSinSigno(l, "J");
    CKT = l.nombre("CKT");
    ICONT = l.entero("ICONT");
    RMA = l.real("RMA");
    RMI = l.real("RMI");
    VMA = l.real("VMA");
    VMI = l.real("VMI");
    STEP = l.real("STEP");
    TABLE = l.entero("TABLE");
    CNTRL = l.entero("CNTRL");
    CR = l.real("CR");
    CX = l.real("CX");
    // An adjustment record has no status or control code under these names, so fixed values stand
    // in for them. esAjusteRev26 later keeps it out of the matrix, where its branch already is.
    STAT = 1;
    COD1 = 1;
    control = CNTRL;
    esAjusteRev26 = true;
    return;
  }
  I = l.entero("I");
  J = enteroSinSigno(l, "J");
  K = enteroSinSigno(l, "K");
  CKT = l.nombre("CKT");
  CW = l.entero("CW");
  CZ = l.entero("CZ");
  CM = l.entero("CM");
  MAG1 = l.real("MAG1");
  MAG2 = l.real("MAG2");
  NMETR = l.entero("NMETR");
  NAME = l.nombre("NAME");
  STAT = l.entero("STAT");
  // Kept now because cargue_MY may raise long after this line is gone. It must be taken before
  // siguiente reads on, or it would quote a later line of the record.
  if (K != 0) ubicacion = archivo.ubicacion();
  O1 = l.entero("O1", 0);
  F1 = l.real("F1", 1.0);
  // Windings in kV and impedances on the transformer's own base are not
  // converted to the system's per unit: refused rather than misread.
  const bool enServicio = STAT == 1 && K == 0;
  // Only two-winding records in service are held to this. The others are read through, so that the
  // reader stays in step with the lines of the file.
  if (enServicio && (CW != 1 || CZ != 1 || CM != 1))
    throw ELecturaRaw("TRaw_TransformerAdjust: CW, CZ y CM distintos de 1 no soportados (CW=" + std::to_string(CW) +
                      ", CZ=" + std::to_string(CZ) + ", CM=" + std::to_string(CM) + ")");

  std::string linea;
  // Takes exactly one line of the file at each call, without skipping blank ones. TLineaRaw keeps
  // its own copy, so linea can be reused while l2 and l3 are still in use.
  const auto siguiente = [&]() -> TLineaRaw {
    if (!archivo.leerLinea(linea))
      throw ELecturaRaw("TRaw_TransformerAdjust: el archivo termina dentro del registro del transformador " +
                        std::to_string(I) + "-" + std::to_string(J));
    return TLineaRaw(linea);
  };
  TLineaRaw l2 = siguiente();
  R1_2 = l2.real("R1-2");
  X1_2 = l2.real("X1-2");
  SBASE1_2 = l2.real("SBASE1-2");
  // parametros inverts this impedance, so a zero one is stopped while the record can still be
  // named.
  if (enServicio && R1_2 == 0.0 && X1_2 == 0.0)
    throw ELecturaRaw("TRaw_TransformerAdjust: impedancia R1-2 + jX1-2 nula");
  TLineaRaw l3 = siguiente();
  WINDV1 = l3.real("WINDV1");
  NOMV1 = l3.real("NOMV1");
  ANG1 = l3.real("ANG1");
  RATA1 = l3.real("RATA1");
  RATB1 = l3.real("RATB1");
  RATC1 = l3.real("RATC1");
  COD1 = l3.entero("COD1");
  CONT1 = l3.entero("CONT1");
  RMA1 = l3.real("RMA1");
  RMI1 = l3.real("RMI1");
  VMA1 = l3.real("VMA1");
  VMI1 = l3.real("VMI1");
  NTP1 = l3.entero("NTP1");
  TAB1 = l3.entero("TAB1");
  CR1 = l3.real("CR1");
  CX1 = l3.real("CX1");
  TLineaRaw l4 = siguiente();
  WINDV2 = l4.real("WINDV2");
  NOMV2 = l4.real("NOMV2");
  // A three-winding record has a fifth line (its third winding) in every
  // revision with this layout.
  if (K != 0) siguiente();
  control = K == 0 ? COD1 : 0;
}

bool TRaw_TransformerAdjust::parametros(NComplex& y, NComplex& t1, NReal& t2) const {
  // Leaves before writing y, t1 or t2, so callers must check the result before using them.
  if (esAjusteRev26) return false;
  y = complejoInverso(complejoNuevo(R1_2, X1_2));
  // Voltage-regulating transformers stand at their nominal ratio: taps are
  // not modelled.
  if (COD1 == 1) {
    t1 = complejoNuevo(1, 0);
    t2 = 1.0;
  } else {
    t1 = complejoPolar(WINDV1, gradosARadianes(ANG1));
    t2 = WINDV2;
  }
  return true;
}

void TRaw_TransformerAdjust::cargue_MY() {
  if (!activo() || STAT <= 0) return;
  // Raised at loading and not at reading, so a case whose three-winding transformers are all out
  // of service can still be solved.
  if (K != 0)
    throw std::runtime_error(
        "TRaw_TransformerAdjust.cargue_MY: transformador de tres devanados sin implementar; I: " + std::to_string(I) +
        " J: " + std::to_string(J) + " K: " + std::to_string(K) + " CKT: " + CKT + " NAME: " + NAME + ubicacion);
  NComplex y, t1;
  NReal t2;
  if (!parametros(y, t1, t2)) return;
  TSistema& s = *sala->sistema;
  const int32_t a = barraA->ecuacion(), b = barraB->ecuacion();
  cargarRelacion(s, a, b, y, t1, t2);
  s.acumCoef(a, a, complejoPorReal(1.0 / complejoModulo(t1), complejoNuevo(MAG1, MAG2)));
}

TFlujosRama TRaw_TransformerAdjust::flujos() const {
  NComplex y, t1;
  NReal t2;
  // An adjustment record gives an empty result: the flow belongs to the branch that it regulates.
  if (!parametros(y, t1, t2)) return {};
  return flujosRelacion(tensionDe(barraA), tensionDe(barraB), y, t1, t2);
}

// ---------------------------------------------------------------------------
// Switched shunts

TRaw_SwitcheShunt::TRaw_SwitcheShunt(TSalaFlucar& sala, TLineaRaw& l) : TActorMonoBarra(sala) {
  I = l.entero("I");
  MODSW = l.entero("MODSW");
  // Before revision 32 neither field is read and STAT keeps its default of 1, so the shunt counts
  // as in service.
  if (sala.REV >= 32) {
    ADJM = l.entero("ADJM");
    STAT = l.entero("STAT");
  }
  VSWHI = l.real("VSWHI");
  VSWLO = l.real("VSWLO");
  SWREM = l.entero("SWREM");
  if (sala.REV >= 32) {
    RMPCT = l.real("RMPCT");
    RMIDNT = l.nombre("RMIDNT");
  }
  BINIT = l.real("BINIT");
  // Reads pairs of step count and Mvar per step until the line or the eight places run out; a
  // count without its Mvar raises. Two steps of 25 and one of -50 leave BPositivo at 50 and
  // BNegativo at -50.
  while (nBloques < kMaxBloques && l.quedan()) {
    const std::string k = std::to_string(nBloques + 1);
    N[nBloques] = l.entero(("N" + k).c_str());
    B[nBloques] = l.real(("B" + k).c_str());
    (B[nBloques] < 0 ? BNegativo : BPositivo) += N[nBloques] * B[nBloques];
    ++nBloques;
  }
}

void TRaw_SwitcheShunt::cargue_MY() {
  if (!activo() || STAT <= 0) return;
  auto* bus = static_cast<TRaw_Bus*>(barra);
  if (MODSW >= 1) {
    // A controlling shunt holds its bus's voltage; a slack or PV bus
    // already does.
    if (bus->IDE == 1) bus->setIDE(2);
    bus->Qmax = BPositivo;
    bus->Qmin = BNegativo;
    bus->Q = BINIT;
  } else {
    // A locked shunt is its admittance at BINIT.
    bus->Qmax = BINIT;
    bus->Qmin = BINIT;
    const int32_t a = bus->ecuacion();
    sala->sistema->acumCoef(a, a, complejoNuevo(0, BINIT / sala->SBASE));
  }
}

// ---------------------------------------------------------------------------
// Other records

TRaw_AreaInterchange::TRaw_AreaInterchange(TSalaFlucar& sala, TLineaRaw& l) : TActorDato(sala) {
  I = l.entero("I");
  ISW = l.entero("ISW");
  PDES = l.real("PDES");
  PTOL = l.real("PTOL");
  ARNAME = l.nombre("ARNAME");
}

// Only the end record is read: a DC line would be a silent gap in the
// network.
TRaw_TwoTerminal_DCLine::TRaw_TwoTerminal_DCLine(TSalaFlucar& sala, TLineaRaw& l) : TActorBiBarra(sala) {
  texto = std::string(l.palabra());
  if (!TryStrToInt(texto, numero)) {
    numero = 0;
    texto = "0";
  }
  // Reached whatever number was read, so no object of this class is ever completed.
  throw ELecturaRaw("TRaw_TwoTerminal_DCLine. (FALTA IMPLEMENTAR)");
}

namespace {
// The first number of a record of a kind the load flow does not model. A
// record present (a number other than 0, or a name where later revisions
// open the record with one) stops the reading.
int32_t primerNumeroNoSoportado(TLineaRaw& l, const char* mensaje) {
  int32_t I = 0;
  // "0" passes, while "3" or a quoted name raises, so the value returned is always 0.
  if (!TryStrToInt(l.palabra(), I) || I != 0) throw ELecturaRaw(mensaje);
  return I;
}
}  // namespace

TRaw_TransformerImpedanceCorrectionTables::TRaw_TransformerImpedanceCorrectionTables(TSalaFlucar& sala, TLineaRaw& l)
    : TActorDato(sala) {
  I = primerNumeroNoSoportado(l, "TRaw_TransformerImpedanceCorrectionTables. (FALTA IMPLEMENTAR)");
}

TRaw_MultiTerminal_DCLine::TRaw_MultiTerminal_DCLine(TSalaFlucar& sala, TLineaRaw& l) : TActorDato(sala) {
  I = primerNumeroNoSoportado(l, "TRaw_MultiTerminal_DCLine. (FALTA IMPLEMENTAR)");
}

TRaw_Facts::TRaw_Facts(TSalaFlucar& sala, TLineaRaw& l) : TActorBiBarra(sala) {
  I = primerNumeroNoSoportado(l, "TRaw_Facts. (FALTA IMPLEMENTAR) ");
}

TRaw_Zone::TRaw_Zone(TSalaFlucar& sala, TLineaRaw& l) : TActorDato(sala) {
  I = l.entero("I");
  // The quotes of a quoted name stay in ZONAME, so a comparison with a bare name must allow for
  // them.
  ZONAME = l.nombre("ZONAME");
}

TRaw_Owner::TRaw_Owner(TSalaFlucar& sala, TLineaRaw& l) : TActorDato(sala) {
  I = l.entero("I");
  OWNAME = l.nombre("OWNAME");
}

}  // namespace zelbar
