// The recording player: a whole file through its header, player-block,
// survey and cursor readers and the sound files, then the input's bytes as
// key-frame and patch-frame data of a small frame (bytes 0 and 1 give its
// width and height).
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/Players/PlayerWinDlg.h"

#include "ReUse/QorMan/QorRecords.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        const std::string file = fuzzing::WriteScratchFile("in.qor", data, size);
        CPlayerWinDlg player;
        player.m_strMediaPath = CString(file.c_str());
        player.m_strDataFolder = CString(fuzzing::ScratchFolder().c_str());
        if (player.ReadHeader())
            player.PrepareSoundFiles();
    }
    if (size < 2)
        return 0;
    const int32_t width = data[0] % 64 + 1, height = data[1] % 64 + 1;
    QorVideoHeader video;
    video.SetWidth(width);
    video.SetHeight(height);
    video.SetFrameSize(QorRowStride(width) * height);
    CRecordingFrameBuffers buffers;
    if (!buffers.Allocate(video))
        std::abort();
    buffers.InflateKeyFrame(data + 2, size - 2);
    buffers.ApplyPatchFrame(data + 2, size - 2);
    std::vector<uint8_t>& bits = buffers.Frame().bits;
    CRecordingFrameBuffers::ApplyPatches(data + 2, size - 2, bits.data(), bits.size());
    const std::shared_ptr<Gdiplus::Bitmap> picture = buffers.Picture();
    return 0;
}
