/*
 * Copies the owner and variable name of each index the template reader found into plain pairs, in
 * the reader's order, so the result outlives the reader.
 */
#include "engine/lectorindicesvorpex3.h"

#include "postpro/lectorvorpex3defs.h"

namespace zelbar {

std::vector<TIndicePlantilla> TLectorIndicesVorpex3::LeerIndices(const std::string& archivo) const {
  TLectorVorpex3Defs lector(sumidero_);
  lector.LeerDefiniciones(archivo, false, true);
  std::vector<TIndicePlantilla> r;
  r.reserve(lector.indices.size());
  for (const auto& ix : lector.indices) r.push_back({ix->actor, ix->variable});
  return r;
}

}  // namespace zelbar
