// The download dialog: one file over HTTP into memory through the internet
// functions, the window served while they wait.
#include "Vidmeld/CxImageDlg/DlgURL.h"

#include "Platform/WinInet/AfxInet.h"
#include "Vidmeld/res/resource.h"

#include <cstdlib>

namespace {

constexpr char kCannotOpenSession[] = "cannot open internet session";
constexpr char kCannotConnect[] = "cannot connect to remote server";
constexpr char kCannotOpenRequest[] = "Failed in call to HttpOpenRequest";
constexpr char kReadFailed[] = "An error occurred while downloading the file";
constexpr DWORD kUrlChunk = 1024;

} // namespace

BEGIN_MESSAGE_MAP(CDlgURL, CBaseSkinDlg)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgURL::CDlgURL(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_URL, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_URL);
}

CDlgURL::~CDlgURL() { CloseHandles(); }

void CDlgURL::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnDownload);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Text(dx, IDC_URL_ADDRESS, url);
}

BOOL CDlgURL::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    m_btnDownload.SetIcon(IDI_FILTER_GREEN, CxTargetButton::kIconLeft);
    m_btnCancel.SetIcon(IDI_FILTER_RED, CxTargetButton::kIconLeft);
    return TRUE;
}

void CDlgURL::ServeMessages()
{
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            abortRequested = 1;
            return;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

void CDlgURL::WaitingForServer(HINTERNET handle, DWORD_PTR dialog, DWORD, LPVOID, DWORD)
{
    auto* self = reinterpret_cast<CDlgURL*>(dialog);
    self->ServeMessages();
    if (self->abortRequested && handle == self->request) {
        ::InternetCloseHandle(self->request);
        self->request = nullptr;
    }
}

void CDlgURL::OnOK()
{
    if (!UpdateData(TRUE) || url.IsEmpty() || !finished)
        return;
    m_btnDownload.EnableWindow(FALSE);
    finished = 0;
    abortRequested = 0;
    size = 0;
    data.assign(1, '\0');
    SetDlgItemText(IDC_URL_STATUS, "Connecting to site...");
    CloseHandles();

    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    AfxParseURL(url, service, server, object, port);
    CWinApp* app = AfxGetApp();
    session = ::InternetOpenA(app ? app->m_pszAppName : nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session) {
        Finish(kCannotOpenSession);
        return;
    }
    ::InternetSetStatusCallback(session, &CDlgURL::WaitingForServer);
    const auto context = reinterpret_cast<DWORD_PTR>(this);
    ServeMessages();
    if (abortRequested) {
        Finish(nullptr);
        return;
    }
    connection = ::InternetConnectA(session, server, port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, context);
    if (!connection) {
        Finish(kCannotConnect);
        return;
    }
    ServeMessages();
    if (abortRequested) {
        Finish(nullptr);
        return;
    }
    // Only HTTP and HTTPS addresses make a request.
    LPCSTR accepted[] = {"*/*", nullptr};
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                        (service == AFX_INET_SERVICE_HTTPS ? INTERNET_FLAG_SECURE : 0);
    if (service == AFX_INET_SERVICE_HTTP || service == AFX_INET_SERVICE_HTTPS)
        request = ::HttpOpenRequestA(connection, "GET", object, nullptr, nullptr, accepted, flags, context);
    if (!request) {
        Finish(kCannotOpenRequest);
        return;
    }
    ServeMessages();
    if (abortRequested) {
        Finish(nullptr);
        return;
    }
    // A server that cannot be reached says so; any other failure of the
    // request shows when its body is read.
    if (!::HttpSendRequestA(request, nullptr, 0, nullptr, 0) && !abortRequested) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_INTERNET_CANNOT_CONNECT || error == ERROR_INTERNET_NAME_NOT_RESOLVED) {
            Finish(kCannotConnect);
            return;
        }
    }
    char length[32] = "";
    DWORD lengthSize = sizeof length;
    const long long total = request && ::HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, length, &lengthSize,
                                                        nullptr)
                                ? std::atoll(length)
                                : 0;
    const char* error = ReadBody(total);
    Finish(abortRequested ? nullptr : error);
}

const char* CDlgURL::ReadBody(long long total)
{
    char chunk[kUrlChunk];
    for (;;) {
        DWORD read = 0;
        if (abortRequested)
            return nullptr;
        if (!request || !::InternetReadFile(request, chunk, kUrlChunk, &read))
            return kReadFailed;
        if (read == 0)
            break;
        ServeMessages();
        if (abortRequested)
            return nullptr;
        if (read > maxBytes - static_cast<size_t>(size))
            return kReadFailed;
        data.insert(data.end() - 1, chunk, chunk + read);
        size += static_cast<int>(read);
        CString status;
        status.Format("%d/%d", size, static_cast<int>(total));
        SetDlgItemText(IDC_URL_STATUS, status);
    }
    return nullptr;
}

void CDlgURL::Finish(const char* error)
{
    finished = 1;
    if (abortRequested || error) {
        size = 0;
        data.assign(1, '\0');
    }
    if (abortRequested) {
        EndDialog(IDCANCEL);
        return;
    }
    if (error) {
        errorText = error;
        AfxMessageBox(errorText, MB_OK);
        EndDialog(IDCANCEL);
        return;
    }
    EndDialog(IDOK);
}

void CDlgURL::OnClose()
{
    if (finished) {
        CBaseSkinDlg::OnClose();
        return;
    }
    abortRequested = 1;
    m_btnDownload.EnableWindow(FALSE);
    SetDlgItemText(IDC_URL_STATUS, "Aborting transfer...");
}

void CDlgURL::OnCancel()
{
    if (finished)
        CBaseSkinDlg::OnCancel();
    else
        OnClose();
}

void CDlgURL::CloseHandles()
{
    for (HINTERNET* handle : {&request, &connection, &session})
        if (*handle) {
            ::InternetCloseHandle(*handle);
            *handle = nullptr;
        }
}

void CDlgURL::OnDestroy()
{
    CloseHandles();
    CBaseSkinDlg::OnDestroy();
}
