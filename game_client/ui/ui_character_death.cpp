// The character frames' buff rows, the death dialog and the death-penalty
// notice.
#include <cstdio>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "game_client.h"
#include "gs_skill/gs_skill_talent_clt_ui_hint.h"
#include "local_user.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_bags.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_common.h"
#include "ui/widgets/evui_form.h"
#include "ui/ui_character.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

namespace {

const char kDeathClass[] = "CUiCharacter::";
const uint32_t kBuffCountColour = 0xFFFFFF00u;
const int32_t kBuffCountSize = 19;

// The player's row: icons and time labels of the buff title frame.
const char* const kUserIcons[CUiCharacter::BUFF_ICONS] = {"3456", "3162", "2953", "2685", "2478", "2256", "891",
                                                          "1865", "1661", "1453", "1247", "1040", "836",  "834"};
const char* const kUserTimes[CUiCharacter::BUFF_ICONS] = {"6440", "6192", "5946", "5702", "5460", "5220", "1178",
                                                          "4982", "4765", "4531", "4316", "4102", "3874", "3845"};

void LogError(const char* what, int line, const char* op) {
  if (ev_base::EvLog* log = GameUiLog()) log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s%s", what, line, kDeathClass, op);
}

ui::EvUiWidget* BindDeathAt(const std::string& path) {
  ui::EvUiWidget* widget = nullptr;
  UiFindWidget(path.c_str(), &widget);
  return widget;
}

void SetDeathShown(ui::EvUiWidget* widget, bool on) {
  if (!widget) return;
  if (on)
    widget->Show();
  else
    widget->Hide();
}

void DeathSystemChat(const std::string& text) {
  if (text.empty() || !FindGameSystemChat()) return;
  ChatSystemMessage(text, CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
}

// Widgets made for the pet and target rows, 15 by 15, one step of 19 apart.
void CreateRow(ui::EvUiWidget* parent, int left, int top, ui::EvUiWidget* (&icons)[CUiCharacter::BUFF_ICONS]) {
  ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory();
  if (!parent || !factory) return;
  for (int k = 0; k < CUiCharacter::BUFF_ICONS; ++k) {
    ui::EvUiWidget* icon = factory->CreateWidget(5, "");
    if (!icon) continue;
    parent->AddChild(icon);
    const int x = left + 19 * k;
    ui::SUiRect rect;
    rect.left = x;
    rect.top = top;
    rect.right = x + 15;
    rect.bottom = top + 15;
    icon->SetRect(rect, false, false, false);
    icon->Hide();
    icons[k] = icon;
  }
}

}  // namespace

// ---- buff rows --------------------------------------------------------------------

void CUiCharacter::BindBuffRows() {
  // The target-of-target icons were bound with its frame.
  for (ui::EvUiWidget* icon : m_frames[KIND_TSTARGET].buffIcons) {
    if (!icon) continue;
    icon->ModifyFlag(ui::UIFLAG_HINT | ui::UIFLAG_MOUSEEVENT, 0);
    icon->m_OnHint.Add(ui::UiHandler(&CUiCharacter::OnBuffHint, this));
  }
  m_pBuffTitle = BindDeathAt("layWorld.frByFuTitle");
  if (m_pBuffTitle) {
    m_pBuffTitle->Show();
    m_pBuffTitle->ModifyFlag(0, 0x4000);
  }
  SCharFrame& user = m_frames[KIND_USER];
  for (int k = 0; k < BUFF_ICONS; ++k) {
    user.buffIcons[k] = BindDeathAt(std::string("layWorld.frByFuTitle.") + kUserIcons[k]);
    user.buffTimes[k] = BindDeathAt(std::string("layWorld.frByFuTitle.") + kUserTimes[k]);
  }
  for (int k = 0; k < BUFF_ICONS; ++k) {
    if (ui::EvUiWidget* icon = user.buffIcons[k]) {
      icon->ModifyFlag(ui::UIFLAG_HINT, 0);
      icon->m_OnHint.Add(ui::UiHandler(&CUiCharacter::OnBuffHint, this));
      icon->m_OnRClick.Add(ui::UiHandler(&CUiCharacter::OnBuffRightClick, this));
      icon->SetFontName(LanFind("font_title"));
      icon->SetTextSize(kBuffCountSize);
      icon->SetTextColorValue(kBuffCountColour);
    }
    if (ui::EvUiWidget* time = user.buffTimes[k]) time->ModifyFlag(0, 0x4200);
  }
  _RefreshBuffIcons(KIND_USER, GetUser());
  CreateRow(m_frames[KIND_PET].frame, 50, 54, m_frames[KIND_PET].buffIcons);
  CreateRow(m_frames[KIND_TARGET].frame, 98, 92, m_frames[KIND_TARGET].buffIcons);
  for (int kind : {KIND_PET, KIND_TARGET}) {
    for (ui::EvUiWidget* icon : m_frames[kind].buffIcons) {
      if (!icon) continue;
      icon->ModifyFlag(ui::UIFLAG_HINT, 0);
      icon->m_OnHint.Add(ui::UiHandler(&CUiCharacter::OnBuffHint, this));
    }
    _RefreshBuffIcons(kind, nullptr);
  }
}

void CUiCharacter::_RefreshBuffIcons(int kind, CGameCreature* creature) {
  if (kind < KIND_USER || kind >= KIND_COUNT) return;
  SCharFrame& f = m_frames[kind];
  for (ui::EvUiWidget* icon : f.buffIcons) SetDeathShown(icon, false);
  CSkillContainer* skills = creature ? creature->GetSkills() : nullptr;
  if (skills) {
    int next = 0;
    for (CBuffInstance* buff : skills->GetBuffs()) {
      if (next >= BUFF_ICONS) break;
      if (!buff) continue;
      const CBuffClass* definition = buff->GetClass();
      if (!definition) {
        // A buff without a definition has no icon to show.
        if (ev_base::EvLog* log = GameUiLog()) log->Error("buff %d without a definition", buff->GetId());
        continue;
      }
      if (definition->m_bHide) continue;
      ui::EvUiWidget* icon = f.buffIcons[next++];
      if (!icon) continue;
      icon->SetBackgroundImageFile(definition->Icon.c_str(), "");
      icon->SetParam1(static_cast<uint32_t>(buff->GetId()));
      icon->SetParam2(static_cast<uint32_t>(kind));
      icon->Show();
    }
  }
  _RefreshBuffTimes();
}

std::string CUiCharacter::BuffTimeText(uint32_t remainMs) {
  if (remainMs < 1000) return std::string();
  const uint32_t s = remainMs / 1000, h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
  char text[256];
  int written;
  if (h >= 24)
    written = FormatBufInt(text, sizeof text, LanFind("MSG_DAY"), static_cast<int32_t>(h / 24));
  else if (h > 0)
    written = FormatBufInt(text, sizeof text, LanFind("MSG_HOUR"), static_cast<int32_t>(h));
  else if (m > 0)
    written = std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(m), static_cast<int>(sec)) + 1;
  else
    written = FormatBufInt(text, sizeof text, LanFind("MSG_SECONDS"), static_cast<int32_t>(sec));
  return written > 0 ? std::string(text) : std::string();
}

void CUiCharacter::_RefreshBuffTimes() {
  CGameUser* user = GetUser();
  if (!user) return;
  CSkillContainer* skills = user->GetSkills();
  SCharFrame& f = m_frames[KIND_USER];
  for (int k = 0; k < BUFF_ICONS; ++k) {
    ui::EvUiWidget* icon = f.buffIcons[k];
    ui::EvUiWidget* time = f.buffTimes[k];
    if (!icon || !icon->TestFlag(ui::UIFLAG_SHOW, false)) {
      if (time) time->SetText("");
      continue;
    }
    CBuffInstance* buff = skills ? skills->FindBuff(static_cast<int32_t>(icon->getParam1())) : nullptr;
    std::string text;
    if (buff && buff->GetClass() && !buff->GetClass()->m_bNotShowInfo) text = BuffTimeText(buff->m_remainTime);
    if (time) time->SetText(text.c_str());
    const int32_t count = buff ? buff->m_triggerCount : 0;
    icon->SetText(count >= 1 && count <= 99 ? std::to_string(count).c_str() : "");
  }
}

void CUiCharacter::RefreshRowsOf(CGameCreature* creature) {
  CGameUser* user = GetUser();
  if (!creature || !user) return;
  const uint32_t id = creature->GetObjectId();
  if (creature == static_cast<CGameCreature*>(user)) _RefreshBuffIcons(KIND_USER, creature);
  if (m_dwTargetId && id == m_dwTargetId) _RefreshBuffIcons(KIND_TARGET, creature);
  if (GetTargetOfTargetId() && id == GetTargetOfTargetId()) _RefreshBuffIcons(KIND_TSTARGET, creature);
  if (user->GetPetId() && id == static_cast<uint32_t>(user->GetPetId())) _RefreshBuffIcons(KIND_PET, creature);
}

void CUiCharacter::Event_PresentBuff(uint32_t creatureId, void*, int32_t) { RefreshRowsOf(FindWorldCreature(creatureId)); }

void CUiCharacter::Event_BuffRemoved(CGameCreature* creature, uint32_t) { RefreshRowsOf(creature); }

void CUiCharacter::OnBuffHint(ui::EvUiWidget* widget, ui::SUiEvent*) {
  if (!widget) return;
  CGameUser* user = GetUser();
  CGameCreature* creature = nullptr;
  switch (widget->getParam2()) {
    case KIND_USER: creature = user; break;
    case KIND_PET: creature = user ? user->GetPet() : nullptr; break;
    case KIND_TARGET: creature = GetTargetCreature(); break;
    case KIND_TSTARGET: creature = FindWorldCreature(GetTargetOfTargetId()); break;
    default: break;
  }
  CSkillContainer* skills = creature ? creature->GetSkills() : nullptr;
  CBuffInstance* buff = skills ? skills->FindBuff(static_cast<int32_t>(widget->getParam1())) : nullptr;
  if (!buff) return;
  ui::EvUiRichText text;
  BuildBuffTooltip(&text, creature, buff);
  widget->SetHintRichText(text);
}

void CUiCharacter::OnBuffRightClick(ui::EvUiWidget* widget, ui::SUiEvent*) {
  if (!widget || widget->getParam2() != KIND_USER) return;
  if (CGameClient* client = GetGameClient())
    client->ProcessRemoteEvent1(0, &g_evCevSkillBuffRemove, EvArg('w', widget->getParam1() & 0xFFFFu));
}

// ---- the death dialog -------------------------------------------------------------

bool CUiCharacter::_SavePointTick() {
  CGameUser* user = GetUser();
  if (!user) {
    LogError("pUser", __LINE__, "_SavePointTick");
    return false;
  }
  const int count = user->m_savePointCount;
  SetDeathShown(m_pSavePoint, count >= 1);
  for (int i = 0; i < SAVE_POINTS; ++i) SetDeathShown(m_apSavePoints[i], count >= i + 1);
  return true;
}

void CUiCharacter::Tick(uint32_t) {
  CGameUser* user = GetUser();
  if (!user) return;
  if (!_SavePointTick()) return LogError("nRetCode", __LINE__, "Tick");
  if (!user->IsDead() || user->IsInDungeonEctype()) {
    if (m_pMessageForm && m_pMessageForm->getVisible()) m_pMessageForm->Hide();
    return;
  }
  if (m_pMessageForm) m_pMessageForm->Show();
  const uint32_t now = GetServerTime();
  const int32_t beginLevel = GetBattleSettings().deadPunishBeginLev;
  if (user->CanRevive()) {
    const int64_t left = static_cast<int64_t>(user->m_deathTime) + AUTO_REVIVE_SECONDS - static_cast<int64_t>(now);
    const uint32_t r = left > 0 ? static_cast<uint32_t>(left) : 0;
    char number[32];
    char formatted[2048];
    const char* key = r / 60 >= 1 ? "user_dead_dialog1" : "user_dead_dialog2";
    if (r / 60 >= 1)
      std::snprintf(number, sizeof number, "%u", r / 60 + 1);
    else
      std::snprintf(number, sizeof number, "%d", static_cast<int>(r));
    if (FormatBufInt(formatted, sizeof formatted, LanFind(key), beginLevel) == -1)
      return LogError("nRetCode != -1", __LINE__, "Tick");
    std::string text = std::string(number) + formatted + "\r\n" + LanFind("user_dead_dialog3");
    if (m_pMessageLabel) m_pMessageLabel->SetText(text.c_str());
    if (m_pMessageButton) m_pMessageButton->Show();
    // The offers go first: each clears the request flag, which would let
    // the request at zero go out a second time on the next frame.
    if (!m_bNoDeadAsked) _AskNoDeadRequest();
    if (!m_bSuperNoDeadAsked) _AskSuperNoDeadRequest();
    if (r == 0) _AcceptRevive();
  } else {
    const int64_t left = static_cast<int64_t>(user->m_reviveTime) - static_cast<int64_t>(now);
    char text[255];
    if (FormatBufInt(text, sizeof text, LanFind("user_dead_dialog8"), left > 0 ? static_cast<int32_t>(left) : 0) ==
        -1)
      return LogError("nRetCode != -1", __LINE__, "Tick");
    if (m_pMessageLabel) m_pMessageLabel->SetText(text);
    if (m_pMessageButton) m_pMessageButton->Hide();
  }
}

bool CUiCharacter::_AcceptRevive() {
  if (m_bReviveRequested) return true;
  m_bReviveRequested = true;
  if (CGameClient* client = GetGameClient()) client->ProcessRemoteEvent0(0, &g_evUserAcceptRevive);
  return true;
}

void CUiCharacter::OnRewardOkClick(ui::EvUiWidget*, ui::SUiEvent*) { _AcceptRevive(); }

bool CUiCharacter::_AskNoDeadRequest() { return AskNoDead(90, "msg_no_dead_request", 0, m_bNoDeadAsked); }

bool CUiCharacter::_AskSuperNoDeadRequest() {
  return AskNoDead(87, "msg_super_no_dead_request", 1, m_bSuperNoDeadAsked);
}

bool CUiCharacter::AskNoDead(int itemType, const char* key, int32_t kind, bool& asked) {
  CGameUser* user = GetUser();
  if (!user) return false;
  SetDeathShown(m_pMessageButton, false);
  m_bReviveRequested = false;
  CItemBags* bags = user->GetBag();
  const bool hasItem = bags && bags->IsValidPos(bags->FindItemPosByType(itemType));
  const int32_t pkRed = GetBattleSettings().pkRed;
  const int32_t beginLevel = GetBattleSettings().deadPunishBeginLev;
  // The death's three flags as the server told them: killed by a player,
  // the killing on the murder records, died in a dungeon. A player killed
  // in a fair fight without a PK colour gets no offer.
  const bool offered = hasItem && user->GetData().m_pk < pkRed && !user->IsInWar() &&
                       user->GetData().m_level >= beginLevel && !user->m_bDieDungeon && user->m_pkAreaKind != 2 &&
                       !(user->m_bDiePk && !user->m_bDieMur && GetPkLevel(user) == 0);
  if (offered && g_pUiMain) {
    if (ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox()) {
      if (ui::EvUiWidget* form = box->GetForm()) {
        if (auto* movable = dynamic_cast<ui::EvUiForm*>(form)) movable->SetFormMovable(false);
        form->SetParam1(static_cast<uint32_t>(kind));
      }
      if (box->GetOkButton()) box->GetOkButton()->m_OnLClick.Add(ui::UiHandler(&CUiCharacter::OnNoDeadAccept, this));
      if (box->GetCancelButton())
        box->GetCancelButton()->m_OnLClick.Add(ui::UiHandler(&CUiCharacter::OnNoDeadRefuse, this));
      box->Show(LanFind(key), "", true, true);
    }
  }
  asked = true;
  return true;
}

void CUiCharacter::SendShadowDieResponse(ui::EvUiWidget* widget, bool accepted) {
  // The box's form carries the kind; the button's parent is that form.
  ui::EvUiWidget* form = widget ? widget->GetParent() : nullptr;
  const int32_t kind = form ? static_cast<int32_t>(form->getParam1()) : 0;
  if (CGameClient* client = GetGameClient())
    client->ProcessRemoteEvent2(0, &g_evCevCreShadowDieResponse, EvArg('b', accepted ? 1 : 0), EvArg('i', kind));
}

void CUiCharacter::OnNoDeadAccept(ui::EvUiWidget* widget, ui::SUiEvent*) { SendShadowDieResponse(widget, true); }
void CUiCharacter::OnNoDeadRefuse(ui::EvUiWidget* widget, ui::SUiEvent*) { SendShadowDieResponse(widget, false); }

void CUiCharacter::Event_CreatureRevive(CGameCreature* creature, CGameCreature*, int32_t) {
  if (!creature) return LogError("pGameCre", __LINE__, "Event_CreatureRevive");
  if (creature != static_cast<CGameCreature*>(GetUser())) return;
  SetDeathShown(m_pMessageForm, false);
  if (g_pUiMain) g_pUiMain->CloseMessageBoxes();
  m_bNoDeadAsked = m_bSuperNoDeadAsked = false;
}

std::string CUiCharacter::DeadPunishMoneyText(uint32_t money) {
  if (money == 0) return std::string("0") + LanFind("MSG_ITEM_COPPER");
  const uint32_t parts[3] = {money / 10000, money % 10000 / 100, money % 100};
  const char* const keys[3] = {"MSG_ITEM_GOLD", "MSG_ITEM_SILVER", "MSG_ITEM_COPPER"};
  std::string text;
  for (int i = 0; i < 3; ++i)
    if (parts[i]) text += std::to_string(parts[i]) + LanFind(keys[i]);
  return text;
}

void CUiCharacter::Event_DeadPunish(CGameCreature* creature, uint32_t value1, uint32_t value2, uint32_t money,
                                    int32_t kind) {
  if (!creature) return LogError("pUser", __LINE__, "Event_DeadPunish");
  if (creature != static_cast<CGameCreature*>(GetUser())) return;
  if (!value1 && !value2 && !money) return;
  const std::string moneyText = DeadPunishMoneyText(money);
  std::string format;
  if (kind == 1) format = LanFind("user_dead_dialog5");
  if (kind == 2) format = LanFind("user_dead_dialog6");
  if (kind == 3) format = LanFind("user_dead_dialog7");
  format += LanFind("user_dead_dialog4");
  TypedFormatter f(format.c_str());
  f.PutUInt(value1).PutUInt(value2).PutCharPtr(moneyText.c_str());
  const std::string text = f.str();
  if (text.size() > 1023) return LogError("nRetCode != -1", __LINE__, "Event_DeadPunish");
  DeathSystemChat(text);
}
