// View notification: the registered view windows, the broadcasts, the
// selection commit, the marker added at the current time, and the media
// under a time.
#include "QorProjManager.h"

#include "ProjectTime.h"
#include "ReUse/FolderPaths.h"

#include <algorithm>

int CQorProjManager::AddView(HWND window)
{
    m_views.push_back(window);
    return static_cast<int>(m_views.size()) - 1;
}

int CQorProjManager::RemoveView(HWND window)
{
    std::erase(m_views, window);
    return static_cast<int>(m_views.size());
}

int CQorProjManager::NotifyViews(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The count is read again before every send: a view registered (or
    // removed) by a receiver changes the rest of the broadcast. A handle
    // that is no longer a window is passed over.
    for (size_t i = 0; i < m_views.size(); ++i) {
        HWND window = m_views[i];
        if (m_messenger->IsWindow(window))
            m_messenger->Send(window, message, wParam, lParam);
    }
    return static_cast<int>(m_views.size());
}

void CQorProjManager::SelectTrackZoomPan()
{
    m_currentZoomPan = GetCurrentZoomPanIndex();
    NotifyZoomPanSelected();
}

void CQorProjManager::CommitSelection()
{
    bool unchanged = m_currentTimeline == m_committedTimeline && m_currentTrack == m_committedTrack &&
                     m_currentTime == m_committedTime;
    if (!unchanged) {
        m_cachedFrame.reset();
        m_committedTimeline = m_currentTimeline;
        m_committedTrack = m_currentTrack;
        m_committedTime = m_currentTime;
    }
    NotifyViews(kMsgSelectionCommitted, 0, 0);
}

void CQorProjManager::AddMarker()
{
    CString name;
    name.Format("Marker%d", static_cast<int>(m_markers.size()) + 1);
    MarkerItem marker;
    marker.name = name;
    marker.record.SetNameLength(name.GetLength());
    int index = InsertMarker(m_markerPath, m_markers, m_currentTime, std::move(marker));
    SaveMarkers(m_markerPath, m_markers);
    m_currentMarker = index;
    NotifyViews(kMsgMarkerAdded, static_cast<WPARAM>(index), 0);
}

const ClipRecord* CQorProjManager::FirstTrackClipAt(int64_t time)
{
    TimelineItem* timeline = GetCurrentTimeline();
    if (!timeline || timeline->tracks.empty())
        return nullptr;
    for (const ClipItem& clip : timeline->tracks.front().clips) {
        const ClipRecord& r = clip.record;
        if (r.Start() <= time && time < AddTimes(r.Start(), r.Duration()))
            return &r;
    }
    return nullptr;
}

CString CQorProjManager::GetMediaFileNameAtTime(int64_t time)
{
    const ClipRecord* clip = FirstTrackClipAt(time);
    if (!clip)
        return CString();
    const CString path = clip->MediaPath();
    if (path.Find('.') < 0)
        return CString();
    return GetFileNameOfPath(path);
}

CString CQorProjManager::GetMediaFolderAtTime(int64_t time)
{
    const ClipRecord* clip = FirstTrackClipAt(time);
    if (!clip)
        return CString();
    // A bare name has no folder.
    const CString path = clip->MediaPath();
    const CString folder = GetFolderOfPath(path);
    return folder.GetLength() == path.GetLength() ? CString() : folder;
}
