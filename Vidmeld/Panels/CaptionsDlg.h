// The captions page: the open project's captions (start, duration, text)
// in a list, with its menu's commands: add at the current time or in
// order, edit the text and style, delete one or all, remove and set start times, set durations,
// batch timing, import of text, SubRip, SAMI and caption list files, and
// export as text, caption list or SubRip. Timed
// changes keep the list sorted by start; every change rewrites the
// project's caption list file.
#pragma once

#include "Vidmeld/Panels/DecorPage.h"
#include "Vidmeld/Shell/SkinListCtrlEx_VideoEditor.h"

#include "ReUse/kvtTimeline/ProjectModel.h"

#include <vector>

class CMotionManager;
class CTextEffectManager;

class CCaptionsDlg : public CDecorPage {
public:
    explicit CCaptionsDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void RebuildRows() override;

    // The commands of the page's menu.
    void OnAdd();
    void OnAddInOrder();
    void OnEditStyle();
    void OnDel();
    void OnDelAll();
    void OnRemoveStartTime();
    void OnRemoveAllStartTimes();
    void OnSetStartTime();
    void OnSetDuration();
    void OnBatchTiming();
    void OnImport();
    void OnExport();
    // Enter in the (hidden) one-line text box: the selected caption takes
    // its text.
    void OnTextBoxEnter();
    BOOL PreTranslateMessage(MSG* msg) override;

    // Appends the captions of a caption file (reader by extension), keeps
    // the list sorted and rewrites the list file; the number read.
    int ImportFile(const CString& path);
    // Writes the captions as the path's type (".txt", ".cap", ".srt");
    // FALSE, with the old file kept, when it could not be written.
    BOOL ExportFile(const CString& path);
    // The selected rows in order (none without a list window).
    std::vector<int> SelectedRows() const;
    CString RowText(int row, int column) const;
    int RowCount() const;

    CSkinListCtrlEx_VideoEditor m_list;
    // The caption list file; the project's ".cap" when none is set.
    CString m_strCaptionFile;
    // The animation presets and text styles the style dialog offers (none
    // when null).
    const CMotionManager* m_pMotions = nullptr;
    const CTextEffectManager* m_pTextStyles = nullptr;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PaintExtra(CDC* dc) override;
    CString CaptionFile() const;
    std::vector<CaptionItem>* Captions() const;
    // Rewrites the page's list file; false, after the failure text, when
    // it could not be written (it keeps its earlier contents).
    bool SaveList();
    void SortByStart();
    void SetRow(int row, bool insert);
    int SelectedRow() const;

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnListDblClick(NMHDR* header, LRESULT* result);
    afx_msg void OnListRightClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
