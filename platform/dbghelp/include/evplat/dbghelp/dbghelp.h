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
