#include "ui/ui_main.h"

#include <algorithm>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_game_widget.h"
#include "ui/ui_layer_create_character.h"
#include "ui/ui_layer_login.h"
#include "ui/ui_layer_select_character.h"
#include "ui/ui_security_pwd.h"
#include "ui/ui_message_box.h"
#include "ui/evui_widgetfactory.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_form.h"

UiMain* g_pUiMain = nullptr;

namespace {

UiMain::LayerMaker s_layerMakers[UiMain::LAYER_SLOTS] = {nullptr, &MakeUiLayerLogin, &MakeUiLayerSelectCharacter,
                                                          &MakeUiLayerCreateCharacter, nullptr};

}  // namespace

EV_OBJECT_IMPLEMENT(UiMain, ev_base::EvObject, 0, nullptr)

UiMain::UiMain() : m_iCurrentLayer(0) {
  for (IUiGameWidget*& layer : m_layers) layer = nullptr;
}

UiMain::~UiMain() {
  ui::EvUiSetTextFilter(nullptr);
  for (IUiGameWidget*& layer : m_layers) {
    delete layer;
    layer = nullptr;
  }
  for (ui::EvUiMessageBox* box : m_messageBoxes) delete box;
  m_messageBoxes.clear();
  for (ui::EvUiInputBox* box : m_inputBoxes) delete box;
  m_inputBoxes.clear();
}

void UiMain::SetLayerMaker(int32_t index, LayerMaker maker) {
  if (index > 0 && index < LAYER_SLOTS) s_layerMakers[index] = maker;
}

UiMain::LayerMaker UiMain::GetLayerMaker(int32_t index) {
  return index > 0 && index < LAYER_SLOTS ? s_layerMakers[index] : nullptr;
}

bool UiMain::Init() {
  // From here on the UI's text keys resolve through the game's messages.
  ui::EvUiSetTextFilter(&LanFind);
  for (int32_t i = 1; i < LAYER_SLOTS; ++i) {
    if (!s_layerMakers[i]) continue;
    IUiGameWidget* layer = s_layerMakers[i]();
    if (!layer) return false;
    m_layers[i] = layer;
    // A layout that lacks a widget raises the finder's assertion; it has
    // written its line, and the start-up fails instead of the program.
    bool ready = false;
    try {
      ready = layer->Init();
    } catch (const char*) {
      ready = false;
    }
    if (!ready) return false;
    layer->Hide();
  }
  return true;
}

IUiGameWidget* UiMain::GetLayer(int32_t index) const {
  return index >= 0 && index < LAYER_SLOTS ? m_layers[index] : nullptr;
}

void UiMain::SetLayer(int32_t index) {
  if (index < 0 || index >= LAYER_SLOTS) return;
  for (IUiGameWidget* layer : m_layers) {
    if (layer) layer->Hide();
  }
  if (m_layers[index]) {
    m_iCurrentLayer = index;
    m_layers[index]->Show();
  }
}

void UiMain::HideLayer(int32_t index) {
  if (IUiGameWidget* layer = GetLayer(index)) layer->Hide();
  m_iCurrentLayer = 0;
}

void UiMain::Update(uint32_t elapsedMs) {
  if (m_iCurrentLayer == LAYER_LOGIN && m_layers[LAYER_LOGIN]) {
    m_layers[LAYER_LOGIN]->Update(elapsedMs);
  }
  // Collected first: destroying edits the lists being walked.
  std::vector<ui::EvUiMessageBox*> spentMessages;
  for (ui::EvUiMessageBox* box : m_messageBoxes) {
    if (box->WasShown() && !box->IsFormVisible()) spentMessages.push_back(box);
  }
  for (ui::EvUiMessageBox* box : spentMessages) DestroyMessageBox(box);
  std::vector<ui::EvUiInputBox*> spentInputs;
  for (ui::EvUiInputBox* box : m_inputBoxes) {
    if (box->WasShown() && !box->IsFormVisible()) spentInputs.push_back(box);
  }
  for (ui::EvUiInputBox* box : spentInputs) DestroyInputBox(box);
}

void UiMain::Render(ev_graph::EvgDevice*) {}

ui::EvUiMessageBox* UiMain::CreateMessageBox() {
  ui::EvUiMessageBox* box = new ui::EvUiMessageBox();
  if (!box->Init()) {
    delete box;
    return nullptr;
  }
  m_messageBoxes.push_back(box);
  return box;
}

ui::EvUiInputBox* UiMain::CreateInputBox() {
  ui::EvUiInputBox* box = new ui::EvUiInputBox();
  if (!box->Init()) {
    delete box;
    return nullptr;
  }
  m_inputBoxes.push_back(box);
  return box;
}

CUiSecurityPwd* UiMain::NewSecurityPwd() {
  CUiSecurityPwd* pwd = new CUiSecurityPwd();
  if (!pwd->Init()) {
    delete pwd;
    return nullptr;
  }
  return pwd;
}

bool UiMain::CloseMessageBoxes() {
  bool closed = false;
  // Copied: a closed handler may open a new box.
  const std::vector<ui::EvUiMessageBox*> boxes = m_messageBoxes;
  for (ui::EvUiMessageBox* box : boxes) {
    if (box->IsFormVisible()) {
      box->Close();
      closed = true;
    }
  }
  return closed;
}

bool UiMain::CloseInputBoxes() {
  bool closed = false;
  const std::vector<ui::EvUiInputBox*> boxes = m_inputBoxes;
  for (ui::EvUiInputBox* box : boxes) {
    if (box->IsFormVisible()) {
      box->GetForm()->Hide();
      closed = true;
    }
  }
  return closed;
}

void UiMain::DestroyMessageBox(ui::EvUiMessageBox* box) {
  auto it = std::find(m_messageBoxes.begin(), m_messageBoxes.end(), box);
  if (it == m_messageBoxes.end()) return;
  m_messageBoxes.erase(it);
  delete box;
}

void UiMain::DestroyInputBox(ui::EvUiInputBox* box) {
  auto it = std::find(m_inputBoxes.begin(), m_inputBoxes.end(), box);
  if (it == m_inputBoxes.end()) return;
  m_inputBoxes.erase(it);
  delete box;
}

namespace {

void HideCloseButton(ui::EvUiWidget* form) {
  if (!form || form->GetType() != ui::UITYPE_FORM) return;
  if (ui::EvUiButton* close = static_cast<ui::EvUiForm*>(form)->GetCloseButton()) close->Hide();
}

}  // namespace

ui::EvUiMessageBox* NewMessageBoxNoClose(bool closeOthers) {
  if (!g_pUiMain) return nullptr;
  if (closeOthers) g_pUiMain->CloseMessageBoxes();
  ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox();
  if (box) HideCloseButton(box->GetForm());
  return box;
}

ui::EvUiMessageBox* ShowMessageBox(bool closeOthers) { return NewMessageBoxNoClose(closeOthers); }

ui::EvUiInputBox* NewInputBoxNoClose(bool closeOthers) {
  if (!g_pUiMain) return nullptr;
  if (closeOthers) g_pUiMain->CloseInputBoxes();
  ui::EvUiInputBox* box = g_pUiMain->CreateInputBox();
  if (box) HideCloseButton(box->GetForm());
  return box;
}

bool UiFindWidget(const char* path, ui::EvUiWidget** out) {
  *out = nullptr;
  const std::string text = path ? path : "";
  if (ui::EvUiGetDesktop().FindWidget(text, out) && *out) return true;
  const std::string line = "Can't find widget [" + text + "]!!!!!!!!!!!!!!!!!!!";
  if (g_pEvBase && g_pEvBase->GetRootLog()) g_pEvBase->GetRootLog()->Error("%s", line.c_str());
  EvAssertFailed(line.c_str(), "ui_main", 136);
}
