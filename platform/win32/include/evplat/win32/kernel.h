// Kernel services of the Windows interface, implemented over POSIX.
#pragma once

#include <cstdarg>
#include "evplat/win32/wintypes.h"

// ---- errors -------------------------------------------------------------
#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_BUFFER_OVERFLOW 111u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_BAD_EXE_FORMAT 193u
#define ERROR_MORE_DATA 234u
#define ERROR_MR_MID_NOT_FOUND 317u
#define ERROR_NO_UNICODE_TRANSLATION 1113u

DWORD GetLastError();
void SetLastError(DWORD code);

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
// Only FROM_SYSTEM text for an error code is supported; with ALLOCATE_BUFFER
// the buffer argument is a char** and the text is freed with LocalFree.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                     LPSTR buffer, DWORD size, va_list* args);
HANDLE LocalFree(HANDLE mem);

// ---- time ---------------------------------------------------------------
DWORD timeGetTime();                   // monotonic milliseconds, wraps at 2^32
DWORD GetTickCount();
void Sleep(DWORD milliseconds);        // Sleep(0) yields
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTime(LPSYSTEMTIME st);   // UTC
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// ---- process information ------------------------------------------------
LPSTR GetCommandLineA();
// Lets main() hand its arguments over; GetCommandLineA joins them, quoting
// arguments that hold blanks.
void EvPlatSetCommandLine(int argc, char** argv);
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
void ExitProcess(UINT exitCode);
void OutputDebugStringA(LPCSTR text);

typedef struct _SYSTEM_INFO {
  DWORD dwNumberOfProcessors;
  DWORD dwPageSize;
} SYSTEM_INFO;
void GetSystemInfo(SYSTEM_INFO* info);

#define PF_MMX_INSTRUCTIONS_AVAILABLE 3u
#define PF_XMMI_INSTRUCTIONS_AVAILABLE 6u
#define PF_3DNOW_INSTRUCTIONS_AVAILABLE 7u
#define PF_RDTSC_INSTRUCTION_AVAILABLE 8u
#define PF_XMMI64_INSTRUCTIONS_AVAILABLE 10u
BOOL IsProcessorFeaturePresent(DWORD feature);

// Opens descriptors 0-2 on /dev/null when they are not open, so that a
// socket never lands on descriptor 0. Called once at program start.
void EvPlatGuardStdDescriptors();

// ---- processes ----------------------------------------------------------
typedef struct _STARTUPINFOA {
  DWORD cb;
} STARTUPINFOA;
typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION;
// Starts the program named by the first word of the command line (or by
// application when given) with posix_spawn; the path is mapped like a file
// path. The handles are closed with CloseHandle.
BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, void* processAttributes,
                    void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, STARTUPINFOA* startupInfo,
                    PROCESS_INFORMATION* processInformation);
// STILL_ACTIVE while it runs; a child ended by a signal gives 128 + the
// signal number. Without inheritHandles the child gets descriptors 0-2 only.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
#define STILL_ACTIVE 259u

// ---- synchronisation and threads -----------------------------------------
// Critical sections are recursive mutexes.
typedef struct _CRITICAL_SECTION {
  void* impl;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
#define CREATE_SUSPENDED 0x00000004u
HANDLE CreateThread(void* attributes, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
BOOL SetThreadPriority(HANDLE thread, int priority);   // recorded only
int GetThreadPriority(HANDLE thread);

// Events: manualReset false gives auto-reset events.
HANDLE CreateEventA(void* attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
// Waits on a thread (until it ends), an event or a process.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

LONG InterlockedExchange(volatile LONG* target, LONG value);
LONG InterlockedIncrement(volatile LONG* target);
LONG InterlockedDecrement(volatile LONG* target);
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);

// ---- dynamic libraries --------------------------------------------------
// "x.dll" tries "./libx.so", "./x.so", then "libx.so" on the loader path.
HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// ---- code pages (over iconv) ----------------------------------------------
#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_UTF8 65001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u
UINT GetACP();   // 936
UINT GetOEMCP(); // 936, as on a Chinese (PRC) system
// Code pages known: 936 (GBK), 950 (CP950), 65001 (UTF-8), 1252. A source
// length of -1 includes the terminator. Results count WCHARs / bytes written,
// or the size needed when the destination size is 0; 0 on failure with the
// last error set.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                        int dstChars);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                        int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar);
BOOL IsDBCSLeadByte(BYTE testChar);

// ---- registry (a fixed read-only table) -------------------------------------
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define KEY_READ 0x20019u
#define KEY_QUERY_VALUE 0x0001u
#define REG_SZ 1u
#define REG_DWORD 4u
// Known: HKLM "HARDWARE\DESCRIPTION\System\CentralProcessor\0" with "~MHz"
// (the rate of the processor's time-stamp counter, timed once against the
// monotonic clock; without such a counter the processor's frequency limit),
// "Identifier", "VendorIdentifier", "ProcessorNameString" (from /proc/cpuinfo).
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, DWORD samDesired, HKEY* result);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, BYTE* data,
                      LPDWORD dataSize);
LONG RegCloseKey(HKEY key);

// Where the processor key takes its facts; tests give their own. A null
// member means the machine's own: the time-stamp counter (none off x86: it
// reads 0), CLOCK_MONOTONIC in nanoseconds, a 1 ms sleep between the reads
// of the timing, "/proc/cpuinfo" and cpufreq's "cpuinfo_max_freq" (kHz).
// A null record restores them all; the key's values are read again after.
struct EVPLAT_PROCESSOR_SOURCES {
  ULONGLONG (*readCounter)();
  ULONGLONG (*readNanoseconds)();
  void (*pause)();
  const char* cpuinfoPath;
  const char* maxFrequencyPath;
};
void EvPlatSetProcessorSources(const EVPLAT_PROCESSOR_SOURCES* sources);

// ---- message boxes and the console ---------------------------------------
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
// There is no one to ask: the caption and text go to stderr and to the
// message-box hook (the engine log), and the first button's answer is given
// (IDOK, IDABORT, IDYES, IDRETRY).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
typedef void (*EvPlatMessageHook)(const char* caption, const char* text);
void EvPlatSetMessageBoxHook(EvPlatMessageHook hook);
// Answer given by MessageBoxA from now on (0 restores the first button).
void EvPlatSetMessageBoxAnswer(int answer);
// The owner window the last MessageBoxA of this process was given.
HWND EvPlatLastMessageBoxOwner();

// The console is the process's standard output.
#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)
BOOL AllocConsole();
BOOL FreeConsole();
BOOL SetConsoleTitleA(LPCSTR title);
HANDLE GetStdHandle(DWORD which);
typedef struct _COORD {
  int16_t X;
  int16_t Y;
} COORD;
BOOL SetConsoleScreenBufferSize(HANDLE console, COORD size);
BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes);
BOOL WriteConsoleA(HANDLE console, const void* buffer, DWORD chars, LPDWORD written, LPVOID reserved);
