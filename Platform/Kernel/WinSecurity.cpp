/*
 * Builds security identifiers as flat byte blocks, answers token and privilege calls from Linux
 * user ids and capabilities, and edits access lists held in the caller's memory. A token made by
 * OpenProcessToken records the rights asked for and the user id of that moment; the later token
 * calls look it up by handle and test those rights first. Privilege changes pass from the LUID
 * through kPrivileges to a capability bit, and act on the calling thread, not on the token. Access
 * lists are walked entry by entry through EndOfAces, which both adding and fetching rely on.
 */
#include "WinSecurity.h"

#include "HostPath.h"
#include "WinProcess.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <linux/capability.h>
#include <pwd.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// ---- Security identifiers ----

namespace {

// One byte of revision, one of count and six of authority: 1 + 1 + 6 = 8.
constexpr DWORD kSidHeaderSize = 8;   // revision, count, authority

// sizeof(SID) has room for a single sub-authority, so sizes are worked out from the count: two
// sub-authorities take 8 + 4 * 2 = 16 bytes.
DWORD SidSizeFor(BYTE subAuthorityCount) { return kSidHeaderSize + 4u * subAuthorityCount; }

// The sub-authorities follow the header; SID declares only the first.
DWORD* SubAuthorities(PSID sid) { return reinterpret_cast<DWORD*>(static_cast<BYTE*>(sid) + kSidHeaderSize); }

// The destination must already have room for SidSizeFor(subAuthorities.size()) bytes; the callers
// allocate or check that before they come here.
void WriteSid(PSID destination, const SID_IDENTIFIER_AUTHORITY& authority, const std::vector<DWORD>& subAuthorities)
{
    auto* sid = static_cast<SID*>(destination);
    sid->Revision = SID_REVISION;
    sid->SubAuthorityCount = static_cast<BYTE>(subAuthorities.size());
    sid->IdentifierAuthority = authority;
    std::memcpy(SubAuthorities(destination), subAuthorities.data(), subAuthorities.size() * sizeof(DWORD));
}

// "S-1-22-1-<uid>": the identifier Windows gives a Linux user.
constexpr DWORD kUnixUserSidSize = kSidHeaderSize + 8;
// For uid 1000 the sub-authorities are 1 and 1000, so the block is 01 02, then 00 00 00 00 00 16,
// then the two numbers as native DWORDs: kUnixUserSidSize, 16 bytes in all.
void WriteUnixUserSid(PSID destination, uid_t uid)
{
    WriteSid(destination, SECURITY_UNIX_AUTHORITY, {SECURITY_UNIX_USER_RID, static_cast<DWORD>(uid)});
}

} // namespace

// The count is held to 1 to 8 because there are eight value parameters, although IsValidSid
// accepts up to 15 sub-authorities.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount, DWORD subAuthority0,
                              DWORD subAuthority1, DWORD subAuthority2, DWORD subAuthority3, DWORD subAuthority4,
                              DWORD subAuthority5, DWORD subAuthority6, DWORD subAuthority7, PSID* sid)
{
    if (!authority || !sid || subAuthorityCount == 0 || subAuthorityCount > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<DWORD> values = {subAuthority0, subAuthority1, subAuthority2, subAuthority3,
                                 subAuthority4, subAuthority5, subAuthority6, subAuthority7};
    // Drops the parameters beyond the count: with a count of 2 just subAuthority0 and
    // subAuthority1 are written, and the rest are ignored whatever they hold.
    values.resize(subAuthorityCount);
    *sid = std::malloc(SidSizeFor(subAuthorityCount));
    if (!*sid) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    WriteSid(*sid, *authority, values);
    return TRUE;
}

// Pairs with the malloc in AllocateAndInitializeSid. Null is accepted, as free ignores it. A SID
// that lies inside a larger buffer, such as the one GetTokenInformation fills, must not be passed
// here.
PVOID FreeSid(PSID sid)
{
    std::free(sid);
    return nullptr;
}

// Looks at the first two bytes alone and cannot know how much memory lies behind the pointer; the
// caller answers for the block being as long as its count says.
BOOL IsValidSid(PSID sid)
{
    auto* value = static_cast<const SID*>(sid);
    return value && value->Revision == SID_REVISION && value->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

// Gives 0 for a null or invalid SID. The largest result is 8 + 4 * 15 = 68, which agrees with
// SECURITY_MAX_SID_SIZE.
DWORD GetLengthSid(PSID sid) { return IsValidSid(sid) ? SidSizeFor(static_cast<SID*>(sid)->SubAuthorityCount) : 0; }

BOOL CopySid(DWORD destinationLength, PSID destination, PSID source)
{
    if (!IsValidSid(source) || !destination) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    DWORD length = GetLengthSid(source);
    if (destinationLength < length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The two blocks must not overlap, as memcpy does not allow it.
    std::memcpy(destination, source, length);
    return TRUE;
}

// A byte comparison is enough because the layout has no padding. Comparing lengths first keeps
// memcmp inside both blocks. An invalid SID equals nothing, not even itself.
BOOL EqualSid(PSID first, PSID second)
{
    return IsValidSid(first) && IsValidSid(second) && GetLengthSid(first) == GetLengthSid(second) &&
           std::memcmp(first, second, GetLengthSid(first)) == 0;
}

// This and the next two return pointers into the SID itself, so writing through them changes it.
// They expect a non-null SID, and GetSidSubAuthority an index below the count.
PSID_IDENTIFIER_AUTHORITY GetSidIdentifierAuthority(PSID sid) { return &static_cast<SID*>(sid)->IdentifierAuthority; }
PUCHAR GetSidSubAuthorityCount(PSID sid) { return &static_cast<SID*>(sid)->SubAuthorityCount; }
PDWORD GetSidSubAuthority(PSID sid, DWORD index) { return SubAuthorities(sid) + index; }

// Made to be called twice: first with null or short buffers to learn both sizes, then with buffers
// of those sizes. The account is looked up before the sizes are tested, so an unknown name fails
// with ERROR_NONE_MAPPED even on the sizing call.
BOOL LookupAccountNameA(LPCSTR systemName, LPCSTR accountName, PSID sid, LPDWORD sidSize, LPSTR domainName,
                        LPDWORD domainSize, PSID_NAME_USE use)
{
    if (systemName && *systemName) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!accountName || !sidSize || !domainSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // "COMPUTER\name" names the same local account.
    const char* name = std::strrchr(accountName, '\\');
    name = name ? name + 1 : accountName;
    // getpwnam_r puts the strings of the entry in this buffer, so it must live as long as they are
    // used; here just the numeric uid is taken.
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    // An unknown user is reported as return value 0 with a null result, so both have to be tested.
    // A real lookup error ends in the same error code.
    if (getpwnam_r(name, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    // The zeroed array and the length one short of it keep the name terminated even when
    // gethostname cuts it without adding a terminator.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    DWORD hostLength = static_cast<DWORD>(std::strlen(host));
    // The terminator needs a place too: a host name of 5 characters needs a domain size of 6, and
    // 5 is refused. The size reported back is then 6, while after success it is 5, the length
    // without the terminator.
    if (!sid || *sidSize < kUnixUserSidSize || !domainName || *domainSize <= hostLength) {
        *sidSize = kUnixUserSidSize;
        *domainSize = hostLength + 1;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    WriteUnixUserSid(sid, found->pw_uid);
    *sidSize = kUnixUserSidSize;
    std::memcpy(domainName, host, hostLength + 1);
    *domainSize = hostLength;
    if (use)
        *use = SidTypeUser;
    return TRUE;
}

// ---- Tokens and privileges ----

namespace {

// Both fields are fixed when the token is opened: a later change of the effective user does not
// show in a token that already exists. Privileges are not kept here, since they belong to the
// thread.
class TokenObject : public KernelObject {
public:
    TokenObject(DWORD granted, uid_t user) : access(granted), uid(user) {}
    const DWORD access;
    const uid_t uid;
};

struct Privilege {
    const char* name;
    DWORD luid;          // the value Windows gives the privilege
    int capability;      // -1: held by every user
};

// SeTcbPrivilege and SeManageVolumePrivilege share CAP_SYS_ADMIN, so switching one switches the
// other; if a request names both, the later entry decides.
const Privilege kPrivileges[] = {
    {"SeLockMemoryPrivilege", 4, CAP_IPC_LOCK},
    {"SeIncreaseQuotaPrivilege", 5, CAP_SYS_RESOURCE},
    {"SeTcbPrivilege", 7, CAP_SYS_ADMIN},
    {"SeSecurityPrivilege", 8, CAP_AUDIT_CONTROL},
    {"SeTakeOwnershipPrivilege", 9, CAP_CHOWN},
    {"SeLoadDriverPrivilege", 10, CAP_SYS_MODULE},
    {"SeSystemtimePrivilege", 12, CAP_SYS_TIME},
    {"SeIncreaseBasePriorityPrivilege", 14, CAP_SYS_NICE},
    {"SeBackupPrivilege", 17, CAP_DAC_READ_SEARCH},
    {"SeRestorePrivilege", 18, CAP_DAC_OVERRIDE},
    {"SeShutdownPrivilege", 19, CAP_SYS_BOOT},
    {"SeDebugPrivilege", 20, CAP_SYS_PTRACE},
    {"SeChangeNotifyPrivilege", 23, -1},
    {"SeManageVolumePrivilege", 28, CAP_SYS_ADMIN},
};

// The table holds the low half of the LUID, so a nonzero high half can never match.
const Privilege* PrivilegeByLuid(const LUID& luid)
{
    for (const Privilege& privilege : kPrivileges) {
        if (luid.HighPart == 0 && luid.LowPart == privilege.luid)
            return &privilege;
    }
    return nullptr;
}

// The capability sets of the calling thread.
struct Capabilities {
    // Version 3 of the kernel interface splits the 64-bit sets over two data elements, which is
    // why data has two. The pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};

    bool Read() { return syscall(SYS_capget, &header, data) == 0; }
    // capset replaces the effective, permitted and inheritable sets together, so Read has to come
    // first; otherwise the zeroed data would drop them all.
    bool Write() { return syscall(SYS_capset, &header, data) == 0; }
    // Capability 19 is bit 19 of data[0]; capability 37 would be bit 37 % 32 = 5 of data[1]. The
    // number must not be negative, so table rows with -1 are skipped before these helpers are
    // used.
    static DWORD Bit(int capability) { return 1u << (capability % 32); }
    bool Effective(int capability) const { return data[capability / 32].effective & Bit(capability); }
    bool Permitted(int capability) const { return data[capability / 32].permitted & Bit(capability); }
    void SetEffective(int capability, bool on)
    {
        if (on)
            data[capability / 32].effective |= Bit(capability);
        else
            data[capability / 32].effective &= ~Bit(capability);
    }
};

} // namespace

// The requested rights are stored as they are and tested by the later calls: a token opened
// without TOKEN_QUERY is refused by GetTokenInformation, one without TOKEN_ADJUST_PRIVILEGES by
// AdjustTokenPrivileges.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token)
{
    if (!token) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (process != GetCurrentProcess() && GetProcessId(process) != static_cast<DWORD>(getpid())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *token = RegisterKernelObject(std::make_shared<TokenObject>(desiredAccess, geteuid()));
    return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information, DWORD length,
                         PDWORD returnLength)
{
    auto object = LookupKernelObjectAs<TokenObject>(token);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(object->access & TOKEN_QUERY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (informationClass != TokenUser || !returnLength) {
        SetLastError(informationClass != TokenUser ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // With 64-bit pointers this is 16 + 16 = 32 bytes. The size is stored before the buffer is
    // tested, so a call with a null buffer serves to ask for it.
    const DWORD needed = sizeof(TOKEN_USER) + kUnixUserSidSize;
    *returnLength = needed;
    if (!information || length < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* user = static_cast<TOKEN_USER*>(information);
    // The SID pointer leads into the caller's own buffer, right behind the structure. It dies with
    // that buffer, and a byte copy of the buffer would still point into the first one.
    user->User.Sid = static_cast<BYTE*>(information) + sizeof(TOKEN_USER);
    user->User.Attributes = 0;
    WriteUnixUserSid(user->User.Sid, object->uid);
    return TRUE;
}

BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid)
{
    if ((systemName && *systemName) || !name || !luid) {
        SetLastError(systemName && *systemName ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const Privilege& privilege : kPrivileges) {
        if (NamesEqualNoCase(privilege.name, name)) {
            luid->LowPart = privilege.luid;
            luid->HighPart = 0;
            return TRUE;
        }
    }
    SetLastError(ERROR_NO_SUCH_PRIVILEGE);
    return FALSE;
}

// Edits a local copy of the thread's capability sets and writes it back once after the loop, so
// either all accepted changes take effect or, when the write fails, none. The unnamed parameter is
// the size of the previousState buffer, which is not used.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD,
                           PTOKEN_PRIVILEGES previousState, PDWORD returnLength)
{
    auto object = LookupKernelObjectAs<TokenObject>(token);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(object->access & TOKEN_ADJUST_PRIVILEGES)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (disableAll) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!newState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Capabilities capabilities;
    if (!capabilities.Read()) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // allAssigned does not stop the loop: the remaining entries are still handled, and it merely
    // picks the last error at the end.
    bool allAssigned = true, changed = false;
    const LUID_AND_ATTRIBUTES* entries = newState->Privileges;   // PrivilegeCount of them
    for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& entry = entries[i];
        const Privilege* privilege = PrivilegeByLuid(entry.Luid);
        if (!privilege) {
            allAssigned = false;
            continue;
        }
        // Must come before the capability helpers, which would index with -1. A request to disable
        // such a privilege is passed over and still counts as assigned.
        if (privilege->capability < 0)
            continue;
        // REMOVED wins over ENABLED: attributes 0x6 mean disable. Since just the effective bit is
        // lowered and the permitted one stays, a removed privilege can be enabled again.
        bool enable = (entry.Attributes & SE_PRIVILEGE_ENABLED) && !(entry.Attributes & SE_PRIVILEGE_REMOVED);
        // The kernel refuses a capset whose effective set goes beyond the permitted one, so one
        // such bit would make the write fail for the other entries too.
        if (enable && !capabilities.Permitted(privilege->capability)) {
            allAssigned = false;
            continue;
        }
        if (capabilities.Effective(privilege->capability) != enable) {
            capabilities.SetEffective(privilege->capability, enable);
            changed = true;
        }
    }
    if (changed && !capabilities.Write()) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // previousState must have room for its count at least; the count of 0 is a DWORD, hence the 4
    // bytes returned.
    if (previousState)
        previousState->PrivilegeCount = 0;
    if (returnLength)
        *returnLength = previousState ? sizeof(DWORD) : 0;
    // Set on success as well, because TRUE alone does not tell the caller whether everything was
    // assigned, and an older error code must not be mistaken for the answer.
    SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    return TRUE;
}

// ---- Access lists and security descriptors ----

namespace {

// The byte offset just past the ACE entries in use, or 0 for a damaged list.
DWORD EndOfAces(const ACL* acl, DWORD stopAt = 0xFFFF, DWORD* stoppedAt = nullptr)
{
    auto* bytes = reinterpret_cast<const BYTE*>(acl);
    DWORD offset = sizeof(ACL);
    // AceCount is a WORD, so the default stopAt of 0xFFFF never cuts the walk short.
    for (DWORD i = 0; i < acl->AceCount && i < stopAt; ++i) {
        ACE_HEADER header;
        if (offset + sizeof header > acl->AclSize)
            return 0;
        // Copied out rather than read in place, because an entry's size need not keep the next one
        // aligned.
        std::memcpy(&header, bytes + offset, sizeof header);
        // A size below the header's own 4 bytes is refused; with 0 the walk would read the same
        // entry again and again.
        if (header.AceSize < sizeof header || offset + header.AceSize > acl->AclSize)
            return 0;
        offset += header.AceSize;
    }
    if (stoppedAt)
        *stoppedAt = offset;
    // An empty list gives 8, the size of the ACL header, so 0 is free to mean damage. Two entries
    // of 24 bytes give 8 + 24 + 24 = 56.
    return offset;
}

} // namespace

// The length covers the header and all entries to come, and has to fit the WORD AclSize. The bytes
// behind the header are left as they are, since AceCount 0 marks them unused.
BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision)
{
    if (!acl || length < sizeof(ACL) || length > 0xFFFF || (revision != ACL_REVISION && revision != 4)) {
        SetLastError(length < sizeof(ACL) ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *acl = ACL{static_cast<BYTE>(revision), 0, static_cast<WORD>(length), 0, 0};
    return TRUE;
}

BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid)
{
    if (!acl || !IsValidSid(sid)) {
        SetLastError(acl ? ERROR_INVALID_SID : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD end = EndOfAces(acl);
    DWORD sidLength = GetLengthSid(sid);
    // SidStart is the first DWORD of the SID itself, so the size counts from its offset: 8 + 16 =
    // 24 for a Unix user. sizeof of the structure would count those four bytes twice.
    DWORD aceSize = offsetof(ACCESS_ALLOWED_ACE, SidStart) + sidLength;
    // A damaged list and a full one end in the same error.
    if (end == 0 || end + aceSize > acl->AclSize) {
        SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
        return FALSE;
    }
    auto* bytes = reinterpret_cast<BYTE*>(acl) + end;
    ACE_HEADER header{ACCESS_ALLOWED_ACE_TYPE, static_cast<BYTE>(flags), static_cast<WORD>(aceSize)};
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + offsetof(ACCESS_ALLOWED_ACE, Mask), &mask, sizeof mask);
    std::memcpy(bytes + offsetof(ACCESS_ALLOWED_ACE, SidStart), sid, sidLength);
    // Counted after the entry is fully written, which makes it part of the list for EndOfAces and
    // GetAce.
    ++acl->AceCount;
    // The list's revision can rise but never falls.
    if (revision > acl->AclRevision)
        acl->AclRevision = static_cast<BYTE>(revision);
    return TRUE;
}

BOOL GetAce(PACL acl, DWORD index, LPVOID* ace)
{
    DWORD offset = 0;
    // The index test comes first, so the walk stops exactly at the wanted entry: index 0 gives
    // offset 8, index 1 the offset behind the first entry. The result points into the list and is
    // valid as long as the list is.
    if (!acl || !ace || index >= acl->AceCount || EndOfAces(acl, index, &offset) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *ace = reinterpret_cast<BYTE*>(acl) + offset;
    return TRUE;
}

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision)
{
    if (!descriptor || revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *static_cast<SECURITY_DESCRIPTOR*>(descriptor) = SECURITY_DESCRIPTOR{};
    static_cast<SECURITY_DESCRIPTOR*>(descriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
}

// Stores the pointer, not a copy, so the list must outlive the descriptor's use. Present with a
// null list is a state of its own: the flag is set and the pointer null, which Windows reads as
// access for everyone, unlike no list at all.
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted)
{
    auto* value = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
    if (!value || value->Revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Both flags are cleared first so that a second call leaves nothing of the earlier one; the
    // other control bits stay.
    value->Control &= ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED);
    value->Dacl = present ? dacl : nullptr;
    if (present)
        value->Control |= SE_DACL_PRESENT;
    if (present && defaulted)
        value->Control |= SE_DACL_DEFAULTED;
    return TRUE;
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* dacl, LPBOOL defaulted)
{
    auto* value = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
    if (!value || !present || !dacl || !defaulted) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *present = (value->Control & SE_DACL_PRESENT) != 0;
    *dacl = value->Dacl;
    *defaulted = (value->Control & SE_DACL_DEFAULTED) != 0;
    return TRUE;
}
