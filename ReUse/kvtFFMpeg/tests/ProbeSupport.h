// Helpers of the transcoding tests: a small JSON reader for ffprobe's
// output, the probed facts of a media file, a file's video packets, and the
// shared test clip.
#pragma once

#include "EngineTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

// A parsed JSON value (objects keep their members by name).
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    const Json& operator[](const std::string& key) const
    {
        static const Json none;
        auto it = members.find(key);
        return it == members.end() ? none : it->second;
    }
    // Numbers and numeric strings (ffprobe writes many numbers as strings).
    double Num(double fallback = -1) const
    {
        if (kind == Number)
            return number;
        if (kind == String && !text.empty())
            return std::strtod(text.c_str(), nullptr);
        return fallback;
    }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : m_text(text) {}
    Json Parse()
    {
        Json value;
        SkipSpace();
        if (m_at >= m_text.size())
            return value;
        const char c = m_text[m_at];
        if (c == '{') {
            value.kind = Json::Object;
            ++m_at;
            while (SkipSpace(), m_at < m_text.size() && m_text[m_at] != '}') {
                std::string key = ReadString();
                SkipSpace();
                ++m_at; // ':'
                value.members[key] = Parse();
                SkipSpace();
                if (m_at < m_text.size() && m_text[m_at] == ',')
                    ++m_at;
            }
            ++m_at;
        } else if (c == '[') {
            value.kind = Json::Array;
            ++m_at;
            while (SkipSpace(), m_at < m_text.size() && m_text[m_at] != ']') {
                value.items.push_back(Parse());
                SkipSpace();
                if (m_at < m_text.size() && m_text[m_at] == ',')
                    ++m_at;
            }
            ++m_at;
        } else if (c == '"') {
            value.kind = Json::String;
            value.text = ReadString();
        } else if (m_text.compare(m_at, 4, "true") == 0 || m_text.compare(m_at, 5, "false") == 0) {
            value.kind = Json::Bool;
            value.number = m_text[m_at] == 't';
            m_at += m_text[m_at] == 't' ? 4 : 5;
        } else if (m_text.compare(m_at, 4, "null") == 0) {
            m_at += 4;
        } else {
            value.kind = Json::Number;
            char* end = nullptr;
            value.number = std::strtod(m_text.c_str() + m_at, &end);
            m_at = static_cast<size_t>(end - m_text.c_str());
        }
        return value;
    }

private:
    void SkipSpace()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }
    std::string ReadString()
    {
        std::string out;
        ++m_at; // opening quote
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            if (m_text[m_at] == '\\' && m_at + 1 < m_text.size())
                ++m_at;
            out += m_text[m_at++];
        }
        ++m_at;
        return out;
    }
    const std::string& m_text;
    size_t m_at = 0;
};

// Runs a program and returns its standard output (no shell).
inline std::string ProgramOutput(const std::vector<std::string>& arguments, int* status = nullptr)
{
    testfiles::ToolOutput output = testfiles::RunToolCapturing(arguments, STDOUT_FILENO);
    if (status)
        *status = output.status;
    return output.text;
}

// The first video stream's packets, one line a packet with its times,
// size and hash, as the ffmpeg tool lists them (framemd5 without its
// comment lines); "" when the file cannot be read.
inline std::string VideoPacketHashes(const std::string& path)
{
    int status = -1;
    const std::string listed =
        ProgramOutput({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-c", "copy", "-f", "framemd5", "-"},
                      &status);
    std::string packets;
    for (size_t at = 0; status == 0 && at < listed.size();) {
        const size_t end = std::min(listed.find('\n', at), listed.size());
        if (listed[at] != '#')
            packets += listed.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return packets;
}

struct ProbedStream {
    std::string type;  // "video", "audio"
    std::string codec;
    int width = 0, height = 0;
    int sampleRate = 0, channels = 0;
    int packets = 0;   // packets read by the prober
    double duration = -1;
    double frameRate = 0; // average frame rate
    double startTime = 0;
};

struct Probed {
    bool ok = false;
    double duration = -1;
    std::vector<ProbedStream> streams;
    const ProbedStream* Of(const std::string& type) const
    {
        for (const ProbedStream& s : streams)
            if (s.type == type)
                return &s;
        return nullptr;
    }
};

// The facts of ffprobe's JSON output (its format and streams, with
// "-count_frames" or "-count_packets").
inline Probed ProbedFrom(const Json& root, bool decodeFrames)
{
    Probed probed;
    probed.ok = root.kind == Json::Object;
    probed.duration = root["format"]["duration"].Num();
    for (const Json& s : root["streams"].items) {
        ProbedStream stream;
        stream.type = s["codec_type"].text;
        stream.codec = s["codec_name"].text;
        stream.width = static_cast<int>(s["width"].Num(0));
        stream.height = static_cast<int>(s["height"].Num(0));
        stream.sampleRate = static_cast<int>(s["sample_rate"].Num(0));
        stream.channels = static_cast<int>(s["channels"].Num(0));
        stream.packets = static_cast<int>(decodeFrames ? s["nb_read_frames"].Num(0) : s["nb_read_packets"].Num(0));
        stream.duration = s["duration"].Num();
        stream.startTime = s["start_time"].Num(0);
        const std::string rate = s["avg_frame_rate"].text;
        const size_t slash = rate.find('/');
        if (slash != std::string::npos && std::atof(rate.c_str() + slash + 1) > 0)
            stream.frameRate = std::atof(rate.c_str()) / std::atof(rate.c_str() + slash + 1);
        probed.streams.push_back(stream);
    }
    return probed;
}

// Probes a file with ffprobe (packets counted, frames not decoded unless asked).
inline Probed Probe(const std::string& path, bool decodeFrames = false)
{
    std::vector<std::string> command = {"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json"};
    command.push_back(decodeFrames ? "-count_frames" : "-count_packets");
    command.push_back(path);
    int status = -1;
    const std::string text = ProgramOutput(command, &status);
    return status == 0 ? ProbedFrom(JsonReader(text).Parse(), decodeFrames) : Probed{};
}

// The shared test clip, made once per test process with Debian's tool: two
// seconds of a 320x240 test pattern at 25 fps (a key frame every 5 frames)
// with a 440 Hz stereo tone at 44.1 kHz, MPEG-4 video and AAC sound in MP4.
inline const std::string& SharedClip()
{
    static TempFolder folder("clip");
    static std::string path;
    if (path.empty()) {
        const std::string out = folder / "clip.mp4";
        MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "mpeg4", "-g", "5", "-q:v",
                   "5", "-c:a", "aac", "-b:a", "96k", "-shortest", out});
        path = out;
    }
    return path;
}

// Runs a command line through a fresh engine; its result.
inline int RunEngine(const std::vector<std::string>& arguments, CFFMpeg* engine = nullptr)
{
    CFFMpeg local;
    CFFMpeg& e = engine ? *engine : local;
    Args args{std::vector<std::string>(arguments)};
    return e.Main(args.argc(), args.argv());
}

} // namespace enginetest
