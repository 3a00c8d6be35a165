// The class library's dialogs: CDialog over the dialog manager, and data
// exchange between dialog controls and member variables (CDataExchange,
// DDX_ and DDV_ functions).
//
// - DoModal builds the dialog from its template with the owner disabled
//   and runs the window's modal loop (RunModalLoop), whose
//   PreTranslateMessage gives the keys to IsDialogMessage.
// - OnInitDialog loads the members into the controls (UpdateData(FALSE));
//   OnOK saves and validates them (UpdateData(TRUE)) and ends the dialog
//   only when that succeeds.
// - A DDX_/DDV_ function that finds a bad value shows why in a message box
//   (AfxMessageBox), puts the focus on the control and fails the exchange:
//   UpdateData then answers FALSE and the dialog stays open.
#pragma once

#include "Platform/Afx/AfxWin.h"

#include <string>

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCTSTR templateName, CWnd* parent = nullptr);

    // A template given in memory instead of by name; it must outlive the
    // dialog's window.
    BOOL InitModalIndirect(const DialogTemplate* tmpl, CWnd* parent = nullptr);
    virtual INT_PTR DoModal();

    // Modeless dialogs.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL Create(LPCTSTR templateName, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DialogTemplate* tmpl, CWnd* parent = nullptr);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void GotoDlgCtrl(CWnd* control)
    {
        if (control)
            ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
    }
    void SetDefID(UINT id) { ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0); }
    DWORD GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }
    void MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }

    BOOL PreTranslateMessage(MSG* msg) override;

    CWnd* m_pParentWnd = nullptr;
    LPCTSTR m_lpszTemplateName = nullptr; // a name, or MAKEINTRESOURCE of the id
    UINT m_nIDHelp = 0;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    const DialogTemplate* FindTemplate() const;
    // The owner of a new dialog: the parent's top-level window, else (but
    // for the application's main window, which has none) the active
    // window, else the application's main window.
    HWND OwnerWindow() const;
    BOOL CreateFromTemplate(const DialogTemplate* tmpl, CWnd* parent);

    std::string m_templateName; // keeps a named template's name alive
    const DialogTemplate* m_pTemplate = nullptr;
};

// One exchange between a window's controls and its members.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    // The control with this id, remembered as the one a failure points at;
    // null when there is none (the exchange then fails).
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Ends the exchange as failed: when saving, the focus goes to the last
    // prepared control (an edit control's text selected).
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value); // also DWORD, the same type here
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// `id` is the first radio button of a group: the value is the index of the
// checked one, -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
// Subclasses the control into the object the first time.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
void DDV_MinMaxLongLong(CDataExchange* dx, long long value, long long minimum, long long maximum);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum);
void DDV_MinMaxDouble(CDataExchange* dx, double const& value, double minimum, double maximum);
// Also limits the edit control's length when loading.
void DDV_MaxChars(CDataExchange* dx, CString const& value, int count);
