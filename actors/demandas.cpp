#include "actors/demandas.h"

namespace zelbar {

namespace udemandas {
void registrarClases() { registrarClase<TListDemanda>("TListDemanda"); }
void finalizarClases() {}
}  // namespace udemandas

}  // namespace zelbar
