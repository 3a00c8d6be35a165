// The zoom-and-pan page: adds zoom-and-pan steps and frame effects to the
// current track (keys of the track's zoom-and-pan entry), lists them, and
// edits a key's parameters row by row in the parameter panel, which takes
// the place of the effect gallery while shown. Every change rewrites the
// project's ".spe" list file. The main window calls OnAdd, RemoveSelected,
// RemoveAll and the two smart-zoom commands whether the page's window
// exists or not.
#pragma once

#include "Vidmeld/Panels/ImageEffectConfigDlg.h"
#include "Vidmeld/Panels/SelectEffectDlg.h"
#include "Vidmeld/Panels/SelectParticleDlg.h"
#include "Vidmeld/Shell/TaskPageBase.h"
#include "Vidmeld/res/resource.h"

#include "ReUse/kvtTimeline/ProjectModel.h"

#include "Platform/Afx/AfxCommonControls.h"

#include <memory>

class CZoomNPanDlg : public CTaskPageBase {
public:
    explicit CZoomNPanDlg(CWnd* parent = nullptr);
    ~CZoomNPanDlg() override;

    BOOL OnInitDialog() override;

    // The main window's commands.
    void OnAdd();
    void RemoveSelected();
    void RemoveAll();
    void OnApplySmartZoomToClip() {}
    void OnApplySmartZoomToTimeline() {}

    // The gallery's double click: a key of the effect at the current time.
    void AddEffect(int effectId, const CString& identifier);
    void RemoveKeyAt(int index);
    void OnProperties();
    void EditKeyProperties(int row);
    void OnSmarter();
    // Fills the parameter panel with the current key's rows.
    void ShowEffectRows();
    // The list rows anew from the current entry's keys.
    void RefreshRows();
    // The selected row (-1: none); works without a window too.
    int SelectedRow() const;
    void SelectRow(int row);
    int RowCount() const;
    CString RowText(int row, int column) const;
    // The current track's entry (the project's current entry follows it).
    ZoomPanItem* CurrentEntry();

    // The list file; the project's ".spe" when the main window set none.
    CString m_strListPath;
    int m_bRefreshPending = 0;
    CListCtrl m_list;
    CSelectEffectDlg m_gallery;
    CSelectParticleDlg m_particlePicker;
    CImageEffectConfigDlg m_panel;
    CRect m_rcHeader;
    CPoint m_ptLast{-1, -1};
    // The effects the gallery shows, by id: those of the project manager's
    // effect manager, which reads them from the program folder once.
    void LoadGalleryEffects();
    CStringArray m_effectNames;
    CStringArray m_effectIdentifiers;
    EffectPictureList m_effectThumbnails;

    // The rectangle editor: a picture shown on the page and the selected
    // key's zoom rectangle over it, moved and resized with the mouse. It
    // acts only while it has a picture (the page's owner hands one over).
    void SetZoomPicture(std::shared_ptr<Gdiplus::Image> picture, const CRect& placement, const CRect& zoom);
    void ComputeHandles();
    void DrawZoomFrame(CDC* dc, const CRect& frame);
    std::shared_ptr<Gdiplus::Image> m_pPicture;
    CRect m_rcPicture;
    CRect m_rcZoom;
    CRect m_rcPrevZoom;
    CRect m_rcHandles[8];
    int m_nCursorState = 0;
    int m_bDragging = 0;
    // Edges the drag moves: 0x10 top, 0x1 left, 0x100 right, 0x1000 bottom.
    int m_nDragMask = 0;
    CPoint m_ptDrag;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CString ListPath() const;
    void SaveList();
    void Commit();
    CRect ClientArea();
    void OnParticleChosen(CSelectParticleDlg& picker);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnListClick(NMHDR* header, LRESULT* result);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    afx_msg LRESULT OnSelectionCommitted(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTrackSelected(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPanelReturn(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPanelNotice(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPanelChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool EditorActive() const { return m_pPicture && !m_rcZoom.IsRectEmpty(); }
    // The cursor over a point when no drag runs (1 NW-SE, 2 N-S, 3 NE-SW,
    // 4 W-E, 5 four arrows, 6 arrow).
    int CursorStateAt(CPoint point) const;
    int m_nSelectedRow = -1;
    // The particle lists handed to the picker.
    CStringArray m_particleNames;
    CPtrArray m_particleNameLists;
    CPtrArray m_particlePictures;
    ZoomPanKeyItem* m_pParticleKey = nullptr;
};
