// The web host without a browser control: embedding and navigating fail and
// leave nothing embedded; a derived host still hears a finished page and its
// script's names; the external opener is replaceable and refuses empty
// addresses; the scripted post answers 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "evplat/web/web.h"

namespace {

class FakePage : public IWebDocument {
 public:
  bool GetElementText(const char* id, std::u16string* text) const override {
    auto it = elements.find(id ? id : "");
    if (it == elements.end()) return false;
    *text = it->second;
    return true;
  }
  std::map<std::string, std::u16string> elements;
};

class Host : public WebBrowser {
 public:
  void OnDocumentComplete(const IWebDocument& document) override {
    std::u16string text;
    if (document.GetElementText("title", &text)) titles.push_back(text);
  }
  int32_t GetIDOfName(const char* name) const override {
    return std::string(name ? name : "") == "ping" ? 7 : DISPID_NONE;
  }
  bool Invoke(int32_t id) override { return id == 7; }
  std::vector<std::u16string> titles;

 protected:
  HWND GetHostWindow() const override { return nullptr; }
};

TEST(WebBrowserTest, NoControlIsEverEmbeddedSoNothingNavigates) {
  Host host;
  EXPECT_FALSE(host.EmbedBrowserObject());
  EXPECT_FALSE(host.IsEmbedded());
  for (const char* address : {"http://example.invalid/", "", static_cast<const char*>(nullptr)})
    EXPECT_FALSE(host.DisplayHTMLPage(address));
  host.UnEmbedBrowserObject();
  EXPECT_FALSE(host.IsEmbedded());
}

TEST(WebBrowserTest, TheDerivedHostReadsAFinishedPageAndAnswersItsNames) {
  Host host;
  FakePage page;
  host.OnDocumentComplete(page);
  EXPECT_TRUE(host.titles.empty()) << "a page without the element";
  page.elements["title"] = u"hi";
  host.OnDocumentComplete(page);
  EXPECT_EQ(host.titles, std::vector<std::u16string>{u"hi"});
  EXPECT_EQ(host.GetIDOfName("ping"), 7);
  EXPECT_EQ(host.GetIDOfName("pong"), WebBrowser::DISPID_NONE);
  EXPECT_EQ(host.GetIDOfName(nullptr), WebBrowser::DISPID_NONE);
  EXPECT_TRUE(host.Invoke(7));
  EXPECT_FALSE(host.Invoke(8));
}

std::vector<std::string> g_opened;
bool Record(const char* address) {
  g_opened.push_back(address ? address : "(null)");
  return true;
}

TEST(WebPagesTest, TheOpenerIsReplaceableAndTheDesktopOneRefusesEmptyAddresses) {
  g_opened.clear();
  PageOpener old = SetPageOpener(&Record);
  // A hostile address is one argument, passed as it came.
  const char* hostile = "http://x.invalid/a b;rm -rf ~ $(id)";
  EXPECT_TRUE(OpenExternalPage(hostile));
  EXPECT_EQ(g_opened, std::vector<std::string>{hostile});
  EXPECT_EQ(SetPageOpener(nullptr), &Record);
  // The desktop's opener again: nothing to open is refused before any start.
  EXPECT_FALSE(OpenExternalPage(""));
  EXPECT_FALSE(OpenExternalPage(nullptr));
  SetPageOpener(old);
}

TEST(WebPagesTest, APostedPageHasNoBrowserToDrive) {
  const char* cases[][3] = {{"http://gm.invalid/help", "Content-Type: application/x-www-form-urlencoded\r\n", "a=1"},
                            {"", "", ""},
                            {nullptr, nullptr, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(OpenUrlInIE(c[0], c[1], c[2]), 0);
}

// The desktop's opener with a stand-in "xdg-open" first on the path: the
// address arrives as its one argument, whatever it holds, and no shell ever
// reads it.
TEST(WebPagesTest, TheDesktopOpenerPassesTheAddressAsOneArgumentWithoutAShell) {
  char pattern[] = "/tmp/web_opener_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string out = dir + "/args", pwned = dir + "/pwned";
  {
    std::ofstream script(dir + "/xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out << ".tmp\" && mv \"" << out << ".tmp\" \"" << out
           << "\"\n";
  }
  ASSERT_EQ(chmod((dir + "/xdg-open").c_str(), 0755), 0);
  const char* oldPath = getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (dir + ":" + savedPath).c_str(), 1);
  const std::string hostile = "http://x.invalid/?a=1&b=2 c; touch " + pwned + " $(touch " + pwned + ")";
  SetPageOpener(nullptr);
  const bool opened = OpenExternalPage(hostile.c_str());
  setenv("PATH", savedPath.c_str(), 1);
  ASSERT_TRUE(opened);
  // The opener runs on its own; its record appears whole when it is done.
  for (int i = 0; i < 500 && access(out.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "1\n" + hostile + "\n");
  EXPECT_NE(access(pwned.c_str(), F_OK), 0) << "a shell read the address";
  for (const std::string& f : {out, dir + "/xdg-open"}) unlink(f.c_str());
  rmdir(dir.c_str());
}

}  // namespace
