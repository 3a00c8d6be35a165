// A recorder class kept for its name: it holds one text and does nothing.
#pragma once

#include "Platform/AfxString.h"

class CDXAudioRecorder {
public:
    virtual ~CDXAudioRecorder() = default;

private:
    CString m_name;
};
