// The video upload client: logs in to the video-sharing service's account
// interface with an account name and a password, keeps the authorization
// token of the reply and posts a video file with it to the upload interface.
// Endpoints and the developer credentials are settings of section
// "UploadService" of "\globalconfig.dat"; nothing is built in, and without
// them nothing is sent. Every call blocks on the caller's thread.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/WinInet/WinInet.h"

#include <cstddef>
#include <string>

// What a call of the client came to; 0 only when the upload succeeded.
enum UploadResult {
    kUploadDone = 0,
    kUploadNotConfigured = 1, // a setting is missing or unusable: nothing sent
    kUploadFileUnreadable = 2, // the video file cannot be read: nothing sent
    kUploadLoginFailed = 3,    // no connection, a refused log-in or no token
    kUploadNoToken = 4,        // the upload was asked for without a token
    kUploadFailed = 5,         // the transfer broke or the service refused it
};

// One service address: "https://host[:port]", or "http://" to the loopback
// address only. A bare "host[:port]" is HTTPS.
struct UploadEndpoint {
    bool https = true;
    std::string host; // host[:port], as the "Host" header names it
    std::string server; // the host alone (an IPv6 address without brackets)
    INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER; // none given: the scheme's
};

// Parses an address setting; false for anything else than the forms above
// (a path, a user name, another scheme, plain HTTP off the loopback address).
bool ParseUploadEndpoint(const char* text, UploadEndpoint* endpoint);

// The settings of section "UploadService", checked: hosts, the developer
// token (letters and digits) and key (letters, digits, "_" and "-"), and an
// optional file of the certificate authorities trusted in place of the
// system's.
struct UploadServiceSettings {
    UploadEndpoint account;
    UploadEndpoint upload;
    std::string developerToken;
    std::string developerKey;
    std::string caFile; // host path; empty for the system's authorities
    bool usable = false;
};
UploadServiceSettings ReadUploadServiceSettings(const char* settingsFile);

class CYoutubeManager {
public:
    CYoutubeManager();
    virtual ~CYoutubeManager();
    CYoutubeManager(const CYoutubeManager&) = delete;
    CYoutubeManager& operator=(const CYoutubeManager&) = delete;

    // Logs in, uploads the file with the token and closes the connection;
    // the second argument is not used. Nothing at all is sent when the
    // settings are unusable or the file cannot be read, and the file is not
    // sent unless the log-in gave a token. kUploadDone (0) on success.
    int Upload(LPCSTR videoPath, LPCSTR unused, LPCSTR account, LPCSTR password);
    // Posts the account name and password (form-encoded, in the body) to
    // the account service; TRUE when it answered with success and a token
    // line, which the token buffer then holds.
    BOOL Login(LPCSTR account, LPCSTR password);
    // Streams the file to the upload service with the token and the
    // developer headers and reads the whole reply; kUploadDone when the
    // service took it.
    int SendUploadRequest(LPCSTR videoPath, LPCSTR token);
    // Ends the session and its connections.
    void CloseConnection();

    // The token line of the last successful log-in, zero-terminated.
    const char* Token() const { return m_szToken; }

    // The settings file read by each call: "\globalconfig.dat" of the
    // program folder unless set otherwise.
    CString m_strSettingsFile;

private:
    // Opens the session (settings applied) unless open, and connects it to
    // the endpoint in place of an earlier connection.
    BOOL ConnectTo(const UploadEndpoint& endpoint, const UploadServiceSettings& settings);
    // Opens a "POST" request for the path on the connection.
    BOOL OpenPost(const UploadEndpoint& endpoint, LPCSTR path);
    void CloseRequest();

    static constexpr size_t kTokenBufferSize = 1024;
    LPCSTR m_szAcceptTypes[2] = {"text/*", nullptr};
    // The session, its connection and the request in progress; null when
    // closed.
    HINTERNET m_hInternet = nullptr;
    HINTERNET m_hConnect = nullptr;
    HINTERNET m_hRequest = nullptr;
    char m_szToken[kTokenBufferSize]{};
};
