// The window into which media files other than projects and recordings
// play, and the player that plays them there: the file becomes a private
// one-clip project that a private compositor plays into the window. Nothing
// runs outside the process.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"
#include "Vidmeld/Effects/FrameEffects.h"

#include <memory>

class CFFPlayWin : public CDialog {
public:
    explicit CFFPlayWin(CWnd* parent = nullptr);

    void OnOK() override {}
    void OnCancel() override {}

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// Plays one media file into a window at a rectangle of it: start, pause,
// resume, stop. A second Start replaces the first file.
class CMediaWindowPlayer {
public:
    CMediaWindowPlayer();
    ~CMediaWindowPlayer();
    CMediaWindowPlayer(const CMediaWindowPlayer&) = delete;
    CMediaWindowPlayer& operator=(const CMediaWindowPlayer&) = delete;

    // Opens the file as a one-clip project and plays it from its start
    // into the window's rectangle; FALSE when the file cannot be opened or
    // played.
    BOOL Start(const CString& path, CWnd* window, const CRect& rect, const CString& programFolder,
               const CString& tempFolder);
    void Pause();
    void Resume();
    void Stop();

    bool IsPlaying() const { return m_bPlaying; }
    bool IsPaused() const { return m_bPaused; }
    // The file asked for last (also when it could not be played).
    const CString& Path() const { return m_strPath; }
    CQorProjManager& Project() { return *m_project; }
    CProjPlayer& Compositor() { return *m_compositor; }

private:
    CString m_strPath;
    bool m_bPlaying = false;
    bool m_bPaused = false;
    // Behind the project, so declared before it.
    std::unique_ptr<CFrameEffects> m_effects;
    std::unique_ptr<CQorProjManager> m_project;
    std::unique_ptr<CClientDC> m_dc;
    // Last: stopped before the project and the context go.
    std::unique_ptr<CProjPlayer> m_compositor;
};
