// The pointer and key handling the owner-drawn buttons share: a hover look
// armed by the first move and cleared when the pointer leaves or presses,
// the pushed look following a held pointer, a release over the button after
// a press on it toggling a check box or setting a radio, the space key doing
// the same, the check state with its radio group, and a tooltip fed the
// mouse messages. The buttons derived from it paint and fix their kind.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxCommonControls.h"

class CPointerButton : public CButton {
public:
    // The button kinds.
    enum { kindPush = 0, kindCheck = 2, kindRadio = 4 };
    // Posted to the other controls of a radio button's group when it is
    // checked: a checked button unchecks itself.
    static constexpr UINT kMsgUncheck = WM_USER + 256;

    int m_nKind = kindPush;
    int m_bChecked = 0;
    int m_bHover = 0;
    int m_bButtonDown = 0; // pressed on this button and not yet released
    CToolTipCtrl m_tooltip;

protected:
    // keyRepeatToggles: each repeated key-down of a held space key toggles
    // again; otherwise a held key toggles once.
    explicit CPointerButton(bool keyRepeatToggles) : m_bKeyRepeatToggles(keyRepeatToggles) {}

    // After the check state changed by message or by the group.
    virtual void OnCheckChanged() {}
    // The start of painting while the pointer is held: pushes or releases
    // the button to match whether the pointer is over it; true when it did
    // (the state change paints again, so this paint stops).
    bool FollowHeldPointer();
    void RelayEvent(UINT message, WPARAM wParam, LPARAM lParam);
    bool IsUnder(CPoint client) const;

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnKillFocus(CWnd* newFocus);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetCheck(WPARAM, LPARAM) { return m_bChecked; }
    afx_msg LRESULT OnUncheck(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ToggleByUser();
    void UncheckGroup();

    bool m_bKeyRepeatToggles;
};
