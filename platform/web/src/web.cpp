#include "evplat/web/web.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

#include "evplat/win32/kernel.h"

extern char** environ;

WebBrowser::WebBrowser() : m_bEmbedded(false) {}

WebBrowser::~WebBrowser() { UnEmbedBrowserObject(); }

bool WebBrowser::EmbedBrowserObject() {
  // The window is there, but no control can live in it.
  m_bEmbedded = false;
  return false;
}

void WebBrowser::UnEmbedBrowserObject() { m_bEmbedded = false; }

bool WebBrowser::DisplayHTMLPage(const char* address) {
  if (!m_bEmbedded || !address) return false;
  const int chars = MultiByteToWideChar(CP_ACP, 0, address, -1, nullptr, 0);
  if (chars <= 0) return false;
  std::vector<WCHAR> wide(static_cast<size_t>(chars));
  if (MultiByteToWideChar(CP_ACP, 0, address, -1, wide.data(), chars) <= 0) return false;
  // A control would navigate to the converted address here.
  return false;
}

namespace {

bool SpawnOpener(const char* address) {
  if (!address || !*address) return false;
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(address), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // The opener hands the page to the browser and ends; it is not waited for
  // so the game keeps running, but one that already ended is collected.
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

int OpenUrlInIE(const char* address, const char* headers, const char* body) {
  (void)address, (void)headers, (void)body;
  return 0;
}
