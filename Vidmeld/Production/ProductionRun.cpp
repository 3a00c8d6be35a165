// The real producer behind the create page's production interface.
#include "Vidmeld/Production/ProductionRun.h"

#include "ReUse/kvtTimeline/QorProjManager.h"

// Unhooks the engine only while it still points here, so that it never calls a destroyed object
// and another owner's hook is kept.
CAVProducerRun::~CAVProducerRun()
{
    if (m_producer.m_engine.m_pOwner == this) {
        m_producer.m_engine.m_pfnProgress = nullptr;
        m_producer.m_engine.m_pOwner = nullptr;
    }
}

void CAVProducerRun::SetFrameSink(ProducerFrameSink sink, void* context)
{
    m_producer.m_pfnFrameCallback = sink;
    m_producer.m_pCallbackContext = context;
}

// An empty function unhooks the engine. The function is stored before the hook is set, so the hook
// finds it in place.
void CAVProducerRun::SetMergeProgress(std::function<void(int64_t, int64_t)> progress)
{
    m_mergeProgress = std::move(progress);
    m_producer.m_engine.m_pfnProgress = m_mergeProgress ? &CAVProducerRun::EngineProgress : nullptr;
    m_producer.m_engine.m_pOwner = m_mergeProgress ? this : nullptr;
}

int64_t CAVProducerRun::Duration() const
{
    return m_producer.m_project ? m_producer.m_project->GetTimelineDuration() : 0;
}

// The engine takes a plain function pointer, so the object comes back through owner.
void CAVProducerRun::EngineProgress(int, int, int, int, float, float, int64_t, int64_t positionUs, int64_t totalUs,
                                    void* owner)
{
    auto* self = static_cast<CAVProducerRun*>(owner);
    if (self && self->m_mergeProgress)
        self->m_mergeProgress(positionUs, totalUs);
}
