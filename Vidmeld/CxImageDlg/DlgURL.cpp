/*
 * Runs a blocking libcurl transfer on the dialog's own thread and keeps the window alive from
 * inside its callbacks. OnOK sets up the handle and a local reply; TakeHeader and TakeChunk feed
 * that reply, while TakeChunk and TakeProgress serve messages and stop the transfer once
 * abortRequested is set. Every outcome ends in Finish, which closes the dialog. The session handle
 * is kept between downloads and freed when the window or the object goes.
 */
#include "Vidmeld/CxImageDlg/DlgURL.h"

#include "Vidmeld/res/resource.h"

#include "Platform/WinInet/CurlLibrary.h"

namespace {

constexpr char kReadFailed[] = "An error occurred while downloading the file";

// libcurl, loaded by the first download.
const CurlLibrary& DownloadCurl() { return *LoadedCurl(); }

} // namespace

BEGIN_MESSAGE_MAP(CDlgURL, CBaseSkinDlg)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgURL::CDlgURL(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_URL, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_URL);
}

// Frees a handle that OnDestroy has not already released and cleared.
CDlgURL::~CDlgURL()
{
    if (session)
        DownloadCurl().easy_cleanup(static_cast<CURL*>(session));
}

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
    // The null window takes messages for the whole thread, whose normal loop is stalled while
    // easy_perform runs.
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Posted again so that the outer message loop also sees the quit; returning at once avoids
        // picking it up here a second time.
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            abortRequested = 1;
            return;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

size_t CDlgURL::TakeHeader(char* line, size_t unit, size_t count, void* dialog)
{
    static_cast<CDlgURL*>(dialog)->m_pReply->HeaderLine(line, unit * count);
    // libcurl treats any other count as a failed write.
    return unit * count;
}

size_t CDlgURL::TakeChunk(char* chunk, size_t unit, size_t count, void* dialog)
{
    auto* self = static_cast<CDlgURL*>(dialog);
    // Served before the chunk is stored, so a close request already waiting stops the transfer
    // here.
    self->ServeMessages();
    if (self->abortRequested)
        return 0;
    // A refused chunk returns 0, which makes easy_perform fail, and OnOK then reports the general
    // read error.
    if (!self->m_pReply->Append(chunk, unit * count)) {
        self->m_bTooLarge = true;
        return 0;
    }
    self->SetDlgItemText(IDC_URL_STATUS, self->m_pReply->Status().c_str());
    return unit * count;
}

// libcurl calls this even when no data arrives, so a silent server does not block a close request.
// A nonzero result ends the transfer.
int CDlgURL::TakeProgress(void* dialog, long long, long long, long long, long long)
{
    auto* self = static_cast<CDlgURL*>(dialog);
    self->ServeMessages();
    return self->abortRequested ? 1 : 0;
}

void CDlgURL::OnOK()
{
    // The finished test blocks a second start: messages served during easy_perform could otherwise
    // re-enter this method.
    if (!UpdateData(TRUE) || url.IsEmpty() || !finished)
        return;
    m_btnDownload.EnableWindow(FALSE);
    finished = 0;
    abortRequested = 0;
    m_bTooLarge = false;
    SetDlgItemText(IDC_URL_STATUS, "Connecting to site...");
    // Must come before the first DownloadCurl call, which dereferences this pointer.
    if (!LoadedCurl()) {
        Finish("cannot open internet session");
        return;
    }
    if (!session)
        session = DownloadCurl().easy_init();
    CURL* curl = static_cast<CURL*>(session);
    if (!curl) {
        Finish("cannot open internet session");
        return;
    }
    // Clears options left by an earlier download, so all of them are set again below.
    DownloadCurl().easy_reset(curl);
    DownloadReply reply(maxBytes);
    // Points at a local, so it is valid only during easy_perform and is cleared right after.
    m_pReply = &reply;
    DownloadCurl().easy_setopt(curl, CURLOPT_URL, url.GetString());
    // A URL without a scheme is HTTP; nothing but HTTP and HTTPS is
    // fetched, redirections included.
    DownloadCurl().easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "http");
    DownloadCurl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    DownloadCurl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    DownloadCurl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    DownloadCurl().easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    DownloadCurl().easy_setopt(curl, CURLOPT_USERAGENT, "Vidmeld");
    DownloadCurl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Small chunks make TakeChunk run often, which keeps the window and the byte count responsive.
    DownloadCurl().easy_setopt(curl, CURLOPT_BUFFERSIZE, 1024L);
    DownloadCurl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CDlgURL::TakeHeader);
    DownloadCurl().easy_setopt(curl, CURLOPT_HEADERDATA, this);
    DownloadCurl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CDlgURL::TakeChunk);
    DownloadCurl().easy_setopt(curl, CURLOPT_WRITEDATA, this);
    DownloadCurl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CDlgURL::TakeProgress);
    DownloadCurl().easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // Progress calls are off by default; without this TakeProgress would never run.
    DownloadCurl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode result = DownloadCurl().easy_perform(curl);
    m_pReply = nullptr;
    // Tested before the result, because an aborted transfer returns an error code that should not
    // be shown, and one that completed anyway still counts as cancelled.
    if (abortRequested) {
        Finish(nullptr);
        return;
    }
    switch (result) {
    case CURLE_OK:
        data = reply.Data();
        // The default limit of 67108864 bytes fits an int; a raised maxBytes must fit too.
        size = static_cast<int>(reply.Received());
        Finish(nullptr);
        return;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        Finish("cannot connect to remote server");
        return;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        Finish("Failed in call to HttpOpenRequest");
        return;
    default:
        Finish(kReadFailed);
        return;
    }
}

void CDlgURL::Finish(const char* error)
{
    // Set first, so that OnClose and OnCancel close normally from here on.
    finished = 1;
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
    // Only asks for the abort: the window must outlive easy_perform, whose callbacks still use
    // this object.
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

void CDlgURL::OnDestroy()
{
    if (session) {
        DownloadCurl().easy_cleanup(static_cast<CURL*>(session));
        // Cleared so that the destructor does not free the handle twice.
        session = nullptr;
    }
    CBaseSkinDlg::OnDestroy();
}
