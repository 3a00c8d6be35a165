// The default media of the project model: recordings of the program's own
// format are probed through their stream tables and opened, positioned and
// decoded through the recording reader. Other media files need the media
// reader of the media engine, which a caller installs; without it they give
// a reader without an open file and no information.
#include "ProjectServices.h"

#include "GdiplusPictures.h"

#include "Platform/Kernel/WinFile.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/QorDecoder.h"

namespace {

// A reader that holds no open file: what a clip keeps when its media cannot
// be opened.
class ClosedReader : public ClipReader {
public:
    explicit ClosedReader(bool ownRecording) : m_ownRecording(ownRecording) {}
    bool IsOwnRecording() const override { return m_ownRecording; }
    void Close() override {}
    void Seek(int64_t) override {}
    PicturePtr NextFrame(int) override { return nullptr; }

private:
    bool m_ownRecording;
};

// The system's temporary folder without its closing separator.
CString SystemTempFolder()
{
    char buffer[MAX_PATH] = {};
    CString folder(GetTempPathA(MAX_PATH, buffer) > 0 ? buffer : ".");
    while (folder.GetLength() > 1 && (folder.Right(1) == "/" || folder.Right(1) == "\\"))
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

bool HasOwnRecordingExtension(const CString& path)
{
    CString ext = GetFileExtension(path);
    ext.MakeLower();
    return ext == ".trc" || ext == ".tav" || ext == ".exe";
}

// A recording opened through CQorDecoder: reset, then open; the result of
// opening is kept only as the reader's state (a missing file gives a reader
// without frames).
class RecordingReader : public ClipReader {
public:
    RecordingReader(const CString& path, const CString& tempFolder)
    {
        m_decoder.m_path = path;
        m_decoder.m_tempFolder = tempFolder.IsEmpty() ? SystemTempFolder() : tempFolder;
        m_decoder.Reset();
        m_decoder.Open();
    }
    bool IsOwnRecording() const override { return true; }
    void Close() override { m_decoder.Close(); }
    // A time in ms; a time past the last frame leaves the position as it is.
    void Seek(int64_t ms) override { m_decoder.Seek(ms, 0); }
    // The same, telling whether the time lies on a frame.
    bool SeekTo(int64_t ms) { return m_decoder.Seek(ms, 0) == 0; }
    PicturePtr NextFrame(int) override
    {
        Gdiplus::Bitmap* frame = nullptr;
        if (m_decoder.DecodeFrame(frame) != 0 || !frame)
            return nullptr;
        return std::make_shared<GdiplusClipPicture>(std::unique_ptr<Gdiplus::Image>(frame));
    }

private:
    CQorDecoder m_decoder;
};

template <class Header> std::vector<uint8_t> HeaderBytes(const Header& header)
{
    return std::vector<uint8_t>(header.Bytes(), header.Bytes() + Header::kSize);
}

class RecordingMediaServices : public MediaServices {
public:
    ReaderPtr OpenReader(const CString& path, bool ownRecording, const CString& tempFolder) override
    {
        if (ownRecording)
            return std::make_shared<RecordingReader>(path, tempFolder);
        return std::make_shared<ClosedReader>(false);
    }

    BOOL ReadRecordingStreams(const CString& path, MediaProbe& probe) override
    {
        std::vector<QorAudioHeader> audio;
        std::vector<QorVideoHeader> video;
        if (!LoadQorStreamTables(path, audio, video))
            return FALSE;
        probe = MediaProbe();
        for (const QorVideoHeader& header : video)
            probe.videoHeaders.push_back(HeaderBytes(header));
        for (const QorAudioHeader& header : audio)
            probe.audioHeaders.push_back(HeaderBytes(header));
        return TRUE;
    }

    BOOL GetVideoFileInfo(const CString&, MediaProbe&) override { return FALSE; }
    BOOL GetAudioFileInfo(const CString&, MediaProbe&) override { return FALSE; }

    // Through the clip's own reader when it is a recording's, else through a
    // reader opened for this frame only.
    PicturePtr GrabFrame(const CString& path, ClipReader* reader, int streamIndex, int64_t ms) override
    {
        if (reader && reader->IsOwnRecording())
            return SeekAndGrab(reader, streamIndex, ms);
        if (!HasOwnRecordingExtension(path))
            return nullptr;
        RecordingReader once(path, CString());
        return SeekAndGrab(&once, streamIndex, ms);
    }

    PicturePtr SeekAndGrab(ClipReader* reader, int streamIndex, int64_t ms) override
    {
        if (!reader)
            return nullptr;
        if (auto* recording = dynamic_cast<RecordingReader*>(reader)) {
            if (!recording->SeekTo(ms))
                return nullptr;
        } else {
            reader->Seek(ms);
        }
        return reader->NextFrame(streamIndex);
    }
};

} // namespace

MediaServices& DefaultMediaServices()
{
    static RecordingMediaServices services;
    return services;
}
