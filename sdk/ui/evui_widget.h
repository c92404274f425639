// The widget base: every widget of the UI and every panel of the game is an
// EvUiWidget. A widget is a reference-counted UI object in a tree (a plain
// parent pointer and a container holding one reference per child), with a
// rectangle in screen coordinates, a flag word, text and style, images, an
// anchor list, a hint and one handler list per UI event. Every pointer field
// to another UI object holds one reference. Handlers that a widget puts into
// other widgets' lists (anchors) are tracked and taken out again when the
// widget is reset or dies, so no list keeps a receiver that is gone.
// Misuse of the tree (removing a sub-widget, adding a duplicate id) answers
// false; nothing here logs except the dumps.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/evui_base.h"
#include "ui/evui_event.h"
#include "ui/evui_richtext.h"
#include "ui/evui_types.h"

class EvLuaBase;

namespace ui {

class EvUiWidgetContainer;
class EvUiLayer;
class EvUiMediaFrame;
class EvUiScrollBarV;
class EvUiScrollBarH;
class IUiImage;
class IUiModel;
class EvUiImageSequence;

// Flag bits of the widget's flag word.
enum EUiWidgetFlag : uint32_t {
  UIFLAG_SHOW = 0x1,
  UIFLAG_MOUSEEVENT = 0x2,
  UIFLAG_DBLCLICK = 0x8,
  UIFLAG_KEYBOARDEVENT = 0x10,
  UIFLAG_WHEEL = 0x20,
  UIFLAG_ENABLE = 0x80,
  UIFLAG_ACTIVE = 0x100,
  UIFLAG_HINT = 0x200,
  UIFLAG_DRAGOUT_MOVE = 0x400,
  UIFLAG_DRAGOUT_CLICK = 0x800,
  UIFLAG_DRAGOUT_OTHER = 0x1000,
  UIFLAG_DRAGIN = 0x2000,
  UIFLAG_PICK = 0x4000,
  UIFLAG_GAMEEVENT = 0x10000,
};

// The flag word after Reset: pick, enabled, shown.
constexpr uint32_t UI_WIDGET_RESET_FLAGS = 0x4081;

// Text alignment: low 16 bits the column, high 16 bits the line.
enum EUiAlign { UIALIGN_LEFT = 0, UIALIGN_CENTER = 1, UIALIGN_RIGHT = 2 };
enum EUiVAlign { UIALIGN_TOP = 0, UIALIGN_VCENTER = 1, UIALIGN_BOTTOM = 2 };

// Which edge an anchor places, and which coordinate of the other rectangle it takes.
enum EUiAnchorPoint {
  UIANCHOR_LEFT = 0,
  UIANCHOR_RIGHT = 1,
  UIANCHOR_TOP = 2,
  UIANCHOR_BOTTOM = 3,
  UIANCHOR_CENTERV = 4,
  UIANCHOR_CENTERH = 5,
};

struct EvUiAnchor {
  EvUiAnchor() : point(0), relativePoint(0), offsetX(0), offsetY(0) {}
  int32_t point;
  std::string relativeTo;  // full dotted name; empty: the screen
  int32_t relativePoint;
  int32_t offsetX;
  int32_t offsetY;
};

// One overlay text drawn over the widget.
struct SUiUltraText {
  SUiUltraText() : align(0x00010000), fontSize(0), colour(0xFFFFFFFF), boxColour(0xFFFFFFFF) {}
  std::string text;
  uint32_t align;
  int32_t fontSize;
  uint32_t colour;
  uint32_t boxColour;
};

// One attribute animation: from/to values by kind, run from the begin time
// for the duration, optionally repeating and mirroring.
struct SUiAnimate {
  enum { COLOR = 1, ALPHA = 2, POSITION = 3, SCALE = 4 };
  SUiAnimate()
      : run(1), beginTime(0), duration(0), repeat(0), direction(0), mirror(0), kind(0), reserved{0, 0}, id(0),
        elapsed(0) {
    std::memset(from, 0, sizeof from);
    std::memset(to, 0, sizeof to);
  }
  uint8_t run;
  uint32_t beginTime;
  uint32_t duration;
  uint8_t repeat;
  uint8_t direction;  // 0 forwards (from -> to), 1 backwards
  uint8_t mirror;
  int32_t kind;
  int32_t reserved[2];
  uint8_t from[16];
  uint8_t to[16];
  int32_t id;
  uint32_t elapsed;

  // The values in their kind's form.
  double AlphaFrom() const { return Get<double>(from, 0); }
  double AlphaTo() const { return Get<double>(to, 0); }
  int32_t PosFrom(int axis) const { return Get<int32_t>(from, axis); }
  int32_t PosTo(int axis) const { return Get<int32_t>(to, axis); }
  double ScaleFrom(int axis) const { return Get<double>(from, axis); }
  double ScaleTo(int axis) const { return Get<double>(to, axis); }
  template <class T>
  static void Put(uint8_t* bytes, int index, T value) {
    std::memcpy(bytes + index * sizeof(T), &value, sizeof(T));
  }
  template <class T>
  static T Get(const uint8_t* bytes, int index) {
    T v;
    std::memcpy(&v, bytes + index * sizeof(T), sizeof(T));
    return v;
  }
};

// A Lua function bound to a UI event (kind 0) or a game event the widget
// subscribed to (kind 1).
struct SUiScriptEvent {
  enum { KIND_UI = 0, KIND_GAME = 1 };
  SUiScriptEvent() : kind(0), word(-1), script(nullptr) {}
  int32_t kind;
  std::string name;
  std::string function;
  int32_t word;
  EvLuaBase* script;
};

// A handler this widget put into another widget's list (owner id 0: one of
// the desktop's own lists).
struct SUiTrackedHandler {
  int32_t ownerId;
  EvUiEventHandlers* list;
  SUiEventHandler entry;
};

typedef bool (*UiHitTestFn)(EvUiWidget* widget, const SUiPoint& point, uint32_t mask);

class EvUiWidget : public IUiObject, public IUiEventReceiver {
  EV_OBJECT_DECLARE(EvUiWidget)

 public:
  // A pure move is cheaper than a resize; see SetRect.
  enum { AUTO_SCROLL_SIZE = 17 };

  EvUiWidget();
  ~EvUiWidget() override;

  // ---- virtual operations, in slot order --------------------------------
  void Destroy() override;
  virtual const char* GetScriptClassName() const { return "EvUiWidget"; }
  virtual void Reset();
  virtual bool Create(int32_t id);
  virtual void Update(uint32_t elapsedMs);
  // The attribute animations' step of Update.
  void UpdateAnimates(uint32_t elapsedMs);
  virtual void DrawText(float alpha, const SUiRect* clip);
  virtual void DrawBackground(float alpha, const SUiRect* clip);
  virtual bool CopyFrom(EvUiWidget* source);
  virtual void OnRemoveChild(EvUiWidget* child);
  virtual bool IsSubWidgetId(int32_t id) const;
  virtual void SetText(const char* text);
  virtual void SetTextString(const std::string& text);
  virtual void SetRichText(const EvUiRichText* text);
  virtual void SetTextColor(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4);
  virtual void SetTextColorValue(uint32_t colour);
  virtual void Show();
  virtual void Hide();
  virtual void PlaceNear(EvUiWidget* owner);
  virtual void FitToText();
  virtual SUiRect GetChildrenBounds();
  virtual std::string getText() const { return m_strText; }
  virtual void Refresh();
  virtual void NotifyCreate();
  virtual void Close();
  virtual void NotifyShow();
  virtual void NotifyHide();
  virtual void OnRectChanged(const SUiRect& previous);
  virtual void OnOffsetChanged(const SUiPoint& distance);
  virtual void ShowHint();
  virtual void OnMouseMove(SUiEvent* event);
  virtual void OnMouseWheel(SUiEvent* event);
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual void OnMouseDown(SUiEvent* event);
  virtual void OnMouseUp(SUiEvent* event);
  virtual void OnClick(SUiEvent* event);
  virtual void OnDoubleClick(SUiEvent* event);
  virtual void OnDraw();
  virtual void OnKeyDown(SUiEvent* event);
  virtual void OnKeyUp(SUiEvent* event);
  virtual void OnKeyChar(SUiEvent* event);
  virtual void OnDragIn(SUiEvent* event);
  virtual void OnDragOut(SUiEvent* event);
  virtual void OnDragNull(SUiEvent* event);
  virtual void OnAddChild(EvUiWidget* child);
  virtual void OnGameEvent(SUiEvent* event);
  virtual void SetScriptEvent(const char* name, const char* function, EvLuaBase* script, const char* source);
  virtual void RegisterEvent(const char* name);
  virtual bool BindScriptEvent(const char* name);
  virtual void CallScriptEvent(const char* name, EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnGameEvent(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnLoad(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnCreate(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnClose(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnShow(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnHide(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnMove(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnOffset(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnHint(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnMouseMove(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnMouseWheel(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnMouseEnter(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnMouseLeave(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnMouseLDown(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnMouseLUp(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnMouseRDown(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnMouseRUp(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnLClick(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnRClick(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnLDClick(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnDraw(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnKeyDown(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnKeyUp(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnKeyChar(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnDragIn(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnDragOut(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnDragNull(EvUiWidget* sender, SUiEvent* event);
  virtual void ScriptOnAddChild(EvUiWidget* sender, SUiEvent* event);
  virtual void OnVScroll(int32_t previous);
  virtual void OnHScroll(int32_t previous);
  // The children's part of Draw: each child that is shown or in depth mode,
  // first to last, drawn with the alpha and inside the clip given.
  virtual void DrawChildren(float alpha, const SUiRect& clip);

  // ---- flags ----------------------------------------------------------------
  void ModifyFlag(uint32_t add, uint32_t remove);
  bool TestFlag(uint32_t bits, bool recursive) const;
  void Enable();
  void Disable();
  bool getVisible() const;
  bool getEnable() const;

  // ---- identity and tree -----------------------------------------------------
  int32_t getId() const { return m_iId; }
  int32_t GetType() const { return m_iType; }
  uint32_t getFlag() const { return m_dwFlag; }
  const std::string& GetFullName() const { return m_strFullName; }
  std::string getShortName() const;
  EvUiWidget* GetParent() const { return m_pParent; }
  EvUiWidgetContainer* GetChildren() const { return m_pChildren; }
  void SetName(const std::string& newName, const std::string& oldPart);
  void AddNamePrefix(const std::string& prefix);
  void RemoveNamePrefix(const std::string& prefix);
  void SetParent(EvUiWidget* parent);
  bool FindChild(const std::string& fullName, EvUiWidget** out, bool recursive);
  bool FindChildById(int32_t id, EvUiWidget** out, bool recursive);
  // Refused (false) for a widget already listed, and for this widget itself or
  // one of its ancestors, which would close the tree into a ring.
  bool AddChild(EvUiWidget* child);
  // True when `widget` is this widget or any widget above it (layers too).
  bool IsSelfOrAncestor(const EvUiWidget* widget) const;
  bool AddChildren(EvUiWidgetContainer* container);
  bool RemoveChild(int32_t id, bool recursive);
  bool RemoveChildByName(const std::string& fullName, bool recursive);
  void RemoveAllChildren(EvUiWidgetContainer* keep);
  bool BringChildToTop(int32_t id);
  bool SendChildToBottom(int32_t id);
  bool IsChildOf(const EvUiWidget* widget) const;
  EvUiLayer* GetLayer() const;
  EvUiMediaFrame* GetMediaFrame() const;
  // The ancestor just below the layer (the widget itself at the top).
  EvUiWidget* GetTopLevelWindow();
  void DumpTree(const std::string& indent);
  // The children re-sort mark; see Draw.
  void ClearResortMark() {
    m_bResortChildren = false;
    NoteChange();
  }
  void SetResortMark() {
    m_bResortChildren = true;
    NoteChange();
  }
  bool GetResortMark() const { return m_bResortChildren; }
  void ResortChildren();

  // ---- visibility and focus -------------------------------------------------
  void HideNow();
  void ShowModal();
  void ShowAndFocus();
  void SetFocus();

  // ---- geometry ---------------------------------------------------------------
  const SUiRect& GetRect() const { return m_rcRect; }
  const SUiRect& GetRememberedRect() const { return m_rcRemembered; }
  void SetRect(const SUiRect& rect, bool absolute, bool fire, bool updateScroll);
  void Offset(const SUiPoint& distance, bool fire, bool updateScroll);
  void MoveTo(const SUiPoint& point, bool fire, bool updateScroll);
  void Move(int32_t x, int32_t y, int32_t width, int32_t height, EvUiWidget* parent);
  bool HitTest(const SUiPoint& point, EvUiWidget** out, uint32_t mask, EvUiWidgetContainer* excluded);
  bool HitTestShown(const SUiPoint& point, EvUiWidget** out, uint32_t mask, EvUiWidgetContainer* excluded);
  void SetHitTestFunction(UiHitTestFn fn) { m_pfnHitTest = fn; }
  void SetSize(int32_t width, int32_t height) {
    m_iSizeW = width;
    m_iSizeH = height;
  }
  int32_t GetSizeWidth() const { return m_iSizeW; }
  int32_t GetSizeHeight() const { return m_iSizeH; }
  void AddAnchor(const EvUiAnchor& anchor, EvUiWidget* relative);
  void ApplyAnchors(EvUiWidget* changed, SUiEvent* event);
  int GetAnchorCount() const { return static_cast<int>(m_anchors.size()); }
  // Forgets the anchors (their handlers stay listed and find nothing to do),
  // so a widget can be anchored afresh.
  void ClearAnchors() { m_anchors.clear(); }
  void SetAutoScrollV(bool on);
  void SetAutoScrollH(bool on);
  void UpdateAutoScroll();
  void OnVScrollEvent(EvUiWidget* sender, SUiEvent* event);
  void OnHScrollEvent(EvUiWidget* sender, SUiEvent* event);
  EvUiScrollBarV* GetVScrollBar() const { return m_pVScrollBar; }
  EvUiScrollBarH* GetHScrollBar() const { return m_pHScrollBar; }
  bool GetScrollWithParent() const { return m_bScrollWithParent; }
  void SetScrollWithParent(bool on) { m_bScrollWithParent = on; }
  void SetAutoScrollEnabled(bool on) { m_bAutoScrollEnabled = on; }
  int32_t GetVScrollOffset() const { return m_iVScrollOffset; }
  int32_t GetHScrollOffset() const { return m_iHScrollOffset; }
  void SetClipChildren(bool on) {
    m_bClipChildren = on;
    NoteChange();
  }

  // ---- input helpers and scripts --------------------------------------------
  bool HasScriptEvent(const char* name) const;
  const SUiScriptEvent* FindScriptEvent(const char* name) const;
  EvLuaBase* GetScript() const;
  void MarkGameEventPath();
  bool HasGameEventBelow() const { return m_bGameEventBelow; }
  void SetHyperLink(const UiRichLink* link);
  const UiRichLink* GetHyperLink() const { return m_link.kind ? &m_link : nullptr; }
  void TrackHandler(EvUiWidget* other, EvUiEventHandlers* list, const SUiEventHandler& entry);
  void RemoveTrackedHandlers();
  int GetTrackedHandlerCount() const { return static_cast<int>(m_tracked.size()); }
  void AddTabWidget(EvUiWidget* widget);
  int FindTabWidget(EvUiWidget* widget) const;
  void ClearTabWidgets();
  int GetTabWidgetCount() const { return static_cast<int>(m_tabWidgets.size()); }
  void SetMovable(bool on) { m_bMovable = on; }
  bool GetMovable() const { return m_bMovable; }

  // ---- drawing, images, fades -------------------------------------------------
  void Draw(float alpha, const SUiRect* clip, bool forced);
  void SetBackgroundImageObject(IUiImage* image);
  void SetForegroundImageObject(IUiImage* image);
  void SetHighlightImage(IUiImage* image);
  // A locked highlight draws as though the mouse stayed over the widget: the
  // mark of a chosen cell.
  void SetHighlightLocked(bool on) {
    m_bHighlightLocked = on;
    NoteChange();
  }
  bool IsHighlightLocked() const { return m_bHighlightLocked; }
  // A locked push draws a button held down while no mouse holds it: the
  // look of a key kept pressed.
  void SetPushedLocked(bool on) {
    m_bPushedLocked = on;
    NoteChange();
  }
  bool IsPushedLocked() const { return m_bPushedLocked; }
  void SetHighlightColor(uint32_t colour) {
    m_dwHighlightColor = colour;
    m_bHasHighlightColor = true;
    NoteChange();
  }
  uint32_t GetHighlightColor() const { return m_dwHighlightColor; }
  void SetCoverImage(EvUiImageSequence* sequence);
  void SetCoverModel(IUiModel* model);
  void SetBorderImage(IUiImage* image);
  IUiImage* GetBackgroundImage() const { return m_pBackgroundImage; }
  void SetBackgroundColorValue(uint32_t colour) {
    m_dwBackgroundColor = colour;
    NoteChange();
  }
  uint32_t GetBackgroundColor() const { return m_dwBackgroundColor; }
  void SetBorder(uint32_t colour, int32_t size) {
    m_dwBorderColor = colour;
    m_iBorderSize = size < 0 ? 0 : size;
    NoteChange();
  }
  uint32_t GetBorderColor() const { return m_dwBorderColor; }
  int32_t GetBorderSize() const { return m_iBorderSize; }
  void SetScale(float x, float y, float z) {
    m_scale[0] = x;
    m_scale[1] = y;
    m_scale[2] = z;
    NoteChange();
  }
  void SetUltraText1Ex(const std::string& text, uint32_t align, int32_t size, uint32_t colour, uint32_t box);
  void SetUltraText2Ex(const std::string& text, uint32_t align, int32_t size, uint32_t colour, uint32_t box);
  // The usual corner texts: a count at the bottom right, a key at the top
  // left, white with no box behind them.
  void SetUltraText1(const std::string& text) { SetUltraText1Ex(text, 0x00020002, 0, 0xFFFFFFFF, 0); }
  void SetUltraText2(const std::string& text) { SetUltraText2Ex(text, 0, 0, 0xFFFFFFFF, 0); }
  void SetCooldown(double progress) {
    m_dCooldown = progress;
    NoteChange();
  }
  void SetCooldownColor(uint32_t colour) { m_dwCooldownColor = colour; }
  double GetCooldown() const { return m_dCooldown; }
  const std::string& GetUltraText1() const { return m_ultraText1.text; }
  // Creates the image; a rectangle text sets its source rectangle. The
  // background becomes none when the image cannot be made.
  void SetBackgroundImageFile(const char* fileName, const char* sourceRect);
  // Null clears; an image that cannot be made leaves the old one.
  void SetForegroundImage(const char* fileName);
  void SetFlicker(bool shown, IUiImage* image, double cycleSeconds, uint32_t startMs);
  bool IsFlickerShown() const { return m_bFlickerShown; }
  IUiImage* GetFlickerImage() const { return m_pFlickerImage; }
  double GetFlickerCycle() const { return m_dFlickerCycle; }
  uint32_t GetFlickerTime() const { return m_dwFlickerTime; }
  // The left, right, top and bottom margins of the text inside the border.
  int16_t GetBorderMargin(int side) const { return side >= 0 && side < 4 ? m_borderMargins[side] : 0; }
  int32_t AddAnimate(const SUiAnimate& animate);
  SUiAnimate* FindAnimate(int32_t id);
  void RemoveAnimate(int32_t id);
  int GetAnimateCount() const { return static_cast<int>(m_animates.size()); }
  float GetScale(int axis) const { return m_scale[axis]; }
  void SetFadeInTime(float seconds);
  void SetFadeOutTime(float seconds) { m_fFadeOutTime = seconds; }
  void SetTransparency(float value) { m_fTransparency = value; }
  float GetTransparency() const { return m_fTransparency; }
  float GetAlpha() const { return m_fAlpha; }
  void SetAlpha(float value) {
    m_fAlpha = value;
    NoteChange();
  }
  bool IsFadingIn() const { return m_bFadingIn; }
  bool IsFadingOut() const { return m_bFadingOut; }

  // ---- hints ----------------------------------------------------------------------
  void SetHintText(const char* text);
  void SetHintTextString(const std::string& text);
  void SetHintRichText(const EvUiRichText& text);
  void SetHintForm(EvUiWidget* form);
  EvUiWidget* GetHintForm() const;
  void RefreshHint(EvUiWidget* widget);
  const std::string& GetHintText() const { return m_strHintText; }
  const EvUiRichText& GetHintRichText() const { return m_hintRichText; }

  // ---- changes ---------------------------------------------------------------------
  // Moved on by every change to what the widget draws or where: its text,
  // colours, font, images, overlays, flags, shown state, rectangles, parent,
  // children and the other fields a draw reads. An owner that drew or placed
  // the widget keeps the count it saw and knows, while the count is the
  // same, that nothing it checked then has changed (a list checks each shown
  // cell once rather than every frame). Its handler lists are public and not
  // counted: ask them directly. Code that writes a counted field directly
  // calls NoteChange (the widget's and the label's own code, the layout
  // loader and the desktop do); a subclass that writes them for its own
  // looks keeps to that too, or its owners do not skip their checks.
  uint32_t GetChangeCount() const { return m_changes; }
  void NoteChange() { ++m_changes; }

  // ---- plain accessors -------------------------------------------------------------
  int32_t getTextSize() const { return m_iTextSize; }
  void SetTextSize(int32_t size) {
    m_iTextSize = size;
    NoteChange();
  }
  // A widget drawn on demand with depth mode set draws at the depth value.
  void SetDepth(bool on, float value) {
    m_bDepthMode = on;
    m_fDepthValue = value;
    NoteChange();
  }
  bool GetDepthMode() const { return m_bDepthMode; }
  float GetDepthValue() const { return m_fDepthValue; }
  // The left, right, top and bottom margins of the border image.
  void SetBorderMargins(int16_t left, int16_t right, int16_t top, int16_t bottom) {
    m_borderMargins[0] = left;
    m_borderMargins[1] = right;
    m_borderMargins[2] = top;
    m_borderMargins[3] = bottom;
  }
  uint32_t getParam1() const { return m_dwParam1; }
  void SetParam1(uint32_t value) { m_dwParam1 = value; }
  uint32_t getParam2() const { return m_dwParam2; }
  void SetParam2(uint32_t value) { m_dwParam2 = value; }
  void SetCaption(const std::string& caption) { m_strCaption = caption; }
  const std::string& GetCaption() const { return m_strCaption; }
  void SetTextAlign(uint32_t align) {
    m_dwTextAlign = align;
    NoteChange();
  }
  uint32_t GetTextAlign() const { return m_dwTextAlign; }
  uint32_t GetTextColor() const { return m_dwTextColor; }
  const std::string& GetFontName() const { return m_strFontName; }
  void SetFontName(const std::string& name) {
    m_strFontName = name;
    NoteChange();
  }
  const std::string& GetSound() const { return m_strSound; }
  void SetSound(const std::string& sound) { m_strSound = sound; }
  const float* GetScale() const { return m_scale; }

  // ---- handler lists, in field order ---------------------------------------------
  EvUiEventHandlers m_OnLoad;
  EvUiEventHandlers m_OnGameEvent;
  EvUiEventHandlers m_OnCreate;
  EvUiEventHandlers m_OnClose;
  EvUiEventHandlers m_OnShow;
  EvUiEventHandlers m_OnHide;
  EvUiEventHandlers m_OnMouseLDown;
  EvUiEventHandlers m_OnMouseLUp;
  EvUiEventHandlers m_OnMouseRDown;
  EvUiEventHandlers m_OnMouseRUp;
  EvUiEventHandlers m_OnLClick;
  EvUiEventHandlers m_OnRClick;
  EvUiEventHandlers m_OnLDClick;
  EvUiEventHandlers m_OnMouseMoveList;
  EvUiEventHandlers m_OnMouseWheelList;
  EvUiEventHandlers m_OnKeyDownList;
  EvUiEventHandlers m_OnKeyUpList;
  EvUiEventHandlers m_OnKeyCharList;
  EvUiEventHandlers m_OnUnused;
  EvUiEventHandlers m_OnDragInList;
  EvUiEventHandlers m_OnDragOutList;
  EvUiEventHandlers m_OnDragNullList;
  EvUiEventHandlers m_OnHint;
  // m_OnDrawList sits with the fields every draw reads (below).
  EvUiEventHandlers m_OnGetFocus;
  EvUiEventHandlers m_OnLoseFocus;
  EvUiEventHandlers m_OnMove;
  EvUiEventHandlers m_OnOffset;
  EvUiEventHandlers m_OnMouseEnterList;
  EvUiEventHandlers m_OnMouseLeaveList;

 protected:
  // Fires the list with this widget as sender when it is not empty.
  void FireList(EvUiEventHandlers& list, SUiEvent* event) {
    if (!list.IsEmpty()) list.Fire(this, event);
  }
  // Moves the widget by the desktop's last mouse delta and keeps it on screen.
  void MoveWithMouse();
  // Offset's steps after the rectangles have moved: children, handlers, scroll.
  void OffsetRest(const SUiPoint& distance, bool fire, bool updateScroll);
  // Whether DrawBackground has a part of its own to paint (the desktop's
  // debug outline aside), and whether DrawText has an overlay: most widgets
  // have neither, and subclasses ask before calling in.
  bool HasBackgroundParts() const {
    return (m_iBorderSize != 0 && m_dwBorderColor != 0) || m_dwBackgroundColor != 0 || m_pBackgroundImage ||
           m_pBorderImage;
  }
  bool HasOverlays() const {
    return !m_ultraText1.text.empty() || !m_ultraText2.text.empty() || m_pImageSequence ||
           (m_bFlickerShown && m_pFlickerImage && m_dFlickerCycle > 0.0);
  }
  void ParentScrollUpdate(bool updateScroll);
  void NoteTextOverlays() {
    m_bTextOverlays = m_link.kind != 0 || !m_ultraText1.text.empty() || !m_ultraText2.text.empty();
    NoteChange();
  }

  // Read when a parent moves or resizes, never by a draw.
  std::vector<EvUiAnchor> m_anchors;
  // Written only through SetHyperLink and SetUltraText1Ex/2Ex, which keep
  // m_bTextOverlays: a draw asks that flag rather than these.
  UiRichLink m_link;
  SUiUltraText m_ultraText1;
  SUiUltraText m_ultraText2;

  bool m_bMovable;
  bool m_bHintBesideOwner;
  bool m_bBorderImageOutside;
  int16_t m_borderMargins[4];  // left, right, top, bottom
  bool m_bBorderImageCentre;
  uint32_t m_dwShadowColor;
  bool m_bHighlightLocked;
  bool m_bPushedLocked;
  bool m_bHasHighlightColor;
  uint32_t m_dwHighlightColor;
  std::string m_strHintText;
  EvUiRichText m_hintRichText;
  float m_fDepthValue;
  UiHitTestFn m_pfnHitTest;
  EvLuaBase* m_pScript;
  std::unordered_map<std::string, SUiScriptEvent> m_scriptEvents;
  EvUiWidget* m_pHintForm;
  int32_t m_iId;
  int32_t m_iType;
  std::string m_strFullName;
  std::string m_strCaption;
  float m_scale[3];
  std::string m_strSound;
  int32_t m_iSizeW;
  int32_t m_iSizeH;
  bool m_bScrollWithParent;
  bool m_bWantAutoScrollV;
  bool m_bWantAutoScrollH;
  EvUiScrollBarV* m_pVScrollBar;
  EvUiScrollBarH* m_pHScrollBar;
  bool m_bAutoScrollEnabled;
  uint32_t m_dwCooldownColor;
  std::vector<SUiTrackedHandler> m_tracked;
  int32_t m_iHScrollOffset;
  int32_t m_iVScrollOffset;
  uint32_t m_dwParam1;
  uint32_t m_dwParam2;
  float m_fTransparency;
  float m_fFadeInTime;
  float m_fFadeOutTime;
  double m_dFlickerCycle;
  uint32_t m_dwFlickerTime;
  std::vector<EvUiWidget*> m_tabWidgets;
  bool m_bGameEventBelow;
  // Set while this widget's anchors are applied: anchors that lead back to
  // the widget (to itself, to one of its children, or round a ring of
  // widgets) would otherwise move it again and again without end.
  bool m_bApplyingAnchors = false;
  bool m_bAnchorLoopLogged = false;
  std::vector<SUiAnimate> m_animates;

  // Read by every draw and layout pass, so kept together in a few cache
  // lines: a list of many cells draws and places each one every frame. Last
  // of the widget's fields, so that a subclass's own fields for its draw
  // (a label's last fit) can follow on the same lines.
  EvUiWidget* m_pParent;
  EvUiWidgetContainer* m_pChildren;
  uint32_t m_dwFlag;
  float m_fAlpha;
  SUiRect m_rcRemembered;
  SUiRect m_rcRect;
  bool m_bDepthMode;
  bool m_bClipText;
  bool m_bClipChildren;
  bool m_bResortChildren;
  bool m_bTextUnderline;
  bool m_bFadingIn;
  bool m_bFadingOut;
  bool m_bFlickerShown;
  // A link or an ultra text is set (m_link.kind or either text not empty).
  bool m_bTextOverlays;
  // See GetChangeCount. Starts at 1, so an owner may keep 0 for "not seen yet".
  uint32_t m_changes = 1;
  uint32_t m_dwBackgroundColor;
  uint32_t m_dwBorderColor;
  int32_t m_iBorderSize;
  uint32_t m_dwTextColor;
  uint32_t m_dwTextAlign;
  int32_t m_iTextSize;
  SUiPoint m_shadowOffset;
  IUiImage* m_pBackgroundImage;
  IUiImage* m_pForegroundImage;
  IUiImage* m_pHighlightImage;
  EvUiImageSequence* m_pImageSequence;
  IUiModel* m_pCoverModel;
  IUiImage* m_pBorderImage;
  IUiImage* m_pFlickerImage;
  double m_dCooldown;

 public:
  // Asked of every widget drawn (a list asks it of each cell every frame),
  // so kept beside the fields above rather than with the other handlers.
  EvUiEventHandlers m_OnDrawList;

 protected:
  // Written only by SetTextString and Reset, which move m_textStamp on:
  // a label compares the stamp rather than the text to know its kept fit
  // still holds (a list redraws the same cells every frame).
  std::string m_strText;
  std::string m_strFontName;
  uint32_t m_textStamp = 0;

  friend class EvUiDesktop;
  friend class EvUiLayer;
  // Layouts set the text, highlight, border-image and flicker fields.
  friend class EvUiXmlLoader;
  friend class EvUiWidgetTestAccess;
};

}  // namespace ui
