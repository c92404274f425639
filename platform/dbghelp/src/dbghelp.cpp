// Symbol look-up for call-stack texts: the loader's dynamic symbols,
// demangled. No line tables are read.
#include "evplat/dbghelp/dbghelp.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "evplat/win32/kernel.h"

namespace {

std::atomic<DWORD> g_options{SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS};
std::atomic<EvPlatLineLookup> g_lineLookup{nullptr};

bool Lookup(DWORD64 address, Dl_info* info) {
  if (address == 0) return false;
  memset(info, 0, sizeof *info);
  return dladdr(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), info) != 0 &&
         info->dli_fbase != nullptr;
}

}  // namespace

DWORD SymSetOptions(DWORD options) {
  g_options.store(options);
  return options;
}

BOOL SymInitialize(HANDLE process, LPCSTR searchPath, BOOL invadeProcess) {
  // The loader already knows every loaded object; there is nothing to load.
  (void)process;
  (void)searchPath;
  (void)invadeProcess;
  return TRUE;
}

BOOL SymCleanup(HANDLE process) {
  (void)process;
  return TRUE;
}

DWORD64 SymGetModuleBase64(HANDLE process, DWORD64 address) {
  (void)process;
  Dl_info info;
  if (!Lookup(address, &info)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  return static_cast<DWORD64>(reinterpret_cast<uintptr_t>(info.dli_fbase));
}

BOOL SymGetLineFromAddr64(HANDLE process, DWORD64 address, DWORD* displacement,
                          IMAGEHLP_LINE64* line) {
  (void)process;
  if (displacement) *displacement = 0;
  EvPlatLineLookup lookup = g_lineLookup.load();
  const char* file = nullptr;
  DWORD number = 0;
  if (!line || !lookup || !lookup(address, &file, &number) || !file) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  line->FileName = const_cast<char*>(file);
  line->LineNumber = number;
  line->Address = address;
  return TRUE;
}

void EvPlatSetLineLookup(EvPlatLineLookup lookup) { g_lineLookup.store(lookup); }

BOOL SymFromAddr(HANDLE process, DWORD64 address, DWORD64* displacement, SYMBOL_INFO* symbol) {
  (void)process;
  if (!symbol) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Dl_info info;
  if (!Lookup(address, &info) || !info.dli_sname || !info.dli_saddr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  const char* name = info.dli_sname;
  char* demangled = nullptr;
  if (g_options.load() & SYMOPT_UNDNAME) {
    int status = 0;
    demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && demangled) name = demangled;
  }
  size_t length = strlen(name);
  if (symbol->MaxNameLen == 0) {
    length = 0;
  } else {
    // MaxNameLen counts the terminator.
    if (length > symbol->MaxNameLen - 1) length = symbol->MaxNameLen - 1;
    memcpy(symbol->Name, name, length);
    symbol->Name[length] = 0;
  }
  free(demangled);
  uintptr_t start = reinterpret_cast<uintptr_t>(info.dli_saddr);
  symbol->NameLen = static_cast<ULONG>(length);
  symbol->ModBase = static_cast<DWORD64>(reinterpret_cast<uintptr_t>(info.dli_fbase));
  symbol->Address = static_cast<DWORD64>(start);
  symbol->Value = symbol->Address;
  symbol->Size = 0;
  symbol->Flags = 0;
  symbol->Tag = 0;
  if (displacement) *displacement = address - static_cast<DWORD64>(start);
  return TRUE;
}
