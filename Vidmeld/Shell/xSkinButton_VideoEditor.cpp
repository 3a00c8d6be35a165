#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"

CxSkinButton_VideoEditor::CxSkinButton_VideoEditor()
{
    // Light text on grey bands, lighter under the mouse; the text reads at
    // 4.5:1 on every band it shows on.
    const COLORREF grey = RGB(100, 100, 100);
    SetTextColor(RGB(240, 240, 240));
    SetFillColors(grey, grey, RGB(130, 130, 130), grey, grey);
    m_bBandFill = 1;
}
