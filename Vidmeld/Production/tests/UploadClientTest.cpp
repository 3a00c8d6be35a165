// The upload client against loopback servers of the test (an account
// server and an upload server): the log-in form in the body, the token
// line, the upload's headers and body, refusals that send nothing, TLS
// trusting the configured authority only, and a large file's memory.
#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/Production/UploadReply.h"
#include "Vidmeld/Production/YoutubeManager.h"
#include "Vidmeld/Production/tests/ProductionTestSupport.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

// The plain settings values and the expected header lines are built from the same constants, so a
// changed value here moves both sides of the comparison together.
constexpr const char* kUploadTestToken = "ab12CD34";
const std::string kUploadTestKey =
    "AI39si7_-Zq" + std::string(80, 'k') + "0123456"; // 98 letters, digits, "_" and "-"
// The password holds characters that mean something in a form body ("&", "=", "+", "%"), a space
// and a byte above 0x7f. Sent unencoded, the "&" alone would end the field after "p", so the
// comparison with the decoded form shows that the client encodes it.
constexpr const char* kUploadTestPassword = "p&ss=w#rd +%/\xe9;";
constexpr const char* kUploadTestAccount = "some.one+tag@example.net";

// The form fields of an application/x-www-form-urlencoded body, decoded.
std::map<std::string, std::string> UploadTestForm(const std::string& body)
{
    // Splits at "&" first, then at the first "=", and decodes each half last, so an encoded "&" or
    // "=" inside a value stays part of it. For "a=1&b" the fields are a = "1" and b = "". A
    // repeated name keeps its last value, and an empty body gives one field with an empty name.
    std::map<std::string, std::string> fields;
    auto decode = [](const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // Two more characters must follow the "%": in "%41" the test is 0 + 2 < 3 and gives
            // "A", while a cut "%4" is copied as it stands. std::stoi throws when the first of the
            // two is no hex digit, which fails the test.
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i] == '+' ? ' ' : text[i];
            }
        }
        return out;
    };
    size_t at = 0;
    // The comparison is "<=" so that a body ending in "&" still yields its last, empty field.
    // After the last pair "at" is size + 1, which ends the loop.
    while (at <= body.size()) {
        size_t end = body.find('&', at);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(at, end - at);
        const size_t equals = pair.find('=');
        fields[decode(pair.substr(0, equals))] = equals == std::string::npos ? "" : decode(pair.substr(equals + 1));
        at = end + 1;
    }
    return fields;
}

// Peak and current resident memory of this process (kB) from its status.
long UploadTestStatusKb(const char* field)
{
    // The field is given with its colon, as in "VmRSS:", and must begin the line. std::atol skips
    // the blanks before the number and stops at the unit after it; -1 means that no line matched
    // or the file did not open.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// Fixture with a program folder of its own for each test, a plain HTTP account server and an
// upload server. A test writes its settings with Configure, makes a file with Video and calls Run,
// then reads back what each server received.
class UploadClientTest : public ::testing::Test {
protected:
    void SetUp() override { app.m_strProgramFolder = folder.Folder(); }

    // Writes section "UploadService"; an empty value leaves the key out.
    void Configure(const std::map<std::string, std::string>& values)
    {
        // Keys are only added or overwritten here, so one written by an earlier call stays in the
        // file. A test that needs a key to be absent has to remove globalconfig.dat first.
        for (const auto& [key, value] : values)
            if (!value.empty())
                WriteIniString(GlobalConfigPath(), "UploadService", key.c_str(), value.c_str());
    }
    std::map<std::string, std::string> Loopback() const
    {
        // A complete set of settings that leads to a successful upload. Tests copy it and change
        // single entries; an entry set to "" is then left out by Configure.
        return {{"AccountServer", "http://" + account.HostPort()},
                {"UploadServer", "http://" + upload.HostPort()},
                {"DeveloperToken", kUploadTestToken},
                {"DeveloperKey", kUploadTestKey}};
    }
    std::string Video(const std::string& bytes, const char* name = "clip.mp4")
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the client opens it.
        std::ofstream(folder.Path() / name, std::ios::binary) << bytes;
        return (folder.Path() / name).string();
    }
    int Run(const std::string& video, const char* password = kUploadTestPassword)
    {
        // A fresh client for each run, so nothing kept in the object by one upload can help the
        // next.
        CYoutubeManager client;
        return client.Upload(video.c_str(), "", kUploadTestAccount, password);
    }

    // Members are destroyed in reverse order, so the servers go before the replies their handlers
    // read and before the folder is removed.
    TempFolder folder;
    CQorEditorApp app;
    // The handlers below read these replies at each request, so a test changes what a server
    // answers by assigning here between runs. The "Auth=" line stands last on purpose: the client
    // has to find it behind the other two.
    loopback::Reply loginReply{200, "SID=s1\nLSID=l2\nAuth=DQAAAGk-token_1\n"};
    loopback::Reply uploadReply{201, "<entry/>"};
    loopback::Server account{[this](const loopback::Request&) { return loginReply; }};
    loopback::Server upload{[this](const loopback::Request&) { return uploadReply; }};
};

TEST_F(UploadClientTest, PasswordGoesWholeInTheBodyAndTheFileFollowsWithTheHeadersInOrder)
{
    // The ports in the settings come from these servers, so nothing after this makes sense unless
    // both are up.
    ASSERT_TRUE(account.Ready() && upload.Ready());
    Configure(Loopback());
    const std::string bytes = "\x00\x01video\r\n\r\nbytes" + std::string(70000, 'v');
    const std::string video = Video(bytes);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int result = Run(video);
    // Fetching the text also ends the capture, so the failure messages of the checks below are
    // printed as usual.
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, kUploadDone);

    const auto logins = account.Requests();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].method, "POST");
    EXPECT_EQ(logins[0].target, "/accounts/ClientLogin");
    // The at() calls below throw on a missing field, which fails the test rather than comparing
    // with an empty text.
    const auto form = UploadTestForm(logins[0].body);
    EXPECT_EQ(form.at("Passwd"), kUploadTestPassword);
    EXPECT_EQ(form.at("Email"), kUploadTestAccount);
    EXPECT_EQ(form.at("AccountType"), "HOSTED_OR_GOOGLE");
    EXPECT_EQ(form.at("service"), "xapi");
    EXPECT_EQ(form.at("source"), "Fernsparrow-FilmQuartz-v4.5.0");
    // The checks by name would miss an extra field; the count catches one, such as the rest of a
    // password split at its "&".
    EXPECT_EQ(form.size(), 5u);
    EXPECT_NE(std::find(logins[0].headers.begin(), logins[0].headers.end(),
                        "Content-Type:application/x-www-form-urlencoded"),
              logins[0].headers.end());

    const auto uploads = upload.Requests();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].method, "POST");
    EXPECT_EQ(uploads[0].target, "/action/GetUploadToken");
    EXPECT_TRUE(uploads[0].complete);
    EXPECT_EQ(uploads[0].body, bytes);
    const std::vector<std::string> expected = {
        "Host: " + upload.HostPort(),
        "Authorization: GoogleLogin Auth=DQAAAGk-token_1",
        std::string("X-GData-Client: ytapi-fernsparrow-FilmQuartz-") + kUploadTestToken + "-0",
        "X-GData-Key: key=" + kUploadTestKey,
        "Content-Length: " + std::to_string(bytes.size()),
        "Content-Type: application/atom+xml; charset=UTF-8",
    };
    const auto& headers = uploads[0].headers;
    // The six expected lines must stand together and in this order, but other headers may come
    // before "Host" or after the last of them.
    const auto first = std::find(headers.begin(), headers.end(), expected[0]);
    // Guards the range built next. If "Host" is not found, the distance is the full header count,
    // and adding six exceeds it, so the test stops before reading past the end.
    ASSERT_LE(first - headers.begin() + expected.size(), headers.size());
    EXPECT_EQ(std::vector<std::string>(first, first + expected.size()), expected);

    // The password shows in no request line or header, in nothing printed
    // and in no file of the program folder.
    const std::string encoded = logins[0].body.substr(logins[0].body.find("Passwd=") + 7);
    for (const auto& request : {logins[0], uploads[0]}) {
        EXPECT_EQ(request.target.find("Passwd"), std::string::npos);
        for (const std::string& header : request.headers) {
            EXPECT_EQ(header.find(kUploadTestPassword), std::string::npos) << header;
            EXPECT_EQ(header.find(encoded.substr(0, encoded.find('&'))), std::string::npos) << header;
        }
    }
    EXPECT_EQ(uploads[0].body.find(kUploadTestPassword), std::string::npos);
    EXPECT_EQ(printed.find(kUploadTestPassword), std::string::npos);
    // The video is left out because the test wrote it itself. The other files are searched for a
    // middle piece of the password only, so a copy cut short or altered at its ends is found too.
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
        if (entry.is_regular_file() && entry.path().filename() != "clip.mp4") {
            EXPECT_EQ(productiontest::ReadAll(entry.path()).find("w#rd"), std::string::npos) << entry.path();
        }
}

TEST_F(UploadClientTest, OnlyASuccessfulLogInWithATokenLineLeadsToTheUpload)
{
    ASSERT_TRUE(account.Ready() && upload.Ready());
    Configure(Loopback());
    const std::string video = Video("movie");
    struct Case {
        const char* what;
        loopback::Reply login;
        std::string authorization; // empty: no upload request
    };
    // The longest line still accepted: "Auth=" takes 5 bytes and the filler the rest. With the
    // 1023 named in the case texts that is 5 + 1018. One more "t" makes the refused line.
    const std::string longest = "Auth=" + std::string(kUploadTokenMax - 5, 't');
    // Each refusal breaks one condition: the status, a line that starts with "Auth=", its length,
    // its bytes, or its place within the cap. In the accepted cases the line goes into the header
    // without its CR LF. The "\x01" and "b" are separate literals because "\x01b" would be read as
    // a single character.
    const Case cases[] = {
        {"refused", {403, "Error=BadAuthentication\n"}, ""},
        {"no token line", {200, "SID=1\nLSID=2\n"}, ""},
        {"Auth inside another line", {200, "SID=xAuth=1\n"}, ""},
        {"line over 1023 bytes", {200, "SID=1\n" + longest + "t\n"}, ""},
        {"control byte in the line", {200, std::string("Auth=a\x01") + "b\n"}, ""},
        {"reply over the cap", {200, std::string(kUploadReplyCap, 'x') + "\nAuth=late\n"}, ""},
        {"server error with a token", {500, "Auth=x\n"}, ""},
        {"last line, CR LF", {200, "SID=1\r\nAuth=tok-1\r\n"}, "Authorization: GoogleLogin Auth=tok-1"},
        {"no line end", {200, "Auth=tok-2"}, "Authorization: GoogleLogin Auth=tok-2"},
        {"1023 bytes", {200, longest + "\n"}, "Authorization: GoogleLogin " + longest},
    };
    // The server's list grows over the whole test, so each case is judged by the difference from
    // the count before it.
    size_t uploadsBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loginReply = c.login;
        const int result = Run(video);
        const auto uploads = upload.Requests();
        if (!c.authorization.empty()) {
            EXPECT_EQ(result, kUploadDone);
            ASSERT_EQ(uploads.size(), uploadsBefore + 1);
            EXPECT_NE(std::find(uploads.back().headers.begin(), uploads.back().headers.end(), c.authorization),
                      uploads.back().headers.end());
        } else {
            EXPECT_EQ(result, kUploadLoginFailed);
            EXPECT_EQ(uploads.size(), uploadsBefore);
        }
        uploadsBefore = uploads.size();
    }
    // One log-in request for each case, refused or not: the client does not try again after a
    // failure.
    EXPECT_EQ(account.Requests().size(), std::size(cases));
}

TEST_F(UploadClientTest, TheUploadReplyDecidesAndAnUnreachableServiceFails)
{
    ASSERT_TRUE(account.Ready() && upload.Ready());
    Configure(Loopback());
    const std::string video = Video("movie bytes");
    // The log-in keeps succeeding here, so the result depends on the upload's reply alone.
    uploadReply = {500, "busy"};
    EXPECT_EQ(Run(video), kUploadFailed);
    // Status 200 does not suffice: a reply one byte over the cap fails the upload.
    uploadReply = {200, std::string(kUploadReplyCap + 1, 'r')};
    EXPECT_EQ(Run(video), kUploadFailed);
    uploadReply = {200, "<entry/>"};
    EXPECT_EQ(Run(video), kUploadDone);
    // The failed runs count too. Three runs made three requests, so no upload was repeated.
    EXPECT_EQ(upload.Requests().size(), 3u);

    // Asked for directly, an upload without a token sends nothing.
    CYoutubeManager client;
    // These calls skip the log-in and hand over the token directly. The second token contains a
    // line break, which would begin a header line of its own; it is refused like the empty one,
    // and the request count stays at 3.
    EXPECT_EQ(client.SendUploadRequest(video.c_str(), ""), kUploadNoToken);
    EXPECT_EQ(client.SendUploadRequest(video.c_str(), "Auth=a\r\nX-Injected: 1"), kUploadNoToken);
    EXPECT_EQ(upload.Requests().size(), 3u);

    // A server is started only to learn a free port and is gone at the end of the block, so
    // connecting to that port should find nobody listening.
    int closedPort = 0;
    {
        loopback::Server gone{[](const loopback::Request&) { return loopback::Reply{}; }};
        closedPort = gone.Port();
    }
    // Only the account server is replaced; the other keys stay from the first Configure. The
    // failure therefore comes from the log-in, and the upload server sees no fourth request.
    Configure({{"AccountServer", "http://127.0.0.1:" + std::to_string(closedPort)}});
    EXPECT_EQ(Run(video), kUploadLoginFailed);
    EXPECT_EQ(upload.Requests().size(), 3u);
}

TEST_F(UploadClientTest, UnusableSettingsOrAnUnreadableFileSendNothing)
{
    ASSERT_TRUE(account.Ready() && upload.Ready());
    const std::string video = Video("movie");
    // A folder with a video's name: the path exists, but there is no file to send.
    fs::create_directories(folder.Path() / "folder.mp4");
    struct Case {
        const char* key;
        std::string value; // empty: the key is missing
    };
    // Each case spoils one entry of settings that otherwise work, so a refusal can come only from
    // that entry. The client must refuse them before connecting, not after a failed attempt.
    const Case cases[] = {
        {"AccountServer", ""},
        {"UploadServer", ""},
        {"DeveloperToken", ""},
        {"DeveloperKey", ""},
        {"AccountServer", "http://192.0.2.1:" + std::to_string(account.Port())},
        {"UploadServer", "http://uploads.example.net"},
        {"UploadServer", "ftp://" + upload.HostPort()},
        {"UploadServer", "http://" + upload.HostPort() + "/other/path"},
        {"UploadServer", "http://user@" + upload.HostPort()},
        {"DeveloperToken", "ab12 CD34"},
        {"DeveloperKey", "key:with\\colon"},
        {"CAFile", (folder.Path() / "missing.pem").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Without this a case that leaves a key out would still find the value of the case before
        // it. Removing a file that does not exist yet is no error.
        fs::remove(folder.Path() / "globalconfig.dat");
        auto settings = Loopback();
        settings[c.key] = c.value;
        Configure(settings);
        EXPECT_EQ(Run(video), kUploadNotConfigured);
    }
    fs::remove(folder.Path() / "globalconfig.dat");
    Configure(Loopback());
    EXPECT_EQ(Run((folder.Path() / "absent.mp4").string()), kUploadFileUnreadable);
    EXPECT_EQ(Run((folder.Path() / "folder.mp4").string()), kUploadFileUnreadable);
    // Counts connections rather than requests, so one opened and closed without a word would show
    // as well. It also covers the two unreadable files: they are noticed before the log-in.
    EXPECT_EQ(account.Connections() + upload.Connections(), 0);
}

TEST(UploadEndpoints, HttpsAnywherePlainHttpOnlyToTheLoopbackAddress)
{
    struct Case {
        const char* text;
        bool accepted;
        bool https;
        const char* host;
    };
    // A text without a scheme means https, and the scheme's letter case does not matter. The host
    // keeps its port and the brackets of an IPv6 address but loses a lone "/" at the end. Plain
    // http is accepted for addresses in 127.x.x.x and for [::1], while the name "localhost" is
    // refused. Ports 0 and 65536 lie just outside the range.
    const Case cases[] = {
        {"https://accounts.example.net", true, true, "accounts.example.net"},
        {"uploads.example.net:8443/", true, true, "uploads.example.net:8443"},
        {"HTTP://127.0.0.1:8080", true, false, "127.0.0.1:8080"},
        {"http://127.9.8.7", true, false, "127.9.8.7"},
        {"http://[::1]:99", true, false, "[::1]:99"},
        {"https://[2001:db8::1]", true, true, "[2001:db8::1]"},
        {"http://localhost:8080", false, false, ""},
        {"http://128.0.0.1", false, false, ""},
        {"http://10.1.2.3", false, false, ""},
        {"https://host:0", false, false, ""},
        {"https://host:65536", false, false, ""},
        {"https://host:", false, false, ""},
        {"https://host/path", false, false, ""},
        {"https://who@host", false, false, ""},
        {"https://ho st", false, false, ""},
        {"file://127.0.0.1", false, false, ""},
        {"", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UploadEndpoint endpoint;
        ASSERT_EQ(ParseUploadEndpoint(c.text, &endpoint), c.accepted);
        // The endpoint's contents are compared only for accepted texts; a refused one promises
        // nothing about them.
        if (c.accepted) {
            EXPECT_EQ(endpoint.https, c.https);
            EXPECT_EQ(endpoint.host, c.host);
        }
    }
}

TEST_F(UploadClientTest, TlsTrustsTheConfiguredAuthorityAndTheServerNameOnly)
{
    const fs::path dir = folder.Path() / "tls";
    fs::create_directories(dir);
    if (RunTool({"openssl", "version"}) != 0)
        GTEST_SKIP() << "the openssl program is not installed";
    ASSERT_TRUE(testcerts::MakeTestCertificates(dir));
    // The handler holds a pointer to the fixture's reply and reads it at each request. The reply
    // has to outlive the server, which it does as a member of the fixture.
    auto serve = [&](const char* name, loopback::Reply* reply) {
        return std::make_unique<loopback::Server>([reply](const loopback::Request&) { return *reply; },
                                                  (dir / (std::string(name) + ".pem")).string(),
                                                  (dir / (std::string(name) + ".key")).string());
    };
    const std::string video = Video("secure movie");
    struct Case {
        const char* certificate;
        std::string caFile;
        int result;
    };
    // Only the first case has both the issuing authority configured and the right server name. The
    // others change one thing each: no authority configured, a different authority, and a
    // certificate from the right authority for another name.
    const Case cases[] = {
        {"good", (dir / "ca.pem").string(), kUploadDone},
        {"good", "", kUploadLoginFailed},
        {"good", (dir / "other-ca.pem").string(), kUploadLoginFailed},
        {"misnamed", (dir / "ca.pem").string(), kUploadLoginFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + " with " + c.caFile);
        auto tlsAccount = serve(c.certificate, &loginReply);
        auto tlsUpload = serve(c.certificate, &uploadReply);
        ASSERT_TRUE(tlsAccount->Ready() && tlsUpload->Ready());
        // The second case has no CAFile, and the key left by the first would make it succeed.
        fs::remove(folder.Path() / "globalconfig.dat");
        auto settings = Loopback();
        settings["AccountServer"] = "https://" + tlsAccount->HostPort();
        settings["UploadServer"] = "https://" + tlsUpload->HostPort();
        settings["CAFile"] = c.caFile;
        Configure(settings);
        EXPECT_EQ(Run(video), c.result);
        // A refused certificate ends the attempt before any request, so the account server never
        // receives the password.
        EXPECT_EQ(tlsAccount->Requests().size(), c.result == kUploadDone ? 1u : 0u);
        const auto uploads = tlsUpload->Requests();
        ASSERT_EQ(uploads.size(), c.result == kUploadDone ? 1u : 0u);
        if (!uploads.empty()) {
            EXPECT_EQ(uploads[0].body, "secure movie");
        }
    }
}

TEST_F(UploadClientTest, AServiceHangingUpMidUploadFailsItAndTheProgramLives)
{
    const fs::path dir = folder.Path() / "tls";
    fs::create_directories(dir);
    // Without the openssl program only the https round is left out; the plain round still runs, so
    // the test is not skipped.
    const bool tls = RunTool({"openssl", "version"}) == 0 && testcerts::MakeTestCertificates(dir);
    // 64 MiB against a hang-up after 1 MiB leaves most of the video unsent, so the client is still
    // writing when the connection goes.
    const std::string video = Video(std::string(64 << 20, 'm'));
    for (const bool secure : {false, true}) {
        if (secure && !tls)
            continue;
        SCOPED_TRACE(secure ? "https" : "http");
        const std::string certificate = secure ? (dir / "good.pem").string() : "";
        const std::string key = secure ? (dir / "good.key").string() : "";
        // Only the upload goes to this server. The log-in still uses the fixture's plain account
        // server and succeeds, so the failure belongs to the upload. An empty certificate and key
        // make it a plain HTTP server.
        loopback::Server hangingUp{[](const loopback::Request&) { return loopback::Reply{}; }, certificate, key};
        ASSERT_TRUE(hangingUp.Ready());
        hangingUp.HangUpAfter(1 << 20);
        fs::remove(folder.Path() / "globalconfig.dat");
        auto settings = Loopback();
        settings["UploadServer"] = (secure ? "https://" : "http://") + hangingUp.HostPort();
        settings["CAFile"] = secure ? (dir / "ca.pem").string() : "";
        Configure(settings);
        // SIGPIPE keeps its default action (ending the process) while the
        // client writes to the closed connection.
        const auto previous = ::signal(SIGPIPE, SIG_DFL);
        // The signal would end the whole test program, so reaching a result at all is part of what
        // is checked, besides its value.
        EXPECT_EQ(Run(video), kUploadFailed);
        ::signal(SIGPIPE, previous);
        // The interrupted request is the only one: the client does not start the upload again.
        EXPECT_EQ(hangingUp.Requests().size(), 1u);
    }
}

TEST_F(UploadClientTest, TwoHundredMegabytesStreamUnderFiftyMegabytesOfMemory)
{
    constexpr long long kBytes = 200ll << 20;
    const fs::path path = folder.Path() / "large.mp4";
    // The hash of no bytes is the starting value; each block is then chained onto it, so the file
    // is never held in memory as a whole.
    uint64_t hash = loopback::Fnv1a(nullptr, 0);
    {
        std::ofstream out(path, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (long long at = 0; at < kBytes; at += static_cast<long long>(block.size())) {
            // One byte in every 4096 is set to the block number plus its position, cut to a byte:
            // block 3 at offset 8192 gets 3 + 2 = 5. Neighbouring blocks thus differ, and a lost,
            // repeated or swapped one changes the hash.
            for (size_t i = 0; i < block.size(); i += 4096)
                block[i] = static_cast<char>((at >> 20) + static_cast<long long>(i >> 12));
            hash = loopback::Fnv1a(block.data(), block.size(), hash);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        ASSERT_TRUE(out.good());
    }
    // This server runs in the test's own process, so whatever it holds counts in the memory
    // measured below. The body is checked by its length and hash instead of by a kept copy.
    loopback::Server large{[](const loopback::Request&) { return loopback::Reply{200, "<entry/>"}; }, {}, {}, 4096};
    ASSERT_TRUE(account.Ready() && large.Ready());
    auto settings = Loopback();
    settings["UploadServer"] = "http://" + large.HostPort();
    Configure(settings);

    // The peak resident size is reset first (writing 5 to clear_refs).
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5" << std::flush;
    // If the reset could not be written, the peak may stem from an earlier test, so the limit is
    // not checked; the figure is recorded either way.
    const bool peakReset = clearRefs.good();
    // Read after the reset and just before the run, so the test's own memory, including what
    // writing the file left behind, is subtracted from the peak.
    const long before = UploadTestStatusKb("VmRSS:");
    EXPECT_EQ(Run(path.string()), kUploadDone);
    const long peak = UploadTestStatusKb("VmHWM:");
    const auto uploads = large.Requests();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].complete);
    EXPECT_EQ(uploads[0].bodyLength, kBytes);
    EXPECT_EQ(uploads[0].bodyHash, hash);
    RecordProperty("peak_above_start_kb", std::to_string(peak - before));
    if (peakReset) {
        // The limit is 50 * 1024 = 51200 kB, while the file is 204800 kB, so a client that read it
        // whole would go far over.
        EXPECT_LT(peak - before, 50l * 1024) << "kB above the resident size before the upload";
    }
}

} // namespace
