#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstdio>
#include "user_test_support.h"

using namespace usertest;
using Lines = std::vector<std::string>;

namespace {

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

HGLOBAL TextBlock(const char* text) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
  char* p = static_cast<char*>(GlobalLock(mem));
  memcpy(p, text, strlen(text) + 1);
  GlobalUnlock(mem);
  return mem;
}

std::string ClipboardText() {
  if (!OpenClipboard(nullptr)) return "<not open>";
  HANDLE data = GetClipboardData(CF_TEXT);
  std::string text = data ? static_cast<const char*>(GlobalLock(data)) : "<none>";
  if (data) GlobalUnlock(data);
  CloseClipboard();
  return text;
}

}  // namespace

TEST_F(UserTest, ClipboardTextIsGbkInsideAndUtf8ToOtherPrograms) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  // The narrow literal is GBK, the u8 one UTF-8: the same two characters.
  EXPECT_NE(SetClipboardData(CF_TEXT, TextBlock("中文 ok")), nullptr);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(EvPlatNullClipboardUtf8(), std::string(u8"中文 ok"));
  EvPlatNullSetClipboardUtf8(u8"粘贴");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(ClipboardText(), std::string("粘贴"));
}

TEST_F(UserTest, ClipboardCallsNeedTheClipboardOpen) {
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  HGLOBAL mem = TextBlock("x");
  EXPECT_EQ(SetClipboardData(CF_TEXT, mem), nullptr);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GlobalFree(mem), nullptr);
  // A freed block is no block.
  EXPECT_EQ(GlobalLock(mem), nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));
  CloseClipboard();
}

TEST_F(UserTest, ClipboardTextWithoutTerminatorEndsWithItsBlock) {
  HGLOBAL mem = GlobalAlloc(GMEM_FIXED, 3);
  memcpy(GlobalLock(mem), "abc", 3);
  GlobalUnlock(mem);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(SetClipboardData(CF_TEXT, mem), mem);
  CloseClipboard();
  EXPECT_EQ(EvPlatNullClipboardUtf8(), "abc");
}

TEST_F(UserTest, TheNullScreenIsOneAdapterAt1024x768AndItsModesCanBeChanged) {
  DISPLAY_DEVICEA dev = {};
  dev.cb = sizeof dev;
  ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &dev, 0));
  EXPECT_STREQ(dev.DeviceName, "\\\\.\\DISPLAY1");
  EXPECT_NE(dev.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE, 0u);
  EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 1, &dev, 0));

  DEVMODEA dm;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm));
  EXPECT_EQ(dm.dmSize, 156);
  EXPECT_EQ((std::vector<DWORD>{dm.dmPelsWidth, dm.dmPelsHeight, dm.dmBitsPerPel, dm.dmDisplayFrequency}),
            (std::vector<DWORD>{1024, 768, 32, 60}));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  int modes = 0;
  while (EnumDisplaySettingsA(nullptr, static_cast<DWORD>(modes), &dm)) ++modes;
  EXPECT_EQ(modes, 5 * 2 * 2);

  struct Change {
    const char* label;
    DWORD w, h, bits, refresh;
    LONG result;
    DWORD nowW, nowRefresh;
  };
  const Change changes[] = {
      {"listed, no frequency: the one in force is kept", 800, 600, 32, 0, DISP_CHANGE_SUCCESSFUL, 800, 60},
      {"listed with frequency", 800, 600, 32, 75, DISP_CHANGE_SUCCESSFUL, 800, 75},
      {"not listed", 1000, 600, 32, 0, DISP_CHANGE_BADMODE, 800, 75},
      {"unknown depth", 640, 480, 24, 0, DISP_CHANGE_BADMODE, 800, 75},
  };
  for (const Change& c : changes) {
    DEVMODEA want = {};
    want.dmSize = sizeof want;
    want.dmPelsWidth = c.w;
    want.dmPelsHeight = c.h;
    want.dmBitsPerPel = c.bits;
    want.dmDisplayFrequency = c.refresh;
    want.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | (c.refresh ? DM_DISPLAYFREQUENCY : 0);
    EXPECT_EQ(ChangeDisplaySettingsA(&want, 0), c.result) << c.label;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm));
    EXPECT_EQ(dm.dmPelsWidth, c.nowW) << c.label;
    EXPECT_EQ(dm.dmDisplayFrequency, c.nowRefresh) << c.label;
  }
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm));
  EXPECT_EQ(dm.dmPelsWidth, 1024u);
  EXPECT_EQ(EvPlatNullCallLog(), (Lines{"display 800x600x32@60", "display 800x600x32@75", "display 1024x768x32@60"}));
}

TEST_F(UserTest, StockCursorsAndTheProgramIconComeFromOurPictureFiles) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  int w = 0, h = 0, hx = -1, hy = -1;
  ASSERT_TRUE(EvPlatGetIconInfo(arrow, &w, &h, &hx, &hy));
  EXPECT_EQ((std::vector<int>{w, h, hx, hy}), (std::vector<int>{12, 19, 0, 0}));
  const uint32_t* px = EvPlatGetIconPixels(arrow);
  // The tip is black, the pixel right of it clear, and the middle of row 5 white.
  EXPECT_EQ(px[0], 0xFF000000u);
  EXPECT_EQ(px[1], 0x00000000u);
  EXPECT_EQ(px[5 * 12 + 2], 0xFFFFFFFFu);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), arrow);
  EXPECT_NE(LoadCursorA(nullptr, IDC_IBEAM), arrow);
  HICON icon = ExtractIconA(nullptr, "game.exe", 0);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(EvPlatGetIconInfo(icon, &w, &h, nullptr, nullptr));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(ExtractIconA(nullptr, "game.exe", 1), nullptr);
  // Stock pictures outlive a destroy.
  EXPECT_TRUE(DestroyCursor(arrow));
  EXPECT_TRUE(EvPlatGetIconInfo(arrow, &w, &h, nullptr, nullptr));
}

TEST_F(UserTest, SettingAndHidingTheCursorReachTheBackEnd) {
  EvPlatNullClearCallLog();
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  EXPECT_EQ(SetCursor(arrow), nullptr);
  EXPECT_EQ(SetCursor(arrow), arrow);
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(EvPlatNullCallLog(), (Lines{"cursor arrow", "cursor arrow hidden", "cursor arrow"}));
}

struct PictureCase {
  const char* label;
  const char* text;
  bool loads;
};

TEST_F(UserTest, PictureFilesThatAreNotWholePicturesAreRefused) {
  const std::string binary("\x00\x01\xff\xfe", 4);
  const PictureCase cases[] = {
      {"whole", "size 2 2\nhotspot 1 1\ncolor . 00000000\ncolor X FF000000\npixels\n.X\nX.\n", true},
      {"missing row", "size 2 2\nhotspot 0 0\ncolor X FF000000\npixels\nXX\n", false},
      {"short row", "size 2 2\nhotspot 0 0\ncolor X FF000000\npixels\nXX\nX\n", false},
      {"unknown key", "size 1 1\nhotspot 0 0\ncolor X FF000000\npixels\nY\n", false},
      {"hot spot outside", "size 1 1\nhotspot 1 0\ncolor X FF000000\npixels\nX\n", false},
      {"too large", "size 300 1\nhotspot 0 0\ncolor X FF000000\npixels\nX\n", false},
      {"zero size", "size 0 0\nhotspot 0 0\npixels\n", false},
      {"unknown line", "size 1 1\nshape round\npixels\nX\n", false},
      {"empty", "", false},
      {"binary", binary.c_str(), false},
  };
  char dir[] = "/tmp/evpic_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/p.cursor";
  for (const PictureCase& c : cases) {
    WriteText(path, c.label == std::string("binary") ? binary : std::string(c.text));
    HCURSOR cursor = LoadCursorFromFileA(path.c_str());
    EXPECT_EQ(cursor != nullptr, c.loads) << c.label;
    if (cursor) {
      EXPECT_TRUE(DestroyCursor(cursor));
    }
  }
  unlink(path.c_str());
  rmdir(dir);
  EXPECT_EQ(LoadCursorFromFileA(path.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(UserTest, TheGlSeamIsEmptyOnTheNullBackEnd) {
  HWND hwnd = Make(u"usertest", 0, 0, 64, 64);
  int w = -1, h = -1;
  EXPECT_FALSE(EvPlatGlMakeCurrent(hwnd));
  EXPECT_FALSE(EvPlatGlGetDrawableSize(hwnd, &w, &h));
  EXPECT_EQ(EvPlatGlGetProcAddress("glClear"), nullptr);
  EvPlatGlSwapBuffers(hwnd);  // does nothing, harmlessly
  EXPECT_EQ(w, -1);
}
