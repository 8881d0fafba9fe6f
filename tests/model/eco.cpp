// A small child program for the launch tests. The first argument picks
// what it does:
//   archivo <ruta> a b ...  writes argv[0] and a b ... to <ruta>, one
//                           "<length>:<text>\n" record each
//   args a b ...            the same records for a b ... on standard output
//   cat                     copies standard input to standard output
//   bytes <n>               writes n bytes of a-z on standard output
//   err                     writes "error" to standard error, "salida" to output
//   pwd [ruta]              writes its working folder, on standard output or
//                           in <ruta>
//   salir <n>               ends with exit status n
//   senal                   kills itself with SIGKILL
//   dormir <ms> <ruta>      waits, then writes "listo" to <ruta>
//   fifo <fifo> <ruta>      reads the named pipe <fifo> to its end (so it
//                           waits for a writer to open and close it), then
//                           writes "listo" to <ruta>
//   nolee                   ends at once without reading its input
//   fds [ruta]              the numbers of its open descriptors above 2, one
//                           a line, on standard output or in <ruta>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {
void registro(std::ostream& o, const char* s) { o << std::strlen(s) << ":" << s << "\n"; }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  std::string modo = argv[1];
  if (modo == "archivo" && argc >= 3) {
    std::ofstream f(argv[2], std::ios::binary);
    registro(f, argv[0]);
    for (int i = 3; i < argc; ++i) registro(f, argv[i]);
  } else if (modo == "args") {
    for (int i = 2; i < argc; ++i) registro(std::cout, argv[i]);
  } else if (modo == "cat") {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) fwrite(buf, 1, n, stdout);
  } else if (modo == "bytes" && argc >= 3) {
    long n = std::atol(argv[2]);
    for (long i = 0; i < n; ++i) std::putchar('a' + static_cast<int>(i % 26));
  } else if (modo == "err") {
    std::cerr << "error" << std::flush;
    std::cout << "salida" << std::flush;
  } else if (modo == "pwd") {
    if (argc >= 3)
      std::ofstream(argv[2]) << std::filesystem::current_path().string();
    else
      std::cout << std::filesystem::current_path().string();
  } else if (modo == "salir" && argc >= 3) {
    return std::atoi(argv[2]);
  } else if (modo == "senal") {
    ::kill(::getpid(), SIGKILL);
  } else if (modo == "dormir" && argc >= 4) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
    std::ofstream(argv[3]) << "listo";
  } else if (modo == "fifo" && argc >= 4) {
    if (FILE* f = std::fopen(argv[2], "rb")) {
      while (std::fgetc(f) != EOF) {
      }
      std::fclose(f);
    }
    std::ofstream(argv[3]) << "listo";
  } else if (modo == "fds") {
    // Listed before <ruta> is opened, so its own descriptor is not counted.
    std::string abiertos;
    for (int fd = 3; fd < 4096; ++fd)
      if (fcntl(fd, F_GETFD) != -1) abiertos += std::to_string(fd) + "\n";
    if (argc >= 3)
      std::ofstream(argv[2]) << abiertos;
    else
      std::cout << abiertos;
  } else if (modo == "nolee") {
    return 3;
  }
  return 0;
}
