/*
 * Loads mask pictures by name and lays one of them over a video frame. LoadMaskList fills the name
 * columns, LoadMasks builds a longer picture list from the names, and DrawMask picks its picture
 * by mask number. A new list is filled completely before the member handle and the file-wide
 * handle are switched to it, each under its own lock, so a reader on another thread gets either
 * the old list or the new one.
 */
#include "Vidmeld/Effects/MaskManager.h"

#include "Platform/Kernel/HeldInt.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/TextFiles.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_publishedLock;
MaskPictureListPtr g_published;

} // namespace

MaskPictureListPtr PublishedMaskPictures()
{
    std::lock_guard<std::mutex> hold(g_publishedLock);
    return g_published;
}

CMaskManager::CMaskManager() : m_pictures(std::make_shared<const MaskPictureList>())
{
    m_columns.Add(&m_names);
    m_columns.Add(&m_second);
}

CMaskManager::~CMaskManager() = default;

MaskPictureListPtr CMaskManager::MaskPictures() const
{
    std::lock_guard<std::mutex> hold(m_picturesLock);
    return m_pictures;
}

void CMaskManager::LoadMaskList(const CString& path)
{
    LoadTabTable(path, m_columns);
    LoadMasks(path);
}

void CMaskManager::LoadMasks(const CString& path)
{
    const CString folder = GetFolderOfPath(path) + "\\";
    // Works on a copy because handles already given out may still be reading the current list.
    auto pictures = std::make_shared<MaskPictureList>(*MaskPictures());
    for (const CString& name : m_names) {
        pictures->push_back(LoadDataPicture(folder + name + ".dat"));
        m_thumbnails.push_back(LoadDataPicture(folder + name + "Thumb.dat"));
    }
    {
        std::lock_guard<std::mutex> hold(m_picturesLock);
        m_pictures = pictures;
    }
    std::lock_guard<std::mutex> hold(g_publishedLock);
    g_published = pictures;
}

void CMaskManager::DrawMask(Gdiplus::Graphics* graphics, const CRect* target, Gdiplus::Image* frame,
                            const PipMaskSettings* mask) const
{
    if (!graphics || !target || !frame || !mask || mask->MaskNumber() < 1)
        return;
    const double width = frame->GetWidth();
    const double height = frame->GetHeight();
    const size_t index = static_cast<size_t>(mask->MaskNumber());
    const MaskPictureListPtr pictures = MaskPictures();
    // The mask number is the list index itself, so number 1 takes the second entry. A number past
    // the end gives null, and then just the frame is drawn.
    Gdiplus::Image* picture = index < pictures->size() ? (*pictures)[index].get() : nullptr;

    double left = mask->Left(), top = mask->Top(), right = mask->Right(), bottom = mask->Bottom();
    if (right - left <= 0 || bottom - top <= 0)
        left = 0, top = 0, right = 100, bottom = 100;
    // In a frame 1920 wide, left 25 and right 75 give x 480 and width 960.
    const Gdiplus::Rect maskRect(HeldInt32(left / 100 * width), HeldInt32(top / 100 * height),
                                 HeldInt32((right - left) / 100 * width), HeldInt32((bottom - top) / 100 * height));

    graphics->DrawImage(frame, Gdiplus::Rect(target->left, target->top, target->Width(), target->Height()));
    if (!picture)
        return;
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorKey(Gdiplus::Color(255, 255, 255, 255), Gdiplus::Color(255, 255, 255, 255));
    graphics->DrawImage(picture, maskRect, 0, 0, static_cast<INT>(picture->GetWidth()),
                        static_cast<INT>(picture->GetHeight()), Gdiplus::UnitPixel, &attributes);
}
