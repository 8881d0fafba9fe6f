#include "postpro/listatagobjeto.h"

namespace zelbar {

std::string TListaTagObjeto::NuevoTag(const TObjetoPlantilla* objeto) {
  auto t = std::make_unique<TTagObjeto>();
  t->tag = "tag" + std::to_string(siguienteTag++);
  t->objeto = objeto;
  items.push_back(std::move(t));
  return items.back()->tag;
}

std::string TListaTagObjeto::TagDe(const TObjetoPlantilla* objeto) const {
  // The newest first: tags outlive the objects of earlier readings, whose
  // addresses a later object may take.
  for (auto t = items.rbegin(); t != items.rend(); ++t)
    if ((*t)->objeto == objeto) return (*t)->tag;
  return {};
}

}  // namespace zelbar
