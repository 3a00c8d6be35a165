// The production as the create page drives it: start, stop, pause, the
// sound merge and its stop, and the project's length, behind an interface
// so that the page runs on the real producer (CAVProducerRun) or on any
// other.
#pragma once

#include "ReUse/kvtTimeline/AVPlayer.h"
#include "ReUse/kvtTimeline/AVProducer.h"

#include <cstdint>
#include <functional>

class CProductionRun {
public:
    // What Merge answers for a merge that StopMerge ended.
    static constexpr int kMergeStopped = CAVProducer::kMergeStopped;

    virtual ~CProductionRun() = default;

    // The frame sink gets (position in ms, context, frame) for each produced
    // frame on the production's thread, and once (end, context, null).
    virtual void SetFrameSink(ProducerFrameSink sink, void* context) = 0;
    // The merge reports (current, total) amounts on the merging thread.
    virtual void SetMergeProgress(std::function<void(int64_t current, int64_t total)> progress) = 0;
    // 1 when production started.
    virtual int Start(const OutputSettings* settings) = 0;
    virtual void Cancel() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // The merge of the sound into the output: 0 on success, kMergeStopped
    // when stopped (nothing of the run stays at the output).
    virtual int Merge() = 0;
    // Asks the merge to stop, from any thread, also before it begins.
    virtual void StopMerge() = 0;
    // Still writing the output (the end is not yet complete).
    virtual bool Producing() const = 0;
    // The end of the last run: 1 finished, -1 failed or cancelled, 0 running.
    virtual int Result() const = 0;
    // The length of the project in ms.
    virtual int64_t Duration() const = 0;
    virtual CString ProgramFolder() const = 0;
    virtual CString TempFolder() const = 0;
};

// The real producer behind the interface.
class CAVProducerRun : public CProductionRun {
public:
    explicit CAVProducerRun(CAVProducer& producer) : m_producer(producer) {}
    ~CAVProducerRun() override;

    void SetFrameSink(ProducerFrameSink sink, void* context) override;
    void SetMergeProgress(std::function<void(int64_t current, int64_t total)> progress) override;
    int Start(const OutputSettings* settings) override { return m_producer.StartProduce(settings); }
    void Cancel() override { m_producer.CancelProduce(); }
    void Pause() override { m_producer.PauseProduce(); }
    void Resume() override { m_producer.ResumeProduce(); }
    int Merge() override { return m_producer.MuxAudio(); }
    void StopMerge() override { m_producer.StopMerge(); }
    bool Producing() const override { return m_producer.IsProducing(); }
    int Result() const override { return m_producer.LastResult(); }
    int64_t Duration() const override;
    CString ProgramFolder() const override { return m_producer.m_strProgramFolder; }
    CString TempFolder() const override { return m_producer.m_strTempFolder; }

private:
    static void EngineProgress(int, int, int, int, float, float, int64_t, int64_t positionUs, int64_t totalUs,
                               void* owner);

    CAVProducer& m_producer;
    std::function<void(int64_t, int64_t)> m_mergeProgress;
};
