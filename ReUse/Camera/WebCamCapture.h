// Webcam capture: lists the video input devices, opens one through the
// media engine's libraries (video4linux2, by way of the engine's device
// table), asks it for a frame size and rate, collects the frame sizes it
// offers, and shows the live picture in a child window of the caller,
// painted from the capture thread through a posted message.
//
// Every capture object has its own device, thread and frame ring; the ring
// (the grabbed frames, kept when storing is on) is locked.
//
// The device is read without blocking and through the libraries' interrupt
// callback, and the pacing of files and test patterns waits on the stop:
// Stop returns at once also when the device never delivers a frame. An
// opening that gets nothing gives up after kOpenWaitMs.
//
// Each grabbed frame is also written, when asked, as the snapshot file
// (replaced whole each time; the notification window is then told with
// kSnapshotMessage) and as a numbered ".bmp" file of the bitmap folder.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Window/WinUser.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The camera snapshot dialog's frame file: while a capture runs, every
// frame is written as a ".bmp" file over the file this buffer names (when
// it names one), at the asked capture size and the quality's pixel depth.
// The file is replaced whole, so a reader never meets half a frame. The
// buffer belongs to whoever sets it, who clears the pointer before it goes.
extern std::atomic<char*> g_pszWebcamFramePath;

// A video input device as the system lists it.
struct VideoDeviceEntry {
    std::string friendlyName;
    std::string description;  // may be empty
    std::string devicePath;   // opened as the device table's "video=" name
    // The frame sizes the device offers, in the order it reports them.
    std::vector<std::pair<int, int>> sizes;
};

// The devices of the system (video4linux2 devices with their names and
// frame sizes), or what a test puts in their place (an empty function
// restores the system's).
std::vector<VideoDeviceEntry> ListVideoDevices();
void SetVideoDeviceLister(std::function<std::vector<VideoDeviceEntry>()> lister);

// One grabbed frame of the ring.
struct GrabbedFrame {
    double sampleTime = 0;
    std::vector<BYTE> bytes;
};

class CWebCamCapture {
public:
    static constexpr int kRingCapacity = 100;
    static constexpr int kOpenWaitMs = 10000;
    // Sent to the snapshot window after each snapshot file (both parameters 0).
    static constexpr UINT kSnapshotMessage = WM_USER + 109;

    CWebCamCapture();
    virtual ~CWebCamCapture();
    CWebCamCapture(const CWebCamCapture&) = delete;
    CWebCamCapture& operator=(const CWebCamCapture&) = delete;

    // Stores a new copy of each device's entry text ("FriendlyName", a tab,
    // "Description" and a tab when present, a tab, "DevicePath") in the
    // list, at most `capacity` of them; the caller frees them with free().
    // The number of entries, -1 when there is no device.
    int EnumVideoDevices(char** list, int capacity = 100);
    int FillDeviceCombo(HWND combo);
    // 0 when the picture runs; 1 when there is no device at that index; a
    // negative code when the libraries or the device cannot be used.
    int BuildCaptureGraph(int deviceIndex, int frameRate, HWND previewWindow);
    int Run();
    int Stop();
    int RunGraph();
    int StopGraph();
    // The device's property pages have no counterpart here: always failure.
    int ShowStreamConfigPages(HWND owner);
    int SetCaptureSize(int width, int height, int depthCode);
    void SetStoreFrames(BOOL store);
    void SetSnapshotEnabled(BOOL enabled);
    void SetSnapshotPath(const CString& path);
    void SetSnapshotWindow(HWND window) { m_snapshotWindow = window; }
    // The numbered bitmaps "%s\%d.bmp" start at 0 for each folder given.
    void SetBitmapFolder(const CString& folder);
    // Writes a frame of the capture's size and depth (top-down rows) as the
    // snapshot file and tells the snapshot window; FALSE without a path or
    // when the file could not be written (an older snapshot then stays).
    BOOL SaveSnapshot(const BYTE* buffer, long length);
    // Writes a frame as the next numbered bitmap of the bitmap folder: 1,
    // or 0 without a folder or a buffer, or when it could not be written.
    int SaveNumberedBitmap(const BYTE* buffer, long length);

    // What the last build found and asked for.
    const CDWordArray& Widths() const { return m_widths; }
    const CDWordArray& Heights() const { return m_heights; }
    // The offered sizes as the camera dialog lists them: "%d * %d".
    void GetSizeTexts(CStringArray& texts) const;
    CString GetLastErrorText() const { return m_lastError; }
    void ClearLastErrorText() { m_lastError.Empty(); }
    // The options the input was opened with ("framerate=25 video_size=...").
    std::string InputOptions() const { return m_inputOptions; }
    // Bits per pixel of a depth code: 0 gives 16, 1 gives 24, others 32.
    static int BitsForDepth(int depthCode);
    int BitsPerPixel() const { return m_bitsPerPixel; }
    HWND PreviewWindow() const { return m_preview; }
    int IsRunning() const { return m_running; }
    // Frames delivered by the capture thread so far.
    int FramesGrabbed() const { return m_framesGrabbed.load(); }
    // A copy of the ring's frames, oldest first.
    std::vector<GrabbedFrame> StoredFrames();

    // Inserts a size into sorted width and height lists unless the same
    // pair is there already (equal widths keep their order of arrival).
    static void InsertSize(CDWordArray& widths, CDWordArray& heights, int width, int height);

private:
    void CaptureLoop();
    // The libraries' interrupt callback: stop asked, or an opening too long.
    static int Interrupted(void* capture);
    // Waits until the time or the stop; true when stopping.
    bool WaitUntil(std::chrono::steady_clock::time_point until);
    void CloseDevice();
    void DeliverFrame(const BYTE* bgra, int width, int height, int stride, double time);
    // The frame at the asked size and depth, as a ".bmp" file at path.
    void WriteFrameFile(const char* path, const BYTE* bgra, int width, int height, int stride);
    friend LRESULT CALLBACK CapturePreviewProc(HWND, UINT, WPARAM, LPARAM);

    HWND m_owner = nullptr;
    HWND m_preview = nullptr;
    int m_running = 0;
    int m_width = 640;
    int m_height = 480;
    int m_depthCode = 2;
    int m_bitsPerPixel = 32;
    CDWordArray m_widths;
    CDWordArray m_heights;
    CString m_lastError;
    std::string m_inputOptions;
    // Snapshots and numbered bitmaps (read on the capture thread: set them
    // before the build).
    CString m_snapshotPath;
    HWND m_snapshotWindow = nullptr;
    CString m_bitmapFolder;
    int m_bitmapCounter = 0;
    BOOL m_snapshots = TRUE;
    std::atomic<int64_t> m_openDeadline{0}; // steady-clock ms; 0 when not opening
    std::mutex m_stopLock;
    std::condition_variable m_stopSignal;

    // The open device (FFmpeg objects) and its thread.
    void* m_format = nullptr;
    void* m_decoder = nullptr;
    int m_stream = -1;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_paused{false};
    std::atomic<int> m_framesGrabbed{0};

    // The latest picture (32-bit, top-down) for the preview, and the ring.
    std::mutex m_lock;
    std::vector<BYTE> m_picture;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    bool m_storeFrames = false;
    std::vector<GrabbedFrame> m_ring;
    int m_ringPosition = 0;
};
