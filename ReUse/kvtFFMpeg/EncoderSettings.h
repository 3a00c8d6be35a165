// The output settings the producer hands to the media encoder, which copies
// them into the transcoding engine for outputs opened without inputs.
#pragma once

#include <cstdint>

struct EncoderSettings {
    char text1[264];     // not read by the engine
    float frameRate;     // frames per second
    int32_t width;
    int32_t height;
    int32_t videoBitRate; // bit/s
    char text2[264];     // not read by the engine
    int32_t sampleRate;  // Hz
    int8_t channels;
    int32_t audioBitRate; // bit/s
};
