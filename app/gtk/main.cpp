/*
 * Passes the command line to mainVentana and exits with its result.
 */
#include "app/gtk/fzelbar.h"

int main(int argc, char** argv) { return zelbar::mainVentana(argc, argv); }
