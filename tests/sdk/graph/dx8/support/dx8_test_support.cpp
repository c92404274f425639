#include "dx8_test_support.h"

#include <evplat/d3d8/d3d8_record.h>
#include <evplat/dxutil/dxutil.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>

#include "base/core/ev_base.h"
#include "base/core/ev_engine.h"
#include "base/core/ev_log.h"
#include "graph/evg_graph.h"

namespace dx8test {

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

std::vector<std::string>& LogLines() {
  static std::vector<std::string> lines;
  return lines;
}

bool Logged(const std::string& line) {
  return std::find(LogLines().begin(), LogLines().end(), line) != LogLines().end();
}

std::vector<std::string> EventsFrom(const std::string& first) {
  std::vector<std::string> out;
  bool on = false;
  for (const std::string& e : Events()) {
    on = on || e == first;
    if (on) out.push_back(e);
  }
  return out;
}

EV_OBJECT_IMPLEMENT(EventFramework, ev_graph::EvFramework, 0, nullptr)

void (*EventFramework::s_renderScene)(ev_graph_dx8::EvgDeviceD3D8*) = nullptr;

void EventFramework::OnRenderScene() {
  Events().push_back("RenderScene");
  if (s_renderScene) s_renderScene(static_cast<ev_graph_dx8::EvgDeviceD3D8*>(GetDevice()));
}

namespace {

class Tap : public ev_base::EvLogOutput {
 public:
  Tap() : ev_base::EvLogOutput("dx8tap") {}

 protected:
  void DoAppend(const EvLogEvent& event) override { LogLines().push_back(event.m_message); }
};

// Stands first in the engine list so that every start-up line is kept.
class Dx8LogTap : public ev_base::EvEngine {
  EV_OBJECT_DECLARE(Dx8LogTap)

 public:
  Dx8LogTap() { strcpy(m_szName, "dx8tap"); }
  bool Init(ev_base::EvIni&) override {
    EvGetBase()->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new Tap()));
    return true;
  }
  void Shutdown() override {}
};

EV_OBJECT_IMPLEMENT(Dx8LogTap, ev_base::EvEngine, 0, nullptr)

}  // namespace

void Dx8Test::SetUp() {
  setenv("EVPLAT_D3D8", m_backend, 1);
  EvD3D8RecordReset();
  Events().clear();
  LogLines().clear();
  EventFramework::s_renderScene = nullptr;
}

void Dx8Test::TearDown() { Stop(); }

bool Dx8Test::Start(const std::string& extraIni, int width, int height) {
  std::string ini =
      "+[base.engine]\ntap=local,Dx8LogTap\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\n"
      "[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n"
      "[main]\nTitle=dx8\nx=0\ny=0\nw=" + std::to_string(width) + "\nh=" + std::to_string(height) + "\n"
      "[graph.device]\nClassName=EvgDeviceD3D8\nFramework=EventFramework\nAutoCreate=1\n" +
      extraIni;
  m_started = evBaseInit(ini.c_str(), nullptr, nullptr);
  m_device = m_started ? dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice()) : nullptr;
  return m_started && m_device;
}

void Dx8Test::Stop() {
  if (m_started) evBaseExit();
  m_started = false;
  m_device = nullptr;
}

namespace {

// Copies the back buffer into a readable surface and hands its locked rows
// and size to `read`; false when any step fails.
bool ReadBackBuffer(IDirect3DDevice8* dev, const std::function<void(const D3DLOCKED_RECT&, UINT, UINT)>& read) {
  IDirect3DSurface8* bb = nullptr;
  IDirect3DSurface8* copy = nullptr;
  bool done = false;
  if (dev && SUCCEEDED(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb))) {
    D3DSURFACE_DESC desc;
    bb->GetDesc(&desc);
    if (SUCCEEDED(dev->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy)) &&
        SUCCEEDED(dev->CopyRects(bb, nullptr, 0, copy, nullptr))) {
      D3DLOCKED_RECT lr{};
      if (SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
        read(lr, desc.Width, desc.Height);
        copy->UnlockRect();
        done = true;
      }
    }
  }
  if (copy) copy->Release();
  if (bb) bb->Release();
  return done;
}

const DWORD* Row(const D3DLOCKED_RECT& lr, UINT y) {
  return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * UINT(lr.Pitch));
}

}  // namespace

DWORD Dx8Test::Pixel(UINT x, UINT y) {
  DWORD v = 0;
  ReadBackBuffer(Platform(), [&](const D3DLOCKED_RECT& lr, UINT, UINT) { v = Row(lr, y)[x]; });
  return v;
}

std::vector<DWORD> Dx8Test::BackBuffer(UINT* width, UINT* height) {
  std::vector<DWORD> out;
  ReadBackBuffer(Platform(), [&](const D3DLOCKED_RECT& lr, UINT w, UINT h) {
    *width = w;
    *height = h;
    out.reserve(size_t(w) * h);
    for (UINT y = 0; y < h; ++y) out.insert(out.end(), Row(lr, y), Row(lr, y) + w);
  });
  return out;
}

}  // namespace dx8test
