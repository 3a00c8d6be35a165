/*
 * Implements comparing, cutting, searching, editing and formatting for CString on top of its
 * std::string. The cutting methods return new strings, while the trimming, case and replacing
 * methods change m_text in place. Left, Right, Mid and Insert clamp their positions to the text,
 * and the Find family reports a miss as -1. Formatting runs through FormatText, whose finished
 * string then replaces or extends m_text.
 */
#include "AfxString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

char FoldAscii(char c, bool upper)
{
    if (upper && c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return c;
}

} // namespace

std::string FormatText(const char* format, va_list args)
{
    if (!format)
        return {};
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it gets a copy and args stays fresh for
    // a second pass.
    va_copy(copy, args);
    char small[256];
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return {};
    // needed leaves out the terminator: 255 characters still fit in small, 256 take the second
    // pass.
    if (static_cast<size_t>(needed) < sizeof small)
        return std::string(small, needed);
    // The extra byte is room for the terminator vsnprintf writes; the resize below takes it off
    // again.
    std::string text(needed + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(needed);
    return text;
}

int CString::Compare(LPCTSTR text) const { return std::strcmp(m_text.c_str(), text ? text : ""); }

int CString::CompareNoCase(LPCTSTR text) const
{
    const char* a = m_text.c_str();
    const char* b = text ? text : "";
    for (;; ++a, ++b) {
        // Unsigned, so that bytes above 0x7F sort after ASCII, as they do in strcmp.
        unsigned char x = FoldAscii(*a, false), y = FoldAscii(*b, false);
        // Equal bytes end the loop only when both are the terminator, which gives 0.
        if (x != y || !x)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
}

CString CString::Left(int count) const
{
    return CString(m_text.substr(0, static_cast<size_t>(std::clamp(count, 0, GetLength()))));
}

CString CString::Right(int count) const
{
    int n = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(m_text.size() - n));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // Limited to what is left after first, so Mid(2, 100) of "abcde" gives "cde".
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.substr(first, count));
}

CString CString::SpanIncluding(LPCTSTR charSet) const
{
    // When all characters are in the set, n is npos and substr returns the whole text.
    size_t n = m_text.find_first_not_of(charSet ? charSet : "");
    return CString(m_text.substr(0, n));
}

CString CString::SpanExcluding(LPCTSTR charSet) const
{
    size_t n = m_text.find_first_of(charSet ? charSet : "");
    return CString(m_text.substr(0, n));
}

// start carries the position between calls and becomes -1 when no token is left. With "a,,b" and
// "," the calls give "a" (start 2), "b" (start 5), then empty text and -1. Runs of delimiters are
// skipped, so no empty token comes out in between.
CString CString::Tokenize(LPCTSTR delimiters, int& start) const
{
    std::string set = delimiters ? delimiters : "";
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    size_t from = m_text.find_first_not_of(set, start);
    if (from == std::string::npos) {
        start = -1;
        return CString();
    }
    size_t to = m_text.find_first_of(set, from);
    if (to == std::string::npos)
        to = m_text.size();
    start = static_cast<int>(to) + 1;
    return CString(m_text.substr(from, to - from));
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    size_t at = m_text.find(ch, start);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCTSTR sub, int start) const
{
    // Unlike the search for a character, start may equal the length here, where an empty sub is
    // still found.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t at = m_text.find(sub, start);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const
{
    size_t at = m_text.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(LPCTSTR charSet) const
{
    size_t at = m_text.find_first_of(charSet ? charSet : "");
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString& CString::MakeUpper()
{
    for (char& c : m_text)
        c = FoldAscii(c, true);
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_text)
        c = FoldAscii(c, false);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

static const char kWhiteSpace[] = " \t\r\n\v\f";

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(LPCTSTR targets) { return TrimRight(targets).TrimLeft(targets); }
CString& CString::TrimLeft() { return TrimLeft(kWhiteSpace); }
CString& CString::TrimLeft(char target) { const char set[2] = {target, 0}; return TrimLeft(set); }
CString& CString::TrimLeft(LPCTSTR targets)
{
    size_t n = m_text.find_first_not_of(targets ? targets : "");
    m_text.erase(0, n == std::string::npos ? m_text.size() : n);
    return *this;
}
CString& CString::TrimRight() { return TrimRight(kWhiteSpace); }
CString& CString::TrimRight(char target) { const char set[2] = {target, 0}; return TrimRight(set); }
CString& CString::TrimRight(LPCTSTR targets)
{
    size_t n = m_text.find_last_not_of(targets ? targets : "");
    // n is the last character to keep; npos means that all are to be trimmed, so the text is
    // emptied.
    m_text.erase(n == std::string::npos ? 0 : n + 1);
    return *this;
}

int CString::Replace(char from, char to)
{
    int count = 0;
    for (char& c : m_text) {
        if (c == from) {
            c = to;
            ++count;
        }
    }
    return count;
}

int CString::Replace(LPCTSTR from, LPCTSTR to)
{
    // An empty needle would match at the same position again and again, and the loop below would
    // not end.
    if (!from || !*from)
        return 0;
    std::string needle = from, replacement = to ? to : "";
    std::string out;
    int count = 0;
    size_t pos = 0;
    // The search goes on behind the match in the old text, so inserted text is not searched again:
    // replacing "a" by "aa" in "aba" gives "aabaa" and returns 2.
    for (size_t at; (at = m_text.find(needle, pos)) != std::string::npos; pos = at + needle.size()) {
        out.append(m_text, pos, at - pos);
        out += replacement;
        ++count;
    }
    if (count) {
        out.append(m_text, pos, std::string::npos);
        m_text.swap(out);
    }
    return count;
}

int CString::Remove(char ch)
{
    size_t before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, char ch)
{
    m_text.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), 1, ch);
    return GetLength();
}

int CString::Insert(int index, LPCTSTR text)
{
    if (text)
        m_text.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    // An index outside the text changes nothing; a count past the end is cut off by erase.
    if (index >= 0 && index < GetLength() && count > 0)
        m_text.erase(index, count);
    return GetLength();
}

void CString::Format(LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    m_text += FormatText(format, args);
    va_end(args);
}

// The result is complete before m_text is replaced, so an argument may point into this string's
// own characters.
void CString::FormatV(LPCTSTR format, va_list args) { m_text = FormatText(format, args); }

LPTSTR CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_text.resize(minLength, '\0');
    return m_text.data();
}

LPTSTR CString::GetBufferSetLength(int length)
{
    m_text.resize(length > 0 ? length : 0, '\0');
    return m_text.data();
}

// A newLength above the current size is ignored, so this can shorten the text but not grow it.
void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        m_text.resize(std::strlen(m_text.c_str()));
    else if (static_cast<size_t>(newLength) <= m_text.size())
        m_text.resize(newLength);
}
