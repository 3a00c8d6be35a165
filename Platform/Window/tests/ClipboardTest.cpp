// The clipboard: opening and ownership rules, the data it owns, the picture
// formats standing in for each other, registered formats and data rendered
// on request.
#include "WindowTestSupport.h"

#include "Platform/Window/BasicControls.h"
#include "Platform/Kernel/WinStream.h"

#include <cstring>
#include <thread>

namespace {

// Exercises the clipboard as shared state that outlives a single test, which is why SetUp closes
// and empties it each time. Writers follow a fixed order: open with a window, empty to become the
// owner, set the data, close. Readers open it again, usually with no window, and leave the owner
// as it was. A handle that SetClipboardData accepts belongs to the clipboard, so the tests free
// only what was refused.
class ClipboardTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        owner = Top(0, 0, 50, 50);
        // Start from an empty clipboard that nobody holds open.
        while (CloseClipboard()) {
        }
        // Emptying works only on an open clipboard. Opening with no window means that no window is
        // left as owner.
        OpenClipboard(nullptr);
        EmptyClipboard();
        CloseClipboard();
    }

    HWND owner = nullptr;
};

// Clipboard memory has to be movable. The size counts the terminating null, 6 bytes for "hello",
// because TextOf reads up to it.
HGLOBAL TextBlock(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    return block;
}

// The text is copied out before unlocking; the block itself stays with the clipboard and is not
// freed here.
std::string TextOf(HANDLE block)
{
    std::string text = static_cast<const char*>(GlobalLock(block));
    GlobalUnlock(block);
    return text;
}

} // namespace

TEST_F(ClipboardTest, DataIsSetWhileOpenAndReadByAnyoneAfterwards)
{
    HGLOBAL early = TextBlock("early");
    EXPECT_EQ(SetClipboardData(CF_TEXT, early), nullptr) << "not open";
    // The refused block still belongs to the test, unlike those accepted below.
    GlobalFree(early);

    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_EQ(GetOpenClipboardWindow(), owner);
    ASSERT_TRUE(EmptyClipboard());
    const DWORD sequence = GetClipboardSequenceNumber();
    ASSERT_NE(SetClipboardData(CF_TEXT, TextBlock("hello")), nullptr);
    EXPECT_GT(GetClipboardSequenceNumber(), sequence);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard()) << "closing twice";
    EXPECT_EQ(GetClipboardOwner(), owner);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "reading needs the clipboard open";

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TextOf(text), "hello");
    EXPECT_EQ(CountClipboardFormats(), 1);
    // Passing 0 starts the enumeration, and passing the last format ends it with 0.
    EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0u);
    CloseClipboard();
}

TEST_F(ClipboardTest, AnotherThreadCannotOpenItWhileItIsOpen)
{
    ASSERT_TRUE(OpenClipboard(owner));
    BOOL otherOpened = TRUE;
    // Joining at once means the result is written before it is checked.
    std::thread([&] { otherOpened = OpenClipboard(nullptr); }).join();
    EXPECT_FALSE(otherOpened);
    CloseClipboard();
    // The second thread closes the clipboard itself, since the open belongs to the thread that
    // made it.
    std::thread([&] {
        otherOpened = OpenClipboard(nullptr);
        CloseClipboard();
    }).join();
    EXPECT_TRUE(otherOpened);
}

TEST_F(ClipboardTest, ABitmapIsOwnedByTheClipboardAndOffersADib)
{
    HBITMAP bitmap = CreateBitmap(4, 3, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetPixel(dc, 0, 0, RGB(10, 20, 30));
    // The bitmap must leave the context before it is handed over, as a bitmap selected into one
    // context cannot be freely used or deleted elsewhere.
    SelectObject(dc, old);
    DeleteDC(dc);

    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    // One format was set; the second is the CF_DIB offered on the strength of the bitmap.
    EXPECT_EQ(CountClipboardFormats(), 2);

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(dib));
    BITMAPINFOHEADER header{};
    std::memcpy(&header, bytes, sizeof header);
    EXPECT_EQ(header.biWidth, 4);
    EXPECT_EQ(header.biHeight, 3);
    EXPECT_EQ(header.biBitCount, 32);
    // Bottom-up rows: the top-left pixel starts the last row, as blue, green, red.
    const BYTE* topLeft = bytes + sizeof header + 2 * 4 * 4;
    // The pointer skips the 40-byte header and two rows of 4 pixels at 4 bytes, 32 bytes, so it
    // stands at byte 72.
    EXPECT_EQ(topLeft[0], 30);
    EXPECT_EQ(topLeft[1], 20);
    EXPECT_EQ(topLeft[2], 10);
    GlobalUnlock(dib);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "emptying deletes the bitmap it owned";
}

TEST_F(ClipboardTest, ADibOffersABitmap)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    // Each pixel is blue, green, red and an unused byte. The bottom row comes first with red and
    // green, then the top row with blue and white.
    const BYTE pixels[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof header + sizeof pixels);
    BYTE* bytes = static_cast<BYTE*>(GlobalLock(block));
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, pixels, sizeof pixels);
    GlobalUnlock(block);

    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    SetClipboardData(CF_DIB, block);
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0)) << "the first DIB row is the bottom one";
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    CloseClipboard();
}

TEST_F(ClipboardTest, RegisteredFormatsAreSharedByName)
{
    const UINT format = RegisterClipboardFormatA("Vidmeld Clip Item");
    // Registered formats are numbered from 0xC000 up, clear of the predefined ones.
    EXPECT_GE(format, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("vidmeld clip item"), format);
    EXPECT_NE(RegisterClipboardFormatA("Another"), format);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    char name[64];
    // The returned length, 17, leaves out the terminating null.
    EXPECT_EQ(GetClipboardFormatNameA(format, name, sizeof name), 17);
    EXPECT_STREQ(name, "Vidmeld Clip Item");
    EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);

    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    SetClipboardData(format, TextBlock("item"));
    SetClipboardData(CF_TEXT, TextBlock("text"));
    EXPECT_EQ(EnumClipboardFormats(0), format) << "formats come in the order they were set";
    EXPECT_EQ(EnumClipboardFormats(format), static_cast<UINT>(CF_TEXT));
    SetClipboardData(CF_TEXT, TextBlock("newer"));
    EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), "newer") << "setting a format again replaces it";
    EXPECT_EQ(CountClipboardFormats(), 2);
    CloseClipboard();
}

TEST_F(ClipboardTest, PromisedDataIsRenderedByTheOwnerOnRequest)
{
    // The handler sets the data without opening the clipboard, because the reader already has it
    // open while the request is handled.
    Handlers()[{owner, WM_RENDERFORMAT}] = [](HWND, UINT, WPARAM format, LPARAM) -> LRESULT {
        SetClipboardData(static_cast<UINT>(format), TextBlock("rendered"));
        return 0;
    };
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // A null handle is a promise: the format counts as available, but its data is asked for only
    // when someone reads it.
    SetClipboardData(CF_TEXT, nullptr);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TextOf(text), "rendered");
    EXPECT_EQ(CountOf(owner, WM_RENDERFORMAT), 1);
    EXPECT_EQ(GetClipboardData(CF_TEXT), text) << "rendered once";

    // The next owner's EmptyClipboard tells the previous owner.
    HWND next = Top(0, 0, 10, 10);
    // The reader above still has the clipboard open, so it must close before the next owner can
    // open it.
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(next));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(CountOf(owner, WM_DESTROYCLIPBOARD), 1);
    EXPECT_EQ(GetClipboardOwner(), next);
}
