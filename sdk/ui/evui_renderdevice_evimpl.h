// The engine back ends of the UI as the UI engine makes them: the render
// device bound to the graphics device, the image, model and font back ends,
// the clipboard and the sound player. The render device answers the screen
// rectangle from the device's back buffer; drawing, glyphs, textures, actors
// and sound are filled in by the back-end work on these classes. Until then
// the font manager makes no font (one line per request), so a desktop on
// these back ends has no default font and does not start.
#pragma once

#include <string>

#include "ui/evui_interfaces.h"

namespace ev_graph {
class EvgDevice;
}

namespace ui {

class EvUiRenderDeviceImpl_Ev : public IUiRenderDevice {
 public:
  double GetDepth() override { return m_dDepth; }
  SUiRect& GetScreenRect(SUiRect& out) override;
  void BeginRender() override { m_dDepth = 1.0; }
  void EndRender() override {}
  void DrawImage(IUiImage*, const SUiRect&, uint32_t, const SUiRect*, float) override {}
  void FillRect(const SUiRect&, const uint32_t*) override {}
  void DrawRect(const SUiRect&, const uint32_t*) override {}
  void DrawLine(const SUiPoint&, const SUiPoint&, const uint32_t*) override {}
  void FillTriangle(const SUiPoint&, const SUiPoint&, const SUiPoint&, const uint32_t*) override {}
  // Asserts "pEvgDevice" for a null device.
  virtual bool SetDevice(ev_graph::EvgDevice* pEvgDevice);
  ev_graph::EvgDevice* GetDevice() const { return m_pDevice; }

 private:
  ev_graph::EvgDevice* m_pDevice = nullptr;
  double m_dDepth = 1.0;
};

class EvUiImageImpl_Ev : public IUiImage {
  EV_OBJECT_DECLARE(EvUiImageImpl_Ev)

 public:
  bool Load(const char* fileName) override;
  bool CreateBlank(uint32_t width, uint32_t height) override;
  void SetTransparency(double value) override { m_dTransparency = value; }
  void SetSourceRect(const SUiRect& rect) override { m_rcSource = rect; }
};

class EvUiImageFactoryImpl_Ev : public IUiImageFactory {
 public:
  explicit EvUiImageFactoryImpl_Ev(ev_graph::EvgDevice* device) : m_pDevice(device) {}
  IUiImage* NewImage() override { return new EvUiImageImpl_Ev(); }

 private:
  ev_graph::EvgDevice* m_pDevice;
};

class EvUiModelImpl_Ev : public IUiModel {
  EV_OBJECT_DECLARE(EvUiModelImpl_Ev)

 public:
  bool Load(const char* fileName) override;
  void Update(uint32_t) override {}
};

class EvUiModelFactoryImpl_Ev : public IUiModelFactory {
 public:
  explicit EvUiModelFactoryImpl_Ev(ev_graph::EvgDevice* device) : m_pDevice(device) {}
  IUiModel* NewModel() override { return new EvUiModelImpl_Ev(); }

 private:
  ev_graph::EvgDevice* m_pDevice;
};

class EvUiFontManagerImpl_Ev : public IUiFontManager {
 public:
  explicit EvUiFontManagerImpl_Ev(ev_graph::EvgDevice* device) : m_pDevice(device) {}
  IUiFont* CreateFont(const char* name, const char* face, int32_t size, const char* file,
                      int32_t pageCount) override;

 private:
  ev_graph::EvgDevice* m_pDevice;
};

class EvUiClipboardImpl_Windows : public IUiClipboard {
 public:
  bool SetText(const char* text) override;
  bool GetText(std::string& out) override;
};

class EvUiSoundImpl_Ev : public IUiSound {
 public:
  void Play(const char* name) override;
};

}  // namespace ui
