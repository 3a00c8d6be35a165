// The markers page: the open project's time marks (name, start time,
// memo) in a report list, one row per marker of the project manager's
// marker list. The main window's marker commands call its operations: add
// a marker at the current time, delete one or all, edit one's name and
// memo, go to one, and split the clips of the timeline at the markers.
// The task-page container gives it a hidden window, whose list follows
// the markers through the manager's notifications, so the list's
// selection is the current marker.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Vidmeld/Shell/SkinListCtrlEx_VideoEditor.h"

class CQorProjManager;
struct ListMenuIcon;

class CMarkersDlg : public CDialog {
public:
    explicit CMarkersDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

    // Commands (buttons, menu 261 and the main window's Marker menu).
    void OnAdd();
    void OnDel();
    void OnDelAll();
    void OnSplitSelected();
    void OnSplitAll();
    void OnProperties();
    void GoToSelectedMarker();

    // Splits the clip of the track (every video and audio track when it is
    // negative) at marker i's start.
    void SplitAtMarker(int index, int track);
    void SplitAtSelectedMarkers(int track);
    void SplitAtAllMarkers(int track);
    void EditMarker(int index);
    // Reads a marker list file into the project manager's list.
    void LoadMarkers(const CString& path);
    // One row per marker, in list order.
    void RefillList();

    CSkinListCtrlEx_VideoEditor m_listMarkers;
    CButton m_btnAdd;
    CButton m_btnDel;
    CButton m_btnDelAll;
    CButton m_btnSplit;
    CButton m_btnSplitAll;
    CQorProjManager* m_pProjManager = nullptr;
    // The timeline pane, which splits clips (it hears only the
    // application's manager, so splits go to it directly too).
    HWND m_hTimelineWnd = nullptr;
    CString m_strMarkerFile;
    int m_bRefill = 1;
    CPoint m_ptLastMouse{-1, -1};
    CRect m_rcClient;
    CRect m_rcMenuButton;
    int m_nMenuButtonWidth = 24;
    int m_nMenuButtonHeight = 24;
    int m_nHoverTimer = -1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // The first selected row, -1 when none (or without a list window);
    // the list is refilled first when it no longer has one row per marker.
    int SelectedRow();
    // "Please select an item." when no row is selected; the row otherwise.
    int RequireSelectedRow();
    void SetRow(int row, bool insert);
    // Saves the marker list; "It is failed." when the file was not written.
    void SaveMarkerFile();
    ListMenuIcon MenuIcon();

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    afx_msg void OnDestroy();
    afx_msg void OnListClick(NMHDR* header, LRESULT* result);
    afx_msg void OnListDblClick(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnMarkerAdded(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowCurrentMarker(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMarkerIdle(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSelectMarker(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
