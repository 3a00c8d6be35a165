/*
 * Moves whole project images between memory and disk. Reads fill a FileImage that owns its buffer,
 * and a replacement goes through a writer callback handed to RewriteFileSafely.
 */
#include "ProjectFileIO.h"

#include "ReUse/FileManager.h"

#include <algorithm>

bool ReadProjectFile(const CString& path, FileImage& image)
{
    DWORD size = 0;
    BYTE* buffer = nullptr;
    if (!ReadWholeFile(path, &size, &buffer))
        return false;
    // The image takes ownership of the buffer. An empty file still replaces the old contents but
    // returns false.
    image.m_data.reset(buffer);
    image.m_size = size;
    return size > 0;
}

bool ReadProjectFileHead(const CString& path, size_t limit, FileImage& image)
{
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(limit, 0x7FFFFFFFu));
    if (wanted == 0)
        return false;
    auto buffer = std::make_unique<uint8_t[]>(wanted);
    DWORD got = 0;
    // A file shorter than the limit succeeds with the bytes it has. On failure the image is left
    // untouched.
    if (!ReadFileAt(path, buffer.get(), 0, wanted, &got) || got == 0)
        return false;
    image.m_data = std::move(buffer);
    image.m_size = got;
    return true;
}

std::function<BOOL(LPCSTR temporary)> ProjectFileWriter(std::vector<uint8_t> image)
{
    // The callback owns its bytes, so it can outlive the caller's vector.
    return [image = std::move(image)](LPCSTR temporary) -> BOOL {
        if (image.size() > 0x7FFFFFFFu)
            return FALSE;
        const DWORD size = static_cast<DWORD>(image.size());
        DWORD written = 0;
        // An empty image succeeds without a write, and a short write counts as failure.
        return size == 0 || (WriteFileAt(temporary, image.data(), 0, size, &written) != -1 && written == size);
    };
}

bool ReplaceProjectFile(const CString& path, const std::vector<uint8_t>& image)
{
    return RewriteFileSafely(path, FALSE, ProjectFileWriter(image)) != FALSE;
}
