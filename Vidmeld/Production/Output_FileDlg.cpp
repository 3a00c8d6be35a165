/*
 * Builds the page on its dialog template, marked as having no caption.
 */
#include "Vidmeld/Production/Output_FileDlg.h"

#include "Vidmeld/res/resource.h"

COutput_FileDlg::COutput_FileDlg(CWnd* parent) : CBaseSkinDlg(IDD_OUTPUT_FILE, parent) { m_bNoCaption = TRUE; }
