// The deterministic optimisation: with the setting Deterministico the
// future cost is answered by the controller of the globals' function
// (TControladorDeterministico), one group of parameters per step, and this
// search tunes them by a randomised coordinate search whose objective is the
// expected cost of a full simulation of the room (all chronicles, no files).
//
// Three cycles over the packed parameters, starting from all zeros: each
// trial moves one coordinate by (u - 0.5) times its width (1000 at a cycle's
// start) and is kept when the expected cost went down; a coordinate's width
// halves after six failures in a row, and a cycle ends once every width is
// below 0.1. Progress goes to the console ("c: " on a gain, "| " and the
// largest width at a halving).
//
// The search leaves the best parameters found in the controller, also when
// it is stopped: a stop request (abortar) ends it before the next trial, and
// a trial the stop cut short is never taken as a gain. A controller without
// parameters is refused (the search could not pick a coordinate).
#pragma once

namespace zelbar {

class TSalaDeJuego;

void OptimizarDeterminista(TSalaDeJuego& sala);

}  // namespace zelbar
