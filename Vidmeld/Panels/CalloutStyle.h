// The style commands shared by the callouts page and the object canvas:
// border, filling, transparency, flips and picture of one callout record,
// each through its dialog where it has one; and the text or picture step
// of editing a text or picture callout, shared with the tools panel.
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

// The kind identifiers of the text callout and the picture callout.
inline constexpr const char* kTextCalloutKind = "8E9DD123_5DE4_4116_B854_BF0950FD0026";
inline constexpr const char* kPictureCalloutKind = "8E9DD123_5DE4_4116_B854_BF0950FD0028";

// The first step of editing a callout: a text callout's text and font
// through the text dialog, a picture callout's picture through the open
// dialog "Bmp(*.Bmp)"; other kinds have none. True when the callout
// changed (false when cancelled).
bool EditCalloutContent(CalloutItem& callout, CWnd* owner);

class CMenu;

// Tracks the first submenu of menu `menuId` at screen (x, y) with the
// application's skin menu, owned by `owner`; `prepare` may check or remove
// items of that submenu first.
void TrackCalloutMenu(CWnd* owner, UINT menuId, int x, int y, const std::function<void(CMenu*)>& prepare);
