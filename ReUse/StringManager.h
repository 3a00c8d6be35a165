// String helpers: splitting and searching texts, the text forms of a font,
// a rectangle and point lists, conversions between ANSI, UTF-16 and UTF-8,
// hexadecimal texts, helpers for texts mixing single-byte and multi-byte
// characters, and pinyin abbreviations of Chinese names. No state: every
// function may run on any thread.
//
// ANSI texts are UTF-8 here. Searching, case folding and character counting
// never split a multi-byte character; the helpers named after lead bytes
// look at bytes. Pinyin lookups work on GB2312 codes and convert their UTF-8
// input to GB2312 first.
#pragma once

#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxTypes.h"
#include "Platform/Kernel/WinFont.h"
#include "Platform/Kernel/WinTypes.h"

// Splitting. Every variant appends to the target and never empties it
// first; an empty text or delimiter appends nothing.

// Appends the parts of text split at the whole delimiter string. An empty
// field (a trailing one included) appends the placeholder. With a limit N
// above 1 at most N-1 parts are appended and the rest is dropped; limit 1
// appends the whole text; 0 or less means no limit.
void SplitString(const CString& text, const CString& delimiter, CStringArray& target, int limit = 0,
                 const CString& placeholder = CString());
// As SplitString, but a text ending with the delimiter gets no placeholder
// for its empty last field.
void SplitStringToList(const CString& text, const CString& delimiter, CStringList& target, int limit = 0,
                       const CString& placeholder = CString());
// Splits at any character of the delimiter set; empty fields append the
// placeholder unless skipEmpty is set.
void SplitStringAnyOf(const CString& text, const CString& delimiters, CStringList& target, BOOL skipEmpty,
                      const CString& placeholder);
// Splits the trimmed text at the delimiter, trims and filters every part
// (FilterChars) and appends the parts that are not empty.
void SplitStringFiltered(LPCTSTR text, const CString& delimiter, int filterKind, CStringArray& target);

#define FILTER_LETTERS 0
#define FILTER_DIGITS 1
// Keeps only ASCII letters (kind 0) or digits (kind 1), then trims; any
// other kind empties the text.
void FilterChars(CString& text, int filterKind);

// Searching; each gives -1 when nothing matches.

// Exact: the first element equal to the text ignoring case; otherwise the
// first element that contains the text ignoring case.
int FindStringInArray(const CStringArray& array, const CString& text, BOOL exact);
int IndexOfString(const CStringArray& array, const CString& text);
int IndexOfValue(const CUIntArray& array, UINT value);
int IndexOfInt(const int* values, int count, int key);
// The first occurrence of sub at or after start.
int FindFrom(const char* text, const char* sub, int start);
// Compares pattern with text from *position on. A full match sets *position
// to -1 and returns null; otherwise *position becomes the index of the
// first differing character in text and the result points at it. A
// position outside the text is left as it is and the text is returned.
const char* MatchAt(const char* text, const char* pattern, int* position);

// Font, rectangle and number texts.

// The leading decimal integer of a text read as atoi reads it (white space,
// an optional sign, digits; anything else ends it), held to the int range
// instead of overflowing; 0 when there is none or the text is null.
int LeadingInteger(const char* text);

// "%d,...,%d,%s" of the thirteen numeric LOGFONT fields in field order and
// the trimmed face name; empty when the face name is blank.
CString FormatLogFont(const LOGFONT* font);
// Reads a text written by FormatLogFont. A blank text or one with fewer
// than fourteen fields leaves the font unchanged. The face name is trimmed,
// ends at its first ",", and is cut to 31 bytes at a character boundary.
void ParseLogFont(const CString& text, LOGFONT* font);
// Maps "x,y,w,h" given on a reference page of refWidth x refHeight into the
// target rectangle. Fewer than four fields or a zero reference size leave
// the result unchanged. x, y and h are read as atoi reads them, w as atof
// does, its fraction cut off toward zero; fields beyond +-2^20 and edges
// beyond +-2^29 are held there, and a NaN width counts as 0.
void ScaleRectFromText(const CString& text, const CString& delimiter, int refWidth, int refHeight, CRect target,
                       CRect* result);
// Reads "x1,y1,x2,y2,..." into a new[] array of points moved by the
// offsets (the caller delete[]s it); empty fields are skipped, an unpaired
// last value is dropped. Nothing read gives a null array and a count of 0.
void ParseNumberPairs(const CString& text, const CString& separator, int xOffset, int yOffset, POINT** points,
                      int* count);

// Conversions. Each result is a new buffer that the caller frees: AnsiToWide
// with delete[], the others with free. A null text gives a null result.
// length -1 converts up to the terminator; a given length counts units.

// The exact length including the terminator.
WCHAR* AnsiToWide(LPCSTR text);
// Zero-filled with one spare character (or byte) after the terminator.
WCHAR* AnsiToWideAlloc(LPCSTR text, int length = -1);
char* WideToAnsiAlloc(LPCWSTR text, int length = -1);
WCHAR* Utf8ToWideAlloc(LPCSTR text, int length = -1);
char* WideToUtf8Alloc(LPCWSTR text, int length = -1);
// Through the multi-byte form of the C run time's current locale; null when
// nothing converts.
char* WideToLocaleAlloc(LPCWSTR text);
WCHAR* LocaleToWideAlloc(LPCSTR text);
char* AnsiToUtf8(LPCSTR text);
char* Utf8ToAnsi(LPCSTR text);

// Hexadecimal texts: two upper-case digits per byte, high nibble first.
void BinToHex(const BYTE* bytes, char* out, BYTE count);
void BytesToHex(const BYTE* bytes, char* out, int count);
// Read digitCount digits (either case) into digitCount / 2 bytes; -1 at the
// first invalid digit, the bytes before it written. HexToBin terminates.
int HexToBin(const char* hex, BYTE* out, BYTE digitCount);
int HexToBytes(const char* hex, BYTE* out, int digitCount);

// Mixed single-byte and multi-byte texts.
BOOL IsDigitsOnly(const CString& text);
// 0 when the first byte is below 0x80, 1 when it is 0xA3, 2 otherwise.
int ClassifyLeadByte(const char* text);
int FirstNonAsciiIndex(const char* text);
// The first count characters; a multi-byte character counts as one.
CString LeftChars(const CString& text, int count);
// Replaces the first count bytes of the buffer by the replacement, moving
// the rest; the buffer must have room. count is limited to the text.
char* ReplaceLeading(char* buffer, const char* replacement, int count);

// Pinyin of GB2312 level-1 characters (the pinyin-ordered block 0xB0A1 to
// 0xD7F9); other codes have none.
CString GetPinyin(BYTE lead, BYTE trail, BOOL capitalise);
// Each ASCII character and each other character's capitalised syllable,
// each followed by the separator.
CString ToPinyin(const CString& text, const CString& separator);
// The first character of every word, dots removed; a text of at most one
// word is returned as it is.
CString GetWordInitials(const CString& text);
// The initials of the leading ASCII words and the first pinyin letters of up
// to four following characters.
CString GetPinyinAbbreviation(const CString& text);
