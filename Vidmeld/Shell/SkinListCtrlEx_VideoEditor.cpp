/*
 * Sets the line colour, heading text colour and row height at construction; the base list does the
 * rest.
 */
#include "Vidmeld/Shell/SkinListCtrlEx_VideoEditor.h"

CSkinListCtrlEx_VideoEditor::CSkinListCtrlEx_VideoEditor()
{
    SetLineColor(180, 180, 180, 0);
    SetHeaderTextColor(RGB(255, 255, 255));
    m_nRowHeight = 16;
}
