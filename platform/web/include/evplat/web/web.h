// Web pages for the game: the host of an embedded browser control in a child
// window, and the pages handed to the desktop's own browser.
//
// No embeddable browser control exists on this platform: a host's control
// is never created, so embedding and navigating answer false and the caller
// takes its failure path. A page the host would have read arrives through
// OnDocumentComplete with the page as an IWebDocument, and the page's
// script reaches the host by name (GetIDOfName, then Invoke).
//
// OpenExternalPage runs "xdg-open" with the address as its one argument,
// never through a shell. OpenUrlInIE, which posts a body to the address in
// a browser it drives, has no browser to drive here and answers 0.
#pragma once

#include <cstdint>
#include <string>

#include "evplat/win32/wintypes.h"

// A loaded page as its host reads it.
class IWebDocument {
 public:
  virtual ~IWebDocument() {}
  // The text of the element with that id; false when the page has none.
  virtual bool GetElementText(const char* id, std::u16string* text) const = 0;
};

class WebBrowser {
 public:
  enum { DISPID_NONE = -1 };

  WebBrowser();
  virtual ~WebBrowser();
  WebBrowser(const WebBrowser&) = delete;
  WebBrowser& operator=(const WebBrowser&) = delete;

  // Embeds the browser control in the host's window; false when there is
  // no window or no control (always, here).
  bool EmbedBrowserObject();
  void UnEmbedBrowserObject();
  bool IsEmbedded() const { return m_bEmbedded; }
  // Navigates the embedded control to the address (ANSI code page); false
  // without a control or when the address does not convert.
  bool DisplayHTMLPage(const char* address);

  // A page finished loading.
  virtual void OnDocumentComplete(const IWebDocument& document) { (void)document; }
  // The page's script: the id of a name the host answers, DISPID_NONE for
  // any other; calling an id answers whether the host knows it.
  virtual int32_t GetIDOfName(const char* name) const {
    (void)name;
    return DISPID_NONE;
  }
  virtual bool Invoke(int32_t id) {
    (void)id;
    return false;
  }

 protected:
  // The window the control lives in (the derived class owns it).
  virtual HWND GetHostWindow() const = 0;

 private:
  bool m_bEmbedded;
};

// Opens an external page in the desktop's browser; false when the address
// is empty or the opener cannot start. Tests replace the opener (null puts
// the desktop's back).
typedef bool (*PageOpener)(const char* address);
PageOpener SetPageOpener(PageOpener opener);
bool OpenExternalPage(const char* address);

// Opens the address in a browser that posts the body with the headers:
// 1 when it did, 0 when no browser can be driven (always, here).
int OpenUrlInIE(const char* address, const char* headers, const char* body);
