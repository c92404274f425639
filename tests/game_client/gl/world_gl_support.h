// What the gl tests of the world layer share: the engine settings that start
// a window, the graph device, the actors and the UI over the sample client's
// pack, and a colour comparison that allows a few steps per channel.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "dx8_test_support.h"
#include "graph/evg_graph.h"
#include "graph/evg_image.h"
#include "ui/evui_desktop.h"
#include "shared/misc/gs_localize.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"

namespace worldgl {

inline std::string EngineIni() {
  return "[base]\nName = \"test\"\n[base.engine]\nwindow = \"local,EvWindowMgr\"\ngraph = \"local,EvGraph\"\n"
         "net = \"local,EV_NetDeviceStd\"\nscript = \"local,EvScriptMgr\"\nactor = \"local,EvEngineActor\"\n"
         "ui = \"local,EvUi\"\n[script]\nlanguage = \"lua\"\nlog = false\n[base.log]\nPriority = 7\nConsole = false\n"
         "[window.device]\nClassName = \"EvWin32Window\"\nCreateWnd = \"main\"\n[main]\nTitle = \"t\"\nw = 1024\n"
         "h = 768\n[graph.device]\nClassName = \"EvgDeviceD3D8\"\nFramework = \"EventFramework\"\nAutoCreate = true\n"
         "[graph.texture.path]\npacked = \"packed/texture\"\n"
         "[ui]\nDriver = \"Ev\"\nPath = \"ui/\"\nTexturePath = \"texture/\"\nThemePath = \"ui/theme/\"\n"
         "StartFile = \"ui/start.xml\"\n";
}

// Each of the red, green and blue channels within the tolerance.
inline ::testing::AssertionResult Near(DWORD got, DWORD want, int tolerance = 4) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > tolerance) {
      char text[96];
      std::snprintf(text, sizeof text, "got 0x%08X, want 0x%08X", unsigned(got), unsigned(want));
      return ::testing::AssertionFailure() << text;
    }
  return ::testing::AssertionSuccess();
}

// The pixel of a sample picture (client/packed/texture/) at a fraction of
// its width and height, as the device draws it over the cleared frame:
// 0xFFRRGGBB. Named as the layouts and tables name it: the folder and the
// ".tga" may be left out.
inline DWORD SamplePicturePixel(std::string file, double fx, double fy) {
  file = file.substr(file.find_last_of("/\\") + 1);
  if (file.find('.') == std::string::npos) file += ".tga";
  EvImage image;
  const std::string path = std::string(EV_CLIENT_DIR) + "/packed/texture/" + file;
  if (!image.LoadFromFile(path.c_str()) || !image.GetPixels()) {
    ADD_FAILURE() << "no picture " << path;
    return 0;
  }
  const int x = int(fx * (image.m_nWidth - 1) + 0.5), y = int(fy * (image.m_nHeight - 1) + 0.5);
  const uint8_t* p = image.GetPixels() + (size_t(y) * image.m_nWidth + x) * 4;
  return 0xFF000000u | DWORD(p[0]) << 16 | DWORD(p[1]) << 8 | DWORD(p[2]);
}

// The UI made anew over the loaded localisation with the world layer alone
// (the layers before it left unmade), and the world layer shown.
inline bool ShowWorldLayer() {
  for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
  if (!CGsLocalize::GetInstance()->Init(nullptr)) return false;
  delete g_pUiMain;
  g_pUiMain = new UiMain();
  if (!g_pUiMain->Init()) return false;
  UiLayerWorld* world = GetUiLayerWorld();
  if (!world) return false;
  world->Show();
  return true;
}

// The UI made anew over the loaded localisation with the login layer and the
// layers before it (those after it left unmade), the login layer set.
inline bool ShowLoginLayer() {
  for (int i = UiMain::LAYER_SELECT; i < UiMain::LAYER_SLOTS; ++i) UiMain::SetLayerMaker(i, nullptr);
  if (!CGsLocalize::GetInstance()->Init(nullptr)) return false;
  delete g_pUiMain;
  g_pUiMain = new UiMain();
  if (!g_pUiMain->Init()) return false;
  g_pUiMain->SetLayer(UiMain::LAYER_LOGIN);
  return true;
}

// The sample client a gl test starts: the engines over the sample pack,
// then the world layer shown. A test's own client writes its files before
// the start (Prepare), adds what it needs once the engines run (Started) and
// takes it down again before the engines stop (Ending).
class WorldLayerClient : public clienttest::ClientTest {
 public:
  void TestBody() override {}
  bool Begin() {
    ClientTest::SetUp();
    if (HasFatalFailure()) return false;
    clienttest::Put("client_engine.ini", EngineIni());
    Prepare();
    if (symlink(EV_CLIENT_DIR "/packed", "packed") != 0) return false;
    if (!StartBase()) return false;
    return BeforeLayer() && ShowLayer() && Started();
  }
  void End() {
    Ending();
    TearDown();
  }
  std::string Log() { return All(); }

 protected:
  virtual void Prepare() {}
  virtual bool BeforeLayer() { return true; }
  virtual bool ShowLayer() { return ShowWorldLayer(); }
  virtual bool Started() { return true; }
  virtual void Ending() {}
};

// A gl test of the client's desktop on the Direct3D 8 device's gl back end:
// the client started before the device is taken, stopped after.
template <class Client = WorldLayerClient>
class DesktopGlTest : public dx8test::Dx8Test {
 protected:
  explicit DesktopGlTest(DWORD clear = 0xFF104070u) : Dx8Test("gl"), m_clear(clear) {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(m_client.Begin()) << m_client.Log();
    m_device = dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
    ASSERT_NE(m_device, nullptr);
  }
  void TearDown() override {
    m_client.End();
    m_device = nullptr;
    Dx8Test::TearDown();
  }
  // The desktop drawn over a frame cleared to the fixture's colour, read back.
  std::vector<DWORD> Draw(UINT* width) {
    EXPECT_TRUE(m_device->Clear(false, true, true, m_clear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    ui::EvUiGetDesktop().Draw();
    m_device->EndScene();
    UINT height = 0;
    return BackBuffer(width, &height);
  }

  Client m_client;
  const DWORD m_clear;
};

}  // namespace worldgl
