// Capture devices of the published tool's command lines on Linux.
//
// The Windows capture formats have no Linux counterpart; this one table maps
// them before an input is opened:
//
//   format   input                       Linux format    Linux input
//   dshow    audio=NAME, or a plain NAME  pulse (alsa     NAME ("default" when empty)
//                                         without pulse)
//   dshow    video=NAME                  video4linux2    NAME (a device path, /dev/video0)
//   vfwcap   N (device index)            video4linux2    /dev/videoN
//
// Surrounding double quotes of NAME are removed. A dshow input naming both a
// video and an audio device ("video=V:audio=A") is refused: give them as two
// inputs. Every other format, "lavfi" among them, is used as it stands.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct FFApi;

// A stand-in for the capture devices (tests): consulted first for the
// table's formats; when it answers true it has set format and name itself
// (a "lavfi" source, say). An empty hook removes it.
void SetDeviceInputHook(std::function<bool(std::string& format, std::string& name)> hook);

// Rewrites format and name when the format is one of the table's. Returns
// false with a message when the input cannot be mapped.
bool MapDeviceInput(const FFApi& api, std::string& format, std::string& name, std::string& error);

// The sound inputs a "dshow" input can name, each as the table accepts it:
// the sources the sound server reports (pulse; alsa without pulse), or
// what the test lister gives (an empty function removes it).
std::vector<std::string> ListSoundInputs(const FFApi& api);
void SetSoundInputLister(std::function<std::vector<std::string>()> lister);
