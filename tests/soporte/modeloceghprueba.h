// Test models of the CEGH synthesiser written in the text model layout, and
// the scenario text of a synthesiser source that uses one.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "numerics/fddp.h"
#include "numerics/formatos.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/textodefuentes.h"

namespace zelbar::prueba {

using TFilas = std::vector<std::vector<double>>;

// A and B share their rows: texto() walks the rows of A and reads the same row of B, so B needs at
// least as many rows as A. Both matrices take their printed width from their first row.
struct TFiltroPrueba {
  TFilas A, B;
  bool ncolsa = false;  // write the NCOLSA line (always for a higher order)
};

// Written as two lines: "var" with the count, name and fila, then "pesos" with the weights. The
// count is the size of pesos, not of fila.
struct TReducidaPrueba {
  std::string nombre;
  std::vector<double> fila;
  std::vector<double> pesos;
};

// The standard normal quantiles at (k - 1)/(n - 1), k = 1..n: the deformer
// that leaves a Gaussian value as it is (up to the table's interpolation).
inline std::vector<double> cuantilesNormales(int n) {
  Tf_ddp_GaussianaNormal g(nullptr, 0);
  std::vector<double> v(static_cast<size_t>(n));
  // With k from 0, the probability is k/(n - 1): for n = 101, k = 25 asks for the quantile of
  // 0.25, and the two ends ask for exactly 0 and 1. A single point takes the median, since the
  // formula would divide 0 by 0.
  for (int k = 0; k < n; ++k) v[static_cast<size_t>(k)] = g.inversa(n == 1 ? 0.5 : static_cast<double>(k) / (n - 1));
  return v;
}

// Exact text matters here: std::to_string would keep six decimals and turn 1e-7 into 0.000000.
inline std::string numero(double x) { return FloatToStrExacto(x); }

// The fields are independent and nothing checks them against one another, so a test that changes
// nPuntos, series or the filters must keep the rest consistent itself.
struct TModeloPrueba {
  int version = 1;  // -1: no version line (format 0)
  std::vector<std::string> series{"a", "b"};
  int nPeriodos = 1;
  int nPuntos = 101;
  int durPasoHoras = 168;
  // Samples of series i (0-based) in period k (0-based); identity deformers
  // by default.
  std::function<std::vector<double>(int, int)> muestras;
  // The line with their number is written from version 1 on; below that the filter blocks follow
  // the deformers with no count before them.
  std::vector<TFiltroPrueba> filtros;
  bool lineaReducidas = true;  // write the nVarsReducidas line
  std::vector<TReducidaPrueba> reducidas;
  TFilas raux;  // "<+Raux>" block when not empty

  // Builds the text in reading order: header, deformers by series and period, filters, reduced
  // variables, Raux. It changes no field, so a model can be altered and written again.
  std::string texto() const {
    std::string t;
    const auto linea = [&t](const std::string& l) { t += l + "\n"; };
    // A blank goes before each number, so the result can be joined straight to a label; an empty
    // vector adds nothing.
    const auto fila = [](const std::vector<double>& v) {
      std::string s;
      for (double x : v) s += " " + numero(x);
      return s;
    };
    // Version 0 still gets its line; a negative version leaves it out.
    if (version >= 0) linea("VERSION_FORMATO_CEGH " + std::to_string(version));
    linea("modelo de prueba");
    linea("NSeries " + std::to_string(series.size()));
    linea("NPeriodos " + std::to_string(nPeriodos));
    linea("NPuntos " + std::to_string(nPuntos));
    linea("DurPasoHoras " + std::to_string(durPasoHoras));
    // Computed once, as all series and periods without their own samples share it.
    const std::vector<double> identidad = cuantilesNormales(nPuntos);
    for (size_t i = 0; i < series.size(); ++i) {
      linea("");
      linea("serie: " + series[i]);
      linea("periodo muestras");
      // The period is printed from 1 but muestras receives it from 0. The callback must return
      // nPuntos values, or the row will not match the NPuntos header.
      for (int k = 0; k < nPeriodos; ++k)
        linea("p " + std::to_string(k + 1) + fila(muestras ? muestras(static_cast<int>(i), k) : identidad));
    }
    linea("fin de los deformadores");
    if (version >= 1) linea("NFiltros " + std::to_string(filtros.size()));
    for (size_t f = 0; f < filtros.size(); ++f) {
      const TFiltroPrueba& F = filtros[f];
      linea("filtro " + std::to_string(f + 1));
      // The columns of B; a B with no rows counts as 0.
      linea("NB " + std::to_string(F.B.empty() ? 0 : F.B[0].size()));
      linea("matrices");
      // Needs at least one row in A. With two series and a 2 x 4 matrix A, it writes "NCOLSA 4".
      if (F.ncolsa) linea("NCOLSA " + std::to_string(F.A[0].size()));
      linea("cabecera A B");
      linea("---");
      for (size_t i = 0; i < F.A.size(); ++i)
        linea("fila " + std::to_string(i + 1) + " A" + fila(F.A[i]) + " B" + fila(F.B[i]));
      linea("fin del filtro");
    }
    // Without this flag the reduced variables are dropped too, even if the list holds some; with
    // it and an empty list the line reads "NVarsReducidas 0".
    if (lineaReducidas) {
      linea("");
      linea("NVarsReducidas " + std::to_string(reducidas.size()));
      for (const auto& r : reducidas) {
        linea("var " + std::to_string(r.pesos.size()) + " " + r.nombre + fila(r.fila));
        linea("pesos" + fila(r.pesos));
      }
    }
    // nVE is the number of rows of raux. The block has no closing tag: it ends the text.
    if (!raux.empty()) {
      linea("<+Raux>");
      linea("nVE " + std::to_string(raux.size()));
      for (const auto& r : raux) linea(fila(r));
    }
    return t;
  }
};

// An n x n matrix with d on the diagonal: identidad(2, 0.5) gives {{0.5, 0}, {0, 0.5}}.
inline TFilas identidad(size_t n, double d = 1.0) {
  TFilas m(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i) m[i][i] = d;
  return m;
}

// A first-order model of the given series with filter (A, B).
inline TModeloPrueba modeloPrimerOrden(std::vector<std::string> series, TFilas A, TFilas B) {
  TModeloPrueba m;
  m.series = std::move(series);
  // One filter, and nPeriodos stays at its default of 1. The NCOLSA line is left out, so A should
  // have one column per series.
  m.filtros = {{std::move(A), std::move(B), false}};
  return m;
}

// Returns the full path, ready to be put in the modelo field of TFuenteCEGHPrueba.
inline std::string escribirModelo(const pruebas::CarpetaTemporal& c, const std::string& nombre,
                                  const TModeloPrueba& m) {
  const std::string ruta = c / nombre;
  pruebas::escribirArchivo(ruta, m.texto());
  return ruta;
}

// One forecast of the scenario text.
struct TPronosticoPrueba {
  // May be empty, which texto() writes as "[0| ]".
  std::vector<double> guia;
  int NPCC = 0, NPLC = 0, NPSA = 0, NPAC = 0;
  double apertura = 0.0;
};

// The probability is written as given: sets that should add up to 1 must be given shares that do.
struct TConjuntoPrueba {
  double probabilidad = 1.0;
  std::string fechaIniCono = "0";
  std::vector<TPronosticoPrueba> pronosticos;
};

// n forecasts with no guide and no cone: the plain filter from the median.
inline TConjuntoPrueba conjuntoLibre(size_t n) { return {1.0, "0", std::vector<TPronosticoPrueba>(n)}; }

// Strings are written verbatim between "= " and ";", with no quoting, so a path holding a
// semicolon would cut its field short.
struct TFuenteCEGHPrueba {
  std::string nombre = "cegh";
  std::string modelo;
  bool simularConDatosHistoricos = false;
  bool sincronizarConHistoricos = false;
  bool sincronizarConSemillaAleatoria = false;
  std::string datosHistoricos;
  bool usarModeloAuxiliar = false;
  std::string modeloAuxiliar;
  // When false the scenario is written as NIL and conjuntos is ignored; when true with no sets, it
  // is an object with "n= 0".
  bool conEscenario = true;
  std::vector<TConjuntoPrueba> conjuntos;

  // The source block at the archive's current version.
  std::string texto(const std::string& sangria = "  ") const {
    // Each nesting level adds two spaces to the caller's indent: s2 for the source's fields, s3
    // for the scenario's, s4 for a set's.
    const std::string s2 = sangria + "  ", s3 = s2 + "  ", s4 = s3 + "  ";
    const auto b = [](bool x) { return std::string(x ? "1" : "0"); };
    std::string t = sangria + ":= <+TFuenteSintetizadorCEGH>\n" + camposDeFuente(nombre, "[0| ]", 0, true, s2);
    t += s2 + "nombreArchivo= " + modelo + ";\n";
    t += s2 + "sincronizarConHistoricos= " + b(sincronizarConHistoricos) + ";\n";
    t += s2 + "sincronizarConSemillaAleatoria= " + b(sincronizarConSemillaAleatoria) + ";\n";
    t += s2 + "simularConDatosHistoricos= " + b(simularConDatosHistoricos) + ";\n";
    t += s2 + "nombreArchivoDatosHistoricos= " + datosHistoricos + ";\n";
    t += s2 + "usarModeloAuxiliar= " + b(usarModeloAuxiliar) + ";\n";
    t += s2 + "nombreArchivoModeloAuxiliar= " + modeloAuxiliar + ";\n";
    t += s2 + "url_get= ;\n";
    if (!conEscenario) {
      t += s2 + "escenariosDePronosticos= NIL;\n";
    } else {
      t += s2 + "escenariosDePronosticos= <+TEscenarioDePronosticos>\n" + s3 + "capa= 0;\n" + s3 +
           "n= " + std::to_string(conjuntos.size()) + ";\n";
      for (const auto& c : conjuntos) {
        t += s3 + ":= <+TPronosticos>\n" + s4 + "Probabilidad= " + numero(c.probabilidad) + ";\n" + s4 +
             "fechaIniCono= " + c.fechaIniCono + ";\n" + s4 + "capa= 0;\n" + s4 +
             "n= " + std::to_string(c.pronosticos.size()) + ";\n";
        const std::string s5 = s4 + "  ";
        for (const auto& p : c.pronosticos) {
          // The list format is the count, a bar and the values: two values give "[2| x, y]". The
          // first value follows a blank and the later ones a comma, and the empty list keeps its
          // blank.
          std::string guia = "[" + std::to_string(p.guia.size()) + "|";
          for (size_t k = 0; k < p.guia.size(); ++k) guia += (k ? ", " : " ") + numero(p.guia[k]);
          if (p.guia.empty()) guia += " ";
          guia += "]";
          t += s4 + ":= <+TPronostico>\n" + s5 + "capa= 0;\n" + s5 + "guia= " + guia + ";\n" + s5 +
               "NPCC= " + std::to_string(p.NPCC) + ";\n" + s5 + "NPLC= " + std::to_string(p.NPLC) + ";\n" + s5 +
               "NPSA= " + std::to_string(p.NPSA) + ";\n" + s5 + "NPAC= " + std::to_string(p.NPAC) + ";\n" + s5 +
               "sesgo= [0| ];\n" + s5 + "factor= [0| ];\n" + s5 + "AperturaInicial_pu= " + numero(p.apertura) + ";\n" +
               s5 + "url_get= ;\n" + s5 + "nombre_get= ;\n" + s4 + "<-TPronostico>;\n";
        }
        t += s3 + "<-TPronosticos>;\n";
      }
      t += s2 + "<-TEscenarioDePronosticos>;\n";
    }
    t += sangria + "<-TFuenteSintetizadorCEGH>;\n";
    return t;
  }
};

// A scenario text whose list holds the given source blocks.
inline std::string escenarioDeFuentes(const std::vector<std::string>& bloques, int version = 170) {
  // The blocks are joined as they come, so each must already end in a line break. The default
  // indent of TFuenteCEGHPrueba::texto matches the depth of this list's fields.
  std::string t =
      "VERSION=" + std::to_string(version) + "\nfuentes= <+TListFuenteAleatoria>\n  Nombre= listaFuentes;\n";
  t += "  capa= 0;\n  n= " + std::to_string(bloques.size()) + ";\n";
  for (const auto& b : bloques) t += b;
  t += "<-TListFuenteAleatoria>;\n";
  return t;
}

}  // namespace zelbar::prueba
