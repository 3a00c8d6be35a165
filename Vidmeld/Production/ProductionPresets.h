// Production presets: one record per preset, its fields (name, "W x H"
// size, "wg" + format index, description, and for user presets the whole
// settings text) joined by TAB, each field escaped so that no field breaks
// a record; records separated by "\r\n\r\n" in the preset files.
#pragma once

#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"

// The fields of a preset record, by index.
struct ProductionPreset {
    enum Field { kName = 0, kSize = 1, kFormat = 2, kDescription = 3, kSettings = 4, kFieldCount = 5 };
};

// The separator of records in "\produse.dat" and "\produse01.dat".
extern const char kPresetSeparator[];

// A record of these fields, each escaped.
CString JoinPresetFields(const CStringArray& fields);
// The record's fields, unescaped (appended to fields).
void SplitPresetFields(const CString& record, CStringArray& fields);

// The records of a preset text; empty pieces are skipped.
void ParsePresetRecords(const CString& text, CStringArray& records);
// The records from index first on, separated, with no separator after the
// last.
CString FormatPresetRecords(const CStringArray& records, int first);

// Appends the records of the enciphered built-in file, or of the plain user
// file; a missing file appends nothing.
void ReadBuiltInPresets(LPCSTR path, CStringArray& records);
void ReadUserPresets(LPCSTR path, CStringArray& records);
// Rewrites the user file with the records from index first on (deletes it
// when there are none). FALSE when the file could not be written or
// deleted; the old file is then kept.
BOOL WriteUserPresets(LPCSTR path, const CStringArray& records, int first);

// The format index of a "wg" field ("wg3" gives 3); -1 when it holds none.
int PresetFormatIndex(const CString& field);
