#include "Vidmeld/Production/Output_CreateDlg.h"

#include "Vidmeld/res/resource.h"

COutput_CreateDlg::COutput_CreateDlg(CWnd* parent) : CBaseSkinDlg(IDD_OUTPUT_CREATE, parent) { m_bNoCaption = TRUE; }
