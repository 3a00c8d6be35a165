#include "ProjectFileIO.h"

#include "ReUse/FileManager.h"

bool ReadProjectFile(const CString& path, FileImage& image)
{
    DWORD size = 0;
    BYTE* buffer = nullptr;
    if (!ReadWholeFile(path, &size, &buffer))
        return false;
    image.m_data.reset(buffer);
    image.m_size = size;
    return size > 0;
}

bool ReplaceProjectFile(const CString& path, const std::vector<uint8_t>& image)
{
    if (image.size() > 0x7FFFFFFFu)
        return false;
    DWORD size = static_cast<DWORD>(image.size());
    return RewriteFileSafely(path, FALSE, [&](LPCSTR temporary) {
        DWORD written = 0;
        return size == 0 || (WriteFileAt(temporary, image.data(), 0, size, &written) != -1 && written == size);
    });
}
