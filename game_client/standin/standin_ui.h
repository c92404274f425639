// Stand-ins until a web host replaces them: the calls the login layer makes.
#pragma once

#include <cstdint>
#include <string>

// The shell calls the login layer's guide switches by this header.
#include "ui/ui_layer_login.h"

// The platform web page host. No embedded browser control exists on this
// platform, so Create always fails and the login layer takes its failure path.
class CWebChild {
 public:
  virtual ~CWebChild() {}
  bool Create(const char* address, int32_t x, int32_t y, int32_t width, int32_t height);
  void DestroyWindow();
  void* GetWindow() const { return nullptr; }
};

// Opens an external page the way the desktop opens it ("xdg-open" with the
// address as its one argument, never through a shell). Tests replace it.
typedef bool (*PageOpener)(const char* address);
PageOpener SetPageOpener(PageOpener opener);
bool OpenExternalPage(const char* address);
