/*
 * Converts presets between field arrays, records and file text. Writing escapes the fields, joins
 * them by TAB and joins the records by blank lines; reading undoes these steps in reverse order.
 * Built-in presets are read from an enciphered file, user presets from a plain one.
 */
#include "Vidmeld/Production/ProductionPresets.h"

#include "Platform/Kernel/WinFile.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/FileManager.h"
#include "ReUse/StringManager.h"
#include "ReUse/TextFiles.h"
#include "Vidmeld/Production/ProductionFiles.h"

#include <cstdlib>

// A const array is local to its source file by default; the header's extern declaration, seen
// first, makes it linkable elsewhere.
const char kPresetSeparator[] = "\r\n\r\n";

CString JoinPresetFields(const CStringArray& fields)
{
    CString record;
    for (int i = 0; i < fields.GetSize(); ++i) {
        if (i)
            record += '\t';
        record += EscapeSettingText(fields[i]);
    }
    return record;
}

void SplitPresetFields(const CString& record, CStringArray& fields)
{
    CStringArray raw;
    SplitString(record, "\t", raw);
    // Unescaped only after the split, or a TAB inside a field would count as a separator.
    for (int i = 0; i < raw.GetSize(); ++i)
        fields.Add(UnescapeSettingText(raw[i]));
}

void ParsePresetRecords(const CString& text, CStringArray& records)
{
    CStringArray pieces;
    SplitString(text, kPresetSeparator, pieces);
    for (int i = 0; i < pieces.GetSize(); ++i) {
        CString piece = pieces[i];
        // An extra line break between two records ends up at the start of the next piece and is
        // removed here.
        piece.Trim("\r\n");
        if (!piece.IsEmpty())
            records.Add(piece);
    }
}

CString FormatPresetRecords(const CStringArray& records, int first)
{
    CString text;
    for (int i = first < 0 ? 0 : first; i < records.GetSize(); ++i) {
        text += records[i];
        if (i + 1 < records.GetSize())
            text += kPresetSeparator;
    }
    return text;
}

void ReadBuiltInPresets(LPCSTR path, CStringArray& records)
{
    CString text;
    if (ReadEncryptedText(path, text))
        ParsePresetRecords(text, records);
}

void ReadUserPresets(LPCSTR path, CStringArray& records)
{
    if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return;
    ParsePresetRecords(ReadTextFile(path), records);
}

BOOL WriteUserPresets(LPCSTR path, const CStringArray& records, int first)
{
    const CString text = FormatPresetRecords(records, first);
    // No text means no file: a file that is already absent counts as success.
    if (text.IsEmpty())
        return ::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES || ::DeleteFileA(path);
    return RewriteFileSafely(path, FALSE, [&](LPCSTR temporary) {
        // A short write counts as failure.
        return WriteStringToFile(temporary, text) == static_cast<DWORD>(text.GetLength());
    });
}

int PresetFormatIndex(const CString& field)
{
    CString digits = field;
    digits.Replace("wg", "");
    digits.Trim();
    // Rejects a sign as well as letters, so "wg-3" gives -1, while "wg12" leaves "12" and gives
    // 12.
    if (digits.IsEmpty() || digits[0] < '0' || digits[0] > '9')
        return -1;
    return std::atoi(digits);
}
