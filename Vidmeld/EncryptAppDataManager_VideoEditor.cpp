/*
 * Reads enciphered data files as text, images or cursors, or deciphers them into another file,
 * with one key for all. Images and cursors are enciphered only at their start:
 * EncipheredImageRange gives its length, and ReadPlainImageFile lays the deciphered start over the
 * bytes read from disk. The picture is then built from memory, without a plain copy on disk.
 */
#include "Vidmeld/EncryptAppDataManager_VideoEditor.h"

#include "Platform/Window/Cursors.h"
#include "ReUse/AES/AesManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/StringManager.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A multiple of 16, the AES block size, so the range always ends on a whole block.
constexpr DWORD kImageRange = 288;

// The whole file with its enciphered start deciphered, in memory; empty for
// a file under 16 bytes or one that cannot be read.
std::vector<BYTE> ReadPlainImageFile(const CString& path)
{
    const DWORD range = EncipheredImageRange(GetFileLength(path));
    if (range == 0)
        return {};
    DWORD size = 0;
    BYTE* whole = nullptr;
    if (!ReadWholeFile(path, &size, &whole))
        return {};
    std::vector<BYTE> bytes(whole, whole + size);
    delete[] whole;
    void* plain = nullptr;
    int length = 0;
    // The range came from an earlier look at the file's length, so the bytes really read are
    // checked before the copy. The last position is inclusive: 288 bytes are 0 to 287.
    if (bytes.size() < range ||
        !DecryptFileData(path, GetDataFileKey(), 0, static_cast<int>(range) - 1, &plain, &length))
        return {};
    std::memcpy(bytes.data(), plain, range);
    delete[] static_cast<BYTE*>(plain);
    return bytes;
}

// Low byte first; the caller makes sure that both bytes exist.
WORD Word(const std::vector<BYTE>& b, size_t at) { return static_cast<WORD>(b[at] | b[at + 1] << 8); }
DWORD Dword(const std::vector<BYTE>& b, size_t at)
{
    return Word(b, at) | static_cast<DWORD>(Word(b, at + 2)) << 16;
}

} // namespace

DWORD EncipheredImageRange(DWORD fileSize)
{
    if (fileSize < 16)
        return 0;
    // Rounded down to whole blocks: of 100 bytes 96 are enciphered and the last 4 are plain.
    return fileSize >= kImageRange ? kImageRange : fileSize - fileSize % 16;
}

BOOL ReadEncryptedText(CString path, CString& text)
{
    void* buffer = nullptr;
    int length = 0;
    if (!DecryptFileData(path, GetDataFileKey(), 0, 0, &buffer, &length))
        return FALSE;
    // Owns the buffer from here on, so the early return frees it too.
    std::unique_ptr<BYTE[]> plain(static_cast<BYTE*>(buffer));
    if (length < 1)
        return FALSE;
    text = CString(reinterpret_cast<const char*>(plain.get()), length);
    return TRUE;
}

BOOL ReadEncryptedTextLines(CString path, LPCTSTR delimiter, CStringArray& target)
{
    CString text;
    ReadEncryptedText(path, text);
    SplitString(text, delimiter, target);
    return TRUE;
}

BOOL DecryptDataFileToFile(CString source, CString destination)
{
    return DecryptFileToFile(source, destination, GetDataFileKey(), 0, 0, 0);
}

Gdiplus::Image* LoadEncryptedImage(CString path)
{
    if (EncipheredImageRange(GetFileLength(path)) == 0)
        return nullptr;
    const std::vector<BYTE> bytes = ReadPlainImageFile(path);
    // An unreadable file still gives an image object, in a failed state.
    return LoadImageFromMemory(bytes.data(), bytes.size());
}

HCURSOR LoadEncryptedCursor(CString path)
{
    // A cursor file: reserved 0, type 2, the image count, then 16-byte
    // entries (the hotspot at 4, the image's size at 8 and offset at 12).
    std::vector<BYTE> bytes = ReadPlainImageFile(path);
    // 22 bytes are the 6-byte header and the first entry, the only one used.
    if (bytes.size() < 22 || Word(bytes, 0) != 0 || Word(bytes, 2) != 2 || Word(bytes, 4) < 1)
        return nullptr;
    const DWORD size = Dword(bytes, 14);
    const DWORD offset = Dword(bytes, 18);
    // The offset is checked first, so that the unsigned subtraction cannot wrap round.
    if (offset < 22 || offset > bytes.size() || size > bytes.size() - offset)
        return nullptr;
    // As a resource, a cursor image has its hotspot in the 4 bytes before it.
    std::vector<BYTE> image(4 + size);
    std::memcpy(image.data(), bytes.data() + 10, 4); // hotspot x, y
    std::memcpy(image.data() + 4, bytes.data() + offset, size);
    return CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), FALSE, 0x00030000, 0, 0,
                                    LR_DEFAULTCOLOR);
}
