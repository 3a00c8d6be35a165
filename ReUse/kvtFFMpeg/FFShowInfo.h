// The listing and help commands of the transcoding engine: what the libraries
// offer (formats, codecs, filters, pixel and sample formats, channel layouts)
// and the option help. They print through the engine's Print (its line sink
// and report), never to the console, and never end the process. Each has the
// option handler form so that the common-option table can name it; the
// engine must have its library table (CFFMpeg::LoadApi) before one is called.
#pragma once

#include "FFCmdUtils.h"

class CFFMpeg;

int ShowLicense(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int ShowHelp(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int ShowVersion(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int ShowFormats(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int ShowCodecs(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int ShowDecoders(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int ShowEncoders(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int ShowBitstreamFilters(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int ShowProtocols(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int ShowFilters(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int ShowPixelFormats(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int ShowChannelLayouts(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int ShowSampleFormats(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);

// The program banner, shown before a run parses its options: this engine has
// no banner, version or configuration lines, so it prints nothing.
void ShowBanner(int argc, char** argv, CFFMpeg& engine);

// Prints a heading and every row of the table whose flags hold all of
// required, none of rejected and, when alternative is not 0, one of its bits.
void PrintOptionHelp(CFFMpeg& engine, const OptionEntry* table, const char* heading, int required,
                     int rejected, int alternative);

// The help of the whole option table: topic "" for the basic sections,
// "long" with the advanced sections, "full" also with the libraries' options.
void ShowFullHelp(const char* topic, CFFMpeg& engine);
