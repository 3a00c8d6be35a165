/*
 * Converts between the font fields packed in the user-info block and a Windows LOGFONT; both
 * directions must use the same offsets.
 */
#include "ReUse/QorMan/QorRecords.h"

#include <cstring>

// The LOGFONT at offset 20, field by field in its 60-byte layout.
LOGFONT QorUserInfo::Font() const
{
    LOGFONT font{};
    font.lfHeight = I32<20>();
    font.lfWidth = I32<24>();
    font.lfEscapement = I32<28>();
    font.lfOrientation = I32<32>();
    font.lfWeight = I32<36>();
    font.lfItalic = U8<40>();
    font.lfUnderline = U8<41>();
    font.lfStrikeOut = U8<42>();
    font.lfCharSet = U8<43>();
    font.lfOutPrecision = U8<44>();
    font.lfClipPrecision = U8<45>();
    font.lfQuality = U8<46>();
    font.lfPitchAndFamily = U8<47>();
    // Five 4-byte values and eight single bytes fill 20 to 47, so the name takes 48 to 79 and ends
    // where TextColor begins.
    std::memcpy(font.lfFaceName, Bytes() + 48, LF_FACESIZE);
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    return font;
}

void QorUserInfo::SetFont(const LOGFONT& font)
{
    SetI32<20>(font.lfHeight);
    SetI32<24>(font.lfWidth);
    SetI32<28>(font.lfEscapement);
    SetI32<32>(font.lfOrientation);
    SetI32<36>(font.lfWeight);
    SetU8<40>(font.lfItalic);
    SetU8<41>(font.lfUnderline);
    SetU8<42>(font.lfStrikeOut);
    SetU8<43>(font.lfCharSet);
    SetU8<44>(font.lfOutPrecision);
    SetU8<45>(font.lfClipPrecision);
    SetU8<46>(font.lfQuality);
    SetU8<47>(font.lfPitchAndFamily);
    std::memcpy(Bytes() + 48, font.lfFaceName, LF_FACESIZE);
    // Byte 79 is forced to zero, so a name filling all 32 bytes loses its last one.
    Bytes()[48 + LF_FACESIZE - 1] = 0;
}
