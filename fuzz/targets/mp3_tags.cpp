// The MP3 engine's tag readers: the Xing/Info/LAME tag of a first frame
// (the input is the frame's ancillary bits and bytes) and an ID3 tag with
// play length, relative volume and Replay Gain (the input parsed as a tag).
#include "fuzz/FuzzSupport.h"

#include "mp3engine/Mp3EngineInternal.h"

#include <id3tag.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    // The first frame's tag: the bytes as the frame, its ancillary bits
    // starting at byte 36.
    std::vector<unsigned char> frame(input, input + inputSize);
    frame.resize(frame.size() + MAD_BUFFER_GUARD, 0);
    mad_stream stream;
    mad_stream_init(&stream);
    mad_stream_buffer(&stream, frame.data(), frame.size());
    stream.this_frame = frame.data();
    stream.next_frame = frame.data() + inputSize;
    const size_t start = inputSize > 36 ? 36 : 0;
    mad_bit_init(&stream.anc_ptr, frame.data() + start);
    stream.anc_bitlen = unsigned((inputSize - start) * 8);
    mad_frame madFrame;
    mad_frame_init(&madFrame);
    Mp3StreamTag tag;
    if (ParseStreamTag(&tag, &stream, &madFrame) == 0) {
        Mp3PlayerState player;
        player.verbosity = -2;
        player.output.replayGain = 1;
        if (tag.flags & MP3_TAG_LAME)
            ApplyReplayGain(&player, tag.lame.replayGain);
    }
    mad_frame_finish(&madFrame);
    mad_stream_finish(&stream);

    // The bytes as an ID3 tag.
    if (id3_tag* id3 = id3_tag_parse(input, inputSize)) {
        Mp3PlayerState player;
        player.verbosity = -1;
        player.output.replayGain = 1;
        ProcessId3Tag(id3, &player);
        id3_tag_delete(id3);
    }
    return 0;
}
