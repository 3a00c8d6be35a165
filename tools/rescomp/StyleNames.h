// The names a resource script may use without defining them: window,
// dialog and control styles, the standard dialog button ids and language
// ids, with the platform's values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rescomp {

std::optional<uint32_t> StyleNameValue(std::string_view name);

} // namespace rescomp
