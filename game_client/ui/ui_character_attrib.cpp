#include "ui/ui_character_attrib.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "client_events.h"
#include "game_client.h"
#include "local_user.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/item_operator_clt.h"
#include "gs_misc/gs_misc_clt.h"
#include "gs_npc/gs_creature_clt.h"
#include "gs_skill/gs_skill_clt.h"
#include "present/user_operation.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/gs_creature.h"
#include "shared/misc/game_system.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_bags.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/gs_misc/misc_events.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_markup.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "actor/ev_actor_instance.h"
#include "ui/evui_model.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_hint_line.h"
#include "gs_item/gs_item_clt_ui.h"
#include "ui/ui_main.h"
#include "ui/ui_shortcut.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_form.h"
#include "ui/widgets/evui_progressbar.h"

EV_OBJECT_IMPLEMENT(CUiCharacterAttrib, IUiGameWidget, 0, nullptr)

bool CUiCharacterAttrib::s_bFailInit = false;

const char* const CUiCharacterAttrib::kWidgetPaths[W_COUNT] = {
    "layWorld.frmAll",
    "layWorld.frmAll.frmUser",
    "layWorld.frmAll.frmSelf",
    "layWorld.frmAll.frmIllusion",
    "layWorld.frmAll.btUser",
    "layWorld.frmAll.btSelf",
    "layWorld.frmAll.btIllusion",
    "layWorld.frmAll.frmUser.labPkValue",
    "layWorld.frmAll.HeadIcon",
    "layWorld.frmAll.frmUser.UserDesc",
    "layWorld.frmAll.frmUser.labStr",
    "layWorld.frmAll.frmUser.labDex",
    "layWorld.frmAll.frmUser.labWit",
    "layWorld.frmAll.frmUser.labCon",
    "layWorld.frmAll.frmUser.Spr",
    "layWorld.frmAll.frmUser.labPhyDmg",
    "layWorld.frmAll.frmUser.labPhyArmor",
    "layWorld.frmAll.frmUser.labHitRate",
    "layWorld.frmAll.frmUser.labDodgeRate",
    "layWorld.frmAll.frmUser.labZhaoJiaRate",
    "layWorld.frmAll.frmUser.labCritical",
    "layWorld.frmAll.frmUser.labTough",
    "layWorld.frmAll.frmUser.eleArm1",
    "layWorld.frmAll.frmUser.eleArm2",
    "layWorld.frmAll.frmUser.eleArm3",
    "layWorld.frmAll.frmUser.eleArm4",
    "layWorld.frmAll.frmUser.eleArm1.value",
    "layWorld.frmAll.frmUser.eleArm2.value",
    "layWorld.frmAll.frmUser.eleArm3.value",
    "layWorld.frmAll.frmUser.eleArm4.value",
    "layWorld.frmAll.frmUser.862",
    "layWorld.frmAll.frmUser.897",
    "layWorld.frmAll.frmUser.912",
    "layWorld.frmAll.frmUser.928",
    "layWorld.frmAll.frmUser.SprText",
    "layWorld.frmAll.frmUser.3437",
    "layWorld.frmAll.frmUser.4109",
    "layWorld.frmAll.frmUser.1380",
    "layWorld.frmAll.frmUser.4335",
    "layWorld.frmAll.frmUser.3660",
    "layWorld.frmAll.frmUser.3884",
    "layWorld.frmAll.frmUser.1754",
    "layWorld.frmAll.frmSelf.ExpProgress",
    "layWorld.frmAll.frmSelf.HpProgress",
    "layWorld.frmAll.frmSelf.MpProgress",
    "layWorld.frmAll.frmSelf.EnergyProgress",
    "layWorld.frmAll.frmSelf.Nimbus",
    "layWorld.frmAll.frmSelf.MpName",
    "layWorld.frmAll.frmSelf.pbHonor",
    "layWorld.frmAll.frmSelf.CustomMsg",
    "layWorld.frmAll.frmSelf.ModifyCustom",
    "layWorld.frmAll.frmIllusion.wgtModel",
    "layWorld.frmAll.frmIllusion.btnMakeIllusionStone",
    "layWorld.frmAll.frmIllusion.btnIllusionItem",
    "layWorld.frmAll.frmIllusion.lbCurrSoul",
    "layWorld.frmAll.frmIllusion.edtCurrentTransNum",
    "layWorld.frmAll.frmIllusion.edtTip2",
};

namespace {

const uint32_t kLineColour = 0xFFE0E0E0u;
const uint32_t kExplainColour = 0xFFDDDD22u;
const uint32_t kDragOutFlags = ui::UIFLAG_DRAGOUT_MOVE | ui::UIFLAG_DRAGOUT_CLICK | ui::UIFLAG_DRAGOUT_OTHER;

ui::EvUiProgressBar* Bar(ui::EvUiWidget* w) { return dynamic_cast<ui::EvUiProgressBar*>(w); }

void SetAttribShown(ui::EvUiWidget* w, bool on) {
  if (!w) return;
  if (on)
    w->Show();
  else
    w->Hide();
}

void SetChecked(ui::EvUiWidget* w, bool on) {
  if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(w)) check->SetChecked(on);
}

void SetAttribText(ui::EvUiWidget* w, const std::string& text) {
  if (w) w->SetTextString(text);
}

std::string Decimal(int64_t value) { return std::to_string(value); }

// A bar and its "value / maximum" text; a maximum of 0 shows as 1, so the
// bar never divides by zero.
void FillBar(ui::EvUiWidget* w, int64_t value, int64_t maximum) {
  maximum = CUiCharacterAttrib::BarMaximum(maximum);
  if (ui::EvUiProgressBar* bar = Bar(w)) bar->SetValue(static_cast<double>(value) / static_cast<double>(maximum));
  if (!w) return;
  char text[64];
  std::snprintf(text, sizeof text, "%lld / %lld", static_cast<long long>(value), static_cast<long long>(maximum));
  w->SetText(text);
}

// A key's text through the game's formatter, fed by the caller.
struct Lan {
  explicit Lan(const char* key) : f(LanFind(key)) {}
  Lan& I(int64_t v) {
    f.PutInt(static_cast<int32_t>(v));
    return *this;
  }
  Lan& F(double v) {
    f.PutDouble(static_cast<float>(v));
    return *this;
  }
  Lan& D(double v) {
    f.PutDouble64(v);
    return *this;
  }
  Lan& S(const char* v) {
    f.PutCharPtr(v ? v : "");
    return *this;
  }
  std::string str() { return f.str(); }
  TypedFormatter f;
};

ui::SUiRichTextItem Item(const std::string& text, uint32_t colour) {
  ui::SUiRichTextItem item;
  HintLine_Reset(item);
  item.text = text;
  item.color = colour;
  return item;
}

void AddLine(ui::EvUiRichText& out, const std::string& text, uint32_t colour) {
  ui::SUiRichTextLine line;
  line.items.push_back(Item(text, colour));
  out.AddLine(line);
}

// A line of game markup ("#G" green, "#n" back) with the normal colour.
void AddMarkupLine(ui::EvUiRichText& out, const std::string& markup) {
  std::string xml;
  RichText_Begin(xml);
  GameMarkupToRichLine(xml, markup, kLineColour, nullptr, 0, 0, 0, nullptr);
  RichText_End(xml);
  ui::EvUiRichText doc;
  if (doc.LoadFromString(xml.c_str(), false, false) && doc.GetLineCount() > 0)
    out.AddLine(*doc.GetLine(0));
  else
    AddLine(out, markup, kLineColour);
}

// A divisor of the settings that a broken script may leave at 0 counts as 1.
int32_t Divisor(int32_t value) { return value == 0 ? 1 : value; }

struct SAttribSource {
  const SCreValue* value;
  const char* nameKey;
};

}  // namespace

// ---- life -------------------------------------------------------------------------

CUiCharacterAttrib::CUiCharacterAttrib() : m_iPage(PAGE_USER), m_bStarted(false) {
  for (ui::EvUiWidget*& w : m_apWidgets) w = nullptr;
}

CUiCharacterAttrib::~CUiCharacterAttrib() {
  if (m_bStarted && DesktopRunning()) {
    Uninit();
    return;
  }
  // The UI engine already went: the references point into freed widgets.
  for (ui::EvUiWidget*& w : m_apWidgets) w = nullptr;
}

void CUiCharacterAttrib::LogError(const char* what, int line, const char* op) const {
  if (ev_base::EvLog* log = GameUiLog())
    log->Error("LOG_PROCESS_ERROR(%s) at line %d in CUiCharacterAttrib::%s", what, line, op);
}

bool CUiCharacterAttrib::Init() {
  if (s_bFailInit) return false;
  Uninit();
  m_bStarted = true;
  // 1. Every widget; a missing one raises the finder's assertion.
  for (int w = 0; w < W_COUNT; ++w) UiFindWidget(kWidgetPaths[w], &m_apWidgets[w]);
  ui::EvUiWidget** w = m_apWidgets;
  // 2. The custom message, the illusion buttons and the item slot.
  w[W_MODIFY_CUSTOM]->m_OnLClick.Add(ui::UiHandler(&CUiCharacterAttrib::OnModifyCustomMsg, this));
  w[W_ILLUSION_ITEM]->ModifyFlag(ui::UIFLAG_DRAGIN, 0);
  w[W_MAKE_STONE]->m_OnLClick.Add(ui::UiHandler(&CUiCharacterAttrib::OnMakeStoneClick, this));
  w[W_ILLUSION_ITEM]->m_OnDragInList.Add(ui::UiHandler(&CUiCharacterAttrib::OnIllusionItemDragIn, this));
  w[W_ILLUSION_ITEM]->m_OnDragNullList.Add(ui::UiHandler(&CUiCharacterAttrib::OnIllusionItemDragNull, this));
  // 3. The hints of the attributes and their captions ("3437" has none).
  for (int i = 0; i < W_COUNT; ++i) {
    if (AttribOfWidget(i) == A_NONE) continue;
    w[i]->ModifyFlag(ui::UIFLAG_HINT | ui::UIFLAG_MOUSEEVENT, 0);
    w[i]->m_OnHint.Add(ui::UiHandler(&CUiCharacterAttrib::OnAttribHint, this));
  }
  // 4. The page buttons.
  for (int b : {W_BT_USER, W_BT_SELF, W_BT_ILLUSION})
    w[b]->m_OnLClick.Add(ui::UiHandler(&CUiCharacterAttrib::OnPageButton, this));
  // 5. Engine events.
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    events->Subscribe(&g_evToggleAttribute, this, EV_HANDLER(&CUiCharacterAttrib::Event_ToggleAttribute));
    events->Subscribe(&g_evCreEnterWorld, this, EV_HANDLER(&CUiCharacterAttrib::Event_CreEnterWorld));
    events->Subscribe(&g_evCreShowAttribChanged, this, EV_HANDLER(&CUiCharacterAttrib::Event_CreShowAttribChanged));
    events->Subscribe(&g_evOnShortcut, this, EV_HANDLER(&CUiCharacterAttrib::Event_OnShortcut));
  }
  // 6. The user page, hidden, and the two timers. The world layer puts the
  // frame among the windows escape closes.
  SwitchPage(PAGE_USER);
  w[W_FRAME]->Hide();
  SetTimer(TIMER_REFRESH, REFRESH_MS);
  SetTimer(TIMER_ILLUSION, ILLUSION_MS);
  return true;
}

void CUiCharacterAttrib::Uninit() {
  KillTimer(TIMER_REFRESH);
  KillTimer(TIMER_ILLUSION);
  FreeAllSubscriptions(this);
  for (ui::EvUiWidget*& w : m_apWidgets) {
    if (w) w->Release();
    w = nullptr;
  }
  m_strModelName.clear();
  m_bStarted = false;
}

bool CUiCharacterAttrib::IsVisible() const {
  return m_apWidgets[W_FRAME] && m_apWidgets[W_FRAME]->getVisible();
}

void CUiCharacterAttrib::Show() {
  ui::EvUiWidget* frame = m_apWidgets[W_FRAME];
  if (!frame) return;
  frame->ShowAndFocus();
  SwitchPage(PAGE_USER);
  CGameUser* user = GetUser();
  const SModel* model = user ? user->GetModel() : nullptr;
  if (!model) {
    LogError(user ? "pModel" : "pUser", __LINE__, "Show");
    return;
  }
  if (m_apWidgets[W_HEAD] && !model->headIcon.empty())
    m_apWidgets[W_HEAD]->SetBackgroundImageFile(model->headIcon.c_str(), nullptr);
  Refresh();
}

void CUiCharacterAttrib::Hide() {
  if (m_apWidgets[W_FRAME]) m_apWidgets[W_FRAME]->Hide();
}

void CUiCharacterAttrib::OnTimer(int32_t id) {
  if (id == TIMER_REFRESH && IsVisible()) Refresh();
  if (id == TIMER_ILLUSION && m_apWidgets[W_PAGE_ILLUSION] && m_apWidgets[W_PAGE_ILLUSION]->getVisible())
    RefreshIllusionPage();
  CGameObject::OnTimer(id);
}

void CUiCharacterAttrib::SwitchPage(int page) {
  if (page < PAGE_USER || page >= PAGE_COUNT || !m_apWidgets[W_FRAME]) return;
  static const int kPages[PAGE_COUNT] = {W_PAGE_USER, W_PAGE_SELF, W_PAGE_ILLUSION};
  static const int kButtons[PAGE_COUNT] = {W_BT_USER, W_BT_SELF, W_BT_ILLUSION};
  if (auto* form = dynamic_cast<ui::EvUiForm*>(m_apWidgets[W_FRAME]))
    if (ui::EvUiButton* title = form->GetTitleBar())
      title->SetTextString(m_apWidgets[kButtons[page]] ? m_apWidgets[kButtons[page]]->getText() : std::string());
  for (int p = 0; p < PAGE_COUNT; ++p) {
    SetAttribShown(m_apWidgets[kPages[p]], p == page);
    SetChecked(m_apWidgets[kButtons[p]], p == page);
  }
  m_iPage = page;
  if (page == PAGE_ILLUSION) RefreshIllusionPage();
}

// ---- the user and self pages ------------------------------------------------------------

void CUiCharacterAttrib::Refresh() {
  CGameUser* user = GetUser();
  if (!user || !user->GetModel()) {
    LogError(user ? "pUser->GetModel()" : "pUser", __LINE__, "Refresh");
    return;
  }
  RefreshUserPage(user);
  RefreshSelfPage(user);
}

void CUiCharacterAttrib::RefreshUserPage(CGameUser* user) {
  ui::EvUiWidget** w = m_apWidgets;
  const SCreData& d = user->GetData();
  // 1. The description line.
  if (w[W_DESC]) {
    ui::SUiRichTextLine line;
    line.items.push_back(Item(d.m_name, 0xFFAADD00u));
    line.items.push_back(Item(" ", 0xFFAADD00u));
    line.items.push_back(Item(LanFind("msg_level"), 0xFFAAAA11u));
    line.items.push_back(Item(Decimal(d.m_level), 0xFF00FF00u));
    line.items.push_back(Item(" ", 0xFF00FF00u));
    line.items.push_back(Item(GetPartyName(d.m_party), 0xFFAAAA11u));
    ui::EvUiRichText desc;
    desc.AddLine(line);
    // Only an edit box keeps a rich text: the widget's own setter drops it.
    if (auto* box = dynamic_cast<ui::EvUiEditBox*>(w[W_DESC])) box->SetRichText(&desc, false);
  }
  // 2. The values.
  SetAttribText(w[W_PK], Decimal(d.m_pk));
  SetAttribText(w[W_STR], Decimal(CreValue_Calc(d.m_str)));
  SetAttribText(w[W_DEX], Decimal(CreValue_Calc(d.m_dex)));
  SetAttribText(w[W_WIT], Decimal(CreValue_Calc(d.m_wit)));
  SetAttribText(w[W_CON], Decimal(CreValue_Calc(d.m_con)));
  SetAttribText(w[W_SPR], Decimal(CreValue_Calc(d.m_spr)));
  SetAttribText(w[W_PHY_DMG], Decimal(CreData_GetDpsMin(d)) + "-" + Decimal(CreData_GetDpsMax(d)));
  SetAttribText(w[W_PHY_ARMOR], Decimal(CreValue_Calc(d.m_armor[0])));
  SetAttribText(w[W_HIT], Decimal(CreValue_Calc(d.m_hit)));
  SetAttribText(w[W_DODGE], Decimal(CreValue_Calc(d.m_dodge)));
  SetAttribText(w[W_PARRY], Decimal(CreValue_Calc(d.m_parry)));
  SetAttribText(w[W_CRITICAL], Decimal(CreValue_Calc(d.m_cHit)));
  SetAttribText(w[W_TOUGH], Decimal(CreValue_Calc(d.m_tough)));
  for (int i = 0; i < 4; ++i) SetAttribText(w[W_ELE_VALUE1 + i], Decimal(CreValue_Calc(d.m_armor[i + 1])));
}

void CUiCharacterAttrib::RefreshSelfPage(CGameUser* user) {
  ui::EvUiWidget** w = m_apWidgets;
  const SCreData& d = user->GetData();
  // 3. Experience against what the level needs, both unsigned.
  const SExpInfo* row = GetExpRes(d.m_level);
  const uint32_t exp = static_cast<uint32_t>(d.m_exp);
  const uint32_t need = static_cast<uint32_t>(BarMaximum(row ? static_cast<uint32_t>(row->exp) : 0));
  const double fraction = static_cast<double>(exp) / static_cast<double>(need);
  if (ui::EvUiProgressBar* bar = Bar(w[W_EXP_BAR])) {
    bar->SetValue(fraction);
    bar->SetTextString(Lan("msg_att_lev").I(d.m_level).F(fraction * 100.0).str());
  }
  // 4. and 5. Hit points, then mana or, for the classes on energy, energy.
  FillBar(w[W_HP_BAR], d.m_hp, d.GetMaxHp());
  if (!SCreData::UsesClassGauge(d.m_party)) {
    SetAttribText(w[W_MP_NAME], LanFind("msg_mp"));
    FillBar(w[W_MP_BAR], d.m_mp, d.GetMaxMp());
    SetAttribShown(w[W_MP_BAR], true);
    SetAttribShown(w[W_ENERGY_BAR], false);
  } else {
    SetAttribText(w[W_MP_NAME], LanFind("msg_energy"));
    FillBar(w[W_ENERGY_BAR], d.m_energy, 100);
    SetAttribShown(w[W_ENERGY_BAR], true);
    SetAttribShown(w[W_MP_BAR], false);
  }
  // 6. Nimbus and honour.
  SetAttribText(w[W_NIMBUS], Decimal(d.m_nimbus));
  FillBar(w[W_HONOR_BAR], user->GetHonor(), user->GetMaxHonor());
  // 7. The custom message, unless the player is typing in it.
  if (w[W_CUSTOM_MSG] && (!DesktopRunning() || ui::EvUiGetDesktop().GetKeyInputWidget() != w[W_CUSTOM_MSG]))
    w[W_CUSTOM_MSG]->SetTextString(user->m_msg);
}

// ---- attribute hints --------------------------------------------------------------

int CUiCharacterAttrib::AttribOfWidget(int widget) {
  switch (widget) {
    case W_STR: case W_CAP_STR: return A_STR;
    case W_DEX: case W_CAP_DEX: return A_DEX;
    case W_WIT: case W_CAP_WIT: return A_WIT;
    case W_CON: case W_CAP_CON: return A_CON;
    case W_SPR: case W_CAP_SPR: return A_SPR;
    case W_HIT: case W_CAP_HIT: return A_HIT;
    case W_DODGE: case W_CAP_DODGE: return A_DODGE;
    case W_PARRY: case W_CAP_PARRY: return A_PARRY;
    case W_CRITICAL: case W_CAP_CRITICAL: return A_CRITICAL;
    case W_TOUGH: case W_CAP_TOUGH: return A_TOUGH;
    case W_PHY_ARMOR: case W_CAP_ARMOR: return A_ARMOR;
    case W_ELE1: return A_ELE1;
    case W_ELE2: return A_ELE2;
    case W_ELE3: return A_ELE3;
    case W_ELE4: return A_ELE4;
    default: return A_NONE;
  }
}

void CUiCharacterAttrib::OnAttribHint(ui::EvUiWidget* label, ui::SUiEvent*) {
  if (!label) return;
  int attrib = A_NONE;
  for (int i = 0; i < W_COUNT && attrib == A_NONE; ++i)
    if (m_apWidgets[i] == label) attrib = AttribOfWidget(i);
  if (attrib == A_NONE) {
    LogError("nAttrib != A_NONE", __LINE__, "OnAttribHint");
    return;
  }
  ui::EvUiRichText hint;
  if (BuildAttribHint(attrib, hint)) label->SetHintRichText(hint);
}

bool CUiCharacterAttrib::BuildAttribHint(int attrib, ui::EvUiRichText& out) const {
  CGameUser* user = GetUser();
  if (!user || attrib <= A_NONE || attrib >= A_COUNT) return false;
  const SCreData& d = user->GetData();
  const int party = d.m_party, L = d.m_level;
  const SCreDataConst& k = g_creDataConst;
  ui::EvUiRichText hint;

  // The five base attributes: green parts when buffs or items change them.
  auto baseLine = [&hint](const char* nameKey, const SCreValue& v) {
    const int32_t value = CreValue_Calc(v);
    if (v.bonus != 0 || v.percent != 100) {
      const int32_t scaledBase = v.base * v.percent / 100;
      TypedFormatter f("%s #G%d#n (%d+#G%d#n)");
      f.PutCharPtr(LanFind(nameKey)).PutInt(value).PutInt(scaledBase).PutInt(value - scaledBase);
      AddMarkupLine(hint, f.str());
    } else {
      TypedFormatter f("%s %d");
      f.PutCharPtr(LanFind(nameKey)).PutInt(value);
      AddMarkupLine(hint, f.str());
    }
  };
  // The combat values: the rate bonus shown once it is more than a trace.
  auto combatLine = [&hint](const char* nameKey, const SCreValue& v, float bonus) {
    if (std::fabs(bonus) > 0.0001f) {
      TypedFormatter f("%s %d (%s%.2f%%)");
      f.PutCharPtr(LanFind(nameKey)).PutInt(CreValue_Calc(v)).PutCharPtr(LanFind("MSG_ATT_RATE_HINT"));
      f.PutDouble(bonus * 100.0f);
      AddLine(hint, f.str(), kLineColour);
    } else {
      TypedFormatter f("%s %d");
      f.PutCharPtr(LanFind(nameKey)).PutInt(CreValue_Calc(v));
      AddLine(hint, f.str(), kLineColour);
    }
  };
  const double baseBonus = d.GetMainAttrDmg();
  switch (attrib) {
    case A_STR:
      if (party != 0) return false;
      baseLine("msg_str", d.m_str);
      AddLine(hint,
              Lan("MSG_BASEDMG_ADD")
                  .D(baseBonus)
                  .F(static_cast<float>(CreValue_Calc(d.m_str)) / Divisor(k.STR2PARRYRATE) + 1.0f)
                  .str(),
              kExplainColour);
      break;
    case A_DEX:
      if (party != 3 && party != 4) return false;
      baseLine("msg_dex", d.m_dex);
      AddLine(hint,
              Lan("MSG_BASEDMG_ADD1")
                  .D(baseBonus)
                  .F(static_cast<float>(CreValue_Calc(d.m_dex)) / Divisor(k.DEX2DODGERATE) + 1.0f)
                  .str(),
              kExplainColour);
      break;
    case A_WIT:
      if (party != 1 && party != 2 && party != 5) return false;
      baseLine("msg_wit", d.m_wit);
      AddLine(hint, Lan("MSG_BASEDMG_ADD_WIT").D(baseBonus).I(CreValue_Calc(d.m_wit) * k.WIZ2MP).str(),
              kExplainColour);
      break;
    case A_CON:
      baseLine("msg_con", d.m_con);
      AddLine(hint, Lan("MSG_HP_ADD").I(CreValue_Calc(d.m_con) * 5).str(), kExplainColour);
      break;
    case A_SPR:
      baseLine("msg_spr", d.m_spr);
      AddLine(hint,
              Lan(SCreData::UsesClassGauge(party) ? "MSG_SPR_HINT2" : "MSG_SPR_HINT1")
                  .I(CreValue_Calc(d.m_spr) / Divisor(k.SPR2REG) + 1)
                  .str(),
              kExplainColour);
      break;
    case A_HIT: {
      combatLine("msg_hit", d.m_hit, d.m_hitRateAll);
      const double chance = HitRateBase(L) + HitRateFactor(CreValue_Calc(d.m_hit), L) + d.m_hitRateAll;
      AddLine(hint, Lan("MSG_HIT_HINT").I(L).F(std::min(std::fabs(chance * 100.0), 100.0)).str(), kExplainColour);
      break;
    }
    case A_DODGE:
      combatLine("msg_dodge", d.m_dodge, d.m_dodgeRateAll);
      AddLine(hint, Lan("MSG_DODGE_HINT").I(L).F(std::fabs(d.GetDodgeRate(L) * 100.0)).str(), kExplainColour);
      break;
    case A_PARRY:
      if (party != 0) return false;
      combatLine("msg_parry", d.m_parry, d.m_parryRateAll);
      AddLine(hint, Lan("MSG_PARRY_HINT").I(L).F(std::fabs(d.GetParryRate(L) * 100.0)).str(), kExplainColour);
      break;
    case A_CRITICAL:
      combatLine("msg_chit", d.m_cHit, d.m_cHitRateAll);
      AddLine(hint, Lan("MSG_CHIT_HINT").I(L).F(std::fabs(d.GetCHitRate(L) * 100.0)).str(), kExplainColour);
      break;
    case A_TOUGH: {
      combatLine("msg_tough", d.m_tough, d.m_toughRateAll);
      const double t = d.GetToughRate(L);
      AddLine(hint, Lan("MSG_TOUGH_HINT").I(L).F(std::fabs(t * 100.0)).F(std::fabs(t * 200.0)).str(), kExplainColour);
      break;
    }
    case A_ARMOR: {
      TypedFormatter f("%s %d");
      f.PutCharPtr(LanFind("msg_armor")).PutInt(CreValue_Calc(d.m_armor[0]));
      AddLine(hint, f.str(), kLineColour);
      AddLine(hint, Lan("MSG_DMGREDUCE_HINT").I(L).F(d.GetArmorRate(L, 0) * 100.0).str(), kExplainColour);
      break;
    }
    default: {
      const int element = attrib - A_ELE1 + 1;
      static const char* const kThird[4] = {"MSG_SPR_HINT3", "MSG_SPR_HINT4", "MSG_SPR_HINT5", "MSG_SPR_HINT6"};
      const char* name = GetDamageTypeName(element);
      AddLine(hint, Lan("msg_ele_armor").S(name).I(CreValue_Calc(d.m_armor[element])).str(), kLineColour);
      AddLine(hint, Lan("MSG_ARM_HINT").I(L).S(name).F(d.GetArmorRate(L, element) * 100.0).str(), kExplainColour);
      AddLine(hint, LanFind(kThird[element - 1]), kExplainColour);
      break;
    }
  }
  out = hint;
  return true;
}

// ---- the illusion page --------------------------------------------------------------

int32_t CUiCharacterAttrib::RemainingTransformations(int32_t perDay, int32_t used, uint32_t lastTime, uint32_t now) {
  EvLocalTime last(lastTime), current(now);
  // Only the day of the month is compared, as the server counts.
  if (last.m_day != current.m_day) used = 0;
  const int32_t left = perDay - used;
  return left < 0 ? 0 : left;
}

void CUiCharacterAttrib::RefreshIllusionPage() {
  CGameUser* user = GetUser();
  if (!user) return;
  ui::EvUiWidget** w = m_apWidgets;
  // Looked up without the item system's assertion: a client without one still shows the page.
  CGsItem* items = GetGsItemClt();
  // 1. The illusion model: the faction's default template, or the held
  // soul flash's own.
  int32_t modelId = 0;
  if (const CSoulFlashClass* standard =
          items ? items->FindSoulFlashClass(ItemScript_GetDefaultSFResId(user->GetData().m_faction)) : nullptr)
    modelId = standard->m_IllusionModel;
  CItemInstance* held = user->m_pSoulFlash ? user->m_pSoulFlash->GetEquipment() : nullptr;
  if (held) {
    SSoulFlashData data;
    if (!LoadSoulFlashData(held, &data)) {
      LogError("LoadSoulFlashData(pItem, &data)", __LINE__, "RefreshIllusionPage");
      return;
    }
    const CItemClass* heldClass = held->GetItemClass();
    const CSoulFlashClass* own = heldClass ? data.GetClass(heldClass) : nullptr;
    if (own && own->m_IllusionModel != 0) modelId = own->m_IllusionModel;
  }
  const SModel* row = modelId ? GetModelRes(modelId) : nullptr;
  // 2. The model widget.
  SetIllusionModel(row ? row->act : std::string());
  // 3. and 4. Nimbus and the day's transformations.
  SetAttribText(w[W_CURR_SOUL], Lan("msg_illusion_1").I(user->GetData().m_nimbus).str());
  const int32_t perDay = g_creSettings.illusionStoneTransPerDay;
  const int32_t left =
      RemainingTransformations(perDay, user->m_illTNum, static_cast<uint32_t>(user->m_illTNumT), GetServerTime());
  SetAttribText(w[W_TRANS_NUM], Lan("msg_illusion_2").I(left).I(perDay).str());
  // 5. The tip and 6. the illusion item.
  CItemContainer* bags = user->GetBag();
  auto countOf = [bags](uint32_t id) { return bags ? bags->GetItemCount(static_cast<uint16_t>(id)) : 0; };
  ui::EvUiWidget* slot = w[W_ILLUSION_ITEM];
  if (user->m_illItem != 0) {
    const int count = countOf(user->m_illItem);
    if (count < g_creSettings.illusionNeedItemCount)
      SetAttribText(w[W_TIP], Lan("msg_illusion_15").I(g_creSettings.illusionNeedItemCount).str());
    else
      SetAttribText(w[W_TIP], LanFind("msg_illusion_13"));
    if (slot) {
      if (const CItemClass* itemClass = items ? items->FindItemClass(user->m_illItem) : nullptr)
        slot->SetForegroundImage(itemClass->m_Icon.c_str());
      slot->ModifyFlag(kDragOutFlags, 0);
      slot->SetUltraText1(count < 1 ? std::string() : Decimal(count));
    }
  } else {
    SetAttribText(w[W_TIP], LanFind(countOf(g_creSettings.illusionItemResId) < 1 ? "msg_illusion_14" : "msg_illusion_12"));
    if (slot) {
      slot->SetForegroundImage(nullptr);
      slot->ModifyFlag(0, kDragOutFlags);
      slot->SetUltraText1(std::string());
    }
  }
}

void CUiCharacterAttrib::SetIllusionModel(const std::string& fileName) {
  ui::EvUiWidget* widget = m_apWidgets[W_MODEL];
  if (!widget) return;
  if (fileName.empty()) {
    widget->SetCoverModel(nullptr);
    m_strModelName.clear();
    return;
  }
  if (fileName == m_strModelName || !DesktopRunning()) return;
  ui::IUiModelFactory* factory = ui::EvUiGetDesktop().GetModelFactory();
  ui::IUiModel* model = factory ? factory->CreateModel(fileName.c_str()) : nullptr;
  if (!model) {
    LogError("pModel", __LINE__, "RefreshIllusionPage");
    return;
  }
  auto* made = dynamic_cast<ui::EvUiModelImpl_Ev*>(model);
  if (EV_ActorInstance* instance = made ? made->GetActorInstance() : nullptr) {
    instance->SetScale(0.7f, 0.7f, 0.7f);
    instance->SetPosition(0.0f, 0.0f, -50.0f);
    instance->PlayPose("wait", true, 1.0f, false, false, false);
    widget->SetCoverModel(model);
    m_strModelName = fileName;
  }
  // The creating reference goes either way: the widget holds its own.
  model->Release();
}

// ---- requests -------------------------------------------------------------------------

void CUiCharacterAttrib::SendCreature(const EvEvent* ev, bool withId, uint32_t itemId) {
  // The creature client's own sender takes the requests.
  CGsCreatureClt* creature = GetGsCreatureClt();
  if (!creature) {
    LogError("pGsCreature", __LINE__, "SendCreature");
    return;
  }
  if (withId)
    creature->ProcessRemoteEvent1(0, ev, EvArg('d', itemId));
  else
    creature->ProcessRemoteEvent0(0, ev);
}

void CUiCharacterAttrib::OnMakeStoneClick(ui::EvUiWidget*, ui::SUiEvent*) {
  SendCreature(&g_evIllusionMakeItem, false, 0);
}

void CUiCharacterAttrib::OnIllusionItemDragNull(ui::EvUiWidget*, ui::SUiEvent*) {
  SendCreature(&g_evIllusionSetItem, true, 0);
}

void CUiCharacterAttrib::OnIllusionItemDragIn(ui::EvUiWidget*, ui::SUiEvent* event) {
  ui::EvUiWidget* dragged = event ? reinterpret_cast<ui::EvUiWidget*>(event->Arg1) : nullptr;
  if (!dragged) dragged = GetDragSlotWidget();
  CGsItemClt* items = GetGsItemClt();
  CUiItem* uiItem = items ? items->GetUiItem() : nullptr;
  CGameUser* user = GetUser();
  CItemContainer* bags = user ? user->GetBag() : nullptr;
  if (!uiItem || !bags) return;
  int bag = -1, row = -1, column = -1;
  uiItem->FindGridOfWidget(dragged, &bag, &row, &column);
  CItemInstance* item = bag >= 0 ? bags->GetItem(bag, row, column) : nullptr;
  if (!item) return;
  CItemOperator_Clt* op = items->GetItemOperator();
  if (!op || op->IsGridLocked(bag, row, column)) return;
  SendCreature(&g_evIllusionSetItem, true, item->m_ItemId);
}

void CUiCharacterAttrib::OnModifyCustomMsg(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiWidget* box = m_apWidgets[W_CUSTOM_MSG];
  if (!box) return;
  const std::string text = box->getText();
  if (text.size() >= CUSTOM_MSG_BYTES) {
    if (FindGameSystemChat())
      ChatSystemMessage(LanFind("user_custommsg_length"), CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
    return;
  }
  CGameSystemMiscClt* misc = GetGameSystemMiscClt();
  if (!misc) {
    LogError("pGsMisc", __LINE__, "OnModifyCustomMsg");
    return;
  }
  if (DesktopRunning()) ui::EvUiGetDesktop().SetKeyInputWidget(nullptr);
  misc->ProcessRemoteEvent1(0, &g_evC2sModifyCustomMsg, EvArg('S', static_cast<const void*>(text.c_str())));
}

void CUiCharacterAttrib::OnPageButton(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (sender == m_apWidgets[W_BT_USER]) {
    SwitchPage(PAGE_USER);
  } else if (sender == m_apWidgets[W_BT_SELF]) {
    SwitchPage(PAGE_SELF);
  } else if (sender == m_apWidgets[W_BT_ILLUSION]) {
    if (g_creSettings.illusionEnable) {
      SwitchPage(PAGE_ILLUSION);
      return;
    }
    SetChecked(sender, false);
    if (CGameUser* user = GetUser()) user->SendSysMsg(LanFind("msg_guildterr_off"));
  }
}

// ---- engine events --------------------------------------------------------------------

void CUiCharacterAttrib::Event_ToggleAttribute(int32_t value) {
  if (value != 1 && value != 4) return;
  if (IsVisible())
    Hide();
  else
    Show();
}

void CUiCharacterAttrib::Event_CreEnterWorld(CGameCreature* creature) {
  if (creature && creature == static_cast<CGameCreature*>(GetUser()) && IsVisible()) Refresh();
}

void CUiCharacterAttrib::Event_CreShowAttribChanged(CGameCreature* creature, int32_t) {
  if (creature && creature == static_cast<CGameCreature*>(GetUser()) && IsVisible()) Refresh();
}

// The character actions of the action bar: sitting and the normal attack;
// a hint request names the action.
void CUiCharacterAttrib::Event_OnShortcut(int32_t clickType, int32_t kind, void* slot, void* button) {
  if (kind != 4 || !slot) return;
  const uint32_t action = static_cast<const SUiShortcut*>(slot)->data.value;
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  if (clickType == 1 || clickType == 2 || clickType == 6) {
    if (!events) return;
    if (action == 1) events->BroadcastEvent1(&g_evSitOrStand, EvArg('i', 4));
    if (action == 3) events->BroadcastEvent1(&g_evAttackTarget, EvArg('i', 4));
    return;
  }
  if (clickType == 5 && button && action >= 1 && action <= 4) {
    static const char* const kHints[4] = {"hint_sit", "hint_practice", "hint_normalattack", "hint_fuse"};
    static_cast<ui::EvUiWidget*>(button)->SetHintText(LanFind(kHints[action - 1]));
  }
}
