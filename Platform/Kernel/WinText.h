// Text conversion and the byte-string helpers of the Windows API and its C
// run time. ANSI texts are UTF-8 on this platform: the ANSI code page
// (CP_ACP) and CP_UTF8 both mean UTF-8, and WCHAR texts are UTF-16 with
// surrogate pairs. Case folding touches ASCII letters only, so it never
// changes a byte of a multi-byte character.
#pragma once

#include "WinTypes.h"

#include <vector>

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

// Converts srcLength bytes (-1: up to and including the terminator) to
// UTF-16. Invalid sequences become U+FFFD, or fail the call with
// ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS. With a null
// output or dstLength 0 the call returns the characters needed; a buffer
// that is too small fails with ERROR_INSUFFICIENT_BUFFER. Returns the
// characters written (the terminator included for -1), 0 on failure.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst, int dstLength);

// Converts srcLength UTF-16 characters (-1: up to and including the
// terminator) to UTF-8. A lone surrogate has no form: it becomes the first
// character of defaultChar (U+FFFD without one) and sets *usedDefaultChar,
// or fails the call under WC_ERR_INVALID_CHARS. Sizes and failures as for
// MultiByteToWideChar, counted in bytes.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst, int dstLength,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);

// The next character of a text: past a whole UTF-8 sequence, past one byte
// of an invalid one, and at the terminator the terminator itself.
LPSTR CharNextA(LPCSTR text);

// Lead bytes of the double-byte (GB2312) code page: 0x81 to 0xFE.
BOOL IsDBCSLeadByte(BYTE testChar);

int lstrlenA(LPCSTR text);
LPSTR lstrcpyA(LPSTR dst, LPCSTR src);
// Copies at most maxLength - 1 bytes and always terminates (maxLength > 0).
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int maxLength);
LPSTR lstrcatA(LPSTR dst, LPCSTR src);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
#define lstrlen lstrlenA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA

// printf-style formatting into a buffer of at most 1024 bytes, as the
// window system's formatter; returns the bytes written without the terminator.
int wsprintfA(LPSTR buffer, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
#define wsprintf wsprintfA

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
char* _strupr(char* text);
char* _strlwr(char* text);
// radix 2 to 36; only radix 10 writes a sign, other radices show the bits.
char* _itoa(int value, char* buffer, int radix);
__int64 _atoi64(const char* text);

// The characters of a UTF-8 text in GB2312 (EUC-CN) terms, one value per
// character: the byte itself for ASCII, lead byte * 256 + trail byte for a
// character that GB2312 has, GB2312_NO_CODE for any other character and for
// each invalid byte. length -1 reads up to the terminator.
#define GB2312_NO_CODE 0xFFFFu
std::vector<UINT> Utf8ToGb2312Codes(LPCSTR text, int length = -1);
