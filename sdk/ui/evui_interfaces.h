// The UI's back ends: drawing, fonts, images, 3-D models, sound and the
// clipboard, each an abstract interface with one engine implementation made
// by the UI engine. Images and models are reference-counted UI objects whose
// factories keep a live set of plain pointers; an object leaves its set when
// its last reference goes. Every operation reports failure by its result
// (false, 0 or null); the font manager's forwarding operations answer 0 and
// draw nothing while no font is loaded.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/evui_base.h"
#include "ui/evui_types.h"

namespace ev_graph {
class EvgDevice;
}

namespace ui {

class IUiImage;
class IUiModel;
class EvUiImageSequence;

class IUiRenderDevice {
 public:
  virtual ~IUiRenderDevice() {}
  virtual void Reserved() {}
  virtual double GetDepth() = 0;
  virtual SUiRect& GetScreenRect(SUiRect& out) = 0;
  virtual void BeginRender() = 0;
  virtual void EndRender() = 0;
  virtual bool SetRenderState(int32_t state, uint32_t value) {
    (void)state;
    (void)value;
    return false;
  }
  virtual uint32_t GetRenderState(int32_t state) {
    (void)state;
    return 0;
  }
  virtual void DrawModel(IUiModel* model, const SUiRect& rect, const SUiRect* clip, float alpha) {
    (void)model;
    (void)rect;
    (void)clip;
    (void)alpha;
  }
  // The world forms normalise the caller's axes in place.
  virtual void DrawImage(IUiImage* image, const SUiVector& corner, SUiVector& axisA, SUiVector& axisB,
                         int32_t width, int32_t height, uint32_t placement, float alpha) {
    (void)image;
    (void)corner;
    (void)axisA;
    (void)axisB;
    (void)width;
    (void)height;
    (void)placement;
    (void)alpha;
  }
  virtual void DrawImage(IUiImage* image, const SUiRect& rect, uint32_t placement, const SUiRect* clip,
                         float alpha) = 0;
  virtual void FillWorldQuad(const SUiVector& corner, SUiVector& axisA, SUiVector& axisB,
                             int32_t lengthA, int32_t lengthB, const uint32_t* colour) {
    (void)corner;
    (void)axisA;
    (void)axisB;
    (void)lengthA;
    (void)lengthB;
    (void)colour;
  }
  virtual void FillRect(const SUiRect& rect, const uint32_t* colour) = 0;
  virtual void DrawRect(const SUiRect& rect, const uint32_t* colour) = 0;
  virtual void DrawLine(const SUiPoint& from, const SUiPoint& to, const uint32_t* colour) = 0;
  virtual void FillTriangle(const SUiPoint& a, const SUiPoint& b, const SUiPoint& c, const uint32_t* colour) = 0;
};

// Sizes are pixel heights: 0 is the font's line height.
class IUiFont {
 public:
  IUiFont() : m_iSize(0), m_iLineHeight(0), m_serial(NextSerial()) {}
  virtual ~IUiFont() {}
  virtual void ReleaseResources() = 0;
  virtual void ResetCache() = 0;
  virtual void DrawText3D(const char* text, SUiVector& position, SUiVector& right, SUiVector& up,
                          const uint32_t* colour, int32_t a, int32_t b, int32_t c, int32_t d, int32_t size) {
    (void)text;
    (void)position;
    (void)right;
    (void)up;
    (void)colour;
    (void)a;
    (void)b;
    (void)c;
    (void)d;
    (void)size;
  }
  virtual void DrawText(const char* text, const SUiRect& rect, const uint32_t* colour, bool wrap, uint32_t align,
                        bool underline, const SUiRect* clip, int32_t size) = 0;
  virtual void Flush() = 0;
  virtual int32_t GetTextWidth(const char* text, int32_t count, int32_t size) = 0;
  virtual int32_t GetTextHeight(const char* text, int32_t count, int32_t size) {
    (void)text;
    (void)count;
    return size > 0 ? size : m_iSize;
  }
  virtual bool GetCharIndexAtWidth(int32_t width, int32_t* index, bool* doubleByte, bool* edge, const char* text,
                                   int32_t size, int32_t spacing) = 0;
  virtual bool GetCharIndexAtPoint(const SUiPoint& point, int32_t* index, bool* doubleByte, bool* edge,
                                   const char* text, const SUiRect& rect, int32_t size, int32_t spacing) = 0;

  std::string GetName() const { return m_strName; }
  std::string GetTextFace() const { return m_strFace; }
  // Different for every font the process makes, so that what was measured
  // with one font is never taken for another made later at its address.
  uint32_t GetSerial() const { return m_serial; }

  std::string m_strKind;  // "gdi" or "ft"
  std::string m_strFace;
  std::string m_strName;
  std::string m_strFile;
  int32_t m_iSize;
  int32_t m_iLineHeight;

 private:
  static uint32_t NextSerial();
  uint32_t m_serial;
};

class IUiFontManager {
 public:
  IUiFontManager() : m_pDefaultFont(nullptr) {}
  // Releases and deletes every font.
  virtual ~IUiFontManager();
  virtual void FlushAll();
  virtual void ResetAllCaches();
  virtual IUiFont* CreateFont(const char* name, const char* face, int32_t size, const char* file,
                              int32_t pageCount) = 0;

  IUiFont* FindFont(const char* name) const;
  bool SetDefaultFont(const char* name);
  IUiFont* GetDefaultFont() const { return m_pDefaultFont; }
  int GetFontCount() const { return static_cast<int>(m_fonts.size()); }
  IUiFont* LoadFont(const char* name, const char* face, int32_t size, int32_t renderSize, const char* file,
                    int32_t pageCount);

  // Each picks the font by name (empty: the default; unknown: the default)
  // and answers 0 when there is none.
  int32_t GetFontHeight(const char* name) const;
  bool DrawText(const char* text, const SUiRect& rect, const uint32_t* colour, bool wrap, uint32_t align,
                bool underline, const SUiRect* clip, int32_t size, const char* name);
  int32_t GetTextWidth(const char* text, int32_t count, int32_t size, const char* name);
  int32_t GetTextHeight(const char* text, int32_t count, int32_t size, const char* name);
  bool GetCharIndexAtPoint(const SUiPoint& point, int32_t* index, bool* doubleByte, bool* edge, const char* text,
                           const SUiRect& rect, int32_t size, int32_t spacing, const char* name);
  bool GetCharIndexAtWidth(int32_t width, int32_t* index, bool* doubleByte, bool* edge, const char* text,
                           int32_t size, int32_t spacing, const char* name);
  // The font each of those uses for a name, or null when there is none.
  // Inline for the default font: most texts name none, and every drawn
  // text picks its font.
  IUiFont* PickFont(const char* name) const {
    if (m_fonts.empty()) return nullptr;
    if (!name || !*name) return m_pDefaultFont;
    return PickNamed(name);
  }

 protected:
  // PickFont for a name that is not empty.
  IUiFont* PickNamed(const char* name) const;

  std::vector<IUiFont*> m_fonts;
  IUiFont* m_pDefaultFont;
};

class IUiImage : public IUiObject {
  EV_OBJECT_DECLARE(IUiImage)

 public:
  IUiImage();
  virtual const char* GetScriptClassName() const { return "IUiImage"; }
  virtual bool Load(const char* fileName) = 0;
  // From the bytes of an image file in memory; false when they do not
  // decode (or the image kind cannot take them).
  virtual bool LoadFromMemory(const void* data, int32_t size) {
    (void)data;
    (void)size;
    return false;
  }
  virtual bool CreateBlank(uint32_t width, uint32_t height) = 0;
  virtual void SetTransparency(double value) = 0;
  virtual void SetSourceRect(const SUiRect& rect) = 0;
  virtual void Update(uint32_t elapsedMs) { (void)elapsedMs; }
  virtual IUiImage* GetCurrentImage() { return this; }

  std::string m_strFileName;
  uint32_t m_dwColor;
  int32_t m_iColorMode;
  double m_dTransparency;
  int32_t m_iTile;
  int32_t m_offset[4];
  uint8_t m_bMirrorH;
  uint8_t m_bMirrorV;
  SUiRect m_rcSource;
  uint8_t m_bSmooth;
};

// The live images of a factory: plain pointers, no references. Registering
// an image twice or unregistering one that is not there breaks the engine
// assertion.
class EvUiImageRegister {
 public:
  virtual ~EvUiImageRegister() {}
  void Register(IUiImage* image);
  void Unregister(IUiImage* image);

  std::unordered_map<IUiImage*, int> m_LiveImages;
};

class IUiImageFactory {
 public:
  IUiImageFactory();
  virtual ~IUiImageFactory();
  virtual IUiImage* NewImage() = 0;

  // A loaded image with one reference for the caller, or null: the name as
  // given first, then in each of the desktop's texture folders in order.
  IUiImage* CreateImage(const char* fileName);
  // The same from the bytes of an image file in memory; null when they do
  // not decode.
  IUiImage* CreateImageFromMemory(const void* data, int32_t size);
  // A new empty sequence with one reference, or null while none can be made.
  EvUiImageSequence* CreateImageSequence();
  void ReleaseImage(IUiImage* image);
  bool IsLive(const IUiImage* image) const {
    return m_register.m_LiveImages.count(const_cast<IUiImage*>(image)) != 0;
  }
  int GetLiveCount() const { return static_cast<int>(m_register.m_LiveImages.size()); }

  // Takes the image out of the live set of whichever factory lists it.
  static void ReleaseFromAnyFactory(IUiImage* image);

 protected:
  void Track(IUiImage* image) { m_register.Register(image); }

  EvUiImageRegister m_register;
};

class IUiModel : public IUiObject {
  EV_OBJECT_DECLARE(IUiModel)

 public:
  IUiModel();
  virtual bool Load(const char* fileName) = 0;
  virtual void Update(uint32_t elapsedMs) = 0;
  virtual bool PlayPose(const char* pose) {
    (void)pose;
    return false;
  }
  virtual void SetTransparency(double value) {
    m_dTransparency = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
  }

  std::string m_strFileName;
  float m_position[3];
  float m_scale[3];
  float m_rotation[3];
  double m_dTransparency;
  double m_dSpeed;
};

class IUiModelFactory {
 public:
  IUiModelFactory();
  virtual ~IUiModelFactory();
  virtual IUiModel* NewModel() = 0;

  IUiModel* CreateModel(const char* fileName);
  void ReleaseModel(IUiModel* model);
  bool IsLive(const IUiModel* model) const { return m_LiveModels.count(const_cast<IUiModel*>(model)) != 0; }
  int GetLiveCount() const { return static_cast<int>(m_LiveModels.size()); }

  static void ReleaseFromAnyFactory(IUiModel* model);

 protected:
  std::unordered_map<IUiModel*, int> m_LiveModels;
};

class IUiSound {
 public:
  virtual ~IUiSound() {}
  virtual void Play(const char* name) = 0;
};

class IUiClipboard {
 public:
  virtual ~IUiClipboard() {}
  virtual bool SetText(const char* text) = 0;
  virtual bool GetText(std::string& out) = 0;
};

// An image made of frames that advance with time: each frame is shown for
// its duration, time left over at a change carries into the next frame, and
// the last frame is followed by the first. The sequence holds a reference on
// each frame's image.
class EvUiImageSequence : public IUiImage {
  EV_OBJECT_DECLARE(EvUiImageSequence)

 public:
  enum { DEFAULT_INTERVAL_MS = 50 };

  EvUiImageSequence();
  ~EvUiImageSequence() override;

  void Destroy() override;
  bool Load(const char* fileName) override;
  bool CreateBlank(uint32_t width, uint32_t height) override;
  void SetTransparency(double) override {}
  void SetSourceRect(const SUiRect&) override {}
  void Update(uint32_t elapsedMs) override;
  IUiImage* GetCurrentImage() override;
  virtual bool CopyFrom(EvUiImageSequence* other);

  // A duration of 0 takes the default interval; false for a null image.
  bool AddFrame(IUiImage* image, int32_t durationMs);
  // Values of 0 or less leave the interval as it is.
  void SetInterval(int32_t ms);
  IUiImage* GetFrame(int32_t index) const;
  IUiImage* GetCurrentFrame() const { return GetFrame(m_iCurrent); }
  int32_t GetFrameCount() const { return static_cast<int32_t>(m_frames.size()); }
  int32_t GetCurrentIndex() const { return m_iCurrent; }
  int32_t GetElapsed() const { return m_iElapsed; }
  int32_t GetInterval() const { return m_iInterval; }
  void SetPlaying(bool on) { m_bPlaying = on ? 1 : 0; }
  // Back to the first frame with no time spent on it.
  void Restart() {
    m_iCurrent = 0;
    m_iElapsed = 0;
  }
  bool IsPlaying() const { return m_bPlaying != 0; }

 private:
  struct Frame {
    int32_t duration;
    IUiImage* image;
  };
  void Reset();

  uint32_t m_bPlaying;
  int32_t m_iInterval;
  int32_t m_iCurrent;
  int32_t m_iElapsed;
  std::vector<Frame> m_frames;
};

}  // namespace ui
