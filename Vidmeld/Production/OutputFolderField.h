// The grey field in which an output page shows a folder it keeps, drawn in
// the place of the page's edit: the folder in the application's text colour
// on the field's grey (shaded where that colour would not read on it),
// shortened in the middle with "..." when the field cannot hold it.
#pragma once

#include "Platform/Afx/AfxGdi.h"

// The field's grey before any shading.
constexpr COLORREF kOutputFieldFill = RGB(201, 201, 201);

// The field's grey for the application's text colour, and that colour.
COLORREF OutputFieldGround();
COLORREF OutputFieldText();

// Fills `box` with the field's ground and draws `folder` in it on one line,
// in the font selected into the context.
void DrawOutputFolderField(CDC& dc, const CRect& box, const CString& folder);
