/*
 * Resolves a requested font name to an installed family through a fixed table, and falls back on
 * the pitch and family bits when the name is missing or unlisted. The list of known names is read
 * from the same table, so an added row shows up in both.
 */
#include "Platform/Gdi/FontMap.h"

#include "Platform/Gdi/WinGdi.h"

#include <strings.h>

namespace {

struct FaceMapping {
    const char* requested;
    const char* installed;
};

// The lookup takes the first match, and the row order is also the order in which the names are
// listed.
const FaceMapping kFaces[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "DejaVu Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"System", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Georgia", "DejaVu Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Fixedsys", "DejaVu Sans Mono"},
    {"Terminal", "DejaVu Sans Mono"},
    {"Lucida Console", "DejaVu Sans Mono"},
    {"Consolas", "DejaVu Sans Mono"},
    {"Haettenschweiler", "Liberation Sans Narrow"},
};

} // namespace

std::string MapFontFace(const char* faceName, BYTE pitchAndFamily)
{
    if (faceName && *faceName) {
        for (const FaceMapping& face : kFaces)
            if (strcasecmp(face.requested, faceName) == 0)
                return face.installed;
    }
    // The family sits in the high four bits and the pitch in the low two. Roman is tested first,
    // so FF_ROMAN with FIXED_PITCH still gives the serif face.
    const int family = pitchAndFamily & 0xF0;
    if (family == FF_ROMAN)
        return "Liberation Serif";
    if (family == FF_MODERN || (pitchAndFamily & 0x03) == FIXED_PITCH)
        return "Liberation Mono";
    return "Liberation Sans";
}

std::vector<std::string> KnownFontFaces()
{
    std::vector<std::string> faces;
    for (const FaceMapping& face : kFaces)
        faces.emplace_back(face.requested);
    return faces;
}
