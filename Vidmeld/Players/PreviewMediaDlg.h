// The media preview dialog: previews one file of the clip bin or the media
// library in a preview pane of its own, as a one-clip project played by its
// own compositor, and hands snapshots of the picture shown to the clip bin.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Players/PlayWinDlg.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"

#include <functional>
#include <memory>

class CClipBinDlg;

class CPreviewMediaDlg : public CBaseSkinDlg {
public:
    explicit CPreviewMediaDlg(CWnd* parent = nullptr);
    ~CPreviewMediaDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;

    BOOL ResetState();
    // Shows the dialog (creating it when it has no window) and plays the
    // media path as a one-clip project in the pane; 1.
    BOOL PlayMedia();
    // The "Catch" command: the picture at the current time as a PNG file of
    // the temporary folder, added to the clip bin; nothing without one.
    void TakeSnapshot();
    void Pause();
    void LayoutPane();
    void DrawSkin(CDC* dc) override;
    // The path of a snapshot taken now.
    CString SnapshotPath() const;

    CxSkinButton_VideoEditor m_btnClose;
    CxSkinButton_VideoEditor m_btnCatch;
    int m_nState[2] = {0, 0};
    // Behind the project manager, so declared before it.
    CFrameEffects m_frameEffects;
    CQorProjManager m_projManager;
    CProjPlayer m_player;
    CPlayWinDlg m_dlgPlayWin;
    CString m_strMediaPath;
    CString m_strProgramFolder;
    CString m_strTempFolder;
    PicturePtr m_pSnapshot;
    CClipBinDlg* m_pClipBin = nullptr;
    // Where snapshots go; the clip bin's AddMediaFile unless replaced.
    std::function<void(const CString&)> m_addToClipBin;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()
};
