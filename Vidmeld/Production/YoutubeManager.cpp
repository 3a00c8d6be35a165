// The video upload client over the platform's internet functions, and its
// settings.
#include "Vidmeld/Production/YoutubeManager.h"

#include "Platform/Kernel/HostPath.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/Production/UploadReply.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the upload settings, logs in, and streams a video file in a second HTTP exchange. Upload
// runs the whole path: Login fills m_szToken, SendUploadRequest sends that token back with the
// file, and CloseConnection ends the session. Both exchanges go through ConnectTo, OpenPost and
// CloseRequest in that order, on one set of handles held by the object, so one object can serve
// one call at a time. The settings are read again at each step, so an edit between the log-in and
// the transfer takes effect.
constexpr const char* kUploadSection = "UploadService";
constexpr const char* kLoginPath = "/accounts/ClientLogin";
constexpr const char* kUploadPath = "/action/GetUploadToken";
// The pieces the file is sent in: large enough that it goes in few writes.
constexpr size_t kUploadPieceBytes = 512 * 1024;
// A connection gives up when it takes this long, and a transfer when it
// stalls this long.
constexpr DWORD kUploadConnectMs = 30000;
constexpr DWORD kUploadStallMs = 120000;

bool AllOf(const std::string& text, bool (*allowed)(unsigned char))
{
    for (const char c : text)
        if (!allowed(static_cast<unsigned char>(c)))
            return false;
    // Empty text fails although no character was refused; this is what makes the host, the port
    // digits, the developer token and the key mandatory.
    return !text.empty();
}

bool HostNameChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; }
bool Ipv6Char(unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }
bool TokenChar(unsigned char c) { return std::isalnum(c); }
bool KeyChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; }

// Takes the host with its brackets still on. Names are not resolved, so "localhost" is refused,
// and so is any longer spelling of "[::1]".
bool LoopbackHost(const std::string& host)
{
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return host == "[::1]";
}

// A readable regular file: its descriptor and length, or -1.
int OpenVideo(LPCSTR path, long long* length)
{
    if (!path || !*path)
        return -1;
    const HostPath host = ResolveHostPath(path);
    if (!host.valid)
        return -1;
    const int fd = ::open(host.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info{};
    // The check and the length are taken from the open descriptor, not the path, so they describe
    // the very file that will be read even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    *length = static_cast<long long>(info.st_size);
    // The caller owns the descriptor from here and must close it.
    return fd;
}

// The percent-encoding of a form field: every byte but letters, digits
// and "-._~".
std::string FormField(LPCSTR value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string field;
    for (const char* at = value ? value : ""; *at; ++at) {
        // Unsigned, so that a byte of 0x80 or more gives a table index of 0 to 15 below and a
        // valid argument to isalnum. For example "@" is 0x40 and becomes "%40".
        const unsigned char c = static_cast<unsigned char>(*at);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            field += static_cast<char>(c);
        } else {
            field += '%';
            field += kHex[c >> 4];
            field += kHex[c & 15];
        }
    }
    return field;
}

// The request answered with success.
bool UploadAnsweredWell(HINTERNET request)
{
    // HttpQueryInfoA reads size as the room in status, and the number flag makes it store a DWORD
    // there instead of text.
    DWORD status = 0, size = sizeof status;
    return HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
           status >= 200 && status < 300;
}

} // namespace

// Strips the scheme, one trailing slash and the port in turn, then checks what is left as the
// host. The endpoint is written only after every check has passed, so a refused text leaves it as
// it was.
bool ParseUploadEndpoint(const char* text, UploadEndpoint* endpoint)
{
    std::string rest = text ? text : "";
    bool https = true;
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        std::string name = rest.substr(0, scheme);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "https" && name != "http")
            return false;
        https = name == "https";
        rest.erase(0, scheme + 3);
    }
    // Only one slash goes: "host/" is accepted, while in "host//" or "host/path" a slash remains
    // and fails the character check.
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    std::string host = rest, port;
    const size_t colon = rest.rfind(':');
    // A colon with a "]" after it belongs to an IPv6 address, not to a port. "[::1]" therefore has
    // no port, while "[::1]:8080" splits into "[::1]" and "8080".
    if (colon != std::string::npos && rest.find(']', colon) == std::string::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        // The limit of five digits comes before std::stoi, so the largest number it can meet is
        // 99999 and it cannot throw.
        if (port.empty() || port.size() > 5 || !AllOf(port, [](unsigned char c) -> bool { return std::isdigit(c); }) ||
            std::stoi(port) < 1 || std::stoi(port) > 65535)
            return false;
    }
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    // The tests of the first character belong to the unbracketed case alone. AllOf has already
    // refused an empty host by then, so front() has a character to read.
    if (bracketed ? !AllOf(host.substr(1, host.size() - 2), &Ipv6Char)
                  : !AllOf(host, &HostNameChar) || host.front() == '-' || host.front() == '.')
        return false;
    if (!https && !LoopbackHost(host))
        return false;
    endpoint->https = https;
    endpoint->host = rest;
    endpoint->server = bracketed ? host.substr(1, host.size() - 2) : host;
    endpoint->port = port.empty() ? INTERNET_INVALID_PORT_NUMBER : static_cast<INTERNET_PORT>(std::stoi(port));
    return true;
}

UploadServiceSettings ReadUploadServiceSettings(const char* settingsFile)
{
    UploadServiceSettings settings;
    const bool hosts = ParseUploadEndpoint(GetIniString(settingsFile, kUploadSection, "AccountServer"), &settings.account) &&
                       ParseUploadEndpoint(GetIniString(settingsFile, kUploadSection, "UploadServer"), &settings.upload);
    settings.developerToken = GetIniString(settingsFile, kUploadSection, "DeveloperToken").str();
    settings.developerKey = GetIniString(settingsFile, kUploadSection, "DeveloperKey").str();
    const CString caFile = GetIniString(settingsFile, kUploadSection, "CAFile");
    // With no CAFile entry this stays true. A file that is named but cannot be read makes the
    // settings unusable, rather than falling back to the system's authorities.
    bool authorities = true;
    if (!caFile.IsEmpty()) {
        const HostPath host = ResolveHostPath(caFile);
        authorities = host.valid && ::access(host.path.c_str(), R_OK) == 0;
        settings.caFile = host.path;
    }
    // Both values are placed in header lines by SendUploadRequest; these character sets keep
    // spaces and line breaks out of them.
    settings.usable = hosts && authorities && AllOf(settings.developerToken, &TokenChar) &&
                      AllOf(settings.developerKey, &KeyChar);
    return settings;
}

CYoutubeManager::CYoutubeManager() : m_strSettingsFile(GlobalConfigPath()) {}

CYoutubeManager::~CYoutubeManager()
{
    CloseConnection();
    // Unlike a plain memset just before the object ends, explicit_bzero is not dropped by the
    // optimizer.
    explicit_bzero(m_szToken, sizeof m_szToken);
}

int CYoutubeManager::Upload(LPCSTR videoPath, LPCSTR, LPCSTR account, LPCSTR password)
{
    if (!ReadUploadServiceSettings(m_strSettingsFile).usable)
        return kUploadNotConfigured;
    long long length = 0;
    // Opened only as a test, so that an unreadable file is reported before the password is sent.
    // SendUploadRequest opens it again for the transfer.
    const int fd = OpenVideo(videoPath, &length);
    if (fd < 0)
        return kUploadFileUnreadable;
    ::close(fd);
    int result = kUploadLoginFailed;
    if (Login(account, password))
        result = SendUploadRequest(videoPath, m_szToken);
    // Reached after a failed log-in as well. It does not clear the token, which Token() still
    // returns afterwards.
    CloseConnection();
    return result;
}

BOOL CYoutubeManager::Login(LPCSTR account, LPCSTR password)
{
    // Cleared before anything can fail, so a failed log-in leaves an empty token and not that of
    // an earlier account.
    explicit_bzero(m_szToken, sizeof m_szToken);
    const UploadServiceSettings settings = ReadUploadServiceSettings(m_strSettingsFile);
    if (!settings.usable || !ConnectTo(settings.account, settings) || !OpenPost(settings.account, kLoginPath))
        return FALSE;
    // The account and the password travel in the body alone, form-encoded.
    std::string body = "AccountType=HOSTED_OR_GOOGLE&Email=" + FormField(account) + "&Passwd=" + FormField(password) +
                       "&service=xapi&source=Fernsparrow-FilmQuartz-v4.5.0";
    // A header length of -1 tells the call to measure the zero-terminated text itself.
    const BOOL sent = HttpSendRequestA(m_hRequest, "Content-Type:application/x-www-form-urlencoded",
                                       static_cast<DWORD>(-1), body.data(), static_cast<DWORD>(body.size()));
    explicit_bzero(body.data(), body.size());
    std::string reply;
    // The status and reply are read through the request handle, so this must come before
    // CloseRequest.
    const bool answered = sent && UploadAnsweredWell(m_hRequest) && ReadUploadReply(m_hRequest, &reply);
    CloseRequest();
    if (!answered)
        return FALSE;
    const std::string token = LoginTokenLine(reply.data(), reply.size());
    if (token.empty())
        return FALSE;
    std::memcpy(m_szToken, token.c_str(), token.size() + 1);
    return TRUE;
}

int CYoutubeManager::SendUploadRequest(LPCSTR videoPath, LPCSTR token)
{
    const UploadServiceSettings settings = ReadUploadServiceSettings(m_strSettingsFile);
    if (!settings.usable)
        return kUploadNotConfigured;
    const size_t tokenLength = token ? std::strlen(token) : 0;
    // A token passes only if LoginTokenLine, which Login also takes it from, gives it back
    // unchanged. The length test comes first and also stops a null token.
    if (tokenLength == 0 || LoginTokenLine(token, tokenLength) != std::string(token, tokenLength))
        return kUploadNoToken;
    long long length = 0;
    // The length found here is announced as Content-Length and bounds the loop below. If the file
    // grows meanwhile, the extra bytes are not sent.
    const int fd = OpenVideo(videoPath, &length);
    if (fd < 0)
        return kUploadFileUnreadable;
    if (!ConnectTo(settings.upload, settings) || !OpenPost(settings.upload, kUploadPath)) {
        ::close(fd);
        return kUploadFailed;
    }
    // The service's headers in their order; the length rules the body's.
    const std::string headers = "Host: " + settings.upload.host + "\r\n" +
                                "Authorization: GoogleLogin " + token + "\r\n" +
                                "X-GData-Client: ytapi-fernsparrow-FilmQuartz-" + settings.developerToken + "-0\r\n" +
                                "X-GData-Key: key=" + settings.developerKey + "\r\n" +
                                "Content-Length: " + std::to_string(length) + "\r\n" +
                                "Content-Type: application/atom+xml; charset=UTF-8\r\n";
    INTERNET_BUFFERSA buffers{};
    buffers.dwStructSize = sizeof buffers;
    buffers.lpcszHeader = headers.c_str();
    buffers.dwHeadersLength = static_cast<DWORD>(headers.size());
    // Sends the headers alone; the body follows through InternetWriteFile, and HttpEndRequestA
    // must close it before the status can be asked for.
    bool sent = HttpSendRequestExA(m_hRequest, &buffers, nullptr, 0, 0);
    // The file streams through in pieces; one that ends early or fails to
    // read stops the upload.
    std::vector<char> piece(kUploadPieceBytes);
    long long remaining = length;
    // A file of 1,200,000 bytes goes in pieces of 524,288, 524,288 and 151,424. An empty file
    // skips the loop and is posted with an empty body.
    while (sent && remaining > 0) {
        ssize_t got;
        do
            got = ::read(fd, piece.data(), static_cast<size_t>(std::min<long long>(remaining, kUploadPieceBytes)));
        while (got < 0 && errno == EINTR);
        DWORD written = 0;
        // A read of 0 means the file became shorter than announced, and a negative one is an
        // error; both clear sent, which ends the loop and skips the reply.
        sent = got > 0 && InternetWriteFile(m_hRequest, piece.data(), static_cast<DWORD>(got), &written);
        remaining -= got > 0 ? got : 0;
    }
    ::close(fd);
    std::string reply;
    const bool done = sent && HttpEndRequestA(m_hRequest, nullptr, 0, 0) && UploadAnsweredWell(m_hRequest) &&
                      ReadUploadReply(m_hRequest, &reply);
    CloseRequest();
    return done ? kUploadDone : kUploadFailed;
}

BOOL CYoutubeManager::ConnectTo(const UploadEndpoint& endpoint, const UploadServiceSettings& settings)
{
    if (!m_hInternet) {
        m_hInternet = InternetOpenA(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        DWORD connectMs = kUploadConnectMs, stallMs = kUploadStallMs;
        if (!m_hInternet ||
            !InternetSetOptionA(m_hInternet, INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs) ||
            !InternetSetOptionA(m_hInternet, INTERNET_OPTION_RECEIVE_TIMEOUT, &stallMs, sizeof stallMs))
            return FALSE;
    }
    // Applied on each call, not just when the session is opened, because the settings may have
    // changed since.
    if (!InternetSetTrustedAuthoritiesA(m_hInternet, settings.caFile.c_str()))
        return FALSE;
    if (m_hConnect)
        InternetCloseHandle(m_hConnect);
    // Login and SendUploadRequest close their own request before they return, so no open request
    // is lost here.
    m_hRequest = nullptr;
    m_hConnect = InternetConnectA(m_hInternet, endpoint.server.c_str(), endpoint.port, nullptr, nullptr,
                                  INTERNET_SERVICE_HTTP, 0, 0);
    return m_hConnect != nullptr;
}

BOOL CYoutubeManager::OpenPost(const UploadEndpoint& endpoint, LPCSTR path)
{
    // Without automatic redirects the password or token is not carried on to another address; a
    // 3xx answer comes back as it is and counts as a failure in UploadAnsweredWell. Encryption
    // follows the endpoint's scheme, not its port.
    const DWORD flags =
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT | (endpoint.https ? INTERNET_FLAG_SECURE : 0);
    m_hRequest = HttpOpenRequestA(m_hConnect, "POST", path, nullptr, nullptr, m_szAcceptTypes, flags, 0);
    return m_hRequest != nullptr;
}

void CYoutubeManager::CloseRequest()
{
    if (m_hRequest)
        InternetCloseHandle(m_hRequest);
    m_hRequest = nullptr;
}

void CYoutubeManager::CloseConnection()
{
    // Handles are closed from the innermost outwards, since each was opened on the next. Setting
    // them to null lets the destructor call this again after Upload, and lets ConnectTo open a new
    // session.
    CloseRequest();
    if (m_hConnect)
        InternetCloseHandle(m_hConnect);
    m_hConnect = nullptr;
    if (m_hInternet)
        InternetCloseHandle(m_hInternet);
    m_hInternet = nullptr;
}
