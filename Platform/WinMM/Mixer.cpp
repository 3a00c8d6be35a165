// The mixer: one device with one destination, the speakers line, whose one
// volume control (0 to 65535) is the output gain of the wave layer.
#include "WaveEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Answers the mixer calls with fixed descriptions of one line and one control. Each call that
// fills or reads a caller's structure checks its size first, then the device or handle, then the
// line or control asked for, and writes nothing before these checks pass. The state kept here is
// the set of open handles under g_mixerLock. The volume itself lives in the wave layer, so a value
// set through the control scales the samples of the next mix.
constexpr DWORD kSpeakersLineId = 0xFFFF0000;
constexpr DWORD kVolumeControlId = 1;

// Guards g_mixers and g_nextMixer. LiveMixer takes it and std::mutex is not recursive, so a caller
// must not hold it already.
std::mutex g_mixerLock;
std::set<HMIXER> g_mixers;
int g_nextMixer = 1;

bool LiveMixer(HMIXER mixer)
{
    std::lock_guard lock(g_mixerLock);
    return g_mixers.count(mixer) != 0;
}

// The mixer an object names: a handle with MIXER_OBJECTF_HMIXER, else
// device id 0.
bool ValidObject(HMIXEROBJ object, DWORD flags)
{
    // The top four bits of the flags tell what kind of object was passed. MIXER_OBJECTF_MIXER is
    // zero in the Windows API, so a call without object flags takes the device id path below.
    if ((flags & 0xF0000000) == MIXER_OBJECTF_HMIXER)
        return LiveMixer(reinterpret_cast<HMIXER>(object));
    if ((flags & 0xF0000000) == MIXER_OBJECTF_MIXER)
        return reinterpret_cast<UINT_PTR>(object) == 0 && winmm::OutputAvailable();
    // Any other kind of object, such as a wave handle, is turned down, and the callers report that
    // as MMSYSERR_INVALHANDLE.
    return false;
}

// Overwrites the whole structure, search keys included, so a caller must finish reading its query
// fields first.
void FillSpeakers(MIXERLINEA* line)
{
    // The caller's size is kept across the memset, since it may be larger than MIXERLINEA.
    const DWORD size = line->cbStruct;
    memset(line, 0, sizeof(*line));
    line->cbStruct = size;
    line->dwDestination = 0;
    line->dwLineID = kSpeakersLineId;
    line->fdwLine = 1; // active
    line->dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    line->cChannels = 2;
    line->cControls = 1;
    snprintf(line->szShortName, sizeof(line->szShortName), "Speakers");
    snprintf(line->szName, sizeof(line->szName), "Speakers");
    line->Target.dwType = 1; // wave output
    snprintf(line->Target.szPname, sizeof(line->Target.szPname), "Vidmeld Wave Output");
}

void FillVolume(MIXERCONTROLA* control)
{
    memset(control, 0, sizeof(*control));
    control->cbStruct = sizeof(*control);
    control->dwControlID = kVolumeControlId;
    control->dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    snprintf(control->szShortName, sizeof(control->szShortName), "Volume");
    snprintf(control->szName, sizeof(control->szName), "Master Volume");
    control->Bounds.dwMinimum = 0;
    control->Bounds.dwMaximum = 65535;
    // Both ends of the range count: 0 to 65535 is 65536 distinct values.
    control->Metrics.cSteps = 65536;
}

} // namespace

UINT mixerGetNumDevs() { return winmm::OutputAvailable() ? 1 : 0; }

MMRESULT mixerOpen(LPHMIXER mixer, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    if (!mixer)
        return MMSYSERR_INVALPARAM;
    *mixer = nullptr;
    // The caller's handle is null by now, so a failed open leaves no stale value. OutputAvailable
    // takes the device lock, and asking it before g_mixerLock is taken keeps the two locks from
    // nesting.
    if (deviceId != 0 || !winmm::OutputAvailable())
        return MMSYSERR_BADDEVICEID;
    std::lock_guard lock(g_mixerLock);
    // A handle is a number and not a pointer: the first open gives 0x4D580001, the next
    // 0x4D580002. Closing does not give the number back, so an old handle does not come to name a
    // newer mixer.
    const HMIXER handle = reinterpret_cast<HMIXER>(static_cast<uintptr_t>(0x4D580000 + g_nextMixer++));
    g_mixers.insert(handle);
    *mixer = handle;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer)
{
    std::lock_guard lock(g_mixerLock);
    // erase returns how many entries it removed: 1 for an open handle, 0 for an unknown one or a
    // second close.
    return g_mixers.erase(mixer) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetDevCapsA(UINT_PTR deviceId, LPMIXERCAPSA caps, UINT size)
{
    if (!caps || size < sizeof(MIXERCAPSA))
        return MMSYSERR_INVALPARAM;
    // The id argument may also carry an open handle. A live handle is accepted as it is; any other
    // value must be device id 0 with an output present.
    const bool byHandle = LiveMixer(reinterpret_cast<HMIXER>(deviceId));
    if (!byHandle && (deviceId != 0 || !winmm::OutputAvailable()))
        return MMSYSERR_BADDEVICEID;
    memset(caps, 0, sizeof(*caps));
    caps->wMid = 1;
    caps->wPid = 1;
    caps->vDriverVersion = 0x0100;
    snprintf(caps->szPname, sizeof(caps->szPname), "Vidmeld Mixer");
    caps->cDestinations = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, LPMIXERLINEA line, DWORD flags)
{
    if (!line || line->cbStruct < sizeof(MIXERLINEA))
        return MMSYSERR_INVALPARAM;
    if (!ValidObject(mixer, flags))
        return MMSYSERR_INVALHANDLE;
    bool found = false;
    // Each query compares its own input field with the single line: the destination index, the
    // line id or the component type. Other queries end as an invalid flag.
    switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION: found = line->dwDestination == 0; break;
    case MIXER_GETLINEINFOF_LINEID: found = line->dwLineID == kSpeakersLineId; break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        found = line->dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        break;
    default: return MMSYSERR_INVALFLAG;
    }
    if (!found)
        return MIXERR_INVALLINE;
    // Filled in after the match because this clears the fields just compared.
    FillSpeakers(line);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, LPMIXERLINECONTROLSA controls, DWORD flags)
{
    // One control is written in the end, so the array element size must hold at least one
    // MIXERCONTROLA.
    if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLSA) || !controls->pamxctrl ||
        controls->cbmxctrl < sizeof(MIXERCONTROLA))
        return MMSYSERR_INVALPARAM;
    if (!ValidObject(mixer, flags))
        return MMSYSERR_INVALHANDLE;
    switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL:
        if (controls->dwLineID != kSpeakersLineId)
            return MIXERR_INVALLINE;
        // The caller states how many controls its array holds; with room for none, nothing may be
        // written.
        if (controls->cControls < 1)
            return MMSYSERR_INVALPARAM;
        break;
    case MIXER_GETLINECONTROLSF_ONEBYID:
        if (controls->dwControlID != kVolumeControlId)
            return MIXERR_INVALCONTROL;
        // A search by control id does not need the line id as input, so the owning line is handed
        // back here.
        controls->dwLineID = kSpeakersLineId;
        break;
    case MIXER_GETLINECONTROLSF_ONEBYTYPE:
        if (controls->dwLineID != kSpeakersLineId)
            return MIXERR_INVALLINE;
        if (controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
            return MIXERR_INVALCONTROL;
        break;
    default: return MMSYSERR_INVALFLAG;
    }
    FillVolume(controls->pamxctrl);
    return MMSYSERR_NOERROR;
}

namespace {

// The checks shared by reading and setting the volume. After success there is room for at least
// one value in paDetails, and the control is the volume.
MMRESULT CheckDetails(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags)
{
    if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || !details->paDetails ||
        details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) || details->cChannels < 1)
        return MMSYSERR_INVALPARAM;
    if (!ValidObject(mixer, flags))
        return MMSYSERR_INVALHANDLE;
    // The get and set forms of the value flag are both zero in the Windows API, so one test serves
    // both callers.
    if ((flags & 0x0000000F) != MIXER_SETCONTROLDETAILSF_VALUE)
        return MMSYSERR_INVALFLAG;
    if (details->dwControlID != kVolumeControlId)
        return MIXERR_INVALCONTROL;
    return MMSYSERR_NOERROR;
}

} // namespace

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags)
{
    if (const MMRESULT check = CheckDetails(mixer, details, flags); check != MMSYSERR_NOERROR)
        return check;
    const DWORD gain = WaveOutGetMasterGain();
    auto* bytes = static_cast<uint8_t*>(details->paDetails);
    // Writes at most two values, one per channel of the line, each cbDetails bytes after the last.
    // With cChannels 2 and cbDetails 4 they land at bytes 0 and 4.
    for (DWORD channel = 0; channel < std::min<DWORD>(details->cChannels, 2); ++channel)
        reinterpret_cast<MIXERCONTROLDETAILS_UNSIGNED*>(bytes + channel * details->cbDetails)->dwValue = gain;
    return MMSYSERR_NOERROR;
}

// A value above 65535 is capped by WaveOutSetMasterGain, so reading the control back gives 65535
// and not the number passed in.
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags)
{
    if (const MMRESULT check = CheckDetails(mixer, details, flags); check != MMSYSERR_NOERROR)
        return check;
    // One gain for all channels: the first channel's value.
    WaveOutSetMasterGain(static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue);
    return MMSYSERR_NOERROR;
}
