// The help system: its start-up files, the prompts and their history, the
// prompt box, the links of the help texts, the level-up advice and the
// minimap's NPC search.
#include <limits>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_time.h"
#include "base/core/ev_event.h"
#include "base/data/ev_ini.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "game_client/gs_chat/chat_sink.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_sync/sync_events.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/npc_tables.h"
#include "support/loopback/loopback_world.h"
#include "shared/gs_task/gs_task.h"
#include "shared/gs_task/task_events.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_task/user_task.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/ui_events.h"
#include "ui/ui_help.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/gs_skill.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"

using clienttest::Put;

// The task system of the entry prompt's tests: each faction's first task
// (1001 and 2001 in the sample script) from level 5, once.
class CHelpTaskSystem : public CGameSystemTask {
  EV_OBJECT_DECLARE(CHelpTaskSystem)

 public:
  bool Init(ev_base::EvIni*) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 2);
    static const char kRows[] = "ID,accept_min_lev,day_num,accept_party\n1001,5,1,all\n2001,5,1,all\n";
    CGameResTableTask* table = new CGameResTableTask();
    SetTaskTable(table);
    return table->LoadFromMemory("help tasks", kRows, static_cast<int>(sizeof kRows - 1), false, nullptr, nullptr);
  }
};
EV_OBJECT_IMPLEMENT(CHelpTaskSystem, CGameSystemTask, 0, nullptr)

namespace {

class MapNoteListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(MapNoteListener)

 public:
  void OnNote(int32_t x, int32_t y, const char* name) {
    notes.push_back(std::to_string(x) + " " + std::to_string(y) + " " + (name ? name : ""));
  }
  std::vector<std::string> notes;
};
EV_OBJECT_IMPLEMENT(MapNoteListener, ev_base::EvObject, 0, nullptr)

// The text of every line of a rich-text document or box, one string per line.
std::vector<std::string> Texts(const ui::EvUiRichText& doc) {
  std::vector<std::string> out;
  for (int i = 0; i < doc.GetLineCount(); ++i) {
    std::string text;
    for (const ui::SUiRichTextItem& item : doc.GetLine(i)->items) text += item.text;
    out.push_back(text);
  }
  return out;
}
std::vector<std::string> BoxLines(ui::EvUiEditBox* box) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < box->GetLineCount(); ++i) {
    std::string text;
    for (const ui::SUiRichTextItem& item : box->GetLine(i)->items) text += item.text;
    out.push_back(text);
  }
  return out;
}
std::string Rich(const std::string& text) {
  return "<UiRichText><Line><Items><Item text=\"" + text + "\"/></Items></Line></UiRichText>";
}

class UiHelpTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    // The panels' notices go to the chat system.
    clienttest::UseChatSink();
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_TRUE(StartSampleDesktop()) << All();
    world = GetUiLayerWorld();
    ASSERT_NE(world, nullptr);
    // Windows count as visible inside the shown world layer only.
    world->Show();
    help = &world->GetSystemMenu().GetHelp();
    ASSERT_NE(help->GetScript(), nullptr) << All();
    user = GetGameWorld()->CreateUser();
    SetUser(user);
  }
  void TearDown() override {
    SetUser(nullptr);
    ClientTest::TearDown();
  }
  std::string HelpPath(const std::string& name) const { return GetCommonDir() + "help/" + name; }
  // The help's files replaced, then the help started again over them.
  bool Restart(const char* csv, const char* lua) {
    if (csv) Put(GetLocalizeCommonFile("help/help.csv"), csv);
    if (lua) Put(GetLocalizeCommonFile("help/help.lua"), lua);
    return help->Init(world);
  }
  std::string ScriptGlobal(const char* name) {
    lua_State* L = help->GetScript()->GetLuaState();
    EvLua_GetGlobal(L, name);
    const std::string value = EvLua_IsString(L, -1) ? EvLua_ToString(L, -1) : "<none>";
    EvLua_Pop(L, 1);
    return value;
  }
  void SetPromptSetting(int value) {
    client->GetUserSettings().SetInt("interface.basic.help", "ShowHelpPrompt", value, true);
  }
  // The widget's own show flag (its window may be hidden).
  static bool Shown(ui::EvUiWidget* widget) { return (widget->getFlag() & ui::UIFLAG_SHOW) != 0; }

  UiLayerWorld* world = nullptr;
  CUiHelp* help = nullptr;
  CGameUser* user = nullptr;
};

// ---- start-up files ----

TEST_F(UiHelpTest, TheSampleTopicsFillTheListAndTheScriptSetsItsNumbers) {
  EXPECT_EQ(help->GetTopics().size(), 13u);
  EXPECT_EQ(help->GetTopicList()->getLineCount(), 13);
  EXPECT_EQ(help->GetTopicList()->GetColumnCount(), 1);
  EXPECT_EQ(help->GetSearchList()->GetColumnCount(), 3);
  EXPECT_EQ(help->GetSearchDistance(), 40);
  EXPECT_TRUE(help->IsEnterWorldPending());
  EXPECT_FALSE(help->GetHelpWindow()->getVisible());
  EXPECT_FALSE(help->GetHelpIcon()->getVisible());
  // Row 12 is the thirteenth topic; its content file shows in the text box.
  Put(HelpPath(help->GetTopics().at(12).strContentFile), Rich(help->GetTopics().at(12).strReference));
  help->OpenUihelp();
  ASSERT_EQ(help->GetTopicList()->GetSelection(), std::vector<int32_t>{12});
  EXPECT_TRUE(help->GetHelpWindow()->getVisible());
  const std::vector<std::string> shown = BoxLines(help->GetTopicText());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], help->GetTopics().at(12).strReference);
}

TEST_F(UiHelpTest, BadTopicFilesAndScriptsFailTheStartWithTheirLine) {
  struct Case {
    const char* name;
    const char* csv;  // null: no file
    const char* lua;
    bool starts;
    const char* line;
    size_t topics;
  } cases[] = {
      {"no help.csv", nullptr, "x = 1\n", false, "LOG_PROCESS_ERROR(nRetCode && \"Can not find the help.csv.\")", 0},
      {"no title", "topic,file\nA,a.xml\n", "x = 1\n", false, "LOG_PROCESS_ERROR(nTitleLine >= 0)", 0},
      {"titles only", "// topics\nhelpreference,contentfile\n", "x = 1\n", true, nullptr, 0},
      {"a failing script", "helpreference,contentfile\nA,a.xml\n", "this is not lua(\n", false,
       "Can not load the help script", 1},
      {"two topics", "helpreference,contentfile\nA,a.xml\nB,b.xml\n", "x = 1\n", true, nullptr, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    std::remove(GetLocalizeCommonFile("help/help.csv").c_str());
    EXPECT_EQ(Restart(c.csv, c.lua), c.starts);
    if (c.line) {
      EXPECT_NE(All().find(c.line), std::string::npos) << All();
    }
    EXPECT_EQ(help->GetTopics().size(), c.topics);
  }
}

TEST_F(UiHelpTest, FewerThanThirteenTopicsShowTheFirstWithNoRowSelected) {
  Put(HelpPath("a.xml"), Rich("first topic"));
  ASSERT_TRUE(Restart("helpreference,contentfile\nA,a.xml\nB,b.xml\n", nullptr)) << All();
  help->OpenUihelp();
  EXPECT_TRUE(help->GetTopicList()->GetSelection().empty());
  EXPECT_EQ(BoxLines(help->GetTopicText()), std::vector<std::string>{"first topic"});
}

TEST_F(UiHelpTest, ABrokenHelpScriptFailsTheSystemMenu) {
  Put(GetLocalizeCommonFile("help/help.lua"), "function (\n");
  CUiSystemMenu menu;
  EXPECT_FALSE(menu.Init(world));
  EXPECT_NE(All().find("LOG_PROCESS_ERROR(nUIHelpInitFlag) at line 78 in CUiSystemMenu::Init"), std::string::npos)
      << All();
  menu.Release();
}

// ---- prompts ----

TEST_F(UiHelpTest, PromptsOffAnswerTrueAndLeaveNoTrace) {
  SetPromptSetting(0);
  GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', "interface.basic.help"));
  EXPECT_FALSE(help->ArePromptsOn());
  EXPECT_TRUE(help->SetPromptMsg("hello"));
  EXPECT_TRUE(help->SetPromptRichMsg(Rich("rich").c_str()));
  EXPECT_FALSE(help->GetHelpIcon()->getVisible());
  EXPECT_TRUE(help->GetHistory().empty());
  EXPECT_TRUE(help->GetPrompt().strMsg.empty());
  // Another section's change does not read the setting; an empty name does.
  SetPromptSetting(1);
  GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', "interface.basic.chat"));
  EXPECT_FALSE(help->ArePromptsOn());
  GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', ""));
  EXPECT_TRUE(help->ArePromptsOn());
}

TEST_F(UiHelpTest, ANullPromptIsRefused) {
  EXPECT_FALSE(help->SetPromptMsg(nullptr));
  EXPECT_FALSE(help->SetPromptRichMsg(nullptr));
  EXPECT_FALSE(help->SetPromptFile(nullptr));
  EXPECT_TRUE(help->GetHistory().empty());
  EXPECT_FALSE(help->GetHelpIcon()->getVisible());
}

TEST_F(UiHelpTest, TheThirteenthPromptDropsTheFirstAndTheHistorySurvivesUninitOnly) {
  for (int i = 1; i <= 13; ++i) ASSERT_TRUE(help->SetPromptRichMsg(Rich("p" + std::to_string(i)).c_str()));
  ASSERT_EQ(help->GetHistory().size(), 12u);
  EXPECT_EQ(Texts(help->GetHistory().front()), std::vector<std::string>{"p2"});
  EXPECT_EQ(Texts(help->GetHistory().back()), std::vector<std::string>{"p13"});
  EXPECT_TRUE(help->GetHelpIcon()->getVisible());
  help->Uninit();
  EXPECT_EQ(help->GetHistory().size(), 12u);
  ASSERT_TRUE(help->Init(world)) << All();
  help->SetPromptMsg("waiting");
  GetEventBroadcast()->BroadcastEvent0(&g_evReturnToSelChar);
  EXPECT_TRUE(help->GetHistory().empty());
  EXPECT_FALSE(help->GetHelpIcon()->getVisible());
  EXPECT_TRUE(help->GetPrompt().strMsg.empty());
  EXPECT_TRUE(help->IsEnterWorldPending());
}

TEST_F(UiHelpTest, TheBoxShowsTheMessageThenTheFileThenTheRichMessage) {
  Put(HelpPath("box.xml"), Rich("from the file"));
  // Put up in the other order: the box keeps its own.
  help->SetPromptRichMsg(Rich("rich part").c_str());
  help->SetPromptFile("box.xml");
  help->SetPromptMsg("plain part");
  // A plain message is no rich text: its history document is empty.
  ASSERT_EQ(help->GetHistory().size(), 3u);
  EXPECT_EQ(Texts(help->GetHistory()[1]), std::vector<std::string>{"from the file"});
  EXPECT_EQ(help->GetHistory()[2].GetLineCount(), 0);
  help->GetPointingHand()->Show();
  clienttest::ClickUiWidget("layWorld.btHelpIcon");
  EXPECT_FALSE(help->GetHelpIcon()->getVisible());
  EXPECT_FALSE(Shown(help->GetPointingHand()));
  EXPECT_TRUE(help->GetHelpBox()->getVisible());
  std::vector<std::string> shown;
  for (const std::string& line : BoxLines(help->GetHelpBoxText()))
    if (!line.empty()) shown.push_back(line);
  EXPECT_EQ(shown, (std::vector<std::string>{"plain part", "from the file", "rich part"}));
  EXPECT_TRUE(help->GetPrompt().strMsg.empty() && help->GetPrompt().strFile.empty() &&
              help->GetPrompt().strRichMsg.empty());
  // The history button shows every kept prompt in the events window.
  clienttest::ClickUiWidget("layWorld.frmHelpbox.History");
  EXPECT_FALSE(help->GetHelpBox()->getVisible());
  EXPECT_TRUE(help->GetEventsWindow()->getVisible());
  shown.clear();
  for (const std::string& line : BoxLines(help->GetEventsText()))
    if (!line.empty()) shown.push_back(line);
  EXPECT_EQ(shown, (std::vector<std::string>{"rich part", "from the file"}));
}

TEST_F(UiHelpTest, ExpressionsInHelpTextsShowThePlayersValuesOfTheMomentTheyCameIn) {
  user->GetData().m_name = "Hero";
  Put(HelpPath("expr.xml"), Rich("for $username$: $2*21$"));
  help->ShowHelpBoxFile("expr.xml");
  std::vector<std::string> shown;
  for (const std::string& line : BoxLines(help->GetHelpBoxText()))
    if (!line.empty()) shown.push_back(line);
  EXPECT_EQ(shown, std::vector<std::string>{"for Hero: 42"});
  // The topic text box filters a string it parses; the history keeps the
  // values of its first showing.
  help->GetTopicText()->SetRichTextString(Rich("$username$ reads").c_str(), false);
  shown.clear();
  for (const std::string& line : BoxLines(help->GetTopicText()))
    if (!line.empty()) shown.push_back(line);
  EXPECT_EQ(shown, std::vector<std::string>{"Hero reads"});
  user->GetData().m_name = "Other";
  clienttest::ClickUiWidget("layWorld.frmHelpbox.History");
  shown.clear();
  for (const std::string& line : BoxLines(help->GetEventsText()))
    if (!line.empty()) shown.push_back(line);
  EXPECT_EQ(shown, std::vector<std::string>{"for Hero: 42"});
}

TEST_F(UiHelpTest, AHelpFileShowsInTheBoxAloneAndAMissingOneShowsItEmpty) {
  Put(HelpPath("file.xml"), Rich("from the file"));
  help->GetHelpBoxText()->SetTextString("left over");
  help->ShowHelpBoxFile("file.xml");
  EXPECT_TRUE(help->GetHelpBox()->getVisible());
  std::vector<std::string> shown;
  for (const std::string& line : BoxLines(help->GetHelpBoxText()))
    if (!line.empty()) shown.push_back(line);
  EXPECT_EQ(shown, std::vector<std::string>{"from the file"});
  ASSERT_EQ(help->GetHistory().size(), 1u);
  EXPECT_EQ(Texts(help->GetHistory()[0]), std::vector<std::string>{"from the file"});
  help->GetHelpBox()->Hide();
  for (const char* missing : {"missing.xml", static_cast<const char*>(nullptr)}) {
    help->ShowHelpBoxFile(missing);
    EXPECT_TRUE(help->GetHelpBox()->getVisible());
    shown.clear();
    for (const std::string& line : BoxLines(help->GetHelpBoxText()))
      if (!line.empty()) shown.push_back(line);
    EXPECT_TRUE(shown.empty()) << shown.size();
    EXPECT_EQ(help->GetHistory().size(), 1u);
    help->GetHelpBox()->Hide();
  }
}

TEST_F(UiHelpTest, TheScriptPutsPromptsUpThroughItsFunctions) {
  ASSERT_TRUE(help->GetScript()->DoString("ok = tostring(SetPromptMsg('from lua'))"));
  EXPECT_EQ(ScriptGlobal("ok"), "true");
  EXPECT_EQ(help->GetPrompt().strMsg, "from lua");
  // The sample script answers the first entry into the world with its file.
  GetEventBroadcast()->BroadcastEvent0(&g_evFirstEnterWorld);
  EXPECT_EQ(help->GetPrompt().strFile, "first_enter.xml");
  EXPECT_TRUE(Shown(help->GetPointingHand()));
  EXPECT_TRUE(help->GetHelpIcon()->getVisible());
}

// ---- links ----

TEST_F(UiHelpTest, LinksMarkTheMapOrRunOneScriptLine) {
  MapNoteListener listener;
  GetEventBroadcast()->Subscribe(&g_evAddMapNote, &listener, EV_HANDLER(&MapNoteListener::OnNote));
  struct Case {
    const char* link;
    const char* note;     // the map note heard, or null
    const char* value;    // the script's global Y afterwards
  } cases[] = {
      {"move:locate?px=12&py=34&hint=smith", "12 34 smith", "<none>"},
      {"move:locate?a=1&b=2&c=name", "1 2 name", "<none>"},
      {"move:locate?px=12345678901234567890&py=1&hint=x", nullptr, "<none>"},
      {"move:locate?px=1&py=12345678901234567890&hint=x", nullptr, "<none>"},
      {"script:run?name=Y='short'", nullptr, "short"},
      // The only value is cut to 19 bytes: the concatenation is lost.
      {"script:run?name=Y='abcdefghijklmno'..'pq'", nullptr, "abcdefghijklmno"},
      {"other:run?name=Y='no'", nullptr, "<none>"},
      {"no link at all", nullptr, "<none>"},
      {"script:run", nullptr, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    listener.notes.clear();
    help->GetScript()->DoString("Y = nil");
    help->OnLink(c.link);
    EXPECT_EQ(listener.notes, c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
    EXPECT_EQ(ScriptGlobal("Y"), c.value);
  }
}

TEST_F(UiHelpTest, AStringLinkOfTheBoxReachesTheHandler) {
  ui::UiRichLink link;
  link.kind = ui::UiRichLink::KIND_STRING;
  link.text = "script:run?name=Y='clicked'";
  ui::SUiEvent event(ui::UIEVENT_HYPERLINK);
  event.Arg1 = reinterpret_cast<uintptr_t>(&link);
  help->GetHelpBoxText()->m_OnHyperLink.Fire(help->GetHelpBoxText(), &event);
  EXPECT_EQ(ScriptGlobal("Y"), "clicked");
}

// ---- level-up advice ----

SHelpAdvice Advice(int level) {
  SHelpAdvice a;
  a.nLevel = level;
  a.skills = {{"Fire", 2}, {"Ice", 1}};
  a.bMasterFound = true;
  a.masterName = "Master";
  a.masterCellX = 7;
  a.masterCellY = 9;
  return a;
}

TEST_F(UiHelpTest, AdviceSectionsFollowTheLevel) {
  const std::string lv = LanFind("msg_level");
  struct Case {
    int level;
    size_t lines;     // lines of the document
    bool skills;
    bool master;
  } cases[] = {{9, 0, false, false}, {10, 7, true, true}, {12, 7, true, true}, {13, 4, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const std::string xml = CUiHelp::WriteAdvice(Advice(c.level));
    if (c.lines == 0) {
      EXPECT_TRUE(xml.empty());
      continue;
    }
    ui::EvUiRichText doc;
    ASSERT_TRUE(doc.LoadFromString(xml.c_str(), false, false)) << xml;
    const std::vector<std::string> texts = Texts(doc);
    ASSERT_EQ(texts.size(), c.lines) << xml;
    EXPECT_EQ(texts[2], "  Fire(" + lv + "2)");
    EXPECT_EQ(texts[3], "  Ice(" + lv + "1)");
    if (c.master) {
      EXPECT_EQ(texts[6], "  Master[7,9]");
      const ui::SUiRichTextItem& item = doc.GetLine(6)->items[0];
      EXPECT_EQ(item.link.kind, ui::UiRichLink::KIND_STRING);
      EXPECT_EQ(item.link.text, "move:locate?px=7&py=9&hint=Master");
      EXPECT_EQ(item.color, 0xFF00FF00u);
    }
  }
}

TEST_F(UiHelpTest, TalentAndEquipmentLinesCarryTheirLinks) {
  SHelpAdvice a;
  a.nLevel = 20;
  a.nFreeTalentPoints = 1;
  a.equipment = {{"Sword", 0xFF11AA22u, 77}};
  ui::EvUiRichText doc;
  ASSERT_TRUE(doc.LoadFromString(CUiHelp::WriteAdvice(a).c_str(), false, false));
  ASSERT_EQ(doc.GetLineCount(), 5);
  EXPECT_EQ(doc.GetLine(1)->items[0].link.text, "script:run?name=ToggleTalentUi()");
  EXPECT_EQ(doc.GetLine(4)->items[0].text, "  Sword");
  EXPECT_EQ(doc.GetLine(4)->items[0].link.text, "script:run?name=SetEquipPart(77)");
  EXPECT_EQ(doc.GetLine(4)->items[0].color, 0xFF11AA22u);
}

// A name from the game data is text, never markup: it cannot close its
// attribute, add an item or put a link of its own into the advice.
TEST_F(UiHelpTest, NamesInTheAdviceAreEscaped) {
  const char* hostile[] = {
      "Bad\" hlink=\"String:script:run?name=Evil()",
      "x\"/></Items></Line><Line><Items><Item text=\"y\" hlink=\"String:script:run?name=Evil()",
      "a&b<c>'d'",
  };
  for (const char* name : hostile) {
    SCOPED_TRACE(name);
    SHelpAdvice a = Advice(11);
    a.skills[0].name = name;
    a.masterName = name;
    a.equipment = {{name, 0xFFFFFFFFu, 5}};
    const std::string xml = CUiHelp::WriteAdvice(a);
    ui::EvUiRichText doc;
    ASSERT_TRUE(doc.LoadFromString(xml.c_str(), false, false)) << xml;
    // Seven skill and master lines, then the empty line, heading and item.
    ASSERT_EQ(doc.GetLineCount(), 10) << xml;
    EXPECT_EQ(doc.GetLine(2)->items.size(), 1u);
    EXPECT_EQ(doc.GetLine(2)->items[0].text, std::string("  ") + name + "(" + LanFind("msg_level") + "2)");
    EXPECT_EQ(doc.GetLine(2)->items[0].link.kind, 0);
    EXPECT_EQ(doc.GetLine(6)->items[0].link.text, std::string("move:locate?px=7&py=9&hint=") + name);
    EXPECT_EQ(doc.GetLine(9)->items[0].text, std::string("  ") + name);
    EXPECT_EQ(doc.GetLine(9)->items[0].link.text, "script:run?name=SetEquipPart(5)");
    int links = 0;
    for (int i = 0; i < doc.GetLineCount(); ++i)
      for (const ui::SUiRichTextItem& item : doc.GetLine(i)->items) links += item.link.kind != 0;
    EXPECT_EQ(links, 2);
  }
}

TEST_F(UiHelpTest, TheAdviceKeepsToItsBuffer) {
  SHelpAdvice a = Advice(11);
  a.skills.assign(200, {"A long skill name to fill the document", 3});
  const std::string xml = CUiHelp::WriteAdvice(a);
  EXPECT_LT(xml.size(), size_t(CUiHelp::ADVICE_MAX));
  ui::EvUiRichText doc;
  ASSERT_TRUE(doc.LoadFromString(xml.c_str(), false, false));
  EXPECT_GT(doc.GetLineCount(), 3);
  EXPECT_LT(doc.GetLineCount(), 200);
}

TEST_F(UiHelpTest, ALevelUpCallsTheScriptAndLogsWithoutACreature) {
  ASSERT_TRUE(help->GetScript()->DoString("function OnLevelUp(level) Y = tostring(level) end"));
  user->GetData().m_level = 10;
  GetEventBroadcast()->BroadcastEvent1(&g_evCreLevelUp, EvArg('p', static_cast<CGameCreature*>(user)));
  EXPECT_EQ(ScriptGlobal("Y"), "10");
  help->Event_CreatureLevelUp(nullptr);
  EXPECT_NE(All().find("LOG_PROCESS_ERROR(pGameCre)"), std::string::npos) << All();
}

// A level-up with a free talent point: the advice the script gets lists the
// talent line, and the talent button lights up (red highlight held, flicker)
// until "ToggleTalent"; without a free point neither.
TEST_F(UiHelpTest, ALevelUpWithAFreeTalentPointAdvisesItAndLightsTheTalentButton) {
  ASSERT_TRUE(help->GetScript()->DoString("D = ''; function OnNewSkill(doc) D = doc end"));
  ui::EvUiWidget* talent = world->GetButton(UiLayerWorld::BTN_TALENT);
  ASSERT_NE(talent, nullptr);
  SSkillSettings& settings = GetSkillSettings();
  const int32_t savedStart = settings.StudyTalent_StartLevel;
  const struct {
    int startLevel;
    bool lit;
  } cases[] = {{30, false}, {5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startLevel);
    settings.StudyTalent_StartLevel = c.startLevel;
    user->GetData().m_level = 8;
    ASSERT_TRUE(help->GetScript()->DoString("D = ''"));
    GetEventBroadcast()->BroadcastEvent1(&g_evCreLevelUp, EvArg('p', static_cast<CGameCreature*>(user)));
    const std::string doc = ScriptGlobal("D");
    EXPECT_EQ(doc.find("ToggleTalentUi()") != std::string::npos, c.lit) << doc;
    EXPECT_EQ(talent->IsFlickerShown(), c.lit);
    EXPECT_EQ(talent->IsHighlightLocked(), c.lit);
    if (c.lit) {
      EXPECT_EQ(talent->GetHighlightColor(), 0xFFE01111u);
    }
  }
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleTalent, EvArg('i', 1));
  EXPECT_FALSE(talent->IsFlickerShown());
  EXPECT_FALSE(talent->IsHighlightLocked());
  settings.StudyTalent_StartLevel = savedStart;
}

// The advice lists a bag item the new level lets the player wear in place
// of a lower one, with its put-on link; an item of another level, or one
// whose part holds an item as high, is left out.
TEST_F(UiHelpTest, ALevelUpAdvisesTheBagEquipmentOfTheNewLevel) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  ASSERT_TRUE(help->GetScript()->DoString("D = ''; function OnNewSkill(doc) D = doc end"));
  GetSkillSettings().StudyTalent_StartLevel = 1000;
  user->GetData().m_level = 8;
  const struct {
    uint16_t id;
    int type, minLevel;
  } classes[] = {{701, 1, 8}, {702, 1, 7}, {703, 4, 8}, {704, 4, 8}};
  for (const auto& c : classes) {
    CItemClass& row = items.AddClass(c.id, c.type, ITEM_PARTY_ANY);
    row.m_UseType = 1;
    row.m_MinLevel = c.minLevel;
    row.m_Name = "I" + std::to_string(c.id);
  }
  CItemInstance* sword = items.system->CreateItem(701, 0, 0, 0);
  CItemInstance* low = items.system->CreateItem(702, 0, 0, 0);
  CItemInstance* armour = items.system->CreateItem(703, 0, 0, 0);
  CItemInstance* worn = items.system->CreateItem(704, 0, 0, 0);
  ASSERT_TRUE(sword && low && armour && worn);
  sword->m_Serial = 41;
  ASSERT_TRUE(user->GetBag()->AddItem(sword, false, 0));
  ASSERT_TRUE(user->GetBag()->AddItem(low, false, 0));
  ASSERT_TRUE(user->GetBag()->AddItem(armour, false, 0));
  std::vector<int> parts;
  ASSERT_TRUE(CCreatureEquipments::GetEquipParts(4, parts) && !parts.empty());
  ASSERT_TRUE(user->GetEquipments()->EquipAt(worn, parts.front(), false, 0));
  GetEventBroadcast()->BroadcastEvent1(&g_evCreLevelUp, EvArg('p', static_cast<CGameCreature*>(user)));
  const std::string doc = ScriptGlobal("D");
  EXPECT_NE(doc.find("  I701"), std::string::npos) << doc;
  EXPECT_NE(doc.find("SetEquipPart(41)"), std::string::npos) << doc;
  EXPECT_EQ(doc.find("I702"), std::string::npos) << "another level";
  EXPECT_EQ(doc.find("I703"), std::string::npos) << "the part holds one as high";
  user->GetEquipments()->UnequipAll(true, false, 0);
  user->GetBag()->Destroy();
  GetSkillSettings().StudyTalent_StartLevel = 0;
}

TEST_F(UiHelpTest, AcceptedAndFinishedTasksOfThePlayerReachTheScript) {
  ASSERT_TRUE(help->GetScript()->DoString(
      "A = ''; F = ''; function OnAcceptTask(id) A = A .. id .. ';' end "
      "function OnFinishTask(id) F = F .. id .. ';' end"));
  CGameUser* other = GetGameWorld()->CreateUser();
  ASSERT_NE(other, nullptr);
  const struct {
    const EvEvent* event;
    CGameCreature* who;
    int task;
  } raised[] = {{&g_evAcceptTask, user, 7}, {&g_evAcceptTask, other, 8}, {&g_evFinishTask, user, 7},
                {&g_evFinishTask, other, 9}};
  for (const auto& r : raised)
    GetEventBroadcast()->BroadcastEvent2(r.event, EvArg('p', static_cast<CGameCreature*>(r.who)), EvArg('i', r.task));
  EXPECT_EQ(ScriptGlobal("A"), "7;") << "another player's task is not the player's";
  EXPECT_EQ(ScriptGlobal("F"), "7;");
  // A task id of 0 is refused with its line.
  GetEventBroadcast()->BroadcastEvent2(&g_evAcceptTask, EvArg('p', static_cast<CGameCreature*>(user)), EvArg('i', 0));
  EXPECT_NE(All().find("LOG_PROCESS_ERROR(nTaskId)"), std::string::npos) << All();
  EXPECT_EQ(ScriptGlobal("A"), "7;");
  GetGameWorld()->DestroyObject(other, true);
}

TEST_F(UiHelpTest, AHungrySmallPetCallsTheScriptAndAMissingPlayerIsRefused) {
  ASSERT_TRUE(help->GetScript()->DoString("H = 0; function OnSmallPetHungry() H = H + 1 end"));
  GetGameWorld()->AddUser(user);
  const uint32_t id = static_cast<uint32_t>(user->GetObjectId());
  GetEventBroadcast()->BroadcastEvent2(&g_evPetCallBack, EvArg('d', id), EvArg('b', true));
  GetEventBroadcast()->BroadcastEvent2(&g_evPetCallBack, EvArg('d', id), EvArg('b', false));
  GetEventBroadcast()->BroadcastEvent2(&g_evPetCallBack, EvArg('d', id + 1000), EvArg('b', true));
  EXPECT_EQ(ScriptGlobal("H"), "1");
  GetEventBroadcast()->BroadcastEvent2(&g_evPetCallBack, EvArg('d', 0u), EvArg('b', true));
  EXPECT_NE(All().find("LOG_PROCESS_ERROR(userObj)"), std::string::npos) << All();
  // A level-up of a slot the player does not have calls nothing.
  ASSERT_TRUE(help->GetScript()->DoString("P = 0; function OnPetLevelUp(points) P = points end"));
  GetEventBroadcast()->BroadcastEvent2(&g_evSevPetLevelUp, EvArg('d', id), EvArg('i', 1));
  EXPECT_EQ(ScriptGlobal("P"), "0");
  GetEventBroadcast()->BroadcastEvent2(&g_evSevPetLevelUp, EvArg('d', id), EvArg('i', 0));
  EXPECT_NE(All().find("LOG_PROCESS_ERROR(index)"), std::string::npos) << All();
}

// ---- NPC search ----

SNpcIndexEntry Npc(const char* name, int faction, float x, float y, std::vector<std::string> funcs) {
  SNpcIndexEntry e;
  e.strName = name;
  e.nFaction = faction;
  e.x = x;
  e.y = y;
  e.funcs = std::move(funcs);
  return e;
}

TEST_F(UiHelpTest, TheSearchListsNearNpcsByServiceWithinTheDistance) {
  ASSERT_TRUE(Restart(nullptr, "NpcSearchDis = 5\n")) << All();
  user->GetData().m_faction = 1;
  user->m_position.x = 10.0f;  // cell 0.5
  user->m_position.y = 10.0f;
  help->SetNpcIndex({
      Npc("Shopper", 1, 30.0f, 10.0f, {"shop"}),
      Npc("Banker", 2, 50.0f, 10.0f, {"shop", "bank"}),
      Npc("AtTheLimit", 1, 110.0f, 10.0f, {"talk", "quest", "x"}),  // cell 5, distance 4
      Npc("Far", 1, 10.0f, 140.0f, {"smithing"}),                   // cell 7, distance 6
      Npc("OtherSide", 0, 10.0f, 10.0f, {"smithing"}),
      Npc("Mailer", 1, 10.0f, 10.0f, {"mail"}),
  });
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleNpcNearby, EvArg('i', 1));
  EXPECT_TRUE(help->GetSearchWindow()->getVisible());
  ui::EvUiListBox* list = help->GetSearchList();
  std::vector<std::string> rows;
  for (int32_t r = 0; r < list->getLineCount(); ++r)
    rows.push_back(list->GetItemText(r, 0) + "|" + list->GetItemText(r, 1) + "|" + list->GetItemText(r, 2));
  EXPECT_EQ(rows, (std::vector<std::string>{"Banker||2,0", "Mailer||0,0", "Shopper||1,0", "AtTheLimit||5,0"}));
  // A chosen row marks its cell on the map.
  MapNoteListener listener;
  GetEventBroadcast()->Subscribe(&g_evAddMapNote, &listener, EV_HANDLER(&MapNoteListener::OnNote));
  list->SelectRow(3);
  ui::SUiEvent down(0);
  list->m_OnMouseLDown.Fire(list, &down);
  EXPECT_EQ(listener.notes, std::vector<std::string>{"5 0 AtTheLimit"});
  // A key-up is ignored; the next key-down closes the window.
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleNpcNearby, EvArg('i', 2));
  EXPECT_TRUE(help->GetSearchWindow()->getVisible());
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleNpcNearby, EvArg('i', 1));
  EXPECT_FALSE(help->GetSearchWindow()->getVisible());
}

TEST_F(UiHelpTest, InAnInstanceTheSearchButtonOnlyTellsThePlayer) {
  user->SetInstance(3);
  clienttest::CChatSinkClt* chat = clienttest::GetChatSink();
  ASSERT_NE(chat, nullptr);
  chat->shown.clear();
  clienttest::ClickUiWidget("layWorld.frmMiniMap.BtnSearch");
  EXPECT_FALSE(help->GetSearchWindow()->getVisible());
  ASSERT_EQ(chat->shown.size(), 1u);
  EXPECT_EQ(chat->shown[0], clienttest::SystemNotice(LanFind("msg_npcnearby_ectype_forbid"), CHAT_MSG_CENTER));
  user->SetInstance(0);
  clienttest::ClickUiWidget("layWorld.frmMiniMap.BtnSearch");
  EXPECT_TRUE(help->GetSearchWindow()->getVisible());
}

TEST_F(UiHelpTest, TheNearestSkillMasterOfThePlayersPartyIsKept) {
  user->GetData().m_faction = 1;
  user->GetData().m_party = 2;
  user->m_position.x = 0.0f;
  user->m_position.y = 0.0f;
  std::vector<SNpcIndexEntry> index = {
      Npc("WrongParty", 1, 20.0f, 0.0f, {"skill_study"}),
      Npc("Far", 2, 200.0f, 0.0f, {"skill_study"}),
      Npc("Near", 1, 60.0f, 0.0f, {"shop", "skill_study"}),
      Npc("NoSkill", 1, 20.0f, 0.0f, {"shop"}),
  };
  index[0].nParty = 1;
  for (size_t i = 1; i < index.size(); ++i) index[i].nParty = 2;
  help->SetNpcIndex(index);
  const SNpcNearby* master = help->FindNearestSkillMaster();
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->pNpc->strName, "Near");
  EXPECT_EQ(master->nCellX, 3);
  EXPECT_EQ(help->GetNearby().size(), 1u);
}

// A player a server placed far off every map, or a master listed there, is
// as far away as an int holds; the nearest one is still found.
TEST_F(UiHelpTest, AMasterOrAPlayerPastTheIntRangeIsAsFarAsAnIntHolds) {
  user->GetData().m_faction = 1;
  user->GetData().m_party = 2;
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float userX, masterX;
    const char* nearest;
    int32_t cellX, distance;
  } cases[] = {{0.0f, 60.0f, "Listed", 3, 3},         {1e30f, 60.0f, "Listed", 3, INT32_MAX},
               {-inf, 60.0f, "Listed", 3, INT32_MAX}, {0.0f, 1e30f, "Near", 3, 3},
               {0.0f, -3.19e38f, "Near", 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.userX) + ", " + std::to_string(c.masterX));
    user->m_position.x = c.userX;
    user->m_position.y = 0.0f;
    std::vector<SNpcIndexEntry> index = {Npc("Listed", 1, c.masterX, 0.0f, {"skill_study"})};
    if (c.masterX != 60.0f) index.push_back(Npc("Near", 1, 60.0f, 0.0f, {"skill_study"}));
    for (SNpcIndexEntry& npc : index) npc.nParty = 2;
    help->SetNpcIndex(index);
    const SNpcNearby* master = help->FindNearestSkillMaster();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->pNpc->strName, c.nearest);
    EXPECT_EQ(master->nCellX, c.cellX);
    EXPECT_EQ(master->nDistance, c.distance);
  }
  user->m_position = EvVector3(0, 0, 0);
}

// ---- NPC index ----

bool LookupNpc(uint32_t resId, SNpcIndexEntry* entry, int32_t* type) {
  switch (resId) {
    case 1: entry->strName = "Smith"; entry->funcs = {"smithing"}; *type = 1; return true;
    case 2: entry->strName = "Talker"; entry->funcs = {"talk"}; *type = 1; return true;
    case 3: entry->strName = "Monster"; entry->funcs = {"shop"}; *type = 2; return true;
    case 4: entry->strName = "Banker"; entry->funcs = {"talk", "bank"}; *type = 1; return true;
  }
  return false;
}

TEST_F(UiHelpTest, TheNpcIndexTakesServingNpcsFromTheSceneFile) {
  const CUiHelp::NpcLookup saved = CUiHelp::SetNpcLookup(&LookupNpc);
  Put(GetLocalizeCommonFile("scene/Scene01Npcs.lua"),
      "function GetName() return 'Npcs' end\n"
      "Npcs = { [0] = {resId = 1, x = 10, y = 20}, {resId = 2, x = 0, y = 0}, {resId = 3, x = 0, y = 0},\n"
      "         {resId = 9, x = 0, y = 0}, {resId = 4, x = 30.5, y = 40} }\n");
  help->BuildNpcIndex();
  std::vector<std::string> names;
  for (const SNpcIndexEntry& e : help->GetNpcIndex()) names.push_back(e.strName);
  EXPECT_EQ(names, (std::vector<std::string>{"Smith", "Banker"}));
  EXPECT_FLOAT_EQ(help->GetNpcIndex()[1].x, 30.5f);
  // A file that does not run, and one without GetName, log and leave the index empty.
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {{"this is not lua(", "[CSceneCache::BuildBlockNpcIndex] Load Script"},
               {"x = 1\n", "Error: "}};
  for (const Case& c : cases) {
    lines.clear();
    Put(GetLocalizeCommonFile("scene/Scene01Npcs.lua"), c.text);
    help->BuildNpcIndex();
    EXPECT_TRUE(help->GetNpcIndex().empty());
    EXPECT_NE(All().find(c.line), std::string::npos) << All();
  }
  CUiHelp::SetNpcLookup(saved);
}

// Without a lookup of its own the index reads the NPC table's rows: an NPC
// of type 1 with services beside talking is taken with its name, faction
// and services; one that only talks, a monster and an unknown id are not.
TEST_F(UiHelpTest, TheNpcIndexNamesItsNpcsByTheNpcTablesRows) {
  struct Table : CGameResTable<SNpc> {
    bool ReadRow(const EvTableRow&, SNpc*, bool) override { return true; }
    void Add(int id, int type, int faction, const char* name, std::vector<std::string> funcs) {
      SNpc* row = new SNpc();
      row->ID = static_cast<uint16_t>(id);
      row->Type = type;
      row->BelongFaction = faction;
      row->Name = name;
      row->Func = std::move(funcs);
      m_idIndex[row->ID] = row;
    }
  };
  Table* table = new Table();
  table->Add(101, 1, 0, "Elder Chen", {"talk", "task", "traffic"});
  table->Add(102, 1, 0, "Villager", {"talk"});
  table->Add(201, 2, 2, "Grey Wolf", {"shop", "bank"});
  SetNpcTable(table);
  const CUiHelp::NpcLookup saved = CUiHelp::SetNpcLookup(nullptr);
  Put(GetLocalizeCommonFile("scene/Scene01Npcs.lua"),
      "function GetName() return 'Npcs' end\n"
      "Npcs = { [0] = {resId = 102, x = 0, y = 0}, {resId = 101, x = 2610, y = 2490}, {resId = 201, x = 0, y = 0},\n"
      "         {resId = 999, x = 0, y = 0} }\n");
  help->BuildNpcIndex();
  ASSERT_EQ(help->GetNpcIndex().size(), 1u) << All();
  const SNpcIndexEntry& elder = help->GetNpcIndex()[0];
  EXPECT_EQ(elder.resId, 101u);
  EXPECT_EQ(elder.strName, "Elder Chen");
  EXPECT_EQ(elder.nFaction, 0);
  EXPECT_EQ(elder.funcs, (std::vector<std::string>{"talk", "task", "traffic"}));
  EXPECT_FLOAT_EQ(elder.x, 2610.0f);
  // The search near him lists him at his cell.
  user->GetData().m_faction = 0;
  user->m_position.x = 2550.0f;
  user->m_position.y = 2450.0f;
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleNpcNearby, EvArg('i', 1));
  ui::EvUiListBox* list = help->GetSearchList();
  ASSERT_EQ(list->getLineCount(), 1);
  EXPECT_EQ(list->GetItemText(0, 0), "Elder Chen");
  EXPECT_EQ(list->GetItemText(0, 2), "130,124");
  CUiHelp::SetNpcLookup(saved);
  SetNpcTable(nullptr);
}

// The sample's search at the entry point: the minimap's button opens an
// opaque window with its title and a close button at the right end of its
// title row, listing the yard's people from the scene's NPC index and the
// NPC table's rows (the keeper for the bank, the mailbox, the merchant for
// the shop, then Elder Chen) at the cells where the world places them; the
// close button shuts it and the search button opens it again.
TEST_F(UiHelpTest, TheSampleSearchIsATitledWindowOfTheYardsPeopleThatItsCloseButtonShuts) {
  CGameResTableNpc* table = new CGameResTableNpc();
  Put("sample_npc.csv", clienttest::Read(EV_CLIENT_DIR "/local/common/npc/npc.csv"));
  ASSERT_TRUE(table->Load("sample_npc.csv", false, &LanFind, "table")) << All();
  SetNpcTable(table);
  const CUiHelp::NpcLookup saved = CUiHelp::SetNpcLookup(nullptr);
  help->BuildNpcIndex();
  // The sample's people belong to the first faction (the table's 1), as
  // the loopback roles do.
  user->GetData().m_faction = 0;
  user->m_position.x = kLoopbackReviveX;
  user->m_position.y = kLoopbackReviveY;
  clienttest::ClickUiWidget("layWorld.frmMiniMap.BtnSearch");
  ui::EvUiWidget* window = help->GetSearchWindow();
  ASSERT_TRUE(window->getVisible());
  auto cell = [](float x, float y) {
    return std::to_string(int(x / 20.0f)) + "," + std::to_string(int(y / 20.0f));
  };
  auto name = [](int id) {
    const SNpc* row = GetNpcData(id);
    return row ? row->Name : std::string("<no row ") + std::to_string(id) + ">";
  };
  const std::vector<std::string> want = {
      name(LOOPBACK_KEEPER_NPC_ID) + "|" + cell(kLoopbackKeeperX, kLoopbackKeeperY),
      name(LOOPBACK_MAILBOX_ROW_ID) + "|" + cell(kLoopbackMailboxX, kLoopbackMailboxY),
      name(LOOPBACK_MERCHANT_NPC_ID) + "|" + cell(kLoopbackMerchantX, kLoopbackMerchantY),
      name(LOOPBACK_ELDER_NPC_ID) + "|130,124"};
  ui::EvUiListBox* list = help->GetSearchList();
  std::vector<std::string> rows;
  for (int32_t r = 0; r < list->getLineCount(); ++r) rows.push_back(list->GetItemText(r, 0) + "|" + list->GetItemText(r, 2));
  EXPECT_EQ(rows, want);
  // Nothing behind shows through its ground; its title says what it is.
  ASSERT_EQ(window->GetType(), ui::UITYPE_FORM);
  ui::EvUiForm* form = static_cast<ui::EvUiForm*>(window);
  EXPECT_EQ(form->GetBackgroundColor() >> 24, 0xFFu);
  ui::EvUiButton* title = form->GetTitleBar();
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->TestFlag(ui::UIFLAG_SHOW, false)) << "no title";
  const std::string caption = title->getText();
  EXPECT_FALSE(caption.empty());
  EXPECT_EQ(caption.find('$'), std::string::npos) << caption;
  EXPECT_NE(caption, "TitleBar");
  // The close button stands in the title row at the window's right end,
  // above the list.
  ui::EvUiButton* close = form->GetCloseButton();
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(close->TestFlag(ui::UIFLAG_SHOW, false)) << "no close button";
  const ui::SUiRect whole = form->GetRect(), c = close->GetRect(), t = title->GetRect(), l = list->GetRect();
  EXPECT_GT(c.left, t.right);
  EXPECT_LE(c.right, whole.right);
  EXPECT_GE(c.right, whole.right - 8);
  EXPECT_GE(c.top, whole.top);
  EXPECT_LT(c.bottom, l.top);
  ui::SUiEvent click(0);
  click.Arg1 = ui::UIMB_LEFT;
  close->OnClick(&click);
  EXPECT_FALSE(window->getVisible()) << "the close button leaves the search open";
  clienttest::ClickUiWidget("layWorld.frmMiniMap.BtnSearch");
  EXPECT_TRUE(window->getVisible());
  CUiHelp::SetNpcLookup(saved);
  SetNpcTable(nullptr);
}

// The full task list hands the player to the help: "OnEnterWorld" runs
// once per entry, only while the faction's first task may still be taken.
TEST_F(UiHelpTest, TheEntryPromptWaitsForTheFirstTaskAndComesOncePerEntry) {
  CGameSystemMgr* previous = CGameSystemMgr::GetCurrent();
  CGameSystemMgr manager;
  CGameSystemMgr::SetCurrent(&manager);
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[game system]\ntask = CHelpTaskSystem\n"));
  ASSERT_TRUE(manager.Init(&ini)) << All();
  CUserTask data;
  SetUserTask(user, &data);
  struct Case {
    int level;
    bool finished;
    bool prompt;
  } cases[] = {{4, false, false}, {5, false, true}, {30, true, false}};
  for (const Case& c : cases) {
    help->OnReturnToSelChar();
    ASSERT_TRUE(help->IsEnterWorldPending());
    user->GetData().m_level = static_cast<int16_t>(c.level);
    data.finishRecords.clear();
    // Done once today: a daily record of today's date.
    const int16_t today = static_cast<int16_t>(EvLocalTime(EvNowTime).m_day);
    if (c.finished) data.finishRecords.push_back(STaskFinishRecord{1001, today, 1});
    help->Event_CreatureEnterWorld(user);
    EXPECT_EQ(help->GetHistory().size(), c.prompt ? 1u : 0u) << c.level;
    EXPECT_FALSE(help->IsEnterWorldPending()) << "cleared whatever was decided";
  }
  // A second full list in the same entry asks nothing.
  help->OnReturnToSelChar();
  user->GetData().m_level = 4;
  help->Event_CreatureEnterWorld(user);
  user->GetData().m_level = 5;
  help->Event_CreatureEnterWorld(user);
  EXPECT_TRUE(help->GetHistory().empty());
  // Without a creature or a player: the line, nothing else.
  help->OnReturnToSelChar();
  lines.clear();
  help->Event_CreatureEnterWorld(nullptr);
  EXPECT_NE(All().find("LOG_PROCESS_ERROR(pUser)"), std::string::npos) << All();
  EXPECT_TRUE(help->IsEnterWorldPending());
  SetUser(nullptr);
  help->Event_CreatureEnterWorld(user);
  EXPECT_NE(All().find("LOG_PROCESS_ERROR(user)"), std::string::npos) << All();
  SetUser(user);
  SetUserTask(user, nullptr);
  manager.Exit();
  CGameSystemMgr::SetCurrent(previous);
}

}  // namespace
