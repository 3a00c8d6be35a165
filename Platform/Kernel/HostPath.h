// Mapping of the Windows-style paths the program builds onto host paths.
//
// - "\" and "/" both separate; doubled separators count once.
// - Existing components resolve case-insensitively ("\Datas" and "\datas"
//   name one folder); missing components keep the spelling given.
// - A drive-letter path "X:\rest" lives under the drive root of X, which is
//   "<drives folder>/x". The drives folder is the environment variable
//   VIDMELD_DRIVES when set, otherwise "$XDG_DATA_HOME/vidmeld/drives"
//   (default "~/.local/share/vidmeld/drives"): always a place the user owns.
// - Host paths ("/home/...") and relative paths pass through resolution
//   unchanged apart from the separators and the case of existing names.
#pragma once

#include <string>
#include <string_view>

struct HostPath {
    std::string path;          // resolved host path, without a trailing separator
    bool trailingSeparator = false; // the given path ended in a separator
    bool valid = false;        // false for an empty path or an illegal name
};

// Resolves a Windows-style path. With allowWildcards the last component may
// hold "*" and "?" (for searches); any other use of "*", "?", ":" (outside
// the drive prefix), "<", ">", "|" or "\"" inside a name makes it invalid.
HostPath ResolveHostPath(const char* windowsPath, bool allowWildcards = false);
// The same lookup name by name, without ResolveHostPath's shortcut for a
// path that exists as spelled; the two always agree.
HostPath ResolveHostPathByNames(const char* windowsPath, bool allowWildcards = false);

// The folder under which drive letters live (see above); created on demand.
std::string DriveRootFolder(char driveLetter);

// The last part of a host path (all of it when it has no slash).
std::string HostLeafName(const std::string& hostPath);
// The user's home folder (HOME, else the account's entry); empty when unknown.
std::string UserHomeFolder();
// The absolute host form of a Windows-style path with every link in its
// existing part resolved and "." and ".." taken out; the part that does not
// exist yet follows as given. Empty for an invalid path.
std::string ResolveHostPathLinks(const char* windowsPath);

// Case-insensitive comparison of two names, byte-wise for ASCII letters.
bool NamesEqualNoCase(std::string_view a, std::string_view b);

// Windows pattern matching of one name ("*" any run, "?" one character,
// "*.*" everything), case-insensitive.
bool MatchesPattern(const std::string& name, const std::string& pattern);
