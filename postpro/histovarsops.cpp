/*
 * Turns template lines into operations that reduce rows of simulation results to tables of steps
 * by chronicles, runs them in a forward pass over the result sets and exports the tables as CSV. A
 * keyword selects a function of kTiposCronOper, which reads the parameters and builds the
 * operation on CronVars and indices that the reader looks up. TVarIdxs::resolver must have tied
 * the indices to their set before Preparar, which sizes the results and keeps the columns and the
 * set. EvaluarCronOpers then moves a cursor per set to the same chronicle and step, puts the
 * position in the shared context and calls Evaluar, which stores an aggregate of the loaded row in
 * that cell.
 */
#include "postpro/histovarsops.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <locale>
#include <stdexcept>

#include "model/auxiliares.h"
#include "model/fechas.h"
#include "model/textosdearrays.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "postpro/lectorvorpex3defs.h"
#include "postpro/listacomentarioobjeto.h"
#include "postpro/tvorpex.h"

namespace zelbar {

// Ties the index to a set by pointer, so the set must outlive it. Until this runs resultado is
// what conjuntoDe tests, and a null there stops Preparar.
void TVarIdxs::resolver(TResultadosSim_MultiARchivo& conjunto) {
  columnas = conjunto.IndicesVariable(actor, variable);
  resultado = &conjunto;
}

// Tab-separated fields. The names are quoted when they need it; the file goes last and as it is.
std::string TVarIdxs::DefinicionStr() const {
  return EntrecomillarSiNecesario(nombre) + '\t' + EntrecomillarSiNecesario(actor) + '\t' +
         EntrecomillarSiNecesario(variable) + '\t' + archivo;
}

// Several operations may name the same CronVar, so this can run more than once on it. The first
// call allocates zeros, a repeated shape changes nothing, and another shape discards the values
// and starts again from zeros.
void TCronVar::inicializar(int32_t nCronicas_, int32_t nPasos_, double PrimeraMuestra_dt_, double DurPaso_horas_) {
  if (nCronicas_ < 1 || nPasos_ < 1)
    throw EDatosErroneos("TCronVar.inicializar: llamaron al inicializar de la CronVar " + nombre +
                         " con nCronicas o nPasos <= 0. Asegurese que todas las CronVars que son usadas como "
                         "parámetro en una PostOper sean utilizadas antes por una CronOper.");
  // Without a context the sink is null and is passed on as such to escribirConsola.
  const TSumideroAdvertencias* s = contexto_ ? contexto_->sumidero : nullptr;
  if (nPasos > 0) {
    // Returning here keeps what is already stored, so a second operation on a CronVar of the same
    // shape does not wipe the cells of the first.
    if (nPasos == nPasos_ && nCronicas == nCronicas_) return;
    escribirConsola(s, "ATENCION!: Reinicializando CronVar: " + nombre + "( " + std::to_string(nPasos) + "x" +
                           std::to_string(nCronicas) + " )->( " + std::to_string(nPasos_) + "x" +
                           std::to_string(nCronicas_) + " )");
    valores.clear();
  }
  nCronicas = nCronicas_;
  nPasos = nPasos_;
  PrimeraMuestra_dt = PrimeraMuestra_dt_;
  DurPaso_horas = DurPaso_horas_;
  // One row per step and one column per chronicle: 52 steps of 100 chronicles make 52 vectors of
  // 100 zeros. Cells that no operation writes therefore read as 0.
  valores.assign(static_cast<size_t>(nPasos), TDAofNReal(static_cast<size_t>(nCronicas), 0.0));
  escribirConsola(s,
                  "Inicializar( " + nombre + ", " + std::to_string(nPasos) + "x" + std::to_string(nCronicas) + " ) ");
}

// Raises the error for a cell outside the table. The message gives both the shape and the
// requested indices, which count from 0: with 52 steps the last valid one is 51.
void TCronVar::fueraDeForma(int32_t kPaso, int32_t kCronica) const {
  throw EEstadoIncorrecto("TCronVar: la CronVar " + nombre + " de " + std::to_string(nPasos) + " pasos y " +
                          std::to_string(nCronicas) + " crónicas no tiene el paso " + std::to_string(kPaso) +
                          " ni la crónica " + std::to_string(kCronica) + " (índices desde 0)");
}

std::string TCronVar::DefinicionStr() const { return EntrecomillarSiNecesario(nombre); }

namespace {

// Binary mode keeps each '\n' as a single byte on every platform, and the classic locale keeps the
// integers written with << free of thousands separators, which would otherwise break the
// comma-separated columns.
std::ofstream crear(const std::string& ruta) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f.imbue(std::locale::classic());
  if (!f) throw std::runtime_error("TCronVar.exportarCSV: no pude crear el archivo " + ruta);
  return f;
}

// Buffered output may fail only when it is flushed, for instance on a full disk. Closing first and
// testing afterwards catches that, as well as any write that failed earlier and left the stream in
// error.
void cerrar(std::ofstream& f, const std::string& ruta) {
  f.close();
  if (!f) throw std::runtime_error("TCronVar.exportarCSV: no pude escribir el archivo " + ruta);
}

}  // namespace

// Writes two files: the values, a line per step and a column per chronicle, and a "_def" file of
// name,value lines that says how to place them in time. The first is closed and checked before the
// second is created, so a failure there leaves no new definition behind.
void TCronVar::exportarCSV(const std::string& archivoBase, const std::string& idstr) const {
  const std::string rutaValores = archivoBase + ".csv";
  std::ofstream f = crear(rutaValores);
  for (int32_t k = 0; k < nPasos; ++k) {
    // The first column goes outside the loop so that commas fall only between values. It needs at
    // least one chronicle, which inicializar guarantees for any table that has steps.
    f << FloatToStr(valor(k, 0));
    for (int32_t c = 1; c < nCronicas; ++c) f << ',' << FloatToStr(valor(k, c));
    f << '\n';
  }
  cerrar(f, rutaValores);

  const std::string rutaDef = archivoBase + "_def.csv";
  std::ofstream d = crear(rutaDef);
  // The start is written both as an exact day number and split into calendar parts, so a reader of
  // the file can use it without knowing the day-number epoch.
  int anio, mes, dia, hora, minuto, segundo, ms;
  DecodeDate(PrimeraMuestra_dt, anio, mes, dia);
  DecodeTime(PrimeraMuestra_dt, hora, minuto, segundo, ms);
  d << "nPasos," << nPasos << '\n'
    << "nCronicas," << nCronicas << '\n'
    << "DurPaso_horas," << FloatToStrExacto(DurPaso_horas) << '\n'
    << "PrimeraMuestra_dt," << FloatToStrExacto(PrimeraMuestra_dt) << '\n'
    << "PrimeraMuestra_Year," << anio << '\n'
    << "PrimeraMuestra_Month," << mes << '\n'
    << "PrimeraMuestra_Day," << dia << '\n'
    << "PrimeraMuestra_Hour," << hora << '\n'
    << "PrimeraMuestra_Minute," << minuto << '\n'
    << "PrimeraMuestra_Second," << segundo << '\n'
    << "PrimeraMuestra_MilliSecond," << ms << '\n'
    << "idstr," << idstr << '\n';
  cerrar(d, rutaDef);
}

// ---------------------------------------------------------------------------
// Chronicle operations.

namespace {

const std::string kFinLinea = "\r\n";

std::string nombreDe(const TVarIdxs* i) { return i ? EntrecomillarSiNecesario(i->nombre) : "nil"; }

// Kept apart from conjuntoDe and marked noreturn, so that the latter can go on to dereference the
// pointer.
[[noreturn]] void sinConjunto(const TVarIdxs& i) {
  throw EEstadoIncorrecto("TCronOper.Preparar: el índice " + i.nombre +
                          " no está ligado a ningún archivo de resultados (la plantilla se leyó sin abrirlos)");
}

// Every Preparar here reaches its set through this function, so an index that was never resolved
// ends in a clear error instead of a null dereference.
TResultadosSim_MultiARchivo& conjuntoDe(const TVarIdxs& i) {
  if (!i.resultado) sinConjunto(i);
  return *i.resultado;
}

// realCorto serves the definition lines and real16 the parameter descriptions, which show up to 16
// significant digits.
std::string realCorto(double x) { return FloatToStr(x); }
std::string real16(double x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 16, 10); }
const char* booleano(bool b) { return b ? "True" : "False"; }

}  // namespace

// Also used in error messages about unprepared operations, so it accepts a null result and writes
// "nil" for it.
std::string TCronOper::NombresResultados() const {
  std::string r = res ? res->nombre : "nil";
  if (const TCronVar* s = segundoResultado()) r += ", " + s->nombre;
  return r;
}

// Gives both results the same shape, so that one pair of step and chronicle indices is valid in
// either. The number of steps and the start come from the horizon, but the step length comes from
// the set being read. The number of chronicles is asked of the operation, since one may store
// fewer than are run.
void TCronOper::dimensionar(const TContextoVorpex& ctx, const TResultadosSim_MultiARchivo& conjunto) const {
  const int32_t nc = nCronicasResultado(ctx);
  const double horas = conjunto.HorasDelPaso();
  res->inicializar(nc, ctx.nPasosHorizonte, ctx.fechaIniHorizonte, horas);
  if (TCronVar* s = segundoResultado()) s->inicializar(nc, ctx.nPasosHorizonte, ctx.fechaIniHorizonte, horas);
}

// conjunto_ is assigned last, once the index has proved to be resolved and the results have been
// sized. EvaluarCronOpers takes a null set as the sign of an operation that is not prepared.
void TCronOperUnIndice::Preparar(const TContextoVorpex& ctx) {
  TResultadosSim_MultiARchivo& c = conjuntoDe(*idx);
  dimensionar(ctx, c);
  columnas = idx->columnas;
  conjunto_ = &c;
}

std::string TCronOperUnIndice::NombresIndices() const { return idx->nombre; }

// Fields follow the order in which the factory functions read them: keyword, result, second result
// if the operation has one, index, and then whatever colaDefinicion adds. A change in either order
// has to be made in both places.
std::string TCronOperUnIndice::DefinicionStr() const {
  std::string r = Tipo() + '\t' + NombreONil(res);
  if (conSegundoResultado()) r += '\t' + NombreONil(segundoResultado());
  return r + '\t' + nombreDe(idx) + colaDefinicion();
}

// Evaluar makes one call on one loaded row with both column lists, so the two indices must belong
// to the very same set object; the addresses are compared, not the file names. The check comes
// before the base method, so a mismatch leaves the results unsized.
void TCronOperDosIndices::Preparar(const TContextoVorpex& ctx) {
  if (&conjuntoDe(*idx2) != &conjuntoDe(*idx))
    throw EDatosErroneos("TCronOper.Preparar: los índices " + idx->nombre + " y " + idx2->nombre +
                         " no corresponden al mismo Vorpex");
  columnas2 = idx2->columnas;
  TCronOperUnIndice::Preparar(ctx);
}

std::string TCronOperDosIndices::NombresIndices() const {
  return idx2 ? idx->nombre + ", " + idx2->nombre : idx->nombre;
}

// The empty list is refused first because front() needs an element. All indices must then share
// the set of the first one, as their columns are applied to a single row.
void TCronOperMultiIndice::Preparar(const TContextoVorpex& ctx) {
  if (idxs.empty()) throw EDatosErroneos("TCronOper.Preparar: " + Tipo() + " sin índices");
  TResultadosSim_MultiARchivo& c = conjuntoDe(*idxs.front());
  for (const TVarIdxs* i : idxs)
    if (&conjuntoDe(*i) != &c) throw EDatosErroneos(mensajeOtroConjunto());
  dimensionar(ctx, c);
  // Clearing makes a second Preparar replace the columns instead of appending them again, which
  // would count every index twice.
  columnasM.clear();
  for (const TVarIdxs* i : idxs) columnasM.push_back(i->columnas);
  conjunto_ = &c;
}

// Compares pointers: another index with the same name or columns does not count as used.
bool TCronOperMultiIndice::UsaIndice(const TVarIdxs* i) const {
  return i && std::find(idxs.begin(), idxs.end(), i) != idxs.end();
}

std::string TCronOperMultiIndice::NombresIndices() const {
  std::string r;
  for (const TVarIdxs* i : idxs) r += (r.empty() ? "" : ", ") + i->nombre;
  return r;
}

// cabezaLista stands between the result and the indices, where a template line has the count and,
// for combinar, the coefficients.
std::string TCronOperMultiIndice::DefinicionStr() const {
  return Tipo() + '\t' + NombreONil(res) + '\t' + cabezaLista() + '\t' + VarIdxsToStr(idxs);
}

std::string TCronOperMultiIndice::mensajeOtroConjunto() const {
  return "TCronOper.Preparar: los indices de " + Tipo() + " (" + NombresIndices() + ") no corresponden al mismo Vorpex";
}

TCronOper_Combinar::TCronOper_Combinar(TCronVar* res_, std::vector<TVarIdxs*> idxs_, TDAofNReal coeficientes_)
    : TCronOperMultiIndice(res_, std::move(idxs_)), coeficientes(std::move(coeficientes_)) {
  // The check reads the member idxs of the base, because the parameter idxs_ has already been
  // moved from at this point. Evaluar pairs coefficients and indices by position, so their counts
  // must be equal.
  if (coeficientes.size() != idxs.size())
    throw EDatosErroneos(
        "TCronOper_Combinar.Create: la cantidad de coeficientes pasados como parámetro no coincide con la cantidad de "
        "indices");
}

std::string TCronOper_Combinar::mensajeOtroConjunto() const {
  return "TCronOper_Combinar.Create: los indices pasados como parametro no corresponden al mismo Vorpex";
}

std::string TCronOper_Combinar::cabezaLista() const { return DAOfNRealToStrConN(coeficientes, 8, 3); }

std::string TCronOper_Combinar::ParametrosStr() const {
  return "coeficientes= " + DAOfNRealToStrCorchetes(coeficientes, 16, 10, ", ");
}

// Posts count from 1. With a file of 5 posts, 1 to 5 are accepted, while 0 and 6 throw before the
// base method sizes the result.
void TCronOper_sumaProductoConDurposHasta::Preparar(const TContextoVorpex& ctx) {
  const int32_t n = conjuntoDe(*idx).encabezado->NPostes;
  if (kPosteHasta < 1 || kPosteHasta > n)
    throw EDatosErroneos("TCronOper_sumaProductoConDurposHasta: kPosteHasta = " + std::to_string(kPosteHasta) +
                         " fuera de 1.." + std::to_string(n) + " (los postes del archivo de resultados)");
  TCronOperUnIndice::Preparar(ctx);
}

std::string TCronOper_sumaProductoConDurposTopeado::ParametrosStr() const { return "TopeDe1= " + real16(tope); }
std::string TCronOper_sumaProductoConDurposTopeado::colaDefinicion() const { return '\t' + realCorto(tope); }

std::string TCronOper_sumaDobleProductoConDurposTopeado::ParametrosStr() const { return "TopeDe2= " + real16(tope); }
// Index B is written here because the base definition knows only the first index. The cap and the
// two flags follow in the order crearDobleTopeado reads them.
std::string TCronOper_sumaDobleProductoConDurposTopeado::colaDefinicion() const {
  return '\t' + nombreDe(idx2) + '\t' + realCorto(tope) + '\t' + booleano(separarPorTope) + '\t' +
         booleano(multiplicarPorB);
}

// Evaluations: one row aggregate of the set, stored at the current cell.

void TCronOper_suma::Evaluar(const TContextoVorpex& ctx) {
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, conjunto_->Suma(columnas));
}

void TCronOper_sumaConSigno::Evaluar(const TContextoVorpex& ctx) {
  // One call fills both members, which are then stored in the same cell of their tables. They are
  // scratch values, overwritten at every cell.
  conjunto_->SumaConSigno(columnas, sumaPos, sumaNeg);
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, sumaPos);
  resNeg->setValor(ctx.kPasoActual, ctx.kCronicaActual, sumaNeg);
}

void TCronOper_Combinar::Evaluar(const TContextoVorpex& ctx) {
  // columnasM keeps the order of idxs, so coefficient k multiplies the columns of index k.
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, conjunto_->Combinar(columnasM, coeficientes));
}

void TCronOper_promedio::Evaluar(const TContextoVorpex& ctx) {
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, conjunto_->Promedio(columnas));
}

void TCronOper_sumaProductoConDurpos::Evaluar(const TContextoVorpex& ctx) {
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, conjunto_->SumaProductoConDurpos(columnas));
}

void TCronOper_sumaProductoConDurposHasta::Evaluar(const TContextoVorpex& ctx) {
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, conjunto_->SumaProductoConDurposHasta(columnas, kPosteHasta));
}

void TCronOper_promedioPonderadoPorDurpos::Evaluar(const TContextoVorpex& ctx) {
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, conjunto_->PromedioPonderadoPorDurpos(columnas));
}

void TCronOper_filtrarCronica::Evaluar(const TContextoVorpex& ctx) {
  // kCronica counts from 1 and the running chronicle from 0: kCronica = 3 matches when
  // kCronicaActual is 2. The value goes to column 0 whatever the chronicle, and in the other
  // chronicles nothing is stored.
  if (ctx.kCronicaActual + 1 == kCronica) res->setValor(ctx.kPasoActual, 0, conjunto_->Promedio(columnas));
}

void TCronOper_sumaProductoConDurposTopeado::Evaluar(const TContextoVorpex& ctx) {
  // The call also fills recorte, and it has finished by the end of this statement, so the next
  // line stores the excess of this same row. That result is optional, hence the null test.
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, conjunto_->SumaProductoConDurposTopeado(columnas, tope, recorte));
  if (resRecorte) resRecorte->setValor(ctx.kPasoActual, ctx.kCronicaActual, recorte);
}

void TCronOper_sumaDobleProductoConDurposTopeado::Evaluar(const TContextoVorpex& ctx) {
  // columnas are those of A and columnas2 those of B, the factor to which the cap applies;
  // exchanging them would cap the wrong one.
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual,
                conjunto_->SumaDobleProductoConDurposTopeado(columnas, columnas2, tope, separarPorTope, multiplicarPorB,
                                                             recorte));
  if (resRecorte) resRecorte->setValor(ctx.kPasoActual, ctx.kCronicaActual, recorte);
}

void TCronOper_suma_m::Evaluar(const TContextoVorpex& ctx) {
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, conjunto_->Suma_m(columnasM));
}

void TCronOper_promedio_m::Evaluar(const TContextoVorpex& ctx) {
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, conjunto_->Promedio_m(columnasM));
}

void TCronOper_sumaProductoConDurpos_m::Evaluar(const TContextoVorpex& ctx) {
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, conjunto_->SumaProductoConDurpos_m(columnasM));
}

void TCronOper_PromedioPonderadoConDurpos_m::Evaluar(const TContextoVorpex& ctx) {
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, conjunto_->PromedioPonderadoConDurpos_m(columnasM));
}

void TCronOper_Maximo_m::Evaluar(const TContextoVorpex& ctx) {
  res->setValor(ctx.kPasoActual, ctx.kCronicaActual, conjunto_->Maximo_m(columnasM));
}

// Help texts: the usage line, then what the operation stores.

std::string TCronOper_suma::Ayuda() const {
  return "< suma resCronVar param1Idxs >" + kFinLinea +
         "Guarda en resCronVar, para cada paso y crónica, la suma de las celdas del índice." + kFinLinea;
}

std::string TCronOper_sumaConSigno::Ayuda() const {
  return "< sumaConSigno resPosCronVar resNegCronVar param1Idxs >" + kFinLinea +
         "Guarda en resPosCronVar la suma de las celdas del índice que son positivas o nulas y en resNegCronVar la "
         "de las negativas." +
         kFinLinea +
         "Sirve, por ejemplo, para separar la importación de la exportación por una interconexión entre países." +
         kFinLinea;
}

std::string TCronOper_Combinar::Ayuda() const {
  return "< combinar resCronVar n c1 .. cn idx1 .. idxn >" + kFinLinea +
         "Guarda en resCronVar la suma, para k de 1 a n, de ck por la suma de las celdas de idxk." + kFinLinea +
         "Los coeficientes pueden ser expresiones (1/24); todos los índices deben ser del mismo archivo." + kFinLinea;
}

std::string TCronOper_promedio::Ayuda() const {
  return "< promedio resCronVar param1Idxs >" + kFinLinea +
         "Guarda en resCronVar el promedio de las celdas del índice." + kFinLinea;
}

std::string TCronOper_sumaProductoConDurpos::Ayuda() const {
  return "< sumaProductoConDurpos resCronVar param1Idxs >" + kFinLinea +
         "Guarda en resCronVar la suma sobre los postes del valor del poste por su duración en horas "
         "(una variable de una sola columna cuenta en todos los postes)." +
         kFinLinea;
}

std::string TCronOper_sumaProductoConDurposHasta::Ayuda() const {
  return "< sumaProductoConDurposHasta resCronVar param1Idxs kposteHasta_integer >" + kFinLinea +
         "Como sumaProductoConDurpos, sumando sólo los postes 1 a kPosteHasta." + kFinLinea;
}

std::string TCronOper_promedioPonderadoPorDurpos::Ayuda() const {
  return "< promedioPonderadoPorDurpos resCronVar param1Idxs >" + kFinLinea +
         "Guarda en resCronVar el promedio de los postes ponderado por sus duraciones." + kFinLinea;
}

std::string TCronOper_filtrarCronica::Ayuda() const {
  return "< filtrarCronica resCronVar param1Idxs kCronica_integer >" + kFinLinea +
         "Guarda en resCronVar, de una sola crónica, el promedio de las celdas del índice en la crónica kCronica "
         "(desde 1)." +
         kFinLinea;
}

std::string TCronOper_sumaProductoConDurposTopeado::Ayuda() const {
  return "< sumaProductoConDurposTopeado resSPCronVar resRecorteCronVar paramAIdxs TopeDeA_NReal>" + kFinLinea +
         "Guarda en resSPCronVar la suma sobre los postes del valor topeado en TopeDeA por la duración del poste, "
         "y en resRecorteCronVar la parte recortada (valor - tope) por la duración." +
         kFinLinea + "resRecorteCronVar puede ser nil: la parte recortada no se guarda." + kFinLinea;
}

std::string TCronOper_sumaDobleProductoConDurposTopeado::Ayuda() const {
  return "< sumaDobleProductoConDurposTopeado resSPCronVar resRecorteCronVar paramAIdxs paramBIdxs TopeDeB_NReal>" +
         kFinLinea +
         "Guarda en resSPCronVar la suma sobre los postes de A por B topeado en TopeDeB por la duración del poste, "
         "y en resRecorteCronVar la parte recortada." +
         kFinLinea +
         "Sirve para calcular remuneraciones al precio spot: paramBIdxs selecciona los costos marginales de un "
         "nodo y TopeDeB es el tope del precio spot." +
         kFinLinea +
         "Siguen separarPorTope_Bool (versión 9 o más) y multiplicarPorB_Bool (versión 22 o más). "
         "resRecorteCronVar puede ser nil." +
         kFinLinea;
}

std::string TCronOper_suma_m::Ayuda() const {
  return "<suma_m resCronVar; params: TDAOfTVarIdxs )" + kFinLinea +
         "Guarda en resCronVar la suma de las celdas de todos los índices." + kFinLinea + "Ejemplo:" + kFinLinea +
         "suma_m sumE1E2 2 iA_GWh iB_GWh" + kFinLinea;
}

std::string TCronOper_promedio_m::Ayuda() const {
  return "< promedio_m( res: TCronVar; params: TDAOfTVarIdxs ) >" + kFinLinea +
         "Guarda en resCronVar el promedio de todas las celdas de todos los índices." + kFinLinea;
}

std::string TCronOper_sumaProductoConDurpos_m::Ayuda() const {
  return "< sumaProductoConDurpos_m( res: TCronVar; params: TDAOfTVarIdxs ) >" + kFinLinea +
         "Guarda en resCronVar la suma sobre los índices de sus sumas ponderadas por la duración de los postes." +
         kFinLinea;
}

// The division is by hours and not by the number of indices: two indices that are constant at 10
// and 20 over the step give 30, not 15.
std::string TCronOper_PromedioPonderadoConDurpos_m::Ayuda() const {
  return "< PromedioPonderadoConDurpos_m( res: TCronVar; params: TDAOfTVarIdxs ) >" + kFinLinea +
         "Como sumaProductoConDurpos_m, dividido por las horas del paso." + kFinLinea;
}

// This is a sum of maxima, not one maximum over all the indices: if theirs are 4 and 7, the result
// is 11.
std::string TCronOper_Maximo_m::Ayuda() const {
  return "<maximo_m resCronVar; params: TDAOfTVarIdxs )" + kFinLinea +
         "Guarda en resCronVar la suma sobre los índices del máximo de las celdas de cada uno." + kFinLinea +
         "Ejemplo:" + kFinLinea + "maximo_m maxE1E2 2 iA_GWh iB_GWh" + kFinLinea;
}

// ---------------------------------------------------------------------------
// The factory's keyword table.

namespace {

// The parameters of one template line, through the reader: each read
// advances its parameter counter; names resolve against its lists.
class TParametrosLinea {
 public:
  // Holds references to the reader and the line, so it must not outlive the call that builds it.
  // Reading a word changes the caller's line.
  TParametrosLinea(TLectorVorpex3Defs& lector, std::string& linea) : lector_(lector), linea_(linea) {}

  std::string palabra() { return lector_.LeerParametro(linea_); }
  int32_t entero() { return StrToInt(palabra()); }
  // Goes through the expression evaluator, so a coefficient may be written as 1/24 and not just as
  // a literal.
  double real() { return StrToNRealConEvaluador(palabra()); }
  bool booleano() { return TextToBool(palabra()); }
  // A count of at least one: every list operation reads its first element.
  int32_t cantidad() {
    const int32_t n = entero();
    if (n < 1)
      throw EDatosErroneos("la cantidad de índices debe ser al menos 1 (n = " + std::to_string(n) +
                           ") leyendo la línea " + std::to_string(lector_.kLinea));
    return n;
  }
  TCronVar* cronVar(const std::string& nombre) { return existente(lector_.BuscarCronVar(nombre), "la CronVar"); }
  // For optional results: a null is handed on to the operation, whereas cronVar refuses it.
  TCronVar* cronVarONil(const std::string& nombre) { return lector_.BuscarCronVar(nombre); }
  TVarIdxs* indice(const std::string& nombre) { return existente(lector_.BuscarIndice(nombre), "el índice"); }
  int32_t version() const { return lector_.version; }

 private:
  template <class T>
  T* existente(T* p, const char* que) const {
    // Turns a null from a lookup into an error that names the kind of object and the template
    // line, so that the mandatory pointers of an operation are non-null from its construction.
    if (!p)
      throw EDatosErroneos(std::string("nil no vale como ") + que + " leyendo la línea " +
                           std::to_string(lector_.kLinea));
    return p;
  }
  TLectorVorpex3Defs& lector_;
  std::string& linea_;
};

using TCrear = std::unique_ptr<TCronOper> (*)(TParametrosLinea&);

// res idx: both read, then looked up from the last back.
template <class T>
std::unique_ptr<TCronOper> crearUnIndice(TParametrosLinea& p) {
  // Declarators in one declaration are initialised from left to right, so r takes the first word
  // and i the second. The same calls written as function arguments would have no fixed order and
  // could swap them.
  const std::string r = p.palabra(), i = p.palabra();
  TVarIdxs* idx = p.indice(i);
  return std::make_unique<T>(p.cronVar(r), idx);
}

// res idx k.
template <class T>
std::unique_ptr<TCronOper> crearUnIndiceYEntero(TParametrosLinea& p) {
  const std::string r = p.palabra(), i = p.palabra();
  const int32_t k = p.entero();
  TVarIdxs* idx = p.indice(i);
  return std::make_unique<T>(p.cronVar(r), idx, k);
}

std::unique_ptr<TCronOper> crearSumaConSigno(TParametrosLinea& p) {
  // The positive result comes first in the line, then the negative one. The lookups run backwards,
  // so with several bad names the error is about the index.
  const std::string rp = p.palabra(), rn = p.palabra(), i = p.palabra();
  TVarIdxs* idx = p.indice(i);
  TCronVar* neg = p.cronVar(rn);
  return std::make_unique<TCronOper_sumaConSigno>(p.cronVar(rp), neg, idx);
}

// res, then n selections each looked up as read, then res looked up.
std::vector<TVarIdxs*> listaDeIndices(TParametrosLinea& p, int32_t n) {
  std::vector<TVarIdxs*> r;
  // An index repeated in the line is added again, so it takes part as many times as it is listed.
  for (int32_t k = 0; k < n; ++k) r.push_back(p.indice(p.palabra()));
  return r;
}

// The words are the result, the count n and n index names. The result is read first to keep that
// order, but is looked up last.
template <class T>
std::unique_ptr<TCronOper> crearMulti(TParametrosLinea& p) {
  const std::string r = p.palabra();
  std::vector<TVarIdxs*> idxs = listaDeIndices(p, p.cantidad());
  return std::make_unique<T>(p.cronVar(r), std::move(idxs));
}

// One count governs both lists. In "r 2 1/24 1 a b" it reads n = 2, the coefficients 1/24 and 1,
// and then the indices a and b, so the sizes the constructor compares agree.
std::unique_ptr<TCronOper> crearCombinar(TParametrosLinea& p) {
  const std::string r = p.palabra();
  const int32_t n = p.cantidad();
  TDAofNReal c;
  for (int32_t k = 0; k < n; ++k) c.push_back(p.real());
  std::vector<TVarIdxs*> idxs = listaDeIndices(p, n);
  return std::make_unique<TCronOper_Combinar>(p.cronVar(r), std::move(idxs), std::move(c));
}

std::unique_ptr<TCronOper> crearTopeado(TParametrosLinea& p) {
  const std::string r = p.palabra(), rr = p.palabra(), i = p.palabra();
  const double tope = p.real();
  TVarIdxs* idx = p.indice(i);
  // The clipped part may be nil, so it takes the lookup that lets null through; the main result
  // below does not.
  TCronVar* recorte = p.cronVarONil(rr);
  return std::make_unique<TCronOper_sumaProductoConDurposTopeado>(p.cronVar(r), recorte, idx, tope);
}

std::unique_ptr<TCronOper> crearDobleTopeado(TParametrosLinea& p) {
  const std::string r = p.palabra(), rr = p.palabra(), a = p.palabra(), b = p.palabra();
  const double tope = p.real();
  // The version is tested first and && stops there, so an older template does not lose a word to a
  // flag it lacks. With version 15 the first flag is read and the second stays false without
  // reading; with version 22 both are read.
  const bool separar = p.version() >= 9 && p.booleano();
  const bool multiplicar = p.version() >= 22 && p.booleano();
  TVarIdxs* idxB = p.indice(b);
  TVarIdxs* idxA = p.indice(a);
  TCronVar* recorte = p.cronVarONil(rr);
  return std::make_unique<TCronOper_sumaDobleProductoConDurposTopeado>(p.cronVar(r), recorte, idxA, idxB, tope, separar,
                                                                       multiplicar);
}

struct TTipoCronOper {
  const char* tipo;
  TCrear crear;
};

// Adding an operation to the template language needs an entry here, with the creator that matches
// the order of its parameters. The list is searched from the top, so the first matching keyword
// wins.
const TTipoCronOper kTiposCronOper[] = {
    {TCronOper_suma::kTipo, crearUnIndice<TCronOper_suma>},
    {TCronOper_sumaConSigno::kTipo, crearSumaConSigno},
    {TCronOper_Combinar::kTipo, crearCombinar},
    {TCronOper_promedio::kTipo, crearUnIndice<TCronOper_promedio>},
    {TCronOper_sumaProductoConDurpos::kTipo, crearUnIndice<TCronOper_sumaProductoConDurpos>},
    {TCronOper_sumaProductoConDurposHasta::kTipo, crearUnIndiceYEntero<TCronOper_sumaProductoConDurposHasta>},
    {TCronOper_filtrarCronica::kTipo, crearUnIndiceYEntero<TCronOper_filtrarCronica>},
    {TCronOper_sumaProductoConDurposTopeado::kTipo, crearTopeado},
    {TCronOper_sumaDobleProductoConDurposTopeado::kTipo, crearDobleTopeado},
    {TCronOper_promedioPonderadoPorDurpos::kTipo, crearUnIndice<TCronOper_promedioPonderadoPorDurpos>},
    {TCronOper_suma_m::kTipo, crearMulti<TCronOper_suma_m>},
    {TCronOper_promedio_m::kTipo, crearMulti<TCronOper_promedio_m>},
    {TCronOper_sumaProductoConDurpos_m::kTipo, crearMulti<TCronOper_sumaProductoConDurpos_m>},
    {TCronOper_PromedioPonderadoConDurpos_m::kTipo, crearMulti<TCronOper_PromedioPonderadoConDurpos_m>},
    {TCronOper_Maximo_m::kTipo, crearMulti<TCronOper_Maximo_m>},
};

}  // namespace

// Matches the keyword without regard to ASCII case and builds the operation from the rest of the
// line. An unknown keyword returns null and leaves the line unread, so the caller decides what to
// do with it.
std::unique_ptr<TCronOper> CrearCronOperDeTipo(const std::string& tipo, std::string& linea,
                                               TLectorVorpex3Defs& lector) {
  for (const TTipoCronOper& t : kTiposCronOper) {
    if (!igualesSinMayusculasASCII(tipo, t.tipo)) continue;
    TParametrosLinea p(lector, linea);
    return t.crear(p);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The run.

namespace {

constexpr double kMinutosPorHora = 60;  // steps differ when they do by a minute, the dates' resolution

// One set read forward: the row loaded and the reading-order number of its
// chronicle. A chronicle begins where the file or its chronicle number
// changes, or where the step number does not grow.
class TCursorConjunto {
 public:
  // Refuses a set whose steps do not begin at the horizon's dates (another
  // start or step length than the reference set's): its rows would be
  // other dates' under the same row numbers.
  TCursorConjunto(TResultadosSim_MultiARchivo& r, double fechaIniHorizonte, const TResultadoSim* referencia) : r_(r) {
    // Rewinding comes first. It must leave the first row loaded, because irAPaso looks at the
    // current step before it reads anything.
    r_.Reiniciar();
    kPaso0 = r_.kPasoDeFecha(fechaIniHorizonte);
    // Lengths that differ by less than a minute count as equal: 168 against 168.01 hours is 0.6
    // minutes and passes, 168.02 is 1.2 and does not. Without a reference set only the dates are
    // compared.
    const bool otroPaso =
        referencia && std::fabs(r_.HorasDelPaso() - referencia->HorasDelPaso()) * kMinutosPorHora >= 1;
    if (otroPaso || TFecha(r_.fechaDePaso(kPaso0)).comparar(TFecha(fechaIniHorizonte)) != 0)
      throw EErrorDeLectura("EvaluarCronOpers: los pasos de los archivos de resultados " + r_.archivo +
                                " no empiezan en las fechas del horizonte de la plantilla (desde " +
                                TFecha(fechaIniHorizonte).AsStrYMD() + ", de " +
                                FloatToStr(referencia ? referencia->HorasDelPaso() : r_.HorasDelPaso()) + " horas)",
                            r_.archivo);
    actual_ = {r_.kArchivo, r_.kCronica};
  }

  // The next row; false at the end of the set (the last row stays).
  bool siguiente() {
    // At the end nothing is read and the chronicle number stays, so the callers can still report
    // where the set stopped.
    if (r_.FinDeArchivo()) return false;
    // Saved before LeerPaso, which replaces the row that paso() looks at.
    const int32_t pasoAnterior = paso();
    r_.LeerPaso();
    // The step test separates chronicles that share file and number: after steps 1 to 52, a new 1
    // is not greater than 52 and starts another chronicle. A repeated step number does so too.
    if (r_.kArchivo != actual_.kArchivo || r_.kCronica != actual_.kCronica || paso() <= pasoAnterior) {
      ++cronica;
      anterior_ = actual_;
      actual_ = {r_.kArchivo, r_.kCronica};
    }
    return true;
  }

  // To the first row of chronicle c (not before the current one).
  void irACronica(int32_t c) {
    // Skips whatever rows remain of earlier chronicles, such as steps beyond the horizon. If the
    // set ends first, it has too few chronicles and the run stops.
    while (cronica < c)
      if (!siguiente()) terminaAntes(c);
  }

  // To the row of step kPaso0 + r of chronicle c, reading past earlier rows;
  // never to a row of another step or chronicle.
  void irAPaso(int32_t c, int32_t r) {
    // r counts horizon rows from 0: if the horizon begins at step 5 of the set, r = 3 looks for
    // step 8. Calls must come with growing r within a chronicle, since the cursor cannot go back.
    const int32_t objetivo = kPaso0 + r;
    while (cronica == c && paso() < objetivo)
      if (!siguiente()) break;
    // The loop may have stopped at the wanted row, past a gap, in the next chronicle or at the end
    // of the set; only the first is accepted, so values of another date are never used.
    if (cronica != c || paso() != objetivo) falta(c, objetivo);
  }

  TResultadosSim_MultiARchivo& conjunto() const { return r_; }

  int32_t kPaso0 = 1;   // the step number of the horizon's first row
  int32_t cronica = 0;  // of the loaded row, from 0 in reading order

 private:
  struct TCronica {
    int32_t kArchivo = 0, kCronica = 0;
  };
  // The first column of a row holds its step number, stored as a real.
  int32_t paso() const { return static_cast<int32_t>(r_.fila[0]); }

  [[noreturn]] void terminaAntes(int32_t c) const {
    // cronica counts from 0, so one is added to give the number of chronicles found and needed.
    throw EErrorDeLectura("EvaluarCronOpers: los archivos de resultados " + r_.carpeta + r_.archivos.front() + " .. " +
                              r_.archivo + " tienen " + std::to_string(cronica + 1) + " crónicas y se necesitan " +
                              std::to_string(c + 1),
                          r_.archivo);
  }
  [[noreturn]] void falta(int32_t c, int32_t objetivo) const {
    // If the search ran into the next chronicle, the loaded row no longer belongs to c. anterior_
    // then still describes c, because irAPaso stops at the first change of chronicle.
    const TCronica& k = cronica == c ? actual_ : anterior_;
    const std::string archivo = r_.carpeta + r_.archivos[static_cast<size_t>(k.kArchivo)];
    throw EErrorDeLectura("EvaluarCronOpers: en el archivo de resultados " + archivo + " la crónica " +
                              std::to_string(c + 1) + " (CRONICA: " + std::to_string(k.kCronica) +
                              ") no tiene el paso " + std::to_string(objetivo) +
                              " del horizonte de la plantilla (que empieza en el paso " + std::to_string(kPaso0) + ")",
                          archivo);
  }

  // Not owned. The reading position lives in the set itself, so two cursors on one set would move
  // each other.
  TResultadosSim_MultiARchivo& r_;
  TCronica actual_, anterior_;
};

}  // namespace

// All operations are checked and every set is rewound and compared with the horizon before the
// first cell is evaluated, so those errors appear before any result is written.
void EvaluarCronOpers(TLectorVorpex3Defs& lector) {
  std::vector<TCronOper*> ops;
  std::vector<std::unique_ptr<TCursorConjunto>> cursores;
  TContextoVorpex& ctx = lector.contexto;
  for (const auto& o : lector.cronOpers) {
    // The list holds a more general type; an object in it that is not an operation is an error,
    // not something to skip.
    auto* op = dynamic_cast<TCronOper*>(o.get());
    if (!op) throw EEstadoIncorrecto("EvaluarCronOpers: la lista de CronOpers tiene un objeto que no es una CronOper");
    TResultadosSim_MultiARchivo* c = op->Conjunto();
    if (!c)
      throw EEstadoIncorrecto("EvaluarCronOpers: la CronOper " + op->Tipo() + " de " + op->NombresResultados() +
                              " no está preparada (la plantilla se leyó sin abrir sus archivos de resultados)");
    ops.push_back(op);
    // Only the sets some operation reads, each once.
    if (std::none_of(cursores.begin(), cursores.end(), [c](const auto& u) { return &u->conjunto() == c; }))
      cursores.push_back(std::make_unique<TCursorConjunto>(*c, ctx.fechaIniHorizonte, lector.resultadoReferencia));
  }
  // Chronicles are the outer loop and steps the inner one because that is the order of the rows,
  // which are read once and forward. With no operations there is nothing to read and the loop is
  // not entered.
  for (int32_t c = 0; c < ctx.nCronicasMin && !ops.empty(); ++c) {
    for (auto& u : cursores) u->irACronica(c);
    for (int32_t r = 0; r < ctx.nPasosHorizonte; ++r) {
      // All the sets are moved before any operation runs, so operations on different sets fill a
      // cell with values of the same chronicle and date.
      for (auto& u : cursores) u->irAPaso(c, r);
      // ctx refers to the reader's own context, so the position is written there and stays at the
      // last cell after the run.
      ctx.kPasoActual = r;
      ctx.kCronicaActual = c;
      for (TCronOper* op : ops) op->Evaluar(ctx);
    }
  }
}

}  // namespace zelbar
