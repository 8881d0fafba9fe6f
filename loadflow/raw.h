// PSS/E RAW power-flow records (revisions 26, 30, 31, 32 and 33) and the
// line reader they are read with.
//
// Reading is locale-free and follows the format's habits: fields are
// separated by commas, blanks, tabs or ";" (runs of them count as one), a
// name in single or double quotes is one field with its quotes and blanks,
// and "/" outside quotes starts a comment. Every failure names the file, the
// line, its section and its text.
//
// Units as in the file: powers in MW and Mvar, impedances and admittances of
// branches and transformers in per unit of the system base SBASE, angles in
// degrees, shunts of buses and fixed shunts in MW and Mvar at 1 p.u. voltage.
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "loadflow/actorflucar.h"
#include "numerics/errores.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

// A RAW file that cannot be read as a network (the message names the file,
// line and section).
class ELecturaRaw : public EErrorDeLectura {
 public:
  using EErrorDeLectura::EErrorDeLectura;
};

// Lines of an open RAW file, with what the messages need to name them.
class TArchivoRaw {
 public:
  TArchivoRaw(std::istream& f, std::string nombre) : nombre(std::move(nombre)), f_(f) {}

  // The next line without its comment and line end; false at the end of
  // the file.
  bool leerLinea(std::string& linea);
  // The next line as it stands (heading lines of the case identification).
  bool leerLineaCompleta(std::string& linea);

  // " (archivo ..., línea ..., sección ...: text)", for any message about
  // the line read last.
  std::string ubicacion() const;

  std::string nombre;
  std::string seccion;
  int32_t nLinea = 0;
  std::string texto;  // the line read last, as it stands

 private:
  std::istream& f_;
};

// The fields of one line, cut off its front one by one.
class TLineaRaw {
 public:
  explicit TLineaRaw(std::string linea) : linea_(std::move(linea)) {}

  // Whether a field is left.
  bool quedan();
  // The next field as a whole word (a quoted name with its quotes); empty
  // when none is left.
  std::string_view palabra();

  // Fields read by name; a missing or malformed one raises EConvertError
  // naming the field and the text.
  int32_t entero(const char* campo);
  NReal real(const char* campo);
  std::string nombre(const char* campo);
  // A field that may be missing at the end of the line.
  int32_t entero(const char* campo, int32_t siFalta);
  NReal real(const char* campo, NReal siFalta);
  std::string nombre(const char* campo, const std::string& siFalta);

 private:
  std::string linea_;
  size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Records. Fields are named as in the RAW format ("R1-2" is R1_2).

class TRaw_CaseIdentification : public TActorDato {
 public:
  TRaw_CaseIdentification(TSalaFlucar& sala, TArchivoRaw& archivo);
  const char* ClassName() const override { return "TRaw_CaseIdentification"; }

  int32_t IC = 0;
  NReal SBASE = 100;
  int32_t REV = 26;
  std::string titulo1, titulo2;
};

class TRaw_Bus : public TBarra {
 public:
  TRaw_Bus(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_Bus"; }
  void cargue_MY() override;
  // Adds GL + jBL to the bus this one stands in or is merged into.
  void cargarShunt();
  // IDE and the model type always change together.
  void setIDE(int32_t ide);

  std::string NAME;  // at most 8 characters, as read
  NReal BASKV = 0;
  int32_t IDE = 1;
  int32_t IDELeido = 1;  // IDE as read; a tie may give the bus another
  NReal GL = 0, BL = 0;
  int32_t AREA = 0, ZONE = 0;
  NReal VM = 1, VA = 0;
  int32_t OWNER = 0;
};

class TRaw_Load : public TActorMonoBarra {
 public:
  TRaw_Load(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_Load"; }
  void cargue_MY() override;

  std::string ID;
  int32_t STATUS = 1, AREA = 0, ZONE = 0;
  NReal PL = 0, QL = 0, IP = 0, IQ = 0, YP = 0, YQ = 0;
  int32_t OWNER = 0, SCALE = 0;
  NReal relacionQP = 0;  // QL/PL as read
  NReal fraccion = 1;    // share of its zone's demand
};

class TRaw_FixedShunt : public TActorMonoBarra {
 public:
  TRaw_FixedShunt(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_FixedShunt"; }
  void cargue_MY() override;

  std::string ID;
  int32_t STATUS = 1;
  NReal GL = 0, BL = 0;
};

class TRaw_Generator : public TActorMonoBarra {
 public:
  TRaw_Generator(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_Generator"; }
  void cargue_MY() override;

  std::string ID;
  int32_t IComoLeido = 0;  // its bus as read, before ties merged it
  NReal PG = 0, QG = 0, QT = 0, QB = 0, VS = 1;
  int32_t IREG = 0;
  NReal MBASE = 0, ZR = 0, ZX = 0, RT = 0, XT = 0, GTAP = 1;
  int32_t STAT = 1;
  NReal RMPCT = 100, PT = 0, PB = 0;
  int32_t O1 = 0;
  NReal F1 = 1;
  int32_t O2 = 0;
  NReal F2 = 1;
};

// Power flows of a branch or transformer at its two ends, in per unit:
// SA enters the element at bus A (I), SB at bus B (J).
struct TFlujosRama {
  NComplex SA, SB;
  NComplex perdidas;  // SA + SB
  NComplex Imayor;    // the larger of the two end currents
};

class TRaw_Branch : public TActorBiBarra {
 public:
  TRaw_Branch(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_Branch"; }
  void cargue_MY() override;
  // Flows from the buses' VM and VA.
  TFlujosRama flujos() const;

  std::string CKT;
  NReal R = 0, X = 0, B = 0, RATEA = 0, RATEB = 0, RATEC = 0, RATIO = 0, ANGLE = 0;
  NReal GI = 0, BI = 0, GJ = 0, BJ = 0;
  int32_t ST = 1, MET = 1;
  NReal LEN = 0;
  int32_t O1 = 0;
  NReal F1 = 1;
  bool puente = false;  // a tie: its two buses are one
};

class TRaw_TransformerAdjust : public TActorTriBarra {
 public:
  TRaw_TransformerAdjust(TSalaFlucar& sala, TArchivoRaw& archivo, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_TransformerAdjust"; }
  void cargue_MY() override;
  TFlujosRama flujos() const;

  std::string CKT;
  int32_t CW = 1, CZ = 1, CM = 1;
  NReal MAG1 = 0, MAG2 = 0;
  int32_t NMETR = 2;
  std::string NAME;
  int32_t STAT = 1, O1 = 0;
  NReal F1 = 1;
  NReal R1_2 = 0, X1_2 = 0, SBASE1_2 = 0;
  NReal WINDV1 = 1, NOMV1 = 0, ANG1 = 0, RATA1 = 0, RATB1 = 0, RATC1 = 0;
  int32_t COD1 = 0, CONT1 = 0;
  NReal RMA1 = 1.1, RMI1 = 0.9, VMA1 = 1.1, VMI1 = 0.9;
  int32_t NTP1 = 33, TAB1 = 0;
  NReal CR1 = 0, CX1 = 0;
  NReal WINDV2 = 1, NOMV2 = 0;
  int32_t control = 0;  // 1: regulates voltage
  // Transformer adjustment records of revision 26: the regulation of a
  // branch of the branch section, which carries the impedance and ratio.
  int32_t ICONT = 0;
  NReal RMA = 0, RMI = 0, VMA = 0, VMI = 0, STEP = 0;
  int32_t TABLE = 0, CNTRL = 0;
  NReal CR = 0, CX = 0;
  bool esAjusteRev26 = false;
  std::string ubicacion;  // where a three-winding record was read

 private:
  // Series admittance and the ratios at the two ends (t1 complex, t2 real)
  // of a two-winding record; false for an adjustment record.
  bool parametros(NComplex& y, NComplex& t1, NReal& t2) const;
};

class TRaw_AreaInterchange : public TActorDato {
 public:
  TRaw_AreaInterchange(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_AreaInterchange"; }

  int32_t I = 0, ISW = 0;
  NReal PDES = 0, PTOL = 0;
  std::string ARNAME;
};

class TRaw_TwoTerminal_DCLine : public TActorBiBarra {
 public:
  TRaw_TwoTerminal_DCLine(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_TwoTerminal_DCLine"; }

  int32_t numero = 0;
  std::string texto;
};

class TRaw_SwitcheShunt : public TActorMonoBarra {
 public:
  TRaw_SwitcheShunt(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_SwitcheShunt"; }
  void cargue_MY() override;

  static constexpr int kMaxBloques = 8;
  int32_t MODSW = 0, ADJM = 0, STAT = 1;
  NReal VSWHI = 1, VSWLO = 1;
  int32_t SWREM = 0;
  NReal RMPCT = 100;
  std::string RMIDNT;
  NReal BINIT = 0;
  int32_t nBloques = 0;
  int32_t N[kMaxBloques] = {};
  NReal B[kMaxBloques] = {};
  NReal BNegativo = 0, BPositivo = 0;
};

// Records of kinds the load flow does not model: only their first number is
// read, and a record present stops the reading.
class TRaw_TransformerImpedanceCorrectionTables : public TActorDato {
 public:
  TRaw_TransformerImpedanceCorrectionTables(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_TransformerImpedanceCorrectionTables"; }
  int32_t I = 0;
};

class TRaw_MultiTerminal_DCLine : public TActorDato {
 public:
  TRaw_MultiTerminal_DCLine(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_MultiTerminal_DCLine"; }
  int32_t I = 0;
};

class TRaw_Facts : public TActorBiBarra {
 public:
  TRaw_Facts(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_Facts"; }
};

// Skipped when read: the groupings name branches already read, and the
// transfers are schedules the load flow does not use.
class TRaw_MultiSectionLineGrouping : public TActorDato {
 public:
  using TActorDato::TActorDato;
  const char* ClassName() const override { return "TRaw_MultiSectionLineGrouping"; }
  int32_t I = 0;
};

class TRaw_InterAreaTransfer : public TActorDato {
 public:
  using TActorDato::TActorDato;
  const char* ClassName() const override { return "TRaw_InterAreaTransfer"; }
  int32_t I = 0;
};

class TRaw_Zone : public TActorDato {
 public:
  TRaw_Zone(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_Zone"; }

  int32_t I = 0;
  std::string ZONAME;
};

class TRaw_Owner : public TActorDato {
 public:
  TRaw_Owner(TSalaFlucar& sala, TLineaRaw& linea);
  const char* ClassName() const override { return "TRaw_Owner"; }

  int32_t I = 0;
  std::string OWNAME;
};

}  // namespace zelbar
