// The desktop's life cycle, tree, state setters, drawing and look-ups.
// Input routing is in evui_desktop_input.
#include "ui/evui_desktop.h"

#include <evplat/win32/kernel.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_unicode.h"
#include "base/data/ev_ini.h"
#include "base/data/ev_xml.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "graph/evg_texture.h"
#include "ui/evui_clock.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_language.h"
#include "ui/evui_layer.h"
#include "ui/evui_renderdevice_evimpl.h"
#include "ui/evui_script.h"
#include "ui/evui_theme.h"
#include "ui/evui_widget.h"
#include "ui/evui_widget_classes.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"
#include "ui/evui_xml.h"

namespace ui {

// Every widget asks for it several times a frame: read through one pointer
// (see the header).
EvUiDesktop g_evUiDesktop;
EvUiDesktop* g_pEvUiDesktopAtWork = &g_evUiDesktop;

namespace {

uint32_t SystemClock() { return timeGetTime(); }
EvUiClockFn g_clock = &SystemClock;

void LogError(const char* text) {
  if (ev_base::EvLog* log = UiLog()) log->Error("%s", text);
}

// Whole-text decimal integer; false for anything else.
bool ParseInt(const char* text, long& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  out = strtol(text, &end, 10);
  return end && *end == 0;
}

// The first layer `match` accepts; `out`, when given, gets it with a reference.
template <class Match>
bool FindLayerIf(const std::vector<EvUiLayer*>& layers, Match match, EvUiLayer** out) {
  for (EvUiLayer* l : layers) {
    if (!match(l)) continue;
    if (out) {
      l->AddRef();
      *out = l;
    }
    return true;
  }
  return false;
}

// Takes the first layer `match` accepts off the list and drops the list's reference.
template <class Match>
bool RemoveLayerIf(std::vector<EvUiLayer*>& layers, Match match) {
  for (size_t i = 0; i < layers.size(); ++i) {
    if (!match(layers[i])) continue;
    EvUiLayer* l = layers[i];
    layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(i));
    l->Release();
    return true;
  }
  return false;
}

// A folder list keeps each folder once, in the order first added.
void AddFolderOnce(std::vector<std::string>& folders, const std::string& folder) {
  for (const std::string& f : folders)
    if (f == folder) return;
  folders.push_back(folder);
}

}  // namespace

namespace {
EvUiTextFilterFn g_textFilter = nullptr;
}  // namespace

EvUiTextFilterFn EvUiSetTextFilter(EvUiTextFilterFn filter) {
  EvUiTextFilterFn old = g_textFilter;
  g_textFilter = filter;
  return old;
}

const char* EvUiTextFilter(const char* key) {
  if (g_textFilter) return g_textFilter(key);
  EvUiLanguageTable* table = EvUiGetDesktop().GetLanguageTable();
  return table ? table->GetText(key) : key;
}

EvUiClockFn EvUiSetClock(EvUiClockFn clock) {
  EvUiClockFn old = g_clock;
  g_clock = clock ? clock : &SystemClock;
  return old;
}

uint32_t EvUiNow() { return g_clock(); }

EvUiDesktop::EvUiDesktop()
    : m_bDrawingDrag(false),
      m_bSameName(true),
      m_State(dsInvalid),
      m_pRenderDevice(nullptr),
      m_pImageFactory(nullptr),
      m_pModelFactory(nullptr),
      m_pFontManager(nullptr),
      m_pSound(nullptr),
      m_pClipboard(nullptr),
      m_pScript(nullptr),
      m_pWidgetFactory(nullptr),
      m_pThemeList(nullptr),
      m_pLanguageTable(nullptr),
      m_pLoader(nullptr),
      m_pModalWidgets(nullptr),
      m_pWidgets(nullptr),
      m_pTopRenderWidgets(nullptr),
      m_pSystemLayer(nullptr),
      m_pGarbages(nullptr),
      m_pHyperLinkFrame(nullptr),
      m_pFocusHistory(nullptr),
      m_pDefaultHint(nullptr),
      m_pPopupMenu(nullptr),
      m_dGlobalAlpha(1.0),
      m_pFocusWidget(nullptr),
      m_pCaptureWidget(nullptr),
      m_pHighlightWidget(nullptr),
      m_pDragWidget(nullptr),
      m_pKeyInputWidget(nullptr),
      m_pDefaultFocusWidget(nullptr),
      m_pHintOwner(nullptr),
      m_iMouseX(0),
      m_iMouseY(0),
      m_iMouseDX(0),
      m_iMouseDY(0),
      m_dwLinkColor(LINK_COLOR),
      m_dwLinkHoverColor(LINK_HOVER_COLOR),
      m_bLinkUnderline(false),
      m_bDebug(false),
      m_bShown(true),
      m_bHintPlaceNear(true),
      m_bHintFitText(true),
      m_bDragByMove(false),
      m_iPendingLeadByte(0),
      m_bInputConsumed(true),
      m_dwLastCollect(0) {}

// The global desktop lives until the program ends; whatever a running
// desktop still holds then goes with the process.
EvUiDesktop::~EvUiDesktop() {}

// ---- life cycle -------------------------------------------------------------------

bool EvUiDesktop::Init(IUiRenderDevice* renderDevice, IUiImageFactory* imageFactory, IUiModelFactory* modelFactory,
                       IUiFontManager* fontManager, const char* path, const char* texturePath,
                       const char* themePath, const char* startFile) {
  AtWork atWork(this);
  if (m_State != dsInvalid) EvAssertFailed("m_State == dsInvalid", __FILE__, __LINE__);
  const bool ok = InitCore(renderDevice, imageFactory, modelFactory, fontManager, path, texturePath) &&
                  InitTheme(themePath) && InitSystemWidgets() && LoadStartFile(startFile) && FinishInit();
  if (!ok) Teardown();
  return ok;
}

bool EvUiDesktop::InitCore(IUiRenderDevice* renderDevice, IUiImageFactory* imageFactory,
                           IUiModelFactory* modelFactory, IUiFontManager* fontManager, const char* path,
                           const char* texturePath) {
  if (!renderDevice || !imageFactory) return false;
  m_strPath = path ? path : "";
  m_pRenderDevice = renderDevice;
  m_pImageFactory = imageFactory;
  m_pModelFactory = modelFactory;
  m_pFontManager = fontManager;
  m_pWidgetFactory = new EvUiWidgetFactory();
  m_pThemeList = new EvUiThemeList();
  m_pLanguageTable = new EvUiLanguageTable();
  m_pLoader = new EvUiXmlLoader();
  m_pModalWidgets = UiNewContainer();
  m_pWidgets = UiNewContainer();
  m_pTopRenderWidgets = UiNewContainer();
  m_pGarbages = UiNewContainer();
  m_pFocusHistory = UiNewContainer();
  m_pScript = new EvUiScript();
  if (!m_pScript->Init()) {
    LogError("[UI] Init Script FAILED!\n");
    return false;
  }
  AddTexturePath(texturePath ? texturePath : "");
  ev_base::EvIni ini;
  if (ini.LoadFile("local/local_and_language.ini")) {
    if (const char* p = ini.GetString("path", "path")) {
      // The language's own textures: for the UI's images and for every
      // texture the graphics engine loads by name.
      const std::string folder = std::string("local/") + p + "/texture/";
      AddTexturePath(folder);
      ev_graph::EvgDevice* graph = nullptr;
      if (auto* engine = dynamic_cast<EvUiRenderDeviceImpl_Ev*>(renderDevice)) graph = engine->GetDevice();
      if (!graph) graph = EvGraph_GetDevice();
      if (ev_graph::EvgTextureImp* textures = graph ? graph->GetTextureManager() : nullptr)
        textures->AddSearchPath(folder.c_str());
    }
  }
  AddPath(m_strPath);
  return true;
}

bool EvUiDesktop::InitTheme(const char* themePath) {
  if (!m_pThemeList->LoadDefaultTheme(themePath ? themePath : "")) {
    LogError("[UI] Init Theme FAILED\n");
    return false;
  }
  m_pThemeList->SelectTheme("Default");
  return true;
}

bool EvUiDesktop::InitSystemWidgets() {
  bool ok = FindLayerByName("$laySystem", &m_pSystemLayer) && FindWidget("$laySystem.$AutoSbv", nullptr) &&
            FindWidget("$laySystem.$AutoSbh", nullptr);
  if (ok) ok = FindWidget("$laySystem.$DefaultHint", &m_pDefaultHint);
  if (ok) AddTopRenderWidget(m_pDefaultHint);
  if (ok) ok = FindWidget("$laySystem.$PopupMenu", &m_pPopupMenu);
  if (ok) AddTopRenderWidget(m_pPopupMenu);
  if (!ok) LogError("[UI] Init SystemWidgets FAILED\n");
  return ok;
}

bool EvUiDesktop::LoadStartFile(const char* startFile) {
  ev_base::EvXmlDoc doc;
  if (!startFile || !doc.LoadFile(startFile, &EvUiTextFilter)) {
    LogError("[UI] 打开起始文件失败，请确认文件存在并且正确\n");
    return false;
  }
  if (!ParseStartFile(doc.GetRoot())) {
    LogError("[UI] 解析起始文件失败，请确认文件格式正确\n");
    return false;
  }
  return true;
}

bool EvUiDesktop::ParseStartFile(void* rootNode) {

  EvXmlNode* root = static_cast<EvXmlNode*>(rootNode);
  if (!root || strcmp(root->GetName(), "Ui") != 0) return false;
  auto isElement = [](EvXmlNode* n, const char* name) {
    return n->GetKind() == EvXmlNode::ELEMENT && strcmp(n->GetName(), name) == 0;
  };
  ev_base::EvLog* log = UiLog();
  // Languages first: the language picks the fonts below.
  for (EvXmlNode* group = root->GetFirstChild(); group; group = group->GetNextSibling()) {
    if (!isElement(group, "Languages")) continue;
    for (EvXmlNode* lang = group->GetFirstChild(); lang; lang = lang->GetNextSibling()) {
      if (!isElement(lang, "Language")) continue;
      std::vector<std::string> files;
      for (const char* key : {"TextFile", "TextFile2", "TextFile3", "TextFile4"}) {
        const char* file = lang->GetAttribute(key);
        if (*file) files.push_back(file);
      }
      if (m_strLanguage == lang->GetAttribute("Name")) m_pLanguageTable->AddLanguage(m_strLanguage, files);
    }
  }
  if (!m_strLanguage.empty()) m_pLanguageTable->SelectLanguage(m_strLanguage);
  for (EvXmlNode* group = root->GetFirstChild(); group; group = group->GetNextSibling()) {
    if (!isElement(group, "Config")) continue;
    for (EvXmlNode* fonts = group->GetFirstChild(); fonts; fonts = fonts->GetNextSibling()) {
      if (!isElement(fonts, "Fonts")) continue;
      for (EvXmlNode* font = fonts->GetFirstChild(); font; font = font->GetNextSibling()) {
        if (!isElement(font, "Font")) continue;
        if (strcmp(font->GetAttribute("Load"), "false") == 0) continue;
        const int usageCode = font->GetAttributeInt("UsageCode");
        if (usageCode != 0 && usageCode != EvGetCodePage()) continue;
        const char* usagePath = font->GetAttribute("UsagePath");
        if (*usagePath && m_strLanguage != usagePath) continue;
        const char* name = font->GetAttribute("Name");
        // The font manager refuses sizes it cannot make, with its own line.
        long size = 0;
        if (!ParseInt(font->GetAttribute("Size"), size) || size < INT32_MIN || size > INT32_MAX) {
          if (log) log->Warn("[UI] font '%s' skipped: Size '%s' is not a whole number\n", name, font->GetAttribute("Size"));
          continue;
        }
        long renderSize = 0;
        const char* renderText = font->GetAttribute("RenderSize");
        if (*renderText && (!ParseInt(renderText, renderSize) || renderSize < INT32_MIN || renderSize > INT32_MAX)) {
          if (log) log->Warn("[UI] font '%s': RenderSize '%s' is not a whole number, its Size is used\n", name, renderText);
          renderSize = 0;
        }
        if (m_pFontManager)
          m_pFontManager->LoadFont(name, font->GetAttribute("TextFace"), static_cast<int32_t>(size),
                                   static_cast<int32_t>(renderSize), font->GetAttribute("File"),
                                   font->GetAttributeInt("TexCount"));
      }
    }
  }
  for (EvXmlNode* group = root->GetFirstChild(); group; group = group->GetNextSibling()) {
    if (!isElement(group, "Loader")) continue;
    for (EvXmlNode* file = group->GetFirstChild(); file; file = file->GetNextSibling()) {
      if (!isElement(file, "File")) continue;
      if (!m_pLoader->LoadFile(file->GetAttribute("Name"), nullptr)) return false;
    }
  }
  return true;
}

bool EvUiDesktop::FinishInit() {
  IUiFont* font = m_pFontManager ? m_pFontManager->GetDefaultFont() : nullptr;
  if (!font) {
    LogError("[UI] 错误！没有任何字体载入成功\n");
    return false;
  }
  if (ev_base::EvLog* log = UiLog())
    log->Info("[UI] 默认字体为：(TextFace = %s, Name = %s)\n", font->GetTextFace().c_str(), font->GetName().c_str());
  m_State = dsRun;
  return true;
}

void EvUiDesktop::ReleaseTree() {
  UiSafeRelease(m_pTopRenderWidgets);
  UiSafeRelease(m_pModalWidgets);
  UiSafeRelease(m_pWidgets);
  UiSafeRelease(m_pCaptureWidget);
  UiSafeRelease(m_pHighlightWidget);
  UiSafeRelease(m_pDragWidget);
  UiSafeRelease(m_pFocusWidget);
  UiSafeRelease(m_pKeyInputWidget);
  UiSafeRelease(m_pDefaultFocusWidget);
  UiSafeRelease(m_pDefaultHint);
  UiSafeRelease(m_pPopupMenu);
  UiSafeRelease(m_pHintOwner);
  UiSafeRelease(m_pSystemLayer);
  UiSafeRelease(m_pGarbages);
  UiSafeRelease(m_pFocusHistory);
  UiSafeRelease(m_pHyperLinkFrame);
  std::vector<EvUiLayer*> layers;
  layers.swap(m_layers);
  for (EvUiLayer* layer : layers) layer->Release();
}

void EvUiDesktop::Teardown() {
  ReleaseTree();
  delete m_pWidgetFactory;
  m_pWidgetFactory = nullptr;
  delete m_pThemeList;
  m_pThemeList = nullptr;
  delete m_pLanguageTable;
  m_pLanguageTable = nullptr;
  delete m_pLoader;
  m_pLoader = nullptr;
  if (m_pScript) {
    m_pScript->Shutdown();
    delete m_pScript;
    m_pScript = nullptr;
  }
  // The back ends stay with the caller until a start-up succeeds.
  m_pRenderDevice = nullptr;
  m_pImageFactory = nullptr;
  m_pModelFactory = nullptr;
  m_pFontManager = nullptr;
  m_texturePaths.clear();
  m_paths.clear();
}

void EvUiDesktop::ResetToConstructed() {
  if (m_State == dsRun) return;
  this->~EvUiDesktop();
  new (this) EvUiDesktop();
}

bool EvUiDesktop::Shutdown() {
  AtWork atWork(this);
  if (m_State != dsRun) EvAssertFailed("m_State==dsRun", __FILE__, __LINE__);
  ReleaseTree();
  delete m_pWidgetFactory;
  m_pWidgetFactory = nullptr;
  delete m_pThemeList;
  m_pThemeList = nullptr;
  delete m_pLanguageTable;
  m_pLanguageTable = nullptr;
  delete m_pLoader;
  m_pLoader = nullptr;
  delete m_pSound;
  m_pSound = nullptr;
  delete m_pRenderDevice;
  m_pRenderDevice = nullptr;
  delete m_pModelFactory;
  m_pModelFactory = nullptr;
  delete m_pImageFactory;
  m_pImageFactory = nullptr;
  delete m_pFontManager;
  m_pFontManager = nullptr;
  delete m_pClipboard;
  m_pClipboard = nullptr;
  if (m_pScript) {
    m_pScript->Shutdown();
    delete m_pScript;
    m_pScript = nullptr;
  }
  m_State = dsShutdown;
  return true;
}

void EvUiDesktop::Tick(uint32_t elapsedMs) {
  AtWork atWork(this);
  if (!m_bShown) return;
  if (m_pFocusWidget && !m_pFocusWidget->getVisible()) SetFocusWidget(nullptr);
  if (m_pKeyInputWidget && !m_pKeyInputWidget->getVisible()) UiSafeRelease(m_pKeyInputWidget);
  const uint32_t now = EvUiNow();
  if (now - m_dwLastCollect > GARBAGE_INTERVAL_MS) {
    CollectGarbage();
    m_dwLastCollect = now;
  }
  if (m_pWidgets) m_pWidgets->Update(elapsedMs);
  std::vector<EvUiLayer*> layers(m_layers);
  for (EvUiLayer* layer : layers) layer->AddRef();
  for (EvUiLayer* layer : layers) {
    layer->Update(elapsedMs);
    layer->Release();
  }
}

void EvUiDesktop::CollectGarbage() {
  if (!m_pGarbages) return;
  std::vector<int32_t> ids;
  for (EvUiWidget* w : *m_pGarbages)
    if (w->GetRefCount() == 1) ids.push_back(w->getId());
  for (int32_t id : ids) m_pGarbages->RemoveById(id, false);
}

void EvUiDesktop::OnScreenResized() {
  AtWork atWork(this);
  if (m_pRenderDevice) m_pRenderDevice->Reserved();
  if (m_pFontManager) m_pFontManager->ResetAllCaches();
  if (!ResizeHandlers.IsEmpty()) {
    SUiEvent event(UIEVENT_MOVE);
    ResizeHandlers.Fire(nullptr, &event);
  }
}

// ---- tree and containers ---------------------------------------------------------------

bool EvUiDesktop::AddWidget(EvUiWidget* widget, bool atFront) {
  if (!widget) return false;
  if (widget->GetType() == UITYPE_LAYER) return AddLayer(static_cast<EvUiLayer*>(widget), atFront);
  if (!m_pWidgets) return false;
  return atFront ? m_pWidgets->InsertWidget(widget, 0) : m_pWidgets->AddWidget(widget);
}

bool EvUiDesktop::AddLayer(EvUiLayer* layer, bool atFront) {
  if (!layer) return false;
  for (EvUiLayer* l : m_layers)
    if (l->getId() == layer->getId()) return false;
  layer->AddRef();
  if (atFront)
    m_layers.insert(m_layers.begin(), layer);
  else
    m_layers.push_back(layer);
  return true;
}

bool EvUiDesktop::FindLayerById(int32_t id, EvUiLayer** out) {
  return FindLayerIf(m_layers, [id](EvUiLayer* l) { return l->getId() == id; }, out);
}

bool EvUiDesktop::FindLayerByName(const std::string& name, EvUiLayer** out) {
  return FindLayerIf(m_layers, [&name](EvUiLayer* l) { return l->GetFullName() == name; }, out);
}

bool EvUiDesktop::RemoveLayerById(int32_t id) {
  return RemoveLayerIf(m_layers, [id](EvUiLayer* l) { return l->getId() == id; });
}

bool EvUiDesktop::RemoveLayerByName(const std::string& name) {
  return RemoveLayerIf(m_layers, [&name](EvUiLayer* l) { return l->GetFullName() == name; });
}

bool EvUiDesktop::FindWidgetById(int32_t id, bool searchLayers, EvUiWidget** out, EvUiLayer** outLayer) {
  if (m_pWidgets && m_pWidgets->FindById(id, out, false)) return true;
  if (!searchLayers) return false;
  for (EvUiLayer* l : m_layers) {
    if (l->FindChildById(id, out, true)) {
      if (outLayer) {
        l->AddRef();
        *outLayer = l;
      }
      return true;
    }
  }
  return false;
}

std::vector<std::string> EvUiDesktop::SplitWidgetPath(const std::string& path) {
  std::vector<std::string> parts;
  if (path.empty()) return parts;
  for (size_t at = path.find('.'); at != std::string::npos; at = path.find('.', at + 1))
    parts.push_back(path.substr(0, at));
  parts.push_back(path);
  return parts;
}

bool EvUiDesktop::FindWidget(const std::string& path, EvUiWidget** out) {
  // The steps are the parts SplitWidgetPath gives, made one after another in
  // one buffer: a look-up by path allocates no list of them.
  if (path.empty()) return false;
  size_t at = path.find('.');
  std::string part(path, 0, at);
  EvUiWidget* current = nullptr;
  for (EvUiLayer* l : m_layers) {
    if (l->GetFullName() == part) {
      current = l;
      break;
    }
  }
  if (current) {
    current->AddRef();
  } else if (!m_pWidgets || !m_pWidgets->FindByName(part, &current, false)) {
    return false;
  }
  while (at != std::string::npos) {
    at = path.find('.', at + 1);
    part.assign(path, 0, at);
    EvUiWidget* next = nullptr;
    const bool found = current->FindChild(part, &next, false);
    current->Release();
    if (!found) return false;
    current = next;
  }
  if (out)
    *out = current;
  else
    current->Release();
  return true;
}

bool EvUiDesktop::ForgetWidget(int32_t id) {
  auto hasIdOnPath = [id](EvUiWidget* w) {
    for (; w; w = w->GetParent())
      if (w->getId() == id) return true;
    return false;
  };
  if (m_pFocusWidget && hasIdOnPath(m_pFocusWidget)) {
    EvUiWidget* focus = m_pFocusWidget;
    if (!focus->m_OnLoseFocus.IsEmpty()) {
      SUiEvent event(UIEVENT_LOSEFOCUS);
      focus->m_OnLoseFocus.Fire(focus, &event);
    }
    if (focus == m_pFocusWidget) UiSafeRelease(m_pFocusWidget);
  }
  if (m_pCaptureWidget && hasIdOnPath(m_pCaptureWidget)) UiSafeRelease(m_pCaptureWidget);
  if (m_pHighlightWidget && hasIdOnPath(m_pHighlightWidget)) UiSafeRelease(m_pHighlightWidget);
  if (m_pDragWidget && hasIdOnPath(m_pDragWidget)) UiSafeRelease(m_pDragWidget);
  if (m_pFocusHistory) {
    std::vector<int32_t> drop;
    for (EvUiWidget* w : *m_pFocusHistory)
      if (hasIdOnPath(w)) drop.push_back(w->getId());
    for (int32_t d : drop) m_pFocusHistory->RemoveById(d, false);
  }
  if (m_pWidgets && m_pWidgets->RemoveById(id, true)) return true;
  if (m_pGarbages && m_pGarbages->RemoveById(id, true)) return true;
  for (size_t i = 0; i < m_layers.size(); ++i) {
    EvUiLayer* l = m_layers[i];
    if (l->getId() == id) {
      m_layers.erase(m_layers.begin() + static_cast<std::ptrdiff_t>(i));
      l->Release();
      return true;
    }
    if (l->RemoveChild(id, true)) return true;
  }
  return false;
}

bool EvUiDesktop::AddTopRenderWidget(EvUiWidget* widget) {
  return widget && m_pTopRenderWidgets && m_pTopRenderWidgets->AddWidget(widget);
}
bool EvUiDesktop::RemoveTopRenderWidget(int32_t id) {
  return m_pTopRenderWidgets && m_pTopRenderWidgets->RemoveById(id, false);
}
bool EvUiDesktop::FindTopRenderWidget(int32_t id) {
  return m_pTopRenderWidgets && m_pTopRenderWidgets->FindById(id, nullptr, false);
}
bool EvUiDesktop::AddModalWidget(EvUiWidget* widget) {
  return widget && m_pModalWidgets && m_pModalWidgets->AddWidget(widget);
}
bool EvUiDesktop::RemoveModalWidget(int32_t id) { return m_pModalWidgets && m_pModalWidgets->RemoveById(id, false); }
bool EvUiDesktop::FindModalWidget(int32_t id) { return m_pModalWidgets && m_pModalWidgets->FindById(id, nullptr, false); }

void EvUiDesktop::AddGarbage(EvUiWidget* widget) {
  if (widget && m_pGarbages) m_pGarbages->AddWidget(widget);
}

bool EvUiDesktop::BringWidgetToTop(EvUiWidget* widget) {
  if (!widget) return false;
  EvUiWidget* parent = widget->GetParent();
  if (parent && parent->GetType() != UITYPE_LAYER) return parent->BringChildToTop(widget->getId());
  if (EvUiLayer* layer = widget->GetLayer()) return layer->BringChildToTop(widget->getId());
  return m_pWidgets && m_pWidgets->BringToTop(widget->getId());
}

bool EvUiDesktop::SendWidgetToBottom(EvUiWidget* widget) {
  if (!widget) return false;
  EvUiWidget* parent = widget->GetParent();
  if (parent && parent->GetType() != UITYPE_LAYER) return parent->SendChildToBottom(widget->getId());
  if (EvUiLayer* layer = widget->GetLayer()) return layer->SendChildToBottom(widget->getId());
  return m_pWidgets && m_pWidgets->SendToBottom(widget->getId());
}

void EvUiDesktop::AddToFocusHistory(EvUiWidget* widget) {
  if (!widget || !m_pFocusHistory) return;
  EvUiWidget* window = widget->GetTopLevelWindow();
  window->AddRef();
  if (m_pFocusHistory->GetCount() > FOCUS_HISTORY_MAX - 1) m_pFocusHistory->RemoveWidget(0);
  const int at = m_pFocusHistory->IndexOfId(window->getId());
  if (at >= 0) m_pFocusHistory->RemoveWidget(at);
  m_pFocusHistory->AddWidget(window);
  window->Release();
}

// ---- UI state --------------------------------------------------------------------------

void EvUiDesktop::SetDefaultFocusWidget(EvUiWidget* widget) {
  if (widget != m_pDefaultFocusWidget) UiAssign(m_pDefaultFocusWidget, widget);
}

void EvUiDesktop::SetDefaultHint(EvUiWidget* widget) {
  if (!widget || widget == m_pDefaultHint) return;
  if (m_pDefaultHint) RemoveTopRenderWidget(m_pDefaultHint->getId());
  UiAssign(m_pDefaultHint, widget);
  AddTopRenderWidget(widget);
}

void EvUiDesktop::SetHintWidget(EvUiWidget* widget) {
  if (widget == m_pHintOwner) return;
  UiAssign(m_pHintOwner, widget);
  if (m_pHintOwner) m_pHintOwner->ShowHint();
}

void EvUiDesktop::HideHint() {
  if (!m_pHintOwner) return;
  if (EvUiWidget* form = m_pHintOwner->GetHintForm()) form->Hide();
  UiSafeRelease(m_pHintOwner);
}

void EvUiDesktop::SetHyperLinkFrame(EvUiMediaFrame* frame) { UiAssign(m_pHyperLinkFrame, frame); }

void EvUiDesktop::PopupAtCursor() {
  if (!m_pPopupMenu) return;
  EvUiWidget* menu = m_pPopupMenu;
  menu->AddRef();
  menu->Refresh();
  const SUiRect& r = menu->GetRect();
  const int32_t w = r.Width();
  const int32_t h = r.Height();
  SUiRect screen;
  GetScreenRect(screen);
  int32_t x = m_iMouseX;
  int32_t y = m_iMouseY;
  if (y + h > screen.bottom) {
    y = y - h - 1;
    if (y < screen.top) y = screen.top;
  }
  if (x + w > screen.right) x = x - w - 1;
  menu->Offset(SUiPoint(x - r.left, y - r.top), true, true);
  menu->Show();
  SetFocusWidget(menu);
  menu->Release();
}

void EvUiDesktop::HidePopupMenu() {
  if (m_pPopupMenu) m_pPopupMenu->Hide();
}

SUiRect& EvUiDesktop::GetScreenRect(SUiRect& out) {
  if (m_pRenderDevice) return m_pRenderDevice->GetScreenRect(out);
  out = SUiRect();
  return out;
}

void EvUiDesktop::SetClipboard(IUiClipboard* clipboard) {
  if (clipboard != m_pClipboard) delete m_pClipboard;
  m_pClipboard = clipboard;
}

void EvUiDesktop::SetSound(IUiSound* sound) {
  if (sound != m_pSound) delete m_pSound;
  m_pSound = sound;
}

bool EvUiDesktop::AddTexturePath(const std::string& folder) {
  AddFolderOnce(m_texturePaths, folder);
  return true;
}

bool EvUiDesktop::AddPath(const std::string& folder) {
  AddFolderOnce(m_paths, folder);
  return true;
}

void EvUiDesktop::DumpWidgets() {
  if (m_pModalWidgets) m_pModalWidgets->Dump("ModalWidgets", "");
  if (m_pWidgets) m_pWidgets->Dump("Widgets", "");
  if (m_pTopRenderWidgets) m_pTopRenderWidgets->Dump("TopRenderWidgets", "");
  if (m_pGarbages) m_pGarbages->Dump("Garbages", "");
  for (EvUiLayer* l : m_layers) l->Dump("");
}

void EvUiDesktop::DumpLayer(const std::string& name) {
  for (EvUiLayer* l : m_layers) {
    if (l->GetFullName() == name) {
      l->Dump("");
      return;
    }
  }
}

namespace {

int ConvertCodePage(unsigned from, unsigned to, const char* in, int inSize, char* out, int outSize) {
  if (!in || inSize <= 0 || !out || outSize <= 0) return 0;
  if (!(inSize < EvUiDesktop::CONVERT_LIMIT)) EvAssertFailed("iInSize<1024", __FILE__, __LINE__);
  static char16_t wide[EvUiDesktop::CONVERT_LIMIT];
  const int n = MultiByteToWideChar(from, 0, in, inSize, wide, EvUiDesktop::CONVERT_LIMIT);
  const int written = n > 0 ? WideCharToMultiByte(to, 0, wide, n, out, outSize - 1, "?", nullptr) : 0;
  out[written > 0 ? written : 0] = 0;
  return written > 0 ? written : 0;
}

}  // namespace

int EvUiDesktop::ConvertBig5ToGbk(const char* in, int inSize, char* out, int outSize) {
  return ConvertCodePage(950, 936, in, inSize, out, outSize);
}

int EvUiDesktop::ConvertGbkToBig5(const char* in, int inSize, char* out, int outSize) {
  return ConvertCodePage(936, 950, in, inSize, out, outSize);
}

// ---- drawing ----------------------------------------------------------------------------

void EvUiDesktop::Draw() {
  AtWork atWork(this);
  if (!m_bShown || !m_pRenderDevice) return;
  SUiRect screen;
  m_pRenderDevice->GetScreenRect(screen);
  m_pRenderDevice->BeginRender();
  const float alpha = static_cast<float>(m_dGlobalAlpha);
  // Top-render and recently focused windows are drawn once, in their own
  // place in the order, so they are hidden from the passes before it.
  std::vector<std::pair<EvUiWidget*, uint32_t>> topFlags;
  std::vector<std::pair<EvUiWidget*, uint32_t>> historyFlags;
  for (EvUiWidget* w : *m_pTopRenderWidgets) {
    w->AddRef();
    topFlags.emplace_back(w, w->m_dwFlag);
    w->m_dwFlag &= ~static_cast<uint32_t>(UIFLAG_SHOW);
    w->NoteChange();
  }
  for (EvUiWidget* w : *m_pFocusHistory) {
    w->AddRef();
    historyFlags.emplace_back(w, w->m_dwFlag);
    w->m_dwFlag &= ~static_cast<uint32_t>(UIFLAG_SHOW);
    w->NoteChange();
  }
  m_pWidgets->Draw(alpha, nullptr);
  std::vector<EvUiLayer*> layers(m_layers);
  for (EvUiLayer* l : layers) l->AddRef();
  for (EvUiLayer* l : layers) {
    l->Draw(alpha, nullptr);
    l->Release();
  }
  for (auto& item : historyFlags) {
    item.first->m_dwFlag = item.second;
    item.first->NoteChange();
  }
  for (auto& item : historyFlags) {
    item.first->Draw(alpha, &screen, false);
    item.first->Release();
  }
  for (auto& item : topFlags) {
    item.first->m_dwFlag = item.second;
    item.first->NoteChange();
  }
  for (auto& item : topFlags) item.first->Release();
  m_pTopRenderWidgets->Draw(alpha, nullptr);
  if (m_pModalWidgets->GetCount() > 0) m_pModalWidgets->Draw(alpha, nullptr);
  if (m_pDragWidget) {
    EvUiWidget* drag = m_pDragWidget;
    drag->AddRef();
    m_bDrawingDrag = true;
    // Drawn at the pointer, then put back as it was: the way there may be
    // longer than an int, and a rectangle stopped at the end of the int
    // range on the way would not come back by the same way.
    const SUiRect rect = drag->m_rcRect;
    const SUiRect remembered = drag->m_rcRemembered;
    UiOffsetInSteps(int64_t(m_iMouseX) - rect.left, int64_t(m_iMouseY) - rect.top, [drag](const SUiPoint& d) {
      drag->m_rcRect.Offset(d.x, d.y);
      drag->m_rcRemembered.Offset(d.x, d.y);
    });
    drag->NoteChange();
    drag->Draw(alpha, &screen, true);
    drag->m_rcRect = rect;
    drag->m_rcRemembered = remembered;
    drag->NoteChange();
    m_bDrawingDrag = false;
    drag->Release();
  }
  if (m_bDebug) DrawDebugPanel(screen);
  m_pRenderDevice->EndRender();
}

void EvUiDesktop::DrawDebugPanel(const SUiRect& screen) {
  const bool lower = !(m_iMouseY > (screen.top + screen.bottom + 1) / 2);
  const int32_t mid = (screen.top + screen.bottom + 1) / 2;
  const SUiRect panel = lower ? SUiRect(screen.left, mid, screen.right, screen.bottom)
                              : SUiRect(screen.left, screen.top, screen.right, mid);
  const uint32_t back = 0xAA000000;
  m_pRenderDevice->FillRect(panel, &back);
  if (!m_pFontManager) return;
  const uint32_t heading = 0xFFB0FBF0;
  const uint32_t value = 0xFFEAFF70;
  char line[2048];
  int32_t y = panel.top + 8;
  auto put = [&](const char* text, const uint32_t* colour) {
    m_pFontManager->DrawText(text, SUiRect(panel.left + 10, y, panel.right, y + 15), colour, false, 0, false, nullptr,
                             0, "");
    y += 16;
  };
  snprintf(line, sizeof line, "[ViewPort] WIDTH = %4d, HEIGHT = %4d, X = %4d, Y = %4d", screen.Width(),
           screen.Height(), m_iMouseX, m_iMouseY);
  put(line, &heading);
  const std::pair<const char*, EvUiWidget*> rows[] = {{"[FocusWidget]", m_pFocusWidget},
                                                      {"[KeyInputWidget]", m_pKeyInputWidget},
                                                      {"[HighlightWidget]", m_pHighlightWidget},
                                                      {"[CaptureWidget]", m_pCaptureWidget},
                                                      {"[DragWidget]", m_pDragWidget}};
  for (const auto& row : rows) {
    put(row.first, &heading);
    EvUiWidget* w = row.second;
    if (w) {
      const char* typeName = UiGetTypeName(w->GetType());
      snprintf(line, sizeof line, "  %s  (  Id=%d  Type=%s  Flag=0x%x  Anchors=%d  Param1=0x%x  Param2=0x%x  )",
               w->GetFullName().c_str(), w->getId(), typeName ? typeName : "?", w->getFlag(), w->GetAnchorCount(),
               w->getParam1(), w->getParam2());
    } else {
      snprintf(line, sizeof line, "  null");
    }
    put(line, &value);
  }
  m_pFontManager->FlushAll();
}

}  // namespace ui
