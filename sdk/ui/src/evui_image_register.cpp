// UI images: the live-image register, the factory's look-up through the
// texture folders, engine images over one texture each, and image sequences.
#include <string>

#include "base/core/ev_assert.h"
#include "graph/evg_device.h"
#include "ui/evui_desktop.h"
#include "ui/evui_renderdevice_evimpl.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiImageImpl_Ev, IUiImage, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiImageSequence, IUiImage, 0, nullptr)

// ---- register and factory -----------------------------------------------------------

void EvUiImageRegister::Register(IUiImage* image) {
  if (!image) return;
  if (m_LiveImages.find(image) != m_LiveImages.end())
    EvAssertFailed("iterFinder==m_LiveImages.end()", "evui_image_register", 38);
  m_LiveImages[image] = 0;
}

void EvUiImageRegister::Unregister(IUiImage* image) {
  auto it = m_LiveImages.find(image);
  if (it == m_LiveImages.end()) EvAssertFailed("iterFinder!=m_LiveImages.end()", "evui_image_register", 46);
  m_LiveImages.erase(it);
}

IUiImage* IUiImageFactory::CreateImage(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  IUiImage* image = NewImage();
  if (!image) return nullptr;
  image->AddRef();
  Track(image);
  bool loaded = image->Load(fileName);
  if (!loaded) {
    for (const std::string& folder : EvUiGetDesktop().GetTexturePaths()) {
      if (image->Load((folder + fileName).c_str())) {
        loaded = true;
        break;
      }
    }
  }
  if (!loaded) {
    image->Release();
    return nullptr;
  }
  return image;
}

IUiImage* IUiImageFactory::CreateImageFromMemory(const void* data, int32_t size) {
  if (!data || size <= 0) return nullptr;
  IUiImage* image = NewImage();
  if (!image) return nullptr;
  image->AddRef();
  Track(image);
  if (!image->LoadFromMemory(data, size)) {
    image->Release();
    return nullptr;
  }
  return image;
}

EvUiImageSequence* IUiImageFactory::CreateImageSequence() {
  EvUiImageSequence* sequence = new EvUiImageSequence();
  sequence->AddRef();
  Track(sequence);
  return sequence;
}

// ---- engine images ----------------------------------------------------------------

EvUiImageFactoryImpl_Ev::~EvUiImageFactoryImpl_Ev() {
  for (const auto& live : m_register.m_LiveImages)
    if (EvUiImageImpl_Ev* image = dynamic_cast<EvUiImageImpl_Ev*>(live.first)) image->LeaveDevice();
}

EvUiImageImpl_Ev::EvUiImageImpl_Ev() : EvUiImageImpl_Ev(nullptr) {}

EvUiImageImpl_Ev::EvUiImageImpl_Ev(ev_graph::EvgDevice* device) : m_pDevice(device) {
  m_param.alphaTest = 0;
  m_param.twoSided = 0;
  m_param.blend = 1;
  m_param.srcBlend = ev_graph::EVGBLEND_SRCALPHA;
  m_param.destBlend = ev_graph::EVGBLEND_INVSRCALPHA;
  m_param.textureFactor = 0xFFFFFFFFu;
  m_param.stageCount = 1;
  ev_graph::EvRenderStage& st = m_param.stages[0];
  st.texture = 0;
  st.colorOp = ev_graph::EVGTOP_SELECTARG1;
  st.colorArg1 = ev_graph::EVGTA_TEXTURE;
  st.colorArg2 = ev_graph::EVGTA_DIFFUSE;
  st.alphaOp = ev_graph::EVGTOP_MODULATE;
  st.alphaArg1 = ev_graph::EVGTA_TEXTURE;
  st.alphaArg2 = ev_graph::EVGTA_DIFFUSE;
}

EvUiImageImpl_Ev::~EvUiImageImpl_Ev() { m_strFileName.clear(); }

void EvUiImageImpl_Ev::ReleaseTexture() {
  if (m_pDevice && m_param.stages[0].texture) m_pDevice->ReleaseRenderParamTextures(m_param);
  m_param.stages[0].texture = 0;
}

void EvUiImageImpl_Ev::Destroy() {
  ReleaseTexture();
  IUiImage::Destroy();
}

bool EvUiImageImpl_Ev::Load(const char* fileName) {
  if (m_param.stages[0].texture) ReleaseTexture();
  if (!fileName || !*fileName) return false;
  IUiTextureSource* source = UiTextureSource(m_pDevice);
  uint32_t id = source->CreateTexture(fileName);
  if (!id) return false;
  m_param.stages[0].texture = id;
  int32_t w = 0, h = 0;
  source->GetTextureSize(id, &w, &h);
  if (w != 0 && h != 0) SetSourceRect(SUiRect(0, 0, w - 1, h - 1));
  m_strFileName = fileName;
  return true;
}

bool EvUiImageImpl_Ev::LoadFromMemory(const void* data, int32_t size) {
  if (m_param.stages[0].texture) ReleaseTexture();
  if (!data || size <= 0) return false;
  IUiTextureSource* source = UiTextureSource(m_pDevice);
  const uint32_t id = source ? source->CreateTextureFromMemory(data, size, 0, 0) : 0;
  if (!id) return false;
  m_param.stages[0].texture = id;
  int32_t w = 0, h = 0;
  source->GetTextureSize(id, &w, &h);
  if (w != 0 && h != 0) SetSourceRect(SUiRect(0, 0, w - 1, h - 1));
  m_strFileName.clear();
  return true;
}

bool EvUiImageImpl_Ev::CreateBlank(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return false;
  ReleaseTexture();
  // The texture is blank: a picture of that size with no data of its own.
  m_param.stages[0].texture =
      UiTextureSource(m_pDevice)->CreateTextureFromMemory(nullptr, 0, int32_t(width), int32_t(height));
  // No texture made is no blank image, whatever the texture source says.
  return m_param.stages[0].texture != 0;
}

void EvUiImageImpl_Ev::SetTransparency(double value) {
  double v = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
  m_dTransparency = v;
  m_dwColor = (m_dwColor & 0x00FFFFFFu) | (uint32_t(v * 255.0) << 24);
}

void EvUiImageImpl_Ev::SetSourceRect(const SUiRect& rect) { m_rcSource = rect; }

// ---- sequences --------------------------------------------------------------------

EvUiImageSequence::EvUiImageSequence()
    : m_bPlaying(1), m_iInterval(DEFAULT_INTERVAL_MS), m_iCurrent(0), m_iElapsed(0) {}

EvUiImageSequence::~EvUiImageSequence() { Reset(); }

void EvUiImageSequence::Reset() {
  m_bPlaying = 1;
  m_iInterval = DEFAULT_INTERVAL_MS;
  m_iCurrent = 0;
  m_iElapsed = 0;
  std::vector<Frame> frames;
  frames.swap(m_frames);
  for (Frame& f : frames)
    if (f.image) f.image->Release();
}

void EvUiImageSequence::Destroy() {
  Reset();
  IUiImage::Destroy();
}

bool EvUiImageSequence::Load(const char*) { return false; }
bool EvUiImageSequence::CreateBlank(uint32_t, uint32_t) { return false; }

bool EvUiImageSequence::AddFrame(IUiImage* image, int32_t durationMs) {
  if (!image) return false;
  image->AddRef();
  m_frames.push_back(Frame{durationMs == 0 ? m_iInterval : durationMs, image});
  return true;
}

void EvUiImageSequence::SetInterval(int32_t ms) {
  if (ms > 0) m_iInterval = ms;
}

IUiImage* EvUiImageSequence::GetFrame(int32_t index) const {
  if (index < 0 || index >= GetFrameCount()) return nullptr;
  return m_frames[size_t(index)].image;
}

void EvUiImageSequence::Update(uint32_t elapsedMs) {
  if (!m_bPlaying || m_frames.empty()) return;
  int64_t ms = elapsedMs;
  // A frame without a positive duration would never end; it is passed at once.
  while (ms > 0) {
    int64_t d = m_iCurrent >= 0 && m_iCurrent < GetFrameCount() ? m_frames[size_t(m_iCurrent)].duration : 0;
    if (ms < d - m_iElapsed) {
      m_iElapsed += int32_t(ms);
      return;
    }
    int64_t used = d - m_iElapsed;
    m_iCurrent = m_iCurrent + 1 >= GetFrameCount() ? 0 : m_iCurrent + 1;
    m_iElapsed = 0;
    if (used <= 0) {
      bool anyPositive = false;
      for (const Frame& f : m_frames) anyPositive = anyPositive || f.duration > 0;
      if (!anyPositive) return;
      continue;
    }
    ms -= used;
  }
}

IUiImage* EvUiImageSequence::GetCurrentImage() {
  IUiImage* frame = GetCurrentFrame();
  return frame ? frame : this;
}

bool EvUiImageSequence::CopyFrom(EvUiImageSequence* other) {
  if (!other || other == this) return true;
  std::vector<Frame> frames = other->m_frames;
  for (Frame& f : frames) f.image->AddRef();
  for (Frame& f : m_frames) f.image->Release();
  m_frames.swap(frames);
  m_bPlaying = other->m_bPlaying;
  m_iInterval = other->m_iInterval;
  m_iCurrent = other->m_iCurrent;
  m_iElapsed = other->m_iElapsed;
  return true;
}

}  // namespace ui
