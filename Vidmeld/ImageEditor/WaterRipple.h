// A height-field water simulation that distorts a 32-bit picture as if
// seen through rippling water: drops and blobs raise a height map, each
// step propagates and damps the waves, and the picture is drawn shifted by
// the local slope (and darkened by it with lighting on).
#pragma once

#include <vector>

class CWaterRipple {
public:
    CWaterRipple() = default;
    virtual ~CWaterRipple() = default;

    // Both maps of width x height heights, zeroed, phase 0; false (and an
    // empty field) for a negative size or one beyond kMaxCells.
    bool SetSize(int width, int height);
    void ClearHeightMaps();
    // Renders source into destination (one int a pixel, width x height;
    // lit or plain by the lighting flag), then one propagation step with
    // the current phase and damping shift; the phase flips.
    void Step(const int* source, int* destination);

    // Phase p: p = 0 reads the old heights from map B and writes map A,
    // p = 1 the reverse. Interior cells only (a one-cell border; two for
    // the wide step).
    void Propagate(int phase, int dampingShift);
    void Smooth(int phase);
    void PropagateWide(int phase, int dampingShift);

    // Blobs into map B (phase 1) or map A (phase 0). A negative x (or y)
    // places the blob at random where it fits (radius + rand() % (size -
    // 2 radius - 1) + 1), and nowhere when it does not fit; the border
    // row and column are never touched.
    void AddDisc(int x, int y, int radius, int height, int phase);
    void SetSquare(int x, int y, int radius, int height, int phase);
    // Placed where given (no random placement).
    void AddCone(int x, int y, int radius, int height, int phase);
    void AddCosineBump(int x, int y, int radius, int height, int phase);

    // The plain and the lit renders of map A (Step picks one).
    void Render(const int* source, int* destination) const;
    void RenderLit(const int* source, int* destination) const;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::vector<int>& MapA() { return m_mapA; }
    std::vector<int>& MapB() { return m_mapB; }

    static constexpr long long kMaxCells = 1LL << 28;

    int m_lighting = 1;
    int m_lightModifier = 1; // passed to the lit render, which does not use it
    int m_phase = 0;
    int m_dampingShift = 5;

private:
    // The offsets' ranges of a blob at (x, y); false when it cannot be
    // placed. Negative coordinates are placed at random when random.
    bool Place(int& x, int& y, int radius, bool random) const;
    template <class F>
    void OverBlob(int x, int y, int radius, int phase, bool random, F apply);
    std::vector<int>& Target(int phase) { return phase == 1 ? m_mapB : m_mapA; }

    int m_width = 0;
    int m_height = 0;
    std::vector<int> m_mapA;
    std::vector<int> m_mapB;
};
