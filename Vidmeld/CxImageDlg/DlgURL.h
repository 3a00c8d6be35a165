// Downloads one file over HTTP or HTTPS into memory: the user types a URL
// and presses "Download"; a status line counts the bytes and the dialog
// closes with OK once the body is in. A close request during the transfer
// aborts it at the next chunk and closes with Cancel; a failure says why
// and closes with Cancel.
#pragma once

#include "Vidmeld/CxImageDlg/DownloadReply.h"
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
    // The transfer (a libcurl easy handle), open from the first download
    // until the window goes.
    void* session = nullptr;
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
    static size_t TakeChunk(char* chunk, size_t unit, size_t count, void* dialog);
    static size_t TakeHeader(char* line, size_t unit, size_t count, void* dialog);
    static int TakeProgress(void* dialog, long long, long long, long long, long long);
    // Serves the window's messages so that a close request gets through.
    void ServeMessages();
    void Finish(const char* error);

    DownloadReply* m_pReply = nullptr;
    bool m_bTooLarge = false;
};
