/*
 * Runs the program between class registration and finalisation, and reads the optional gettext
 * file whose texts the rest of the program looks up. ejecutarPrograma loads the file into a
 * TTraductorPO, moves it into one process-wide slot, and only then registers the classes and runs
 * the window function. The free traducir reads that slot without a lock and falls back to the text
 * it was given.
 */
#include "app/programa.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <system_error>

#include "loadflow/iteradorflucar.h"
#include "model/auxiliares.h"

namespace zelbar {

namespace {

std::unique_ptr<TTraductorPO>& traductor() {
  static std::unique_ptr<TTraductorPO> t;
  return t;
}

// The text of a quoted .po string, escapes resolved; false when the line is
// not one.
bool leerCadena(std::string_view linea, std::string& destino) {
  // Appends to destino and may leave part of the text there when it returns false, so cargar hands
  // it a temporary.
  linea = TrimVista(linea);
  if (linea.size() < 2 || linea.front() != '"' || linea.back() != '"') return false;
  linea = linea.substr(1, linea.size() - 2);
  for (size_t i = 0; i < linea.size(); ++i) {
    char c = linea[i];
    if (c == '"') return false;
    if (c != '\\') {
      destino += c;
      continue;
    }
    if (++i == linea.size()) return false;
    switch (linea[i]) {
      case 'n':
        destino += '\n';
        break;
      case 't':
        destino += '\t';
        break;
      case 'r':
        destino += '\r';
        break;
      case '"':
      case '\\':
        destino += linea[i];
        break;
      default:
        destino += '\\';
        destino += linea[i];
    }
  }
  return true;
}

}  // namespace

bool TTraductorPO::cargar(const std::string& archivo) {
  traducciones_.clear();
  std::ifstream f(archivo, std::ios::binary);
  if (!f) return false;
  std::map<std::string, std::string> leidas;
  enum class Campo { ninguno, ctxt, id, idPlural, str, strOtro } campo = Campo::ninguno;
  std::string id, str;
  bool hayEntrada = false;
  // Stores the entry gathered so far and starts afresh. The header drops out because its msgid is
  // empty, and emplace keeps the first of two equal msgids, even when their msgctxt differ.
  auto cerrar = [&] {
    if (hayEntrada && !id.empty() && !str.empty()) leidas.emplace(id, str);
    id.clear();
    str.clear();
    hayEntrada = false;
    campo = Campo::ninguno;
  };
  std::string linea;
  while (std::getline(f, linea)) {
    std::string_view l = TrimVista(linea);
    if (l.empty() || l.front() == '#') continue;
    // The keyword must be followed by a space or tab, so "msgid" does not match a msgid_plural
    // line. A match also cuts the keyword from l, leaving the quoted string.
    auto empieza = [&](std::string_view clave) {
      if (!l.starts_with(clave) || l.size() == clave.size() || (l[clave.size()] != ' ' && l[clave.size()] != '\t'))
        return false;
      l.remove_prefix(clave.size());
      return true;
    };
    std::string* destino = nullptr;
    if (empieza("msgctxt")) {
      cerrar();
      campo = Campo::ctxt;
    } else if (empieza("msgid")) {
      // After a msgctxt the previous entry is already closed.
      if (campo != Campo::ctxt) cerrar();
      campo = Campo::id;
      hayEntrada = true;
      destino = &id;
    } else if (empieza("msgid_plural")) {
      campo = Campo::idPlural;
    } else if (empieza("msgstr") || empieza("msgstr[0]")) {
      campo = Campo::str;
      destino = &str;
    } else if (l.starts_with("msgstr[")) {
      campo = Campo::strOtro;
      l.remove_prefix(l.find(']') == std::string_view::npos ? l.size() : l.find(']') + 1);
    } else if (l.front() == '"') {
      if (campo == Campo::id) destino = &id;
      if (campo == Campo::str) destino = &str;
    } else {
      return false;
    }
    std::string texto;
    if (!leerCadena(l, texto)) return false;
    if (destino) *destino += texto;
  }
  // Reaching the end sets eof and fail but not bad, so this catches only a real read error.
  if (f.bad()) return false;
  cerrar();
  traducciones_ = std::move(leidas);
  return true;
}

// The result may refer to texto itself, so the argument must outlive its use.
const std::string& TTraductorPO::traducir(const std::string& texto) const {
  auto it = traducciones_.find(texto);
  return it == traducciones_.end() ? texto : it->second;
}

const TTraductorPO* traductorInstalado() { return traductor().get(); }

const std::string& traducir(const std::string& texto) {
  const TTraductorPO* t = traductorInstalado();
  return t ? t->traducir(texto) : texto;
}

int ejecutarPrograma(const std::function<int()>& ventana, const std::string& archivoIdioma,
                     TRegistroDeClases& registro) {
  int resultado = 0;
  try {
    traductor().reset();
    std::error_code ec;
    if (std::filesystem::exists(archivoIdioma, ec)) {
      auto t = std::make_unique<TTraductorPO>();
      if (t->cargar(archivoIdioma))
        traductor() = std::move(t);
      else
        std::cout << "No se pudo leer el archivo de idioma " << archivoIdioma << "; se sigue sin traducir."
                  << std::endl;
    }
    registro.registrarClasesDelPrograma();
    instalarIteradorFlucar();
    resultado = ventana();
  } catch (...) {
    registro.finalizarClasesDelPrograma();
    throw;
  }
  // Kept outside the try, so that a finaliser that throws is not followed by a second
  // finalisation.
  registro.finalizarClasesDelPrograma();
  return resultado;
}

}  // namespace zelbar
