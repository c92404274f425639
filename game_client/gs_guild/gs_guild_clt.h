// The client's guild system ("guild" in [game system]): the local player's
// guild as the server tells it (members, households, bulletin, ranking,
// territory and its bank, the territory shop's offers, the guild pet), the
// "GUILD_*" notices of the server's answers, the invitation ("GuildSmall"
// of [interface.advanced.messagebox] declines at once), the requests with
// the shared rule checks and the client's own rules made before anything is
// sent (a look at a territory's scene waits for "GuildTTeleportNeedLev"),
// and the banned-word filter of "banned_chat_and_name.csv" that other
// windows ask through GetGsGuildClt.
//
// Failure rule: a record that does not read, or names a guild or member the
// client does not hold, writes one line and changes nothing; a refused
// request shows its text in the chat's system channel and sends nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "net_notify.h"
#include "shared/gs_chat/chat_parse.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_guild/guild_pet.h"
#include "ui/evui_event.h"

namespace ev_base {
class EvIni;
class EvMemPacket;
}  // namespace ev_base
namespace ui {
class EvUiWidget;
}  // namespace ui
class CGameUser;
class CUiGuildPetView;
class CUiGuildBank;
class CUiGuildTShop;
class CUiGuild;
class CUiGuildCreate;
struct SPopmenuObject;

class CGsGuildClt : public CGsGuild, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CGsGuildClt)

 public:
  CGsGuildClt();
  ~CGsGuildClt() override;

  using CGsGuild::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override;
  void Exit() override;
  int32_t Query(int32_t, int32_t) override { return -1; }

  // ---- the local player's guild ----
  // The guild of the local player's guild id; null without either.
  CGuild* GetMyGuild() const;
  CGuildMember* GetMyMember() const;
  // The settings the invitation reads (the client's user settings unless a
  // test sets others).
  void SetSettings(ev_base::EvIni* settings) { m_pSettings = settings; }
  // The last notice shown (for the windows and the tests).
  const std::string& GetLastNotice() const { return m_lastNotice; }
  // The invitation waiting for the player's answer: the name the answer
  // sends back; empty when none.
  const std::string& GetPendingInvite() const { return m_pendingInvite; }

  // ---- banned words ----
  // The text with every banned word masked with "*".
  std::string FilterText(const std::string& text) const;
  // True when the text holds no banned word.
  bool IsTextClean(const std::string& text) const { return FilterText(text) == text; }
  CParseChain& GetBannedChain() { return m_banned; }

  // ---- requests (false: refused here, nothing sent) ----
  bool RequestCreate(const std::string& name);
  bool RequestDestroy();
  bool RequestInvite(int32_t objectId);
  bool RequestInviteByName(const std::string& name);
  bool AnswerInvite(bool accept);
  bool RequestKick(uint64_t roleId);
  bool RequestLeave();
  bool RequestBulletin(const std::string& text);
  bool RequestClearBulletin();
  bool RequestTitle(uint64_t roleId, const std::string& title);
  // Up one rank (true) or down one.
  bool RequestOfficial(uint64_t roleId, bool up);
  bool RequestSetHousehold(uint64_t roleId, int32_t index);
  bool RequestHouseholdName(int32_t index, const std::string& name);
  bool RequestSetLeader(uint64_t roleId);
  bool RequestRank();
  bool RequestDataQuery();
  // An item move between the character's bags (container 0) and the guild
  // warehouse (container 2).
  bool RequestBankMove(int32_t fromContainer, int32_t fromBag, int32_t fromRow, int32_t fromColumn,
                       int32_t toContainer, int32_t toBag, int32_t toRow, int32_t toColumn);
  bool RequestBankMoney(bool deposit, uint32_t amount);
  // Territory requests: a contribution in gold (sent in the smallest unit),
  // the shop list, a purchase, a territory's information, the trade steps
  // and the bank history. Each needs the player's guild.
  bool RequestTerritoryContribute(uint32_t gold);
  bool RequestTerritoryShop();
  bool RequestTerritoryShopBuy(uint32_t resourceId, uint32_t money);
  bool RequestTerritoryInfo(uint64_t guildId);
  bool RequestTerritoryTradeAsk(const std::string& name);
  bool RequestTerritoryTradeReply(uint32_t askerId, bool accept);
  bool RequestTerritoryTradeAgree(uint32_t tradeId);
  // An application for a territory of the shop (the second value is the
  // server's), the scene of a shop entry to be shown, and the trade offer
  // locked in: its packet goes as the caller wrote it.
  bool RequestTerritoryShopApply(uint32_t territoryId, uint32_t value);
  // A building of that class in the guild's territory: a new one, or the
  // next level of the one standing; checked before it leaves.
  bool RequestBuildUpgrade(int32_t classId);
  bool RequestTerritoryShopViewScene(uint32_t value);
  bool RequestTerritoryTradeLock(uint32_t tradeId, const ev_base::EvMemPacket& offer);
  bool RequestBankHistory();

  // ---- the server's events ----
  void Event_UiCreateShow(uint32_t value);
  void Event_Create(bool ok, const char* text);
  void Event_ToDestroy(const uint64_t* guildId, uint32_t deleteTime);
  void Event_RealDestroy(const uint64_t* guildId);
  void Event_Invite(const char* name, const char* text);
  void Event_Response(bool accepted, const char* name);
  void Event_UserJoined(ev_base::EvMemPacket* record);
  void Event_UserLeft(const uint64_t* roleId, int32_t reason);
  void Event_Bulletin(const char* text);
  void Event_HouseholdUpdate(int32_t index, ev_base::EvMemPacket* record);
  void Event_GuildData(ev_base::EvMemPacket* record, bool flag);
  void Event_UserDataChange(ev_base::EvMemPacket* record);
  void Event_LeaderChange(const uint64_t* roleId);
  void Event_UserOnlineChanged(const uint64_t* roleId, bool online);
  void Event_UserTitleChanged(const uint64_t* roleId, const char* title);
  void Event_UserOfficialChanged(const uint64_t* roleId, int32_t official);
  void Event_UserLevelChanged(const uint64_t* roleId, int32_t level);
  void Event_UserAreaChanged(const uint64_t* roleId, const char* area);
  void Event_UserContributeChanged(const uint64_t* roleId, uint32_t contribution, uint32_t points);
  void Event_RankData(ev_base::EvMemPacket* record);
  void Event_TerritoryData(const uint64_t* guildId, uint32_t territoryId, bool flag, ev_base::EvMemPacket* record);
  void Event_BankData(ev_base::EvMemPacket* record, uint32_t money);
  void Event_BankItemUpdate(int32_t bag, int32_t row, int32_t column, ev_base::EvMemPacket* record);
  void Event_BankItemExchangeGrid(int32_t bag1, int32_t row1, int32_t column1, int32_t bag2, int32_t row2,
                                  int32_t column2);
  void Event_BankItemRemoved(int32_t bag, int32_t row, int32_t column);
  void Event_BankItemAdded(int32_t bag, int32_t row, int32_t column, ev_base::EvMemPacket* record);
  void Event_BankMoneyUpdated(uint32_t money);
  // The territory-shop list and the bank history, as the server sends them.
  void Event_TerritoryShopInfo(ev_base::EvMemPacket* record);
  void Event_BankHistoryData(ev_base::EvMemPacket* record);

  // The guild warehouse: the bank of the local guild's territory.
  CItemBags* GetWarehouse() const;
  // The guild-pet data: flag 0 reads the record the guild spirit page
  // shows and refreshes the page.
  void OnGuildPetInfo(int32_t flag, ev_base::EvMemPacket* packet) override;
  // "SEV_GUILD_RESPONSE_INFO": the answer to a "CEV_GUILD_QUERY_INFO".
  void Event_ResponseInfo(int32_t kind, ev_base::EvMemPacket* packet);
  int GetGuildPetInfoCount() const { return m_petInfoCount; }
  const CGuildPetInfo& GetPetInfo() const { return m_petInfo; }
  // The guild spirit page, made by Init and owned here.
  CUiGuildPetView* GetPetView() const { return m_pPetView; }
  // The guild warehouse window, made by Init and owned here.
  CUiGuildBank* GetBankWindow() const { return m_pBankWindow; }
  // The guild window and the creation window, made by Init and owned here.
  CUiGuild* GetWindow() const { return m_pWindow; }
  CUiGuildCreate* GetCreateWindow() const { return m_pCreateWindow; }
  CUiGuildTShop* GetTShopWindow() const { return m_pTShopWindow; }
  // Redraws the guild window when it shows.
  void RefreshWindow();
  // A refusal or notice of the guild windows: the chat's notice display.
  void Tell(const std::string& text) { Notice(text); }
  // "CEV_GUILD_QUERY_INFO": a sub-command and its packet.
  bool RequestPetQuery(int32_t sub, const ev_base::EvMemPacket& packet);

  // The player menu's guild invitation, offered by an officer of a guild.
  void OnPopmenuAddItem(void* object);
  void OnPopmenuInvite(SPopmenuObject* object, int32_t mode, const std::string& command);

  CNetSysEventClient m_Sender;

 private:
  CGameUser* Me() const;
  void Notice(const std::string& text);
  void NoticeKey(const char* key);
  bool Refuse(const std::string& error);
  CGuildMember* MemberOf(const uint64_t* roleId) const;
  // The local guild's territory, made for the record's id when missing.
  CGuildTerritory* MyTerritory();

  ev_base::EvIni* m_pSettings = nullptr;
  std::string m_lastNotice;
  std::string m_pendingInvite;
  CParseChain m_banned;
  bool m_bAskedData = false;
  int m_petInfoCount = 0;
  CGuildPetInfo m_petInfo;
  CUiGuildPetView* m_pPetView = nullptr;
  CUiGuildBank* m_pBankWindow = nullptr;
  CUiGuild* m_pWindow = nullptr;
  CUiGuildCreate* m_pCreateWindow = nullptr;
  CUiGuildTShop* m_pTShopWindow = nullptr;
  bool m_bBankChanged = false;
  bool m_bWindowChanged = false;
  bool m_bSubscribed = false;
  // The invitation boxes' answers.
  void OnInviteAccept(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnInviteDecline(ui::EvUiWidget* sender, ui::SUiEvent* event);
};

// The system named "guild" when it is the client's; null otherwise.
CGsGuildClt* GetGsGuildClt();
