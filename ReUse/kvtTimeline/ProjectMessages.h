// The private window messages of the project's view channel. The numbers
// are the protocol between the project model and the panes; a pane ignores
// the numbers it does not handle.
#pragma once

#include "Platform/Kernel/WinTypes.h"

enum ProjectViewMessage : UINT {
    kViewMessageBase = 0x0400, // WM_USER
    kMsgLayerAdded = kViewMessageBase + 680,
    kMsgCalloutPicked = kViewMessageBase + 682,
    kMsgSelectionCommitted = kViewMessageBase + 683,
    kMsgZoomPanSelected = kViewMessageBase + 684,
    kMsgDecorChanged = kViewMessageBase + 685,
    kMsgTrackItemOpened = kViewMessageBase + 686,
    kMsgRedrawSelectedRow = kViewMessageBase + 687,
    kMsgClipBinChanged = kViewMessageBase + 689,
    kMsgSplitAtTime = kViewMessageBase + 690,
    kMsgPlayPosition = kViewMessageBase + 691,
    kMsgFirstTrackEdited = kViewMessageBase + 692,
    kMsgMarkerAdded = kViewMessageBase + 693,
    kMsgShowCurrentMarker = kViewMessageBase + 694,
    kMsgMarkerIdle = kViewMessageBase + 695,
    kMsgMarkerSelected = kViewMessageBase + 697,
    kMsgRepaintRect = kViewMessageBase + 698,
    kMsgRepaintPositionBar = kViewMessageBase + 699,
    kMsgShowTaskPage = kViewMessageBase + 3003,
    kMsgEffectPanelValue = kViewMessageBase + 3012,
    kMsgCanvasItemSelected = kViewMessageBase + 3013,
    kMsgLayerSelected = kViewMessageBase + 4001,
    kMsgLayerRedraw = kViewMessageBase + 4004,
    kMsgNewLayerProject = kViewMessageBase + 4101,
};

// wParam of kMsgPlayPosition.
constexpr WPARAM kPlayPositionPlaying = 0;
constexpr WPARAM kPlayPositionStopped = 2;
