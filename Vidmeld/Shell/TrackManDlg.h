// The track dialog of the timeline (nothing opens it): a track type and a
// name proposed for a new track of that type, placed after the last track
// of the same kind.
#pragma once

#include "ReUse/kvtTimeline/ProjectRecords.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CTrackManDlg : public CBaseSkinDlg {
public:
    explicit CTrackManDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnPaint() override;

    // Type index 0 video, 1 audio, 2 captions finds track kind index + 2.
    afx_msg void ProposeTrackName();

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    int m_nTrackType = 0;
    CString m_strTrackName = "Track1";
    int m_nInsertPosition = 0;
    // The timeline that receives the track (set by the opener).
    const TrackRecord* m_pTracks = nullptr;
    int m_nTrackCount = 0;
    int m_nButtonGap = 20;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
