/*
 * Hands the command line to mainCorrerEscenario and returns its exit code.
 */
#include "bench/correr_escenario.h"

int main(int argc, char** argv) { return zelbar::mainCorrerEscenario(argc, argv); }
