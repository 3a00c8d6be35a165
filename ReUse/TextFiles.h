// Text files and tab tables: reading a file whole or in part as one text,
// UTF-16 files with a byte-order mark, cutting a file into lines, the
// tab-separated tables of the program data, and a few edits of whole text
// files. No state; every read goes through the file helpers.
//
// - A text file is ANSI bytes, or UTF-16 when it begins FF FE or FE FF; the
//   rest of such a file is read as little-endian code units either way and
//   converted to ANSI. A text read ends at its first zero byte.
// - Lines are split at "\r\n" unless the caller names another delimiter; an
//   empty field gives an empty line, a text ending with the delimiter one
//   more, empty, last line.
// - A tab table row is a line that is not empty after trimming and does not
//   begin with "//"; its fields are separated by tabs. Column k is a
//   CStringArray, the columns are gathered in a CPtrArray; a row with fewer
//   fields than columns fills the missing ones with "".
// - The edits rewrite a file through a temporary file in its folder, so a
//   failed write leaves the old file whole.
#pragma once

#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"

// The whole file; "" when it is missing or empty.
CString ReadTextFile(LPCSTR path);
// The UTF-16 text after the two mark bytes, in ANSI; "" for files of two
// bytes or less. An odd last byte is dropped.
CString ReadUnicodeTextFile(LPCSTR path);
// ReadUnicodeTextFile when the file starts with a mark, else ReadTextFile;
// *unicode (when given) tells which: 1 UTF-16, 0 ANSI.
CString ReadTextFileAuto(LPCSTR path, BOOL* unicode);
// count bytes from the offset; a count of 0 or less reads to the end. An
// offset outside the file gives "".
CString ReadTextFileRange(LPCSTR path, LONG offset, LONG count);
CString ReadTextFileFrom(LPCSTR path, LONG offset);
// As ReadTextFile under an exclusive byte-range lock; "" when the lock is
// refused.
CString ReadTextFileLocked(LPCSTR path);
CString EmptyText();

// Appends the file's parts (UTF-16 files converted) to lines. FALSE for a
// null array or a missing file (lines untouched); an empty file appends
// nothing and gives TRUE.
BOOL ReadTextFileLines(CStringArray* lines, LPCSTR path, const CString& delimiter = "\r\n");
// Appends the leading number of every trimmed part that begins with a
// digit; the result of ReadTextFileLines (FALSE for a null array).
BOOL LoadIntListFile(CUIntArray* values, LPCSTR path, const CString& delimiter = "\r\n");

// Refills the columns (CStringArray pointers) from the rows of lines, each
// field trimmed; fields beyond the columns are ignored.
void SplitTabTable(const CStringArray& lines, CPtrArray& columns);
// SplitTabTable of the file's "\r\n"-separated lines.
void LoadTabTable(const CString& path, CPtrArray& columns);

// Appends the "\r\n"-separated lines between the first start marker (an
// empty one counts as found at 0) and the first end marker of the text (the
// end of the text when missing or empty; an end marker before the start
// gives an empty section). FALSE when the start marker is missing.
BOOL ReadTextSection(const CString& path, const CString& startMarker, const CString& endMarker,
                     CStringArray& lines);
// Inserts text at the first marker (right after it with after non-zero).
// FALSE when the marker is missing or the file could not be rewritten.
BOOL InsertTextInFile(const CString& path, const CString& marker, const CString& text, BOOL after);
// Replaces every occurrence and rewrites the file (also when nothing was
// replaced); FALSE when the file could not be rewritten.
BOOL ReplaceTextInFile(const CString& path, const CString& oldText, const CString& newText);
// The number of "\r\n"-separated parts of the file.
int CountTextFileLines(const CString& path);
// The index of the first occurrence, ignoring ASCII case when matchCase is
// 0; -1 when absent.
int FindTextInFile(const CString& path, const CString& text, BOOL matchCase);
