// The play clock's sound: the audio decoder turns the sound of the audio
// tracks into rounds of interleaved 16-bit PCM at the output format, each
// clip's sound placed at its own time within the rounds; the rounds wait as
// blocks for the wave output (FeedAudioBlock) or, in production, go to the
// owner's sound callback one second at a time.
#include "AVPlayer.h"

#include "PlaybackFlags.h"
#include "ProjectTime.h"
#include "QorProjManager.h"

#include "ReUse/Audio/AudioManager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes of a time span of 16-bit sound, whole sample frames.
size_t BytesOf(double ms, int rate, int channels)
{
    // Without this, a negative span would turn into a huge size_t in the cast below.
    if (ms <= 0)
        return 0;
    // The cast drops the part frame before channels are counted, so sizes and offsets fall on
    // frame boundaries: 10 ms at 44100 Hz stereo is 441 frames, 1764 bytes.
    return static_cast<size_t>(ms * rate / 1000.0) * static_cast<size_t>(channels) * 2;
}

} // namespace

// Each pass of the loop fills one round from m_soundHorizon onwards, hands it over and moves the
// horizon to the round's end. With video and no sound callback, a call makes at most one round, so
// the caller must keep calling; otherwise the loop runs until the end, a stop, or no audio clip is
// left.
void CAVPlayer::DecodeAudioRound()
{
    const bool production = m_soundCallback != nullptr;
    m_soundWritten = 0;
    // Milliseconds per round; outside production the first short read may lower it further down.
    double chunk = production ? 1000.0 : 10000.0;
    const int rate = static_cast<int>(m_outputBlock->rate);
    const int channels = static_cast<int>(m_outputBlock->channels);
    if (rate <= 0 || channels <= 0)
        return;
    const bool hasVideo = HasTrackKind(kTrackVideo);
    const double end = static_cast<double>(m_master->end);
    bool chunkFixed = false;
    MediaServices& media = m_project ? m_project->GetMediaServices() : DefaultMediaServices();

    for (;;) {
        // Held, or too much sound waiting: the worker with video goes back
        // to its frames, the audio thread waits.
        bool wait = false;
        if (m_soundHorizon.load() >= end || Stopping())
            break;
        if (PlaybackPauseFlag.load() || WaitingSoundBlocks() > 4)
            wait = true;
        if (wait) {
            // In production the call waits here even with video, instead of returning.
            if (hasVideo && !production)
                return;
            SleepOrStop(m_pauseSleep);
            continue;
        }

        const double roundStart = m_soundHorizon.load();
        // The last round is cut to the end: with end 25000 and a horizon of 20000, a 10000 ms
        // chunk becomes 5000 ms.
        const double roundLength = std::min(chunk, end - roundStart);
        const double roundEnd = roundStart + roundLength;
        // Zero-filled, so stretches that no clip covers stay silent.
        std::vector<uint8_t> round(BytesOf(roundLength, rate, channels), 0);
        bool anyAudio = false;
        bool anySound = false;
        const size_t entries = m_decodeList.size();
        for (size_t e = 0; e < entries && !Stopping(); ++e) {
            if (m_entryKinds[e] != kTrackAudio)
                continue; // the frame worker's entries
            PlayItem* item = m_decodeList[e];
            // Follows the clips of one track, since several short ones can fall into the same
            // round.
            while (item && item->kind == kTrackAudio) {
                anyAudio = true;
                const double itemEnd = static_cast<double>(AddTimes(item->start, item->length));
                if (static_cast<double>(item->start) >= roundEnd)
                    break; // joins a later round
                if (!item->decodeStarted) {
                    item->decodeStarted = true;
                    // With a clip starting at 2000 and a first round at 5000, decodedTime begins
                    // at 3000; for a clip that starts inside the round the max keeps it at 0.
                    item->decodeBase = item->start;
                    // A clip already under way when playback starts.
                    item->decodedTime = std::max(0.0, roundStart - static_cast<double>(item->start));
                }
                if (static_cast<int64_t>(item->decodedTime) < item->length) {
                    // Timeline position of the next piece. A clip from 8000 to 15000 in a round
                    // from 0 to 10000 gives from 8000 and part 2000; the other 5000 ms come in the
                    // next round.
                    const double from = static_cast<double>(item->start) + item->decodedTime;
                    const double part = std::min(roundEnd, itemEnd) - from;
                    if (part <= 0)
                        break;
                    // Clip time is scaled to source time when the two lengths differ: at length
                    // 4000 and sourceLength 8000, 1000 ms into the clip reads 2000 ms past
                    // inPoint.
                    const double sourceFrom =
                        static_cast<double>(item->inPoint) +
                        (item->length > 0 && item->sourceLength > 0
                             ? item->decodedTime * static_cast<double>(item->sourceLength) / static_cast<double>(item->length)
                             : item->decodedTime);
                    std::vector<uint8_t> pcm;
                    int64_t delivered = 0;
                    bool got = false;
                    if (!item->ownRecording) {
                        // soundTried limits opening to one attempt per clip, so a file that can't
                        // be opened isn't tried again every round.
                        if (!item->soundReader && !item->soundTried) {
                            item->soundTried = true;
                            ReaderPtr reader = media.OpenReader(CString(item->path), false, m_folders[1]);
                            if (reader && reader->ExtractAudioToWav(rate, channels)) {
                                // Needed only once, on opening: ReadAudio is given a length but no
                                // start, so later rounds read on from where the last one ended.
                                reader->Seek(static_cast<int64_t>(sourceFrom));
                                item->soundReader = reader;
                            } else if (reader) {
                                // This reader never reaches the item, so the cleanup at the clip's
                                // end would not close it.
                                reader->Close();
                            }
                        }
                        const int stream = item->clip ? item->clip->mediaInfo.Int32At(44) : 0;
                        if (item->soundReader)
                            got = item->soundReader->ReadAudio(stream, static_cast<int64_t>(part * 1000.0), pcm,
                                                               delivered) &&
                                  !pcm.empty();
                    } else {
                        if (!item->soundData && !item->soundTried) {
                            item->soundTried = true;
                            auto data = std::make_unique<CQorFileData>();
                            if (data->LoadStreams(item->path))
                                item->soundData = std::move(data);
                        }
                        if (item->soundData && m_mp3Decoder) {
                            item->soundData->m_tempFolder = m_folders[1];
                            // The recording's sound comes in the output format.
                            QorMp3Decoder decoder = m_mp3Decoder;
                            // Captures by value because soundData keeps the decoder between
                            // rounds, after these locals are gone. The two unnamed ints are
                            // ignored in favour of the output rate and channels.
                            item->soundData->m_decoder = [decoder, rate, channels](
                                                             const uint8_t* mp3, size_t length, const CString& folder,
                                                             int, int, std::vector<uint8_t>& out) {
                                return decoder(mp3, length, folder, rate, channels, out);
                            };
                            QorAudioHeader format;
                            const int stream = item->clip ? item->clip->mediaInfo.Int32At(44) : 0;
                            // Unlike the reader, this call gets its source position every time. It
                            // leaves delivered at 0, so recordings never change the chunk length.
                            got = item->soundData->DecodeAudioStream(stream, static_cast<int64_t>(sourceFrom),
                                                                     static_cast<int64_t>(part), pcm, format) == 0 &&
                                  !pcm.empty();
                        }
                    }
                    // Leaves only this track's loop; the other tracks still go into the round.
                    if (!got)
                        break; // asked again next round
                    // Done once, and only from the next round on: if the first read delivers 2000
                    // ms of a 10000 ms part, later rounds are 2000 ms long.
                    if (!chunkFixed && delivered > 0 && !production) {
                        chunkFixed = true;
                        if (static_cast<double>(delivered) < part)
                            chunk = static_cast<double>(delivered);
                    }
                    item->decodedTime += part;
                    const size_t offset = BytesOf(from - roundStart, rate, channels);
                    if (offset < round.size()) {
                        // Sound longer than the room left is cut at the round's end, and the count
                        // is kept even so that no 16-bit sample is split.
                        size_t bytes = std::min(pcm.size(), round.size() - offset);
                        bytes -= bytes % 2;
                        MixPcmInto(round.data() + offset, static_cast<DWORD>(round.size() - offset), pcm.data(),
                                   static_cast<DWORD>(bytes), 16);
                        anySound = true;
                    }
                    // The clip goes on past this round, so it stays at the head of its entry with
                    // its reader or data open.
                    if (static_cast<int64_t>(item->decodedTime) < item->length)
                        break;
                }
                // Read to its length: the track's next clip follows.
                item->decodedToEnd = 1;
                if (item->soundReader) {
                    item->soundReader->Close();
                    item->soundReader.reset();
                }
                item->soundData.reset();
                // The entry itself moves on, so the next round starts at the following clip. The
                // index stays the same, which keeps m_entryKinds in step; after the last clip the
                // entry is null.
                m_decodeList[e] = item->next;
                item = item->next;
            }
        }
        // Production goes on with silent rounds up to the end instead, so its callback still gets
        // the full length.
        if (!anyAudio && !production) {
            // No clip left to sound.
            m_soundDecodedToEnd = 1;
            break;
        }

        if (production) {
            const bool last = roundEnd >= end;
            m_soundWritten = m_soundWritten.load() + static_cast<int64_t>(roundLength);
            // The samples are valid only during the call, as the round is destroyed at the end of
            // this pass.
            m_soundCallback(m_position.load(), m_callbackContext, static_cast<int32_t>(round.size()), round.data(),
                            last ? 1 : 0, 0);
        } else if (!round.empty()) {
            // Silent rounds keep the time too.
            auto* block = static_cast<AudioPcmBlock*>(calloc(1, sizeof(AudioPcmBlock)));
            block->channels = static_cast<uint32_t>(channels);
            block->bits = 16;
            block->rate = static_cast<uint32_t>(rate);
            // For example, 10000 ms at 48000 Hz stereo is 1920000 bytes, which gives 480000
            // frames.
            block->frames = static_cast<uint32_t>(round.size() / 2 / static_cast<size_t>(channels));
            block->bytes = static_cast<uint32_t>(round.size());
            if (m_waveOutput)
                m_waveOutput->SplitChannels(block, round.data());
            else
                PlaybackWaveOutput::SplitInterleaved(block, round.data());
            // Both lists are changed under one lock, because a block and its size are matched only
            // by position.
            std::lock_guard lock(m_soundLock);
            m_soundBlocks.push_back(block);
            m_soundBlockSizes.push_back(static_cast<uint32_t>(round.size()));
        }
        (void)anySound;
        // Moved only after the round has been queued or the callback has returned.
        m_soundHorizon = roundEnd;
        if (hasVideo && !production)
            break;
        // Paces the audio thread by what is waiting. With a 10000 ms chunk, two or three blocks
        // mean about 333 ms of sleep, four to seven 10 s, and eight or more 20 s; with exactly one
        // the next round follows at once.
        if (!production) {
            size_t waiting = WaitingSoundBlocks();
            if (waiting < 1)
                SleepOrStop(30);
            else if (waiting >= 2 && waiting < 4)
                SleepOrStop(static_cast<int>(chunk / 30));
            else if (waiting >= 4 && waiting < 8)
                SleepOrStop(static_cast<int>(chunk));
            else if (waiting >= 8)
                SleepOrStop(static_cast<int>(2 * chunk));
        }
    }
    // The loop can also end on a stop before the end, in which case the flag is not set here.
    if (m_soundHorizon.load() >= end)
        m_soundDecodedToEnd = 1;
}

// Refills the caller's block from the queue and returns its frame count, -1 once the sound has
// ended, or 0 on a stop, a null argument or about one second without a block. The context must be
// the player.
int CAVPlayer::FeedAudioBlock(AudioPcmBlock* block, void* context)
{
    auto* player = static_cast<CAVPlayer*>(context);
    if (!block || !player)
        return 0;
    // The sound just played.
    if (block->buffers) {
        // Uses the old channel count, so this has to come before the block takes over the next
        // one's fields.
        for (uint32_t c = 0; c < block->channels; ++c)
            free(block->buffers[c]);
        free(block->buffers);
        block->buffers = nullptr;
    }
    block->frames = 0;
    block->readPos = 0;
    for (int waited = 0; waited <= 1000; waited += 10) {
        {
            // The inner scope gives the lock back before the sleep, so the decoder can add a block
            // meanwhile.
            std::lock_guard lock(player->m_soundLock);
            if (!player->m_soundBlocks.empty()) {
                AudioPcmBlock* next = player->m_soundBlocks.front();
                uint32_t bytes = player->m_soundBlockSizes.front();
                player->m_soundBlocks.erase(player->m_soundBlocks.begin());
                player->m_soundBlockSizes.erase(player->m_soundBlockSizes.begin());
                block->buffers = next->buffers;
                block->channels = next->channels;
                block->bits = next->bits;
                block->rate = next->rate;
                block->bytes = bytes;
                // The check on bits keeps bits / 8 from being a zero divisor.
                block->frames = next->bits >= 8 && next->channels > 0 ? bytes / (next->bits / 8) / next->channels : 0;
                // The sample buffers now belong to the caller's block, so they are detached before
                // the queued one is freed.
                next->buffers = nullptr;
                FreeBlock(next);
                return static_cast<int>(block->frames);
            }
        }
        // Checked only after the queue was found empty, so waiting blocks are handed out before
        // the end is reported.
        if (player->m_soundDecodedToEnd.load())
            return -1; // all the sound has been handed over
        if (player->Stopping())
            return 0;
        player->SleepOrStop(10);
    }
    return 0;
}

// On false the block is untouched and still the caller's to free. On true its sample buffers are
// detached, but the block itself stays with the caller.
bool CAVPlayer::PushAudioBlock(AudioPcmBlock* block)
{
    if (!block || !m_waveOutput)
        return false;
    m_waveOutput->QueueBlock(block);
    block->buffers = nullptr;
    return true;
}

// Returns true whenever a block was taken off the queue, even if it could not be pushed and was
// freed, so false means only that nothing was waiting.
bool CAVPlayer::QueueAudioBlock()
{
    AudioPcmBlock* next = nullptr;
    {
        std::lock_guard lock(m_soundLock);
        if (m_soundBlocks.empty())
            return false;
        next = m_soundBlocks.front();
        next->bytes = m_soundBlockSizes.front();
        m_soundBlocks.erase(m_soundBlocks.begin());
        m_soundBlockSizes.erase(m_soundBlockSizes.begin());
    }
    const int rate = static_cast<int>(next->rate);
    const int frameBytes = static_cast<int>(next->channels) * 2;
    // Play time from the byte count: 1920000 bytes at 48000 Hz and 4 bytes a frame last 10000 ms.
    const double ms = rate > 0 && frameBytes > 0 ? next->bytes * 1000.0 / (static_cast<double>(rate) * frameBytes) : 0;
    if (!PushAudioBlock(next)) {
        FreeBlock(next);
        return true;
    }
    std::lock_guard lock(m_soundLock);
    // Blocks play back to back, so each starts where the last one ends; only the first takes the
    // play position. From 5000, two blocks of 10000 ms end at 15000 and 25000.
    const double start = m_pushedBlocks.empty() ? static_cast<double>(m_position.load()) : m_pushedBlocks.back().end;
    m_pushedBlocks.push_back({next, start + ms});
    return true;
}

size_t CAVPlayer::ReleasePlayedAudio()
{
    const double played = static_cast<double>(m_position.load());
    std::lock_guard lock(m_soundLock);
    size_t freed = 0;
    // The ends rise along the list, so the first block still playing stops the search.
    while (freed < m_pushedBlocks.size() && m_pushedBlocks[freed].end <= played)
        FreeBlock(m_pushedBlocks[freed++].block);
    m_pushedBlocks.erase(m_pushedBlocks.begin(), m_pushedBlocks.begin() + static_cast<std::ptrdiff_t>(freed));
    return freed;
}

size_t CAVPlayer::PushedSoundBlocks()
{
    std::lock_guard lock(m_soundLock);
    return m_pushedBlocks.size();
}

// Ends by itself only when decoding is done and both the waiting and the pushed lists are empty;
// after a stop, blocks still listed are not freed here.
void CAVPlayer::ReleaseThread()
{
    while (!Stopping()) {
        ReleasePlayedAudio();
        if (m_soundDecodedToEnd.load() && WaitingSoundBlocks() == 0 && PushedSoundBlocks() == 0)
            break;
        SleepOrStop(10);
    }
}

void CAVPlayer::AudioPushThread()
{
    while (!Stopping()) {
        // Goes straight on while blocks are waiting, so the queue is emptied before the end flag
        // is looked at.
        if (QueueAudioBlock())
            continue;
        if (m_soundDecodedToEnd.load())
            break;
        SleepOrStop(10);
    }
}
