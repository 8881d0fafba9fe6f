/*
 * Runs the shared program in spreadsheet mode and returns its exit code.
 */
#include "postpro/vorpex3/vorpex3.h"

#include <iostream>

int main(int argc, char** argv) { return zelbar::mainVorpex3(argc, argv, false, std::cout, std::cerr); }
