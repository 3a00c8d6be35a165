/*
 * Checks the system helpers against a Linux machine: the process's user id and the thread's
 * capability masks in /proc serve as the independent truth for the Windows-style identities and
 * privileges. SIDs are compared in text form through TextOf, while access lists are also checked
 * entry by entry. Several calls are expected to fail, and there the tests look at the error code,
 * the printed message or the untouched output. Memory from the helpers goes back to the process
 * heap, whereas SIDs from AllocateAndInitializeSid go to FreeSid.
 */
#include "ReUse/SystemInfo.h"

#include "Platform/Kernel/WinHeap.h"
#include "Platform/Kernel/WinProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The effective capability mask of the calling thread, from /proc.
uint64_t EffectiveCapabilities()
{
    // The thread-self path matters because the privilege test changes a helper thread; /proc/self
    // would show the main thread's mask.
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number is hexadecimal and follows the seven characters of the label; stoull skips
        // the tab between them. Without such a line the result is 0, the same as holding no
        // capability.
        if (line.rfind("CapEff:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

// The permitted mask bounds what a thread may switch on in its effective mask, so it decides which
// outcome the privilege test expects.
uint64_t PermittedCapabilities()
{
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapPrm:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

std::string TextOf(PSID sid)
{
    // The longest SID has fifteen sub-authorities of up to ten digits, each with a dash. That is
    // 165 characters plus a short prefix, so 200 is enough.
    char text[200];
    SidToText(sid, text);
    return text;
}

} // namespace

TEST(SystemInfo, ProcessorIdIsThirtyTwoUpperCaseHexDigits)
{
    CString id = GetProcessorIdText();
    ASSERT_EQ(id.GetLength(), 32);
    for (int i = 0; i < id.GetLength(); ++i)
        EXPECT_TRUE(std::strchr("0123456789ABCDEF", id[i])) << id.GetString();
    EXPECT_EQ(GetProcessorIdText(), id);
    EXPECT_EQ(GetWindowsVersionCode(), -1);
}

TEST(SystemInfo, SidTexts)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
    EXPECT_EQ(TextOf(system), "S-1-5-18");
    FreeSid(system);
    PSID long_ = nullptr;
    // The sub-authority 4294967295 would print as -1 if it were treated as signed.
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 5, 21, 4294967295u, 2, 3, 1001, 0, 0, 0, &long_));
    EXPECT_EQ(TextOf(long_), "S-1-5-21-4294967295-2-3-1001");
    FreeSid(long_);

    PSID user = nullptr;
    ASSERT_TRUE(GetCurrentUserSid(&user));
    EXPECT_EQ(TextOf(user), "S-1-22-1-" + std::to_string(geteuid()));
    HeapFree(GetProcessHeap(), 0, user);

    // An account that exists maps to its uid; the fixed account name of
    // GetAccountSidText exists on no test machine, so nothing is written.
    alignas(DWORD) BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid, domainSize = 0;
    char domain[256];
    SID_NAME_USE use;
    // The domain size of 0 makes the first call fail, but that call also stores the size needed,
    // which lets the identical second call succeed.
    EXPECT_FALSE(LookupAccountNameA(nullptr, "root", sid, &sidSize, domain, &domainSize, &use));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_TRUE(LookupAccountNameA(nullptr, "root", sid, &sidSize, domain, &domainSize, &use));
    EXPECT_EQ(TextOf(sid), "S-1-22-1-0");
    EXPECT_EQ(use, SidTypeUser);
    char text[200] = "untouched";
    // The result is TRUE even though the account was not found, so only the buffer shows whether a
    // text was written.
    EXPECT_TRUE(GetAccountSidText(text));
    EXPECT_STREQ(text, "untouched");
}

TEST(SystemInfo, PrivilegesFollowTheThreadsCapabilities)
{
    // Capabilities are per thread: the changes stay on this helper thread.
    std::thread([] {
        HANDLE token = nullptr;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
        struct Case {
            const char* privilege;
            // Linux numbers: 25 is CAP_SYS_TIME, 24 CAP_SYS_RESOURCE and 19 CAP_SYS_PTRACE.
            int capability;
        } cases[] = {{SE_SYSTEMTIME_NAME, 25}, {"SeIncreaseQuotaPrivilege", 24}, {SE_DEBUG_NAME, 19}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.privilege);
            const uint64_t bit = 1ull << c.capability;
            if (PermittedCapabilities() & bit) {
                // Switching off comes first, so that the later switching on is a visible change
                // even if the bit was set from the start.
                EXPECT_TRUE(SetTokenPrivilege(token, c.privilege, FALSE));
                EXPECT_FALSE(EffectiveCapabilities() & bit);
                EXPECT_TRUE(SetTokenPrivilege(token, c.privilege, TRUE));
                EXPECT_TRUE(EffectiveCapabilities() & bit);
            } else {
                testing::internal::CaptureStdout();
                EXPECT_FALSE(SetTokenPrivilege(token, c.privilege, TRUE));
                // 1300 is ERROR_NOT_ALL_ASSIGNED; an ordinary user without the capability takes
                // this branch.
                EXPECT_EQ(testing::internal::GetCapturedStdout(), "AdjustTokenPrivileges error: 1300\n");
            }
        }
        EXPECT_TRUE(SetTokenPrivilege(token, SE_CHANGE_NOTIFY_NAME, TRUE));   // every user holds it
        CloseHandle(token);

        testing::internal::CaptureStdout();
        EXPECT_TRUE(EnableProcessPrivilege("SeNoSuchPrivilege", TRUE));   // TRUE whatever the step gave
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "LookupPrivilegeValue error: 1313\n");

        // A token opened for queries only cannot adjust.
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
        testing::internal::CaptureStdout();
        EXPECT_FALSE(SetTokenPrivilege(token, SE_CHANGE_NOTIFY_NAME, TRUE));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "AdjustTokenPrivileges error: 5\n");
        CloseHandle(token);
    }).join();
}

TEST(SystemInfo, UserSystemDaclGrantsBothAccountsFullInheritedAccess)
{
    PSID user = nullptr;
    ASSERT_TRUE(GetCurrentUserSid(&user));
    SECURITY_DESCRIPTOR descriptor;
    PACL acl = nullptr;
    ASSERT_TRUE(BuildUserSystemDacl(user, &descriptor, &acl));
    EXPECT_EQ(acl->AceCount, 2);
    // The ACL header takes 8 bytes and each entry 8 before its SID, which makes the 24. With a
    // 16-byte user SID the total is 16 + 12 + 24 = 52.
    EXPECT_EQ(acl->AclSize, GetLengthSid(user) + 12 + 24);   // S-1-5-18 takes 12 bytes
    const char* expected[] = {"", "S-1-5-18"};
    std::string userText = TextOf(user);
    // The pointer refers into userText, which must therefore stay alive and unchanged through the
    // loop.
    expected[0] = userText.c_str();
    for (DWORD i = 0; i < 2; ++i) {
        LPVOID entry = nullptr;
        ASSERT_TRUE(GetAce(acl, i, &entry));
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        // 3 combines object and container inheritance, so subkeys and values receive the entry
        // too.
        EXPECT_EQ(ace->Header.AceFlags, 3);
        EXPECT_EQ(ace->Mask, KEY_ALL_ACCESS);
        // SidStart is the first DWORD of a SID stored inside the entry, so its address serves as
        // the SID.
        EXPECT_EQ(TextOf(&ace->SidStart), expected[i]);
    }
    BOOL present = FALSE, defaulted = TRUE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(&descriptor, &present, &dacl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_FALSE(defaulted);
    // The descriptor points at the list instead of copying it, so acl may be freed only after the
    // last use of the descriptor.
    EXPECT_EQ(dacl, acl);
    // The list is full: nothing more fits.
    EXPECT_FALSE(AddAccessAllowedAceEx(acl, ACL_REVISION, 0, 1, user));
    HeapFree(GetProcessHeap(), 0, acl);
    HeapFree(GetProcessHeap(), 0, user);
}

TEST(SystemInfo, RegistryKeysAreMissing)
{
    // The bogus start value shows that a failed call resets the output to null.
    PSECURITY_DESCRIPTOR descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(1);
    EXPECT_FALSE(GetRegKeyDacl(HKEY_CURRENT_USER, "Software\\Vidmeld", &descriptor));
    EXPECT_EQ(descriptor, nullptr);
    SECURITY_DESCRIPTOR any;
    InitializeSecurityDescriptor(&any, SECURITY_DESCRIPTOR_REVISION);
    EXPECT_FALSE(SetRegKeyDacl(HKEY_CURRENT_USER, "Software\\Vidmeld", &any, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SetRegKeyDacl(HKEY_CURRENT_USER, nullptr, &any, FALSE));
}

TEST(SystemInfo, HandCursorIsTheSharedSystemHand)
{
    HCURSOR first = LoadHandCursor();
    ASSERT_NE(first, nullptr);
    // Cursors are compared by handle: repeated calls must give the same shared object, which the
    // caller does not destroy.
    EXPECT_EQ(LoadHandCursor(), first);
    EXPECT_EQ(first, LoadCursorA(nullptr, IDC_HAND));
    EXPECT_NE(first, LoadCursorA(nullptr, IDC_ARROW));
}
