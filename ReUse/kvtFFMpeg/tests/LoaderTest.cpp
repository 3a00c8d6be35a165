/*
 * Loads small fake modules through the library loader to pin down search order, required and
 * optional entries and folder precedence, then does the same with the real FFmpeg set. Symbols
 * resolved from the fakes are called, and the number they return tells which module answered. The
 * loaders of the fake modules belong to their test and are unloaded there, while the FFmpeg test
 * goes through the shared loader and leaves it loaded. The last test feeds a small text file to
 * the name table.
 */
#include "EngineTestSupport.h"

#include "ReUse/kvtFFMpeg/DLLManager.h"
#include "ReUse/kvtFFMpeg/FFApi.h"

#include <fstream>

using namespace enginetest;

namespace {

typedef int (*FakeFunction)();

// Gives -1 for a name that does not resolve, so a missing export fails the comparison instead of
// calling a null pointer. The fakes answer with 1, 2 or 20, which cannot be mistaken for it.
int Call(const CLibraryLoader& loader, const char* name)
{
    auto function = reinterpret_cast<FakeFunction>(loader.Resolve(name));
    return function ? function() : -1;
}

} // namespace

TEST(LoaderTest, ModulesLoadInTableOrderAndTheFirstExporterWins)
{
    const FFmpegLibrary table[] = {{"libvmfake_a.so", true}, {"libvmfake_b.so", true}};
    CLibraryLoader loader;
    ASSERT_EQ(loader.Load(VM_FAKE_LIBRARY_DIR, table, 2, false), 1) << loader.LastError();
    ASSERT_EQ(loader.ModuleCount(), 2u);
    std::vector<std::string> paths = loader.ModulePaths();
    EXPECT_EQ(paths[0], std::string(VM_FAKE_LIBRARY_DIR) + "/libvmfake_a.so");
    EXPECT_EQ(paths[1], std::string(VM_FAKE_LIBRARY_DIR) + "/libvmfake_b.so");
    // Both modules export this name: a answers 1 and b answers 2.
    EXPECT_EQ(Call(loader, "vmfake_shared"), 1);
    EXPECT_EQ(Call(loader, "vmfake_only_b"), 20);
    EXPECT_EQ(loader.Resolve("vmfake_nowhere"), nullptr);

    const FFmpegLibrary reversed[] = {{"libvmfake_b.so", true}, {"libvmfake_a.so", true}};
    CLibraryLoader other;
    ASSERT_EQ(other.Load(VM_FAKE_LIBRARY_DIR, reversed, 2, false), 1);
    // The first loader still holds both modules here, so the 2 shows that each loader follows its
    // own table and not what was loaded first in the process.
    EXPECT_EQ(Call(other, "vmfake_shared"), 2);
    loader.Unload();
    other.Unload();
    EXPECT_EQ(loader.ModuleCount(), 0u);
}

TEST(LoaderTest, AMissingRequiredLibraryStopsTheLoadAndKeepsTheEarlierOnes)
{
    const FFmpegLibrary table[] = {
        {"libvmfake_a.so", true}, {"libvmfake_missing.so", true}, {"libvmfake_b.so", true}};
    CLibraryLoader loader;
    // A result of 0 does not mean that nothing was loaded, so Unload is still called after the
    // failure.
    EXPECT_EQ(loader.Load(VM_FAKE_LIBRARY_DIR, table, 3, false), 0);
    EXPECT_EQ(loader.ModuleCount(), 1u);           // a stays loaded, b is not tried
    EXPECT_EQ(loader.Resolve("vmfake_only_b"), nullptr);
    EXPECT_NE(loader.LastError().find("libvmfake_missing.so"), std::string::npos);
    loader.Unload();
}

TEST(LoaderTest, AMissingOptionalLibraryIsSkipped)
{
    const FFmpegLibrary table[] = {
        {"libvmfake_a.so", true}, {"libvmfake_missing.so", false}, {"libvmfake_b.so", true}};
    CLibraryLoader loader;
    EXPECT_EQ(loader.Load(VM_FAKE_LIBRARY_DIR, table, 3, false), 1);
    EXPECT_EQ(loader.ModuleCount(), 2u);
    loader.Unload();
}

TEST(LoaderTest, TheProgramFolderComesBeforeTheSystemPath)
{
    // The program folder holds a copy of libvmfake_b named libvmfake_a: its
    // copy is taken although the search goes on to the system path.
    TempFolder folder("loader");
    fs::copy_file(std::string(VM_FAKE_LIBRARY_DIR) + "/libvmfake_b.so", folder / "libvmfake_a.so");
    const FFmpegLibrary table[] = {{"libvmfake_a.so", true}};
    CLibraryLoader loader;
    ASSERT_EQ(loader.Load(folder.path.c_str(), table, 1, true), 1);
    // The answer 2 is b's, so the file came from the folder and not from a real libvmfake_a.
    EXPECT_EQ(Call(loader, "vmfake_shared"), 2);
    EXPECT_EQ(loader.ModulePaths()[0], folder / "libvmfake_a.so");
    loader.Unload();

    // Without a copy in the folder the system path is searched (and has none).
    fs::remove(folder / "libvmfake_a.so");
    EXPECT_EQ(loader.Load(folder.path.c_str(), table, 1, true), 0);
}

TEST(LoaderTest, TheFFmpegLibrariesLoadAndEveryEngineFunctionResolves)
{
    ASSERT_TRUE(LibrariesReady());
    const CLibraryLoader& loader = FFmpegLoader();
    // The loop below indexes eight paths, so a shorter list has to stop the test here.
    ASSERT_GE(loader.ModuleCount(), 8u);
    std::vector<std::string> paths = loader.ModulePaths();
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NE(paths[i].find(kFFmpegLibraries[i].fileName), std::string::npos) << i;
    ASSERT_NE(GetFFmpegResolver(), nullptr);

    FFApi api;
    // The result is an error text, and an empty one means that every function was found.
    EXPECT_EQ(ResolveFFApi(api, GetFFmpegResolver()), "");
    // Names resolve to the module that exports them, whatever module asks.
    EXPECT_EQ(reinterpret_cast<void*>(api.av_strtod), FFmpegResolve("av_strtod"));
    EXPECT_EQ(FFmpegResolve("vm_no_such_function"), nullptr);
    // A later start with another folder loads nothing more.
    size_t count = loader.ModuleCount();
    EXPECT_EQ(InitFFmpegOnce("/nowhere"), 0);
    EXPECT_EQ(loader.ModuleCount(), count);
}

TEST(LoaderTest, ResolvingFailsCleanlyWithoutAResolverOrAName)
{
    FFApi api;
    EXPECT_NE(ResolveFFApi(api, nullptr), "");
    auto resolvesNothing = [](const char*) -> void* { return nullptr; };
    EXPECT_NE(ResolveFFApi(api, resolvesNothing).find("was not found"), std::string::npos);
}

TEST(LoaderTest, NameTableKeepsTheTextBetweenBraces)
{
    TempFolder folder("names");
    std::ofstream(folder / "names.txt") << "{abc}\r\n{}\n/* {hidden} */\n{open\nxx\n  {Second}  trailing\n";
    LoadNameTable((folder / "names.txt").c_str());
    // A miss gives 0 too, as the lookups of hidden, open and null show, so only the 1 for "second"
    // tells a hit from a miss. It also shows that case is ignored and that text around the braces
    // does not matter.
    EXPECT_EQ(LookupNameTable("ABC"), 0);
    EXPECT_EQ(LookupNameTable("second"), 1);
    EXPECT_EQ(LookupNameTable("hidden"), 0);
    EXPECT_EQ(LookupNameTable("open"), 0);
    EXPECT_EQ(LookupNameTable(nullptr), 0);
    EXPECT_EQ(GetNameTableValue(1), 1);
    EXPECT_EQ(GetNameTableValue(171), -1);
    EXPECT_EQ(FreeNameTable(), 0);
    // The same lookup gave 1 before the table was freed.
    EXPECT_EQ(LookupNameTable("second"), 0);
}
