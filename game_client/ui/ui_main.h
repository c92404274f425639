// The client's UI root. It owns the four screen layers by slot (1 login,
// 2 character selection, 3 character creation, 4 world; slot 0 is never
// used), the bulletin manager, every message box and input box that game
// code opens, eight shared slot-button images, what the cursor drags and a
// list of remembered widget positions, and shows one layer at a time. The
// login-session system makes the one root at start-up; everything else
// reaches it through g_pUiMain. While no writable edit box has the keys the
// input method is taken off the main window.
//
// Failure rule: a layer whose Init fails stops UiMain::Init with false (the
// layers made so far stay); a box whose layout templates are missing is not
// made (null). UiFindWidget logs a missing path on the root log and raises
// the assertion: a panel that needs a widget the layout lacks stops there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <evplat/win32/user.h>

#include "base/core/ev_object.h"

namespace ev_graph {
class EvgDevice;
}
namespace ui {
class EvUiWidget;
class EvUiMessageBox;
class EvUiInputBox;
class EvUiRichText;
class IUiImage;
struct SUiRichTextLine;
}  // namespace ui
class IUiGameWidget;
class CUiSecurityPwd;
class CBulletinManager;
class CGameCreature;

struct SDragSlot;

class UiMain : public ev_base::EvObject {
  EV_OBJECT_DECLARE(UiMain)

 public:
  // What the cursor carries (GetDragSlot, SetDragSlot).
  using DragSlot = SDragSlot;
  enum { LAYER_LOGIN = 1, LAYER_SELECT = 2, LAYER_CREATE = 3, LAYER_WORLD = 4, LAYER_SLOTS = 5 };
  // Makes the layer of a slot; slots without a maker stay empty until their
  // layer exists.
  typedef IUiGameWidget* (*LayerMaker)();

  UiMain();
  ~UiMain() override;

  // Makes, initialises and hides each layer in slot order; a layer whose
  // Init fails or whose layout lacks a widget stops it with false.
  bool Init();
  // Hides every layer; when that slot has one, it becomes current and shows.
  // Numbers above 4 change nothing.
  void SetLayer(int32_t index);
  void ShowLayer(int32_t index) { SetLayer(index); }
  // Hides that layer; no layer is current afterwards.
  void HideLayer(int32_t index);
  int32_t GetCurrentLayer() const { return m_iCurrentLayer; }
  IUiGameWidget* GetLayer(int32_t index) const;

  // The frame: the current layer's tick (login or world), the bulletins,
  // the input-method switch, the video settings' tick, then the boxes that
  // were shown and hidden again are deleted.
  void Update(uint32_t elapsedMs);
  void Tick(uint32_t elapsedMs) { Update(elapsedMs); }
  // After the desktop: the world layer's own drawing, then the bulletins.
  void Render(ev_graph::EvgDevice* device);
  CBulletinManager* GetBulletins() const { return m_pBulletins; }
  // Slot images: 0-3 large slots, 4-7 small ones (background, highlight,
  // pushed, border); null where the picture is missing.
  enum { SLOT_IMAGES = 8 };
  ui::IUiImage* GetSlotImage(int index) const;
  // Whether the input method is attached to the main window.
  bool IsImeEnabled() const { return m_bImeEnabled != 0; }
  // The creature the world's character frames show as target, or null.
  CGameCreature* GetTargetCreature() const;
  // Adds the world's top widgets and the game hint when the player enters
  // the world; false when the hint cannot be made.
  bool SetupTopWidgets();
  // After the server sent the player back to character selection: the
  // world's selection is let go; true.
  bool OnBackToSelect();

  // Remembered widget positions, restored by "RestoreUIWindow".
  void RememberWidgetPosition(const char* path);
  void RestoreWidgetPositions();
  size_t GetRememberedCount() const { return m_rememberedWidgets.size(); }
  // A button with the four large slot images.
  ui::EvUiWidget* CreateItemSlotButton();

  // A new box in the root's list, not shown; null when its templates are
  // missing.
  ui::EvUiMessageBox* CreateMessageBox();
  ui::EvUiInputBox* CreateInputBox();
  // Closes every visible box (message boxes fire their closed handlers);
  // true when one was.
  bool CloseMessageBoxes();
  bool CloseInputBoxes();
  void DestroyMessageBox(ui::EvUiMessageBox* box);
  void DestroyInputBox(ui::EvUiInputBox* box);
  size_t GetMessageBoxCount() const { return m_messageBoxes.size(); }
  size_t GetInputBoxCount() const { return m_inputBoxes.size(); }
  ui::EvUiMessageBox* GetMessageBox(size_t i) const { return m_messageBoxes[i]; }
  ui::EvUiInputBox* GetInputBox(size_t i) const { return m_inputBoxes[i]; }

  // A security-password question for one server request, its box made; null
  // without box templates. It deletes itself once its box has hidden.
  CUiSecurityPwd* NewSecurityPwd();

  // The layer makers UiMain::Init uses; the layers register theirs.
  static void SetLayerMaker(int32_t index, LayerMaker maker);
  static LayerMaker GetLayerMaker(int32_t index);
  // Puts a made layer in an empty slot without starting it (for a root that
  // runs without its layouts); false for a taken or bad slot.
  bool AdoptLayer(int32_t index, IUiGameWidget* layer);

 private:
  void CreateSlotImages();
  void SwitchInputMethod();

  CBulletinManager* m_pBulletins;
  std::vector<ui::EvUiMessageBox*> m_messageBoxes;
  std::vector<ui::EvUiInputBox*> m_inputBoxes;
  ui::IUiImage* m_apSlotImages[SLOT_IMAGES];
  IUiGameWidget* m_layers[LAYER_SLOTS];
  int32_t m_iCurrentLayer;
  HIMC m_hSavedImeContext;
  uint8_t m_bImeEnabled;
  std::vector<ui::EvUiWidget*> m_rememberedWidgets;
  std::vector<std::pair<int32_t, int32_t>> m_rememberedCorners;
};

// What the mouse cursor carries: kind 1 skill, 2 item, 4 a script's value;
// source kind 1 skill, 2 item, 5 script.
struct SDragSlot {
  uint16_t subIndex = 0;
  uint16_t kind = 0;
  int32_t value1 = 0;  // skill id, item serial or the script's value
  int32_t value2 = 0;  // for items the item class id
  uint8_t flag = 0;
  uint16_t sourceKind = 0;
};
const SDragSlot& GetDragSlot();
ui::EvUiWidget* GetDragSlotWidget();
void SetDragSlot(const SDragSlot& slot, ui::EvUiWidget* sourceWidget);
// The item serial the cursor carries (source kind 2), else 0.
uint32_t GetCursorItemSerial();

// "frm_ItemBtn.xml" loaded: the widget the factory made last, with a
// reference for the caller; null when the file does not load.
ui::EvUiWidget* LoadItemButton();
// The picture as the widget's foreground (background) image with margins
// 2, 2, -2, -2.
void UiSetForegroundImageWithMargins(ui::EvUiWidget* widget, const char* imageFile);
void UiImageWithMargins(ui::EvUiWidget* widget, const char* imageFile);
// One line of the text in the title font at size "font_s_17", 0xFFE0E0E0,
// as the widget's hint; 0 for no widget, else 1.
int SetWidgetHintLine(ui::EvUiWidget* widget, const char* text);
// The first line of a UiRichText text (an empty line when it has none).
void ParseRichTextFirstLine(ui::SUiRichTextLine* out, const char* xmlText);
void ParseRichText(ui::EvUiRichText* out, const char* xmlText);

// The one UI root, or null before the login-session system made it.
extern UiMain* g_pUiMain;

// The chat client's name for remembering a window with the main UI, which
// puts it back on "RestoreUIWindow" (UiMain::RememberWidgetPosition); nothing
// without a main UI.
void RegisterSizeRestoreWidget(const char* path);

// The name a frame or an overhead display shows: for a player with a GM
// display level the text of that level (level 1 "[GM]"), then the name; ""
// for null.
std::string GetCreDisplayName(CGameCreature* creature);

// Closes the visible boxes first when asked, then a new box with its close
// button hidden, not shown; null without a root or templates.
ui::EvUiMessageBox* NewMessageBoxNoClose(bool closeOthers);
ui::EvUiMessageBox* ShowMessageBox(bool closeOthers);
ui::EvUiInputBox* NewInputBoxNoClose(bool closeOthers);

// The widget at the dotted path with one reference for the caller. A missing
// path logs "Can't find widget [path]!!!..." and raises the assertion.
bool UiFindWidget(const char* path, ui::EvUiWidget** out);
