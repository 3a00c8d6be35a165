// The compression options dialog: lists the installed compressors, shows
// the options it was given, fills them on OK and leaves them on Cancel;
// rendered to a PNG in the build folder.
#include "Platform/Vfw/SaveOptionsDialog.h"

#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/ListControls.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TestCompressor : public IVideoCompressor {
public:
    bool BeginCompress(const std::vector<uint8_t>&, std::vector<uint8_t>&, int, int) override { return false; }
    bool Compress(const uint8_t*, size_t, std::vector<uint8_t>&, bool&) override { return false; }
    bool BeginDecompress(const std::vector<uint8_t>&) override { return false; }
    bool Decompress(const uint8_t*, size_t, uint8_t*) override { return false; }
};

std::string Text(HWND dialog, int id)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

} // namespace

TEST(AviSaveOptionsDialog, ListsCompressorsAndFillsTheOptionsOnOk)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    ICInstallCompressor({mmioFOURCC('t', 'e', 's', 't'), L"TEST", L"Test Compressor",
                         [] { return std::make_unique<TestCompressor>(); }});
    AVICOMPRESSOPTIONS options{};
    options.fccHandler = mmioFOURCC('t', 'e', 's', 't');
    options.dwQuality = 5000;
    options.dwKeyFrameEvery = 15;
    HWND dialog = CreateAviSaveOptionsDialog(nullptr, &options);
    ASSERT_NE(nullptr, dialog);
    ShowWindow(dialog, SW_SHOW);
    HWND list = GetDlgItem(dialog, kAviOptionsCompressor);
    ASSERT_EQ(2, SendMessageA(list, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(1, SendMessageA(list, CB_GETCURSEL, 0, 0)); // the given handler
    char name[64] = {};
    SendMessageA(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ("Full Frames (Uncompressed)", name);
    EXPECT_EQ("50", Text(dialog, kAviOptionsQuality));
    EXPECT_EQ("15", Text(dialog, kAviOptionsKeyFrames));
    EXPECT_TRUE(SaveWindowPng(dialog, VM_TEST_OUTPUT_DIR "/AviSaveOptionsDialog.png"));

    // Cancel leaves the options; OK takes the choices.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(mmioFOURCC('t', 'e', 's', 't'), options.fccHandler);
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    SetDlgItemTextA(dialog, kAviOptionsQuality, "80");
    SetDlgItemTextA(dialog, kAviOptionsKeyFrames, "0");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(comptypeDIB, options.fccHandler);
    EXPECT_EQ(streamtypeVIDEO, options.fccType);
    EXPECT_EQ(8000u, options.dwQuality);
    EXPECT_EQ(0u, options.dwKeyFrameEvery);
    EXPECT_EQ(DWORD(AVICOMPRESSF_VALID), options.dwFlags & (AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES));
    DestroyWindow(dialog);

    // The test's compressor leaves the table again; the built-in one stays.
    EXPECT_TRUE(ICRemoveCompressor(mmioFOURCC('T', 'E', 'S', 'T')));
    EXPECT_FALSE(ICRemoveCompressor(mmioFOURCC('t', 'e', 's', 't')));
    EXPECT_EQ(nullptr, ICMakeCompressor(mmioFOURCC('t', 'e', 's', 't')));
    EXPECT_NE(nullptr, ICMakeCompressor(comptypeDIB));
}
