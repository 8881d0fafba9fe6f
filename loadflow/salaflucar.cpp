#include "loadflow/salaflucar.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "numerics/complejos.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

// TSistema numbers its rows with 16 bits.
constexpr int32_t kMaxBarrasNumeradas = 65535;

NComplex operator+(const NComplex& a, const NComplex& b) { return complejoSuma(a, b); }
NComplex operator-(const NComplex& a, const NComplex& b) { return complejoResta(a, b); }
NComplex operator*(const NComplex& a, const NComplex& b) { return complejoProducto(a, b); }
NComplex conj(const NComplex& a) { return complejoConjugado(a); }
constexpr NComplex kJ{0, 1};

// How strongly a bus type holds its voltage: a tie's merged bus keeps the
// strongest type of the buses it joins.
int fuerzaIDE(int32_t ide) { return ide == 3 ? 3 : ide == 2 ? 2 : 1; }

enum class TInicioRegistro { Registro, FinDeSeccion, FinDeDatos };

// What ends a record list: a first field 0 ends the section, a "Q" ends the
// data of the file.
TInicioRegistro clasificar(const std::string& linea) {
  TLineaRaw l(linea);
  const std::string_view w = l.palabra();
  int32_t v = 0;
  // The number test comes first; a non-zero number, or text other than Q, counts as a record and
  // is left to the section's own reader to interpret.
  if (TryStrToInt(w, v) && v == 0) return TInicioRegistro::FinDeSeccion;
  if (w == "Q" || w == "q") return TInicioRegistro::FinDeDatos;
  return TInicioRegistro::Registro;
}

// The state of one reading: where it stands, and whether a "Q" has ended
// the data.
struct TLectura {
  TArchivoRaw& a;
  bool finDeDatos = false;

  // Calls leerRegistro on every record of the section named `seccion`, up
  // to its end record; a failure gets the file, line and record appended.
  template <class F>
  void seccion(const char* nombre, F&& leerRegistro) {
    a.seccion = nombre;
    // After a "Q" the remaining sections count as empty: nothing more is read from the file, but
    // leerSecciones still runs to its end and sets barraSlack.
    if (finDeDatos) return;
    std::string linea;
    for (;;) {
      // Running out of lines is an error even between records, because a section has to be closed
      // by its 0 or by a "Q". This throw stands outside the try below, so the location is appended
      // once.
      if (!a.leerLinea(linea))
        throw ELecturaRaw(
            "TSalaFlucar.leerArchivoRaw: sección truncada, el archivo termina sin el registro 0 que la "
            "cierra" +
            a.ubicacion());
      if (!TLineaRaw(linea).quedan()) continue;
      try {
        switch (clasificar(linea)) {
          case TInicioRegistro::FinDeSeccion:
            return;
          case TInicioRegistro::FinDeDatos:
            finDeDatos = true;
            return;
          case TInicioRegistro::Registro:
            break;
        }
        // A fresh reader over the same text: clasificar consumed the first field through its own,
        // and leerRegistro needs the record from the start.
        TLineaRaw l(linea);
        leerRegistro(l);
      } catch (const EConvertError& e) {
        // Conversion errors are caught ahead of the general case so that they keep their type;
        // other runtime errors leave here as ELecturaRaw.
        throw EConvertError(e.what() + a.ubicacion());
      } catch (const std::runtime_error& e) {
        throw ELecturaRaw(e.what() + a.ubicacion());
      }
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Reading

std::string nombreArchivoRaw(const std::string& archivo) {
  // Only the last extension is replaced: "casos/red.v2.dat" gives "casos/red.v2.raw", and
  // "casos/red" gives "casos/red.raw".
  return std::filesystem::path(archivo).replace_extension(".raw").string();
}

// Tries the derived path first and then the bare file name in the current directory. Messages of
// the reading carry the name that really opened, while a failure of both tries reports the first
// path.
void TSalaFlucar::leerArchivoRaw(const std::string& archivo) {
  const std::string nombre = nombreArchivoRaw(archivo);
  const auto abrir = [](std::ifstream& f, const std::filesystem::path& p) {
    std::error_code ec;
    // On some platforms a directory can be opened as a stream and fails only on reading, so it is
    // turned down here. The error_code overload keeps a missing path from throwing, which leaves
    // the second try possible.
    if (std::filesystem::is_directory(p, ec)) return false;
    f.open(p, std::ios::binary);
    return f.is_open();
  };
  std::ifstream f;
  std::string abierto = nombre;
  if (!abrir(f, nombre)) {
    abierto = std::filesystem::path(nombre).filename().string();
    if (abierto.empty() || !abrir(f, abierto)) throw ELecturaRaw(" Error abriendo archivo " + nombre);
  }
  leerRaw(f, abierto);
}

template <class T>
T* TSalaFlucar::agregar(std::unique_ptr<T> r) {
  T* p = r.get();
  todos.push_back(std::move(r));
  return p;
}

void TSalaFlucar::leerRaw(std::istream& f, const std::string& nombre) {
  if (!todos.empty()) throw std::runtime_error("TSalaFlucar.leerArchivoRaw: la red ya tiene elementos");
  TArchivoRaw a(f, nombre);
  a.seccion = "identificación del caso";
  auto caso = agregar(std::make_unique<TRaw_CaseIdentification>(*this, a));
  // SBASE and REV must be set before leerSecciones: REV decides which sections are expected and in
  // what order.
  SBASE = caso->SBASE;
  REV = caso->REV;
  std::ostream& os = *consola;
  os << '\n' << caso->IC << ' ' << FloatToStr(caso->SBASE) << '\n' << caso->titulo1 << '\n' << caso->titulo2 << "\n\n";
  leerSecciones(a);
}

// Sections are recognised by position alone, so the order of these calls is the file format.
// Moving or dropping one would make the following records be read as another type.
void TSalaFlucar::leerSecciones(TArchivoRaw& a) {
  std::ostream& os = *consola;
  TLectura lec{a};
  TRaw_Bus* primeraSlack = nullptr;

  // leer_barras_raw
  lec.seccion("barras", [&](TLineaRaw& l) {
    auto r = std::make_unique<TRaw_Bus>(*this, l);
    if (r->I < 0) throw ELecturaRaw("leer_barras_raw; número de barra negativo: " + std::to_string(r->I));
    r->setIDE(r->IDE);
    r->IDELeido = r->IDE;
    if (porNumero_.count(r->I) != 0) throw ELecturaRaw("leer_barras_raw; barra repetida: " + std::to_string(r->I));
    TRaw_Bus* b = agregar(std::move(r));
    porNumero_[b->I] = b;
    TodasLasBarras.push_back(b);
    if (primeraSlack == nullptr && b->IDE == 3) primeraSlack = b;
  });
  os << "\nESTO es el fin de las BARRAS " << barrasNumeradas.size() << " barras completas " << TodasLasBarras.size()
     << '\n';

  lec.seccion("cargas", [&](TLineaRaw& l) {
    auto r = std::make_unique<TRaw_Load>(*this, l);
    r->enlazarBarras();
    cargas.push_back(agregar(std::move(r)));
  });
  os << "\nESTO es el fin de las CARGAS  " << cargas.size() << '\n';

  if (REV >= 32) {
    lec.seccion("shunts fijos", [&](TLineaRaw& l) {
      auto r = std::make_unique<TRaw_FixedShunt>(*this, l);
      r->enlazarBarras();
      shuntsFijos.push_back(agregar(std::move(r)));
    });
    os << "\nESTO es el fin de las FIXED SHUNTS " << shuntsFijos.size() << '\n';
  }

  lec.seccion("generadores", [&](TLineaRaw& l) {
    auto r = std::make_unique<TRaw_Generator>(*this, l);
    r->enlazarBarras();
    generadores.push_back(agregar(std::move(r)));
  });

  lec.seccion("ramas", [&](TLineaRaw& l) {
    auto r = std::make_unique<TRaw_Branch>(*this, l);
    r->enlazarBarras();
    // A branch out of service is destroyed here with its unique_ptr; it reaches no list and cannot
    // merge buses.
    if (r->ST != 1) return;
    // Bus 0 is no bus: the branch carries nothing.
    if (r->I == 0 || r->J == 0)
      advertir("TSalaFlucar.leerArchivoRaw: la rama " + std::to_string(r->I) + "-" + std::to_string(r->J) + " " +
               r->CKT + " va a la barra 0 y no se tiene en cuenta" + a.ubicacion());
    // The test is on the magnitude of R + jX: R = 0, X = 0.0001 gives 1e-4, within 1.01e-4, so it
    // is a tie; X = 0.0002 is an ordinary line. Ties go to lineasPuente, which cargarAdmitancias
    // does not stamp, so their tiny impedance never becomes a huge admittance.
    if (std::hypot(r->R, r->X) <= kImpedanciaPuente) {
      r->puente = true;
      fusionarBarras(*static_cast<TRaw_Bus*>(r->barraA), *static_cast<TRaw_Bus*>(r->barraB));
      // Bound a second time because the merge may just have changed the bus that an end stands on.
      r->enlazarBarras();
      lineasPuente.push_back(agregar(std::move(r)));
    } else {
      lineas.push_back(agregar(std::move(r)));
    }
  });

  lec.seccion("transformadores", [&](TLineaRaw& l) {
    auto r = std::make_unique<TRaw_TransformerAdjust>(*this, a, l);
    r->enlazarBarras();
    if (r->STAT != 1) return;
    trafos.push_back(agregar(std::move(r)));
  });
  os << "\nESTO es el fin de las TRAFOS \n";

  lec.seccion("áreas",
              [&](TLineaRaw& l) { areas.push_back(agregar(std::make_unique<TRaw_AreaInterchange>(*this, l))); });
  os << "\nESTO es el fin de las AREAS\n";

  lec.seccion("líneas DC de dos terminales",
              [&](TLineaRaw& l) { dc2.push_back(agregar(std::make_unique<TRaw_TwoTerminal_DCLine>(*this, l))); });
  os << "\nESTO es el fin de los terminales DC de 2 vias\n";

  const auto leerShunts = [&](TLineaRaw& l) {
    auto r = std::make_unique<TRaw_SwitcheShunt>(*this, l);
    r->enlazarBarras();
    shuntsConmutados.push_back(agregar(std::move(r)));
  };
  if (REV < 33) {
    lec.seccion("shunts conmutados", leerShunts);
    os << "\nESTO es el fin de las SHUNTS\n";
  } else {
    // REV 33 has the VSC DC lines here; switched shunts come after FACTS.
    lec.seccion("líneas DC VSC", [&](TLineaRaw&) { throw ELecturaRaw("Líneas DC VSC. (FALTA IMPLEMENTAR)"); });
  }

  lec.seccion("tablas de corrección de impedancia", [&](TLineaRaw& l) {
    tablasImpedancia.push_back(agregar(std::make_unique<TRaw_TransformerImpedanceCorrectionTables>(*this, l)));
  });
  os << "\nESTO es el fin de las tablas de correccion de las impedancias de los TRAFOS\n";

  lec.seccion("líneas DC multiterminal",
              [&](TLineaRaw& l) { dcMulti.push_back(agregar(std::make_unique<TRaw_MultiTerminal_DCLine>(*this, l))); });
  os << "\nESTO es el fin de las terminales DC de multiples vias\n";

  // The records are discarded, but the section still has to be read up to its end so that the next
  // one starts in the right place.
  lec.seccion("líneas multisección", [](TLineaRaw&) {});
  os << "\nESTO es el fin de las lineas agrupadas por seccion\n";

  lec.seccion("zonas", [&](TLineaRaw& l) { zonas.push_back(agregar(std::make_unique<TRaw_Zone>(*this, l))); });
  os << "\nESTO es el fin de las ZONAS\n";

  lec.seccion("transferencias entre áreas", [](TLineaRaw&) {});
  os << "\nESTO es el fin de las transferencia entre AREAS\n";

  lec.seccion("propietarios",
              [&](TLineaRaw& l) { propietarios.push_back(agregar(std::make_unique<TRaw_Owner>(*this, l))); });
  os << "\nESTO es el fin de los OWNERS\n";

  lec.seccion("FACTS", [&](TLineaRaw& l) { facts.push_back(agregar(std::make_unique<TRaw_Facts>(*this, l))); });
  os << "\nESTO es el fin de los FACTS\n";

  if (REV >= 32) {
    lec.seccion("shunts conmutados", leerShunts);
    os << "\nESTO es el fin de las SHUNTS " << shuntsConmutados.size() << '\n';
  }

  if (primeraSlack != nullptr) {
    int32_t numero = primeraSlack->I;
    barraSlack = enlazar(nullptr, numero);
  }
}

void TSalaFlucar::advertir(const std::string& texto) const {
  if (advertencia)
    advertencia(texto);
  else
    *consola << texto << '\n';
}

// ---------------------------------------------------------------------------
// Buses

TRaw_Bus* TSalaFlucar::I_To_TodasLasBarras(const TActorFlucar* actor, int32_t numero) const {
  if (numero == 0) return nullptr;
  const auto it = porNumero_.find(numero);
  if (it != porNumero_.end()) return it->second;
  if (actor == nullptr)
    throw std::runtime_error("I_To_TodasLasBarras; Actor: NIL; I:" + std::to_string(numero) +
                             " (Barra no encontrada) ");
  throw std::runtime_error(std::string("I_To_TodasLasBarras; Actor:") + actor->ClassName() + "; Nombre: " +
                           actor->nombre() + "; I:" + std::to_string(numero) + " (Barra no encontrada) ");
}

TRaw_Bus* TSalaFlucar::enlazar(const TActorFlucar* actor, int32_t& numero) const {
  TRaw_Bus* b = I_To_TodasLasBarras(actor, numero);
  // Follows the chain one merge at a time: if 5 is merged into 7 and 7 into 9, numero goes 5, 7, 9
  // and bus 9 is returned. A chain without a cycle cannot be longer than the list of buses, which
  // bounds the loop.
  for (size_t pasos = 0; b != nullptr && b->fusionada; ++pasos) {
    if (pasos > TodasLasBarras.size())
      throw std::runtime_error("TSalaFlucar.enlazar: las barras fusionadas desde la barra " + std::to_string(numero) +
                               " forman un ciclo");
    numero = b->principal;
    b = I_To_TodasLasBarras(actor, numero);
  }
  return b;
}

void TSalaFlucar::fusionarBarras(TRaw_Bus& A, TRaw_Bus& B) {
  // A loop of ties reaches buses that are already one; merging a bus into
  // itself would take it out of the network.
  if (&A == &B) return;
  // A branch to an isolated bus carries nothing, and merging across it
  // would take the live bus's elements onto the isolated one.
  if (A.tipo == TTipoBarra::Aislada || B.tipo == TTipoBarra::Aislada) return;

  // x is merged into y: the merged bus keeps the strongest type of the two,
  // so a tie never drops the slack or a voltage-controlled bus.
  const auto heredar = [](TRaw_Bus& y, const TRaw_Bus& x) {
    // On equal strength y keeps its own voltage. A PV bus with VM 1.02 merged into a PQ bus
    // compares 2 with 1, so the PQ bus becomes PV and takes 1.02 along with the angle.
    if (fuerzaIDE(x.IDE) <= fuerzaIDE(y.IDE)) return;
    y.setIDE(x.IDE);
    y.VM = x.VM;
    y.VA = x.VA;
  };
  const auto fusionarEn = [&](TRaw_Bus& x, TRaw_Bus& y) {
    x.principal = y.I;
    x.fusionada = true;
    heredar(y, x);
  };

  if (!A.fusionada && B.fusionada) {
    A.esPrincipal = true;
    fusionarEn(B, A);
  }
  if (A.fusionada && !B.fusionada) {
    B.esPrincipal = true;
    fusionarEn(A, B);
  }
  // Buses bound through enlazar are at the end of their chain, so neither is merged and this case
  // applies. A bus that already has others merged into it is preferred as the target, which spares
  // those others a further step in the chain.
  if (!A.fusionada && !B.fusionada) {
    if (A.esPrincipal) {
      fusionarEn(B, A);
    } else if (B.esPrincipal) {
      fusionarEn(A, B);
    } else {
      A.esPrincipal = true;
      fusionarEn(B, A);
    }
  }
  if (A.fusionada && B.fusionada) {
    A.esPrincipal = true;
    B.principal = A.principal;
    B.fusionada = true;
    if (TRaw_Bus* p = I_To_TodasLasBarras(nullptr, A.principal)) heredar(*p, B);
  }
}

TRaw_Generator* TSalaFlucar::buscarGenerador(int32_t numero, const std::string& id) const {
  // A non-zero number that no bus has raises here; nullptr comes back for bus 0 or when no
  // generator matches.
  if (I_To_TodasLasBarras(nullptr, numero) == nullptr) return nullptr;
  // Called for its effect on numero, a local copy, which becomes the number of the bus at the end
  // of the chain before the comparison with g->I.
  enlazar(nullptr, numero);
  for (TRaw_Generator* g : generadores)
    if (g->I == numero && g->ID == id) return g;
  return nullptr;
}

TRaw_Load* TSalaFlucar::buscarCarga(int32_t numero, const std::string& id) const {
  if (I_To_TodasLasBarras(nullptr, numero) == nullptr) return nullptr;
  enlazar(nullptr, numero);
  for (TRaw_Load* c : cargas)
    if (c->I == numero && c->ID == id) return c;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Set-up

void TSalaFlucar::numerarBarras() {
  // Loads, shunts and generators can be read before the branches whose ties merge their buses, so
  // every record is bound again before numbering.
  for (const auto& e : todos) e->enlazarBarras();
  barrasNumeradas.clear();
  for (TRaw_Bus* b : TodasLasBarras) {
    if (b->tipo == TTipoBarra::Aislada || b->fusionada) {
      b->N = -1;
    } else {
      // N counts from 0 while equations count from 1. With buses 10, 20 and 30, and 20 merged into
      // 10, N is 0, -1 and 1, and the equations are 1 and 2.
      b->N = static_cast<int32_t>(barrasNumeradas.size());
      barrasNumeradas.push_back(b);
    }
  }
  // Has to precede the cast to uint16_t below, where 65536 would wrap to 0.
  if (barrasNumeradas.size() > static_cast<size_t>(kMaxBarrasNumeradas))
    throw std::runtime_error("TSalaFlucar.numerarBarras: " + std::to_string(barrasNumeradas.size()) +
                             " barras activas, más de las " + std::to_string(kMaxBarrasNumeradas) + " que admite");
  // The Newton system is dense: its size grows with the square of the buses.
  const int32_t n = static_cast<int32_t>(barrasNumeradas.size());
  const uint64_t bytes = TProblemaCPX::bytesNecesarios(n, 2 * n);
  if (bytes > memoriaDisponible)
    throw std::runtime_error("TSalaFlucar.numerarBarras: " + std::to_string(n) +
                             " barras activas; el sistema de ecuaciones necesita " + textoBytes(bytes) +
                             " y la memoria de la máquina es de " + textoBytes(memoriaDisponible));
  nBarras = n;
  if (!sistema || sistema->Count() != nBarras) {
    sistema = std::make_unique<TSistema>(static_cast<uint16_t>(nBarras));
  } else {
    // Same size: the rows keep their coefficients' storage, and the stamps
    // accumulate into it again.
    for (const auto& fila : sistema->items)
      for (const auto& c : fila->items) c->valor = NComplex{};
  }
  // The vector has one slot more than there are buses because it is indexed from 1. When it is
  // reused its old values remain until residuoBarra overwrites them.
  if (!corrientes || corrientes->v.size() != static_cast<size_t>(nBarras) + 1)
    corrientes = std::make_unique<TVectComplex>(nBarras);
}

void TSalaFlucar::cargarAdmitancias() {
  for (TRaw_Bus* b : barrasNumeradas) b->cargue_MY();
  // Goes over all buses, not just the numbered ones, so merged buses are asked for their shunt
  // too.
  for (TRaw_Bus* b : TodasLasBarras) b->cargarShunt();
  if (REV >= 32)
    for (TRaw_FixedShunt* s : shuntsFijos) s->cargue_MY();
  for (TRaw_Branch* l : lineas) l->cargue_MY();
  for (TRaw_TransformerAdjust* t : trafos) t->cargue_MY();
  for (TRaw_SwitcheShunt* s : shuntsConmutados) s->cargue_MY();
  for (TRaw_Load* c : cargas) c->cargue_MY();
  for (TRaw_Generator* g : generadores) g->cargue_MY();
}

void TSalaFlucar::declararTensiones(bool plano) {
  constexpr NReal aRad = std::numbers::pi / 180.0;
  for (int32_t k = 1; k <= nBarras; ++k) {
    const TRaw_Bus& b = *barrasNumeradas[k - 1];
    // VA is in degrees and the unknowns are in radians: 30 becomes about 0.5236.
    const NReal angulo = plano ? 0.0 : b.VA * aRad;
    switch (b.IDE) {
      case 1:
        problema->set_IncognitaAcotada(k, 1, false, false, 0.5, 1.5, plano ? 1.0 : b.VM, -1.6, 1.6, angulo);
        break;
      case 2:
        problema->set_IncognitaAcotada(k, 1, true, false, 0.5, 1.5, b.VM, -1.6, 1.6, angulo);
        break;
      default:
        // The slack ignores plano and keeps its own angle, so after a flat start the other buses
        // begin at 0 even if the slack does not.
        problema->set_Incognita(k, 1, true, true, b.VM, b.VA * aRad);
        break;
    }
  }
}

void TSalaFlucar::plantearEcuaciones() {
  const int32_t n = nBarras;
  // The problem is rebuilt only when the number of buses changes. The callbacks reach the matrix
  // and the currents through this at call time, so new coefficients need no new registration; dS
  // holds n by value, which the rebuild keeps right.
  if (!problema || problema->nEc != n) {
    problema = std::make_unique<TProblemaCPX>(n, 2 * n);
    const TFunc_ikhCNenC dV = [this](int32_t i, int32_t k, int32_t h, const TVectComplex& x) {
      return h == 1 ? derivadaModuloV(i, k, x) : derivadaAnguloV(i, k, x);
    };
    const TFunc_ikhCNenC dS = [n](int32_t i, int32_t k, int32_t h, const TVectComplex&) {
      // Unknown k is an injection, so k - n is its bus: with n = 3, unknown 5 belongs to bus 2 and
      // affects equation 2 alone.
      return h == 1 ? derivadaReS(i, k - n) : derivadaImS(i, k - n);
    };
    for (int32_t i = 1; i <= n; ++i) {
      problema->set_FuncionResiduo([this](int32_t k, const TVectComplex& x) { return residuoBarra(k, x); }, i);
      for (int32_t k = 1; k <= n; ++k)
        for (int32_t h = 1; h <= 2; ++h) {
          problema->set_FuncionDerivada(dV, i, k, h);
          problema->set_FuncionDerivada(dS, i, n + k, h);
        }
    }
  }
  declararTensiones(false);
  for (int32_t k = 1; k <= n; ++k) {
    const TRaw_Bus& b = *barrasNumeradas[k - 1];
    // Injections are solved per unit: P = 50 with SBASE = 100 gives 0.5. The reactive limits below
    // are divided the same way.
    const NReal p = b.P / SBASE, q = b.Q / SBASE;
    switch (b.IDE) {
      case 1:
        problema->set_Incognita(n + k, 0, true, true, p, q);
        break;
      case 2:
        // The flags fix P and leave Q free between the limits of the bus, the counterpart of the
        // fixed magnitude and free angle in declararTensiones.
        problema->set_IncognitaAcotada(n + k, 0, true, false, -9999, 9999, p, b.Qmin / SBASE, b.Qmax / SBASE, q);
        break;
      default:
        problema->set_IncognitaAcotada(n + k, 0, false, false, -9999, 9999, p, -9999, 9999, q);
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Equations

NComplex TSalaFlucar::residuoBarra(int32_t k, const TVectComplex& x) {
  NComplex I{};
  for (const auto& c : sistema->NecPtr(k)->items) I = I + c->valor * x.v[c->columna];
  const NComplex cI = conj(I);
  // Kept for the diagonal derivatives of row k, so this residual must be evaluated at the same x
  // before them; otherwise they would use the current of an earlier point.
  corrientes->v[k] = cI;
  // With V = 1 and I = 0.5 - j0.2 the product is 0.5 + j0.2, and the residual is zero when the
  // injection has that same value.
  return x.v[k] * cI - x.v[nBarras + k];
}

namespace {
// The unit phasor of a voltage part (1 for a zero voltage).
NComplex unitario(const NComplex& v) {
  const NReal m = complejoModulo(v);
  // 3 + j4 has modulus 5 and gives 0.6 + j0.8. The fallback to 1 avoids a division by zero.
  return m > 0 ? complejoPorReal(1.0 / m, v) : NComplex{1, 0};
}
}  // namespace

NComplex TSalaFlucar::derivadaModuloV(int32_t i, int32_t k, const TVectComplex& x) const {
  const NComplex& Vi = x.v[i];
  if (i != k) {
    NComplex Y;
    // Without a coefficient the two buses are not coupled, and the derivative is zero.
    if (!sistema->getCoef(i, k, Y)) return {};
    return Vi * conj(Y * unitario(x.v[k]));
  }
  // Product rule on V·conj(I), as V_i appears in both factors. The second term is V_i·conj(Y_ii·u)
  // with u the unit phasor of V_i, and V_i·conj(u) reduces to the modulus.
  return unitario(Vi) * corrientes->v[i] + complejoPorReal(complejoModulo(Vi), conj(sistema->getCoef(i, i)));
}

NComplex TSalaFlucar::derivadaAnguloV(int32_t i, int32_t k, const TVectComplex& x) const {
  const NComplex& Vi = x.v[i];
  if (i != k) {
    NComplex Y;
    if (!sistema->getCoef(i, k, Y)) return {};
    // Turning the angle of V_k changes it by j·V_k, which takes the place of the unit phasor used
    // for the magnitude.
    return Vi * conj(Y * kJ * x.v[k]);
  }
  // The same product rule with j·V_i as the derivative of V_i: the first term uses the stored
  // conjugate current, the second the bus's own admittance.
  return kJ * Vi * corrientes->v[i] + Vi * conj(sistema->getCoef(i, i) * kJ * Vi);
}

}  // namespace zelbar
