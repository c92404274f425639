#include "ui/ui_help.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/data/ev_ini.h"
#include "base/data/ev_table.h"
#include "client_events.h"
#include "client_expression.h"
#include "game_client.h"
#include "local_user.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/event/ghttp.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_scene/scene_position.h"
#include "shared/gs_sync/sync_events.h"
#include "shared/gs_task/gs_task.h"
#include "shared/gs_task/task_events.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_task/user_task.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/script_functions.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_character.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/pet_info.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/gs_npc/npc_tables.h"
#include "ui/ui_main.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "shared/gs_scene/scene_area.h"
#include "gs_item/gs_item_clt.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_modelview.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/game_expression.h"

EV_OBJECT_IMPLEMENT(CUiHelp, CGameObject, 0, nullptr)

namespace {

CUiHelp* g_pUiHelp = nullptr;

const uint32_t kTopicColour = 0xFF8276F4u;
const uint32_t kSearchColour = 0xFF00FF00u;
const char kPromptSection[] = "interface.basic.help";

// The widget at the path as its own class; the finder asserts on a missing
// one, a widget of another class counts as missing too.
template <class T>
void FindAs(const char* path, T** out) {
  ui::EvUiWidget* widget = nullptr;
  UiFindWidget(path, &widget);
  *out = dynamic_cast<T*>(widget);
  if (!*out && widget) {
    widget->Release();
    throw "widget of another class";
  }
}

void Broadcast1(EvEvent* ev, int32_t value) { GetEventBroadcast()->BroadcastEvent1(ev, EvArg('i', value)); }

// The integer of a script global; 0 when it is no number.
int32_t ScriptNumber(EvLuaBase* script, const char* name) {
  lua_State* L = script->GetLuaState();
  EvLua_GetGlobal(L, name);
  int32_t value = 0;
  if (EvLua_IsNumber(L, -1)) value = static_cast<int32_t>(std::trunc(EvLua_ToNumber(L, -1)));
  EvLua_Pop(L, 1);
  return value;
}

// ---- script functions ----

CGameUser* User() { return GetUser(); }

int Lua_GetUserLevel(lua_State* L) {
  EvLua_PushInt(L, User() ? User()->GetData().m_level : 0);
  return 1;
}
int Lua_GetUserParty(lua_State* L) {
  EvLua_PushInt(L, User() ? User()->GetData().m_party : 0);
  return 1;
}
int Lua_GetUserFaction(lua_State* L) {
  EvLua_PushInt(L, User() ? User()->GetData().m_faction : 0);
  return 1;
}
const char* StringArg(lua_State* L) { return EvLua_IsString(L, 1) ? EvLua_ToString(L, 1) : nullptr; }
int Lua_LanFind(lua_State* L) {
  const char* key = StringArg(L);
  EvLua_PushString(L, key ? LanFind(key) : "");
  return 1;
}
int Lua_SetPromptMsg(lua_State* L) {
  EvLua_PushBool(L, g_pUiHelp && g_pUiHelp->SetPromptMsg(StringArg(L)));
  return 1;
}
int Lua_SetPromptRichMsg(lua_State* L) {
  EvLua_PushBool(L, g_pUiHelp && g_pUiHelp->SetPromptRichMsg(StringArg(L)));
  return 1;
}
int Lua_SetPromptFile(lua_State* L) {
  EvLua_PushBool(L, g_pUiHelp && g_pUiHelp->SetPromptFile(StringArg(L)));
  return 1;
}
// The small pet's panel toggles as its button would when the pet is there.
int Lua_OpenSmallPetUi(lua_State*) {
  CGameSystemPet* pets = GetGameSystemPet();
  const SPetInfo* small = pets && User() ? pets->GetPetInfo(User(), PET_SLOT_SMALL) : nullptr;
  if (small && small->state != 0) Broadcast1(&g_evTogglePet, 4);
  return 0;
}
// The advice's equipment links put the item on, the part left to the client.
int Lua_SetEquipPart(lua_State* L) {
  CGsItemClt* items = GetGsItemClt();
  const bool sent = items && EvLua_IsNumber(L, 1) &&
                    items->EquipItem(static_cast<uint32_t>(EvLua_ToNumber(L, 1)), -1);
  EvLua_PushBool(L, sent);
  return 1;
}
int Lua_OpenUihelp(lua_State*) {
  if (g_pUiHelp) g_pUiHelp->OpenUihelp();
  return 0;
}

const SScriptFunction kScriptFunctions[] = {
    {"GetUserLevel", &Lua_GetUserLevel},   {"GetUserParty", &Lua_GetUserParty},
    {"GetUserFaction", &Lua_GetUserFaction}, {"LanFind", &Lua_LanFind},
    {"SetPromptMsg", &Lua_SetPromptMsg},   {"SetPromptRichMsg", &Lua_SetPromptRichMsg},
    {"SetPromptFile", &Lua_SetPromptFile}, {"OpenSmallPetUi", &Lua_OpenSmallPetUi},
    {"SetEquipPart", &Lua_SetEquipPart},   {"OpenUihelp", &Lua_OpenUihelp},
};

// ---- the advice document ----

std::string Attr(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + value + "\"";
}

std::string ItemLine(const std::string& text, const char* colour, const char* font, int fontSize,
                     const std::string& link) {
  std::string line = "<Line><Items><Item" + Attr("text", CUiHelp::EscapeMarkup(text));
  if (colour) line += Attr("color", colour);
  if (font) line += Attr("font", font);
  if (fontSize) line += Attr("fontsize", std::to_string(fontSize));
  if (!link.empty()) line += Attr("hlink", CUiHelp::EscapeMarkup(link));
  return line + "/></Items></Line>";
}

// The name of the scene area that holds the centre of a grid cell in the
// player's scene; empty where no area does (or before the scene loaded).
std::string AreaOfCell(int32_t cellX, int32_t cellY) {
  CPresent* present = GetPresent();
  CPresentScene* scene = present ? present->GetScene() : nullptr;
  const CSceneAreaMgr* areas = scene ? scene->GetSceneAreaMgr() : nullptr;
  if (!areas) return std::string();
  const float cell = float(CUiHelp::GRID_CELL);
  const SSceneArea* area = areas->FindArea((float(cellX) + 0.5f) * cell, (float(cellY) + 0.5f) * cell);
  return area ? area->name : std::string();
}

}  // namespace

CUiHelp* GetUiHelp() { return g_pUiHelp; }

CUiHelp::CUiHelp()
    : m_pScript(nullptr),
      m_nSearchDistance(0),
      m_nLimitTaskXian(0),
      m_nLimitTaskMo(0),
      m_bEnterWorldPending(false),
      m_bPromptsOn(true),
      m_pWorld(nullptr),
      m_pHelpIcon(nullptr),
      m_pHelpWindow(nullptr),
      m_pTopicList(nullptr),
      m_pTopicText(nullptr),
      m_pEventsWindow(nullptr),
      m_pEventsText(nullptr),
      m_pHelpBox(nullptr),
      m_pHelpBoxText(nullptr),
      m_pHand(nullptr),
      m_pHistoryButton(nullptr),
      m_pCloseButton(nullptr),
      m_pSearchButton(nullptr),
      m_pSearchList(nullptr),
      m_pSearchWindow(nullptr) {
  g_pUiHelp = this;
}

CUiHelp::~CUiHelp() {
  Uninit();
  if (g_pUiHelp == this) g_pUiHelp = nullptr;
}

void CUiHelp::LogError(const char* what, int line, const char* where) const {
  if (ev_base::EvLog* log = GameUiLog()) log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", what, line, where);
}

std::string CUiHelp::HelpFile(const std::string& name) const { return m_strHelpDir + name; }

namespace {
// Every document the help's text boxes show has its game expressions filled
// in for the local player as it is put in; the box keeps the values.
void Help_FilterRichText(ui::EvUiRichText* text) {
  SExprContent content(GetUser());
  Expr_ReplaceRichText(text, &content);
}
}  // namespace

bool CUiHelp::Init(UiLayerWorld* world) {
  Uninit();
  m_pWorld = world;
  auto escape = [this](ui::EvUiWidget* window) {
    if (m_pWorld && window) m_pWorld->AddEscapeWindow(window);
  };
  // 1. and 2. The windows and their text boxes.
  FindAs("layWorld.frmHelp", &m_pHelpWindow);
  escape(m_pHelpWindow);
  m_pHelpWindow->Hide();
  FindAs("layWorld.frmEvents", &m_pEventsWindow);
  escape(m_pEventsWindow);
  m_pEventsWindow->Hide();
  FindAs("layWorld.frmEvents.Content", &m_pEventsText);
  FindAs("layWorld.frmHelp.lstHelpInfo", &m_pTopicList);
  FindAs("layWorld.frmHelp.edtContext", &m_pTopicText);
  FindAs("layWorld.frmHelpbox", &m_pHelpBox);
  escape(m_pHelpBox);
  Bind(m_pHelpBox->m_OnHide, ui::UiHandler(&CUiHelp::OnHelpBoxHide, this));
  FindAs("layWorld.frmHelpbox.edbHelpIndex", &m_pHelpBoxText);
  for (ui::EvUiEditBox* box : {m_pTopicText, m_pHelpBoxText, m_pEventsText})
    if (box) box->m_RichTextHook = &Help_FilterRichText;
  // 3. The icon, the buttons, the search window and the pointing hand.
  FindAs("layWorld.btHelpIcon", &m_pHelpIcon);
  m_pHelpIcon->Hide();
  FindAs("layWorld.frmHelpbox.History", &m_pHistoryButton);
  FindAs("layWorld.frmHelpbox.Close", &m_pCloseButton);
  FindAs("layWorld.frmMiniMap.BtnSearch", &m_pSearchButton);
  FindAs("layWorld.frmMiniMap.frmSearch", &m_pSearchWindow);
  m_pSearchWindow->Hide();
  escape(m_pSearchWindow);
  FindAs("layWorld.frmMiniMap.frmSearch.LbSearchNpc", &m_pSearchList);
  FindAs("layWorld.frmHelpbox.firstEnterModel", &m_pHand);
  m_pHand->Hide();
  // 4. The looping hand model.
  if (ui::IUiModelFactory* models = ui::EvUiGetDesktop().GetModelFactory()) {
    if (ui::IUiModel* model = models->CreateModel("ui_help_hand")) {
      model->m_dSpeed = 1.0;
      if (model->PlayPose("effect"))
        if (ui::EvUiModelView* view = dynamic_cast<ui::EvUiModelView*>(m_pHand)) view->SetModel(model);
      model->Release();
    }
  }
  // 5. The search list's columns.
  m_pSearchList->RemoveAllColumns(false);
  const uint32_t left = 0;
  m_pSearchList->InsertColumn(LanFind("msg_npcnearby_name"), 160, 0xFFFFFF00u, -1, left, false);
  m_pSearchList->InsertColumn(LanFind("msg_npcnearby_area"), 160, 0xFFFFFF00u, -1, left, false);
  m_pSearchList->InsertColumn(LanFind("msg_npcnearby_pos"), 100, 0xFFFFFF00u, -1, left, true);
  // 6. The topics.
  m_pTopicList->RemoveAllColumns(false);
  m_pTopicList->RemoveAllRows(false);
  m_pTopicList->InsertColumn(LanFind("help_reference"), 180, kTopicColour, -1, left, false);
  m_pTopicList->SetDrawHeader(false, false);
  m_pTopicList->ClearSelection();
  {
    const std::string path = GetLocalizeCommonFile("help/help.csv");
    ev_base::EvCsv table;
    if (!table.LoadFile(path.c_str(), &LanFind, "table")) {
      LogError("nRetCode && \"Can not find the help.csv.\"", 170, "CUiHelp::Init");
      return false;
    }
    const int titleLine = table.FindRowOf("helpreference");
    if (titleLine < 0) {
      LogError("nTitleLine >= 0", 174, "CUiHelp::Init");
      return false;
    }
    table.m_iTitleRow = titleLine;
    int32_t index = 0;
    for (int line = titleLine + 1; line < table.GetLineCount(); ++line, ++index) {
      SHelpTopic topic;
      topic.nIndex = index;
      topic.strReference = table.GetByTitle(line, "helpreference");
      topic.strContentFile = table.GetByTitle(line, "contentfile");
      m_topics[index] = topic;
      m_pTopicList->InsertRow(-1, false, 20);
      m_pTopicList->SetItemText(index, 0, topic.strReference, kTopicColour);
    }
    m_pTopicList->Refresh();
  }
  // 7. The script.
  const std::string scriptPath = GetLocalizeCommonFile("help/help.lua");
  if (EvScriptMgr* manager = ScriptMgr()) m_pScript = manager->CreateScript();
  if (!m_pScript || !m_pScript->DoFile(scriptPath.c_str())) {
    if (ev_base::EvLog* log = GameUiLog()) log->Error("Can not load the help script %s.", scriptPath.c_str());
    if (m_pScript) ScriptMgr()->DestroyScript(m_pScript);
    m_pScript = nullptr;
    return false;
  }
  // 8. Its numbers.
  m_nSearchDistance = ScriptNumber(m_pScript, "NpcSearchDis");
  m_nLimitTaskXian = ScriptNumber(m_pScript, "LimitTaskIdFst_Xian");
  m_nLimitTaskMo = ScriptNumber(m_pScript, "LimitTaskIdFst_Mo");
  m_bEnterWorldPending = true;
  // 9. Its functions.
  PublishScriptFunctions(m_pScript, kScriptFunctions);
  if (CGameScriptRegMgr* registry = GetGameScriptRegMgr()) registry->RegisterAll(m_pScript);
  // 10. The help directory.
  m_strHelpDir = GetCommonDir() + "help/";
  // 11. The handlers.
  Bind(m_pTopicList->m_OnSelect, ui::UiHandler(&CUiHelp::OnTopicSelect, this));
  for (ui::EvUiEditBox* box : {m_pTopicText, m_pHelpBoxText, m_pEventsText})
    Bind(box->m_OnHyperLink, ui::UiHandler(&CUiHelp::OnTextLink, this));
  Bind(m_pHelpIcon->m_OnLClick, ui::UiHandler(&CUiHelp::OnHelpIconClick, this));
  Bind(m_pHistoryButton->m_OnLClick, ui::UiHandler(&CUiHelp::OnHistoryClick, this));
  Bind(m_pCloseButton->m_OnLClick, ui::UiHandler(&CUiHelp::OnCloseClick, this));
  Bind(m_pSearchButton->m_OnLClick, ui::UiHandler(&CUiHelp::OnSearchClick, this));
  Bind(m_pSearchList->m_OnMouseLDown, ui::UiHandler(&CUiHelp::OnSearchListLDown, this));
  // 12. The events.
  FreeAllSubscriptions(this);
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    events->Subscribe(&g_evConfigChange, this, EV_HANDLER(&CUiHelp::OnConfigChange));
    events->Subscribe(&g_evAcceptTask, this, EV_HANDLER(&CUiHelp::Event_CreatureAccpetTask));
    events->Subscribe(&g_evFinishTask, this, EV_HANDLER(&CUiHelp::Event_CreatureFinishTask));
    events->Subscribe(&g_evCreLevelUp, this, EV_HANDLER(&CUiHelp::Event_CreatureLevelUp));
    events->Subscribe(&g_evFirstEnterWorld, this, EV_HANDLER(&CUiHelp::Event_CreatureFirstEnterWorld));
    events->Subscribe(&g_evToggleNpcNearby, this, EV_HANDLER(&CUiHelp::OnToggleNpcNearby));
    events->Subscribe(&g_evReturnToSelChar, this, EV_HANDLER(&CUiHelp::OnReturnToSelChar));
    events->Subscribe(&g_evToggleTalent, this, EV_HANDLER(&CUiHelp::OnToggleTalent));
    events->Subscribe(&g_evTogglePet, this, EV_HANDLER(&CUiHelp::OnTogglePet));
    events->Subscribe(&g_evSevPetLevelUp, this, EV_HANDLER(&CUiHelp::Event_PetLevelUp));
    events->Subscribe(&g_evPetCallBack, this, EV_HANDLER(&CUiHelp::Event_PetCallBack));
  }
  // 13.
  m_pTopicText->SetLineSpacing(4);
  return true;
}

void CUiHelp::Bind(ui::EvUiEventHandlers& list, const ui::SUiEventHandler& handler) {
  if (list.Contains(handler)) return;
  list.Add(handler);
  m_bound.push_back({&list, handler});
}

void CUiHelp::ReleaseWidgets() {
  ui::EvUiWidget** widgets[] = {
      &m_pHelpIcon, &m_pHelpWindow, reinterpret_cast<ui::EvUiWidget**>(&m_pTopicList),
      reinterpret_cast<ui::EvUiWidget**>(&m_pTopicText), &m_pEventsWindow,
      reinterpret_cast<ui::EvUiWidget**>(&m_pEventsText), &m_pHelpBox,
      reinterpret_cast<ui::EvUiWidget**>(&m_pHelpBoxText), &m_pHand, &m_pHistoryButton, &m_pCloseButton,
      &m_pSearchButton, reinterpret_cast<ui::EvUiWidget**>(&m_pSearchList), &m_pSearchWindow};
  // After a failed start the UI engine is gone before its widgets' holders.
  const bool alive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  // The widgets outlive this object: their lists forget its handlers.
  if (alive) {
    for (const SBound& bound : m_bound) bound.list->Remove(bound.handler);
    for (ui::EvUiEditBox* box : {m_pTopicText, m_pHelpBoxText, m_pEventsText})
      if (box && box->m_RichTextHook == &Help_FilterRichText) box->m_RichTextHook = nullptr;
  }
  m_bound.clear();
  for (ui::EvUiWidget** w : widgets) {
    if (*w && alive) (*w)->Release();
    *w = nullptr;
  }
}

void CUiHelp::Uninit() {
  FreeAllSubscriptions(this);
  m_topics.clear();
  if (m_pScript) {
    if (EvScriptMgr* manager = ScriptMgr()) manager->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
  ReleaseWidgets();
}

// ---- topics --------------------------------------------------------------------------

void CUiHelp::SelectTopic(int32_t row) {
  if (m_pTopicList) m_pTopicList->SelectRow(row);
}

void CUiHelp::OnTopicSelect(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pTopicList || m_pTopicList->GetSelection().empty()) return;
  const auto found = m_topics.find(m_pTopicList->GetSelection().front());
  if (found == m_topics.end()) return;
  m_pTopicText->SetRichTextFile(HelpFile(found->second.strContentFile).c_str(), false);
}

void CUiHelp::OpenHelp() {
  SelectTopic(0);
  if (m_pHelpWindow) m_pHelpWindow->ShowAndFocus();
}

void CUiHelp::CloseHelp() {
  if (m_pHelpWindow) m_pHelpWindow->Hide();
}

void CUiHelp::OpenUihelp() {
  OpenHelp();
  SelectTopic(12);
}

// ---- prompts ---------------------------------------------------------------------------

bool CUiHelp::PutPrompt(const char* value, std::string SHelpPrompt::*slot) {
  if (!value) return false;
  if (!m_bPromptsOn) return true;
  m_prompt.*slot = value;
  if (m_pHelpIcon) m_pHelpIcon->Show();
  ui::EvUiRichText document;
  if (slot == &SHelpPrompt::strFile)
    document.LoadFromFile(HelpFile(value).c_str(), false, false);
  else
    document.LoadFromString(value, false, false);
  if (m_history.size() >= HISTORY_MAX) m_history.pop_front();
  m_history.push_back(document);
  return true;
}

bool CUiHelp::SetPromptMsg(const char* text) { return PutPrompt(text, &SHelpPrompt::strMsg); }
bool CUiHelp::SetPromptRichMsg(const char* text) { return PutPrompt(text, &SHelpPrompt::strRichMsg); }
bool CUiHelp::SetPromptFile(const char* file) { return PutPrompt(file, &SHelpPrompt::strFile); }

void CUiHelp::ShowHelpBoxFile(const char* name) {
  if (!m_pHelpBox || !m_pHelpBoxText) return;
  m_pHelpBoxText->SetTextString("");
  ui::EvUiRichText document;
  if (document.LoadFromFile(HelpFile(name ? name : "").c_str(), false, false)) {
    // Kept as shown: the box's filter has put the values of this moment in.
    m_pHelpBoxText->SetRichText(&document, true);
    if (m_history.size() >= HISTORY_MAX) m_history.pop_front();
    m_history.push_back(document);
    m_pHelpBoxText->AppendText("\n");
  }
  m_pHelpBox->ShowAndFocus();
}

void CUiHelp::OnHelpIconClick(ui::EvUiWidget*, ui::SUiEvent*) {
  m_pHelpIcon->Hide();
  m_pHelpBoxText->Clear();
  m_pHand->Hide();
  if (!m_prompt.strMsg.empty()) {
    m_pHelpBoxText->SetTextString(m_prompt.strMsg);
    m_pHelpBoxText->AppendText("\n");
  }
  if (!m_prompt.strFile.empty()) {
    ui::EvUiRichText document;
    if (document.LoadFromFile(HelpFile(m_prompt.strFile).c_str(), false, false)) {
      m_pHelpBoxText->SetRichText(&document, true);
      m_pHelpBoxText->AppendText("\n");
    }
  }
  if (!m_prompt.strRichMsg.empty()) {
    m_pHelpBoxText->SetRichTextString(m_prompt.strRichMsg.c_str(), true);
    m_pHelpBoxText->AppendText("\n");
  }
  m_pHelpBox->ShowAndFocus();
  m_prompt = SHelpPrompt();
}

void CUiHelp::OnHistoryClick(ui::EvUiWidget*, ui::SUiEvent*) {
  m_pHelpBox->Hide();
  m_pEventsText->Clear();
  for (ui::EvUiRichText& document : m_history) {
    m_pEventsText->SetRichText(&document, true);
    m_pEventsText->AppendText("\n");
  }
  m_pEventsWindow->ShowAndFocus();
}

void CUiHelp::OnCloseClick(ui::EvUiWidget*, ui::SUiEvent*) { m_pHelpBox->Hide(); }

void CUiHelp::OnHelpBoxHide(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pHand) m_pHand->Hide();
}

// ---- links -------------------------------------------------------------------------------

void CUiHelp::OnTextLink(ui::EvUiWidget*, ui::SUiEvent* event) {
  const ui::UiRichLink* link = event ? reinterpret_cast<const ui::UiRichLink*>(event->Arg1) : nullptr;
  if (link) OnLink(link->text);
}

void CUiHelp::OnLink(const std::string& text) {
  static const char kLocate[] = "move:locate?";
  static const char kRun[] = "script:run?";
  SGurl url;
  if (!url.Parse(text.c_str())) return;
  auto value = [&url](int i) -> std::string { return i < url.m_iPairCount ? url.m_pairs[i].m_szValue : ""; };
  if (text.compare(0, sizeof kLocate - 1, kLocate) == 0) {
    const std::string name = value(2);
    GetEventBroadcast()->BroadcastEvent3(&g_evAddMapNote, EvArg('i', atoi(value(0).c_str())),
                                         EvArg('i', atoi(value(1).c_str())), EvArg('s', name.c_str()));
  } else if (text.compare(0, sizeof kRun - 1, kRun) == 0) {
    if (m_pScript) m_pScript->DoString(value(0).c_str());
  }
}

// ---- settings and the return to character selection ------------------------------

void CUiHelp::OnConfigChange(const char* section) {
  if (section && *section && std::strcmp(section, kPromptSection) != 0) return;
  CGameClient* client = GetGameClient();
  if (!client) return;
  int value = 0;
  client->GetUserSettings().GetInt(kPromptSection, "ShowHelpPrompt", value);
  m_bPromptsOn = value != 0;
}

void CUiHelp::OnReturnToSelChar() {
  m_history.clear();
  m_bEnterWorldPending = true;
  if (m_pHelpIcon && m_pHelpIcon->getVisible()) {
    m_pHelpIcon->Hide();
    m_prompt = SHelpPrompt();
  }
  SetTalentFlicker(false);
  SetPetFlicker(false);
}

void CUiHelp::SetTalentFlicker(bool on) {
  ui::EvUiWidget* talent = m_pWorld ? m_pWorld->GetButton(UiLayerWorld::BTN_TALENT) : nullptr;
  if (!talent) return;
  // Lit up: a red highlight held on, and the flicker.
  if (on) talent->SetHighlightColor(0xFFE01111u);
  talent->SetHighlightLocked(on);
  talent->SetFlicker(on, talent->GetFlickerImage(), talent->GetFlickerCycle(), talent->GetFlickerTime());
}

void CUiHelp::OnToggleTalent(int32_t) { SetTalentFlicker(false); }
void CUiHelp::SetPetFlicker(bool on) {
  ui::EvUiWidget* frame = m_pWorld ? m_pWorld->GetCharacterFrames().GetFrame(1).frame : nullptr;
  if (!frame) return;
  frame->SetFlicker(on, frame->GetFlickerImage(), frame->GetFlickerCycle(), frame->GetFlickerTime());
}

void CUiHelp::OnTogglePet(int32_t) { SetPetFlicker(false); }

void CUiHelp::Event_PetLevelUp(int32_t userObject, int32_t slot) {
  if (!userObject) return LogError("userObj", 620, "CUiHelp::Event_PetLevelUp");
  if (!slot) return LogError("index", 621, "CUiHelp::Event_PetLevelUp");
  if (!m_pScript) return LogError("m_pScript", 622, "CUiHelp::Event_PetLevelUp");
  CGameWorld* world = GetGameWorld();
  CGameUser* owner = world ? world->FindUser(static_cast<uint32_t>(userObject)) : nullptr;
  CGameSystemPet* pets = GetGameSystemPet();
  if (!owner || !pets) return;
  const SPetInfo* pet = pets->GetPetInfo(owner, slot);
  if (!pet || pet->data.m_level < pets->MinLevHaveTalent) return;
  if (pet->freePoints > 0) {
    CallScript("OnPetLevelUp", "i", static_cast<int32_t>(pet->freePoints));
    SetPetFlicker(true);
  }
}

void CUiHelp::Event_PetCallBack(int32_t userObject, int32_t hungry) {
  if (!userObject) return LogError("userObj", 640, "CUiHelp::Event_PetCallBack");
  if (!m_pScript) return LogError("m_pScript", 641, "CUiHelp::Event_PetCallBack");
  CGameWorld* world = GetGameWorld();
  if (!world || !world->FindUser(static_cast<uint32_t>(userObject))) return;
  if (hungry) CallScript("OnSmallPetHungry", "");
  CGameSystemPet* pets = GetGameSystemPet();
  const SPetInfo* small = pets ? pets->GetPetInfo(GetUser(), 4) : nullptr;
  if (!small || small->state == 0) SetPetFlicker(false);
}

// ---- game events ----------------------------------------------------------------------

void CUiHelp::CallScript(const char* name, const char* signature, ...) {
  va_list args;
  va_start(args, signature);
  // The script's answer is not weighed: a failing function changes nothing here.
  CallScriptFuncV(m_pScript, nullptr, 0, name, signature, args);
  va_end(args);
}

void CUiHelp::Event_CreatureAccpetTask(void* creature, int32_t taskId) {
  if (!creature) return LogError("pUser", 496, "CUiHelp::Event_CreatureAccpetTask");
  if (!taskId) return LogError("nTaskId", 497, "CUiHelp::Event_CreatureAccpetTask");
  if (!m_pScript) return LogError("m_pScript", 498, "CUiHelp::Event_CreatureAccpetTask");
  if (creature == GetUser()) CallScript("OnAcceptTask", "i", taskId);
}

void CUiHelp::Event_CreatureFinishTask(void* creature, int32_t taskId) {
  if (!creature) return LogError("pUser", 511, "CUiHelp::Event_CreatureFinishTask");
  if (!taskId) return LogError("nTaskId", 512, "CUiHelp::Event_CreatureFinishTask");
  if (!m_pScript) return LogError("m_pScript", 513, "CUiHelp::Event_CreatureFinishTask");
  if (creature == GetUser()) CallScript("OnFinishTask", "i", taskId);
}

void CUiHelp::Event_CreatureFirstEnterWorld() {
  if (!m_pScript) return LogError("m_pScript", 526, "CUiHelp::Event_CreatureFirstEnterWorld");
  CallScript("OnFirstEnterWorld", "");
  if (m_pHand) m_pHand->Show();
}

void CUiHelp::Event_CreatureEnterWorld(CGameCreature* creature) {
  CGameUser* user = User();
  if (!user) return LogError("user", 500, "CUiHelp::Event_CreatureEnterWorld");
  if (!creature) return LogError("pUser", 502, "CUiHelp::Event_CreatureEnterWorld");
  if (!m_pScript) return LogError("m_pScript", 504, "CUiHelp::Event_CreatureEnterWorld");
  const int32_t limit = user->GetData().m_faction != 0 ? m_nLimitTaskMo : m_nLimitTaskXian;
  STaskInfo* task = GetTaskInfo(limit);
  CUserTask* tasks = GetUserTask(user);
  if (m_bEnterWorldPending && task && creature == user && user->GetData().m_level >= task->acceptMinLev && tasks &&
      tasks->CanDoAgain(limit, task->dayNum))
    CallScript("OnEnterWorld", "");
  m_bEnterWorldPending = false;
}

void CUiHelp::CollectAdvice(CGameUser* user, SHelpAdvice& advice) {
  const int32_t level = advice.nLevel;
  CSkillContainer* skills = user->GetSkills();
  // Skills of the player's party that can be studied now, from level 10 on.
  CGsSkill* skillSystem = FindGsSkill();
  CGameResTable<CSkillClass>* table = skillSystem ? skillSystem->GetSkillTable() : nullptr;
  if (level >= 10 && skills && table) {
    for (const auto& entry : table->GetIdIndex()) {
      const CSkillClass* skill = entry.second;
      if (!skill || skill->SkillParty != user->GetData().m_party || skill->IsTalent) continue;
      const CSkillInstance* known = skills->FindSkill(skill->ID);
      for (int32_t i = 1; i <= skill->SkillMaxLevel; ++i) {
        if (skill->GetStudyNeedLevel(i) > level + 9) break;
        if (known && known->GetLevel() >= i) continue;
        if (skills->CanStudySkill(skill->ID, i)) advice.skills.push_back({skill->Name, i});
      }
    }
  }
  if (skills) advice.nFreeTalentPoints = skills->GetFreeTalentPoints();
  // Equipment in the bags that the player can wear from this level on and
  // that beats what the first fitting part holds.
  CItemContainer* bags = user->GetBag();
  CCreatureEquipments* worn = user->GetEquipments();
  for (int b = 0; bags && b < bags->GetBagCount(); ++b) {
    CItemBag* bag = bags->GetBag(b);
    for (int r = 0; bag && r < bag->GetRows(); ++r)
      for (int c = 0; c < bag->GetColumns(); ++c) {
        CItemInstance* item = bag->GetItem(r, c);
        CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
        if (!itemClass || itemClass->m_UseType != 1 || itemClass->m_MinLevel != level) continue;
        const int party = item->GetParty();
        if (party != ITEM_PARTY_ANY && party != user->GetData().m_party) continue;
        std::vector<int> parts;
        if (!CCreatureEquipments::GetEquipParts(itemClass->m_Type, parts) || parts.empty()) continue;
        CItemInstance* current = worn ? worn->GetEquip(parts.front()) : nullptr;
        CItemClass* currentClass = current ? current->GetItemClass() : nullptr;
        if (current && (!currentClass || currentClass->m_MinLevel >= itemClass->m_MinLevel)) continue;
        advice.equipment.push_back({item->GetName(), GetItemColorARGB(item->GetColor()), item->m_Serial});
      }
  }
}

void CUiHelp::Event_CreatureLevelUp(void* creature) {
  if (!creature) return LogError("pGameCre", 540, "CUiHelp::Event_CreatureLevelUp");
  if (!m_pScript) return LogError("m_pScript", 541, "CUiHelp::Event_CreatureLevelUp");
  CGameUser* user = GetUser();
  if (!user || creature != static_cast<CGameCreature*>(user)) return;
  // The skill, talent and bag systems add their parts to the advice as
  // they come; the skill master is looked for only when a skill is listed.
  SHelpAdvice advice;
  advice.nLevel = user->GetData().m_level;
  CollectAdvice(user, advice);
  if (advice.nLevel <= 12 && !advice.skills.empty()) {
    if (const SNpcNearby* master = FindNearestSkillMaster()) {
      advice.bMasterFound = true;
      advice.masterName = master->pNpc->strName;
      advice.masterCellX = master->nCellX;
      advice.masterCellY = master->nCellY;
      advice.masterArea = AreaOfCell(master->nCellX, master->nCellY);
    }
  }
  CallScript("OnLevelUp", "i", advice.nLevel);
  const std::string document = WriteAdvice(advice);
  if (!document.empty()) CallScript("OnNewSkill", "s", document.c_str());
  if (advice.nFreeTalentPoints >= 1) SetTalentFlicker(true);
}

std::string CUiHelp::EscapeMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string CUiHelp::WriteAdvice(const SHelpAdvice& advice) {
  std::vector<std::string> lines;
  const bool listSkills = advice.nLevel >= 10 && !advice.skills.empty();
  if (listSkills) {
    lines.push_back(ItemLine(LanFind("msg_help_levelandskill"), "#ffff8000", "title", 18, ""));
    lines.push_back(ItemLine(LanFind("msg_help_searchskillmaster"), "#ffffff00", nullptr, 0, ""));
    for (const SHelpAdvice::Skill& skill : advice.skills)
      lines.push_back(ItemLine("  " + skill.name + "(" + LanFind("msg_level") + std::to_string(skill.level) + ")",
                               nullptr, nullptr, 0, ""));
    if (advice.nLevel <= 12) {
      lines.push_back("<Line/>");
      lines.push_back(ItemLine(LanFind("msg_help_toskillmaster"), "#ffff8000", "title", 16, ""));
      if (advice.bMasterFound) {
        char cell[32], colour[16];
        std::snprintf(cell, sizeof cell, "[%d,%d]", advice.masterCellX, advice.masterCellY);
        std::snprintf(colour, sizeof colour, "#%08x", 0xFF00FF00u);
        // Grid cells are numbers; the name is escaped with the whole link.
        const std::string link = "String:move:locate?px=" + std::to_string(advice.masterCellX) +
                                 "&py=" + std::to_string(advice.masterCellY) + "&hint=" + advice.masterName;
        const std::string area = advice.masterArea.empty() ? "" : "(" + advice.masterArea + ")";
        lines.push_back(ItemLine("  " + advice.masterName + cell + area, colour, "title", 0, link));
      }
    }
  }
  if (advice.nFreeTalentPoints >= 1) {
    if (listSkills) lines.push_back("<Line/>");
    lines.push_back(ItemLine(LanFind("msg_help_havetalentleftpoints"), "#ffff8000", "title", 18, ""));
    lines.push_back(ItemLine(std::string("  ") + LanFind("msg_help_talent_openui"), nullptr, "title", 17,
                             "String:script:run?name=ToggleTalentUi()"));
  }
  if (!advice.equipment.empty()) {
    if (!lines.empty()) lines.push_back("<Line/>");
    lines.push_back(ItemLine(LanFind("msg_help_canequip"), "#ffff8000", "title", 18, ""));
    for (const SHelpAdvice::Item& item : advice.equipment) {
      char colour[16];
      std::snprintf(colour, sizeof colour, "#%x", item.colour);
      lines.push_back(ItemLine("  " + item.name, colour, "title", 17,
                               "String:script:run?name=SetEquipPart(" + std::to_string(item.serial) + ")"));
    }
  }
  if (lines.empty()) return std::string();
  static const char kHead[] = "<UiRichText>";
  static const char kTail[] = "</UiRichText>";
  std::string document = kHead;
  for (const std::string& line : lines) {
    // The document keeps to its buffer: a line that would not fit ends it.
    if (document.size() + line.size() + sizeof kTail > ADVICE_MAX) break;
    document += line;
  }
  return document + kTail;
}

// ---- NPC index and search ------------------------------------------------------------

namespace {

int32_t Cell(float world) { return ScenePositionToInt(world / float(CUiHelp::GRID_CELL)); }

int32_t DistanceTo(const CGameUser* user, int32_t cellX, int32_t cellY) {
  const double dx = user->m_position.x / double(CUiHelp::GRID_CELL) - cellX;
  const double dy = user->m_position.y / double(CUiHelp::GRID_CELL) - cellY;
  // A player placed far off every map is as far away as an int holds.
  const double distance = std::sqrt(dx * dx + dy * dy);
  return distance < 2147483647.0 ? static_cast<int32_t>(distance) : INT32_MAX;
}

bool Offers(const SNpcIndexEntry& npc, const char* keyword) {
  return std::find(npc.funcs.begin(), npc.funcs.end(), keyword) != npc.funcs.end();
}

}  // namespace

const SNpcNearby* CUiHelp::FindNearestSkillMaster() {
  m_vecNearby.clear();
  CGameUser* user = GetUser();
  if (!user) return nullptr;
  const SCreData& data = user->GetData();
  for (const SNpcIndexEntry& npc : m_vecNpcIndex) {
    if (npc.nParty != data.m_party || (npc.nFaction != data.m_faction && npc.nFaction != 2)) continue;
    for (const std::string& func : npc.funcs) {
      if (func != "skill_study") continue;
      SNpcNearby near;
      near.nCellX = Cell(npc.x);
      near.nCellY = Cell(npc.y);
      near.nDistance = DistanceTo(user, near.nCellX, near.nCellY);
      near.pNpc = &npc;
      m_vecNearby.push_back(near);
    }
  }
  std::stable_sort(m_vecNearby.begin(), m_vecNearby.end(),
                   [](const SNpcNearby& a, const SNpcNearby& b) { return a.nDistance < b.nDistance; });
  if (m_vecNearby.size() > 1) m_vecNearby.resize(1);
  return m_vecNearby.empty() ? nullptr : &m_vecNearby.front();
}

void CUiHelp::RefreshNpcSearch() {
  CGameUser* user = GetUser();
  if (!user || user->IsInEctype() || !m_pSearchList) return;
  m_vecNearby.clear();
  const SCreData& data = user->GetData();
  for (const SNpcIndexEntry& npc : m_vecNpcIndex) {
    if (npc.nFaction != data.m_faction && npc.nFaction != 2) continue;
    SNpcNearby near;
    near.nCellX = Cell(npc.x);
    near.nCellY = Cell(npc.y);
    near.nDistance = DistanceTo(user, near.nCellX, near.nCellY);
    near.pNpc = &npc;
    if (near.nDistance <= m_nSearchDistance) m_vecNearby.push_back(near);
  }
  m_pSearchList->RemoveAllRows(false);
  if (m_vecNearby.empty()) {
    m_pSearchList->Refresh();
    return;
  }
  std::vector<SNpcNearby> rows;
  for (const char* keyword : {"smithing", "soulstone", "bank", "mail", "skill_study", "shop"}) {
    for (auto it = m_vecNearby.begin(); it != m_vecNearby.end();) {
      if (Offers(*it->pNpc, keyword)) {
        rows.push_back(*it);
        it = m_vecNearby.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::stable_sort(m_vecNearby.begin(), m_vecNearby.end(), [](const SNpcNearby& a, const SNpcNearby& b) {
    return a.pNpc->funcs.size() > b.pNpc->funcs.size();
  });
  rows.insert(rows.end(), m_vecNearby.begin(), m_vecNearby.end());
  for (const SNpcNearby& near : rows) {
    const int32_t row = m_pSearchList->getLineCount();
    m_pSearchList->InsertRow(-1, false, 20);
    char cell[32];
    std::snprintf(cell, sizeof cell, "%d,%d", near.nCellX, near.nCellY);
    m_pSearchList->SetItemText(row, 0, near.pNpc->strName, kSearchColour);
    m_pSearchList->SetItemText(row, 1, AreaOfCell(near.nCellX, near.nCellY), kSearchColour);
    m_pSearchList->SetItemText(row, 2, cell, kSearchColour);
  }
  m_pSearchList->Refresh();
}

void CUiHelp::OnToggleNpcNearby(int32_t value) {
  if (value == 2 || !m_pSearchWindow) return;
  if (m_pSearchWindow->getVisible()) {
    m_pSearchWindow->Hide();
    return;
  }
  m_pSearchWindow->ShowAndFocus();
  RefreshNpcSearch();
}

void CUiHelp::OnSearchClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  if (user && user->IsInEctype()) {
    ChatSystemMessage(LanFind("msg_npcnearby_ectype_forbid"), CHAT_MSG_CENTER, CHANNEL_SYSTEM, nullptr, nullptr);
    return;
  }
  Broadcast1(&g_evToggleNpcNearby, 4);
}

void CUiHelp::OnSearchListLDown(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pSearchList || m_pSearchList->GetSelection().empty()) return;
  const int32_t row = m_pSearchList->GetSelection().front();
  const std::string name = m_pSearchList->GetItemText(row, 0);
  const std::string position = m_pSearchList->GetItemText(row, 2);
  const size_t comma = position.find(',');
  if (comma == std::string::npos) return;
  const int32_t x = atoi(position.substr(0, comma).c_str());
  const int32_t y = atoi(position.substr(comma + 1).c_str());
  GetEventBroadcast()->BroadcastEvent3(&g_evAddMapNote, EvArg('i', x), EvArg('i', y), EvArg('s', name.c_str()));
}

namespace {

// The NPC table's row of an index entry.
bool LookupNpcRow(uint32_t resId, SNpcIndexEntry* entry, int32_t* type) {
  const SNpc* row = resId <= 0xFFFFu ? GetNpcData(static_cast<int32_t>(resId)) : nullptr;
  if (!row) return false;
  entry->strName = row->Name;
  entry->nFaction = row->BelongFaction;
  entry->nParty = row->NpcParty;
  entry->funcs = row->Func;
  *type = row->Type;
  return true;
}

CUiHelp::NpcLookup s_npcLookup = &LookupNpcRow;

}  // namespace

CUiHelp::NpcLookup CUiHelp::SetNpcLookup(NpcLookup lookup) {
  NpcLookup old = s_npcLookup;
  s_npcLookup = lookup ? lookup : &LookupNpcRow;
  return old;
}

void CUiHelp::BuildNpcIndex() {
  m_vecNpcIndex.clear();
  const std::string path = GetLocalizeCommonFile("scene/Scene01Npcs.lua");
  EvScriptMgr* manager = ScriptMgr();
  EvLuaBase* script = manager ? manager->CreateScript() : nullptr;
  ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (!script || !script->DoFile(path.c_str())) {
    if (log) log->Error("[CSceneCache::BuildBlockNpcIndex] Load Script %s Error\n", path.c_str());
    if (script) manager->DestroyScript(script);
    return;
  }
  lua_State* L = script->GetLuaState();
  const char* tableName = nullptr;
  if (const char* error = CallScriptFunc(script, "GetName", ":s", &tableName)) {
    if (log) log->Error("Script %s Error: %s\n", path.c_str(), error);
    manager->DestroyScript(script);
    return;
  }
  const std::string name = tableName ? tableName : "";
  EvLua_GetGlobal(L, name.c_str());
  if (EvLua_IsTable(L, -1)) {
    // The index files number their NPCs from 0: element 0 and the run of
    // elements from 1 are read.
    int size = 0;
    for (;; ++size) {
      EvLua_RawGetI(L, -1, size + 1);
      const bool present = !EvLua_IsNil(L, -1);
      EvLua_Pop(L, 1);
      if (!present) break;
    }
    for (int i = 0; i <= size; ++i) {
      EvLua_RawGetI(L, -1, i);
      if (!EvLua_IsTable(L, -1)) {
        EvLua_Pop(L, 1);
        continue;
      }
      auto field = [L](const char* key) {
        EvLua_PushString(L, key);
        EvLua_GetTable(L, -2);
        const double v = EvLua_IsNumber(L, -1) ? EvLua_ToNumber(L, -1) : 0.0;
        EvLua_Pop(L, 1);
        return v;
      };
      SNpcIndexEntry entry;
      entry.resId = static_cast<uint32_t>(field("resId"));
      entry.x = static_cast<float>(field("x"));
      entry.y = static_cast<float>(field("y"));
      EvLua_Pop(L, 1);
      int32_t type = 0;
      if (!s_npcLookup(entry.resId, &entry, &type) || type != 1) continue;
      if (entry.funcs.size() > 1 || (entry.funcs.size() == 1 && entry.funcs[0] != "talk"))
        m_vecNpcIndex.push_back(entry);
    }
  }
  EvLua_Pop(L, 1);
  manager->DestroyScript(script);
}
