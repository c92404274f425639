// The client's chat system ("chat"): it loads the client chat tables, builds
// the four parser chains (server and system text, players, privileged
// players, the player's own input), receives the server's chat events, lets
// the channel of each message build it and shows it in the chat window,
// sends the typed line, and shows every other system's notices (ShowMessage).
// Main thread only.
//
// Failure rule: a table that does not open or a chat window that cannot be
// set up fails Init with a line. A received message with an unknown net
// flag, more than five items or an item that does not read is dropped with
// a line; a blocked sender's message is dropped silently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "gs_chat/gs_chat_clt_ui.h"
#include "net_notify.h"
#include "shared/gs_chat/chat_events.h"
#include "shared/gs_chat/gs_chat.h"

struct SPopmenuObject;

class CGameSystemChatClt : public CGameSystemChatShared {
  EV_OBJECT_DECLARE(CGameSystemChatClt)

 public:
  CGameSystemChatClt();
  ~CGameSystemChatClt() override;

  using CGameSystemChatShared::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override;
  void Exit() override;
  int32_t Query(int32_t, int32_t) override { return -1; }
  void ShowMessage(int32_t channel, const std::string& text, CGameCreature* target, CGameCreature* speaker,
                   ItemListPacket* items, int32_t flags) override;
  void BroadcastMessage(int32_t, const std::string&, CGameCreature*, ItemListPacket*, int32_t, const int32_t*,
                        int32_t) override {}
  const std::string& GetSelectedUserName() override;
  const std::vector<CItemInstance*>& GetMessageItems() override { return m_MsgItems; }
  // The same list for the chat window, which takes each linked item out.
  std::vector<CItemInstance*>& GetMessageItemList() { return m_MsgItems; }

  bool SendInput();
  void PostChat(const std::string& text);
  void BeginPrivateChat(const std::string& name);
  const CParseChain& GetParseByFlags(int32_t flags) const;

  // ---- the server's events ----
  void OnChat(int32_t netFlag, int32_t flags, uint32_t speakerId, const char* name, const char* text);
  void OnChatWithItem(int32_t netFlag, int32_t flags, uint32_t speakerId, const char* name, const char* text,
                      int32_t count, ev_base::EvMemPacket* packet);
  void OnSystemChat(int32_t netFlag, const char* text);
  void OnSystemChatWithItem(int32_t netFlag, const char* text, int32_t count, ev_base::EvMemPacket* packet);
  void OnSystemChatCenter(int32_t netFlag, const char* text);
  void OnListenChat(int32_t netFlag, int32_t sourceChannel, const char* name1, const char* name2, const char* text);
  void OnNextMsgIsGm();
  // ---- engine events ----
  void OnBeginChat(int32_t kind);
  // Offers "ChatPrivate" on another player's pop-up menu.
  void OnPopmenuAddItem(void* object);
  // The chosen "ChatPrivate": a private chat with that player.
  void OnPopmenu(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnDisplayItemInChat(void* item);
  void OnReturnToSelChar();
  void OnTargetCreature(uint32_t objectId);

  CChatUi& GetChatUi() { return m_ChatUi; }
  std::vector<uint32_t>& GetSendItems() { return m_SendItems; }
  const std::vector<CItemInstance*>& GetChatItems() const { return m_ChatItems; }
  // The item of a link's handle; null for none.
  CItemInstance* FindChatItem(int32_t handle) const;
  int32_t ChatItemHandle(const CItemInstance* item) const;
  bool IsNextMsgGm() const { return m_NextMsgIsGm; }
  const CParseChain& GetSysParse() const { return m_SysParse; }
  const CParseChain& GetUserParse() const { return m_UserParse; }
  const CParseChain& GetFilterParse() const { return m_FilterParse; }
  const CParseChain& GetInputParse() const { return m_InputParse; }

 private:
  // Reads count items of the network form into the message's list; false
  // (with a line) on a bad count or an item that does not read.
  bool ReadItems(int32_t count, ev_base::EvMemPacket* packet);
  void Show(const CChannelPtr& channel, aide::CValueList<aide::CValueStdErr>& values, const CParseChain& chain);
  CChannelPtr ChannelOrLine(int32_t netFlag, const char* event);

  std::vector<uint32_t> m_SendItems;
  std::vector<CItemInstance*> m_ChatItems;
  std::vector<CItemInstance*> m_MsgItems;
  CChatUi m_ChatUi;
  CParseChain m_SysParse;
  CParseChain m_UserParse;
  CParseChain m_FilterParse;
  CParseChain m_InputParse;
  CNetSysEventClient m_Sender;
  std::string m_SelectedUserName;
  bool m_NextMsgIsGm = false;
  ev_base::EvMemPacket m_SendPacket;
  bool m_bSubscribed = false;
};

// The "chat" system as the client's, or null.
CGameSystemChatClt* GetGameSystemChatClt();
// The text with the banned words masked, as the chat shows players' words;
// the text as it is before the chat has loaded its list.
std::string FilterBannedWords(const std::string& text);
// PostChat of the chat system; nothing without one.
void SendChatMessage(const std::string& text);
