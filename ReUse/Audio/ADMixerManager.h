// The master playback volume through the mixer: the speakers line's volume
// control set to a percentage of its range.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/WinMM/MMSystem.h"

class CADMixerManager {
public:
    CADMixerManager() = default;
    virtual ~CADMixerManager() = default;

    BOOL Init();
    BOOL OpenMixer(int index);
    BOOL CloseMixer();
    BOOL FindMasterVolume();
    // percent is clamped to 0..100.
    BOOL SetVolume(int percent);
    BOOL GetVolumeValue(DWORD* value);
    BOOL SetVolumeValue(DWORD value);
    BOOL ListMixerNames(CStringArray& names);

    // The value SetVolume sets for a percent of a control's range.
    static DWORD VolumeValue(DWORD minimum, DWORD maximum, int percent);
    // The volume control of an open mixer's destination line of a component
    // type (speakers, recording); FALSE when there is none.
    static BOOL FindVolumeControl(HMIXER mixer, DWORD componentType, MIXERLINEA* line, MIXERCONTROLA* control);
    // Reads or writes a control's one unsigned value (all channels alike).
    static BOOL ControlValue(HMIXER mixer, DWORD controlId, DWORD* value, bool write);

private:
    UINT m_deviceCount = 0;
    HMIXER m_mixer = nullptr;
    MIXERCAPSA m_caps{};
    CString m_lineName;
    CString m_controlName;
    DWORD m_minimum = 0;
    DWORD m_maximum = 0;
    DWORD m_controlId = 0;
};
