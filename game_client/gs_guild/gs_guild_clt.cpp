#include "gs_guild/gs_guild_clt.h"

#include <algorithm>

#include "gs_guild/ui_guild.h"
#include "gs_guild/ui_guild_bank.h"
#include "gs_npc/ui_guild_pet_view.h"

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "game_client.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_guild/guild_events.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_popmenu.h"
#include "client_events.h"

namespace {

const EvClassHandlerEntry kGuildHandlers[] = {
    {&g_evSevGuildUiCreateShow, EV_HANDLER(&CGsGuildClt::Event_UiCreateShow)},
    {&g_evSevGuildCreate, EV_HANDLER(&CGsGuildClt::Event_Create)},
    {&g_evSevGuildToDestroy, EV_HANDLER(&CGsGuildClt::Event_ToDestroy)},
    {&g_evSevGuildRealDestroy, EV_HANDLER(&CGsGuildClt::Event_RealDestroy)},
    {&g_evSevGuildInvite, EV_HANDLER(&CGsGuildClt::Event_Invite)},
    {&g_evSevGuildResponse, EV_HANDLER(&CGsGuildClt::Event_Response)},
    {&g_evSevGuildUserJoined, EV_HANDLER(&CGsGuildClt::Event_UserJoined)},
    {&g_evSevGuildUserLeft, EV_HANDLER(&CGsGuildClt::Event_UserLeft)},
    {&g_evSevGuildBulletin, EV_HANDLER(&CGsGuildClt::Event_Bulletin)},
    {&g_evSevGuildHouseholdUpdate, EV_HANDLER(&CGsGuildClt::Event_HouseholdUpdate)},
    {&g_evSevGuildData, EV_HANDLER(&CGsGuildClt::Event_GuildData)},
    {&g_evSevGuildUserDataChange, EV_HANDLER(&CGsGuildClt::Event_UserDataChange)},
    {&g_evSevGuildLeaderChange, EV_HANDLER(&CGsGuildClt::Event_LeaderChange)},
    {&g_evSevGuildUserOnlineChanged, EV_HANDLER(&CGsGuildClt::Event_UserOnlineChanged)},
    {&g_evSevGuildUserTitleChanged, EV_HANDLER(&CGsGuildClt::Event_UserTitleChanged)},
    {&g_evSevGuildUserOfficialChanged, EV_HANDLER(&CGsGuildClt::Event_UserOfficialChanged)},
    {&g_evSevGuildUserLevelChanged, EV_HANDLER(&CGsGuildClt::Event_UserLevelChanged)},
    {&g_evSevGuildUserAreaChanged, EV_HANDLER(&CGsGuildClt::Event_UserAreaChanged)},
    {&g_evSevGuildUserContributeChanged, EV_HANDLER(&CGsGuildClt::Event_UserContributeChanged)},
    {&g_evSevGuildRankData, EV_HANDLER(&CGsGuildClt::Event_RankData)},
    {&g_evSevGuildterrData, EV_HANDLER(&CGsGuildClt::Event_TerritoryData)},
    {&g_evSevGuildbankData, EV_HANDLER(&CGsGuildClt::Event_BankData)},
    {&g_evSevGuildbankItemUpdate, EV_HANDLER(&CGsGuildClt::Event_BankItemUpdate)},
    {&g_evSevGuildbankItemExchangeGrid, EV_HANDLER(&CGsGuildClt::Event_BankItemExchangeGrid)},
    {&g_evSevGuildbankItemRemoved, EV_HANDLER(&CGsGuildClt::Event_BankItemRemoved)},
    {&g_evSevGuildbankItemAdded, EV_HANDLER(&CGsGuildClt::Event_BankItemAdded)},
    {&g_evSevGuildbankMoneyUpdated, EV_HANDLER(&CGsGuildClt::Event_BankMoneyUpdated)},
    {&g_evSevGuildterrShopInfo, EV_HANDLER(&CGsGuildClt::Event_TerritoryShopInfo)},
    {&g_evSevGuildbankHistoryData, EV_HANDLER(&CGsGuildClt::Event_BankHistoryData)},
    {&g_evSevGuildResponseInfo, EV_HANDLER(&CGsGuildClt::Event_ResponseInfo)},
    {nullptr, EvEventHandler()},
};

// The territory a bank arrives for before the server names one.
constexpr uint16_t kUnnamedTerritory = 0xFFFF;

EvArg GuildText(const std::string& text) { return EvArg('s', static_cast<const void*>(text.c_str())); }
EvArg Id(const uint64_t& id) { return EvArg('I', static_cast<const void*>(&id)); }

void GuildErrorLine(const char* format, unsigned long long a = 0) {
  ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (log) log->Error(format, a);
}

// Positions arrive as signed bytes.
int Pos(int32_t v) { return static_cast<int8_t>(static_cast<uint8_t>(v)); }

}  // namespace

EV_OBJECT_IMPLEMENT(CGsGuildClt, CGsGuild, 0, kGuildHandlers)

CGsGuildClt::CGsGuildClt() : m_Sender(this) { m_pRemoteSender = &m_Sender; }

CGsGuildClt::~CGsGuildClt() {
  FreeAllSubscriptions(this);
  delete m_pPetView;
  m_pPetView = nullptr;
  delete m_pBankWindow;
  m_pBankWindow = nullptr;
  delete m_pWindow;
  m_pWindow = nullptr;
  delete m_pCreateWindow;
  m_pCreateWindow = nullptr;
  delete m_pTShopWindow;
  m_pTShopWindow = nullptr;
  m_pRemoteSender = nullptr;
}

bool CGsGuildClt::Init(ev_base::EvIni* ini) {
  if (!CGsGuild::Init(ini)) return false;
  m_banned.clear();
  if (!CParse::LoadBannedChain(m_banned, "banned_chat_and_name.csv")) {
    GuildErrorLine("[CGsGuildClt::Init] banned_chat_and_name.csv does not open\n");
    return false;
  }
  if (!m_pPetView) m_pPetView = new CUiGuildPetView();
  if (!m_pPetView->Init()) return false;
  if (!m_pBankWindow) m_pBankWindow = new CUiGuildBank();
  if (!m_pBankWindow->Init()) return false;
  if (!m_pWindow) m_pWindow = new CUiGuild();
  if (!m_pWindow->Init()) return false;
  if (!m_pCreateWindow) m_pCreateWindow = new CUiGuildCreate();
  if (!m_pCreateWindow->Init()) return false;
  if (!m_pTShopWindow) m_pTShopWindow = new CUiGuildTShop();
  if (!m_pTShopWindow->Init()) return false;
  if (!m_bSubscribed)
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evPopmenuAddItem, this, EV_HANDLER(&CGsGuildClt::OnPopmenuAddItem));
      m_bSubscribed = true;
    }
  return true;
}

void CGsGuildClt::OnPopmenuAddItem(void* pointer) {
  SPopmenuObject* object = static_cast<SPopmenuObject*>(pointer);
  UiLayerWorld* world = GetUiLayerWorld();
  CGameUser* me = Me();
  const CGuildMember* mine = GetMyMember();
  if (!object || !world || !me || object->nKind != SPopmenuObject::KIND_PLAYER || object->dwObjId == 0) return;
  if (object->dwObjId == static_cast<uint32_t>(me->GetObjectId()) || !mine || mine->m_official <= GUILD_OFFICIAL_MASS)
    return;
  world->GetPopmenu().AddItem(this, &CGsGuildClt::OnPopmenuInvite, object, "GuildInvite", "builtin", 100, 0, 0, "", "");
}

void CGsGuildClt::OnPopmenuInvite(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (mode != CUIPopmenu::mode_select || !object) return;
  RequestInvite(static_cast<int32_t>(object->dwObjId));
}

void CGsGuildClt::RefreshWindow() {
  if (m_pWindow) m_pWindow->Refresh();
}

void CGsGuildClt::Update(int32_t elapsed) {
  (void)elapsed;
  // The warehouse window follows the bank's changes once per frame.
  if (m_bBankChanged && m_pBankWindow && m_pBankWindow->IsVisible()) m_pBankWindow->Refresh();
  m_bBankChanged = false;
  // And the guild window its guild's.
  if (m_bWindowChanged) RefreshWindow();
  m_bWindowChanged = false;
  // A guild id without a record: ask once for the guild's data.
  CGameUser* me = Me();
  if (!me || me->m_guildId == 0) {
    m_bAskedData = false;
    return;
  }
  if (!m_bAskedData && !FindGuild(me->m_guildId)) m_bAskedData = RequestDataQuery();
}

void CGsGuildClt::Exit() {
  ClearTerritories();
  ClearGuilds();
  m_banned.clear();
  CGsGuild::Exit();
}

// ---- the local player's guild ----

CGameUser* CGsGuildClt::Me() const { return GetUser(); }

CGuild* CGsGuildClt::GetMyGuild() const {
  CGameUser* me = Me();
  return me && me->m_guildId ? FindGuild(me->m_guildId) : nullptr;
}

CGuildMember* CGsGuildClt::GetMyMember() const {
  CGameUser* me = Me();
  CGuild* guild = GetMyGuild();
  return guild ? guild->FindMember(static_cast<uint64_t>(me->m_dbid)) : nullptr;
}

CGuildMember* CGsGuildClt::MemberOf(const uint64_t* roleId) const {
  CGuild* guild = GetMyGuild();
  CGuildMember* member = guild && roleId ? guild->FindMember(*roleId) : nullptr;
  if (!member) GuildErrorLine("[CGsGuildClt] no member %llu in the local guild\n", roleId ? *roleId : 0);
  return member;
}

void CGsGuildClt::Notice(const std::string& text) {
  m_lastNotice = text;
  if (!text.empty()) ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr);
}

void CGsGuildClt::NoticeKey(const char* key) { Notice(LanFind(key)); }

bool CGsGuildClt::Refuse(const std::string& error) {
  Notice(error);
  return false;
}

std::string CGsGuildClt::FilterText(const std::string& text) const {
  if (m_banned.empty()) return text;
  std::string out;
  CParse::Render(m_banned, text, out);
  return out;
}

// ---- requests ----

bool CGsGuildClt::RequestCreate(const std::string& name) {
  if (!CanCreateGuild(name, Me())) return Refuse(m_lastError);
  if (!IsTextClean(name)) return Refuse(LanFind("GUILD_NAME_INVALID"));
  return ProcessRemoteEvent1(0, &g_evCevGuildCreate, GuildText(name));
}

bool CGsGuildClt::RequestDestroy() {
  CGuild* guild = GetMyGuild();
  if (!guild) return Refuse(LanFind("GUILD_DESTROY_ERR1"));
  // A pending dissolution is cancelled with 0.
  if (guild->m_deleteTime != 0) {
    if (!guild->IsLeader(Me())) return Refuse(LanFind("GUILD_BULL_ERROR1"));
    return ProcessRemoteEvent1(0, &g_evCevGuildDestroy, EvArg('b', 0));
  }
  if (!CanDestroyGuild(Me())) return Refuse(m_lastError);
  return ProcessRemoteEvent1(0, &g_evCevGuildDestroy, EvArg('b', 1));
}

bool CGsGuildClt::RequestInvite(int32_t objectId) {
  CGuild* guild = GetMyGuild();
  if (guild && guild->GetMemberCount() >= guild->GetMemberCapacity()) return Refuse(LanFind("GUILD_MEMBER_FULL"));
  CGameCreature* target = FindWorldCreature(static_cast<uint32_t>(objectId));
  if (!target || !target->IsUser()) return false;
  if (!CanInvite(Me(), target)) return Refuse(m_lastError);
  return ProcessRemoteEvent1(0, &g_evCevGuildInvite, EvArg('d', static_cast<uint32_t>(objectId)));
}

bool CGsGuildClt::RequestInviteByName(const std::string& name) {
  CGuild* guild = GetMyGuild();
  CGuildMember* me = GetMyMember();
  if (!guild || !me) return Refuse(LanFind("GUILD_DESTROY_ERR1"));
  if (name.empty()) return false;
  if (me->m_official <= GUILD_OFFICIAL_MASS) return Refuse(LanFind("GUILD_BULL_ERROR1"));
  if (guild->GetMemberCount() >= guild->GetMemberCapacity()) return Refuse(LanFind("GUILD_MEMBER_FULL"));
  return ProcessRemoteEvent1(0, &g_evCevGuildInviteByName, GuildText(name));
}

bool CGsGuildClt::AnswerInvite(bool accept) {
  if (m_pendingInvite.empty()) return false;
  const std::string name = m_pendingInvite;
  m_pendingInvite.clear();
  return ProcessRemoteEvent2(0, &g_evCevGuildResponse, GuildText(name), EvArg('b', accept ? 1 : 0));
}

bool CGsGuildClt::RequestKick(uint64_t roleId) {
  CGuild* guild = GetMyGuild();
  CGuildMember* target = guild ? guild->FindMember(roleId) : nullptr;
  if (!guild || !target) return false;
  if (!guild->CanManageMember(GetMyMember(), target)) return Refuse(guild->m_lastError);
  return ProcessRemoteEvent1(0, &g_evCevGuildKick, Id(roleId));
}

bool CGsGuildClt::RequestLeave() {
  if (!GetMyGuild()) return Refuse(LanFind("GUILD_DESTROY_ERR1"));
  return ProcessRemoteEvent0(0, &g_evCevGuildLeave);
}

bool CGsGuildClt::RequestBulletin(const std::string& text) {
  CGuild* guild = GetMyGuild();
  if (!guild) return Refuse(LanFind("GUILD_DESTROY_ERR1"));
  if (!guild->CanSetBulletin(GetMyMember(), text)) return Refuse(guild->m_lastError);
  const std::string clean = FilterText(text);
  return ProcessRemoteEvent1(0, &g_evCevGuildBulletin, EvArg('S', static_cast<const void*>(clean.c_str())));
}

bool CGsGuildClt::RequestClearBulletin() {
  CGuild* guild = GetMyGuild();
  if (!guild) return Refuse(LanFind("GUILD_DESTROY_ERR1"));
  if (!guild->CanSetBulletin(GetMyMember(), "")) return Refuse(guild->m_lastError);
  return ProcessRemoteEvent0(0, &g_evCevGuildBulletinClear);
}

bool CGsGuildClt::RequestTitle(uint64_t roleId, const std::string& title) {
  CGuild* guild = GetMyGuild();
  CGuildMember* target = guild ? guild->FindMember(roleId) : nullptr;
  if (!target) return false;
  if (!guild->CanSetTitle(GetMyMember(), target, title)) return Refuse(guild->m_lastError);
  if (!IsTextClean(title)) return Refuse(LanFind("GUILD_TITLE_INVALID"));
  return ProcessRemoteEvent2(0, &g_evCevGuildTitle, Id(roleId), GuildText(title));
}

bool CGsGuildClt::RequestOfficial(uint64_t roleId, bool up) {
  CGuild* guild = GetMyGuild();
  CGuildMember* target = guild ? guild->FindMember(roleId) : nullptr;
  if (!target) return false;
  const int official = target->m_official + (up ? 1 : -1);
  if (official < 0) return false;
  if (!guild->CanSetOfficial(GetMyMember(), target, official)) return Refuse(guild->m_lastError);
  return ProcessRemoteEvent2(0, &g_evCevGuildOfficial, Id(roleId), EvArg('i', official));
}

bool CGsGuildClt::RequestSetHousehold(uint64_t roleId, int32_t index) {
  CGuild* guild = GetMyGuild();
  CGuildMember* target = guild ? guild->FindMember(roleId) : nullptr;
  if (!target) return false;
  if (!guild->CanSetHousehold(GetMyMember(), target, index)) return Refuse(guild->m_lastError);
  return ProcessRemoteEvent2(0, &g_evCevGuildSetHousehold, Id(roleId), EvArg('i', index));
}

bool CGsGuildClt::RequestHouseholdName(int32_t index, const std::string& name) {
  CGuild* guild = GetMyGuild();
  if (!guild) return false;
  if (!guild->CanSetHouseholdName(GetMyMember(), index, name)) return Refuse(guild->m_lastError);
  if (!IsTextClean(name)) return Refuse(LanFind("GUILD_HOUSEHOLD_NAME_INVALID"));
  return ProcessRemoteEvent3(0, &g_evCevGuildSetHouseholdName, Id(guild->m_guildId), EvArg('i', index),
                             GuildText(name));
}

bool CGsGuildClt::RequestSetLeader(uint64_t roleId) {
  CGuild* guild = GetMyGuild();
  if (!guild || !guild->FindMember(roleId)) return false;
  if (!guild->IsLeader(Me()) || roleId == guild->m_leader) return Refuse(LanFind("GUILD_BULL_ERROR1"));
  return ProcessRemoteEvent1(0, &g_evCevGuildSetToLeader, Id(roleId));
}

bool CGsGuildClt::RequestRank() { return ProcessRemoteEvent0(0, &g_evCevGuildRankQuery); }

bool CGsGuildClt::RequestDataQuery() { return ProcessRemoteEvent0(0, &g_evCevGuildDataQuery); }

bool CGsGuildClt::RequestBankMove(int32_t fromContainer, int32_t fromBag, int32_t fromRow, int32_t fromColumn,
                                  int32_t toContainer, int32_t toBag, int32_t toRow, int32_t toColumn) {
  if (!GetMyGuild() || !GetWarehouse()) return false;
  const EvArg args[8] = {EvArg('i', fromContainer), EvArg('i', fromBag), EvArg('i', fromRow),
                         EvArg('i', fromColumn),    EvArg('i', toContainer), EvArg('i', toBag),
                         EvArg('i', toRow),         EvArg('i', toColumn)};
  return ProcessRemoteEventArgs(0, &g_evCevUpdateGuildbankItem, 8, args);
}

bool CGsGuildClt::RequestBankMoney(bool deposit, uint32_t amount) {
  CGameUser* me = Me();
  if (!me || !GetMyGuild() || amount == 0 || amount > static_cast<uint32_t>(GUILD_MONEY_MAX)) return false;
  if (deposit && amount > me->GetMoney(MONEY_KIND_TOTAL)) return false;
  return ProcessRemoteEvent2(0, &g_evCevUpdateGuildbankMoney, EvArg('b', deposit ? 1 : 0), EvArg('d', amount));
}

bool CGsGuildClt::RequestTerritoryContribute(uint32_t gold) {
  if (!GetMyGuild() || gold == 0 || gold > static_cast<uint32_t>(GUILD_MONEY_MAX) / 10000) return false;
  return ProcessRemoteEvent1(0, &g_evCevGuildterrContribute, EvArg('d', gold * 10000));
}

bool CGsGuildClt::RequestTerritoryShop() {
  if (!GetMyGuild()) return false;
  return ProcessRemoteEvent1(0, &g_evCevGuildterrShopQuery, EvArg('w', 0));
}

bool CGsGuildClt::RequestTerritoryShopBuy(uint32_t resourceId, uint32_t money) {
  if (!GetMyGuild()) return false;
  return ProcessRemoteEvent2(0, &g_evCevGuildterrShopBuy, EvArg('d', resourceId), EvArg('d', money));
}

bool CGsGuildClt::RequestTerritoryInfo(uint64_t guildId) {
  if (!GetMyGuild() || guildId == 0) return false;
  return ProcessRemoteEvent1(0, &g_evCevGuildterrQueryInfo, Id(guildId));
}

bool CGsGuildClt::RequestTerritoryTradeAsk(const std::string& name) {
  // The name travels in a fixed 128-byte field.
  if (!GetMyGuild() || name.empty() || name.size() >= 128) return false;
  return ProcessRemoteEvent1(0, &g_evCevGuildterrTradeAsk, GuildText(name));
}

bool CGsGuildClt::RequestTerritoryTradeReply(uint32_t askerId, bool accept) {
  if (!GetMyGuild()) return false;
  return ProcessRemoteEvent2(0, &g_evCevGuildterrTradeReply, EvArg('d', askerId), EvArg('b', accept ? 1 : 0));
}

bool CGsGuildClt::RequestTerritoryTradeAgree(uint32_t tradeId) {
  if (!GetMyGuild()) return false;
  return ProcessRemoteEvent1(0, &g_evCevGuildterrTradeAgree, EvArg('d', tradeId));
}

bool CGsGuildClt::RequestTerritoryShopApply(uint32_t territoryId, uint32_t value) {
  CGuild* guild = GetMyGuild();
  if (!guild) return false;
  if (!CanApplyTerritory(guild->m_guildId, static_cast<int32_t>(territoryId))) return Refuse(m_lastError);
  return ProcessRemoteEvent2(0, &g_evCevGuildterrShopApply, EvArg('d', territoryId), EvArg('d', value));
}

bool CGsGuildClt::RequestBuildUpgrade(int32_t classId) {
  CGuild* guild = GetMyGuild();
  CGuildTerritory* t = guild ? FindTerritoryOfGuild(guild->m_guildId) : nullptr;
  if (!t) return false;
  const bool ok = t->FindBuilding(classId) ? t->CanUpgrade(Me(), classId) : t->CanBuild(Me(), classId);
  if (!ok) return Refuse(t->GetLastError());
  return ProcessRemoteEvent1(0, &g_evCevGuildBuildUpgrade, EvArg('i', classId));
}

bool CGsGuildClt::RequestTerritoryShopViewScene(uint32_t value) {
  if (!GetMyGuild()) return false;
  // Seeing a territory's scene takes the player there: the teleport's level.
  CGameUser* me = Me();
  const int32_t need = GetGuildConfig().teleportNeedLev;
  if (!me || me->GetData().m_level < need) {
    TypedFormatter f(LanFind("GUILDT_TRADE22"));
    f.PutInt(need);
    return Refuse(f.str());
  }
  return ProcessRemoteEvent1(0, &g_evCevGuildterrShopViewscene, EvArg('d', value));
}

bool CGsGuildClt::RequestTerritoryTradeLock(uint32_t tradeId, const ev_base::EvMemPacket& offer) {
  if (!GetMyGuild()) return false;
  return ProcessRemoteEvent2(0, &g_evCevGuildterrTradeLock, EvArg('d', tradeId),
                             EvArg('m', static_cast<const void*>(&offer)));
}

bool CGsGuildClt::RequestBankHistory() {
  if (!GetMyGuild()) return false;
  return ProcessRemoteEvent0(0, &g_evCevGuildbankHistoryQuery);
}

// ---- the server's events ----

void CGsGuildClt::Event_UiCreateShow(uint32_t value) {
  (void)value;
  if (m_pCreateWindow) m_pCreateWindow->Show();
}

void CGsGuildClt::Event_Create(bool ok, const char* text) {
  if (ok) NoticeKey("GUILD_CREATE_SUCCESS");
  else if (text && *text) Notice(text);
}

void CGsGuildClt::Event_ToDestroy(const uint64_t* guildId, uint32_t deleteTime) {
  m_bWindowChanged = true;
  CGuild* guild = guildId ? FindGuild(*guildId) : nullptr;
  if (!guild) {
    GuildErrorLine("[CGsGuildClt] sev_guild_to_destroy for unknown guild %llu\n", guildId ? *guildId : 0);
    return;
  }
  guild->m_deleteTime = static_cast<int32_t>(deleteTime);
  NoticeKey(deleteTime ? "GUILD_TO_DESTROY" : "GUILD_TO_DESTROY_CANCEL");
}

void CGsGuildClt::Event_RealDestroy(const uint64_t* guildId) {
  m_bWindowChanged = true;
  if (!guildId) return;
  CGameUser* me = Me();
  if (me && me->m_guildId == *guildId) {
    me->m_guildId = 0;
    me->m_guildName.clear();
    me->m_guildMemberTitle.clear();
  }
  if (CGuildTerritory* t = FindTerritoryOfGuild(*guildId)) t->SetGuildId(0);
  DeleteGuild(*guildId);
}

void CGsGuildClt::Event_Invite(const char* name, const char* text) {
  int small = 0;
  ev_base::EvIni* ini = m_pSettings;
  if (!ini) {
    CGameClient* client = GetGameClient();
    ini = client ? &client->GetUserSettings() : nullptr;
  }
  if (ini && !ini->GetInt("interface.advanced.messagebox", "GuildSmall", small)) small = 0;
  m_pendingInvite = name ? name : "";
  if (small != 0) {
    AnswerInvite(false);
    return;
  }
  // Both texts are the server's: they only ever fill arguments.
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  TypedFormatter question(LanFind("GUILD_INVITE_ASK"));
  question.PutCharPtr(name ? name : "").PutCharPtr(text ? text : "");
  box->m_okHandlers.Add(ui::UiHandler(&CGsGuildClt::OnInviteAccept, this));
  box->m_cancelHandlers.Add(ui::UiHandler(&CGsGuildClt::OnInviteDecline, this));
  // An invitation waits for its answer without holding the rest of the
  // screen: the death box and the world stay in reach while it stands.
  box->ShowMessage(question.str().c_str(), "", true, true);
}

void CGsGuildClt::OnInviteAccept(ui::EvUiWidget*, ui::SUiEvent*) { AnswerInvite(true); }

void CGsGuildClt::OnInviteDecline(ui::EvUiWidget*, ui::SUiEvent*) { AnswerInvite(false); }

void CGsGuildClt::Event_Response(bool accepted, const char* name) {
  // The name is the server's text: it only ever fills an argument.
  TypedFormatter format(LanFind(accepted ? "GUILD_REPONSE_AGREE" : "GUILD_REPONSE_DECLINE"));
  format.PutCharPtr(name ? name : "");
  Notice(format.str());
}

void CGsGuildClt::Event_UserJoined(ev_base::EvMemPacket* record) {
  m_bWindowChanged = true;
  CGuild* guild = GetMyGuild();
  if (!guild || !record) {
    GuildErrorLine("[CGsGuildClt] sev_guild_user_joined without a local guild\n");
    return;
  }
  record->BeginRead();
  CGuildMember* member = new CGuildMember();
  if (!member->Serialize(*record) || member->m_roleId == 0) {
    GuildErrorLine("[CGsGuildClt] sev_guild_user_joined: the member does not read\n");
    delete member;
    return;
  }
  if (!guild->AddMember(member, false)) delete member;
}

void CGsGuildClt::Event_UserLeft(const uint64_t* roleId, int32_t reason) {
  m_bWindowChanged = true;
  CGuild* guild = GetMyGuild();
  if (!guild || !roleId) return;
  guild->RemoveMember(*roleId, static_cast<uint8_t>(reason));
}

void CGsGuildClt::Event_Bulletin(const char* text) {
  m_bWindowChanged = true;
  CGuild* guild = GetMyGuild();
  if (!guild) return;
  guild->m_bulletin = text ? text : "";
  NoticeKey("GUILD_NEW_BULLETIN");
}

void CGsGuildClt::Event_HouseholdUpdate(int32_t index, ev_base::EvMemPacket* record) {
  m_bWindowChanged = true;
  CGuild* guild = GetMyGuild();
  if (!guild || !record) return;
  CGuildHousehold read;
  record->BeginRead();
  if (!read.Serialize(*record)) {
    GuildErrorLine("[CGsGuildClt] sev_guild_household_update: the household does not read\n");
    return;
  }
  if (index < 0 || index > guild->GetHouseholdCount()) {
    GuildErrorLine("[CGsGuildClt] sev_guild_household_update: no household %llu\n", static_cast<unsigned long long>(index));
    return;
  }
  CGuildHousehold* target = index == guild->GetHouseholdCount() ? guild->AddHousehold("") : guild->GetHousehold(index);
  *target = read;
}

void CGsGuildClt::Event_GuildData(ev_base::EvMemPacket* record, bool flag) {
  m_bWindowChanged = true;
  (void)flag;
  if (!record) return;
  record->BeginRead();
  CGuild* read = new CGuild();
  if (!read->Serialize(*record) || read->m_guildId == 0) {
    GuildErrorLine("[CGsGuildClt] sev_guild_data: the guild does not read\n");
    delete read;
    return;
  }
  // The read record takes the place of the one held, so a short record
  // never leaves a half-filled guild behind.
  const uint64_t id = read->m_guildId;
  DeleteGuild(id);
  m_guilds[id] = read;
  CGameUser* me = Me();
  if (me && me->m_guildId == id) {
    me->m_guildName = read->m_name;
    if (CGuildMember* mine = read->FindMember(static_cast<uint64_t>(me->m_dbid))) {
      me->m_guildMemberTitle = mine->m_title;
      me->m_guildMemberRank = mine->m_official;
    }
    me->m_bGuildLeader = read->m_leader == static_cast<uint64_t>(me->m_dbid);
  }
}

void CGsGuildClt::Event_UserDataChange(ev_base::EvMemPacket* record) {
  m_bWindowChanged = true;
  CGuild* guild = GetMyGuild();
  if (!guild || !record) return;
  record->BeginRead();
  CGuildMember read;
  if (!read.Serialize(*record)) {
    GuildErrorLine("[CGsGuildClt] sev_guild_user_data_change: the member does not read\n");
    return;
  }
  CGuildMember* member = guild->FindMember(read.m_roleId);
  if (!member) return;  // not ours: ignored
  read.m_pGuild = guild;
  read.m_contributionExtra = member->m_contributionExtra;
  read.m_contributionMark = member->m_contributionMark;
  *member = read;
}

void CGsGuildClt::Event_LeaderChange(const uint64_t* roleId) {
  m_bWindowChanged = true;
  CGuild* guild = GetMyGuild();
  if (!guild || !roleId) return;
  guild->m_leader = *roleId;
  if (CGameUser* me = Me()) me->m_bGuildLeader = static_cast<uint64_t>(me->m_dbid) == *roleId;
  NoticeKey("GUILD_LEADER_CHANGE");
}

void CGsGuildClt::Event_UserOnlineChanged(const uint64_t* roleId, bool online) {
  m_bWindowChanged = true;
  if (CGuildMember* m = MemberOf(roleId)) m->m_online = online ? 1 : 0;
}

void CGsGuildClt::Event_UserTitleChanged(const uint64_t* roleId, const char* title) {
  m_bWindowChanged = true;
  CGuildMember* m = MemberOf(roleId);
  if (!m) return;
  m->m_title = title ? title : "";
  CGameUser* me = Me();
  if (me && static_cast<uint64_t>(me->m_dbid) == *roleId) me->m_guildMemberTitle = m->m_title;
}

void CGsGuildClt::Event_UserOfficialChanged(const uint64_t* roleId, int32_t official) {
  m_bWindowChanged = true;
  CGuildMember* m = MemberOf(roleId);
  if (!m) return;
  m->m_official = static_cast<uint8_t>(official);
  CGameUser* me = Me();
  if (me && static_cast<uint64_t>(me->m_dbid) == *roleId) me->m_guildMemberRank = m->m_official;
  NoticeKey("GUILD_OFFICIAL_CHANGE");
}

void CGsGuildClt::Event_UserLevelChanged(const uint64_t* roleId, int32_t level) {
  m_bWindowChanged = true;
  if (CGuildMember* m = MemberOf(roleId)) m->m_level = static_cast<uint8_t>(level);
}

void CGsGuildClt::Event_UserAreaChanged(const uint64_t* roleId, const char* area) {
  m_bWindowChanged = true;
  if (CGuildMember* m = MemberOf(roleId)) m->m_area = area ? area : "";
}

void CGsGuildClt::Event_UserContributeChanged(const uint64_t* roleId, uint32_t contribution, uint32_t points) {
  m_bWindowChanged = true;
  CGuildMember* m = MemberOf(roleId);
  if (!m) return;
  // The server tells the new values; moving there by the member's and the
  // territory's own steps keeps their caps and lets listeners hear the change.
  const int32_t target = static_cast<int32_t>(std::min(contribution, static_cast<uint32_t>(GUILD_CONTRIBUTION_MAX)));
  if (target > m->m_contribution)
    m->AddContribution(static_cast<uint32_t>(target - m->m_contribution));
  else if (target < m->m_contribution)
    m->DecContribution(static_cast<uint32_t>(m->m_contribution - target));
  // The guild's points live on its territory; a guild without one keeps none.
  CGuild* guild = GetMyGuild();
  CGuildTerritory* t = guild ? FindTerritoryOfGuild(guild->m_guildId) : nullptr;
  if (!t) return;
  const int32_t held = t->GetPoints();
  const int32_t wanted = static_cast<int32_t>(std::min(points, static_cast<uint32_t>(GUILD_MONEY_MAX)));
  if (wanted > held)
    t->AddPoints(static_cast<uint32_t>(wanted - held));
  else if (wanted < held)
    t->DecPoints(static_cast<uint32_t>(held - wanted));
}

void CGsGuildClt::Event_RankData(ev_base::EvMemPacket* record) {
  m_bWindowChanged = true;
  if (!record) return;
  record->BeginRead();
  uint16_t count = 0;
  record->SerializeValue(count);
  std::vector<SGuildRankEntry> entries;
  for (uint16_t i = 0; i < count && !record->IsError(); ++i) {
    SGuildRankEntry entry;
    if (!entry.Serialize(*record)) break;
    entries.push_back(entry);
  }
  if (record->IsError()) {
    GuildErrorLine("[CGsGuildClt] sev_guild_rank_data: the ranking does not read\n");
    return;
  }
  m_ranking = entries;
}

CGuildTerritory* CGsGuildClt::MyTerritory() {
  CGuild* guild = GetMyGuild();
  if (!guild) return nullptr;
  if (CGuildTerritory* t = FindTerritoryOfGuild(guild->m_guildId)) return t;
  return AddTerritory(kUnnamedTerritory, guild->m_guildId);
}

void CGsGuildClt::Event_TerritoryData(const uint64_t* guildId, uint32_t territoryId, bool flag,
                                      ev_base::EvMemPacket* record) {
  m_bWindowChanged = true;
  (void)flag;
  if (!guildId || territoryId > 0xFFFF) return;
  if (!FindGuild(*guildId)) {
    GuildErrorLine("[CGsGuildClt] sev_guildterr_data for unknown guild %llu\n", *guildId);
    return;
  }
  // The record is read aside first: one that does not read changes nothing.
  CGuildTerritory read;
  if (record) {
    record->BeginRead();
    if (!read.Serialize(*record)) {
      GuildErrorLine("[CGsGuildClt] sev_guildterr_data: the territory of guild %llu does not read\n", *guildId);
      return;
    }
  }
  // A bank that came before its territory's id keeps its place.
  CGuildTerritory* t = nullptr;
  CGuildTerritory* unnamed = FindTerritoryById(kUnnamedTerritory);
  if (unnamed && unnamed->GetGuildId() == *guildId && !FindTerritoryById(static_cast<int32_t>(territoryId))) {
    unnamed->SetTerritoryId(static_cast<int32_t>(territoryId));
    t = unnamed;
  } else {
    t = AddTerritory(static_cast<int32_t>(territoryId), *guildId);
  }
  if (!record) return;
  ev_base::EvMemPacket copy(ev_base::EvMemPacket::MAX_BYTES, 0);
  copy.BeginWrite();
  if (!read.Serialize(copy)) return;
  copy.BeginRead();
  t->Serialize(copy);
  // The event's ids say whose territory it is.
  t->SetGuildId(*guildId);
  t->SetTerritoryId(static_cast<int32_t>(territoryId));
}

CItemBags* CGsGuildClt::GetWarehouse() const {
  CGuild* guild = GetMyGuild();
  CGuildTerritory* t = guild ? FindTerritoryOfGuild(guild->m_guildId) : nullptr;
  return t ? t->GetBank() : nullptr;
}

namespace {
CItemInstance* ReadItem(ev_base::EvMemPacket* record) {
  CGsItemClt* items = GetGsItemClt();
  if (!record || !items) return nullptr;
  record->BeginRead();
  CItemInstance* item = items->CreateItemFromPacket(record, false);
  if (item && !items->FindItemClass(item->m_ItemId)) {
    CGsItem::DeleteItem(item);
    item = nullptr;
  }
  return item;
}
}  // namespace

void CGsGuildClt::Event_BankData(ev_base::EvMemPacket* record, uint32_t money) {
  m_bWindowChanged = true;
  m_bBankChanged = true;
  CGuildTerritory* t = MyTerritory();
  if (!t || !record) return;
  CItemBags* bank = t->GetBank();
  record->BeginRead();
  bank->SerializeBags(*record);
  if (record->IsError()) {
    GuildErrorLine("[CGsGuildClt] sev_guildbank_data: the bank does not read\n");
    bank->DestroyBags();
  }
  if (bank->GetBagCount() == 0) bank->AddBag(new CItemBag(CGuildBank::ROWS, CGuildBank::COLUMNS));
  t->SetMoney(static_cast<int32_t>(money > static_cast<uint32_t>(GUILD_MONEY_MAX) ? GUILD_MONEY_MAX : money));
}

void CGsGuildClt::Event_BankItemUpdate(int32_t bag, int32_t row, int32_t column, ev_base::EvMemPacket* record) {
  m_bBankChanged = true;
  CItemBags* bank = GetWarehouse();
  CItemInstance* item = ReadItem(record);
  if (!item) return;
  if (!bank || !bank->IsValidGrid(Pos(bag), Pos(row), Pos(column)) ||
      !bank->SetItemAt(item, Pos(bag), Pos(row), Pos(column), 0))
    CGsItem::DeleteItem(item);
}

void CGsGuildClt::Event_BankItemExchangeGrid(int32_t bag1, int32_t row1, int32_t column1, int32_t bag2, int32_t row2,
                                             int32_t column2) {
  m_bBankChanged = true;
  if (CItemBags* bank = GetWarehouse())
    bank->ExchangeGrid(Pos(bag1), Pos(row1), Pos(column1), Pos(bag2), Pos(row2), Pos(column2));
}

void CGsGuildClt::Event_BankItemRemoved(int32_t bag, int32_t row, int32_t column) {
  m_bBankChanged = true;
  if (CItemBags* bank = GetWarehouse()) bank->RemoveItemAt(Pos(bag), Pos(row), Pos(column), true, 0);
}

void CGsGuildClt::Event_BankItemAdded(int32_t bag, int32_t row, int32_t column, ev_base::EvMemPacket* record) {
  m_bBankChanged = true;
  CItemBags* bank = GetWarehouse();
  CItemInstance* item = ReadItem(record);
  if (!item) return;
  if (!bank || !bank->IsValidGrid(Pos(bag), Pos(row), Pos(column)) || bank->GetItem(Pos(bag), Pos(row), Pos(column)) ||
      !bank->SetItemAt(item, Pos(bag), Pos(row), Pos(column), 0))
    CGsItem::DeleteItem(item);
}

void CGsGuildClt::Event_BankMoneyUpdated(uint32_t money) {
  m_bWindowChanged = true;
  m_bBankChanged = true;
  CGuild* guild = GetMyGuild();
  CGuildTerritory* t = guild ? FindTerritoryOfGuild(guild->m_guildId) : nullptr;
  if (t) t->SetMoney(static_cast<int32_t>(money > static_cast<uint32_t>(GUILD_MONEY_MAX) ? GUILD_MONEY_MAX : money));
}

void CGsGuildClt::Event_TerritoryShopInfo(ev_base::EvMemPacket* record) {
  if (!record) return;
  record->BeginRead();
  // A list that does not read is logged by the reader and left empty.
  GetTShop().Serialize(*record);
  // The list answers the player's query: it opens the shop.
  if (m_pTShopWindow) m_pTShopWindow->Show();
}

void CGsGuildClt::Event_BankHistoryData(ev_base::EvMemPacket* record) {
  CGuildTerritory* t = MyTerritory();
  if (!t || !record || !t->GetHistory()) return;
  record->BeginRead();
  CGuildBankHistory read;
  if (!read.Serialize(*record)) {
    GuildErrorLine("[CGsGuildClt] sev_guildbank_history_data: the history does not read\n");
    return;
  }
  t->GetHistory()->Entries().swap(read.Entries());
  if (m_pBankWindow) m_pBankWindow->RefreshHistory();
}

// The answer's kind is the query's: kind 0 carries the guild pet record.
void CGsGuildClt::Event_ResponseInfo(int32_t kind, ev_base::EvMemPacket* packet) { OnGuildPetInfo(kind, packet); }

void CGsGuildClt::OnGuildPetInfo(int32_t flag, ev_base::EvMemPacket* packet) {
  if (!packet) return;
  packet->BeginRead();
  if (flag != 0) return;
  ++m_petInfoCount;
  CGuildPetInfo read;
  if (!read.Serialize(packet)) {
    GuildErrorLine("[CGsGuildClt] the guild pet record does not read\n");
    return;
  }
  m_petInfo = read;
  if (m_pPetView) m_pPetView->Refresh();
}

bool CGsGuildClt::RequestPetQuery(int32_t sub, const ev_base::EvMemPacket& packet) {
  return ProcessRemoteEvent2(0, &g_evCevGuildQueryInfo, EvArg('i', sub), EvArg('m', static_cast<const void*>(&packet)));
}

CGsGuildClt* GetGsGuildClt() {
  return FindGameSystemAs<CGsGuildClt>("guild");
}
