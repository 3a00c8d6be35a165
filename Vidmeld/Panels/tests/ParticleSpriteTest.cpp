// Effect 17 on the playback path: each key draws the particle picture named
// beside it, and "16" when it names none.
#include "ReUse/kvtTimeline/ProjPlayer.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Effects/tests/EffectDataFiles.h"
#include "Vidmeld/Shell/AppServices.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Finds out which picture a key draws by giving each sprite a colour of its own and counting
// colours in a composed frame. SetUp writes the sprites before loading them, and makes the
// timeline before linking its first track to the entry that holds the keys. SpriteColoursAt then
// composes a white clip at a given time and counts what is not white. The manager is read anew at
// each composition, so a test can change a key between two calls.
class ParticleSpriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteSprite("16", 0xFF0000FF);
        WriteSprite("Star", 0xFFFF0000);
        WriteSprite("Moon", 0xFF00FF00);
        effects.VideoEffects().LoadSpriteImages(sprites.Folder());
        InstallApplicationServices(manager, effects);
        manager.CreateDefaultTimeline();
        ZoomPanItem entry;
        // Each key lasts 1000, so the three follow one another without a gap from 0 to 3000; the
        // last names no picture.
        entry.keys = {Key(0, "Star"), Key(1000, "Moon"), Key(2000, "")};
        manager.m_zoomPans.push_back(entry);
        // Index 0 is the entry just added; this link is what brings the keys to the track.
        manager.GetCurrentTimeline()->tracks[0].record.SetZoomPanIndex(0);
    }
    void WriteSprite(const char* name, Gdiplus::ARGB colour)
    {
        effecttest::WriteDataPicture(*effecttest::Solid(40, 40, colour), sprites.File(std::string(name) + ".dat"));
    }
    ZoomPanKeyItem Key(int64_t start, const char* particle)
    {
        ZoomPanKeyItem key;
        key.record.SetStart(start);
        key.record.SetDuration(1000);
        key.record.SetEffectId(17);
        const std::vector<uint8_t> block = effects.CreateDefaultEffectParams(17);
        // The recorded size has to match the block stored beside it, so both come from the same
        // default block.
        key.record.SetParamSize(static_cast<int32_t>(block.size()));
        key.params = std::make_shared<std::vector<uint8_t>>(block);
        key.particleName = particle;
        return key;
    }
    // The colours the composed frame shows at the time, by pixel count.
    std::map<Gdiplus::ARGB, int> SpriteColoursAt(int64_t time)
    {
        Gdiplus::Bitmap canvas(320, 240, PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(&canvas);
        auto frame = effecttest::Solid(320, 240, 0xFFFFFFFF);
        ClipItem clip;
        // Long enough for the clip to contain all the times the tests ask for.
        clip.record.SetDuration(10000);
        clip.videoSettings.emplace();
        ClipComposeContext context;
        context.manager = &manager;
        context.effects = &effects;
        context.rect = CRect(0, 0, 320, 240);
        context.canvas = &canvas;
        context.graphics = &graphics;
        ComposeClipFrame(context, 0, clip, frame.get(), time);
        std::map<Gdiplus::ARGB, int> counts;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                Gdiplus::Color c;
                canvas.GetPixel(x, y, &c);
                // Colours are counted exactly, so a blended edge pixel falls under its own mixed
                // value and not under the sprite's.
                if (c.GetValue() != 0xFFFFFFFF)
                    ++counts[c.GetValue()];
            }
        return counts;
    }

    testfiles::TempFolder sprites;
    CFrameEffects effects;
    CQorProjManager manager;
};

TEST_F(ParticleSpriteTest, EachKeyDrawsThePictureItNames)
{
    // Each time is the middle of a key, well away from the change to the next.
    const struct {
        int64_t time;
        Gdiplus::ARGB drawn;
        const char* what;
    } cases[] = {{500, 0xFFFF0000, "Star"}, {1500, 0xFF00FF00, "Moon"}, {2500, 0xFF0000FF, "no name: 16"}};
    for (const auto& c : cases) {
        // Indexing the map adds a missing colour with count 0, so a colour that was not drawn
        // reads as 0.
        std::map<Gdiplus::ARGB, int> counts = SpriteColoursAt(c.time);
        EXPECT_GT(counts[c.drawn], 100) << c.what;
        for (Gdiplus::ARGB other : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu})
            if (other != c.drawn) {
                EXPECT_EQ(counts[other], 0) << c.what;
            }
    }

    // A name no picture answers to falls back to "16".
    manager.m_zoomPans[0].keys[0].particleName = "Comet";
    // Time 500 falls in the renamed key, which drew red before and now has to draw the blue of
    // "16".
    EXPECT_GT(SpriteColoursAt(500)[0xFF0000FF], 100);
}

} // namespace
