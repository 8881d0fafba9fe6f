/*
 * Runs the shared program in HTML mode and returns its exit code.
 */
#include <iostream>

#include "postpro/vorpex3/vorpex3.h"

int main(int argc, char** argv) { return zelbar::mainVorpex3(argc, argv, true, std::cout, std::cerr); }
