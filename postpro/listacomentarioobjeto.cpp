/*
 * Joins pending comment lines into one text bound to a template object, tidies the lines of a
 * template in place, and writes lists of variables back as template text. The list writers share
 * two helpers: one joins the names with TABs, the other puts the element count in front. Both
 * tidying routines shift later lines down, so line indexes taken before a call may not fit
 * afterwards.
 */
#include "postpro/listacomentarioobjeto.h"

#include "model/auxiliares.h"
#include "postpro/histovarsops.h"

namespace zelbar {

void TListaComentarioObjeto::Agregar(const TObjetoPlantilla* objeto, TDAofString& lineas) {
  if (lineas.empty()) return;
  const std::string ultima = std::move(lineas.back());
  lineas.pop_back();
  std::string texto;
  for (const std::string& l : lineas) texto += l + '\n';
  texto += ultima;
  items.push_back(std::make_unique<TComentarioDeObjeto>(std::move(texto), objeto));
}

void LimitarLineasVacias(TDAofString& lineas, int n) {
  int seguidas = 0;
  for (size_t i = 0; i < lineas.size();) {
    if (!lineas[i].empty()) {
      seguidas = 0;
      ++i;
    } else if (++seguidas <= n) {
      ++i;
    } else {
      // The index stays put, because erasing moves the next line into this position.
      lineas.erase(lineas.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void QuitarVaciasAntesDe(TDAofString& lineas, const std::string& prefijo) {
  // Starting at 1 keeps i - 1 valid. After an erase the prefixed line sits at i - 1, and the loop
  // resumes with the line after it.
  for (size_t i = 1; i < lineas.size(); ++i)
    if (lineas[i].starts_with(prefijo) && lineas[i - 1].empty()) {
      lineas.erase(lineas.begin() + static_cast<std::ptrdiff_t>(i - 1));
      --i;
    }
}

namespace {

template <class T, class F>
std::string unidos(const std::vector<T>& a, F nombre) {
  std::string r;
  for (size_t k = 0; k < a.size(); ++k) {
    if (k > 0) r += '\t';
    r += EntrecomillarSiNecesario(nombre(a[k]));
  }
  return r;
}

template <class T, class F>
std::string conN(const std::vector<T>& a, F nombre) {
  // An empty list writes just "0", with no TAB after it.
  std::string r = std::to_string(a.size());
  if (!a.empty()) r += '\t' + unidos(a, nombre);
  return r;
}

const std::string& nombreIdx(const TVarIdxs* v) { return v->nombre; }
const std::string& nombreCron(const TCronVar* v) { return v->nombre; }
const std::string& mismo(const std::string& s) { return s; }

}  // namespace

std::string NombreONil(const TCronVar* v) { return v ? EntrecomillarSiNecesario(v->nombre) : "nil"; }
std::string VarIdxsToStr(const std::vector<TVarIdxs*>& a) { return unidos(a, nombreIdx); }
std::string VarIdxsToStrConN(const std::vector<TVarIdxs*>& a) { return conN(a, nombreIdx); }
std::string CronVarsToStr(const std::vector<TCronVar*>& a) { return unidos(a, nombreCron); }
std::string CronVarsToStrConN(const std::vector<TCronVar*>& a) { return conN(a, nombreCron); }
std::string StringsToStrConN(const TDAofString& a) { return conN(a, mismo); }

}  // namespace zelbar
