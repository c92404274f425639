#include "shared/gs_chat/chat_channel.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "shared/gs_business/csv_table_reader.h"
#include "shared/gs_chat/chat_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"

const char kChatNpcMark[] = "(npc)";

namespace {

SChatClientHooks s_hooks;

std::vector<CChannelPtr>& Prototypes() {
  static std::vector<CChannelPtr>* prototypes = new std::vector<CChannelPtr>();
  return *prototypes;
}

CGameUser* LocalUser() { return s_hooks.localUser ? s_hooks.localUser() : nullptr; }

// The chat system when there is one; composing needs only its message items.
CGameSystemChatShared* FindChat() {
  return FindGameSystemAs<CGameSystemChatShared>("chat");
}

// atol, held to 32 bits; a cell that is not a number reads as 0 with a line.
int32_t NumberCell(const CCsvTableReader& reader, int row, const char* title) {
  const char* cell = reader.GetCell(row, title);
  const char* p = cell;
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (*cell && !isdigit(static_cast<unsigned char>(*p))) {
    if (ev_base::EvLog* log = RootLog())
      log->Warn("[LoadChannelTable] row %d: %s '%s' is not a number, 0 taken\n", row + 1, title, cell);
  }
  const long value = atol(cell);
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

}  // namespace

void SetChatClientHooks(const SChatClientHooks& hooks) { s_hooks = hooks; }
const SChatClientHooks& GetChatClientHooks() { return s_hooks; }

// ---- a channel ---------------------------------------------------------------------------

CChannel::CChannel(int32_t netFlag, const SChatLimit& limits, uint32_t colour, const std::string& uiFlag,
                   const std::string& receivePrefix, const std::string& sendPrefix)
    : m_limits(limits), m_netFlag(netFlag), m_colour(colour), m_uiFlag(uiFlag), m_receivePrefix(receivePrefix),
      m_sendPrefix(sendPrefix) {}

void CChannel::ParseInput(IChatWindow* source, const CParseChain& chain) {
  if (!source) return;
  CControlList tokens;
  CParse::Split(chain, source->GetInputText(), tokens);
  for (const CControlPtr& token : tokens)
    if (token.Get()) token->ApplyToChannel(this);
}

void CPrivateChannel::ParseInput(IChatWindow* source, const CParseChain& chain) {
  if (source) m_target = source->GetPrivateTarget();
  CChannel::ParseInput(source, chain);
}

bool CChannel::CanSend(CGameSystemChatShared* chat) {
  (void)chat;
  CGameUser* user = LocalUser();
  if (!user || m_content.empty()) return false;
  const char* refusal = nullptr;
  if (!m_limits.CheckContent(m_content, user->m_privLevel != 0))
    refusal = "msg_chat_content_too_long";
  else if (!m_limits.CheckFrequency(user->GetObjectId()))
    refusal = "msg_chat_speak_too_quick";
  else if (!m_limits.CheckLevel(user->GetData().m_level))
    refusal = "msg_chat_level_too_low";
  if (!refusal) return true;
  ChatSystemMessage(LanFind(refusal), CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
  return false;
}

bool CChannel::AppendSendArgs(aide::CValueList<aide::CValueStdErr>& values) {
  if (m_content.empty()) return false;
  values.PushInt(m_netFlag).PushString("").PushString(m_content);
  return true;
}

bool CPrivateChannel::AppendSendArgs(aide::CValueList<aide::CValueStdErr>& values) {
  if (m_target.empty() || m_content.empty()) return false;
  values.PushInt(m_netFlag).PushString(m_target).PushString(m_content);
  return true;
}

void CChannel::Render(IChatWindow* window) {
  if (!window) return;
  for (const CControlPtr& token : m_tokens)
    if (token.Get()) token->Render(window);
}

std::string CChannel::SenderPrefix(std::string& name) const {
  std::string prefix = m_receivePrefix;
  const size_t mark = sizeof kChatNpcMark - 1;
  const bool npc = name.size() > mark && name.compare(0, mark, kChatNpcMark) == 0;
  if (m_netFlag == CHANNEL_TAGGED && !name.empty() && !npc) {
    // The first byte counts the tag in front of the name, itself included.
    const int n = static_cast<signed char>(name[0]);
    if (n >= 0 && static_cast<size_t>(n) < name.size()) {
      const std::string tag = n > 1 ? name.substr(1, static_cast<size_t>(n - 1)) : std::string();
      name.erase(0, static_cast<size_t>(n));
      // The format is the table's: typed arguments keep a stray conversion
      // in it from reading what was never passed.
      TypedFormatter format(m_receivePrefix.c_str());
      format.PutStdString("[" + tag + "]%s");
      format.PutStdString("%s");
      format.Finish();
      prefix = format.str();
    }
  }
  if (m_netFlag == CHANNEL_LOCATION) {
    // The place of the local player, not of the speaker.
    CGameUser* user = LocalUser();
    const char* place = nullptr;
    if (user && user->IsInEctype()) {
      place = s_hooks.instanceName ? s_hooks.instanceName(static_cast<uint16_t>(user->GetInstance())) : nullptr;
    } else if (user) {
      place = s_hooks.areaName ? s_hooks.areaName(user) : nullptr;
    }
    if (place) prefix = "[" + std::string(place) + "]" + m_receivePrefix;
  }
  return prefix;
}

void CChannel::ComposeReceived(aide::CValueList<aide::CValueStdErr>& values, const CParseChain& chain) {
  unsigned long speakerId = 0;
  std::string name;
  std::string text;
  bool gm = false;
  values.PopULong(speakerId).PopString(name).PopString(text).PopBool(gm);
  m_tokens.clear();
  uint32_t colour = m_colour;
  if (gm) {
    // Game masters speak in the system channel's colour; without that row,
    // in this channel's own.
    CChannelPtr system = GetChannel(CHANNEL_SYSTEM);
    if (system.Get()) colour = system->GetColor();
  }
  m_tokens.push_back(CControlPtr(new CSetDefaultControl(colour, false, false)));
  const std::string prefix = SenderPrefix(name);
  m_tokens.push_back(CControlPtr(
      new CSenderControl(m_uiFlag, prefix, name, static_cast<int32_t>(static_cast<uint32_t>(speakerId)), gm)));
  AppendTextWithItems(text, chain);
  m_tokens.push_back(CControlPtr(new CEndParagraphControl()));
}

void CChannel::AppendTextWithItems(const std::string& text, const CParseChain& chain) {
  std::vector<std::string> labels;
  if (CGameSystemChatShared* chat = FindChat())
    for (CItemInstance* item : chat->GetMessageItems()) {
      std::string name;
      if (ChatItemName(item, &name)) labels.push_back("[" + name + "]");
    }
  SplitAroundLabels(text, labels, chain, m_tokens);
}

void SplitAroundLabels(const std::string& text, const std::vector<std::string>& labels, const CParseChain& chain,
                       CControlList& tokens) {
  std::string rest = text;
  for (const std::string& label : labels) {
    const size_t at = rest.find(label);
    if (at == std::string::npos) continue;
    if (at > 0) CParse::Split(chain, rest.substr(0, at), tokens);
    tokens.push_back(CControlPtr(new CStringControl(label)));
    rest.erase(0, at + label.size());
  }
  if (!rest.empty()) CParse::Split(chain, rest, tokens);
}

void CNormalChannel::ComposeText(const std::string& text, const CParseChain& chain) {
  (void)text;
  (void)chain;
}

void CPrivateChannel::ComposeText(const std::string& text, const CParseChain& chain) {
  (void)text;
  (void)chain;
}

void CSysChannel::ComposeReceived(aide::CValueList<aide::CValueStdErr>& values, const CParseChain& chain) {
  std::string text;
  values.PopString(text);
  ComposeText(text, chain);
}

void CSysChannel::ComposeText(const std::string& text, const CParseChain& chain) {
  m_tokens.clear();
  m_tokens.push_back(CControlPtr(new CSetDefaultControl(m_colour, false, false)));
  m_tokens.push_back(CControlPtr(new CColorControl(m_colour)));
  m_tokens.push_back(CControlPtr(new CSenderControl(m_uiFlag, m_receivePrefix, "", 0, false)));
  CParse::Split(chain, text, m_tokens);
  m_tokens.push_back(CControlPtr(new CEndParagraphControl()));
}

// ---- the table ---------------------------------------------------------------------------

bool LoadChannelTable() {
  CCsvTableReader reader;
  const std::string path = GetCommonDir() + "chat/channel_info.csv";
  if (!reader.Open(path.c_str(), "ID", "table")) return false;
  std::vector<CChannelPtr>& prototypes = Prototypes();
  prototypes.clear();
  unsigned long colour = 0;  // a cell that is no hex number keeps the row before's
  for (int i = 0; i < reader.GetRowCount(); ++i) {
    const SChatLimit limits(NumberCell(reader, i, "ContentLength"), NumberCell(reader, i, "MinLevel"),
                            NumberCell(reader, i, "MinTime"), CHAT_SAMPLE_COUNT);
    StringToULong(reader.GetCell(i, "Color"), colour, 16, 0, '0');
    const int32_t netFlag = NumberCell(reader, i, "NetFlag");
    const std::string sendPrefix = reader.GetCell(i, "SendDisplayPrefix");
    const std::string receivePrefix = reader.GetCell(i, "ReceiveDisplayPrefix");
    const std::string uiFlag = reader.GetCell(i, "UIFlag");
    const uint32_t argb = static_cast<uint32_t>(colour);
    CChannel* channel;
    if (netFlag == CHANNEL_SYSTEM)
      channel = new CSysChannel(netFlag, limits, argb, uiFlag, receivePrefix, sendPrefix);
    else if (netFlag == CHANNEL_PRIVATE)
      channel = new CPrivateChannel(netFlag, limits, argb, uiFlag, receivePrefix, sendPrefix);
    else
      channel = new CNormalChannel(netFlag, limits, argb, uiFlag, receivePrefix, sendPrefix);
    prototypes.push_back(CChannelPtr(channel));
  }
  return true;
}

CChannelPtr GetChannel(int32_t netFlag) {
  for (const CChannelPtr& prototype : Prototypes())
    if (prototype.Get() && prototype->IsNetFlag(netFlag)) return CChannelPtr(prototype->Clone());
  return CChannelPtr();
}

void ClearChannelTable() { Prototypes().clear(); }

int GetChannelPrototypeCount() { return static_cast<int>(Prototypes().size()); }
