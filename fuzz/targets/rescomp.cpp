// The resource compiler: a resource script compiled (with what it
// includes from its folder), written as a resource file and read back, which must take it. The
// folder holds the header and the pictures the seed scripts name.
#include "fuzz/FuzzSupport.h"

#include "tools/rescomp/ResourceScript.h"

#include "Platform/Resource/ResourceFormat.h"
#include "fuzz/SamplePictures.h"

#include <algorithm>
#include <string>

namespace {

void WriteSideFile(const char* name, const fuzzing::PictureBytes& bytes)
{
    fuzzing::WriteScratchFile(name, bytes.data(), bytes.size());
}

bool WriteSideFiles()
{
    const std::string header = "#define IDD_ABOUT 100\n#define IDR_MAIN 200\n#define IDS_TITLE 1000\n"
                               "#define IDI_APP 300\n#define IDB_LOGO 400\n#define IDP_SKIN 500\n"
                               "#define MY_STYLE (WS_CHILD | WS_VISIBLE | SS_NOTIFY)\n";
    WriteSideFile("ids.h", fuzzing::PictureBytes(header.begin(), header.end()));
    WriteSideFile("app.ico", fuzzing::IconSample(false, 4));
    WriteSideFile("hand.cur", fuzzing::IconSample(true, 4));
    WriteSideFile("logo.bmp", fuzzing::EncodeSample(fuzzing::PictureKind::Bmp, 3, 2));
    WriteSideFile("skin.png", fuzzing::EncodeSample(fuzzing::PictureKind::Png, 3, 2));
    WriteSideFile("blob.bin", fuzzing::PictureBytes{1, 2, 3});
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sideFiles = WriteSideFiles();
    (void)sideFiles;
    const std::string path = fuzzing::WriteScratchFile("script.rc", data, size);
    res::ResourceFile file;
    std::string error;
    if (rescomp::CompileScript(path, file, error)) {
        const res::Bytes bytes = res::WriteResourceFile(file);
        res::ResourceFile back;
        if (!res::ParseResourceFile(bytes.data(), bytes.size(), back, error))
            __builtin_trap(); // what the compiler writes, the reader takes
        rescomp::EmbeddingSource(res::Bytes(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64)), "fuzz");
    }
    return 0;
}
