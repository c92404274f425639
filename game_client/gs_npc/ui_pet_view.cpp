#include "gs_npc/ui_pet_view.h"

#include <cstdio>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"

#include "local_user.h"
#include "gs_guild/gs_guild_clt.h"
#include "gs_npc/ui_guild_pet_view.h"
#include "gs_npc/gs_pet_clt.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/pet_info.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/game_expression.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "ui/evui_richtext.h"
#include "ui/ui_common.h"
#include "gs_skill/gs_skill_talent_clt_ui_hint.h"
#include "client_events.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_progressbar.h"

EV_OBJECT_IMPLEMENT(CUiPetBaseView, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiPetView, CUiPetBaseView, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiSmallPetView, CUiPetBaseView, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiCombatPetView, CUiPetBaseView, 0, nullptr)

namespace {

// The guild spirit page belongs to the guild client.
CUiGuildPetView* GuildPage() {
  CGsGuildClt* guild = GetGsGuildClt();
  return guild ? guild->GetPetView() : nullptr;
}

void ReleaseBar(ui::EvUiProgressBar*& w) {
  ui::EvUiWidget* widget = w;
  ReleaseWidget(widget);
  w = nullptr;
}

void BindBar(const std::string& path, ui::EvUiProgressBar** out) {
  ui::EvUiWidget* w = nullptr;
  BindWidget(path, &w);
  *out = dynamic_cast<ui::EvUiProgressBar*>(w);
  if (w && !*out) ReleaseWidget(w);
}

void SetText(ui::EvUiWidget* w, const std::string& text) {
  if (w) w->SetTextString(text);
}
void Enable(ui::EvUiWidget* w, bool on) {
  if (!w) return;
  if (on) w->Enable();
  else w->Disable();
}
std::string Over(int64_t a, int64_t b) { return std::to_string(a) + "/" + std::to_string(b); }
void SetBar(ui::EvUiProgressBar* bar, double value, const std::string& text) {
  if (!bar) return;
  bar->SetValue(value);
  bar->SetTextString(text);
}

CPetList* PlayerPets() {
  CGameSystemPetClt* pets = GetGsPetClt();
  CGameUser* user = GetUser();
  return pets && user ? pets->GetPetList(user) : nullptr;
}

CGameNpc* NpcById(int32_t id) {
  CGameWorld* world = GetGameWorld();
  CGameObject* object = world && id ? world->FindObject(static_cast<uint32_t>(id)) : nullptr;
  return object && object->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(object) : nullptr;
}

bool SendPet(const EvEvent* ev, std::initializer_list<EvArg> args) {
  CGameSystemPetClt* pets = GetGsPetClt();
  return pets && pets->ProcessRemoteEventArgs(0, ev, static_cast<int>(args.size()), args.begin());
}

std::string FormatName(const char* format, const std::string& name, size_t limit) {
  std::string out = format ? format : "";
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, name);
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace

bool PetViewIsChecked(const ui::EvUiWidget* widget) {
  const auto* check = dynamic_cast<const ui::EvUiCheckButton*>(widget);
  return check && check->GetChecked();
}

void PetViewSetChecked(ui::EvUiWidget* widget, bool checked) {
  if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(widget)) check->SetChecked(checked);
}

// ---- the pet list and the all-pets form ------------------------------------------------

CUiPetView::CUiPetView()
    : m_pList(nullptr), m_pPortrait(nullptr), m_pPlayerName(nullptr), m_pCarried(nullptr), m_pCarriedName(nullptr),
      m_pCarriedLevel(nullptr), m_pCarriedHp(nullptr), m_pCarriedMp(nullptr), m_pSave(nullptr), m_pFree(nullptr),
      m_pClose(nullptr), m_pAll(nullptr), m_pCurrentTab(nullptr), m_nCarriedId(-1), m_nSelectedId(0),
      m_nSelectionKind(0), m_nSelectedButton(0), m_dwViewed(0), m_bSubscribed(false) {
  for (int i = 0; i < STORED_ROWS; ++i)
    m_apStored[i] = m_apStoredName[i] = m_apStoredLevel[i] = m_apStoredHp[i] = m_apStoredMp[i] = nullptr;
  for (ui::EvUiWidget*& tab : m_apTab) tab = nullptr;
  for (IUiGameWidget*& page : m_tabPages) page = nullptr;
}

CUiPetView::~CUiPetView() {
  FreeAllSubscriptions(this);
  Uninit();
}

bool CUiPetView::Uninit() {
  // The widgets outlive the panel: none may call it afterwards.
  if (DesktopRunning()) {
    if (m_pList) m_pList->m_OnHide.Remove(ui::UiHandler(&CUiPetView::OnListHide, this));
    if (m_pCarried) m_pCarried->m_OnLClick.Remove(ui::UiHandler(&CUiPetView::OnCarriedClick, this));
    for (ui::EvUiWidget* row : m_apStored)
      if (row) row->m_OnLClick.Remove(ui::UiHandler(&CUiPetView::OnStoredClick, this));
    if (m_pSave) m_pSave->m_OnLClick.Remove(ui::UiHandler(&CUiPetView::OnSaveClick, this));
    if (m_pFree) m_pFree->m_OnLClick.Remove(ui::UiHandler(&CUiPetView::OnFreeClick, this));
    if (m_pClose) m_pClose->m_OnLClick.Remove(ui::UiHandler(&CUiPetView::OnCloseClick, this));
    for (ui::EvUiWidget* tab : m_apTab)
      if (tab) tab->m_OnLClick.Remove(ui::UiHandler(&CUiPetView::OnTabClick, this));
  }
  for (ui::EvUiWidget** w : {&m_pList, &m_pPortrait, &m_pPlayerName, &m_pCarried, &m_pCarriedName, &m_pCarriedLevel,
                             &m_pCarriedHp, &m_pCarriedMp, &m_pSave, &m_pFree, &m_pClose, &m_pAll})
    ReleaseWidget(*w);
  for (int i = 0; i < STORED_ROWS; ++i) {
    ReleaseWidget(m_apStored[i]);
    ReleaseWidget(m_apStoredName[i]);
    ReleaseWidget(m_apStoredLevel[i]);
    ReleaseWidget(m_apStoredHp[i]);
    ReleaseWidget(m_apStoredMp[i]);
  }
  for (ui::EvUiWidget*& tab : m_apTab) ReleaseWidget(tab);
  m_pCurrentTab = nullptr;
  m_storedIds.clear();
  return true;
}

bool CUiPetView::Init() {
  Uninit();
  const std::string list = "layWorld.frPetui", rows = list + ".frmPetList";
  BindWidget(list, &m_pList);
  BindWidget(list + ".btPlayerImg", &m_pPortrait);
  BindWidget(list + ".lbPlayName", &m_pPlayerName);
  BindWidget(rows + ".labCarrayPet", &m_pCarried);
  BindWidget(rows + ".lbPetName", &m_pCarriedName);
  BindWidget(rows + ".lbPetLev", &m_pCarriedLevel);
  BindWidget(rows + ".prgHpPet", &m_pCarriedHp);
  BindWidget(rows + ".prgMpPet", &m_pCarriedMp);
  for (int i = 0; i < STORED_ROWS; ++i) {
    const std::string n = std::to_string(i + 1);
    BindWidget(rows + ".labStoragePet" + n, &m_apStored[i]);
    BindWidget(rows + ".lbSavePetName" + n, &m_apStoredName[i]);
    BindWidget(rows + ".lbPetLev" + n, &m_apStoredLevel[i]);
    BindWidget(rows + ".pgbHpPet" + n, &m_apStoredHp[i]);
    BindWidget(rows + ".pgbMpPet" + n, &m_apStoredMp[i]);
  }
  BindWidget(list + ".btSavePet", &m_pSave);
  BindWidget(list + ".btPetFree", &m_pFree);
  BindWidget(list + ".btPetClose", &m_pClose);
  BindWidget("layWorld.frmAllPet", &m_pAll);
  const char* const tabs[TABS] = {"chkSmallPet", "chkGuildSpirit", "chkCombatPet"};
  for (int i = 0; i < TABS; ++i) BindWidget(std::string("layWorld.frmAllPet.") + tabs[i], &m_apTab[i]);
  if (m_pList) m_pList->m_OnHide.Add(ui::UiHandler(&CUiPetView::OnListHide, this));
  if (m_pCarried) m_pCarried->m_OnLClick.Add(ui::UiHandler(&CUiPetView::OnCarriedClick, this));
  for (ui::EvUiWidget* row : m_apStored)
    if (row) row->m_OnLClick.Add(ui::UiHandler(&CUiPetView::OnStoredClick, this));
  if (m_pSave) m_pSave->m_OnLClick.Add(ui::UiHandler(&CUiPetView::OnSaveClick, this));
  if (m_pFree) m_pFree->m_OnLClick.Add(ui::UiHandler(&CUiPetView::OnFreeClick, this));
  if (m_pClose) m_pClose->m_OnLClick.Add(ui::UiHandler(&CUiPetView::OnCloseClick, this));
  for (ui::EvUiWidget* tab : m_apTab)
    if (tab) tab->m_OnLClick.Add(ui::UiHandler(&CUiPetView::OnTabClick, this));
  UiLayerWorld* world = GetUiLayerWorld();
  if (m_pAll) {
    if (world) world->AddEscapeWindow(m_pAll);
    m_pAll->Hide();
  }
  for (ui::EvUiWidget* button : {m_pCarried, m_apStored[0], m_apStored[1], m_apStored[2]}) {
    if (!button) continue;
    button->ModifyFlag(ui::UIFLAG_MOUSEEVENT, 0);
    button->Show();
  }
  m_nSelectionKind = m_nSelectedButton = 0;
  m_dwViewed = 0;
  m_nCarriedId = -1;
  m_nSelectedId = 0;
  m_storedIds.clear();
  if (world && m_pList) world->RegisterPanelForm(m_pList, true);
  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evCreLeaveWorld, this, EV_HANDLER(&CUiPetView::OnCreLeaveWorld));
      m_bSubscribed = true;
    }
  }
  if (m_pList) m_pList->Hide();
  return true;
}

void CUiPetView::Refresh() {
  if (m_pList && m_pList->getVisible()) RefreshList();
}

void CUiPetView::Show() {
  RefreshList();
  if (m_pList) m_pList->Show();
}

void CUiPetView::Hide() {
  if (m_pList) m_pList->Hide();
}

bool CUiPetView::IsVisible() const { return m_pAll && m_pAll->getVisible(); }

void CUiPetView::HideAllPetForm() {
  if (m_pAll) m_pAll->Hide();
}

void CUiPetView::RefreshEntry(bool resetSelection) {
  if (resetSelection) m_nSelectedButton = 0;
  RefreshIfShown();
}

void CUiPetView::ClearSelection() {
  m_nCarriedId = -1;
  m_nSelectedId = 0;
  m_storedIds.clear();
  m_nSelectionKind = 0;
}

void CUiPetView::ClearBackgrounds() {
  for (ui::EvUiWidget* button : {m_pCarried, m_apStored[0], m_apStored[1], m_apStored[2]})
    if (button) button->SetBackgroundImageObject(nullptr);
}

void CUiPetView::Highlight(ui::EvUiWidget* button) {
  ClearBackgrounds();
  ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
  ui::IUiImage* image = images && button ? images->CreateImage("uitex_201") : nullptr;
  if (!image) return;
  image->m_dwColor = 0xFFFFFF00;
  image->m_iColorMode = 1;
  image->SetSourceRect(ui::SUiRect(20, 130, 59, 148));
  image->SetTransparency(0.3);
  button->SetBackgroundImageObject(image);
  image->Release();
}

void CUiPetView::RefreshList() {
  ClearSelection();
  SetText(m_pSave, LanFind("msg_pet_view_s_and_c"));
  Enable(m_pSave, false);
  Enable(m_pFree, false);
  CPetList* pets = PlayerPets();
  if (!pets) return;
  CGameUser* user = GetUser();
  if (user) {
    const SModel* model = user->GetModel();
    ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
    ui::IUiImage* portrait = model && images && m_pPortrait ? images->CreateImage(model->headIcon.c_str()) : nullptr;
    if (portrait) {
      m_pPortrait->SetBackgroundImageObject(portrait);
      portrait->Release();
    }
    SetText(m_pPlayerName, user->GetData().m_name);
  }
  if (m_pCarried) m_pCarried->SetBackgroundImageObject(nullptr);
  for (ui::EvUiWidget* w : {m_pCarriedName, m_pCarriedLevel, m_pCarriedHp, m_pCarriedMp}) ShowWidget(w, false);
  for (int i = 0; i < STORED_ROWS; ++i) {
    ShowWidget(m_apStored[i], false);
    if (m_apStored[i]) m_apStored[i]->SetBackgroundImageObject(nullptr);
    for (ui::EvUiWidget* w : {m_apStoredName[i], m_apStoredLevel[i], m_apStoredHp[i], m_apStoredMp[i]})
      ShowWidget(w, false);
  }
  // A pet's figures follow the class of its own NPC kind.
  auto takeParty = [](SPetInfo* record) {
    if (const SNpc* row = GetNpcData(record->npcId)) {
      record->data.m_party = static_cast<uint8_t>(row->NpcParty);
      record->data.Recompute();
    }
  };
  if (SPetInfo* active = pets->GetActivePet()) {
    takeParty(active);
    m_nCarriedId = active->key;
    SetText(m_pCarriedName, active->data.m_name);
    SetText(m_pCarriedLevel, std::to_string(active->data.m_level));
    ShowWidget(m_pCarriedName, true);
    ShowWidget(m_pCarriedLevel, true);
  }
  for (int slot = 0; slot <= PET_SLOT_SPECIAL; ++slot) {
    SPetInfo* record = pets->GetSlot(slot);
    if (record && record->state == 0) m_storedIds.push_back(slot);
  }
  for (size_t i = 0; i < m_storedIds.size() && i < STORED_ROWS; ++i) {
    SPetInfo* record = pets->GetRecord(m_storedIds[i]);
    ShowWidget(m_apStored[i], true);
    if (!record) continue;
    takeParty(record);
    SetText(m_apStoredName[i], record->data.m_name);
    SetText(m_apStoredLevel[i], std::to_string(record->data.m_level));
    ShowWidget(m_apStoredName[i], true);
    ShowWidget(m_apStoredLevel[i], true);
  }
  if (m_nSelectedButton == 1) {
    if (m_nCarriedId != -1) SelectCarried();
  } else if (m_nSelectedButton >= 2 && m_nSelectedButton <= 4) {
    SelectStored(m_nSelectedButton - 1);
  }
}

void CUiPetView::SelectCarried() {
  if (m_nCarriedId == -1) return;
  m_nSelectedId = m_nCarriedId;
  SetText(m_pSave, LanFind("msg_pet_view_storage"));
  Enable(m_pSave, true);
  Enable(m_pFree, true);
  Highlight(m_pCarried);
  m_nSelectionKind = 1;
  m_nSelectedButton = 1;
}

void CUiPetView::SelectStored(int row) {
  CPetList* pets = PlayerPets();
  const int k = row - 1;
  // The row must lie within the stored combat pets as well as the listed ids:
  // a puppet kept in its slot is listed but is not one of them.
  if (!pets || k < 0 || k >= STORED_ROWS || k >= pets->CountStored() || k >= static_cast<int>(m_storedIds.size())) {
    if (m_nSelectedButton == row + 1) m_nSelectedButton = 0;
    return;
  }
  m_nSelectedId = m_storedIds[static_cast<size_t>(k)];
  SetText(m_pSave, LanFind("msg_pet_view_carry"));
  Enable(m_pSave, true);
  Enable(m_pFree, true);
  Highlight(m_apStored[k]);
  m_nSelectionKind = 2;
  m_nSelectedButton = row + 1;
}

void CUiPetView::OnListHide(ui::EvUiWidget*, ui::SUiEvent*) {
  ClearSelection();
  m_nSelectedButton = 0;
}

void CUiPetView::OnCarriedClick(ui::EvUiWidget*, ui::SUiEvent*) { SelectCarried(); }

void CUiPetView::OnStoredClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  for (int i = 0; i < STORED_ROWS; ++i)
    if (sender && m_apStored[i] == sender) return SelectStored(i + 1);
}

void CUiPetView::OnSaveClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_nSelectionKind == 1) SendPet(&g_evC2SSavePet, {});
  else if (m_nSelectionKind == 2) SendPet(&g_evC2SCarryPet, {EvArg('i', m_nSelectedId)});
  else return;
  m_nSelectedButton = 0;
}

void CUiPetView::OnFreeClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CPetList* pets = PlayerPets();
  SPetInfo* record = pets && m_nSelectedId != -1 ? pets->GetSlot(m_nSelectedId) : nullptr;
  ui::EvUiMessageBox* box = record && g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CUiPetView::OnFreeOk, this));
  box->m_iUserValue1 = m_nSelectedId;
  box->Show(FormatName(LanFind("msg_pet_free_ask_p"), record->data.m_name, 255).c_str(), "", true, true);
}

void CUiPetView::OnFreeOk(ui::EvUiWidget*, ui::SUiEvent* event) {
  const auto* box = event ? reinterpret_cast<const ui::EvUiMessageBox*>(event->Arg1) : nullptr;
  SendPet(&g_evC2SFreePet, {EvArg('i', box ? box->m_iUserValue1 : m_nSelectedId)});
  m_nSelectedButton = 0;
}

void CUiPetView::OnCloseClick(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiPetView::OnTabClick(ui::EvUiWidget* sender, ui::SUiEvent*) { SelectTab(sender); }

void CUiPetView::SelectTab(ui::EvUiWidget* tab) {
  CGameSystemPetClt* pets = GetGsPetClt();
  if (pets) {
    if (pets->GetSmallPetView()) pets->GetSmallPetView()->Hide();
    if (pets->GetCombatPetView()) pets->GetCombatPetView()->Hide();
  }
  if (CUiGuildPetView* guildPage = GuildPage()) guildPage->Hide();
  for (ui::EvUiWidget* t : m_apTab) PetViewSetChecked(t, false);
  for (int i = 0; i < TABS; ++i) {
    if (m_apTab[i] != tab || !tab) continue;
    IUiGameWidget* shown = m_tabPages[i];
    if (!shown) return;
    m_pCurrentTab = tab;
    shown->Show();
    PetViewSetChecked(tab, true);
  }
}

void CUiPetView::RefreshPetTabs(IUiGameWidget* page) {
  CGameSystemPetClt* pets = GetGsPetClt();
  CPetList* list = PlayerPets();
  CGameUser* user = GetUser();
  IUiGameWidget* candidates[TABS] = {nullptr, nullptr, nullptr};
  const char* texts[TABS] = {"msg_pet_noncombat", "msg_pet_guild", "msg_pet_combat"};
  SPetInfo* small = list ? list->GetSmallPet() : nullptr;
  if (small && small->state != 0 && pets) candidates[0] = pets->GetSmallPetView();
  CUiGuildPetView* guildPage = GuildPage();
  if (guildPage && guildPage->CollectSpirits()) candidates[1] = guildPage;
  if (user && user->GetPet() && pets) candidates[2] = pets->GetCombatPetView();
  ui::EvUiWidget* current = m_apTab[0];
  int place = 0;
  for (int i = 0; i < TABS; ++i) {
    if (!candidates[i]) continue;
    ui::EvUiWidget* tab = m_apTab[place];
    m_tabPages[place] = candidates[i];
    if (tab) {
      tab->Show();
      tab->SetTextString(LanFind(texts[i]));
    }
    if (candidates[i] == page) current = tab;
    ++place;
  }
  if (place == 0) current = nullptr;
  for (int i = place; i < TABS; ++i) {
    IUiGameWidget* old = m_tabPages[i];
    ShowWidget(m_apTab[i], false);
    m_tabPages[i] = nullptr;
    if (old && old->IsVisible() && current == m_apTab[i]) current = m_apTab[0];
  }
  if (current && place > 0) {
    SelectTab(current);
    if (m_pAll) m_pAll->ShowAndFocus();
    return;
  }
  if (m_pAll && m_pAll->getVisible()) {
    m_pAll->Hide();
    return;
  }
  if (user) user->SendChatMsg(user, LanFind("msg_pet_none"), 7, nullptr, nullptr, 17);
}

void CUiPetView::OnCreLeaveWorld(void* creature) {
  CGameObject* object = static_cast<CGameObject*>(creature);
  if (!IsVisible() || !object || !object->IsKindOf(&CGameNpc::ms_classType)) return;
  CPetList* pets = PlayerPets();
  SPetInfo* small = pets ? pets->GetSmallPet() : nullptr;
  CGameNpc* npc = static_cast<CGameNpc*>(object);
  CGameUser* user = GetUser();
  const SNpc* row = npc->GetNpcRes();
  const bool spirit = user && user->m_guildId && npc->m_guildId == user->m_guildId && row && row->AIType == "guild_pet";
  if ((small && npc->GetObjectId() == small->key) || spirit) RefreshPetTabs(nullptr);
}

// ---- the small-pet page --------------------------------------------------------------------

CUiSmallPetView::CUiSmallPetView()
    : m_pForm(nullptr), m_pName(nullptr), m_pLevel(nullptr), m_pHappy(nullptr), m_pExp(nullptr), m_pPoints(nullptr),
      m_pSkills(nullptr), m_pRename(nullptr), m_pRenamesLeft(nullptr), m_pFeed(nullptr), m_wFoodId(0),
      m_bSubscribed(false), m_bHiding(false) {
  for (int i = 0; i < ATTRIBUTES; ++i) m_apAttr[i] = m_apAdd[i] = nullptr;
  for (int i = 0; i < SKILLS; ++i) {
    m_apSkill[i] = nullptr;
    m_aSkillBuffId[i] = 0;
    m_apSkillBuff[i] = nullptr;
  }
}

CUiSmallPetView::~CUiSmallPetView() {
  FreeAllSubscriptions(this);
  Uninit();
  // The instances are the page's own; nothing else frees them.
  for (CBuffInstance*& buff : m_apSkillBuff) CGsSkill::DeleteBuffInstance(&buff);
}

bool CUiSmallPetView::Uninit() {
  if (DesktopRunning()) {
    if (m_pForm) {
      m_pForm->m_OnShow.Remove(ui::UiHandler(&CUiSmallPetView::OnFormShow, this));
      m_pForm->m_OnHide.Remove(ui::UiHandler(&CUiSmallPetView::OnFormHide, this));
    }
    for (ui::EvUiWidget* add : m_apAdd)
      if (add) add->m_OnLClick.Remove(ui::UiHandler(&CUiSmallPetView::OnAddPoint, this));
    if (m_pRename) m_pRename->m_OnLClick.Remove(ui::UiHandler(&CUiSmallPetView::OnRename, this));
    if (m_pFeed) m_pFeed->m_OnLClick.Remove(ui::UiHandler(&CUiSmallPetView::OnFeedClick, this));
    for (ui::EvUiWidget* skill : m_apSkill)
      if (skill) skill->m_OnHint.Remove(ui::UiHandler(&CUiSmallPetView::OnSkillHint, this));
  }
  for (ui::EvUiWidget** w : {&m_pForm, &m_pName, &m_pLevel, &m_pPoints, &m_pSkills, &m_pRename, &m_pRenamesLeft,
                             &m_pFeed})
    ReleaseWidget(*w);
  ReleaseBar(m_pHappy);
  ReleaseBar(m_pExp);
  for (int i = 0; i < ATTRIBUTES; ++i) {
    ReleaseWidget(m_apAttr[i]);
    ReleaseWidget(m_apAdd[i]);
  }
  for (ui::EvUiWidget*& w : m_apSkill) ReleaseWidget(w);
  return true;
}

bool CUiSmallPetView::Init() {
  Uninit();
  const std::string form = "layWorld.frmAllPet.frmSmallPet", att = form + ".AttContainer";
  BindWidget(form, &m_pForm);
  BindWidget(form + ".lbSmallPetName", &m_pName);
  BindWidget(form + ".lbSmallPetLev", &m_pLevel);
  BindBar(form + ".prgSmallPetHappy", &m_pHappy);
  BindBar(form + ".prgSmallPetExp", &m_pExp);
  BindWidget(att + ".lbRemainPoints", &m_pPoints);
  const char* const attrs[ATTRIBUTES] = {"lbStr", "lbDex", "lbWit", "lbCon", "lbSpr"};
  for (int i = 0; i < ATTRIBUTES; ++i) {
    BindWidget(att + "." + attrs[i], &m_apAttr[i]);
    BindWidget(att + ".btaddpoint" + std::to_string(i + 1), &m_apAdd[i]);
    if (m_apAdd[i]) {
      m_apAdd[i]->SetParam1(static_cast<uint32_t>(i));
      m_apAdd[i]->m_OnLClick.Add(ui::UiHandler(&CUiSmallPetView::OnAddPoint, this));
    }
  }
  BindWidget(form + ".labSkills", &m_pSkills);
  if (m_pSkills) m_pSkills->ModifyFlag(ui::UIFLAG_MOUSEEVENT, 0);
  for (int i = 0; i < SKILLS; ++i) {
    BindWidget(form + ".labSkills.btnSkillPet" + std::to_string(i + 1), &m_apSkill[i]);
    if (m_apSkill[i]) {
      m_apSkill[i]->SetParam1(static_cast<uint32_t>(i));
      if (g_pUiMain) m_apSkill[i]->SetBackgroundImageObject(g_pUiMain->GetSlotImage(4));
      m_apSkill[i]->m_OnHint.Add(ui::UiHandler(&CUiSmallPetView::OnSkillHint, this));
    }
  }
  BindWidget(form + ".btRename", &m_pRename);
  BindWidget(form + ".lbRename", &m_pRenamesLeft);
  BindWidget(form + ".7494.2618", &m_pFeed);
  if (m_pRename) m_pRename->m_OnLClick.Add(ui::UiHandler(&CUiSmallPetView::OnRename, this));
  if (m_pFeed) m_pFeed->m_OnLClick.Add(ui::UiHandler(&CUiSmallPetView::OnFeedClick, this));
  if (m_pForm) {
    m_pForm->m_OnShow.Add(ui::UiHandler(&CUiSmallPetView::OnFormShow, this));
    m_pForm->m_OnHide.Add(ui::UiHandler(&CUiSmallPetView::OnFormHide, this));
    if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
  }
  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evNonCombatPetRecalled, this, EV_HANDLER(&CUiSmallPetView::OnRecalled));
      m_bSubscribed = true;
    }
  }
  if (m_pForm) m_pForm->Hide();
  return true;
}

void CUiSmallPetView::Refresh() {
  if (IsVisible()) Show();
}

void CUiSmallPetView::Show() {
  RefreshFromCreature();
  if (m_pForm) m_pForm->Show();
}

void CUiSmallPetView::Hide() {
  ReleaseSkills();
  if (m_pForm && !m_bHiding) {
    m_bHiding = true;
    m_pForm->Hide();
    m_bHiding = false;
  }
}

bool CUiSmallPetView::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiSmallPetView::SetFoodId(uint16_t id) {
  m_wFoodId = id;
  PetViewSetChecked(m_pFeed, id != 0);
}

// The experience bar against what the level needs; false when the small-pet
// table has no row for the level (the text is a single space then and the
// bar keeps its value).
bool CUiSmallPetView::SetExperience(int32_t level, int32_t experience) {
  const SSmallPetExp* row = GetSmallPetExpRes(level);
  if (!row) {
    if (m_pExp) m_pExp->SetTextString(" ");
    return false;
  }
  const uint32_t have = static_cast<uint32_t>(experience), needed = static_cast<uint32_t>(row->NEXT_LEV_TIME);
  SetBar(m_pExp, needed ? static_cast<double>(have) / needed : 0.0, Over(have, needed));
  return true;
}

void CUiSmallPetView::RefreshFromRecord(const SPetInfo* record) {
  if (!record) return;
  SetText(m_pName, record->data.m_name);
  SetText(m_pLevel, std::to_string(record->data.m_level));
  SetBar(m_pHappy, record->enjoyRate / 100.0, Over(record->enjoyRate, 100));
  SetExperience(record->data.m_level, record->data.m_exp);
  SetText(m_pPoints, std::to_string(record->freePoints));
  const SCreValue* values[ATTRIBUTES] = {&record->data.m_str, &record->data.m_dex, &record->data.m_wit,
                                         &record->data.m_con, &record->data.m_spr};
  for (int i = 0; i < ATTRIBUTES; ++i) SetText(m_apAttr[i], std::to_string(CreValue_Calc(*values[i])));
  SetText(m_pRenamesLeft, std::to_string(record->nameByte));
  Enable(m_pRename, record->nameByte != 0);
  // Entry n goes to place n: a skill without a definition empties its place
  // (no skill of the record shown before stays there) rather than moving the
  // later skills (and their hints) up.
  int place = 0;
  for (const SPetSkill& skill : record->skills) {
    if (place >= SKILLS) break;
    SetSkillButton(place, CGsSkill::CreateBuffInstance(skill.id, 1, nullptr, 1, record->data.m_level, 0));
    ++place;
  }
  for (; place < SKILLS; ++place) SetSkillButton(place, nullptr);
  PetViewSetChecked(m_pFeed, m_wFoodId != 0);
  if (m_pForm && !m_pForm->getVisible()) m_pForm->Show();
}

void CUiSmallPetView::RefreshFromCreature() {
  CGameUser* user = GetUser();
  CGameNpc* pet = user ? NpcById(user->GetPet2Id()) : nullptr;
  if (!pet) {
    SetText(m_pName, "");
    SetText(m_pLevel, "");
    SetBar(m_pHappy, 0, "");
    SetBar(m_pExp, 0, "");
    return;
  }
  const SCreData& data = pet->GetData();
  SetText(m_pName, data.m_name);
  SetText(m_pLevel, std::to_string(data.m_level));
  SetBar(m_pHappy, pet->m_byEnjoyRate / 100.0, Over(pet->m_byEnjoyRate, 100));
  if (!SetExperience(data.m_level, data.m_exp)) return;
  for (int i = 0; i < SKILLS; ++i) SetSkillButton(i, nullptr);
  // The skills: the row's first pet skill, then the pet's four further ones.
  SNpc* row = pet->GetNpcRes();
  CBuffInstance* first =
      row && !row->PetSkills.empty() ? CGsSkill::CreateBuffInstance(row->PetSkills[0].id, 1, nullptr, 0, 0, 0) : nullptr;
  if (!first) return;
  SetSkillButton(0, first);
  for (int i = 0; i < SKILLS - 1; ++i) {
    const int32_t id = pet->m_petValues[i];
    CBuffInstance* buff = id ? CGsSkill::CreateBuffInstance(id, 1, nullptr, 0, 0, 0) : nullptr;
    if (buff) SetSkillButton(i + 1, buff);
  }
  // The points the pet has not given yet and its five attributes. The pet
  // creature carries no count of renames: the record's, which the page's show
  // writes next, is the one that stands; until then all three are left.
  SetText(m_pPoints, std::to_string(pet->m_nFreePoints));
  const SCreValue* values[ATTRIBUTES] = {&data.m_str, &data.m_dex, &data.m_wit, &data.m_con, &data.m_spr};
  for (int i = 0; i < ATTRIBUTES; ++i) SetText(m_apAttr[i], std::to_string(CreValue_Calc(*values[i])));
  SetText(m_pRenamesLeft, std::to_string(SMALL_PET_RENAMES));
  Enable(m_pRename, true);
}

void CUiSmallPetView::SetSkillButton(int idx, CBuffInstance* buff) {
  if (idx < 0 || idx >= SKILLS) {
    if (ev_base::EvLog* log = g_pEvBase && g_pEvBase->GetRootLog() ? g_pEvBase->GetRootLog()->GetChild("GameUI").Get() : nullptr)
      log->Error("LOG_PROCESS_ERROR(idx>=0 && idx<=4) in CUiSmallPetView::SetSkillButton (%d)", idx);
    CGsSkill::DeleteBuffInstance(&buff);
    return;
  }
  ui::EvUiWidget* button = m_apSkill[idx];
  CGsSkill::DeleteBuffInstance(&m_apSkillBuff[idx]);
  const CBuffClass* cls = buff ? buff->GetClass() : nullptr;
  m_apSkillBuff[idx] = buff;
  m_aSkillBuffId[idx] = buff ? buff->GetId() : 0;
  if (!button) return;
  if (buff) {
    button->SetForegroundImage(cls ? cls->Icon.c_str() : nullptr);
    button->ModifyFlag(ui::UIFLAG_HINT, 0);
  } else {
    button->SetForegroundImage(nullptr);
    button->ModifyFlag(0, ui::UIFLAG_HINT);
  }
}

void CUiSmallPetView::ReleaseSkills() {
  for (int i = 0; i < SKILLS; ++i) {
    CGsSkill::DeleteBuffInstance(&m_apSkillBuff[i]);
    m_aSkillBuffId[i] = 0;
  }
}

void CUiSmallPetView::OnSkillHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender) return;
  const uint32_t idx = sender->getParam1();
  if (idx >= SKILLS || !m_aSkillBuffId[idx] || !m_apSkillBuff[idx]) return;
  CGameUser* user = GetUser();
  CGameNpc* pet = user ? NpcById(user->GetPet2Id()) : nullptr;
  ui::EvUiRichText text;
  BuildBuffTooltip(&text, pet, m_apSkillBuff[idx]);
  sender->SetHintRichText(text);
}

void CUiSmallPetView::OnFormShow(ui::EvUiWidget*, ui::SUiEvent*) {
  CPetList* pets = PlayerPets();
  SPetInfo* small = pets ? pets->GetSmallPet() : nullptr;
  if (small && small->npcId) RefreshFromRecord(small);
}

void CUiSmallPetView::OnFormHide(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiSmallPetView::OnAddPoint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender) return;
  const uint32_t index = sender->getParam1();
  // Only the five add-point buttons carry an index; nothing else is sent.
  if (index >= ATTRIBUTES) {
    if (ev_base::EvLog* log = g_pEvBase && g_pEvBase->GetRootLog() ? g_pEvBase->GetRootLog()->GetChild("GameUI").Get() : nullptr)
      log->Error("LOG_PROCESS_ERROR(idx >= 0 && idx < MAX_PET_ATTR_NUM) in CUiSmallPetView::OnAddPoint (%u)", index);
    return;
  }
  SendPet(&g_evC2SAddPoint, {EvArg('i', static_cast<int32_t>(index))});
}

void CUiSmallPetView::OnRename(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiInputBox* box = g_pUiMain ? g_pUiMain->CreateInputBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CUiSmallPetView::OnRenameOk, this));
  if (auto* edit = dynamic_cast<ui::EvUiEditBox*>(box->GetEdit())) edit->m_MaxChar = CGameSystemPetClt::PET_NAME_MAX;
  box->Show(LanFind("msg_pet_rename_cmd"), "", "", true, true);
}

void CUiSmallPetView::OnRenameOk(ui::EvUiWidget*, ui::SUiEvent* event) {
  const auto* box = event ? reinterpret_cast<const ui::EvUiInputBox*>(event->Arg1) : nullptr;
  ui::EvUiWidget* edit = box ? box->GetEdit() : nullptr;
  const std::string name = edit ? std::string(edit->getText()) : std::string();
  if (!CGameSystemPetClt::ValidatePetName(name)) return;
  SendPet(&g_evC2SRenameSmallPet, {EvArg('s', name.c_str())});
}

void CUiSmallPetView::OnFeedClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (PetViewIsChecked(m_pFeed)) {
    SendPet(&g_evC2SPetFeedAuto, {EvArg('i', 2), EvArg('w', 1)});
    return;
  }
  // Off at once, before the server answers.
  m_wFoodId = 0;
  SendPet(&g_evC2SPetFeedAuto, {EvArg('i', 2), EvArg('w', 0)});
}

void CUiSmallPetView::OnRecalled(void*) {
  if (IsVisible()) Hide();
}

// ---- the combat-pet page -------------------------------------------------------------------

CUiCombatPetView::CUiCombatPetView()
    : m_pForm(nullptr), m_pName(nullptr), m_pExp(nullptr), m_pHp(nullptr), m_pEnjoy(nullptr), m_pClose(nullptr),
      m_pDamage(nullptr), m_pArmor(nullptr), m_pLikes(nullptr), m_pSkills(nullptr), m_pFeed(nullptr), m_wFoodId(0),
      m_bSubscribed(false) {
  for (int i = 0; i < SKILLS; ++i) {
    m_apSkill[i] = nullptr;
    m_aSkillId[i] = 0;
  }
}

CUiCombatPetView::~CUiCombatPetView() {
  FreeAllSubscriptions(this);
  Uninit();
}

bool CUiCombatPetView::Uninit() {
  if (DesktopRunning()) {
    if (m_pFeed) m_pFeed->m_OnLClick.Remove(ui::UiHandler(&CUiCombatPetView::OnFeedClick, this));
    for (ui::EvUiWidget* skill : m_apSkill)
      if (skill) skill->m_OnHint.Remove(ui::UiHandler(&CUiCombatPetView::OnSkillHint, this));
  }
  for (ui::EvUiWidget** w : {&m_pForm, &m_pName, &m_pDamage, &m_pArmor, &m_pLikes, &m_pSkills, &m_pFeed}) ReleaseWidget(*w);
  for (ui::EvUiProgressBar** b : {&m_pExp, &m_pHp, &m_pEnjoy, &m_pClose}) ReleaseBar(*b);
  for (ui::EvUiWidget*& w : m_apSkill) ReleaseWidget(w);
  return true;
}

bool CUiCombatPetView::Init() {
  Uninit();
  const std::string form = "layWorld.frmAllPet.frmXianqingPet";
  BindWidget(form, &m_pForm);
  BindWidget(form + ".labPetName", &m_pName);
  BindBar(form + ".pgbExpPet", &m_pExp);
  BindBar(form + ".pgbHpPet", &m_pHp);
  BindBar(form + ".pgbHapP", &m_pEnjoy);
  BindBar(form + ".pgbNickPoint", &m_pClose);
  BindWidget(form + ".labPhyDmgPet", &m_pDamage);
  BindWidget(form + ".labPhyArmorPet", &m_pArmor);
  BindWidget(form + ".LbPetLike", &m_pLikes);
  if (m_pLikes) m_pLikes->ModifyFlag(0x202, 0);
  BindWidget(form + ".frmTrumps.labSkills", &m_pSkills);
  if (m_pSkills) m_pSkills->ModifyFlag(ui::UIFLAG_MOUSEEVENT, 0);
  for (int i = 0; i < SKILLS; ++i) {
    BindWidget(form + ".frmTrumps.labSkills.btnSkillPet" + std::to_string(i + 1), &m_apSkill[i]);
    if (m_apSkill[i]) {
      m_apSkill[i]->ModifyFlag(ui::UIFLAG_HINT, 0);
      m_apSkill[i]->SetParam1(static_cast<uint32_t>(i));
      m_apSkill[i]->m_OnHint.Add(ui::UiHandler(&CUiCombatPetView::OnSkillHint, this));
    }
  }
  BindWidget(form + ".7494.2618", &m_pFeed);
  if (m_pFeed) m_pFeed->m_OnLClick.Add(ui::UiHandler(&CUiCombatPetView::OnFeedClick, this));
  if (m_pForm)
    if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
  if (m_pForm) m_pForm->Hide();
  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evCombatPetRecalled, this, EV_HANDLER(&CUiCombatPetView::OnRecalled));
      m_bSubscribed = true;
    }
  }
  return true;
}

void CUiCombatPetView::Refresh() {
  if (IsVisible()) Show();
}

void CUiCombatPetView::Show() {
  RefreshCombat();
  if (m_pForm) m_pForm->Show();
}

void CUiCombatPetView::Hide() {
  if (m_pForm) m_pForm->Hide();
}

bool CUiCombatPetView::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiCombatPetView::SetFoodId(uint16_t id) {
  m_wFoodId = id;
  PetViewSetChecked(m_pFeed, id != 0);
}

void CUiCombatPetView::RefreshCombat() {
  CGameUser* user = GetUser();
  CGameNpc* pet = user ? NpcById(user->GetPetId()) : nullptr;
  if (!pet) {
    SetText(m_pName, "");
    if (m_pExp) m_pExp->SetValue(0);
    return;
  }
  const SCreData& d = pet->GetData();
  SetText(m_pName, d.m_name);
  // The damage range: the pet's physical damage plus its basic attack's bonuses.
  CGsSkill* gsSkill = GetGsSkill();
  CSkillClass* basic = gsSkill ? gsSkill->GetSkillClass(pet->GetNormalAttackSkill()) : nullptr;
  if (!basic) return;
  SExprContent content;
  content.self = content.target = pet;
  CGameExpression* expr = GetGameExpression();
  const int32_t minBonus = expr && basic->Release.DamageMin ? expr->GetExprInteger(basic->Release.DamageMin, &content, 0) : 0;
  const int32_t maxBonus = expr && basic->Release.DamageMax ? expr->GetExprInteger(basic->Release.DamageMax, &content, 0) : 0;
  const int32_t physical = CreValue_Calc(d.m_dmg[0]);
  SetText(m_pDamage, std::to_string(physical + minBonus) + "-" + std::to_string(physical + maxBonus));
  SetText(m_pArmor, std::to_string(CreValue_Calc(d.m_armor[0])));
  const int32_t maxHp = d.GetMaxHp();
  SetBar(m_pHp, maxHp > 0 ? static_cast<double>(d.m_hp) / maxHp : 0.0, Over(d.m_hp, maxHp));
  SetBar(m_pEnjoy, pet->m_byEnjoyRate / 100.0, Over(pet->m_byEnjoyRate, 100));
  SetBar(m_pClose, pet->m_nCloseRate / 100.0, Over(pet->m_nCloseRate, 100));
  // Without the level's experience row the rest is left as it was.
  const SExpInfo* row = GetExpRes(d.m_level);
  if (!row || row->exp <= 0) return;
  const double ratio = static_cast<double>(static_cast<uint32_t>(d.m_exp)) / static_cast<uint32_t>(row->exp);
  char percent[32];
  snprintf(percent, sizeof percent, "%.1f%%", ratio * 100.0);
  SetBar(m_pExp, ratio, std::to_string(d.m_level) + "/" + percent);
  // The skills the pet may use, in its container's order.
  for (int i = 0; i < SKILLS; ++i) SetSkillButton(i, nullptr);
  SNpc* npcRow = pet->GetNpcRes();
  if (CSkillContainer* skills = pet->GetSkills()) {
    const SPetTypeData* type = npcRow ? GetPetSkillTable(npcRow->TameType) : nullptr;
    const int32_t basicId = pet->GetNormalAttackSkill();
    int place = 0;
    for (const auto& entry : skills->GetSkills()) {
      if (place >= SKILLS) break;
      const int32_t id = entry.first;
      CSkillClass* cls = entry.second ? entry.second->GetClass() : nullptr;
      if ((id >= 1 && id <= 4) || id == basicId || !cls || cls->IsPassive || cls->m_bPetSkill) continue;
      int32_t needed = 0;
      if (type)
        for (const SPetSkillDef& def : type->Skills)
          if (def.id == id) needed = def.value;
      if (needed > pet->m_nCloseRate) continue;
      SetSkillButton(place++, entry.second);
    }
  }
  // Liked foods: the names the pet settings give the row's foods, each followed by a blank.
  std::string likes;
  CGameSystemPetClt* pets = GetGsPetClt();
  if (npcRow)
    for (int32_t food : npcRow->Foods) {
      const std::string name = pets ? pets->GetPetFoodName(food) : std::string();
      if (!name.empty()) likes += name + " ";
    }
  SetText(m_pLikes, likes);
  if (m_pLikes) m_pLikes->SetHintTextString(likes);
  PetViewSetChecked(m_pFeed, m_wFoodId != 0);
}

void CUiCombatPetView::SetSkillButton(int idx, CSkillInstance* skill) {
  if (idx < 0 || idx >= SKILLS) return;
  CSkillClass* cls = skill ? skill->GetClass() : nullptr;
  m_aSkillId[idx] = skill ? skill->GetResId() : 0;
  if (m_apSkill[idx]) m_apSkill[idx]->SetForegroundImage(cls ? cls->Icon.c_str() : nullptr);
}

void CUiCombatPetView::OnSkillHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender) return;
  const uint32_t idx = sender->getParam1();
  if (idx >= SKILLS) return;
  CGameUser* user = GetUser();
  CGameNpc* pet = user ? NpcById(user->GetPetId()) : nullptr;
  if (!pet) return;
  ui::EvUiRichText text;
  if (m_aSkillId[idx]) {
    CSkillContainer* skills = pet->GetSkills();
    CSkillInstance* learned = skills ? skills->FindSkill(m_aSkillId[idx]) : nullptr;
    BuildSkillTooltip(&text, pet, m_aSkillId[idx], learned ? learned->GetLevel() : 1);
  }
  sender->SetHintRichText(text);
}

void CUiCombatPetView::OnFeedClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (PetViewIsChecked(m_pFeed)) {
    SendPet(&g_evC2SPetFeedAuto, {EvArg('i', 1), EvArg('w', 1)});
    return;
  }
  m_wFoodId = 0;
  SendPet(&g_evC2SPetFeedAuto, {EvArg('i', 1), EvArg('w', 0)});
}

void CUiCombatPetView::OnRecalled(void*) {
  CGameSystemPetClt* pets = GetGsPetClt();
  if (pets && pets->GetPetView() && pets->GetPetView()->IsVisible()) pets->GetPetView()->RefreshPetTabs(nullptr);
}
