// The rectangle of the shape library as the layer-document tests name it:
// its kind and the path of its outline.
#pragma once

namespace {

constexpr const char* kRectangleKind = "7A1C0001_5DE4_4116_B854_BF0950FD0007";
constexpr const char* kRectanglePath = "path=\"M0 0;L100 0;L100 100;L0 100Z\"";

} // namespace
