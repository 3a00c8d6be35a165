// The internet functions of the platform for HTTP clients: a session, its
// connections to servers and their requests, each behind an HINTERNET
// handle, in synchronous mode (every call blocks on the caller's thread).
// A request sends its headers and body and then reads the reply's bytes as
// the server sends them. Failures set GetLastError to an ERROR_INTERNET_*
// code (or a kernel one for bad handles and arguments).
//
// Within that: HTTP and HTTPS (INTERNET_FLAG_SECURE) only, peers checked
// against the trusted authorities by certificate and name; a GET request
// follows up to ten redirections to HTTP or HTTPS addresses unless
// INTERNET_FLAG_NO_AUTO_REDIRECT is given (other verbs never: a 3xx reply
// is their reply); no cache, so INTERNET_FLAG_RELOAD is what every request
// does anyway and INTERNET_FLAG_NO_CACHE_WRITE and
// INTERNET_FLAG_KEEP_CONNECTION change nothing.
#pragma once

#include "Platform/Kernel/KernelHandle.h"

typedef LPVOID HINTERNET;
typedef WORD INTERNET_PORT;

// Access types of InternetOpenA: the system's proxy settings (the
// http_proxy, https_proxy and no_proxy environment; the loopback address
// never goes through a proxy), or none.
#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1

#define INTERNET_SERVICE_HTTP 3
#define INTERNET_INVALID_PORT_NUMBER 0 // the default port of the request's scheme
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

// Request flags of HttpOpenRequestA.
#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000u

// Session options of InternetSetOptionA: a DWORD of milliseconds. The
// receive timeout ends a request whose transfer stalls that long, in
// either direction.
#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6

#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_INTERNAL_ERROR 12004L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_INVALID_OPTION 12009L
#define ERROR_INTERNET_BAD_OPTION_LENGTH 12010L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_INTERNET_CONNECTION_RESET 12031L
#define ERROR_INTERNET_SEC_CERT_DATE_INVALID 12037L
#define ERROR_INTERNET_SEC_CERT_CN_INVALID 12038L
#define ERROR_INTERNET_INVALID_CA 12045L
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152L
#define ERROR_HTTP_INVALID_HEADER 12153L
#define ERROR_INTERNET_OPERATION_CANCELLED 12017L
#define ERROR_HTTP_HEADER_NOT_FOUND 12150L
#define ERROR_HTTP_INVALID_QUERY_REQUEST 12154L
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157L

// The request headers and body length of HttpSendRequestExA.
typedef struct _INTERNET_BUFFERSA {
    DWORD dwStructSize;
    struct _INTERNET_BUFFERSA* Next;
    LPCSTR lpcszHeader;
    DWORD dwHeadersLength;
    DWORD dwHeadersTotal;
    LPVOID lpvBuffer;
    DWORD dwBufferLength;
    DWORD dwBufferTotal;
    DWORD dwOffsetLow;
    DWORD dwOffsetHigh;
} INTERNET_BUFFERSA, *LPINTERNET_BUFFERSA;

// The status callback: told INTERNET_STATUS_RECEIVING_RESPONSE about every
// 50 ms while a call on a request waits for the server, on the calling
// thread, with the context the request was opened with.
typedef void (*INTERNET_STATUS_CALLBACK)(HINTERNET hInternet, DWORD_PTR dwContext, DWORD dwInternetStatus,
                                         LPVOID lpvStatusInformation, DWORD dwStatusInformationLength);
#define INTERNET_STATUS_RECEIVING_RESPONSE 40
#define INTERNET_INVALID_STATUS_CALLBACK (reinterpret_cast<INTERNET_STATUS_CALLBACK>(-1L))

// A session: the agent names the "User-Agent" header (none when null).
HINTERNET InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy, LPCSTR lpszProxyBypass,
                        DWORD dwFlags);
// A connection of the session to a server (a host name or an IPv4 or IPv6
// address) for HTTP; nothing is sent until a request is.
HINTERNET InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort,
                           LPCSTR lpszUserName, LPCSTR lpszPassword, DWORD dwService, DWORD dwFlags,
                           DWORD_PTR dwContext);
// Closes a handle and every handle opened under it, ending their transfers.
// A request's handle closed by the status callback during a call cancels
// that call (ERROR_INTERNET_OPERATION_CANCELLED).
BOOL InternetCloseHandle(HINTERNET hInternet);
// Sets the status callback of a handle, which the handles opened under it
// afterwards take; a request calls it only when opened with a non-zero
// context. The previous callback, INTERNET_INVALID_STATUS_CALLBACK for a
// bad handle.
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET hInternet, INTERNET_STATUS_CALLBACK lpfnInternetCallback);
BOOL InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength);
// The platform's own: a file of certificate authorities (PEM) that the
// session's secure requests trust in place of the system's.
BOOL InternetSetTrustedAuthoritiesA(HINTERNET hInternet, LPCSTR lpszAuthorityFile);

// A request on a connection: verb (null: "GET"), object path from "/", the
// accepted media types (null-ended list, sent as one "Accept" header).
HINTERNET HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName, LPCSTR lpszVersion,
                           LPCSTR lpszReferrer, LPCSTR* lplpszAcceptTypes, DWORD dwFlags, DWORD_PTR dwContext);
// Sends the request with its headers ("Name: value" lines ended by CR LF;
// a length of (DWORD)-1 for a zero-ended text) and a body held in memory,
// and waits for the reply's status and headers.
BOOL HttpSendRequestA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                      DWORD dwOptionalLength);
// Starts a request whose body follows through InternetWriteFile: its
// length is dwBufferTotal, or the value of a "Content-Length" header given.
BOOL HttpSendRequestExA(HINTERNET hRequest, LPINTERNET_BUFFERSA lpBuffersIn, LPINTERNET_BUFFERSA lpBuffersOut,
                        DWORD dwFlags, DWORD_PTR dwContext);
// Sends bytes of the body; returns once the connection took them.
BOOL InternetWriteFile(HINTERNET hFile, LPCVOID lpBuffer, DWORD dwNumberOfBytesToWrite,
                       LPDWORD lpdwNumberOfBytesWritten);
// Ends a request started by HttpSendRequestExA (its whole body sent) and
// waits for the reply's status and headers.
BOOL HttpEndRequestA(HINTERNET hRequest, LPINTERNET_BUFFERSA lpBuffersOut, DWORD dwFlags, DWORD_PTR dwContext);
// The reply's status code as a number (HTTP_QUERY_STATUS_CODE |
// HTTP_QUERY_FLAG_NUMBER into a DWORD), or its announced body length as
// text (HTTP_QUERY_CONTENT_LENGTH: the digits and a zero byte; the length
// without the zero byte comes back; ERROR_HTTP_HEADER_NOT_FOUND when the
// reply announced none).
BOOL HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                    LPDWORD lpdwIndex);
// Waits for bytes of the reply's body; their count, 0 at its end.
BOOL InternetQueryDataAvailable(HINTERNET hFile, LPDWORD lpdwNumberOfBytesAvailable, DWORD dwFlags,
                                DWORD_PTR dwContext);
// Reads the reply's body: the bytes asked for, fewer only at its end
// (0 there).
BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, LPDWORD lpdwNumberOfBytesRead);
