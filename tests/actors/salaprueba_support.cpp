#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include "actors/arcos.h"
#include "actors/demandaaniobaseeindices.h"
#include "actors/demandadetallada.h"
#include "actors/demandas.h"
#include "actors/demandas01.h"
#include "actors/forzamientos.h"
#include "actors/generadores.h"
#include "actors/gter_basico.h"
#include "actors/unidades.h"
#include "numerics/formatos.h"
#include "sources/fuenteconstante.h"
#include "sources/fuentesaleatorias.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {

void registrarClasesDeActores() {
  static const bool hecho = [] {
    ucosa::registrarClases();
    ucosaconnombre::registrarClases();
    ufichaslpd::registrarClases();
    uglobs::registrarClases();
    uunidades::registrarClases();
    uforzamientos::registrarClases();
    uactores::registrarClases();
    uactornodal::registrarClases();
    unodos::registrarClases();
    uarcos::registrarClases();
    udemandas01::registrarClases();
    udemandas::registrarClases();
    udemandadetallada::registrarClases();
    udemandaaniobaseeindices::registrarClases();
    ugeneradores::registrarClases();
    ugter_basico::registrarClases();
    ufuentesaleatorias::registrarClases();
    ufuenteconstante::registrarClases();
    registrarClaseActor<TRegistrador>("TRegistrador");
    registrarClaseActor<TDemandaPrueba>("TDemandaPrueba");
    registrarClaseActor<TInyeccionPrueba>("TInyeccionPrueba");
    registrarClaseActor<TLineaPrueba>("TLineaPrueba");
    return true;
  }();
  (void)hecho;
}

TFecha F(int y, int m, int d, int hh) { return TFecha(EncodeDate(y, m, d) + EncodeTime(hh, 0, 0, 0)); }

std::unique_ptr<TGlobs> crearGlobs(const TDAofNReal& durpos) {
  return std::make_unique<TGlobs>("globs", 0, F(2021, 1, 1), F(2022, 1, 1), F(2021, 1, 1), F(2020, 1, 1), F(2022, 1, 1),
                                  durpos);
}

std::unique_ptr<TFichasLPD> lpdUnidades(const std::vector<std::pair<TFecha, int32_t>>& instaladas) {
  auto l = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  for (const auto& [fecha, n] : instaladas)
    l->Add(
        std::make_unique<TFichaUnidades>(0, fecha, nullptr, TDAofNInt{n}, nullptr, TDAOfBoolean{0}, TDAOfBoolean{0}));
  return l;
}

std::string clavesDeActor(int32_t version, const std::string& nombre, const std::string& lpdUnidades,
                          const std::string& altaConIncertidumbre) {
  const std::string listaVacia = "<+TFichasLPD>\n    capa= 0;\n    n= 0;\n  <-TFichasLPD>;\n";
  std::string s;
  if (version >= 91) s += "  capa= 0;\n";
  if (version >= 167 && version < 169) s += "  nid= 0;\n  nid_version= 0;\n  flg_nubeseable= 0;\n";
  if (version >= 169) s += "  nb_nid= 0;\n  nb_nid_version= 0;\n  nb_flg_nubeseable= 0;\n";
  s += "  nombre= " + nombre + ";\n  nacimiento= 0;\n  muerte= 0;\n";
  if (version >= 90 && version < 100) s += "  AltaUnidades_CON_INCERTIDUMBRE= " + altaConIncertidumbre + ";\n";
  s += "  lpdUnidades= " + (lpdUnidades.empty() ? listaVacia : lpdUnidades);
  if (version >= 86) s += "  lpdForzamientos= " + listaVacia;
  if (version >= 125) s += "  flg_ShowVisorMantenimientosProgramados= 1;\n";
  return s;
}

std::string clavesDeUniNodal(int32_t version, const std::string& nodo) {
  std::string s = "  nodo= <TNodo." + nodo + ">;\n";
  if (version >= 49) s += "  barras_flucar= [0| ];\n  codigos_flucar= [0| ];\n";
  if (version >= 160) s += "  Prioridad_DemSpot= 0;\n";
  return s;
}

std::string bloqueFicha(int32_t version, const std::string& clase, const std::string& fecha,
                        const std::string& claves) {
  std::string s = "    := <+" + clase + ">\n";
  if (version >= 91) s += "      capa= 0;\n";
  if (version >= 167 && version < 169) s += "      nid= 0;\n      nid_version= 0;\n      flg_nubeseable= 0;\n";
  s += "      fecha= " + fecha + ";\n      expandida= 0;\n";
  s += version < 147 ? "      esPeriodica= 0;\n" : "      periodicidad= NIL;\n";
  return s + claves + "    <-" + clase + ">;\n";
}

std::string bloqueLista(const std::vector<std::string>& fichas) {
  std::string s = "<+TFichasLPD>\n    capa= 0;\n    n= " + std::to_string(fichas.size()) + ";\n";
  for (const auto& f : fichas) s += f;
  return s + "  <-TFichasLPD>;\n";
}

std::string escribirCosa(const TCosa& cosa, const std::string& clave) {
  auto w = TArchiTexto::CreateForWriteEnMemoria();
  w->WriteCosa(clave, &cosa);
  return w->textoEscrito();
}

// ---------------------------------------------------------------------------
// TSalaPrueba

TSalaPrueba::TSalaPrueba(const TDAofNReal& durpos) : globs(crearGlobs(durpos)) {}

void TSalaPrueba::preparar(int32_t estado) {
  registrarClasesDeActores();
  globs->estado = estado;
  globs->actualizadorFichas->Limpiar();
  globs->prepararPostizacion();
  for (auto& a : actores) a->PrepararMemoria(nullptr, globs.get());
  for (auto& a : actores) a->PrepararFichas(nullptr);
  globs->actualizadorFichas->setAvanzando(estado != CES_OPTIMIZANDO);

  // Hook lists from what each class declares.
  for (auto* l :
       {&actores_SorteosDelPaso, &lstActores_PosicionarseEnEstrellita, &lstActores_EscribirOptValor,
        &lstActores_CalcularPMediaDespachada, &lstActores_EvolucionarEstado, &lstActores_RequiereNuevaIteracion})
    l->clear();
  nodos.clear();
  const std::pair<THookActor, std::vector<TActor*>*> listas[] = {
      {THookActor::SorteosDelPaso, &actores_SorteosDelPaso},
      {THookActor::PosicionarseEnEstrellita, &lstActores_PosicionarseEnEstrellita},
      {THookActor::EscribirOptValor, &lstActores_EscribirOptValor},
      {THookActor::CalcularPMediaDespachada, &lstActores_CalcularPMediaDespachada},
      {THookActor::EvolucionarEstado, &lstActores_EvolucionarEstado},
      {THookActor::RequiereNuevaIteracion, &lstActores_RequiereNuevaIteracion}};
  for (auto& a : actores) {
    for (const auto& [hook, lista] : listas)
      if (a->hooksDeclarados().tiene(hook)) lista->push_back(a.get());
    if (auto* n = dynamic_cast<TNodo*>(a.get())) nodos.push_back(n);
  }

  // Node lists: offers and demands of each node and poste.
  for (auto& a : actores) {
    for (int32_t j = 0; j < globs->NPostes; ++j) {
      if (auto* u = dynamic_cast<TActorUniNodal*>(a.get()); u && u->nodo) {
        if (dynamic_cast<TDemandaDelNodo*>(u))
          u->nodo->demandasSpot[j].push_back(u);
        else
          u->nodo->ofertasSpot[j].push_back(u);
      } else if (auto* b = dynamic_cast<TActorBiNodal*>(a.get())) {
        if (b->nodoB) b->nodoB->ofertasSpot[j].push_back(b);
        if (b->nodoA) b->nodoA->demandasSpot[j].push_back(b);
      }
    }
  }
  for (auto& a : actores) a->PublicarVariables();
}

void TSalaPrueba::inicioCronica() {
  globs->setPaso(1);
  globs->actualizadorFichas->ActualizarAFecha(globs->FechaInicioDelPaso);
  for (auto& a : actores) a->InicioCronica();
}

void TSalaPrueba::calcularValoresHorarios() {
  globs->limpiarDemandaNeta();
  for (auto& a : actores) a->CalcularValoresHorarios();
  globs->calcularPostizacion();
}

void TSalaPrueba::pasadas(int32_t nMax) {
  globs->cntIterPaso = 0;
  while (true) {
    ++globs->cntIterPaso;
    for (auto& a : actores) a->PrepararPaso();
    resolverPaso();
    // The maximum first: at 0 or 1 no actor is asked.
    if (globs->cntIterPaso >= nMax) break;
    bool otra = false;
    for (TActor* a : lstActores_RequiereNuevaIteracion) {
      NReal cambio = 0.0;
      if (a->RequiereNuevaIteracion(globs->cntIterPaso, cambio)) otra = true;
    }
    if (!otra) break;
  }
}

void TSalaPrueba::simularPaso(int32_t kPaso) {
  globs->setPaso(kPaso);
  globs->actualizadorFichas->ActualizarAFecha(globs->FechaInicioDelPaso);
  for (auto& a : actores) a->InicioDelPaso();
  log.push_back("fuentes.SorteosDelPaso(1)");
  for (TActor* a : actores_SorteosDelPaso) a->SorteosDelPaso(true);
  if (cfCargada) {
    for (TActor* a : lstActores_PosicionarseEnEstrellita) a->ExportarEstado(false);
    log.push_back("CF.costoAlInicioDelPaso");
  }
  log.push_back("fuentes.CalcularSalidas");
  for (TActor* a : lstActores_PosicionarseEnEstrellita) a->ExportarEstado(true);
  calcularValoresHorarios();
  pasadas(globs->NMAX_ITERACIONESDELPASO_SIM);
  log.push_back("nodos.calcularSpot");
  for (TNodo* n : nodos) n->calcularSpot();
  for (TActor* a : lstActores_CalcularPMediaDespachada) a->CalcularPMediaDespachada();
  log.push_back("filaDeResultados");
  for (TActor* a : lstActores_EvolucionarEstado) a->EvolucionarEstado();
}

void TSalaPrueba::finCronica() {
  for (auto& a : actores) a->FinCronica();
}

void TSalaPrueba::optimizarPaso(int32_t kPaso, int32_t nEstrellas) {
  globs->setPaso(kPaso);
  globs->actualizadorFichas->ActualizarAFecha(globs->FechaInicioDelPaso);
  for (auto& a : actores) a->InicioDelPaso();
  const bool conSorteos = globs->SortearOpt;
  const int32_t nSorteos = conSorteos ? globs->NCronicasOpt : 1;
  globs->pesoSorteo = conSorteos ? 1.0 / nSorteos : 1.0;
  for (int32_t s = 0; s < nSorteos; ++s) {
    log.push_back(conSorteos ? "fuentes.SorteosDelPaso(1)" : "fuentes.SorteosDelPaso(0)");
    for (TActor* a : actores_SorteosDelPaso) a->SorteosDelPaso(conSorteos);
    for (int32_t e = 1; e <= nEstrellas; ++e) {
      globs->kEstrella = e;
      for (TActor* a : lstActores_PosicionarseEnEstrellita) a->PosicionarseEnEstrellita();
      if (conSorteos) log.push_back("fuentes.CalcularSalidas");
      for (TActor* a : lstActores_PosicionarseEnEstrellita) a->ExportarEstado(true);
      if (!conSorteos) log.push_back("fuentes.CalcularSalidas");
      calcularValoresHorarios();
      pasadas(globs->NMAX_ITERACIONESDELPASO_OPT);
      for (TActor* a : lstActores_EvolucionarEstado) a->EvolucionarEstado();
      log.push_back("estrella.valor");
      if (conSorteos)
        for (auto& a : actores) a->AcumularValorMarginalDelEstado(globs->pesoSorteo);
      else
        for (auto& a : actores) a->GuardarValorMarginalDelEstado();
    }
  }
}

void TSalaPrueba::resolverPaso() {
  int32_t ivar = 1, ivae = 1, ires = 1;
  for (auto& a : actores) a->ContarVariablesYRestricciones(ivar, ivae, ires);
  if (spx && spx->nf == ires && spx->nc == ivar && spx->NEnteras == ivae - 1) {
    spx->reiniciar();
  } else {
    spx = std::make_unique<TMIPSimplex>(
        ires, ivar, ivae - 1, [this](std::string& s, int32_t k) { s = nombreColumna(k); },
        [this](std::string& s, int32_t k) { s = nombreFila(k); });
    ++nSolversCreados;
  }
  for (size_t i = 0; i < actores.size(); ++i) actores[i]->CargarProblema(*spx, static_cast<int32_t>(i));
  for (size_t i = 0; i < actores.size(); ++i)
    if (auto* hidro = dynamic_cast<TGeneradorHidraulico*>(actores[i].get()))
      hidro->CargarAportesDeCentralesAguasArriba(*spx, static_cast<int32_t>(i));
  log.push_back("fuentes.cargarCostoEnSimplex");
  for (size_t i = 0; i < actores.size(); ++i) actores[i]->FijarCotas(*spx, static_cast<int32_t>(i));
  const int32_t res = spx->resolver();
  ++nResoluciones;
  log.push_back("spx.resolver");
  if (res < 0)
    throw std::runtime_error("ERROR DE DATOS, NO ENCONTRE DESPACHO FACTIBLE!!! ispxres:" + std::to_string(res) +
                             " kpaso:" + std::to_string(globs->kPaso) + ", kCronica: " +
                             std::to_string(globs->kCronica) + ", nIterDelPaso:" + std::to_string(globs->cntIterPaso));
  costoOperativo = -spx->valorObjetivo();
  cdpDelPaso = 0.0;
  for (size_t i = 0; i < actores.size(); ++i) {
    actores[i]->LeerResultados(*spx, static_cast<int32_t>(i));
    cdpDelPaso += actores[i]->cdp;
  }
}

std::string TSalaPrueba::nombreColumna(int32_t k) const {
  std::string s;
  for (const auto& a : actores)
    if (a->NombreVariable(k, s)) return s;
  return "??_x" + std::to_string(k);
}

std::string TSalaPrueba::nombreFila(int32_t k) const {
  std::string s;
  for (const auto& a : actores)
    if (a->NombreRestriccion(k, s)) return s;
  return "??_y" + std::to_string(k);
}

// ---------------------------------------------------------------------------
// TRegistrador

TRegistrador::TRegistrador(const std::string& nombre_, std::vector<std::string>& log_)
    : TActor(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)), log(&log_) {}

void TRegistrador::anotar(const std::string& que) const {
  if (log) log->push_back(nombre + "." + que);
}

void TRegistrador::InicioCronica() {
  TActor::InicioCronica();
  anotar("InicioCronica");
}
void TRegistrador::InicioDelPaso() { anotar("InicioDelPaso"); }
void TRegistrador::SorteosDelPaso(bool sortear) { anotar(std::string("SorteosDelPaso(") + (sortear ? "1)" : "0)")); }
void TRegistrador::PosicionarseEnEstrellita() { anotar("PosicionarseEnEstrellita"); }
void TRegistrador::ExportarEstado(bool finDelPaso) {
  anotar(std::string("ExportarEstado(") + (finDelPaso ? "1)" : "0)"));
}
void TRegistrador::CalcularValoresHorarios() { anotar("CalcularValoresHorarios"); }
void TRegistrador::PrepararPaso() { anotar("PrepararPaso"); }
void TRegistrador::ContarVariablesYRestricciones(int32_t&, int32_t&, int32_t&) {
  anotar("ContarVariablesYRestricciones");
}
void TRegistrador::CargarProblema(TSimplex&, int32_t) { anotar("CargarProblema"); }
void TRegistrador::FijarCotas(TSimplex&, int32_t) { anotar("FijarCotas"); }
void TRegistrador::LeerResultados(const TSimplex&, int32_t) { anotar("LeerResultados"); }
void TRegistrador::CalcularPMediaDespachada() { anotar("CalcularPMediaDespachada"); }
void TRegistrador::EvolucionarEstado() { anotar("EvolucionarEstado"); }
void TRegistrador::FinCronica() { anotar("FinCronica"); }
bool TRegistrador::RequiereNuevaIteracion(int32_t nIter, NReal&) {
  anotar("RequiereNuevaIteracion(" + std::to_string(nIter) + ")");
  return otraPasada;
}
void TRegistrador::GuardarValorMarginalDelEstado() { anotar("GuardarValorMarginalDelEstado"); }
void TRegistrador::AcumularValorMarginalDelEstado(NReal peso) {
  anotar("AcumularValorMarginalDelEstado(" + FloatToStr(peso) + ")");
}
void TRegistrador::EscribirOptValor(std::ostream&) const { anotar("EscribirOptValor"); }

// ---------------------------------------------------------------------------
// TDemandaPrueba

TDemandaPrueba::TDemandaPrueba(const std::string& nombre_, TNodo* nodo_, TDAofNReal PD_, TDAofNReal profundidad,
                               TDAofNReal costo)
    : TActorUniNodal(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), nodo_),
      PD(std::move(PD_)),
      falla_profundidad(std::move(profundidad)),
      falla_costo(std::move(costo)) {}

void TDemandaPrueba::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TActorUniNodal::PrepararMemoria(catalogo, globs_);
  PF.assign(falla_profundidad.size(), TDAofNReal(static_cast<size_t>(globs->NPostes), 0.0));
}

void TDemandaPrueba::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  ivar1 = ivar;
  ivar += globs->NPostes * nEscalonesDeFalla();
}

void TDemandaPrueba::CargarProblema(TSimplex& spx, int32_t) {
  const int32_t r = nodo->ires;
  for (int32_t j = 0; j < globs->NPostes; ++j) spx.acumElem(r + j, spx.nc, -PD[j]);
  for (int32_t k = 0; k < nEscalonesDeFalla(); ++k)
    for (int32_t j = 0; j < globs->NPostes; ++j) {
      const int32_t c = ivar1 + k * globs->NPostes + j;
      spx.setElem(r + j, c, 1.0);
      spx.setElem(spx.nf, c, -falla_costo[k] * globs->durpos[j]);
    }
}

void TDemandaPrueba::FijarCotas(TSimplex& spx, int32_t) {
  for (int32_t k = 0; k < nEscalonesDeFalla(); ++k)
    for (int32_t j = 0; j < globs->NPostes; ++j)
      spx.set_cotaSup(ivar1 + k * globs->NPostes + j, PD[j] * falla_profundidad[k]);
}

void TDemandaPrueba::LeerResultados(const TSimplex& spx, int32_t) {
  cdp = 0.0;
  for (int32_t j = 0; j < globs->NPostes; ++j) P[j] = 0.0;
  for (int32_t k = 0; k < nEscalonesDeFalla(); ++k)
    for (int32_t j = 0; j < globs->NPostes; ++j) {
      const NReal x = spx.valorVariable(ivar1 + k * globs->NPostes + j);
      P[j] += x;
      PF[k][j] = x;
      cdp += x * falla_costo[k] * globs->durpos[j];
    }
  for (int32_t j = 0; j < globs->NPostes; ++j) P[j] -= PD[j];
}

bool TDemandaPrueba::NombreVariable(int32_t ivar, std::string& s) const {
  const int32_t d = ivar - ivar1;
  if (d < 0 || d >= globs->NPostes * nEscalonesDeFalla()) return false;
  s = nombre + "_[MW]F" + std::to_string(d / globs->NPostes + 1) + "p" + std::to_string(d % globs->NPostes + 1);
  return true;
}

// ---------------------------------------------------------------------------
// TInyeccionPrueba

TInyeccionPrueba::TInyeccionPrueba(const std::string& nombre_, TNodo* nodo_, NReal precio_, NReal PMax_,
                                   std::unique_ptr<TFichasLPD> unidades)
    : TActorUniNodal(0, nombre_, TFecha(0.0), TFecha(0.0),
                     unidades ? std::move(unidades) : TActor::crearLpdUnidadesPorDefecto(1), nodo_),
      precio(precio_),
      PMax(PMax_) {}

void TInyeccionPrueba::SorteosDelPaso(bool) {
  fijarParametrosDisponibilidad(0, FactorDisponibilidad(0), TiempoDeReparacionHoras(0));
  nDisponibles = sortearDisponibles(0);
}

void TInyeccionPrueba::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  if (nDisponibles == 0) {
    ivar1 = 0;
    return;
  }
  ivar1 = ivar;
  ivar += globs->NPostes;
}

void TInyeccionPrueba::CargarProblema(TSimplex& spx, int32_t) {
  if (ivar1 == 0) return;
  for (int32_t j = 0; j < globs->NPostes; ++j) {
    spx.setElem(nodo->ires + j, ivar1 + j, 1.0);
    spx.setElem(spx.nf, ivar1 + j, -precio * globs->durpos[j]);
  }
}

void TInyeccionPrueba::FijarCotas(TSimplex& spx, int32_t) {
  if (ivar1 == 0) return;
  for (int32_t j = 0; j < globs->NPostes; ++j) spx.set_cotaSup(ivar1 + j, PMax * nDisponibles);
}

void TInyeccionPrueba::LeerResultados(const TSimplex& spx, int32_t) {
  cdp = 0.0;
  for (int32_t j = 0; j < globs->NPostes; ++j) {
    P[j] = ivar1 == 0 ? 0.0 : spx.valorVariable(ivar1 + j);
    leerPrecioSpot(spx, ivar1 == 0 ? 0 : ivar1 + j, j, *nodo);
    cdp += P[j] * precio * globs->durpos[j];
  }
}

bool TInyeccionPrueba::NombreVariable(int32_t ivar, std::string& s) const {
  if (!nombrarColumnas || ivar1 == 0 || ivar < ivar1 || ivar >= ivar1 + globs->NPostes) return false;
  s = nombre + "_P[MW]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

// ---------------------------------------------------------------------------
// TFuenteFija and the builders

TFuenteFija::TFuenteFija(const std::string& nombre_, const TDAofString& bornes)
    : TFuenteAleatoria(0, nombre_, 0, true) {
  *NombresDeBornes_Publicados = bornes;
}

void TFuenteFija::preparar(TGlobs& g) { PrepararMemoria(nullptr, &g); }

std::unique_ptr<TNodo> nuevoNodo(const std::string& nombre_) {
  return std::make_unique<TNodo>(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1));
}

TDAofNReal curva24(const std::function<NReal(int)>& v) {
  TDAofNReal c(24);
  for (int h = 0; h < 24; ++h) c[h] = v(h);
  return c;
}

std::unique_ptr<TDemanda01> nuevaDemanda01(const std::string& nombre_, TNodo* nodo_,
                                           const std::vector<std::pair<TFecha, TDAofNReal>>& fichas,
                                           TDAofNReal profundidad, TDAofNReal costo, int32_t nUnidades) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaDemanda01");
  for (const auto& [fecha, c] : fichas) lpd->Add(std::make_unique<TFichaDemanda01>(0, fecha, nullptr, c, c, c));
  auto d = std::make_unique<TDemanda01>(0, nombre_, TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), nUnidades}}),
                                        nodo_, std::move(lpd));
  d->falla_profundidad = std::move(profundidad);
  d->falla_costo = std::move(costo);
  return d;
}

std::unique_ptr<TGTer_Basico> nuevaTermica(const std::string& nombre_, TNodo* nodo_, NReal PMax, NReal cv, NReal disp,
                                           int32_t nUnidades) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_Basico");
  lpd->Add(std::make_unique<TFichaGTer_Basico>(0, TFecha(0.0), nullptr, PMax, cv, disp, 0.0));
  return std::make_unique<TGTer_Basico>(0, nombre_, TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), nUnidades}}),
                                        nodo_, std::move(lpd));
}

TFichaGTer_Basico& fichaDe(TGTer_Basico& g) { return *static_cast<TFichaGTer_Basico*>(g.lpd->getItem(0)); }

std::unique_ptr<TArco> nuevoArco(const std::string& nombre_, TNodo* a, TNodo* b, TDAofNReal rendimiento,
                                 TDAofNReal peaje, TDAofNReal PMax, NReal fd, int32_t nLineas) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaArco");
  lpd->Add(std::make_unique<TFichaArco>(0, TFecha(0.0), nullptr, std::move(rendimiento), std::move(peaje),
                                        std::move(PMax), fd, 0.0));
  return std::make_unique<TArco>(0, nombre_, TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), nLineas}}), a, b,
                                 std::move(lpd));
}

TFichaArco& fichaDe(TArco& a) { return *static_cast<TFichaArco*>(a.lpd->getItem(0)); }

void escribirDatosHorarios(const std::string& archivo, double fechaIni, double fechaFin, const TDAofNReal& valores,
                           int64_t truncado) {
  std::string bytes;
  auto poner = [&bytes](double x) {
    const auto u = std::bit_cast<uint64_t>(x);
    for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
  };
  poner(fechaIni);
  poner(fechaFin);
  for (double v : valores) poner(v);
  if (truncado >= 0) bytes.resize(static_cast<size_t>(truncado));
  std::ofstream f(archivo, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("escribirDatosHorarios: no se pudo escribir " + archivo);
}

TCarpetaTemporal::TCarpetaTemporal() {
  const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string nombre = "zelbar_actores_" + std::to_string(::getpid());
  if (t) nombre += std::string("_") + t->test_suite_name() + "_" + t->name();
  for (char& c : nombre)
    if (c == '/') c = '_';
  ruta = (std::filesystem::temp_directory_path() / nombre).string();
  std::filesystem::remove_all(ruta);
  std::filesystem::create_directories(ruta);
}

TCarpetaTemporal::~TCarpetaTemporal() {
  std::error_code ec;
  std::filesystem::remove_all(ruta, ec);
}

void forzar(TActor& a, const TDAofNReal& P) {
  (void)a.lpdForzamientos->Clear();
  a.lpdForzamientos->Add(
      std::make_unique<TFichaForzamientos>(0, TFecha(0.0), nullptr, true, P, false, false, false, 0.0, 0.0));
}

}  // namespace zelbar::prueba
