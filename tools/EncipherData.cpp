// encipher_data: turns a readable source into a program data file at build
// time, with the program data key.
//   encipher_data text <source> <destination>   whole-file form (texts)
//   encipher_data image <source> <destination>  range form over the start
//                                               (pictures and cursors)
// Exit status 0 on success, 1 on a failure, 2 on a wrong command line.
#include "ReUse/AES/AesManager.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

int Fail(const char* what, const char* path)
{
    std::fprintf(stderr, "encipher_data: %s: %s\n", what, path);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "text") != 0 && std::strcmp(argv[1], "image") != 0)) {
        std::fprintf(stderr, "usage: encipher_data text|image <source> <destination>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const char* source = argv[2];
    const char* destination = argv[3];
    std::error_code error;
    const auto size = fs::file_size(source, error);
    if (error)
        return Fail("cannot read", source);
    fs::remove(destination, error); // the cipher writes without truncating

    if (std::strcmp(argv[1], "text") == 0) {
        if (!EncryptFileData(source, destination, GetDataFileKey(), 0, 0, 0))
            return Fail("cannot write", destination);
        return 0;
    }
    const DWORD range = EncipheredImageRange(static_cast<DWORD>(size));
    if (range == 0)
        return Fail("a picture or cursor needs at least 16 bytes", source);
    if (!fs::copy_file(source, destination, error) ||
        !EncryptFileData(destination, destination, GetDataFileKey(), 0, static_cast<int>(range) - 1, 0))
        return Fail("cannot write", destination);
    return 0;
}
