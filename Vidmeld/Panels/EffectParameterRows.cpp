/*
 * Describes, as one fixed table, which parameter rows each effect id shows and where each row's
 * field sits in the effect's block. S and Button build single rows, LineRows builds the set that
 * the line items share, and Table gathers them under their ids. The table is filled at the first
 * lookup and only read afterwards, so the references handed out stay valid while the program runs.
 * The two public functions look an id up in the same table, so rows and block size belong
 * together.
 */
#include "Vidmeld/Panels/EffectParameterRows.h"

#include <map>

namespace {

// Short names for the table's storage column. With F the float holds whole slider units, while
// kValueFloat is scaled by 100 in the panel.
constexpr PanelValueType I = kValueInt32;
constexpr PanelValueType B = kValueUInt8;
constexpr PanelValueType F = kValueFloatWhole;

EffectRowSpec S(const char* label, int min, int max, int offset, PanelValueType storage = I)
{
    return {label, kRowInteger, min, max, offset, storage};
}

// The range is 0 to 0 because rows of these kinds have no slider to limit.
EffectRowSpec Button(const char* label, int kind, int offset, PanelValueType storage = I)
{
    return {label, kind, 0, 0, offset, storage};
}

// The size is in bytes, and each row's field has to end within it: in effect 17 the row at offset
// 24 takes four bytes and ends exactly at 28.
struct Layout {
    int size;
    std::vector<EffectRowSpec> rows;
};

// The line items: four float coordinates, a width and an alpha.
std::vector<EffectRowSpec> LineRows()
{
    // Listed in display order, not block order: Alpha comes first though it lies at 24, behind the
    // coordinates at 0 to 12 and the width at 16.
    return {S("Alpha", 0, 100, 24), S("Line Width", 1, 100, 16), S("Start X", 0, 100, 0, F),
            S("Start Y", 0, 100, 4, F), S("End X", 0, 100, 8, F),    S("End Y", 0, 100, 12, F)};
}

const std::map<int, Layout>& Table()
{
    // A function-local static is built once, on first use, so no other static object can meet it
    // half made.
    static const std::map<int, Layout> table = [] {
        std::map<int, Layout> t;
        // These fields are single bytes side by side, so B matters: a four-byte write to Red at
        // offset 1 would also overwrite Green, Blue and Brightness.
        t[0] = {24, {S("Level", 0, 100, 0, B), S("Red", 0, 100, 1, B), S("Green", 0, 100, 2, B),
                     S("Blue", 0, 100, 3, B), S("Brightness", 0, 100, 4, B)}};
        // Effect 3's rows do not fit its block (two colours and a byte):
        // it shows only "Duration".
        t[3] = {16, {}};
        t[4] = {12, {S("CircleSize", 1, 20, 0), S("Cols", 2, 20, 4), S("Rows", 2, 20, 8)}};
        t[7] = {4, {S("Max Count", 2, 2000, 0)}};
        t[8] = {8, {S("Pen Size", 1, 200, 0), S("Range", -100, 100, 4)}};
        t[9] = {12, {S("Soft", 1, 200, 0), S("Brightness", -100, 100, 4), S("Contrast", -100, 100, 8)}};
        t[10] = {12, {S("Soft", 1, 200, 0), S("Brightness", 0, 100, 4), S("Contrast", 0, 100, 8)}};
        t[11] = {4, {S("Level", 1, 100, 0)}};
        // The list order decides the order on the panel and the offset alone decides the field, so
        // Border at 12 can stand above Vertical at 8.
        t[15] = {16, {S("Size", 1, 20, 0), S("Speed", -100, 100, 4), Button("Border", kRowYesNo, 12),
                      Button("Vertical", kRowYesNo, 8)}};
        t[17] = {28, {S("MaxParticles", 100, 500, 24), S("Particle Width", 1, 20, 16), S("Particle Height", 1, 20, 20),
                      Button("Particle Image", kRowPicturePicker, 8)}};
        t[19] = {8, {Button("From", kRowColour, 0), Button("To", kRowColour, 4)}};
        t[46] = {4, {S("Hue", 0, 100, 0)}};
        t[51] = {4, {S("Size", 1, 32, 0)}};
        t[52] = {4, {S("Level", 2, 100, 0)}};
        t[53] = {4, {S("Level", 2, 100, 0)}};
        t[54] = {4, {S("Percent", 1, 100, 0)}};
        t[55] = {4, {S("Level", -100, 0, 0)}};
        t[56] = {4, {S("Level", 0, 100, 0)}};
        t[63] = t[64] = {8, {S("Level", 1, 100, 4)}};
        t[66] = t[67] = {8, {S("Level", 100, 400, 4)}};
        t[69] = {12, {S("Length", 1, 100, 0), S("Offset X", -200, 200, 4), S("Offset Y", -200, 200, 8)}};
        t[70] = {8, {S("Frequence", 1, 40, 4), S("Swing", 1, 40, 0)}};
        t[71] = {8, {S("Level", -100, 0, 0)}};
        // Offset 0 of effects 80 and 85 holds the texture list's slot.
        t[80] = {20, {S("Radius", 2, 100, 12)}};
        t[82] = {4, {S("Percent", 1, 100, 0)}};
        t[83] = {4, {S("Percent", 3, 64, 0)}};
        t[84] = {24, {S("Max Count", 10, 500, 20), S("Move Speed", 1, 20, 8), S("Percent", 1, 100, 0),
                      S("Max Radius", 1, 100, 16), S("Mix Radius", 1, 20, 12)}};
        // An entry without rows still reports its size, here 20, so a non-zero block size does not
        // prove that there are rows.
        t[85] = {20, {}};
        t[87] = {20, {S("Max Count", 2, 500, 0), S("Max Circle", 1, 100, 8), S("Speed", 1, 40, 12), S("X", 1, 40, 4),
                      S("XMove", 1, 40, 16)}};
        t[88] = {12, {S("Amplitude", 1, 40, 4), S("Wave Length", 1, 40, 0), Button("Phase", kRowYesNo, 8)}};
        t[89] = {12, {S("Amplitude", 1, 40, 4), S("Wave Length", 1, 40, 0)}};
        t[90] = {8, {S("Pen Size", 1, 100, 0), S("Rough", 0, 100, 4)}};
        t[92] = {4, {Button("Rough", kRowYesNo, 0)}};
        t[94] = {8, {Button("Vertical", kRowYesNo, 4), S("Angle", 1, 360, 0)}};
        t[95] = {20, {S("Pivot X", 0, 100, 8), S("Pivot Y", 0, 100, 12), S("Slope X", 0, 100, 0),
                      S("Slope Y", 0, 100, 4)}};
        t[96] = {8, {S("X", 0, 100, 0), S("Y", 0, 100, 4)}};
        t[97] = {4, {S("Angle", 0, 360, 0)}};
        t[98] = {4, {S("Level", 2, 100, 0)}};
        // The range is in real units: the panel multiplies it by 100, so the slider runs from 0 to
        // 1000 and position 250 stores 2.5.
        t[99] = {12, {{"Zoom", kRowFloat, 0, 10, 0, kValueFloat}, S("Center X", 1, 100, 4), S("Center Y", 1, 100, 8)}};
        t[100] = {8, {Button("Mirror Type", kRowAlignment, 0, B), S("Level", 1, 100, 4)}};
        t[101] = {8, {S("Koeff", 1, 360, 4), S("Max Radius", 1, 40, 0)}};
        t[102] = t[103] = {12, {S("Amplitude", 1, 40, 4), S("Wave Length", 1, 40, 0), Button("Phase", kRowYesNo, 8)}};
        t[104] = {8, {S("Koeff", 1, 360, 4), S("Max Radius", 1, 40, 0)}};
        t[105] = {12, {S("Angle", 1, 90, 8), S("Curvature", 1, 40, 4), S("SquareSize", 1, 40, 0)}};
        t[106] = {32, LineRows()};
        t[601] = {428, {Button("Font", kRowFont, 12), Button("Font Color", kRowColour, 152),
                        Button("Alignment", kRowAlignment, 320)}};
        t[602] = {4, {S("Level", 3, 20, 0)}};
        t[610] = {28, {S("Percent", 0, 100, 24)}};
        t[612] = {44, {S("Alpha", 0, 100, 12), S("Left", 0, 100, 28), S("Top", 0, 100, 32), S("Right", 0, 100, 36),
                       S("Bottom", 0, 100, 40)}};
        t[613] = {32, LineRows()};
        // Both ends count, so ten ids share these rows; the rows touch only the first 28 of the
        // 100 bytes.
        for (int id = 614; id <= 623; ++id)
            t[id] = {100, LineRows()};
        return t;
    }();
    return table;
}

} // namespace

// An unknown id gets a shared empty list, so callers can loop over the result without a check.
// Looking up with find leaves the table unchanged.
const std::vector<EffectRowSpec>& EffectRowsOf(int effectId)
{
    static const std::vector<EffectRowSpec> none;
    const auto found = Table().find(effectId);
    return found == Table().end() ? none : found->second.rows;
}

int EffectRowsBlockSize(int effectId)
{
    const auto found = Table().find(effectId);
    return found == Table().end() ? 0 : found->second.size;
}
