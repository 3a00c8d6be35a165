// The WAV readers of the audio module: the interleaved and planar readers,
// the header reader, the cutter and the gain copy, and the clip player's
// chunk walk.
#include "fuzz/FuzzSupport.h"

#include "ReUse/Audio/AudioManager.h"
#include "ReUse/Audio/WavePlayer.h"

#include <cstdlib>

namespace {

void FreeBlock(AudioPcmBlock& block)
{
    if (block.buffers) {
        CAudioManager::FreePcmBlock(&block, 0);
        free(block.buffers);
        block.buffers = nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    static const bool sink = [] {
        WaveSinkUseFile(""); // the clip player opens its device on the sink
        return true;
    }();
    (void)sink;
    const std::string file = fuzzing::WriteScratchFile("in.wav", input, inputSize);
    const std::string out = fuzzing::ScratchFile("out.wav");
    CAudioManager manager;
    AudioPcmBlock a, b, c;
    manager.LoadWavFile(file.c_str(), &a);
    manager.LoadWavFilePlanar(file.c_str(), &b);
    manager.ReadWavInfo(file.c_str(), &c);
    manager.CutWavFile(file.c_str(), out.c_str(), 0.001f, 0.5f);
    manager.ScaleWavFile(file.c_str(), out.c_str(), 0.7f);
    FreeBlock(a);
    FreeBlock(b);
    FreeBlock(c);
    CWavePlayer player;
    player.LoadFile(file.c_str());
    return 0;
}
