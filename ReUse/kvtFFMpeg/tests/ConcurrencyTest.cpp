// Several engines run on several threads at once, each with its own tables,
// option values, messages and progress report.
#include "EngineTestSupport.h"

#include "ReUse/kvtFFMpeg/MediaReader.h"

#include <memory>
#include <thread>

using namespace enginetest;

// Runs four engines, then four sound readers, in parallel and checks on the main thread that none
// disturbed another. Each worker builds its own object and writes only to the array slot of its
// index, so no lock is needed, and the slots are read after every thread has joined. In the first
// test the engines differ in picture width and in whether they pass -y, so a leaked option, table
// or message shows up as a wrong value. In the second, each reader must receive the full length of
// one shared mp3.
TEST(ConcurrencyTest, EnginesOnSeveralThreadsKeepTheirOwnState)
{
    ASSERT_TRUE(LibrariesReady());
    TempFolder folder("threads");
    constexpr int kEngines = 4;
    struct Result {
        // Starts at a value that neither check below accepts, so an engine that never got as far
        // as parsing fails the test.
        int opened = -2;
        int failed = 0;
        int width = 0;
        int overwrite = 0;
        std::string log;
    } results[kEngines];

    std::vector<std::thread> threads;
    for (int n = 0; n < kEngines; ++n) {
        // n is captured by value because the loop goes on changing it while the threads run; the
        // arrays and the folder are shared by reference and outlive the joins.
        threads.emplace_back([&, n] {
            CFFMpeg engine;
            engine.Options().ResetGlobals(&engine.Globals());
            engine.SetLogSink([&](int, const char* text) { results[n].log += text; });
            const std::string size = std::to_string(32 * (n + 1)) + "x24";
            for (int round = 0; round < 5; ++round) {
                std::vector<std::string> args;
                if (n % 2 == 0)
                    args.push_back("-y");
                args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=5",
                                         folder / ("out" + std::to_string(n) + ".mkv")});
                Args vector(args);
                // Overwritten in each round, so the last round's result is what gets checked: 0
                // with -y, -1 without it once the first round's output exists.
                results[n].opened = engine.ParseAndOpenFiles(vector.argc(), vector.argv(), ParseInputsAndOutputs);
                if (results[n].opened == 0)
                    results[n].width = engine.Globals().inputStreams[0]->stream->codecpar->width;
                engine.CleanupRun();
                // There is only one input, so mapping from file 9 must fail; a good and a failing
                // parse thus alternate on the same engine.
                Args bad{"-f", "lavfi", "-i", "testsrc", "-map", "9", folder / "never.mkv"};
                results[n].failed = engine.ParseAndOpenFiles(bad.argc(), bad.argv(), ParseInputsAndOutputs);
            }
            // The last parse had no -y, so a 1 here was kept from the earlier parses of this
            // engine.
            results[n].overwrite = engine.Options().m_bOverwrite;
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int n = 0; n < kEngines; ++n) {
        const std::string size = std::to_string(32 * (n + 1)) + "x24";
        EXPECT_EQ(results[n].failed, -1) << n;
        EXPECT_EQ(results[n].overwrite, n % 2 == 0 ? 1 : 0) << n;
        if (n % 2 == 0) {
            EXPECT_EQ(results[n].opened, 0) << n << results[n].log;
            EXPECT_EQ(results[n].width, 32 * (n + 1)) << n;
        } else {
            // Without -y the second round finds the first round's output.
            EXPECT_EQ(results[n].opened, -1) << n;
            EXPECT_NE(results[n].log.find("Not overwriting - exiting"), std::string::npos) << n;
        }
        // Each engine saw its own input and no other engine's.
        EXPECT_NE(results[n].log.find("from 'testsrc=size=" + size), std::string::npos) << n;
        for (int other = 0; other < kEngines; ++other) {
            if (other != n) {
                // The widths are 32, 64, 96 and 128, so no engine's size text occurs inside
                // another's.
                std::string otherSize = "size=" + std::to_string(32 * (other + 1)) + "x24";
                EXPECT_EQ(results[n].log.find(otherSize), std::string::npos) << n << " saw " << other;
            }
        }
    }
}

TEST(ConcurrencyTest, SoundReadersOnFourThreadsEachReadTheWholeSound)
{
    ASSERT_TRUE(LibrariesReady());
    if (!HaveFFmpegTool())
        GTEST_SKIP() << "needs Debian's ffmpeg tool";
    TempFolder folder("soundreaders");
    const std::string mp3 = folder / "tone.mp3";
    MakeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4", "-ac", "2", "-c:a",
               "libmp3lame", mp3});
    // Each reader's rounds run its engine's report (the throttle the
    // readers once shared).
    constexpr int kReaders = 4;
    size_t bytes[kReaders] = {};
    std::vector<std::thread> threads;
    for (int n = 0; n < kReaders; ++n)
        threads.emplace_back([&, n] {
            CMediaReader reader;
            // Returning early leaves this reader's byte count at zero, which fails the length
            // check after the joins.
            if (reader.ExtractAudioToWav(mp3.c_str(), nullptr, 44100, 2) != 1)
                return;
            for (int round = 0; round < 50; ++round) {
                uint8_t* buffer = nullptr;
                int size = 0;
                reader.ReadAudio(0, 0, 250000, 0, &buffer, &size, nullptr);
                if (!buffer)
                    break;
                // The caller owns each returned buffer and must release it with delete[].
                std::unique_ptr<uint8_t[]> owned(buffer);
                bytes[n] += static_cast<size_t>(size);
            }
            reader.DeleteTempWav();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int n = 0; n < kReaders; ++n)
        EXPECT_NEAR(static_cast<double>(bytes[n]) / (44100 * 4), 4.0, 0.1) << n;
}
