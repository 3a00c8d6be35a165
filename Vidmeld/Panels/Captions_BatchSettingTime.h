// The caption batch timing: the dialog that asks how a run of captions is
// to be shifted (from the first or the selected caption, from each
// caption's own start or the current time, by a step in seconds, up to an
// end caption and an end time), and the shift itself over a caption list.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

#include "ReUse/kvtTimeline/ProjectModel.h"

#include <vector>

// The values of the dialog: mode 0 sets each start to base + step, mode 1
// moves each start later and makes it longer by the step (up to the end
// time), mode 2 moves each start earlier and makes it shorter by the step.
struct CaptionBatchTiming {
    int startCaption = 0; // 0 the first caption, 1 the selected one
    int startTime = 0;    // 0 the caption's own start, 1 the current time
    int mode = 0;
    CString step = "0.01";
    int endCaption = -1; // above 0: the last row changed
    CString endTime;     // hours, minutes and seconds; empty: no limit
};

// Shifts the captions from firstRow on as the timing says; currentTime is
// the base of mode 0 with startTime 1. A caption without start time counts
// from 0. Mode 1 stops at the first start above the end time, mode 2 at the
// first start or duration that would go below 0; the captions before keep
// their new values. Returns the number of captions changed.
int ApplyCaptionBatchTiming(std::vector<CaptionItem>& captions, int firstRow, const CaptionBatchTiming& timing,
                            int64_t currentTime);

class CCaptions_BatchSettingTime : public CBaseSkinDlg {
public:
    explicit CCaptions_BatchSettingTime(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CaptionBatchTiming m_timing;
    // The "Caption" texts of the captions page's rows, offered as end
    // captions.
    CStringArray m_captionTexts;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
