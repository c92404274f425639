// The chat game system of the shared rules, registered as "chat" and
// abstract: the client makes its own subclass. It runs "chat/chat_config.lua"
// in a Lua state of its own (Init fails with a line when the script does not
// run, and without a line when its "Frequency" table is missing or empty),
// keeps the chat clock that every send-frequency check measures, and is the
// one door through which every other system puts text into chat
// (ChatSystemMessage and its siblings, which assert when there is no chat
// system). The send limits of a channel (SChatLimit) and the frequency
// counters they keep live here too, with four script functions. Main thread
// only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/misc/game_system.h"

class CGameCreature;
class CGameUser;
class EvLuaBase;
struct CItemInstance;
struct ItemListPacket;

// The channels by net flag, as "chat/channel_info.csv" numbers them; those
// with rules of their own are named.
enum EChannel : int32_t {
  CHANNEL_PRIVATE = 5,
  CHANNEL_UNBLOCKED = 6,  // never dropped for the block list
  CHANNEL_SYSTEM = 7,
  CHANNEL_TAGGED = 10,    // speakers' names carry a tag
  CHANNEL_MEDIA = 14,
  CHANNEL_LOCATION = 17,  // the sender part names the local player's place
};

// The flags of a local message: bit 0 sends it to the centre display.
enum {
  CHAT_MSG_CENTER_BIT = 1,
  CHAT_MSG_CENTER = 17,
  CHAT_MSG_WINDOW = 18,
};

enum {
  CHAT_PRIVILEGED_CONTENT_LENGTH = 1024,  // bytes a privileged speaker may send
  CHAT_SAMPLE_COUNT = 10,                 // recent sends a frequency check averages
};

// ---- send frequency ---------------------------------------------------------------------

class CFrequencyBase {
 public:
  virtual ~CFrequencyBase() {}
  // Seconds between consecutive events on average; -1 below two events.
  virtual float GetAverageInterval() = 0;
  // Events per second; -1 below two events or when they share one time.
  virtual float GetFrequency() = 0;
  // Records an event at the chat clock's time.
  virtual void AddTime() = 0;
};

// Time stamps in chat-clock milliseconds, oldest first.
class CFrequencyBy : public CFrequencyBase {
 public:
  float GetAverageInterval() override;
  float GetFrequency() override;
  const std::vector<uint32_t>& GetTimes() const { return m_times; }

 protected:
  std::vector<uint32_t> m_times;
};

// Keeps the newest maxCount stamps.
class CFrequencyByCount : public CFrequencyBy {
 public:
  explicit CFrequencyByCount(uint32_t maxCount) : m_maxCount(maxCount) {}
  void AddTime() override;
  // Stamps at a given time, for what the clock does not drive.
  void AddTimeAt(uint32_t now);
  uint32_t GetMaxCount() const { return m_maxCount; }

 private:
  uint32_t m_maxCount;
};

// The send limits of one channel and the frequency counters of its senders,
// which it owns. A copy takes the numbers and copies of the counters.
struct SChatLimit {
  SChatLimit() = default;
  SChatLimit(int32_t contentLength, int32_t minLevel, int32_t minTime, uint32_t sampleCount)
      : contentLength(contentLength), minLevel(minLevel), minTime(minTime), sampleCount(sampleCount) {}
  SChatLimit(const SChatLimit& other);
  SChatLimit& operator=(const SChatLimit& other);
  ~SChatLimit();

  // Each true when the send is allowed.
  bool CheckContent(const std::string& text, bool privileged) const;
  // Records the attempt first, so a refused attempt counts as a send.
  bool CheckFrequency(int32_t senderId);
  bool CheckLevel(int32_t level) const;

  uint8_t flag = 0;
  int32_t contentLength = 0;
  int32_t minLevel = 0;
  int32_t minTime = 0;         // seconds the mean gap must exceed
  uint32_t sampleCount = CHAT_SAMPLE_COUNT;
  std::map<int32_t, CFrequencyByCount*> counters;

 private:
  void CopyCounters(const SChatLimit& other);
  void DeleteCounters();
};

// ---- the system -------------------------------------------------------------------------

class CGameSystemChatShared : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGameSystemChatShared)

 public:
  CGameSystemChatShared();
  ~CGameSystemChatShared() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override;
  void Exit() override;

  // Shows the text on the channel to the target (null: the local player);
  // the speaker gives the speaker's id and name; at most
  // CHAT_MAX_MESSAGE_ITEMS items, else the message is dropped; flag bit 0
  // sends it to the centre display instead.
  virtual void ShowMessage(int32_t channel, const std::string& text, CGameCreature* target,
                           CGameCreature* speaker, ItemListPacket* items, int32_t flags) = 0;
  // The same to many: the ids, or everybody when there are none.
  virtual void BroadcastMessage(int32_t channel, const std::string& text, CGameCreature* speaker,
                                ItemListPacket* items, int32_t flags, const int32_t* ids, int32_t idCount) = 0;
  // The text said on the channel in the sender's name, as the rules of a
  // server post a player's report; the shared system and the client's post
  // nothing (the client sends what its player types itself).
  virtual void PostAs(CGameCreature* sender, const std::string& text, int32_t channel);
  // A system text on the channel under the name; shows nothing in the shared
  // system and the client's (a server's own system shows it).
  virtual void PostSystemText(int32_t channel, const std::string& name, const std::string& text) {
    (void)channel, (void)name, (void)text;
  }
  // The name of the player last selected in the world ("" for none).
  virtual const std::string& GetSelectedUserName();
  // The items of the message being built, in order, for its item links.
  virtual const std::vector<CItemInstance*>& GetMessageItems();

  EvLuaBase* GetScript() const { return m_pScript; }

  // Whom the next system text speaks for; callers set it before posting.
  CGameCreature* m_pSpeaker = nullptr;

  // The chat clock: milliseconds advanced by Update only, wrapping at 2^32.
  static uint32_t GetChatClock();
  // The "Frequency" list of the last Init.
  static const std::vector<int32_t>& GetFrequencyList();

 private:
  EvLuaBase* m_pScript;  // owned; returned to the script manager in Exit
};

// The "chat" system, found once and cached; asserts "System chat not
// exist!!!!!" when there is none.
CGameSystemChatShared* GetGameSystemChat();
// The same without the assertion: null when there is none.
CGameSystemChatShared* FindGameSystemChat();

void ChatSystemMessage(const std::string& text, int32_t flags, int32_t channel, ItemListPacket* items,
                       CGameCreature* speaker);
void ChatBroadcast(const std::string& text, int32_t flags, int32_t channel, ItemListPacket* items,
                   CGameCreature* speaker);
void ChatBroadcastTo(const std::string& text, const std::vector<int32_t>& ids, int32_t flags, int32_t channel,
                     ItemListPacket* items, CGameCreature* speaker);
// A broadcast on the media channel; the number is not used.
void ChatMediaMessage(const std::string& text, ItemListPacket* items, int32_t number);

// The server's send rules for a player's line: a limited world speaker past
// 100000 lines needs a horn (an item of type 66), and a player without
// privileges speaks on the guild channel once per interval (a refusal is
// told on the system channel); every other channel is open. True when the
// line may go out; the world count and the guild time follow the allowed
// lines. Nothing in the client calls them.
enum { CHAT_WORLD_CHANNEL = 10, CHAT_FACTION_CHANNEL = 16, CHAT_WORLD_FREE_LINES = 100000, CHAT_HORN_ITEM_TYPE = 66 };
bool CheckChannelSpeak(CGameUser* player, int32_t channel);
// Past the free lines a limited world speaker's horn stack loses one;
// *consumed tells whether it did. Always true.
bool ConsumeWorldChatItem(CGameUser* player, int32_t channel, bool* consumed);

// "SendMedia", "ReceiveMsg", "CenterMsg" and "BroadcastMsg" as globals of
// the script's state. A text that is no string ignores the call with a line.
void RegisterChatScriptFunctions(EvLuaBase* script);
