/*
 * Builds a toolbar window and fills it from resources. A load parses the layout resource, hands
 * its ids to SetButtons, gives the button and image sizes to the control through SetSizes, and
 * last cuts the bitmap into an image list at the stored image width. The control window must exist
 * first, since loading and button changes are messages sent to it. The object keeps the image list
 * alive while the control draws from it.
 */
#include "Platform/Afx/AfxToolBar.h"

#include "Platform/Resource/WinResource.h"

#include <vector>

namespace {

constexpr int kButtonPadding = 7; // a button is its image plus this, both ways

struct ToolBarResource {
    WORD width = 0, height = 0;
    std::vector<UINT> ids;
};

bool ReadToolBarResource(HINSTANCE module, LPCTSTR name, ToolBarResource& out)
{
    HRSRC found = module ? FindResourceA(module, name, RT_TOOLBAR) : nullptr;
    if (!found)
        return false;
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const DWORD size = SizeofResource(module, found);
    // Reads a little-endian word: the bytes 0x10 and 0x01 give 0x0110, or 272. It runs only after
    // the null and size tests, as || stops at the first true operand.
    auto word = [&](DWORD at) { return static_cast<WORD>(bytes[at] | bytes[at + 1] << 8); };
    if (!bytes || size < 8 || word(0) != 1)
        return false;
    const WORD count = word(6);
    // Eight header bytes come before the ids, two bytes each, so three buttons need at least 14
    // bytes.
    if (size < 8 + 2u * count)
        return false;
    out.width = word(2);
    out.height = word(4);
    for (WORD i = 0; i < count; ++i)
        out.ids.push_back(word(8 + 2u * i));
    return out.width > 0 && out.height > 0;
}

} // namespace

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateEx(parent, 0, style, CRect(0, 0, 0, 0), id);
}

BOOL CToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect, UINT id)
{
    if (!parent || !parent->GetSafeHwnd())
        return FALSE;
    m_dwStyle = style & CBRS_ALL;
    DWORD windowStyle = (style & ~CBRS_ALL) | ctrlStyle;
    if (m_dwStyle & CBRS_ALIGN_BOTTOM)
        windowStyle |= CCS_BOTTOM;
    else if (!(m_dwStyle & CBRS_ALIGN_TOP))
        windowStyle |= CCS_NOPARENTALIGN | CCS_NORESIZE; // left or right: placed by its owner
    return CWnd::CreateEx(0, TOOLBARCLASSNAME, nullptr, windowStyle, CRect(0, 0, 0, 0), parent, id);
}

BOOL CToolBar::LoadToolBar(LPCTSTR name)
{
    if (!GetSafeHwnd() || !name)
        return FALSE;
    ToolBarResource resource;
    if (!ReadToolBarResource(AfxGetResourceHandle(), name, resource) &&
        !ReadToolBarResource(GetModuleHandleA(nullptr), name, resource))
        return FALSE;
    if (!SetButtons(resource.ids.data(), static_cast<int>(resource.ids.size())))
        return FALSE;
    // SetSizes must run before LoadBitmap, which reads the m_imageSize stored here. A 16 by 15
    // image gives a 23 by 22 button.
    SetSizes(SIZE{resource.width + kButtonPadding, resource.height + kButtonPadding},
             SIZE{resource.width, resource.height});
    return LoadBitmap(name);
}

BOOL CToolBar::LoadBitmap(LPCTSTR name)
{
    if (!GetSafeHwnd())
        return FALSE;
    CImageList images;
    if (!images.Create(name, m_imageSize.cx, 0, TOOLBAR_MASK_COLOUR))
        return FALSE;
    // The control gets the new list before the old one is deleted, so it is not left with a
    // destroyed handle in between. Detach then hands ownership from the local object to the
    // member.
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images.GetSafeHandle()));
    m_images.DeleteImageList();
    m_images.Attach(images.Detach());
    return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    if (!GetSafeHwnd() || count < 0)
        return FALSE;
    while (GetCount() > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    std::vector<TBBUTTON> buttons(static_cast<size_t>(count));
    int image = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        TBBUTTON& button = buttons[i];
        const UINT id = ids ? ids[i] : 0;
        button.idCommand = static_cast<int>(id);
        // Separators take no image number: the ids 100, 0, 101 get image 0, none and image 1.
        if (ids && id == 0) {
            button.fsStyle = TBSTYLE_SEP;
            button.fsState = TBSTATE_ENABLED;
        } else {
            button.fsStyle = TBSTYLE_BUTTON;
            button.fsState = TBSTATE_ENABLED;
            button.iBitmap = image++;
        }
    }
    return static_cast<BOOL>(SendMessage(TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data())));
}

void CToolBar::SetSizes(SIZE button, SIZE image)
{
    m_imageSize = image;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(image.cx, image.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(button.cx, button.cy));
    SendMessage(TB_AUTOSIZE);
}

UINT CToolBar::GetItemID(int index) const
{
    TBBUTTON button{};
    if (index < 0 || !SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)))
        return 0;
    return static_cast<UINT>(button.idCommand);
}

void CToolBar::GetItemRect(int index, LPRECT rect) const
{
    if (rect && (index < 0 || !SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect))))
        SetRectEmpty(rect);
}
