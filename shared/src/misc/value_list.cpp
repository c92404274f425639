#include "shared/misc/value_list.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

int* NewSharedCount() { return new int(1); }

bool DropSharedCount(int* count) {
  if (--*count != 0) return false;
  delete count;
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
