// Opening the files of a command line: every "input file" group becomes an
// opened demuxer with its input streams, every "output file" group an output
// context with its output streams and, when its format writes a file, an
// opened output.
#pragma once

#include "FFHeaders.h"

class CFFMpeg;
class CFFmpegOpt;
struct FileOptions;
struct OutputStreamRecord;

// Splits the vector, applies the global options and opens the files of the
// parse mode (0 inputs, 1 outputs without inputs, 2 inputs then outputs).
// 0, or a negative error after its message.
int ParseOptionsAndOpenFiles(int argc, char** argv, int mode, CFFmpegOpt& opt, CFFMpeg& engine);

// Returns when the file may be written; an existing file without -y ends the run.
void ConfirmOverwrite(const char* fileName, CFFmpegOpt& opt, CFFMpeg& engine);

// Output streams of the file being opened (source: input stream index or -1).
OutputStreamRecord* NewVideoStream(FileOptions& o, AVFormatContext* oc, int source, CFFMpeg& engine);
OutputStreamRecord* NewAudioStream(FileOptions& o, AVFormatContext* oc, int source, CFFMpeg& engine);
