// Opening the files of a command line: every "input file" group becomes an
// opened demuxer with its input streams, every "output file" group an output
// context with its output streams and, when its format writes a file, an
// opened output.
#pragma once

#include "FFHeaders.h"

#include <initializer_list>

class CFFMpeg;
class CFFmpegOpt;
struct FileOptions;
struct InputFileRecord;
struct OutputFileRecord;
struct OutputStreamRecord;

// Splits the vector, applies the global options and opens the files of the
// parse mode (0 inputs, 1 outputs without inputs, 2 inputs then outputs).
// 0, or a negative error after its message.
int ParseOptionsAndOpenFiles(int argc, char** argv, int mode, CFFmpegOpt& opt, CFFMpeg& engine);
// The same over arguments written in place.
int ParseOptionsAndOpenFilesVariadic(int mode, CFFmpegOpt& opt, CFFMpeg& engine, std::initializer_list<const char*> args);

// Copies the metadata named by inSpec in the input to every dictionary named
// by outSpec in the output, keeping keys already there. Specifiers: "g" (or
// empty) the file, "s[:stream specifier]" streams (the first match on the
// input side), "c:index" a chapter, "p:index" a program. A bad specifier or
// index ends the run. 0.
int CopyMetadataByMap(const char* outSpec, const char* inSpec, AVFormatContext* oc, AVFormatContext* ic,
                      CFFMpeg& engine);

// Appends the input's chapters that fall inside the output's time window,
// shifted to the output's start and cut at its recording time, with their
// metadata when asked. 0, or -ENOMEM.
int CopyChapters(const InputFileRecord& input, const OutputFileRecord& output, bool copyMetadata, CFFMpeg& engine);

// Returns when the file may be written; an existing file without -y ends the run.
void ConfirmOverwrite(const char* fileName, CFFmpegOpt& opt, CFFMpeg& engine);

// Output streams of the file being opened (source: input stream index or -1).
OutputStreamRecord* NewVideoStream(FileOptions& o, AVFormatContext* oc, int source, CFFMpeg& engine);
OutputStreamRecord* NewAudioStream(FileOptions& o, AVFormatContext* oc, int source, CFFMpeg& engine);
