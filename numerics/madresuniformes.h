// The one source of random numbers: Knuth's subtractive generator (55-entry
// table of integers below 10^9, values in [0, 1) with resolution 10^-9),
// which is at the same time the uniform distribution on [0, 1]; labelled
// generators; and the list of one run that reseeds them all from one seed,
// so that a generator's stream depends only on the run seed and its label.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "numerics/fddp.h"

namespace zelbar {

class TMadreUniforme : public Tf_ddp_Uniforme01 {
 public:
  int32_t inext = 0;
  int32_t inextp = 0;
  int32_t ma[56] = {};  // entries 1..55

  explicit TMadreUniforme(int32_t semilla);

  // A non-zero seed makes the next draw rebuild the table from it; seed 0 is
  // stored and the stream goes on from the table in place. A generator whose
  // table was never built draws the sequence built from 0 rather than the
  // constant 0 the zero table would give.
  void setSemilla(int32_t s) override;
  NReal sortear() override;
  // Uniform integer in [a, b].
  int32_t sortearEntero(int32_t a, int32_t b);

 private:
  void construirTabla();
  bool tablaConstruida_ = false;
};

class TMadresUniformes;

// A generator with a label, unseeded until its list reseeds it. While both
// live it is registered in the list that made it; freeing it takes it out.
class TMadreUniformeEtiquetada : public TMadreUniforme {
 public:
  int32_t etiqueta;
  explicit TMadreUniformeEtiquetada(int32_t etiqueta);
  ~TMadreUniformeEtiquetada() override;

 private:
  friend class TMadresUniformes;
  TMadresUniformes* lista_ = nullptr;
};

// The labelled generators of one run, in creation order. The list does not
// own them: each belongs to whoever asked for it.
class TMadresUniformes {
 public:
  int32_t multiplicador;

  explicit TMadresUniformes(int32_t multiplicador);
  ~TMadresUniformes();
  TMadresUniformes(const TMadresUniformes&) = delete;
  TMadresUniformes& operator=(const TMadresUniformes&) = delete;

  std::unique_ptr<TMadreUniformeEtiquetada> nuevaMadre(int32_t etiqueta);
  // Keeps the base seed and reseeds every generator with
  // ((multiplicador * semilla) rem 4294967295) xor etiqueta, low 32 bits.
  void setSemilla(int32_t semilla);
  int32_t getSemilla() const { return semilla_; }
  // The seed setSemilla gives the generator labelled `etiqueta`.
  static int32_t semillaDeMadre(int32_t multiplicador, int32_t semilla, int32_t etiqueta);

  size_t count() const { return items_.size(); }
  TMadreUniformeEtiquetada* items(size_t k) const { return items_[k]; }

 private:
  friend class TMadreUniformeEtiquetada;
  int32_t semilla_ = 0;
  std::vector<TMadreUniformeEtiquetada*> items_;
};

// The seed of stream `indice` of a run seeded with `semilla`: the high 32 bits
// of output number `indice` of splitmix64 started from the seed. The
// generator's table is affine in its seed, so semilla + indice would make
// neighbouring chronicles or steps draw alike; every seed derived from a run
// seed and an index comes from here.
int32_t semillaDerivada(int32_t semilla, int64_t indice);

}  // namespace zelbar
