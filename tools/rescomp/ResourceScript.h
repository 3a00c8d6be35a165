// The resource compiler's reading of resource scripts: string tables,
// dialogs, menus, and pictures, icons, cursors and raw data taken from
// files, with ids and style names from #include'd headers of #define lines.
#pragma once

#include "Platform/Resource/ResourceFormat.h"

#include <filesystem>
#include <string>

namespace rescomp {

// Compiles a script; files named in it are found beside the file that
// names them. False with "file:line: message" in error on the first fault.
bool CompileScript(const std::filesystem::path& script, res::ResourceFile& out, std::string& error);

// A C++ source that registers the resource file's bytes as the program's
// built-in resources when the program starts.
std::string EmbeddingSource(const res::Bytes& bytes, const std::string& scriptName);

} // namespace rescomp
