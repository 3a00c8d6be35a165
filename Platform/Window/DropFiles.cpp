/*
 * Keeps the files of each drop in one table until the receiving window frees them. DropFilesAt
 * finds the target, stores the paths with the client point under a new handle and posts that
 * handle. The receiver reads the entry with DragQueryFileA and DragQueryPoint and must end with
 * DragFinish, or the entry stays in the table. One mutex guards the table, as poster and receiver
 * may be on different threads.
 */
#include "Platform/Window/DropFiles.h"

#include "Platform/Window/WindowState.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

using namespace winsys;

namespace {

struct Drop {
    std::vector<std::string> paths;
    POINT client{0, 0};
    bool inClient = false;
};

std::mutex g_dropsLock;
std::map<HDROP, Drop> g_drops;

// Copies the entry out under the lock, so callers read their copy without holding it.
bool FindDrop(HDROP handle, Drop* out)
{
    std::lock_guard<std::mutex> guard(g_dropsLock);
    auto it = g_drops.find(handle);
    if (it == g_drops.end())
        return false;
    *out = it->second;
    return true;
}

} // namespace

void DragAcceptFiles(HWND window, BOOL accept)
{
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_EXSTYLE);
    SetWindowLongPtrA(window, GWL_EXSTYLE, accept ? style | WS_EX_ACCEPTFILES : style & ~WS_EX_ACCEPTFILES);
}

UINT DragQueryFileA(HDROP handle, UINT index, LPSTR buffer, UINT size)
{
    Drop drop;
    if (!FindDrop(handle, &drop))
        return 0;
    if (index == 0xFFFFFFFF)
        return static_cast<UINT>(drop.paths.size());
    if (index >= drop.paths.size())
        return 0;
    const std::string& path = drop.paths[index];
    if (!buffer)
        return static_cast<UINT>(path.size());
    if (size == 0)
        return 0;
    // One byte is kept for the NUL: a 7-byte path with size 5 gives 4 bytes and returns 4.
    const size_t n = std::min<size_t>(path.size(), size - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP handle, LPPOINT point)
{
    Drop drop;
    if (!point || !FindDrop(handle, &drop))
        return FALSE;
    *point = drop.client;
    return drop.inClient ? TRUE : FALSE;
}

void DragFinish(HDROP handle)
{
    std::lock_guard<std::mutex> guard(g_dropsLock);
    g_drops.erase(handle);
}

bool DropFilesAt(POINT screen, const std::vector<std::string>& paths)
{
    HWND target = WindowFromPoint(screen);
    // The climb goes on only from child windows, since GetParent of a popup would give its owner.
    while (target && !(GetWindowLongPtrA(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
        target = (GetWindowLongPtrA(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr;
    if (!target || paths.empty())
        return false;
    Drop drop{paths, screen, false};
    ScreenToClient(target, &drop.client);
    RECT client;
    GetClientRect(target, &client);
    drop.inClient = PtInRect(&client, drop.client) != FALSE;
    HDROP handle;
    {
        UserLock user = LockUser();
        handle = static_cast<HDROP>(NewUserHandle());
    }
    {
        std::lock_guard<std::mutex> guard(g_dropsLock);
        g_drops[handle] = std::move(drop);
    }
    // The entry is stored before the post because the receiver may query it at once; a failed post
    // removes it.
    if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0)) {
        DragFinish(handle);
        return false;
    }
    return true;
}
