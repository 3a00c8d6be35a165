// The camera recorder.
#include "CameraRecorder.h"

// Turns a recording description into one command line for the transcoding engine and runs it in
// the calling thread. Record lets BuildArguments lay out the inputs and output options, then
// passes the strings as an argument array to m_engine and reduces its exit code to TRUE or FALSE.
CCameraRecorder::CCameraRecorder() = default;
CCameraRecorder::~CCameraRecorder() = default;

// The frame size and the pixel format are options of the output: with the
// sound input they follow it, so that they never reach the sound device.
std::vector<std::string> CCameraRecorder::BuildArguments(const CameraRecordInfo& info)
{
    std::vector<std::string> arguments = {"-r", std::to_string(FrameRate(info.frameRateChoice)),
                                          "-f", "vfwcap",
                                          "-i", std::to_string(info.videoDevice)};
    if (info.recordSound) {
        const std::vector<std::string> sound = {"-f", "dshow",
                                                "-ac", std::to_string(info.channels),
                                                "-ar", std::to_string(info.sampleRate),
                                                "-i", "audio=" + info.soundDevice.str()};
        arguments.insert(arguments.end(), sound.begin(), sound.end());
    }
    const std::vector<std::string> picture = {"-s", std::to_string(info.width) + "x" + std::to_string(info.height),
                                              "-pix_fmt", "yuv420p"};
    arguments.insert(arguments.end(), picture.begin(), picture.end());
    arguments.push_back(info.outputPath.str());
    return arguments;
}

BOOL CCameraRecorder::Record(const CameraRecordInfo& info)
{
    std::vector<std::string> arguments = BuildArguments(info);
    std::vector<char*> argv;
    // The array holds bare pointers into arguments, so that vector must stay unchanged until Main
    // returns. The closing null is not counted in the size given to Main.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The same engine object serves each recording, so this comes before Main.
    m_engine.Options().ResetGlobals(&m_engine.Globals());
    return m_engine.Main(int(arguments.size()), argv.data()) == 0 ? TRUE : FALSE;
}
