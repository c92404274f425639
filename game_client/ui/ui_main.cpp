#include "ui/ui_main.h"

#include <algorithm>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "gs_chat/gs_chat_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_game_widget.h"
#include "ui/ui_layer_create_character.h"
#include "ui/ui_layer_login.h"
#include "ui/ui_layer_select_character.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_bulletin.h"
#include "ui/ui_events.h"
#include "ui/ui_game_hint.h"
#include "ui/ui_security_pwd.h"
#include "ui/ui_message_box.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widgetfactory.h"
#include "ui/evui_xml.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_form.h"
#include "graph/window.h"
#include "ui/ui_video_setting.h"

UiMain* g_pUiMain = nullptr;

namespace {

UiMain::LayerMaker s_layerMakers[UiMain::LAYER_SLOTS] = {nullptr, &MakeUiLayerLogin, &MakeUiLayerSelectCharacter,
                                                          &MakeUiLayerCreateCharacter, &MakeUiLayerWorld};

SDragSlot s_dragSlot;
ui::EvUiWidget* s_pDragWidget = nullptr;

// The slot pictures: file, source rectangle, whether tinted (transparency
// 0.6, colour 0xFF22CC44, blend 1) and whether it has margins.
struct SSlotImage {
  const char* file;
  ui::SUiRect source;
  bool tinted;
  bool margins;
};
const SSlotImage kSlotImages[UiMain::SLOT_IMAGES] = {
    {nullptr, {0, 0, -1, -1}, false, false},
    {"uitex_202", {383, 244, 419, 280}, true, false},
    {"uitex_202", {383, 244, 419, 280}, true, true},
    {"uitex_201", {90, 44, 124, 78}, false, false},
    {"uitex_201", {90, 44, 122, 76}, false, false},
    {"uitex_202", {383, 244, 415, 276}, true, false},
    {"uitex_202", {383, 244, 415, 276}, true, false},
    {"uitex_201", {90, 44, 122, 76}, false, false},
};

ui::IUiImage* MakeImage(const char* file) {
  ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
  return images && file ? images->CreateImage(file) : nullptr;
}

void SetMargins(ui::IUiImage* image) {
  const int32_t margins[4] = {2, 2, -2, -2};
  for (int i = 0; i < 4; ++i) image->m_offset[i] = margins[i];
}

// The main window the input method belongs to.
HWND MainWindow() {
  ev_graph::EvWindowMgr* windows = ev_graph::GetWindowMgr();
  ev_graph::EvWindow* main = windows ? windows->GetMainWindow() : nullptr;
  return main ? main->GetHandle() : nullptr;
}

}  // namespace

EV_OBJECT_IMPLEMENT(UiMain, ev_base::EvObject, 0, nullptr)

UiMain::UiMain() : m_pBulletins(nullptr), m_iCurrentLayer(0), m_hSavedImeContext(nullptr), m_bImeEnabled(1) {
  for (IUiGameWidget*& layer : m_layers) layer = nullptr;
  for (ui::IUiImage*& image : m_apSlotImages) image = nullptr;
}

UiMain::~UiMain() {
  ui::EvUiSetTextFilter(nullptr);
  for (IUiGameWidget*& layer : m_layers) {
    delete layer;
    layer = nullptr;
  }
  // A failed start-up shuts the UI engine down before the root goes: its
  // pictures and widgets are gone then and are dropped, not released.
  const bool desktopAlive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  for (ui::IUiImage*& image : m_apSlotImages) {
    if (desktopAlive) ui::UiSafeRelease(image);
    image = nullptr;
  }
  delete m_pBulletins;
  m_pBulletins = nullptr;
  for (ui::EvUiWidget*& widget : m_rememberedWidgets) {
    if (desktopAlive) ui::UiSafeRelease(widget);
  }
  m_rememberedWidgets.clear();
  m_rememberedCorners.clear();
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

bool UiMain::AdoptLayer(int32_t index, IUiGameWidget* layer) {
  if (index <= 0 || index >= LAYER_SLOTS || m_layers[index] || !layer) return false;
  m_layers[index] = layer;
  return true;
}

ui::IUiImage* UiMain::GetSlotImage(int index) const {
  return index >= 0 && index < SLOT_IMAGES ? m_apSlotImages[index] : nullptr;
}

void UiMain::CreateSlotImages() {
  for (int i = 0; i < SLOT_IMAGES; ++i) {
    const SSlotImage& s = kSlotImages[i];
    ui::IUiImage* image = MakeImage(s.file);
    m_apSlotImages[i] = image;
    // A missing picture leaves its slot empty; start-up goes on.
    if (!image) continue;
    image->SetSourceRect(s.source);
    if (s.tinted) {
      image->SetTransparency(0.6);
      image->m_dwColor = 0xFF22CC44u;
      image->m_iColorMode = 1;
    }
    if (s.margins) SetMargins(image);
  }
}

bool UiMain::Init() {
  // From here on the UI's text keys resolve through the game's messages.
  ui::EvUiSetTextFilter(&LanFind);
  CreateSlotImages();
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
  m_pBulletins = new CBulletinManager();
  m_pBulletins->Init();
  GetEventBroadcast()->Subscribe(&g_evRestoreUIWindow, this, EV_HANDLER(&UiMain::RestoreWidgetPositions));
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

void UiMain::SwitchInputMethod() {
  ui::EvUiWidget* keys = ui::EvUiGetDesktop().GetKeyInputWidget();
  const bool editTakesKeys = keys && keys->getVisible() && keys->GetType() == ui::UITYPE_EDITBOX &&
                             static_cast<ui::EvUiEditBox*>(keys)->m_EnableInput;
  if (m_bImeEnabled == 1 && !editTakesKeys) {
    const HWND window = MainWindow();
    m_hSavedImeContext = ImmGetContext(window);
    if (m_hSavedImeContext) ImmAssociateContext(window, nullptr);
    ImmReleaseContext(window, m_hSavedImeContext);
    m_bImeEnabled = 0;
  } else if (m_bImeEnabled == 0 && editTakesKeys) {
    if (m_hSavedImeContext) {
      ImmAssociateContext(MainWindow(), m_hSavedImeContext);
      m_hSavedImeContext = nullptr;
    }
    m_bImeEnabled = 1;
  }
}

void UiMain::Update(uint32_t elapsedMs) {
  if (m_iCurrentLayer == LAYER_LOGIN || m_iCurrentLayer == LAYER_WORLD) {
    if (IUiGameWidget* layer = m_layers[m_iCurrentLayer]) layer->Update(elapsedMs);
  }
  if (m_pBulletins) m_pBulletins->Update(elapsedMs);
  SwitchInputMethod();
  if (CUiVideoSetting* video = CUiVideoSetting::PeekInstance()) video->UpdateConfirm(elapsedMs);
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

void UiMain::Render(ev_graph::EvgDevice*) {
  if (m_iCurrentLayer == LAYER_WORLD) {
    if (UiLayerWorld* world = dynamic_cast<UiLayerWorld*>(m_layers[LAYER_WORLD])) world->Render();
  }
  ui::IUiRenderDevice* device = ui::EvUiGetDesktop().GetRenderDevice();
  if (!device || !m_pBulletins) return;
  device->BeginRender();
  m_pBulletins->Render();
  device->EndRender();
}

CGameCreature* UiMain::GetTargetCreature() const {
  UiLayerWorld* world = dynamic_cast<UiLayerWorld*>(m_layers[LAYER_WORLD]);
  return world ? world->GetCharacterFrames().GetTargetCreature() : nullptr;
}

bool UiMain::OnBackToSelect() {
  if (UiLayerWorld* world = dynamic_cast<UiLayerWorld*>(m_layers[LAYER_WORLD]))
    world->GetCharacterFrames().OnUserLeaveWorld();
  return true;
}

// ---- remembered positions ----------------------------------------------------------

void UiMain::RememberWidgetPosition(const char* path) {
  ui::EvUiWidget* widget = nullptr;
  // A path the layout lacks is logged by the look-up and not remembered.
  if (!UiFindWidget(path, &widget) || !widget) return;
  m_rememberedWidgets.push_back(widget);
  m_rememberedCorners.emplace_back(widget->GetRect().left, widget->GetRect().top);
}

std::string GetCreDisplayName(CGameCreature* creature) {
  if (!creature) return "";
  std::string text;
  if (creature->IsUser()) {
    // The GM display level is the privilege level's low byte; the privilege
    // table (levels above 10 read as 10) holds the text shown before the name.
    const CGameUser* user = dynamic_cast<const CGameUser*>(creature);
    const uint8_t level = user ? static_cast<uint8_t>(user->m_privLevel) : 0;
    if (level != 0) text = GetPrivCfg(level)->namePrefix;
  }
  return text + creature->GetData().m_name;
}

void RegisterSizeRestoreWidget(const char* path) {
  if (g_pUiMain && path) g_pUiMain->RememberWidgetPosition(path);
}

void UiMain::RestoreWidgetPositions() {
  for (size_t i = 0; i < m_rememberedWidgets.size() && i < m_rememberedCorners.size(); ++i) {
    if (!m_rememberedWidgets[i]) continue;
    m_rememberedWidgets[i]->MoveTo(ui::SUiPoint(m_rememberedCorners[i].first, m_rememberedCorners[i].second), true,
                                   true);
  }
}

// ---- the world's top widgets -------------------------------------------------------

bool UiMain::SetupTopWidgets() {
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  // 1. Drawn last: the world map's close button, the item-break window and
  // the help icon where they exist.
  if (UiLayerWorld* world = dynamic_cast<UiLayerWorld*>(m_layers[LAYER_WORLD])) {
    if (ui::EvUiWidget* close = world->GetWorldMap().GetCloseButton()) desktop.AddTopRenderWidget(close);
  }
  for (const char* path : {"layWorld.frmItemBreak", "layWorld.btHelpIcon"}) {
    ui::EvUiWidget* widget = nullptr;
    if (desktop.FindWidget(path, &widget) && widget) {
      desktop.AddTopRenderWidget(widget);
      widget->Release();
    }
  }
  if (CGameSystemChatClt* chat = GetGameSystemChatClt())
    for (ui::EvUiWidget* window : chat->GetChatUi().GetWindows()) desktop.AddTopRenderWidget(window);
  // 2. The hint form above them all.
  if (ui::EvUiWidget* hint = desktop.GetDefaultHint()) {
    hint->AddRef();
    desktop.RemoveTopRenderWidget(hint->getId());
    desktop.AddTopRenderWidget(hint);
    hint->Release();
  }
  // 3. The game hint becomes the desktop's hint widget.
  CUiGameHint* gameHint = new CUiGameHint();
  gameHint->AddRef();
  bool made = false;
  try {
    made = desktop.GetWidgetFactory() && gameHint->Create(desktop.GetWidgetFactory()->NewId()) && gameHint->Init();
  } catch (const char*) {
    made = false;
  }
  if (!made) {
    gameHint->Release();
    return false;
  }
  desktop.SetDefaultHint(gameHint);
  if (ui::EvUiWidget* edit = gameHint->GetHintEdit()) edit->SetTextColorValue(0xFFFFFFFFu);
  gameHint->Release();
  return true;
}

ui::EvUiWidget* UiMain::CreateItemSlotButton() {
  ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory();
  ui::EvUiWidget* widget = factory ? factory->CreateWidget(ui::UITYPE_BUTTON, "") : nullptr;
  if (!widget || widget->GetType() != ui::UITYPE_BUTTON) return widget;
  ui::EvUiButton* button = static_cast<ui::EvUiButton*>(widget);
  button->SetBackgroundImageObject(m_apSlotImages[0]);
  button->SetHighlightImage(m_apSlotImages[1]);
  button->SetPushedImage(m_apSlotImages[2]);
  button->SetBorderImage(m_apSlotImages[3]);
  button->SetBorderMargins(3, 3, 3, 3);
  return button;
}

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

// ---- the drag slot and the item button ------------------------------------------------

const SDragSlot& GetDragSlot() { return s_dragSlot; }
ui::EvUiWidget* GetDragSlotWidget() { return s_pDragWidget; }
void SetDragSlot(const SDragSlot& slot, ui::EvUiWidget* sourceWidget) {
  s_pDragWidget = sourceWidget;
  s_dragSlot.subIndex = slot.subIndex;
  s_dragSlot.kind = slot.kind;
  s_dragSlot.value1 = slot.value1;
  s_dragSlot.value2 = slot.value2;
  s_dragSlot.flag = slot.flag;
  s_dragSlot.sourceKind = slot.sourceKind;
}
uint32_t GetCursorItemSerial() {
  return s_dragSlot.sourceKind == 2 ? static_cast<uint32_t>(s_dragSlot.value1) : 0;
}

ui::EvUiWidget* LoadItemButton() {
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  std::vector<int32_t> ids;
  if (!desktop.GetLoader() || !desktop.GetLoader()->LoadFromFile("frm_ItemBtn.xml", nullptr, &ids) || ids.empty())
    return nullptr;
  const int32_t last = *std::max_element(ids.begin(), ids.end());
  ui::EvUiWidget* widget = nullptr;
  if (!desktop.GetWidgetFactory() || !desktop.GetWidgetFactory()->FindWidget(last, &widget)) return nullptr;
  return widget;
}

namespace {

void ImageWithMargins(ui::EvUiWidget* widget, const char* imageFile, bool foreground) {
  ui::IUiImage* image = MakeImage(imageFile);
  if (widget && image) {
    SetMargins(image);
    if (foreground)
      widget->SetForegroundImageObject(image);
    else
      widget->SetBackgroundImageObject(image);
  }
  if (image) image->Release();
}

}  // namespace

void UiSetForegroundImageWithMargins(ui::EvUiWidget* widget, const char* imageFile) {
  ImageWithMargins(widget, imageFile, true);
}
void UiImageWithMargins(ui::EvUiWidget* widget, const char* imageFile) { ImageWithMargins(widget, imageFile, false); }

int SetWidgetHintLine(ui::EvUiWidget* widget, const char* text) {
  if (!widget) return 0;
  ui::SUiRichTextItem item;
  item.text = text ? text : "";
  item.font = LanFind("font_title");
  item.fontSize = atoi(LanFind("font_s_17"));
  item.color = 0xFFE0E0E0u;
  ui::SUiRichTextLine line;
  line.items.push_back(item);
  ui::EvUiRichText hint;
  hint.AddLine(line);
  widget->SetHintRichText(hint);
  return 1;
}

void ParseRichTextFirstLine(ui::SUiRichTextLine* out, const char* xmlText) {
  if (!out) return;
  ui::EvUiRichText text;
  text.LoadFromString(xmlText ? xmlText : "", false, true);
  const ui::SUiRichTextLine* first = text.GetLine(0);
  out->Assign(first ? *first : ui::SUiRichTextLine());
}

void ParseRichText(ui::EvUiRichText* out, const char* xmlText) {
  if (!out) return;
  out->Clear();
  out->LoadFromString(xmlText ? xmlText : "", false, true);
}

bool UiFindWidget(const char* path, ui::EvUiWidget** out) {
  *out = nullptr;
  const std::string text = path ? path : "";
  if (ui::EvUiGetDesktop().FindWidget(text, out) && *out) return true;
  const std::string line = "Can't find widget [" + text + "]!!!!!!!!!!!!!!!!!!!";
  if (g_pEvBase && g_pEvBase->GetRootLog()) g_pEvBase->GetRootLog()->Error("%s", line.c_str());
  EvAssertFailed(line.c_str(), "ui_main", 136);
}
