// Webcam capture (see WebCamCapture.h).
#include "WebCamCapture.h"

#include "Platform/Gdi/DibSection.h"
#include "Platform/Gdi/WinGdi.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing/ScreenCapture.h"
#include "ReUse/kvtFFMpeg/DeviceInput.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFApi.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Grabs pictures from a video device through the FFmpeg libraries and shows, stores and writes
// them. BuildCaptureGraph opens the device and its decoder, makes the preview window and starts a
// thread in CaptureLoop, which decodes, converts to BGRA and hands each picture to DeliverFrame.
// That fills the shared picture and the ring under m_lock and writes the files; the window
// procedure and StoredFrames read them under the same lock. SetCaptureSize has to come before
// BuildCaptureGraph to affect the opening, and Stop joins the thread before it releases what the
// thread uses.
constexpr UINT kPictureMessage = WM_APP + 0x31;
constexpr const char* kPreviewClass = "VidmeldCapturePreview";
constexpr int kFailure = -2147467259; // E_FAIL

// Guards g_lister, since one thread must not copy a std::function while another assigns it.
std::mutex g_listerLock;
std::function<std::vector<VideoDeviceEntry>()> g_lister;

// Asks the V4L2 driver for the frame sizes of each pixel format; both enumerations end when the
// ioctl fails past the last index. A size offered in two formats is listed twice, and InsertSize
// drops the repeat later. A device that cannot be opened gives an empty list.
std::vector<std::pair<int, int>> DeviceSizes(const std::string& path)
{
    std::vector<std::pair<int, int>> sizes;
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return sizes;
    v4l2_fmtdesc format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (format.index = 0; ioctl(fd, VIDIOC_ENUM_FMT, &format) == 0; ++format.index) {
        v4l2_frmsizeenum size{};
        size.pixel_format = format.pixelformat;
        for (size.index = 0; ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
                sizes.emplace_back(int(size.discrete.width), int(size.discrete.height));
            else {
                // A stepwise or continuous range is one entry, so only its smallest and largest
                // size are taken and the loop ends there.
                sizes.emplace_back(int(size.stepwise.min_width), int(size.stepwise.min_height));
                sizes.emplace_back(int(size.stepwise.max_width), int(size.stepwise.max_height));
                break;
            }
        }
    }
    ::close(fd);
    return sizes;
}

// The error code makes a missing directory give an empty list instead of an exception. The
// directory has no fixed order, so the names are sorted to keep a device's index the same from
// call to call; they sort as text, with video10 before video2.
std::vector<VideoDeviceEntry> SystemDevices()
{
    std::vector<VideoDeviceEntry> devices;
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/video4linux", error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // Matches at position 0 only, which makes it a prefix test: nodes that are not named
        // video-something are passed over.
        if (name.rfind("video", 0) != 0)
            continue;
        VideoDeviceEntry device;
        std::ifstream file("/sys/class/video4linux/" + name + "/name");
        std::getline(file, device.friendlyName);
        // A missing or empty name file leaves the node name, such as video0, so that the entry
        // still has a text.
        if (device.friendlyName.empty())
            device.friendlyName = name;
        device.devicePath = "/dev/" + name;
        device.sizes = DeviceSizes(device.devicePath);
        devices.push_back(std::move(device));
    }
    return devices;
}

// Joins the fields with tabs: a camera "Cam" without description gives "Cam", two tabs, then
// "/dev/video0"; a description adds its own text and a third tab. The cut at 1039 characters keeps
// an entry with its closing zero within 1040 bytes.
std::string EntryText(const VideoDeviceEntry& device)
{
    std::string text = device.friendlyName + "\t";
    if (!device.description.empty())
        text += device.description + "\t";
    text += "\t";
    text += device.devicePath;
    return text.substr(0, 1039);
}

// 32-bit pixels at the grabber's depth: 24 bits, or 16 bits as RGB565.
std::vector<BYTE> AtDepth(const std::vector<BYTE>& picture, int width, int height, int bits)
{
    std::vector<BYTE> bytes(size_t(width) * height * size_t(bits / 8));
    for (size_t p = 0; p < size_t(width) * height; ++p) {
        const BYTE* in = &picture[p * 4];
        if (bits == 24) {
            memcpy(&bytes[p * 3], in, 3);
        } else {
            // Packs blue, green, red bytes into 5-6-5 bits, low byte first. Pure red (0, 0, 255)
            // becomes 31 << 11 = 0xF800, stored as 00 F8.
            const uint16_t v = uint16_t(((in[2] >> 3) << 11) | ((in[1] >> 2) << 5) | (in[0] >> 3));
            bytes[p * 2] = BYTE(v);
            bytes[p * 2 + 1] = BYTE(v >> 8);
        }
    }
    return bytes;
}

} // namespace

// While this points to a non-empty path, DeliverFrame rewrites that file with each picture. Only
// the pointer is atomic, so the text behind it must stay valid and unchanged as long as a capture
// can read it.
std::atomic<char*> g_pszWebcamFramePath{nullptr};

// Copies the lister under the lock but calls it after the lock is released, so a lister may itself
// call SetVideoDeviceLister without blocking on the mutex.
std::vector<VideoDeviceEntry> ListVideoDevices()
{
    std::function<std::vector<VideoDeviceEntry>()> lister;
    {
        std::lock_guard lock(g_listerLock);
        lister = g_lister;
    }
    return lister ? lister() : SystemDevices();
}

// An empty function brings the system's own device list back.
void SetVideoDeviceLister(std::function<std::vector<VideoDeviceEntry>()> lister)
{
    std::lock_guard lock(g_listerLock);
    g_lister = std::move(lister);
}

// Finds its object through the window's user data, which WM_NCCREATE fills from the last argument
// of CreateWindowExA. Messages that arrive earlier see a null pointer, hence the check in
// WM_PAINT.
LRESULT CALLBACK CapturePreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CWebCamCapture*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        break;
    }
    // Posted by the capture thread after each picture, so that painting stays on the window's own
    // thread.
    case kPictureMessage:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    // Reports the background as erased: WM_PAINT covers the whole client area, and erasing first
    // would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        if (self) {
            // Held until the picture is drawn, because DeliverFrame may otherwise reallocate
            // m_picture in the middle of StretchDIBits. The picture is stretched to the client
            // area whatever its proportions.
            std::lock_guard lock(self->m_lock);
            if (!self->m_picture.empty()) {
                const BITMAPINFO info = TopDownDibInfo32(self->m_pictureWidth, self->m_pictureHeight);
                StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, self->m_pictureWidth,
                              self->m_pictureHeight, self->m_picture.data(), &info, DIB_RGB_COLORS, SRCCOPY);
            } else {
                FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            }
        }
        EndPaint(window, &paint);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

CWebCamCapture::CWebCamCapture() = default;

CWebCamCapture::~CWebCamCapture() { Stop(); }

int CWebCamCapture::BitsForDepth(int depthCode) { return depthCode == 0 ? 16 : depthCode == 1 ? 24 : 32; }

// Returns the number of slots filled, or -1 without devices; three devices and a capacity of 2
// give 2, and a null list gives 0. Each slot gets its own malloc block, which the caller has to
// release with free.
int CWebCamCapture::EnumVideoDevices(char** list, int capacity)
{
    const std::vector<VideoDeviceEntry> devices = ListVideoDevices();
    if (devices.empty())
        return -1;
    int count = 0;
    for (const VideoDeviceEntry& device : devices) {
        if (!list || count >= capacity)
            break;
        const std::string text = EntryText(device);
        list[count] = static_cast<char*>(malloc(text.size() + 1));
        memcpy(list[count], text.c_str(), text.size() + 1);
        ++count;
    }
    return count;
}

// Adds the names in list order, so in an empty, unsorted combo box the item index equals the index
// BuildCaptureGraph expects, as long as the devices stay the same.
int CWebCamCapture::FillDeviceCombo(HWND combo)
{
    if (!combo)
        return -1;
    const std::vector<VideoDeviceEntry> devices = ListVideoDevices();
    if (devices.empty())
        return -1;
    for (const VideoDeviceEntry& device : devices)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(device.friendlyName.c_str()));
    return int(devices.size());
}

// Keeps the two arrays parallel, sorted by width and without repeated pairs. The search runs from
// the end and stops at an equal width, so a new size goes behind those of the same width: with
// widths 320, 640, 1280, adding 640 by 360 puts it at index 2.
void CWebCamCapture::InsertSize(CDWordArray& widths, CDWordArray& heights, int width, int height)
{
    for (INT_PTR i = 0; i < widths.GetSize(); ++i)
        if (widths[i] == DWORD(width) && heights[i] == DWORD(height))
            return;
    INT_PTR at = widths.GetSize();
    while (at > 0 && widths[at - 1] > DWORD(width))
        --at;
    widths.InsertAt(at, DWORD(width));
    heights.InsertAt(at, DWORD(height));
}

void CWebCamCapture::GetSizeTexts(CStringArray& texts) const
{
    for (INT_PTR i = 0; i < m_widths.GetSize(); ++i) {
        CString text;
        text.Format("%d * %d", int(m_widths[i]), int(m_heights[i]));
        texts.Add(text);
    }
}

// A width of zero or less keeps the earlier size and depth, and the result is 1 either way. An
// open device is not reopened; the values are asked of it at the next BuildCaptureGraph.
int CWebCamCapture::SetCaptureSize(int width, int height, int depthCode)
{
    if (width > 0) {
        m_width = width;
        m_height = height;
        m_depthCode = depthCode;
    }
    return 1;
}

// Locked because DeliverFrame reads the flag on the capture thread. Storing also needs the ring
// slots, which Run creates when the flag is set.
void CWebCamCapture::SetStoreFrames(BOOL store)
{
    std::lock_guard lock(m_lock);
    m_storeFrames = store != FALSE;
}

void CWebCamCapture::SetSnapshotEnabled(BOOL enabled) { m_snapshots = enabled; }

void CWebCamCapture::SetSnapshotPath(const CString& path) { m_snapshotPath = path; }

void CWebCamCapture::SetBitmapFolder(const CString& folder)
{
    m_bitmapFolder = folder;
    m_bitmapCounter = 0;
}

// Writes the picture with a negative height, which marks its rows as top-down. The window is told
// only after a successful save, and SendMessageA waits for its answer, so the next snapshot cannot
// replace the file while the window is still handling this one.
BOOL CWebCamCapture::SaveSnapshot(const BYTE* buffer, long length)
{
    if (!buffer || length <= 0 || m_snapshotPath.IsEmpty())
        return FALSE;
    // A reader of the snapshot never sees half a picture.
    const BOOL saved = RewriteFileSafely(m_snapshotPath, FALSE, [&](LPCSTR temporary) {
        return WriteBmpFile(temporary, m_pictureWidth, -m_pictureHeight, m_bitsPerPixel, buffer, int(length));
    });
    if (saved && m_snapshotWindow)
        SendMessageA(m_snapshotWindow, kSnapshotMessage, 0, 0);
    return saved;
}

int CWebCamCapture::SaveNumberedBitmap(const BYTE* buffer, long length)
{
    if (!buffer || length <= 0 || m_bitmapFolder.IsEmpty())
        return 0;
    CString path;
    path.Format("%s\\%d.bmp", m_bitmapFolder.GetString(), m_bitmapCounter);
    if (!WriteBmpFile(path, m_pictureWidth, -m_pictureHeight, m_bitsPerPixel, buffer, int(length)))
        return 0;
    // Counts successful writes only, so a failed one leaves no gap in the numbers and its number
    // is used again.
    ++m_bitmapCounter;
    return 1;
}

// FFmpeg polls this during blocking operations and gives up on a non-zero result. A deadline of 0
// means no time limit; then only m_quit ends the operation. The steady clock keeps the limit
// independent of changes to the system time.
int CWebCamCapture::Interrupted(void* capture)
{
    auto* self = static_cast<CWebCamCapture*>(capture);
    if (self->m_quit)
        return 1;
    const int64_t deadline = self->m_openDeadline.load();
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    return deadline != 0 && now > deadline ? 1 : 0;
}

// Returns true as soon as a stop is requested and false once the time is reached. The predicate is
// tested before waiting too, so an earlier stop is noticed at once, and a time already past does
// not delay the caller.
bool CWebCamCapture::WaitUntil(std::chrono::steady_clock::time_point until)
{
    std::unique_lock lock(m_stopLock);
    return m_stopSignal.wait_until(lock, until, [this] { return m_quit.load(); });
}

int CWebCamCapture::ShowStreamConfigPages(HWND) { return kFailure; }

// Returns 0 once the capture thread runs, 1 for a device index out of range, and otherwise
// kFailure or FFmpeg's negative error code. An earlier capture is stopped first: assigning to a
// std::thread that is still joinable would end the program.
int CWebCamCapture::BuildCaptureGraph(int deviceIndex, int frameRate, HWND previewWindow)
{
    m_widths.RemoveAll();
    m_heights.RemoveAll();
    m_owner = previewWindow;
    Stop();

    InitFFmpegOnce("");
    const FFApi* api = GetFFApi();
    if (!api) {
        m_lastError = "Failed: InitCaptureGraphBuilder \n";
        return kFailure;
    }
    const std::vector<VideoDeviceEntry> devices = ListVideoDevices();
    if (deviceIndex < 0 || size_t(deviceIndex) >= devices.size())
        return 1;
    const VideoDeviceEntry& device = devices[size_t(deviceIndex)];
    for (const auto& [width, height] : device.sizes)
        InsertSize(m_widths, m_heights, width, height);

    // Open the device through the engine's device table.
    std::string format = "dshow";
    std::string name = "video=" + device.devicePath;
    std::string error;
    if (!MapDeviceInput(*api, format, name, error)) {
        m_lastError = error.c_str();
        return kFailure;
    }
    m_bitsPerPixel = BitsForDepth(m_depthCode);
    AVDictionary* options = nullptr;
    const std::string rate = std::to_string(frameRate > 0 ? frameRate : 25);
    const std::string size = std::to_string(m_width) + "x" + std::to_string(m_height);
    api->av_dict_set(&options, "framerate", rate.c_str(), 0);
    api->av_dict_set(&options, "video_size", size.c_str(), 0);
    m_inputOptions = "framerate=" + rate + " video_size=" + size;
    AVFormatContext* context = api->avformat_alloc_context();
    if (!context) {
        api->av_dict_free(&options);
        m_lastError = "No memory";
        return kFailure;
    }
    // A device read never blocks past a stop; an opening that gets nothing
    // gives up.
    m_quit = false;
    // Stop above left m_quit set, and Interrupted would break off the opening at once; that is why
    // the flag is cleared before the callback is installed.
    context->interrupt_callback.callback = &CWebCamCapture::Interrupted;
    context->interrupt_callback.opaque = this;
    context->flags |= AVFMT_FLAG_NONBLOCK;
    m_openDeadline = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count() +
                     kOpenWaitMs;
    const int opened = api->avformat_open_input(&context, name.c_str(), api->av_find_input_format(format.c_str()),
                                                &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed after success and
    // failure alike.
    api->av_dict_free(&options);
    // On failure avformat_open_input has already freed the context, so m_format stays null and
    // nothing is left to close.
    if (opened < 0) {
        m_openDeadline = 0;
        m_lastError.Format("%d", opened);
        return opened;
    }
    m_format = context;
    // A live device tells its picture in its header; what does not is
    // probed.
    auto firstVideo = [context] {
        for (unsigned i = 0; i < context->nb_streams; ++i)
            if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                return int(i);
        return -1;
    };
    int stream = firstVideo();
    // Probing can add streams or fill in their sizes, so the search is repeated after it. If
    // probing fails, -1 leads to the "No video stream" exit below.
    if (stream < 0 || context->streams[stream]->codecpar->width <= 0)
        stream = api->avformat_find_stream_info(context, nullptr) >= 0 ? firstVideo() : -1;
    m_openDeadline = 0;
    const AVCodec* codec = stream >= 0 ? api->avcodec_find_decoder(context->streams[stream]->codecpar->codec_id) : nullptr;
    AVCodecContext* decoder = codec ? api->avcodec_alloc_context3(codec) : nullptr;
    // The order of the tests matters: a decoder exists only if stream is not negative, so the
    // index is valid when the parameters are copied. The decoder is not yet in m_decoder here, so
    // it is freed by hand before CloseDevice releases the context.
    if (!decoder || api->avcodec_parameters_to_context(decoder, context->streams[stream]->codecpar) < 0 ||
        api->avcodec_open2(decoder, codec, nullptr) < 0) {
        if (decoder)
            api->avcodec_free_context(&decoder);
        CloseDevice();
        m_lastError = "No video stream";
        return kFailure;
    }
    m_decoder = decoder;
    m_stream = stream;

    // The live picture: a child window over the owner's client area.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = CapturePreviewProc;
        wc.lpszClassName = kPreviewClass;
        RegisterClassExA(&wc);
        registered = true;
    }
    // Without an owner window there is no preview, and DeliverFrame then posts no message.
    if (m_owner) {
        RECT client{};
        GetClientRect(m_owner, &client);
        m_preview = CreateWindowExA(0, kPreviewClass, "", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, client.right,
                                    client.bottom, m_owner, nullptr, nullptr, this);
    }
    m_quit = false;
    m_paused = false;
    m_framesGrabbed = 0;
    // Started after the fields it depends on: CaptureLoop reads the context, decoder and stream
    // index without a lock, so they must not change until Stop has joined the thread.
    m_thread = std::thread(&CWebCamCapture::CaptureLoop, this);
    m_running = 1;
    return 0;
}

// Runs on the capture thread until a stop or a read error; the end of a file counts as one. It
// frees only its own packet, frame and scaler, and leaves the device open for CloseDevice.
void CWebCamCapture::CaptureLoop()
{
    const FFApi* api = GetFFApi();
    auto* context = static_cast<AVFormatContext*>(m_format);
    auto* decoder = static_cast<AVCodecContext*>(m_decoder);
    AVPacket* packet = api->av_packet_alloc();
    AVFrame* frame = api->av_frame_alloc();
    SwsContext* scaler = nullptr;
    std::vector<BYTE> bgra;
    const AVRational base = context->streams[m_stream]->time_base;
    const auto start = std::chrono::steady_clock::now();
    double firstTime = -1;
    while (!m_quit) {
        if (m_paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const int read = api->av_read_frame(context, packet);
        // With the non-blocking flag this means that no picture is ready yet. The pause of 10 ms
        // avoids a busy loop, and a stop cuts it short.
        if (read == AVERROR(EAGAIN)) {
            WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
            continue;
        }
        if (read < 0)
            break;
        if (packet->stream_index == m_stream && api->avcodec_send_packet(decoder, packet) >= 0) {
            while (!m_quit && api->avcodec_receive_frame(decoder, frame) >= 0) {
                // Timestamp in seconds: 180000 at a time base of 1/90000 gives 2.0. If the first
                // picture had 1.5, this one is due 0.5 seconds after the start; a picture that
                // comes late is delivered at once.
                const double time = frame->pts == AV_NOPTS_VALUE ? 0 : double(frame->pts) * base.num / base.den;
                if (firstTime < 0)
                    firstTime = time;
                // Sources that are not live (files, test patterns) keep their pace.
                const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(std::max(0.0, time - firstTime)));
                if (WaitUntil(due))
                    break;
                // Reuses the scaler while size and pixel format stay the same and replaces it when
                // the source changes them. The size is kept, so only the pixel format is
                // converted.
                scaler = api->sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                                   frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                                   nullptr, nullptr);
                if (!scaler)
                    continue;
                bgra.resize(size_t(frame->width) * frame->height * 4);
                uint8_t* planes[4] = {bgra.data(), nullptr, nullptr, nullptr};
                int strides[4] = {frame->width * 4, 0, 0, 0};
                api->sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
                DeliverFrame(bgra.data(), frame->width, frame->height, frame->width * 4, time);
            }
        }
        api->av_packet_unref(packet);
    }
    api->sws_freeContext(scaler);
    api->av_frame_free(&frame);
    api->av_packet_free(&packet);
}

// Called on the capture thread for each decoded picture. Shared state is updated under m_lock,
// then the files are written from the local copy and from bgra, so slow disk access does not hold
// up painting.
void CWebCamCapture::DeliverFrame(const BYTE* bgra, int width, int height, int stride, double time)
{
    const bool files = (m_snapshots && !m_snapshotPath.IsEmpty()) || !m_bitmapFolder.IsEmpty();
    std::vector<BYTE> frame; // the frame at the capture's depth, for the files
    {
        std::lock_guard lock(m_lock);
        m_picture.assign(bgra, bgra + size_t(stride) * height);
        // Makes each pixel opaque, whatever the conversion left in the fourth byte.
        for (size_t i = 3; i < m_picture.size(); i += 4)
            m_picture[i] = 0xFF;
        m_pictureWidth = width;
        m_pictureHeight = height;
        // The copy is made only if the ring or a file needs it. Otherwise frame stays empty, and
        // the two save methods return at once on its zero length.
        if ((m_storeFrames && !m_ring.empty()) || files)
            frame = m_bitsPerPixel == 32 ? m_picture : AtDepth(m_picture, width, height, m_bitsPerPixel);
        if (m_storeFrames && !m_ring.empty()) {
            // m_ringPosition is the slot to write next, so a full ring loses its oldest picture;
            // after the last slot it wraps to 0.
            GrabbedFrame& slot = m_ring[size_t(m_ringPosition)];
            slot.sampleTime = time;
            slot.bytes = frame;
            m_ringPosition = (m_ringPosition + 1) % kRingCapacity;
        }
    }
    // Written outside the lock: the snapshot window may be painting.
    if (m_snapshots)
        SaveSnapshot(frame.data(), long(frame.size()));
    SaveNumberedBitmap(frame.data(), long(frame.size()));
    if (const char* path = g_pszWebcamFramePath.load(); path && *path)
        WriteFrameFile(path, bgra, width, height, stride);
    ++m_framesGrabbed;
    // Posted rather than sent: the window's thread may be waiting in Stop for this thread to end,
    // and a sent message would leave both waiting for each other.
    if (m_preview)
        PostMessageA(m_preview, kPictureMessage, 0, 0);
}

void CWebCamCapture::WriteFrameFile(const char* path, const BYTE* bgra, int width, int height, int stride)
{
    // Rows bottom-up, each padded to four bytes; a device that delivers
    // another size than asked is scaled to it (nearest pixel). 16 bits are
    // written as 5-5-5, what a ".bmp" file of that depth holds.
    const int outWidth = m_width > 0 ? m_width : width, outHeight = m_height > 0 ? m_height : height;
    const int bytes = m_bitsPerPixel / 8;
    // Rounds up to a multiple of four: 5 pixels at 24 bits are 15 bytes, and (15 + 3) & ~3 gives
    // 16. The buffer starts zeroed, so the padding is zero.
    const size_t row = (size_t(outWidth) * bytes + 3) & ~size_t(3);
    std::vector<BYTE> bits(row * outHeight, 0);
    for (int y = 0; y < outHeight; ++y) {
        // Integer scaling picks the source row: from 480 rows to 240, output row 10 reads row 20.
        // The columns below work the same way.
        const BYTE* source = bgra + size_t(stride) * (size_t(y) * height / outHeight);
        // The first picture row goes to the last row of the buffer, which matches the positive
        // height passed to WriteBmpFile.
        BYTE* target = &bits[row * size_t(outHeight - 1 - y)];
        for (int x = 0; x < outWidth; ++x) {
            const BYTE* in = source + 4 * (size_t(x) * width / outWidth);
            BYTE* out = target + size_t(x) * bytes;
            if (bytes == 4) {
                memcpy(out, in, 3);
                out[3] = 0xFF;
            } else if (bytes == 3) {
                memcpy(out, in, 3);
            } else {
                // Green loses a bit compared with AtDepth, and red moves down one place: pure red
                // gives 31 << 10 = 0x7C00.
                const uint16_t v = uint16_t(((in[2] >> 3) << 10) | ((in[1] >> 3) << 5) | (in[0] >> 3));
                out[0] = BYTE(v);
                out[1] = BYTE(v >> 8);
            }
        }
    }
    RewriteFileSafely(path, FALSE, [&](LPCSTR temporary) {
        return WriteBmpFile(temporary, outWidth, outHeight, m_bitsPerPixel, bits.data(), int(bits.size()));
    });
}

// Lifts a pause and, if storing is on, starts writing again at slot 0, creating the slots the
// first time. It starts no thread; that is done by BuildCaptureGraph.
int CWebCamCapture::Run()
{
    {
        std::lock_guard lock(m_lock);
        if (m_storeFrames) {
            m_ringPosition = 0;
            if (m_ring.empty())
                m_ring.resize(kRingCapacity);
        }
    }
    m_paused = false;
    m_running = 1;
    return 1;
}

int CWebCamCapture::RunGraph()
{
    if (m_format)
        m_paused = false;
    return 0;
}

// Only pauses: the thread stays alive and the device open, so RunGraph can resume without a new
// opening. The result is 0 even when no device is open.
int CWebCamCapture::StopGraph()
{
    if (m_format)
        m_paused = true;
    return 0;
}

// Returns copies, oldest first. The next slot to write is the oldest one in a full ring; in a ring
// with only slots 0 to 2 filled, the walk starts at 3, skips the empty slots and then yields 0, 1,
// 2.
std::vector<GrabbedFrame> CWebCamCapture::StoredFrames()
{
    std::lock_guard lock(m_lock);
    std::vector<GrabbedFrame> frames;
    for (int i = 0; i < kRingCapacity && !m_ring.empty(); ++i) {
        const GrabbedFrame& frame = m_ring[size_t((m_ringPosition + i) % kRingCapacity)];
        if (!frame.bytes.empty())
            frames.push_back(frame);
    }
    return frames;
}

// Must not run while CaptureLoop is using the handles. Each pointer is cleared after its release,
// so a repeated call, or one after a half-finished opening, frees nothing twice.
void CWebCamCapture::CloseDevice()
{
    const FFApi* api = GetFFApi();
    if (!api)
        return;
    if (m_decoder) {
        auto* decoder = static_cast<AVCodecContext*>(m_decoder);
        api->avcodec_free_context(&decoder);
        m_decoder = nullptr;
    }
    if (m_format) {
        auto* context = static_cast<AVFormatContext*>(m_format);
        api->avformat_close_input(&context);
        m_format = nullptr;
    }
    m_stream = -1;
}

// Can be called again or without a running capture. The flag is set under m_stopLock so that
// WaitUntil cannot test it, miss the signal and sleep on.
int CWebCamCapture::Stop()
{
    {
        std::lock_guard lock(m_stopLock);
        m_quit = true;
    }
    m_stopSignal.notify_all();
    // The join comes before CloseDevice and DestroyWindow because the thread uses the context, the
    // decoder and the preview handle to its end.
    if (m_thread.joinable())
        m_thread.join();
    CloseDevice();
    if (m_preview) {
        DestroyWindow(m_preview);
        m_preview = nullptr;
    }
    m_running = 0;
    return 1;
}
