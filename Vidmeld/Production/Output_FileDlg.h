// A caption-less page of the output wizard without controls (the file
// target uses the format page instead).
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class COutput_FileDlg : public CBaseSkinDlg {
public:
    explicit COutput_FileDlg(CWnd* parent = nullptr);
};
