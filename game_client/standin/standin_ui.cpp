#include "standin/standin_ui.h"

#include <spawn.h>
#include <sys/wait.h>

#include "standin/standin_calls.h"

extern char** environ;

bool CWebChild::Create(const char* address, int32_t x, int32_t y, int32_t width, int32_t height) {
  StandInCall("CWebChild::Create %s %d %d %d %d", address ? address : "", x, y, width, height);
  return false;
}

void CWebChild::DestroyWindow() { StandInCall("CWebChild::DestroyWindow"); }

namespace {

bool SpawnOpener(const char* address) {
  if (!address || !*address) return false;
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(address), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // The opener hands the page to the browser and ends; it is not waited for
  // here so the game keeps running, and SIGCHLD's default reaps nothing, so
  // collect it without blocking when it already ended.
  waitpid(pid, nullptr, WNOHANG);
  return true;
}

PageOpener s_opener = &SpawnOpener;

}  // namespace

PageOpener SetPageOpener(PageOpener opener) {
  PageOpener old = s_opener;
  s_opener = opener ? opener : &SpawnOpener;
  return old;
}

bool OpenExternalPage(const char* address) { return s_opener(address); }
