// Operations the engine offers beside its command-line path: the whole-vector
// parser, the in-place argument forms, metadata and chapter copying, and the
// empty hook.
#include "EngineTestSupport.h"

#include "ReUse/kvtFFMpeg/EngineInternal.h"
#include "ReUse/kvtFFMpeg/EngineRecords.h"
#include "ReUse/kvtFFMpeg/FFmpeg_open.h"

using namespace enginetest;

namespace {

// Calls the engine's side operations directly on option tables, format contexts and chapter lists
// built by hand, so no media file is needed. The fixture first makes sure that the libraries are
// ready and the engine's function table is filled, because the helpers and the tests reach FFmpeg
// through that table. Contexts are built with it, passed to the operation, compared and then freed
// by the test. Refused input leaves an operation as an EngineExit exception, which a helper turns
// into a plain number to compare.
class OfferedOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no body calls through a
        // function table that was not filled.
        ASSERT_TRUE(LibrariesReady());
        ASSERT_TRUE(engine.LoadApi());
        engine.Options().ResetGlobals(&engine.Globals());
    }
    const FFApi& Api() { return engine.Api(); }

    // A format context with a video and an audio stream.
    AVFormatContext* NewContext()
    {
        // The order matters to the tests: stream 0 is the video, stream 1 the audio. The caller
        // frees the context with avformat_free_context, which also frees its streams and metadata.
        AVFormatContext* ctx = Api().avformat_alloc_context();
        Api().avformat_new_stream(ctx, nullptr)->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        Api().avformat_new_stream(ctx, nullptr)->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        return ctx;
    }
    // A missing key gives "(none)", so it can be told from a key whose value is empty.
    std::string Value(AVDictionary* dict, const char* key)
    {
        const AVDictionaryEntry* entry = Api().av_dict_get(dict, key, nullptr, 0);
        return entry ? entry->value : "(none)";
    }
    // A body that returns normally gives 0, so a bad input that is accepted by mistake fails the
    // comparison with 1. Exceptions of other types pass through and fail the test.
    template <class Body>
    int ExitStatusOf(Body&& body)
    {
        try {
            body();
        } catch (const EngineExit& exit) {
            return exit.status;
        }
        return 0;
    }

    CFFMpeg engine;
};

TEST_F(OfferedOperationsTest, ArgumentVectorParserStoresOptionsAndPassesPlainArguments)
{
    int number = 0;
    int flag = 0;
    // The parser is given no entry count, so the entry with a null name has to close the table.
    const OptionEntry table[] = {
        {"n", OptionFlag::HasArg | OptionFlag::Int, {&number}, "a number", "count"},
        {"flag", OptionFlag::Bool, {&flag}, "a switch", nullptr},
        {nullptr, 0, {nullptr}, nullptr, nullptr},
    };
    std::vector<std::string> plain;
    // The first argument of ParseArgumentVector comes back as ctx, so the cast must name the type
    // of plain. The lambda captures nothing, which lets it serve as a plain function pointer.
    auto collect = [](void* ctx, const char* arg) { static_cast<std::vector<std::string>*>(ctx)->push_back(arg); };

    // The program name is skipped, -n takes 5, and a lone "-" counts as a plain argument. "--" is
    // dropped and ends the options, so the second -n is collected as text and number stays 5.
    Args args{"program", "-n", "5", "a", "-", "-flag", "--", "-n", "b"};
    engine.CmdUtils().ParseArgumentVector(&plain, args.argc(), args.argv(), table, collect);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(plain, (std::vector<std::string>{"a", "-", "-n", "b"}));

    // The first is not in the table, the second lacks its value. Neither vector holds a plain
    // argument, so the null callback is not needed.
    for (const char* badOption : {"-unknown", "-n"}) {
        Args bad{"program", badOption};
        EXPECT_EQ(ExitStatusOf([&] { engine.CmdUtils().ParseArgumentVector(nullptr, bad.argc(), bad.argv(), table, nullptr); }),
                  1)
            << badOption;
    }
}

TEST_F(OfferedOperationsTest, InPlaceSplitGroupsLikeTheVectorSplit)
{
    // state.groups follows this order: index 0 holds outputs, which a plain argument closes, and
    // index 1 holds inputs, which -i closes.
    const OptionGroupKind kinds[] = {{"output file", nullptr}, {"input file", "i"}};
    OptionParseState state;
    // -y is a global option and joins no file. "-i in.wav" closes an input group without options;
    // -ar 8000 then waits until out.mp3 closes the output group that owns it.
    ASSERT_EQ(engine.CmdUtils().SplitCommandLineVariadic(state, engine.Options().MainTable(),
                                                         engine.Options().LogOptionTable(), kinds, 2,
                                                         {"-y", "-i", "in.wav", "-ar", "8000", "out.mp3"}),
              0);
    ASSERT_EQ(state.globalGroup.options.size(), 1u);
    EXPECT_EQ(state.globalGroup.options[0].key, "y");
    ASSERT_EQ(state.groups[1].groups.size(), 1u);
    EXPECT_EQ(state.groups[1].groups[0].arg, "in.wav");
    ASSERT_EQ(state.groups[0].groups.size(), 1u);
    const OptionGroupRecord& output = state.groups[0].groups[0];
    EXPECT_EQ(output.arg, "out.mp3");
    ASSERT_EQ(output.options.size(), 1u);
    EXPECT_EQ(output.options[0].key + "=" + output.options[0].value, "ar=8000");
    // Comes last because output refers into state.
    engine.CmdUtils().FreeParseContext(state);
}

TEST_F(OfferedOperationsTest, InPlaceParseAndOpenAppliesGlobalsAndReportsSplitErrors)
{
    LogCapture log(engine);
    EXPECT_EQ(ParseOptionsAndOpenFilesVariadic(0, engine.Options(), engine, {"-loglevel", "error"}), 0);
    EXPECT_EQ(engine.RequestedLogLevel(), AV_LOG_ERROR);
    // A split error comes back as a negative result with a log line, not as an EngineExit.
    EXPECT_LT(ParseOptionsAndOpenFilesVariadic(0, engine.Options(), engine, {"-no_such_option"}), 0);
    EXPECT_TRUE(log.Has("Error splitting the argument list: "));
}

TEST_F(OfferedOperationsTest, MetadataMapCopiesWithoutOverwritingAndRejectsBadSpecifiers)
{
    // Both files have a title, only the input has an artist, and only its audio stream has a
    // language, so each copy below shows what was kept and what was added.
    AVFormatContext* ic = NewContext();
    AVFormatContext* oc = NewContext();
    Api().av_dict_set(&ic->metadata, "title", "In", 0);
    Api().av_dict_set(&ic->metadata, "artist", "Someone", 0);
    Api().av_dict_set(&oc->metadata, "title", "Kept", 0);
    Api().av_dict_set(&ic->streams[1]->metadata, "language", "eng", 0);

    EXPECT_EQ(CopyMetadataByMap("g", "", oc, ic, engine), 0);
    EXPECT_EQ(Value(oc->metadata, "title"), "Kept");
    EXPECT_EQ(Value(oc->metadata, "artist"), "Someone");
    // s:a selects the audio stream on both sides, so the language reaches output stream 1 and
    // leaves stream 0 alone.
    EXPECT_EQ(CopyMetadataByMap("s:a", "s:a", oc, ic, engine), 0);
    EXPECT_EQ(Value(oc->streams[1]->metadata, "language"), "eng");
    EXPECT_EQ(Value(oc->streams[0]->metadata, "language"), "(none)");

    // "x" and "gg" cannot be parsed. "c:0" and "p:3" are well formed, but these contexts have no
    // chapters or programs for the index to name.
    for (const char* bad : {"x", "gg", "c:0", "p:3"})
        EXPECT_EQ(ExitStatusOf([&] { CopyMetadataByMap("g", bad, oc, ic, engine); }), 1) << bad;
    Api().avformat_free_context(ic);
    Api().avformat_free_context(oc);
}

TEST_F(OfferedOperationsTest, MetadataSpecifiersNameTheFileStreamsChaptersAndPrograms)
{
    struct Case {
        const char* spec;
        char type;
        int index;
        const char* streamSpec;
    };
    // The index stays 0 where none is given, and text after "s:" is kept as it is. "c:-1" parses
    // to -1: the parser does not check the range, which depends on the file it is used with.
    const Case cases[] = {
        {"", 'g', 0, ""},       {"g", 'g', 0, ""},        {"s", 's', 0, ""},     {"s:", 's', 0, ""},
        {"s:v", 's', 0, "v"},   {"s:a:1", 's', 0, "a:1"}, {"c:0", 'c', 0, ""},   {"c:12", 'c', 12, ""},
        {"c:-1", 'c', -1, ""},  {"p:0", 'p', 0, ""},      {"p:3", 'p', 3, ""},
    };
    for (const Case& c : cases) {
        const MetadataSpecifier parsed = ParseMetadataSpecifier(c.spec, engine);
        EXPECT_EQ(parsed.type, c.type) << c.spec;
        EXPECT_EQ(parsed.index, c.index) << c.spec;
        EXPECT_EQ(parsed.streamSpec, c.streamSpec) << c.spec;
    }

    // Covers an unknown letter, text after g, s without its colon, and chapter or program indexes
    // that are absent, not numeric, followed by text or too large for an int.
    for (const char* bad : {"x", "x:0", "gg", "g:0", "sv", "c", "c:", "c:bad", "c:1x", "c0", "p", "p:",
                            "c:99999999999"}) {
        LogCapture log(engine);
        EXPECT_EQ(ExitStatusOf([&] { ParseMetadataSpecifier(bad, engine); }), 1) << bad;
        EXPECT_TRUE(log.Has("Invalid metadata specifier " + std::string(bad) + ".\n")) << bad;
    }
}

TEST_F(OfferedOperationsTest, ChaptersAreShiftedAndCutToTheOutputWindow)
{
    struct Case {
        int64_t startTime, recordingTime; // microseconds
        std::vector<std::pair<int64_t, int64_t>> expected; // milliseconds
    };
    // With a start of 1500 ms, the first chapter has ended and is dropped, 1000-3000 becomes
    // 0-1500 (its start would be -500) and 3000-5000 becomes 1500-3500. A length of 1000 ms then
    // cuts the second chapter to 0-1000 and drops the third, which would start at 1500. INT64_MAX
    // means no limit.
    const Case cases[] = {
        {0, INT64_MAX, {{0, 1000}, {1000, 3000}, {3000, 5000}}},
        {1500000, INT64_MAX, {{0, 1500}, {1500, 3500}}},
        {1500000, 1000000, {{0, 1000}}},
    };
    for (const Case& c : cases) {
        InputFileRecord input;
        input.context = Api().avformat_alloc_context();
        const int64_t bounds[][2] = {{0, 1000}, {1000, 3000}, {3000, 5000}};
        // The array and its chapters must come from FFmpeg's allocator, because
        // avformat_free_context releases them with the matching free.
        input.context->chapters = static_cast<AVChapter**>(Api().av_mallocz(3 * sizeof(AVChapter*)));
        for (int i = 0; i < 3; ++i) {
            auto* chapter = static_cast<AVChapter*>(Api().av_mallocz(sizeof(AVChapter)));
            chapter->id = i;
            chapter->time_base = AVRational{1, 1000};
            chapter->start = bounds[i][0];
            chapter->end = bounds[i][1];
            Api().av_dict_set(&chapter->metadata, "title", ("Part " + std::to_string(i)).c_str(), 0);
            input.context->chapters[input.context->nb_chapters++] = chapter;
        }
        OutputFileRecord output;
        output.context = Api().avformat_alloc_context();
        output.startTime = c.startTime;
        output.recordingTime = c.recordingTime;

        ASSERT_EQ(CopyChapters(input, output, true, engine), 0);
        std::vector<std::pair<int64_t, int64_t>> got;
        for (unsigned i = 0; i < output.context->nb_chapters; ++i)
            got.emplace_back(output.context->chapters[i]->start, output.context->chapters[i]->end);
        EXPECT_EQ(got, c.expected) << c.startTime << " " << c.recordingTime;
        // The title must fit the id the chapter carries, not its position, since earlier chapters
        // may have been dropped.
        if (output.context->nb_chapters) {
            EXPECT_EQ(Value(output.context->chapters[output.context->nb_chapters - 1]->metadata, "title"),
                      "Part " + std::to_string(output.context->chapters[output.context->nb_chapters - 1]->id));
        }
        Api().avformat_free_context(input.context);
        Api().avformat_free_context(output.context);
    }
}

TEST_F(OfferedOperationsTest, NoOpHookChangesNothing)
{
    LogCapture log(engine);
    engine.EngineNoOp();
    EXPECT_TRUE(log.all.empty());
    EXPECT_EQ(engine.ExitStatus(), 0);
}

} // namespace
