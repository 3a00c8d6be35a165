/*
 * Plays a recording on a worker thread that reads one frame record after another, rebuilds the
 * pixels from key frames and patches, and has the window draw the result with its text, cursor and
 * marker. Start ends the previous run, resets the state and reads the header before the thread
 * begins. The pixels are changed in place, so decoding and drawing take turns under m_drawLock,
 * while m_pictureLock guards the pointer to the current picture. Sound streams are copied to files
 * of their own and played from there. Stop, pause and resume reach the thread through atomic flags
 * that it polls.
 */
#include "Vidmeld/Players/PlayerWinDlg.h"

#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include "ReUse/Audio/DXAudioPlayer.h"
#include "ReUse/FileManager.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/GdiDrawing/BitmapPixels.h"
#include "ReUse/GdiDrawing/GdiPainters.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/QorMan/QorFrameCodec.h"
#include "ReUse/QorMan/QorOverlay.h"
#include "ReUse/QorMan/SurveyList.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Kernel/WinClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

// One pair of flags serves the whole process: every playback loop tests them, so setting one acts
// on each player window that is playing. m_quit is the stop request that belongs to a single
// window.
std::atomic<int32_t> PlayerStopFlag{0};
std::atomic<int32_t> PlayerPauseFlag{0};

namespace {

class FileSoundPlayer : public RecordingSoundPlayer {
public:
    HRESULT Init() override { return m_player.Init(); }
    HRESULT Open(const CString& path) override { return m_player.Open(path); }
    int Run() override { return m_player.Run(); }
    int Pause() override { return m_player.Pause(); }
    int Stop() override { return m_player.Stop(); }
    void Release() override { m_player.Release(); }

private:
    CDXAudioPlayer m_player;
};

std::mutex g_factoryLock;
std::function<std::unique_ptr<RecordingSoundPlayer>()> g_factory;

// Room for the patch headers of a frame beside its pixels.
constexpr size_t kPatchSlack = 1 << 20;
// A changed record with this reference carries a whole frame; with another reference its data are
// patches.
constexpr int32_t kKeyFrameReference = -1;
constexpr DWORD kPauseWaitMs = 200;

// Writes bytes to a new file; FALSE when it cannot be written.
BOOL WriteWholeFile(const CString& path, const uint8_t* data, size_t size)
{
    QorFile file;
    ::DeleteFileA(path);
    return file.OpenWrite(path, true) && file.WriteAt(0, data, size) ? TRUE : FALSE;
}

} // namespace

// The factory runs while g_factoryLock is held, so it must not call back into this function or the
// setter: the mutex is not recursive and the call would deadlock.
std::unique_ptr<RecordingSoundPlayer> MakeRecordingSoundPlayer()
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    if (g_factory)
        return g_factory();
    return std::make_unique<FileSoundPlayer>();
}

// An empty function brings FileSoundPlayer back. Players are made in OnInitDialog, so a change
// reaches only windows initialised afterwards.
void SetRecordingSoundPlayerFactory(std::function<std::unique_ptr<RecordingSoundPlayer>()> factory)
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    g_factory = std::move(factory);
}

// ------------------------------------------------------------ frame buffers

CRecordingFrameBuffers::CRecordingFrameBuffers() : m_kept(std::make_shared<KeptFrame>()) {}

// Returns false with the old buffers untouched when the header's sizes do not fit together. The
// stride comes from the frame size: 1920 x 1080 with 6220800 bytes gives 5760, which is just the
// required 1920 * 3.
bool CRecordingFrameBuffers::Allocate(const QorVideoHeader& video)
{
    const int32_t width = video.Width(), height = video.Height();
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768)
        return false;
    const int64_t frameSize = video.FrameSize();
    const int64_t stride = frameSize / height;
    if (frameSize <= 0 || frameSize > kQorMaxFileSize / 6 || stride < int64_t(width) * 3)
        return false;
    // New pixels: a picture handed out before keeps the old ones.
    auto kept = std::make_shared<KeptFrame>();
    QorFramePicture& frame = kept->frame;
    frame.width = width;
    frame.height = height;
    frame.stride = static_cast<int32_t>(stride);
    frame.bits.assign(static_cast<size_t>(frameSize), 0);
    // The bitmap uses frame.bits as its own pixels and copies nothing. The vector must therefore
    // not be resized or freed while the bitmap lives, which is why both sit in one KeptFrame.
    auto picture = std::make_unique<Gdiplus::Bitmap>(width, height, frame.stride, PixelFormat24bppRGB,
                                                     frame.bits.data());
    // When GDI+ refuses the layout, picture stays null and Picture() builds a bitmap from the
    // frame instead, so this is no failure of Allocate.
    if (picture->GetLastStatus() == Gdiplus::Ok)
        kept->picture = std::move(picture);
    m_kept = std::move(kept);
    // Patches are inflated here before they are applied. For a frame of 6220800 bytes this makes
    // 12441600 + 1048576 = 13490176 bytes.
    m_patches.resize(static_cast<size_t>(frameSize) * 2 + kPatchSlack);
    m_compressed.clear();
    return true;
}

bool CRecordingFrameBuffers::InflateKeyFrame(const uint8_t* data, size_t length)
{
    std::vector<uint8_t>& bits = m_kept->frame.bits;
    if (bits.empty())
        return false;
    return InflateQorData(data, length, bits.data(), bits.size()) >= 0;
}

// Returns -1 when nothing is allocated or the data do not inflate, else the number of patches
// applied. The patches go on top of the pixels as they stand, so the right key frame must already
// be in the buffer.
int CRecordingFrameBuffers::ApplyPatchFrame(const uint8_t* data, size_t length)
{
    std::vector<uint8_t>& bits = m_kept->frame.bits;
    if (bits.empty())
        return -1;
    const int64_t produced = InflateQorData(data, length, m_patches.data(), m_patches.size());
    if (produced < 0)
        return -1;
    return ApplyPatches(m_patches.data(), static_cast<size_t>(produced), bits.data(), bits.size());
}

// Each patch is a 4-byte offset, a 4-byte count and then count bytes. With 20 bytes holding offset
// 300 and count 12, the header takes 8, the 12 bytes are copied to frame + 300, and the loop ends
// with nothing left. Fewer than 8 remaining bytes are ignored.
int CRecordingFrameBuffers::ApplyPatches(const uint8_t* patches, size_t length, uint8_t* frame, size_t frameSize)
{
    int applied = 0;
    size_t at = 0;
    while (length - at >= 8) {
        const int64_t offset = GetI32(patches + at);
        const int64_t count = GetI32(patches + at + 4);
        at += 8;
        // After a bad count the start of the next patch is unknown, so the walk ends here; patches
        // already applied stay.
        if (count < 0 || static_cast<uint64_t>(count) > length - at)
            break;
        // A patch that falls outside the frame is passed over, but its bytes are still skipped
        // below so that the next header is found. Both values are 64-bit, so the sum cannot
        // overflow.
        if (offset >= 0 && offset + count <= static_cast<int64_t>(frameSize)) {
            std::memcpy(frame + offset, patches + at, static_cast<size_t>(count));
            ++applied;
        }
        at += static_cast<size_t>(count);
    }
    return applied;
}

std::shared_ptr<Gdiplus::Bitmap> CRecordingFrameBuffers::Picture() const
{
    // The returned pointer shares ownership of the whole KeptFrame, not just of the bitmap, so the
    // pixels outlive a new Allocate or the end of the buffers. It shows the live pixels: later
    // frames change it in place.
    if (m_kept->picture)
        return std::shared_ptr<Gdiplus::Bitmap>(m_kept, m_kept->picture.get());
    return std::shared_ptr<Gdiplus::Bitmap>(QorPictureToBitmap(m_kept->frame));
}

// ------------------------------------------------------------------ window

BEGIN_MESSAGE_MAP(CPlayerWinDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_TIMER()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(kMsgPlayerFrame, OnFrameReady)
    ON_MESSAGE(kMsgPlayerShowQuiz, OnShowQuiz)
END_MESSAGE_MAP()

CPlayerWinDlg::CPlayerWinDlg(CWnd* parent) : CDialog(IDD_PLAYERWIN, parent)
{
    m_hIcon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
}

// Playback must end first, since the thread uses the sound players, the bitmaps and the survey
// list released here. It also joins m_thread, because destroying a joinable std::thread terminates
// the program.
CPlayerWinDlg::~CPlayerWinDlg()
{
    StopPlayback();
    ForEachSound([](RecordingSoundPlayer& p) { p.Release(); });
    DeleteCursorBitmaps();
    FreeSurveyList(m_surveyList);
}

BOOL CPlayerWinDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_hIcon) {
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    }
    m_firstSound = MakeRecordingSoundPlayer();
    m_secondSound = MakeRecordingSoundPlayer();
    ForEachSound([](RecordingSoundPlayer& p) { p.Init(); });
    m_nCurrentFrame = 0;
    m_nReadPosition = m_nStartOffset;
    m_dlgSurvey.m_onCommit = [this] {
        // The quiz was answered: go on past it with the sound.
        ++m_nSurveyIndex;
        // The resume request is set before the pause is lifted. In the other order the thread
        // could leave its wait, find no request and go on without running the sound.
        m_nResume = 1;
        PlayerPauseFlag = 0;
    };
    m_dlgSurvey.Create(IDD_PLAYSURVEY, this);
    return TRUE;
}

void CPlayerWinDlg::OnCancel()
{
    StopPlayback();
    ForEachSound([](RecordingSoundPlayer& p) { p.Release(); });
    CDialog::OnCancel();
}

void CPlayerWinDlg::ForEachSound(const std::function<void(RecordingSoundPlayer&)>& action)
{
    if (m_firstSound)
        action(*m_firstSound);
    if (m_secondSound)
        action(*m_secondSound);
}

std::shared_ptr<Gdiplus::Bitmap> CPlayerWinDlg::CurrentPicture() const
{
    // The caller gets its own reference, so the picture stays alive through a drawing even if the
    // thread publishes another one meanwhile.
    std::lock_guard<std::mutex> guard(m_pictureLock);
    return m_currentPicture;
}

void CPlayerWinDlg::SetCurrentPicture(std::shared_ptr<Gdiplus::Bitmap> picture)
{
    std::lock_guard<std::mutex> guard(m_pictureLock);
    m_currentPicture = std::move(picture);
}

// At 25 frames per second frame 50 starts at 50 * 1000 / 25 = 2000 ms. The negated test also
// catches a rate that is not a number; every time is then 0 and playback does not wait between
// frames.
int64_t CPlayerWinDlg::FrameTimeMs(int64_t index) const
{
    const double fps = m_header.video.FramesPerSecond();
    if (!(fps > 0))
        return 0;
    return QorWholeOrZero(double(index) * 1000.0 / fps, 0, INT64_MAX / 2);
}

// Call it on the window's own thread: the loop below answers messages sent to the calling thread.
// A thread that ran to its end is still joinable and is joined here too.
void CPlayerWinDlg::StopPlayback()
{
    if (!m_thread.joinable())
        return;
    m_quit = true;
    PlayerStopFlag = 1;
    // The thread may be waiting for this thread to take its frame message.
    while (m_threadRunning.load()) {
        // PeekMessage delivers pending sent messages even though it removes nothing from the
        // queue. A plain join would deadlock with a playback thread that is inside SendMessage to
        // this window.
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_thread.join();
    // Cleared only after the join, so the old thread cannot miss it and the next one does not end
    // at once. PlayerStopFlag stays set until Start, which lets OnPaint go on drawing the last
    // picture.
    m_quit = false;
}

// Only sets flags; the thread pauses the sound itself when it next reaches the top of its loop.
// Dropping m_nResume cancels a resume that it has not yet acted on.
void CPlayerWinDlg::Pause()
{
    PlayerPauseFlag = 1;
    m_nResume = 0;
}

void CPlayerWinDlg::Resume()
{
    m_nResume = 1;
    PlayerPauseFlag = 0;
}

// StopPlayback comes first because assigning to a joinable std::thread terminates the program, and
// because the state reset below is shared with the thread.
void CPlayerWinDlg::Start()
{
    StopPlayback();
    ForEachSound([](RecordingSoundPlayer& p) {
        p.Stop();
        p.Release();
        p.Init();
    });
    // PrepareSoundFiles writes a file only for a stream that exists, and OpenSoundFiles opens
    // whatever file it finds. Files left from the previous run would otherwise sound with a
    // recording that has no such stream. The players are released before this so that they no
    // longer hold the files.
    for (const CString& file : {m_strFirstSoundFile, m_strSecondSoundFile})
        if (!file.IsEmpty())
            ::DeleteFileA(file);
    if (GetSafeHwnd())
        Invalidate();
    PlayerStopFlag = 0;
    m_nResume = 0;
    PlayerPauseFlag = 0;
    m_nReadPosition = m_nStartOffset;
    m_nCurrentFrame = 0;
    m_nFramesShown = 0;
    if (!ReadHeader())
        return;
    // Set here and not in the thread, so that a StopPlayback right after this sees the thread as
    // running and keeps answering its messages instead of going straight to the join.
    m_threadRunning = true;
    m_thread = std::thread([this] { PlaybackThread(); });
}

// Loads all that the thread needs and returns FALSE when there is nothing to play. Unreadable
// settings or user info do not fail it; an unreadable header or frame table does.
BOOL CPlayerWinDlg::ReadHeader()
{
    CString folder = m_strDataFolder;
    if (folder.IsEmpty() && QorApp())
        folder = QorApp()->m_strTempFolder;
    // With no folder the names stay empty, and the steps that write and open the sound files pass
    // them over.
    m_strFirstSoundFile = folder.IsEmpty() ? CString() : folder + "\\plyy.dat";
    m_strSecondSoundFile = folder.IsEmpty() ? CString() : folder + "\\plbj.dat";

    QorFile file;
    m_frameTable.clear();
    m_nFrameCount = 0;
    if (!file.OpenRead(m_strMediaPath) || !ReadQorHeaderBlocks(file, m_nStartOffset, m_strKey, m_header))
        return FALSE;
    m_nDataStart = m_nStartOffset + kQorFrameDataPosition;
    m_nReadPosition = m_nDataStart;

    // Player settings, user info and the surveys behind them.
    int64_t position = m_nStartOffset + m_header.PlayerSettingsPosition();
    // The blocks lie one behind another and position is passed by reference from reader to reader,
    // so the order is fixed and a failed block ends the chain.
    if (ReadPlayerSettings(position) && ReadUserInfo(position))
        ReadSurveys(file, position, m_header.directory.SurveySize());
    m_strWindowTitle = m_playerSettings.Title();
    if (m_strWindowTitle.IsEmpty())
        m_strWindowTitle = GetFileNameOfPath(m_strMediaPath);
    if (GetSafeHwnd()) {
        SetWindowText(m_strWindowTitle);
        const uint8_t mode = m_playerSettings.WindowMode();
        if (mode == 2) {
            // ToggleFullScreen would leave full screen if the window were already in it.
            if (!m_bFullScreen)
                ToggleFullScreen();
        } else {
            // Mode 0 maximizes a top-level window, but a window embedded as a child is only shown
            // in its place.
            ShowWindow(mode == 0 && !(GetStyle() & WS_CHILD) ? SW_SHOWMAXIMIZED : SW_SHOW);
        }
    }

    // The frames and the cursor tables.
    if (!QorVideoHeaderIsSound(m_header, file.Size() - m_nStartOffset) ||
        !ReadQorFrameTable(file, m_nStartOffset, m_header, m_frameTable))
        return FALSE;
    m_nFrameCount = static_cast<int32_t>(m_frameTable.size());
    DeleteCursorBitmaps();
    m_cursorPictures.clear();
    m_markerPictures.clear();
    m_cursorStyles.clear();
    // The extraction is given a path and no offset, so it is done only for a recording that begins
    // at the start of its file. Otherwise the lists stay empty and DrawFrame finds no cursor or
    // marker picture.
    if (m_nStartOffset == 0)
        ExtractQorCursors(m_strMediaPath, m_cursorPictures, m_markerPictures, m_cursorStyles);
    for (const QorPictureBytes& picture : m_cursorPictures)
        m_cursorBitmaps.push_back(QorPictureToHBitmap(picture));
    for (const QorPictureBytes& picture : m_markerPictures)
        m_markerBitmaps.push_back(QorPictureToHBitmap(picture));
    return m_nFrameCount > 0;
}

BOOL CPlayerWinDlg::ReadPlayerSettings(int64_t& position)
{
    m_playerSettings = QorPlayerSettings();
    m_backgroundPicture.clear();
    return ReadQorPlayerSettingsBlock(m_strMediaPath, position, m_playerSettings, m_backgroundPicture);
}

BOOL CPlayerWinDlg::ReadUserInfo(int64_t& position)
{
    m_userInfo = QorUserInfo();
    m_overlayPicture.clear();
    return ReadQorUserInfoBlock(m_strMediaPath, position, m_userInfo, m_overlayPicture);
}

void CPlayerWinDlg::ReadSurveys(QorFile& file, int64_t position, int32_t size)
{
    // The list is emptied before the size is checked, so a recording without surveys does not keep
    // those of the one before.
    m_nSurveyIndex = 0;
    FreeSurveyList(m_surveyList);
    if (size <= 0 || position < 0 || !file.Holds(position, size))
        return;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file.ReadAt(position, bytes.data(), bytes.size()))
        ParseSurveyList(bytes.data(), bytes.size(), m_surveyList);
}

void CPlayerWinDlg::OpenSoundFiles()
{
    if (m_firstSound && !m_strFirstSoundFile.IsEmpty() && FileExists(m_strFirstSoundFile))
        m_firstSound->Open(m_strFirstSoundFile);
    if (m_secondSound && !m_strSecondSoundFile.IsEmpty() && FileExists(m_strSecondSoundFile))
        m_secondSound->Open(m_strSecondSoundFile);
}

void CPlayerWinDlg::DeleteCursorBitmaps()
{
    for (HBITMAP bitmap : m_cursorBitmaps)
        if (bitmap)
            ::DeleteObject(bitmap);
    for (HBITMAP bitmap : m_markerBitmaps)
        if (bitmap)
            ::DeleteObject(bitmap);
    m_cursorBitmaps.clear();
    m_markerBitmaps.clear();
}

// Runs on the playback thread before the first frame. A stream that is missing or cannot be read
// leaves no file, and playback goes on without it.
void CPlayerWinDlg::PrepareSoundFiles()
{
    QorFile file;
    if (!file.OpenRead(m_strMediaPath))
        return;
    // The first stream: its MP3 bytes as they are, for its player to decode.
    const int64_t first = m_nStartOffset + m_header.AudioDataPosition();
    const int32_t firstLength = m_header.audio.DataLength();
    if (firstLength > 0 && !m_strFirstSoundFile.IsEmpty() && file.Holds(first, firstLength)) {
        std::vector<uint8_t> bytes(static_cast<size_t>(firstLength));
        if (file.ReadAt(first, bytes.data(), bytes.size()))
            WriteWholeFile(m_strFirstSoundFile, bytes.data(), bytes.size());
    }
    // The second stream, when there is one.
    if (m_header.directory.AudioStreamCount() > 1 && m_nStartOffset == 0 && !m_strSecondSoundFile.IsEmpty()) {
        int64_t position = 0;
        QorAudioHeader header;
        if (LocateQorAudioStream(m_strMediaPath, 1, position, header) && header.DataLength() > 0 &&
            file.Holds(position, header.DataLength())) {
            std::vector<uint8_t> bytes(static_cast<size_t>(header.DataLength()));
            if (file.ReadAt(position, bytes.data(), bytes.size()))
                WriteWholeFile(m_strSecondSoundFile, bytes.data(), bytes.size());
        }
    }
}

// Picks the last style whose key lies before the frame. With keys 0, 50 and 120, frame 50 still
// takes the style of key 0 and frame 51 that of key 50. When no key is smaller, as for frame 0
// here, m_currentStyle is left as it was.
void CPlayerWinDlg::SelectCursorStyle(int32_t frame)
{
    const size_t count = m_cursorStyles.size();
    for (size_t i = 0; i < count; ++i) {
        const int64_t start = m_cursorStyles[i].style.Key();
        const bool last = i + 1 == count;
        if (start < frame && (last || m_cursorStyles[i + 1].style.Key() >= frame))
            m_currentStyle = m_cursorStyles[i].style;
    }
}

void CPlayerWinDlg::FinishPlayback()
{
    PlayerStopFlag = 1;
    m_nResume = 0;
    m_nReadPosition = m_nStartOffset;
}

// Puts the key frame that a patch frame refers to into the buffer. The reference is noted even if
// the read fails, so the frames that follow with the same reference do not read it again.
void CPlayerWinDlg::LoadKeyFrame(int32_t reference, CRecordingFrameBuffers& buffers)
{
    QorPictureBytes key;
    if (ReadQorCompressedFrameAt(m_strMediaPath, reference, FALSE, FALSE, key, nullptr, nullptr)) {
        std::lock_guard<std::mutex> drawing(m_drawLock);
        buffers.InflateKeyFrame(key.data(), key.size());
    }
    m_nCachedKey = reference;
}

// The order within a pass matters: pause, quiz, resume, decode, draw, wait. Each way out clears
// m_threadRunning as its last step, after the last message is sent, because StopPlayback stops
// answering messages once it is false.
void CPlayerWinDlg::PlaybackThread()
{
    PrepareSoundFiles();
    const QorVideoHeader& video = m_header.video;
    m_rcFrame.SetRect(0, 0, video.Width(), video.Height());
    CRecordingFrameBuffers buffers;
    QorFile file;
    const HWND self = GetSafeHwnd();
    const HWND parent = self ? ::GetParent(self) : nullptr;
    if (!buffers.Allocate(video) || !file.OpenRead(m_strMediaPath)) {
        FinishPlayback();
        m_threadRunning = false;
        return;
    }
    const bool cursorData = video.CursorDataFlag() != 0;
    const bool markerData = video.MarkerFlag() != 0;
    if (cursorData && video.CursorSwitch() == 0) {
        m_currentStyle.SetKey(-1);
        if (!m_cursorStyles.empty())
            m_currentStyle = m_cursorStyles.front().style;
    }
    // Frames keep to an absolute schedule from the first one; time held at
    // a quiz or a pause moves the schedule on.
    uint64_t origin = GetTickCount64();
    bool soundStarted = false;
    while (!PlayerStopFlag.load() && !m_quit.load()) {
        if (PlayerPauseFlag.load()) {
            const uint64_t held = GetTickCount64();
            ForEachSound([](RecordingSoundPlayer& p) { p.Pause(); });
            while (PlayerPauseFlag.load() && !PlayerStopFlag.load() && !m_quit.load())
                ::Sleep(kPauseWaitMs);
            // A pause of 3000 ms moves the origin on by 3000 ms; without this the frames after it
            // would count as late and be run through without waiting. The wait polls every 200 ms,
            // so a resume can take that long to be noticed.
            origin += GetTickCount64() - held;
            continue;
        }
        const int32_t frame = m_nCurrentFrame.load();
        const int64_t elapsed = FrameTimeMs(frame);
        const int64_t next = FrameTimeMs(frame + 1);
        const int32_t survey = m_nSurveyIndex.load();
        if (survey >= 0 && survey < static_cast<int32_t>(m_surveyList.size())) {
            const int64_t t = m_surveyList[survey].record.Time();
            // The quiz belongs to the frame whose time span holds it: at 25 frames per second a
            // quiz at 2010 ms comes up before frame 50, which spans 2000 to 2040. Only the survey
            // at m_nSurveyIndex is tested, so the list is taken in its own order.
            if (elapsed <= t && t < next) {
                // The pause is set before the message is sent: an answer given while the message
                // is handled clears the flag, and setting it afterwards would undo that.
                PlayerPauseFlag = 1;
                if (self)
                    ::SendMessageA(self, kMsgPlayerShowQuiz, static_cast<WPARAM>(survey), 0);
                continue;
            }
        }
        // The exchange takes the request and clears it in one step, so one resume runs the sound
        // once.
        if (m_nResume.exchange(0))
            ForEachSound([](RecordingSoundPlayer& p) { p.Run(); });
        if (m_currentStyle.Key() >= frame)
            SelectCursorStyle(frame);

        // The record: changed flag, reference, length, data, cursor, marker.
        m_nReadPosition = m_nDataStart + m_frameTable[static_cast<size_t>(frame)];
        uint8_t changed = 0;
        int32_t reference = 0, length = 0;
        int64_t at = m_nReadPosition;
        if (!file.ReadAt(at, &changed, 1) || !file.ReadI32(at + 1, reference) || !file.ReadI32(at + 5, length) ||
            length < 0 || !file.Holds(at + 9, length)) {
            PlayerStopFlag = 1;
            break;
        }
        at += 9;
        std::vector<uint8_t>& data = buffers.Compressed();
        bool rebuilt = false;
        if (changed == 1 && reference == kKeyFrameReference) {
            // Later patch frames name their key frame by its index, so this one is noted as the
            // key now in the buffer.
            m_nCachedKey = frame;
            if (length > 0) {
                data.resize(static_cast<size_t>(length));
                if (file.ReadAt(at, data.data(), data.size())) {
                    std::lock_guard<std::mutex> drawing(m_drawLock);
                    buffers.InflateKeyFrame(data.data(), data.size());
                }
            }
            rebuilt = true;
        } else {
            // As long as the reference stays the same, patches build on each other in the buffer.
            // Only a change of key needs the whole key frame loaded before this record's own
            // patches go on top.
            if (reference != m_nCachedKey) {
                LoadKeyFrame(reference, buffers);
                rebuilt = true;
            }
            if (changed == 1 && length > 0) {
                data.resize(static_cast<size_t>(length));
                if (file.ReadAt(at, data.data(), data.size())) {
                    // The lock covers the decoding alone. It must be released before the frame
                    // message is sent, since the window takes the same lock to draw while this
                    // thread waits for it.
                    std::lock_guard<std::mutex> drawing(m_drawLock);
                    buffers.ApplyPatchFrame(data.data(), data.size());
                }
                rebuilt = true;
            }
        }
        at += length;
        if (rebuilt)
            SetCurrentPicture(buffers.Picture());
        if (cursorData) {
            if (!file.ReadRecord(at, m_frameCursor)) {
                PlayerStopFlag = 1;
                break;
            }
            at += kQorFrameCursorSize;
        }
        if (markerData) {
            uint8_t marker = 0;
            if (!file.ReadAt(at, &marker, 1)) {
                PlayerStopFlag = 1;
                break;
            }
            // Read as signed: a byte of 255 becomes -1, which DrawFrame takes as no marker.
            m_nMarker = static_cast<int8_t>(marker);
        }
        if (!soundStarted) {
            // The files are opened once, with the first frame decoded, when PrepareSoundFiles has
            // finished writing them.
            soundStarted = true;
            OpenSoundFiles();
        }
        if (self) {
            ::SendMessageA(self, kMsgPlayerFrame, 0, 0);
            // Both messages are sent, not posted, so this thread waits until they are handled. The
            // cursor and marker fields therefore do not change while the frame message draws them.
            if (parent)
                ::SendMessageA(parent, kMsgPlayerFrame, 0, 0);
        }
        // The frame stays until the next one is due. With origin 10000 and 25 frames per second,
        // frame 2 ends at 10120; at 10095 the thread sleeps 25 ms, and past 10120 not at all, so a
        // slow frame is made up by the following ones.
        const uint64_t due = origin + static_cast<uint64_t>(next);
        const uint64_t now = GetTickCount64();
        if (due > now)
            ::Sleep(static_cast<DWORD>(std::min<uint64_t>(due - now, 60000)));
        if (frame + 1 >= m_nFrameCount) {
            // The index stays on the last frame, and the stop flag set next makes OnPaint keep
            // showing it.
            m_nCurrentFrame = std::max(0, m_nFrameCount - 1);
            FinishPlayback();
            break;
        }
        m_nCurrentFrame = frame + 1;
    }
    file.Close();
    ForEachSound([](RecordingSoundPlayer& p) { p.Stop(); });
    m_threadRunning = false;
}

// Shows one frame whose record holds a complete image file. Each failure returns before a member
// is changed, so the picture on screen stays as it was.
BOOL CPlayerWinDlg::ShowFrameAsPicture(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_frameTable.size())
        return FALSE;
    QorFile file;
    if (!file.OpenRead(m_strMediaPath))
        return FALSE;
    int64_t at = m_nDataStart + m_frameTable[static_cast<size_t>(index)];
    int32_t length = 0;
    if (!file.ReadI32(at, length) || length <= 0 || !file.Holds(at + 4, length))
        return FALSE;
    QorPictureBytes bytes(static_cast<size_t>(length));
    if (!file.ReadAt(at + 4, bytes.data(), bytes.size()))
        return FALSE;
    at += 4 + int64_t(length);
    // Local copies take the cursor and marker until the image has proved readable.
    QorFrameCursor cursor = m_frameCursor;
    if (m_header.video.CursorDataFlag()) {
        if (!file.ReadRecord(at, cursor))
            return FALSE;
        at += kQorFrameCursorSize;
    }
    uint8_t marker = static_cast<uint8_t>(m_nMarker);
    if (m_header.video.MarkerFlag() && !file.ReadAt(at, &marker, 1))
        return FALSE;
    file.Close();

    // The picture is read from memory, as the surveys are.
    std::unique_ptr<Gdiplus::Image> image(LoadImageFromMemory(bytes.data(), bytes.size()));
    if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0)
        return FALSE;
    // The image is redrawn into a bitmap with pixels of its own, because a GDI+ image may still
    // need its source bytes and those are freed on return.
    auto picture = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(image->GetWidth()),
                                                     static_cast<INT>(image->GetHeight()), PixelFormat24bppRGB);
    {
        Gdiplus::Graphics graphics(picture.get());
        graphics.DrawImage(image.get(), 0, 0, static_cast<INT>(image->GetWidth()),
                           static_cast<INT>(image->GetHeight()));
    }
    m_frameCursor = cursor;
    m_nMarker = static_cast<int8_t>(marker);
    SetCurrentPicture(std::move(picture));
    if (GetSafeHwnd())
        SendMessage(kMsgPlayerFrame, 0, 0);
    m_nCurrentFrame = index;
    if (GetSafeHwnd())
        Invalidate();
    return TRUE;
}

LRESULT CPlayerWinDlg::OnFrameReady(WPARAM, LPARAM)
{
    ++m_nFramesShown;
    CClientDC dc(this);
    DrawFrame(&dc);
    return 0;
}

LRESULT CPlayerWinDlg::OnShowQuiz(WPARAM index, LPARAM)
{
    if (index >= m_surveyList.size() || !m_dlgSurvey.GetSafeHwnd())
        return 0;
    CRect rect = m_rcFrame;
    ClientToScreen(&rect);
    // A child window is placed in its parent's client coordinates, so the converted screen
    // rectangle serves only a survey window that is not a child.
    if (m_dlgSurvey.GetStyle() & WS_CHILD)
        rect = m_rcFrame;
    m_dlgSurvey.ShowWindow(SW_SHOW);
    m_dlgSurvey.MoveWindow(&rect);
    m_dlgSurvey.ShowSurvey(&m_surveyList[index]);
    return 0;
}

void CPlayerWinDlg::OnPaint()
{
    // The paint context is made even when nothing is drawn, because it validates the window;
    // without it WM_PAINT would keep coming. During running playback the next frame message draws
    // the picture anyway.
    CPaintDC dc(this);
    if (PlayerStopFlag.load() || PlayerPauseFlag.load() || !m_threadRunning.load())
        DrawFrame(&dc);
}

// Draws in layers: the frame, the user text, the cursor with its shapes, then the marker. Until a
// first picture is published it draws nothing at all.
void CPlayerWinDlg::DrawFrame(CDC* dc)
{
    std::shared_ptr<Gdiplus::Bitmap> picture = CurrentPicture();
    if (!picture)
        return;
    const HDC hdc = dc->GetSafeHdc();
    {
        std::lock_guard<std::mutex> drawing(m_drawLock);
        DrawImageToDC(hdc, picture.get(), m_rcFrame.left, m_rcFrame.top, m_rcFrame.Width(), m_rcFrame.Height());
    }
    if (m_userInfo.ShowText()) {
        LOGFONT font = m_userInfo.Font();
        CFont textFont;
        textFont.CreateFontIndirect(&font);
        CFont* old = dc->SelectObject(&textFont);
        dc->SetTextColor(m_userInfo.TextColor());
        dc->SetBkColor(m_userInfo.TextBackColor());
        CRect box(m_userInfo.TextLeft(), m_userInfo.TextTop(), m_userInfo.TextLeft() + m_userInfo.TextWidth(),
                  m_userInfo.TextTop() + m_userInfo.TextHeight());
        CString text = m_userInfo.Text();
        dc->DrawText(text, &box, 0);
        // The old font goes back before textFont is destroyed, since a GDI font must not be
        // deleted while it is selected into a context.
        dc->SelectObject(old);
    }
    if (m_header.video.CursorDataFlag()) {
        const int x = m_frameCursor.X(), y = m_frameCursor.Y();
        const int index = m_frameCursor.PictureIndex();
        HBITMAP cursor = index >= 0 && index < static_cast<int>(m_cursorBitmaps.size()) ? m_cursorBitmaps[index]
                                                                                        : nullptr;
        if (m_currentStyle.Key() < 0) {
            if (cursor) {
                CRect box(x, y, 0, 0);
                box.right = box.bottom = -1;
                DrawBitmapTransparent(cursor, hdc, &box);
            }
        } else {
            CRect box(x, y, x + m_currentStyle.Width(), y + m_currentStyle.Height());
            if (cursor) {
                // Each drawing call gets its own copy, so the box is the same for the cursor and
                // all shapes.
                CRect target = box;
                DrawBitmapTransparent(cursor, hdc, &target);
            }
            auto shape = [&](int id, COLORREF colour) {
                if (id > 0) {
                    CRect target = box;
                    DrawShape(dc, colour, colour, id, &target);
                }
            };
            // The highlight is drawn whether or not a button is down, and the shape of a click
            // goes over it. A shape id of 0 or less draws nothing.
            shape(m_currentStyle.HighlightShape(), m_currentStyle.HighlightColor());
            if (m_frameCursor.ClickState() == 1)
                shape(m_currentStyle.LeftClickShape(), m_currentStyle.LeftClickColor());
            else if (m_frameCursor.ClickState() == 2)
                shape(m_currentStyle.RightClickShape(), m_currentStyle.RightClickColor());
        }
    }
    if (m_header.video.MarkerFlag() && m_nMarker >= 0 && m_nMarker < static_cast<int>(m_markerBitmaps.size()) &&
        m_markerBitmaps[m_nMarker]) {
        const CPoint centre = m_rcFrame.CenterPoint();
        CRect box(centre.x, centre.y, 0, 0);
        box.right = box.bottom = -1;
        DrawBitmapTransparent(m_markerBitmaps[m_nMarker], hdc, &box);
    }
}

HCURSOR CPlayerWinDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

void CPlayerWinDlg::OnTimer(UINT_PTR id)
{
    if (id == 1)
        KillTimer(1);
}

void CPlayerWinDlg::OnLButtonDblClk(UINT, CPoint) { ToggleFullScreen(); }

void CPlayerWinDlg::ToggleFullScreen()
{
    if (!m_bFullScreen) {
        // The placement is saved before the window grows; later it would hold the full-screen size
        // and there would be nothing to go back to.
        m_savedPlacement.length = sizeof m_savedPlacement;
        ::GetWindowPlacement(GetSafeHwnd(), &m_savedPlacement);
        m_bFullScreen = TRUE;
        EnterFullScreen();
    } else {
        m_bFullScreen = FALSE;
        ::SetWindowPos(GetSafeHwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        MoveWindow(&m_savedPlacement.rcNormalPosition);
    }
}

void CPlayerWinDlg::EnterFullScreen()
{
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    ClientToScreen(&client);
    // For a window at (100,100)-(920,700) with its client area at (108,131)-(912,692) on a 1920 x
    // 1080 screen, the result is (-8,-31)-(1928,1088): the borders and caption lie just outside
    // the screen.
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    // The window grows by its frame so that its client area covers the screen.
    CRect full(window.left - client.left, window.top - client.top, cx + window.right - client.right,
               cy + window.bottom - client.bottom);
    // MoveWindow takes a child's position relative to its parent's client area, so the screen
    // rectangle is converted first.
    if (CWnd* parent = GetParent(); parent && (GetStyle() & WS_CHILD))
        parent->ScreenToClient(&full);
    MoveWindow(&full);
    ::SetWindowPos(GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
