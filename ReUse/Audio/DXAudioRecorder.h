// A recorder class kept for its name: it holds one text and does nothing.
#pragma once

#include "Platform/Kernel/AfxString.h"

class CDXAudioRecorder {
public:
    virtual ~CDXAudioRecorder() = default;

private:
    CString m_name;
};
