// rescomp: compiles a resource script at build time.
//   rescomp <script> <output.dat>        a resource file (a language module)
//   rescomp --cpp <script> <output.cpp>  a C++ source that builds the bytes
//                                        into a program as its resources
// Exit status 0 on success, 1 on a fault in the script, 2 on a wrong
// command line.
#include "tools/rescomp/ResourceScript.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

bool WriteOutput(const std::string& path, const char* bytes, size_t size)
{
    // Written beside the target and renamed, so a failed run leaves no half file.
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes, static_cast<std::streamsize>(size));
        if (!out.good())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    bool cpp = argc == 4 && std::strcmp(argv[1], "--cpp") == 0;
    if (!(argc == 3 || cpp)) {
        std::fprintf(stderr, "usage: rescomp [--cpp] <script> <output>\n");
        return 2;
    }
    std::filesystem::path script = argv[cpp ? 2 : 1];
    std::string output = argv[cpp ? 3 : 2];
    res::ResourceFile file;
    std::string error;
    if (!rescomp::CompileScript(script, file, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    res::Bytes bytes = res::WriteResourceFile(file);
    bool written = false;
    if (cpp) {
        std::string source = rescomp::EmbeddingSource(bytes, script.filename().string());
        written = WriteOutput(output, source.data(), source.size());
    } else {
        written = WriteOutput(output, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    if (!written) {
        std::fprintf(stderr, "rescomp: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
