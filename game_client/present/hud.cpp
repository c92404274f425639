#include "present/hud.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "base/core/ev_base.h"
#include "base/math/ev_camera.h"
#include "base/core/ev_log.h"
#include "base/core/ev_process.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "local_user.h"
#include "gs_stall/gs_stall_clt.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_damage.h"
#include "present/present_user.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_task/gs_task.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_business/gs_business.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_progressbar.h"

namespace {

const EvClassHandlerEntry kHudHandlers[] = {
    {&g_evProcTimerStart, EV_HANDLER(&CHud::OnProcTimerStart)},
    {&g_evProcTimerTick, EV_HANDLER(&CHud::OnProcTimerTick)},
    {&g_evProcTimerEnd, EV_HANDLER(&CHud::OnProcTimerEnd)},
    {nullptr, EvEventHandler{}},
};

// The widget type of each pool role; 0 for the roles nothing uses.
const int32_t kRoleType[HUD_WIDGET_MAX] = {ui::UITYPE_LABEL, ui::UITYPE_EDITBOX, 0, ui::UITYPE_LABEL,
                                           ui::UITYPE_LABEL, ui::UITYPE_LABEL,   ui::UITYPE_EDITBOX,
                                           ui::UITYPE_LABEL, 0,                  0,
                                           ui::UITYPE_PROGRESSBAR, ui::UITYPE_LABEL};

std::vector<ui::EvUiWidget*> s_pools[HUD_WIDGET_MAX];
ui::EvUiWidget* s_pBarTemplate = nullptr;
ui::EvUiWidget* s_pLevelTemplate = nullptr;
bool s_bTemplatesSought = false;

// The slogan colour of a stall not looked at yet, without a stall client.
const uint32_t kSloganUnviewed = 0xFFFAF0B2;

void LogError(const char* expression, int line, const char* method) {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (ev_base::EvLog* log = root ? root->GetChild("Present").Get() : nullptr)
    log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s\n", expression, line, method);
}

// A template of the world layout, or null with a line when the layout has none.
ui::EvUiWidget* FindTemplate(const char* path) {
  ui::EvUiWidget* widget = nullptr;
  if (ui::EvUiGetDesktop().FindWidget(path, &widget) && widget) {
    widget->AddRef();
    return widget;
  }
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (root) root->Error("Can't find widget [%s]!!!!!!!!!!!!!!!!!!!", path);
  return nullptr;
}

std::string HudFont() { return LanFind("f_HUD"); }
int32_t HudFontSize() { return static_cast<int32_t>(std::strtol(LanFind("fsize_HUD"), nullptr, 10)); }

void SetHudFont(ui::EvUiWidget* widget) {
  widget->SetFontName(HudFont());
  widget->SetTextSize(HudFontSize());
}

void Rect(ui::EvUiWidget* widget, int32_t l, int32_t t, int32_t r, int32_t b) {
  widget->SetRect(ui::SUiRect(l, t, r, b), true, false, false);
}

const uint32_t kCentred = ui::UIALIGN_CENTER | (ui::UIALIGN_VCENTER << 16);

ui::EvUiWidget* Visible(ui::EvUiWidget* widget, bool shown) {
  if (!widget) return widget;
  if (shown) widget->Show();
  else widget->Hide();
  return widget;
}

uint32_t DisplayFlags() { return HudDisplayFlags(); }

int32_t TextWidth(const std::string& text, const std::string& font, int32_t size) {
  ui::IUiFontManager* fonts = ui::EvUiGetDesktop().GetFontManager();
  return fonts ? fonts->GetTextWidth(text.c_str(), -1, size, font.c_str()) : 0;
}

std::string DisplayName(CGameCreature* creature) { return GetCreDisplayName(creature); }

// The localised name of guild positions 2 (manager), 3 (senator), 4 (leader).
const char* GuildOfficialName(int32_t rank) {
  static const char* const kKeys[] = {"guild_official_newbie", "guild_official_mass", "guild_official_manager",
                                      "guild_official_senator", "guild_official_leader"};
  return rank >= 0 && rank <= 4 ? LanFind(kKeys[rank]) : "";
}

// "< guild >" into the buffer.
void PlainGuildLine(char* buffer, int size, const std::string& guild) {
  TypedFormatter f("< %s >");
  f.PutStdString(guild);
  const std::string text = f.str();
  if (static_cast<int>(text.size()) + 1 <= size) std::memcpy(buffer, text.c_str(), text.size() + 1);
}

bool InPlayersTeam(CGameUser* user, CGameCreature* creature) {
  if (!user || creature == user) return false;
  CTeamBase* team = nullptr;
  GetCreatureTeam(user, &team);
  return team && team->HasMember(TeamKeyOf(creature));
}

// Destroys an actor instance through the actor engine.
void DestroyMark(EV_ActorInstance*& instance) {
  if (!instance) return;
  if (EvEngineActor* engine = EvEngineActor_Get()) engine->DestroyInstance(instance);
  instance = nullptr;
}

const char* const kMarkActor[npc_3dhud_count] = {"",           "eff_task_get", "eff_task_finish", "function_3",
                                                 "function_1", "function_4",   "function_7",      "function_10",
                                                 "function_11", "function_2",  "function_8",      "function_14",
                                                 "function_9"};

}  // namespace

EV_OBJECT_IMPLEMENT(CHud, ev_base::EvObject, 0, kHudHandlers)
EV_OBJECT_IMPLEMENT(CHudUser, CHud, 0, nullptr)
EV_OBJECT_IMPLEMENT(CHudPet, CHud, 0, nullptr)
EV_OBJECT_IMPLEMENT(CHudNpc, CHud, 0, nullptr)

// ---- pools and helpers ------------------------------------------------------------------

ui::EvUiWidget* TakeHudWidget(int32_t hudType) {
  EV_ASSERT(hudType < HUD_WIDGET_MAX && hudType >= HUD_WIDGET_MIN);
  std::vector<ui::EvUiWidget*>& pool = s_pools[hudType];
  ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory();
  while (!pool.empty()) {
    ui::EvUiWidget* widget = pool.back();
    pool.pop_back();
    // A widget of a desktop that has since been shut down is not reused.
    if (factory && factory->Lookup(widget->getId()) == widget) return widget;
    widget->Release();
  }
  if (kRoleType[hudType] == 0) return nullptr;
  return factory ? factory->CreateWidget(kRoleType[hudType], "") : nullptr;
}

void ReturnHudWidget(int32_t hudType, ui::EvUiWidget* widget) {
  EV_ASSERT(hudType < HUD_WIDGET_MAX && hudType >= HUD_WIDGET_MIN);
  if (!widget) return;
  widget->Hide();
  s_pools[hudType].push_back(widget);
}

int32_t GetHudPoolSize(int32_t hudType) {
  return hudType >= HUD_WIDGET_MIN && hudType < HUD_WIDGET_MAX ? static_cast<int32_t>(s_pools[hudType].size()) : 0;
}

void ReleaseHudWidgetPools() {
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  for (std::vector<ui::EvUiWidget*>& pool : s_pools) {
    for (ui::EvUiWidget* widget : pool) {
      desktop.ForgetWidget(widget->getId());
      widget->Release();
    }
    pool.clear();
  }
  for (ui::EvUiWidget** tpl : {&s_pBarTemplate, &s_pLevelTemplate}) {
    if (*tpl) (*tpl)->Release();
    *tpl = nullptr;
  }
  s_bTemplatesSought = false;
}

bool HudSetBarValue(ui::EvUiProgressBar* bar, int32_t current, int32_t maximum) {
  EV_ASSERT(bar);
  // A maximum below 1 (none, or a negative one from the server) counts as 1:
  // the bar stays between empty and full.
  if (maximum <= 0) maximum = 1;
  if (current < 0) current = 0;
  if (current > maximum) current = maximum;
  bar->SetValue(static_cast<float>(current) / static_cast<float>(maximum));
  return true;
}

namespace {
int CopyOut(char* buffer, int size, const std::string& text) {
  if (!buffer || static_cast<int>(text.size()) + 1 > size) return -1;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size()) + 1;
}
}  // namespace

int FormatBufCharPtrString(char* buffer, int size, const char* format, const char* text, const std::string& str) {
  TypedFormatter f(format);
  f.PutCharPtr(text).PutStdString(str);
  return CopyOut(buffer, size, f.str());
}

int FormatBufCharPtrStringCharPtr(char* buffer, int size, const char* format, const char* text,
                                  const std::string& str, const char* text2) {
  TypedFormatter f(format);
  f.PutCharPtr(text).PutStdString(str).PutCharPtr(text2);
  return CopyOut(buffer, size, f.str());
}

namespace {

CGameSystemTask* ClientTaskSystem() {
  return FindGameSystemAs<CGameSystemTask>("task");
}

}  // namespace

// The marks follow what the NPC's dialogue lists: tasks the player may take
// regardless of how many it holds, hand-ins regardless of their last checks.
SHudNpcQueries::SHudNpcQueries()
    : canAcceptTask([](int32_t task, CGameUser* user) {
        CGameSystemTask* tasks = ClientTaskSystem();
        return tasks && tasks->CanAcceptById(task, user, false);
      }),
      canFinishTask([](int32_t task, CGameUser* user, int32_t npcId) {
        CGameSystemTask* tasks = ClientTaskSystem();
        return tasks && tasks->CanFinishById(task, user, false, npcId);
      }),
      groupTasks([](int32_t group, std::vector<int32_t>& out) {
        std::vector<STaskInfo*> infos;
        GetGroupTasks(group, infos);
        for (const STaskInfo* info : infos)
          if (info) out.push_back(info->id);
      }),
      shopType(&HudNpcShopType),
      canStudySkill(&HudCanStudySomeSkill),
      haveTaskSystem([] { return ClientTaskSystem() != nullptr; }) {}

bool HudCanStudySomeSkill(CGameUser* user) {
  CGsSkill* system = FindGsSkill();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  if (!system || !skills) return false;
  const int32_t limit = user->GetData().m_level + 9;
  const int32_t party = user->GetData().m_party;
  for (auto it = system->SkillTableBegin(); it != system->SkillTableEnd(); ++it) {
    const CSkillClass* c = it->second;
    if (!c || c->SkillParty != party || (c->IsTalent && c->IsPassive)) continue;
    const CSkillInstance* learned = skills->FindSkill(c->ID);
    for (int32_t i = 1; i <= c->SkillMaxLevel; ++i) {
      if (c->GetStudyNeedLevel(i) > limit) break;
      if (learned && learned->GetLevel() >= i) continue;
      if (skills->CanStudySkill(c->ID, i)) return true;
    }
  }
  return false;
}

int32_t HudNpcShopType(int32_t npcId) {
  // The shop table numbers its shops by kind: 1..9 the pharmacists,
  // 200..208 the equipment shops, 400..402 the prescription shops.
  CGameSystemBusiness* business = GetGsBusiness();
  const SNpcShop* shop = business ? business->FindNpcShop(npcId) : nullptr;
  return shop ? shop->id : -1;
}

int32_t HudShopMark(int32_t shopType) {
  if (shopType >= 1 && shopType <= 9) return npc_3dhud_can_pharmacist_shop;
  if (shopType >= 200 && shopType <= 208) return npc_3dhud_can_equip_shop;
  if (shopType >= 400 && shopType <= 402) return npc_3dhud_can_prescription_shop;
  return npc_3dhud_none;
}

SHudNpcQueries& HudNpcQueries() {
  static SHudNpcQueries s_queries;
  return s_queries;
}

const char* GetNpc3DHudActor(int32_t type) {
  return type >= 0 && type < npc_3dhud_count ? kMarkActor[type] : "";
}

// ---- CHud -------------------------------------------------------------------------------

bool CHud::s_bFailInit = false;

CHud::CHud() {}

CHud::~CHud() {
  // A display dropped without its shut-down still gives its widgets back.
  if (m_dwRefreshNameTimer) EvKillTimer(m_dwRefreshNameTimer);
  m_dwRefreshNameTimer = 0;
  _ReleaseWidgets();
}

CGameCreature* CHud::_GameCre() const { return m_pPresentCre ? m_pPresentCre->m_pGameCre : nullptr; }

void CHud::_PushRow(ui::EvUiWidget* widget) { m_rows.push_front(std::vector<ui::EvUiWidget*>{widget}); }

void CHud::_ReleaseWidgets() {
  if (m_pPb_Blood && m_pLb_Level) m_pPb_Blood->RemoveChild(m_pLb_Level->getId(), false);
  // The pooled label outlives this display: its clicks must not reach it.
  if (m_pLb_Slogan) {
    m_pLb_Slogan->m_OnLClick.Remove(ui::UiHandler(&CHud::OnClick_StallSlogan, this));
    m_pLb_Slogan->m_OnRClick.Remove(ui::UiHandler(&CHud::OnClick_StallSlogan, this));
  }
  struct {
    int32_t role;
    ui::EvUiWidget* widget;
  } const owned[] = {{HUD_WIDGET_SLOGAN, m_pLb_Slogan},    {HUD_WIDGET_SPEAK, m_pEd_Speak},
                     {HUD_WIDGET_LEVEL, m_pLb_Level},      {HUD_WIDGET_MURDER, m_pLb_Murder},
                     {HUD_WIDGET_TITLE_IMAGE, m_pLb_TitleImage}, {HUD_WIDGET_NAME, m_pEd_Name},
                     {HUD_WIDGET_GUILD, m_pLb_Guild},      {HUD_WIDGET_BLOOD, m_pPb_Blood},
                     {HUD_WIDGET_WAR_ICON, m_pLb_WarIcon}};
  for (const auto& entry : owned) ReturnHudWidget(entry.role, entry.widget);
  m_pLb_Slogan = m_pLb_Level = m_pLb_Murder = m_pLb_TitleImage = m_pLb_Guild = m_pLb_WarIcon = nullptr;
  m_pEd_Speak = m_pEd_Name = nullptr;
  m_pPb_Blood = nullptr;
  // The display's own references to its two images go; the widgets that show
  // them keep theirs. After the desktop's shut-down an image's destruction
  // could reach the back ends that went with it: the images are left then.
  if (ui::EvUiGetDesktop().GetImageFactory()) {
    ui::UiSafeRelease(m_pImg_Slogan);
    ui::UiSafeRelease(m_pImg_Bar);
  }
  m_pImg_Slogan = m_pImg_Bar = nullptr;
  m_rows.clear();
}

bool CHud::Init(CPresentCreature* owner, int32_t) {
  static const char kMethod[] = "CHud::Init";
  if (!s_bTemplatesSought) {
    s_bTemplatesSought = true;
    s_pBarTemplate = FindTemplate("layWorld.pbShowhp");
    s_pLevelTemplate = FindTemplate("layWorld.lbLevshow");
  }
  if (!owner) return LogError("pPresentCre", __LINE__, kMethod), false;
  if (!owner->m_pGameCre) return LogError("pGameCre", __LINE__, kMethod), false;
  m_pPresentCre = owner;
  ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
  auto fail = [&](const char* expression, int line) {
    LogError(expression, line, kMethod);
    _ReleaseWidgets();
    return false;
  };

  // 1: the title picture.
  m_pLb_TitleImage = s_bFailInit ? nullptr : TakeHudWidget(HUD_WIDGET_TITLE_IMAGE);
  if (!m_pLb_TitleImage) return fail("m_pLb_TitleImage", __LINE__);
  Rect(m_pLb_TitleImage, 0, 0, 179, 31);
  m_pLb_TitleImage->SetBackgroundImageObject(nullptr);
  m_pLb_TitleImage->Hide();
  _PushRow(m_pLb_TitleImage);

  // 2: the stall slogan on its signboard.
  m_pLb_Slogan = TakeHudWidget(HUD_WIDGET_SLOGAN);
  if (!m_pLb_Slogan) return fail("m_pLb_Slogan", __LINE__);
  SetHudFont(m_pLb_Slogan);
  m_pImg_Slogan = images ? images->CreateImage("ui_zhaopai") : nullptr;
  if (!m_pImg_Slogan) return fail("m_pImg_Slogan", __LINE__);
  m_pImg_Slogan->SetSourceRect(ui::SUiRect(36, 14, 219, 46));
  m_pLb_Slogan->SetBorderImage(m_pImg_Slogan);
  m_pLb_Slogan->SetBorderMargins(26, 26, 4, 4);
  m_pLb_Slogan->SetSize(180, 32);
  Rect(m_pLb_Slogan, 0, 0, 179, 31);
  m_pLb_Slogan->SetTextAlign(kCentred);
  m_pLb_Slogan->SetTextColorValue(0xFFFAF0B2);
  m_pLb_Slogan->SetBackgroundColorValue(0x804C4C4C);
  m_pLb_Slogan->ModifyFlag(ui::UIFLAG_MOUSEEVENT, 0);
  m_pLb_Slogan->Hide();
  m_pLb_Slogan->m_OnLClick.Add(ui::UiHandler(&CHud::OnClick_StallSlogan, this));
  m_pLb_Slogan->m_OnRClick.Add(ui::UiHandler(&CHud::OnClick_StallSlogan, this));
  _PushRow(m_pLb_Slogan);

  // 3: the speech bubble.
  m_pEd_Speak = dynamic_cast<ui::EvUiEditBox*>(TakeHudWidget(HUD_WIDGET_SPEAK));
  if (!m_pEd_Speak) return fail("m_pEd_Speak", __LINE__);
  m_pEd_Speak->SetMultiLine(true);
  m_pEd_Speak->SetWordWrap(true);
  m_pEd_Speak->m_AutoSizeV = true;
  m_pEd_Speak->SetSize(199, 21);
  Rect(m_pEd_Speak, 0, 0, 198, 20);
  SetHudFont(m_pEd_Speak);
  m_pEd_Speak->SetEnableInput(false);
  m_pEd_Speak->ModifyFlag(0, ui::UIFLAG_KEYBOARDEVENT | ui::UIFLAG_MOUSEEVENT);
  m_pEd_Speak->Disable();
  m_pEd_Speak->SetTextAlign(kCentred);
  m_pEd_Speak->SetBackgroundColorValue(0xAA111111);
  m_pEd_Speak->Hide();
  if (ui::IUiImage* border = images ? images->CreateImage("uitex_202") : nullptr) {
    border->SetSourceRect(ui::SUiRect(304, 477, 500, 509));
    border->SetTransparency(0.6);
    m_pEd_Speak->SetBorderImage(border);
    border->Release();
  }
  m_pEd_Speak->SetBorderMargins(6, 6, 6, 19);
  _PushRow(m_pEd_Speak);

  // 4: the city-war flag.
  m_pLb_WarIcon = TakeHudWidget(HUD_WIDGET_WAR_ICON);
  if (!m_pLb_WarIcon) return fail("m_pLb_WarIcon", __LINE__);
  Rect(m_pLb_WarIcon, 0, 0, 16, 16);
  m_pLb_WarIcon->Disable();
  m_pLb_WarIcon->ModifyFlag(0, ui::UIFLAG_MOUSEEVENT);
  m_pLb_WarIcon->Hide();
  _PushRow(m_pLb_WarIcon);

  // 5: the name box.
  m_pEd_Name = dynamic_cast<ui::EvUiEditBox*>(TakeHudWidget(HUD_WIDGET_NAME));
  if (!m_pEd_Name) return fail("m_pEd_Name", __LINE__);
  m_pEd_Name->SetMultiLine(false);
  m_pEd_Name->SetWordWrap(false);
  m_pEd_Name->SetSize(241, 21);
  Rect(m_pEd_Name, 0, 0, 240, 20);
  SetHudFont(m_pEd_Name);
  m_pEd_Name->SetEnableInput(false);
  m_pEd_Name->ModifyFlag(0, ui::UIFLAG_KEYBOARDEVENT | ui::UIFLAG_MOUSEEVENT);
  m_pEd_Name->Disable();
  m_pEd_Name->SetTextAlign(kCentred);
  m_pEd_Name->Hide();
  _PushRow(m_pEd_Name);

  // 6: the murder mark, held to the left of the name.
  m_pLb_Murder = TakeHudWidget(HUD_WIDGET_MURDER);
  if (!m_pLb_Murder) return fail("m_pLb_Murder", __LINE__);
  Rect(m_pLb_Murder, 0, 0, 63, 20);
  m_pLb_Murder->SetSize(64, 21);
  m_pLb_Murder->Disable();
  SetHudFont(m_pLb_Murder);
  m_pLb_Murder->SetTextAlign(kCentred);
  m_pLb_Murder->ModifyFlag(0, ui::UIFLAG_MOUSEEVENT);
  m_pLb_Murder->Hide();
  m_pLb_Murder->SetText(LanFind("msg_murder_hud"));
  m_pLb_Murder->SetTextColorValue(0xFFCC3322);
  _PushRow(m_pLb_Murder);

  // 7: the guild or title line.
  m_pLb_Guild = TakeHudWidget(HUD_WIDGET_GUILD);
  if (!m_pLb_Guild) return fail("m_pLb_Guild", __LINE__);
  Rect(m_pLb_Guild, 0, 0, 360, 24);
  m_pLb_Guild->Disable();
  SetHudFont(m_pLb_Guild);
  m_pLb_Guild->SetTextColorValue(0xFFE200D5);
  m_pLb_Guild->SetTextAlign(kCentred);
  m_pLb_Guild->ModifyFlag(0, ui::UIFLAG_MOUSEEVENT);
  m_pLb_Guild->Hide();
  _PushRow(m_pLb_Guild);

  // 8: the blood bar, a copy of the layout's, with a fill image of its own
  // whose colour this display sets.
  m_pPb_Blood = dynamic_cast<ui::EvUiProgressBar*>(TakeHudWidget(HUD_WIDGET_BLOOD));
  if (!m_pPb_Blood) return fail("m_pPb_Blood", __LINE__);
  if (s_pBarTemplate) m_pPb_Blood->CopyFrom(s_pBarTemplate);
  m_pPb_Blood->SetClipChildren(false);
  ui::IUiImage* fill = s_pBarTemplate ? static_cast<ui::EvUiProgressBar*>(s_pBarTemplate)->GetProgressImage() : nullptr;
  if (fill && images) {
    m_pImg_Bar = images->CreateImage(fill->m_strFileName.c_str());
    if (m_pImg_Bar) {
      m_pImg_Bar->SetSourceRect(fill->m_rcSource);
      m_pImg_Bar->m_iColorMode = 1;
      m_pPb_Blood->SetProgressImage(m_pImg_Bar);
    }
  }
  _PushRow(m_pPb_Blood);

  // The level beside the bar, a child of it.
  m_pLb_Level = TakeHudWidget(HUD_WIDGET_LEVEL);
  if (!m_pLb_Level) return fail("m_pLb_Level", __LINE__);
  if (s_pLevelTemplate) m_pLb_Level->CopyFrom(s_pLevelTemplate);
  m_pPb_Blood->AddChild(m_pLb_Level);
  {
    const ui::SUiRect& tpl = s_pLevelTemplate ? s_pLevelTemplate->GetRect() : m_pLb_Level->GetRect();
    const ui::SUiRect& bar = m_pPb_Blood->GetRect();
    const int32_t left = bar.right - bar.left + 1 + 85;
    Rect(m_pLb_Level, bar.left + left, bar.top - 8, bar.left + left + tpl.right - tpl.left + 1,
         bar.top - 8 + tpl.bottom - tpl.top + 1);
  }

  m_bVisible = true;
  RefreshName();
  RefreshBlood();
  m_dwRefreshNameTimer = EvSetTimer(NAME_TIMER_MS, -1, this, NAME_TIMER_VALUE);
  if (!m_dwRefreshNameTimer) return fail("m_dwRefreshNameTimer", __LINE__);
  return true;
}

bool CHud::Shutdown(int32_t) {
  if (m_dwRefreshNameTimer) EvKillTimer(m_dwRefreshNameTimer);
  m_dwRefreshNameTimer = 0;
  _ReleaseWidgets();
  return true;
}

bool CHud::Tick(uint32_t) { return true; }

bool CHud::Render(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass) {
  // The console's "ui hide" takes the overhead displays away with the desktop.
  if (!ui::EvUiGetDesktop().GetShown()) return false;
  return Render2D(camera, device, pass, false);
}

bool CHud::Show() {
  m_bVisible = true;
  return true;
}

bool CHud::Hide() {
  for (auto& row : m_rows)
    for (ui::EvUiWidget* widget : row) widget->Hide();
  m_bVisible = false;
  return true;
}

bool CHud::_CheckShowFlag() {
  const uint32_t flags = DisplayFlags();
  Visible(m_pPb_Blood, (flags & PDO_SHOW_BLOOD) != 0);
  Visible(m_pEd_Speak, (flags & PDO_SHOW_TALK) != 0);
  return true;
}

bool CHud::SetSpeakContent(const char* text) {
  if (!text) return LogError("pcszText", __LINE__, "CHud::SetSpeakContent"), false;
  if (!m_pEd_Speak) return false;
  m_pEd_Speak->MoveTo(ui::SUiPoint(0, 0), false, false);
  m_dwSpeakStart = PresentNow();
  m_pEd_Speak->Clear();
  m_pEd_Speak->SetTextString(text);
  return true;
}

bool CHud::SetSpeakContentLine(const ui::SUiRichTextLine* line) {
  if (!line) return LogError("pLine", __LINE__, "CHud::SetSpeakContentLine"), false;
  if (!m_pEd_Speak) return false;
  m_pEd_Speak->MoveTo(ui::SUiPoint(0, 0), false, false);
  m_dwSpeakStart = PresentNow();
  m_pEd_Speak->Clear();
  ui::EvUiRichText rich;
  rich.AddLine(*line);
  m_pEd_Speak->SetRichText(&rich, true);
  return true;
}

bool CHud::RefreshBlood() {
  CGameCreature* creature = _GameCre();
  if (!creature) return true;
  // A display that has given its widgets back has no bar to set.
  if (!m_pPb_Blood) {
    LogError("nRetCode", __LINE__, "CHud::RefreshBlood");
    return false;
  }
  // The server's base and bonus may sum past the int range: the value's own
  // calculation holds it there.
  if (!HudSetBarValue(m_pPb_Blood, creature->m_data.m_hp, creature->m_data.GetMaxHp())) {
    LogError("nRetCode", __LINE__, "CHud::RefreshBlood");
    return false;
  }
  return true;
}

void CHud::_BuildNameText() {
  CGameCreature* creature = _GameCre();
  CGameUser* user = GetUser();
  if (!m_pEd_Name) return;
  ui::EvUiRichText rich;
  if (user && creature) {
    const std::string font = HudFont();
    const int32_t size = HudFontSize();
    const uint32_t colour = m_pEd_Name->GetTextColor();
    auto line = [&](const std::string& text, uint32_t c) {
      ui::SUiRichTextLine l;
      ui::SUiRichTextItem item;
      item.text = text;
      item.font = font;
      item.fontSize = size;
      item.color = c;
      l.items.push_back(item);
      rich.AddLine(l);
    };
    line(DisplayName(creature), colour);
    if (creature->IsUser()) {
      const uint8_t faction = creature->m_data.m_faction;
      line(LanFind(faction != 0 ? "fac_mo" : "fac_xian"),
           faction != user->m_data.m_faction ? 0xFFE01111u : colour);
    }
  }
  m_pEd_Name->Clear();
  m_pEd_Name->SetRichText(&rich, false);
}

bool CHud::RefreshName() {
  static const char kMethod[] = "CHud::RefreshName";
  CGameUser* user = GetUser();
  if (!user) return LogError("pUser", __LINE__, kMethod), false;
  // A creature that has just left the world keeps its display until the
  // presentation drops it: its name timer then has nothing to name.
  CGameCreature* creature = _GameCre();
  if (!creature) return false;
  if (!m_pEd_Name) return LogError("m_pEd_Name", __LINE__, kMethod), false;
  _BuildNameText();
  // The box keeps its corner and fits its text, never wider than 240.
  const std::string font = m_pEd_Name->GetFontName();
  const int32_t size = m_pEd_Name->getTextSize();
  const std::string text = DisplayName(creature);
  ui::IUiFontManager* fonts = ui::EvUiGetDesktop().GetFontManager();
  const int32_t w = TextWidth(text, font, size);
  const int32_t h = fonts ? fonts->GetTextHeight(text.c_str(), -1, size, font.c_str()) : 0;
  const ui::SUiRect old = m_pEd_Name->GetRect();
  const int32_t right = w >= 236 ? old.left + 240 : old.left + w + 2 * m_pEd_Name->m_ColSpacing;
  Rect(m_pEd_Name, old.left, old.top, right, old.top + h);

  uint32_t nameColour, barColour;
  if (creature->IsUser()) {
    const int16_t pk = creature->m_data.m_pk;
    const bool own = creature == user;
    barColour = own ? 0xFF11EE11u : 0xFFEE1111u;
    if (GetUserPkAttackers().names.count(creature->m_data.m_name)) nameColour = 0xFF7E00F0;
    else if (pk >= GetBattleSettings().pkRed) nameColour = 0xFFC30000;
    else if (pk >= GetBattleSettings().pkYellow) nameColour = 0xFFFCFF00;
    else if (InPlayersTeam(user, creature)) nameColour = 0xFF0FECEF;
    else nameColour = 0xFFE0E0E0;
  } else {
    const int32_t relation = user->GetRelation(creature->GetObjectId());
    SNpc* row = creature->GetNpcRes();
    if (creature->IsUserPet() || relation == 2) {
      nameColour = 0xFF1AF11A;
      barColour = 0xFF11EE11;
    } else if (relation == 1 && row && row->IsActive) {
      nameColour = 0xFFC30000;
      barColour = 0xFFEE1111;
    } else {
      nameColour = barColour = 0xFFFFFF00;
    }
  }
  m_pEd_Name->SetTextColorValue(nameColour);
  if (m_pImg_Bar) m_pImg_Bar->m_dwColor = barColour;
  _BuildNameText();
  return true;
}

bool CHud::_SetLevel() {
  static const char kMethod[] = "CHud::_SetLevel";
  CGameCreature* creature = _GameCre();
  if (!creature) return LogError("pGameCre", __LINE__, kMethod), false;
  CGameUser* user = GetUser();
  if (!user) return LogError("pGameUser", __LINE__, kMethod), false;
  m_pLb_Level->SetText(GetLevelText(user, creature));
  m_pLb_Level->SetTextColorValue(GetLevelColor(user, creature));
  return true;
}

bool CHud::_RefreshSpeak() {
  if (m_dwSpeakStart != 0 && PresentNow() - m_dwSpeakStart < m_dwSpeakDuration) {
    m_pEd_Speak->Show();
  } else {
    m_pEd_Speak->Clear();
    m_pEd_Speak->Hide();
  }
  return true;
}

bool CHud::_SetStallSlogan() {
  CGameCreature* creature = _GameCre();
  if (!creature) return LogError("pGameCre", __LINE__, "CHud::_SetStallSlogan"), false;
  if (!creature->m_stallState || creature->m_stallSlogan.empty()) {
    m_pLb_Slogan->Hide();
    return true;
  }
  // Without the stall client (a client that does not list "stall") every
  // slogan reads as new.
  const CGSStallClt* stalls = FindGsStallClt();
  m_pLb_Slogan->SetTextColorValue(stalls ? stalls->GetSloganColor(creature->m_stallId) : kSloganUnviewed);
  m_pLb_Slogan->SetText(creature->m_stallSlogan.c_str());
  const int32_t w = TextWidth(creature->m_stallSlogan, m_pLb_Slogan->GetFontName(), m_pLb_Slogan->getTextSize());
  const ui::SUiRect r = m_pLb_Slogan->GetRect();
  const int32_t c = (r.left + r.right + 1) / 2;
  Rect(m_pLb_Slogan, c - w / 2 - 2, r.top, w / 2 + c + 2, r.bottom);
  m_pLb_Slogan->Show();
  return true;
}

bool CHud::_RefreshTitleImage() {
  CGameCreature* creature = _GameCre();
  if (!creature || creature->m_title == 0) {
    m_pLb_TitleImage->Hide();
    return true;
  }
  SUserTitle* title = GetUserTitleRes(creature->m_title);
  if (!title) return true;
  ui::IUiImage* current = m_pLb_TitleImage->GetBackgroundImage();
  if (!current || current->m_strFileName != title->file) {
    ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
    ui::IUiImage* image = images ? images->CreateImage(title->file.c_str()) : nullptr;
    if (!image) {
      m_pLb_TitleImage->Hide();
      return true;
    }
    const ui::SUiRect& src = image->m_rcSource;
    Rect(m_pLb_TitleImage, 0, 0, src.right - src.left + 1, src.bottom - src.top + 1);
    m_pLb_TitleImage->SetBackgroundImageObject(image);
    image->Release();
  }
  m_pLb_TitleImage->Show();
  return true;
}

void CHud::OnClick_StallSlogan(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pPresentCre) return LogError("m_pPresentCre", __LINE__, "CHud::OnClick_StallSlogan");
  CGameCreature* creature = _GameCre();
  if (!creature || creature == GetUser() || !creature->m_stallState) return;
  if (CGSStallClt* stalls = FindGsStallClt()) stalls->OpenStall(static_cast<uint32_t>(creature->GetObjectId()));
}

void CHud::OnProcTimerStart(int32_t, int32_t) {}
void CHud::OnProcTimerEnd(int32_t, int32_t) {}

void CHud::OnProcTimerTick(int32_t, int32_t user, int32_t) {
  if (user == NAME_TIMER_VALUE) RefreshName();
}

bool CHud::Render2D(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t, bool speechOnly) {
  static const char kMethod[] = "CHud::Render2D";
  if (!m_pPresentCre) return LogError("m_pPresentCre", __LINE__, kMethod), false;
  if (!m_bVisible) return true;
  if (!_CheckShowFlag()) return LogError("nRetCode", __LINE__, kMethod), false;
  CGameCreature* creature = _GameCre();
  if (m_pLb_Level->getVisible()) _SetLevel();
  if (m_pEd_Speak->getVisible()) _RefreshSpeak();
  Visible(m_pLb_Murder, creature && creature->IsUser() && static_cast<CGameUser*>(creature)->m_bMurderer);
  _SetStallSlogan();
  _RefreshTitleImage();
  _BuildNameText();

  const EvVector3 anchor(m_afPos[0], m_afPos[1], m_afPos[2]);
  int32_t sx = 0, sy = 0;
  float depth = 0.0f;
  if (device) device->ProjectPoint(anchor, &sx, &sy, &depth);
  bool front = false;
  if (camera) {
    EvVector3 origin, direction;
    camera->GetCenterRay(origin, direction);
    const float dx = anchor.x - camera->m_vPosition.x, dy = anchor.y - camera->m_vPosition.y,
                dz = anchor.z - camera->m_vPosition.z;
    front = dx * direction.x + dy * direction.y + dz * direction.z > 0.0f;
  }
  // Every creature counts as displayed: the game creature keeps no display flag of its own.
  const bool visible = front && device;
  const float alpha = m_pPresentCre->m_fAlpha;
  int32_t x = sx, y = sy, offset = 0;
  std::vector<ui::EvUiWidget*> drawn;
  for (auto& row : m_rows) {
    ui::EvUiWidget* shown = nullptr;
    for (ui::EvUiWidget* widget : row) {
      EV_ASSERT(widget);
      if (!visible) widget->Hide();
      else if (!shown && widget->getVisible()) shown = widget;
    }
    if (!shown) continue;
    ui::EvUiWidget* m = row.front();
    m->SetDepth(true, depth);
    if (speechOnly && m != m_pEd_Speak) {
      m->Hide();
      continue;
    }
    if (m == m_pPb_Blood && creature && creature->m_airRouteId != 0) {
      m->Hide();
      continue;
    }
    const ui::SUiRect& r = m->GetRect();
    const int32_t px = x - (r.right - r.left + 1) / 2;
    if (m == m_pEd_Speak) offset += 10;
    const int32_t py = y + r.top - r.bottom - 1 - offset;
    if (std::abs(px) >= 32768 || std::abs(py) >= 32768) {
      m->Hide();
    } else {
      m->MoveTo(ui::SUiPoint(px, py), false, false);
      m->SetAlpha(alpha);
      drawn.push_back(m);
    }
    offset += 2;
    y = y + r.top - r.bottom - 1;
  }
  // The murder mark keeps its row's space but stands left of the name, top
  // to top (pooled widgets have no names for a layout anchor to find).
  if (m_pLb_Murder->getVisible()) {
    const ui::SUiRect& name = m_pEd_Name->GetRect();
    Rect(m_pLb_Murder, name.left - 63, name.top, name.left, name.top + 20);
  }
  for (ui::EvUiWidget* widget : drawn)
    if (widget->getVisible()) widget->Draw(1.0f, nullptr, false);
  return true;
}

// ---- CHudUser -----------------------------------------------------------------------------

bool CHudUser::Init(CPresentCreature* owner, int32_t unused) {
  if (!CHud::Init(owner, unused)) return LogError("nHudInitFlag", __LINE__, "CHudUser::Init"), false;
  return true;
}

bool CHudUser::Render(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass) {
  if (!CHud::Render(camera, device, pass)) return LogError("nRetCode", __LINE__, "CHudUser::Render"), false;
  return true;
}

void CHudUser::_CheckGuildLine(CGameCreature* creature, CGameUser* user) {
  const uint32_t flags = DisplayFlags();
  const bool own = creature == user;
  if (!(flags & PDO_SHOW_FACTION) || !creature->IsUser() || creature->m_guildName.empty() ||
      (own && !(flags & PDO_SHOW_SELF_NAME))) {
    m_pLb_Guild->Hide();
    return;
  }
  char* buffer = GetTempTextBuffer();
  const int size = 2048;
  const std::string& guild = creature->m_guildName;
  if (!(flags & PDO_SHOW_FACTION_DUTY)) {
    PlainGuildLine(buffer, size, guild);
  } else {
    CGameUser* player = static_cast<CGameUser*>(creature);
    const int32_t rank = player->m_guildMemberRank;
    const std::string& title = player->m_guildMemberTitle;
    const bool officer = rank >= 2 && rank <= 4;
    if (!title.empty() && officer)
      FormatBufCharPtrStringCharPtr(buffer, size, "< %s[%s] - %s >", guild.c_str(), GuildOfficialName(rank),
                                    title.c_str());
    else if (!title.empty())
      FormatBufCharPtrString(buffer, size, "< %s - %s >", guild.c_str(), title);
    else if (officer)
      FormatBufCharPtrString(buffer, size, "< %s[%s] >", guild.c_str(), GuildOfficialName(rank));
    else
      PlainGuildLine(buffer, size, guild);
  }
  m_pLb_Guild->SetText(buffer);
  m_pLb_Guild->Show();
}

void CHudUser::_CheckWarIcon(CGameCreature* creature, CGameUser* user) {
  if (!creature->IsUser()) {
    m_pLb_WarIcon->Hide();
    return;
  }
  CGameUser* player = static_cast<CGameUser*>(creature);
  const int32_t war = player->m_sideFlag, side = player->m_sideId;
  if (war == 0 || war != user->m_sideFlag) {
    m_pLb_WarIcon->Hide();
    return;
  }
  const bool leader = player->m_guildMemberRank == 4;
  const int32_t mine = user->m_sideId;
  const char* picture = nullptr;
  if (side == 1 && mine == 2) picture = leader ? "ic_attack_flag_redc.tga" : "ic_attack_flag_red.tga";
  else if (side == 1 && mine == 1) picture = leader ? "ic_attack_flag_bluec.bmp" : "ic_attack_flag_blue.bmp";
  else if (side == 2 && mine == 1) picture = leader ? "ic_def_flag_redc.tga" : "ic_def_flag_red.tga";
  else if (side == 2 && mine == 2) picture = leader ? "ic_def_flag_bluec.bmp" : "ic_def_flag_blue.bmp";
  if (!picture) {
    m_pLb_WarIcon->Hide();
    return;
  }
  m_pLb_WarIcon->SetBackgroundImageFile(picture, nullptr);
  m_pLb_WarIcon->Show();
}

bool CHudUser::_CheckShowFlag() {
  CHud::_CheckShowFlag();
  CGameCreature* creature = _GameCre();
  if (!creature) return LogError("pGameCre", __LINE__, "CHudUser::_CheckShowFlag"), false;
  CGameUser* user = GetUser();
  const uint32_t flags = DisplayFlags();
  const bool own = creature == user;
  Visible(m_pEd_Name, (flags & (own ? PDO_SHOW_SELF_NAME : PDO_SHOW_NAME)) != 0);
  Visible(m_pLb_Level, m_pEd_Name->getVisible() && (flags & PDO_SHOW_LEVEL));
  if (user) {
    _CheckGuildLine(creature, user);
    _CheckWarIcon(creature, user);
  } else {
    m_pLb_Guild->Hide();
    m_pLb_WarIcon->Hide();
  }
  return true;
}

// ---- CHudPet ------------------------------------------------------------------------------

bool CHudPet::Init(CPresentCreature* owner, int32_t unused) {
  static const char kMethod[] = "CHudPet::Init";
  if (!CHud::Init(owner, unused)) return LogError("nHudInitFlag", __LINE__, kMethod), false;
  CGameCreature* creature = _GameCre();
  if (!creature) {
    LogError("pGameCre", __LINE__, kMethod);
    Shutdown(0);
    return false;
  }
  ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory();
  m_pLb_MasterName = factory ? factory->CreateWidget(ui::UITYPE_LABEL, "") : nullptr;
  if (!m_pLb_MasterName) {
    LogError("m_pLb_MasterName", __LINE__, kMethod);
    Shutdown(0);
    return false;
  }
  Rect(m_pLb_MasterName, 0, 0, 240, 15);
  m_pLb_MasterName->Disable();
  m_pLb_MasterName->SetTextAlign(kCentred);
  CGameCreature* master = creature->GetOwner();
  std::string text = "<";
  if (master) text += master->m_data.m_name;
  else if (!creature->m_masterName.empty()) text += creature->m_masterName;
  text += LanFind("msg_pet");
  text += ">";
  m_pLb_MasterName->SetText(text.c_str());
  m_pLb_MasterName->SetTextColorValue(0xFF1AF11A);
  m_pLb_MasterName->ModifyFlag(0, ui::UIFLAG_MOUSEEVENT);
  m_pLb_MasterName->Show();
  _PushRow(m_pLb_MasterName);
  return true;
}

// A display dropped without its shut-down still lets its master line go.
CHudPet::~CHudPet() { CHudPet::Shutdown(0); }

bool CHudPet::Shutdown(int32_t unused) {
  if (m_pLb_MasterName) {
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
      if (it->front() == m_pLb_MasterName) {
        m_rows.erase(it);
        break;
      }
    ui::EvUiGetDesktop().ForgetWidget(m_pLb_MasterName->getId());
    m_pLb_MasterName->Release();
    m_pLb_MasterName = nullptr;
  }
  return CHud::Shutdown(unused);
}

bool CHudPet::Render(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass) {
  if (!CHud::Render(camera, device, pass)) return LogError("nRetCode", __LINE__, "CHudPet::Render"), false;
  return true;
}

bool CHudPet::Hide() {
  if (m_pLb_MasterName) m_pLb_MasterName->Hide();
  return CHud::Hide();
}

bool CHudPet::_CheckShowFlag() {
  CHud::_CheckShowFlag();
  if (!_GameCre()) return LogError("pGameCre", __LINE__, "CHudPet::_CheckShowFlag"), false;
  const uint32_t flags = DisplayFlags();
  Visible(m_pEd_Name, (flags & PDO_SHOW_NPC_NAME) != 0);
  Visible(m_pLb_Level, m_pEd_Name->getVisible() && (flags & PDO_SHOW_LEVEL));
  m_pLb_Guild->Hide();
  Visible(m_pPb_Blood, (flags & PDO_SHOW_NPC_BLOOD) != 0);
  m_pLb_WarIcon->Hide();
  Visible(m_pLb_MasterName, (flags & PDO_SHOW_PET_MASTER_NAME) != 0);
  return true;
}

// ---- CHudNpc ------------------------------------------------------------------------------

bool CHudNpc::Init(CPresentCreature* owner, int32_t unused) {
  static const char kMethod[] = "CHudNpc::Init";
  if (!CHud::Init(owner, unused)) return LogError("nHudInitFlag", __LINE__, kMethod), false;
  _Refresh3DHud();
  m_dwRefresh3DHudTimer = EvSetTimer(NAME_TIMER_MS, -1, this, MARK_TIMER_VALUE);
  if (!m_dwRefresh3DHudTimer) {
    LogError("m_dwRefresh3DHudTimer", __LINE__, kMethod);
    _DestroyMarks();
    CHud::Shutdown(0);
    return false;
  }
  return true;
}

// A display dropped without its shut-down must not leave its timer running
// at a display that is gone, nor its marks behind.
CHudNpc::~CHudNpc() { _DestroyMarks(); }

bool CHudNpc::Shutdown(int32_t unused) {
  _DestroyMarks();
  return CHud::Shutdown(unused);
}

void CHudNpc::_DestroyMarks() {
  if (m_dwRefresh3DHudTimer) EvKillTimer(m_dwRefresh3DHudTimer);
  m_dwRefresh3DHudTimer = 0;
  for (SNpc3DHud& slot : m_aNpc3DHud) DestroyMark(slot.pGraph);
  m_nTaskHud = m_nNormalHud = 0;
}

void CHudNpc::OnProcTimerTick(int32_t timer, int32_t user, int32_t unused) {
  CHud::OnProcTimerTick(timer, user, unused);
  if (user == MARK_TIMER_VALUE) _Refresh3DHud();
}

bool CHudNpc::_CheckShowFlag() {
  CHud::_CheckShowFlag();
  CGameCreature* creature = _GameCre();
  if (!creature) return LogError("pGameCre", __LINE__, "CHudNpc::_CheckShowFlag"), false;
  const uint32_t flags = DisplayFlags();
  Visible(m_pEd_Name, (flags & PDO_SHOW_NPC_NAME) != 0);
  Visible(m_pLb_Level, m_pEd_Name->getVisible() && (flags & PDO_SHOW_LEVEL));
  Visible(m_pPb_Blood, (flags & PDO_SHOW_NPC_BLOOD) != 0);
  m_pLb_WarIcon->Hide();
  // The title line: the NPC's own guild, else a war flag's guild.
  if (creature->m_guildId != 0 && !creature->m_guildName.empty()) {
    m_pLb_Guild->SetText(("< " + creature->m_guildName + " >").c_str());
    m_pLb_Guild->Show();
  } else if ((flags & PDO_SHOW_FACTION) && creature->GetCreType() == 7) {
    m_pLb_Guild->SetText(("< " + creature->m_guildName + " >").c_str());
    m_pLb_Guild->Show();
  } else {
    m_pLb_Guild->Hide();
  }
  return true;
}

bool CHudNpc::_MakeMark(int32_t type, const char* expression, const char* method) {
  EV_ActorInstance*& slot = m_aNpc3DHud[type].pGraph;
  DestroyMark(slot);
  EvEngineActor* engine = EvEngineActor_Get();
  EV_ObjectInst* made = engine ? engine->CreateInstance(EV_DATA_ACTOR, kMarkActor[type]) : nullptr;
  slot = dynamic_cast<EV_ActorInstance*>(made);
  if (made && !slot) engine->DestroyInstance(made);
  if (!slot) return LogError(expression, __LINE__, method), false;
  if (!slot->Create(EvGraph_GetDevice(), nullptr)) {
    DestroyMark(slot);
    return LogError("nRetCode", __LINE__, method), false;
  }
  if (!slot->PlayPose("effect", true, 1.0f, false, false, false)) {
    DestroyMark(slot);
    return LogError("nRetCode", __LINE__, method), false;
  }
  return true;
}

bool CHudNpc::_SetNormalHud(int32_t type, const char* name) {
  static const char kMethod[] = "CHudNpc::_SetNormalHud";
  if (type == 0) return LogError("normalHudType", __LINE__, kMethod), false;
  if (!name) return LogError("HudName", __LINE__, kMethod), false;
  if (type == m_nNormalHud) return true;
  if (type < 0 || type >= npc_3dhud_count || std::strcmp(name, kMarkActor[type]) != 0)
    return LogError("HudName", __LINE__, kMethod), false;
  if (!_MakeMark(type, "m_aNpc3DHud[normalHudType].pGraph", kMethod)) return false;
  m_nNormalHud = type;
  return true;
}

bool CHudNpc::_Refresh3DNormalHud(SNpc* npc) {
  static const char kMethod[] = "CHudNpc::_Refresh3DNormalHud";
  if (!npc) return LogError("pNpcInfo", __LINE__, kMethod), false;
  CGameUser* user = GetUser();
  if (!user) return LogError("pUser", __LINE__, kMethod), false;
  SHudNpcQueries& queries = HudNpcQueries();
  struct Named {
    int32_t type;
    const char* call;
  };
  static const Named kCalls[npc_3dhud_count] = {
      {0, ""},
      {1, ""},
      {2, ""},
      {3, "_SetNormalHud(npc_3dhud_can_study_skill,\"function_3\")"},
      {4, "_SetNormalHud(npc_3dhud_can_stone,\"function_1\")"},
      {5, "_SetNormalHud(npc_3dhud_can_bank,\"function_4\")"},
      {6, "_SetNormalHud(npc_3dhud_can_graduate,\"function_7\")"},
      {7, "_SetNormalHud(npc_3dhud_can_traffic,\"function_10\")"},
      {8, "_SetNormalHud(npc_3dhud_can_pharmacist_shop,\"function_11\")"},
      {9, "_SetNormalHud(npc_3dhud_can_equip_shop,\"function_2\")"},
      {10, "_SetNormalHud(npc_3dhud_can_prescription_shop,\"function_8\")"},
      {11, "_SetNormalHud(npc_3dhud_can_smith,\"function_14\")"},
      {12, "_SetNormalHud(npc_3dhud_can_feed_pet,\"function_9\")"},
  };
  for (const std::string& word : npc->Func) {
    int32_t type = 0;
    if (word == "soulstone") {
      type = npc_3dhud_can_stone;
    } else if (word == "skill_study") {
      if (npc->NpcParty == user->m_data.m_party && queries.canStudySkill && queries.canStudySkill(user))
        type = npc_3dhud_can_study_skill;
    } else if (word == "bank" || word == "guildbank") {
      type = npc_3dhud_can_bank;
    } else if (word == "graduate") {
      type = npc_3dhud_can_graduate;
    } else if (word == "traffic") {
      type = npc_3dhud_can_traffic;
    } else if (word == "shop") {
      type = HudShopMark(queries.shopType ? queries.shopType(npc->ID) : -1);
    } else if (word == "smithing") {
      type = npc_3dhud_can_smith;
    } else if (word == "pet") {
      type = npc_3dhud_can_feed_pet;
    }
    if (type == 0) continue;
    if (!_SetNormalHud(type, kMarkActor[type])) return LogError(kCalls[type].call, __LINE__, kMethod), false;
    return true;
  }
  m_nNormalHud = 0;
  return true;
}

void CHudNpc::_DropUnusedMarks() {
  for (int32_t i = 0; i < npc_3dhud_count; ++i)
    if (i != m_nTaskHud && i != m_nNormalHud) DestroyMark(m_aNpc3DHud[i].pGraph);
}

bool CHudNpc::_Refresh3DHud() {
  static const char kMethod[] = "CHudNpc::_Refresh3DHud";
  if (!m_bVisible) {
    _DropUnusedMarks();
    return true;
  }
  CPresentNpc* npcCre = dynamic_cast<CPresentNpc*>(m_pPresentCre);
  SNpc* npc = npcCre ? npcCre->m_pNpcInfo : nullptr;
  CGameUser* user = GetUser();
  CGameCreature* creature = _GameCre();
  const char* missing = !npc                                  ? "pNpcInfo"
                        : !HudNpcQueries().haveTaskSystem()   ? "pTaskSys"
                        : !user                               ? "pUser"
                        : !creature                           ? "m_pPresentCre->GetCreature()"
                                                              : nullptr;
  if (missing) {
    LogError(missing, __LINE__, kMethod);
    _DropUnusedMarks();
    return false;
  }
  if (creature->GetInteractFlags(user->GetObjectId()) == 0) {
    m_nTaskHud = m_nNormalHud = 0;
    _DropUnusedMarks();
    return true;
  }
  bool ok = _Refresh3DNormalHud(npc);
  SHudNpcQueries& queries = HudNpcQueries();
  std::vector<int32_t> finish = npc->FinishTask, accept = npc->AcceptTask;
  for (int32_t group : npc->GroupTask) {
    std::vector<int32_t> tasks;
    if (queries.groupTasks) queries.groupTasks(group, tasks);
    finish.insert(finish.end(), tasks.begin(), tasks.end());
    accept.insert(accept.end(), tasks.begin(), tasks.end());
  }
  int32_t want = 0;
  for (int32_t task : finish)
    if (queries.canFinishTask && queries.canFinishTask(task, user, npc->ID)) {
      want = npc_3dhud_can_finish_task;
      break;
    }
  if (!want)
    for (int32_t task : accept)
      if (queries.canAcceptTask && queries.canAcceptTask(task, user)) {
        want = npc_3dhud_can_accept_task;
        break;
      }
  if (want != m_nTaskHud) {
    if (want == 0) {
      m_nTaskHud = 0;
    } else if (_MakeMark(want,
                         want == npc_3dhud_can_finish_task ? "m_aNpc3DHud[npc_3dhud_can_finish_task].pGraph"
                                                           : "m_aNpc3DHud[npc_3dhud_can_accept_task].pGraph",
                         kMethod)) {
      m_nTaskHud = want;
    } else {
      ok = false;
    }
  }
  _DropUnusedMarks();
  return ok;
}

bool CHudNpc::Tick(uint32_t) {
  if (!m_pPresentCre) return LogError("m_pPresentCre", __LINE__, "CHudNpc::Tick"), false;
  const EvVector3 at = m_pPresentCre->GetBodyPos(1.0f, true);
  EvVector3 dir(m_pPresentCre->m_vDir.x, m_pPresentCre->m_vDir.y, 0.0f);
  const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
  if (len > 0.0f) dir = EvVector3(dir.x / len, dir.y / len, 0.0f);
  else dir = EvVector3(0.0f, 1.0f, 0.0f);
  const EvVector3 up(0.0f, 0.0f, 1.0f);
  for (SNpc3DHud& slot : m_aNpc3DHud) {
    if (!slot.pGraph) continue;
    EvMatrix43& m = slot.pGraph->GetPlacementMatrix();
    // Rows: d x up, d, up; then the place.
    const EvVector3 side(dir.y * up.z - dir.z * up.y, dir.z * up.x - dir.x * up.z, dir.x * up.y - dir.y * up.x);
    m.row[0] = side;
    m.row[1] = dir;
    m.row[2] = up;
    m.row[3] = at;
  }
  return true;
}

bool CHudNpc::Render(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass) {
  if (!CHud::Render(camera, device, pass)) return LogError("nRetCode", __LINE__, "CHudNpc::Render"), false;
  for (SNpc3DHud& slot : m_aNpc3DHud) {
    if (!slot.pGraph) continue;
    slot.pGraph->SetSpeed(m_pPresentCre->m_fAlpha);
    if (!device) continue;
    const uint32_t depthTest = device->GetRenderState(ev_graph::EVGRS_DEPTH_TEST);
    device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 1);
    slot.pGraph->Render(device, pass);
    device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, depthTest);
  }
  return true;
}
