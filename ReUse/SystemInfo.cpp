/*
 * Reads processor, user and process-right data through Win32-style calls, and answers registry
 * requests with fixed failures. EnableProcessPrivilege opens the process token and hands it to
 * SetTokenPrivilege; GetAccountSidText looks an account up and leaves the text form to SidToText.
 * No state is kept between calls, and blocks handed out on the process heap belong to the caller.
 */
#include "SystemInfo.h"

#include "Platform/Kernel/WinHeap.h"
#include "Platform/Kernel/WinProcess.h"

#include <cstdio>
#include <fstream>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

CString GetProcessorIdText()
{
    CString text;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    unsigned highestLeaf = __get_cpuid_max(0, nullptr);
    __cpuid(1, eax, ebx, ecx, edx);
    text.Format("%08X%08X", edx, eax);
    // Zeroed so that a processor without leaf 3 still gives 32 digits, the last 16 of them zeros.
    eax = ebx = ecx = edx = 0;
    if (highestLeaf >= 3)
        __cpuid(3, eax, ebx, ecx, edx);
    text.AppendFormat("%08X%08X", edx, ecx);
#else
    std::string id;
    std::ifstream("/etc/machine-id") >> id;
    // A shorter or unreadable identifier is padded with zeros and a longer one is cut, so the
    // length is fixed.
    id.resize(32, '0');
    text = id.c_str();
    text.MakeUpper();
#endif
    return text;
}

int GetWindowsVersionCode() { return -1; }

BOOL SetTokenPrivilege(HANDLE token, LPCSTR privilege, BOOL enable)
{
    LUID luid;
    if (!LookupPrivilegeValueA(nullptr, privilege, &luid)) {
        std::printf("LookupPrivilegeValue error: %u\n", static_cast<unsigned>(GetLastError()));
        return FALSE;
    }
    TOKEN_PRIVILEGES privileges;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = luid;
    privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    // A privilege the token does not hold is reported through the last
    // error while the call itself succeeds.
    if (!AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr) ||
        GetLastError() == ERROR_NOT_ALL_ASSIGNED) {
        std::printf("AdjustTokenPrivileges error: %u\n", static_cast<unsigned>(GetLastError()));
        return FALSE;
    }
    return TRUE;
}

BOOL EnableProcessPrivilege(LPCSTR privilege, BOOL enable)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token))
        return FALSE;
    SetTokenPrivilege(token, privilege, enable);
    CloseHandle(token);
    return TRUE;
}

// Appends the authority and then each sub-authority, with length marking where the next piece
// goes: authority 5 with the sub-authority 18 gives "S-1-5-18". An invalid SID leaves an empty
// text.
void SidToText(PSID sid, char* text)
{
    if (!text)
        return;
    *text = '\0';
    if (!IsValidSid(sid))
        return;
    // Only the last of the six authority bytes is printed, which is the whole value below 256.
    // With 15 sub-authorities of ten digits the text takes 7 + 15 * 11 = 172 characters.
    int length = std::sprintf(text, "S-1-%lu", static_cast<unsigned long>(GetSidIdentifierAuthority(sid)->Value[5]));
    for (BYTE i = 0; i < *GetSidSubAuthorityCount(sid); ++i)
        length += std::sprintf(text + length, "-%lu", static_cast<unsigned long>(*GetSidSubAuthority(sid, i)));
}

BOOL GetAccountSidText(char* text)
{
    // Aligned because a SID holds DWORD sub-authorities. The largest SID takes 8 + 15 * 4 = 68
    // bytes.
    alignas(DWORD) BYTE sid[100];
    DWORD sidSize = sizeof sid;
    char domain[MAX_PATH];
    DWORD domainSize = sizeof domain;
    SID_NAME_USE use;
    if (LookupAccountNameA(nullptr, "\xE7\x94\xA8\xE6\x88\xB7\xE5\x90\x8D", sid, &sidSize, domain, &domainSize, &use))
        SidToText(sid, text);
    return TRUE;
}

BOOL GetCurrentUserSid(PSID* sid)
{
    if (!sid)
        return FALSE;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return FALSE;
    BOOL copied = FALSE;
    DWORD size = 0;
    // The first call has no buffer and is expected to fail, giving the size needed.
    if (!GetTokenInformation(token, TokenUser, nullptr, 0, &size) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        HANDLE heap = GetProcessHeap();
        LPVOID information = HeapAlloc(heap, 0, size);
        if (information && GetTokenInformation(token, TokenUser, information, size, &size)) {
            // This SID points into the information block, so it must be copied before that block
            // is freed.
            PSID user = static_cast<TOKEN_USER*>(information)->User.Sid;
            DWORD length = GetLengthSid(user);
            PSID copy = HeapAlloc(heap, 0, length);
            if (copy && CopySid(length, copy, user)) {
                *sid = copy;
                copied = TRUE;
            } else {
                HeapFree(heap, 0, copy);
            }
        }
        HeapFree(heap, 0, information);
    }
    CloseHandle(token);
    return copied;
}

BOOL GetRegKeyDacl(HKEY, LPCSTR, PSECURITY_DESCRIPTOR* descriptor)
{
    if (descriptor)
        *descriptor = nullptr;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}

BOOL BuildUserSystemDacl(PSID user, PSECURITY_DESCRIPTOR descriptor, PACL* acl)
{
    if (!IsValidSid(user) || !descriptor || !acl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system))
        return FALSE;
    // The list header and the two entry headers take 24 bytes.
    DWORD size = GetLengthSid(user) + GetLengthSid(system) + 24;
    HANDLE heap = GetProcessHeap();
    // Of the 24 bytes, 8 are the ACL header and 8 go to each entry for its header and access mask.
    auto* list = static_cast<PACL>(HeapAlloc(heap, 0, size));
    const DWORD inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    // The chain stops at the first failure. The descriptor keeps a pointer to the list, not a
    // copy, so the list must live as long as the descriptor is used.
    BOOL built = list && InitializeAcl(list, size, ACL_REVISION) &&
                 AddAccessAllowedAceEx(list, ACL_REVISION, inherited, KEY_ALL_ACCESS, user) &&
                 AddAccessAllowedAceEx(list, ACL_REVISION, inherited, KEY_ALL_ACCESS, system) &&
                 InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                 SetSecurityDescriptorDacl(descriptor, TRUE, list, FALSE);
    // The entries hold their own copies of the SID, so it can go on success and failure alike.
    FreeSid(system);
    if (!built) {
        HeapFree(heap, 0, list);
        return FALSE;
    }
    *acl = list;
    return TRUE;
}

BOOL SetRegKeyDacl(HKEY, LPCSTR subKey, PSECURITY_DESCRIPTOR, BOOL)
{
    SetLastError(subKey ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return FALSE;
}

HCURSOR LoadHandCursor() { return LoadCursorA(nullptr, IDC_HAND); }
