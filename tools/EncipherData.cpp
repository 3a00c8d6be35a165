// encipher_data: turns readable sources into program data files at build
// time, with the program data key.
//   encipher_data text <source> <destination>...   whole-file form (texts)
//   encipher_data image <source> <destination>...  range form over the start
//                                                  (pictures and cursors)
// One or more pairs of a source and its destination, in order; the first
// failure ends the run. Exit status 0 on success, 1 on a failure, 2 on a
// wrong command line.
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

// Enciphers one source into its destination; 0, or 1 after saying why.
int Encipher(bool text, const char* source, const char* destination)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto size = fs::file_size(source, error);
    if (error)
        return Fail("cannot read", source);
    fs::remove(destination, error); // the cipher writes without truncating

    if (text) {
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0 || (std::strcmp(argv[1], "text") != 0 && std::strcmp(argv[1], "image") != 0)) {
        std::fprintf(stderr, "usage: encipher_data text|image <source> <destination>...\n");
        return 2;
    }
    const bool text = std::strcmp(argv[1], "text") == 0;
    for (int i = 2; i < argc; i += 2)
        if (const int status = Encipher(text, argv[i], argv[i + 1]))
            return status;
    return 0;
}
