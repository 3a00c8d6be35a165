// Recordings: the stream tables, the side blocks, the decoder on a whole
// file (open, seek by frame and by time, decode), the audio range and the
// range copy. The first input byte picks a time for the time-based calls.
#include "fuzz/FuzzSupport.h"

#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/Common/QorFileSurgery.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/QorMan/SurveyList.h"

#include "Platform/Kernel/WinFile.h"

#include <cstdint>
#include <limits>
#include <vector>

// Writes the whole input to one scratch recording and runs two groups of readers over it. The
// decoder goes first, in a block of its own, and is closed before the free functions are given the
// same path. Those then take the tables, cursors, settings, audio and surveys from the file, and
// the range copies come last. Results are mostly ignored, because damaged input is expected to be
// refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = fuzzing::WriteScratchFile("in.trc", data, size);
    const CString path(file.c_str());
    const CString scratch(fuzzing::ScratchFolder().c_str());
    // The first byte stays part of the file and also gives the fourth time: 255 gives 9435, and an
    // empty input gives 0. The other entries cover the start, a negative time and both ends of the
    // 64-bit range.
    const int64_t times[] = {0, 1, 999, int64_t(size ? data[0] : 0) * 37, -1,
                             std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};

    {
        CQorDecoder decoder;
        decoder.m_path = path;
        decoder.m_tempFolder = scratch;
        decoder.Reset();
        if (decoder.Open()) {
            const int frames = decoder.FrameCount();
            // At most 16 frames are decoded, so a large frame count in the file cannot stretch the
            // run.
            for (int i = 0; i < frames && i < 16; ++i) {
                QorFramePicture picture;
                // With 1 as second argument the position is a frame index; the loop below passes 0
                // to seek by time.
                if (decoder.Seek(i, 1) == 0)
                    decoder.DecodeFrame(picture);
            }
            for (int64_t t : times) {
                QorFramePicture picture;
                if (decoder.Seek(t, 0) == 0) {
                    decoder.DecodeFrame(picture);
                    // This picture hides the outer path string of the same name.
                    QorFramePicture file;
                    decoder.DecodePictureFileFrame(file);
                }
            }
            std::vector<uint8_t> pcm;
            QorAudioHeader format;
            decoder.DecodeAudio(0, 1000, pcm, format);
            decoder.DecodeAudio(times[3], std::numeric_limits<int64_t>::max(), pcm, format);
        }
        decoder.Close();
    }

    QorFileDirectory directory;
    std::vector<QorAudioHeader> audio;
    std::vector<QorVideoHeader> video;
    ReadQorStreamTables(path, directory, audio, video);
    // Emptied so that the second loader starts from the same state as the first.
    audio.clear();
    video.clear();
    LoadQorStreamTables(path, audio, video);
    QorPictureList cursors, markers;
    std::vector<QorCursorStyleEntry> styles;
    ExtractQorCursors(path, cursors, markers, styles);
    QorPlayerSettings settings;
    QorUserInfo user;
    QorPictureBytes settingsPicture, userPicture;
    ReadQorPlaySettings(path, settings, user, settingsPicture, userPicture);
    CQorFileData streams;
    streams.LoadStreams(path);
    GetQorFrameCountOrDuration(TRUE, path);
    GetQorFrameCountOrDuration(FALSE, path);
    for (int64_t t : times) {
        ConvertQorFrameTime(path, TRUE, t);
        ConvertQorFrameTime(path, FALSE, t);
    }
    QorPictureBytes bytes;
    int64_t duration = 0;
    ExtractQorAudioRange(path, 0, 100, 500, bytes, &duration, nullptr);
    ExtractQorAudioRange(path, 1, 0, -1, bytes, nullptr, nullptr);
    ExtractQorAudioRange(path, 0, times[3], std::numeric_limits<int64_t>::max(), bytes, nullptr, nullptr);
    ReadQorFrameData(path, 1, bytes, nullptr, nullptr);
    std::vector<QuizItem> quizzes;
    // The survey is read 1280 bytes past the located settings, so settings at 500 give offset
    // 1780. A position of 0 or less skips the load, and the list is then freed empty.
    const int64_t settingsAt = LocateQorPlayerSettings(path, CString());
    if (settingsAt > 0)
        LoadSurveyList(path, quizzes, settingsAt + 136 + 1144);
    FreeSurveyList(quizzes);
    const CString copy(fuzzing::ScratchFile("copy.trc").c_str());
    // Removes any copy an earlier input left, so that each range copy starts without a target
    // file.
    DeleteFileA(copy);
    CopyQorTimeRange(copy, path, -1, -1);
    DeleteFileA(copy);
    CopyQorTimeRange(copy, path, 0, times[3]);
    DeleteFileA(copy);
    return 0;
}
