/*
 * Walks the entries of a folder with one entry of read-ahead. FindFile fetches the first match
 * into m_next, and FindNextFile moves it to m_current before asking the system for another, so its
 * result can tell whether more follow while the getters read the entry just reached. Call
 * FindFile, then FindNextFile, before using a getter; until then they give empty text, zero or
 * FALSE.
 */
#include "AfxFile.h"

#include <algorithm>
#include <cstring>

BOOL CFileFind::FindFile(LPCTSTR name, DWORD unused)
{
    Close();
    CString pattern = name && *name ? name : "*.*";
    int cut = std::max(pattern.ReverseFind('\\'), pattern.ReverseFind('/'));
    if (cut >= 0) {
        m_root = pattern.Left(cut + 1);
    } else {
        char folder[MAX_PATH];
        DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
        m_root = length > 0 && length < MAX_PATH ? CString(folder) + "/" : CString("./");
    }
    HANDLE search = FindFirstFileA(pattern, &m_next);
    if (search == INVALID_HANDLE_VALUE)
        return FALSE;
    // Stored after the check, so m_search is either null or a handle Close can pass to FindClose.
    m_search = search;
    m_hasNext = true;
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (!m_hasNext)
        return FALSE;
    m_current = m_next;
    m_hasCurrent = true;
    m_hasNext = FindNextFileA(m_search, &m_next) != FALSE;
    return m_hasNext;
}

void CFileFind::Close()
{
    if (m_search)
        FindClose(m_search);
    m_search = nullptr;
    m_hasNext = m_hasCurrent = false;
    m_root.Empty();
}

CString CFileFind::GetFileName() const
{
    return m_hasCurrent ? CString(m_current.cFileName) : CString();
}

CString CFileFind::GetFilePath() const
{
    if (!m_hasCurrent)
        return CString();
    CString path = m_root;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\' && path[path.GetLength() - 1] != '/')
        path += path.Find('\\') >= 0 && path.Find('/') < 0 ? '\\' : '/';
    return path + m_current.cFileName;
}

CString CFileFind::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // A leading dot is no extension: ".profile" stays whole, while "a.tar.gz" gives "a.tar".
    return dot > 0 ? name.Left(dot) : name;
}

ULONGLONG CFileFind::GetLength() const
{
    return m_hasCurrent ? (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow : 0;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const
{
    if (!m_hasCurrent || !time)
        return FALSE;
    *time = m_current.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& time) const
{
    if (!m_hasCurrent)
        return FALSE;
    time = CTime(m_current.ftLastWriteTime);
    return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* time) const
{
    if (!m_hasCurrent || !time)
        return FALSE;
    *time = m_current.ftCreationTime;
    return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD mask) const
{
    return m_hasCurrent && (m_current.dwFileAttributes & mask) != 0;
}

BOOL CFileFind::IsDots() const
{
    return IsDirectory() && (!std::strcmp(m_current.cFileName, ".") || !std::strcmp(m_current.cFileName, ".."));
}
