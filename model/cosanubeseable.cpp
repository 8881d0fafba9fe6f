#include "model/cosanubeseable.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/archivotexto.h"
#include "model/nube.h"
#include "numerics/formatos.h"

namespace zelbar {

void TRec_nubeseable::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  TCosaNubeseable::declararCamposNube(r, nb_nid, nb_nid_version, nb_flg_nubeseable);
}

namespace {

std::string idCosa(int32_t nid, int32_t version) { return IntToStr(nid) + "_v" + IntToStr(version); }

// The things whose bodies this thread is building: a body that names itself,
// directly or through others, would otherwise recurse without end.
thread_local std::vector<std::pair<int32_t, int32_t>> enConstruccion;

struct MarcaEnConstruccion {
  MarcaEnConstruccion(int32_t nid, int32_t version) {
    auto id = std::make_pair(nid, version);
    if (std::find(enConstruccion.begin(), enConstruccion.end(), id) != enConstruccion.end())
      throw std::runtime_error("TRec_nubeseable: la cosa " + idCosa(nid, version) + " se contiene a sí misma");
    enConstruccion.push_back(id);
  }
  ~MarcaEnConstruccion() { enConstruccion.pop_back(); }
};

}  // namespace

std::unique_ptr<TCosa> TRec_nubeseable::leerYTraer(TArchiTexto& archivo) {
  TRec_nubeseable rec;
  rec.iniciarLectura(archivo);
  rec.leerCampos(archivo, 0, rec.getRecLnk()->Count() - 1);
  rec.terminarLectura(archivo);

  std::string texto;
  int codigo = 0;
  leerCosa(rec.nb_nid, rec.nb_nid_version, texto, codigo);
  if (codigo != 0) throw std::runtime_error("Error" + errCodToStr(codigo));

  TDAofString lineas = partirEnLineas(texto);
  std::unique_ptr<TCosa> cosa;
  {
    MarcaEnConstruccion marca(rec.nb_nid, rec.nb_nid_version);
    cosa = TCosa::CreateFromLineas(archivo.catalogo(), archivo.idHilo, lineas, archivo.sumidero());
  }
  if (!cosa)
    throw std::runtime_error("TRec_nubeseable: el texto de la cosa " + idCosa(rec.nb_nid, rec.nb_nid_version) +
                             " no contiene ninguna cosa");
  // Only a cloud-able thing can be written back as its record.
  auto* nube = dynamic_cast<TCosaNubeseable*>(cosa.get());
  if (!nube)
    throw std::runtime_error("TRec_nubeseable: la cosa " + idCosa(rec.nb_nid, rec.nb_nid_version) + " es de la clase " +
                             cosa->ClassName() + ", que no se guarda en la nube");

  std::string cuerpo;
  for (const auto& l : lineas) {
    cuerpo += l;
    cuerpo += '\r';
  }
  guardarEnCache(rec.nb_nid, rec.nb_nid_version, cuerpo);

  nube->nb_flg_nubeseable = true;
  nube->nb_nid = rec.nb_nid;
  nube->nb_nid_version = rec.nb_nid_version;
  return cosa;
}

namespace ucosanubeseable {

void registrarClases() { registrarClase<TRec_nubeseable>("TRec_nubeseable", &TRec_nubeseable::leerYTraer); }

void finalizarClases() {}

}  // namespace ucosanubeseable

}  // namespace zelbar
