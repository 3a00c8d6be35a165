// The master playback volume through the mixer.
#include "ADMixerManager.h"

#include <algorithm>
#include <cassert>

// Must run before OpenMixer, which checks its index against the device count taken here. The mixer
// has to be closed at this point, since the handle is simply cleared.
BOOL CADMixerManager::Init()
{
    assert(m_mixer == nullptr);
    m_deviceCount = mixerGetNumDevs();
    m_mixer = nullptr;
    m_caps = MIXERCAPSA{};
    m_lineName.Empty();
    m_controlName.Empty();
    m_minimum = m_maximum = m_controlId = 0;
    return TRUE;
}

// If only the capabilities query fails, the result is FALSE but the mixer stays open until
// CloseMixer.
BOOL CADMixerManager::OpenMixer(int index)
{
    if (index < 0 || UINT(index) >= m_deviceCount)
        return FALSE;
    if (mixerOpen(&m_mixer, UINT(index), 0, 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
        m_mixer = nullptr;
        return FALSE;
    }
    return mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(m_mixer), &m_caps, sizeof(m_caps)) == MMSYSERR_NOERROR;
}

// Without an open mixer this succeeds. The handle is forgotten even when mixerClose reports an
// error.
BOOL CADMixerManager::CloseMixer()
{
    if (!m_mixer)
        return TRUE;
    const MMRESULT result = mixerClose(m_mixer);
    m_mixer = nullptr;
    return result == MMSYSERR_NOERROR;
}

// Works in two queries: the component type finds the line, then the line's id finds its volume
// control. The line may already be filled in when the second query fails.
BOOL CADMixerManager::FindVolumeControl(HMIXER mixer, DWORD componentType, MIXERLINEA* line, MIXERCONTROLA* control)
{
    *line = MIXERLINEA{};
    line->cbStruct = sizeof(*line);
    line->dwComponentType = componentType;
    if (mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), line,
                          MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
        return FALSE;
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof(controls);
    controls.dwLineID = line->dwLineID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    // One control is asked for, so the caller's single structure is the whole result array.
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(*control);
    controls.pamxctrl = control;
    return mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &controls,
                                 MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR;
}

BOOL CADMixerManager::ControlValue(HMIXER mixer, DWORD controlId, DWORD* value, bool write)
{
    MIXERCONTROLDETAILS_UNSIGNED detail{*value};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = controlId;
    // One channel makes the mixer treat the line's channels as one, so a single value is enough
    // for a stereo line.
    details.cChannels = 1;
    details.cbDetails = sizeof(detail);
    details.paDetails = &detail;
    const auto object = reinterpret_cast<HMIXEROBJ>(mixer);
    if (write)
        return mixerSetControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
               MMSYSERR_NOERROR;
    if (mixerGetControlDetailsA(object, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR)
        return FALSE;
    *value = detail.dwValue;
    return TRUE;
}

// Needs an open mixer and must succeed before the volume methods are of use, since they take the
// control id and range stored here. A failure leaves the stored values as they were.
BOOL CADMixerManager::FindMasterVolume()
{
    if (!m_mixer)
        return FALSE;
    MIXERLINEA line;
    MIXERCONTROLA control{};
    if (!FindVolumeControl(m_mixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, &line, &control))
        return FALSE;
    m_lineName = line.szName;
    m_controlName = control.szName;
    m_minimum = control.Bounds.dwMinimum;
    m_maximum = control.Bounds.dwMaximum;
    m_controlId = control.dwControlID;
    return TRUE;
}

// For a range of 0 to 65535, 50 percent gives 32767.5, cut to 32767, and 150 percent is clamped to
// 100 and gives 65535. Working in double keeps the product from overflowing for wide ranges.
DWORD CADMixerManager::VolumeValue(DWORD minimum, DWORD maximum, int percent)
{
    const int clamped = std::clamp(percent, 0, 100);
    const double span = double(maximum) - double(minimum);
    return DWORD(double(minimum) + double(clamped) * span / 100.0);
}

BOOL CADMixerManager::SetVolume(int percent)
{
    if (!m_mixer)
        return FALSE;
    return SetVolumeValue(VolumeValue(m_minimum, m_maximum, percent));
}

// Gives the control's raw value, not a percentage.
BOOL CADMixerManager::GetVolumeValue(DWORD* value)
{
    if (!m_mixer || !value)
        return FALSE;
    return ControlValue(m_mixer, m_controlId, value, false);
}

// The value is passed on as it is, without a check against the stored range.
BOOL CADMixerManager::SetVolumeValue(DWORD value)
{
    if (!m_mixer)
        return FALSE;
    return ControlValue(m_mixer, m_controlId, &value, true);
}

// Opens each device with a handle of its own, so the mixer held by the object is not touched. The
// listing ends at the first device that fails, and names added before it stay in the array.
BOOL CADMixerManager::ListMixerNames(CStringArray& names)
{
    const UINT count = mixerGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        HMIXER mixer = nullptr;
        if (mixerOpen(&mixer, i, 0, 0, 0) != MMSYSERR_NOERROR)
            break;
        MIXERCAPSA caps{};
        const bool ok = mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof(caps)) == MMSYSERR_NOERROR;
        if (ok)
            names.Add(CString(caps.szPname));
        mixerClose(mixer);
        if (!ok)
            break;
    }
    return FALSE;
}
