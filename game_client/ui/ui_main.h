// The client's UI root. It owns the four screen layers by slot (1 login,
// 2 character selection, 3 character creation, 4 world; slot 0 is never
// used), every message box and input box that game code opens, and shows
// one layer at a time. The login-session system makes the one root at
// start-up; everything else reaches it through g_pUiMain.
//
// Failure rule: a layer whose Init fails stops UiMain::Init with false (the
// layers made so far stay); a box whose layout templates are missing is not
// made (null). UiFindWidget logs a missing path on the root log and raises
// the assertion: a panel that needs a widget the layout lacks stops there.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/ev_object.h"

namespace ev_graph {
class EvgDevice;
}
namespace ui {
class EvUiWidget;
class EvUiMessageBox;
class EvUiInputBox;
}  // namespace ui
class IUiGameWidget;
class CUiSecurityPwd;

class UiMain : public ev_base::EvObject {
  EV_OBJECT_DECLARE(UiMain)

 public:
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

  // The frame: the login layer's tick while it is current, then the boxes
  // that were shown and hidden again are deleted.
  void Update(uint32_t elapsedMs);
  void Tick(uint32_t elapsedMs) { Update(elapsedMs); }
  void Render(ev_graph::EvgDevice* device);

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

 private:
  IUiGameWidget* m_layers[LAYER_SLOTS];
  int32_t m_iCurrentLayer;
  std::vector<ui::EvUiMessageBox*> m_messageBoxes;
  std::vector<ui::EvUiInputBox*> m_inputBoxes;
};

// The one UI root, or null before the login-session system made it.
extern UiMain* g_pUiMain;

// Closes the visible boxes first when asked, then a new box with its close
// button hidden, not shown; null without a root or templates.
ui::EvUiMessageBox* NewMessageBoxNoClose(bool closeOthers);
ui::EvUiMessageBox* ShowMessageBox(bool closeOthers);
ui::EvUiInputBox* NewInputBoxNoClose(bool closeOthers);

// The widget at the dotted path with one reference for the caller. A missing
// path logs "Can't find widget [path]!!!..." and raises the assertion.
bool UiFindWidget(const char* path, ui::EvUiWidget** out);
