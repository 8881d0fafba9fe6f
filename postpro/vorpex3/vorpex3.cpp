/*
 * Carries one template through to a saved workbook: read definitions, evaluate the chronicle
 * operations and then the post-operations, check the printers, print, save. The reader owns the
 * printers and the data they print, so it lives until the save is done. Exceptions raised along
 * that path end in one handler that turns them into a message and exit code 1.
 */
#include "postpro/vorpex3/vorpex3.h"

#include <exception>
#include <ostream>

#include "model/auxiliares.h"
#include "model/carpetas.h"
#include "model/mensajes.h"
#include "postpro/excelfile.h"
#include "postpro/histovarsops.h"
#include "postpro/lectorvorpex3defs.h"
#include "postpro/postopers.h"
#include "postpro/printcronvars.h"
#include "postpro/vorpex3/librosalida.h"

namespace zelbar {

namespace {}  // namespace

std::string nombreLibroSalida(const std::string& argumento, bool html) {
  std::string base = argumento;
  // The quote goes first because it follows the extension: a/libro.xls" becomes a/libro and then
  // a/libro.xlsx. A name without ".xls" just gains the new extension.
  if (base.ends_with('"')) base.pop_back();
  if (base.ends_with(".xls")) base.resize(base.size() - 4);
  return base + (html ? ".html" : ".xlsx");
}

int mainVorpex3(int argc, const char* const* argv, bool html, std::ostream& out, std::ostream& err) {
  const char* programa = html ? "Vorpex3_html" : "Vorpex3";
  // argc counts the program name, so 4 means three arguments.
  if (argc != 4 || std::string(argv[1]).empty() || std::string(argv[3]).empty()) {
    err << "Uso: " << programa << " <plantilla expandida> _no_cerrar_ <carpeta/libro.xls\">\n";
    return 2;
  }
  const std::string plantilla = argv[1];
  const std::string salida = nombreLibroSalida(argv[3], html);
  // Declared outside the try block so that it outlives the reader, which is given its address.
  TSumideroAdvertencias sumidero;
  sumidero.consola = [&out](const std::string& s) { out << s << '\n'; };
  sumidero.advertencia = [&err](const std::string& s) { err << s << '\n'; };
  sumidero.campoNoEsperado = sumidero.advertencia;
  sumidero.campoFaltante = sumidero.advertencia;
  sumidero.pausa = sumidero.advertencia;  // nothing is ever waited for
  try {
    TFormatosNeutros formatos;
    TLectorVorpex3Defs lector(&sumidero);
    lector.LeerDefiniciones(plantilla, true, false);
    EvaluarCronOpers(lector);
    EvaluarPostOpers(lector);

    std::vector<TPrintCronVar*> printers;
    for (const auto& o : lector.printCronVars)
      if (auto* p = dynamic_cast<TPrintCronVar*>(o.get())) printers.push_back(p);
    TDAofString mensajes;
    // Messages from all printers are gathered before stopping, so one run reports every problem
    // and nothing is printed from a rejected template.
    for (const TPrintCronVar* p : printers) p->Chequear(mensajes);
    if (!mensajes.empty()) {
      err << plantilla << ":\n";
      for (const std::string& m : mensajes) err << m << '\n';
      return 1;
    }

    TExcelFile libro;
    libro.nota = NombreBaseSinExtension(plantilla);
    for (TPrintCronVar* p : printers) {
      try {
        p->Imprimir(libro);
      } catch (const std::exception& e) {
        // Rethrown with the template and the printer, which the inner message may not name.
        throw std::runtime_error(std::string(e.what()) + " (plantilla: " + plantilla + ", imprimiendo: " + p->Tipo() +
                                 " " + p->NombresCronVars() + ")");
      }
    }
    if (html)
      guardarHTML(libro, salida);
    else
      guardarXLSX(libro, salida);
    out << "Escribí: " << salida << '\n';
    return 0;
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
}

}  // namespace zelbar
