// The keyboard: key state, the US layout between keys and characters,
// TranslateMessage and hot-key registration (grabbed on the X display while
// the windows are presented there).
#include "Platform/Window/InputInjection.h"
#include "Platform/Window/WindowState.h"
#include "Platform/Window/X11Grab.h"

#include <algorithm>
#include <cstring>

using namespace winsys;

namespace {

// Keys whose character depends on Shift: plain and shifted.
struct OemKey {
    UINT key;
    char plain;
    char shifted;
};

// CharacterOfKey searches this table by key and VkKeyScanA by character, so one row serves both
// directions. The first match wins in either search, so a key or character belongs in one row.
constexpr OemKey kOemKeys[] = {
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},
};

// The index is the digit of the key: Shift+2 gives the character at index 2, '@'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// The registered keys (modifiers, key) grabbed on the X display, if one is open.
void SyncX11HotKeys()
{
    std::vector<std::pair<UINT, UINT>> keys;
    {
        // The lock covers just the copying; the block ends it before the X display is asked for
        // its grabs.
        UserLock user = LockUser();
        for (const HotKey& k : State().hotKeys)
            keys.emplace_back(k.modifiers, k.key);
    }
    SetX11HotKeyGrabs(keys);
}

} // namespace

void DeliverX11HotKeys()
{
    // The grabs are brought up to date first, so a key registered before the display was open is
    // grabbed by the time the presses are read.
    SyncX11HotKeys();
    UINT modifiers = 0, key = 0;
    while (NextX11HotKey(&modifiers, &key)) {
        HWND window = nullptr;
        int id = 0;
        {
            // The window and id are looked up under the lock and the message is posted after it. A
            // press whose registration has gone in the meantime finds no window and is dropped.
            UserLock user = LockUser();
            for (const HotKey& k : State().hotKeys)
                if (k.key == key && k.modifiers == modifiers) {
                    window = k.window;
                    id = k.id;
                    break;
                }
        }
        if (window)
            PostMessageA(window, WM_HOTKEY, static_cast<WPARAM>(id), MAKELPARAM(modifiers, key));
    }
}

unsigned char CharacterOfKey(UINT key, bool shift, bool capsLock, bool control)
{
    if (key >= 'A' && key <= 'Z') {
        // Ctrl with a letter gives the control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3,
        // whatever Shift and Caps Lock say. Without Ctrl, Shift and Caps Lock cancel each other
        // out, hence the comparison below.
        if (control)
            return static_cast<unsigned char>(key - 'A' + 1);
        return static_cast<unsigned char>((shift != capsLock) ? key : key - 'A' + 'a');
    }
    // This must stay ahead of the digits and signs: with Ctrl down they type nothing, and just
    // Enter, Backspace and Escape still give a character.
    if (control)
        return key == VK_RETURN ? '\n' : key == VK_BACK ? 0x7F : key == VK_ESCAPE ? 0x1B : 0;
    if (key >= '0' && key <= '9')
        return static_cast<unsigned char>(shift ? kShiftedDigits[key - '0'] : key);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return static_cast<unsigned char>('0' + key - VK_NUMPAD0);
    switch (key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
    }
    for (const OemKey& oem : kOemKeys)
        if (oem.key == key)
            return static_cast<unsigned char>(shift ? oem.shifted : oem.plain);
    return 0;
}

SHORT VkKeyScanA(CHAR ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z')
        return static_cast<SHORT>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<SHORT>(0x100 | c);
    if (c >= '0' && c <= '9')
        return static_cast<SHORT>(c);
    // Control codes map back to Ctrl and a letter: 3 gives 0x200 | 'C' = 0x243. The four excluded
    // codes have keys of their own in the switch below and would otherwise come out as Ctrl+H, I,
    // M and J.
    if (c >= 1 && c <= 26 && c != '\b' && c != '\t' && c != '\r' && c != '\n')
        return static_cast<SHORT>(0x200 | ('A' + c - 1));
    switch (c) {
    case ' ': return VK_SPACE;
    case '\r': return VK_RETURN;
    case '\n': return static_cast<SHORT>(0x200 | VK_RETURN);
    case '\b': return VK_BACK;
    case '\t': return VK_TAB;
    case 0x1B: return VK_ESCAPE;
    default: break;
    }
    // strchr also finds the terminating zero, so a zero character has to be ruled out by the test
    // of c. Example: '!' is at index 1 and gives 0x100 | '1' = 0x131.
    if (const char* d = strchr(kShiftedDigits, c); d && c)
        return static_cast<SHORT>(0x100 | ('0' + (d - kShiftedDigits)));
    for (const OemKey& oem : kOemKeys) {
        if (oem.plain == static_cast<char>(c))
            return static_cast<SHORT>(oem.key);
        if (oem.shifted == static_cast<char>(c))
            return static_cast<SHORT>(0x100 | oem.key);
    }
    return -1;
}

SHORT GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    UserLock user = LockUser();
    const BYTE k = State().keys[virtualKey];
    // Bit 7 of the stored byte means down and becomes the sign bit, so callers can test for a
    // negative result. Bit 0 is the toggle state, as for Caps Lock.
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    return static_cast<SHORT>(GetKeyState(virtualKey) & 0x8000);
}

BOOL GetKeyboardState(PBYTE state)
{
    if (!state)
        return FALSE;
    UserLock user = LockUser();
    // The caller's buffer must hold 256 bytes, one for each virtual key.
    memcpy(state, State().keys, 256);
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    // Key releases count as translated although they post no character; messages that are not
    // about keys return FALSE.
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    bool shift, caps, control;
    {
        UserLock user = LockUser();
        const BYTE* k = State().keys;
        shift = (k[VK_SHIFT] & 0x80) != 0;
        caps = (k[VK_CAPITAL] & 0x01) != 0;
        // Ctrl together with Alt is not taken as Ctrl, so Ctrl+Alt+A gives a plain 'a' and not the
        // control code 1.
        control = (k[VK_CONTROL] & 0x80) != 0 && !(k[VK_MENU] & 0x80);
    }
    const unsigned char c = CharacterOfKey(static_cast<UINT>(msg->wParam), shift, caps, control);
    if (c) {
        // The character keeps the key message's lParam, time and point, and a system key gives a
        // system character. It is posted, so it reaches the window through its queue and not
        // inside this call.
        const UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        if (auto w = FindShared(msg->hwnd))
            PostTo(w->queue, MSG{msg->hwnd, message, c, msg->lParam, msg->time, msg->pt}, false);
    }
    return TRUE;
}

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey)
{
    UserLock user = LockUser();
    if (window && !Find(window))
        return FALSE;
    // Other flag bits, such as MOD_NOREPEAT, are dropped, so two registrations that differ in
    // those alone count as the same key.
    modifiers &= MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;
    // A key combination can have one owner, and a window can use an id once; either clash refuses
    // the new registration.
    for (const HotKey& k : State().hotKeys)
        if ((k.modifiers == modifiers && k.key == virtualKey) || (k.window == window && k.id == id)) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    State().hotKeys.push_back(HotKey{window, id, modifiers, virtualKey});
    // SyncX11HotKeys takes the lock itself, so it is given up here before the call.
    user.unlock();
    SyncX11HotKeys();
    return TRUE;
}

BOOL UnregisterHotKey(HWND window, int id)
{
    UserLock user = LockUser();
    auto& keys = State().hotKeys;
    auto it = std::find_if(keys.begin(), keys.end(), [&](const HotKey& k) { return k.window == window && k.id == id; });
    if (it == keys.end()) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    keys.erase(it);
    user.unlock();
    SyncX11HotKeys();
    return TRUE;
}
