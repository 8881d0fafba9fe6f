// The printers of a results template ("+PrintCronVars" lines): each names a
// kind of output and the chronicle variables it is made from, and hands
// them to the table writers (postpro/print.h) or writes an R or Octave
// script with its data files.
//
//   keyword                              class                                 output
//   matrizDeDatos                        TPrintCronVar_matrizDeDatos            sheet of values, chart
//   histograma                           TPrintCronVar_histograma               histogram sheet, chart
//   histograma_text                      TPrintCronVar_histograma_text          text histogram file
//   HistogramaGlobal                     TPrintCronVar_HistogramaGlobal         distribution sheet
//   CompararValoresMultiplesCronVars     TPrintCronVar_compararValores...       comparison sheet, chart
//   Script_R_Octave_Matlab (also "r")    TPrintCronVar_R                        CSV files and a script
//
// Keywords match without regard to letter case. Every printer writes itself
// back (DefinicionStr) as a line of the current template version.
//
// Colour texts: the toolkit's names ("clRed", ...), a decimal number or "$"
// and hexadecimal digits; 536870912 ($20000000, "clDefault") is a colour
// not given and leaves a series' own.
//
// Chequear is called before anything prints: a printer of a variable
// without values (or of "nil") adds the message that the variable was not
// initialised, so no sheet is written from an empty matrix.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "postpro/excelfile.h"
#include "postpro/histovarsops.h"
#include "postpro/listatagobjeto.h"
#include "postpro/print.h"

namespace zelbar {

class TLectorVorpex3Defs;

struct TDescripcionEje {
  std::string titulo;
  int32_t precision = 12;
  int32_t decimales = 2;
  bool minAutomatico = true;
  bool maxAutomatico = true;
  NReal minimo = 0;
  NReal maximo = 100;

  TEscalaY escala() const { return {minAutomatico, maxAutomatico, minimo, maximo}; }
};

class TPrintCronVar : public TObjetoPlantilla {
 public:
  virtual void Chequear(TDAofString& mensajes) const;
  virtual bool UsaLibro() const { return true; }
  virtual void Imprimir(TExcelFile& libro) = 0;
  virtual std::string Tipo() const = 0;
  virtual std::string NombresCronVars() const = 0;
  virtual bool UsaCronVar(const TCronVar* v) const = 0;
  virtual std::string ParametrosStr() const { return "-"; }
  virtual TDAOfTColor ColoresUsados() const { return {}; }
  std::string DefinicionStr() const override { return Tipo(); }
  virtual std::vector<TCronVar*> CronVars() const = 0;

  std::string nombreHoja;
  std::string titulo;
  TDescripcionEje eje1, eje2;
};

class TPrintCronVar_UniCronVar : public TPrintCronVar {
 public:
  std::string NombresCronVars() const override;
  bool UsaCronVar(const TCronVar* v) const override { return v == cronVar; }
  std::string DefinicionStr() const override;
  std::vector<TCronVar*> CronVars() const override { return {cronVar}; }

  TCronVar* cronVar = nullptr;  // not owned
};

class TPrintCronVar_MultiCronVar : public TPrintCronVar {
 public:
  std::string NombresCronVars() const override;
  bool UsaCronVar(const TCronVar* v) const override;
  std::vector<TCronVar*> CronVars() const override { return cronVars; }

  std::vector<TCronVar*> cronVars;  // not owned
};

class TPrintCronVar_matrizDeDatos : public TPrintCronVar_UniCronVar {
 public:
  static constexpr const char* kTipo = "matrizDeDatos";
  void Imprimir(TExcelFile& libro) override;
  std::string Tipo() const override { return kTipo; }
  std::string ParametrosStr() const override;
  std::string DefinicionStr() const override;

  TDAofString titulosColumnas;
  bool imprimirPromedio = false;
  bool graficar = false;
  bool minAutomaticoGrafico = true;
  bool maxAutomaticoGrafico = true;
  NReal minimoGrafico = 0;
  NReal maximoGrafico = 100;
};

// The fields the two histograms share.
class TPrintCronVar_HistogramaBase : public TPrintCronVar_UniCronVar {
 public:
  std::string ParametrosStr() const override;

  bool imprimirCronicas = false;
  bool imprimirPromedio = false;
  bool ordenar = true;
  bool probabilidadesDeExcedencia = true;
  TDAofNReal probabilidades;

 protected:
  std::string parametrosComunesStr() const;
};

class TPrintCronVar_histograma : public TPrintCronVar_HistogramaBase {
 public:
  static constexpr const char* kTipo = "histograma";
  void Imprimir(TExcelFile& libro) override;
  std::string Tipo() const override { return kTipo; }
  std::string ParametrosStr() const override;
  std::string DefinicionStr() const override;

  bool graficar = false;
};

class TPrintCronVar_histograma_text : public TPrintCronVar_HistogramaBase {
 public:
  static constexpr const char* kTipo = "histograma_text";
  bool UsaLibro() const override { return false; }
  void Imprimir(TExcelFile& libro) override;
  std::string Tipo() const override { return kTipo; }
  std::string DefinicionStr() const override;
};

class TPrintCronVar_HistogramaGlobal : public TPrintCronVar_UniCronVar {
 public:
  static constexpr const char* kTipo = "HistogramaGlobal";
  void Imprimir(TExcelFile& libro) override;
  std::string Tipo() const override { return kTipo; }
  std::string DefinicionStr() const override;

  NReal valorMinimo = 0;
  NReal valorMaximo = 100;
  int32_t nPuntos = 11;
};

class TPrintCronVar_compararValoresMultiplesCronVars : public TPrintCronVar_MultiCronVar {
 public:
  static constexpr const char* kTipo = "CompararValoresMultiplesCronVars";
  // The x variable of a chronicle-variable x axis too.
  void Chequear(TDAofString& mensajes) const override;
  void Imprimir(TExcelFile& libro) override;
  std::string Tipo() const override { return kTipo; }
  std::string ParametrosStr() const override;
  TDAOfTColor ColoresUsados() const override;
  std::string DefinicionStr() const override;

  TTipoValoresAComparar valoresAComparar = TTipoValoresAComparar::prom;
  NReal probabilidad = 0;
  std::string tituloEjeX;
  TEje tipoEjeX = TEje::tiempo;
  TCronVar* cronVarEjeX = nullptr;  // not owned
  bool ordenar = true;
  NReal probabilidad2 = 1;
  bool graficar = false;
  TDAOfTTipoGrafico tiposGrafico;
  TDAOfTTipoEje ejes;
  TDAOfTColor colores;
};

class TPrintCronVar_R : public TPrintCronVar_MultiCronVar {
 public:
  static constexpr const char* kTipo = "Script_R_Octave_Matlab";
  bool UsaLibro() const override { return false; }
  // The workbook gives only its nota (the scripts' identification).
  void Imprimir(TExcelFile& libro) override;
  std::string Tipo() const override { return kTipo; }
  std::string ParametrosStr() const override;
  std::string DefinicionStr() const override;

  std::string carpeta;
  std::string nombreArchivo;
  std::string script;
  std::string lenguaje;
  bool ejecutar = true;
  bool cerrar = true;
};

// The printer of one "+PrintCronVars" line; the keyword is its first
// parameter. Raises with the reader's messages.
std::unique_ptr<TPrintCronVar> crearPrintCronVar(TLectorVorpex3Defs& lector, std::string linea);

// Colour texts.
std::string ColorToString(TColor c);
// Raises EConvertError naming the text.
TColor StringToColor(const std::string& s);

}  // namespace zelbar
