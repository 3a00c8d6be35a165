// The item-position canvas over the preview: it shows the project's frame
// at the current time and, over it, the frames of the items visible then
// (the picture-in-picture placements of the overlay video tracks, the
// caption boxes or the callouts, by the current task page), which the user
// picks and moves or resizes (callouts also turns). An edit goes straight
// into the item's record; nothing is saved or announced.
#pragma once

#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Views/GraphicDesignerBaseDlg.h"

class CProjPlayer;
struct PendingFileRecord;

// A visible item of the open project, found again in the manager's lists
// on every access (a clip's placement, a caption's text box, a callout's
// rectangle and their angles).
class CProjectCanvasItem : public CCanvasItem {
public:
    CProjectCanvasItem(CQorProjManager* manager, const VisibleItemRef& ref) : m_manager(manager), m_ref(ref) {}
    std::optional<Gdiplus::RectF> GetRect() const override;
    // The stored values are also kept here, for the change message.
    const Gdiplus::RectF* SetRect(const Gdiplus::RectF& rect) override;
    int GetAngle() const override;
    void SetAngle(int degrees) override;

private:
    CQorProjManager* m_manager;
    VisibleItemRef m_ref;
    Gdiplus::RectF m_stored;
};

class CEditPos_Item_TimelineFrameDlg : public CGraphicDesignerBaseDlg {
public:
    explicit CEditPos_Item_TimelineFrameDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

    // The frame at the current time through the compositor (while the
    // project is ready), then the item frames and the selection.
    void RedrawAll(CDC* dc);
    // Fills the item list from the items visible now, of the kind the
    // current task page calls for; rotation only for callouts.
    void CollectItems();

    PendingFileRecord* m_pPending = nullptr; // the main window's pending entry; not read here
    CQorProjManager* m_pProjManager = nullptr;
    CString m_strProgramFolder;
    CString m_strTempFolder;
    CProjPlayer* m_pPlayer = nullptr; // set by whoever creates the window
    COLORREF m_clrBack = RGB(64, 64, 64);

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnCalloutPicked(WPARAM wParam, LPARAM);
    afx_msg LRESULT OnShowItems(WPARAM, LPARAM);
    afx_msg LRESULT OnRefreshItems(WPARAM, LPARAM);
    afx_msg LRESULT OnPlayPosition(WPARAM wParam, LPARAM);
    afx_msg LRESULT OnRepaintRect(WPARAM, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool ProjectReady() const;
    // Tells the compositor where the client's corner lies on the screen.
    void PlaceCompositor();
};
