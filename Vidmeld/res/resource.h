// Resource ids of the program and its language modules. Every language
// module uses these same ids; the English script (Vidmeld.rc) holds the
// program's own resources.
#pragma once

// Dialogs.
#define IDD_ABOUTBOX            100

// Controls of the dialogs.
#define IDC_ABOUT_PRODUCT       1001
#define IDC_ABOUT_VERSION       1002

// Strings.
#define IDS_ABOUT_CAPTION       101
#define IDS_ABOUT_PRODUCT       102
#define IDS_ABOUT_VERSION       103
#define IDS_SELECT_ITEM         110
#define IDS_SELECT_LAYER        111
#define IDS_CONFIRM_EXIT        112
#define IDS_INITIALIZING        113
