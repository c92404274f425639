#include "ui/evui_interfaces.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace ui {

EV_OBJECT_IMPLEMENT_ABSTRACT(IUiImage, IUiObject, 0, nullptr)
EV_OBJECT_IMPLEMENT_ABSTRACT(IUiModel, IUiObject, 0, nullptr)

namespace {

std::vector<IUiImageFactory*>& ImageFactories() {
  static std::vector<IUiImageFactory*> all;
  return all;
}
std::vector<IUiModelFactory*>& ModelFactories() {
  static std::vector<IUiModelFactory*> all;
  return all;
}

}  // namespace

// ---- fonts ----------------------------------------------------------------------

uint32_t IUiFont::NextSerial() {
  static std::atomic<uint32_t> last{0};
  return ++last;
}

IUiFontManager::~IUiFontManager() {
  for (IUiFont* font : m_fonts) {
    font->ReleaseResources();
    delete font;
  }
  m_fonts.clear();
  m_pDefaultFont = nullptr;
}

void IUiFontManager::FlushAll() {
  for (IUiFont* font : m_fonts) font->Flush();
}

void IUiFontManager::ResetAllCaches() {
  for (IUiFont* font : m_fonts) font->ResetCache();
}

IUiFont* IUiFontManager::FindFont(const char* name) const {
  if (!name) return nullptr;
  // Every drawn text picks its font by name: the length is taken once.
  const size_t n = std::strlen(name);
  for (IUiFont* font : m_fonts)
    if (font->m_strName.size() == n && std::memcmp(font->m_strName.data(), name, n) == 0) return font;
  return nullptr;
}

bool IUiFontManager::SetDefaultFont(const char* name) {
  IUiFont* font = FindFont(name);
  if (!font) return false;
  m_pDefaultFont = font;
  return true;
}

IUiFont* IUiFontManager::LoadFont(const char* name, const char* face, int32_t size, int32_t renderSize,
                                  const char* file, int32_t pageCount) {
  if (IUiFont* existing = FindFont(name)) return existing;
  IUiFont* font = CreateFont(name, face, size, file, pageCount);
  if (!font) return nullptr;
  font->m_iLineHeight = renderSize != 0 ? renderSize : font->m_iSize;
  if (m_fonts.empty()) m_pDefaultFont = font;
  m_fonts.push_back(font);
  return font;
}

IUiFont* IUiFontManager::PickNamed(const char* name) const {
  IUiFont* font = FindFont(name);
  return font ? font : m_pDefaultFont;
}

int32_t IUiFontManager::GetFontHeight(const char* name) const {
  IUiFont* font = PickFont(name);
  return font ? font->m_iLineHeight : 0;
}

bool IUiFontManager::DrawText(const char* text, const SUiRect& rect, const uint32_t* colour, bool wrap,
                              uint32_t align, bool underline, const SUiRect* clip, int32_t size, const char* name) {
  IUiFont* font = PickFont(name);
  if (!font) return false;
  font->DrawText(text, rect, colour, wrap, align, underline, clip, size);
  return true;
}

int32_t IUiFontManager::GetTextWidth(const char* text, int32_t count, int32_t size, const char* name) {
  IUiFont* font = PickFont(name);
  return font ? font->GetTextWidth(text, count, size) : 0;
}

int32_t IUiFontManager::GetTextHeight(const char* text, int32_t count, int32_t size, const char* name) {
  IUiFont* font = PickFont(name);
  return font ? font->GetTextHeight(text, count, size) : 0;
}

bool IUiFontManager::GetCharIndexAtPoint(const SUiPoint& point, int32_t* index, bool* doubleByte, bool* edge,
                                         const char* text, const SUiRect& rect, int32_t size, int32_t spacing,
                                         const char* name) {
  IUiFont* font = PickFont(name);
  return font ? font->GetCharIndexAtPoint(point, index, doubleByte, edge, text, rect, size, spacing) : false;
}

bool IUiFontManager::GetCharIndexAtWidth(int32_t width, int32_t* index, bool* doubleByte, bool* edge,
                                         const char* text, int32_t size, int32_t spacing, const char* name) {
  IUiFont* font = PickFont(name);
  return font ? font->GetCharIndexAtWidth(width, index, doubleByte, edge, text, size, spacing) : false;
}

// ---- images ---------------------------------------------------------------------

IUiImage::IUiImage()
    : m_dwColor(0xFFFFFFFF),
      m_iColorMode(0),
      m_dTransparency(1.0),
      m_iTile(0),
      m_offset{0, 0, 0, 0},
      m_bMirrorH(0),
      m_bMirrorV(0),
      m_rcSource(0, 0, 0, 0),
      m_bSmooth(0) {}

IUiImageFactory::IUiImageFactory() { ImageFactories().push_back(this); }

IUiImageFactory::~IUiImageFactory() {
  auto& all = ImageFactories();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void IUiImageFactory::ReleaseImage(IUiImage* image) { m_register.Unregister(image); }

void IUiImageFactory::ReleaseFromAnyFactory(IUiImage* image) {
  for (IUiImageFactory* factory : ImageFactories()) {
    if (factory->IsLive(image)) {
      factory->ReleaseImage(image);
      return;
    }
  }
}

// ---- models ---------------------------------------------------------------------

IUiModel::IUiModel()
    : m_position{0.0f, 0.0f, 0.0f},
      m_scale{1.0f, 1.0f, 1.0f},
      m_rotation{0.0f, 0.0f, 0.0f},
      m_dTransparency(1.0),
      m_dSpeed(1.0) {}

IUiModelFactory::IUiModelFactory() { ModelFactories().push_back(this); }

IUiModelFactory::~IUiModelFactory() {
  auto& all = ModelFactories();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void IUiModelFactory::ReleaseModel(IUiModel* model) { m_LiveModels.erase(model); }

void IUiModelFactory::ReleaseFromAnyFactory(IUiModel* model) {
  for (IUiModelFactory* factory : ModelFactories()) {
    if (factory->IsLive(model)) {
      factory->ReleaseModel(model);
      return;
    }
  }
}

}  // namespace ui
