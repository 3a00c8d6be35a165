// A view of the project for the clip-settings tests: counts the commits of
// a selection it hears.
#pragma once

#include "Platform/Afx/AfxWin.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/res/resource.h"

namespace {

class ViewSpy : public CDialog {
public:
    ViewSpy() : CDialog(IDD_PICKCOLOR) {}
    int commits = 0;

protected:
    afx_msg LRESULT OnCommitted(WPARAM, LPARAM)
    {
        ++commits;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ViewSpy, CDialog)
    ON_MESSAGE(kMsgSelectionCommitted, OnCommitted)
END_MESSAGE_MAP()

} // namespace
