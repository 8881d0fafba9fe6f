// The room's index pass through the results-template reader: each call
// reads one template's index section with a fresh reader, opening no result
// file, so one adapter serves the master room and its worker copies on
// their threads at once.
#pragma once

#include <string>
#include <vector>

#include "engine/lectorindicesplantilla.h"
#include "model/mensajes.h"

namespace zelbar {

class TLectorIndicesVorpex3 : public TLectorIndicesPlantilla {
 public:
  // The reader's console lines go to sumidero (the process-wide sink when
  // null), which must outlive the adapter and be safe from every thread
  // that runs a room.
  explicit TLectorIndicesVorpex3(const TSumideroAdvertencias* sumidero = nullptr) : sumidero_(sumidero) {}

  std::vector<TIndicePlantilla> LeerIndices(const std::string& archivo) const override;

 private:
  const TSumideroAdvertencias* sumidero_;
};

}  // namespace zelbar
