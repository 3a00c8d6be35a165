// The parts of the component object model the program uses: per-thread
// initialisation (counted, otherwise without effect here) and GUIDs.
#pragma once

#include "WinTypes.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef const GUID& REFGUID;

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

// S_OK for the first initialisation of a thread, S_FALSE for each further
// one; every successful call needs its CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

// A random (version 4) GUID from the system's random source.
HRESULT CoCreateGuid(GUID* guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": returns the characters written
// with the terminator (39), 0 when the buffer is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int maxLength);
