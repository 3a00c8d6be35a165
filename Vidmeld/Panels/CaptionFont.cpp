// The caption text record's LOGFONT, field by field.
#include "Vidmeld/Panels/CaptionFont.h"

#include <cstring>

namespace {

// Converts a caption's LOGFONT to and from a fixed little-endian byte layout inside the text
// record, so the stored form does not depend on the compiler's structure layout. StoreLogFont
// writes through a cursor that Put32 moves on, and ReadLogFont walks the same bytes with Get32.
// Both must keep the same field order, since nothing in the bytes tells one field from another.
// The face name goes through the record's own accessors.
constexpr size_t kFont = 12;

void Put32(uint8_t*& at, int32_t value)
{
    // Lowest byte first: a height of -12 is 0xFFFFFFF4 and is stored as F4 FF FF FF. The shift
    // works on the unsigned value, so the sign bit is treated as plain data.
    for (int i = 0; i < 4; ++i)
        *at++ = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

int32_t Get32(const uint8_t*& at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(*at++) << (8 * i);
    return static_cast<int32_t>(value);
}

} // namespace

void StoreLogFont(TextEffectRecord& text, const LOGFONTA& font)
{
    uint8_t* at = text.Bytes() + kFont;
    for (int32_t field : {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight})
        Put32(at, field);
    const uint8_t flags[] = {font.lfItalic,       font.lfUnderline,     font.lfStrikeOut, font.lfCharSet,
                             font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
    // The five fields took 20 bytes, so the cursor now stands at byte 32.
    std::memcpy(at, flags, sizeof flags);
    text.SetFontFace(font.lfFaceName);
}

LOGFONTA ReadLogFont(const TextEffectRecord& text)
{
    LOGFONTA font{};
    const uint8_t* at = text.Bytes() + kFont;
    font.lfHeight = Get32(at);
    font.lfWidth = Get32(at);
    font.lfEscapement = Get32(at);
    font.lfOrientation = Get32(at);
    font.lfWeight = Get32(at);
    uint8_t* flags[] = {&font.lfItalic,       &font.lfUnderline,     &font.lfStrikeOut, &font.lfCharSet,
                        &font.lfOutPrecision, &font.lfClipPrecision, &font.lfQuality,   &font.lfPitchAndFamily};
    for (uint8_t* flag : flags)
        *flag = *at++;
    const CString face = text.FontFace();
    // Copies at most 31 characters; the zero-filled font supplies the terminator after a longer
    // name.
    std::strncpy(font.lfFaceName, face.GetString(), sizeof font.lfFaceName - 1);
    return font;
}
