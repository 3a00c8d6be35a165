// The class library's common dialogs over the common dialog functions:
// CFileDialog, CColorDialog and CFontDialog. Each keeps the platform's
// structure as a public member (m_ofn, m_cc, m_cf) that callers may adjust
// before DoModal, which answers IDOK or IDCANCEL.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Window/CommonDialogs.h"

#include <string>

class CDC;

class CCommonDialog : public CDialog {
public:
    explicit CCommonDialog(CWnd* parent) { m_pParentWnd = parent; }

protected:
    HWND OwnerHandle() const { return m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr; }
};

class CFileDialog : public CCommonDialog {
public:
    // The filter in the class library's form: "desc|pattern|...||".
    explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExt = nullptr, LPCSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                         CWnd* parent = nullptr);

    INT_PTR DoModal() override;

    // The chosen file (the first one of a multi-selection).
    CString GetPathName() const;
    CString GetFileName() const;  // name with extension
    CString GetFileExt() const;   // extension without the dot
    CString GetFileTitle() const; // name without extension
    // Iteration over the chosen paths, for OFN_ALLOWMULTISELECT.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    OPENFILENAMEA m_ofn;

protected:
    BOOL m_bOpenFileDialog;

private:
    std::string m_filter; // pairs with zeros
    std::string m_defaultExt;
    char m_szFileName[MAX_PATH];
    char m_szFileTitle[MAX_PATH];
};

class CColorDialog : public CCommonDialog {
public:
    // A non-zero initial colour sets CC_RGBINIT.
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    void SetCurrentColor(COLORREF color);
    // The custom colours shared by every colour dialog of the program.
    static COLORREF* GetSavedCustomColors();

    CHOOSECOLORA m_cc;
};

class CFontDialog : public CCommonDialog {
public:
    // An initial font sets CF_INITTOLOGFONTSTRUCT.
    explicit CFontDialog(const LOGFONTA* initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS,
                         CDC* printer = nullptr, CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    void GetCurrentFont(LPLOGFONTA font) const;
    CString GetFaceName() const { return CString(m_lf.lfFaceName); }
    int GetSize() const { return m_cf.iPointSize; } // tenths of a point
    COLORREF GetColor() const { return m_cf.rgbColors; }
    int GetWeight() const { return m_lf.lfWeight; }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_SEMIBOLD; }
    BOOL IsItalic() const { return m_lf.lfItalic ? TRUE : FALSE; }
    BOOL IsUnderline() const { return m_lf.lfUnderline ? TRUE : FALSE; }
    BOOL IsStrikeOut() const { return m_lf.lfStrikeOut ? TRUE : FALSE; }

    CHOOSEFONTA m_cf;
    LOGFONTA m_lf;
};
