// Whole-file input and output of the project folder's files. A file is
// read into memory in one piece, so every count found in it is bounded by
// its size; a file is replaced through a temporary file beside it and a
// rename, so a failed save leaves the previous file as it was.
#pragma once

#include "Platform/AfxString.h"

#include <cstdint>
#include <vector>

// False for a missing, unreadable or empty file.
bool ReadProjectFile(const CString& path, std::vector<uint8_t>& image);
bool ReplaceProjectFile(const CString& path, const std::vector<uint8_t>& image);
