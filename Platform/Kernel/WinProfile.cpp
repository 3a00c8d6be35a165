/*
 * Reads and edits INI-style text files behind the private-profile calls. Read calls load the whole
 * file afresh, walk its lines as views into that text and copy the result into the caller's
 * buffer. Write calls check their arguments first, then hand an edit to EditProfile, which reads
 * and parses the file, lets the edit build the complete new text and swaps it in by a rename. One
 * mutex covers a single read, or a whole read-edit-replace cycle, so writers in this process
 * cannot lose each other's changes. Nothing is cached between calls.
 */
#include "WinProfile.h"

#include "HostPath.h"
#include "KernelHandle.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// One lock for every profile call of the process.
std::mutex g_profileMutex;

// The "\r" matters for texts passed in by callers; a file line's own text stops before the first
// "\r", so it cannot hold one.
constexpr std::string_view kBlanks = " \t\r";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr const char* kNewLine = "\r\n";

// The kind follows from the first character after blanks, and only then from the presence of "=".
// Other is text with none of these marks; it is kept in the file and listed only by the
// whole-section read.
enum class LineKind { Blank, Comment, Section, Entry, Other };

// One line of a profile file, as offsets into the file's text.
struct ProfileLine {
    // The offsets count from the start of the whole text, so a leading UTF-8 mark makes the first
    // line start at 3.
    size_t start = 0;      // first byte of the line
    size_t textEnd = 0;    // end of the text, before the line break
    size_t end = 0;        // after the line break (textEnd when there is none)
    LineKind kind = LineKind::Other;
    // A view into the parsed text: it dangles once that text is changed or freed, so edits build a
    // new string instead of altering the old one.
    std::string_view name;  // section name or key, trimmed
    // Meaningful only when kind is Entry; otherwise it stays 0.
    size_t equals = 0;      // the "=" of an entry
};

// For blank text the result is an empty view at the end of the input rather than a null one, so
// its data pointer still lies within the original text.
std::string_view Trim(std::string_view text)
{
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return text.substr(text.size());
    size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Leaves leading blanks alone; it serves the default value, which loses only its trailing ones.
std::string_view TrimRight(std::string_view text)
{
    size_t last = text.find_last_not_of(kBlanks);
    return last == std::string_view::npos ? text.substr(0, 0) : text.substr(0, last + 1);
}

// An entry's value, trimmed, quotes kept.
std::string_view EntryValue(std::string_view content, const ProfileLine& line)
{
    // With "k = v" at offset 0, equals is 2 and textEnd is 5, so the two characters " v" are
    // trimmed to "v". The view still points into content, which SetValue uses to work out the
    // value's offset.
    return Trim(content.substr(line.equals + 1, line.textEnd - line.equals - 1));
}

// Fills in kind, name and equals from the start and textEnd already set by ForEachLine. The order
// of the tests decides: ";a=b" is a comment and "[a=b]" a section, because "=" is looked for last.
void Classify(std::string_view content, ProfileLine& line)
{
    std::string_view text = Trim(content.substr(line.start, line.textEnd - line.start));
    if (text.empty()) {
        line.kind = LineKind::Blank;
    } else if (text.front() == ';') {
        line.kind = LineKind::Comment;
    } else if (text.front() == '[') {
        line.kind = LineKind::Section;
        size_t close = text.find(']');
        // For "[ab] x" close is 3, so the name is the 2 characters after the bracket and the rest
        // is ignored. Without a "]" the name runs to the end of the line.
        line.name = Trim(text.substr(1, close == std::string_view::npos ? close : close - 1));
    } else if (size_t equals = text.find('='); equals != std::string_view::npos) {
        line.kind = LineKind::Entry;
        line.name = Trim(text.substr(0, equals));
        // Turns the position within the trimmed text into an offset into the whole content, as
        // EntryValue expects.
        line.equals = static_cast<size_t>(text.data() - content.data()) + equals;
    } else {
        line.kind = LineKind::Other;
    }
}

// Calls visit with each line in order until it returns false. A UTF-8 mark
// at the start belongs to no line (and so stays where it is).
template <class Visit>
void ForEachLine(std::string_view content, Visit visit)
{
    // Skipping the mark keeps a "[" or a key right behind it recognisable; since edits copy
    // everything before the first changed line, the mark survives a write.
    size_t pos = content.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
    while (pos < content.size()) {
        ProfileLine line;
        line.start = pos;
        // A line ends in "\r\n", "\n" or a lone "\r".
        size_t lineBreak = content.find_first_of("\r\n", pos);
        if (lineBreak == std::string_view::npos) {
            // A last line without a break has end equal to textEnd; BreakAfter recognises it by
            // that.
            line.textEnd = line.end = content.size();
        } else {
            line.textEnd = lineBreak;
            line.end = lineBreak + 1;
            // "a=1\r\n" gives start 0, textEnd 3 and end 5. Without this check the "\n" would
            // count as a blank line of its own.
            if (content[lineBreak] == '\r' && line.end < content.size() && content[line.end] == '\n')
                ++line.end;
        }
        Classify(content, line);
        if (!visit(line))
            return;
        // The end is past pos in both branches, so the loop advances. Text that ends in a break
        // yields no extra empty line.
        pos = line.end;
    }
}

// Edits need to look ahead and back by index, so they get every line at once, while reads can stop
// early through ForEachLine. The names in the result are views into content, which must outlive
// it.
std::vector<ProfileLine> ParseLines(std::string_view content)
{
    std::vector<ProfileLine> lines;
    ForEachLine(content, [&](const ProfileLine& line) {
        lines.push_back(line);
        return true;
    });
    return lines;
}

// ---- Reading -------------------------------------------------------------

std::optional<std::string_view> FindValue(std::string_view content, std::string_view section,
                                          std::string_view key)
{
    // Stays empty when the key is missing, but holds an empty view for "key=", so callers can tell
    // the two apart.
    std::optional<std::string_view> found;
    bool inSection = false;
    ForEachLine(content, [&](const ProfileLine& line) {
        if (line.kind == LineKind::Section) {
            if (inSection)
                return false; // only the first section of the name counts
            // Names are compared without regard to case. Entries before the first header belong to
            // no section and are not found.
            inSection = NamesEqualNoCase(line.name, section);
        } else if (inSection && line.kind == LineKind::Entry && NamesEqualNoCase(line.name, key)) {
            found = EntryValue(content, line);
            return false;
        }
        return true;
    });
    return found;
}

// Keeps the first spelling met: "Main" followed by "MAIN" is listed once, as "Main". The search is
// linear for each name added.
void AddUnique(std::vector<std::string_view>& names, std::string_view name)
{
    for (std::string_view known : names) {
        if (NamesEqualNoCase(known, name))
            return;
    }
    names.push_back(name);
}

std::vector<std::string_view> SectionNames(std::string_view content)
{
    std::vector<std::string_view> names;
    ForEachLine(content, [&](const ProfileLine& line) {
        if (line.kind == LineKind::Section)
            AddUnique(names, line.name);
        return true;
    });
    return names;
}

// The entries of the first section of the name, in file order; with
// plainLines also the lines without "=" (neither comments nor blank).
std::vector<ProfileLine> SectionEntries(std::string_view content, std::string_view section,
                                        bool plainLines = false)
{
    std::vector<ProfileLine> entries;
    bool inSection = false;
    ForEachLine(content, [&](const ProfileLine& line) {
        if (line.kind == LineKind::Section) {
            if (inSection)
                return false;
            // The second header seen after the wanted one stops the walk, so a repeated section
            // further down contributes nothing, just as in FindValue.
            inSection = NamesEqualNoCase(line.name, section);
        } else if (inSection && (line.kind == LineKind::Entry || (plainLines && line.kind == LineKind::Other))) {
            entries.push_back(line);
        }
        return true;
    });
    return entries;
}

// Strips one pair of matching single or double quotes. The size test keeps a lone quote character
// from serving as both ends; "\"a'" with unlike quotes stays unchanged.
std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Copies a text cut to the buffer; returns the characters copied.
DWORD CopyText(std::string_view text, LPSTR buffer, DWORD size)
{
    // A NUL byte in the file would end the caller's string early anyway; cutting here keeps the
    // returned count equal to the string's length.
    text = text.substr(0, text.find('\0'));
    // Size must be at least 1, or the subtraction would wrap; the callers return early for 0.
    // "hello" into 4 bytes gives "hel", returns 3 and sets ERROR_MORE_DATA.
    size_t count = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    if (count < text.size())
        SetLastError(ERROR_MORE_DATA);
    return static_cast<DWORD>(count);
}

// Copies NUL-separated texts followed by one more NUL. A list that does not
// fit is cut to size - 2 characters and ends with two NULs.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size)
{
    std::string all;
    for (const std::string& item : items) {
        // When the item has no NUL, find gives npos and the minimum is the item's full size.
        all.append(item.data(), std::min(item.size(), item.find('\0')));
        all += '\0';
    }
    // The items "a" and "bc" make 5 bytes with their NULs, so a buffer of 6 takes them all and 5
    // is returned, the final NUL not counted.
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        // Needed for an empty list, which would otherwise leave only one NUL; a reader that
        // expects two then finds them, if the buffer has the room.
        if (all.size() + 1 < size)
            buffer[all.size() + 1] = '\0';
        return static_cast<DWORD>(all.size());
    }
    SetLastError(ERROR_MORE_DATA);
    // One byte cannot hold the two closing NULs, and size - 2 would wrap around below.
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    // The same "a" and "bc" with a buffer of 5 copy 3 bytes, "a", NUL and "b", then two NULs, and
    // 3 is returned. The last item may thus be cut short.
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

// Copies the views into owned strings, the form CopyList takes.
std::vector<std::string> ToStrings(const std::vector<std::string_view>& views)
{
    return {views.begin(), views.end()};
}

// ---- Files ---------------------------------------------------------------

bool ResolveProfilePath(LPCSTR fileName, std::string& path)
{
    HostPath host = ResolveHostPath(fileName);
    // A name ending in a separator means a folder, which cannot be a profile.
    if (!host.valid || host.trailingSeparator) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    path = host.path;
    return true;
}

// Reads the whole file; false (with the error set) when it cannot be read.
bool ReadProfileFile(const std::string& path, std::string& content)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    struct stat st;
    // Folders and devices can be opened too, but have no text of a known size to load; they are
    // refused as ERROR_ACCESS_DENIED.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // The extra byte leaves room for the read that reports the end: a 10-byte file gets 11 bytes,
    // then a read of 0. It also keeps an empty file from starting at size 0, which doubling could
    // not enlarge.
    content.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
        // Reached when the file holds more than fstat reported, for instance because it grew
        // meanwhile.
        if (got == content.size())
            content.resize(content.size() * 2);
        ssize_t n = ::read(fd, content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastError(ErrorFromErrno(errno));
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    content.resize(got);
    return true;
}

// Reads the file of a read call under the profile lock; a missing or
// unreadable file reads as no file.
bool ReadProfileForQuery(LPCSTR fileName, std::string& content)
{
    std::string path;
    if (!ResolveProfilePath(fileName, path))
        return false;
    // Taken only around the read: the caller works on its own copy of the text afterwards, without
    // the lock. The mutex is not recursive, so a function called with it held must not come here.
    std::lock_guard<std::mutex> lock(g_profileMutex);
    return ReadProfileFile(path, content);
}

// A write may take only part of the data, so the loop drops what was taken and goes on. An
// interrupted write is retried; one that takes nothing counts as failure rather than looping for
// ever.
bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Gives the new file the extended attributes of the old one (where the
// file functions keep attributes such as hidden); best effort.
void CopyExtendedAttributes(const std::string& from, int toFd)
{
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::string names(static_cast<size_t>(size), '\0');
    size = ::listxattr(from.c_str(), names.data(), names.size());
    // The list is a run of NUL-terminated names, so each step goes to the byte after the next NUL.
    for (size_t pos = 0; size > 0 && pos < static_cast<size_t>(size); pos = names.find('\0', pos) + 1) {
        const char* name = names.c_str() + pos;
        std::vector<char> value(256);
        ssize_t length = ::getxattr(from.c_str(), name, value.data(), value.size());
        // Values up to 256 bytes need one call; ERANGE means a longer one, whose length is asked
        // for before reading again.
        if (length < 0 && errno == ERANGE) {
            length = ::getxattr(from.c_str(), name, nullptr, 0);
            value.resize(length > 0 ? static_cast<size_t>(length) : 0);
            length = ::getxattr(from.c_str(), name, value.data(), value.size());
        }
        if (length >= 0)
            ::fsetxattr(toFd, name, value.data(), static_cast<size_t>(length), 0);
    }
}

// Replaces the file's contents: writes a temporary file in the same folder
// (with the old file's mode, owner and extended attributes) and renames it
// over the file.
bool ReplaceProfileFile(const std::string& path, std::string_view content, const struct stat* old)
{
    // Has no lock of its own: EditProfile holds the profile lock during the call, which keeps the
    // increments apart.
    static unsigned counter = 0;
    size_t slash = path.rfind('/');
    // The three cases: "x.ini" gives ".", "/x.ini" gives an empty folder so that the name below
    // starts with a single "/", and "/a/x.ini" gives "/a". Staying in the same folder matters
    // because a rename cannot cross file systems.
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "" : path.substr(0, slash));
    int fd = -1;
    std::string temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/.profile-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
        // O_EXCL refuses a name that already exists, so no other file is overwritten; only that
        // failure leads to another try with the next counter value.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? (old->st_mode & 0777) : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    bool ok = WriteAll(fd, content);
    if (ok && old) {
        CopyExtendedAttributes(path, fd);
        // The mode passed to open was reduced by the umask, so the old mode has to be set
        // explicitly.
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
        if (ok && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
            ::fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Not permitted: the new file keeps our ownership.
        }
    }
    // The data is flushed before the rename, so that the name does not come to stand for contents
    // not yet written to disk.
    ok = ok && ::fsync(fd) == 0;
    int error = errno;
    ok = ::close(fd) == 0 && ok;
    // The rename swaps the file in one step: another process opening the path gets the complete
    // old text or the complete new one.
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    error = ok ? errno : error;
    ::unlink(temp.c_str());
    // A write that took nothing may leave no error number, hence the general fault as a
    // substitute.
    SetLastError(error ? ErrorFromErrno(error) : ERROR_WRITE_FAULT);
    return false;
}

// The file a link points to, so that a write replaces the target and keeps
// the link; the path itself when it is no link or missing.
std::string RealTarget(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    // realpath allocated the buffer, so it is copied and then released with free.
    std::string target = real;
    std::free(real);
    return target;
}

// The file's new text, or nothing when it stays as it is.
using ProfileEdit = std::function<std::optional<std::string>(std::string_view, const std::vector<ProfileLine>&)>;

// Carries out every write call: resolve, lock, read, edit, replace. The edit runs before this
// returns, which is why the callers' lambdas may capture their locals by reference. An edit that
// returns nothing counts as success, so deleting a key from a missing file gives TRUE and creates
// no file.
BOOL EditProfile(LPCSTR fileName, const ProfileEdit& edit)
{
    std::string path;
    if (!ResolveProfilePath(fileName, path))
        return FALSE;
    std::lock_guard<std::mutex> lock(g_profileMutex);
    std::string target = RealTarget(path);
    struct stat st;
    bool exists = ::stat(target.c_str(), &st) == 0;
    // Only a missing file may be treated as empty. Going on after another error, or after a failed
    // read below, would replace the existing contents with the edit alone.
    if (!exists && errno != ENOENT) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    std::string content;
    if (exists && !ReadProfileFile(target, content))
        return FALSE;
    std::optional<std::string> changed = edit(content, ParseLines(content));
    if (!changed)
        return TRUE;
    // Read-only is the absence of the owner's write permission, as for the
    // file functions (a root process would pass any access test).
    if (exists && (st.st_mode & S_IWUSR) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return ReplaceProfileFile(target, *changed, exists ? &st : nullptr) ? TRUE : FALSE;
}

// ---- Edits ---------------------------------------------------------------

// The index of the first header of the section, or lines.size().
size_t FindSection(const std::vector<ProfileLine>& lines, std::string_view section)
{
    // Later sections of the same name are passed over, so edits reach the section that the read
    // calls look at.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section && NamesEqualNoCase(lines[i].name, section))
            return i;
    }
    return lines.size();
}

// The index after the last line of the section whose header is at header.
size_t SectionEnd(const std::vector<ProfileLine>& lines, size_t header)
{
    // Gives lines.size() for the last section; LineStart turns that into the end of the text.
    size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section)
        ++i;
    return i;
}

size_t LineStart(std::string_view content, const std::vector<ProfileLine>& lines, size_t index)
{
    return index < lines.size() ? lines[index].start : content.size();
}

// Text that ends the line at index, when it has no line break of its own.
const char* BreakAfter(const std::vector<ProfileLine>& lines, size_t index)
{
    // Only the last line of the file can lack a break. Without this, adding to "[a]\r\nx=1" would
    // run the new text on to the value.
    return lines[index].end == lines[index].textEnd ? kNewLine : "";
}

// The body must already end each of its lines with a break. For an empty file, or one with only a
// UTF-8 mark, there are no lines and the header follows directly.
std::string AppendSection(std::string_view content, const std::vector<ProfileLine>& lines,
                          std::string_view section, std::string_view body)
{
    std::string out(content);
    if (!lines.empty())
        out += BreakAfter(lines, lines.size() - 1);
    out.append("[").append(section).append("]").append(kNewLine).append(body);
    return out;
}

// Replaces the bytes from "from" up to but not including "to"; equal offsets make it an insertion.
std::string Splice(std::string_view content, size_t from, size_t to, std::string_view text)
{
    std::string out;
    out.reserve(content.size() - (to - from) + text.size());
    out.append(content.substr(0, from)).append(text).append(content.substr(to));
    return out;
}

std::optional<std::string> SetValue(std::string_view content, const std::vector<ProfileLine>& lines,
                                    std::string_view section, std::string_view key, std::string_view value)
{
    std::string entry = std::string(key) + "=" + std::string(value) + kNewLine;
    size_t header = FindSection(lines, section);
    if (header == lines.size())
        return AppendSection(content, lines, section, entry);
    size_t end = SectionEnd(lines, header);
    // Tracks where a new key goes: after the last entry or plain line, so before any blank lines
    // and comments that close the section. In an empty section it goes right below the header.
    size_t last = header;
    for (size_t i = header + 1; i < end; ++i) {
        const ProfileLine& line = lines[i];
        if (line.kind == LineKind::Entry && NamesEqualNoCase(line.name, key)) {
            // Keep the line's own "key = " and line break; replace the value.
            std::string_view old = EntryValue(content, line);
            // An empty value's view points to the end of the line, so the offset is taken from the
            // "=" instead. For "k = old" the text is cut at 4, giving "k = new"; blanks after the
            // old value go with it. Only the first entry of the key is changed, the one FindValue
            // reads.
            size_t valueStart = old.empty() ? line.equals + 1 : static_cast<size_t>(old.data() - content.data());
            return Splice(content, valueStart, line.textEnd, value);
        }
        if (line.kind == LineKind::Entry || line.kind == LineKind::Other)
            last = i;
    }
    return Splice(content, lines[last].end, lines[last].end, BreakAfter(lines, last) + entry);
}

std::optional<std::string> DeleteKey(std::string_view content, const std::vector<ProfileLine>& lines,
                                     std::string_view section, std::string_view key)
{
    size_t header = FindSection(lines, section);
    if (header == lines.size())
        return std::nullopt;
    std::string out;
    size_t copied = 0;
    bool removed = false;
    for (size_t i = header + 1, end = SectionEnd(lines, header); i < end; ++i) {
        if (lines[i].kind == LineKind::Entry && NamesEqualNoCase(lines[i].name, key)) {
            // Copies what lies between the previous removal and this line. The loop goes on after
            // a match, since a remaining duplicate would become the value that reads find.
            out.append(content.substr(copied, lines[i].start - copied));
            copied = lines[i].end;
            removed = true;
        }
    }
    if (!removed)
        return std::nullopt;
    out.append(content.substr(copied));
    return out;
}

// Removes every section of the name with all its lines.
std::optional<std::string> DeleteSection(std::string_view content, const std::vector<ProfileLine>& lines,
                                         std::string_view section)
{
    std::string out;
    size_t copied = 0;
    bool removed = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section && NamesEqualNoCase(lines[i].name, section)) {
            size_t end = SectionEnd(lines, i);
            out.append(content.substr(copied, lines[i].start - copied));
            // Jumps to the next header, or to the end of the text when this was the last section.
            copied = LineStart(content, lines, end);
            removed = true;
            // The loop's own increment then lands on that next header, so two neighbouring
            // sections of the same name are both removed. Leaving one would bring its entries to
            // light for the read calls.
            i = end - 1;
        }
    }
    if (!removed)
        return std::nullopt;
    out.append(content.substr(copied));
    return out;
}

// Replaces the lines of the first section of the name by body, keeping the
// blank lines that separate it from the next section.
std::string ReplaceSectionBody(std::string_view content, const std::vector<ProfileLine>& lines,
                               std::string_view section, std::string_view body)
{
    size_t header = FindSection(lines, section);
    if (header == lines.size())
        return AppendSection(content, lines, section, body);
    size_t keepFrom = SectionEnd(lines, header);
    // Stops short of the header, so a section with nothing but blank lines keeps them all.
    // Comments inside the section are not kept.
    while (keepFrom > header + 1 && lines[keepFrom - 1].kind == LineKind::Blank)
        --keepFrom;
    return Splice(content, lines[header].end, LineStart(content, lines, keepFrom),
                  BreakAfter(lines, header) + std::string(body));
}

// ---- Checks on what a write puts into the file ---------------------------

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A name with "]" would be read back only up to that character, so later calls could not find the
// section.
bool SectionNameIsWritable(std::string_view section)
{
    return !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

// Such keys would read back differently: "a=b" with value "c" becomes key "a" with value "b=c",
// and a leading ";" or "[" makes the line a comment or a header.
bool KeyIsWritable(std::string_view key)
{
    return !HasLineBreak(key) && key.find('=') == std::string_view::npos &&
           (key.empty() || (key.front() != ';' && key.front() != '['));
}

// Returns FALSE so that a check can set the error and leave in one statement.
BOOL InvalidParameter()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace

// A null section lists the section names, even if a key is given; a null key lists the section's
// keys. Otherwise one value is copied without its quotes. A key that is present but empty gives an
// empty string, not the default.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                               LPSTR buffer, DWORD size, LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    std::string content;
    bool haveFile = ReadProfileForQuery(fileName, content);
    if (!section)
        return CopyList(ToStrings(SectionNames(content)), buffer, size);
    std::string_view sectionName = Trim(section);
    if (!key) {
        std::vector<std::string_view> names;
        for (const ProfileLine& line : SectionEntries(content, sectionName))
            AddUnique(names, line.name);
        return CopyList(ToStrings(names), buffer, size);
    }
    if (haveFile) {
        if (std::optional<std::string_view> value = FindValue(content, sectionName, Trim(key)))
            return CopyText(Unquote(*value), buffer, size);
    }
    return CopyText(TrimRight(defaultValue ? defaultValue : ""), buffer, size);
}

// Reads leading decimal digits: "12abc" gives 12 and "abc" gives 0. The default applies only when
// the file cannot be read, or the key is missing or its value empty, also when it is just a pair
// of quotes.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    std::string content;
    if (!ReadProfileForQuery(fileName, content))
        return static_cast<UINT>(defaultValue);
    std::optional<std::string_view> value = FindValue(content, Trim(section), Trim(key));
    if (!value || Unquote(*value).empty())
        return static_cast<UINT>(defaultValue);
    std::string text(Unquote(*value));
    long number = std::strtol(text.c_str(), nullptr, 10);
    // Where long is wider than int, "3000000000" is held at 2147483647 instead of wrapping. A
    // negative number comes back as its unsigned counterpart, which the caller casts to int.
    number = std::clamp<long>(number, INT_MIN, INT_MAX);
    return static_cast<UINT>(static_cast<int>(number));
}

// Rebuilds each entry from its parts, so "a = \"b\"" is listed as "a=\"b\"": blanks around "=" go,
// quotes stay. Comments and blank lines are left out, duplicate keys are not. A missing file gives
// an empty list.
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    if (!section) {
        buffer[0] = '\0';
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string content;
    ReadProfileForQuery(fileName, content);
    std::vector<std::string> entries;
    for (const ProfileLine& line : SectionEntries(content, Trim(section), true)) {
        if (line.kind == LineKind::Entry)
            entries.push_back(std::string(line.name) + "=" + std::string(EntryValue(content, line)));
        else // a line without "=" is listed as it stands
            entries.push_back(std::string(Trim(content.substr(line.start, line.textEnd - line.start))));
    }
    return CopyList(entries, buffer, size);
}

// The null section selects the list of names, with the same rules for a short buffer.
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName)
{
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, fileName);
}

// A null key deletes every section of the name, and a null value deletes the key; otherwise the
// value is set. Each argument check comes before EditProfile, so a refused call leaves the file
// untouched.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section) // all null asks to flush a cache; there is none
        return InvalidParameter();
    std::string_view sectionName = Trim(section);
    if (!SectionNameIsWritable(sectionName))
        return InvalidParameter();
    if (!key) {
        return EditProfile(fileName, [&](std::string_view content, const std::vector<ProfileLine>& lines) {
            return DeleteSection(content, lines, sectionName);
        });
    }
    std::string_view keyName = Trim(key);
    if (!KeyIsWritable(keyName))
        return InvalidParameter();
    if (!value) {
        return EditProfile(fileName, [&](std::string_view content, const std::vector<ProfileLine>& lines) {
            return DeleteKey(content, lines, sectionName, keyName);
        });
    }
    // Stored as given, but reads trim it: " a " comes back as "a", while the same text in quotes
    // keeps its blanks.
    std::string_view text = value;
    if (HasLineBreak(text))
        return InvalidParameter();
    return EditProfile(fileName, [&](std::string_view content, const std::vector<ProfileLine>& lines) {
        return SetValue(content, lines, sectionName, keyName, text);
    });
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR fileName)
{
    if (!section || !entries)
        return InvalidParameter();
    std::string_view sectionName = Trim(section);
    if (!SectionNameIsWritable(sectionName))
        return InvalidParameter();
    std::string body;
    // Walks texts that end with an empty one: "a=1" and "b=2" become "a=1\r\nb=2\r\n". An empty
    // list gives an empty body, which clears the section but keeps its header.
    for (const char* entry = entries; *entry; entry += std::strlen(entry) + 1) {
        std::string_view text = Trim(entry);
        // An entry starting with "[" would open another section in the middle of this one.
        if (HasLineBreak(text) || text.starts_with('['))
            return InvalidParameter();
        body.append(text).append(kNewLine);
    }
    return EditProfile(fileName, [&](std::string_view content, const std::vector<ProfileLine>& lines) {
        return std::optional<std::string>(ReplaceSectionBody(content, lines, sectionName, body));
    });
}
