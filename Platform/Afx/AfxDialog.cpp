/*
 * Runs modal and modeless dialogs made from templates and moves values between their controls and
 * the members of the dialog object. DoModal disables the owner, creates the window, runs the loop
 * until EndDialog and returns the stored result. UpdateData passes a CDataExchange to
 * DoDataExchange, whose DDX functions copy one value in the direction of m_bSaveAndValidate and
 * whose DDV functions check it when saving. A failure travels as a DataExchangeFailed exception up
 * to UpdateData, which turns it into FALSE. The exchange object remembers the last control
 * prepared, so a DDV call belongs directly after the DDX call for the same value.
 */
#include "Platform/Afx/AfxDialog.h"

#include "Platform/Window/BasicControls.h"
#include "Platform/Window/DialogManager.h"
#include "Platform/Window/ListControls.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Thrown by CDataExchange::Fail and caught by UpdateData.
struct DataExchangeFailed {};

// ------------------------------------------------------- number parsing

const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// A whole number with blanks around it and nothing else.
bool ParseInteger(const char* text, long long& value)
{
    // "12" and " 12 " pass, while "", "12a" and "1 2" fail, since what follows the digits must be
    // blanks up to the end. The value is written before these checks and counts only when the
    // answer is true.
    const char* p = SkipBlanks(text);
    if (!*p)
        return false;
    errno = 0;
    char* end = nullptr;
    value = strtoll(p, &end, 10);
    return end != p && errno != ERANGE && !*SkipBlanks(end);
}

bool ParseUnsigned(const char* text, unsigned long long& value)
{
    const char* p = SkipBlanks(text);
    // strtoull accepts a minus sign and wraps the number round, so "-1" would turn into a huge
    // value; demanding a digit first refuses it, and a plus sign too.
    if (*p < '0' || *p > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    value = strtoull(p, &end, 10);
    return end != p && errno != ERANGE && !*SkipBlanks(end);
}

bool ParseReal(const char* text, double& value)
{
    // strtod also reads "inf" and "nan", which pass here and are turned away by ExchangeReal.
    const char* p = SkipBlanks(text);
    if (!*p)
        return false;
    errno = 0;
    char* end = nullptr;
    value = strtod(p, &end);
    return end != p && errno != ERANGE && !*SkipBlanks(end);
}

CString TextOf(HWND control)
{
    CString text;
    CWnd::FromHandle(control)->GetWindowText(text);
    return text;
}

void SetText(HWND control, const char* text) { ::SetWindowTextA(control, text); }

// Shows the message first and moves the focus afterwards, once the box is closed. Fail throws, so
// code after a call to this function does not run and the caller's member keeps its old value.
[[noreturn]] void Complain(CDataExchange* dx, const CString& message)
{
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    dx->Fail();
}

// The limits are those of the member's type, which makes the final cast lossless: "3000000000"
// parses as a long long but is above INT_MAX and is refused for an int.
template <class Signed> void ExchangeSigned(CDataExchange* dx, int id, Signed& value, long long low, long long high)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        SetText(control, std::to_string(value).c_str());
        return;
    }
    long long parsed = 0;
    if (!ParseInteger(TextOf(control), parsed) || parsed < low || parsed > high)
        Complain(dx, "Please enter an integer.");
    value = static_cast<Signed>(parsed);
}

template <class Real> void ExchangeReal(CDataExchange* dx, int id, Real& value, int digits)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        char text[64];
        // The number of digits is what the type holds reliably. A float of 0.1 is about
        // 0.10000000149 as a double, and with FLT_DIG digits it still shows as 0.1.
        snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        SetText(control, text);
        return;
    }
    // Infinities, NaN and numbers past the member's type are no numbers it holds.
    double parsed = 0;
    // For a float, "1e39" is a finite double but lies beyond the largest float, so it is refused
    // before the cast.
    if (!ParseReal(TextOf(control), parsed) || !std::isfinite(parsed) ||
        std::fabs(parsed) > static_cast<double>(std::numeric_limits<Real>::max()))
        Complain(dx, "Please enter a number.");
    value = static_cast<Real>(parsed);
}

CString FormatReal(double value)
{
    CString text;
    text.Format("%.*g", DBL_DIG, value);
    return text;
}

} // namespace

// ------------------------------------------------------------- CDialog

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_pParentWnd(parent), m_lpszTemplateName(MAKEINTRESOURCE(templateId)), m_nIDHelp(templateId)
{
}

// A textual name is copied, so the caller's string may go away before DoModal. An integer id
// packed into the pointer is kept as it is, because there is no text behind it to copy.
CDialog::CDialog(LPCTSTR templateName, CWnd* parent) : m_pParentWnd(parent)
{
    if (!templateName || IS_INTRESOURCE(templateName)) {
        m_lpszTemplateName = templateName;
    } else {
        m_templateName = templateName;
        m_lpszTemplateName = m_templateName.c_str();
    }
}

// Keeps the pointer and not a copy: the template has to live until DoModal has used it.
BOOL CDialog::InitModalIndirect(const DialogTemplate* tmpl, CWnd* parent)
{
    m_pTemplate = tmpl;
    m_pParentWnd = parent;
    return tmpl != nullptr;
}

const DialogTemplate* CDialog::FindTemplate() const
{
    // A template given directly takes precedence over a name or id.
    if (m_pTemplate)
        return m_pTemplate;
    return m_lpszTemplateName ? FindDialogTemplate(nullptr, m_lpszTemplateName) : nullptr;
}

HWND CDialog::OwnerWindow() const
{
    // The top-level window is taken because DoModal disables the owner, and disabling a child
    // would leave the rest of its window open to input.
    if (m_pParentWnd && m_pParentWnd->m_hWnd)
        return ::GetAncestor(m_pParentWnd->m_hWnd, GA_ROOT);
    // The application's main window belongs to no other window (a popup
    // active as it opens would otherwise own it).
    if (AfxGetMainWnd() == this)
        return nullptr;
    if (HWND active = ::GetActiveWindow())
        return active;
    CWnd* main = AfxGetMainWnd();
    return main && main != this ? main->m_hWnd : nullptr;
}

INT_PTR CDialog::DoModal()
{
    const DialogTemplate* tmpl = FindTemplate();
    // -1 also answers a second DoModal while the object still has a window.
    if (!tmpl || m_hWnd)
        return -1;
    HWND owner = OwnerWindow();
    // An owner that is already disabled, by an outer modal dialog for instance, is left alone here
    // and is not enabled at the end either.
    const bool disable = owner && ::IsWindowEnabled(owner);
    if (disable)
        ::EnableWindow(owner, FALSE);
    // Both are set before the window exists, since OnInitDialog runs during creation and may
    // already call EndDialog. If creation fails, the result stays -1.
    m_bContinueModal = TRUE;
    m_nModalResult = -1;
    // The hook ties the window being created to this object, so that its first messages arrive
    // here; it must be removed straight after the creation.
    AfxHookWindowCreate(this);
    HWND dialog = winsys::CreateDialogFromTemplate(AfxGetInstanceHandle(), *tmpl, owner, nullptr, 0, true,
                                                   disable ? owner : nullptr);
    AfxUnhookWindowCreate();
    // m_bContinueModal is tested again because OnInitDialog may have ended the dialog, in which
    // case it is neither shown nor run.
    if (dialog && m_hWnd == dialog && m_bContinueModal) {
        // A dialog that showed itself (maximised, say) keeps its state.
        if (!::IsWindowVisible(dialog))
            ShowWindow(SW_SHOWNORMAL);
        winsys::NotifyModalDialog(dialog);
        RunModalLoop();
    }
    m_bContinueModal = FALSE;
    // The owner comes back before the dialog goes, so that it is activated.
    if (disable && ::IsWindow(owner) && !::IsWindowEnabled(owner))
        ::EnableWindow(owner, TRUE);
    // The window may be gone by now if it was destroyed while the loop ran.
    if (m_hWnd) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        DestroyWindow();
    }
    return m_nModalResult;
}

// The modeless way: it returns at once, disables no owner and runs no loop, so the object has to
// outlive the window. Here the parent's own window is passed as owner, and OwnerWindow is asked
// just when the parent has none. A null parent leaves the one from the constructor in force.
BOOL CDialog::CreateFromTemplate(const DialogTemplate* tmpl, CWnd* parent)
{
    if (!tmpl || m_hWnd)
        return FALSE;
    if (parent)
        m_pParentWnd = parent;
    HWND owner = m_pParentWnd && m_pParentWnd->m_hWnd ? m_pParentWnd->m_hWnd : OwnerWindow();
    AfxHookWindowCreate(this);
    HWND dialog = winsys::CreateDialogFromTemplate(AfxGetInstanceHandle(), *tmpl, owner, nullptr, 0, false, nullptr);
    AfxUnhookWindowCreate();
    return dialog != nullptr && m_hWnd == dialog;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCE(templateId), parent); }

BOOL CDialog::Create(LPCTSTR templateName, CWnd* parent)
{
    if (templateName && !IS_INTRESOURCE(templateName)) {
        m_templateName = templateName;
        m_lpszTemplateName = m_templateName.c_str();
    } else {
        m_lpszTemplateName = templateName;
    }
    return CreateFromTemplate(FindTemplate(), parent);
}

BOOL CDialog::CreateIndirect(const DialogTemplate* tmpl, CWnd* parent)
{
    m_pTemplate = tmpl;
    return CreateFromTemplate(tmpl, parent);
}

// The answer goes back to the dialog manager: TRUE lets it set the initial focus, and an override
// that has set the focus itself returns FALSE.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog()
{
    // Brings values assigned to the members before DoModal into the controls. An override that
    // skips this base call starts with controls that were not filled.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A value that fails its check keeps the dialog open, and the user can correct it.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result)
{
    // During DoModal the loop has to be told to stop; otherwise the result is just stored. DoModal
    // destroys the window after its loop has returned.
    if (m_bContinueModal)
        EndModalLoop(result);
    else
        m_nModalResult = result;
    if (m_hWnd)
        ::EndDialog(m_hWnd, result);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Keyboard messages for this dialog or its descendants go to IsDialogMessageA, which handles
    // Tab, arrows, Enter and Escape. TRUE means the message is used up and must not be dispatched
    // again.
    if (!m_hWnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, msg);
}

// -------------------------------------------------------- data exchange

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailed&) {
        // Values exchanged before the failure stay in their members or controls; nothing is rolled
        // back.
        return FALSE;
    }
    return TRUE;
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    // Emptied first, so a missing control yields an empty text and 0 instead of the caller's old
    // contents.
    text.Empty();
    HWND control = ::GetDlgItem(m_hWnd, id);
    if (!control)
        return 0;
    FromHandle(control)->GetWindowText(text);
    return text.GetLength();
}

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (!control) {
        fprintf(stderr, "data exchange: no control %d in the dialog\n", id);
        // Throws directly and not through Fail, as there is no control to give the focus to.
        // UpdateData therefore returns FALSE in either direction.
        throw DataExchangeFailed{};
    }
    m_hWndLastControl = control;
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    // PrepareCtrl clears the edit flag, so the flag has to be set after this call.
    HWND control = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail()
{
    // The focus moves to the offending control when saving; when loading, the exception alone is
    // raised.
    if (m_bSaveAndValidate && m_hWndLastControl && ::IsWindow(m_hWndLastControl) && m_pDlgWnd) {
        // WM_NEXTDLGCTL selects an edit control's text as well.
        ::SendMessageA(m_pDlgWnd->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWndLastControl), TRUE);
        if (::GetFocus() != m_hWndLastControl)
            ::SetFocus(m_hWndLastControl);
    }
    throw DataExchangeFailed{};
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = TextOf(control);
    else
        SetText(control, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeSigned(dx, id, value, INT_MIN, INT_MAX); }

void DDX_Text(CDataExchange* dx, int id, long& value) { ExchangeSigned(dx, id, value, LONG_MIN, LONG_MAX); }

// Has its own parsing because ExchangeSigned would accept a minus sign. Parsing in 64 bits lets
// "4294967296" be seen as one above UINT_MAX and refused, not wrapped to 0.
void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        SetText(control, std::to_string(value).c_str());
        return;
    }
    unsigned long long parsed = 0;
    if (!ParseUnsigned(TextOf(control), parsed) || parsed > UINT_MAX)
        Complain(dx, "Please enter a positive integer.");
    value = static_cast<UINT>(parsed);
}

void DDX_Text(CDataExchange* dx, int id, double& value) { ExchangeReal(dx, id, value, DBL_DIG); }

void DDX_Text(CDataExchange* dx, int id, float& value) { ExchangeReal(dx, id, value, FLT_DIG); }

// The value is the button's check state, 0 or 1, and 2 for the indeterminate state of a
// three-state button.
void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// The id must be that of the group's first button. The value is the zero-based place among the
// radio buttons, so with three buttons 1 means the second. Loading -1 matches no index and clears
// them all; saving gives -1 when none is checked.
void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND first = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = -1;
    // The group: from the first button up to the next WS_GROUP control.
    int index = 0;
    for (HWND control = first; control; control = ::GetWindow(control, GW_HWNDNEXT)) {
        if (control != first && (::GetWindowLongPtrA(control, GWL_STYLE) & WS_GROUP))
            break;
        // Other controls between the buttons, such as labels, are passed over without using up an
        // index.
        if (!(::SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED && value == -1)
                value = index;
        } else {
            ::SendMessageA(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// -1 stands for no selection in both directions: CB_GETCURSEL returns it, and CB_SETCURSEL takes
// it to clear the selection.
void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        // Reads the visible text and not the list entry, so text typed into an edit field is kept
        // even if the list lacks it.
        value = TextOf(control);
        return;
    }
    // A list entry that begins with the text is selected; a drop-down
    // with an edit field takes the text itself when none does.
    if (::SendMessageA(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value))) == CB_ERR)
        SetText(control, value);
}

// As with the combo box, -1 means no selection. These messages suit list boxes with single
// selection.
void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(control, LB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // Attaching happens once, normally in the UpdateData call from OnInitDialog. Later exchanges
    // return here and leave the last control unchanged.
    if (control.m_hWnd)
        return;
    HWND window = dx->PrepareCtrl(id);
    if (!control.SubclassWindow(window)) {
        fprintf(stderr, "data exchange: control %d is attached to another object\n", id);
        dx->Fail();
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum)
{
    // Both limits are allowed values. The DDX call has already stored the number, so after a
    // refusal the member holds the rejected value and UpdateData's FALSE is the sign not to use
    // it.
    if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return;
    CString message;
    message.Format("Please enter an integer between %d and %d.", minimum, maximum);
    Complain(dx, message);
}

void DDV_MinMaxLongLong(CDataExchange* dx, long long value, long long minimum, long long maximum)
{
    if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return;
    CString message;
    message.Format("Please enter an integer between %lld and %lld.", minimum, maximum);
    Complain(dx, message);
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum)
{
    if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return;
    CString message;
    message.Format("Please enter an integer between %u and %u.", minimum, maximum);
    Complain(dx, message);
}

void DDV_MinMaxDouble(CDataExchange* dx, double const& value, double minimum, double maximum)
{
    // A NaN fails both comparisons and is refused as well.
    if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return;
    CString message;
    // The casts are needed because a variadic call must receive plain pointers; the temporary
    // strings live until the call is over.
    message.Format("Please enter a number between %s and %s.", static_cast<LPCTSTR>(FormatReal(minimum)),
                   static_cast<LPCTSTR>(FormatReal(maximum)));
    Complain(dx, message);
}

void DDV_MaxChars(CDataExchange* dx, CString const& value, int count)
{
    if (!dx->m_bSaveAndValidate) {
        // Loading limits what the user can type, but just for controls prepared as edit controls.
        // After DDX_CBString no limit is sent and the length is checked on saving alone.
        if (dx->m_hWndLastControl && dx->m_bEditLastControl)
            ::SendMessageA(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(count), 0);
        return;
    }
    // Still needed for edit controls, since EM_LIMITTEXT does not shorten text that is already
    // there.
    if (value.GetLength() <= count)
        return;
    CString message;
    message.Format("Please enter no more than %d characters.", count);
    Complain(dx, message);
}
