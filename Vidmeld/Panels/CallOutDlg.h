// The callouts page: lists the open project's callouts, adds them from the
// shape library, deletes them, and styles the selected one through the
// page's header menu and the callout dialogs. Every change rewrites the
// project's callout list file and tells the views.
#pragma once

#include "Vidmeld/Shell/SkinListCtrlEx_VideoEditor.h"
#include "Vidmeld/Shell/TaskPageBase.h"
#include "Vidmeld/res/resource.h"

struct CalloutItem;

class CCallOutDlg : public CTaskPageBase {
public:
    explicit CCallOutDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    void OnAdd();
    void OnDelete();
    void OnDeleteAll();
    void OnProperties();
    void OnSelectShape();
    // The double click's edit of callout `index`: text or picture, then
    // the property dialog; rewrites the list file.
    void EditCallout(int index);
    // The list rows anew from the manager's callouts.
    void RefreshRows();
    int SelectedRow() const;
    void SelectRow(int row);

    // The list file; the project's ".cot" when none was set.
    CString m_strListPath;
    CSkinListCtrlEx_VideoEditor m_list;
    CRect m_rcHeader;
    CPoint m_ptLast{-1, -1};
    int m_nHoverTimer = -1;
    int m_nCurShape = 0;
    int m_nCurRow = -1;
    // The area the last style command sent with WM_USER+698.
    RECT m_rcChanged{};

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CString ListPath() const;
    // Rewrites the page's list file; false, after the failure text, when
    // it could not be written (it keeps its earlier contents).
    bool SaveList();
    // The selected callout, or a "Please select an item." box and null.
    CalloutItem* SelectedCallout();
    CalloutItem* SelectedCalloutOrNull();
    void WriteRow(int row, const CalloutItem& callout, bool insert);
    void ShowStyleMenu(UINT menuId, UINT anchorId, const CalloutItem* callout);
    void NotifyRedraw(const CalloutItem& callout);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnListClick(NMHDR* header, LRESULT* result);
    afx_msg void OnListDoubleClick(NMHDR* header, LRESULT* result);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    afx_msg LRESULT OnSelectRowMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDecorChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
