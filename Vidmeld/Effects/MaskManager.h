// The masks: pictures read from a tab-separated list file (one enciphered
// picture file and one thumbnail per mask), laid over a frame by DrawMask
// and used by the picture-in-picture overlay to cut a track's picture out.
//
// The mask picture list is handed out as a shared handle: the list a
// handle shows never changes, and loading more masks makes a new list, so
// a frame being composed on another thread always reads a whole list that
// stays alive while it is held.
#pragma once

#include "Vidmeld/Effects/VideoEffectManager.h"

#include "ReUse/kvtTimeline/ProjectModel.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxTypes.h"

#include <mutex>

class CMaskManager {
public:
    CMaskManager();
    virtual ~CMaskManager();
    CMaskManager(const CMaskManager&) = delete;
    CMaskManager& operator=(const CMaskManager&) = delete;

    // Reads the list file (column 0 the mask names, column 1 kept), then
    // loads the masks of the names.
    void LoadMaskList(const CString& path);
    // Appends, for every mask name, "<folder of path>\<name>.dat" to the
    // mask pictures and "<folder>\<name>Thumb.dat" to the thumbnails (null
    // where a file does not load), then publishes the mask pictures.
    void LoadMasks(const CString& path);

    // The frame stretched into the target rectangle and, for a mask number
    // of 1 or more, the mask picture over it in the mask rectangle (percent
    // of the frame's own size at the graphics' origin; empty: the whole
    // frame), its pure white (0xFFFFFFFF) pixels left out. A null mask, a
    // number below 1 or a null frame draws nothing.
    void DrawMask(Gdiplus::Graphics* graphics, const CRect* target, Gdiplus::Image* frame,
                  const PipMaskSettings* mask) const;

    // A handle on the current mask pictures (never null).
    MaskPictureListPtr MaskPictures() const;
    const EffectPictureList& Thumbnails() const { return m_thumbnails; }
    const CStringArray& MaskNames() const { return m_names; }
    const CStringArray& SecondColumn() const { return m_second; }

private:
    CPtrArray m_columns; // m_names, m_second
    mutable std::mutex m_picturesLock; // a handle is taken or replaced whole
    MaskPictureListPtr m_pictures;
    EffectPictureList m_thumbnails;
    CStringArray m_names;
    CStringArray m_second;
};

// The mask pictures of the mask manager that loaded masks last (what the
// play clock draws with); null until one has.
MaskPictureListPtr PublishedMaskPictures();
