// Recordings in the earlier frame-record form that the recording player
// reads (changed flag, reference, length, zlib data; a reference is the file
// position of its key frame's length field), written byte by byte.
#pragma once

#include "ReUse/QorMan/QorRecords.h"
#include "ReUse/QorMan/SurveyList.h"
#include "ReUse/kvtTimeline/ProjectModel.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace recfix {

using Bytes = std::vector<uint8_t>;

// Appends the value low byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02
// 01.
inline void Put32(Bytes& b, int32_t v)
{
    // The cast to unsigned keeps the shifts well defined for negative values, so -1 is stored as
    // four FF bytes.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

inline Bytes Deflate(const Bytes& raw)
{
    // compressBound gives the worst-case size. compress2 takes it as the buffer's capacity and
    // replaces it with the bytes really written, which is why the result is cut to size
    // afterwards.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
    out.resize(size);
    return out;
}

// 24-bit blue-green-red rows padded to the stride, all of one colour.
inline Bytes Pixels(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    const int stride = QorRowStride(width);
    // Starts as zeros, so the padding at a row's end has a fixed value. A 4 by 2 picture has
    // 12-byte rows and takes 24 bytes.
    Bytes pixels(static_cast<size_t>(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[static_cast<size_t>(y) * stride + x * 3];
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return pixels;
}

// The offset counts bytes into the frame's pixels, not pixels: with 12-byte rows, offset 15 is the
// second pixel of the second row. The tests fill this by position, so the order of the fields
// matters.
struct Patch {
    int32_t offset = 0;
    int32_t count = 0; // the bytes written (count may lie about them)
    Bytes bytes;
};

// Patches as stored: offset, count, bytes; then the writer's spare byte.
inline Bytes PatchData(const std::vector<Patch>& patches)
{
    Bytes raw;
    for (const Patch& p : patches) {
        Put32(raw, p.offset);
        // The count is stored as given and not taken from bytes, so a patch can claim more or
        // fewer bytes than follow it.
        Put32(raw, p.count);
        raw.insert(raw.end(), p.bytes.begin(), p.bytes.end());
    }
    raw.push_back(0);
    return raw;
}

// One frame record before it is laid out. The helpers below fill the first five fields by position
// and leave lengthOverride at its default, so a new field belongs at the end.
struct Frame {
    uint8_t changed = 1;
    // -1: a key frame; otherwise the index of the frame whose length field
    // the reference names (rawReference overrides it when set).
    int32_t keyIndex = -1;
    bool useRawReference = false;
    int32_t rawReference = 0;
    Bytes data; // zlib data as stored
    // Zero or more is stored as the record's length in place of the data's size. The data itself
    // is still written whole, so the next record's place does not depend on this value.
    int32_t lengthOverride = -1;
};

inline Frame KeyFrame(const Bytes& pixels) { return Frame{1, -1, false, 0, Deflate(pixels)}; }
inline Frame PatchFrame(int key, const std::vector<Patch>& patches)
{
    return Frame{1, key, false, 0, Deflate(PatchData(patches))};
}
// Carries no data, so its stored length is 0 and only the reference tells which key frame it
// repeats.
inline Frame SameFrame(int key) { return Frame{0, key, false, 0, {}}; }

struct Recording {
    int width = 32;
    int height = 16;
    float fps = 15;
    std::vector<Frame> frames;
    Bytes firstSound;  // MP3 bytes of the first stream
    Bytes secondSound; // bytes of a second stream
    std::string title;
    uint8_t windowMode = 1;
    std::vector<QuizItem> surveys;
    std::string overlayText;
    // With a cursor picture each frame carries the cursor record; with a
    // marker picture each frame carries the marker byte.
    Bytes cursorPicture;
    QorFrameCursor cursor;
    Bytes markerPicture;
    uint8_t marker = kQorNoMarker;
    // Frame records that hold picture files: int32 length and the bytes
    // (each frame's data).
    bool pictureFiles = false;

    // The headers are filled in while the body grows, because they hold its sizes and offsets, and
    // everything is joined in file order only at the end.
    Bytes Build() const
    {
        Bytes file;
        Put32(file, -1);
        QorFileDirectory directory;
        QorVideoHeader video;
        QorAudioHeader audio;
        video.SetWidth(width);
        video.SetHeight(height);
        video.SetFrameSize(QorRowStride(width) * height);
        video.SetFramesPerSecond(fps);
        video.SetFrameCount(static_cast<int32_t>(frames.size()));
        // 45 frames at 15 a second give 3000 ms.
        video.SetDurationMs(static_cast<int32_t>(frames.size() * 1000 / fps));
        // Frames, each at 1996 + its table entry.
        Bytes body;
        std::vector<int32_t> table;
        for (const Frame& f : frames) {
            // The entry is taken before the record is appended, so it is the record's start
            // counted from the body's start.
            table.push_back(static_cast<int32_t>(body.size()));
            // This form has no changed flag and no reference; keyIndex and the overrides have no
            // effect here.
            if (pictureFiles) {
                Put32(body, static_cast<int32_t>(f.data.size()));
                body.insert(body.end(), f.data.begin(), f.data.end());
                if (!cursorPicture.empty())
                    body.insert(body.end(), cursor.Bytes(), cursor.Bytes() + QorFrameCursor::kSize);
                if (!markerPicture.empty())
                    body.push_back(marker);
                continue;
            }
            body.push_back(f.changed);
            // A raw reference goes in unchecked. Otherwise the position is worked out from the key
            // frame's table entry plus 5, which steps over its flag byte and its four reference
            // bytes: for frame 0 that is kQorFrameDataPosition + 5. The table holds only the
            // frames reached so far, so keyIndex cannot name a later frame; at() would throw.
            int32_t reference = -1;
            if (f.useRawReference)
                reference = f.rawReference;
            else if (f.keyIndex >= 0)
                reference = static_cast<int32_t>(kQorFrameDataPosition) + table.at(f.keyIndex) + 5;
            Put32(body, reference);
            Put32(body, f.lengthOverride >= 0 ? f.lengthOverride : static_cast<int32_t>(f.data.size()));
            body.insert(body.end(), f.data.begin(), f.data.end());
            if (!cursorPicture.empty())
                body.insert(body.end(), cursor.Bytes(), cursor.Bytes() + QorFrameCursor::kSize);
            if (!markerPicture.empty())
                body.push_back(marker);
        }
        // Taken before the entries are appended, so it points just past the last frame record,
        // counted from the body's start.
        video.SetTableOffset(static_cast<int32_t>(body.size()));
        for (int32_t entry : table)
            Put32(body, entry);
        // The cursor tables: pictures, no styles; then the marker pictures.
        if (!cursorPicture.empty()) {
            // The flag, the picture table and the record in each frame all depend on the same test
            // for an empty picture, so they agree with each other.
            video.SetCursorDataFlag(1);
            Put32(body, 1);
            Put32(body, static_cast<int32_t>(cursorPicture.size()));
            body.insert(body.end(), cursorPicture.begin(), cursorPicture.end());
            Put32(body, 0);
        }
        if (!markerPicture.empty()) {
            video.SetMarkerFlag(1);
            Put32(body, 1);
            Put32(body, static_cast<int32_t>(markerPicture.size()));
            body.insert(body.end(), markerPicture.begin(), markerPicture.end());
        }
        // Covers the frames, the table and the picture tables, so it has to come after the last
        // append to the body.
        video.SetDataLength(static_cast<int32_t>(body.size()));
        audio.SetSampleRate(44100);
        audio.SetBitsPerSample(16);
        audio.SetChannels(1);
        audio.SetDataLength(static_cast<int32_t>(firstSound.size()));
        directory.SetAudioStreamCount(firstSound.empty() ? 0 : 1);
        Bytes further;
        if (!secondSound.empty()) {
            QorAudioHeader second;
            second.SetSampleRate(44100);
            second.SetBitsPerSample(16);
            second.SetChannels(1);
            second.SetStreamIndex(1);
            second.SetDataLength(static_cast<int32_t>(secondSound.size()));
            // A further stream is stored as its own header followed by its sound, and the further
            // byte count includes that header.
            further.insert(further.end(), second.Bytes(), second.Bytes() + QorAudioHeader::kSize);
            further.insert(further.end(), secondSound.begin(), secondSound.end());
            directory.SetAudioStreamCount(2);
            directory.SetFurtherAudioBytes(static_cast<int32_t>(further.size()));
        }
        QorPlayerSettings settings;
        settings.SetTitle(title.c_str());
        settings.SetWindowMode(windowMode);
        QorUserInfo info;
        if (!overlayText.empty()) {
            info.SetShowText(1);
            info.SetTextLeft(6);
            info.SetTextTop(4);
            info.SetTextWidth(300);
            info.SetTextHeight(24);
            LOGFONT font{};
            font.lfHeight = -16;
            std::strcpy(font.lfFaceName, "Sans");
            info.SetFont(font);
            info.SetTextColor(RGB(255, 255, 255));
            info.SetTextBackColor(RGB(20, 20, 120));
            info.SetText(overlayText.c_str());
        }
        // Without surveys nothing is written and the stored size is 0, rather than the form of an
        // empty list.
        const Bytes surveyBytes = surveys.empty() ? Bytes() : SerializeSurveyList(surveys);
        directory.SetSurveySize(static_cast<int32_t>(surveyBytes.size()));

        // The leading -1 and these three headers come before the body. The references are absolute
        // file positions, so they hold only while the body starts at kQorFrameDataPosition;
        // anything added ahead of it would shift every key frame away from its reference.
        file.insert(file.end(), directory.Bytes(), directory.Bytes() + QorFileDirectory::kSize);
        file.insert(file.end(), video.Bytes(), video.Bytes() + QorVideoHeader::kSize);
        file.insert(file.end(), audio.Bytes(), audio.Bytes() + QorAudioHeader::kSize);
        file.insert(file.end(), body.begin(), body.end());
        file.insert(file.end(), firstSound.begin(), firstSound.end());
        file.insert(file.end(), further.begin(), further.end());
        file.insert(file.end(), settings.Bytes(), settings.Bytes() + QorPlayerSettings::kSize);
        file.insert(file.end(), info.Bytes(), info.Bytes() + QorUserInfo::kSize);
        file.insert(file.end(), surveyBytes.begin(), surveyBytes.end());
        return file;
    }

    // Replaces a file already at the path. Binary mode keeps bytes that look like line ends
    // unchanged.
    void Write(const std::string& path) const
    {
        const Bytes bytes = Build();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// A quiz at a time with one single-choice question.
inline QuizItem Quiz(int64_t time)
{
    QuizItem quiz;
    // The time is in milliseconds: 2000 falls at frame 30 of a 15 frames a second recording.
    quiz.record.SetTime(time);
    quiz.name = "Checkpoint";
    QuizQuestionItem question;
    question.text = "Ready to go on?";
    question.record.SetKind(0);
    QuizAnswerItem yes;
    yes.text = "Yes";
    question.answers.push_back(yes);
    // The record holds its own count beside the answers vector, so adding an answer means changing
    // both.
    question.record.SetAnswerCount(1);
    quiz.questions.push_back(question);
    return quiz;
}

} // namespace recfix
