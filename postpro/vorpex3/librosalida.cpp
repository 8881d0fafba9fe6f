/*
 * Writes an in-memory workbook to disk, either as an .xlsx through libxlsxwriter or as a single
 * HTML page. Both writers walk the sheets cell by cell, let comoNumero decide between number and
 * string, pass number formats through formatoPlanilla, and place the charts, drawn as PNG, after
 * the sheets. The spreadsheet path holds the open book in TLibroXLSX, so that an exception on the
 * way closes it and deletes the partial file. The HTML path builds the whole page in memory and
 * opens its file only at the end.
 */
#include "postpro/vorpex3/librosalida.h"

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "model/auxiliares.h"
#include "numerics/formatos.h"
#include "postpro/cairo/lienzocairo.h"
#include "postpro/graficador.h"

namespace zelbar {

namespace {

// Both a year and a day letter are required, in either case: "dd/mm/yyyy" is a date, while "0.00"
// and "mm/yyyy" are not and stay as written.
bool esFormatoFecha(const std::string& f) {
  return f.find_first_of("yY") != std::string::npos && f.find_first_of("dD") != std::string::npos;
}

// Names the spreadsheet takes as distinct: not empty, unique without regard
// to letter case.
class TNombresHojas {
 public:
  // The suffix is added to the original name, not to the last attempt, and counting starts at 2 on
  // each call: after "Caja", the name "CAJA" becomes "CAJA_2" and "caja" becomes "caja_3".
  std::string unico(const std::string& nombre) {
    const std::string base = nombre.empty() ? "Hoja" : nombre;
    std::string n = base;
    for (int32_t k = 2; usados_.count(minusculasASCII(n)); ++k) n = base + "_" + std::to_string(k);
    usados_.insert(minusculasASCII(n));
    return n;
  }

 private:
  // Lower-cased forms of the names already given out; the caller's spelling survives only in the
  // returned name.
  std::set<std::string> usados_;
};

// Text that parses to an infinity or a NaN counts as a string, because a worksheet number cell
// cannot hold one. Use x only when the result is true.
bool comoNumero(const TCelda& c, double& x) { return TryStrToFloat(c.texto, x) && std::isfinite(x); }

// Closing is the only way to free a book, and it writes the file: a save
// that failed half way removes what the close wrote.
struct TLibroXLSX {
  // While this is not null the destructor closes and deletes; guardarXLSX clears it just before
  // its own close, which is what keeps a finished file.
  lxw_workbook* libro = nullptr;
  std::string archivo;
  ~TLibroXLSX() {
    if (!libro) return;
    // The close comes first because it would write the file again after a removal. Its error code
    // is dropped: this runs during unwinding, where throwing would end the program.
    workbook_close(libro);
    std::remove(archivo.c_str());
  }
};

// Turns a library error code into an exception, so that a failed write unwinds through TLibroXLSX.
void exigir(lxw_error e, const std::string& archivo, const std::string& que) {
  if (e != LXW_NO_ERROR) throw std::runtime_error("guardarXLSX: " + archivo + ": " + que + ": " + lxw_strerror(e));
}

// Both kinds of quote are escaped, so the result fits inside an attribute value as well as in
// text. Working byte by byte leaves UTF-8 intact, since the bytes of its multi-byte characters
// never equal an ASCII one.
std::string escaparHTML(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        r += "&amp;";
        break;
      case '<':
        r += "&lt;";
        break;
      case '>':
        r += "&gt;";
        break;
      case '"':
        r += "&quot;";
        break;
      case '\'':
        r += "&#39;";
        break;
      default:
        r += c;
    }
  }
  return r;
}

std::string base64(const std::string& datos) {
  static constexpr char kTabla[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  // Four characters for every three bytes, rounded up: 4 bytes give (4 + 2) / 3 * 4 = 8.
  r.reserve((datos.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for fewer than two bytes.
  for (; i + 2 < datos.size(); i += 3) {
    // The casts stop bytes from 0x80 up being sign-extended where char is signed, which would
    // overwrite the neighbouring bits.
    const uint32_t v = (static_cast<uint8_t>(datos[i]) << 16) | (static_cast<uint8_t>(datos[i + 1]) << 8) |
                       static_cast<uint8_t>(datos[i + 2]);
    for (int s = 18; s >= 0; s -= 6) r += kTabla[(v >> s) & 63];
  }
  // One byte left over gives two characters and "==", two give three and "=". The single byte 0x41
  // makes v = 0x410000, whose top two groups are both 16, hence "QQ==".
  if (i < datos.size()) {
    const bool dos = i + 1 < datos.size();
    const uint32_t v = (static_cast<uint8_t>(datos[i]) << 16) | (dos ? static_cast<uint8_t>(datos[i + 1]) << 8 : 0);
    r += kTabla[(v >> 18) & 63];
    r += kTabla[(v >> 12) & 63];
    r += dos ? kTabla[(v >> 6) & 63] : '=';
    r += '=';
  }
  return r;
}

// The text a page shows for a number cell of that spreadsheet format.
std::string textoVisible(double x, const std::string& formato, const std::string& texto) {
  // 0.256 shows as "26%".
  if (formato == "0%") return FloatToStrF(x * 100, TFloatFormat::ffFixed, 15, 0) + "%";
  // Minutes are "mm" in the spreadsheet's format but "nn" in formatearFecha's, so the pattern is
  // spelled again instead of being passed on.
  if (formato.starts_with("dd/mm/yyyy"))
    return formatearFecha(x, formato.ends_with("hh:mm") ? "dd/mm/yyyy hh:nn" : "dd/mm/yyyy");
  return texto;
}

}  // namespace

// Trimming comes first so that trailing blanks do not hide a final " hh", which is what selects
// the form with the hour.
std::string formatoPlanilla(const std::string& formato) {
  const std::string f = Trim(formato);
  if (f.empty()) return {};
  if (esFormatoFecha(f)) return f.ends_with(" hh") || f.ends_with(" HH") ? "dd/mm/yyyy hh:mm" : "dd/mm/yyyy";
  return f;
}

void guardarXLSX(TExcelFile& libro, const std::string& archivo) {
  TLibroXLSX x;
  x.archivo = archivo;
  x.libro = workbook_new(archivo.c_str());
  if (!x.libro) throw std::runtime_error("guardarXLSX: no se puede crear el libro " + archivo);
  TNombresHojas nombres;
  // Keyed by the translated format, so cells whose formats translate alike share one object. The
  // book owns these objects and frees them when it closes.
  std::map<std::string, lxw_format*> formatos;
  auto formato = [&](const std::string& f) -> lxw_format* {
    const std::string p = formatoPlanilla(f);
    if (p.empty()) return nullptr;
    // The first lookup of a key inserts a null pointer, which is the sign to create the format.
    auto& fmt = formatos[p];
    if (!fmt) {
      fmt = workbook_add_format(x.libro);
      format_set_num_format(fmt, p.c_str());
    }
    return fmt;
  };
  for (const auto& h : libro.hojas) {
    const std::string nombre = nombres.unico(h->nombre);
    lxw_worksheet* ws = workbook_add_worksheet(x.libro, nombre.c_str());
    if (!ws) throw std::runtime_error("guardarXLSX: " + archivo + ": no se puede agregar la hoja " + nombre);
    for (size_t f = 0; f < h->filas.size(); ++f) {
      const auto& celdas = h->filas[f]->celdas;
      for (size_t c = 0; c < celdas.size(); ++c) {
        const TCelda& celda = *celdas[c];
        if (celda.texto.empty() && celda.formato.empty()) continue;
        const auto fila = static_cast<lxw_row_t>(f);
        const auto col = static_cast<lxw_col_t>(c);
        double v;
        if (comoNumero(celda, v))
          exigir(worksheet_write_number(ws, fila, col, v, formato(celda.formato)), archivo, "hoja " + nombre);
        else if (!celda.texto.empty())
          exigir(worksheet_write_string(ws, fila, col, celda.texto.c_str(), nullptr), archivo, "hoja " + nombre);
      }
    }
  }
  // libxlsxwriter reads the images' bytes when it closes the book.
  std::vector<std::string> imagenes;
  // With the room reserved, push_back never moves the earlier strings, so the pointers already
  // handed to the library stay valid until the close.
  imagenes.reserve(libro.graficos.size());
  for (const auto& g : libro.graficos) {
    // Charts draw from the same name pool as the sheets because they become worksheets too; a
    // chart named like a sheet gets a suffix.
    const std::string nombre = nombres.unico(g->nombre);
    lxw_worksheet* ws = workbook_add_worksheet(x.libro, nombre.c_str());
    if (!ws) throw std::runtime_error("guardarXLSX: " + archivo + ": no se puede agregar la hoja " + nombre);
    imagenes.push_back(graficoPNG(*g, kAnchoGraficoLibro, kAltoGraficoLibro));
    const std::string& png = imagenes.back();
    exigir(worksheet_insert_image_buffer(ws, 0, 0, reinterpret_cast<const unsigned char*>(png.data()), png.size()),
           archivo, "gráfico " + nombre);
  }
  // workbook_close frees the book even when it reports an error. The owner must let go first, or a
  // throw from exigir would make the destructor close freed memory.
  lxw_workbook* l = x.libro;
  x.libro = nullptr;
  exigir(workbook_close(l), archivo, "al cerrar el libro");
}

void guardarHTML(TExcelFile& libro, const std::string& archivo) {
  std::string s = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaparHTML(libro.nota) +
                  "</title>\n<style>table{border-collapse:collapse;margin-bottom:2em}td{border:1px solid "
                  "#ccc;padding:2px 6px;text-align:right}</style>\n</head>\n<body>\n";
  for (const auto& h : libro.hojas) {
    s += "<h2>" + escaparHTML(h->nombre) + "</h2>\n<table>\n";
    for (const auto& fila : h->filas) {
      s += "<tr>";
      for (const auto& c : fila->celdas) {
        double v;
        // data-v keeps the full cell text beside the shown one, which may be a rounded percentage
        // or a formatted date.
        if (comoNumero(*c, v))
          s += "<td data-v=\"" + escaparHTML(c->texto) + "\">" +
               escaparHTML(textoVisible(v, formatoPlanilla(c->formato), c->texto)) + "</td>";
        else
          s += "<td>" + escaparHTML(c->texto) + "</td>";
      }
      s += "</tr>\n";
    }
    s += "</table>\n";
  }
  for (const auto& g : libro.graficos)
    s += "<h2>" + escaparHTML(g->nombre) + "</h2>\n<img alt=\"" + escaparHTML(g->nombre) + "\" width=\"" +
         std::to_string(kAnchoGraficoLibro) + "\" height=\"" + std::to_string(kAltoGraficoLibro) +
         "\" src=\"data:image/png;base64," + base64(graficoPNG(*g, kAnchoGraficoLibro, kAltoGraficoLibro)) + "\">\n";
  s += "</body>\n</html>\n";
  // Opening truncates, so it waits until the page is complete: a chart that fails to draw leaves
  // an existing file untouched.
  std::ofstream f(archivo, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("guardarHTML: no se puede crear " + archivo);
  f << s;
  // Flushing before the test brings out errors of writes that were still buffered.
  f.flush();
  if (!f) throw std::runtime_error("guardarHTML: no se pudo escribir " + archivo);
}

}  // namespace zelbar
