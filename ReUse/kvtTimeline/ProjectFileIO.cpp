#include "ProjectFileIO.h"

#include "ReUse/FileManager.h"

#include <algorithm>

bool ReadProjectFile(const CString& path, std::vector<uint8_t>& image)
{
    DWORD size = 0;
    BYTE* buffer = nullptr;
    if (!ReadWholeFile(path, &size, &buffer))
        return false;
    image.assign(buffer, buffer + size);
    delete[] buffer;
    return size > 0;
}

bool ReplaceProjectFile(const CString& path, const std::vector<uint8_t>& image)
{
    CString temporary = path + ".saving";
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool written = true;
    size_t done = 0;
    while (written && done < image.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(image.size() - done, 1u << 30));
        DWORD count = 0;
        written = WriteFile(file, image.data() + done, chunk, &count, nullptr) && count == chunk;
        done += count;
    }
    CloseHandle(file);
    if (written && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileA(temporary);
    return false;
}
