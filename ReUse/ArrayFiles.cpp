/*
 * Loads and stores whole array files through memory. The number loaders read the complete file
 * first and append to the caller's array only after the read has succeeded. The record functions
 * pass the caller pointers into one buffer holding all the records, which are good only during the
 * callback. Writing builds the full image before any file is touched.
 */
#include "ReUse/ArrayFiles.h"

#include "ReUse/FileManager.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads the whole file; false for a missing or empty file or a failed read.
bool ReadNumberFile(LPCSTR path, std::vector<BYTE>& bytes)
{
    DWORD size = 0;
    // The call without a buffer serves only to get the file size for the allocation below.
    if (!ReadFileAt(path, nullptr, 0, 0, &size) || size == 0)
        return false;
    bytes.assign(size, 0);
    DWORD got = 0;
    if (!ReadFileAt(path, bytes.data(), 0, size, &got))
        return false;
    // Keeps only the bytes that arrived, so a short read adds no zero elements.
    bytes.resize(got);
    return true;
}

uint32_t LittleEndian32(const BYTE* p)
{
    // Each byte is widened to unsigned before its shift; as an int, a top byte of 0x80 or more
    // would shift into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

BOOL LoadByteArrayFile(CByteArray& target, LPCSTR path)
{
    std::vector<BYTE> bytes;
    if (!ReadNumberFile(path, bytes))
        return FALSE;
    for (BYTE value : bytes)
        target.Add(value);
    return TRUE;
}

BOOL LoadInt16ArrayFile(CUIntArray& target, LPCSTR path)
{
    std::vector<BYTE> bytes;
    if (!ReadNumberFile(path, bytes))
        return FALSE;
    for (size_t i = 0; i + 2 <= bytes.size(); i += 2) {
        // Bytes FE FF give 0xFFFE, which is -2 as int16_t and is stored as 0xFFFFFFFE.
        int16_t value = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
        target.Add(static_cast<UINT>(static_cast<int32_t>(value)));
    }
    return TRUE;
}

BOOL LoadInt32ArrayFile(CUIntArray& target, LPCSTR path)
{
    std::vector<BYTE> bytes;
    if (!ReadNumberFile(path, bytes))
        return FALSE;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        target.Add(LittleEndian32(&bytes[i]));
    return TRUE;
}

int ReadRecordArrayFile(LPCSTR path, DWORD recordSize, const std::function<void(const BYTE* record)>& takeRecord)
{
    if (!path || recordSize == 0)
        return 0;
    DWORD size = 0;
    BYTE* buffer = nullptr;
    if (!ReadWholeFile(path, &size, &buffer))
        return 0;
    DWORD count = size / recordSize;
    for (DWORD i = 0; i < count; ++i)
        takeRecord(buffer + static_cast<size_t>(i) * recordSize);
    delete[] buffer;
    return static_cast<int>(count);
}

BOOL WriteRecordArrayFile(LPCSTR path, DWORD recordSize, DWORD count,
                          const std::function<void(DWORD index, BYTE* record)>& fillRecord)
{
    // The product is taken in 64 bits so the limit test sees its true value: 0x10000 records of
    // 0x10000 bytes would wrap to 0 in 32 bits.
    uint64_t total = static_cast<uint64_t>(recordSize) * count;
    if (!path || !*path || recordSize == 0 || total > 0x7FFFFFFFu)
        return FALSE;
    std::vector<BYTE> image(static_cast<size_t>(total), 0);
    for (DWORD i = 0; i < count; ++i)
        fillRecord(i, image.data() + static_cast<size_t>(i) * recordSize);

    return RewriteFileSafely(path, FALSE, [&](LPCSTR temporary) {
        DWORD written = 0;
        // A count of 0 succeeds without a write, while a short write counts as a failure.
        return image.empty() || (WriteFileAt(temporary, image.data(), 0, static_cast<DWORD>(image.size()), &written) != -1 &&
                                 written == image.size());
    });
}
