#include "ui/ui_shortcut.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_process.h"
#include "base/data/ev_ini.h"
#include "client_events.h"
#include "game_client.h"
#include "game_main.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/game_expression.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/action.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_item/gs_item_clt.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"

const EvClassHandlerEntry kShortcutHandlers[] = {
    {&g_evProcTimerStart, EV_HANDLER(&CUiShortcut::OnProcTimerStart)},
    {&g_evProcTimerTick, EV_HANDLER(&CUiShortcut::OnProcTimerTick)},
    {&g_evProcTimerEnd, EV_HANDLER(&CUiShortcut::OnProcTimerEnd)},
    {nullptr, EvEventHandler{}},
};
EV_OBJECT_IMPLEMENT(CUiShortcut, CGameObject, 0, kShortcutHandlers)

CUiShortcut g_uiShortcut;
CUiShortcut* GetUiShortcut() { return &g_uiShortcut; }
bool CUiShortcut::s_bSelfCast = false;

namespace {

const char* const kSection = "interface.advanced.actionbar";
// Param1 of the temporary button; bar buttons carry their slot id.
const uint32_t kTempParam = SHORTCUT_SLOTS + 1;
const uintptr_t kSaveTimerValue = 1;

ui::EvUiButton* AsButton(ui::EvUiWidget* widget) {
  return widget && widget->GetType() == ui::UITYPE_BUTTON ? static_cast<ui::EvUiButton*>(widget) : nullptr;
}

const char* ActionIcon(uint32_t action) {
  switch (action) {
    case 1:
    case 101: return "ic_action_sit";
    case 2: return "ic_action_pracitice";
    case 3: return "ic_action_attack";
    case 4: return "ic_action_fuse";
    default: return nullptr;
  }
}

CItemContainer* UserBag(CGameUser* user) { return user ? user->GetBag() : nullptr; }

template <typename T>
void PutLE(std::vector<uint8_t>& out, size_t at, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
template <typename T>
T GetLE(const uint8_t* in) {
  T value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>(value | (static_cast<T>(in[i]) << (8 * i)));
  return value;
}

}  // namespace

float ShortcutCoverFraction(uint32_t now, uint32_t end, uint32_t length) {
  if (length == 0 || end <= now) return 0.0f;
  const float f = static_cast<float>(end - now) / static_cast<float>(length);
  return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

CUiShortcut::CUiShortcut() {
  for (auto& line : m_aMain)
    for (SUiShortcut& slot : line) slot.data.source = SHORTCUT_SOURCE_BAR;
  for (auto& line : m_aShortcut)
    for (SUiShortcut& slot : line) slot.data.source = SHORTCUT_SOURCE_BAR;
  m_Temp.data.source = SHORTCUT_SOURCE_TEMP;
}

CUiShortcut::~CUiShortcut() { m_mapShortcut.clear(); }

bool CUiShortcut::_InGridBar(int line, int column) {
  // Lines and columns counted from 0: right bars 1 and 2 are columns 10 and
  // 11 of lines 3 to 10, the bottom bars line 15.
  return ((column == 10 || column == 11) && line >= 3 && line <= 10) || line == 15;
}

SUiShortcut* CUiShortcut::FindShortcut(uint16_t id) {
  if (id == 0) return nullptr;
  auto it = m_mapShortcut.find(id);
  return it == m_mapShortcut.end() ? nullptr : it->second;
}

SUiShortcut* CUiShortcut::_SlotOf(ui::EvUiWidget* button) const {
  if (!button) return nullptr;
  const uint32_t param = button->getParam1();
  if (param == kTempParam) return const_cast<SUiShortcut*>(&m_Temp);
  auto it = m_mapShortcut.find(static_cast<uint16_t>(param));
  return param && param <= SHORTCUT_SLOTS && it != m_mapShortcut.end() ? it->second : nullptr;
}

void CUiShortcut::_BindButton(ui::EvUiWidget* button, SUiShortcut* slot) {
  button->m_OnLClick.Add(ui::UiHandler(&CUiShortcut::OnLClick, this));
  button->m_OnRClick.Add(ui::UiHandler(&CUiShortcut::OnRClick, this));
  button->m_OnLDClick.Add(ui::UiHandler(&CUiShortcut::OnLDClick, this));
  button->m_OnHint.Add(ui::UiHandler(&CUiShortcut::OnHint, this));
  button->m_OnDragInList.Add(ui::UiHandler(&CUiShortcut::OnDragIn_Shortcut, this));
  button->m_OnDragOutList.Add(ui::UiHandler(&CUiShortcut::OnDragOut_Shortcut, this));
  button->m_OnDragNullList.Add(ui::UiHandler(&CUiShortcut::OnDragNull_Shortcut, this));
  button->ModifyFlag(ui::UIFLAG_DRAGIN, 0);
  button->SetParam1(slot->data.id);
}

bool CUiShortcut::Init() {
  Release();
  m_mapShortcut.clear();
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.DragOutHandlers.Add(ui::UiHandler(&CUiShortcut::OnAnyDragOut, this));
  desktop.DragInHandlers.Add(ui::UiHandler(&CUiShortcut::OnAnyDragIn, this));
  desktop.DragNullHandlers.Add(ui::UiHandler(&CUiShortcut::OnAnyDragNull, this));

  uint16_t id = 0;
  ui::EvUiWidgetFactory* factory = desktop.GetWidgetFactory();
  for (int i = 0; i < MAX_SHORTCUT_LINE; ++i) {
    for (int j = 0; j < MAX_SHORTCUT_COLUMN; ++j) {
      SUiShortcut& slot = m_aShortcut[i][j];
      slot.data.id = ++id;
      char name[32];
      if (std::snprintf(name, sizeof name, "btShortcut%02d%02d", i, j) < 0) {
        LogProcessError("nRetCode != -1", __LINE__, "CUiShortcut::Init");
        return false;
      }
      slot.pBtnShortcut = factory ? factory->CreateWidget(ui::UITYPE_BUTTON, name) : nullptr;
      if (!slot.pBtnShortcut) EvAssertFailed("(m_aShortcut[i][j].pBtnShortcut)", "ui_shortcut", __LINE__);
      desktop.AddWidget(slot.pBtnShortcut, false);
      slot.pBtnShortcut->Hide();
      if (!m_mapShortcut.emplace(slot.data.id, &slot).second) EvAssertFailed("pairRet.second", "ui_shortcut", __LINE__);
      _BindButton(slot.pBtnShortcut, &slot);
      if (g_pUiMain) slot.pBtnShortcut->SetBackgroundImageObject(g_pUiMain->GetSlotImage(4));
      slot.line = i;
      slot.column = j;
      slot.mainBar = 0;
      // A default grid place until the layout pass: 32 x 32 from the left.
      slot.pBtnShortcut->SetRect(ui::SUiRect(0, 0, 31, 31), true, false, false);
      desktop.AddTopRenderWidget(slot.pBtnShortcut);
    }
  }
  UiFindWidget("layWorld.frSystemButton.lbActBar0.cbChangeButton", &m_pChangeButton);
  UiFindWidget("layWorld.frSystemButton.lbActBar1", &m_pTopBar);
  m_pChangeButton->m_OnLClick.Add(ui::UiHandler(&CUiShortcut::OnToggleTopBar, this));
  for (int i = 0; i < MAIN_SHORTCUT_LINES; ++i) {
    for (int j = 0; j < MAIN_SHORTCUT_COLUMNS; ++j) {
      SUiShortcut& slot = m_aMain[i][j];
      slot.data.id = ++id;
      const std::string path =
          "layWorld.frSystemButton.lbActBar" + std::to_string(i) + ".btMainShortcut" + std::to_string(j);
      UiFindWidget(path.c_str(), &slot.pBtnShortcut);
      if (!m_mapShortcut.emplace(slot.data.id, &slot).second) EvAssertFailed("pairRet.second", "ui_shortcut", __LINE__);
      _BindButton(slot.pBtnShortcut, &slot);
      slot.mainBar = 1;
      slot.line = i;
      slot.column = j;
    }
  }
  m_Temp.pBtnShortcut = factory ? factory->CreateWidget(ui::UITYPE_BUTTON, "TempShortcut") : nullptr;
  if (!m_Temp.pBtnShortcut) EvAssertFailed("m_Temp.pBtnShortcut", "ui_shortcut", __LINE__);
  desktop.AddWidget(m_Temp.pBtnShortcut, false);
  m_Temp.pBtnShortcut->Hide();
  m_Temp.pBtnShortcut->m_OnDragNullList.Add(ui::UiHandler(&CUiShortcut::OnDragNull_Shortcut, this));
  m_Temp.pBtnShortcut->m_OnDragOutList.Add(ui::UiHandler(&CUiShortcut::OnDragOut_Shortcut, this));
  m_Temp.pBtnShortcut->ModifyFlag(ui::UIFLAG_DRAGOUT_MOVE | ui::UIFLAG_DRAGOUT_CLICK | ui::UIFLAG_DRAGOUT_OTHER, 0);
  m_Temp.pBtnShortcut->SetRect(ui::SUiRect(0, 0, 31, 31), true, false, false);
  m_Temp.pBtnShortcut->SetParam1(kTempParam);

  m_dwSaveShortcutTimer = EvSetTimer(SHORTCUT_SAVE_MS, -1, this, kSaveTimerValue);
  if (!m_dwSaveShortcutTimer) {
    LogProcessError("m_dwSaveShortcutTimer", __LINE__, "CUiShortcut::Init");
    return false;
  }
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  // The global object subscribes once per broadcast (a broadcast that goes
  // takes the records with it): a second start of the world layer must not
  // fire each slot twice.
  if (events && m_subscriptions.IsEmptyList()) {
    events->Subscribe(&g_evMainShortcut, this, EV_HANDLER(&CUiShortcut::Event_MainShortcut));
    events->Subscribe(&g_evMainShortcutS, this, EV_HANDLER(&CUiShortcut::Event_MainShortcutS));
    events->Subscribe(&g_evShortcut, this, EV_HANDLER(&CUiShortcut::Event_Shortcut));
    events->Subscribe(&g_evToggelShortcut, this, EV_HANDLER(&CUiShortcut::Event_ToggelShortcut));
    events->Subscribe(&g_evConfigChange, this, EV_HANDLER(&CUiShortcut::OnConfigChange));
    events->Subscribe(&g_evKeySettingChange, this, EV_HANDLER(&CUiShortcut::OnKeySettingChange));
    events->Subscribe(&g_evReturnToSelChar, this, EV_HANDLER(&CUiShortcut::OnReturnToSelChar));
  }
  if (ev_base::EvCommandMgrInst* commands = g_pEvBase ? g_pEvBase->GetCommandMgr() : nullptr)
    commands->RegisterCommand("shortcut", &CUiShortcut::ConsoleShortcut, "shortcut", 0);
  SetTimer(SHORTCUT_HINT_TIMER, SHORTCUT_HINT_MS);
  return true;
}

bool CUiShortcut::ConsoleShortcut(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog>) {
  if (!args || args->count < 1 || !args->args[0]) return true;
  auto number = [args](int i) { return i < args->count && args->args[i] ? atoi(args->args[i]) : 0; };
  const uint16_t id = static_cast<uint16_t>(number(1));
  switch (args->args[0][0]) {
    case 's': g_uiShortcut.SetSkillShortcut(id, number(2), number(3)); break;
    case 'i': g_uiShortcut.SetItemShortcut(id, number(2), number(3)); break;
    case 'm': g_uiShortcut.SetMiscShortcut(id, number(2), number(3)); break;
    default: break;
  }
  return true;
}

void CUiShortcut::OnTimer(int32_t id) {
  CGameObject::OnTimer(id);
  if (id != SHORTCUT_HINT_TIMER || ui::EvUiGetDesktop().GetState() != ui::EvUiDesktop::dsRun) return;
  // An open tooltip of a bar button follows its cool-down.
  ui::EvUiWidget* under = ui::EvUiGetDesktop().GetHintOwner();
  if (!under) return;
  const std::string name = under->getShortName();
  if (name.find("btShortcut") != std::string::npos || name.find("btMainShortcut") != std::string::npos)
    under->RefreshHint(under);
}

void CUiShortcut::Release() {
  if (m_dwSaveShortcutTimer) EvKillTimer(m_dwSaveShortcutTimer);
  m_dwSaveShortcutTimer = 0;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  const bool alive = desktop.GetState() == ui::EvUiDesktop::dsRun;
  if (alive) {
    desktop.DragOutHandlers.Remove(ui::UiHandler(&CUiShortcut::OnAnyDragOut, this));
    desktop.DragInHandlers.Remove(ui::UiHandler(&CUiShortcut::OnAnyDragIn, this));
    desktop.DragNullHandlers.Remove(ui::UiHandler(&CUiShortcut::OnAnyDragNull, this));
  }
  auto releaseSlot = [alive, &desktop](SUiShortcut& slot, bool forget) {
    if (alive) {
      ui::UiSafeRelease(slot.pNormalImage);
      ui::UiSafeRelease(slot.pDisabledImage);
      if (slot.pBtnShortcut && forget) {
        desktop.RemoveTopRenderWidget(slot.pBtnShortcut->getId());
        desktop.ForgetWidget(slot.pBtnShortcut->getId());
      }
      ui::UiSafeRelease(slot.pBtnShortcut);
    }
    slot.pNormalImage = slot.pDisabledImage = nullptr;
    slot.pBtnShortcut = nullptr;
  };
  releaseSlot(m_Temp, true);
  if (alive) {
    ui::UiSafeRelease(m_pTopBar);
    ui::UiSafeRelease(m_pChangeButton);
  }
  m_pTopBar = m_pChangeButton = nullptr;
  for (auto& line : m_aMain)
    for (SUiShortcut& slot : line) releaseSlot(slot, false);
  for (auto& line : m_aShortcut)
    for (SUiShortcut& slot : line) releaseSlot(slot, true);
}

// ---- slots ----------------------------------------------------------------------------

bool CUiShortcut::_MakeShortcut(SUiShortcut* slot, const SShortcutData& data) {
  if (!slot) {
    LogProcessError("pUiShortcut", __LINE__, "CUiShortcut::_MakeShortcut");
    return false;
  }
  CGameUser* user = GetUser();
  if (!user) {
    LogProcessError("pUser", __LINE__, "CUiShortcut::_MakeShortcut");
    return false;
  }
  slot->data.kind = data.kind;
  slot->data.value = data.value;
  slot->data.value2 = data.value2;
  slot->data.flag = data.flag;
  std::string icon;
  if (data.kind == 1) {
    CGsSkill* skills = FindGsSkill();
    if (const CSkillClass* c = skills ? skills->GetSkillClass(static_cast<int32_t>(data.value)) : nullptr)
      icon = c->Icon;
  } else if (data.kind == 2) {
    CItemContainer* bag = UserBag(user);
    if (!bag) EvAssertFailed("pUser->m_pItems", "ui_shortcut", __LINE__);
    if (CItemInstance* item = bag->GetItemBySerial(data.value)) {
      icon = item->GetIconName();
    } else if (CGsItem* items = GetGsItemClt()) {
      // The stack is gone: the slot keeps showing its template, by its own id.
      if (const CItemClass* c = items->FindItemClass(data.value2)) {
        icon = c->m_Icon;
        slot->data.value2 = static_cast<uint32_t>(c->m_ID);
      }
    }
  } else if (data.kind == 4) {
    if (const char* name = ActionIcon(data.value)) icon = name;
  }
  ui::EvUiButton* button = AsButton(slot->pBtnShortcut);
  if (button) {
    ui::UiSafeRelease(slot->pNormalImage);
    ui::UiSafeRelease(slot->pDisabledImage);
    if (ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory()) {
      if (!icon.empty()) {
        slot->pNormalImage = images->CreateImage(icon.c_str());
        slot->pDisabledImage = images->CreateImage(icon.c_str());
      }
    }
    if (slot->pNormalImage && !slot->mainBar) {
      const int32_t margins[4] = {2, 2, -2, -2};
      for (int i = 0; i < 4; ++i) slot->pNormalImage->m_offset[i] = margins[i];
    }
    button->SetNormalImage(slot->pNormalImage);
    button->SetDisabledImage(slot->pDisabledImage);
    if (g_pUiMain) {
      button->SetHighlightImage(g_pUiMain->GetSlotImage(5));
      button->SetPushedImage(g_pUiMain->GetSlotImage(6));
    }
    button->SetHintText("");
    button->ModifyFlag(ui::UIFLAG_HINT | ui::UIFLAG_DRAGOUT_MOVE, 0);
  }
  _UpdateKeyText(slot);
  return true;
}

void CUiShortcut::_ClearShortcut(SUiShortcut* slot) {
  if (!slot) return;
  slot->data.kind = 0;
  ui::EvUiWidget* widget = slot->pBtnShortcut;
  if (widget) {
    widget->SetCooldown(0);
    widget->SetHintText("");
    widget->ModifyFlag(0, ui::UIFLAG_HINT | ui::UIFLAG_DRAGOUT_MOVE);
    widget->SetUltraText1("");
    widget->SetUltraText2("");
    if (ui::EvUiButton* button = AsButton(widget)) {
      button->SetNormalImage(nullptr);
      button->SetDisabledImage(nullptr);
    }
  }
  if (ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) {
    ui::UiSafeRelease(slot->pNormalImage);
    ui::UiSafeRelease(slot->pDisabledImage);
  }
  slot->pNormalImage = slot->pDisabledImage = nullptr;
}

void CUiShortcut::ClearAll() {
  for (auto& line : m_aMain)
    for (SUiShortcut& slot : line) _ClearShortcut(&slot);
  for (auto& line : m_aShortcut)
    for (SUiShortcut& slot : line) _ClearShortcut(&slot);
}

void CUiShortcut::_UpdateKeyText(SUiShortcut* slot) {
  if (!slot || !slot->pBtnShortcut) return;
  const std::string event =
      slot->mainBar ? "MainShortcut(" + std::to_string(slot->line * MAIN_SHORTCUT_COLUMNS + slot->column + 1) + ")"
                    : "Shortcut(" + std::to_string(slot->line + 1) + "," + std::to_string(slot->column + 1) + ")";
  SKeySettingItem* key = g_uiKeySetting.GetEventKey(event);
  const std::string text = key && slot->data.kind ? key->strKey : std::string();
  slot->pBtnShortcut->SetUltraText2(text);
}

void CUiShortcut::UpdateAllKeyText() {
  for (auto& line : m_aMain)
    for (SUiShortcut& slot : line) _UpdateKeyText(&slot);
  for (auto& line : m_aShortcut)
    for (SUiShortcut& slot : line) _UpdateKeyText(&slot);
}

// ---- setters ----------------------------------------------------------------------------

SUiShortcut* CUiShortcut::_MainPosition(int page, int index) {
  // The positions run on past the main bar into the grid's first line.
  const int position = (page - 1) * MAIN_SHORTCUT_COLUMNS + index;
  if (position < MAIN_SHORTCUT_LINES * MAIN_SHORTCUT_COLUMNS)
    return &m_aMain[position / MAIN_SHORTCUT_COLUMNS][position % MAIN_SHORTCUT_COLUMNS];
  const int grid = position - MAIN_SHORTCUT_LINES * MAIN_SHORTCUT_COLUMNS;
  return &m_aShortcut[grid / MAX_SHORTCUT_COLUMN][grid % MAX_SHORTCUT_COLUMN];
}

int CUiShortcut::_PutAt(SUiShortcut* slot, const SShortcutData& data) {
  if (!slot || slot->data.kind != 0) return 0;
  if (!_MakeShortcut(slot, data)) return 0;
  m_bDirty = 1;
  return 1;
}

int CUiShortcut::SetSkillShortcut(uint16_t skillId, int page, int index) {
  if (page < 1 || page > 3 || index < 0 || index > 11) return 0;
  SShortcutData d;
  d.kind = 1;
  d.value = skillId;
  d.flag = 1;
  return _PutAt(_MainPosition(page, index), d);
}

int CUiShortcut::SetMiscShortcut(uint16_t actionId, int page, int index) {
  if (page < 1 || page > 3 || index < 0 || index > 9) return 0;
  SShortcutData d;
  d.kind = 4;
  d.value = actionId;
  return _PutAt(_MainPosition(page, index), d);
}

int CUiShortcut::SetItemShortcut(uint16_t itemId, int page, int index) {
  if (page < 1 || page > 3 || index < 0 || index > 9) return 0;
  return _PutItem(_MainPosition(page, index), itemId);
}

int CUiShortcut::SetSkillShortcutAt(uint16_t skillId, int line, int column) {
  if (line < 0 || line > 15 || column < 0 || column > 11) return 0;
  SShortcutData d;
  d.kind = 1;
  d.value = skillId;
  d.flag = 1;
  return _PutAt(&m_aShortcut[line][column], d);
}

int CUiShortcut::SetItemShortcutAt(uint16_t itemId, int line, int column) {
  if (line < 0 || line > 15 || column < 0 || column > 11) return 0;
  return _PutItem(&m_aShortcut[line][column], itemId);
}

// An item of the player's bags into an empty slot.
int CUiShortcut::_PutItem(SUiShortcut* slot, uint16_t itemId) {
  if (slot->data.kind != 0) return 0;
  CItemContainer* bag = UserBag(GetUser());
  CItemInstance* item = bag ? bag->FindItemByResId(itemId) : nullptr;
  if (!item) return 0;
  SShortcutData d;
  d.kind = 2;
  d.value = item->m_Serial;
  d.value2 = itemId;
  return _PutAt(slot, d);
}

// ---- persistence --------------------------------------------------------------------------

bool CUiShortcut::_MakeShortcutPacket(ev_base::EvMemPacket* packet) {
  if (!packet) {
    LogProcessError("pPacket", __LINE__, "CUiShortcut::_MakeShortcutPacket");
    return false;
  }
  std::vector<const SUiShortcut*> used;
  for (const auto& entry : m_mapShortcut) {
    if (!entry.second) EvAssertFailed("pUiShortcut", "ui_shortcut", __LINE__);
    if (entry.second->data.kind != 0) used.push_back(entry.second);
  }
  std::vector<uint8_t> block(2 + 16 * used.size(), 0);
  PutLE<uint16_t>(block, 0, static_cast<uint16_t>(used.size()));
  for (size_t i = 0; i < used.size(); ++i) {
    const SShortcutData& d = used[i]->data;
    const size_t at = 2 + 16 * i;
    PutLE<uint16_t>(block, at, d.id);
    PutLE<uint16_t>(block, at + 2, d.kind);
    PutLE<uint32_t>(block, at + 4, d.value);
    PutLE<uint32_t>(block, at + 8, d.value2);
    block[at + 12] = d.flag;
  }
  if (!packet->WriteBlock(block.data(), static_cast<int>(block.size()))) {
    LogProcessError("nRetCode", __LINE__, "CUiShortcut::_MakeShortcutPacket");
    return false;
  }
  return true;
}

bool CUiShortcut::Save() {
  if (!GetUser()) return false;
  ev_base::EvMemPacket* packet = GetNetPacket();
  if (!packet) {
    LogProcessError("pPacket", __LINE__, "CUiShortcut::Save");
    return false;
  }
  packet->BeginWrite();
  CGameClient* client = GetGameClient();
  if (!packet->WriteU16(MSG_C2S_SHORTCUT) || !_MakeShortcutPacket(packet) || !client || !client->SendPacket(packet)) {
    LogProcessError("nRetCode", __LINE__, "CUiShortcut::Save");
    return false;
  }
  m_bDirty = 0;
  return true;
}

bool CUiShortcut::Load(ev_base::EvMemPacket* packet) {
  ClearAll();
  if (!packet) {
    LogProcessError("pPacket", __LINE__, "CUiShortcut::Load");
    return false;
  }
  const void* data = nullptr;
  int size = 0;
  if (!packet->ReadBlock(&data, &size) || size < 0) {
    LogProcessError("nRetCode", __LINE__, "CUiShortcut::Load");
    return false;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (size >= 3) {
    // The count may lie: records are read only while whole ones remain.
    int n = static_cast<int16_t>(GetLE<uint16_t>(bytes));
    int at = 2;
    while (n > 0 && size - at >= 16) {
      SShortcutData d;
      d.id = GetLE<uint16_t>(bytes + at);
      d.kind = GetLE<uint16_t>(bytes + at + 2);
      d.value = GetLE<uint32_t>(bytes + at + 4);
      d.value2 = GetLE<uint32_t>(bytes + at + 8);
      d.flag = bytes[at + 12];
      if (SUiShortcut* slot = FindShortcut(d.id)) _MakeShortcut(slot, d);
      at += 16;
      --n;
    }
  }
  RefreshGrid();
  return true;
}

// ---- frame and visibility -------------------------------------------------------------------

namespace {

// The part of a cool-down still to run, 0 to 1.
double CoverOf(uint32_t end, uint32_t now, uint32_t length) {
  if (length == 0 || end <= now) return 0.0;
  const double f = static_cast<double>(end - now) / length;
  return f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
}

// After the own cool-down, the common one of the player's skills decides.
double CommonCover(const CSkillContainer* skills, uint32_t now) {
  return skills ? CoverOf(skills->m_publicCdEnd, now, static_cast<uint32_t>(skills->m_publicCdLength)) : 0.0;
}

void SetHintFlag(ui::EvUiWidget* button, bool on) {
  button->ModifyFlag(on ? ui::UIFLAG_HINT : 0u, on ? 0u : ui::UIFLAG_HINT);
}

}  // namespace

void CUiShortcut::Tick(uint32_t, uint32_t now) {
  const auto tickKind = [this, now](SUiShortcut& slot) {
    switch (slot.data.kind) {
      case 1: _TickSkillShortcut(&slot, now); break;
      case 2: _TickItemShortcut(&slot, now); break;
      case 4: _TickMiscShortcut(&slot, now); break;
      default: break;
    }
  };
  for (auto& line : m_aMain) {
    for (SUiShortcut& slot : line) {
      if (!slot.pBtnShortcut) continue;
      const uint16_t k = slot.data.kind;
      const bool held = k == 1 || k == 2 || k == 4;
      slot.pBtnShortcut->SetAlpha(held ? 1.0f : 0.6f);
      if (held) tickKind(slot);
    }
  }
  // The grid bars' alpha is RefreshGrid's.
  for (int l = 0; l < MAX_SHORTCUT_LINE; ++l)
    for (int c = 0; c < MAX_SHORTCUT_COLUMN; ++c) {
      SUiShortcut& slot = m_aShortcut[l][c];
      if (_InGridBar(l, c) && slot.pBtnShortcut && (slot.visible || slot.data.kind != 0)) tickKind(slot);
    }
}

void CUiShortcut::_TickSkillShortcut(SUiShortcut* slot, uint32_t now) {
  CGameUser* user = GetUser();
  if (!user) return LogProcessError("pUser", __LINE__, "CUiShortcut::_TickSkillShortcut");
  CSkillContainer* skills = user->GetSkills();
  CSkillInstance* skill = skills ? skills->FindSkill(static_cast<int32_t>(slot->data.value)) : nullptr;
  CGsSkillClt* system = FindGsSkillClt();
  double cover = 1.0;
  if (skill && system && system->GetOperator()->CanUseSkill(skill, slot->data.flag)) {
    const uint32_t end = skills->GetSkillCdEndTime(skill->GetResId());
    cover = now > end ? CommonCover(skills, now)
                      : CoverOf(end, now, static_cast<uint32_t>(skills->GetSkillCdTime(skill)));
  }
  slot->pBtnShortcut->SetCooldown(cover);
  SetHintFlag(slot->pBtnShortcut, skill != nullptr);
}

void CUiShortcut::_TickItemShortcut(SUiShortcut* slot, uint32_t now) {
  CGameUser* user = GetUser();
  if (!user) return LogProcessError("pUser", __LINE__, "CUiShortcut::_TickItemShortcut");
  CItemContainer* bags = user->GetBag();
  const uint16_t itemId = static_cast<uint16_t>(slot->data.value2);
  CItemInstance* item = bags ? bags->GetItemBySerial(slot->data.value) : nullptr;
  if (!item && bags) {
    // The slot follows another stack of the same item.
    item = bags->FindItemByResId(itemId);
    if (item) slot->data.value = item->m_Serial;
  }
  double cover = 0.0;
  CGsItemClt* items = GetGsItemClt();
  if (!item || !items || !items->CanUseItem(item)) {
    CCreatureEquipments* worn = user->GetEquipments();
    cover = worn && worn->FindByResId(itemId) ? 0.0 : 1.0;
  } else {
    const uint32_t end = bags->FindItemCd(itemId);
    if (now > end) {
      cover = CommonCover(user->GetSkills(), now);
    } else if (CItemClass* itemClass = item->GetItemClass()) {
      CGameExpression* expressions = GetGameExpression();
      ev_base::ev_expr::EvExprInst* cd = itemClass->m_ReleaseParam.CDTime;
      SExprContent content(user);
      content.self = user;
      content.target = user;
      ExprValue* value = expressions && cd ? expressions->Execute(cd, &content, 0, false) : nullptr;
      const uint32_t length = value ? static_cast<uint32_t>(ExprValue_GetInt(*value)) : 0;
      if (length != 0) cover = CoverOf(end, now, length);
    }
  }
  slot->pBtnShortcut->SetCooldown(cover);
  const CItemClass* itemClass = items ? items->FindItemClass(itemId) : nullptr;
  const bool countable = itemClass && itemClass->m_bCountable;
  slot->pBtnShortcut->SetUltraText1(countable && bags ? std::to_string(bags->GetItemCount(itemId)) : std::string());
}

void CUiShortcut::_TickMiscShortcut(SUiShortcut* slot, uint32_t) {
  CGameUser* user = GetUser();
  if (!user) return LogProcessError("pUser", __LINE__, "CUiShortcut::_TickMiscShortcut");
  SetHintFlag(slot->pBtnShortcut, true);
  CObjectAction* actions = user->GetObjectAction();
  const int action = actions ? actions->GetActionType() : ACT_None;
  const bool busy = user->m_bInBattle || user->IsRide() || action == ACT_SoulFlashPractice ||
                    action == ACT_SoulFlashBirth || user->m_airRouteId != 0 || user->m_lockedPose != 0;
  slot->pBtnShortcut->SetCooldown(!user->IsDead() && busy ? 1.0 : 0.0);
}

void CUiShortcut::HideGrid() {
  for (auto& line : m_aShortcut)
    for (SUiShortcut& slot : line)
      if (slot.pBtnShortcut) slot.pBtnShortcut->Hide();
}

void CUiShortcut::RefreshGrid() {
  if (!g_pUiMain || g_pUiMain->GetCurrentLayer() != UiMain::LAYER_WORLD) return;
  for (auto& line : m_aShortcut) {
    for (SUiShortcut& slot : line) {
      if (!slot.pBtnShortcut) EvAssertFailed("m_aShortcut[i][j].pBtnShortcut", "ui_shortcut", __LINE__);
      if (slot.visible && (slot.data.kind != 0 || m_iAlwaysShow)) {
        slot.pBtnShortcut->SetAlpha(1.0f);
        slot.pBtnShortcut->Show();
      } else {
        slot.pBtnShortcut->Hide();
      }
    }
  }
}

void CUiShortcut::ShowSideBars() {
  for (int line = 3; line <= 10; ++line)
    for (int column = 10; column <= 11; ++column)
      if (ui::EvUiWidget* button = m_aShortcut[line][column].pBtnShortcut) button->Show();
}

void CUiShortcut::SetBarsVisible(int right1, int right2, int leftDown, int rightDown, int always) {
  auto apply = [](int& flag, int value) {
    if (value == 1) flag = 1;
    if (value == 0) flag = 0;
  };
  for (int line = 3; line <= 10; ++line) {
    apply(m_aShortcut[line][10].visible, right1);
    apply(m_aShortcut[line][11].visible, right2);
  }
  for (int column = 0; column < 6; ++column) apply(m_aShortcut[15][column].visible, leftDown);
  for (int column = 6; column < 12; ++column) apply(m_aShortcut[15][column].visible, rightDown);
  apply(m_iAlwaysShow, always);
}

void CUiShortcut::Relayout() {
  int w = 1024, h = 768;
  if (CGameClient* client = GetGameClient()) {
    ev_base::EvIni& common = client->GetSettings();
    common.GetInt("Graph", "W", w);
    common.GetInt("Graph", "H", h);
  }
  const float sx = w / 1024.0f, sy = h / 768.0f;
  const int size = static_cast<int>(32 * (sx < sy ? sx : sy));
  for (int l = 0; l < MAX_SHORTCUT_LINE; ++l)
    for (int c = 0; c < MAX_SHORTCUT_COLUMN; ++c)
      if (ui::EvUiWidget* button = m_aShortcut[l][c].pBtnShortcut) {
        const ui::SUiRect& r = button->GetRect();
        button->SetSize(size, size);
        button->SetRect(ui::SUiRect(r.left, r.top, r.left + size - 1, r.top + size - 1), true, false, false);
      }
  _LayoutGrid(sx, sy);
}

// Anchors every grid button (lines and columns counted from 1 below): the
// left bars chained from the screen's left, the right bars from its right,
// each column stacked up from line 16, which stands 87 sy above the screen's
// bottom; line 16 is placed across from either side of the screen's
// centre instead. Its edge anchors would be overridden by those anyway, and
// would leave neighbours anchored to each other both ways. The screen's size
// and each neighbour's place keep the grid where it belongs.
void CUiShortcut::_LayoutGrid(float sx, float sy) {
  auto button = [this](int line, int column) -> ui::EvUiWidget* {
    auto it = m_mapShortcut.find(m_aShortcut[line - 1][column - 1].data.id);
    if (it == m_mapShortcut.end()) {
      EvAssertFailed("it != m_mapShortcut.end()", "ui_shortcut", __LINE__);
      return nullptr;
    }
    return it->second->pBtnShortcut;
  };
  auto anchor = [](ui::EvUiWidget* widget, int32_t point, ui::EvUiWidget* relative, int32_t relativePoint,
                   float offsetX, float offsetY) {
    if (!widget) return;
    ui::EvUiAnchor a;
    a.point = point;
    a.relativeTo = relative ? relative->GetFullName() : std::string();
    a.relativePoint = relativePoint;
    a.offsetX = static_cast<int32_t>(offsetX);
    a.offsetY = static_cast<int32_t>(offsetY);
    widget->AddAnchor(a, relative);
  };
  for (int line = 1; line <= MAX_SHORTCUT_LINE; ++line)
    for (int column = 1; column <= MAX_SHORTCUT_COLUMN; ++column)
      if (ui::EvUiWidget* b = button(line, column)) b->ClearAnchors();
  auto stack = [&](int line, int column) {
    if (line == MAX_SHORTCUT_LINE)
      anchor(button(line, column), ui::UIANCHOR_BOTTOM, nullptr, ui::UIANCHOR_BOTTOM, 0, -87 * sy);
    else
      anchor(button(line, column), ui::UIANCHOR_BOTTOM, button(line + 1, column), ui::UIANCHOR_TOP, 0, -4 * sy);
  };
  for (int line = MAX_SHORTCUT_LINE; line >= 1; --line)
    for (int column = 1; column <= 6; ++column) {
      stack(line, column);
      if (line == MAX_SHORTCUT_LINE) continue;  // placed from the centre below
      if (column == 1)
        anchor(button(line, column), ui::UIANCHOR_LEFT, nullptr, ui::UIANCHOR_LEFT, 4 * sx, 0);
      else
        anchor(button(line, column), ui::UIANCHOR_LEFT, button(line, column - 1), ui::UIANCHOR_RIGHT, 4 * sx, 0);
    }
  for (int line = MAX_SHORTCUT_LINE; line >= 1; --line)
    for (int column = MAX_SHORTCUT_COLUMN; column >= 7; --column) {
      stack(line, column);
      if (line == MAX_SHORTCUT_LINE) continue;
      if (column == MAX_SHORTCUT_COLUMN)
        anchor(button(line, column), ui::UIANCHOR_RIGHT, nullptr, ui::UIANCHOR_RIGHT, -4 * sx, 0);
      else
        anchor(button(line, column), ui::UIANCHOR_RIGHT, button(line, column + 1), ui::UIANCHOR_LEFT, -4 * sx, 0);
    }
  const int bottom = MAX_SHORTCUT_LINE;
  for (int column = 6; column >= 1; --column) {
    if (column == 6)
      anchor(button(bottom, column), ui::UIANCHOR_RIGHT, nullptr, ui::UIANCHOR_CENTERH, -2 * sx, 0);
    else
      anchor(button(bottom, column), ui::UIANCHOR_RIGHT, button(bottom, column + 1), ui::UIANCHOR_LEFT, -4 * sx, 0);
  }
  for (int column = 7; column <= MAX_SHORTCUT_COLUMN; ++column) {
    if (column == 7)
      anchor(button(bottom, column), ui::UIANCHOR_LEFT, nullptr, ui::UIANCHOR_CENTERH, 2 * sx, 0);
    else
      anchor(button(bottom, column), ui::UIANCHOR_LEFT, button(bottom, column - 1), ui::UIANCHOR_RIGHT, 4 * sx, 0);
  }
}

void CUiShortcut::LoadSettings() {
  CGameClient* client = GetGameClient();
  if (!client) return;
  ev_base::EvIni& ini = client->GetUserSettings();
  int v[6] = {0, 0, 0, 0, 0, 0};
  const char* keys[6] = {"AlwaysShowActionBar",   "ShowRight1ActionBar",    "ShowRight2ActionBar",
                         "ShowLeftDownActionBar", "ShowRightDownActionBar", "ShowTopBar"};
  for (int i = 0; i < 6; ++i) ini.GetInt(kSection, keys[i], v[i]);
  SetBarsVisible(v[1] != 0, v[2] != 0, v[3] != 0, v[4] != 0, v[0] != 0);
  if (m_pTopBar) {
    if (v[5])
      m_pTopBar->Show();
    else
      m_pTopBar->Hide();
  }
  RefreshGrid();
}

// ---- firing -----------------------------------------------------------------------------------

void CUiShortcut::_FireShortcut(int clickType, SUiShortcut* slot) {
  if (!slot) EvAssertFailed("pUiShortcut", "ui_shortcut", __LINE__);
  // A key held down shows its button held down until the key comes up.
  if (slot->pBtnShortcut) slot->pBtnShortcut->SetPushedLocked(clickType == 6);
  if (slot->data.kind == 0) return;
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent4(&g_evOnShortcut, EvArg('i', clickType), EvArg('i', static_cast<int32_t>(slot->data.kind)),
                            EvArg('p', static_cast<const void*>(slot)),
                            EvArg('p', static_cast<const void*>(slot->pBtnShortcut)));
}

void CUiShortcut::Event_MainShortcut(int32_t phase, int32_t n) {
  if (n < 1 || n > MAIN_SHORTCUT_LINES * MAIN_SHORTCUT_COLUMNS) return;
  // Released keys give 4, pressed ones 6.
  _FireShortcut(phase == 2 ? 4 : 6, &m_aMain[(n - 1) / MAIN_SHORTCUT_COLUMNS][(n - 1) % MAIN_SHORTCUT_COLUMNS]);
}

void CUiShortcut::Event_MainShortcutS(int32_t phase, int32_t n) {
  s_bSelfCast = true;
  Event_MainShortcut(phase, n);
  s_bSelfCast = false;
}

void CUiShortcut::Event_Shortcut(int32_t phase, int32_t line, int32_t column) {
  if (line < 1 || line > MAX_SHORTCUT_LINE || column < 1 || column > MAX_SHORTCUT_COLUMN) return;
  _FireShortcut(phase == 2 ? 4 : 6, &m_aShortcut[line - 1][column - 1]);
}

void CUiShortcut::Event_ToggelShortcut(int32_t right1, int32_t right2, int32_t leftDown, int32_t rightDown,
                                       int32_t always) {
  SetBarsVisible(right1, right2, leftDown, rightDown, always);
}

void CUiShortcut::OnConfigChange(const char* section) {
  const std::string s = section ? section : "";
  if (s.empty() || s == kSection) LoadSettings();
  if (s.empty() || s == "Graph") Relayout();
}

void CUiShortcut::OnKeySettingChange() { UpdateAllKeyText(); }
void CUiShortcut::OnReturnToSelChar() { ClearAll(); }

void CUiShortcut::OnProcTimerStart(uint32_t, uintptr_t) {}
void CUiShortcut::OnProcTimerTick(uint32_t id, uintptr_t value, uint32_t) {
  if (id == m_dwSaveShortcutTimer && value == kSaveTimerValue && m_bDirty) Save();
}
void CUiShortcut::OnProcTimerEnd(uint32_t, uintptr_t) {}

void CUiShortcut::OnLClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (SUiShortcut* slot = _SlotOf(sender)) _FireShortcut(1, slot);
}
void CUiShortcut::OnRClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (SUiShortcut* slot = _SlotOf(sender)) _FireShortcut(2, slot);
}
void CUiShortcut::OnLDClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (SUiShortcut* slot = _SlotOf(sender)) _FireShortcut(3, slot);
}
void CUiShortcut::OnHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (SUiShortcut* slot = _SlotOf(sender)) _FireShortcut(5, slot);
}

// ---- dragging ---------------------------------------------------------------------------------

void CUiShortcut::OnDragOut_Shortcut(ui::EvUiWidget* sender, ui::SUiEvent*) {
  SUiShortcut* slot = _SlotOf(sender);
  if (!slot) return;
  SDragSlot drag;
  drag.subIndex = slot->data.id;
  drag.kind = slot->data.kind;
  drag.value1 = static_cast<int32_t>(slot->data.value);
  drag.value2 = static_cast<int32_t>(slot->data.value2);
  drag.flag = slot->data.flag;
  drag.sourceKind = slot->data.source;
  SetDragSlot(drag, sender);
}

void CUiShortcut::OnDragNull_Shortcut(ui::EvUiWidget* sender, ui::SUiEvent*) {
  SUiShortcut* slot = _SlotOf(sender);
  if (!slot) return;
  _ClearShortcut(slot);
  if (slot == &m_Temp && m_Temp.pBtnShortcut) m_Temp.pBtnShortcut->Hide();
  m_bDirty = 1;
}

void CUiShortcut::OnDragIn_Shortcut(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  ui::EvUiWidget* dragged = event ? reinterpret_cast<ui::EvUiWidget*>(event->Arg1) : nullptr;
  if (!dragged) dragged = GetDragSlotWidget();
  if (!dragged) {
    LogProcessError("pDragOutWidget", __LINE__, "CUiShortcut::OnDragIn_Shortcut");
    return;
  }
  const SDragSlot drag = GetDragSlot();
  if (drag.kind == 0) return;
  SUiShortcut* target = _SlotOf(sender);
  if (!target || target == &m_Temp) {
    LogProcessError("pUiShortcut", __LINE__, "CUiShortcut::OnDragIn_Shortcut");
    return;
  }
  SUiShortcut* source = _SlotOf(GetDragSlotWidget());
  bool tempCleared = false;
  if (target->data.kind != 0) {
    if (m_Temp.data.kind != 0) {
      _ClearShortcut(&m_Temp);
      tempCleared = true;
    }
    // What the target held rides on the cursor.
    _MakeShortcut(&m_Temp, target->data);
    ui::EvUiGetDesktop().SetDragWidget(m_Temp.pBtnShortcut);
    _ClearShortcut(target);
  }
  SShortcutData data;
  data.kind = drag.kind;
  data.value = static_cast<uint32_t>(drag.value1);
  data.value2 = static_cast<uint32_t>(drag.value2);
  data.flag = drag.flag;
  _MakeShortcut(target, data);
  if (target->pBtnShortcut) target->pBtnShortcut->ShowHint();
  if ((drag.sourceKind == SHORTCUT_SOURCE_BAR || drag.sourceKind == SHORTCUT_SOURCE_TEMP) && !tempCleared && source &&
      source != target)
    _ClearShortcut(source);
  m_bDirty = 1;
}

void CUiShortcut::OnAnyDragOut(ui::EvUiWidget*, ui::SUiEvent*) { ShowSideBars(); }
void CUiShortcut::OnAnyDragIn(ui::EvUiWidget*, ui::SUiEvent*) {
  if (ui::EvUiGetDesktop().GetDragWidget())
    ShowSideBars();
  else
    RefreshGrid();
}
void CUiShortcut::OnAnyDragNull(ui::EvUiWidget*, ui::SUiEvent*) { RefreshGrid(); }

void CUiShortcut::OnToggleTopBar(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameClient* client = GetGameClient();
  if (!client) return;
  ev_base::EvIni& ini = client->GetUserSettings();
  int shown = 0;
  ini.GetInt(kSection, "ShowTopBar", shown);
  const int next = 1 - shown;
  if (!ini.SetInt(kSection, "ShowTopBar", next, true)) return;
  if (m_pTopBar) {
    if (next)
      m_pTopBar->Show();
    else
      m_pTopBar->Hide();
  }
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evConfigChange, EvArg('s', static_cast<const void*>("ShowTopBar")));
}
