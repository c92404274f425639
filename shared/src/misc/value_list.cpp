#include "shared/misc/value_list.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Count blocks are made and dropped with every token and value: each thread
// keeps the blocks it let go for its next ones, and frees them when it ends.
union SCountBlock {
  int count;
  SCountBlock* next;
};

// Holders that outlive their thread's pool (statics let go at exit) use the
// heap directly; the flag needs no destruction, so it is readable to the end.
thread_local bool t_poolGone = false;

struct SCountPool {
  SCountBlock* free = nullptr;
  ~SCountPool() {
    t_poolGone = true;
    while (free) {
      SCountBlock* next = free->next;
      delete free;
      free = next;
    }
  }
};

thread_local SCountPool t_countPool;

}  // namespace

int* NewSharedCount() {
  SCountBlock* block = nullptr;
  if (!t_poolGone) {
    SCountPool& pool = t_countPool;
    block = pool.free;
    if (block) pool.free = block->next;
  }
  if (!block) block = new SCountBlock;
  block->count = 1;
  return &block->count;
}

bool DropSharedCount(int* count) {
  if (--*count != 0) return false;
  SCountBlock* block = reinterpret_cast<SCountBlock*>(count);
  if (t_poolGone) {
    delete block;
    return true;
  }
  SCountPool& pool = t_countPool;
  block->next = pool.free;
  pool.free = block;
  return true;
}

namespace aide {

void CValueStdErr::ReportError(const char* text) {
  fprintf(stdout, "[Error: ]%s\n", text ? text : "");
  fflush(stdout);
}

CValueStdErr& CValueStdErr::Instance() {
  // Never destroyed: lists popped during static destruction still report.
  static CValueStdErr* instance = new CValueStdErr();
  return *instance;
}

std::string ValueTypeName(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : type.name();
  free(readable);
  // The standard string's full name says nothing more to a reader.
  if (name.rfind("std::__cxx11::basic_string<char,", 0) == 0) name = "std::string";
  return name;
}

}  // namespace aide
