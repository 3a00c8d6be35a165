// Folders, paths and drives: path pieces, the program's own folder, folder
// listings, deleting and copying folder trees, file times as text, free disk
// space and drives by type. Stateless helpers over the platform's file API.
//
// - A folder path has no trailing separator; a folder and a name are joined
//   with one backslash. The path pieces take "\" and "/" both as separators.
// - Listings append plain names (not full paths) to the caller's array, in
//   the order the platform's search delivers them, without emptying it.
// - Deleting, emptying and copying folder trees never follow symbolic links:
//   a link met inside a tree is deleted as a link (never what it points to)
//   and skipped by a copy. They refuse the host root, drive roots, the home
//   folder, the program folder and any folder that holds one of them.
#pragma once

#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinFile.h"
#include "Platform/Kernel/WinTypes.h"

#include <functional>
#include <vector>

// Path pieces (see each function for the case without separator or point).
// Everything before the last separator; the whole path without one.
CString GetFolderOfPath(LPCTSTR path);
// Everything after the last separator; the whole path without one.
CString GetFileNameOfPath(LPCTSTR path);
// The name cut before its last "."; unchanged when the name has none.
CString GetFileTitleOfPath(LPCTSTR path);
// From the last "." of the whole path to the end, the point included; ""
// without a point. A point in a folder name counts too.
CString GetFileExtension(LPCTSTR path);
// The part before the last separator when that stands at index 3 or later;
// for a separator at index 0 to 2 (a root) the whole path when it exists,
// else ""; "" without a separator.
CString GetContainingFolder(LPCTSTR path);

// The folder of the program file, without a trailing separator.
CString GetProgramFolder();
// The title of the program file (its name without extension).
CString GetProgramTitle();
// The drive letter of the system folder.
char GetSystemDriveLetter();

// Append the names of the entries of folder + "\" + pattern (pattern null:
// "*.*"): ListFiles the entries that are not folders (an empty pattern lists
// nothing), ListSubfolders the folders other than "." and ".." (an empty
// pattern counts as "*.*"). Both return 1.
int ListFiles(LPCTSTR folder, LPCTSTR pattern, CStringArray& names);
int ListSubfolders(LPCTSTR folder, LPCTSTR pattern, CStringArray& names);
// The number of entries that a search of the pattern delivers.
int CountMatchingFiles(LPCTSTR pattern);
// TRUE for an empty path, a missing folder or a folder without entries.
BOOL IsFolderEmpty(LPCTSTR folder);
// TRUE when the first entry matching the path is a folder.
BOOL IsFolder(LPCTSTR path);

// Deletes the folder with everything in it, read-only files included. A
// folder that is itself a link loses only the link. TRUE when the folder is
// gone afterwards; FALSE for an empty path, a refused folder, or entries
// that could not be deleted.
BOOL DeleteFolder(LPCTSTR folder);
// Deletes the entries of folder + "\" + pattern (pattern null: "*.*") as
// DeleteFolder does, keeping the folder. FALSE for an empty path or a
// refused folder, else TRUE.
BOOL EmptyFolder(LPCTSTR folder, LPCTSTR pattern);
// Deletes the files (not folders, not read-only files) of folder + "\" +
// pattern; 1, or 0 for a refused folder.
int DeleteFilesInFolder(LPCTSTR folder, LPCTSTR pattern);
// Copies (or, with move, moves) the files and subfolders of source into
// target, creating target (one level) when missing. Existing files are
// overwritten by a copy; a move onto an existing file fails and leaves the
// file in the source. Moved-from folders stay, emptied. Links are skipped.
// FALSE when refused (a protected folder, a link as source or target, a
// target inside the source), when the target cannot be created, or when an
// entry failed; TRUE otherwise.
BOOL CopyFolder(LPCTSTR source, LPCTSTR target, BOOL move);
// The creation, last-access and last-write times of a file as local-time
// texts "%d-%d-%d %d:%d:%d". FALSE for a missing or unreadable file (the
// texts are then unchanged).
BOOL GetFileTimes(LPCTSTR path, CString& creation, CString& lastAccess, CString& lastWrite);

// Free megabytes of the volume holding path (all free bytes, not only those
// available to the caller); 0 on failure.
float GetFreeDiskSpaceMB(LPCTSTR path);
// Append "X:\    " (root and four blanks) per CD or DVD drive; 1.
int ListCdromDrives(CStringArray& drives);
// Append the device path of each optical drive that can write ("/dev/sr0");
// tests replace the lister (null restores the system's). The count added.
int ListOpticalBurners(CStringArray& devices);
void SetOpticalBurnerLister(std::function<std::vector<CString>()> lister);
// Append per drive its root, four blanks and a text of its type; 1.
int ListDrivesWithTypes(CStringArray& drives);
// Writes the letters of the drives whose type has a non-zero flag, then a
// zero, into letters (room for 27 bytes); 1, or 0 when no drives are listed.
int GetDriveLettersByType(char* letters, BOOL fixed, BOOL ramDisk, BOOL cdrom, BOOL remote, BOOL removable);
// TRUE when the drive of path (its first three characters) has that type.
BOOL IsDriveOfType(const CString& path, UINT driveType);
