// The table of kernel object handles (files, searches, events, mutexes,
// threads, processes). Handle values are never reused within a process, so a
// closed handle fails cleanly instead of reaching a newer object.
#pragma once

#include "WinTypes.h"

#include <memory>

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// Registers an object and returns its new handle.
HANDLE RegisterKernelObject(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null for a closed, unknown or invalid one.
std::shared_ptr<KernelObject> LookupKernelObject(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupKernelObjectAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupKernelObject(handle));
}

// Removes the handle; the object lives on while someone still holds it.
BOOL CloseHandle(HANDLE handle);

DWORD GetLastError();
void SetLastError(DWORD error);
// The Windows error code closest to a POSIX errno value.
DWORD ErrorFromErrno(int error);
