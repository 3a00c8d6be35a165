// Operations of the effects that nothing calls: the texture function of
// texture 17, the edge filter run on a discarded copy, and the functions
// that draw nothing, checked on the frame's pixels.
#include "Vidmeld/Effects/VideoEffects.h"
#include "Vidmeld/Effects/tests/EffectDataFiles.h"
#include "Vidmeld/Effects/tests/EffectFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace spare_effect_operations_test {

using namespace effectfix;

namespace {

using Operation = void (*)(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);

Pic Applied(Operation operation, const Pic& start, CRect rect, const EffectParams* block)
{
    auto frame = ToBitmap(start);
    Gdiplus::Bitmap* pointer = frame.get();
    operation(nullptr, &rect, &pointer, block);
    EXPECT_EQ(pointer, frame.get());
    return ToPic(*frame);
}

} // namespace

TEST(SpareEffectOperations, TextureSeventeenIsTheOneUnderTheFrame)
{
    // Textures 0 to 18: number 17 is red, the others blue.
    testfiles::TempFolder folder("spare-textures");
    auto red = effecttest::Solid(4, 4, 0xFFC82010);
    auto blue = effecttest::Solid(4, 4, 0xFF1020C8);
    effecttest::WriteDataPicture(*red, folder.File("red.dat"));
    effecttest::WriteDataPicture(*blue, folder.File("blue.dat"));
    std::string table;
    for (int i = 0; i <= 18; ++i)
        table += std::to_string(i) + (i == 17 ? "\tred\r\n" : "\tblue\r\n");
    effecttest::WriteText(folder.File("textures.txt"), table);
    CVideoEffectManager manager;
    manager.LoadTextureList(folder.Folder(), folder.File("textures.txt"));
    ASSERT_EQ(19u, manager.Textures().size());
    const Bytes block = manager.DefaultEffectParams(13);
    const EffectParams params(block.data(), block.size(), &manager);

    const Pic coded = Coded();
    const Pic out = Applied(&RenderTexture17, coded, CRect(0, 0, 64, 48), &params);
    auto over = [](uint32_t c, uint32_t t) {
        const double k = A(c) * 0.35 / 255.0;
        auto f = [&](int v, int d) { return int(std::floor(v * k + d * (1.0 - k) + 0.5)); };
        return Argb(255, f(R(c), R(t)), f(G(c), G(t)), f(B(c), B(t)));
    };
    for (int y = 2; y < 46; ++y)
        for (int x = 2; x < 62; ++x)
            ASSERT_EQ(out.at(x, y), over(coded.at(x, y), 0xFFC82010u)) << x << "," << y;

    // Without a block nothing is drawn.
    EXPECT_EQ(Applied(&RenderTexture17, coded, CRect(0, 0, 64, 48), nullptr), coded);
}

TEST(SpareEffectOperations, EdgesOnACopyAndTheEmptyFunctionsLeaveTheFrame)
{
    const Pic coded = Coded();
    const CRect rect(8, 6, 56, 40);
    // The edge filter itself changes the rectangle; run on a copy, the frame
    // stays as it was.
    ASSERT_NE(Applied(&SketchEdges, coded, rect, nullptr), coded);
    const struct {
        const char* name;
        Operation operation;
    } cases[] = {
        {"edges on a copy", &SketchEdgesOnCopy},
        {"nothing else", &RenderNothingElse},
        {"nothing more", &RenderNothingMore},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Applied(c.operation, coded, rect, nullptr), coded) << c.name;
        EXPECT_EQ(Applied(c.operation, coded, CRect(0, 0, 64, 48), nullptr), coded) << c.name;
    }
}

} // namespace spare_effect_operations_test
