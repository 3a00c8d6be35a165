/*
 * Turns files into ANSI texts, cuts those texts into lines, numbers or table columns, and rewrites
 * files after an edit. The readers fetch the size first and then the bytes; the line reader opens
 * the file itself, so that size, mark and contents come from one handle. Its lines feed the
 * integer list and the tab table, and SplitString does the cutting throughout. Edits work on the
 * raw bytes and go back through RewriteFile. Readers mostly report failure as an empty text, so a
 * caller cannot tell a missing file from an empty one by the text alone.
 */
#include "TextFiles.h"

#include "Platform/Kernel/WinFile.h"
#include "ReUse/FileManager.h"
#include "ReUse/StringManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Bytes of the file from the offset as text, ending at the first zero byte.
CString ReadTextAt(LPCSTR path, LONG offset, DWORD count)
{
    // The extra zero byte ends the text even when the file holds no zero byte.
    std::vector<char> buffer(static_cast<size_t>(count) + 1, '\0');
    DWORD bytesRead = 0;
    if (!ReadFileAt(path, buffer.data(), offset, count, &bytesRead))
        return CString();
    return CString(buffer.data());
}

bool IsByteOrderMark(const BYTE* mark)
{
    return (mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF);
}

BOOL StartsWithByteOrderMark(LPCSTR path)
{
    BYTE mark[2] = {};
    DWORD bytesRead = 0;
    // A file of a single byte cannot hold a mark and counts as plain text.
    if (!ReadFileAt(path, mark, 0, 2, &bytesRead) || bytesRead < 2)
        return FALSE;
    return IsByteOrderMark(mark);
}

// Little-endian UTF-16 units up to the first zero unit (or the last whole
// unit), in the ANSI code page.
CString AnsiOfUtf16Bytes(const BYTE* bytes, size_t count)
{
    std::u16string wide;
    for (size_t i = 0; i + 1 < count; i += 2) {
        // The low byte comes first: the bytes 41 00 give the unit 0x0041, "A". The loop condition
        // leaves out an unpaired last byte.
        char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0)
            break;
        wide += unit;
    }
    char* ansi = WideToAnsiAlloc(wide.c_str());
    CString text(ansi);
    // WideToAnsiAlloc hands over a buffer that must be released with free, not delete[]; the
    // CString has its own copy by now.
    std::free(ansi);
    return text;
}

// The file's bytes, zero bytes included (for edits that rewrite it).
CString ReadFileBytes(const CString& path)
{
    DWORD size = 0;
    BYTE* bytes = nullptr;
    if (!ReadWholeFile(path, &size, &bytes))
        return CString();
    // The explicit length carries zero bytes along. A text cut at the first zero byte would lose
    // the rest of the file when written back.
    CString text(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
    delete[] bytes;
    return text;
}

// Replaces the file's contents with the text, keeping the old file when the
// write fails.
BOOL RewriteFile(const CString& path, const CString& text)
{
    // A short write counts as a failure too, so a partly written temporary file does not replace
    // the old one.
    return RewriteFileSafely(path, FALSE, [&](LPCSTR temporary) {
        return WriteStringToFile(temporary, text) == static_cast<DWORD>(text.GetLength());
    });
}

} // namespace

CString ReadTextFile(LPCSTR path)
{
    DWORD size = 0;
    // With a null buffer and a count of 0 this call serves only to get the file size.
    if (!ReadFileAt(path, nullptr, 0, 0, &size) || size == 0)
        return CString();
    return ReadTextAt(path, 0, size);
}

CString ReadUnicodeTextFile(LPCSTR path)
{
    DWORD size = 0;
    if (!ReadFileAt(path, nullptr, 0, 0, &size) || size <= 2)
        return CString();
    // The size is rounded down to whole units, but only the bytes after the mark are read, so the
    // last two stay zero and end the text. A file of 7 bytes gives a buffer of 6, of which 4 are
    // filled.
    std::vector<BYTE> bytes(size & ~1u, 0);
    DWORD bytesRead = 0;
    ReadFileAt(path, bytes.data(), 2, static_cast<DWORD>(bytes.size() - 2), &bytesRead);
    return AnsiOfUtf16Bytes(bytes.data(), bytes.size());
}

CString ReadTextFileAuto(LPCSTR path, BOOL* unicode)
{
    // Set before the first return, so the flag is defined for an empty or missing file as well.
    if (unicode)
        *unicode = FALSE;
    if (GetFileLength(path) == 0)
        return CString();
    if (!StartsWithByteOrderMark(path))
        return ReadTextFile(path);
    if (unicode)
        *unicode = TRUE;
    return ReadUnicodeTextFile(path);
}

CString ReadTextFileRange(LPCSTR path, LONG offset, LONG count)
{
    DWORD length = GetFileLength(path);
    // The sign is tested before the cast, since a negative offset would turn into a huge unsigned
    // one. Passing this test also keeps the subtraction below from wrapping.
    if (length == 0 || offset < 0 || static_cast<DWORD>(offset) >= length)
        return CString();
    // The size comes from the file, never from the caller alone.
    DWORD available = length - static_cast<DWORD>(offset);
    // Reading 5 bytes from offset 8 of a 10-byte file gives min(5, 2) = 2 bytes.
    DWORD size = count > 0 ? std::min(static_cast<DWORD>(count), available) : available;
    return ReadTextAt(path, offset, size);
}

CString ReadTextFileFrom(LPCSTR path, LONG offset)
{
    return ReadTextFileRange(path, offset, -1);
}

CString ReadTextFileLocked(LPCSTR path)
{
    DWORD size = GetFileLength(path);
    if (size == 0)
        return CString();
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    DWORD bytesRead = 0;
    if (ReadFileAtLocked(path, buffer.data(), 0, size, &bytesRead) != 1)
        return CString();
    return CString(buffer.data());
}

CString EmptyText()
{
    return CString();
}

BOOL ReadTextFileLines(CStringArray* lines, LPCSTR path, const CString& delimiter)
{
    if (!lines || !path)
        return FALSE;
    // Opened once, as OpenFileForRead opens it: UTF-16 after a byte order
    // mark, else the bytes up to the first zero byte. Only a file that does
    // not open is looked for: found (a folder, a pattern's match) it reads
    // as empty.
    std::vector<BYTE> bytes;
    HANDLE file = INVALID_HANDLE_VALUE;
    // The first try tolerates other programs writing to the file; the second, which shares reading
    // only, runs just when the first did not open it.
    for (DWORD share : {DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE), DWORD(FILE_SHARE_READ)})
        if (file == INVALID_HANDLE_VALUE)
            file = CreateFileA(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && !FileExists(path))
        return FALSE;
    if (file != INVALID_HANDLE_VALUE) {
        const DWORD size = GetFileSize(file, nullptr);
        DWORD got = 0;
        // INVALID_FILE_SIZE is the largest DWORD, so it must be ruled out before the buffer is
        // sized by it.
        if (size != INVALID_FILE_SIZE && size > 0) {
            bytes.resize(size);
            if (!ReadFile(file, bytes.data(), size, &got, nullptr))
                got = 0;
        }
        // Cuts the buffer to what was really read; a failed read leaves it empty, and no lines are
        // appended.
        bytes.resize(got);
        CloseHandle(file);
    }
    CString text;
    if (bytes.size() >= 2 && IsByteOrderMark(bytes.data()))
        text = AnsiOfUtf16Bytes(bytes.data() + 2, (bytes.size() & ~size_t(1)) - 2);
    else
        text = CString(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<int>(std::find(bytes.begin(), bytes.end(), BYTE(0)) - bytes.begin()));
    SplitString(text, delimiter, *lines, 0, CString());
    return TRUE;
}

BOOL LoadIntListFile(CUIntArray* values, LPCSTR path, const CString& delimiter)
{
    if (!values)
        return FALSE;
    CStringArray parts;
    BOOL result = ReadTextFileLines(&parts, path, delimiter);
    for (CString part : parts) {
        part.Trim();
        // A part with a leading sign is skipped here, so no negative number reaches the unsigned
        // array.
        if (part.IsEmpty() || part[0] < '0' || part[0] > '9')
            continue;
        // Digits are read up to the first other character, so "12abc" gives 12. Larger numbers are
        // held at INT_MAX: 2147483648 is stored as 2147483647.
        long number = std::strtol(part, nullptr, 10);
        values->Add(static_cast<UINT>(number > INT_MAX ? INT_MAX : number));
    }
    return result;
}

// Each accepted row adds one entry to every column that is not null, so the same index in all
// columns means the same row. With three columns the row "a", tab, "b" adds "a", "b" and "".
void SplitTabTable(const CStringArray& lines, CPtrArray& columns)
{
    for (void* column : columns) {
        if (column)
            static_cast<CStringArray*>(column)->RemoveAll();
    }
    CStringArray fields;
    for (CString row : lines) {
        // Trimmed before the test, so an indented "//" line is skipped too.
        row.Trim();
        if (row.IsEmpty() || row.Left(2) == "//")
            continue;
        fields.RemoveAll();
        SplitString(row, "\t", fields, 0, CString());
        for (INT_PTR k = 0; k < columns.GetSize(); ++k) {
            if (!columns[k])
                continue;
            CString field = k < fields.GetSize() ? fields[k] : CString();
            static_cast<CStringArray*>(columns[k])->Add(field.Trim());
        }
    }
}

void LoadTabTable(const CString& path, CPtrArray& columns)
{
    CStringArray lines;
    // The result is not needed: a missing file leaves no lines, and the columns are then simply
    // emptied.
    ReadTextFileLines(&lines, path, "\r\n");
    SplitTabTable(lines, columns);
}

BOOL ReadTextSection(const CString& path, const CString& startMarker, const CString& endMarker,
                     CStringArray& lines)
{
    CString text = ReadTextFile(path);
    int start = startMarker.IsEmpty() ? 0 : text.Find(startMarker);
    if (start < 0)
        return FALSE;
    // Moves past the marker. In "[A]x[B]" with the markers "[A]" and "[B]", start becomes 3 and
    // end is 4, so the section is "x".
    start += startMarker.GetLength();
    int end = endMarker.IsEmpty() ? -1 : text.Find(endMarker);
    CString section;
    if (end < 0)
        section = text.Mid(start);
    else if (end > start)
        section = text.Mid(start, end - start);
    SplitString(section, "\r\n", lines, 0, CString());
    return TRUE;
}

BOOL InsertTextInFile(const CString& path, const CString& marker, const CString& text, BOOL after)
{
    CString content = ReadFileBytes(path);
    int at = content.Find(marker);
    if (at < 0)
        return FALSE;
    // The position counts bytes in the unconverted contents, and nothing is written unless the
    // marker was found.
    content.Insert(after ? at + marker.GetLength() : at, text);
    return RewriteFile(path, content);
}

BOOL ReplaceTextInFile(const CString& path, const CString& oldText, const CString& newText)
{
    CString content = ReadFileBytes(path);
    content.Replace(oldText, newText);
    return RewriteFile(path, content);
}

int CountTextFileLines(const CString& path)
{
    CStringArray parts;
    SplitString(ReadTextFile(path), "\r\n", parts, 0, CString());
    // A closing "\r\n" counts as one more, empty part: "a\r\nb\r\n" gives 3.
    return static_cast<int>(parts.GetSize());
}

int FindTextInFile(const CString& path, const CString& text, BOOL matchCase)
{
    CString content = ReadTextFile(path);
    // Lowered as a copy, so the caller's text keeps its case.
    CString sought = text;
    if (!matchCase) {
        content.MakeLower();
        sought.MakeLower();
    }
    return content.Find(sought);
}
