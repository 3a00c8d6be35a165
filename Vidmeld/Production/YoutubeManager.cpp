#include "Vidmeld/Production/YoutubeManager.h"

#include "Platform/Kernel/HostPath.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/Production/UploadReply.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUploadSection = "UploadService";
constexpr const char* kAcceptTypes = "Accept: text/*";
constexpr const char* kLoginPath = "/accounts/ClientLogin";
constexpr const char* kUploadPath = "/action/GetUploadToken";
// The upload's send buffer: large enough that a big file goes in few writes.
constexpr long kUploadBufferBytes = 512 * 1024;

bool AllOf(const std::string& text, bool (*allowed)(unsigned char))
{
    for (const char c : text)
        if (!allowed(static_cast<unsigned char>(c)))
            return false;
    return !text.empty();
}

bool HostNameChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; }
bool Ipv6Char(unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }
bool TokenChar(unsigned char c) { return std::isalnum(c); }
bool KeyChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; }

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
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    *length = static_cast<long long>(info.st_size);
    return fd;
}

// The file's bytes as libcurl asks for them; a file that ends early or
// fails to read aborts the transfer.
struct VideoSource {
    int fd = -1;
    long long remaining = 0;
};

size_t ReadVideo(char* buffer, size_t unit, size_t count, void* data)
{
    auto* source = static_cast<VideoSource*>(data);
    if (source->remaining == 0)
        return 0;
    size_t wanted = unit * count;
    if (static_cast<long long>(wanted) > source->remaining)
        wanted = static_cast<size_t>(source->remaining);
    ssize_t got;
    do
        got = ::read(source->fd, buffer, wanted);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return CURL_READFUNC_ABORT;
    source->remaining -= got;
    return static_cast<size_t>(got);
}

// The percent-encoding of a form field.
std::string FormField(CURL* curl, LPCSTR value)
{
    const char* text = value ? value : "";
    char* escaped = curl_easy_escape(curl, text, static_cast<int>(std::strlen(text)));
    if (!escaped)
        return {};
    std::string field(escaped);
    explicit_bzero(escaped, field.size());
    curl_free(escaped);
    return field;
}

// Resets the session for one request to the endpoint: its scheme alone,
// certificate and name checks, no redirection, and a connection that gives
// up when the transfer stalls. Plain HTTP goes to the loopback address and
// never through a proxy. libcurl raises no signal (its writes to a
// connection the peer closed fail without SIGPIPE).
void PrepareRequest(CURL* curl, const UploadEndpoint& endpoint, const UploadServiceSettings& settings,
                    curl_slist* headers, DownloadReply* reply)
{
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, endpoint.https ? "https" : "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 120L);
    if (endpoint.https) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (!settings.caFile.empty()) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
            curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        }
    } else {
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TakeUploadReplyHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, reply);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TakeUploadReplyChunk);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, reply);
}

// The request went through and the service answered with success.
bool Succeeded(CURL* curl, CURLcode result)
{
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return result == CURLE_OK && status >= 200 && status < 300;
}

curl_slist* AddHeader(curl_slist* list, const std::string& line)
{
    if (!list)
        return nullptr;
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown)
        curl_slist_free_all(list);
    return grown;
}

} // namespace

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
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    std::string host = rest, port;
    const size_t colon = rest.rfind(':');
    if (colon != std::string::npos && rest.find(']', colon) == std::string::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (port.empty() || port.size() > 5 || !AllOf(port, [](unsigned char c) -> bool { return std::isdigit(c); }) ||
            std::stoi(port) < 1 || std::stoi(port) > 65535)
            return false;
    }
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    if (bracketed ? !AllOf(host.substr(1, host.size() - 2), &Ipv6Char)
                  : !AllOf(host, &HostNameChar) || host.front() == '-' || host.front() == '.')
        return false;
    if (!https && !LoopbackHost(host))
        return false;
    endpoint->https = https;
    endpoint->host = rest;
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
    bool authorities = true;
    if (!caFile.IsEmpty()) {
        const HostPath host = ResolveHostPath(caFile);
        authorities = host.valid && ::access(host.path.c_str(), R_OK) == 0;
        settings.caFile = host.path;
    }
    settings.usable = hosts && authorities && AllOf(settings.developerToken, &TokenChar) &&
                      AllOf(settings.developerKey, &KeyChar);
    return settings;
}

CYoutubeManager::CYoutubeManager() : m_strSettingsFile(GlobalConfigPath()) {}

CYoutubeManager::~CYoutubeManager()
{
    CloseConnection();
    explicit_bzero(m_szToken, sizeof m_szToken);
}

int CYoutubeManager::Upload(LPCSTR videoPath, LPCSTR, LPCSTR account, LPCSTR password)
{
    if (!ReadUploadServiceSettings(m_strSettingsFile).usable)
        return kUploadNotConfigured;
    long long length = 0;
    const int fd = OpenVideo(videoPath, &length);
    if (fd < 0)
        return kUploadFileUnreadable;
    ::close(fd);
    int result = kUploadLoginFailed;
    if (Login(account, password))
        result = SendUploadRequest(videoPath, m_szToken);
    CloseConnection();
    return result;
}

BOOL CYoutubeManager::Login(LPCSTR account, LPCSTR password)
{
    explicit_bzero(m_szToken, sizeof m_szToken);
    const UploadServiceSettings settings = ReadUploadServiceSettings(m_strSettingsFile);
    if (!settings.usable)
        return FALSE;
    if (!m_hInternet)
        m_hInternet = curl_easy_init();
    CURL* curl = static_cast<CURL*>(m_hInternet);
    if (!curl)
        return FALSE;
    curl_slist* headers = AddHeader(curl_slist_append(nullptr, kAcceptTypes),
                                    "Content-Type:application/x-www-form-urlencoded");
    if (!headers)
        return FALSE;
    // The account and the password travel in the body alone, form-encoded.
    std::string body = "AccountType=HOSTED_OR_GOOGLE&Email=" + FormField(curl, account) +
                       "&Passwd=" + FormField(curl, password) +
                       "&service=xapi&source=Fernsparrow-FilmQuartz-v4.5.0";
    DownloadReply reply(kUploadReplyCap);
    PrepareRequest(curl, settings.account, settings, headers, &reply);
    curl_easy_setopt(curl, CURLOPT_URL, settings.account.Url(kLoginPath).c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    explicit_bzero(body.data(), body.size());
    curl_slist_free_all(headers);
    if (!Succeeded(curl, result))
        return FALSE;
    const std::string token = LoginTokenLine(reply.Data().data(), reply.Received());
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
    if (tokenLength == 0 || LoginTokenLine(token, tokenLength) != std::string(token, tokenLength))
        return kUploadNoToken;
    VideoSource source;
    source.fd = OpenVideo(videoPath, &source.remaining);
    if (source.fd < 0)
        return kUploadFileUnreadable;
    const long long length = source.remaining;
    if (!m_hInternet)
        m_hInternet = curl_easy_init();
    CURL* curl = static_cast<CURL*>(m_hInternet);
    // The service's headers in their order (libcurl sends a given "Host"
    // line first), then the accepted types.
    curl_slist* headers = curl ? curl_slist_append(nullptr, ("Host: " + settings.upload.host).c_str()) : nullptr;
    headers = AddHeader(headers, std::string("Authorization: GoogleLogin ") + token);
    headers = AddHeader(headers, "X-GData-Client: ytapi-fernsparrow-FilmQuartz-" + settings.developerToken + "-0");
    headers = AddHeader(headers, "X-GData-Key: key=" + settings.developerKey);
    headers = AddHeader(headers, "Content-Length: " + std::to_string(length));
    headers = AddHeader(headers, "Content-Type: application/atom+xml; charset=UTF-8");
    headers = AddHeader(headers, kAcceptTypes);
    // The body follows at once, without waiting for an interim answer.
    headers = AddHeader(headers, "Expect:");
    if (!headers) {
        ::close(source.fd);
        return kUploadFailed;
    }
    DownloadReply reply(kUploadReplyCap);
    PrepareRequest(curl, settings.upload, settings, headers, &reply);
    curl_easy_setopt(curl, CURLOPT_URL, settings.upload.Url(kUploadPath).c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadVideo);
    curl_easy_setopt(curl, CURLOPT_READDATA, &source);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
    curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    ::close(source.fd);
    return Succeeded(curl, result) && source.remaining == 0 ? kUploadDone : kUploadFailed;
}

void CYoutubeManager::CloseConnection()
{
    if (m_hInternet)
        curl_easy_cleanup(static_cast<CURL*>(m_hInternet));
    m_hInternet = nullptr;
}
