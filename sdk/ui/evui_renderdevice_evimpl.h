// The engine back ends of the UI as the UI engine makes them: the render
// device bound to the graphics device, the image, model and font back ends,
// the clipboard and the sound player.
//
// The render device turns every rectangle, line, triangle, image and world
// quad into a few vertices drawn at once with the UI's draw parameters; text
// is queued by the fonts and drawn by their Flush. Null or empty arguments
// draw nothing. Images wrap one engine texture with their own draw
// parameters; a texture that vanished is recreated by the device at its next
// draw, with one log line per attempt.
//
// Models are drawn through their actor instance into a viewport on the
// target rectangle (evui_model.h).
//
// Textures are reached through IUiTextureSource, by default the engine
// device's texture manager; tests and other hosts install their own source
// with SetUiTextureSource.
#pragma once

#include <string>

#include "graph/evg_render_param.h"
#include "ui/evui_font_evimpl.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_model.h"

namespace ev_graph {
class EvgDevice;
}

namespace ui {

class IUiTextureSource {
 public:
  virtual ~IUiTextureSource() {}
  // A texture loaded by file name from the texture folders, or 0.
  virtual uint32_t CreateTexture(const char* fileName) = 0;
  // A texture of that size built from data in memory, or 0.
  virtual uint32_t CreateTextureFromMemory(const void* data, int32_t size, int32_t width, int32_t height) = 0;
  // A 32-bit texture without a file whose pixels the caller uploads, or 0.
  virtual uint32_t CreateDynamicTexture(int32_t width, int32_t height) = 0;
  virtual bool UpdateTextureDynamic(uint32_t id, const uint32_t* pixels) = 0;
  // Width 0 when the id names no texture.
  virtual void GetTextureSize(uint32_t id, int32_t* width, int32_t* height) = 0;
};

// The source the UI's back ends use on this device: the installed one, or
// the engine device's texture manager.
IUiTextureSource* UiTextureSource(ev_graph::EvgDevice* device);
// Null goes back to the engine device's manager. Not owned.
void SetUiTextureSource(IUiTextureSource* source);

class EvUiRenderDeviceImpl_Ev : public IUiRenderDevice {
 public:
  // The ambient colour a model is drawn in.
  enum : uint32_t { MODEL_AMBIENT = 0xFFAAAAAAu };

  EvUiRenderDeviceImpl_Ev();
  ~EvUiRenderDeviceImpl_Ev() override;

  double GetDepth() override { return m_dDepth; }
  // Widgets in depth mode write their own depth before drawing.
  void SetDepth(double depth) { m_dDepth = depth; }
  SUiRect& GetScreenRect(SUiRect& out) override;
  void BeginRender() override;
  void EndRender() override;
  bool SetRenderState(int32_t state, uint32_t value) override;
  uint32_t GetRenderState(int32_t state) override;
  void DrawModel(IUiModel* model, const SUiRect& rect, const SUiRect* clip, float alpha) override;
  void DrawImage(IUiImage* image, const SUiVector& corner, SUiVector& axisA, SUiVector& axisB, int32_t width,
                 int32_t height, uint32_t placement, float alpha) override;
  void DrawImage(IUiImage* image, const SUiRect& rect, uint32_t placement, const SUiRect* clip,
                 float alpha) override;
  void FillWorldQuad(const SUiVector& corner, SUiVector& axisA, SUiVector& axisB, int32_t lengthA,
                     int32_t lengthB, const uint32_t* colour) override;
  void FillRect(const SUiRect& rect, const uint32_t* colour) override;
  void DrawRect(const SUiRect& rect, const uint32_t* colour) override;
  void DrawLine(const SUiPoint& from, const SUiPoint& to, const uint32_t* colour) override;
  void FillTriangle(const SUiPoint& a, const SUiPoint& b, const SUiPoint& c, const uint32_t* colour) override;
  // Asserts "pEvgDevice" for a null device.
  virtual bool SetDevice(ev_graph::EvgDevice* pEvgDevice);
  ev_graph::EvgDevice* GetDevice() const { return m_pDevice; }

  // Writes `count` vertices of `stride` bytes through the device's transient
  // stream (or straight from memory on a device without one) and draws them
  // with the given vertex format. The fonts draw their glyph batches so.
  static bool DrawVertices(ev_graph::EvgDevice* device, int32_t primitive, const void* vertices, int32_t count,
                           int32_t stride, uint32_t format, int32_t primitiveCount);

 private:
  void DrawUntextured(int32_t primitive, const void* vertices, int32_t count, int32_t stride, uint32_t format,
                      int32_t primitiveCount);
  // The image's texture size, recreating a vanished texture once; false
  // when there is still none.
  bool TextureSize(IUiImage* image, int32_t* width, int32_t* height);

  double m_dDepth = 1.0;
  ev_graph::EvgDevice* m_pDevice = nullptr;
  ev_graph::EvRenderParam m_uiParam;
};

class EvUiImageImpl_Ev : public IUiImage {
  EV_OBJECT_DECLARE(EvUiImageImpl_Ev)

 public:
  EvUiImageImpl_Ev();
  explicit EvUiImageImpl_Ev(ev_graph::EvgDevice* device);
  ~EvUiImageImpl_Ev() override;

  void Destroy() override;
  bool Load(const char* fileName) override;
  bool LoadFromMemory(const void* data, int32_t size) override;
  bool CreateBlank(uint32_t width, uint32_t height) override;
  void SetTransparency(double value) override;
  void SetSourceRect(const SUiRect& rect) override;

  uint32_t GetTexture() const { return m_param.stages[0].texture; }
  void SetTexture(uint32_t id) { m_param.stages[0].texture = id; }
  ev_graph::EvRenderParam& GetRenderParam() { return m_param; }
  ev_graph::EvgDevice* GetDevice() const { return m_pDevice; }
  // Gives the texture back and forgets the device.
  void LeaveDevice() {
    ReleaseTexture();
    m_pDevice = nullptr;
  }

 private:
  void ReleaseTexture();

  ev_graph::EvRenderParam m_param;
  ev_graph::EvgDevice* m_pDevice = nullptr;
};

class EvUiImageFactoryImpl_Ev : public IUiImageFactory {
 public:
  explicit EvUiImageFactoryImpl_Ev(ev_graph::EvgDevice* device) : m_pDevice(device) {}
  // Images that outlive the factory (a widget still holds one when the
  // desktop shuts down) give their textures back now, while the device is
  // there, and never reach for it again.
  ~EvUiImageFactoryImpl_Ev() override;
  IUiImage* NewImage() override { return new EvUiImageImpl_Ev(m_pDevice); }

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
