// Shared by the chat tests: the creature fixture (base with the script
// engine, scratch directory, world and scene), a chat system of the tests'
// own registered as "chat" that records what reaches it, a chat window that
// records what is drawn into it, and the full display chain.
#pragma once

#include <string>
#include <vector>

#include "base/data/ev_ini.h"
#include "shared/gs_chat/chat_channel.h"
#include "shared/gs_chat/chat_events.h"
#include "shared/gs_chat/chat_parse.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/misc/game_script_reg_mgr.h"

namespace chattest {

// One call of ShowMessage or BroadcastMessage.
struct SChatCall {
  std::string kind;  // "show", "broadcast" or "post"
  int32_t channel = 0;
  std::string text;
  int32_t flags = 0;
  CGameCreature* target = nullptr;
  CGameCreature* speaker = nullptr;
  ItemListPacket* items = nullptr;
  int32_t itemCount = -1;  // the list's count at the call; -1 without one
  std::vector<int32_t> ids;
};

class ChatTestSystem : public CGameSystemChatShared {
  EV_OBJECT_DECLARE(ChatTestSystem)

 public:
  int32_t Query(int32_t, int32_t) override { return -1; }
  void ShowMessage(int32_t channel, const std::string& text, CGameCreature* target, CGameCreature* speaker,
                   ItemListPacket* items, int32_t flags) override;
  void BroadcastMessage(int32_t channel, const std::string& text, CGameCreature* speaker, ItemListPacket* items,
                        int32_t flags, const int32_t* ids, int32_t idCount) override;
  void PostAs(CGameCreature* sender, const std::string& text, int32_t channel) override;
  const std::string& GetSelectedUserName() override { return selected; }
  const std::vector<CItemInstance*>& GetMessageItems() override { return messageItems; }

  static std::vector<SChatCall>& Calls();
  std::string selected;
  std::vector<CItemInstance*> messageItems;
};

// The same without the script: it starts with no file, for tests of the
// systems that talk to the chat.
class ChatRecordingSystem : public ChatTestSystem {
  EV_OBJECT_DECLARE(ChatRecordingSystem)

 public:
  using ChatTestSystem::Init;
  bool Init(ev_base::EvIni*) override { return true; }
};

// A manager with a ChatRecordingSystem as "chat", current while it lives
// (the one before comes back after); the calls start empty.
class ScopedChatRecorder {
 public:
  ScopedChatRecorder();
  ~ScopedChatRecorder();
  ScopedChatRecorder(const ScopedChatRecorder&) = delete;
  ScopedChatRecorder& operator=(const ScopedChatRecorder&) = delete;
  std::vector<SChatCall>& Calls() { return ChatTestSystem::Calls(); }

 private:
  CGameSystemMgr* m_pPrevious;
  CGameSystemMgr m_manager;
};

// Everything drawn, one line per call, in order.
class RecordingWindow : public IChatWindow {
 public:
  std::string GetInputText() override { return input; }
  std::string GetPrivateTarget() override { return target; }
  void AppendText(const std::string& text) override { calls.push_back("text " + text); }
  void SetColor(uint32_t colour) override { calls.push_back("color " + Hex(colour)); }
  void AppendFace(int32_t faceId) override { calls.push_back("face " + std::to_string(faceId)); }
  void ToggleUnderline() override { calls.push_back("underline"); }
  void ToggleTwinkle() override { calls.push_back("twinkle"); }
  void EndLine() override { calls.push_back("endline"); }
  void SetParagraphEnd(int32_t end) override { calls.push_back("paragraph " + std::to_string(end)); }
  void RestoreDefaultStyle() override { calls.push_back("restore"); }
  void SetDefaultStyle(uint32_t colour, bool underline, bool twinkle) override {
    calls.push_back("default " + Hex(colour) + (underline ? " u" : "") + (twinkle ? " t" : ""));
  }
  void WriteSender(const std::string& channelName, const std::string& format, const std::string& name,
                   int32_t speakerId, bool gm) override {
    calls.push_back("sender [" + channelName + "][" + format + "][" + name + "] " + std::to_string(speakerId) +
                    (gm ? " gm" : ""));
  }
  static std::string Hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "%08x", v);
    return text;
  }

  std::string input;
  std::string target;
  std::vector<std::string> calls;
};

// The system chain of the chat client: every markup code, then the rest as
// text; with banned words in front, the filtered chain.
CParseChain DisplayChain(const std::vector<std::string>& banned = {});
// What the tokens draw, one line per call.
std::vector<std::string> Drawn(const CControlList& tokens);
std::vector<std::string> DrawnText(const CParseChain& chain, const std::string& text);

class ChatTest : public cretest::CreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The manager made current with "chat" = ChatTestSystem, started when the
  // script is there.
  bool StartChat(const std::string& configScript = "Frequency = {5}\n");
  // Exits and frees the manager and its chat system.
  void TearDownManager();
  ChatTestSystem* Chat() const { return m_pChat; }
  std::vector<SChatCall>& Calls() { return ChatTestSystem::Calls(); }

  CGameSystemMgr* m_pManager = nullptr;
  ChatTestSystem* m_pChat = nullptr;
  CGameScriptRegMgr* m_pRegMgr = nullptr;
};

}  // namespace chattest
