// CFileFind: the class library's search over FindFirstFileA/FindNextFileA.
//
//     CFileFind finder;
//     BOOL more = finder.FindFile("C:\\Datas\\*.*");
//     while (more) {
//         more = finder.FindNextFile();   // moves to the next entry first
//         if (!finder.IsDots()) ... finder.GetFilePath() ...
//     }
#pragma once

#include "AfxString.h"
#include "AfxTime.h"
#include "WinFile.h"

class CFileFind {
public:
    CFileFind() = default;
    ~CFileFind() { Close(); }
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Starts a search (all entries of the current folder without a name);
    // TRUE when anything matched. The first entry becomes current with the
    // first FindNextFile.
    BOOL FindFile(LPCTSTR name = nullptr, DWORD unused = 0);
    // Makes the next entry current; FALSE when that entry is the last one
    // (it is still current and readable).
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    // The folder of the search joined with the name.
    CString GetFilePath() const;
    // The name without its extension.
    CString GetFileTitle() const;
    // The folder of the search, as given.
    CString GetRoot() const { return m_root; }
    ULONGLONG GetLength() const;
    BOOL GetLastWriteTime(FILETIME* time) const;
    BOOL GetLastWriteTime(CTime& time) const;
    BOOL GetCreationTime(FILETIME* time) const;

    BOOL MatchesMask(DWORD mask) const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
    // "." or "..".
    BOOL IsDots() const;

private:
    HANDLE m_search = nullptr;
    WIN32_FIND_DATAA m_next = {};
    WIN32_FIND_DATAA m_current = {};
    bool m_hasNext = false;
    bool m_hasCurrent = false;
    CString m_root;
};
