// The filter page's working copy of an image layer's picture and the way
// back: the picture composed over opaque white, its alpha kept as the
// copy's alpha plane, and the copy's pixels taken out of white again where
// their alpha lies between 0 and 255, so that an unchanged copy gives the
// picture back.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/ImageKit/KitImage.h"

#include <memory>

// A true-colour kit image of the picture over white with its alpha plane
// (none when the picture is opaque); false for an empty or unreadable one.
bool MakeLayerWorkImage(Gdiplus::Bitmap* picture, ImageKit::KitImage& work);

// A new 32-bit ARGB picture of the working copy; null for an empty copy.
std::unique_ptr<Gdiplus::Bitmap> MakeLayerPicture(const ImageKit::KitImage& work);
// The same, taking the working copy's rows over where it can: the copy is
// left empty.
std::unique_ptr<Gdiplus::Bitmap> TakeLayerPicture(ImageKit::KitImage& work);
