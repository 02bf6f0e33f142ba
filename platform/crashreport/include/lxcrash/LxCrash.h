#pragma once
// LxCrash: crash reports for the suite's programs.
//
// After LxCrashInstall, an unhandled exception, std::terminate (where a pure virtual call in code
// built with our compiler ends), or a pure virtual call or an invalid parameter reported by the
// system C runtime (msvcrt.dll, where it offers those handlers) writes a report into a new folder of its own
// below the report folder:
//   crash.dmp       minidump of the process at the fault
//   crashinfo.txt   application name and version, reason, exception code and address (UTF-8)
//   screenshot.bmp  the screen, when asked for with LxCrashAddScreenshot (24-bit BMP)
// and the process ends with the exception code as its exit code. Reports stay on disk; nothing is
// sent anywhere, whatever the transport settings say.
//
// The report is written by a thread that LxCrashInstall starts, so a thread that crashed with no
// stack left can still be reported. The crash callback runs on that thread too, before anything is
// written; it may call LxCrashAddScreenshot, and returning FALSE drops the report.
//
// Every call returns LXCRASH_OK (0) or a negative LXCRASH_E_* code; after a failure
// LxCrashGetLastErrorText gives the reason (per thread).

#include <windows.h>

#ifdef __cplusplus
#define LXCRASH_NOEXCEPT noexcept
extern "C" {
#else
#define LXCRASH_NOEXCEPT
#endif

#define LXCRASH_OK 0
#define LXCRASH_E_INVALIDARG (-1)
#define LXCRASH_E_ALREADY_INSTALLED (-2)
#define LXCRASH_E_NOT_INSTALLED (-3)
#define LXCRASH_E_FOLDER (-4)
#define LXCRASH_E_SYSTEM (-5)

// Indexes into LXCRASH_INSTALL_INFO::transportPriority.
#define LXCRASH_TRANSPORT_HTTP 0
#define LXCRASH_TRANSPORT_SMTP 1
#define LXCRASH_TRANSPORT_MAPI 2
#define LXCRASH_TRANSPORT_COUNT 3

// Install flags. Reports are always kept in the report folder and never sent; the flags are kept
// so that callers can state what they want.
#define LXCRASH_FLAG_HTTP_BINARY 0x00004000u   // send uploads without text encoding
#define LXCRASH_FLAG_DONT_SEND 0x00008000u     // keep the report, do not send it
#define LXCRASH_FLAG_ZIP_ARCHIVES 0x00080000u  // also pack each report into <report>.zip

// LxCrashAddScreenshot flags.
#define LXCRASH_SCREENSHOT_VIRTUAL_SCREEN 0u  // every monitor
#define LXCRASH_SCREENSHOT_PRIMARY_MONITOR 1u

// Exit and exception codes of the reports that are not raised by an exception.
#define LXCRASH_CODE_TERMINATE 0xE04C5801u          // std::terminate
#define LXCRASH_CODE_PURECALL 0xE04C5802u           // pure virtual call seen by msvcrt.dll
#define LXCRASH_CODE_INVALID_PARAMETER 0xC0000417u  // invalid C runtime parameter

typedef BOOL(CALLBACK* LXCRASH_CALLBACK)(void* context);

typedef struct LXCRASH_INSTALL_INFO {
    DWORD cb;                        // sizeof(LXCRASH_INSTALL_INFO)
    LPCWSTR appName;                 // required, not empty
    LPCWSTR appVersion;              // may be null
    LPCWSTR mailTo;                  // support address, written into the report description
    LPCWSTR mailSubject;             // likewise
    LPCWSTR uploadUrl;               // unused: nothing is uploaded
    LXCRASH_CALLBACK crashCallback;  // may be null
    void* callbackContext;           // handed to crashCallback
    UINT transportPriority[LXCRASH_TRANSPORT_COUNT];
    DWORD flags;           // LXCRASH_FLAG_*
    LPCWSTR reportFolder;  // created with missing parents; null: %TEMP%\CrashReports
    DWORD miniDumpType;    // MINIDUMP_TYPE bits; 0 is a normal minidump
    DWORD reserved;        // zero
} LXCRASH_INSTALL_INFO;

int LxCrashInstall(const LXCRASH_INSTALL_INFO* info) LXCRASH_NOEXCEPT;
// Puts back the exception filter and handlers that were current at install, stops the thread.
int LxCrashUninstall(void) LXCRASH_NOEXCEPT;
// Copies the last error text of the calling thread (truncated, always terminated) and returns its
// full length in characters without the terminator; buffer may be null when bufferChars is 0.
int LxCrashGetLastErrorText(LPWSTR buffer, UINT bufferChars) LXCRASH_NOEXCEPT;
// Asks for a screenshot in the report (usually from the crash callback).
int LxCrashAddScreenshot(DWORD flags) LXCRASH_NOEXCEPT;

#ifdef __cplusplus
}
#endif
