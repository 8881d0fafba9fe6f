/*
 * Passes the command line to mainCorrerEscenario and exits with its result.
 */
#include "app/correrescenario.h"

int main(int argc, char** argv) { return zelbar::mainCorrerEscenario(argc, argv); }
