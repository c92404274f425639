// The chat client over the sample world layout: small chat tables of the
// test's own in the scratch folder, the UI root with its world layer, a
// manager with the client's "chat" system, a local player, and a sender
// that keeps what the chat system sends to the server.
#pragma once

#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "game_client/client_test_support.h"
#include "gs_chat/gs_chat_clt.h"
#include "shared/gs_friend/gs_friend.h"

class CGameUser;
struct CItemInstance;

namespace chatclt {

// The net flags of the test's channel table.
enum { SAY = 1, PRIVATE = 5, UNBLOCKED = 6, SYSTEM = 7, WORLD = 10 };
constexpr uint32_t kSayColour = 0xFFFFFFFF;
constexpr uint32_t kSystemColour = 0xFFFFCC00;
constexpr uint32_t kRed = 0xFFFF0000;

// One event sent: its name and its arguments read back as text.
struct SSent {
  std::string name;
  int32_t netFlag = 0;
  std::string target;
  std::string text;
  int32_t count = -1;
  std::vector<uint32_t> references;
};

class RecordingSender : public ev_base::EvEventRemoteSender {
 public:
  RecordingSender() : ev_base::EvEventRemoteSender(GetServerClientEventSet()) {}
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override;
  std::vector<SSent> sent;

 private:
  ev_base::EvMemPacket m_packet;
};

// The channel table rows, one per net flag above.
std::string ChannelTable();
// Five pages: 0 shows all, 1 hides say and world, 2 hides 5, 3 and 4 hide nothing.
std::string PageTable(int rows = 5);

class ChatClientTest : public clienttest::ClientTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Each chat file, replaceable before StartChat.
  void PutChatFiles(bool userColour = true);
  // The root over the sample layout and the manager with "chat"; the
  // system, or null when its Init failed.
  CGameSystemChatClt* StartChat(bool withItems = false);
  // With items, the item system StartChat lists (the client's own for its
  // hints and inventory window).
  const char* itemClass = "CGsItemTest";
  // With items: a new item of the test's templates (500 "Sword", 501 "Shield").
  CItemInstance* NewItem(uint16_t id);
  // A local player named "Me" of level 20.
  CGameUser* MakeLocalUser(const char* name = "Me");
  CGameUser* MakeUser(const char* name);
  // The local player's contact list marks the name as blocked.
  void Block(const char* name);
  // The text items of the last line of page i's box, as "colour|text".
  std::vector<std::string> LastLine(int page);
  int LineCount(int page);
  // The texts after the sender on that line, joined.
  std::string Words(int page);
  // Types the text into the input line a key at a time, as the desktop
  // delivers characters, then presses Enter when asked.
  void Type(const std::string& text, bool enter);
  void KeyDown(int key);

  CGameSystemChatClt* chat = nullptr;
  CGameSystemMgr* manager = nullptr;
  RecordingSender sender;
  CContactList contacts;
};

}  // namespace chatclt
