#include "postpro/postopers.h"

namespace zelbar {

// No post-operation kind exists yet: a template holding one fails at
// reading, so there is nothing to evaluate.
void EvaluarPostOpers(TLectorVorpex3Defs&) {}

}  // namespace zelbar
