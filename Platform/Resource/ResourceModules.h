// Lookups of the resource system for its typed loaders (strings, images,
// cursors, icons) beside the platform functions of WinResource.h.
#pragma once

#include "Platform/Resource/ResourceFormat.h"
#include "Platform/Resource/WinResource.h"

#include <optional>
#include <string>

namespace res {

// The bytes of a file named by a program path. False with the platform's
// error code (ERROR_FILE_NOT_FOUND for a missing one) otherwise.
bool ReadProgramFile(LPCSTR path, Bytes& out, DWORD& error);

// A string of the string tables; a null instance searches the resource
// module and then the built-in resources, string by string.
std::optional<std::string> FindString(HINSTANCE instance, UINT id);

} // namespace res
