#include "gs_npc/ui_guild_pet_view.h"

#include <cstdint>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "gs_guild/gs_guild_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_guild/guild_pet.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_desktop.h"
#include "ui/ui_common.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_progressbar.h"

EV_OBJECT_IMPLEMENT(CUiGuildPetView, CUiPetBaseView, 0, nullptr)

namespace {

const char kPetViewForm[] = "layWorld.frmAllPet.frmGuildSpirit";

template <typename T>
void Release(T*& w) {
  ui::EvUiWidget* widget = w;
  if (widget && DesktopRunning()) widget->Release();
  w = nullptr;
}

template <typename T>
void Bind(const std::string& path, T** out) {
  ui::EvUiWidget* w = nullptr;
  UiFindWidget(path.c_str(), &w);
  *out = dynamic_cast<T*>(w);
  if (w && !*out) w->Release();
}

void SpiritSetText(ui::EvUiWidget* w, const std::string& text) {
  if (w) w->SetTextString(text);
}
void SpiritEnable(ui::EvUiWidget* w, bool on) {
  if (!w) return;
  if (on) w->Enable();
  else w->Disable();
}
void SpiritSetBar(ui::EvUiProgressBar* bar, int32_t value, int32_t most) {
  if (!bar) return;
  bar->SetValue(most > 0 ? static_cast<double>(value) / most : 0.0);
  bar->SetTextString(std::to_string(value) + "/" + std::to_string(most));
}

CGuild* PlayerGuild(CGameUser* user) { return user ? user->GetGuild() : nullptr; }

bool SendQuery(int32_t sub, std::initializer_list<int32_t> values) {
  CGsGuildClt* guild = GetGsGuildClt();
  if (!guild) return false;
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  for (int32_t v : values) packet.SerializeValue(v);
  return guild->RequestPetQuery(sub, packet);
}

}  // namespace

CUiGuildPetView::CUiGuildPetView()
    : m_pForm(nullptr), m_pSpirits(nullptr), m_pDesc(nullptr), m_pModel(nullptr), m_pFollow(nullptr),
      m_pKill(nullptr), m_pMasters(nullptr), m_pLevel(nullptr), m_pEnergy(nullptr), m_pExp(nullptr),
      m_pFood(nullptr), m_presetSpirit(0) {}

CUiGuildPetView::~CUiGuildPetView() {
  FreeAllSubscriptions(this);
  Uninit();
}

bool CUiGuildPetView::Uninit() {
  if (DesktopRunning()) {
    if (m_pSpirits) m_pSpirits->m_OnUpdateText.Remove(ui::UiHandler(&CUiGuildPetView::OnSpiritSelected, this));
    if (m_pFollow) m_pFollow->m_OnLClick.Remove(ui::UiHandler(&CUiGuildPetView::OnFollowClick, this));
    if (m_pKill) m_pKill->m_OnLClick.Remove(ui::UiHandler(&CUiGuildPetView::OnKillClick, this));
  }
  Release(m_pForm);
  Release(m_pSpirits);
  Release(m_pDesc);
  Release(m_pModel);
  Release(m_pFollow);
  Release(m_pKill);
  Release(m_pMasters);
  Release(m_pLevel);
  Release(m_pEnergy);
  Release(m_pExp);
  Release(m_pFood);
  m_spiritIds.clear();
  return true;
}

bool CUiGuildPetView::Init() {
  Uninit();
  const std::string form = kPetViewForm;
  Bind(form, &m_pForm);
  Bind(form + ".cmbSpirits", &m_pSpirits);
  if (m_pSpirits) {
    m_pSpirits->SetEnableInput(false);
    m_pSpirits->m_OnUpdateText.Add(ui::UiHandler(&CUiGuildPetView::OnSpiritSelected, this));
  }
  Bind(form + ".edtDesc", &m_pDesc);
  Bind(form + ".spiritModel", &m_pModel);
  Bind(form + ".btnFollow", &m_pFollow);
  if (m_pFollow) m_pFollow->m_OnLClick.Add(ui::UiHandler(&CUiGuildPetView::OnFollowClick, this));
  Bind(form + ".btnKill", &m_pKill);
  if (m_pKill) {
    m_pKill->ModifyFlag(ui::UIFLAG_HINT, 0);
    m_pKill->SetHintTextString(LanFind("msg_guild_pet_desc"));
    m_pKill->m_OnLClick.Add(ui::UiHandler(&CUiGuildPetView::OnKillClick, this));
  }
  Bind(form + ".labMasters", &m_pMasters);
  Bind(form + ".BasicContainer.pgbLevel", &m_pLevel);
  Bind(form + ".BasicContainer.pgbEnergy", &m_pEnergy);
  Bind(form + ".BasicContainer.pgbExp", &m_pExp);
  Bind(form + ".BasicContainer.pgbFood", &m_pFood);
  return true;
}

void CUiGuildPetView::Refresh() {
  CGameUser* user = GetUser();
  CGuild* guild = PlayerGuild(user);
  CGsGuildClt* system = GetGsGuildClt();
  if (!user || !guild || !system || !IsVisible()) return;
  const CGuildPetInfo& g = system->GetPetInfo();
  if (SNpc* npc = GetNpcData(g.m_resId)) SpiritSetText(m_pDesc, npc->Comment);
  if (m_pKill) {
    if (guild->IsLeader(user)) m_pKill->Show();
    else m_pKill->Hide();
    SpiritEnable(m_pKill, GetGuildPetHint(user, 0).empty());
  }
  std::string masters;
  for (const std::string& name : g.m_tenants) masters += name + " ";
  SpiritSetText(m_pMasters, masters);
  SpiritEnable(m_pFollow, g.IsTenant(user));
  if (m_pLevel) m_pLevel->SetTextString(std::to_string(g.m_level));
  SpiritSetBar(m_pEnergy, g.m_energy, GUILD_PET_MAX_ENERGY);
  const int32_t need = GetGuildPetLevelNeed(g.m_level);
  if (need < 0) return;
  SpiritSetBar(m_pExp, g.m_exp, need);
  SpiritSetBar(m_pFood, g.m_food, need);
}

void CUiGuildPetView::Show() {
  FillSpirits();
  if (m_pForm) m_pForm->Show();
}

void CUiGuildPetView::Hide() {
  if (m_pForm) m_pForm->Hide();
}

bool CUiGuildPetView::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

bool CUiGuildPetView::CollectSpirits() {
  CGameUser* user = GetUser();
  if (!user || !PlayerGuild(user)) return false;
  m_spiritIds.clear();
  if (m_pSpirits) m_pSpirits->RemoveAllItems();
  CGameWorld* world = GetGameWorld();
  if (!world) return false;
  for (CGameCreature* c = world->GetFirstCreature(); c; c = c->m_worldLink.pNext) {
    if (!c->IsKindOf(&CGameNpc::ms_classType) || !c->GetScene() || c->m_guildId != user->m_guildId) continue;
    const SNpc* row = c->GetNpcRes();
    if (row && row->AIType == "guild_pet") m_spiritIds.push_back(c->GetNpcResId());
  }
  return !m_spiritIds.empty();
}

void CUiGuildPetView::FillSpirits() {
  CGameUser* user = GetUser();
  if (!user || !PlayerGuild(user)) return;
  if (!CollectSpirits()) {
    ChatSystemMessage(LanFind("msg_guild_no_spirit"), 17, CHANNEL_SYSTEM, nullptr, nullptr);
    return;
  }
  if (!m_pSpirits) return;
  int32_t selected = 0, index = 0;
  for (int32_t id : m_spiritIds) {
    SNpc* npc = GetNpcData(id);
    if (!npc) continue;
    m_pSpirits->AddItemString(npc->Name, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    if (id == m_presetSpirit) selected = index;
    ++index;
  }
  if (index > 0) m_pSpirits->Select(selected);
}

int32_t CUiGuildPetView::SelectedSpirit() const {
  return m_pSpirits ? static_cast<int32_t>(reinterpret_cast<intptr_t>(m_pSpirits->GetSelectedValue())) : 0;
}

void CUiGuildPetView::OnSpiritSelected(ui::EvUiWidget*, ui::SUiEvent*) { SendQuery(QUERY_SPIRIT, {SelectedSpirit()}); }

void CUiGuildPetView::OnFollowClick(ui::EvUiWidget*, ui::SUiEvent*) { SendQuery(QUERY_FOLLOW, {SelectedSpirit()}); }

void CUiGuildPetView::OnKillClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  CGsGuildClt* system = GetGsGuildClt();
  if (!user || !system || !g_pUiMain) return;
  const CGuildPetInfo& g = system->GetPetInfo();
  SNpc* npc = GetNpcData(g.m_resId);
  CTeamBase* team = nullptr;
  if (!npc || !GetTeamKindById(static_cast<uint64_t>(user->m_dbid), &team) || !team) return;
  const CTeamMbr& leader = team->GetMasterRecord();
  if (!leader.IsOnline()) return;
  ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox();
  if (!box) return;
  const SGuildConfig& config = GetGuildConfig();
  const int32_t n = g.GetTotalExp();
  char text[256];
  if (FormatBufStrStrIntInt(text, sizeof text, LanFind("msg_pet_immolate_prompt"), npc->Name.c_str(),
                            leader.GetName().c_str(), static_cast<int32_t>(n * config.spiritImmolateExp),
                            static_cast<int32_t>(n * config.spiritImmolateNimbus)) < 0)
    text[0] = '\0';
  box->m_okHandlers.Add(ui::UiHandler(&CUiGuildPetView::OnKillOk, this));
  box->m_iUserValue1 = g.m_resId;
  box->m_iUserValue2 = static_cast<int32_t>(leader.m_objectId);
  box->Show(text, "", true, true);
}

void CUiGuildPetView::OnKillOk(ui::EvUiWidget*, ui::SUiEvent* event) {
  const auto* box = event ? reinterpret_cast<const ui::EvUiMessageBox*>(event->Arg1) : nullptr;
  if (!box || box->m_iUserValue1 == 0 || box->m_iUserValue2 == 0) return;
  SendQuery(QUERY_IMMOLATE, {box->m_iUserValue1, box->m_iUserValue2});
}
