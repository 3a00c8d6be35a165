// Resource ids of the program and its language modules. Every language
// module uses these same ids; the English script (Vidmeld.rc) holds the
// program's own resources.
#pragma once

// Dialogs.
#define IDD_ABOUTBOX            100

// Controls of the dialogs.
#define IDC_ABOUT_PRODUCT       1001
#define IDC_ABOUT_VERSION       1002

// Skin bitmaps: the bitmap slider's thumb strip (normal, hot and pressed
// frames of 6 x 12) and its two channel strips (100 x 15), the tree list's
// item images (16 x 16, white masked) and its header's sort marks (16 x 16,
// black masked).
#define IDB_SLIDER_THUMB        131
#define IDB_SLIDER_CHANNEL      132
#define IDB_SLIDER_FILLED       133
#define IDB_TREE_ITEMS          191
#define IDB_HEADER_SORT         192

// Strings.
#define IDS_ABOUT_CAPTION       101
#define IDS_ABOUT_PRODUCT       102
#define IDS_ABOUT_VERSION       103
#define IDS_SELECT_ITEM         110
#define IDS_SELECT_LAYER        111
#define IDS_CONFIRM_EXIT        112
#define IDS_INITIALIZING        113
