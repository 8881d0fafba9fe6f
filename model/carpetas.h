// Installation folders beside the program's folder, file base names,
// Windows file references mapped under HOME, and rotating backups.
#pragma once

#include <string>

#include "numerics/xmatdefs.h"

namespace zelbar {

// Variable cost of a plant with nothing available in a load block.
inline constexpr NReal cvSpotIndisponible = 10000.0;

// Folder of the running program's file, with a trailing "/".
std::string getDir_Ejecutable();
// "/a/b/c/" -> "/a/b/"; a path with no other "/" (or empty) becomes "/".
void quitarUltimaCarpeta(std::string& ruta);

// Working folders in the folder that holds the program's folder, each with a
// trailing "/".
std::string getDir_Debug();
std::string getDir_RunDir();
std::string getDir_Tmp();
std::string getDir_DocsWord();
std::string getDir_Librerias();
std::string getDir_DatosComunes();
std::string getDir_Corridas();

// The process-wide work folder: set at start-up when every scenario's run
// files are to go to one folder; empty (the default) otherwise.
void setDir_Trabajo(const std::string& carpeta);
std::string getDir_Trabajo();

// Creates the working folders that do not exist (one level each). Returns one
// message per folder that could not be created, naming it and the reason;
// empty when all are in place.
[[nodiscard]] TDAofString CrearCarpetasDeTrabajo();

// The text between the last "/" and the last "." (a final "." is not an
// extension).
std::string NombreBaseSinExtension(const std::string& ruta);
void ReemplazarCaracter(std::string& texto, char c1, char c2);
void ReemplazarContrabarras(std::string& ruta);

// A missing file written with backslashes or a drive letter is looked for
// under HOME with its folders in lower case: C:\Datos\x.txt -> $HOME/c:/datos/x.txt.
void ubicarEnHOME(std::string& ruta);

// Moves `archivo` into <its folder>/backups/ as <base>_bk<k><ext>, k = 1..nMax,
// the oldest slot being reused when all exist. When the move is impossible
// (another file system) the file is copied instead; when no backup can be
// made at all, raises std::runtime_error, so the caller never overwrites its
// only copy. A missing `archivo` needs no backup.
void hacerBackup(const std::string& archivo, int nMax);

}  // namespace zelbar
