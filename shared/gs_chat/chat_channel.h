// Chat channels: each row of "chat/channel_info.csv" becomes a prototype
// channel, kept for the program's life; GetChannel hands out a fresh copy by
// net flag, owned by the caller through a counted pointer. A copy parses the
// input line into what it sends, checks whether the local player may send
// (length, frequency, level; a refusal shows its notice on the system
// channel), gives the send arguments, and turns a received message into
// display tokens that it then renders into the chat window.
//
// A net flag without a row gives an empty pointer, which callers drop. A
// table that does not open leaves no channel. Missing or mistyped values of
// a received message are reported by the value list and read as defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/gs_chat/chat_parse.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/misc/value_list.h"

class CGameUser;

// What the channels ask of the client that runs them: its local player and
// the names of the place that player stands in. The client sets them; unset,
// there is no local player and no place name.
struct SChatClientHooks {
  CGameUser* (*localUser)() = nullptr;
  // The name of the instance of that id; null when it is not known.
  const char* (*instanceName)(uint16_t instanceId) = nullptr;
  // The name of the area the player stands in when the world map shows it;
  // null otherwise.
  const char* (*areaName)(CGameUser* user) = nullptr;
};
void SetChatClientHooks(const SChatClientHooks& hooks);
const SChatClientHooks& GetChatClientHooks();

// The mark in front of an NPC's name.
extern const char kChatNpcMark[];

class CChannel {
 public:
  CChannel(int32_t netFlag, const SChatLimit& limits, uint32_t colour, const std::string& uiFlag,
           const std::string& receivePrefix, const std::string& sendPrefix);
  virtual ~CChannel() {}

  // Cuts the input line of the window with the chain and applies the tokens:
  // a net-flag token sets the flag, a content token the content.
  virtual void ParseInput(IChatWindow* source, const CParseChain& chain);
  // A speaker's message: speaker id (unsigned long), name, text, GM flag.
  virtual void ComposeReceived(aide::CValueList<aide::CValueStdErr>& values, const CParseChain& chain);
  virtual void ComposeText(const std::string& text, const CParseChain& chain) = 0;
  // Net flag, target name and content; false without content.
  virtual bool AppendSendArgs(aide::CValueList<aide::CValueStdErr>& values);
  virtual void Render(IChatWindow* window);
  virtual bool IsUIFlag(const std::string& text) const { return m_uiFlag == text; }
  virtual bool IsNetFlag(int32_t value) const { return m_netFlag == value; }
  virtual CChannel* Clone() const = 0;

  // The local player's send checks; the chat system is not read.
  bool CanSend(CGameSystemChatShared* chat);

  void SetNetFlag(int32_t netFlag) { m_netFlag = netFlag; }
  void SetContent(const std::string& content) { m_content = content; }
  void SetTarget(const std::string& target) { m_target = target; }
  int32_t GetNetFlag() const { return m_netFlag; }
  uint32_t GetColor() const { return m_colour; }
  const std::string& GetUIFlag() const { return m_uiFlag; }
  const std::string& GetReceivePrefix() const { return m_receivePrefix; }
  const std::string& GetSendPrefix() const { return m_sendPrefix; }
  const std::string& GetContent() const { return m_content; }
  const std::string& GetTarget() const { return m_target; }
  const CControlList& GetTokens() const { return m_tokens; }
  SChatLimit& GetLimits() { return m_limits; }

 protected:
  // The text cut around the labels of the message's items, each label kept
  // whole as a text token.
  void AppendTextWithItems(const std::string& text, const CParseChain& chain);
  // The sender part's format on this channel for that name (which it may
  // shorten).
  std::string SenderPrefix(std::string& name) const;

  SChatLimit m_limits;
  int32_t m_netFlag;
  uint32_t m_colour;
  std::string m_uiFlag;
  std::string m_receivePrefix;
  std::string m_sendPrefix;
  std::string m_spare;
  std::string m_content;
  std::string m_target;
  CControlList m_tokens;
};
typedef CountedPtr<CChannel> CChannelPtr;

class CNormalChannel : public CChannel {
 public:
  using CChannel::CChannel;
  void ComposeText(const std::string& text, const CParseChain& chain) override;
  CChannel* Clone() const override { return new CNormalChannel(*this); }
};

// Needs a partner: the chat window's private target.
class CPrivateChannel : public CChannel {
 public:
  using CChannel::CChannel;
  void ParseInput(IChatWindow* source, const CParseChain& chain) override;
  void ComposeText(const std::string& text, const CParseChain& chain) override;
  bool AppendSendArgs(aide::CValueList<aide::CValueStdErr>& values) override;
  CChannel* Clone() const override { return new CPrivateChannel(*this); }
};

// Messages of text alone, in the channel's colour.
class CSysChannel : public CChannel {
 public:
  using CChannel::CChannel;
  void ComposeReceived(aide::CValueList<aide::CValueStdErr>& values, const CParseChain& chain) override;
  void ComposeText(const std::string& text, const CParseChain& chain) override;
  CChannel* Clone() const override { return new CSysChannel(*this); }
};

// Reads the common directory's "chat/channel_info.csv" into the prototypes,
// replacing those of an earlier call. False, prototypes kept, when the table
// does not open. A numeric cell that is no number reads as 0 with a line.
bool LoadChannelTable();
// A copy of the first prototype of that net flag; empty when none.
CChannelPtr GetChannel(int32_t netFlag);
// Forgets every prototype.
void ClearChannelTable();
int GetChannelPrototypeCount();
// The label search of a received text: the tokens of the text with each
// label, found in order, kept whole as one text token.
void SplitAroundLabels(const std::string& text, const std::vector<std::string>& labels, const CParseChain& chain,
                       CControlList& tokens);
