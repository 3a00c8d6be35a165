// Reading the enciphered program data files (".dat" under the program
// folder) with the program data key (GetDataFileKey).
//
// Texts are in the whole-file form of the data cipher; pictures and cursors
// are enciphered only at their start, in the range form: bytes 0..287, or
// in a file of 16 to 287 bytes its whole 16-byte blocks. Files are only
// read: everything is deciphered in memory (a cursor's plain bytes pass
// through a private temporary file for the cursor loader, deleted at once),
// so the program folder may be read-only and a file ends every call byte
// for byte as it began.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinTypes.h"

// The bytes of a picture or cursor file of this size that are enciphered:
// 288 from 288 bytes on, else the whole 16-byte blocks; 0 below 16 bytes.
DWORD EncipheredImageRange(DWORD fileSize);

// The plain text of a text data file. TRUE when at least one byte was
// deciphered; FALSE (receiver unchanged) for a missing, empty or damaged file.
BOOL ReadEncryptedText(CString path, CString& text);
// The text split at the delimiter, parts appended to the target (an empty
// part kept as an empty string). A file that cannot be read adds nothing.
// Always TRUE.
BOOL ReadEncryptedTextLines(CString path, LPCTSTR delimiter, CStringArray& target);
// The plain text of a text data file written to the destination from its
// start (for readers that need a file); the caller deletes it. TRUE when
// at least one byte was written.
BOOL DecryptDataFileToFile(CString source, CString destination);
// A new image owned by the caller (its status tells whether the picture
// loaded), or null for a file under 16 bytes.
Gdiplus::Image* LoadEncryptedImage(CString path);
// A new cursor owned by the caller, or null when the file holds none: every
// form LoadCursorFromFileA reads (cursor files, icon files).
HCURSOR LoadEncryptedCursor(CString path);
