// Bad input and misuse, with standard input closed: every case ends at once
// with a message naming the culprit, never a wait, a crash or an index -1.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sources/datoshistoricos.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/sources/salaprueba.h"

namespace zelbar {
namespace {

using prueba::F;
using prueba::ficha;

// A valid two-argument function, so that registering it on two terminals can fail only for the
// terminal's name.
class TSuma : public TFR2enR {
 public:
  TSuma() : TFR2enR(0) {}
  NReal f(NReal x, NReal y) override { return x + y; }
};

// The smallest concrete source: its draws do nothing, and it leaves CostoDirectoDelPaso to the
// base class, whose error has to name this class as the one that should redefine it.
class TEntrada : public TFuenteAleatoria {
 public:
  using TFuenteAleatoria::TFuenteAleatoria;
  void Sortear(TDAofNReal&) override {}
  void ValorEsperado(TDAofNReal&) override {}
};

// The bench for one case: the globals of a simulation over 2021 in 24-hour steps, and a source e
// with terminals a (index 0) and b (index 1). Cases build their own, because preparing a source or
// registering functions changes its state and would leak into the next case.
struct Banco {
  std::unique_ptr<TGlobs> g;
  TEntrada e{0, "e", 0, true};
  Banco() {
    prueba::registrarClasesDeFuentes();
    g = prueba::globsSim(F(2021, 1, 1), F(2022, 1, 1), {24});
    prueba::conBornes(e, {"a", "b"});
  }
  // Prepares f as far as having its cards in force. e goes first because f may read it, and a
  // derived source refuses to read one that is not prepared. Errors can surface at different
  // stages: PrepararMemoria for terminals and steps, PrepararFichas for card values out of range,
  // and the schedule's Inicializar, which brings the cards in force.
  void preparar(TFuenteAleatoria& f) {
    e.PrepararMemoria(nullptr, g.get());
    f.PrepararMemoria(nullptr, g.get());
    f.PrepararFichas(nullptr);
    g->actualizadorFichas->setAvanzando(true);
    g->actualizadorFichas->Inicializar(g->fechaIniSim, g->fechaFinSim);
  }
};

// The message of what `accion` raised; "" when nothing was raised.
std::string mensaje(const std::function<void()>& accion) {
  // Since the expected messages are not empty, a case that raises nothing fails the comparison by
  // itself. An exception not derived from std::exception is not caught here and escapes to the
  // test.
  try {
    accion();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// One misuse and the error it must raise. The action builds what it needs when it runs, so listing
// the cases triggers no errors.
struct Caso {
  const char* nombre;
  std::function<void()> accion;
  std::string esperado;  // the whole message
};

// An unknown terminal is a warning and then a prompt, handed to the source's
// room (to the process-wide sink while it has none); the source itself never
// waits.
TEST(EntradaErronea, BorneDesconocidoNoEspera) {
  // Warning and prompt of one sink go into the same vector, so comparing that vector checks their
  // order as well as their text.
  std::vector<std::string> delProceso, deLaSala;
  auto anotar = [](std::vector<std::string>& v) { return [&v](const std::string& m) { v.push_back(m); }; };
  procAdvertencia = anotar(delProceso);
  procPausa = anotar(delProceso);
  Banco b;
  // e has no room until PrepararMemoria hands it the globals, so this first lookup reports to the
  // process-wide sink.
  EXPECT_EQ(b.e.idBorne("nada"), -1);
  // From the next line on e belongs to this room, and the same lookup must report here and add
  // nothing to the process's vector.
  b.g->setSumidero({.advertencia = anotar(deLaSala), .pausa = anotar(deLaSala)});
  b.e.PrepararMemoria(nullptr, b.g.get());
  EXPECT_EQ(b.e.idBorne("nada"), -1);
  // The process-wide sink outlives this test, and its callbacks hold a reference to a local
  // vector. It has to be replaced before the function returns, or a later warning would write to a
  // destroyed object.
  fijarSumideroDelProceso({});
  const std::vector<std::string> esperado{
      " OJO ... borne sin resolver .... \nTFuenteAleatoria.idBorne, NombreBorne: nada, res: -1 , FUENTE: e",
      "PRESIONE ENTER PARA CONTINUAR."};
  EXPECT_EQ(delProceso, esperado);
  EXPECT_EQ(deLaSala, esperado);
}

TEST(EntradaErronea, FuentesYRegistros) {
  // One valid function shared by several cases, captured by value so that it lives as long as the
  // actions that use it.
  auto id = std::make_shared<TFRenR_ComprasSocio>(0);
  std::vector<Caso> casos;
  // The lookup yields -1 for an unknown name; resolving a persisted reference must turn that into
  // an error, naming the object that holds the reference ("central") as well as the source and the
  // terminal.
  casos.push_back({"referencia persistida a un borne que no existe",
                   [] {
                     Banco b;
                     TFuenteAleatoria_Borne r(0, &b.e, "nada");
                     r.resolverIdBorne(TCosaConNombre(0, "central"));
                   },
                   "Error en referencia a fuente: \"e\", por \"central\" el BORNE: \"nada\" NO Existe!"});
  casos.push_back({"referencia persistida sin fuente",
                   [] {
                     TFuenteAleatoria_Borne r(0, nullptr, "a");
                     r.resolverIdBorne(TCosaConNombre(0, "central"));
                   },
                   "TFuenteAleatoria_Borne.resolverIdBorne: la referencia de \"central\" al BORNE \"a\" no nombra "
                   "ninguna fuente"});
  casos.push_back({"función en un borne que no existe", [id] { Banco().e.RegistrarFuncion(id, "nada", -1); },
                   "TFuenteAleatoria.RegistrarFuncion: la fuente \"e\" no tiene el borne \"nada\""});
  casos.push_back({"función de dos bornes, el segundo no existe",
                   [] { Banco().e.RegistrarFuncion_biborne(std::make_shared<TSuma>(), "a", "nada", -1); },
                   "TFuenteAleatoria.RegistrarFuncion_biborne: la fuente \"e\" no tiene el borne \"nada\""});
  casos.push_back({"función nula", [] { Banco().e.RegistrarFuncion(nullptr, "a", -1); },
                   "TFuenteAleatoria.RegistrarFuncion: función nula en la fuente \"e\""});
  // Preparing the source closes its list of functions. The function and the terminal are both
  // valid here, so the order of the two calls is the sole mistake.
  casos.push_back({"función nueva en una fuente ya preparada",
                   [id] {
                     Banco b;
                     b.e.PrepararMemoria(nullptr, b.g.get());
                     b.e.RegistrarFuncion(id, "a", -1);
                   },
                   "TFuenteAleatoria.RegistrarFuncion: la fuente \"e\" ya está preparada; las funciones se registran "
                   "antes de su PrepararMemoria"});
  casos.push_back({"búsqueda de resultado sin función", [] { Banco().e.idBorne("a", nullptr); },
                   "TFuenteAleatoria.idBorne con func= nil "});
  // RegistrarFuncion refuses a null function, so the empty entry is put straight into the list to
  // reach the check made while searching it.
  casos.push_back({"registro vacío en la lista de funciones",
                   [id] {
                     Banco b;
                     b.e.FuncionesRegistradas->Add(nullptr);
                     b.e.idBorne("a", id.get());
                   },
                   "OJO VIGILAME!!!!"});
  casos.push_back({"costo directo en una clase que no lo define", [] { Banco().e.CostoDirectoDelPaso(); },
                   "TFuenteAleatoria.CostoDirectoDelPaso: debería redefinir el método en TEntrada"});
  // The field is public and set after construction, so the range check has to come in
  // PrepararMemoria. Zero would be accepted, meaning the simulation's own step.
  casos.push_back({"paso de sorteo negativo",
                   [] {
                     Banco b;
                     b.e.durPasoDeSorteoEnHoras = -24;
                     b.e.PrepararMemoria(nullptr, b.g.get());
                   },
                   "TFuenteAleatoria.PrepararMemoria: la fuente \"e\" tiene durPasoDeSorteoEnHoras = -24; debe ser 0 "
                   "(el paso de la simulación) o positivo"});
  // The card is valid and k simply never gets terminal names; PrepararMemoria raises this before
  // the cards are looked at.
  casos.push_back({"fuente simple sin bornes",
                   [] {
                     Banco b;
                     TFuenteConstante k(0, "k");
                     k.lpd->Add(ficha<TFichaFuenteConstante>(1.0));
                     b.preparar(k);
                   },
                   "TFuenteConstante.PrepararMemoria: la fuente \"k\" no tiene bornes (NombresDeBornes_Publicados "
                   "está vacío)"});
  // The steps are written out instead of calling preparar, which would run the schedule. Memory
  // and cards are ready but no card has come in force, so the draw has no parameters and must say
  // so with the date.
  casos.push_back({"fuente de fichas sin ficha en vigor",
                   [] {
                     Banco b;
                     TFuenteConstante k(0, "k");
                     prueba::conBornes(k, {"v"});
                     k.lpd->Add(ficha<TFichaFuenteConstante>(1.0));
                     k.PrepararMemoria(nullptr, b.g.get());
                     k.PrepararFichas(nullptr);  // the schedule never ran
                     k.SorteosDelPaso(true);
                   },
                   "TFuenteConstante.Sortear: la fuente \"k\" no tiene ficha activa en 2021-01-01"});
  // No PrepararMemoria at all: InicioCronica leads to SorteosDelPaso, which is the method named in
  // the message.
  casos.push_back({"sorteo de una fuente sin preparar",
                   [] {
                     TFuenteSelector s(0, "s");
                     s.InicioCronica();
                   },
                   "TFuenteAleatoria.SorteosDelPaso: la fuente \"s\" no fue preparada (PrepararMemoria)"});
  // The second card argument is the shape k. The distribution rejects zero, and the source puts
  // its own name and the card's date in front of that message.
  casos.push_back({"Weibull de forma nula",
                   [] {
                     Banco b;
                     TFuenteWeibull w(0, "w");
                     prueba::conBornes(w, {"v"});
                     w.lpd->Add(ficha<TFichaFuenteWeibull>(3.0, 0.0));
                     b.preparar(w);
                   },
                   "TFuenteWeibull: la ficha de la fuente \"w\" del 2000-01-01 no es válida: "
                   "Tf_ddp_Weibull.setParametros: la forma k = 0 no es positiva"});
  // Cards out of range, refused before the first draw.
  const auto preparada = [](auto fuente, auto f) {
    // std::function needs a copyable callable, which is why the source arrives in a shared_ptr and
    // the card as a factory called when the case runs. The source gets a terminal, so the card's
    // values are left as the one thing wrong.
    return [fuente, f]() mutable {
      Banco b;
      prueba::conBornes(*fuente, {"v"});
      fuente->lpd->Add(f());
      b.preparar(*fuente);
    };
  };
  // The ficha helper dates these cards 2000-01-01, well before the simulation starts in 2021.
  const std::string donde = ", ficha del 2000-01-01: ";
  casos.push_back(
      {"Gaussiana de varianza negativa",
       preparada(std::make_shared<TFuenteGaussiana>(0, "g"), [] { return ficha<TFichaFuenteGaussiana>(1.0, -2.0); }),
       "TFuenteGaussiana.PrepararFichas: TFuenteGaussiana, g" + donde + "\"varianza\" = -2 no puede ser negativo"});
  casos.push_back(
      {"uniforme de mínimo mayor que el máximo",
       preparada(std::make_shared<TFuenteUniforme>(0, "u"), [] { return ficha<TFichaFuenteUniforme>(3.0, 1.0); }),
       "TFuenteUniforme.PrepararFichas: TFuenteUniforme, u" + donde + "\"minimo\" = 3 supera \"maximo\" = 1"});
  // 1e300 is a finite double, so a test for infinities or NaN would let it through; it is the
  // magnitude limit of 1E+15 that refuses it.
  casos.push_back(
      {"constante enorme",
       preparada(std::make_shared<TFuenteConstante>(0, "k"), [] { return ficha<TFichaFuenteConstante>(1e300); }),
       "TFuenteConstante.PrepararFichas: TFuenteConstante, k" + donde +
           "\"valor\" = 1E+300 no es un número finito de magnitud razonable (hasta 1E+15)"});
  casos.push_back({"fuente de fichas de un archivo de versión 18", [] { TFuenteConstante().BeforeRead(18, 0); },
                   "Lo siento pero la versión de archivo es MUY ANTIGUA y no es posible leerla"});
  // The bench's step is 24 hours and 24 = 4 * 5 + 4, so 5-hour samples do not fill a step exactly.
  // The wrapper takes ownership of the source, and the message names the wrapped source rather
  // than the wrapper.
  casos.push_back({"muestras de 5 h en pasos de 24 h",
                   [] {
                     Banco b;
                     auto t = std::make_unique<TFuenteTiempo>(0, "viento", 5);
                     prueba::conBornes(*t, {"h"});
                     TEsclavizadorSubMuestreado w(0, "SubMuestreada_viento", std::move(t), true);
                     w.PrepararMemoria(nullptr, b.g.get());
                   },
                   "La fuente: viento tiene un paso de tiempo de sorteo que no es un divisor exacto del paso de "
                   "tiempo de simulación"});
  // Output is captured because some of these actions may print warnings on the way to the error.
  // The capture ends before the comparison, so that a failed expectation is still shown.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    testing::internal::CaptureStdout();
    const std::string m = mensaje(c.accion);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m, c.esperado);
  }

  // A whole file of version 18 fails to read.
  prueba::registrarClasesDeFuentes();
  // The text is well formed apart from its version, so the refusal comes from the version number
  // and not from a parsing error.
  const std::string v18 =
      "VERSION=18\nf= <+TFuenteConstante>\n" + prueba::camposDeFuente("k", "[1| x]") + "<-TFuenteConstante>;\n";
  TCatalogoReferencias cat;
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, v18, "v18.ese");
  std::unique_ptr<TFuenteConstante> f;
  testing::internal::CaptureStdout();
  EXPECT_THROW(a->ReadCosa("f", f), std::runtime_error);
  testing::internal::GetCapturedStdout();
  // A failed read must leave the destination pointer null, not holding a partly read source.
  EXPECT_EQ(f, nullptr);
}

// A derived source whose card names a terminal (or a source) that does not
// exist is refused as its card comes in force.
TEST(EntradaErronea, BornesDeFuentesDerivadas) {
  // crear receives the bench's source e, which is prepared later in the loop, and returns a
  // derived source carrying a single card. It gives the card everything valid except the item
  // under test.
  struct CasoDerivada {
    const char* nombre;
    std::function<std::unique_ptr<TFuenteAleatoriaConFichas>(TFuenteAleatoria*)> crear;
    std::string esperado;
  };
  const CasoDerivada casos[] = {
      {"producto, borne B",
       [](TFuenteAleatoria* e) {
         auto f = std::make_unique<TFuenteProducto>(0, "p");
         // Operand A is valid and only B is unknown, so the message must name the right letter.
         f->lpd->Add(ficha<TFichaFuenteProducto>(e, "a", e, "nada"));
         return f;
       },
       "Error, borne B sin definir en fuente producto: p"},
      {"combinación, borne A",
       [](TFuenteAleatoria* e) {
         auto f = std::make_unique<TFuenteCombinacion>(0, "c");
         f->lpd->Add(ficha<TFichaFuenteCombinacion>(1.0, e, "nada", 1.0, e, "b"));
         return f;
       },
       "Error, borne A sin definir en fuente combinación: c"},
      {"combinación, fuente A sin resolver",
       [](TFuenteAleatoria* e) {
         auto f = std::make_unique<TFuenteCombinacion>(0, "c");
         // A null source is reported as a missing source and not as a missing terminal, although
         // terminal "a" would exist in e.
         f->lpd->Add(ficha<TFichaFuenteCombinacion>(1.0, nullptr, "a", 1.0, e, "b"));
         return f;
       },
       "Error, fuente A sin definir en fuente combinación: c"},
      {"selector, borne D",
       [](TFuenteAleatoria* e) {
         auto f = std::make_unique<TFuenteSelector>(0, "s");
         auto fi = ficha<TFichaFuenteSelector>();
         // A, B and C all resolve, so the check has to get as far as the fourth operand before it
         // finds the unknown name.
         fi->fuenteA = fi->fuenteB = fi->fuenteC = fi->fuenteD = e;
         fi->borneA = fi->borneB = fi->borneC = "a";
         fi->borneD = "nada";
         f->lpd->Add(std::move(fi));
         return f;
       },
       "Error, borne D sin definir en fuente selector: s"},
      {"maxmin",
       [](TFuenteAleatoria* e) {
         auto f = std::make_unique<TFuenteMaxMin>(0, "m");
         f->lpd->Add(ficha<TFichaFuenteMaxMin>(1.0, true, e, "nada"));
         return f;
       },
       "Error, borne sin definir en fuente maxmin: m"},
      {"sinusoide",
       [](TFuenteAleatoria* e) {
         auto f = std::make_unique<TFuenteSinusoide>(0, "z");
         auto fi = ficha<TFichaFuenteSinusoide>();
         fi->fuente = e;
         fi->borne = "nada";
         f->lpd->Add(std::move(fi));
         return f;
       },
       "Error, borne sin definir en fuente sinusoide: z"},
      {"sinusoide sobre una fuente sin preparar",
       [](TFuenteAleatoria*) {
         auto f = std::make_unique<TFuenteSinusoide>(0, "z");
         auto fi = ficha<TFichaFuenteSinusoide>();
         // The card keeps a raw pointer, and the source is prepared after this lambda has
         // returned, so a plain local would already be gone. The static object has the terminal
         // asked for but is never prepared, which is the fault being tested.
         static TEntrada suelta(0, "suelta", 0, true);
         prueba::conBornes(suelta, {"a"});
         fi->fuente = &suelta;
         fi->borne = "a";
         f->lpd->Add(std::move(fi));
         return f;
       },
       "TFuenteSinusoide: la fuente \"z\" lee la fuente \"suelta\", que no está preparada"},
      {"selector horario, índice fuera de la bornera",
       [](TFuenteAleatoria* e) {
         auto f = std::make_unique<TFuenteSelector_horario>(0, "h");
         auto fi = ficha<TFichaFuenteSelector_horario>();
         // These cards give a terminal by its index, so there is no name lookup to catch a
         // mistake. e has two terminals, which makes 2 the first index past the end; the next case
         // tries -1, the value a failed lookup returns.
         fi->FuentesYHorarios->Add(std::make_unique<TFuenteYHorario>(0, e, 2, TDAofNInt{1}, TDAofNInt{}, TDAofNInt{}));
         f->lpd->Add(std::move(fi));
         return f;
       },
       "TFuenteSelector_horario: la ficha del 2000-01-01 de la fuente \"h\" lee el borne 2 de la fuente \"e\", que "
       "tiene 2 bornes (0..1)"},
      {"selector horario, índice negativo",
       [](TFuenteAleatoria* e) {
         auto f = std::make_unique<TFuenteSelector_horario>(0, "h");
         auto fi = ficha<TFichaFuenteSelector_horario>();
         fi->FuentesYHorarios->Add(std::make_unique<TFuenteYHorario>(0, e, -1, TDAofNInt{1}, TDAofNInt{}, TDAofNInt{}));
         f->lpd->Add(std::move(fi));
         return f;
       },
       "TFuenteSelector_horario: la ficha del 2000-01-01 de la fuente \"h\" lee el borne -1 de la fuente \"e\", que "
       "tiene 2 bornes (0..1)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Declared before the derived source so that it is destroyed after it: the card of f points at
    // b.e.
    Banco b;
    auto f = c.crear(&b.e);
    // A terminal is given so that f does not stop at the check for sources without terminals, as
    // the constant source above does.
    prueba::conBornes(*f, {"x"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(mensaje([&] { b.preparar(*f); }), c.esperado);
    testing::internal::GetCapturedStdout();
  }
}

TEST(EntradaErronea, ArchivosDeSeries) {
  pruebas::CarpetaTemporal dir;
  const std::string cabeza = "2\n2001 1 1 0 0 0\n24\n3\n365\na b\n";
  struct CasoArchivo {
    const char* nombre;
    std::string texto;
    std::string esperado;  // after "Error leyendo línea: "
  };
  const CasoArchivo casos[] = {
      {"una muestra que no es un número", cabeza + "1 1 2\n2 x 3\n3 1 2\n",
       "8, archivo: #: la muestra no es un número: x"},
      {"faltan muestras en una línea", cabeza + "1 1 2\n2 3\n3 1 2\n",
       "8, archivo: #: se esperaban 3 valores (tiempo y una muestra por serie) y hay 2"},
      {"menos líneas que puntos", cabeza + "1 1 2\n2 3 4\n", "8, archivo: #: el archivo termina antes de lo esperado"},
      {"faltan nombres", "2\n2001 1 1 0 0 0\n24\n3\n365\na\n1 1 2\n2 3 4\n3 5 6\n",
       "6, archivo: #: se esperaban 2 valores (los nombres de las series) y hay 1"},
      {"NSeries nulo", "0\n2001 1 1 0 0 0\n24\n3\n365\n", "1, archivo: #: NSeries = 0 debe ser positivo"},
      {"NPuntos negativo", "2\n2001 1 1 0 0 0\n24\n-3\n365\n", "4, archivo: #: NPuntos = -3 debe ser positivo"},
      {"NPuntos que el archivo no puede contener", "2\n2001 1 1 0 0 0\n24\n2000000000\n365\na b\n1 1 2\n",
       "5, archivo: #: el archivo (45 bytes) no puede contener 1 x 2000000000 puntos de 2 series"},
      {"NSeries que el archivo no puede contener", "VERSION_FORMATO_SERIES 1\n2000000000\n2001 1 1 0 0 0\n24\n3\n365\n",
       "6, archivo: #: el archivo (60 bytes) no puede contener 1 x 3 puntos de 2000000000 series"},
      {"período nulo", "2\n2001 1 1 0 0 0\n0\n3\n365\n", "3, archivo: #: PeriodoDeMuestreo_horas debe ser positivo"},
      {"ciclo nulo", "2\n2001 1 1 0 0 0\n24\n3\n0\n", "5, archivo: #: NPuntosPorCiclo debe ser al menos un punto"},
      {"mes 13", "2\n2001 13 1 0 0 0\n24\n3\n365\n",
       "2, archivo: #: la fecha de la primera muestra no es válida: Fecha inválida: año 2001, mes 13, día 1"},
      {"fecha incompleta", "2\n2001 1 1\n",
       "2, archivo: #: se esperaban 6 valores (año mes día hora minuto segundo) y hay 3"},
      {"versión sin número", "VERSION_FORMATO_SERIES\n2\n", "1, archivo: #: falta la versión de formato"},
      {"NCronicas nulo", "VERSION_FORMATO_SERIES 3\n2\n2001 1 1 0 0 0\n24\n3\n365\n0\n",
       "7, archivo: #: NCronicas = 0 debe ser positivo"},
      {"archivo vacío", "", "0, archivo: #: el archivo termina antes de lo esperado"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string ruta = dir / "serie.txt";
    pruebas::escribirArchivo(ruta, c.texto);
    std::string esperado = "Error leyendo línea: " + c.esperado;
    // The path depends on the temporary folder, so the table holds a # in its place. Each expected
    // text must contain one, since replace throws when find returns npos.
    esperado.replace(esperado.find('#'), 1, ruta);
    EXPECT_EQ(mensaje([&] { TSeriesDeDatos s(ruta); }), esperado);
  }
  // A file that cannot be opened has no line to report, so its message lacks the line prefix used
  // above.
  EXPECT_EQ(mensaje([&] { TSeriesDeDatos s(dir / "no_existe.txt"); }),
            "No puedo abrir el archivo: " + (dir / "no_existe.txt"));
  // This file is well formed and TSeriesDeDatos would accept it. Its three daily points cover 3
  // days, and it is the historical data that needs at least one whole year to wrap dates around.
  pruebas::escribirArchivo(dir / "corta.txt", cabeza + "1 1 2\n2 3 4\n3 5 6\n");
  EXPECT_EQ(mensaje([&] { TDatosHistoricos h(dir / "corta.txt"); }),
            "TDatosHistoricos: el archivo " + (dir / "corta.txt") +
                " cubre 3.000000 días; los datos históricos deben cubrir al menos un año entero");
}

}  // namespace
}  // namespace zelbar
