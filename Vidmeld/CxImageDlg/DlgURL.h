// Downloads one file over HTTP or HTTPS into memory: the user types a URL
// and presses "Download"; a status line counts the bytes and the dialog
// closes with OK once the body is in. A close request during the transfer
// aborts it at the next chunk or while it waits for the server, and closes
// with Cancel; a failure says why and closes with Cancel.
#pragma once

#include "Platform/WinInet/WinInet.h"
#include "Vidmeld/CxImageDlg/xTargetButton.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <vector>

class CDlgURL : public CBaseSkinDlg {
public:
    explicit CDlgURL(CWnd* parent = nullptr);
    ~CDlgURL() override;

    BOOL OnInitDialog() override;
    // "Download".
    void OnOK() override;
    void OnClose() override;
    // Cancel during a transfer asks to abort it, as a close request does.
    void OnCancel() override;

    CString url = "http://";
    // The body followed by a terminating zero byte, and its size.
    std::vector<char> data{'\0'};
    int size = 0;
    // The open internet handles of the transfer.
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    int abortRequested = 0;
    int finished = 1;
    CString errorText;
    // The largest body taken; a larger one fails the download.
    size_t maxBytes = 64u << 20;

    CxTargetButton m_btnDownload;
    CxTargetButton m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // While a call waits for the server: serves the window's messages and,
    // once an abort is asked for, closes the request, which ends the call.
    static void WaitingForServer(HINTERNET handle, DWORD_PTR dialog, DWORD status, LPVOID, DWORD);
    // Serves the window's messages so that a close request gets through.
    void ServeMessages();
    // The body's chunks until its end; the error text of a failure.
    const char* ReadBody(long long total);
    void Finish(const char* error);
    void CloseHandles();
};
