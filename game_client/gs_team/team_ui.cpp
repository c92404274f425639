#include "gs_team/team_ui.h"

#include <cstdio>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "client_events.h"
#include "game_cursor.h"
#include "local_user.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_team/gs_team_clt.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_team/gs_team.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widgetfactory.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_popmenu.h"
#include "gs_skill/gs_skill_talent_clt_ui_hint.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_popupmenu.h"
#include "shared/misc/typed_formatter.h"
#include "ui/widgets/evui_progressbar.h"

EvEvent g_evTargetTeammate("TargetTeammate", "ii", ED_KEY_COMMAND);

EV_OBJECT_IMPLEMENT(CTeamUi, CGameObject, 0, nullptr)

namespace {

const char kForm[] = "layWorld.frmTeam.frmMember";
const char kBigTeam[] = "layWorld.fmBigTeam";

ui::IUiImage* MakeImage(const char* file) {
  ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
  return images ? images->CreateImage(file) : nullptr;
}

// "%d/%d" in the engine's shared text buffer, as every bar shows it.
const char* Fraction(int32_t current, int32_t maximum) {
  static char text[1024];
  snprintf(text, sizeof text, "%d/%d", current, maximum);
  return text;
}

void SetBar(ui::EvUiProgressBar* bar, int32_t current, int32_t maximum) {
  if (!bar) return;
  bar->SetText(Fraction(current, maximum));
  bar->SetValue(maximum > 0 ? static_cast<double>(current) / static_cast<double>(maximum) : 0.0);
}

CTeamMbr UserKey() {
  CGameUser* user = GetUser();
  return user ? CTeamMbr::CTeamMbr_FromCreature(user) : CTeamMbr();
}

uint64_t TeamUserRole() {
  CGameUser* user = GetUser();
  return user ? static_cast<uint64_t>(user->m_dbid) : 0;
}

const char* PickModeKey(int32_t value) {
  switch (value) {
    case 1: return "msg_popmenu_pick_free_mode";
    case 2: return "msg_popmenu_pick_random_mode";
    case 3: return "msg_popmenu_captain_mode";
    default: return nullptr;
  }
}

const char* PickLevelKey(int32_t value) {
  switch (value) {
    case 1: return "msg_popmenu_green_mode";
    case 2: return "msg_popmenu_blue_mode";
    case 3: return "msg_popmenu_glod_mode";
    default: return nullptr;
  }
}

}  // namespace

const char* TeamPickModeKey(int32_t value) { return PickModeKey(value); }
const char* TeamPickLevelKey(int32_t value) { return PickLevelKey(value); }

// ---- frames ---------------------------------------------------------------------------------

void CTeamUi::SMemberFrame::Clear() {
  memberId = 0;
  if (leader) {
    leader->Hide();
    leader->SetText("");
  }
  if (name) name->SetText("");
  if (hp) {
    hp->SetText("");
    hp->SetValue(0.0);
  }
  if (form) form->SetParam1(0);
  if (portrait) portrait->SetParam1(0);
}

void CTeamUi::SMemberFrame::SetHp(int32_t current, int32_t maximum) { SetBar(hp, current, maximum); }

void CTeamUi::SMemberFrame::SetMp(int32_t current, int32_t maximum, int32_t party) {
  const bool useResource = party == 0 || party == 3;
  ui::EvUiProgressBar* shown = useResource ? resource : mp;
  ui::EvUiProgressBar* hidden = useResource ? mp : resource;
  if (!shown) EvAssertFailed("pBar", "team_ui", __LINE__);
  if (hidden) hidden->Hide();
  shown->Show();
  SetBar(shown, current, maximum);
}

void CTeamUi::SMemberFrame::SetLevel(int32_t value) {
  if (level) level->SetTextString(std::to_string(value));
}

void CTeamUi::SMemberFrame::SetPortrait(uint16_t headId) {
  SModel* model = GetModelRes(headId);
  if (!model || !portrait) return;
  ui::IUiImage* image = MakeImage(model->headIcon.c_str());
  if (!image) return;
  if (auto* button = dynamic_cast<ui::EvUiButton*>(portrait)) button->SetNormalImage(image);
  image->Release();
}

// ---- life -----------------------------------------------------------------------------------

CTeamUi::CTeamUi()
    : m_pDragged(nullptr), m_pOfflineImage(nullptr), m_pFarawayImage(nullptr), m_pBigTeam(nullptr),
      m_pBigTeamSwitch(nullptr), m_pCaptainImage(nullptr), m_pAssistantImage(nullptr), mTeamClt(nullptr),
      m_invitationNumber(0), m_bSubscribed(false) {
  for (ui::EvUiWidget*& w : m_apPick) w = nullptr;
}

CTeamUi::~CTeamUi() { ReleaseAll(); }

void CTeamUi::ReleaseAll() {
  const bool alive = DesktopRunning();
  for (ui::IUiObject*& object : m_release) {
    if (object && alive) object->Release();
    object = nullptr;
  }
  m_release.clear();
  for (ui::EvUiWidget*& w : m_apPick) w = nullptr;
  for (SMemberFrame& f : m_teamFrames) f = SMemberFrame();
  for (SMemberFrame& f : m_raidFrames) f = SMemberFrame();
  m_pOfflineImage = m_pFarawayImage = m_pCaptainImage = m_pAssistantImage = nullptr;
  m_pBigTeam = m_pBigTeamSwitch = nullptr;
  m_pDragged = nullptr;
}

void CTeamUi::SetTeamClt(CGameSystemTeamClt* system) {
  if (!system) EvAssertFailed("mTeamClt", "team_ui", __LINE__);
  mTeamClt = system;
}

ui::EvUiWidget* CTeamUi::Find(const std::string& path) {
  ui::EvUiWidget* widget = nullptr;
  if (UiFindWidget(path.c_str(), &widget) && widget) m_release.push_back(widget);
  return widget;
}

void CTeamUi::Init() {
  ReleaseAll();
  BindPickForms();
  BindTeamFrames();
  BindRaidFrames();
  if (!m_bSubscribed && g_pEvBase && GetEventBroadcast()) {
    GetEventBroadcast()->Subscribe(&g_evTargetTeammate, this, EV_HANDLER(&CTeamUi::OnTargetTeammate));
    m_bSubscribed = true;
  }
}

void CTeamUi::BindPickForms() {
  static const char* const kPaths[PICK_AUTO_SWITCH] = {
      "layWorld.frmPickMode",  "layWorld.frmPickMode.ckbFreeMode",   "layWorld.frmPickMode.ckbRandomMode",
      "layWorld.frmPickMode.ckbCaptainMode", "layWorld.frmPickLevel", "layWorld.frmPickLevel.ckbGreenLevel",
      "layWorld.frmPickLevel.ckbBlueLevel",  "layWorld.frmPickLevel.ckbGoldLevel"};
  for (int i = 0; i < PICK_AUTO_SWITCH; ++i) {
    m_apPick[i] = Find(kPaths[i]);
    const bool isForm = i == PICK_MODE_FORM || i == PICK_LEVEL_FORM;
    if (m_apPick[i] && !isForm) m_apPick[i]->m_OnMouseLDown.Add(ui::UiHandler(&CTeamUi::OnPickButton, this));
    // Each form hides once its three buttons are bound.
    if (i == PICK_CAPTAIN && m_apPick[PICK_MODE_FORM]) m_apPick[PICK_MODE_FORM]->Hide();
    if (i == PICK_GOLD && m_apPick[PICK_LEVEL_FORM]) m_apPick[PICK_LEVEL_FORM]->Hide();
  }
  m_apPick[PICK_AUTO_SWITCH] = Find("layWorld.frmMainChar.ckbTeamSwitches");
  if (ui::EvUiWidget* sw = m_apPick[PICK_AUTO_SWITCH]) {
    sw->m_OnMouseLDown.Add(ui::UiHandler(&CTeamUi::OnAutoTeamSwitch, this));
    sw->Hide();
  }
}

void CTeamUi::BindTeamFrames() {
  m_teamFrames[0].leader = Find("layWorld.frmMainChar.lbLeader");
  ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory();
  for (int k = 1; k < TEAM_FRAMES; ++k) {
    SMemberFrame& f = m_teamFrames[k];
    const std::string form = kForm + std::to_string(k - 1);
    f.form = Find(form);
    if (f.form) f.form->SetClipChildren(false);
    const std::string back = form + ".lbBackGround";
    f.leader = Find(back + ".lbLeader");
    f.portrait = Find(back + ".btHead");
    f.hp = dynamic_cast<ui::EvUiProgressBar*>(Find(back + ".HpBar"));
    f.mp = dynamic_cast<ui::EvUiProgressBar*>(Find(back + ".MpBar"));
    f.resource = dynamic_cast<ui::EvUiProgressBar*>(Find(back + ".prgFm"));
    f.name = Find(back + ".lbName");
    f.level = Find(back + ".lbLev");
    if (f.portrait) {
      f.portrait->m_OnRClick.Add(ui::UiHandler(&CTeamUi::OnMemberHeadRClick, this));
      f.portrait->m_OnLClick.Add(ui::UiHandler(&CTeamUi::OnMemberHeadClick, this));
    }
    if (f.form && factory) {
      auto makeRow = [&](int count, int left0, int top, std::vector<ui::EvUiWidget*>& row) {
        for (int i = 0; i < count; ++i) {
          ui::EvUiWidget* icon = factory->CreateWidget(ui::UITYPE_BUTTON, "");
          if (!icon) continue;
          f.form->AddChild(icon);
          const int left = left0 + 17 * i;
          icon->SetRect(ui::SUiRect(left, top, left + 15, top + 15), false, false, false);
          icon->Hide();
          row.push_back(icon);
          m_release.push_back(icon);
        }
      };
      makeRow(BUFF_ICONS, 58, 60, f.buffIcons);
      for (ui::EvUiWidget* icon : f.buffIcons) icon->m_OnHint.Add(ui::UiHandler(&CTeamUi::OnBuffHint, this));
      makeRow(SECOND_ICONS, 128, 19, f.secondIcons);
    }
    if (f.form) f.form->Hide();
  }
  m_pOfflineImage = MakeImage("team_member_offline");
  m_pFarawayImage = MakeImage("team_member_farawayline");
  if (m_pOfflineImage) m_release.push_back(m_pOfflineImage);
  if (m_pFarawayImage) m_release.push_back(m_pFarawayImage);
}

void CTeamUi::BindRaidFrames() {
  m_pBigTeamSwitch = Find("layWorld.frmMainChar.btTeamSwitch");
  if (m_pBigTeamSwitch) m_pBigTeamSwitch->m_OnLClick.Add(ui::UiHandler(&CTeamUi::ToggleBigTeam, this));
  m_pBigTeam = Find(kBigTeam);
  if (m_pBigTeam) {
    if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pBigTeam);
    m_pBigTeam->Hide();
  }
  for (int p = 0; p < RAID_PLACES; ++p) {
    SMemberFrame& f = m_raidFrames[p];
    const std::string form = std::string(kBigTeam) + ".frmMember" + std::to_string(p + 1);
    f.form = Find(form);
    if (f.form) {
      f.form->SetClipChildren(false);
      f.form->m_OnDragOutList.Add(ui::UiHandler(&CTeamUi::OnRaidDragOut, this));
      f.form->m_OnDragInList.Add(ui::UiHandler(&CTeamUi::OnRaidDragIn, this));
      f.form->m_OnLClick.Add(ui::UiHandler(&CTeamUi::OnMemberHeadClick, this));
      f.form->m_OnRClick.Add(ui::UiHandler(&CTeamUi::OnMemberHeadRClick, this));
      f.form->Show();
    }
    f.name = Find(form + ".lbName");
    f.hp = dynamic_cast<ui::EvUiProgressBar*>(Find(form + ".pbHP"));
    f.leader = Find(form + ".lbCaptain");
    if (f.leader) f.leader->Show();
  }
  m_pCaptainImage = MakeImage("uitex_202");
  m_pAssistantImage = MakeImage("uitex_202");
  if (m_pCaptainImage) {
    m_pCaptainImage->SetSourceRect(ui::SUiRect(441, 381, 457, 394));
    m_release.push_back(m_pCaptainImage);
  }
  if (m_pAssistantImage) {
    m_pAssistantImage->SetSourceRect(ui::SUiRect(461, 381, 477, 394));
    m_release.push_back(m_pAssistantImage);
  }
}

// ---- lookups --------------------------------------------------------------------------------

CTeamBase* CTeamUi::GetTeam() const {
  CGameUser* user = GetUser();
  return user ? UserKey().GetTeam() : nullptr;
}

CTeam* CTeamUi::GetOwnTeam() const {
  CTeamBase* team = GetTeam();
  if (!team) return nullptr;
  if (CRaid* raid = dynamic_cast<CRaid*>(team)) return raid->FindTeamOfMember(TeamKeyByRole(TeamUserRole()));
  return dynamic_cast<CTeam*>(team);
}

CRaid* CTeamUi::GetRaid() const { return dynamic_cast<CRaid*>(GetTeam()); }

CTeamMbr* CTeamUi::MemberOfWidget(ui::EvUiWidget* widget) const {
  CTeamBase* team = GetTeam();
  if (!team || !widget || widget->getParam1() == 0) return nullptr;
  return team->FindMember(TeamKeyByObject(widget->getParam1()));
}

bool CTeamUi::UserIsMaster(CTeamBase* team) const {
  if (!team) return false;
  const uint64_t me = TeamUserRole();
  return me != 0 && team->IsMaster(TeamKeyByRole(me));
}

// ---- refresh --------------------------------------------------------------------------------

// The member's shown buffs, in order, on the first icon row: a buff the
// skill tables do not know or that is hidden takes no icon; the row holds
// at most 32. Each icon keeps its entry's index and its frame.
void CTeamUi::RefreshBuffIcons(SMemberFrame& f, const CTeamMbr& member, int frame) {
  CGsSkillClt* skills = FindGsSkillClt();
  size_t used = 0;
  for (size_t i = 0; i < member.m_buffs.size() && used < f.buffIcons.size(); ++i) {
    const CBuffClass* buff = skills ? skills->GetBuffClass(member.m_buffs[i].buffId) : nullptr;
    if (!buff || buff->m_bHide) continue;
    ui::EvUiWidget* icon = f.buffIcons[used++];
    icon->ModifyFlag(ui::UIFLAG_HINT, 0);
    icon->SetParam1(static_cast<uint32_t>(i));
    icon->SetParam2(static_cast<uint32_t>(frame));
    icon->SetBackgroundImageFile(buff->Icon.c_str(), "");
    icon->Show();
  }
  for (size_t i = used; i < f.buffIcons.size(); ++i) {
    f.buffIcons[i]->Hide();
    f.buffIcons[i]->ModifyFlag(0, ui::UIFLAG_HINT);
  }
}

void CTeamUi::OnBuffHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender || sender->getParam2() >= static_cast<uint32_t>(TEAM_FRAMES)) return;
  const SMemberFrame& f = m_teamFrames[sender->getParam2()];
  CTeamBase* team = GetTeam();
  CTeamMbr* member = team && f.memberId ? team->FindMember(TeamKeyByRole(f.memberId)) : nullptr;
  if (!member || sender->getParam1() >= member->m_buffs.size()) return;
  const STeamBuff& entry = member->m_buffs[sender->getParam1()];
  CBuffInstance* buff = CGsSkill::CreateBuffInstance(entry.buffId, entry.level, nullptr, 2, entry.param0, entry.param1);
  if (!buff) return;
  ui::EvUiRichText hint;
  BuildBuffTooltip(&hint, GetUser(), buff);
  sender->SetHintRichText(hint);
  CGsSkill::DeleteBuffInstance(&buff);
}

void CTeamUi::Refresh() {
  RefreshTeam();
  RefreshRaid();
}

void CTeamUi::RefreshTeam() {
  CTeam* own = GetOwnTeam();
  CTeamBase* team = GetTeam();
  if (own) own->MoveMemberToFront(TeamKeyByRole(TeamUserRole()));
  const int count = own ? std::min(own->MemberCount(), static_cast<int>(TEAM_FRAMES)) : 0;
  for (int k = 0; k < count; ++k) {
    CTeamMbr* member = &own->MemberAt(k);
    if (!member) EvAssertFailed("curMbr", "team_ui", __LINE__);
    SMemberFrame& f = m_teamFrames[k];
    if (k >= 1) {
      if (f.form) f.form->Show();
      if (f.portrait) {
        if (member->IsOnline()) {
          f.SetPortrait(member->m_modelId);
          if (FindWorldCreature(member->m_objectId)) {
            f.portrait->SetForegroundImageObject(nullptr);
            f.portrait->SetText("");
          } else {
            f.portrait->SetForegroundImageObject(m_pFarawayImage);
            f.portrait->SetText(LanFind("msg_farawayLine"));
          }
        } else {
          f.portrait->SetForegroundImageObject(m_pOfflineImage);
          f.portrait->SetText("");
        }
      }
      if (f.name) f.name->SetTextString(member->GetName());
      f.SetLevel(member->m_level);
      f.SetHp(member->m_hp, member->m_maxHp);
      if (f.mp || f.resource) f.SetMp(member->m_mp, member->m_maxMp, member->m_party);
      RefreshBuffIcons(f, *member, k);
      for (ui::EvUiWidget* icon : f.secondIcons) {
        icon->Hide();
        icon->ModifyFlag(0, ui::UIFLAG_HINT);
      }
      if (f.form) f.form->SetParam1(member->m_objectId);
      if (f.portrait) f.portrait->SetParam1(member->m_objectId);
    }
    f.memberId = member->GetRoleId();
  }
  // The leader marks follow the raid's master inside a raid.
  CTeamBase* leaderTeam = dynamic_cast<CRaid*>(team) ? team : static_cast<CTeamBase*>(own);
  for (int k = 0; k < count; ++k) {
    SMemberFrame& f = m_teamFrames[k];
    if (!f.leader) continue;
    if (leaderTeam && f.memberId != 0 && leaderTeam->IsMaster(TeamKeyByRole(f.memberId)))
      f.leader->Show();
    else
      f.leader->Hide();
  }
  for (int k = count; k < TEAM_FRAMES; ++k) {
    SMemberFrame& f = m_teamFrames[k];
    if (f.leader) f.leader->Hide();
    if (k >= 1) {
      f.Clear();
      if (f.form) f.form->Hide();
    }
  }
  ui::EvUiWidget* sw = m_apPick[PICK_AUTO_SWITCH];
  if (!sw) return;
  if (team && UserIsMaster(team) && sw->getEnable()) {
    if (!sw->getVisible()) sw->Show();
    if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(sw)) check->SetChecked(team->GetAutoTeam());
  } else {
    sw->Hide();
  }
}

void CTeamUi::RefreshRaid() {
  CRaid* raid = GetRaid();
  if (!raid) {
    if (m_pBigTeamSwitch) m_pBigTeamSwitch->Hide();
    if (m_pBigTeam) m_pBigTeam->Hide();
    m_pDragged = nullptr;
    return;
  }
  if (m_pBigTeamSwitch) {
    m_pBigTeamSwitch->Show();
    m_pBigTeamSwitch->ModifyFlag(ui::UIFLAG_ENABLE, 0);
  }
  const bool master = UserIsMaster(raid);
  for (SMemberFrame& f : m_raidFrames) {
    f.Clear();
    if (f.form) {
      if (master)
        f.form->ModifyFlag(ui::UIFLAG_DRAGOUT_MOVE | ui::UIFLAG_DRAGIN, 0);
      else
        f.form->ModifyFlag(0, ui::UIFLAG_DRAGOUT_MOVE | ui::UIFLAG_DRAGIN);
    }
  }
  const CTeamMbr& masterRecord = raid->GetMasterRecord();
  for (int t = 0; t < raid->TeamCount() && t < MAX_RAID_TEAM_COUNT; ++t) {
    CTeam* team = raid->TeamAt(t);
    if (!team) continue;
    for (int k = 0; k < team->MemberCount() && k < MAX_TEAM_MEMBER_COUNT; ++k) {
      CTeamMbr& member = team->MemberAt(k);
      SMemberFrame& f = m_raidFrames[5 * t + k];
      f.memberId = member.GetRoleId();
      if (f.name) f.name->SetTextString(member.GetName());
      f.SetHp(member.m_hp, member.m_maxHp);
      if (f.form) {
        f.form->Show();
        f.form->SetParam1(member.m_objectId);
      }
      if (f.leader) {
        f.leader->Show();
        if (masterRecord.Matches(member))
          f.leader->SetForegroundImageObject(m_pCaptainImage);
        else if (member.m_rank == 1)
          f.leader->SetForegroundImageObject(m_pAssistantImage);
        else
          f.leader->SetForegroundImageObject(nullptr);
      }
    }
  }
  // A refresh may have replaced the records: the dragged member is looked
  // up again by the next drag.
  m_pDragged = nullptr;
}

// ---- clicks ---------------------------------------------------------------------------------

void CTeamUi::OnMemberHeadClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CTeamMbr* member = MemberOfWidget(sender);
  if (!member) return;
  // A skill waiting for its creature goes to the clicked member instead.
  CGameCursor* cursor = GetGameCursor();
  if (cursor && cursor->GetCurrentKind() == game_cursor_skilloncre) {
    CGameWorld* world = GetGameWorld();
    CGameUser* target = member->IsOnline() && world ? world->FindUser(member->m_objectId) : nullptr;
    CGsSkillClt* skills = FindGsSkillClt();
    CSkillOperator_Clt* op = skills ? skills->GetOperator() : nullptr;
    if (!target || !op) return;
    SReleaseTarget releaseTarget;
    releaseTarget.kind = 1;
    releaseTarget.creature = target;
    op->UseSkill(op->m_nCreatureSkillId, op->m_nCreatureLevel, releaseTarget, 1);
    op->m_nCreatureSkillId = op->m_nCreatureLevel = 0;
    cursor->SetCursor(game_cursor_normal, nullptr, 0);
    return;
  }
  if (g_pEvBase && GetEventBroadcast())
    GetEventBroadcast()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', member->m_objectId));
}

void CTeamUi::OnMemberHeadRClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CTeamMbr* member = MemberOfWidget(sender);
  if (!member) return;
  SPopmenuObject object;
  object.dwObjId = member->m_objectId;
  object.strName = member->GetName();
  object.nKind = SPopmenuObject::KIND_PLAYER;
  object.bOnline = member->IsOnline();
  if (g_pEvBase && GetEventBroadcast())
    GetEventBroadcast()->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', static_cast<const void*>(&object)));
}

void CTeamUi::OnTargetTeammate(int32_t value, int32_t frame) {
  if (value != 1 || frame < 1 || frame >= TEAM_FRAMES) return;
  CTeam* own = GetOwnTeam();
  if (!own || own->MemberCount() < frame + 1) return;
  ui::EvUiWidget* form = m_teamFrames[frame].form;
  if (form && g_pEvBase && GetEventBroadcast())
    GetEventBroadcast()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', form->getParam1()));
}

void CTeamUi::OnAutoTeamSwitch(ui::EvUiWidget*, ui::SUiEvent*) {
  CTeamBase* team = GetTeam();
  if (!team || !mTeamClt) return;
  mTeamClt->ProcessRemoteEvent1(0, &g_evTeamC2SSetAutoTeam, EvArg('b', !team->GetAutoTeam()));
}

void CTeamUi::Send0(const EvEvent* ev) {
  if (mTeamClt) mTeamClt->ProcessRemoteEvent0(0, ev);
}

// ---- boxes ----------------------------------------------------------------------------------

void CTeamUi::ShowInviteBox(const char* name, int32_t number, int32_t party, int32_t invitation, bool invite) {
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  m_invitationNumber = invitation;
  m_inviterName = name ? name : "";
  // The name is the server's text: it only ever fills an argument.
  TypedFormatter format(LanFind(invite ? "msg_team_invite_you_add_team_info" : "msg_team_someone_want_in"));
  format.PutCharPtr(m_inviterName.c_str()).PutInt(number).PutCharPtr(GetPartyName(party));
  const std::string text = TeamBoundedText(format.str(), 1024);
  box->m_iUserValue1 = invite ? 0 : 1;
  SInviteBox& entry = m_boxes[box];
  entry.name = m_inviterName;
  entry.number = invitation;
  entry.request = !invite;
  box->Show(text.c_str(), "", true, true);
  box->m_okHandlers.Add(ui::UiHandler(&CTeamUi::OnInviteBoxOk, this));
  box->m_cancelHandlers.Add(ui::UiHandler(&CTeamUi::OnInviteBoxCancel, this));
}

CTeamUi::SInviteBox CTeamUi::TakeBox(ui::SUiEvent* event) {
  const void* box = event ? reinterpret_cast<const void*>(event->Arg1) : nullptr;
  auto it = m_boxes.find(box);
  if (it == m_boxes.end()) {
    // A box this panel did not open: the last one's player, as shown.
    SInviteBox last;
    last.name = m_inviterName;
    last.number = m_invitationNumber;
    const ui::EvUiMessageBox* other = static_cast<const ui::EvUiMessageBox*>(box);
    last.request = other && other->m_iUserValue1 == 1;
    return last;
  }
  SInviteBox entry = it->second;
  m_boxes.erase(it);
  return entry;
}

void CTeamUi::OnInviteBoxOk(ui::EvUiWidget*, ui::SUiEvent* event) {
  const SInviteBox entry = TakeBox(event);
  if (!mTeamClt) return;
  mTeamClt->ProcessRemoteEvent2(0, entry.request ? &g_evTeamC2SAgreeRequest : &g_evTeamC2SAgreeInvite,
                                EvArg('s', static_cast<const void*>(entry.name.c_str())), EvArg('d', entry.number));
}

void CTeamUi::OnInviteBoxCancel(ui::EvUiWidget*, ui::SUiEvent* event) {
  const SInviteBox entry = TakeBox(event);
  if (!mTeamClt) return;
  mTeamClt->ProcessRemoteEvent1(0, entry.request ? &g_evTeamC2SRefuseRequest : &g_evTeamC2SRefuseInvite,
                                EvArg('s', static_cast<const void*>(entry.name.c_str())));
}

// ---- raid -----------------------------------------------------------------------------------

void CTeamUi::ToggleBigTeam(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pBigTeam) return;
  if (m_pBigTeam->getVisible())
    m_pBigTeam->Hide();
  else
    m_pBigTeam->Show();
}

void CTeamUi::OnRaidDragOut(ui::EvUiWidget* sender, ui::SUiEvent*) { m_pDragged = MemberOfWidget(sender); }

void CTeamUi::OnRaidDragIn(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CRaid* raid = GetRaid();
  if (!raid || !m_pDragged || !mTeamClt) return;
  int32_t teamIndex = -1;
  uint64_t targetId = 0;
  if (CTeamMbr* target = MemberOfWidget(sender)) {
    CTeam* team = raid->FindTeamOfMember(*target);
    if (!team || team->HasMember(*m_pDragged)) return;
    for (int t = 0; t < raid->TeamCount(); ++t)
      if (raid->TeamAt(t) == team) teamIndex = t;
    if (teamIndex < 0) return;
    targetId = target->GetRoleId();
  } else {
    for (int p = 0; p < RAID_PLACES; ++p)
      if (m_raidFrames[p].form && m_raidFrames[p].form == sender) teamIndex = p / 5;
    if (teamIndex < 0) return;
  }
  uint64_t draggedId = m_pDragged->GetRoleId();
  mTeamClt->ProcessRemoteEvent3(0, &g_evTeamC2SSwapMbr, EvArg('I', static_cast<const void*>(&draggedId)),
                                EvArg('i', teamIndex), EvArg('I', static_cast<const void*>(&targetId)));
}

// ---- pop-up menu ----------------------------------------------------------------------------

void CTeamUi::OnPopmenuAddItem(SPopmenuObject* target) {
  if (!target || target->nKind != SPopmenuObject::KIND_PLAYER) return;
  UiLayerWorld* world = GetUiLayerWorld();
  CGameUser* user = GetUser();
  if (!world || !user) return;
  CUIPopmenu& menu = world->GetPopmenu();
  CTeamBase* team = GetTeam();
  const bool master = UserIsMaster(team);
  const std::string& userName = user->GetData().m_name;
  auto add = [&](const char* command, void (CTeamUi::*handler)(SPopmenuObject*, int32_t, const std::string&),
                 const std::string& param1) {
    menu.AddItem(this, handler, target, command, "builtin", 0, 0, 0, param1, "");
  };
  if (target->strName == userName) {
    if (!team) return;
    add("TeamLeave", &CTeamUi::OnPopmenuLeave, "");
    const char* mode = PickModeKey(team->GetAttrib(TEAM_ATTRIB_DIVIDE_MODE));
    add("TeamChangePickMode", &CTeamUi::OnPopmenuChangePickMode, mode ? LanFind(mode) : "");
    const char* level = PickLevelKey(team->GetAttrib(TEAM_ATTRIB_DIVIDE_LEVEL));
    add("TeamChangePickLevel", &CTeamUi::OnPopmenuChangePickLevel, level ? LanFind(level) : "");
    if (master) add("TeamDismiss", &CTeamUi::OnPopmenuDismiss, "");
    if (master && team->GetKind() == TEAM_KIND_TEAM) add("TeamElevateRaid", &CTeamUi::OnPopmenuElevateRaid, "");
  } else {
    CTeamMbr* own = team ? team->FindMember(TeamKeyByRole(TeamUserRole())) : nullptr;
    const bool inTeam = team && target->dwObjId != 0 && team->HasMember(TeamKeyByObject(target->dwObjId));
    const bool assistant = own && own->m_rank == 1;
    const bool mayInvite = !team || ((master || assistant) && !inTeam);
    if (mayInvite) {
      if (target->bOnline) add("TeamInvite", &CTeamUi::OnPopmenuInvite, "");
    } else {
      CTeamMbr* found = team->FindMember(TeamKeyByName(target->strName));
      if (master && found) {
        if (found->IsOnline()) add("TeamElevate", &CTeamUi::OnPopmenuElevate, "");
        add("TeamBanish", &CTeamUi::OnPopmenuBanish, "");
      }
    }
  }
  if (team && team->GetKind() == TEAM_KIND_RAID && master && target->strName != userName) {
    if (CTeamMbr* found = team->FindMember(TeamKeyByName(target->strName))) {
      if (found->m_rank == 0) add("TeamElevateAssistant", &CTeamUi::OnPopElevateAssistant, "");
      if (found->m_rank == 1) add("TeamElevateSoldier", &CTeamUi::OnPopElevateSoldier, "");
    }
  }
}

void CTeamUi::OnPopmenuLeave(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (object && object->nKind == SPopmenuObject::KIND_PLAYER && mode == CUIPopmenu::mode_select)
    Send0(&g_evTeamC2SLeave);
}

void CTeamUi::OnPopmenuDismiss(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (object && object->nKind == SPopmenuObject::KIND_PLAYER && mode == CUIPopmenu::mode_select)
    Send0(&g_evTeamC2SDismiss);
}

void CTeamUi::OnPopmenuElevateRaid(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (object && object->nKind == SPopmenuObject::KIND_PLAYER && mode == CUIPopmenu::mode_select)
    Send0(&g_evTeamC2SElevateRaid);
}

void CTeamUi::OnPopmenuInvite(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (object && object->nKind == SPopmenuObject::KIND_PLAYER && mode == CUIPopmenu::mode_select && mTeamClt)
    mTeamClt->InviteByName(object->strName.c_str());
}

void CTeamUi::OnPopmenuElevate(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (object && object->nKind == SPopmenuObject::KIND_PLAYER && mode == CUIPopmenu::mode_select && mTeamClt)
    mTeamClt->ProcessRemoteEvent1(0, &g_evTeamC2SElevateCaptain,
                                  EvArg('s', static_cast<const void*>(object->strName.c_str())));
}

void CTeamUi::OnPopmenuBanish(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (object && object->nKind == SPopmenuObject::KIND_PLAYER && mode == CUIPopmenu::mode_select && mTeamClt)
    mTeamClt->ProcessRemoteEvent1(0, &g_evTeamC2SBanishByName,
                                  EvArg('s', static_cast<const void*>(object->strName.c_str())));
}

namespace {
void SendRank(CTeamUi* ui, SPopmenuObject* object, int32_t mode, uint8_t rank) {
  if (!object || object->nKind != SPopmenuObject::KIND_PLAYER || mode != CUIPopmenu::mode_select) return;
  CTeamBase* team = ui->GetTeam();
  CTeamMbr* member = team ? team->FindMember(TeamKeyByName(object->strName)) : nullptr;
  if (!member || !ui->GetTeamClt()) return;
  uint64_t id = member->GetRoleId();
  ui->GetTeamClt()->ProcessRemoteEvent2(0, &g_evTeamC2SSetRank, EvArg('I', static_cast<const void*>(&id)),
                                        EvArg('c', static_cast<int32_t>(rank)));
}
}  // namespace

void CTeamUi::OnPopElevateAssistant(SPopmenuObject* object, int32_t mode, const std::string&) {
  SendRank(this, object, mode, 1);
}

void CTeamUi::OnPopElevateSoldier(SPopmenuObject* object, int32_t mode, const std::string&) {
  SendRank(this, object, mode, 0);
}

void CTeamUi::OnPopmenuChangePickMode(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (!object || object->nKind != SPopmenuObject::KIND_PLAYER || !GetTeam()) return;
  if (mode == CUIPopmenu::mode_enter) {
    if (UserIsMaster(GetTeam())) ShowPickModeForm();
  } else if ((mode == CUIPopmenu::mode_leave || mode == CUIPopmenu::mode_hide) && m_apPick[PICK_MODE_FORM]) {
    m_apPick[PICK_MODE_FORM]->Hide();
  }
}

void CTeamUi::OnPopmenuChangePickLevel(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (!object || object->nKind != SPopmenuObject::KIND_PLAYER || !GetTeam()) return;
  if (mode == CUIPopmenu::mode_enter) {
    if (UserIsMaster(GetTeam())) ShowPickLevelForm();
  } else if ((mode == CUIPopmenu::mode_leave || mode == CUIPopmenu::mode_hide) && m_apPick[PICK_LEVEL_FORM]) {
    m_apPick[PICK_LEVEL_FORM]->Hide();
  }
}

void CTeamUi::ShowPickModeForm() { PlacePickForm(m_apPick[PICK_MODE_FORM], TEAM_ATTRIB_DIVIDE_MODE, PICK_FREE); }

void CTeamUi::ShowPickLevelForm() {
  PlacePickForm(m_apPick[PICK_LEVEL_FORM], TEAM_ATTRIB_DIVIDE_LEVEL, PICK_GREEN);
}

void CTeamUi::PlacePickForm(ui::EvUiWidget* form, int kind, int first) {
  CTeamBase* team = GetTeam();
  if (!form || !team) return;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  if (auto* menu = dynamic_cast<ui::EvUiPopupMenu*>(desktop.GetPopupMenu())) {
    const ui::SUiRect menuRect = menu->GetRect();
    int top = menuRect.top;
    if (ui::EvUiListBox* list = menu->GetList()) {
      for (int row = 0; row < list->getLineCount(); ++row) {
        if (!list->IsRowSelected(row)) continue;
        const ui::SUiRect rowRect = list->GetRowRect(row);
        if (!rowRect.IsEmpty()) top = rowRect.top;
        break;
      }
    }
    const ui::SUiRect rect = form->GetRect();
    form->SetRect(ui::SUiRect(menuRect.right, top, menuRect.right + rect.Width() - 1, top + rect.Height() - 1), true,
                  false, false);
  }
  const int32_t value = team->GetAttrib(kind);
  for (int i = 0; i < 3; ++i)
    if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(m_apPick[first + i])) check->SetChecked(value == i + 1);
  desktop.AddTopRenderWidget(form);
  form->Show();
}

void CTeamUi::OnPickButton(ui::EvUiWidget* sender, ui::SUiEvent*) {
  int32_t kind = 0, value = 0;
  for (int i = 0; i < 3; ++i) {
    if (sender && sender == m_apPick[PICK_FREE + i]) kind = TEAM_ATTRIB_DIVIDE_MODE, value = i + 1;
    if (sender && sender == m_apPick[PICK_GREEN + i]) kind = TEAM_ATTRIB_DIVIDE_LEVEL, value = i + 1;
  }
  if (m_apPick[PICK_LEVEL_FORM]) m_apPick[PICK_LEVEL_FORM]->Hide();
  if (mTeamClt) mTeamClt->ProcessRemoteEvent2(0, &g_evTeamC2SSetAttrib, EvArg('i', kind), EvArg('i', value));
}
