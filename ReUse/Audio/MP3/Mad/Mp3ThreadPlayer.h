// Drives the MP3 engine on the caller's thread or on a worker thread:
// decoding a block of MP3 bytes through the engine's persistent step, and
// playing a time segment of an MP3 file through the wave output.
//
// Stop asks the engine to stop (it checks between frames) and joins the
// worker; Suspend and Resume pause the engine through a flag.
#pragma once

#include "Platform/Kernel/AfxString.h"

#include <thread>

struct Mp3PlayerState;

class CMp3ThreadPlayer {
public:
    CMp3ThreadPlayer();
    virtual ~CMp3ThreadPlayer();

    // Synchronous: the engine's step result now. Otherwise the block is
    // decoded on a worker thread (joined by Stop or the destructor) and 0
    // is returned.
    int Play(unsigned char* data, int length, BOOL synchronous);
    void ReleaseEngine();
    int PlaySegment(CString file, double start, double length);
    int Suspend();
    int Resume();
    int Stop();
    int IsRunning() const { return m_running; }

private:
    static int Mp3PlayThreadProc(CMp3ThreadPlayer* player);
    static int Mp3SegmentThreadProc(CMp3ThreadPlayer* player);

    unsigned char* m_data = nullptr;
    int m_length = 0;
    int m_running = 0;
    CString m_file;
    double m_start = 0;
    double m_playLength = 0;
    Mp3PlayerState* m_engine = nullptr;
    std::thread m_worker;
    std::thread m_blockWorker;
};
