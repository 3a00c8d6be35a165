// Whole-file input and output of the project folder's files. A file is
// read into memory in one piece, so every count found in it is bounded by
// its size; a file is replaced through a temporary file beside it and a
// rename, so a failed save leaves the previous file as it was.
#pragma once

#include "Platform/Kernel/AfxString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The bytes of a whole file.
class FileImage {
public:
    const uint8_t* data() const { return m_data.get(); }
    size_t size() const { return m_size; }

private:
    friend bool ReadProjectFile(const CString& path, FileImage& image);
    friend bool ReadProjectFileHead(const CString& path, size_t limit, FileImage& image);
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size = 0;
};

// False for a missing, unreadable or empty file.
bool ReadProjectFile(const CString& path, FileImage& image);
// At most the first `limit` bytes of a file (for readers that look at a
// file's signature before they take more of it); false as above.
bool ReadProjectFileHead(const CString& path, size_t limit, FileImage& image);
bool ReplaceProjectFile(const CString& path, const std::vector<uint8_t>& image);
// The writer of a temporary file with the bytes (for RewriteFilesTogether).
std::function<BOOL(LPCSTR temporary)> ProjectFileWriter(std::vector<uint8_t> image);
