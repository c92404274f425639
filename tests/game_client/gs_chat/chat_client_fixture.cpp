#include "chat_client_fixture.h"

#include <evplat/win32/user.h>

#include <cstdio>

#include "base/data/ev_ini.h"
#include "shared/gs_item/item_test_system.h"
#include "support/loopback/loopback_events.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_friend/gs_friend.h"
#include "ui/evui_desktop.h"
#include "ui/ui_layer_world.h"
#include "ui/evui_event.h"
#include "ui/widgets/evui_editbox.h"

// The contact system the chat tests list as "friend": only the lists the
// tests hand the players.
class CChatTestContacts : public CContactInfo {
  EV_OBJECT_DECLARE(CChatTestContacts)

 public:
  using CContactInfo::Init;
  // A fixed slot: the manager's next id grows with every system a run has
  // made, past the creatures' slots.
  bool Init(ev_base::EvIni*) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 5);
    return true;
  }
  void OnCreatureEnter(CGameCreature*) override {}
  void OnCreatureLeave(CGameCreature*) override {}
  void OnContactRep(ev_base::EvMemPacket*) override {}
};
EV_OBJECT_IMPLEMENT(CChatTestContacts, CContactInfo, 0, nullptr)

namespace chatclt {

bool RecordingSender::Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) {
  // Read back as the server reads it.
  static LoopbackEventList* s_events = nullptr;
  if (!s_events) {
    s_events = new LoopbackEventList();
    if (!s_events->LoadFile(LOOPBACK_EVENT_LIST)) ADD_FAILURE() << "no event list";
  }
  SSent s;
  s.name = std::string("unread ") + ev->GetName();
  // A test program holds events of its own, so its remote ids differ from
  // the list's: the list's id of the same name goes in front of the body.
  const LoopbackEventDef* def = s_events->Find(ev->GetName());
  if (!def) return false;
  const int size = packet->GetBytePosition();
  packet->BeginRead();
  std::string bytes(static_cast<size_t>(size), '\0');
  packet->ReadBytes(&bytes[0], size);
  const uint16_t id = static_cast<uint16_t>(def->id);
  memcpy(&bytes[0], &id, 2);
  ev_base::EvMemPacket copy;
  copy.BeginWrite();
  copy.WriteBytes(bytes.data(), size);
  copy.BeginRead();
  LoopbackEvent event;
  if (s_events->Read(copy, &event) && event.def && event.args.size() >= 3) {
    s.name = event.def->name;
    s.netFlag = static_cast<int32_t>(event.args[0].number);
    s.target = event.args[1].text;
    s.text = event.args[2].text;
    if (event.args.size() >= 5) {
      s.count = static_cast<int32_t>(event.args[3].number);
      ev_base::EvMemPacket items;
      const std::string& saved = event.args[4].text;
      if (items.LoadFromBuffer(saved.data(), static_cast<int>(saved.size()))) {
        items.BeginRead();
        uint32_t reference = 0;
        while (items.GetBytePosition() + 4 <= items.GetByteLimit() && items.ReadBytes(&reference, 4))
          s.references.push_back(reference);
      }
    }
  }
  sent.push_back(s);
  return true;
}

std::string ChannelTable() {
  return "ID,MinTime,MinLevel,ContentLength,Color,NetFlag,SendDisplayPrefix,ReceiveDisplayPrefix,UIFlag,"
         "Shortcut1,Shortcut2,SwitchShortcut1,SwitchShortcut2,UiName,UiFilterName\n"
         "1,0,0,100,ffffffff,1,[Say],[Say]%s%s:,say,!s,,/s,,layWorld.frChannel.btChannelSay,"
         "layWorld.frChannelFilter.cbFilterSay\n"
         "2,0,0,100,ffff80ff,5,To %s:,[From]%s%s:,private,,,,,layWorld.frChannel.btChannelPrivate,"
         "layWorld.frChannelFilter.cbFilterPrivate\n"
         "3,0,0,100,ff808080,6,[Team],[Team]%s%s:,team,,,,,,\n"
         "4,0,0,1024,ffffcc00,7,[Sys],[Sys],system,,,,,,\n"
         "5,0,0,100,ff80c0ff,10,[World],[World]%s%s:,world,!w,!!,/w,/ww,layWorld.frChannel.btChannelWorld,"
         "layWorld.frChannelFilter.cbFilterWorld\n";
}

std::string PageTable(int rows) {
  const char* all[] = {"0,All,,7,1\n", "1,Private,1;10,7,5\n", "2,Say,5,,1\n", "3,World,,,10\n", "4,System,,,7\n",
                       "5,Extra,,,1\n"};
  std::string text = "ID,UiName,FilterList,ForbidChange,SendChannel\n";
  for (int i = 0; i < rows && i < 6; ++i) text += all[i];
  return text;
}

void ChatClientTest::PutChatFiles(bool userColour) {
  clienttest::Put("local/common/chat/chat_config.lua", "Frequency = {5}\n");
  clienttest::Put("local/common/chat/emotion_replace.csv", "ID,Text,Replace\n");
  clienttest::Put("local/common/chat/channel_info.csv", ChannelTable());
  clienttest::Put("local/common/chat/channel_page.csv", PageTable());
  clienttest::Put("local/common/chat/face_info.csv",
                  "ID,ImageName,SourcePosition,Size,TargetPosition\n1,uitex_201,0;0;24;0,24;24,10;20\n");
  clienttest::Put("local/chs/banned_chat_and_name.csv", "ID,Banned\n1,badword\n");
  clienttest::Put("local/chs/language/replace_text.csv", "ID,Prefix1,Prefix\n1,a,b\n2,c,d\n");
  clienttest::Put("local/chs/game_special.ini", std::string("[game]\nname = \"test game\"\nUserChatColor = ") +
                                                    (userColour ? "true" : "false") + "\nUserChatFlash = false\n");
  clienttest::Put("local/chs/language/message.csv",
                  "STRID,LAN\nmsg_not_private_target,no target\nmsg_can_use_mouse_to_choice,choose one\n"
                  "msg_chat_speak_too_quick,too quick\n");
}

void ChatClientTest::SetUp() {
  ClientTest::SetUp();
  PutChatFiles();
  ASSERT_TRUE(StartBase()) << All();
  for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
  CGameScriptRegMgr* reg = new CGameScriptRegMgr();
  ASSERT_TRUE(reg->Init());
  SetGameScriptRegMgr(reg);
}

void ChatClientTest::TearDown() {
  SetUser(nullptr);
  // The chat window gives its widgets back before the root and the desktop go.
  if (manager) {
    manager->Exit();
    delete manager;
    CGameSystemMgr::SetCurrent(nullptr);
    manager = nullptr;
    chat = nullptr;
  }
  ClearChannelTable();
  SetChatClientHooks(SChatClientHooks());
  ClientTest::TearDown();
}

CGameSystemChatClt* ChatClientTest::StartChat(bool withItems) {
  if (!CGsLocalize::GetInstance()->Init(nullptr)) return nullptr;
  if (ui::EvUiGetDesktop().GetState() != ui::EvUiDesktop::dsRun && !StartSampleDesktop()) return nullptr;
  delete g_pUiMain;
  g_pUiMain = new UiMain();
  if (!g_pUiMain->Init()) return nullptr;
  // The world screen is up, as in the game.
  if (UiLayerWorld* world = GetUiLayerWorld()) world->GetRoot()->Show();
  manager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(manager);
  ev_base::EvIni ini;
  const std::string list = std::string("[game system]\n") + (withItems ? "item = " + std::string(itemClass) + "\n" : "") +
                           "friend = CChatTestContacts\nchat = CGameSystemChatClt\n";
  if (!ini.LoadString(list.c_str())) return nullptr;
  const bool ok = manager->Init(&ini);
  if (withItems) {
    CGsItem* items = static_cast<CGsItem*>(manager->FindByName("item"));
    auto* classes = new CTestResTable<CItemClass>();
    items->SetItemTable(classes);
    const char* names[] = {"Sword", "Shield"};
    for (uint16_t id : {500, 501}) {
      CItemClass& c = classes->Add(id);
      c.m_ID = id;
      c.m_Type = 1;
      c.m_Name = names[id - 500];
    }
    if (!GetGameWorld()) SetGameWorld(new CGameWorld());
  }
  chat = GetGameSystemChatClt();
  if (!ok) return nullptr;
  if (chat) chat->m_pRemoteSender = &sender;
  return chat;
}

CItemInstance* ChatClientTest::NewItem(uint16_t id) {
  CGsItem* items = static_cast<CGsItem*>(manager->FindByName("item"));
  return items ? items->CreateItem(id, 0, 0, 0) : nullptr;
}

CGameUser* ChatClientTest::MakeUser(const char* name) {
  if (!GetGameWorld()) SetGameWorld(new CGameWorld());
  CGameUser* user = GetGameWorld()->CreateUser();
  user->GetData().m_name = name;
  user->GetData().m_level = 20;
  user->OnEnterWorld();
  return user;
}

void ChatClientTest::Block(const char* name) {
  CGameUser* me = GetUser();
  CContactInfo* system = manager ? dynamic_cast<CContactInfo*>(manager->FindByName("friend")) : nullptr;
  ASSERT_TRUE(me && system);
  if (!system->GetContactList(me)) system->SetContactList(me, &contacts);
  SContact entry;
  entry.name = name;
  entry.kind = CONTACT_BLOCK;
  contacts.Add(entry, false);
  ASSERT_NE(contacts.GetKindByName(name) & CONTACT_BLOCK, 0u);
}

CGameUser* ChatClientTest::MakeLocalUser(const char* name) {
  CGameUser* user = MakeUser(name);
  SetUser(user);
  return user;
}

std::vector<std::string> ChatClientTest::LastLine(int page) {
  std::vector<std::string> out;
  ui::EvUiEditBox* box = chat->GetChatUi().GetPages()[size_t(page)].m_pWriter->m_pEditBox;
  if (!box || box->GetLineCount() == 0) return out;
  for (const ui::SUiRichTextItem& item : box->GetLine(box->GetLineCount() - 1)->items) {
    char colour[16];
    snprintf(colour, sizeof colour, "%08X", item.color);
    out.push_back(std::string(colour) + "|" + item.text);
  }
  return out;
}

std::string ChatClientTest::Words(int page) {
  const std::vector<std::string> line = LastLine(page);
  std::string text;
  for (size_t i = 1; i < line.size(); ++i) text += line[i].substr(9);
  return text;
}

int ChatClientTest::LineCount(int page) {
  ui::EvUiEditBox* box = chat->GetChatUi().GetPages()[size_t(page)].m_pWriter->m_pEditBox;
  return box ? box->GetLineCount() : -1;
}

void ChatClientTest::Type(const std::string& text, bool enter) {
  ui::EvUiEditBox* input = chat->GetChatUi().GetInputBox();
  for (unsigned char c : text) {
    ui::SUiEvent event(ui::UIEVENT_CHAR);
    event.Arg1 = c;
    input->OnKeyChar(&event);
  }
  if (enter) {
    KeyDown(VK_RETURN);
    ui::SUiEvent event(ui::UIEVENT_CHAR);
    event.Arg1 = 13;
    input->OnKeyChar(&event);
  }
}

void ChatClientTest::KeyDown(int key) {
  ui::SUiEvent event(ui::UIEVENT_KEYDOWN);
  event.Arg1 = static_cast<uintptr_t>(key);
  chat->GetChatUi().GetInputBox()->OnKeyDown(&event);
}

}  // namespace chatclt
