// The style, font and hotspot fields of a callout record that the callout
// dialogs and the object canvas edit, by their offsets in the record.
#pragma once

#include "Platform/Kernel/WinFont.h"
#include "ReUse/kvtTimeline/ProjectRecords.h"

// The text's LOGFONT at 72, field by field in its 60-byte layout.
inline LOGFONTA CalloutFont(const CalloutRecord& r)
{
    LOGFONTA font{};
    font.lfHeight = r.I32<72>();
    font.lfWidth = r.I32<76>();
    font.lfEscapement = r.I32<80>();
    font.lfOrientation = r.I32<84>();
    font.lfWeight = r.I32<88>();
    font.lfItalic = r.U8<92>();
    font.lfUnderline = r.U8<93>();
    font.lfStrikeOut = r.U8<94>();
    font.lfCharSet = r.U8<95>();
    font.lfOutPrecision = r.U8<96>();
    font.lfClipPrecision = r.U8<97>();
    font.lfQuality = r.U8<98>();
    font.lfPitchAndFamily = r.U8<99>();
    r.CopyOut<100, LF_FACESIZE - 1>(reinterpret_cast<uint8_t*>(font.lfFaceName));
    return font;
}

inline void SetCalloutFont(CalloutRecord& r, const LOGFONTA& font)
{
    r.SetI32<72>(font.lfHeight);
    r.SetI32<76>(font.lfWidth);
    r.SetI32<80>(font.lfEscapement);
    r.SetI32<84>(font.lfOrientation);
    r.SetI32<88>(font.lfWeight);
    r.SetU8<92>(font.lfItalic);
    r.SetU8<93>(font.lfUnderline);
    r.SetU8<94>(font.lfStrikeOut);
    r.SetU8<95>(font.lfCharSet);
    r.SetU8<96>(font.lfOutPrecision);
    r.SetU8<97>(font.lfClipPrecision);
    r.SetU8<98>(font.lfQuality);
    r.SetU8<99>(font.lfPitchAndFamily);
    r.SetText<100, LF_FACESIZE>(font.lfFaceName);
}

// Border and filling of a vector shape, its transparency and flips.
struct CalloutStyleFields {
    CalloutRecord& r;
    uint8_t NoBorder() const { return r.U8<144>(); }
    void SetNoBorder(uint8_t v) { r.SetU8<144>(v); }
    uint8_t BorderWidth() const { return r.U8<145>(); }
    void SetBorderWidth(uint8_t v) { r.SetU8<145>(v); }
    COLORREF BorderColour() const { return r.U32<148>(); }
    void SetBorderColour(COLORREF v) { r.SetU32<148>(v); }
    uint8_t NoFill() const { return r.U8<152>(); }
    void SetNoFill(uint8_t v) { r.SetU8<152>(v); }
    COLORREF FillColour() const { return r.U32<156>(); }
    void SetFillColour(COLORREF v) { r.SetU32<156>(v); }
    int32_t GradientType() const { return r.I32<160>(); }
    void SetGradientType(int32_t v) { r.SetI32<160>(v); }
    COLORREF SecondFillColour() const { return r.U32<164>(); }
    void SetSecondFillColour(COLORREF v) { r.SetU32<164>(v); }
    // 0 a plain colour, 2 a gradient.
    int32_t FillKind() const { return r.I32<168>(); }
    void SetFillKind(int32_t v) { r.SetI32<168>(v); }
    uint8_t Transparency() const { return r.U8<197>(); }
    void SetTransparency(uint8_t v) { r.SetU8<197>(v); }
    int32_t FlipHorizontal() const { return r.I32<200>(); }
    void SetFlipHorizontal(int32_t v) { r.SetI32<200>(v); }
    int32_t FlipVertical() const { return r.I32<204>(); }
    void SetFlipVertical(int32_t v) { r.SetI32<204>(v); }
    // The hotspot: created or not, its action (0 continue, 1 go to frame,
    // 2 go to label, 3 open link; the record's HotSpotFlag) and the pause
    // at the callout's end.
    int32_t CreateHotSpot() const { return r.I32<264>(); }
    void SetCreateHotSpot(int32_t v) { r.SetI32<264>(v); }
    int32_t HotSpotPause() const { return r.I32<272>(); }
    void SetHotSpotPause(int32_t v) { r.SetI32<272>(v); }
};

inline CalloutStyleFields Fields(CalloutRecord& r) { return CalloutStyleFields{r}; }
// Read-only: only the getters take a const view.
inline const CalloutStyleFields Fields(const CalloutRecord& r) { return CalloutStyleFields{const_cast<CalloutRecord&>(r)}; }
