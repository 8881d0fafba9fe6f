// Post-operations: what a template does with its chronicle variables once
// the chronicle operations have filled them.
#pragma once

namespace zelbar {

class TLectorVorpex3Defs;

// Runs the template's post-operations in list order, after EvaluarCronOpers.
void EvaluarPostOpers(TLectorVorpex3Defs& lector);

}  // namespace zelbar
