// The root of the UI. One global desktop owns the back ends, the widget
// factory, the theme list, the language table, the layout loader and the
// script host; it keeps the layers and the five top-level containers, and
// the UI-wide input state: focus, pressed (capture), hovered, dragged and
// key-input widgets and the hint owner, each holding one reference, so
// routing never touches a widget that has died. It starts from the start
// file, ticks and collects detached widgets at most every 2000 ms, draws in
// a fixed order and finds widgets by dotted path. Raw input operations
// answer whether the UI consumed the input. Start-up failures answer false
// with one line on the root log; Init outside the constructed state and
// Shutdown outside the running state assert.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/evui_event.h"
#include "ui/evui_types.h"

class EvScriptVar;

namespace ui {

class EvUiWidget;
class EvUiLayer;
class EvUiWidgetContainer;
class EvUiWidgetFactory;
class EvUiThemeList;
class EvUiLanguageTable;
class EvUiXmlLoader;
class EvUiScript;
class EvUiMediaFrame;
class IUiRenderDevice;
class IUiImageFactory;
class IUiModelFactory;
class IUiFontManager;
class IUiSound;
class IUiClipboard;
class EvUiDesktop;
extern EvUiDesktop* g_pEvUiDesktopAtWork;

class EvUiDesktop {
 public:
  enum EState { dsInvalid = 0, dsRun = 1, dsShutdown = 2 };
  enum {
    SCROLLBAR_SIZE = 17,
    FOCUS_HISTORY_MAX = 10,
    GARBAGE_INTERVAL_MS = 2000,
    GAME_EVENT_ARGS_MAX = 10,
    GAME_EVENT_WARN_COUNT = 200,
    CONVERT_LIMIT = 1024,
  };
  static constexpr uint32_t LINK_COLOR = 0xFF11EE22;
  static constexpr uint32_t LINK_HOVER_COLOR = 0xFFFFFF11;

  EvUiDesktop();
  virtual ~EvUiDesktop();
  EvUiDesktop(const EvUiDesktop&) = delete;
  EvUiDesktop& operator=(const EvUiDesktop&) = delete;

  // ---- life cycle -----------------------------------------------------------
  bool Init(IUiRenderDevice* renderDevice, IUiImageFactory* imageFactory, IUiModelFactory* modelFactory,
            IUiFontManager* fontManager, const char* path, const char* texturePath, const char* themePath,
            const char* startFile);
  bool Shutdown();
  void Tick(uint32_t elapsedMs);
  void Draw();
  void OnScreenResized();
  void CollectGarbage();
  // Back to the constructed state after a Shutdown, so the UI engine can
  // start the global desktop again; a running desktop is left alone.
  void ResetToConstructed();
  EState GetState() const { return static_cast<EState>(m_State); }

  // ---- tree and containers ----------------------------------------------------
  bool AddWidget(EvUiWidget* widget, bool atFront);
  bool AddLayer(EvUiLayer* layer, bool atFront);
  bool FindLayerById(int32_t id, EvUiLayer** out);
  bool FindLayerByName(const std::string& name, EvUiLayer** out);
  bool RemoveLayerById(int32_t id);
  bool RemoveLayerByName(const std::string& name);
  bool FindWidgetById(int32_t id, bool searchLayers, EvUiWidget** out, EvUiLayer** outLayer);
  bool FindWidget(const std::string& path, EvUiWidget** out);
  static std::vector<std::string> SplitWidgetPath(const std::string& path);
  // The type number of the first exact match in the type-name or prefix
  // column; 1 ("Unknown") when none matches.
  static int GetTypeByName(const char* text);
  static int GetTypeByPrefix(const char* text);
  bool ForgetWidget(int32_t id);
  bool AddTopRenderWidget(EvUiWidget* widget);
  bool RemoveTopRenderWidget(int32_t id);
  bool FindTopRenderWidget(int32_t id);
  bool AddModalWidget(EvUiWidget* widget);
  bool RemoveModalWidget(int32_t id);
  bool FindModalWidget(int32_t id);
  void AddGarbage(EvUiWidget* widget);
  bool BringWidgetToTop(EvUiWidget* widget);
  bool SendWidgetToBottom(EvUiWidget* widget);
  void AddToFocusHistory(EvUiWidget* widget);
  int GetLayerCount() const { return static_cast<int>(m_layers.size()); }
  EvUiLayer* GetLayerAt(int index) const { return m_layers[static_cast<size_t>(index)]; }

  // ---- UI state ---------------------------------------------------------------
  void SetFocusWidget(EvUiWidget* widget);
  void SetKeyInputWidget(EvUiWidget* widget);
  void SetDragWidget(EvUiWidget* widget);
  void SetDefaultFocusWidget(EvUiWidget* widget);
  void SetDefaultHint(EvUiWidget* widget);
  void SetHintWidget(EvUiWidget* widget);
  void HideHint();
  void SetHyperLinkFrame(EvUiMediaFrame* frame);
  void PopupAtCursor();
  void HidePopupMenu();
  SUiRect& GetScreenRect(SUiRect& out);
  int GetScrollBarWidth() const { return SCROLLBAR_SIZE; }
  int GetScrollBarHeight() const { return SCROLLBAR_SIZE; }
  void SetClipboard(IUiClipboard* clipboard);
  void SetSound(IUiSound* sound);
  void SetInputConsumed(bool consumed) { m_bInputConsumed = consumed; }
  bool AddTexturePath(const std::string& folder);
  bool AddPath(const std::string& folder);
  void DumpWidgets();
  void DumpLayer(const std::string& name);
  int ConvertBig5ToGbk(const char* in, int inSize, char* out, int outSize);
  int ConvertGbkToBig5(const char* in, int inSize, char* out, int outSize);

  // ---- raw input (routing in evui_desktop_input) --------------------------------
  bool OnMouseMove(int32_t x, int32_t y);
  bool OnMouseDown(int32_t button);
  bool OnMouseUp(int32_t button);
  bool OnMouseDoubleClick(int32_t button);
  bool OnMouseWheel(int32_t delta, int32_t value2, int32_t value3);
  bool OnKeyDown(int32_t key);
  bool OnKeyUp(int32_t key);
  bool OnKeyChar(int32_t character);
  bool OnChar(uint8_t byte);
  bool HitTest(EvUiWidget** out, EvUiLayer** outLayer, uint32_t flags, const std::vector<EvUiLayer*>* excludedLayers,
               EvUiWidgetContainer* excluded);
  bool PickWidget(EvUiWidget** out, EvUiLayer** outLayer, uint32_t flags,
                  const std::vector<EvUiLayer*>* excludedLayers, EvUiWidgetContainer* excluded);
  bool HitTestModal(EvUiWidget** out, uint32_t flags, EvUiWidgetContainer* excluded);
  // Arguments up to the first null, at most 10, reach every subscriber.
  bool FireGameEvent(const char* name, ...);
  bool FireGameEventArgs(const char* name, EvScriptVar* const* args, int count);

  // ---- accessors ----------------------------------------------------------------
  IUiRenderDevice* GetRenderDevice() const { return m_pRenderDevice; }
  IUiImageFactory* GetImageFactory() const { return m_pImageFactory; }
  IUiModelFactory* GetModelFactory() const { return m_pModelFactory; }
  IUiFontManager* GetFontManager() const { return m_pFontManager; }
  IUiSound* GetSound() const { return m_pSound; }
  IUiClipboard* GetClipboard() const { return m_pClipboard; }
  EvUiWidgetFactory* GetWidgetFactory() const { return m_pWidgetFactory; }
  EvUiThemeList* GetThemeList() const { return m_pThemeList; }
  EvUiLanguageTable* GetLanguageTable() const { return m_pLanguageTable; }
  EvUiXmlLoader* GetLoader() const { return m_pLoader; }
  EvUiScript* GetScript() const { return m_pScript; }
  EvUiWidgetContainer* GetModalWidgets() const { return m_pModalWidgets; }
  EvUiWidgetContainer* GetWidgets() const { return m_pWidgets; }
  EvUiWidgetContainer* GetTopRenderWidgets() const { return m_pTopRenderWidgets; }
  EvUiWidgetContainer* GetGarbages() const { return m_pGarbages; }
  EvUiWidgetContainer* GetFocusHistory() const { return m_pFocusHistory; }
  EvUiLayer* GetSystemLayer() const { return m_pSystemLayer; }
  EvUiWidget* GetDefaultHint() const { return m_pDefaultHint; }
  EvUiWidget* GetPopupMenu() const { return m_pPopupMenu; }
  EvUiWidget* GetFocusWidget() const { return m_pFocusWidget; }
  EvUiWidget* GetCaptureWidget() const { return m_pCaptureWidget; }
  EvUiWidget* GetHighlightWidget() const { return m_pHighlightWidget; }
  EvUiWidget* GetDragWidget() const { return m_pDragWidget; }
  EvUiWidget* GetKeyInputWidget() const { return m_pKeyInputWidget; }
  EvUiWidget* GetDefaultFocusWidget() const { return m_pDefaultFocusWidget; }
  EvUiWidget* GetHintOwner() const { return m_pHintOwner; }
  EvUiMediaFrame* GetHyperLinkFrame() const { return m_pHyperLinkFrame; }
  int32_t GetMouseX() const { return m_iMouseX; }
  int32_t GetMouseY() const { return m_iMouseY; }
  int32_t GetMouseDX() const { return m_iMouseDX; }
  int32_t GetMouseDY() const { return m_iMouseDY; }
  bool GetDebug() const { return m_bDebug; }
  void SetDebug(bool on) { m_bDebug = on; }
  bool GetShown() const { return m_bShown; }
  void SetShown(bool on) { m_bShown = on; }
  double GetGlobalAlpha() const { return m_dGlobalAlpha; }
  void SetGlobalAlpha(double alpha) { m_dGlobalAlpha = alpha; }
  bool GetSameName() const { return m_bSameName; }
  void SetSameName(bool on) { m_bSameName = on; }
  const std::string& GetLanguageName() const { return m_strLanguage; }
  void SetLanguageName(const std::string& name) { m_strLanguage = name; }
  bool IsDrawingDrag() const { return m_bDrawingDrag; }
  bool GetDragByMove() const { return m_bDragByMove; }
  bool GetInputConsumed() const { return m_bInputConsumed; }
  const std::string& GetPath() const { return m_strPath; }
  const std::vector<std::string>& GetTexturePaths() const { return m_texturePaths; }
  const std::vector<std::string>& GetPaths() const { return m_paths; }
  bool GetHintPlaceNear() const { return m_bHintPlaceNear; }
  bool GetHintFitText() const { return m_bHintFitText; }
  void SetHintPlacement(bool placeNear, bool fitText) {
    m_bHintPlaceNear = placeNear;
    m_bHintFitText = fitText;
  }
  uint32_t GetLinkColor() const { return m_dwLinkColor; }
  uint32_t GetLinkHoverColor() const { return m_dwLinkHoverColor; }
  bool GetLinkUnderline() const { return m_bLinkUnderline; }

  // The desktop-wide handler lists.
  EvUiEventHandlers ResizeHandlers;
  EvUiEventHandlers DragInHandlers;
  EvUiEventHandlers DragOutHandlers;
  EvUiEventHandlers DragNullHandlers;
  EvUiEventHandlers HintHandlers;

 private:
  // Makes this desktop the one at work for the length of one of its entries
  // and puts the previous one back after it.
  class AtWork {
   public:
    explicit AtWork(EvUiDesktop* desktop) : m_pPrevious(g_pEvUiDesktopAtWork) { g_pEvUiDesktopAtWork = desktop; }
    ~AtWork() { g_pEvUiDesktopAtWork = m_pPrevious; }
    AtWork(const AtWork&) = delete;
    AtWork& operator=(const AtWork&) = delete;

   private:
    EvUiDesktop* m_pPrevious;
  };

  // Steps of Init: the back ends, factories and containers; the theme; the
  // system widgets; the start file; the default font.
  bool InitCore(IUiRenderDevice* renderDevice, IUiImageFactory* imageFactory, IUiModelFactory* modelFactory,
                IUiFontManager* fontManager, const char* path, const char* texturePath);
  bool InitTheme(const char* themePath);
  bool InitSystemWidgets();
  bool LoadStartFile(const char* startFile);
  bool ParseStartFile(void* root);
  bool FinishInit();
  // Releases the tree and the parts Init made; the back ends stay with the caller.
  void ReleaseTree();
  void Teardown();
  void DrawDebugPanel(const SUiRect& screen);
  // The widget's hit test for the desktop's search order: false for a hit in
  // one of the excluded layers.
  bool TestSubtree(EvUiWidget* root, const SUiPoint& p, EvUiWidget** out, uint32_t flags,
                   const std::vector<EvUiLayer*>* excludedLayers, EvUiWidgetContainer* excluded);
  void CollectGameEventWidgets(EvUiWidget* parent, const char* name, std::vector<EvUiWidget*>& out);

  std::string m_strLanguage;
  bool m_bDrawingDrag;
  bool m_bSameName;
  int32_t m_State;
  IUiRenderDevice* m_pRenderDevice;
  IUiImageFactory* m_pImageFactory;
  IUiModelFactory* m_pModelFactory;
  IUiFontManager* m_pFontManager;
  IUiSound* m_pSound;
  IUiClipboard* m_pClipboard;
  EvUiScript* m_pScript;
  EvUiWidgetFactory* m_pWidgetFactory;
  EvUiThemeList* m_pThemeList;
  EvUiLanguageTable* m_pLanguageTable;
  EvUiXmlLoader* m_pLoader;
  EvUiWidgetContainer* m_pModalWidgets;
  EvUiWidgetContainer* m_pWidgets;
  std::vector<EvUiLayer*> m_layers;
  EvUiWidgetContainer* m_pTopRenderWidgets;
  EvUiLayer* m_pSystemLayer;
  EvUiWidgetContainer* m_pGarbages;
  EvUiMediaFrame* m_pHyperLinkFrame;
  EvUiWidgetContainer* m_pFocusHistory;
  EvUiWidget* m_pDefaultHint;
  EvUiWidget* m_pPopupMenu;
  double m_dGlobalAlpha;
  EvUiWidget* m_pFocusWidget;
  EvUiWidget* m_pCaptureWidget;
  EvUiWidget* m_pHighlightWidget;
  EvUiWidget* m_pDragWidget;
  EvUiWidget* m_pKeyInputWidget;
  EvUiWidget* m_pDefaultFocusWidget;
  EvUiWidget* m_pHintOwner;
  int32_t m_iMouseX;
  int32_t m_iMouseY;
  int32_t m_iMouseDX;
  int32_t m_iMouseDY;
  uint32_t m_dwLinkColor;
  uint32_t m_dwLinkHoverColor;
  bool m_bLinkUnderline;
  std::vector<std::string> m_texturePaths;
  std::vector<std::string> m_paths;
  bool m_bDebug;
  bool m_bShown;
  std::string m_strPath;
  bool m_bHintPlaceNear;
  bool m_bHintFitText;
  bool m_bDragByMove;
  int32_t m_iPendingLeadByte;
  bool m_bInputConsumed;
  uint32_t m_dwLastCollect;

  friend class EvUiDesktopTestAccess;
};

// The global desktop, constructed before main; reached through EvUiGetDesktop.
extern EvUiDesktop g_evUiDesktop;
// The desktop the UI's parts work for: the global one, except while an extra
// desktop starts, ticks, draws, takes input or shuts down, when its widgets,
// loader and scripts must reach it and not the global one.
extern EvUiDesktop* g_pEvUiDesktopAtWork;
inline EvUiDesktop& EvUiGetDesktop() { return *g_pEvUiDesktopAtWork; }
// The desktop's current text filter: the UI language's text for the key,
// until the game installs its own message look-up.
const char* EvUiTextFilter(const char* key);
typedef const char* (*EvUiTextFilterFn)(const char* key);
// Replaces the text filter (null: back to the UI language table); answers
// the previous one (null when it was the table).
EvUiTextFilterFn EvUiSetTextFilter(EvUiTextFilterFn filter);

}  // namespace ui
