/*
 * Deciphers program data files with the key from GetDataFileKey and hands them on as text, an
 * image or a cursor. Text is deciphered as a whole, while images and cursors go through
 * ReadPlainImageFile, which lays the deciphered start over the raw bytes. Buffers received from
 * the file and cipher calls are owned here and released with delete[].
 */
#include "ReUse/EncryptAppDataManager_VideoEditor.h"

#include "Platform/Kernel/WinFile.h"
#include "Platform/Window/Cursors.h"
#include "Platform/Window/ResourceLoaders.h"
#include "ReUse/AES/AesManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/StringManager.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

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
    // The end position is inclusive, so a range of 288 is passed as 287. The size is tested first
    // because the file is read separately from the length query, and the copy below needs at least
    // range bytes in the vector.
    if (bytes.size() < range ||
        !DecryptFileData(path, GetDataFileKey(), 0, static_cast<int>(range) - 1, &plain, &length))
        return {};
    std::memcpy(bytes.data(), plain, range);
    delete[] static_cast<BYTE*>(plain);
    return bytes;
}

} // namespace

DWORD EncipheredImageRange(DWORD fileSize)
{
    if (fileSize < 16)
        return 0;
    // A trailing partial block is left out: 100 bytes give 100 - 4 = 96.
    return fileSize >= kImageRange ? kImageRange : fileSize - fileSize % 16;
}

BOOL ReadEncryptedText(CString path, CString& text)
{
    void* buffer = nullptr;
    int length = 0;
    if (!DecryptFileData(path, GetDataFileKey(), 0, 0, &buffer, &length))
        return FALSE;
    // Ownership is taken before the length test so that the early return also frees the buffer.
    std::unique_ptr<BYTE[]> plain(static_cast<BYTE*>(buffer));
    if (length < 1)
        return FALSE;
    text = CString(reinterpret_cast<const char*>(plain.get()), length);
    return TRUE;
}

BOOL ReadEncryptedTextLines(CString path, LPCTSTR delimiter, CStringArray& target)
{
    CString text;
    // The result can be ignored because text stays empty on failure.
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
    // ReadPlainImageFile returns empty both for a short file and for an unreadable one; this test
    // tells them apart, since only the short one gives null.
    if (EncipheredImageRange(GetFileLength(path)) == 0)
        return nullptr;
    const std::vector<BYTE> bytes = ReadPlainImageFile(path);
    // An unreadable file still gives an image object, in a failed state.
    return LoadImageFromMemory(bytes.data(), bytes.size());
}

HCURSOR LoadEncryptedCursor(CString path)
{
    if (EncipheredImageRange(GetFileLength(path)) == 0)
        return nullptr;
    const std::vector<BYTE> bytes = ReadPlainImageFile(path);
    if (bytes.empty())
        return nullptr;
    // The cursor loader reads files: the plain bytes go to a private
    // temporary file for the moment of loading, never back into the data
    // file.
    char folder[MAX_PATH] = {};
    char temporary[MAX_PATH] = {};
    // With 0 as its number, GetTempFileNameA creates the file itself, so every path after this
    // point has to reach DeleteFileA.
    if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "cur", 0, temporary))
        return nullptr;
    HCURSOR copy = nullptr;
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        // A short write counts as a failure, so a truncated cursor is never loaded.
        const BOOL complete = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                              written == bytes.size();
        // The handle was opened without sharing, so it must be closed before the loader can open
        // the file.
        CloseHandle(file);
        if (complete) {
            if (HCURSOR loaded = LoadCursorFromFileA(temporary)) {
                // The caller gets the copy, and the handle loaded from the file is destroyed here.
                copy = CopyIcon(loaded);
                DestroyCursor(loaded);
            }
        }
    }
    DeleteFileA(temporary);
    return copy;
}
