// Comments bound to template objects, the two routines that tidy a
// template's lines before it is read, and the texts that write lists of
// template objects back into a template line (each element through
// EntrecomillarSiNecesario, elements separated by a TAB).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "numerics/xmatdefs.h"
#include "postpro/listatagobjeto.h"

namespace zelbar {

class TVarIdxs;
class TCronVar;

struct TComentarioDeObjeto {
  std::string comentario;                    // possibly several lines
  const TObjetoPlantilla* objeto = nullptr;  // not owned

  TComentarioDeObjeto(std::string comentario_, const TObjetoPlantilla* objeto_)
      : comentario(std::move(comentario_)), objeto(objeto_) {}
};

class TListaComentarioObjeto {
 public:
  std::vector<std::unique_ptr<TComentarioDeObjeto>> items;

  // The lines (at least one) joined by line feeds, none after the last;
  // lineas loses its last line, the caller empties it afterwards.
  void Agregar(const TObjetoPlantilla* objeto, TDAofString& lineas);
};

// Removes empty lines (no character at all) so that no run of them is
// longer than n.
void LimitarLineasVacias(TDAofString& lineas, int n);
// Removes the one empty line directly before every line that begins with
// prefijo.
void QuitarVaciasAntesDe(TDAofString& lineas, const std::string& prefijo);

std::string NombreONil(const TCronVar* v);
std::string VarIdxsToStr(const std::vector<TVarIdxs*>& a);
std::string VarIdxsToStrConN(const std::vector<TVarIdxs*>& a);
std::string CronVarsToStr(const std::vector<TCronVar*>& a);
std::string CronVarsToStrConN(const std::vector<TCronVar*>& a);
std::string StringsToStrConN(const TDAofString& a);

}  // namespace zelbar
