#include "postpro/vorpex3/vorpex3.h"

#include <iostream>

#ifndef ZELBAR_VORPEX3_HTML
#define ZELBAR_VORPEX3_HTML 0
#endif

// Pango loads fonts on a thread of its own and fontconfig keeps its caches
// for the life of the process: in the sanitizer builds the leak checker is
// told of them (these hooks are never called elsewhere).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

int main(int argc, char** argv) {
  return zelbar::mainVorpex3(argc, argv, ZELBAR_VORPEX3_HTML != 0, std::cout, std::cerr);
}
