// Certificate authorities and server certificates for TLS tests, made by
// the openssl program in a folder: "ca" and "other-ca" authorities, "good"
// (127.0.0.1, signed by "ca") and "misnamed" (another name, signed by "ca"),
// each as NAME.pem with its key NAME.key.
#pragma once

#include "tests/support/ProcessRun.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testcerts {

// False when the openssl program is missing or a step failed.
inline bool MakeTestCertificates(const std::filesystem::path& dir)
{
    auto run = [](std::vector<std::string> arguments) {
        return testfiles::RunToolWithin(std::move(arguments), std::chrono::seconds(60)) == 0;
    };
    auto key = [&](const std::string& name) {
        return run({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                    (dir / (name + ".key")).string()});
    };
    auto authority = [&](const std::string& name) {
        return key(name) && run({"openssl", "req", "-x509", "-new", "-key", (dir / (name + ".key")).string(),
                                 "-out", (dir / (name + ".pem")).string(), "-days", "2", "-subj",
                                 "/CN=Vidmeld test " + name});
    };
    auto server = [&](const std::string& name, const std::string& alt) {
        const std::string base = (dir / name).string();
        return key(name) &&
               run({"openssl", "req", "-new", "-key", base + ".key", "-out", base + ".csr", "-subj", "/CN=" + name,
                    "-addext", "subjectAltName=" + alt}) &&
               run({"openssl", "x509", "-req", "-in", base + ".csr", "-CA", (dir / "ca.pem").string(), "-CAkey",
                    (dir / "ca.key").string(), "-CAcreateserial", "-days", "2", "-copy_extensions", "copy", "-out",
                    base + ".pem"});
    };
    return authority("ca") && authority("other-ca") && server("good", "IP:127.0.0.1") &&
           server("misnamed", "DNS:uploads.example.invalid");
}

} // namespace testcerts
