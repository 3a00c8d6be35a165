// The recording player window: plays one recording of the program's own
// format (frame records in their earlier form: no capture-time word, a
// reference that is the file position of the key frame's length field) on
// a thread of its own. The thread rebuilds each frame, asks the window to
// draw it with the recording's overlay text, recorded cursor and marker,
// plays the recording's sound beside it and holds at a due quiz until the
// quiz window's commit lets it go on.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "Vidmeld/Players/PlaySurveyDlg.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Shared by every recording player of the process: 1 ends the playback
// thread, 1 holds it.
extern std::atomic<int32_t> PlayerStopFlag;
extern std::atomic<int32_t> PlayerPauseFlag;

// Messages of the player: draw the current frame now (to the window and
// its parent), and show the due quiz (handled on the window's thread).
constexpr UINT kMsgPlayerFrame = WM_USER + 200;
constexpr UINT kMsgPlayerShowQuiz = WM_USER + 201;

// One sound stream of a recording played from its file.
class RecordingSoundPlayer {
public:
    virtual ~RecordingSoundPlayer() = default;
    virtual HRESULT Init() = 0;
    // Starts the file playing; a failure code when it cannot be played.
    virtual HRESULT Open(const CString& path) = 0;
    virtual int Run() = 0;
    virtual int Pause() = 0;
    virtual int Stop() = 0;
    virtual void Release() = 0;
};

// The player each recording player makes for its two streams (the sound
// output's file player unless a test replaces it; an empty function puts
// that back).
std::unique_ptr<RecordingSoundPlayer> MakeRecordingSoundPlayer();
void SetRecordingSoundPlayerFactory(std::function<std::unique_ptr<RecordingSoundPlayer>()> factory);

// The buffers of one playback: the compressed data of a record, its
// inflated patches and the frame pixels that carry over from frame to
// frame, all sized from the recording's frame size. The frame pixels are
// also the rows of the frame's picture, which outlives the buffers while
// anyone holds it.
class CRecordingFrameBuffers {
public:
    CRecordingFrameBuffers();
    // False for a header whose frames no recording can have.
    bool Allocate(const QorVideoHeader& video);
    // Inflates a key frame's zlib data into the frame pixels (bytes past
    // the data stay as they were); false for damaged data.
    bool InflateKeyFrame(const uint8_t* data, size_t length);
    // Inflates a patch frame's data and lays its patches over the frame
    // pixels; the patches applied, -1 for damaged data.
    int ApplyPatchFrame(const uint8_t* data, size_t length);
    // Lays patches (int32 offset, int32 count, count bytes) over a frame:
    // stops at the first patch whose header or bytes do not fit in what
    // remains, skips one that would write outside the frame. The number
    // applied.
    static int ApplyPatches(const uint8_t* patches, size_t length, uint8_t* frame, size_t frameSize);
    // The 24-bit picture of the frame pixels: the pixels themselves, so
    // the next inflate or patch changes it (a copy, made anew on each call,
    // for rows that a picture cannot lie over); null before Allocate.
    std::shared_ptr<Gdiplus::Bitmap> Picture() const;

    // The frame pixels (their size stays as Allocate made it: the picture
    // lies over them).
    const QorFramePicture& Frame() const { return m_kept->frame; }
    QorFramePicture& Frame() { return m_kept->frame; }
    std::vector<uint8_t>& Compressed() { return m_compressed; }

private:
    // The frame pixels and the picture over them, freed together.
    struct KeptFrame {
        QorFramePicture frame;
        std::unique_ptr<Gdiplus::Bitmap> picture;
    };

    std::vector<uint8_t> m_compressed;
    std::vector<uint8_t> m_patches;
    std::shared_ptr<KeptFrame> m_kept;
};

class CPlayerWinDlg : public CDialog {
public:
    explicit CPlayerWinDlg(CWnd* parent = nullptr);
    ~CPlayerWinDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;

    // Plays the recording named by m_strMediaPath from its first frame on
    // a new thread; returns at once.
    void Start();
    void Pause();
    void Resume();
    // Ends the playback thread (serving this thread's messages while it
    // finishes) and waits for it.
    void StopPlayback();
    bool IsPlaying() const { return m_threadRunning.load(); }

    // Reads the header blocks, the player blocks, the surveys, the
    // frame-offset table and the cursor tables; FALSE when the recording
    // cannot be read.
    BOOL ReadHeader();
    // The player blocks from position on (moved past what was read): the
    // settings with the background picture, the user info with the overlay
    // picture; FALSE when a block cannot be read.
    BOOL ReadPlayerSettings(int64_t& position);
    BOOL ReadUserInfo(int64_t& position);
    // The survey list of size bytes at position (empty when there is none).
    void ReadSurveys(QorFile& file, int64_t position, int32_t size);
    // Starts each sound file that exists in its sound player.
    void OpenSoundFiles();
    // The sound files of the two streams (their bytes as stored: the first
    // stream's MP3 data are decoded by its player).
    void PrepareSoundFiles();
    // Puts the key frame at the reference (a frame's file position) into
    // the frame pixels and makes it the cached key; a key frame that cannot
    // be read leaves the pixels as they were.
    void LoadKeyFrame(int32_t reference, CRecordingFrameBuffers& buffers);
    void DrawFrame(CDC* dc);
    void EnterFullScreen();
    void ToggleFullScreen();

    // For a recording whose frame records hold picture files (int32 length,
    // the picture's bytes, then the cursor record and the marker byte as the
    // flags say): shows frame index's picture as the current one and makes
    // it the current frame. FALSE when the record or its picture cannot be
    // read (the shown picture stays).
    BOOL ShowFrameAsPicture(int32_t index);
    // The frame time of frame index at the recording's rate (ms).
    int64_t FrameTimeMs(int64_t index) const;

    HICON m_hIcon = nullptr;
    CString m_strDataFolder;
    std::atomic<int32_t> m_nResume{0};
    int32_t m_nStartOffset = 0;
    CString m_strMediaPath;
    std::atomic<int32_t> m_nCurrentFrame{0};
    // Frames drawn on the playback thread's request since Start.
    std::atomic<int32_t> m_nFramesShown{0};
    int64_t m_nReadPosition = 0;
    int32_t m_nFrameCount = 0;
    CString m_strFirstSoundFile;
    CString m_strSecondSoundFile;
    CString m_strKey;
    CString m_strWindowTitle;
    QorHeaderBlocks m_header;
    int64_t m_nDataStart = kQorFrameDataPosition;
    std::vector<int32_t> m_frameTable;
    QorPlayerSettings m_playerSettings;
    QorPictureBytes m_backgroundPicture;
    QorUserInfo m_userInfo;
    QorPictureBytes m_overlayPicture;
    std::vector<QuizItem> m_surveyList;
    std::atomic<int32_t> m_nSurveyIndex{0};
    CPlaySurveyDlg m_dlgSurvey;
    QorPictureList m_cursorPictures;
    QorPictureList m_markerPictures;
    std::vector<QorCursorStyleEntry> m_cursorStyles;
    QorCursorStyle m_currentStyle;
    QorFrameCursor m_frameCursor;
    int8_t m_nMarker = -1;
    int32_t m_nCachedKey = 0;
    CRect m_rcFrame;
    BOOL m_bFullScreen = FALSE;
    WINDOWPLACEMENT m_savedPlacement{};
    std::unique_ptr<RecordingSoundPlayer> m_firstSound;
    std::unique_ptr<RecordingSoundPlayer> m_secondSound;

    // The picture drawn last, shared with the playback thread.
    std::shared_ptr<Gdiplus::Bitmap> CurrentPicture() const;

protected:
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg LRESULT OnFrameReady(WPARAM, LPARAM);
    afx_msg LRESULT OnShowQuiz(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void PlaybackThread();
    void FinishPlayback();
    void SelectCursorStyle(int32_t frame);
    void SetCurrentPicture(std::shared_ptr<Gdiplus::Bitmap> picture);
    void ForEachSound(const std::function<void(RecordingSoundPlayer&)>& action);
    void DeleteCursorBitmaps();

    mutable std::mutex m_pictureLock;
    std::shared_ptr<Gdiplus::Bitmap> m_currentPicture;
    // Held by the playback thread while it changes the frame pixels under
    // the current picture and by the window while it draws the picture.
    std::mutex m_drawLock;
    std::vector<HBITMAP> m_cursorBitmaps;
    std::vector<HBITMAP> m_markerBitmaps;
    std::atomic<bool> m_threadRunning{false};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};
