#include "gs_chat/gs_chat_clt.h"

#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_ini.h"
#include "client_events.h"
#include "local_user.h"
#include "shared/gs_business/csv_table_reader.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_scene/scene_area.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "ui/ui_world_map.h"
#include "shared/gs_friend/gs_friend.h"
#include "gs_item/gs_item_clt.h"
#include "shared/gs_item/gs_item.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "ui/ui_bulletin.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_listbox.h"

namespace {

const EvClassHandlerEntry kChatHandlers[] = {
    {&g_evS2CChat, EV_HANDLER(&CGameSystemChatClt::OnChat)},
    {&g_evS2CSystemChat, EV_HANDLER(&CGameSystemChatClt::OnSystemChat)},
    {&g_evS2CSystemChatWithItem, EV_HANDLER(&CGameSystemChatClt::OnSystemChatWithItem)},
    {&g_evS2CSystemChatCenter, EV_HANDLER(&CGameSystemChatClt::OnSystemChatCenter)},
    {&g_evS2CListenChat, EV_HANDLER(&CGameSystemChatClt::OnListenChat)},
    {&g_evS2CChatWithItem, EV_HANDLER(&CGameSystemChatClt::OnChatWithItem)},
    {&g_evS2CNextMsgIsGm, EV_HANDLER(&CGameSystemChatClt::OnNextMsgIsGm)},
    {nullptr, EvEventHandler()},
};

// The banned words of names, filled by Init.
CParseChain& BannedNameChain() {
  static CParseChain* chain = new CParseChain();
  return *chain;
}

// Whether the previous "BeginChat" was of kind 1.
bool s_bLastBeginChatWasOne = false;

CGameUser* LocalUser() { return GetUser(); }

// The local player's contact list (the "friend" system's) holds the name as
// blocked.
bool IsBlockedByLocalPlayer(const std::string& name) {
  CContactList* contacts = GetContactListOf(LocalUser());
  return contacts && (contacts->GetKindByName(name) & CONTACT_BLOCK) != 0;
}

// The items of chat messages are read by the "item" system; without one no
// item reads.
CGsItem* ItemSystem() {
  if (CGsItemClt* items = GetGsItemClt()) return items;
  return FindGameSystemAs<CGsItem>("item");  // a game listing another item class
}
CItemInstance* ChatCreateItemFromPacket(ev_base::EvMemPacket* packet) {
  CGsItem* items = ItemSystem();
  return items ? items->CreateItemFromPacket(packet, false) : nullptr;
}
void ChatDeleteItem(CItemInstance*& item) { CGsItem::DeleteItem(item); }

// atol of a cell that begins with a number; 0 otherwise.
int32_t LeadingNumber(const char* cell) { return static_cast<int32_t>(atol(cell ? cell : "")); }

bool OpenTable(const std::string& path, const char* category) {
  CCsvTableReader reader;
  if (reader.Open(path.c_str(), "ID", category)) return true;
  if (ev_base::EvLog* log = RootLog()) log->Error("[CGameSystemChatClt::Init] %s does not open\n", path.c_str());
  return false;
}

void AddReplace(CParseChain& chain, const char* key, CControl* token) {
  CParse::AddParser(chain, CParsePtr(new CReplaceParse(key, CControlPtr(token))));
}

// The name of an instance the local player is in; null when unknown.
const char* InstanceName(uint16_t instanceId) {
  const SEctypeInfo* info = GetEctypeInfo(instanceId);
  return info ? info->m_name.c_str() : nullptr;
}

// The area under the player, when the world map shows its zone.
const char* AreaName(CGameUser* user) {
  CPresent* present = GetPresent();
  CPresentScene* scene = present ? present->GetScene() : nullptr;
  CSceneAreaMgr* areas = scene ? scene->GetSceneAreaMgr() : nullptr;
  UiLayerWorld* world = GetUiLayerWorld();
  if (!user || !areas || !world) return nullptr;
  const SSceneArea* area = areas->FindArea(user->m_position.x, user->m_position.y);
  if (!area || !world->GetWorldMap().FindZone(area->zone)) return nullptr;
  return area->name.c_str();
}

}  // namespace

std::string FilterBannedWords(const std::string& text) {
  const CParseChain& chain = BannedNameChain();
  if (chain.empty()) return text;
  std::string out;
  CParse::Render(chain, text, out);
  return out;
}

EV_OBJECT_IMPLEMENT(CGameSystemChatClt, CGameSystemChatShared, 0, kChatHandlers)

CGameSystemChatClt::CGameSystemChatClt() : m_ChatUi(this), m_Sender(this) { m_pRemoteSender = &m_Sender; }

CGameSystemChatClt::~CGameSystemChatClt() {
  m_pRemoteSender = nullptr;
  for (CItemInstance*& item : m_ChatItems) ChatDeleteItem(item);
}

bool CGameSystemChatClt::Init(ev_base::EvIni* ini) {
  if (!CGameSystemChatShared::Init(ini)) return false;
  SChatClientHooks hooks = GetChatClientHooks();
  hooks.localUser = &LocalUser;
  // The place names of the location channel.
  hooks.instanceName = &InstanceName;
  hooks.areaName = &AreaName;
  SetChatClientHooks(hooks);
  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evBeginChat, this, EV_HANDLER(&CGameSystemChatClt::OnBeginChat));
      events->Subscribe(&g_evPopmenuAddItem, this, EV_HANDLER(&CGameSystemChatClt::OnPopmenuAddItem));
      events->Subscribe(&g_evDisplayItemInChat, this, EV_HANDLER(&CGameSystemChatClt::OnDisplayItemInChat));
      events->Subscribe(&g_evReturnToSelChar, this, EV_HANDLER(&CGameSystemChatClt::OnReturnToSelChar));
      events->Subscribe(&g_evTargetCreature, this, EV_HANDLER(&CGameSystemChatClt::OnTargetCreature));
      m_bSubscribed = true;
    }
  }
  if (!OpenTable(GetCommonDir() + "chat/emotion_replace.csv", nullptr)) return false;
  if (!OpenTable(GetCommonDir() + "chat/channel_info.csv", "table")) return false;
  if (!OpenTable(GetLanguageDir() + "banned_chat_and_name.csv", nullptr)) return false;
  if (!OpenTable(GetLanguageTextDir() + "replace_text.csv", nullptr)) return false;

  m_InputParse.clear();
  m_SysParse.clear();
  m_UserParse.clear();
  m_FilterParse.clear();
  {
    CCsvTableReader channels;
    channels.Open((GetCommonDir() + "chat/channel_info.csv").c_str(), "ID", "table");
    for (int i = 0; i < channels.GetRowCount(); ++i) {
      const int32_t flag = LeadingNumber(channels.GetCell(i, "NetFlag"));
      for (const char* column : {"Shortcut1", "Shortcut2"})
        AddReplace(m_InputParse, channels.GetCell(i, column), new CNetFlagControl(flag));
    }
    CParse::AddParser(m_InputParse, CParsePtr(new CChannelContentParse()));
  }
  {
    CCsvTableReader banned;
    banned.Open((GetLanguageDir() + "banned_chat_and_name.csv").c_str(), "ID", nullptr);
    for (int i = 0; i < banned.GetRowCount(); ++i) {
      const std::string word = banned.GetCell(i, "Banned");
      CParse::AddParser(m_UserParse, CParsePtr(new CBannedString(word, "*")));
      CParse::AddParser(m_FilterParse, CParsePtr(new CBannedString(word, "*")));
    }
  }
  bool userColor = false, userFlash = false;
  {
    ev_base::EvIni special;
    if (special.LoadFile((GetLanguageDir() + "game_special.ini").c_str())) {
      if (special.FindItem("game", "UserChatColor")) special.GetBool("game", "UserChatColor", userColor);
      if (special.FindItem("game", "UserChatFlash")) special.GetBool("game", "UserChatFlash", userFlash);
    }
  }
  struct SChain {
    CParseChain* chain;
    bool colour;  // the colour and underline codes
    bool flash;   // the twinkle code
  };
  const SChain chains[] = {{&m_SysParse, true, true}, {&m_UserParse, userColor, userFlash},
                           {&m_FilterParse, true, userFlash}};
  const char* colours[][2] = {{"#R", "#cff0000"}, {"#G", "#c00ff00"}, {"#B", "#c0000ff"},
                              {"#Y", "#cffff00"}, {"#W", "#cffffff"}, {"#K", "#c000000"}};
  for (const SChain& c : chains) {
    AddReplace(*c.chain, "##", new CStringControl("#"));
    AddReplace(*c.chain, "#n", new CRestoreDefaultControl());
    if (c.colour) {
      AddReplace(*c.chain, "#u", new CUnderLineControl());
      for (const auto& colour : colours)
        CParse::AddParser(*c.chain, CParsePtr(new CReplaceString(colour[0], colour[1])));
      CParse::AddParser(*c.chain, CParsePtr(new CColorParse()));
    }
    if (c.flash) AddReplace(*c.chain, "#b", new CTwinkleControl());
    AddReplace(*c.chain, "#r", new CEndLineControl());
    CParse::AddParser(*c.chain, CParsePtr(new CFaceParse("#")));
    CParse::AddParser(*c.chain, CParsePtr(new CDisplayContentParse()));
  }
  if (!LoadChannelTable()) return false;
  if (!m_ChatUi.Init()) return false;
  BannedNameChain().clear();
  if (!CParse::LoadBannedChain(BannedNameChain(), "banned_chat_and_name.csv")) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CGameSystemChatClt::Init] the banned names do not load\n");
    return false;
  }
  return true;
}

void CGameSystemChatClt::Update(int32_t elapsed) {
  CGameSystemChatShared::Update(elapsed);
  m_ChatUi.Update(static_cast<uint32_t>(elapsed));
}

void CGameSystemChatClt::Exit() {
  for (CItemInstance*& item : m_ChatItems) ChatDeleteItem(item);
  m_ChatItems.clear();
  m_MsgItems.clear();
  m_ChatUi.Exit();
  CGameSystemChatShared::Exit();
}

const CParseChain& CGameSystemChatClt::GetParseByFlags(int32_t flags) const {
  if ((flags & 0x30) == 0x30) return m_FilterParse;
  if (flags & 0x20) return m_UserParse;
  return m_SysParse;
}

CChannelPtr CGameSystemChatClt::ChannelOrLine(int32_t netFlag, const char* event) {
  CChannelPtr channel = ::GetChannel(netFlag);
  if (!channel.Get())
    if (ev_base::EvLog* log = RootLog())
      log->Warn("[CGameSystemChatClt] %s: net flag %d names no channel, dropped\n", event, netFlag);
  return channel;
}

void CGameSystemChatClt::Show(const CChannelPtr& channel, aide::CValueList<aide::CValueStdErr>& values,
                              const CParseChain& chain) {
  channel->ComposeReceived(values, chain);
  channel->Render(&m_ChatUi);
}

bool CGameSystemChatClt::ReadItems(int32_t count, ev_base::EvMemPacket* packet) {
  m_MsgItems.clear();
  if (count < 0 || count > CHAT_MAX_MESSAGE_ITEMS) {
    if (ev_base::EvLog* log = RootLog())
      log->Warn("[CGameSystemChatClt] a message of %d items, dropped\n", count);
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    CItemInstance* item = packet ? ChatCreateItemFromPacket(packet) : nullptr;
    if (!item) {
      if (ev_base::EvLog* log = RootLog())
        log->Warn("[CGameSystemChatClt] item %d of a message does not read, dropped\n", i + 1);
      return false;
    }
    m_MsgItems.push_back(item);
    m_ChatItems.push_back(item);
  }
  return true;
}

CItemInstance* CGameSystemChatClt::FindChatItem(int32_t handle) const {
  if (handle <= 0 || static_cast<size_t>(handle) > m_ChatItems.size()) return nullptr;
  return m_ChatItems[static_cast<size_t>(handle - 1)];
}

int32_t CGameSystemChatClt::ChatItemHandle(const CItemInstance* item) const {
  for (size_t i = 0; i < m_ChatItems.size(); ++i)
    if (m_ChatItems[i] == item) return static_cast<int32_t>(i + 1);
  return 0;
}

// ---- received ----------------------------------------------------------------------------

void CGameSystemChatClt::OnChat(int32_t netFlag, int32_t flags, uint32_t speakerId, const char* name,
                                const char* text) {
  const std::string sender = name ? name : "";
  if (LocalUser() && !m_NextMsgIsGm && netFlag != CHANNEL_UNBLOCKED && IsBlockedByLocalPlayer(sender)) return;
  CChannelPtr channel = ChannelOrLine(netFlag, "s2c_chat");
  if (!channel.Get()) {
    // The mark belonged to this message: left set, the next ordinary line
    // would show as a GM's and pass the block list.
    m_NextMsgIsGm = false;
    return;
  }
  if (channel->IsNetFlag(CHANNEL_PRIVATE)) {
    CDoskey& replies = m_ChatUi.GetPrivateHistory();
    replies.Add("/" + sender, true);
  }
  aide::CValueList<aide::CValueStdErr> values;
  values.PushULong(speakerId).PushString(sender).PushString(text ? text : "").PushBool(m_NextMsgIsGm);
  m_NextMsgIsGm = false;
  Show(channel, values, GetParseByFlags(flags));
}

void CGameSystemChatClt::OnChatWithItem(int32_t netFlag, int32_t flags, uint32_t speakerId, const char* name,
                                        const char* text, int32_t count, ev_base::EvMemPacket* packet) {
  if (!ReadItems(count, packet)) {
    m_NextMsgIsGm = false;
    return;
  }
  OnChat(netFlag, flags, speakerId, name, text);
  m_MsgItems.clear();
}

void CGameSystemChatClt::OnSystemChat(int32_t netFlag, const char* text) {
  CChannelPtr channel = ChannelOrLine(netFlag, "s2c_system_chat");
  if (!channel.Get()) return;
  if (ev_base::EvLog* log = RootLog())
    log->Debug("[CGameSystemChatClt] system line on channel %d: %s\n", netFlag, text ? text : "");
  aide::CValueList<aide::CValueStdErr> values;
  values.PushString(text ? text : "");
  Show(channel, values, m_SysParse);
}

void CGameSystemChatClt::OnSystemChatWithItem(int32_t netFlag, const char* text, int32_t count,
                                              ev_base::EvMemPacket* packet) {
  if (!ReadItems(count, packet)) return;
  OnSystemChat(netFlag, text);
  m_MsgItems.clear();
}

void CGameSystemChatClt::OnSystemChatCenter(int32_t netFlag, const char* text) {
  (void)netFlag;
  m_ChatUi.AddCenterMessage(text ? text : "");
}

void CGameSystemChatClt::OnListenChat(int32_t netFlag, int32_t sourceChannel, const char* name1, const char* name2,
                                      const char* text) {
  CChannelPtr channel = ChannelOrLine(netFlag, "s2c_listen_chat");
  if (!channel.Get()) return;
  // A listened line shows as the speaker's words on the listening channel:
  // the first name speaks, the second is whom the words were said to.
  (void)sourceChannel;
  (void)name2;
  aide::CValueList<aide::CValueStdErr> values;
  values.PushULong(0).PushString(name1 ? name1 : "").PushString(text ? text : "").PushBool(false);
  if (channel->IsNetFlag(CHANNEL_SYSTEM)) {
    values.Clear();
    values.PushString(text ? text : "");
  }
  Show(channel, values, m_SysParse);
}

void CGameSystemChatClt::OnNextMsgIsGm() { m_NextMsgIsGm = true; }

void CGameSystemChatClt::ShowMessage(int32_t netFlag, const std::string& text, CGameCreature* target,
                                     CGameCreature* speaker, ItemListPacket* items, int32_t flags) {
  if (target && target != static_cast<CGameCreature*>(LocalUser())) return;
  if (flags & CHAT_MSG_CENTER_BIT) {
    m_ChatUi.AddCenterMessage(text);
    return;
  }
  const uint32_t speakerId = speaker ? static_cast<uint32_t>(speaker->GetObjectId()) : 0;
  const std::string name = speaker ? std::string(speaker->GetData().m_name) : std::string();
  m_MsgItems.clear();
  if (items && items->GetCount() > 0) {
    items->GetPacket().BeginRead();
    if (!ReadItems(items->GetCount(), &items->GetPacket())) return;
  }
  CChannelPtr channel = ChannelOrLine(netFlag, "ShowMessage");
  if (!channel.Get()) return;
  aide::CValueList<aide::CValueStdErr> values;
  if (netFlag == CHANNEL_SYSTEM)
    values.PushString(text);
  else
    values.PushULong(speakerId).PushString(name).PushString(text).PushBool(false);
  Show(channel, values, m_SysParse);
  m_MsgItems.clear();
}

// ---- sent ----------------------------------------------------------------------------------

bool CGameSystemChatClt::SendInput() {
  CChannelPtr channel = m_ChatUi.GetSendChannel();
  if (!channel.Get()) return false;
  channel->ParseInput(&m_ChatUi, m_InputParse);
  if (!channel->CanSend(this)) return false;
  aide::CValueList<aide::CValueStdErr> values;
  if (!channel->AppendSendArgs(values)) return false;
  int netFlag = 0;
  std::string target, text;
  values.PopInt(netFlag).PopString(target).PopString(text);
  if (m_SendItems.empty()) {
    ProcessRemoteEvent3(0, &g_evC2SChat, EvArg('i', static_cast<uint32_t>(netFlag)),
                        EvArg('s', static_cast<const void*>(target.c_str())),
                        EvArg('S', static_cast<const void*>(text.c_str())));
    return true;
  }
  m_SendPacket.BeginWrite();
  for (uint32_t reference : m_SendItems) m_SendPacket.WriteBytes(&reference, 4);
  ProcessRemoteEvent5(0, &g_evC2SChatWithItem, EvArg('i', static_cast<uint32_t>(netFlag)),
                      EvArg('s', static_cast<const void*>(target.c_str())),
                      EvArg('S', static_cast<const void*>(text.c_str())),
                      EvArg('i', static_cast<uint32_t>(m_SendItems.size())),
                      EvArg('m', static_cast<const void*>(&m_SendPacket)));
  return true;
}

void CGameSystemChatClt::PostChat(const std::string& text) {
  ProcessRemoteEvent3(0, &g_evC2SChat, EvArg('i', static_cast<uint32_t>(1)), EvArg('s', static_cast<const void*>("")),
                      EvArg('S', static_cast<const void*>(text.c_str())));
}

const std::string& CGameSystemChatClt::GetSelectedUserName() {
  if (m_SelectedUserName.empty()) {
    ChatSystemMessage(LanFind("msg_not_private_target"), CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
    ChatSystemMessage(LanFind("msg_can_use_mouse_to_choice"), CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
  }
  return m_SelectedUserName;
}

void CGameSystemChatClt::BeginPrivateChat(const std::string& name) {
  m_ChatUi.SetPrivateTarget(name);
  m_ChatUi.SetSendChannel(::GetChannel(CHANNEL_PRIVATE));
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evBeginChat, EvArg('i', static_cast<uint32_t>(3)));
}

// ---- engine events -----------------------------------------------------------------------

void CGameSystemChatClt::OnBeginChat(int32_t kind) {
  if (kind == 3 || (kind == 2 && s_bLastBeginChatWasOne)) m_ChatUi.ShowInput(true);
  s_bLastBeginChatWasOne = kind == 1;
}

void CGameSystemChatClt::OnPopmenuAddItem(void* object) {
  SPopmenuObject* target = static_cast<SPopmenuObject*>(object);
  if (!target || target->nKind != SPopmenuObject::KIND_PLAYER) return;
  // Nobody chats privately with himself.
  CGameUser* me = LocalUser();
  if (me && target->strName == me->GetData().m_name) return;
  UiLayerWorld* world = GetUiLayerWorld();
  if (!world) return;
  world->GetPopmenu().AddItem(this, &CGameSystemChatClt::OnPopmenu, target, "ChatPrivate", "builtin", 100, 0, 0, "",
                              "");
}

void CGameSystemChatClt::OnPopmenu(SPopmenuObject* object, int32_t mode, const std::string& command) {
  (void)command;
  if (mode == CUIPopmenu::mode_select && object && object->nKind == SPopmenuObject::KIND_PLAYER)
    BeginPrivateChat(object->strName);
}

void CGameSystemChatClt::OnDisplayItemInChat(void* item) { m_ChatUi.AddItemLink(static_cast<CItemInstance*>(item)); }

void CGameSystemChatClt::OnReturnToSelChar() {
  m_ChatUi.Reset();
  if (ui::EvUiListBox* list = g_uiDamageStat.GetListBox()) list->RemoveAllRows(true);
  if (g_pUiMain && g_pUiMain->GetBulletins()) g_pUiMain->GetBulletins()->Clear();
}

void CGameSystemChatClt::OnTargetCreature(uint32_t objectId) {
  CGameWorld* world = GetGameWorld();
  CGameUser* user = world ? world->FindUser(objectId) : nullptr;
  if (user) m_SelectedUserName = user->GetData().m_name;
}

CGameSystemChatClt* GetGameSystemChatClt() {
  return FindGameSystemAs<CGameSystemChatClt>("chat");
}

void SendChatMessage(const std::string& text) {
  if (CGameSystemChatClt* chat = GetGameSystemChatClt()) chat->PostChat(text);
}
