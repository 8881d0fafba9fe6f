// Reads the spreadsheets and pages the programs write back with python3
// (openpyxl, html.parser): an independent reader, not our writer's code.
// Each cell comes back as one line "sheet<TAB>row<TAB>column<TAB>kind<TAB>
// value", rows and columns from 1; kind is n (number), d (date, value
// yyyy-mm-dd hh:mm:ss) or s (text). A spreadsheet adds "hojas<TAB>" and its
// sheet names in order, and "media<TAB>width<TAB>height" for each image
// under xl/media/; a page "img<TAB>name<TAB>width<TAB>height" for each
// image.
#pragma once

#include <stdio.h>

#include <array>
#include <set>
#include <stdexcept>
#include <string>

namespace zelbar::pruebas {

inline std::string salidaDe(const std::string& comando) {
  FILE* p = popen(comando.c_str(), "r");
  if (!p) throw std::runtime_error("popen: " + comando);
  std::string r;
  std::array<char, 4096> b;
  for (size_t n; (n = fread(b.data(), 1, b.size(), p)) > 0;) r.append(b.data(), n);
  if (pclose(p) != 0) throw std::runtime_error("falló: " + comando + "\n" + r);
  return r;
}

inline std::set<std::string> lineas(const std::string& s) {
  std::set<std::string> r;
  size_t i = 0;
  for (size_t j; (j = s.find('\n', i)) != std::string::npos; i = j + 1) r.insert(s.substr(i, j - i));
  return r;
}

// Debian's python3, where python3-openpyxl is installed; the script on its
// standard input.
inline std::string correrPython(const std::string& script, const std::string& archivo) {
  return salidaDe("/usr/bin/python3 - '" + archivo + "' <<'PYEOF'\n" + script + "\nPYEOF\n");
}

// PNG sizes from the IHDR chunk.
inline constexpr const char* kPythonPNG = R"(
import struct
def tam(b):
    return struct.unpack('>II', b[16:24])
)";

inline std::set<std::string> leerXLSX(const std::string& archivo) {
  const std::string py = std::string(kPythonPNG) + R"(
import sys, zipfile, datetime, openpyxl
f = sys.argv[1]
wb = openpyxl.load_workbook(f)
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            if v is None: continue
            if isinstance(v, datetime.datetime):
                print(f"{ws.title}\t{c.row}\t{c.column}\td\t{v.strftime('%Y-%m-%d %H:%M:%S')}")
            elif isinstance(v, (int, float)):
                print(f"{ws.title}\t{c.row}\t{c.column}\tn\t{float(v)!r}")
            else:
                print(f"{ws.title}\t{c.row}\t{c.column}\ts\t{v}")
print('hojas\t' + ','.join(wb.sheetnames))
z = zipfile.ZipFile(f)
for n in z.namelist():
    if n.startswith('xl/media/'):
        w, h = tam(z.read(n))
        print(f"media\t{w}\t{h}")
)";
  return lineas(correrPython(py, archivo));
}

// Numbers as the data-v attribute holds them, other cells as their text.
inline std::set<std::string> leerHTML(const std::string& archivo) {
  const std::string py = std::string(kPythonPNG) + R"(
import sys, base64
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(s):
        super().__init__(convert_charrefs=True); s.hoja=None; s.fila=0; s.col=0; s.celda=None; s.en_h2=False
    def handle_starttag(s, t, a):
        a = dict(a)
        if t == 'h2': s.en_h2 = True; s.titulo = ''
        elif t == 'table': s.fila = 0
        elif t == 'tr': s.fila += 1; s.col = 0
        elif t == 'td': s.col += 1; s.celda = ['', a.get('data-v')]
        elif t == 'img':
            w, h = tam(base64.b64decode(a['src'].split(',', 1)[1]))
            print(f"img\t{a['alt']}\t{w}\t{h}")
    def handle_endtag(s, t):
        if t == 'h2': s.en_h2 = False; s.hoja = s.titulo
        elif t == 'td':
            texto, v = s.celda
            if v is not None: print(f"{s.hoja}\t{s.fila}\t{s.col}\tn\t{float(v)!r}\t{texto}")
            elif texto: print(f"{s.hoja}\t{s.fila}\t{s.col}\ts\t{texto}")
            s.celda = None
    def handle_data(s, d):
        if s.en_h2: s.titulo += d
        elif s.celda is not None: s.celda[0] += d
P().feed(open(sys.argv[1], encoding='utf-8').read())
)";
  return lineas(correrPython(py, archivo));
}

}  // namespace zelbar::pruebas
