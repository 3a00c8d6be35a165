// The profile functions: settings kept in INI-form text files.
//
// - Sections ("[name]") and keys ("key=value") match without regard to case
//   (ASCII letters); the first section of a name wins, and within it the
//   first key of a name. Names given to a call are trimmed of blanks.
// - A line ends in CRLF, LF or a lone CR. Lines starting with ";" are
//   comments; blank lines, comments, the order
//   of lines, unrelated sections and the file's own line endings are kept
//   byte for byte by a write. New lines end with CRLF. Lines before the
//   first section belong to no section.
// - A value read is trimmed of blanks and loses one pair of matching outer
//   double or single quotes. A result longer than the buffer is cut to
//   size - 1 characters and a terminator; lists of names (null section or
//   null key) are NUL-separated and end with a second NUL.
// - A write creates the missing file, section or key; a null value deletes
//   the key, a null key the section. A write refuses names and values that
//   would change the file's structure (line breaks, "=" in a key, "]" in a
//   section) and read-only files.
// - Every call is serialised with the others of the process. A write goes to
//   a temporary file in the same folder that then replaces the old one, so
//   a failed write leaves the old file whole.
// - Paths are Windows-style and resolved through ResolveHostPath; nothing is
//   cached, each call reads the file as it is on disk.
#pragma once

#include "WinTypes.h"

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                               LPSTR buffer, DWORD size, LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// The value's leading decimal integer; the default when the key is missing
// or its value empty.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// The section's "key=value" entries, NUL-separated and double-NUL ended; a
// line of the section without "=" is listed as it stands (trimmed).
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);
// Replaces the body of the section by the double-NUL ended entry list.
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR fileName);
