// The pop-up menu: its file, the generic entries for players, NPCs and pets,
// the named entries, the order and colours of the items, the listeners, the
// refresh in place and the marker helper.
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "game_client/client_test_support.h"
#include "game_client/gs_chat/chat_sink.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "support/call_log.h"
#include "ui/evui_desktop.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_popupmenu.h"

using clienttest::Put;

namespace {

const char kFile[] = "local/chs/_client/popmenu.csv";
const char kTitles[] = "ID,STRID,title,target,cmd,priv,bgcolor,textcolor,order\n";

// What a listener heard: mode and command.
struct SHeard {
  int32_t mode;
  std::string command;
  std::string name;
};

class TestListener {
 public:
  void On(SPopmenuObject* object, int32_t mode, const std::string& command) {
    heard.push_back({mode, command, object ? object->strName : ""});
  }
  std::vector<SHeard> heard;
};

class UiPopmenuTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    clienttest::UseChatSink();
    ASSERT_TRUE(StartClient()) << All();
    chat = clienttest::GetChatSink();
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(StartSampleDesktop()) << All();
    // The client's own world layer keeps a menu too: it leaves the events
    // to the test's.
    if (UiLayerWorld* world = GetUiLayerWorld()) world->GetPopmenu().Exit();
    widget = dynamic_cast<ui::EvUiPopupMenu*>(ui::EvUiGetDesktop().GetPopupMenu());
    ASSERT_NE(widget, nullptr);
    user = GetGameWorld()->CreateUser();
    SetUser(user);
  }
  void TearDown() override {
    menu.Exit();
    SetUser(nullptr);
    ClientTest::TearDown();
  }
  bool Load(const std::string& rows) {
    Put(kFile, std::string("// the menu\n") + kTitles + rows);
    return menu.Init();
  }
  static SPopmenuObject Object(uint32_t id, const char* name, int32_t kind, bool online = true) {
    SPopmenuObject o;
    o.dwObjId = id;
    o.strName = name;
    o.nKind = kind;
    o.bOnline = online;
    return o;
  }
  void Open(SPopmenuObject object) {
    GetEventBroadcast()->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', &object));
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (const SPopmenuItem& item : menu.GetItems()) titles.push_back(item.strTitle);
    return titles;
  }
  std::vector<std::string> WidgetTexts() const {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < widget->GetItemCount(); ++i) texts.push_back(widget->GetItemText(i));
    return texts;
  }
  void Fire(ui::EvUiEventHandlers& list, int32_t index) {
    ui::SUiEvent event(0);
    event.Arg1 = static_cast<uintptr_t>(index);
    list.Fire(widget, &event);
  }

  CUIPopmenu menu;
  ui::EvUiPopupMenu* widget = nullptr;
  clienttest::CChatSinkClt* chat = nullptr;
  CGameUser* user = nullptr;
};

// ---- the file ----

TEST_F(UiPopmenuTest, TheFileNeedsATitleRowThatIsNotItsFirstLine) {
  struct Case {
    const char* name;
    const char* text;  // null: no file
    bool loads;
  } cases[] = {
      {"no file", nullptr, false},
      {"no title row", "// the menu\n1,,a,player,b,0,,,1\n", false},
      {"the title row first", "ID,STRID,title\n1,,a\n", false},
      {"a line before the titles", "// the menu\nID,STRID,title\n1,,a\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(kFile);
    if (c.text) Put(kFile, c.text);
    CUIPopmenu fresh;
    EXPECT_EQ(fresh.Init(), c.loads);
  }
}

TEST_F(UiPopmenuTest, RowsAreReadByTitleWithColoursAfterTheirFirstCharacter) {
  ASSERT_TRUE(Load("1,,Whisper $name$,player,/w $name$,2,#102030,#FF0000,7\n"
                   "2,SeeData,See,,,1,,,60\n"
                   "3,,Bad colour,npc,x,0,#XYZ,x,1\n"
                   "4,SeeData,See again,,,0,,,61\n"
                   "5,,Malformed $L:unclosed,pet,y,0,,,2\n"))
      << All();
  ASSERT_EQ(menu.GetRows().size(), 3u);
  const SPopmenuRow& first = menu.GetRows()[0];
  EXPECT_EQ(first.strTitle, "Whisper $name$");
  EXPECT_EQ(first.strTarget, "player");
  EXPECT_EQ(first.strCmd, "/w $name$");
  EXPECT_EQ(first.nPriv, 2);
  EXPECT_EQ(first.dwBgColor, 0x102030u);
  EXPECT_EQ(first.dwTextColor, 0xFF0000u);
  EXPECT_EQ(first.nOrder, 7);
  // A bad hexadecimal text and a one-character cell both read as 0.
  EXPECT_EQ(menu.GetRows()[1].dwBgColor, 0u);
  EXPECT_EQ(menu.GetRows()[1].dwTextColor, 0u);
  // The later named row replaces the earlier.
  ASSERT_EQ(menu.GetNamedRows().count("SeeData"), 1u);
  EXPECT_EQ(menu.GetNamedRows().at("SeeData").strTitle, "See again");
  EXPECT_EQ(menu.GetNamedRows().at("SeeData").nOrder, 61);
}

// ---- entries ----

TEST_F(UiPopmenuTest, ItemsAreListedByOrderKeepingTheAddingOrderOfEqualOnes) {
  ASSERT_TRUE(Load(""));
  TestListener listener;
  SPopmenuObject thing = Object(7, "Thing", SPopmenuObject::KIND_OTHER);
  Open(thing);
  const struct {
    const char* title;
    int32_t order;
    uint32_t colour;
  } adds[] = {{"five a", 5, 0x00FF00}, {"one", 1, 0}, {"five b", 5, 0x123456}, {"three", 3, 0xFFFF0000}};
  for (const auto& a : adds)
    menu.AddItem(&listener, &TestListener::On, &thing, a.title, "cmd", a.order, 0, a.colour, "", "");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"one", "three", "five a", "five b"}));
  EXPECT_EQ(WidgetTexts(), Titles());
  std::vector<uint32_t> colours;
  std::vector<int32_t> indices;
  for (const SPopmenuItem& item : menu.GetItems()) {
    colours.push_back(item.dwTextColor);
    indices.push_back(item.nIndex);
  }
  // No colour is shown white.
  EXPECT_EQ(colours, (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFF0000, 0x00FF00, 0x123456}));
  EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_TRUE(widget->getVisible());
}

TEST_F(UiPopmenuTest, GenericRowsFollowTheTargetTheObjectIdAndThePrivilege) {
  ASSERT_TRUE(Load("1,,Say $name$ $name$,player,/w $name$ hi,0,,,10\n"
                   "2,,Invite,player,/invite $objid$,0,,,20\n"
                   "3,,Look at $objid$,npc,/look $objid$,0,,,30\n"
                   "4,,Kick,player,/kick $name$,1,,,40\n"
                   "5,,Recall,pet,/recall $objid$,0,,,50\n"));
  struct Case {
    const char* name;
    SPopmenuObject object;
    int32_t privilege;
    std::vector<std::string> titles;
    std::vector<std::string> commands;
  } cases[] = {
      {"a player: the first $name$ only", Object(12, "Ann", SPopmenuObject::KIND_PLAYER), 0,
       {"Say Ann $name$", "Invite"}, {"/w Ann hi", "/invite 12"}},
      {"a name in a list has no id", Object(0, "Ann", SPopmenuObject::KIND_PLAYER), 0, {"Say Ann $name$"},
       {"/w Ann hi"}},
      {"a GM sees more", Object(12, "Ann", SPopmenuObject::KIND_PLAYER), 1, {"Say Ann $name$", "Invite", "Kick"},
       {"/w Ann hi", "/invite 12", "/kick Ann"}},
      {"an NPC", Object(99, "Guard", SPopmenuObject::KIND_NPC), 0, {"Look at 99"}, {"/look 99"}},
      {"a pet", Object(5, "Rex", SPopmenuObject::KIND_PET), 0, {"Recall"}, {"/recall 5"}},
      {"offline: no generic rows", Object(12, "Ann", SPopmenuObject::KIND_PLAYER, false), 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user->m_privLevel = c.privilege;
    Open(c.object);
    EXPECT_EQ(Titles(), c.titles);
    std::vector<std::string> commands;
    for (const SPopmenuItem& item : menu.GetItems()) commands.push_back(item.strCmd);
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(widget->getVisible(), !c.titles.empty());
    widget->Hide();
  }
  user->m_privLevel = 0;
}

TEST_F(UiPopmenuTest, ANameLosesItsControlCharactersInTheChatCommand) {
  ASSERT_TRUE(Load("1,,Whisper $name$,player,/w $name$ hello,0,,,1\n"));
  Open(Object(3, "An\nn\r\x01\x7f", SPopmenuObject::KIND_PLAYER));
  ASSERT_EQ(menu.GetItems().size(), 1u);
  EXPECT_EQ(menu.GetItems().front().strCmd, "/w Ann hello");
  EXPECT_EQ(menu.GetItems().front().strTitle, "Whisper Ann");
  Fire(widget->OnMenuSelect, 0);
  ASSERT_EQ(chat->sender.sent.size(), 1u);
  EXPECT_EQ(chat->sender.sent[0].name, "c2s_chat");
  EXPECT_EQ(chat->sender.sent[0].netFlag, 1);
  EXPECT_EQ(chat->sender.sent[0].text, "/w Ann hello");
}

TEST_F(UiPopmenuTest, BuiltinItemsComeFromTheirNamedRowWithinThePrivilege) {
  ASSERT_TRUE(Load("1,SeeData,See $param1$ of $param2$,,,1,#000010,#00FF00,60\n"));
  TestListener listener;
  SPopmenuObject ann = Object(12, "Ann", SPopmenuObject::KIND_OTHER);
  Open(ann);
  // Privilege 0: the row is not offered, the item is dropped.
  menu.AddItem(&listener, &TestListener::On, &ann, "SeeData", "builtin", 1, 0, 0, "data", "Ann");
  EXPECT_TRUE(menu.GetItems().empty());
  user->m_privLevel = 1;
  menu.AddItem(&listener, &TestListener::On, &ann, "NoSuchRow", "builtin", 1, 0, 0, "", "");
  EXPECT_TRUE(menu.GetItems().empty());
  menu.AddItem(&listener, &TestListener::On, &ann, "SeeData", "builtin", 1, 0, 0, "data", "Ann");
  ASSERT_EQ(menu.GetItems().size(), 1u);
  const SPopmenuItem& item = menu.GetItems().front();
  EXPECT_EQ(item.strTitle, "See data of Ann");
  EXPECT_EQ(item.strCmd, "");
  EXPECT_EQ(item.nOrder, 60);
  EXPECT_EQ(item.dwBgColor, 0x10u);
  EXPECT_EQ(item.dwTextColor, 0x00FF00u);
  user->m_privLevel = 0;
}

// ---- the widget ----

TEST_F(UiPopmenuTest, ListenersHearSelectEnterLeaveAndTheCloseAndNobodyIsHiddenEmpty) {
  ASSERT_TRUE(Load(""));
  // Nobody adds anything: the menu stays hidden.
  widget->Show();
  Open(Object(1, "Nobody", SPopmenuObject::KIND_OTHER));
  EXPECT_FALSE(widget->getVisible());

  TestListener a, b;
  SPopmenuObject bob = Object(4, "Bob", SPopmenuObject::KIND_OTHER);
  Open(bob);
  menu.AddItem(&a, &TestListener::On, &bob, "A", "ca", 1, 0, 0, "", "");
  menu.AddItem(&b, &TestListener::On, &bob, "B", "cb", 2, 0, 0, "", "");
  Fire(widget->OnMenuSelect, 1);
  Fire(widget->MenuListEnter, 0);
  Fire(widget->MenuListLeave, 0);
  Fire(widget->OnMenuSelect, 7);  // no such item
  ASSERT_EQ(b.heard.size(), 1u);
  EXPECT_EQ(b.heard[0].mode, CUIPopmenu::mode_select);
  EXPECT_EQ(b.heard[0].command, "cb");
  EXPECT_EQ(b.heard[0].name, "Bob");
  ASSERT_EQ(a.heard.size(), 2u);
  EXPECT_EQ(a.heard[0].mode, CUIPopmenu::mode_enter);
  EXPECT_EQ(a.heard[1].mode, CUIPopmenu::mode_leave);
  // Closing tells every listener and forgets the object; the items stay.
  widget->Hide();
  ui::SUiEvent hide(0);
  widget->m_OnHide.Fire(widget, &hide);
  EXPECT_EQ(a.heard.back().mode, CUIPopmenu::mode_hide);
  EXPECT_EQ(b.heard.back().mode, CUIPopmenu::mode_hide);
  EXPECT_EQ(b.heard.back().command, "cb");
  EXPECT_EQ(menu.GetObject().strName, "");
  EXPECT_EQ(menu.GetItems().size(), 2u);
  EXPECT_FALSE(menu.m_bKeepPos);
}

TEST_F(UiPopmenuTest, AMenuLeftOrDestroyedTakesItsHandlersOffTheDesktopsWidget) {
  ui::EvUiEventHandlers* lists[] = {&widget->m_OnHide, &widget->OnMenuSelect, &widget->MenuListEnter,
                                    &widget->MenuListLeave};
  std::vector<int> before;
  for (ui::EvUiEventHandlers* list : lists) before.push_back(list->GetCount());
  // Only the menu under test answers the opening.
  menu.Exit();
  Put(kFile, std::string("// the menu\n") + kTitles);
  for (bool exitFirst : {true, false}) {
    SCOPED_TRACE(exitFirst ? "left, then destroyed" : "destroyed while open");
    TestListener listener;
    {
      std::unique_ptr<CUIPopmenu> open(new CUIPopmenu());
      ASSERT_TRUE(open->Init());
      SPopmenuObject bob = Object(4, "Bob", SPopmenuObject::KIND_OTHER);
      Open(bob);
      open->AddItem(&listener, &TestListener::On, &bob, "A", "ca", 1, 0, 0, "", "");
      ASSERT_TRUE(widget->getVisible());
      for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lists[i]->GetCount(), before[i] + 1) << i;
      if (exitFirst) {
        open->Exit();
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lists[i]->GetCount(), before[i]) << i;
      }
    }
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lists[i]->GetCount(), before[i]) << i;
    // The widget is still up: choosing in it and closing it reach nobody.
    Fire(widget->OnMenuSelect, 0);
    Fire(widget->MenuListEnter, 0);
    widget->Hide();
    ui::SUiEvent hide(0);
    widget->m_OnHide.Fire(widget, &hide);
    EXPECT_TRUE(listener.heard.empty());
  }
}

// A system that offers one item for every object, as the clients do.
class OfferingSystem : public ev_base::EvObject {
 public:
  void OnAdd(SPopmenuObject* object) {
    ++asked;
    g_menu->AddItem(&listener, &TestListener::On, object, "Offer " + object->strName, "offer", 1, 0, 0, "", "");
  }
  static CUIPopmenu* g_menu;
  TestListener listener;
  int asked = 0;
};
CUIPopmenu* OfferingSystem::g_menu = nullptr;

TEST_F(UiPopmenuTest, ARefreshRebuildsTheOpenMenuInPlaceOnlyForItsObject) {
  ASSERT_TRUE(Load(""));
  OfferingSystem system;
  OfferingSystem::g_menu = &menu;
  GetEventBroadcast()->Subscribe(&g_evPopmenuAddItem, &system, EV_HANDLER(&OfferingSystem::OnAdd));
  Open(Object(4, "Bob", SPopmenuObject::KIND_OTHER));
  ASSERT_EQ(system.asked, 1);
  ASSERT_EQ(Titles(), std::vector<std::string>{"Offer Bob"});
  // The player moves the menu; a refresh for another name does nothing.
  widget->Offset(ui::SUiPoint(37, 11), true, true);
  const ui::SUiRect moved = widget->GetRect();
  SPopmenuObject other = Object(5, "Eve", SPopmenuObject::KIND_OTHER, true);
  GetEventBroadcast()->BroadcastEvent1(&g_evReflashPopmenu, EvArg('p', &other));
  EXPECT_EQ(system.asked, 1);
  // For the open object's name (a new id with it): rebuilt, where it was.
  SPopmenuObject again = Object(6, "Bob", SPopmenuObject::KIND_OTHER, true);
  GetEventBroadcast()->BroadcastEvent1(&g_evReflashPopmenu, EvArg('p', &again));
  EXPECT_EQ(system.asked, 2);
  EXPECT_TRUE(menu.m_bKeepPos);
  EXPECT_EQ(menu.GetObject().dwObjId, 6u);
  EXPECT_EQ(widget->GetRect().left, moved.left);
  EXPECT_EQ(widget->GetRect().top, moved.top);
  // Without an object: the open one again.
  GetEventBroadcast()->BroadcastEvent1(&g_evReflashPopmenu, EvArg('p', static_cast<void*>(nullptr)));
  EXPECT_EQ(system.asked, 3);
  // Closed, a refresh without an object does nothing.
  ui::SUiEvent hide(0);
  widget->m_OnHide.Fire(widget, &hide);
  GetEventBroadcast()->BroadcastEvent1(&g_evReflashPopmenu, EvArg('p', static_cast<void*>(nullptr)));
  EXPECT_EQ(system.asked, 3);
  OfferingSystem::g_menu = nullptr;
}

TEST(StrReplaceFirstTest, ReplacesTheFirstOccurrenceOnly) {
  struct Case {
    const char* text;
    const char* what;
    const char* with;
    const char* result;
  } cases[] = {
      {"a $name$ b $name$", "$name$", "Ann", "a Ann b $name$"},
      {"no marker", "$name$", "Ann", "no marker"},
      {"$objid$", "$objid$", "", ""},
      {"$name$", "", "x", "$name$"},
      {"ab", "ab", "abab", "abab"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    StrReplaceFirst(text, c.what, c.with);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

}  // namespace

namespace {

// A listener that opens another object's menu when the menu closes, as a
// panel may: the round of close calls stops, no emptied item is reached.
class ReopeningListener {
 public:
  void On(SPopmenuObject*, int32_t mode, const std::string&) {
    ++calls;
    if (mode != CUIPopmenu::mode_hide) return;
    SPopmenuObject other;
    other.strName = "Other";
    other.bOnline = true;
    GetEventBroadcast()->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', &other));
  }
  int calls = 0;
};

TEST_F(UiPopmenuTest, AListenerThatOpensAnotherMenuOnCloseEndsTheRound) {
  ASSERT_TRUE(Load(""));
  ReopeningListener first, second;
  SPopmenuObject bob = Object(4, "Bob", SPopmenuObject::KIND_OTHER);
  Open(bob);
  menu.AddItem(&first, &ReopeningListener::On, &bob, "A", "ca", 1, 0, 0, "", "");
  menu.AddItem(&second, &ReopeningListener::On, &bob, "B", "cb", 2, 0, 0, "", "");
  ui::SUiEvent hide(0);
  widget->m_OnHide.Fire(widget, &hide);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 0);
  // The other object's menu took Bob's items away; offering nothing, it
  // closed at once in its turn.
  EXPECT_TRUE(menu.GetItems().empty());
  EXPECT_EQ(menu.GetObject().strName, "");
}

}  // namespace
