#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"

CxSkinButton_VideoEditor::CxSkinButton_VideoEditor()
{
    const COLORREF grey = RGB(100, 100, 100);
    SetTextColor(RGB(220, 220, 220));
    SetFillColors(grey, grey, RGB(160, 160, 160), grey, grey);
    m_bBandFill = 1;
}
