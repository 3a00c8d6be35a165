// Opening the files of a command line: every "input file" group becomes an
// opened demuxer with its input streams, every "output file" group an output
// context with its output streams and, when its format writes a file, an
// opened output.
#pragma once

#include "FFHeaders.h"

#include <initializer_list>
#include <string>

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

// A metadata specifier taken apart: what it names ('g' the file, 's' the
// streams matching streamSpec, 'c' a chapter, 'p' a program) and the chapter
// or program index.
struct MetadataSpecifier {
    char type = 'g';
    int index = 0;
    std::string streamSpec;
};
// Reads "" or "g", "s" or "s:<stream specifier>", "c:<index>" and
// "p:<index>"; anything else ends the run with "Invalid metadata specifier".
// The index is not checked against the file.
MetadataSpecifier ParseMetadataSpecifier(const char* spec, CFFMpeg& engine);

// Copies the metadata named by inSpec in the input to every dictionary named
// by outSpec in the output, keeping keys already there. Specifiers as
// ParseMetadataSpecifier reads them; on the input side the first matching
// stream. A bad specifier or index ends the run. 0.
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
