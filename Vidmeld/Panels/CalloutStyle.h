// The style commands shared by the callouts page and the object canvas:
// border, filling, transparency, flips and picture of one callout record,
// each through its dialog where it has one.
#pragma once

#include "ReUse/kvtTimeline/ProjectModel.h"

#include <functional>

class CWnd;

enum class CalloutStyleResult {
    kNotStyle,  // not a style command
    kUnchanged, // a command that changes nothing (or a cancelled dialog)
    kChanged,
};

// Applies style command `id` to the callout; dialogs open over `owner`.
// The flip and transparency ids are those of the shape menu (33176..33178).
CalloutStyleResult ApplyCalloutStyle(UINT id, CalloutItem& callout, CWnd* owner);

// The open dialog of a callout picture: the chosen path, empty when cancelled.
CString ChooseCalloutPicture(CWnd* owner);

class CMenu;

// Tracks the first submenu of menu `menuId` at screen (x, y) with the
// application's skin menu, owned by `owner`; `prepare` may check or remove
// items of that submenu first.
void TrackCalloutMenu(CWnd* owner, UINT menuId, int x, int y, const std::function<void(CMenu*)>& prepare);
