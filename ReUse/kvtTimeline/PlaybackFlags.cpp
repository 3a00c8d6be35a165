/*
 * Defines the shared playback values, each zero until something stores to it.
 */
#include "PlaybackFlags.h"

std::atomic<int32_t> PlaybackStopFlag{0};
std::atomic<int32_t> PlaybackPauseFlag{0};
std::atomic<int32_t> PlaybackProgress{0};
