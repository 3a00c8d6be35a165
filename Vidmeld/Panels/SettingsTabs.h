// The tabs of the clip settings dialogs: a rounded two-band tab painted
// red-brown when current and dark otherwise, its name centred in light grey.
#pragma once

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Afx/AfxWin.h"

void DrawSettingsTab(CDC* dc, const CRect& tab, const CString& name, bool current);
