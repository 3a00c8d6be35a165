#include "HostPath.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool NameIsLegal(const std::string& name, bool allowWildcards)
{
    for (unsigned char c : name) {
        if (c < 0x20 || c == ':' || c == '<' || c == '>' || c == '|' || c == '"')
            return false;
        if ((c == '*' || c == '?') && !allowWildcards)
            return false;
    }
    return true;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entries of folder whose names equal name without regard to case, the
// exact spelling first; empty when none does.
std::vector<std::string> SpellingsInFolder(const std::string& folder, const std::string& name)
{
    std::vector<std::string> found;
    if (Exists(folder + "/" + name))
        found.push_back(name);
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir))
        if (entry->d_name != name && NamesEqualNoCase(entry->d_name, name))
            found.push_back(entry->d_name);
    closedir(dir);
    return found;
}

// The entry of folder whose name equals name without regard to case, or name
// itself when none does. Where several spellings are there ("datas" and
// "Datas"), the one holding the next name wins.
std::string MatchInFolder(const std::string& folder, const std::string& name, const std::string* next = nullptr)
{
    if (name == "." || name == "..")
        return name;
    // The usual case without reading the folder: the name as given, holding
    // the next one as given.
    const bool wildNext = next && next->find_first_of("*?") != std::string::npos;
    if (Exists(folder + "/" + name) && (!next || wildNext || Exists(folder + "/" + name + "/" + *next)))
        return name;
    const std::vector<std::string> spellings = SpellingsInFolder(folder, name);
    if (spellings.empty())
        return name;
    if (next && !wildNext && spellings.size() > 1)
        for (const std::string& spelling : spellings)
            if (!SpellingsInFolder(folder + "/" + spelling, *next).empty())
                return spelling;
    return spellings.front();
}

std::string HomeDataFolder()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return data;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

void MakeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
    }
}

} // namespace

bool NamesEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x != y && fold(x) != fold(y))
            return false;
    }
    return true;
}

bool MatchesPattern(const std::string& name, const std::string& pattern)
{
    if (pattern == "*" || pattern == "*.*")
        return true;
    // Iterative wildcard match with backtracking to the last "*".
    size_t n = 0, p = 0, star = std::string::npos, mark = 0;
    auto same = [](char a, char b) {
        unsigned char x = a, y = b;
        return x < 0x80 && y < 0x80 ? std::tolower(x) == std::tolower(y) : x == y;
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    // "name." patterns also match names without an extension.
    if (p + 1 == pattern.size() && pattern[p] == '.')
        return true;
    return p == pattern.size();
}

std::string HostLeafName(const std::string& hostPath)
{
    size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

std::string DriveRootFolder(char driveLetter)
{
    const char* configured = std::getenv("VIDMELD_DRIVES");
    std::string root = configured && *configured ? std::string(configured)
                                                 : HomeDataFolder() + "/vidmeld/drives";
    std::string folder = root + "/" + static_cast<char>(std::tolower(static_cast<unsigned char>(driveLetter)));
    struct stat status;
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        MakeFolders(folder);
    return folder;
}

namespace {

// A Windows-style path taken apart: where it starts (a drive root, the host
// root "" or the current folder ".") and its names, each legal.
struct SplitPath {
    std::string base;
    std::vector<std::string> names;
    bool trailingSeparator = false;
};

bool SplitWindowsPath(const char* windowsPath, bool allowWildcards, SplitPath& split)
{
    if (!windowsPath || !*windowsPath)
        return false;
    const std::string text = windowsPath;
    split.trailingSeparator = IsSeparator(text.back());
    size_t pos = 0;
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        split.base = DriveRootFolder(text[0]);
        pos = 2;
    } else if (IsSeparator(text[0])) {
        split.base = "";   // absolute host path
    } else {
        split.base = ".";
    }
    while (pos < text.size()) {
        while (pos < text.size() && IsSeparator(text[pos]))
            ++pos;
        size_t end = pos;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        if (end > pos)
            split.names.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    for (size_t i = 0; i < split.names.size(); ++i)
        if (!NameIsLegal(split.names[i], allowWildcards && i + 1 == split.names.size()))
            return false;
    return true;
}

void AppendHostName(std::string& path, const std::string& name)
{
    path = (path.empty() || path == "/" ? "/" : path + "/") + name;
    if (path.rfind("//", 0) == 0)
        path.erase(0, 1);
}

HostPath FinishedHostPath(std::string path, bool trailingSeparator)
{
    if (path.empty())
        path = "/";
    if (path.rfind("./", 0) == 0 && path.size() > 2)
        path.erase(0, 2);
    HostPath result;
    result.path = std::move(path);
    result.trailingSeparator = trailingSeparator;
    result.valid = true;
    return result;
}

HostPath ResolveSplitByNames(const SplitPath& split)
{
    const std::vector<std::string>& names = split.names;
    std::string path = split.base;
    for (size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        const std::string folder = path.empty() ? "/" : path;
        AppendHostName(path, names[i].find_first_of("*?") == std::string::npos
                                 ? MatchInFolder(folder, names[i], last ? nullptr : &names[i + 1])
                                 : names[i]);
    }
    return FinishedHostPath(std::move(path), split.trailingSeparator);
}

} // namespace

HostPath ResolveHostPathByNames(const char* windowsPath, bool allowWildcards)
{
    SplitPath split;
    return SplitWindowsPath(windowsPath, allowWildcards, split) ? ResolveSplitByNames(split) : HostPath{};
}

HostPath ResolveHostPath(const char* windowsPath, bool allowWildcards)
{
    SplitPath split;
    if (!SplitWindowsPath(windowsPath, allowWildcards, split))
        return HostPath{};
    // A path that exists as spelled is what the lookup name by name finds
    // too: each name exists as given and holds the next as given. One
    // status call stands for a call or two per name. A search pattern is
    // kept as given, so for a search the folder holding it must exist.
    const bool pattern = !split.names.empty() && split.names.back().find_first_of("*?") != std::string::npos;
    std::string spelled = split.base;
    for (size_t i = 0; i + (pattern ? 1 : 0) < split.names.size(); ++i)
        AppendHostName(spelled, split.names[i]);
    const bool exists = Exists(spelled.empty() ? "/" : spelled);
    if (pattern)
        AppendHostName(spelled, split.names.back());
    if (exists)
        return FinishedHostPath(std::move(spelled), split.trailingSeparator);
    return ResolveSplitByNames(split);
}

std::string UserHomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
        return account->pw_dir;
    return std::string();
}

std::string ResolveHostPathLinks(const char* windowsPath)
{
    HostPath host = ResolveHostPath(windowsPath);
    if (!host.valid)
        return std::string();
    std::string path = host.path;
    if (path.empty() || path[0] != '/') {
        char folder[PATH_MAX];
        if (!getcwd(folder, sizeof folder))
            return std::string();
        path = std::string(folder) + "/" + path;
    }
    // The longest existing part is resolved by the system; the rest is
    // appended name by name with "." and ".." applied.
    std::vector<std::string> tail;
    std::string existing = path;
    std::string resolved;
    for (;;) {
        if (char* real = realpath(existing.c_str(), nullptr)) {
            resolved = real;
            std::free(real);
            break;
        }
        const size_t cut = existing.find_last_of('/');
        if (cut == std::string::npos || existing == "/")
            return std::string();
        tail.push_back(existing.substr(cut + 1));
        existing = cut == 0 ? "/" : existing.substr(0, cut);
    }
    for (auto name = tail.rbegin(); name != tail.rend(); ++name) {
        if (name->empty() || *name == ".")
            continue;
        if (*name == "..") {
            const size_t cut = resolved.find_last_of('/');
            resolved = cut == 0 || cut == std::string::npos ? "/" : resolved.substr(0, cut);
            continue;
        }
        resolved += (resolved == "/" ? "" : "/") + *name;
    }
    return resolved;
}
