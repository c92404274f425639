// The client's chat system without its tables and window, for the tests of
// the systems that talk to it: what reaches ShowMessage is kept, and what it
// sends to the server is read back as the server reads it. UseChatSink lists
// it as "chat" in the client's game-system file before the client starts.
#pragma once

#include <string>
#include <vector>

#include "game_client/gs_chat/chat_client_fixture.h"

namespace clienttest {

// One ShowMessage call.
struct SShownChat {
  int32_t channel = 0;
  std::string text;
  CGameCreature* target = nullptr;
  CGameCreature* speaker = nullptr;
  int32_t flags = 0;
  bool operator==(const SShownChat& o) const {
    return channel == o.channel && text == o.text && target == o.target && speaker == o.speaker && flags == o.flags;
  }
};
std::ostream& operator<<(std::ostream& out, const SShownChat& shown);

class CChatSinkClt : public CGameSystemChatClt {
  EV_OBJECT_DECLARE(CChatSinkClt)

 public:
  using CGameSystemChatClt::Init;
  bool Init(ev_base::EvIni* ini) override;
  void ShowMessage(int32_t channel, const std::string& text, CGameCreature* target, CGameCreature* speaker,
                   ItemListPacket* items, int32_t flags) override;

  std::vector<SShownChat> shown;
  chatclt::RecordingSender sender;
};

// Writes client_game.ini with the login session and the sink.
void UseChatSink();
// The sink of the current manager; null without one.
CChatSinkClt* GetChatSink();
// A notice of the system channel as ChatSystemMessage shows it.
SShownChat SystemNotice(const std::string& text, int32_t flags = CHAT_MSG_WINDOW);

}  // namespace clienttest
