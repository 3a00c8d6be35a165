// The encoder's template kept in the Temp folder, reused while the
// arguments that made it (and the files they name) stay the same.
#include "ReUse/kvtTimeline/TemplateCache.h"

#include "Platform/Kernel/HostPath.h"
#include "ReUse/Guid.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

namespace fs = std::filesystem;

uint64_t TemplateHash(const std::string& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string TemplateHex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string HostOf(const CString& path)
{
    const HostPath host = ResolveHostPath(path.GetString());
    return host.valid ? host.path : std::string();
}

// A whole file's bytes; false when it cannot be read.
bool ReadTemplateFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// What the record of a kept template says: the arguments and the files
// they name, then the template's length and hash.
std::string TemplateRecord(const std::string& key, const std::string& bytes)
{
    return key + "bytes " + std::to_string(bytes.size()) + " " + TemplateHex(TemplateHash(bytes)) + "\n";
}

// The arguments, each file they name with its size and time of change, and
// the extension: a template is reused only for this same text.
std::string TemplateKey(const CString& extension, const std::vector<std::string>& arguments)
{
    std::string key = std::string("template ") + extension.GetString() + "\n";
    for (const std::string& argument : arguments) {
        key += "argument " + argument + "\n";
        const HostPath host = ResolveHostPath(argument.c_str());
        std::error_code error;
        if (!host.valid || !fs::is_regular_file(host.path, error))
            continue;
        const auto size = fs::file_size(host.path, error);
        const auto changed = fs::last_write_time(host.path, error);
        if (!error)
            key += "file " + std::to_string(size) + " " +
                   std::to_string(changed.time_since_epoch().count()) + "\n";
    }
    return key;
}

// Writes a small file whole through a temporary beside it.
bool WriteRecordFile(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error)
        fs::remove(temporary, error);
    return !error;
}

} // namespace

CString KeptTemplate(const CString& tempFolder, const CString& extension, const std::vector<std::string>& arguments,
                     const TemplateMaker& make)
{
    const std::string key = TemplateKey(extension, arguments);
    const CString name = CString("template_") + TemplateHex(TemplateHash(key)).c_str();
    const CString templatePath = tempFolder + "\\" + name + extension;
    const std::string hostTemplate = HostOf(templatePath), hostRecord = HostOf(tempFolder + "\\" + name + ".key");
    if (hostTemplate.empty() || hostRecord.empty())
        return CString();

    std::string bytes, record;
    if (ReadTemplateFile(hostRecord, record) && ReadTemplateFile(hostTemplate, bytes) && !bytes.empty() &&
        record == TemplateRecord(key, bytes))
        return templatePath;

    // Made under a name of its own (another production may be making the
    // same), then put in place, then recorded.
    CString guid(NewGuidString());
    guid.Remove('-');
    const CString fresh = tempFolder + "\\" + name + "_" + guid + extension;
    const std::string hostFresh = HostOf(fresh);
    std::error_code error;
    fs::remove(hostRecord, error);
    if (hostFresh.empty() || !make(fresh) || !ReadTemplateFile(hostFresh, bytes) || bytes.empty()) {
        if (!hostFresh.empty())
            fs::remove(hostFresh, error);
        fs::remove(hostTemplate, error);
        return templatePath;
    }
    fs::rename(hostFresh, hostTemplate, error);
    if (error) {
        fs::remove(hostFresh, error);
        return templatePath;
    }
    // Without its record the template serves this production and is made
    // again by the next.
    WriteRecordFile(hostRecord, TemplateRecord(key, bytes));
    return templatePath;
}
