// A row of a result file built in memory and handed to its stream with one
// write. The storage stays from row to row: only a row longer than every
// earlier one allocates, so the rows of a run allocate nothing after the
// first. Numbers go in through the writers that fill a buffer (the exponent
// writer, std::to_chars): no locale, no stream state.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>
#include <vector>

namespace zelbar {

class TFilaTexto {
 public:
  void limpiar() { n_ = 0; }
  size_t size() const { return n_; }
  std::string_view texto() const { return {b_.data(), n_}; }

  // Room for k more characters at the end; avanzar(used) keeps what was
  // written there.
  char* reservar(size_t k) {
    if (n_ + k > b_.size()) b_.resize(std::max(2 * b_.size(), n_ + k));
    return b_.data() + n_;
  }
  void avanzar(size_t k) { n_ += k; }

  void agregar(char c) {
    *reservar(1) = c;
    ++n_;
  }
  void agregar(std::string_view s) {
    if (s.empty()) return;
    std::memcpy(reservar(s.size()), s.data(), s.size());
    n_ += s.size();
  }
  void agregarEntero(int64_t v) {
    char* p = reservar(24);
    n_ += static_cast<size_t>(std::to_chars(p, p + 24, v).ptr - p);
  }

  void escribirEn(std::ostream& f) const { f.write(b_.data(), static_cast<std::streamsize>(n_)); }

 private:
  std::vector<char> b_;
  size_t n_ = 0;
};

}  // namespace zelbar
