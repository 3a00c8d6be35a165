// Process-wide state of one project playback, shared by the play clock, the
// producer, the preview pane and the quiz window. Polled without locks.
#pragma once

#include <atomic>
#include <cstdint>

// 1 asks the playback threads to end.
extern std::atomic<int32_t> PlaybackStopFlag;
// 1 holds the playback (a due quiz waits for its answer); the quiz window's
// commit clears it.
extern std::atomic<int32_t> PlaybackPauseFlag;
// Progress of a playback or production in percent.
extern std::atomic<int32_t> PlaybackProgress;
