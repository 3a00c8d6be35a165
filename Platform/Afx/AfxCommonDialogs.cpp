/*
 * Wraps the platform's file, colour and font choosers in objects that fill the platform's
 * structure in the constructor, show the chooser in DoModal and answer questions about the result
 * afterwards. The owner window is looked up in DoModal, so the parent needs no window yet at
 * construction. m_ofn and m_cf point into members of the same object, which has to stay in place
 * while the structure is used. The file name getters build on each other: GetFileExt and
 * GetFileTitle cut up GetFileName, which cuts up GetPathName.
 */
#include "Platform/Afx/AfxCommonDialogs.h"

#include <algorithm>
#include <cstring>

// ------------------------------------------------------------- CFileDialog

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExt, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : CCommonDialog(parent), m_bOpenFileDialog(openFileDialog)
{
    memset(&m_ofn, 0, sizeof m_ofn);
    memset(m_szFileName, 0, sizeof m_szFileName);
    memset(m_szFileTitle, 0, sizeof m_szFileTitle);
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    // OFN_EXPLORER makes a multi-selection come back as zero-separated names, the form
    // GetNextPathName walks through.
    m_ofn.Flags = flags | OFN_EXPLORER;
    if (defaultExt) {
        m_defaultExt = defaultExt;
        m_ofn.lpstrDefExt = m_defaultExt.c_str();
    }
    // The copy stops one char short of the zeroed buffer's end, so a longer name is cut but stays
    // terminated.
    if (fileName)
        strncpy(m_szFileName, fileName, sizeof m_szFileName - 1);
    if (filter) {
        m_filter = filter;
        // "Text|*.txt" becomes "Text", zero, "*.txt"; the zero added next and the string's own
        // terminator then close the list.
        std::replace(m_filter.begin(), m_filter.end(), '|', '\0');
        m_filter.push_back('\0'); // the list ends with an empty text even without "||"
        // Taken after the last change to m_filter, as growing the string may move its text.
        m_ofn.lpstrFilter = m_filter.c_str();
        m_ofn.nFilterIndex = 1;
    }
}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = OwnerHandle();
    // Both functions return zero for a cancel and for a failure, so either one is answered with
    // IDCANCEL.
    const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    if (m_ofn.Flags & OFN_ALLOWMULTISELECT) {
        POSITION pos = GetStartPosition();
        return pos ? GetNextPathName(pos) : CString();
    }
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const
{
    const std::string path = GetPathName().str();
    return CString(path.substr(commdlg::NameOffset(path)).c_str());
}

CString CFileDialog::GetFileExt() const
{
    const std::string name = GetFileName().str();
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? CString() : CString(name.substr(dot + 1).c_str());
}

CString CFileDialog::GetFileTitle() const
{
    const std::string name = GetFileName().str();
    // Without a dot the search gives npos and the whole name is kept; "a.tar.gz" gives "a.tar"
    // here and "gz" from GetFileExt.
    return CString(name.substr(0, name.find_last_of('.')).c_str());
}

POSITION CFileDialog::GetStartPosition() const
{
    // The position is an address inside the file buffer, valid as long as that buffer is
    // unchanged.
    return m_ofn.lpstrFile && m_ofn.lpstrFile[0] ? reinterpret_cast<POSITION>(m_ofn.lpstrFile) : nullptr;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    const char* text = reinterpret_cast<const char*>(pos);
    if (!text)
        return CString();
    const char* buffer = m_ofn.lpstrFile;
    // A multi-selection holds the folder, a zero, then the names.
    const bool several = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.nFileOffset > 0 &&
                         buffer[m_ofn.nFileOffset - 1] == '\0';
    if (!several) {
        pos = nullptr;
        return CString(buffer);
    }
    // The first position is the folder itself. With "C:\Docs", zero, "a.txt", zero, "b.txt" the
    // offset is 8, which leads to "a.txt"; later positions point at a name already.
    if (text == buffer)
        text += m_ofn.nFileOffset;
    const char* next = text + strlen(text) + 1;
    // An empty text after the name is the end of the list.
    pos = *next ? reinterpret_cast<POSITION>(const_cast<char*>(next)) : nullptr;
    return CString(commdlg::JoinPath(buffer, text).c_str());
}

// ------------------------------------------------------------ CColorDialog

COLORREF* CColorDialog::GetSavedCustomColors()
{
    static COLORREF custom[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    return custom;
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : CCommonDialog(parent)
{
    memset(&m_cc, 0, sizeof m_cc);
    m_cc.lStructSize = sizeof m_cc;
    m_cc.lpCustColors = GetSavedCustomColors();
    m_cc.Flags = flags;
    // Zero is black but also stands for no initial colour; rgbResult is zero in both cases.
    if (initial != 0)
        SetCurrentColor(initial);
}

void CColorDialog::SetCurrentColor(COLORREF color)
{
    m_cc.rgbResult = color;
    m_cc.Flags |= CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal()
{
    m_cc.hwndOwner = OwnerHandle();
    return ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}

// ------------------------------------------------------------- CFontDialog

CFontDialog::CFontDialog(const LOGFONTA* initial, DWORD flags, CDC*, CWnd* parent) : CCommonDialog(parent)
{
    memset(&m_cf, 0, sizeof m_cf);
    memset(&m_lf, 0, sizeof m_lf);
    m_cf.lStructSize = sizeof m_cf;
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = flags;
    if (initial) {
        m_lf = *initial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

INT_PTR CFontDialog::DoModal()
{
    m_cf.hwndOwner = OwnerHandle();
    // Set again because callers can change m_cf, while the getters read the chosen font from m_lf.
    m_cf.lpLogFont = &m_lf;
    return ChooseFontA(&m_cf) ? IDOK : IDCANCEL;
}

void CFontDialog::GetCurrentFont(LPLOGFONTA font) const
{
    if (font)
        *font = m_lf;
}
