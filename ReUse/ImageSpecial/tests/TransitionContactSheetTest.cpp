// A contact sheet of every effect 1 to 44 at steps 25, 50 and 75 of 100,
// saved as "transition-contact-sheet.png" in the module's build folder
// to be looked at. Each cell is drawn as the compositor draws a frame: the
// from-picture on a frame of the cell's size, a fresh renderer, one step.
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/ImageSpecial/ImageSpecial.h"
#include "ReUse/ImageSpecial/tests/TransitionFixture.h"
#include "tests/support/DialogTests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace transitiontest;

namespace {

constexpr int kCellW = 96, kCellH = 72, kGap = 6, kLabel = 14;
constexpr int kPerRow = 4; // effects per row, three steps each

TEST(TransitionContactSheet, EveryEffectAtThreeSteps)
{
    const int rows = (44 + kPerRow - 1) / kPerRow;
    const int sheetW = kPerRow * (3 * (kCellW + 2) + kGap) + kGap;
    const int sheetH = rows * (kCellH + kLabel + kGap) + kGap;
    TargetSurface sheet(sheetW, sheetH);
    sheet.Fill(0x00F0F0F0);
    // A to-picture that reads at a glance: a warm gradient with a dark frame.
    std::vector<uint32_t> rowsOfTo(size_t(kCellW) * kCellH);
    for (int y = 0; y < kCellH; ++y)
        for (int x = 0; x < kCellW; ++x) {
            const bool frame = x < 3 || y < 3 || x >= kCellW - 3 || y >= kCellH - 3;
            rowsOfTo[size_t(y) * kCellW + x] =
                frame ? 0xFF202020u : 0xFF000000u | (uint32_t(255 - y) << 16) | (uint32_t(120 + x) << 8) | 40u;
        }
    Gdiplus::Bitmap to(kCellW, kCellH, kCellW * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(rowsOfTo.data()));
    HDC dc = sheet.Dc();
    SetBkMode(dc, TRANSPARENT);
    int changedCells = 0;
    std::vector<int> unchanged; // effect x 100 + step
    for (int effect = 1; effect <= 44; ++effect) {
        const int row = (effect - 1) / kPerRow, column = (effect - 1) % kPerRow;
        const int x0 = kGap + column * (3 * (kCellW + 2) + kGap), y0 = kGap + row * (kCellH + kLabel + kGap);
        char label[16];
        std::snprintf(label, sizeof label, "%d", effect);
        TextOutA(dc, x0, y0, label, int(std::strlen(label)));
        int k = 0;
        for (UINT step : {25u, 50u, 75u}) {
            const RECT cell{x0 + k * (kCellW + 2), y0 + kLabel, x0 + k * (kCellW + 2) + kCellW, y0 + kLabel + kCellH};
            // Each cell is a frame of its own with the rectangle at its origin.
            TargetSurface frame(kCellW, kCellH);
            frame.Fill(0x002846A0u);
            HDC frameDc = frame.Dc();
            CImageSpecial special;
            special.SetImages(&frameDc, &to, RECT{0, 0, kCellW, kCellH});
            special.Init(2, effect, 10);
            special.DrawStep(100, step);
            DeleteObject(special.m_hMemBitmap);
            BitBlt(dc, cell.left, cell.top, kCellW, kCellH, frameDc, 0, 0, SRCCOPY);
            int differs = 0;
            for (int y = 0; y < kCellH; ++y)
                for (int x = 0; x < kCellW; ++x)
                    differs += frame.At(x, y) != 0x002846A0u;
            changedCells += differs > 0;
            if (differs == 0)
                unchanged.push_back(effect * 100 + int(step));
            ++k;
        }
    }
    // Every cell changes but the closing iris's first: at step 25 its
    // ellipse still holds the whole cell.
    EXPECT_EQ(unchanged, std::vector<int>({3425}));
    EXPECT_EQ(changedCells, 44 * 3 - 1);

    HBITMAP copy = CreateCompatibleBitmap(dc, sheetW, sheetH);
    HDC copyDc = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(copyDc, copy);
    BitBlt(copyDc, 0, 0, sheetW, sheetH, dc, 0, 0, SRCCOPY);
    SelectObject(copyDc, old);
    DeleteDC(copyDc);
    Gdiplus::Bitmap image(copy, nullptr);
    const std::string path = dialogtests::OutputPng("transition-contact-sheet.png");
    EXPECT_TRUE(SaveImageFile(&image, "image/png", CString(path.c_str())));
    DeleteObject(copy);
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

} // namespace
