// A production of the timeline producer run to its end in a test: started
// from its settings, waited for within a limit (serving nothing: the
// producer's clock needs no window), its player stopped, and its result
// read; the sound merged after it where asked.
#pragma once

#include "ReUse/kvtTimeline/AVProducer.h"

#include <chrono>
#include <thread>

namespace producetest {

// Waits at most `limit` for the producer's run to end, then stops its
// player; whether the run had ended.
inline bool WaitForProduction(CAVProducer& producer, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (producer.IsProducing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    producer.m_player.Stop();
    return !producer.IsProducing();
}

// Starts a production of the settings and waits for it as above: true when
// it started, ended within the limit and reports success (a movie with
// sound then waits beside its output for the merge).
inline bool Produce(CAVProducer& producer, const PlaySettingsOverride& settings,
                    std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    return producer.StartProduce(&settings) == 1 && WaitForProduction(producer, limit) &&
           producer.LastResult() == 1;
}

// Produce, then the sound merged into the movie: true when both succeeded.
inline bool ProduceAndMerge(CAVProducer& producer, const PlaySettingsOverride& settings,
                            std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    return Produce(producer, settings, limit) && producer.MuxAudio() == 0;
}

} // namespace producetest
