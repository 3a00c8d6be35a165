#include "ReUse/AES/AesManager.h"

#include "ReUse/AES/DataCipher.h"
#include "ReUse/FileManager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#ifndef VIDMELD_DATA_KEY
#error "VIDMELD_DATA_KEY is set by the build (ReUse/CMakeLists.txt)"
#endif

namespace {

// The plain length (int32, little-endian) and four zero bytes.
constexpr unsigned kTrailerSize = 8;

// The cipher of a key text: the text completed with zero bytes or cut to 32.
CDataCipher CipherFromKeyText(const CString& key)
{
    BYTE bytes[32] = {};
    std::memcpy(bytes, key.GetString(), std::min(key.GetLength(), 32));
    return CDataCipher(2, bytes);
}

// Transforms n bytes into a new caller-owned buffer of whole blocks.
BOOL TransformToNewBuffer(const CDataCipher& cipher, const void* input, int n, void** output)
{
    if (!input || !output || n < 0)
        return FALSE;
    const size_t blocks = CipherBlocksSize(static_cast<unsigned>(n));
    BYTE* result = new BYTE[blocks]();
    std::memcpy(result, input, n);
    cipher.EncryptBlocks(result, static_cast<unsigned>(n), result);
    *output = result;
    return TRUE;
}

void PutInt32(BYTE* p, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(bits >> (8 * i));
}

int32_t GetInt32(const BYTE* p)
{
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The stretch of a source that a call transforms: `count` bytes at `from`,
// the whole rest of the file (whole-file form) or from..to (range form),
// always inside the file.
bool SourceStretch(DWORD size, int from, int to, bool wholeFile, DWORD& count)
{
    if (from < 0 || static_cast<DWORD>(from) > size)
        return false;
    if (wholeFile) {
        count = size - static_cast<DWORD>(from);
    } else {
        if (to < from || static_cast<DWORD>(to) >= size)
            return false;
        count = static_cast<DWORD>(to - from) + 1;
    }
    // Room for the padding and the trailer within a signed 32-bit length.
    return count <= static_cast<DWORD>(INT_MAX) - kCipherBlockSize - kTrailerSize;
}

// Room after a stretch read for the padding to whole blocks, the trailer
// and a terminating zero.
constexpr DWORD kStretchSlack = kCipherBlockSize + kTrailerSize;

// Reads the stretch of a source that a call transforms (see SourceStretch)
// through one opening of the file: `count` bytes into a new `data`, followed
// by kStretchSlack zero bytes, so that the transform works in place. False
// for a missing or unreadable source or a stretch outside it.
bool ReadStretch(const CString& path, int from, int to, bool wholeFile, std::unique_ptr<BYTE[]>& data, DWORD& count)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(file, nullptr);
    DWORD read = 0;
    bool ok = size != INVALID_FILE_SIZE && SourceStretch(size, from, to, wholeFile, count);
    if (ok) {
        data.reset(new BYTE[count + kStretchSlack]);
        std::memset(data.get() + count, 0, kStretchSlack);
        // A file just opened is read from its start.
        ok = count == 0 ||
             ((from == 0 || SetFilePointer(file, from, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) &&
              ReadFile(file, data.get(), count, &read, nullptr) && read == count);
    }
    CloseHandle(file);
    return ok;
}

// Writes count bytes into the destination at offset (-1 appends) without
// truncating it. The write goes to a copy of the destination beside it that
// then replaces it, so a failed write leaves the destination as it was.
bool WriteThroughTemporary(const CString& destination, const BYTE* data, DWORD count, LONG offset)
{
    return RewriteFileSafely(destination, TRUE, [&](LPCSTR temporary) {
        DWORD written = 0;
        return WriteFileAt(temporary, data, offset, count, &written) != -1 && written == count;
    });
}

} // namespace

CString GetDataFileKey()
{
    return CString(VIDMELD_DATA_KEY);
}

BOOL DecryptBuffer(const CString& key, const void* input, int n, void** output)
{
    return TransformToNewBuffer(CipherFromKeyText(key), input, n, output);
}

BOOL EncryptBuffer(const BYTE* key, const void* input, int n, void** output)
{
    return TransformToNewBuffer(CDataCipher(2, key), input, n, output);
}

BOOL EncryptFileData(const CString& source, const CString& destination, const CString& key, int from,
                     int to, int writeOffset)
{
    const bool wholeFile = to <= 0;
    DWORD n = 0;
    std::unique_ptr<BYTE[]> data;
    if (!ReadStretch(source, from, to, wholeFile, data, n))
        return FALSE;
    const DWORD blocks = static_cast<DWORD>(CipherBlocksSize(n));
    CipherFromKeyText(key).EncryptBlocks(data.get(), n, data.get());
    DWORD length = blocks;
    if (wholeFile) {
        PutInt32(data.get() + blocks, static_cast<int32_t>(n));
        length += kTrailerSize;
    }
    return WriteThroughTemporary(destination, data.get(), length, writeOffset);
}

BOOL DecryptFileData(const CString& source, const CString& key, int from, int to, void** buffer,
                     int* length)
{
    if (!buffer || !length)
        return FALSE;
    *buffer = nullptr;
    *length = 0;
    const bool wholeFile = to <= 0;
    DWORD stretch = 0;
    std::unique_ptr<BYTE[]> data;
    if (!ReadStretch(source, from, to, wholeFile, data, stretch))
        return FALSE;
    // The transformed bytes: in the whole-file form everything before the
    // trailer, which must be whole blocks.
    DWORD c = stretch;
    if (wholeFile) {
        if (stretch < kTrailerSize || (stretch - kTrailerSize) % kCipherBlockSize != 0)
            return FALSE;
        c = stretch - kTrailerSize;
    }
    int32_t plainLength = static_cast<int32_t>(c);
    if (wholeFile) {
        // The stored length must be what the blocks were padded from.
        plainLength = GetInt32(data.get() + c);
        if (plainLength < 0 || CipherBlocksSize(static_cast<unsigned>(plainLength)) != c)
            return FALSE;
    }
    // Deciphered where it was read; the blocks end in a zero byte (the
    // slack or the trailer's first byte once cleared).
    CipherFromKeyText(key).DecryptBlocks(data.get(), c, data.get());
    if (wholeFile)
        std::fill(data.get() + plainLength, data.get() + c + 1, BYTE{0});
    *buffer = data.release();
    *length = plainLength;
    return TRUE;
}

BOOL DecryptFileToFile(const CString& source, const CString& destination, const CString& key, int from,
                       int to, int writeOffset)
{
    void* buffer = nullptr;
    int length = 0;
    if (!DecryptFileData(source, key, from, to, &buffer, &length))
        return FALSE;
    const BYTE* plain = static_cast<const BYTE*>(buffer);
    const bool ok = length > 0 && WriteThroughTemporary(destination, plain, static_cast<DWORD>(length), writeOffset);
    delete[] plain;
    return ok;
}
