// Symbol look-up for call-stack texts, over dladdr and the demangler, and
// crash capture with signal handlers on an alternate stack.
#pragma once

#include "evplat/win32/wintypes.h"

#define SYMOPT_UNDNAME 0x00000002u
#define SYMOPT_DEFERRED_LOADS 0x00000004u
#define SYMOPT_LOAD_LINES 0x00000010u

typedef struct _IMAGEHLP_LINE64 {
  DWORD SizeOfStruct;
  void* Key;
  DWORD LineNumber;
  char* FileName;   // owned by the symbol service, valid until the next call
  DWORD64 Address;
} IMAGEHLP_LINE64;

typedef struct _SYMBOL_INFO {
  ULONG SizeOfStruct;
  ULONG TypeIndex;
  DWORD64 Reserved[2];
  ULONG Index;
  ULONG Size;
  DWORD64 ModBase;
  ULONG Flags;
  DWORD64 Value;
  DWORD64 Address;
  ULONG Register;
  ULONG Scope;
  ULONG Tag;
  ULONG NameLen;
  ULONG MaxNameLen;
  CHAR Name[1];   // MaxNameLen bytes follow
} SYMBOL_INFO;

DWORD SymSetOptions(DWORD options);
BOOL SymInitialize(HANDLE process, LPCSTR searchPath, BOOL invadeProcess);
BOOL SymCleanup(HANDLE process);
DWORD64 SymGetModuleBase64(HANDLE process, DWORD64 address);
BOOL SymGetLineFromAddr64(HANDLE process, DWORD64 address, DWORD* displacement,
                          IMAGEHLP_LINE64* line);
BOOL SymFromAddr(HANDLE process, DWORD64 address, DWORD64* displacement, SYMBOL_INFO* symbol);
// No line tables are read here: SymGetLineFromAddr64 answers from this
// look-up when one is set (a program that has its own line source), else it
// finds nothing. The file text must outlive the call.
typedef BOOL (*EvPlatLineLookup)(DWORD64 address, const char** file, DWORD* line);
void EvPlatSetLineLookup(EvPlatLineLookup lookup);

// ---- crash capture -------------------------------------------------------------
// A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) stands for an
// unhandled exception. The filter runs on an alternate signal stack of the
// thread that crashed; EXCEPTION_EXECUTE_HANDLER ends the process there,
// EXCEPTION_CONTINUE_SEARCH gives the signal back to the system's default
// action. Our dump is a text of our own in place of a minidump: the signal,
// the registers, the call stack and the memory map.

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0

// The dump kinds: normal, and with the memory around the stack pointer.
#define MiniDumpNormal 0x00000000
#define MiniDumpWithFullMemory 0x00000002

typedef struct _EXCEPTION_RECORD {
  DWORD ExceptionCode;   // the signal number
  DWORD ExceptionFlags;  // the signal's si_code
  void* ExceptionAddress;  // the faulting address the signal names
} EXCEPTION_RECORD;

typedef struct _EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  void* ContextRecord;  // the thread's machine context at the signal
} EXCEPTION_POINTERS;

typedef LONG (*LPTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS* info);

// Installs the filter (null removes it) and answers the previous one. The
// first call also sets up the handlers and the calling thread's stack.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// File operations safe inside the filter: a descriptor, or -1 (with the
// error code set) when the file cannot be made.
int EvPlatCrashCreateFile(const char* path);
BOOL EvPlatCrashWrite(int file, const char* text);
void EvPlatCrashClose(int file);
BOOL EvPlatCrashFileExists(const char* path);

// Writes our dump text of the exception into the open file; false when
// nothing could be written. threadId is written as given.
BOOL EvPlatWriteDumpText(int file, DWORD processId, DWORD threadId, const EXCEPTION_POINTERS* info,
                         DWORD dumpType);
