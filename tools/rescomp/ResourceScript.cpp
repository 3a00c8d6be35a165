// Resource scripts. The language, in short:
//
//   #include "ids.h"              #define NAME value, #undef, #ifdef/#ifndef/
//                                 #if 0|1|defined(NAME)/#else/#endif, #pragma
//   LANGUAGE LANG_x, SUBLANG_y    language of the entries that follow
//   STRINGTABLE BEGIN id, "text" ... END
//   name DIALOGEX x, y, cx, cy    then STYLE, EXSTYLE, CAPTION, FONT, CLASS,
//   BEGIN controls END            MENU; controls: CONTROL, PUSHBUTTON,
//                                 DEFPUSHBUTTON, EDITTEXT, LTEXT, CTEXT, RTEXT,
//                                 GROUPBOX, CHECKBOX, AUTOCHECKBOX,
//                                 RADIOBUTTON, AUTORADIOBUTTON, AUTO3STATE,
//                                 STATE3, COMBOBOX, LISTBOX, SCROLLBAR, ICON
//   name MENU BEGIN POPUP "text" BEGIN MENUITEM "text", id, GRAYED ...
//        MENUITEM SEPARATOR END END
//   name BITMAP|ICON|CURSOR|RCDATA|<type name> "file"   (a BITMAP may be a PNG)
//   name TOOLBAR cx, cy BEGIN BUTTON id  SEPARATOR ... END
//
// Styles follow the platform's rules: each control kind has its default
// style, a written style adds to it and NOT removes bits. A name that is
// defined is its number; a name that is not is a text name.
#include "tools/rescomp/ResourceScript.h"

#include "tools/rescomp/PngBitmap.h"
#include "tools/rescomp/StyleNames.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace rescomp {

namespace fs = std::filesystem;
using res::Bytes;
using res::ResourceEntry;
using res::ResourceId;

namespace {

// The script itself has depth 0, and a file at depth 16 may not include another. This is what ends
// a file that includes itself without a guard.
constexpr int kMaxIncludeDepth = 16;
// Bounds how far one definition may lead to the next, so that two names defined as each other end
// in a message instead of endless recursion. Parentheses do not count towards it.
constexpr int kMaxDefineDepth = 32;

// Window and control style bits the defaults are built from.
constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                   WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000,
                   WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000, DS_SETFONT = 0x40;
constexpr uint32_t MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_CHECKED = 0x8, MF_POPUP = 0x10,
                   MF_MENUBARBREAK = 0x20, MF_MENUBREAK = 0x40, MF_SEPARATOR = 0x800, MF_HELP = 0x4000;

// A fault whose message already begins with file and line, so CompileScript passes it on as it is.
// Other exceptions get the script's path put in front there.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A default token is the end marker, which the lexer and the compiler both rely on. Each token
// carries its own file and line because the tokens of the script and its includes end up in one
// list, and messages must still point at the right place.
struct Token {
    enum Kind { Ident, Number, String, Punct, End } kind = End;
    std::string text; // identifier, string contents or punctuation
    uint32_t number = 0;
    std::string file;
    int line = 0;
};

// The cast matters: a char above 127 may be negative, and the character functions are undefined
// for negative values other than EOF.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Used to compare keywords, option words and class names without regard to case. Defined names are
// looked up as written, so ID_OK and id_ok are two names.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// What the resource file holds under a type it gives a structure.
const char* TypeWord(WORD type)
{
    // Every type but dialog and menu reads as a string block here, so a further type that gets its
    // contents checked needs its own word.
    return type == res::kTypeDialog ? "dialog" : type == res::kTypeMenu ? "menu" : "string block";
}

// Serves scripts and pictures alike, hence the binary mode: no byte may be translated. The lexer
// therefore sees the carriage returns of a script and deals with them itself.
bool ReadFile(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Splits text into tokens; directives are the caller's (lines beginning
// with '#'): each is handed over whole.
class Lexer {
public:
    Lexer(const std::string& text, std::string file, int firstLine = 1)
        : m_text(text), m_file(std::move(file)), m_line(firstLine)
    {
    }

    [[noreturn]] void Fail(const std::string& message) const
    {
        throw ScriptError(m_file + ":" + std::to_string(m_line) + ": " + message);
    }

    // The next token, or a directive line (kind Punct, text starting "#").
    Token Next()
    {
        // Space goes first so that the token records the line it begins on, not the line where the
        // one before it ended.
        SkipSpace();
        Token token;
        token.file = m_file;
        token.line = m_line;
        if (m_pos >= m_text.size())
            return token;
        char c = m_text[m_pos];
        // A '#' counts only as the first thing on its line; anywhere else it falls through to the
        // failure at the end. The position stays on the line break, so the next call counts that
        // line.
        if (c == '#' && m_lineStart) {
            size_t end = m_text.find('\n', m_pos);
            if (end == std::string::npos)
                end = m_text.size();
            token.kind = Token::Punct;
            token.text = m_text.substr(m_pos, end - m_pos);
            if (!token.text.empty() && token.text.back() == '\r')
                token.text.pop_back();
            m_pos = end;
            return token;
        }
        m_lineStart = false;
        // The L prefix is dropped: L"text" and "text" give the same token. Without this test,
        // which must come before the one for identifiers, the L would be read as a name.
        if (c == '"' || (c == 'L' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"')) {
            if (c == 'L')
                ++m_pos;
            token.kind = Token::String;
            token.text = ReadString();
            return token;
        }
        if (IsIdentStart(c)) {
            size_t start = m_pos;
            while (m_pos < m_text.size() && IsIdentChar(m_text[m_pos]))
                ++m_pos;
            token.kind = Token::Ident;
            token.text = m_text.substr(start, m_pos - start);
            return token;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            token.kind = Token::Number;
            token.number = ReadNumber();
            return token;
        }
        // The '#' is not among these characters, so a punctuation token that starts with one can
        // only be a directive. LoadFile tells them apart that way.
        if (std::string(",|()&+-~!{}").find(c) != std::string::npos) {
            ++m_pos;
            token.kind = Token::Punct;
            token.text = std::string(1, c);
            return token;
        }
        Fail(std::string("unexpected character '") + c + "'");
    }

    // Skips the lines of a branch not taken, up to the next directive line;
    // false at the end of the text.
    bool SkipToDirective()
    {
        // Goes line by line without splitting into tokens, so a stray character or an open quote
        // in a branch not taken does not stop the compile. On success the position is at the '#',
        // and the next call of Next returns that directive.
        for (;;) {
            size_t first = m_text.find_first_not_of(" \t\r", m_pos);
            if (first == std::string::npos)
                return false;
            if (m_lineStart && m_text[first] == '#') {
                m_pos = first;
                return true;
            }
            size_t end = m_text.find('\n', m_pos);
            if (end == std::string::npos)
                return false;
            m_pos = end + 1;
            ++m_line;
            m_lineStart = true;
        }
    }

private:
    // Comments count as space. They leave m_lineStart alone, so a directive may follow a block
    // comment on the same line. Line breaks inside a block comment are counted too, else later
    // messages would name the wrong line.
    void SkipSpace()
    {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
                m_lineStart = true;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_pos;
            } else if (m_text.compare(m_pos, 2, "//") == 0) {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else if (m_text.compare(m_pos, 2, "/*") == 0) {
                size_t end = m_text.find("*/", m_pos + 2);
                if (end == std::string::npos)
                    Fail("comment without end");
                for (size_t i = m_pos; i < end; ++i)
                    if (m_text[i] == '\n')
                        ++m_line;
                m_pos = end + 2;
            } else {
                return;
            }
        }
    }

    // Called with the position on the opening quote; returns the contents with escapes resolved
    // and leaves the position after the closing quote. A string must end on its line. For example
    // "say ""hi""" gives say "hi", as the doubled quote stands for one.
    std::string ReadString()
    {
        std::string text;
        ++m_pos; // opening quote
        for (;;) {
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
                Fail("string without closing quote");
            char c = m_text[m_pos++];
            if (c == '"') {
                if (m_pos < m_text.size() && m_text[m_pos] == '"') { // "" is a quote
                    text += '"';
                    ++m_pos;
                    continue;
                }
                return text;
            }
            if (c != '\\') {
                text += c;
                continue;
            }
            if (m_pos >= m_text.size())
                Fail("string without closing quote");
            char e = m_text[m_pos++];
            switch (e) {
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case 'r': text += '\r'; break;
            case 'a': text += '\a'; break;
            case '0': text += '\0'; break;
            case '\\': text += '\\'; break;
            case '"': text += '"'; break;
            case 'x': {
                // Takes two hex digits at most, so "\x41B" is the letter A followed by B, and
                // "\x9" followed by a space is one tab and the space.
                int value = 0, digits = 0;
                while (digits < 2 && m_pos < m_text.size() && std::isxdigit(static_cast<unsigned char>(m_text[m_pos]))) {
                    value = value * 16 + std::stoi(std::string(1, m_text[m_pos++]), nullptr, 16);
                    ++digits;
                }
                if (digits == 0)
                    Fail("\\x without hex digits");
                text += static_cast<char>(value);
                break;
            }
            default: Fail(std::string("unknown escape \\") + e);
            }
        }
    }

    // Reads decimal or 0x numbers and skips any L or U suffixes. A leading zero does not mean
    // octal: 010 is ten. A letter right after the number is a fault, so 12ab is refused instead of
    // being read as 12 and a name.
    uint32_t ReadNumber()
    {
        size_t start = m_pos;
        int base = 10;
        if (m_text.compare(m_pos, 2, "0x") == 0 || m_text.compare(m_pos, 2, "0X") == 0) {
            base = 16;
            m_pos += 2;
        }
        size_t digitsStart = m_pos;
        while (m_pos < m_text.size() && (base == 16 ? std::isxdigit(static_cast<unsigned char>(m_text[m_pos]))
                                                     : std::isdigit(static_cast<unsigned char>(m_text[m_pos]))))
            ++m_pos;
        std::string digits = m_text.substr(digitsStart, m_pos - digitsStart);
        while (m_pos < m_text.size() && std::string("lLuU").find(m_text[m_pos]) != std::string::npos)
            ++m_pos;
        if (digits.empty() || (m_pos < m_text.size() && IsIdentChar(m_text[m_pos])))
            Fail("bad number '" + m_text.substr(start, m_pos - start + 1) + "'");
        // Parsed in 64 bits so that a value just too large is seen: 0xFFFFFFFF passes, 0x100000000
        // fails. Digits beyond 64 bits make stoull throw, which CompileScript reports.
        unsigned long long value = std::stoull(digits, nullptr, base);
        if (value > 0xFFFFFFFFull)
            Fail("number " + digits + " does not fit in 32 bits");
        return static_cast<uint32_t>(value);
    }

    // Only a reference: the string given to the constructor must outlive the lexer.
    const std::string& m_text;
    std::string m_file;
    int m_line;
    size_t m_pos = 0;
    // True until a token other than a directive has been read on the current line.
    bool m_lineStart = true;
};

// Works in two passes. LoadFile runs the directives and gathers the tokens of the script and its
// includes in m_tokens; then Statement is called until the end marker, each call turning one
// statement into entries. NameValue also makes small instances of this class to work out the value
// of a definition.
class Compiler {
public:
    // All files are read before the first statement is parsed, so names in statements are looked
    // up among the definitions as they stand at the end of the script. A name may thus be used
    // above its #define, and one defined twice has its last value throughout.
    void Compile(const fs::path& script)
    {
        LoadFile(script, 0, nullptr);
        // The end marker must be in place before any parsing: Peek and Take rely on the list not
        // being empty and on its last token being this one.
        Token end;
        end.file = script.string();
        end.line = m_tokens.empty() ? 1 : m_tokens.back().line;
        m_tokens.push_back(end);
        while (Peek().kind != Token::End)
            Statement();
        // Strings are written last because several STRINGTABLE statements may add to the same
        // block. Each block of each language becomes one entry, in order of block and then
        // language. They do not pass through Add, so the language is set here.
        for (auto& [block, strings] : m_strings) {
            ResourceEntry entry;
            entry.type = ResourceId::Number(res::kTypeString);
            entry.name = ResourceId::Number(block.first);
            entry.language = block.second;
            entry.data = res::EncodeStringBlock(strings);
            m_file.entries.push_back(std::move(entry));
        }
    }

    // Moves the entries out, so it is to be called once, after Compile.
    res::ResourceFile Result() { return std::move(m_file); }

private:
    // ---------------------------------------------------------- preprocessing

    struct Branch {
        bool active;      // this branch is taken
        bool parentActive;
        bool taken;       // some branch was taken
    };

    // Looking at the innermost condition is enough, because a branch is made active only when the
    // one around it was.
    bool Active() const { return m_conditions.empty() || m_conditions.back().active; }

    // Reads one file into m_tokens and calls itself through Directive for includes, so included
    // tokens land where the #include stood. The token in from is the directive that asked for the
    // file and places the message; it is null for the script itself.
    void LoadFile(const fs::path& path, int depth, const Token* from)
    {
        std::string text;
        if (!ReadFile(path, text)) {
            if (from)
                FailAt(*from, "cannot read \"" + path.string() + "\"");
            throw ScriptError(path.string() + ": cannot read the file");
        }
        Lexer lexer(text, path.string());
        // A file must close as many conditions as it opens. The count at the start is kept because
        // an included file begins with the conditions of its includer still open.
        size_t conditionsAtStart = m_conditions.size();
        for (;;) {
            // In a branch not taken only directives are looked at, as #else and #endif may end it.
            // Reaching the end of the text here leaves a condition open, which the check after the
            // loop reports.
            if (!Active() && !lexer.SkipToDirective())
                break;
            Token token = lexer.Next();
            if (token.kind == Token::End)
                break;
            if (token.kind == Token::Punct && token.text[0] == '#') {
                Directive(token, path, depth);
                continue;
            }
            if (Active())
                m_tokens.push_back(std::move(token));
        }
        if (m_conditions.size() != conditionsAtStart)
            throw ScriptError(path.string() + ": #if without #endif");
    }

    // Splits the line into a name and a tail and acts on it. The name also ends at a bracket or
    // quote, so #include"ids.h" and #if(1) are understood. Conditions are handled before the test
    // for an inactive branch, since nested ones must be counted even where nothing else is.
    void Directive(const Token& line, const fs::path& path, int depth)
    {
        std::string body = line.text.substr(1);
        size_t nameStart = body.find_first_not_of(" \t");
        size_t nameEnd = nameStart == std::string::npos ? std::string::npos : body.find_first_of(" \t(<\"", nameStart);
        std::string name = nameStart == std::string::npos ? "" : body.substr(nameStart, nameEnd - nameStart);
        std::string tail = nameEnd == std::string::npos ? "" : body.substr(nameEnd);
        if (name == "pragma" || (name == "error" && !Active()))
            return;
        if (name == "error")
            FailAt(line, "#error" + tail);
        std::vector<Token> rest;
        // An include keeps its raw tail: the angle brackets are not characters the lexer knows,
        // and a backslash in the file name would be taken for an escape.
        if (name != "include" && Active()) {
            Lexer lexer(tail, line.file, line.line);
            for (Token t = lexer.Next(); t.kind != Token::End; t = lexer.Next())
                rest.push_back(t);
        }
        if (name == "ifdef" || name == "ifndef" || name == "if") {
            bool value = false;
            // The comparison serves both words: for a defined name it is true == true with ifdef
            // and true == false with ifndef. Only names from #define count, not the built-in style
            // names.
            if (Active())
                value = name == "if" ? IfCondition(line, rest) : ((rest.size() == 1 && m_defines.count(rest[0].text)) == (name == "ifdef"));
            // Taken before the push, while Active still speaks of the surrounding branch. Inside a
            // branch not taken both flags are false, and so a later #else cannot turn the inner
            // block on.
            bool parent = Active();
            m_conditions.push_back({parent && value, parent, value});
        } else if (name == "else") {
            if (m_conditions.empty())
                FailAt(line, "#else without #if");
            // Active only if no earlier branch was: after #if 1 taken is true and the #else is
            // skipped, after #if 0 it is read. Setting taken afterwards keeps a second #else
            // inactive.
            Branch& c = m_conditions.back();
            c.active = c.parentActive && !c.taken;
            c.taken = true;
        } else if (name == "endif") {
            if (m_conditions.empty())
                FailAt(line, "#endif without #if");
            m_conditions.pop_back();
        } else if (!Active()) {
            return;
        } else if (name == "include") {
            std::string file;
            size_t quote = tail.find('"'), endQuote = tail.rfind('"');
            if (quote != std::string::npos && endQuote > quote)
                file = tail.substr(quote + 1, endQuote - quote - 1);
            else {
                size_t open = tail.find('<'), close = tail.rfind('>');
                if (open == std::string::npos || close == std::string::npos || close < open)
                    FailAt(line, "#include needs a file name");
                file = tail.substr(open + 1, close - open - 1);
            }
            static const std::set<std::string> platformHeaders = {"WINDOWS.H", "WINRES.H", "AFXRES.H", "COMMCTRL.H",
                                                                  "WINUSER.H", "RICHEDIT.H"};
            // Relative to the file with the #include, not to the script or the working directory.
            // A platform header that does exist there is read like any other; only when it is
            // absent is the line passed over.
            fs::path target = path.parent_path() / file;
            if (!fs::exists(target) && platformHeaders.count(Upper(fs::path(file).filename().string())))
                return; // its names are built in
            if (depth >= kMaxIncludeDepth)
                FailAt(line, "#include nested too deep");
            LoadFile(target, depth + 1, &line);
        } else if (name == "define") {
            if (rest.empty() || rest[0].kind != Token::Ident)
                FailAt(line, "#define needs a name");
            // The bracket must touch the name, as in C: "#define SIZE(x) 4" is a macro with an
            // argument and is passed over, while "#define SIZE (4)" defines SIZE as the tokens ( 4
            // ).
            size_t macroEnd = tail.find(rest[0].text) + rest[0].text.size();
            if (macroEnd < tail.size() && tail[macroEnd] == '(')
                return; // macros with arguments are of no use to resources
            // The tokens are stored without being worked out, so a definition may use names that
            // are defined later. An empty list is allowed: such a name serves #ifdef but fails
            // when its value is asked for.
            m_defines[rest[0].text] = std::vector<Token>(rest.begin() + 1, rest.end());
            m_defineValues.clear();
        } else if (name == "undef") {
            if (!rest.empty())
                m_defines.erase(rest[0].text);
            m_defineValues.clear();
        } else {
            FailAt(line, "unknown directive #" + name);
        }
    }

    // #if 0, #if 1, #if defined(NAME), #if !defined NAME.
    bool IfCondition(const Token& line, const std::vector<Token>& tokens)
    {
        // Walks the tokens by index and insists that all are used up, so "#if defined(ID_A) && 1"
        // is a fault and not half understood. A leading "!" is applied at the end: "#if !0" gives
        // false != true, which is true.
        size_t i = 0;
        bool negate = false;
        if (i < tokens.size() && tokens[i].text == "!") {
            negate = true;
            ++i;
        }
        bool value = false;
        if (i < tokens.size() && tokens[i].kind == Token::Number && i + 1 == tokens.size()) {
            value = tokens[i].number != 0;
        } else if (i < tokens.size() && tokens[i].text == "defined") {
            ++i;
            bool paren = i < tokens.size() && tokens[i].text == "(";
            if (paren)
                ++i;
            if (i >= tokens.size() || tokens[i].kind != Token::Ident)
                FailAt(line, "#if defined needs a name");
            value = m_defines.count(tokens[i].text) > 0;
            ++i;
            if (paren && (i >= tokens.size() || tokens[i++].text != ")"))
                FailAt(line, "missing ')' in #if");
            if (i != tokens.size())
                FailAt(line, "#if supports only a number or defined(NAME)");
        } else {
            FailAt(line, "#if supports only a number or defined(NAME)");
        }
        return value != negate;
    }

    // ---------------------------------------------------------- tokens

    [[noreturn]] static void FailAt(const Token& at, const std::string& message)
    {
        throw ScriptError(at.file + ":" + std::to_string(at.line) + ": " + message);
    }

    // Looking past the end gives the end marker, so callers may look ahead without a range check.
    // The references stay valid while statements are parsed, as m_tokens no longer changes then.
    const Token& Peek(size_t ahead = 0) const { return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)]; }
    // Never moves past the end marker; a statement cut short therefore keeps meeting it and fails
    // with a message of its own.
    Token Take()
    {
        Token token = Peek();
        if (m_pos < m_tokens.size() - 1)
            ++m_pos;
        return token;
    }
    // Takes the word in capitals, since only the token's text is converted before comparing.
    bool IsWord(const char* word, size_t ahead = 0) const
    {
        return Peek(ahead).kind == Token::Ident && Upper(Peek(ahead).text) == word;
    }
    bool IsPunct(const char* p) const { return Peek().kind == Token::Punct && Peek().text == p; }
    bool Accept(const char* p)
    {
        if (!IsPunct(p))
            return false;
        Take();
        return true;
    }
    void Expect(const char* p, const char* what)
    {
        if (!Accept(p))
            FailAt(Peek(), std::string("expected '") + p + "' " + what);
    }
    bool AcceptBegin()
    {
        if (IsWord("BEGIN") || IsPunct("{")) {
            Take();
            return true;
        }
        return false;
    }
    void ExpectBegin(const char* what)
    {
        if (!AcceptBegin())
            FailAt(Peek(), std::string("expected BEGIN ") + what);
    }
    // Also the guard of every "while (!AcceptEnd())" loop: at the end of the script it throws, so
    // a block that is never closed cannot loop for ever.
    bool AcceptEnd()
    {
        if (IsWord("END") || IsPunct("}")) {
            Take();
            return true;
        }
        if (Peek().kind == Token::End)
            FailAt(Peek(), "missing END");
        return false;
    }
    std::string ExpectString(const char* what)
    {
        if (Peek().kind != Token::String)
            FailAt(Peek(), std::string("expected a quoted text ") + what);
        return Take().text;
    }

    // ---------------------------------------------------------- expressions

    uint32_t NameValue(const Token& token, int depth)
    {
        // The script's own definitions come first, so a #define of a built-in style name replaces
        // the built-in value. Values once worked out are kept in m_defineValues, which saves
        // setting up a new compiler for each use.
        auto define = m_defines.find(token.text);
        if (define != m_defines.end()) {
            auto cached = m_defineValues.find(token.text);
            if (cached != m_defineValues.end())
                return cached->second;
            if (depth > kMaxDefineDepth)
                FailAt(token, "definition of " + token.text + " refers to itself");
            if (define->second.empty())
                FailAt(token, token.text + " is defined without a value");
            // The definition is parsed by a compiler of its own, with these tokens and a copy of
            // the definitions. With ID_BASE as 100 and ID_NEXT as (ID_BASE + 1), asking for
            // ID_NEXT parses the brackets, asks for ID_BASE one level deeper and returns 101.
            Compiler inner;
            inner.m_defines = m_defines;
            inner.m_tokens = define->second;
            Token end; // faults inside the definition point at its line
            end.file = define->second.back().file;
            end.line = define->second.back().line;
            inner.m_tokens.push_back(end);
            uint32_t value = inner.Expression(depth + 1);
            // All tokens must be used, so a definition such as "5 6" is refused. The result goes
            // in as one value, not as text: with ID_NEXT defined as 100 + 1, ~ID_NEXT complements
            // 101.
            if (inner.Peek().kind != Token::End)
                FailAt(token, "definition of " + token.text + " is not a number");
            m_defineValues[token.text] = value;
            return value;
        }
        if (auto value = StyleNameValue(token.text))
            return *value;
        FailAt(token, "unknown name " + token.text);
    }

    // Decides between number and text for names and types. It does not work out the value, so a
    // name defined as nothing also counts as defined and fails later in NameValue.
    bool IsDefinedName(const Token& token) const
    {
        return token.kind == Token::Ident && (m_defines.count(token.text) || StyleNameValue(token.text));
    }

    // Passes the depth on unchanged for brackets, as it counts nested definitions only. The token
    // is taken before it is judged, so the message points at the token that is not a number.
    uint32_t Primary(int depth)
    {
        Token token = Take();
        if (token.kind == Token::Number)
            return token.number;
        if (token.kind == Token::Ident)
            return NameValue(token, depth);
        if (token.kind == Token::Punct && token.text == "(") {
            uint32_t value = Expression(depth);
            Expect(")", "to close the expression");
            return value;
        }
        FailAt(token, "expected a number");
    }
    // Recursion lets signs pile up. Values are unsigned 32-bit throughout: -1 is 0xFFFFFFFF, and
    // Coordinate turns it back into a signed number.
    uint32_t Unary(int depth)
    {
        if (Accept("-"))
            return 0u - Unary(depth);
        if (Accept("~") || Accept("!"))
            return ~Unary(depth);
        return Primary(depth);
    }
    // Works from left to right, so 10 - 3 - 2 is 5. Sums wrap at 32 bits without a fault.
    uint32_t Additive(int depth)
    {
        uint32_t value = Unary(depth);
        for (;;) {
            if (Accept("+"))
                value += Unary(depth);
            else if (Accept("-"))
                value -= Unary(depth);
            else
                return value;
        }
    }
    uint32_t Conjunction(int depth)
    {
        uint32_t value = Additive(depth);
        while (Accept("&"))
            value &= Additive(depth);
        return value;
    }
    // The lowest level: "|" binds weaker than "&", and that weaker than "+" and "-". So 1 | 2 + 4
    // & 6 is 1 | ((2 + 4) & 6), which is 7.
    uint32_t Expression(int depth = 0)
    {
        uint32_t value = Conjunction(depth);
        while (Accept("|"))
            value |= Conjunction(depth);
        return value;
    }
    // A style added to a default; "NOT x" takes x's bits away.
    uint32_t Style(uint32_t base)
    {
        // Splits at "|" itself and reads each part with Conjunction, because NOT applies to one
        // part only. Parts act from left to right: from the base 0x50000000, "NOT WS_VISIBLE |
        // WS_TABSTOP" gives 0x40000000 and then 0x40010000.
        uint32_t value = base;
        do {
            if (IsWord("NOT")) {
                Take();
                value &= ~Conjunction(0);
            } else {
                value |= Conjunction(0);
            }
        } while (Accept("|"));
        return value;
    }
    // The value is made signed before the check, so -5 is accepted as -5, while 40000 is refused
    // as it does not fit 16 bits.
    short Coordinate(const char* what)
    {
        const Token& at = Peek();
        auto value = static_cast<int32_t>(Expression());
        if (value < -32768 || value > 32767)
            FailAt(at, std::string(what) + " " + std::to_string(value) + " out of range");
        return static_cast<short>(value);
    }
    // Negative ids are welcome: -1, the usual id of a label, becomes 0xFFFF.
    WORD Word(const char* what)
    {
        const Token& at = Peek();
        uint32_t value = Expression();
        if (value > 0xFFFF && static_cast<int32_t>(value) < -32768)
            FailAt(at, std::string(what) + " out of range");
        return static_cast<WORD>(value);
    }

    // A resource name: a defined name or number is a number, anything else
    // a text name.
    ResourceId Name()
    {
        // No fault is raised for an unknown name here, so a misspelt id makes a resource with a
        // text name. Keywords get no special treatment either; callers test for them first.
        const Token& token = Peek();
        if (token.kind == Token::String)
            return ResourceId::Text(Take().text);
        if (token.kind == Token::Ident && !IsDefinedName(token))
            return ResourceId::Text(Take().text);
        return ResourceId::Number(Word("resource id"));
    }

    // ---------------------------------------------------------- statements

    void SkipMemoryOptions()
    {
        // Words of old scripts that may stand before a block or a file name. They are read past
        // and have no effect on the entry.
        static const std::set<std::string> options = {"DISCARDABLE", "MOVEABLE", "PURE",  "IMPURE", "PRELOAD",
                                                      "LOADONCALL",  "FIXED",    "SHARED", "NONSHARED"};
        while (Peek().kind == Token::Ident && options.count(Upper(Peek().text)))
            Take();
    }

    // The way into the result for all entries but the string blocks. It sets the language, so
    // callers leave that field alone, and checks for duplicates and contents before the entry is
    // stored.
    void Add(const Token& at, ResourceEntry entry)
    {
        entry.language = m_language;
        // The same type and name may appear again under another language; only all three together
        // must be unique.
        for (const ResourceEntry& existing : m_file.entries)
            if (existing.type == entry.type && existing.name == entry.name && existing.language == entry.language)
                FailAt(at, "duplicate resource " + entry.name.Key() + " of type " + entry.type.Key());
        // Types 4 to 6 are the resource file's menus, dialogs and string
        // blocks: what it holds under them must read as one.
        std::string problem;
        if (!res::CheckEntryData(entry, problem))
            FailAt(at, "resource " + entry.name.Key() + " of type " + entry.type.Key() + " is no " +
                           TypeWord(entry.type.number) + " (" + problem + ")");
        m_file.entries.push_back(std::move(entry));
    }

    void Statement()
    {
        if (IsWord("LANGUAGE")) {
            Take();
            uint32_t primary = Expression();
            Expect(",", "between language and sublanguage");
            uint32_t sub = Expression();
            // The sublanguage sits above the lower 10 bits: primary 9 with sublanguage 1 gives
            // 0x0409. It holds for the statements that follow, until the next LANGUAGE; before the
            // first one it is 0.
            m_language = static_cast<WORD>((sub << 10) | primary);
            return;
        }
        if (IsWord("STRINGTABLE")) {
            StringTable();
            return;
        }
        // Apart from the two statements above, the name comes before the type, so it has to be
        // read before the kind of statement is known. The first token is copied for messages about
        // the whole resource.
        Token at = Peek();
        ResourceId name = Name();
        Token type = Take();
        std::string kind = type.kind == Token::Ident ? Upper(type.text) : "";
        if (kind == "DIALOG" || kind == "DIALOGEX")
            Dialog(at, name);
        else if (kind == "MENU")
            Menu(at, name);
        else if (kind == "TOOLBAR")
            ToolBar(at, name);
        else if (kind == "MENUEX" || kind == "ACCELERATORS" || kind == "VERSIONINFO" ||
                 kind == "DLGINIT" || kind == "TEXTINCLUDE")
            FailAt(type, kind + " is not supported");
        else if (kind == "BITMAP")
            Bitmap(at, name);
        else if (kind == "ICON" || kind == "CURSOR")
            IconGroup(at, name, kind == "CURSOR");
        else if (type.kind == Token::Ident || type.kind == Token::Number || type.kind == Token::String)
            FileResource(at, name, type, kind);
        else
            FailAt(type, "expected a resource type after " + name.Key());
    }

    // Only collects the texts; Compile writes them once all statements are read. An id belongs to
    // a block and a slot in it, and LANGUAGE is part of the key, so the same id may have a text in
    // each language.
    void StringTable()
    {
        Take();
        SkipMemoryOptions();
        ExpectBegin("after STRINGTABLE");
        while (!AcceptEnd()) {
            const Token& at = Peek();
            uint32_t id = Expression();
            if (id > 0xFFFF)
                FailAt(at, "string id " + std::to_string(id) + " out of range");
            Accept(",");
            std::string text = ExpectString("for the string");
            auto& block = m_strings[{res::StringBlockOf(id), m_language}];
            // Gives a new block its full number of slots, with unused ones left empty. For a block
            // already begun this changes nothing.
            block.resize(res::kStringsPerBlock);
            std::string& slot = block[id % res::kStringsPerBlock];
            if (!slot.empty() || !m_stringIds.insert({id, m_language}).second)
                FailAt(at, "duplicate string id " + std::to_string(id));
            // An empty slot stands for an id without a string, so an empty text could not be told
            // from a missing one.
            if (text.empty())
                FailAt(at, "empty string for id " + std::to_string(id));
            slot = text;
        }
    }

    // Reads position and size, then the optional statements in any order until one is not known,
    // then the controls. The template is encoded only when complete, and Add checks the bytes.
    void Dialog(const Token& at, const ResourceId& name)
    {
        SkipMemoryOptions();
        DialogTemplate dialog;
        dialog.id = name.numeric ? name.number : 0;
        dialog.x = Coordinate("x");
        Expect(",", "after x");
        dialog.y = Coordinate("y");
        Expect(",", "after y");
        dialog.cx = Coordinate("width");
        Expect(",", "after width");
        dialog.cy = Coordinate("height");
        if (Accept(","))
            Expression(); // help id
        bool styled = false;
        // Style bits that follow from other statements are gathered apart, because CAPTION or FONT
        // may stand before STYLE, which assigns the style afresh.
        uint32_t extra = 0;
        for (;;) {
            if (IsWord("STYLE")) {
                Take();
                dialog.style = Style(0);
                styled = true;
            } else if (IsWord("EXSTYLE")) {
                Take();
                dialog.exStyle = Style(0);
            } else if (IsWord("CAPTION")) {
                Take();
                dialog.caption = ExpectString("after CAPTION");
                extra |= WS_CAPTION;
            } else if (IsWord("FONT")) {
                Take();
                dialog.fontPointSize = Word("font size");
                Expect(",", "after the font size");
                dialog.fontFace = ExpectString("for the font face");
                while (Accept(","))
                    Expression(); // weight, italic, character set
                extra |= DS_SETFONT;
            } else if (IsWord("CLASS")) {
                Take();
                // A numeric class is kept as its decimal digits, since the field holds text.
                dialog.className = Peek().kind == Token::String ? Take().text : std::to_string(Word("class"));
            } else if (IsWord("MENU")) {
                Take();
                Name();
            } else if (IsWord("LANGUAGE")) {
                Take();
                Expression();
                Expect(",", "in LANGUAGE");
                Expression();
            } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
                Take();
                Expression();
            } else {
                break;
            }
        }
        // The default applies only when no STYLE was written, even if that STYLE was 0. The
        // gathered bits come last, so a dialog with a CAPTION has WS_CAPTION whatever its STYLE
        // says.
        dialog.style = (styled ? dialog.style : WS_POPUP | WS_BORDER | WS_SYSMENU) | extra;
        ExpectBegin("for the dialog's controls");
        while (!AcceptEnd())
            dialog.items.push_back(Control());
        ResourceEntry entry;
        entry.type = ResourceId::Number(res::kTypeDialog);
        entry.name = name;
        entry.data = res::EncodeDialog(dialog);
        Add(at, std::move(entry));
    }

    // The caption of a control: a quoted text, or an image resource named by
    // id ("#<id>") or by a name.
    std::string ControlText()
    {
        if (Peek().kind == Token::String)
            return Take().text;
        ResourceId id = Name();
        // An image with the id 120 becomes the text "#120", while an undefined name is kept as it
        // stands.
        return id.numeric ? "#" + std::to_string(id.number) : id.text;
    }

    // Reads one control in one of three forms: CONTROL, where class and style come before the
    // position; ICON, whose size may be left out; and the short keywords of the table, which
    // supply class and default style.
    DialogItemTemplate Control()
    {
        struct Kind {
            const char* className;
            uint32_t style;
            bool hasText;
        };
        // The last field tells whether the statement begins with a text. LTEXT does, but EDITTEXT
        // starts with the id, so a wrong value here would shift all the fields after it.
        static const std::map<std::string, Kind> kinds = {
            {"PUSHBUTTON", {"Button", 0x0 | WS_TABSTOP, true}},
            {"DEFPUSHBUTTON", {"Button", 0x1 | WS_TABSTOP, true}},
            {"CHECKBOX", {"Button", 0x2 | WS_TABSTOP, true}},
            {"AUTOCHECKBOX", {"Button", 0x3 | WS_TABSTOP, true}},
            {"RADIOBUTTON", {"Button", 0x4, true}},
            {"STATE3", {"Button", 0x5 | WS_TABSTOP, true}},
            {"AUTO3STATE", {"Button", 0x6 | WS_TABSTOP, true}},
            {"GROUPBOX", {"Button", 0x7, true}},
            {"AUTORADIOBUTTON", {"Button", 0x9, true}},
            {"PUSHBOX", {"Button", 0xA | WS_TABSTOP, true}},
            {"LTEXT", {"Static", 0x0 | WS_GROUP, true}},
            {"CTEXT", {"Static", 0x1 | WS_GROUP, true}},
            {"RTEXT", {"Static", 0x2 | WS_GROUP, true}},
            {"EDITTEXT", {"Edit", WS_BORDER | WS_TABSTOP, false}},
            {"COMBOBOX", {"ComboBox", 0x1 | WS_TABSTOP, false}},
            {"LISTBOX", {"ListBox", 0x1 | WS_BORDER, false}},
            {"SCROLLBAR", {"ScrollBar", 0x0, false}},
        };
        Token keyword = Take();
        std::string word = keyword.kind == Token::Ident ? Upper(keyword.text) : "";
        DialogItemTemplate item;
        if (word == "CONTROL") {
            item.text = ControlText();
            Expect(",", "after the control text");
            item.id = Word("control id");
            Expect(",", "after the control id");
            item.className = ClassName();
            Expect(",", "after the control class");
            // The written style is added to a visible child window, so a control that starts
            // hidden must say NOT WS_VISIBLE.
            item.style = Style(WS_CHILD | WS_VISIBLE);
            Expect(",", "after the control style");
            Place(item);
            if (Accept(","))
                item.exStyle = Style(0);
            return item;
        }
        if (word == "ICON") {
            item.className = "Static";
            item.text = ControlText();
            Expect(",", "after the icon name");
            item.id = Word("control id");
            Expect(",", "after the control id");
            item.x = Coordinate("x");
            Expect(",", "after x");
            item.y = Coordinate("y");
            item.style = WS_CHILD | WS_VISIBLE | 0x3; // SS_ICON
            if (Accept(",")) {
                item.cx = Coordinate("width");
                Expect(",", "after width");
                item.cy = Coordinate("height");
                if (Accept(","))
                    item.style = Style(item.style);
                if (Accept(","))
                    item.exStyle = Style(0);
            }
            return item;
        }
        auto kind = kinds.find(word);
        if (kind == kinds.end())
            FailAt(keyword, "unknown control " + keyword.text);
        item.className = kind->second.className;
        if (kind->second.hasText) {
            item.text = ControlText();
            Expect(",", "after the control text");
        }
        item.id = Word("control id");
        Expect(",", "after the control id");
        Place(item);
        // Set before the optional style is read, as Style works from it. An EDITTEXT starts as
        // 0x50810000: child, visible, border and tab stop. The extended style is recognised by its
        // place, so it can only follow a written style.
        item.style = WS_CHILD | WS_VISIBLE | kind->second.style;
        if (Accept(","))
            item.style = Style(item.style);
        if (Accept(","))
            item.exStyle = Style(0);
        return item;
    }

    // Position and size are the same four values in each form that uses this; ICON reads its own
    // because its size is optional.
    void Place(DialogItemTemplate& item)
    {
        item.x = Coordinate("x");
        Expect(",", "after x");
        item.y = Coordinate("y");
        Expect(",", "after y");
        item.cx = Coordinate("width");
        Expect(",", "after width");
        item.cy = Coordinate("height");
    }

    // Standard classes get one spelling whatever the case in the script, so "BUTTON" and Button
    // are both stored as Button. Other class names are kept as written.
    std::string ClassName()
    {
        static const std::map<std::string, std::string> known = {
            {"BUTTON", "Button"},   {"EDIT", "Edit"},         {"STATIC", "Static"},
            {"LISTBOX", "ListBox"}, {"COMBOBOX", "ComboBox"}, {"SCROLLBAR", "ScrollBar"},
        };
        Token token = Take();
        if (token.kind != Token::String && token.kind != Token::Ident)
            FailAt(token, "expected a control class");
        auto found = known.find(Upper(token.text));
        return found != known.end() ? found->second : token.text;
    }

    // The entry is built after the whole tree of items is read; BEGIN is taken here, and MenuItems
    // takes the END that matches it.
    void Menu(const Token& at, const ResourceId& name)
    {
        SkipMemoryOptions();
        MenuTemplate menu;
        menu.id = name.numeric ? name.number : 0;
        ExpectBegin("for the menu");
        MenuItems(menu.items, 0);
        ResourceEntry entry;
        entry.type = ResourceId::Number(res::kTypeMenu);
        entry.name = name;
        entry.data = res::EncodeMenu(menu);
        Add(at, std::move(entry));
    }

    // Reads items up to and including the END of this level and calls itself for the contents of a
    // popup. The depth limit keeps a badly nested script from using up the stack.
    void MenuItems(std::vector<MenuItemTemplate>& items, int depth)
    {
        if (depth > 16)
            FailAt(Peek(), "menu nested too deep");
        while (!AcceptEnd()) {
            Token keyword = Take();
            std::string word = keyword.kind == Token::Ident ? Upper(keyword.text) : "";
            MenuItemTemplate item;
            if (word == "POPUP") {
                item.text = ExpectString("for the popup");
                item.flags = MF_POPUP | MenuOptions();
                ExpectBegin("for the popup's items");
                MenuItems(item.items, depth + 1);
            } else if (word == "MENUITEM") {
                if (IsWord("SEPARATOR")) {
                    Take();
                    item.flags = MF_SEPARATOR;
                } else {
                    item.text = ExpectString("for the menu item");
                    Expect(",", "after the menu item text");
                    item.id = Expression();
                    item.flags = MenuOptions();
                }
            } else {
                FailAt(keyword, "expected POPUP, MENUITEM or END in the menu");
            }
            items.push_back(std::move(item));
        }
    }

    // Options may be separated by commas or just by spaces. A comma is taken only if an option
    // follows it; otherwise it is left and the caller reports it. With "GRAYED, CHECKED" the
    // result is 0x1 | 0x8, which is 0x9.
    uint32_t MenuOptions()
    {
        static const std::map<std::string, uint32_t> options = {
            {"GRAYED", MF_GRAYED},           {"INACTIVE", MF_DISABLED}, {"CHECKED", MF_CHECKED},
            {"MENUBARBREAK", MF_MENUBARBREAK}, {"MENUBREAK", MF_MENUBREAK}, {"HELP", MF_HELP},
        };
        uint32_t flags = 0;
        for (;;) {
            size_t ahead = IsPunct(",") ? 1 : 0;
            if (Peek(ahead).kind != Token::Ident || !options.count(Upper(Peek(ahead).text)))
                return flags;
            if (ahead)
                Take();
            flags |= options.at(Upper(Take().text));
        }
    }

    // A toolbar: its image size, then its buttons in order, a separator as
    // id 0. Stored as version 1, width, height, count and the ids, 16 bits each.
    void ToolBar(const Token& at, const ResourceId& name)
    {
        SkipMemoryOptions();
        const WORD width = Word("button image width");
        Expect(",", "after the button image width");
        const WORD height = Word("button image height");
        std::vector<WORD> ids;
        ExpectBegin("for the toolbar's buttons");
        while (!AcceptEnd()) {
            Token keyword = Take();
            if (IsWordToken(keyword, "SEPARATOR"))
                ids.push_back(0);
            else if (IsWordToken(keyword, "BUTTON"))
                ids.push_back(Word("button id"));
            else
                FailAt(keyword, "expected BUTTON, SEPARATOR or END in the toolbar");
        }
        // The count is stored in 16 bits, so a larger one would be cut off and no longer match the
        // ids that follow.
        if (ids.size() > 0xFFFF)
            FailAt(at, "too many toolbar buttons");
        ResourceEntry entry;
        entry.type = ResourceId::Number(res::kTypeToolBar);
        entry.name = name;
        for (WORD value : {WORD(1), width, height, static_cast<WORD>(ids.size())})
            AppendWord(entry.data, value);
        for (WORD id : ids)
            AppendWord(entry.data, id);
        Add(at, std::move(entry));
    }

    // For a token already taken, where IsWord would look at the one after it.
    static bool IsWordToken(const Token& token, const char* word)
    {
        return token.kind == Token::Ident && Upper(token.text) == word;
    }

    // Low byte first whatever the machine: 0x0102 is stored as 02 01.
    static void AppendWord(Bytes& bytes, WORD value)
    {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }

    // Reads the file a statement names, memory options before it included. Escapes are resolved by
    // now, so a folder is written "res\\a.bmp" in the script, arrives as res\a.bmp and is opened
    // as res/a.bmp.
    Bytes FileBytes(const Token& at)
    {
        SkipMemoryOptions();
        Token name = Peek();
        std::string file = ExpectString("naming the file");
        std::replace(file.begin(), file.end(), '\\', '/'); // scripts name subfolders with backslashes
        // The token knows which file it came from, so the path is relative to the included script
        // that names it, not to the main one.
        fs::path path = fs::path(name.file).parent_path() / file;
        std::string text;
        if (!ReadFile(path, text))
            FailAt(name, "cannot read \"" + path.string() + "\"");
        return Bytes(text.begin(), text.end());
    }

    void Bitmap(const Token& at, const ResourceId& name)
    {
        Token fileToken = Peek();
        Bytes file = FileBytes(at);
        ResourceEntry entry;
        entry.type = ResourceId::Number(res::kTypeBitmap);
        entry.name = name;
        // The contents decide, not the file's extension.
        if (IsPng(file)) {
            std::string error;
            if (!PngToBitmapResource(file, entry.data, error))
                FailAt(fileToken, "\"" + fileToken.text + "\": " + error);
        } else {
            // A bitmap resource is the .bmp file without its 14-byte file header.
            if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M')
                FailAt(fileToken, "\"" + fileToken.text + "\" is neither a .bmp nor a PNG file");
            entry.data.assign(file.begin() + 14, file.end());
        }
        Add(at, std::move(entry));
    }

    // An icon or cursor file becomes one entry per image and a group entry:
    // the file's 6-byte header, then per image its 16-byte directory entry
    // with the image's resource id (16 bits) in place of the 14th to 16th
    // bytes (the file offset). A cursor image starts with its hotspot.
    void IconGroup(const Token& at, const ResourceId& name, bool cursor)
    {
        Token fileToken = Peek();
        Bytes file = FileBytes(at);
        // Both read low byte first and do not check the range; the size checks below must come
        // before any use beyond the 6-byte header.
        auto u16 = [&](size_t at) { return static_cast<uint32_t>(file[at] | (file[at + 1] << 8)); };
        auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
        std::string what = "\"" + fileToken.text + "\"";
        if (file.size() < 6 || u16(0) != 0 || u16(2) != (cursor ? 2u : 1u))
            FailAt(fileToken, what + " is not " + (cursor ? "a cursor" : "an icon") + " file");
        uint32_t count = u16(4);
        if (count == 0 || file.size() < 6 + 16 * static_cast<size_t>(count))
            FailAt(fileToken, what + " has a damaged directory");
        Bytes group(file.begin(), file.begin() + 6);
        for (uint32_t i = 0; i < count; ++i) {
            size_t dir = 6 + 16 * i;
            uint32_t size = u32(dir + 8), offset = u32(dir + 12);
            // The offset is checked first, so the subtraction cannot wrap. Adding offset and size
            // in 32 bits instead could overflow and let a bad entry through.
            if (offset > file.size() || size > file.size() - offset || size == 0)
                FailAt(fileToken, what + ": image " + std::to_string(i) + " lies outside the file");
            // Icons and cursors are numbered apart, from 1 and across the whole script, so the
            // images of two files never share an id. The group built here is what refers to them.
            WORD id = ++m_nextImageId[cursor];
            ResourceEntry image;
            image.type = ResourceId::Number(cursor ? res::kTypeCursor : res::kTypeIcon);
            image.name = ResourceId::Number(id);
            if (cursor) { // hotspot first
                // For a cursor these four directory bytes are the hotspot, two for x and two for
                // y, and they are copied in the byte order of the file.
                image.data = {file[dir + 4], file[dir + 5], file[dir + 6], file[dir + 7]};
            }
            image.data.insert(image.data.end(), file.begin() + offset, file.begin() + offset + size);
            // The first 12 of the 16 directory bytes are kept, then come the id in two bytes and
            // two zeros. Each record stays 16 bytes long: an image with id 3 ends in 03 00 00 00.
            group.insert(group.end(), file.begin() + static_cast<std::ptrdiff_t>(dir),
                         file.begin() + static_cast<std::ptrdiff_t>(dir + 12));
            group.push_back(static_cast<uint8_t>(id));
            group.push_back(static_cast<uint8_t>(id >> 8));
            group.push_back(0);
            group.push_back(0);
            Add(at, std::move(image));
        }
        ResourceEntry entry;
        entry.type = ResourceId::Number(cursor ? res::kTypeGroupCursor : res::kTypeGroupIcon);
        entry.name = name;
        entry.data = std::move(group);
        Add(at, std::move(entry));
    }

    // Takes any type without a statement of its own: RCDATA, a number, a defined name or a text.
    // The test for a defined name comes before the text, so a #define can give a type its number.
    void FileResource(const Token& at, const ResourceId& name, const Token& type, const std::string& kind)
    {
        ResourceEntry entry;
        if (kind == "RCDATA")
            entry.type = ResourceId::Number(res::kTypeRawData);
        else if (type.kind == Token::Number)
            entry.type = ResourceId::Number(static_cast<WORD>(type.number));
        else if (type.kind == Token::Ident && IsDefinedName(type))
            entry.type = ResourceId::Number(static_cast<WORD>(NameValue(type, 0)));
        else
            entry.type = ResourceId::Text(type.text);
        // Without this, a misspelt keyword such as DIALGEX would count as a type name, and the
        // message would complain of a missing file name instead of the word itself.
        if (Peek().kind != Token::String && !IsWord("DISCARDABLE") && !IsWord("MOVEABLE") && !IsWord("PURE") &&
            !IsWord("PRELOAD") && !IsWord("LOADONCALL"))
            FailAt(type, "unknown resource type " + type.text + " (expected a file name after it)");
        entry.name = name;
        entry.data = FileBytes(at);
        Add(at, std::move(entry));
    }

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    std::map<std::string, std::vector<Token>> m_defines;
    std::map<std::string, uint32_t> m_defineValues; // cleared by each #define and #undef
    // One for each #if still open, the innermost last; shared by nested LoadFile calls.
    std::vector<Branch> m_conditions;
    res::ResourceFile m_file;
    // The language given to new entries; 0 is the neutral one.
    WORD m_language = 0;
    std::map<std::pair<WORD, WORD>, std::vector<std::string>> m_strings; // (block, language)
    std::set<std::pair<uint32_t, WORD>> m_stringIds;
    // The last id given out, index 0 for icons and 1 for cursors.
    WORD m_nextImageId[2] = {0, 0};
};

} // namespace

// Makes a new compiler for each script, so nothing carries over between calls. The result is
// assigned only after a complete run, and out is unchanged on a fault.
bool CompileScript(const fs::path& script, res::ResourceFile& out, std::string& error)
{
    try {
        Compiler compiler;
        compiler.Compile(script);
        out = compiler.Result();
        return true;
    } catch (const ScriptError& e) {
        // Caught before the general case because ScriptError is itself a std::exception; in the
        // other order its message would get the path twice.
        error = e.what();
    } catch (const std::exception& e) {
        error = script.string() + ": " + e.what();
    }
    return false;
}

// Writes source text that holds the bytes as an array and registers them. The registering call
// initialises a constant, so it runs during start-up and the program need not call it; the array
// is constant data and is ready by then.
std::string EmbeddingSource(const Bytes& bytes, const std::string& scriptName)
{
    std::ostringstream out;
    out << "// The program's built-in resources, compiled from " << scriptName << " by rescomp.\n"
        << "#include \"Platform/Resource/WinResource.h\"\n\nnamespace {\n\nconst unsigned char kResources[] = {";
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Begins a new line before every 16th byte. Each byte is written as two digits, the high
        // half first: 79 is 4 * 16 + 15 and comes out as 0x4f.
        out << (i % 16 == 0 ? "\n    " : " ") << "0x" << digits[bytes[i] >> 4] << digits[bytes[i] & 15] << ",";
    }
    out << "\n};\n\n[[maybe_unused]] const bool kRegistered = RegisterBuiltInResources(kResources, sizeof kResources);\n\n"
        << "} // namespace\n";
    return out.str();
}

} // namespace rescomp
