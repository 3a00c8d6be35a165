/*
 * Runs the MP3 engine for two separate jobs, each with its own worker thread. Play feeds a block
 * in memory to the engine state kept in m_engine, on the caller's thread or on m_blockWorker;
 * PlaySegment plays part of a file on m_worker. Both pass their arguments through members that the
 * thread procedures read. Suspend, Resume and Stop act on the segment worker through the engine's
 * request flags.
 */
#include "ReUse/Audio/MP3/Mad/Mp3ThreadPlayer.h"

#include "ReUse/DateTimeManager.h"
#include "mp3engine/Mp3Engine.h"

#include <string>

CMp3ThreadPlayer::CMp3ThreadPlayer() {}

CMp3ThreadPlayer::~CMp3ThreadPlayer()
{
    // Both threads must be joined before the members go, since destroying a joinable std::thread
    // ends the program. The engine state goes last because the block worker uses it.
    Stop();
    if (m_blockWorker.joinable())
        m_blockWorker.join();
    ReleaseEngine();
}

int CMp3ThreadPlayer::Mp3PlayThreadProc(CMp3ThreadPlayer* player)
{
    char a0[] = "progfile", a1[] = "-s", a2[] = "00:00:00";
    char* argv[] = {a0, a1, a2, nullptr};
    // The address of m_engine is passed so that the state carries over from one block to the next.
    return Mp3EngineStep(3, argv, &player->m_engine, player->m_data, player->m_length);
}

int CMp3ThreadPlayer::Mp3SegmentThreadProc(CMp3ThreadPlayer* player)
{
    std::string start = FormatSeconds(player->m_start).GetString();
    std::string length = FormatSeconds(player->m_playLength).GetString();
    std::string file = player->m_file.GetString();
    char a0[] = "progfile", a1[] = "-s", a3[] = "-t";
    // With a positive length argc reaches 6 and the closing null takes the seventh slot; otherwise
    // the "-t" pair is left out and argc is 4.
    char* argv[7] = {a0, a1, start.data()};
    int argc = 3;
    if (player->m_playLength > 0) {
        argv[argc++] = a3;
        argv[argc++] = length.data();
    }
    argv[argc++] = file.data();
    argv[argc] = nullptr;
    Mp3EnginePlay(argc, argv);
    return 1;
}

int CMp3ThreadPlayer::Play(unsigned char* data, int length, BOOL synchronous)
{
    m_data = data;
    m_length = length;
    if (synchronous)
        return Mp3PlayThreadProc(this);
    // Assigning to a joinable std::thread would end the program, so a new block waits for the
    // previous one.
    if (m_blockWorker.joinable())
        m_blockWorker.join();
    m_blockWorker = std::thread([this] { Mp3PlayThreadProc(this); });
    return 0;
}

void CMp3ThreadPlayer::ReleaseEngine() { Mp3EngineRelease(&m_engine); }

int CMp3ThreadPlayer::PlaySegment(CString file, double start, double length)
{
    m_file = file;
    m_start = start;
    m_playLength = length;
    Stop();
    // Cleared before the thread starts, or an old request could halt the new segment.
    Mp3EngineRequestStop(0);
    Mp3EngineRequestPause(0);
    m_worker = std::thread([this] { Mp3SegmentThreadProc(this); });
    m_running = 1;
    return -1;
}

int CMp3ThreadPlayer::Suspend()
{
    if (m_worker.joinable())
        Mp3EngineRequestPause(1);
    return 1;
}

int CMp3ThreadPlayer::Resume()
{
    Mp3EngineRequestPause(0);
    return 1;
}

int CMp3ThreadPlayer::Stop()
{
    if (m_worker.joinable()) {
        Mp3EngineRequestStop(1);
        // The stop request stays set until the worker has ended; cleared earlier, it could be
        // missed.
        m_worker.join();
        Mp3EngineRequestStop(0);
        Mp3EngineRequestPause(0);
    }
    m_running = 0;
    return -1;
}
