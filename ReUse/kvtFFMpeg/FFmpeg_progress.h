// Progress of a run: the status line and the "-progress" block are written by
// CFFMpeg::PrintReport (declared in FFMpeg.h); the caller's progress callback
// gets its values from CallProgressCallback.
#pragma once

class CFFMpeg;
struct InputStreamRecord;
struct OutputStreamRecord;

// Calls the engine's progress callback (when set) for the output stream a
// step served and the input stream it read. The final report of a run passes
// final = true: frame count, frames per second and quality 0, position = total.
void CallProgressCallback(CFFMpeg& engine, const OutputStreamRecord& ost, const InputStreamRecord& ist, bool final);
