// What the solver's own tests read of its basis and bounds, and the tableau
// moves they drive directly; all private to TSimplex.
#pragma once

#include <cstdint>
#include <vector>

#include "numerics/simplex.h"

namespace zelbar {

struct TInternosSimplex {
  const TVectR& x_inf;
  const TVectR& x_sup;
  const std::vector<int16_t>& top;
  const std::vector<int16_t>& iix;
  const std::vector<int16_t>& iiy;
  const std::vector<int8_t>& flg_x;
  const std::vector<int8_t>& flg_y;
  const int32_t& cnt_igualdades;
  const int32_t& cnt_varfijas;
  const int32_t& cnt_columnasRetiradas;
  const int32_t& cnt_RestriccionesRedundantes;

  explicit TInternosSimplex(const TSimplex& s)
      : x_inf(s.x_inf),
        x_sup(s.x_sup),
        top(s.top),
        iix(s.iix),
        iiy(s.iiy),
        flg_x(s.flg_x),
        flg_y(s.flg_y),
        cnt_igualdades(s.cnt_igualdades),
        cnt_varfijas(s.cnt_varfijas),
        cnt_columnasRetiradas(s.cnt_columnasRetiradas),
        cnt_RestriccionesRedundantes(s.cnt_RestriccionesRedundantes) {}

  static void intercambiar(TSimplex& s, int32_t r, int32_t c) { s.intercambiar(r, c); }
  static void desactivarRestriccion(TSimplex& s, int32_t c) { s.desactivarRestriccion(c); }
};

inline TInternosSimplex internos(const TSimplex& s) { return TInternosSimplex(s); }

}  // namespace zelbar
