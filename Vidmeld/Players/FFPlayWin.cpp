/*
 * Paints a dark grey host window, and plays a media file into a window through a project and a
 * compositor that the player owns. Start ends the former file, fills the project from the new one
 * and hands project and device context to the compositor as bare pointers. Both must therefore
 * outlive the playing, so Stop comes before either is released. Pause and Resume check two flags
 * and do nothing out of turn.
 */
#include "Vidmeld/Players/FFPlayWin.h"

#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/res/resource.h"

#include "Platform/Afx/AfxGdi.h"

BEGIN_MESSAGE_MAP(CFFPlayWin, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CFFPlayWin::CFFPlayWin(CWnd* parent) : CDialog(IDD_FFPLAYWIN, parent) {}

void CFFPlayWin::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(64, 64, 64));
}

CMediaWindowPlayer::CMediaWindowPlayer()
    : m_effects(std::make_unique<CFrameEffects>()), m_project(std::make_unique<CQorProjManager>()),
      m_compositor(std::make_unique<CProjPlayer>())
{
    InstallApplicationServices(*m_project, *m_effects);
    m_project->CreateDefaultTimeline();
}

CMediaWindowPlayer::~CMediaWindowPlayer()
{
    Stop();
    // The compositor goes first: it was given bare pointers to the context and the project.
    m_compositor.reset();
    m_dc.reset();
}

BOOL CMediaWindowPlayer::Start(const CString& path, CWnd* window, const CRect& rect, const CString& programFolder,
                               const CString& tempFolder)
{
    Stop();
    m_strPath = path;
    if (!window || !window->GetSafeHwnd())
        return FALSE;
    m_project->m_programFolder = programFolder;
    m_project->m_tempFolder = tempFolder;
    if (!m_project->NewProjectFromMedia(path))
        return FALSE;
    m_project->m_currentTime = 0;
    m_compositor->m_texts[3] = programFolder;
    m_compositor->m_texts[4] = tempFolder;
    m_compositor->m_project = m_project.get();
    m_compositor->m_frameCallback = nullptr;
    m_compositor->m_soundCallback = nullptr;
    // Held in a member because the compositor goes on drawing through it after Start returns.
    m_dc = std::make_unique<CClientDC>(window);
    if (!m_compositor->PlayToDC(m_dc.get(), &rect, nullptr)) {
        m_dc.reset();
        return FALSE;
    }
    m_bPlaying = true;
    m_bPaused = false;
    return TRUE;
}

void CMediaWindowPlayer::Pause()
{
    if (m_bPlaying && !m_bPaused) {
        m_compositor->Pause();
        m_bPaused = true;
    }
}

void CMediaWindowPlayer::Resume()
{
    if (m_bPlaying && m_bPaused) {
        m_compositor->Resume();
        m_bPaused = false;
    }
}

void CMediaWindowPlayer::Stop()
{
    if (m_bPlaying)
        m_compositor->Stop();
    m_bPlaying = false;
    m_bPaused = false;
    m_dc.reset();
}
