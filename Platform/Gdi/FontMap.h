// The one table from the font names the program asks for ("Arial",
// "Tahoma", "Times New Roman", "System", ...) to the installed faces that
// stand in for them (Liberation faces share the metrics of the originals,
// DejaVu faces cover the rest). Shared by the GDI and GDI+ text paths.
#pragma once

#include "Platform/Kernel/WinTypes.h"

#include <string>
#include <vector>

// The installed family for a requested face name; an empty or unknown name
// falls back by the pitch and family bits (FF_ROMAN serif, FF_MODERN or
// FIXED_PITCH monospace, otherwise sans serif). Names are compared without
// regard to case.
std::string MapFontFace(const char* faceName, BYTE pitchAndFamily = 0);

// The face names the table knows, in table order (the font dialog's list).
std::vector<std::string> KnownFontFaces();
