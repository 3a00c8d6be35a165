// The objects behind internet handles: a session, its connections and
// their requests, kept in the kernel's handle table. Each knows the handles
// opened under it, which close with it.
#pragma once

#include "Platform/WinInet/HttpTransfer.h"
#include "Platform/WinInet/WinInet.h"

#include <memory>
#include <string>
#include <vector>

class InternetObject : public KernelObject {
public:
    // The handle, its parent and the handles opened under it and still
    // open (guarded by the module's lock).
    HINTERNET handle = nullptr;
    std::weak_ptr<InternetObject> parent;
    std::vector<HINTERNET> children;
    INTERNET_STATUS_CALLBACK statusCallback = nullptr;
};

class InternetSession : public InternetObject {
public:
    std::string agent;
    bool proxy = true;
    long connectTimeoutMs = 60000;
    long stallTimeoutMs = 60000;
    std::string authorityFile;
};

class InternetConnection : public InternetObject {
public:
    std::shared_ptr<InternetSession> session;
    std::string server; // as it stands in a URL (an IPv6 address bracketed)
    INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
};

class InternetRequest : public InternetObject {
public:
    std::shared_ptr<InternetConnection> connection;
    HttpTransferSetup setup;
    std::vector<std::string> openHeaders; // "Referer" and "Accept", sent last
    bool streaming = false; // started by HttpSendRequestExA, not yet ended
    HttpTransfer transfer;
};

// Registers an object opened under `parent` (null for a session); its new
// handle.
HINTERNET RegisterInternetObject(const std::shared_ptr<InternetObject>& object,
                                 const std::shared_ptr<InternetObject>& parent);

// The object of a handle as the type a call needs; null with
// ERROR_INVALID_HANDLE or ERROR_INTERNET_INCORRECT_HANDLE_TYPE set.
template <class T>
std::shared_ptr<T> InternetObjectAs(HINTERNET handle)
{
    const auto object = LookupKernelObjectAs<InternetObject>(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto typed = std::dynamic_pointer_cast<T>(object);
    if (!typed)
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return typed;
}

// FALSE with the error set, or TRUE for 0.
inline BOOL InternetResult(DWORD error)
{
    if (error != 0)
        SetLastError(error);
    return error == 0;
}
