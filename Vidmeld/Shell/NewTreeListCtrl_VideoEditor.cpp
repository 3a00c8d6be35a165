/*
 * The header colour is set at construction, before the window exists.
 */
#include "Vidmeld/Shell/NewTreeListCtrl_VideoEditor.h"

CNewTreeListCtrl_VideoEditor::CNewTreeListCtrl_VideoEditor() { SetHeaderColor(222, 222, 222, 0); }
