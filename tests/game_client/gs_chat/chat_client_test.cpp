// The client chat system over the sample world layout: start-up and its
// failures, received lines on the pages (chains by flags, the block list,
// GM lines, items), local notices, sending the input line, "BeginChat".
#include <gtest/gtest.h>

#include "chat_client_fixture.h"
#include "client_events.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_ectype/ectype_test_support.h"
#include "shared/gs_friend/gs_friend.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_popupmenu.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"

namespace chatclt {
namespace {

TEST_F(ChatClientTest, StartsOverTheSampleLayoutWithFivePagesAndSayAsTheSendChannel) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CChatUi& ui = chat->GetChatUi();
  ASSERT_EQ(ui.GetPages().size(), 5u);
  for (int i = 0; i < 4; ++i) ASSERT_NE(ui.GetPages()[size_t(i)].m_pTabButton, nullptr) << i;
  EXPECT_EQ(ui.GetPages()[4].m_pTabButton, nullptr);
  EXPECT_EQ(ui.GetPages()[0].m_pTabButton->getText(), "All");
  EXPECT_TRUE(ui.GetPages()[0].m_pTabButton->GetChecked());
  EXPECT_TRUE(ui.GetPages()[0].m_pWriter->m_pEditBox->getVisible() || !ui.GetMoveFrame()->getVisible());
  EXPECT_EQ(ui.GetPages()[4].m_pWriter->m_pEditBox, g_uiDamageStat.GetGameInfoBox());
  ASSERT_NE(ui.GetSendChannel().Get(), nullptr);
  EXPECT_TRUE(ui.GetSendChannel()->IsNetFlag(SAY));
  EXPECT_EQ(ui.GetInputPrefix()->getText(), "[Say]");
  EXPECT_EQ(ui.GetMaxFaces(), 100);
  EXPECT_FALSE(ui.GetChatFrame()->getVisible());
  // The histories: the command history holds the table's prefixes, front first.
  ui.GetCommandHistory().Activate(false);
  const std::list<std::string> commands(ui.GetCommandHistory().GetHistory());
  EXPECT_EQ(commands, (std::list<std::string>{"", "\\d", "c", "\\b", "a"}));
  EXPECT_EQ(ui.GetShortcuts().size(), 3u);
  EXPECT_EQ(ui.GetShortcuts().at("/ww"), "world");
  EXPECT_EQ(ui.GetCenterLabels().size(), 3u);
}

// The faces a line may carry: the chat image count of the special settings
// as the client's start-up read it.
TEST_F(ChatClientTest, TheFaceLimitIsTheChatImageCountOfTheSettings) {
  const int32_t saved = GetClientSwitches().iChatImageNum;
  GetClientSwitches().iChatImageNum = 7;
  ASSERT_NE(StartChat(), nullptr) << All();
  EXPECT_EQ(chat->GetChatUi().GetMaxFaces(), 7);
  GetClientSwitches().iChatImageNum = saved;
}

TEST_F(ChatClientTest, InitFailsWithALineForEachMissingTable) {
  const char* files[] = {"local/common/chat/emotion_replace.csv", "local/common/chat/channel_info.csv",
                         "local/chs/banned_chat_and_name.csv",     "local/chs/language/replace_text.csv",
                         "local/common/chat/face_info.csv",        "local/common/chat/channel_page.csv"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    PutChatFiles();
    ASSERT_EQ(std::remove(file), 0);
    lines.clear();
    EXPECT_EQ(StartChat(), nullptr);
    EXPECT_TRUE(Logged(std::string("does not open")) || Count("ERRO") > 0) << All();
    bool named = false;
    for (const std::string& l : lines) named = named || l.find(file) != std::string::npos;
    EXPECT_TRUE(named) << All();
    manager->Exit();
    delete manager;
    manager = nullptr;
    CGameSystemMgr::SetCurrent(nullptr);
    chat = nullptr;
  }
}

TEST_F(ChatClientTest, APageTableOfFourRowsFailsWithALine) {
  clienttest::Put("local/common/chat/channel_page.csv", PageTable(4));
  EXPECT_EQ(StartChat(), nullptr);
  bool said = false;
  for (const std::string& l : lines) said = said || l.find("holds 4 pages, 5 needed") != std::string::npos;
  EXPECT_TRUE(said) << All();
}

TEST_F(ChatClientTest, FlagsChooseTheChainAndUserColourDecidesWhetherPlayersMayColour) {
  struct Case {
    bool userColour;
    int flags;
    bool red;
  };
  const Case cases[] = {{true, 0x20, true},  {true, 0x30, true},  {true, 0x10, true},  {true, 0, true},
                        {false, 0x20, false}, {false, 0x30, true}, {false, 0x10, true}, {false, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + (c.userColour ? " colour" : " plain"));
    PutChatFiles(c.userColour);
    ASSERT_NE(StartChat(), nullptr) << All();
    chat->OnChat(SAY, c.flags, 42, "Bob", "hello #Rred");
    const std::vector<std::string> line = LastLine(0);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.front(), "FFFFFFFF|[Say]Bob:");
    if (c.red) {
      EXPECT_EQ(line.back(), "FFFF0000|red");
    } else {
      // Not a colour: the face code takes the lone "#" and leaves the rest.
      std::string text;
      for (size_t i = 1; i < line.size(); ++i) text += line[i].substr(9);
      EXPECT_EQ(text, "hello Rred");
      EXPECT_EQ(line.back().substr(0, 9), "FFFFFFFF|");
    }
    EXPECT_EQ(&chat->GetParseByFlags(c.flags),
              (c.flags & 0x30) == 0x30 ? &chat->GetFilterParse()
              : (c.flags & 0x20)       ? &chat->GetUserParse()
                                       : &chat->GetSysParse());
    manager->Exit();
    delete manager;
    manager = nullptr;
    CGameSystemMgr::SetCurrent(nullptr);
  }
}

TEST_F(ChatClientTest, PlayersWordsPassTheBannedWordFilterButSystemTextDoesNot) {
  ASSERT_NE(StartChat(), nullptr) << All();
  chat->OnChat(SAY, 0x20, 42, "Bob", "a badword here");
  EXPECT_EQ(Words(0), "a ******* here");
  chat->OnChat(SAY, 0, 42, "Bob", "a badword here");
  EXPECT_EQ(Words(0), "a badword here");
}

TEST_F(ChatClientTest, AStallSloganFromTheServerPassesTheBannedWordFilter) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CGameUser* me = MakeLocalUser();
  CGameSystemSyncClt sync;
  ASSERT_TRUE(sync.Init(static_cast<ev_base::EvIni*>(nullptr)));
  ev_base::EvMemPacket packet;
  cretest::LoadForRead(packet,
                       cretest::Bytes().u32(static_cast<uint32_t>(me->GetObjectId())).text("buy badword here").str());
  int32_t result = -1;
  for (const SCmdEntry& e : sync.GetChannel().GetEntries())
    if (e.m_iCmd == 121) result = e.Call(&packet);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(me->m_stallSlogan, "buy ******* here");
}

TEST_F(ChatClientTest, ABlockedSenderIsDroppedUnlessGmOrOnTheUnblockedChannel) {
  ASSERT_NE(StartChat(), nullptr) << All();
  MakeLocalUser();
  Block("Bob");
  chat->OnChat(SAY, 0x20, 42, "Bob", "one");
  EXPECT_EQ(LineCount(0), 0);
  chat->OnChat(UNBLOCKED, 0x20, 42, "Bob", "two");
  ASSERT_EQ(LineCount(0), 1);
  EXPECT_EQ(LastLine(0).back(), "FF808080|two");
  chat->OnNextMsgIsGm();
  EXPECT_TRUE(chat->IsNextMsgGm());
  chat->OnChat(SAY, 0x20, 42, "Bob", "three");
  ASSERT_EQ(LineCount(0), 2);
  // A GM speaks in the system colour with the mark before the name.
  EXPECT_EQ(LastLine(0).front(), "FFFFCC00|[Say][GM]Bob:");
  EXPECT_FALSE(chat->IsNextMsgGm());
  chat->OnChat(SAY, 0x20, 42, "Bob", "four");
  EXPECT_EQ(LineCount(0), 2);
  // A friend on the same list is heard.
  SContact friendEntry;
  friendEntry.name = "Ann";
  friendEntry.kind = CONTACT_FRIEND;
  contacts.Add(friendEntry, false);
  chat->OnChat(SAY, 0x20, 43, "Ann", "five");
  EXPECT_EQ(LineCount(0), 3);
}

TEST_F(ChatClientTest, UnknownNetFlagsAreDroppedWithALine) {
  ASSERT_NE(StartChat(), nullptr) << All();
  lines.clear();
  chat->OnChat(99, 0x20, 1, "Bob", "x");
  chat->OnSystemChat(98, "y");
  EXPECT_EQ(LineCount(0), 0);
  EXPECT_TRUE(Logged("WARN [CGameSystemChatClt] s2c_chat: net flag 99 names no channel, dropped\n")) << All();
  EXPECT_TRUE(Logged("WARN [CGameSystemChatClt] s2c_system_chat: net flag 98 names no channel, dropped\n"))
      << All();
}

TEST_F(ChatClientTest, AGmMarkedLineOfAnUnknownNetFlagTakesTheMarkWithIt) {
  ASSERT_NE(StartChat(), nullptr) << All();
  MakeLocalUser();
  Block("Bob");
  chat->OnNextMsgIsGm();
  chat->OnChat(99, 0x20, 1, "Gm", "x");
  EXPECT_FALSE(chat->IsNextMsgGm());
  chat->OnChat(SAY, 0x20, 42, "Bob", "hello");
  EXPECT_EQ(LineCount(0), 0) << "the blocked sender stays blocked";
}

TEST_F(ChatClientTest, TheLocationChannelNamesTheInstanceThePlayerStandsIn) {
  clienttest::Put("local/common/chat/channel_info.csv",
                  ChannelTable() + "6,0,0,100,ff80ff80,17,[Near],[Near]%s%s:,near,,,,,,\n");
  std::unique_ptr<CGsEctype> ectype = ectypetest::StartEctype(ectypetest::EctypeRow(1, 26, 1));
  ASSERT_NE(ectype, nullptr) << All();
  ASSERT_NE(StartChat(), nullptr) << All();
  CGameUser* me = MakeLocalUser();
  me->SetInstance(26);
  chat->OnChat(17, 0x20, 42, "Bob", "here");
  std::vector<std::string> line = LastLine(0);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.front().substr(9), "[" + std::string(GetEctypeInfo(26)->m_name) + "][Near]Bob:");
  // Outside an instance and with no area under the player: the plain prefix.
  me->SetInstance(0);
  chat->OnChat(17, 0x20, 42, "Bob", "there");
  line = LastLine(0);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.front().substr(9), "[Near]Bob:");
}

TEST_F(ChatClientTest, BadItemCountsAndUnreadableItemsDropTheMessageAndTheGmMark) {
  ASSERT_NE(StartChat(), nullptr) << All();
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  packet.BeginRead();
  for (int count : {-1, 6, 1}) {
    SCOPED_TRACE(count);
    chat->OnNextMsgIsGm();
    lines.clear();
    chat->OnChatWithItem(SAY, 0x20, 1, "Bob", "x", count, &packet);
    EXPECT_EQ(LineCount(0), 0);
    EXPECT_FALSE(chat->IsNextMsgGm());
    EXPECT_EQ(Count("WARN [CGameSystemChatClt]"), 1) << All();
  }
  chat->OnSystemChatWithItem(SYSTEM, "x", 7, &packet);
  EXPECT_EQ(LineCount(0), 0);
}

TEST_F(ChatClientTest, APrivateLinePutsTheSenderAtTheFrontOfTheReplyHistory) {
  ASSERT_NE(StartChat(), nullptr) << All();
  chat->OnChat(PRIVATE, 0x20, 7, "Bob", "hi");
  chat->OnChat(PRIVATE, 0x20, 8, "Ann", "yo");
  chat->OnChat(PRIVATE, 0x20, 7, "Bob", "again");
  CDoskey& replies = chat->GetChatUi().GetPrivateHistory();
  replies.Activate(false);
  EXPECT_EQ(replies.GetHistory(), (std::list<std::string>{"", "/Bob", "/Ann"}));
  // The private page shows it; the say line would not be.
  EXPECT_EQ(LastLine(1).back(), "FFFF80FF|again");
  chat->OnChat(SAY, 0x20, 7, "Bob", "said");
  EXPECT_EQ(LastLine(1).back(), "FFFF80FF|again");
  EXPECT_EQ(LastLine(0).back(), "FFFFFFFF|said");
}

TEST_F(ChatClientTest, ShowMessageGoesToTheCentreWithBitZeroAndNowhereForAnotherTarget) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CGameUser* me = MakeLocalUser();
  CGameUser* other = MakeUser("Other");
  chat->ShowMessage(SYSTEM, "centre", nullptr, nullptr, nullptr, CHAT_MSG_CENTER);
  EXPECT_EQ(LineCount(0), 0);
  EXPECT_EQ(chat->GetChatUi().GetCenterMessages().back().first, "centre");
  chat->ShowMessage(SYSTEM, "not mine", other, nullptr, nullptr, CHAT_MSG_WINDOW);
  EXPECT_EQ(LineCount(0), 0);
  chat->ShowMessage(SYSTEM, "mine", me, nullptr, nullptr, CHAT_MSG_WINDOW);
  EXPECT_EQ(LastLine(0), (std::vector<std::string>{"FFFFCC00|[Sys]", "FFFFCC00|mine"}));
  // The system page keeps it too.
  EXPECT_EQ(LastLine(4).back(), "FFFFCC00|mine");
  chat->ShowMessage(SAY, "npc words", nullptr, other, nullptr, CHAT_MSG_WINDOW);
  EXPECT_EQ(LastLine(0), (std::vector<std::string>{"FFFFFFFF|[Say]Other:", "FFFFFFFF|npc words"}));
  // Every other system reaches it through the shared entry point.
  ChatSystemMessage("through the door", CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
  EXPECT_EQ(LastLine(0).back(), "FFFFCC00|through the door");
}

TEST_F(ChatClientTest, SendInputRaisesChatWithoutItemsAndChatWithItemWithThem) {
  ASSERT_NE(StartChat(), nullptr) << All();
  MakeLocalUser();
  ui::EvUiEditBox* input = chat->GetChatUi().GetInputBox();
  input->SetTextString("hello #Rred");
  ASSERT_TRUE(chat->SendInput()) << All();
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0].name, "c2s_chat");
  EXPECT_EQ(sender.sent[0].netFlag, SAY);
  EXPECT_EQ(sender.sent[0].target, "");
  EXPECT_EQ(sender.sent[0].text, "hello #Rred");
  // Two lines in the same millisecond are too quick for the channel.
  chat->Update(2000);
  chat->GetSendItems() = {0x11223344u, 0x55667788u};
  input->SetTextString("two items");
  ASSERT_TRUE(chat->SendInput());
  ASSERT_EQ(sender.sent.size(), 2u);
  EXPECT_EQ(sender.sent[1].name, "c2s_chat_with_item");
  EXPECT_EQ(sender.sent[1].count, 2);
  EXPECT_EQ(sender.sent[1].references, (std::vector<uint32_t>{0x11223344u, 0x55667788u}));
  // A channel shortcut in the line picks the channel it sends on.
  chat->Update(2000);
  chat->GetSendItems().clear();
  input->SetTextString("!w to all");
  ASSERT_TRUE(chat->SendInput());
  EXPECT_EQ(sender.sent.back().netFlag, WORLD);
  EXPECT_EQ(sender.sent.back().text, " to all");
}

TEST_F(ChatClientTest, ARefusedSendKeepsTheTextAndAddsNoHistory) {
  ASSERT_NE(StartChat(), nullptr) << All();
  // Without a local player nobody may speak.
  Type("words", true);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(chat->GetChatUi().GetInputBox()->getText(), "words");
  chat->GetChatUi().GetLineHistory().Activate(false);
  EXPECT_EQ(chat->GetChatUi().GetLineHistory().GetHistory().size(), 1u);
}

TEST_F(ChatClientTest, EnterSendsTheTypedLineRemembersItAndHidesTheFrame) {
  ASSERT_NE(StartChat(), nullptr) << All();
  MakeLocalUser();
  chat->GetChatUi().ShowInput(true);
  EXPECT_TRUE(chat->GetChatUi().GetChatFrame()->getVisible());
  Type("hi there", true);
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0].text, "hi there");
  EXPECT_EQ(chat->GetChatUi().GetInputBox()->getText(), "");
  EXPECT_FALSE(chat->GetChatUi().GetChatFrame()->getVisible());
  // The up arrow brings it back.
  KeyDown(VK_UP);
  EXPECT_EQ(chat->GetChatUi().GetInputBox()->getText(), "hi there");
}

TEST_F(ChatClientTest, BeginChatOpensTheInputForThreeAndForTwoAfterOne) {
  ASSERT_NE(StartChat(), nullptr) << All();
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  ASSERT_NE(events, nullptr);
  ui::EvUiWidget* frame = chat->GetChatUi().GetChatFrame();
  struct Step {
    int kind;
    bool open;
  };
  const Step steps[] = {{2, false}, {1, false}, {2, true}, {2, false}, {3, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.kind);
    frame->Hide();
    events->BroadcastEvent1(&g_evBeginChat, EvArg('i', static_cast<uint32_t>(s.kind)));
    EXPECT_EQ(frame->getVisible(), s.open);
  }
}

TEST_F(ChatClientTest, APlayerSelectedInTheWorldIsTheTalkTargetAndNoneShowsTwoNotices) {
  ASSERT_NE(StartChat(), nullptr) << All();
  MakeLocalUser();
  EXPECT_EQ(chat->GetSelectedUserName(), "");
  EXPECT_EQ(LastLine(0).back(), "FFFFCC00|choose one");
  CGameUser* ann = MakeUser("Ann");
  GetEventBroadcast()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', static_cast<uint32_t>(ann->GetObjectId())));
  EXPECT_EQ(chat->GetSelectedUserName(), "Ann");
  GetEventBroadcast()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', 0xFFFFFFu));
  EXPECT_EQ(chat->GetSelectedUserName(), "Ann");
}

TEST_F(ChatClientTest, BeginPrivateChatSetsThePartnerTheChannelAndOpensTheInput) {
  ASSERT_NE(StartChat(), nullptr) << All();
  chat->BeginPrivateChat("Bob");
  CChatUi& ui = chat->GetChatUi();
  EXPECT_TRUE(ui.GetSendChannel()->IsNetFlag(PRIVATE));
  EXPECT_EQ(ui.GetPrivateTarget(), "Bob");
  EXPECT_EQ(ui.GetInputPrefix()->getText(), "To Bob:");
  EXPECT_TRUE(ui.GetChatFrame()->getVisible());
}

TEST_F(ChatClientTest, ChatPrivateIsOfferedOnOtherPlayersMenusAndOpensAPrivateLineToThem) {
  ASSERT_NE(StartChat(), nullptr) << All();
  MakeLocalUser("Me");
  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  CUIPopmenu& menu = world->GetPopmenu();
  // The sample table's named row gives the entry its text and order.
  ASSERT_EQ(menu.GetNamedRows().count("ChatPrivate"), 1u);
  const SPopmenuRow& row = menu.GetNamedRows().at("ChatPrivate");
  auto offered = [&]() {
    for (const SPopmenuItem& item : menu.GetItems())
      if (item.strTitle == row.strTitle && item.nOrder == row.nOrder) return true;
    return false;
  };
  struct Case {
    const char* name;
    int32_t kind;
    bool offered;
  };
  const Case cases[] = {{"Bob", SPopmenuObject::KIND_PLAYER, true},
                        {"Me", SPopmenuObject::KIND_PLAYER, false},
                        {"Guard", SPopmenuObject::KIND_NPC, false},
                        {"Rex", SPopmenuObject::KIND_PET, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SPopmenuObject object;
    object.dwObjId = 9;
    object.strName = c.name;
    object.nKind = c.kind;
    object.bOnline = true;
    GetEventBroadcast()->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', &object));
    EXPECT_EQ(offered(), c.offered);
  }
  // Choosing it on Bob's menu: the partner, the private channel, the input open.
  SPopmenuObject bob;
  bob.dwObjId = 9;
  bob.strName = "Bob";
  bob.nKind = SPopmenuObject::KIND_PLAYER;
  bob.bOnline = true;
  GetEventBroadcast()->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', &bob));
  int32_t index = -1;
  for (const SPopmenuItem& item : menu.GetItems())
    if (item.strTitle == row.strTitle) index = item.nIndex;
  ASSERT_GE(index, 0);
  ui::EvUiPopupMenu* widget = dynamic_cast<ui::EvUiPopupMenu*>(ui::EvUiGetDesktop().GetPopupMenu());
  ASSERT_NE(widget, nullptr);
  CChatUi& ui = chat->GetChatUi();
  ui.GetChatFrame()->Hide();
  ui::SUiEvent event(0);
  event.Arg1 = static_cast<uintptr_t>(index);
  widget->OnMenuSelect.Fire(widget, &event);
  ASSERT_TRUE(ui.GetSendChannel().Get());
  EXPECT_TRUE(ui.GetSendChannel()->IsNetFlag(PRIVATE));
  EXPECT_EQ(ui.GetPrivateTarget(), "Bob");
  EXPECT_TRUE(ui.GetChatFrame()->getVisible());
  // The typed line goes to Bob alone.
  Type("psst", true);
  ASSERT_EQ(sender.sent.size(), 1u) << All();
  EXPECT_EQ(sender.sent[0].name, "c2s_chat");
  EXPECT_EQ(sender.sent[0].netFlag, PRIVATE);
  EXPECT_EQ(sender.sent[0].target, "Bob");
  EXPECT_EQ(sender.sent[0].text, "psst");
}

TEST_F(ChatClientTest, ARightClickOnASpeakersNameOpensHisMenuAndALeftClickAPrivateChat) {
  ASSERT_NE(StartChat(), nullptr) << All();
  MakeLocalUser("Me");
  CGameUser* bob = MakeUser("Bob");
  CUIPopmenu& menu = GetUiLayerWorld()->GetPopmenu();
  const std::string chatPrivate = menu.GetNamedRows().at("ChatPrivate").strTitle;
  CChatUi& ui = chat->GetChatUi();
  ui::EvUiEditBox* box = ui.GetPages()[0].m_pWriter->m_pEditBox;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  struct Case {
    const char* speaker;
    uint32_t id;  // what the menu's object carries: the world's player or none
  };
  const Case cases[] = {{"Bob", static_cast<uint32_t>(bob->GetObjectId())}, {"Far", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speaker);
    chat->OnChat(SAY, 0x20, 77, c.speaker, "hi");
    const ui::SUiRichTextItem& name = box->GetLine(box->GetLineCount() - 1)->items.front();
    ASSERT_NE(name.param1, 0);
    desktop.OnMouseMove((name.rect[0] + name.rect[2]) / 2, (name.rect[1] + name.rect[3]) / 2);
    ui.OnPageRightClick(box, nullptr);
    EXPECT_EQ(menu.GetObject().strName, c.speaker);
    EXPECT_EQ(menu.GetObject().nKind, SPopmenuObject::KIND_PLAYER);
    EXPECT_EQ(menu.GetObject().dwObjId, c.id);
    bool offered = false;
    for (const SPopmenuItem& item : menu.GetItems()) offered = offered || item.strTitle == chatPrivate;
    EXPECT_TRUE(offered);
    EXPECT_EQ(ui.GetPrivateTarget(), "") << "the right button starts nothing";
  }
  // The text after the name is no name: no menu.
  menu.Clear();
  const ui::SUiRichTextItem& words = box->GetLine(box->GetLineCount() - 1)->items.back();
  desktop.OnMouseMove((words.rect[0] + words.rect[2]) / 2, (words.rect[1] + words.rect[3]) / 2);
  ui.OnPageRightClick(box, nullptr);
  EXPECT_TRUE(menu.GetItems().empty());
  // The left button on a name starts the private chat.
  const ui::SUiRichTextItem& name = box->GetLine(box->GetLineCount() - 1)->items.front();
  desktop.OnMouseMove((name.rect[0] + name.rect[2]) / 2, (name.rect[1] + name.rect[3]) / 2);
  ui.OnPageClick(box, nullptr);
  EXPECT_EQ(ui.GetPrivateTarget(), "Far");
}

TEST_F(ChatClientTest, ReturningToTheSelectionClearsThePagesAndTheCentre) {
  ASSERT_NE(StartChat(), nullptr) << All();
  chat->OnSystemChat(SYSTEM, "a line");
  chat->OnSystemChatCenter(0, "centre");
  chat->Update(10);
  EXPECT_EQ(LineCount(0), 1);
  EXPECT_TRUE(chat->GetChatUi().GetCenterLabels()[0]->getVisible());
  GetEventBroadcast()->BroadcastEvent0(&g_evReturnToSelChar);
  EXPECT_EQ(LineCount(0), 0);
  EXPECT_EQ(LineCount(4), 0);
  EXPECT_FALSE(chat->GetChatUi().GetCenterLabels()[0]->getVisible());
  EXPECT_EQ(chat->GetChatUi().GetCenterMessages().back().first, "");
}

}  // namespace
}  // namespace chatclt
