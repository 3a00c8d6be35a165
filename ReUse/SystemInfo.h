// Small operations on the platform: the pointing-hand cursor, the processor
// identification, the Windows version code, the current user's security identifier, process
// privileges and the access rights of registry keys.
//
// On this platform (see Platform/WinSecurity.h):
// - a user's identifier is "S-1-22-1-<uid>";
// - privileges are the Linux capabilities closest to them, and a change
//   holds for the calling thread only (Linux keeps capabilities per thread);
// - there is no registry: every key is missing, so the key operations fail
//   as they do on Windows for a missing key.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinSecurity.h"
#include "Platform/Window/WinUser.h"

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))
#define KEY_ALL_ACCESS 0x000F003Fu

// The system's pointing-hand cursor (IDC_HAND): shared, never destroyed by
// the caller; null when the system has none.
HCURSOR LoadHandCursor();

// 32 upper-case hexadecimal digits: the processor identification words of
// leaves 1 (EDX, EAX) and 3 (EDX, ECX). Processors without that
// instruction give the machine identifier of /etc/machine-id instead.
CString GetProcessorIdText();
// 0 for Windows 2000 (5.0), 1 for Windows XP (5.1), -1 otherwise: always
// -1 here, this platform being neither.
int GetWindowsVersionCode();

// Enables or disables one privilege of the token. FALSE, with an error line
// on the standard output, when the privilege is unknown or could not be
// enabled.
BOOL SetTokenPrivilege(HANDLE token, LPCSTR privilege, BOOL enable);
// The same for this process's token; TRUE once the token could be opened,
// whatever the privilege step gave.
BOOL EnableProcessPrivilege(LPCSTR privilege, BOOL enable);

// "S-1-<authority>-<sub-authority>...": the buffer must hold 200 characters.
void SidToText(PSID sid, char* text);
// The SID text of the local account named 用户名, written only when that
// account exists; always TRUE.
BOOL GetAccountSidText(char* text);
// A copy of the current user's SID on the process heap (free it with
// HeapFree); FALSE when the token cannot be read.
BOOL GetCurrentUserSid(PSID* sid);

BOOL GetRegKeyDacl(HKEY root, LPCSTR subKey, PSECURITY_DESCRIPTOR* descriptor);
// A DACL granting the user, then the local system account, full access to a
// key, inherited by sub-keys and values; the ACL is on the process heap.
BOOL BuildUserSystemDacl(PSID user, PSECURITY_DESCRIPTOR descriptor, PACL* acl);
BOOL SetRegKeyDacl(HKEY root, LPCSTR subKey, PSECURITY_DESCRIPTOR descriptor, BOOL recursive);
