// Small helpers of the shell's tests: a rectangle's centre, and a cap on
// the size of the files the process writes.
#pragma once

#include "Platform/Afx/AfxWin.h"
#include "tests/support/FileSizeLimit.h"

namespace {

inline CPoint Centre(const CRect& r) { return CPoint(r.left + r.Width() / 2, r.top + r.Height() / 2); }

// The files of the process may not grow past the bytes given, while alive.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) { testfiles::LimitFileSize(bytes, &m_previous); }
    ~FileSizeCap() { testfiles::LimitFileSize(m_previous); }

private:
    rlim_t m_previous = 0;
};

} // namespace
