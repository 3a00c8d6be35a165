// The control helpers of dialogs: check boxes, radio buttons and numbers.
#include "Platform/Window/Dialog.h"

#include "Platform/Window/BasicControls.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND button = GetDlgItem(dialog, id);
    if (!button)
        return FALSE;
    SendMessageA(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    return button ? static_cast<UINT>(SendMessageA(button, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    // Both ends are included and ids without a control are skipped. A check id outside the range
    // leaves the whole range unchecked.
    for (int id = first; id <= last; ++id)
        if (HWND button = GetDlgItem(dialog, id))
            SendMessageA(button, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    char text[16];
    // The same bits print differently: 4294967295 gives "-1" when signed. The longest text,
    // "-2147483648", fits with its terminator.
    if (isSigned)
        snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        snprintf(text, sizeof text, "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    // Cleared first so that each early return reports failure; the returned 0 alone could be a
    // real value.
    if (translated)
        *translated = FALSE;
    char text[64];
    if (!GetDlgItem(dialog, id))
        return 0;
    GetDlgItemTextA(dialog, id, text, sizeof text);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (negative && !isSigned)
        return 0;
    if (*p == '-' || *p == '+')
        ++p;
    // strtoull would itself skip blanks and take another sign, so "- 5" and "+-5" are turned away
    // here.
    if (*p < '0' || *p > '9')
        return 0;
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = strtoull(p, &end, 10);
    while (*end == ' ' || *end == '\t')
        ++end;
    // Rejects trailing text such as "12a" and numbers beyond 64 bits.
    if (*end || errno == ERANGE)
        return 0;
    UINT value;
    if (isSigned) {
        // The negative side reaches one further, so "-2147483648" is accepted and "2147483648" is
        // not.
        if (negative ? magnitude > 2147483648ULL : magnitude > 2147483647ULL)
            return 0;
        // Negated in 64 bits, then narrowed: "-5" comes back as 4294967291, which the caller casts
        // to int.
        value = static_cast<UINT>(negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude));
    } else {
        if (magnitude > 4294967295ULL)
            return 0;
        value = static_cast<UINT>(magnitude);
    }
    if (translated)
        *translated = TRUE;
    return value;
}
