// The encoder's template (a short encode of the program's sample clip with
// the production's size, rate and sound settings) made once per distinct
// set of arguments and kept in the program's Temp folder: a production whose
// arguments match the kept one's reuses its file, any other makes its own.
#pragma once

#include "Platform/Kernel/AfxString.h"

#include <functional>
#include <string>
#include <vector>

// Makes a template into the given (Windows-style) path; true when it wrote one.
using TemplateMaker = std::function<bool(const CString& output)>;

// The kept template for `arguments` (the template run's arguments with an
// empty output path) in `tempFolder`, made through `make` when none is kept,
// when the kept one was made for other arguments or from another sample
// file, or when its bytes no longer match what was recorded of them (a
// damaged file is never trusted). `extension` (".mp4") names the template's
// format. The path is given always: the file is there when it could be made.
CString KeptTemplate(const CString& tempFolder, const CString& extension, const std::vector<std::string>& arguments,
                     const TemplateMaker& make);
