// Captions and text layers: a text turned into a vector path and drawn
// with its record's font, fill (texture, style gradient or colour), drop
// shadow, outline, background box and picture, moved, scaled, turned and
// faded by its motion preset; and the list of text styles (gradient fill,
// drop shadow, gradient outline) that the caption style dialog offers.
#pragma once

#include "Vidmeld/Effects/VideoEffectManager.h"

#include "ReUse/kvtTimeline/ProjectModel.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"

#include <deque>

// A GDI+ colour of a COLORREF (red in the low byte) with an alpha of its
// own, held to 0..255.
Gdiplus::Color ColourWithAlpha(int alpha, COLORREF colour);

// Draws the item's text into rect (pixels): on the picture that target
// points to, or on the device context when target or its picture is null.
// Nothing is drawn for an empty text. Keeps no state and touches nothing
// shared, so threads may draw at once on targets of their own. A face that
// is empty or "System" is drawn in "Times New Roman" and sets the record's
// font height to 16.
void DrawTextEffect(CDC* dc, CRect rect, Gdiplus::Image** target, TextEffectItem& item);
// The same drawing for callers that hold the target picture's address.
void DrawTextEffectToPicture(CDC* dc, CRect rect, Gdiplus::Image** target, TextEffectItem& item);

class CTextEffectManager {
public:
    CTextEffectManager();
    virtual ~CTextEffectManager();
    CTextEffectManager(const CTextEffectManager&) = delete;
    CTextEffectManager& operator=(const CTextEffectManager&) = delete;

    // Reads the style list file and appends its styles.
    void LoadStylesFromFile(const CString& path);
    // Appends the styles of the list text: per kept line (not empty, no
    // "//") the name, the picture name and "fill alpha,top,bottom;shadow
    // offset,second,alpha,colour;outline width,second,third,top,bottom",
    // tab-separated. The first kept line is the entry for no style; lines
    // with too few columns or numbers are skipped. The pictures are
    // "<folder of path>\Motion\<picture name>.dat".
    void LoadStyles(const CString& text, const CString& path);

    int GetStyleCount() const { return static_cast<int>(m_styles.size()); }
    // Stable for the life of the manager; null outside the list.
    const TextStyle* GetStyle(int index) const;
    const CStringArray& StyleNames() const { return m_names; }
    const CStringArray& PictureNames() const { return m_pictureNames; }
    const EffectPictureList& Pictures() const { return m_pictures; }
    // The style-name and picture-name lists, in that order.
    const CPtrArray& Columns() const { return m_columns; }

private:
    CStringArray m_names;
    CStringArray m_pictureNames;
    std::deque<TextStyle> m_styles;
    CPtrArray m_columns;
    EffectPictureList m_pictures;
};
