// The title-clip gallery page of the task-page container: a thumbnail
// picker of the title cards over the panel background. Its lists come
// from a motion preset manager when its owner hands one over; without one
// the picker stays empty.
#pragma once

#include "Vidmeld/Shell/SelectDlg.h"
#include "Vidmeld/Shell/TaskPageBase.h"

class CMotionManager;

class CTitleClip_NewDlg : public CTaskPageBase {
public:
    explicit CTitleClip_NewDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    CSelectDlg m_picker;
    const CMotionManager* m_pCards = nullptr;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    CPtrArray m_names;
    CPtrArray m_pictures;
};
