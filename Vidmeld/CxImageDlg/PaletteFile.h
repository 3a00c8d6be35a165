// Palette files: the RIFF palette ("RIFF", size, "PAL data", chunk size,
// version 0x0300, the count, entries red, green, blue, alpha, a closing
// zero word; written and read) and the JASC text palette ("JASC-PAL", a
// version line, the count, one "red green blue" line per colour; read).
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/AfxString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct PaletteLoad {
    enum Result { Read, Unknown, TooManyColours, Unreadable } result = Unknown;
    // The file's count differs from the table's; the common part was read.
    bool countMismatch = false;
};

// The most of a palette file that is read: a RIFF palette of 256 colours,
// or a JASC one with room to spare for its spacing.
constexpr size_t kPaletteFileLimit = 64 * 1024;

// Reads a palette file's bytes over the first entries of a table of
// entryCount entries (blue, green, red, alpha), at most 256. A file with
// more than 256 colours or of another kind changes nothing; entries past a
// short file's end keep their values; JASC leaves the alpha bytes alone.
PaletteLoad ReadPaletteFile(const uint8_t* data, size_t size, RGBQUAD* palette, int entryCount);
// The same from a file, of which at most kPaletteFileLimit bytes are read;
// Unreadable for a file that is missing or cannot be read, Unknown for an
// empty one.
PaletteLoad LoadPaletteFile(const CString& path, RGBQUAD* palette, int entryCount);
// The RIFF palette of count entries: 28 + 4 x count bytes.
std::vector<uint8_t> WritePaletteFile(const RGBQUAD* palette, int count);
