#include "ui/ui_gm_cmd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_file.h"
#include "client_events.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_chat/gs_chat_clt.h"
#include "local_user.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_misc/observe_data.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_button.h"

EV_OBJECT_IMPLEMENT(CUiGmCmd, CGameObject, 0, nullptr)

namespace {

const char* const kSwitchPaths[CUiGmCmd::OB_COUNT] = {
    "layWorld.Observer.ObType_Attrib", "layWorld.Observer.ObType_Skill", "layWorld.Observer.ObType_Item",
    "layWorld.Observer.ObType_Task",   "layWorld.Observer.ObType_Npc",   "layWorld.Observer.ObType_History"};
const bool kSwitchStart[CUiGmCmd::OB_COUNT] = {true, false, false, false, true, true};

bool Alive() { return ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun; }

void SendStageMessage(uint16_t id, const uint32_t* objectId) {
  ev_base::EvMemPacket* packet = GetNetPacket();
  if (!packet) return;
  packet->BeginWrite();
  packet->WriteBytes(&id, 2);
  if (objectId) packet->WriteBytes(objectId, 4);
  // Not connected: the send fails and nothing else happens.
  if (CGameClient* client = GetGameClient()) client->SendPacket(packet);
}

}  // namespace

CUiGmCmd::CUiGmCmd() : m_pGmForm(nullptr), m_pObserverForm(nullptr), m_pWorld(nullptr) {
  for (ui::EvUiCheckButton*& s : m_apSwitches) s = nullptr;
  for (ui::EvUiWidget*& b : m_apButtons) b = nullptr;
}

CUiGmCmd::~CUiGmCmd() {
  Uninit();
  FreeAllSubscriptions(this);
  if (Alive())
    for (ui::EvUiWidget* button : m_apButtons)
      if (button) button->m_OnLClick.Remove(ui::UiHandler(&CUiGmCmd::OnGmButtonClick, this));
}

bool CUiGmCmd::Init(UiLayerWorld* world) {
  m_pWorld = world;
  UiFindWidget("layWorld.frmGm", &m_pGmForm);
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  for (int i = 0; i < BUTTONS; ++i) {
    ui::EvUiWidget* button = nullptr;
    const std::string name = "layWorld.frmGm.gm" + std::to_string(i);
    if (!desktop.FindWidget(name.c_str(), &button) || !button) break;
    // The desktop keeps the buttons: no reference is held.
    m_apButtons[i] = button;
    button->Release();
  }
  for (ui::EvUiWidget* button : m_apButtons) {
    if (!button) break;
    const ui::SUiEventHandler handler = ui::UiHandler(&CUiGmCmd::OnGmButtonClick, this);
    if (!button->m_OnLClick.Contains(handler)) button->m_OnLClick.Add(handler);
  }
  if (m_pWorld && m_pGmForm) m_pWorld->AddEscapeWindow(m_pGmForm);
  if (m_pGmForm) m_pGmForm->Hide();
  LoadGmCmds();
  UiFindWidget("layWorld.Observer", &m_pObserverForm);
  for (int i = 0; i < OB_COUNT; ++i) {
    ui::EvUiWidget* widget = nullptr;
    UiFindWidget(kSwitchPaths[i], &widget);
    m_apSwitches[i] = dynamic_cast<ui::EvUiCheckButton*>(widget);
    if (!m_apSwitches[i] && widget) widget->Release();
  }
  if (m_pObserverForm) m_pObserverForm->Hide();
  for (int i = 0; i < OB_COUNT; ++i)
    if (m_apSwitches[i]) m_apSwitches[i]->SetChecked(kSwitchStart[i]);
  if (m_pObserverForm) {
    const ui::SUiEventHandler hide = ui::UiHandler(&CUiGmCmd::OnObserverHide, this);
    if (!m_pObserverForm->m_OnHide.Contains(hide)) m_pObserverForm->m_OnHide.Add(hide);
    const ui::SUiEventHandler draw = ui::UiHandler(&CUiGmCmd::OnObserverDraw, this);
    if (!m_pObserverForm->m_OnDrawList.Contains(draw)) m_pObserverForm->m_OnDrawList.Add(draw);
  }
  FreeAllSubscriptions(this);
  if (g_pEvBase && GetEventBroadcast())
    GetEventBroadcast()->Subscribe(&g_evPopmenuAddItem, this, EV_HANDLER(&CUiGmCmd::OnPopmenuAddItem));
  return true;
}

bool CUiGmCmd::Uninit() {
  const bool alive = Alive();
  if (alive && m_pObserverForm) {
    m_pObserverForm->m_OnHide.Remove(ui::UiHandler(&CUiGmCmd::OnObserverHide, this));
    m_pObserverForm->m_OnDrawList.Remove(ui::UiHandler(&CUiGmCmd::OnObserverDraw, this));
  }
  auto drop = [alive](auto*& widget) {
    if (widget && alive) widget->Release();
    widget = nullptr;
  };
  drop(m_pGmForm);
  drop(m_pObserverForm);
  for (ui::EvUiCheckButton*& s : m_apSwitches) drop(s);
  return true;
}

bool CUiGmCmd::IsShown() const { return m_pGmForm && m_pGmForm->getVisible(); }

void CUiGmCmd::LoadGmCmds() {
  m_commands.clear();
  const std::string path = GetLocalizeCommonFile("gm/gm.lua");
  if (path.empty()) return;
  EvScriptMgr* manager = g_pEvBase ? static_cast<EvScriptMgr*>(GetEvScriptMgr()) : nullptr;
  EvLuaBase* script = manager ? manager->CreateScript() : nullptr;
  if (!script) return;
  ev_base::EvFile* files = g_pEvBase->GetFileSystem();
  // A file in neither directory is no error: the buttons stay without commands.
  if (files && !files->Exists(path.c_str(), true)) {
    manager->DestroyScript(script);
    return;
  }
  if (!script->DoFile(path.c_str())) {
    if (ev_base::EvLog* log = g_pEvBase->GetRootLog())
      log->Error("[CUiGmCmd::LoadGmCmds] Load Script %s Error\n", path.c_str());
    manager->DestroyScript(script);
    return;
  }
  const EvScriptVar table = script->GetScriptVar("GmUiBtns");
  if (table.GetKind() == EV_SCRIPTVAR_TABLE) {
    for (const auto& pair : table.GetTable()) {
      std::string command;
      if (pair.second.GetKind() == EV_SCRIPTVAR_TABLE) {
        for (const auto& field : pair.second.GetTable())
          if (field.first == "cmd" && field.second.GetKind() == EV_SCRIPTVAR_STRING) command = field.second.GetString();
      }
      int32_t index = 0;
      if (pair.first.GetKind() == EV_SCRIPTVAR_NUMBER) {
        const double key = std::trunc(pair.first.GetNumber());
        // No button has an index past the int range (nor one that is not a number).
        if (!(key >= -2147483648.0 && key <= 2147483647.0)) {
          if (ev_base::EvLog* log = g_pEvBase->GetRootLog())
            log->Error("[CUiGmCmd::LoadGmCmds] %s: GmUiBtns key %g is no button index\n", path.c_str(),
                       pair.first.GetNumber());
          continue;
        }
        index = static_cast<int32_t>(key);
      }
      m_commands[index] = command;
    }
  }
  manager->DestroyScript(script);
}

void CUiGmCmd::OnGmButtonClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender) return;
  const std::string name = sender->getShortName();
  const int32_t index = name.size() > 2 ? atoi(name.c_str() + 2) : 0;
  const auto found = m_commands.find(index);
  if (found == m_commands.end()) return;
  if (CGameSystemChatClt* chat = GetGameSystemChatClt()) chat->PostChat(found->second);
}

void CUiGmCmd::OnPopmenuAddItem(void* object) {
  if (!m_pWorld) return;
  m_pWorld->GetPopmenu().AddItem(this, &CUiGmCmd::OnPopmeu_SeeData, static_cast<SPopmenuObject*>(object), "SeeData",
                                 "builtin", 100, 0, 0, "", "");
}

void CUiGmCmd::OnPopmeu_SeeData(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (!GetUser() || mode != CUIPopmenu::mode_select || !object) return;
  const uint32_t id = object->dwObjId;
  SendStageMessage(MSG_OBSERVE, &id);
}

void CUiGmCmd::OnObserverHide(ui::EvUiWidget*, ui::SUiEvent*) { SendStageMessage(MSG_STOP_OBSERVE, nullptr); }

void OnShowGmUi() {
  UiLayerWorld* world = GetUiLayerWorld();
  CUiGmCmd* panel = world ? world->GetGmPanel() : nullptr;
  if (panel && panel->GetForm()) panel->GetForm()->ShowAndFocus();
}

namespace {
ui::EvUiWidget* ObserverForm() {
  UiLayerWorld* world = GetUiLayerWorld();
  CUiGmCmd* panel = world ? world->GetGmPanel() : nullptr;
  return panel ? panel->GetObserverForm() : nullptr;
}
}  // namespace

void UiWorldShowObserve() {
  ui::EvUiWidget* form = ObserverForm();
  if (form && !form->getVisible()) form->ShowAndFocus();
}

bool UiWorldIsObserveVisible() {
  ui::EvUiWidget* form = ObserverForm();
  return form && form->getVisible();
}

void UiWorldHideObserve() {
  if (ui::EvUiWidget* form = ObserverForm()) form->Hide();
}

// ---- the observer's text --------------------------------------------------------------

namespace {

const uint32_t kObserveBlue = 0xFF0672B9u;
const uint32_t kObserveGreen = 0xFF399F09u;

void PutArg(TypedFormatter& f, int32_t v) { f.PutInt(v); }
void PutArg(TypedFormatter& f, const char* v) { f.PutCharPtr(v); }
void PutArg(TypedFormatter& f, const std::string& v) { f.PutStdString(v); }
void PutArg(TypedFormatter& f, double v) { f.PutDouble64(v); }

int32_t Pct(float f) { return RoundToInt(f * 100.0f); }

// The systems whose names the lines show; null, without the look-up's
// assertion, where a client runs without them.
template <class T>
T* FindSystem(const char* name) {
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  CGameSystemImp* system = manager ? manager->FindByName(name) : nullptr;
  return system && system->IsKindOf(&T::ms_classType) ? static_cast<T*>(system) : nullptr;
}
int32_t I(uint32_t v) { return static_cast<int32_t>(v); }

// One drawing pass: the cursor, the column and the alternating colour.
class CObserveWriter {
 public:
  CObserveWriter(const ui::SUiRect& window, ui::IUiFontManager* fonts)
      : m_fonts(fonts), m_x0(window.left + 4), m_y0(window.top + 40), m_bottom(window.bottom - 14),
        m_x(m_x0), m_y(m_y0) {}

  template <class... A>
  void Line(const char* format, const A&... args) {
    // One formatter for the pass: its stream is made once, not per line.
    TypedFormatter& f = m_formatter;
    f.Parse(format);
    (PutArg(f, args), ...);
    const char* text = f.c_str();
    // The engine's shared line buffer, as every formatted line of the UI.
    char* buffer = GetTempTextBuffer();
    const size_t n = std::min<size_t>(strlen(text), 2047);
    memcpy(buffer, text, n);
    buffer[n] = 0;
    if (m_fonts) m_fonts->DrawText(buffer, ui::SUiRect(m_x, m_y, m_x + 600, m_y + 20), &m_colour, true, 0, false,
                                   nullptr, 0, "");
  }
  void Advance() {
    m_y += 15;
    m_x = m_x0 + 500 * m_column;
    if (m_y >= m_bottom) {
      ++m_column;
      m_x = m_x0 + 500 * m_column;
      m_y = m_y0;
    }
    m_colour = m_colour == kObserveBlue ? kObserveGreen : kObserveBlue;
  }
  void Gap() { m_y += 10; }
  void SectionEnd() {
    Gap();
    Advance();
  }

 private:
  ui::IUiFontManager* m_fonts;
  TypedFormatter m_formatter{""};
  int32_t m_x0, m_y0, m_bottom;
  int32_t m_x, m_y;
  int32_t m_column = 0;
  uint32_t m_colour = kObserveBlue;
};

void Triple(CObserveWriter& w, const char* format, const SCreValue& v) {
  w.Line(format, CreValue_Calc(v), v.base, v.bonus, static_cast<int32_t>(v.percent));
}
void Rated(CObserveWriter& w, const char* format, const SCreValue& v, float add) {
  w.Line(format, CreValue_Calc(v), v.base, v.bonus, static_cast<int32_t>(v.percent), Pct(add));
}
void Rate(CObserveWriter& w, const char* plain, const char* rated, float rate, uint32_t value) {
  if (rate - 1.0f > -0.000001f && rate - 1.0f < 0.000001f)
    w.Line(plain, I(value));
  else
    w.Line(rated, Pct(rate), I(value));
}

void DrawAttributes(CObserveWriter& w, const SObserveData& d) {
  // Lines 1 to 51 are each followed by an advance.
  auto next = [&w] { w.Advance(); };
  w.Line("%s(id=%d)   %s   %s   Lev %d   title %d  resid %d", d.name, I(d.objectId), GetFactionName(d.faction),
         GetPartyName(d.party), static_cast<int32_t>(d.level), static_cast<int32_t>(d.title), I(d.resId));
  next();
  w.Line("bBattle=%d   bDead=%d   bRunCd=%d", d.inBattle ? 1 : 0, d.dead ? 1 : 0, d.runCd == 0 ? 1 : 0);
  next();
  w.Line("pkValue  %d", static_cast<int32_t>(d.pkValue));
  next();
  w.Line("duelTarget  %s", d.duelTarget);
  next();
  w.Line("ridingItemResId  %d", I(d.ridingItemResId));
  next();
  w.Line("air  path = %d  rider = %d", static_cast<int32_t>(d.airPath), static_cast<int32_t>(d.airRider));
  next();
  w.Line("ultraTalentPoint = %d", I(d.ultraTalentPoint));
  next();
  w.Line("ectypeRunnerValue = %d", I(d.ectypeRunnerValue));
  next();
  const uint32_t* s = d.stateCounts;
  w.Line("state Visible=%d, Ridable=%d, Movable=%d, CtrlMove=%d, Att=%d", I(s[0]), I(s[1]), I(s[2]), I(s[3]),
         I(s[4]));
  next();
  w.Line("      BeAtt=%d, OpItem=%d, RangeAtt=%d, Damage=%d, Interact=%d", I(s[5]), I(s[6]), I(s[7]), I(s[8]),
         I(s[9]));
  next();
  Rate(w, "Exp    %d", "Exp    (%d%%) %d", d.expRate, d.exp);
  next();
  Rate(w, "Nimbus %d", "Nimbus (%d%%) %d", d.nimbusRate, d.nimbus);
  next();
  Rate(w, "Money  %d", "Money  (%d%%) %d", d.moneyRate, d.money);
  next();
  w.Line("HP     %d/%d [(%d+%d)*%d%%]", I(d.hp), CreValue_Calc(d.maxHp), d.maxHp.base, d.maxHp.bonus,
         static_cast<int32_t>(d.maxHp.percent));
  next();
  Triple(w, "       [recover %d=(%d+%d)*%d%%]", d.hpRecover);
  next();
  w.Line("MP     %d/%d [(%d+%d)*%d%%]", I(d.mp), CreValue_Calc(d.maxMp), d.maxMp.base, d.maxMp.bonus,
         static_cast<int32_t>(d.maxMp.percent));
  next();
  Triple(w, "       [recover %d=(%d+%d)*%d%%]", d.mpRecover);
  next();
  w.Line("Energy [recover %d] [stay %d]  %d/%d", static_cast<int32_t>(d.energyRecover),
         static_cast<int32_t>(d.energyStay), static_cast<int32_t>(d.energy), 100);
  next();
  w.Line("Points %d", static_cast<int32_t>(d.points));
  next();
  int32_t column = 0, row = 0;
  WorldToGrid(d.posX, d.posY, &column, &row);
  w.Line("sceneId  %d   pos %d,%d,%d", I(d.sceneId), column, row, static_cast<int32_t>(d.posZ));
  next();
  w.Line("modelId  %d   scale %d%%", I(d.modelId), Pct(d.scale));
  w.Gap();
  next();
  w.Line("dps  %d - %d (base = %d min = %d max = %d%s)", static_cast<int32_t>(static_cast<int16_t>(d.dpsBase + d.dpsMin)),
         static_cast<int32_t>(static_cast<int16_t>(d.dpsBase + d.dpsMax)), static_cast<int32_t>(d.dpsBase),
         static_cast<int32_t>(d.dpsMin), static_cast<int32_t>(d.dpsMax), d.reachMin ? " ReachMin" : "");
  next();
  Triple(w, "str %d =(%d+%d)*%d%%", d.str);
  next();
  Triple(w, "dex %d =(%d+%d)*%d%%", d.dex);
  next();
  Triple(w, "wit %d =(%d+%d)*%d%%", d.wit);
  next();
  Triple(w, "con %d =(%d+%d)*%d%%", d.con);
  next();
  Triple(w, "spr %d =(%d+%d)*%d%%", d.spr);
  next();
  for (int k = 0; k < SObserveData::DMG_KINDS; ++k) {
    const SCreValue& dmg = d.dmg[k];
    w.Line("%s  dmg %d =(%d+%d)*%d%%   deltaDmg %d   deltaDmgRate %d%%", GetDamageTypeName(k), CreValue_Calc(dmg),
           dmg.base, dmg.bonus, static_cast<int32_t>(dmg.percent), static_cast<int32_t>(d.deltaDmg[k]),
           Pct(d.deltaDmgRate[k]));
    next();
    const SCreValue& armor = d.armor[k];
    w.Line("      armor %d =(%d+%d)*%d%%   chit %d%%   chitDmg %d%%", CreValue_Calc(armor), armor.base, armor.bonus,
           static_cast<int32_t>(armor.percent), Pct(d.chitRate[k]), Pct(d.chitDmgRate[k]));
    next();
  }
  Rated(w, "hit   %d =(%d+%d)*%d%%    +%d%%", d.hit, d.hitAdd);
  next();
  Rated(w, "dodge %d =(%d+%d)*%d%%    +%d%%", d.dodge, d.dodgeAdd);
  next();
  Rated(w, "chit  %d =(%d+%d)*%d%%    +%d%%", d.chit, d.chitAdd);
  next();
  // The local player's own heal critical rate at the observed level.
  const CGameUser* user = GetUser();
  const float h = user ? static_cast<float>(user->GetData().GetCHitRate(d.level)) : 0.0f;
  w.Line("heal_chitrate  %d%% = %d%%*0.3 + %d%%", Pct(h * 0.3f + d.healChitRate), Pct(h), Pct(d.healChitRate));
  next();
  Rated(w, "tough %d =(%d+%d)*%d%%    +%d%%", d.tough, d.toughAdd);
  next();
  Rated(w, "parry %d =(%d+%d)*%d%%    +%d%%", d.parry, d.parryAdd);
  next();
  w.Line("ultraHeal %d   rate %d%%", I(d.ultraHeal), Pct(d.ultraHealRate));
  next();
  Triple(w, "moveSpeed  %d =(%d+%d)*%d%%", d.moveSpeed);
  next();
  w.Line("ultraHate %d%%", Pct(d.ultraHate));
  next();
  w.Line("dmgPreReceive %d", I(d.dmgPreReceive));
  next();
  w.Line("absorbHpRate  %d%%", Pct(d.absorbHpRate));
  next();
  const SCreValue& pre = d.skillBreakPre;
  const SCreValue& loading = d.skillBreakLoading;
  w.Line("skillBreakRate  pre %d =(%d+%d)*%d%%   loading %d =(%d+%d)*%d%%", CreValue_Calc(pre), pre.base, pre.bonus,
         static_cast<int32_t>(pre.percent), CreValue_Calc(loading), loading.base, loading.bonus,
         static_cast<int32_t>(loading.percent));
  next();
  w.Line("skillPreTimeRate  %d%%", Pct(d.skillPreTimeRate));
  next();
  w.Line("useMpRate  %d%%", Pct(d.useMpRate));
  // From here on each line comes after its advance.
  for (int i = 0; i < SObserveData::RESISTS; ++i) {
    next();
    w.Line("Resist%02d %s   %d%%", i, "", Pct(d.resist[i]));
  }
  for (int i = 0; i < SObserveData::TRIGGERS; ++i) {
    next();
    if (d.triggerActive[i])
      w.Line("Trigger%02d %s   %d", i, "", I(d.triggerValue[i]));
    else
      w.Line("Trigger%02d %s", i, "");
  }
  if (!d.enemyList.empty()) {
    next();
    w.Line("EnemyList:");
  }
  for (const SObserveData::SEnemy& e : d.enemyList) {
    next();
    w.Line("   %d  (%s)  dmg = %d", I(e.id), e.isUser ? "user" : "monster", I(e.damage));
  }
}

// Seconds left of an expiry time; 0 when it has passed.
uint32_t MsLeft(uint64_t expiry, uint64_t now) { return SObserveData::MsLeft(expiry, now); }

std::string ModifierText(const SObserveSkillModifier& m) {
  std::string text;
  const struct {
    const char* label;
    int32_t value;
  } parts[] = {{" cd=", m.cd},
               {" pre=", m.pre},
               {" loading=", m.loading},
               {" mp=", m.mp},
               {" tarCount=", m.tarCount},
               {" tarRange=", m.tarRange},
               {" radius=", m.radius},
               {" dmg=", m.dmg},
               {" chitRate=", static_cast<int32_t>(m.chitRate * 100)},
               {" chitDmgRate=", static_cast<int32_t>(m.chitDmgRate * 100)},
               {" searchParam1=", m.searchParam1}};
  for (const auto& part : parts)
    if (part.value != 0) text += part.label + std::to_string(part.value);
  return text;
}

void DrawSkills(CObserveWriter& w, const SObserveData& d) {
  // "Skills:" stands at the cursor; every later line comes after an advance.
  CGsSkill* skills = FindSystem<CGsSkill>("skill");
  const uint64_t now = SObserveData::Now();
  if (!d.skills.empty()) w.Line("Skills:");
  for (const auto& skill : d.skills) {
    const CSkillClass* definition = skill->GetClass();
    w.Advance();
    w.Line("   %s(%d) Lev=%d Exp=%d", definition ? definition->Name : std::string(), skill->GetResId(),
           I(skill->GetLevel()), I(skill->GetExp()));
  }
  if (!d.buffs.empty()) {
    w.Advance();
    w.Line("Buffs:");
  }
  for (const auto& buff : d.buffs) {
    const CBuffClass* definition = buff->GetClass();
    w.Advance();
    w.Line("   %s(%d) Lev=%d Param1=%d Param2=%d", definition ? definition->Name : std::string(), buff->GetId(),
           I(buff->m_level), buff->GetParam(0), buff->GetParam(1));
  }
  if (!d.skillModifiers.empty()) {
    w.Advance();
    w.Line("SkillUltra:");
  }
  for (const auto& entry : d.skillModifiers) {
    const CSkillClass* skill = skills ? skills->GetSkillClass(entry.first) : nullptr;
    if (!skill || entry.second.IsEmpty()) continue;
    w.Advance();
    w.Line("   %s(%d) %s", skill->Name, entry.first, ModifierText(entry.second));
  }
  if (!d.skillCooldowns.empty()) {
    w.Advance();
    w.Line("SkillCooldown:");
  }
  for (const auto& entry : d.skillCooldowns) {
    const CSkillClass* skill = skills ? skills->GetSkillClass(entry.first) : nullptr;
    const uint32_t left = MsLeft(entry.second, now);
    if (!skill || left == 0) continue;
    w.Advance();
    w.Line("   %s(%d) cdLeft=%ds", skill->Name, entry.first, I(left / 1000));
  }
  CGsItem* items = FindSystem<CGsItem>("item");
  if (!d.composings.empty()) {
    w.Advance();
    w.Line("Composings:");
  }
  for (uint32_t id : d.composings) {
    CItemComposeTable* table = items ? items->GetComposeTable() : nullptr;
    const SItemCompose* recipe = table ? table->Find(I(id)) : nullptr;
    const CItemClass* product = recipe ? items->FindItemClass(static_cast<uint32_t>(recipe->Product)) : nullptr;
    if (!product) continue;
    w.Advance();
    w.Line("   %s(%d) product=%s", recipe->Name, I(id), product->GetName());
  }
}

void DrawItems(CObserveWriter& w, const SObserveData& d) {
  CGsItem* items = FindSystem<CGsItem>("item");
  const uint64_t now = SObserveData::Now();
  if (!d.itemCooldowns.empty()) {
    w.Advance();
    w.Line("ItemCooldown:");
  }
  for (const auto& entry : d.itemCooldowns) {
    const CItemClass* item = items ? items->FindItemClass(static_cast<uint32_t>(entry.first)) : nullptr;
    const uint32_t left = MsLeft(entry.second, now);
    if (!item || left == 0) continue;
    w.Advance();
    w.Line("   %s(%d) cdLeft=%ds", item->GetName(), entry.first, I(left / 1000));
  }
}

void DrawAi(CObserveWriter& w, const SObserveData& d) {
  w.Line("currTar %d", I(d.currentTarget));
  w.Advance();
  w.Line("boss %d", I(d.boss));
  if (!d.hateList.empty()) {
    w.Advance();
    w.Line("HateList:");
  }
  for (const auto& e : d.hateList) {
    w.Advance();
    w.Line("   %d  hate = %d", I(e.first), I(e.second));
  }
  if (!d.healList.empty()) {
    w.Advance();
    w.Line("HealList:");
  }
  for (const auto& e : d.healList) {
    w.Advance();
    w.Line("   %d  rate = %.2f", I(e.first), static_cast<double>(e.second));
  }
  if (!d.underlings.empty()) {
    w.Advance();
    w.Line("UnderlingList:");
  }
  for (uint32_t id : d.underlings) {
    w.Advance();
    w.Line("   %d", I(id));
  }
}

}  // namespace

void CUiGmCmd::DrawObserve(const SObserveData& data, const ui::SUiRect& window, const bool sections[OB_COUNT],
                           ui::IUiFontManager* fonts) {
  CObserveWriter w(window, fonts);
  if (sections[OB_ATTRIB]) {
    DrawAttributes(w, data);
    w.SectionEnd();
  }
  if (sections[OB_SKILL]) {
    DrawSkills(w, data);
    w.SectionEnd();
  }
  if (sections[OB_ITEM]) {
    DrawItems(w, data);
    w.SectionEnd();
  }
  if (sections[OB_TASK]) w.SectionEnd();
  if (sections[OB_NPC]) {
    DrawAi(w, data);
    w.SectionEnd();
  }
  if (sections[OB_HISTORY]) w.SectionEnd();
  if (fonts) fonts->FlushAll();
}

void CUiGmCmd::OnObserverDraw(ui::EvUiWidget* sender, ui::SUiEvent*) {
  ui::EvUiWidget* form = sender ? sender : m_pObserverForm;
  if (!form || !form->getVisible()) return;
  bool sections[OB_COUNT];
  for (int i = 0; i < OB_COUNT; ++i) sections[i] = m_apSwitches[i] && m_apSwitches[i]->GetChecked();
  DrawObserve(GetObserveData(), form->GetRect(), sections, ui::EvUiGetDesktop().GetFontManager());
}
