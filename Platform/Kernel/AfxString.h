// CString: the class library's byte string. Texts are UTF-8 on this platform;
// every member works on bytes, so a multi-byte character is never changed by
// case folding (only ASCII letters fold) and searches match whole byte runs.
#pragma once

#include "WinTypes.h"

#include <cstdarg>
#include <string>

// Holds its text in one std::string and counts lengths and positions as int. The constructors,
// assignment, + and == read a null pointer as empty text. Since a CString converts to and from
// const char* implicitly, it can be passed wherever either is expected.
class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    // Copies exactly length bytes, so text needs no terminator but must have that many readable
    // bytes; zero bytes among them are kept. A length of zero or less gives an empty text.
    CString(const char* text, int length) : m_text(text ? std::string(text, length > 0 ? length : 0) : "") {}
    // CString('-', 3) gives "---"; a repeat of zero or less gives an empty text.
    CString(char ch, int repeat = 1) : m_text(repeat > 0 ? repeat : 0, ch) {}
    CString(const std::string& text) : m_text(text) {}
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* text) { m_text = text ? text : ""; return *this; }
    CString& operator=(char ch) { m_text.assign(1, ch); return *this; }

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // at() throws std::out_of_range for an index outside the text. A negative index turns into a
    // huge unsigned one and throws too, and so does the position of the terminator.
    char GetAt(int index) const { return m_text.at(index); }
    void SetAt(int index, char ch) { m_text.at(index) = ch; }
    char operator[](int index) const { return m_text.at(index); }
    // The pointer belongs to this string and holds until the text is changed or destroyed.
    operator LPCTSTR() const { return m_text.c_str(); }
    LPCTSTR GetString() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    CString& operator+=(const CString& text) { m_text += text.m_text; return *this; }
    CString& operator+=(const char* text) { if (text) m_text += text; return *this; }
    CString& operator+=(char ch) { m_text += ch; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_text + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_text); }
    friend CString operator+(const CString& a, char b) { return CString(a.m_text + b); }
    friend CString operator+(char a, const CString& b) { return CString(a + b.m_text); }

    int Compare(LPCTSTR text) const;
    int CompareNoCase(LPCTSTR text) const;
    // The same byte order as Compare; no locale is consulted.
    int Collate(LPCTSTR text) const { return Compare(text); }
    // Compares all bytes, including those behind an embedded zero byte, where Compare stops.
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // The overloads for const char* are needed because the class converts both ways: without them
    // a comparison with a literal would be ambiguous between the operator above and a plain
    // pointer comparison.
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    // std::string orders bytes as unsigned values, so UTF-8 texts sort by code point.
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }
    friend bool operator>(const CString& a, const CString& b) { return a.m_text > b.m_text; }
    friend bool operator<=(const CString& a, const CString& b) { return a.m_text <= b.m_text; }
    friend bool operator>=(const CString& a, const CString& b) { return a.m_text >= b.m_text; }

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(LPCTSTR charSet) const;
    CString SpanExcluding(LPCTSTR charSet) const;
    CString Tokenize(LPCTSTR delimiters, int& start) const;

    int Find(char ch, int start = 0) const;
    int Find(LPCTSTR sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCTSTR charSet) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(char target);
    CString& Trim(LPCTSTR targets);
    CString& TrimLeft();
    CString& TrimLeft(char target);
    CString& TrimLeft(LPCTSTR targets);
    CString& TrimRight();
    CString& TrimRight(char target);
    CString& TrimRight(LPCTSTR targets);
    int Replace(char from, char to);
    int Replace(LPCTSTR from, LPCTSTR to);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, LPCTSTR text);
    int Delete(int index, int count = 1);

    // The hidden this counts as argument 1, so the format is argument 2 and the values start at 3.
    void Format(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
    // The string of that id from the resources (defined by the resource
    // library, platform_resource); FALSE, unchanged, when there is none.
    BOOL LoadString(UINT id);
    void FormatV(LPCTSTR format, va_list args);
    void Append(LPCTSTR text, int length) { if (text && length > 0) m_text.append(text, length); }

    // Direct access to the characters: GetBuffer grows the text to at least
    // minLength bytes (plus the terminator); ReleaseBuffer takes the length
    // given, or the length up to the first zero byte for -1.
    LPTSTR GetBuffer(int minLength = 0);
    // Sets the length exactly, cutting the text or padding it with zero bytes; a negative length
    // counts as 0.
    LPTSTR GetBufferSetLength(int length);
    // Needed after writing through GetBuffer, because the padding counts as text. After
    // GetBuffer(260) on an empty string and a write of "abc", GetLength gives 260 until this call
    // brings it down to 3.
    void ReleaseBuffer(int newLength = -1);
    void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }

private:
    // May hold zero bytes, which GetLength counts but readers of the plain pointer stop at.
    std::string m_text;
};

// printf-style formatting into a std::string.
std::string FormatText(const char* format, va_list args);
