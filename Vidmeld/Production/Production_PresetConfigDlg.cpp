/*
 * Builds the dialog from its template and adds no behaviour.
 */
#include "Vidmeld/Production/Production_PresetConfigDlg.h"

#include "Vidmeld/res/resource.h"

CProduction_PresetConfigDlg::CProduction_PresetConfigDlg(CWnd* parent) : CDialog(IDD_PRODUCTION_PRESETCONFIG, parent)
{
}
