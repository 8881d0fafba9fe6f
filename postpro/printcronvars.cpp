/*
 * Turns one definition line into a printer object, has the object check its variables and print
 * them, and writes it back as a line of the same layout. crearPrintCronVar takes the type word off
 * the line and picks a reader, which consumes the remaining parameters strictly in order through
 * TLectorLinea; the DefinicionStr methods write the fields in that same order, so reader and
 * writer must change together. Chequear collects messages about variables without data and has to
 * pass before Imprimir, which dereferences the variables untested. The table printers' Imprimir
 * hands the variable's matrix and the settings to the writers of print.h, while the script printer
 * exports the data and writes a script that loads them.
 */
#include "postpro/printcronvars.h"

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "model/auxiliares.h"
#include "model/fechas.h"
#include "model/textosdearrays.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/mathparser.h"
#include "postpro/lectorvorpex3defs.h"
#include "postpro/listacomentarioobjeto.h"

namespace zelbar {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Colour texts.

namespace {

// One row of the name table. Both directions search it from the top, so a colour entered twice
// would be written under its first name.
struct TColorConNombre {
  TColor color;
  const char* nombre;
};

// The toolkit's colour names (red in the low byte).
constexpr std::array<TColorConNombre, 22> kColoresConNombre{{
    {0x000000, "clBlack"},      {0x000080, "clMaroon"},    {0x008000, "clGreen"}, {0x008080, "clOlive"},
    {0x800000, "clNavy"},       {0x800080, "clPurple"},    {0x808000, "clTeal"},  {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},     {0x0000FF, "clRed"},       {0x00FF00, "clLime"},  {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},       {0xFF00FF, "clFuchsia"},   {0xFFFF00, "clAqua"},  {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"},   {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
    {0x1FFFFFFF, "clNone"},     {0x20000000, "clDefault"},
}};

}  // namespace

// A colour outside the table becomes "$" and eight hex digits, which StringToColor reads back:
// 0x123456 gives "$00123456". That text takes 10 bytes with its terminator, so it fits the buffer.
std::string ColorToString(TColor c) {
  for (const auto& k : kColoresConNombre)
    if (k.color == c) return k.nombre;
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(c));
  return buf;
}

// Tries the names first, ignoring ASCII case, then "$" plus hex digits, then a plain integer.
// "$FF" gives 15, then 15 * 16 + 15 = 255, the same value as clRed.
TColor StringToColor(const std::string& s) {
  for (const auto& k : kColoresConNombre)
    if (igualesSinMayusculasASCII(s, k.nombre)) return k.color;
  // -1 stands for "not readable" until the range test below, which turns it into the exception.
  int64_t x = -1;
  if (s.size() > 1 && s.front() == '$') {
    x = 0;
    for (size_t i = 1; i < s.size() && x >= 0; ++i) {
      const char c = minusculaASCII(s[i]);
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      // A character that is no hex digit, or a ninth digit, sets x to -1 and so ends the loop.
      // Eight digits at most keep x within 32 bits.
      x = d < 0 || i > 8 ? -1 : x * 16 + d;
    }
  } else if (!TryStrToInt(s, x)) {
    // Resets x so that the result does not depend on what a failed conversion left in it.
    x = -1;
  }
  // Catches the -1 of both branches as well as integers that are negative or need more than 32
  // bits.
  if (x < 0 || x > 0xFFFFFFFFLL) throw EConvertError("StringToColor: color desconocido " + s);
  return static_cast<TColor>(x);
}

// ---------------------------------------------------------------------------
// Texts of the definition lines.

namespace {

std::string bool_(bool b) { return b ? "True" : "False"; }
// Axis limits go out with precision 8, probabilities and histogram ranges with 15 (real15). A
// limit with more digits comes back rounded after a write and a read.
std::string escala(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 8, 3); }
std::string real15(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 15, 0); }
std::string q(const std::string& s) { return EntrecomillarSiNecesario(s); }

// The tab is added only once something has been written: "a", "", "b" gives two tabs between a and
// b, but an empty first part leaves none. The first part must therefore have text, or the columns
// after it shift.
std::string unir(std::initializer_list<std::string> partes) {
  std::string r;
  for (const std::string& p : partes) {
    if (!r.empty()) r += '\t';
    r += p;
  }
  return r;
}

// Starts with a comma because the callers append it to a text already begun.
std::string probabilidadesStr(const TDAofNReal& probs) {
  return probs.empty() ? ", PrintProbsAisladas= no"
                       : ", PrintProbsAisladas= " + DAOfNRealToStrCorchetes(probs, 4, 3, ", ");
}

// Writes the number of series, then four columns for each: name, chart type, axis and colour. The
// three setting lists are indexed by the variable's position without a test, so they must be at
// least as long as cronVars; leerComparacion fills them together.
std::string SeriesToStrConN(const TPrintCronVar_compararValoresMultiplesCronVars& p) {
  std::string r = std::to_string(p.cronVars.size());
  for (size_t i = 0; i < p.cronVars.size(); ++i)
    r += "\t" + NombreONil(p.cronVars[i]) + "\t" + TTipoGraficoToString(p.tiposGrafico[i]) + "\t" +
         TTipoEjeToString(p.ejes[i]) + "\t" + ColorToString(p.colores[i]);
  return r;
}

// The order is that of the reader of the second axis: title, then leerPrecision, then leerEscala.
std::string ejeStr(const TDescripcionEje& e) {
  return unir({q(e.titulo), std::to_string(e.precision), std::to_string(e.decimales), bool_(e.minAutomatico),
               bool_(e.maxAutomatico), escala(e.minimo), escala(e.maximo)});
}

// Step length in days, as the writers expect it: 168 hours give 7, 6 hours give 0.25.
NReal dias(const TCronVar& v) { return v.DurPaso_horas / 24.0; }

// Local time as a day number with the time of day as its fraction: 18:00 adds 64800 / 86400 =
// 0.75. The tm structure counts years from 1900 and months from 0, hence the two corrections.
double ahora() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         (tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec) / 86400.0;
}

// Paths end up inside quoted strings of the script, where R would take a backslash as the start of
// an escape.
std::string conBarras(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Bases.

namespace {
// Adds a message instead of raising, so one pass can report several variables. A variable is
// usable with at least one step, one chronicle and a matrix that is not empty; a null pointer is
// reported as "nil".
void chequearCronVar(const TCronVar* v, TDAofString& mensajes) {
  if (v && v->nPasos >= 1 && v->nCronicas >= 1 && !v->valores.empty()) return;
  const std::string n = v ? v->nombre : "nil";
  mensajes.push_back("La cronVar \"" + n + "\" no ha sido inicializada. Asegurese de que \"" + n +
                     "\" sea el resultado de al menos una cronOper o una postOper.");
}
}  // namespace

void TPrintCronVar::Chequear(TDAofString& mensajes) const {
  for (const TCronVar* v : CronVars()) chequearCronVar(v, mensajes);
}

std::string TPrintCronVar_UniCronVar::NombresCronVars() const { return cronVar ? cronVar->nombre : "nil"; }

std::string TPrintCronVar_UniCronVar::DefinicionStr() const { return Tipo() + "\t" + NombreONil(cronVar); }

std::string TPrintCronVar_MultiCronVar::NombresCronVars() const {
  std::string r;
  for (const TCronVar* v : cronVars) r += (r.empty() ? "" : ", ") + (v ? v->nombre : std::string("nil"));
  return r;
}

// Compares addresses, not names: another variable object with the same name does not count.
bool TPrintCronVar_MultiCronVar::UsaCronVar(const TCronVar* v) const {
  return std::find(cronVars.begin(), cronVars.end(), v) != cronVars.end();
}

// ---------------------------------------------------------------------------
// matrizDeDatos.

void TPrintCronVar_matrizDeDatos::Imprimir(TExcelFile& libro) {
  // The reference needs a variable that is not null, which Chequear establishes.
  const TCronVar& v = *cronVar;
  const size_t n = static_cast<size_t>(v.nCronicas);
  if (titulosColumnas.size() > n) {
    std::string m = "Error, en TPrintCronVar_matrizDeDatos. \nDe la cronVar: " + v.nombre +
                    "\nEspecificó más titulos de columnas que la cantidad columnas de la matriz.\n Se ignoran los "
                    "títulos: \n";
    for (size_t j = n; j < titulosColumnas.size(); ++j) m += ", " + titulosColumnas[j];
    throw EDatosErroneos(m);
  }
  // Works on a copy so that DefinicionStr keeps writing only the titles that were given. With 4
  // chronicles and 2 titles the loop adds "Cron_3" and "Cron_4".
  TDAofString titulos = titulosColumnas;
  for (size_t j = titulos.size(); j < n; ++j) titulos.push_back("Cron_" + std::to_string(j + 1));
  // The chart scale comes from this class's own four fields; of eje1 only the title is used here.
  printMatrizDeDatos(libro, nombreHoja, v.valores, titulo, eje1.titulo, titulos, v.nPasos, v.nCronicas,
                     v.PrimeraMuestra_dt, dias(v), imprimirPromedio, graficar,
                     {minAutomaticoGrafico, maxAutomaticoGrafico, minimoGrafico, maximoGrafico});
}

std::string TPrintCronVar_matrizDeDatos::ParametrosStr() const {
  return "Imprimir Promedio= " + BoolToSiNo(imprimirPromedio) + ", Graficar= " + BoolToSiNo(graficar);
}

// Must follow the order of leerMatriz, which expects the number of titles before the titles
// themselves.
std::string TPrintCronVar_matrizDeDatos::DefinicionStr() const {
  return unir({TPrintCronVar_UniCronVar::DefinicionStr(), q(nombreHoja), q(titulo), q(eje1.titulo),
               StringsToStrConN(titulosColumnas), std::to_string(eje1.precision), std::to_string(eje1.decimales),
               bool_(imprimirPromedio), bool_(graficar), bool_(minAutomaticoGrafico), bool_(maxAutomaticoGrafico),
               escala(minimoGrafico), escala(maximoGrafico)});
}

// ---------------------------------------------------------------------------
// Histograms.

std::string TPrintCronVar_HistogramaBase::ParametrosStr() const {
  return "Imprimir Promedio= " + BoolToSiNo(imprimirPromedio) + probabilidadesStr(probabilidades);
}

// The part shared by the histogram definitions, in the order of leerHistogramaComun. Both ordenar
// and probabilidadesDeExcedencia are written, so the line has the layout of version 4 or later.
std::string TPrintCronVar_HistogramaBase::parametrosComunesStr() const {
  return unir({TPrintCronVar_UniCronVar::DefinicionStr(), q(nombreHoja), q(titulo), q(eje1.titulo),
               std::to_string(eje1.precision), std::to_string(eje1.decimales), bool_(imprimirCronicas),
               bool_(imprimirPromedio), bool_(ordenar), bool_(probabilidadesDeExcedencia),
               DAOfNRealToStrConN(probabilidades, 8, 3)});
}

// Unlike the matrix printer, this one takes its chart scale from eje1.
void TPrintCronVar_histograma::Imprimir(TExcelFile& libro) {
  const TCronVar& v = *cronVar;
  printHistograma(libro, nombreHoja, v.valores, titulo, eje1.titulo, v.nPasos, v.nCronicas, v.PrimeraMuestra_dt,
                  dias(v), imprimirCronicas, imprimirPromedio, ordenar, probabilidadesDeExcedencia, probabilidades,
                  graficar, eje1.escala());
}

std::string TPrintCronVar_histograma::ParametrosStr() const {
  return "Imprimir Promedio= " + BoolToSiNo(imprimirPromedio) + ", Graficar= " + BoolToSiNo(graficar) +
         probabilidadesStr(probabilidades);
}

std::string TPrintCronVar_histograma::DefinicionStr() const {
  return unir({parametrosComunesStr(), bool_(graficar), bool_(eje1.minAutomatico), bool_(eje1.maxAutomatico),
               escala(eje1.minimo), escala(eje1.maximo)});
}

// Writes a text file of its own: nombreHoja is the file name here, and the workbook supplies
// nothing but its note.
void TPrintCronVar_histograma_text::Imprimir(TExcelFile& libro) {
  const TCronVar& v = *cronVar;
  printHistogramaTexto(nombreHoja, libro.nota, v.valores, titulo, v.nPasos, v.nCronicas, v.PrimeraMuestra_dt, dias(v),
                       eje1.precision, eje1.decimales, imprimirCronicas, imprimirPromedio, ordenar,
                       probabilidadesDeExcedencia, probabilidades);
}

// Ends after the probabilities, as leerHistogramaTexto does: a text table has no chart settings.
std::string TPrintCronVar_histograma_text::DefinicionStr() const { return parametrosComunesStr(); }

// nPuntos is passed as the number of classes. The writer raises for fewer than 2 or for an empty
// range, so values set without the reader are still tested.
void TPrintCronVar_HistogramaGlobal::Imprimir(TExcelFile& libro) {
  printHistogramaGlobal(libro, nombreHoja, cronVar->valores, titulo, eje1.titulo, valorMinimo, valorMaximo, nPuntos);
}

std::string TPrintCronVar_HistogramaGlobal::DefinicionStr() const {
  return unir({TPrintCronVar_UniCronVar::DefinicionStr(), q(nombreHoja), q(titulo), q(eje1.titulo),
               std::to_string(eje1.precision), std::to_string(eje1.decimales), real15(valorMinimo), real15(valorMaximo),
               std::to_string(nPuntos)});
}

// ---------------------------------------------------------------------------
// Comparison.

void TPrintCronVar_compararValoresMultiplesCronVars::Chequear(TDAofString& mensajes) const {
  // The x-axis variable is tested apart from the series, and only when it forms the axis; with a
  // time axis it may be null.
  TPrintCronVar::Chequear(mensajes);
  if (tipoEjeX == TEje::CronVar) chequearCronVar(cronVarEjeX, mensajes);
}

// Gathers the settings for one call. The matrices are passed by address, so the variables must
// stay alive and unchanged until the writer returns.
void TPrintCronVar_compararValoresMultiplesCronVars::Imprimir(TExcelFile& libro) {
  TParamsComparacion a;
  a.tipoValores = valoresAComparar;
  a.p1 = probabilidad;
  a.ordenar = ordenar;
  a.p2 = probabilidad2;
  for (const TCronVar* v : cronVars) {
    a.nombres.push_back(v->nombre);
    a.matrices.push_back(&v->valores);
  }
  // The first variable sets the start date and step length for the whole table; those of the
  // others are not looked at. front() needs a list that is not empty, which leerComparacion
  // enforces.
  a.fechaIni = cronVars.front()->PrimeraMuestra_dt;
  a.durPasoDias = dias(*cronVars.front());
  // Without an x variable the matrix pointer keeps its null default, which the writer accepts as
  // long as the axis is not a chronicle variable.
  if (cronVarEjeX) {
    a.nombreCronVarX = cronVarEjeX->nombre;
    a.valoresCronVarX = &cronVarEjeX->valores;
  }
  a.nombreHoja = nombreHoja;
  a.titulo = titulo;
  a.graficar = graficar;
  a.tipos = tiposGrafico;
  a.ejes = ejes;
  a.colores = colores;
  a.tituloEjeY = eje1.titulo;
  a.escalaY = eje1.escala();
  a.tituloEjeY2 = eje2.titulo;
  a.escalaY2 = eje2.escala();
  a.tipoEjeX = tipoEjeX;
  a.tituloEjeX = tituloEjeX;
  printCompararValores(libro, a);
}

std::string TPrintCronVar_compararValoresMultiplesCronVars::ParametrosStr() const {
  const std::string valores = valoresAComparar == TTipoValoresAComparar::pbex
                                  ? "Valores a Comparar= P.E. " + real15(probabilidad) + "[p.u], "
                                  : "Valores a Comparar= " + TTipoValoresACompararToString(valoresAComparar) + ", ";
  return valores + (graficar ? "Graficar= si" : "Graficar= no");
}

// Leaves out kColorSinCambio, which marks a series without a colour of its own, as the series of
// version 0 lines are.
TDAOfTColor TPrintCronVar_compararValoresMultiplesCronVars::ColoresUsados() const {
  TDAOfTColor r;
  for (TColor c : colores)
    if (c != kColorSinCambio) r.push_back(c);
  return r;
}

// Writes the layout that leerComparacion reads for versions above 16: x-axis title and second axis
// included, without the extra boolean of versions 15 and 16. The axis variable goes out even for a
// time axis, because the reader takes that column in either case.
std::string TPrintCronVar_compararValoresMultiplesCronVars::DefinicionStr() const {
  return unir({Tipo(),
               SeriesToStrConN(*this),
               q(nombreHoja),
               q(titulo),
               q(eje1.titulo),
               std::to_string(eje1.precision),
               std::to_string(eje1.decimales),
               q(TTipoValoresACompararToString(valoresAComparar)),
               real15(probabilidad),
               q(tituloEjeX),
               TEjeToXLConst(tipoEjeX),
               NombreONil(cronVarEjeX),
               ordenar ? "-1" : "0",
               real15(probabilidad2),
               bool_(graficar),
               bool_(eje1.minAutomatico),
               bool_(eje1.maxAutomatico),
               escala(eje1.minimo),
               escala(eje1.maximo),
               ejeStr(eje2)});
}

// ---------------------------------------------------------------------------
// Script printer.

void TPrintCronVar_R::Imprimir(TExcelFile& libro) {
  ejecutar = false;
  cerrar = false;
  // Keeps the neutral formats in force for the export and the date line below; the destructor
  // releases them on an exception too.
  TFormatosNeutros formatos;
  enum class TScript { R, Octave, Matlab };
  TScript tipo;
  // The comparison is exact, case included. An unknown language raises here, before a folder or
  // file is created.
  if (lenguaje == "R")
    tipo = TScript::R;
  else if (lenguaje == "Octave")
    tipo = TScript::Octave;
  else if (lenguaje == "Matlab")
    tipo = TScript::Matlab;
  else
    throw EDatosErroneos("TPrintCronVar_R, tipo script desconocido: " + lenguaje);
  const bool r = tipo == TScript::R;
  // Changes the member itself, so a definition written later also shows forward slashes.
  carpeta = conBarras(carpeta);
  // create_directory makes just the last level, so a missing parent folder ends in an exception.
  // An empty folder name skips this and leaves the files in the current directory.
  if (!carpeta.empty() && !fs::is_directory(carpeta)) fs::create_directory(carpeta);
  // The slash is added only after a folder; otherwise "datos" would become "/datos", at the root
  // of the file system.
  const std::string prefijo = carpeta.empty() ? std::string() : carpeta + "/";
  for (const TCronVar* v : cronVars) v->exportarCSV(prefijo + v->nombre, libro.nota);

  const std::string qq = "\"";
  std::string s = "# " + libro.nota + "\n";
  s += std::string("# Inicio ") + (r ? "R" : "Octave") + " script generado por Zelbar\n";
  s += "# Versión Zelbar: _176\n";
  s += "# Fecha: " + dateTimeToStr(ahora(), formatosEnVigor()) + "\n";
  s += r ? "setwd(" + qq + carpeta + qq + ")\n" : "cd " + qq + carpeta + qq + "\n";
  // The load statements name the files without a folder, since the script has already changed to
  // it. Each variable's name is both file stem and script identifier, so it has to be valid in the
  // chosen language. In R, read.table returns a data frame; as.matrix makes the values one numeric
  // matrix.
  for (const TCronVar* v : cronVars) {
    const std::string& n = v->nombre;
    const std::string p = conBarras(n);
    if (r) {
      s += n + " <- as.matrix( read.table( " + qq + p + ".csv" + qq + ",  skip=0, header=FALSE, sep=" + qq + "," + qq +
           ", dec=" + qq + "." + qq + " )) \n";
      s += n + "_def <- read.table( " + qq + p + "_def.csv" + qq + ",  skip=0, header=FALSE, sep=" + qq + "," + qq +
           ", dec=" + qq + "." + qq + " ) \n";
    } else {
      s += n + "= csvread( " + qq + p + ".csv" + qq + " ); \n";
      s += n + "_def= csvread( " + qq + p + "_def.csv" + qq + " ); \n";
    }
  }
  // The user's text follows the load statements, so it can use the variables under their names.
  s += script + "\n";
  if (cerrar) s += r ? "q()\n" : "exit\n";
  const std::string archivo = prefijo + nombreArchivo + (r ? ".R" : ".m");
  // Binary mode keeps the line ends as written, and trunc replaces the script of an earlier run.
  std::ofstream f(archivo, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("TPrintCronVar_R: no se puede crear el archivo " + archivo);
  f << s;
  // Forces the text out now, so that a full disk shows in the test below; an error on closing in
  // the destructor would pass unnoticed.
  f.flush();
  if (!f) throw std::runtime_error("TPrintCronVar_R: no se pudo escribir el archivo " + archivo);
}

std::string TPrintCronVar_R::ParametrosStr() const { return carpeta + ", " + nombreArchivo + ", " + script; }

// The script is URL-encoded because its tabs and line breaks would split a definition of one
// tab-separated line; leerScript decodes it.
std::string TPrintCronVar_R::DefinicionStr() const {
  return unir({Tipo(), CronVarsToStrConN(cronVars), q(carpeta), q(nombreArchivo), q(URLEncodeStr(script)), q(lenguaje),
               bool_(ejecutar), bool_(cerrar)});
}

// ---------------------------------------------------------------------------
// The factory.

namespace {

// The parameter readers of one line, by kind.
class TLectorLinea {
 public:
  // The line arrives without its type word and is kept as an own copy that shrinks with each read.
  // The reference needs the lector to outlive this object.
  TLectorLinea(TLectorVorpex3Defs& lector, std::string linea) : l_(lector), linea_(std::move(linea)) {}

  // Takes the next parameter off the line, so the order of calls is the file format. Keep each
  // read in its own statement: C++ does not fix the order in which function arguments are
  // evaluated.
  std::string texto() { return l_.LeerParametro(linea_); }
  int32_t entero() { return StrToInt(texto()); }
  NReal real() { return EvaluarExpresionReal(texto()); }
  bool booleano() { return TextToBool(texto()); }
  TCronVar* variable() { return l_.BuscarCronVar(texto()); }
  int32_t version() const { return l_.version; }
  // A negative count would run the loops zero times and pass for an empty list; it is rejected
  // instead. Zero is allowed.
  int32_t cantidad() {
    const int32_t n = entero();
    if (n < 0) throw EDatosErroneos("La cantidad no puede ser negativa: " + std::to_string(n));
    return n;
  }
  // With the flag set, "Líneas" means the scatter type, as in lines of versions 0 and 1; other
  // texts are read as usual.
  TTipoGrafico tipoGrafico(bool lineasComoDispersion) {
    const std::string s = texto();
    if (lineasComoDispersion && s == "Líneas") return TTipoGrafico::dispersion;
    return StringToTTipoGrafico(s);
  }

 private:
  TLectorVorpex3Defs& l_;
  std::string linea_;
};

void leerTitulos(TLectorLinea& p, TPrintCronVar& x) {
  x.nombreHoja = p.texto();
  x.titulo = p.texto();
  x.eje1.titulo = p.texto();
}

void leerPrecision(TLectorLinea& p, TDescripcionEje& e) {
  e.precision = p.entero();
  e.decimales = p.entero();
}

// Both automatic flags come before both limits. The limits are read even when the flags make them
// irrelevant, to keep the position in the line.
void leerEscala(TLectorLinea& p, TDescripcionEje& e) {
  e.minAutomatico = p.booleano();
  e.maxAutomatico = p.booleano();
  e.minimo = p.real();
  e.maximo = p.real();
}

std::unique_ptr<TPrintCronVar> leerMatriz(TLectorLinea& p) {
  auto x = std::make_unique<TPrintCronVar_matrizDeDatos>();
  x->cronVar = p.variable();
  leerTitulos(p, *x);
  const int32_t n = p.cantidad();
  for (int32_t k = 0; k < n; ++k) x->titulosColumnas.push_back(p.texto());
  leerPrecision(p, x->eje1);
  x->imprimirPromedio = p.booleano();
  x->graficar = p.booleano();
  // Same order as leerEscala, but the target is the printer's own fields, so that function cannot
  // be used here.
  x->minAutomaticoGrafico = p.booleano();
  x->maxAutomaticoGrafico = p.booleano();
  x->minimoGrafico = p.real();
  x->maximoGrafico = p.real();
  return x;
}

void leerHistogramaComun(TLectorLinea& p, TPrintCronVar_HistogramaBase& x) {
  x.cronVar = p.variable();
  leerTitulos(p, x);
  leerPrecision(p, x.eje1);
  x.imprimirCronicas = p.booleano();
  x.imprimirPromedio = p.booleano();
  // Lines before version 4 lack these two columns; the fields then keep their defaults.
  if (p.version() >= 4) {
    x.ordenar = p.booleano();
    x.probabilidadesDeExcedencia = p.booleano();
  }
  const int32_t n = p.cantidad();
  for (int32_t k = 0; k < n; ++k) x.probabilidades.push_back(p.real());
}

std::unique_ptr<TPrintCronVar> leerHistograma(TLectorLinea& p) {
  auto x = std::make_unique<TPrintCronVar_histograma>();
  leerHistogramaComun(p, *x);
  x->graficar = p.booleano();
  leerEscala(p, x->eje1);
  return x;
}

std::unique_ptr<TPrintCronVar> leerHistogramaTexto(TLectorLinea& p) {
  auto x = std::make_unique<TPrintCronVar_histograma_text>();
  leerHistogramaComun(p, *x);
  // A name without a dot gets the extension: "tabla" becomes "tabla.xlt", while "tabla.txt" stays.
  if (x->nombreHoja.find('.') == std::string::npos) x->nombreHoja += ".xlt";
  return x;
}

// The range test is written as a negated "greater than" so that a NaN limit fails as well: 0 to 10
// with 2 points passes, 10 to 10 does not.
std::unique_ptr<TPrintCronVar> leerHistogramaGlobal(TLectorLinea& p) {
  auto x = std::make_unique<TPrintCronVar_HistogramaGlobal>();
  x->cronVar = p.variable();
  leerTitulos(p, *x);
  leerPrecision(p, x->eje1);
  x->valorMinimo = p.real();
  x->valorMaximo = p.real();
  x->nPuntos = p.entero();
  // The class width divides by both.
  if (x->nPuntos < 2 || !(x->valorMaximo > x->valorMinimo))
    throw EDatosErroneos(
        "TPrintCronVar_HistogramaGlobal: se necesitan al menos 2 puntos y un valor máximo mayor "
        "que el mínimo (nPuntos= " +
        std::to_string(x->nPuntos) + ")");
  return x;
}

std::unique_ptr<TPrintCronVar> leerComparacion(TLectorLinea& p) {
  auto x = std::make_unique<TPrintCronVar_compararValoresMultiplesCronVars>();
  const int32_t v = p.version();
  const int32_t n = p.cantidad();
  // Version 0 lists only the variables here, with their chart types further on; from version 1
  // each variable is followed by its type, axis and colour.
  if (v == 0) {
    for (int32_t k = 0; k < n; ++k) x->cronVars.push_back(p.variable());
  } else {
    for (int32_t k = 0; k < n; ++k) {
      x->cronVars.push_back(p.variable());
      x->tiposGrafico.push_back(p.tipoGrafico(v == 1));
      x->ejes.push_back(StringToTTipoEje(p.texto()));
      x->colores.push_back(StringToColor(p.texto()));
    }
  }
  leerTitulos(p, *x);
  leerPrecision(p, x->eje1);
  x->valoresAComparar = StringToTTipoValoresAComparar(p.texto());
  x->probabilidad = p.real();
  if (v >= 16) x->tituloEjeX = p.texto();
  // From version 14 the axis kind and variable are in the line. Older lines get a time axis with
  // the first series as its variable, or null when there are no series.
  if (v >= 14) {
    x->tipoEjeX = StringToTEje(p.texto());
    x->cronVarEjeX = p.variable();
  } else {
    x->tipoEjeX = TEje::tiempo;
    x->cronVarEjeX = x->cronVars.empty() ? nullptr : x->cronVars.front();
  }
  // Versions 15 and 16 hold one more boolean here. Its value is dropped, but it must be consumed
  // or the columns after it would be read one place off.
  if (v == 15 || v == 16) p.booleano();
  if (v >= 4) {
    x->ordenar = p.booleano();
    x->probabilidad2 = p.real();
  }
  x->graficar = p.booleano();
  // The chart types of version 0 come after graficar, one for each variable, so n is used again.
  // Axis and colour are not in such a line and are filled in, which keeps the lists equally long.
  if (v == 0)
    for (int32_t k = 0; k < n; ++k) {
      x->tiposGrafico.push_back(p.tipoGrafico(true));
      x->ejes.push_back(TTipoEje::Primario);
      x->colores.push_back(kColorSinCambio);
    }
  leerEscala(p, x->eje1);
  if (v >= 16) {
    x->eje2.titulo = p.texto();
    leerPrecision(p, x->eje2);
    leerEscala(p, x->eje2);
  }
  // Imprimir takes the date and step from the first variable, so an empty list must not get that
  // far.
  if (x->cronVars.empty()) throw EDatosErroneos("CompararValoresMultiplesCronVars: no hay cronVars que comparar");
  return x;
}

std::unique_ptr<TPrintCronVar> leerScript(TLectorLinea& p) {
  auto x = std::make_unique<TPrintCronVar_R>();
  const int32_t n = p.cantidad();
  for (int32_t k = 0; k < n; ++k) x->cronVars.push_back(p.variable());
  x->carpeta = p.texto();
  x->nombreArchivo = p.texto();
  x->script = URLDecodeStr(p.texto());
  x->lenguaje = p.texto();
  // Lines before version 13 end at the language.
  if (p.version() >= 13) {
    x->ejecutar = p.booleano();
    x->cerrar = p.booleano();
  }
  return x;
}

}  // namespace

// Takes the line by value because reading consumes it.
std::unique_ptr<TPrintCronVar> crearPrintCronVar(TLectorVorpex3Defs& lector, std::string linea) {
  using TLeer = std::unique_ptr<TPrintCronVar> (*)(TLectorLinea&);
  // The keys must be in lower case, since the type word is lowered before the comparison. The
  // script printer has two names for one reader.
  static constexpr std::array<std::pair<const char*, TLeer>, 7> kTipos{{
      {"matrizdedatos", leerMatriz},
      {"histograma", leerHistograma},
      {"histograma_text", leerHistogramaTexto},
      {"histogramaglobal", leerHistogramaGlobal},
      {"compararvaloresmultiplescronvars", leerComparacion},
      {"r", leerScript},
      {"script_r_octave_matlab", leerScript},
  }};
  // Reading the type also removes it, so the chosen reader starts at the first parameter.
  const std::string tipo = minusculasASCII(lector.LeerParametro(linea));
  for (const auto& [clave, leer] : kTipos)
    if (tipo == clave) {
      // Moving the line is fine inside the loop because this branch returns.
      TLectorLinea p(lector, std::move(linea));
      return leer(p);
    }
  throw EDatosErroneos("Tipo de PrintCronVar desconocido \"" + tipo + "\" leyendo la línea " +
                       std::to_string(lector.kLinea));
}

}  // namespace zelbar
