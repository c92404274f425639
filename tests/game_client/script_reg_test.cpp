// The client's script registration: the UI script runs in the desktop's Lua
// state with the shared, client and UI-only functions; functions added
// later miss that state; the engine events reach the UI scripts as game
// events only for players and action shortcuts; the toggles; the item class;
// the client expression functions and the span substitution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_test_support.h"
#include "game_client.h"
#include "client_expression.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "script/game_script_reg_mgr_clt.h"
#include "script/ui_script_functions.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/game_area.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_shortcut.h"
#include "support/call_log.h"
#include "ui/ui_main.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_npc/gs_npc.h"
#include "ui/evui_widget.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "ui/evui_desktop.h"
#include "ui/evui_layer.h"
#include "ui/evui_richtext.h"
#include "ui/evui_script.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_layer_world.h"

namespace {

// Records each game event a widget receives as "NAME(arg,arg)".
class Catcher : public ui::IUiEventReceiver {
 public:
  void On(ui::EvUiWidget*, ui::SUiEvent* e) {
    std::string line = reinterpret_cast<const char*>(e->Arg1);
    line += "(";
    EvScriptVar** args = reinterpret_cast<EvScriptVar**>(e->Arg3);
    for (int i = 0; i < static_cast<int>(e->Arg2); ++i) line += (i ? "," : "") + args[i]->ToText();
    events.push_back(line + ")");
  }
  std::vector<std::string> events;
};

class ScriptRegCltTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    clienttest::Put("script/ui_script.lua",
                    "UI_FUNCS = type(NowSecond) == 'function' and type(GameApplyControl) == 'function'\n"
                    "  and type(ToggleDesktop) == 'function' and type(GetKeyCodeFromEvent) == 'function'\n"
                    "  and type(CItemInstance) == 'table' and type(GetBaseDps) == 'function'\n"
                    "  and type(GetUserGuildName) == 'function'\n"
                    "Message('body', nil, false, false)\n"
                    "UnEquipment(13)\nUnEquipment(2)\n");
  }
  EvLuaBase* UiScript() { return ui::EvUiGetDesktop().GetScript()->GetMainScript(); }
  std::string Eval(EvLuaBase* s, const std::string& expr) {
    const std::string chunk = "R = tostring((" + expr + "))";
    EXPECT_TRUE(s->DoString(chunk.c_str())) << expr << ": " << s->GetError();
    return s->GetScriptVar("R").GetString();
  }
  // A widget on its own layer that subscribes to the game events.
  void Subscribe(const std::vector<const char*>& names) {
    ui::EvUiDesktop& d = ui::EvUiGetDesktop();
    ui::EvUiLayer* layer = static_cast<ui::EvUiLayer*>(d.GetWidgetFactory()->CreateWidget(ui::UITYPE_LAYER, "layProbe"));
    ASSERT_NE(layer, nullptr);
    d.AddLayer(layer, true);
    ui::EvUiWidget* w = d.GetWidgetFactory()->CreateWidget(ui::UITYPE_BUTTON, "btnProbe");
    ASSERT_NE(w, nullptr);
    layer->AddChild(w);
    for (const char* n : names) w->RegisterEvent(n);
    w->m_OnGameEvent.Add(ui::UiHandler(&Catcher::On, &catcher));
    probe = w;
    w->Release();
    layer->Release();
  }
  Catcher catcher;
  ui::EvUiWidget* probe = nullptr;
};

void PublishLate(EvLuaBase* script) { script->DoString("LATE = 1"); }

TEST_F(ScriptRegCltTest, TheUiScriptRunsInTheDesktopStateWithEveryFunction) {
  ASSERT_TRUE(StartClient()) << All();
  EXPECT_EQ(Eval(UiScript(), "UI_FUNCS"), "true");
  // "Message" before the UI root exists shows nothing; once it does, it
  // opens the root's box with its body.
  EXPECT_TRUE(clienttest::VisibleBoxTexts().empty());
  ASSERT_NE(g_pUiMain, nullptr);
  EXPECT_TRUE(UiScript()->DoString("Message('body', nil, false, false)")) << UiScript()->GetError();
  EXPECT_EQ(clienttest::VisibleBoxTexts(), std::vector<std::string>{"body"});
  // "UnEquipment" without the item client has no one to send through; the
  // start-up script ran past it.
  EXPECT_NE(dynamic_cast<CGameScriptRegMgr_Clt*>(GetGameScriptRegMgr()), nullptr);
}

// The UI state gets the thirteen shared registration functions and the
// client's two, no more: the creature class's methods are not among them.
TEST_F(ScriptRegCltTest, TheUiStateGetsTheFifteenRegistrationFunctions) {
  ASSERT_TRUE(StartClient()) << All();
  const std::vector<GameScriptRegisterFunction>& list = GetGameScriptRegMgr()->GetFunctions();
  ASSERT_EQ(list.size(), 15u);
  EXPECT_EQ(list.front(), &RegisterCommonScriptFunctions);
  EXPECT_EQ(list[13], &RegisterGameClientScriptFunctions);
  EXPECT_EQ(list[14], &RegisterUiToggleScriptFunctions);
  EXPECT_EQ(Eval(UiScript(), "type(GetBaseDps)"), "function");
  EXPECT_EQ(Eval(UiScript(), "CGameCreature and CGameCreature.GetDuelTar"), "nil");
}

TEST_F(ScriptRegCltTest, AFailingUiScriptFailsInit) {
  clienttest::Put("script/ui_script.lua", "this is no lua");
  EXPECT_FALSE(StartClient());
  EXPECT_TRUE(Logged("ERRO [CGameClient::DoInit] Init ScriptRegMgr Error!\n")) << All();
}

TEST_F(ScriptRegCltTest, AFunctionAddedAfterInitMissesTheUiStateButReachesNewOnes) {
  ASSERT_TRUE(StartClient()) << All();
  GetGameScriptRegMgr()->AddRegisterFunction(&PublishLate);
  EXPECT_EQ(Eval(UiScript(), "LATE"), "nil");
  EvScriptMgr* mgr = static_cast<EvScriptMgr*>(GetEvScriptMgr());
  EvLuaBase* fresh = mgr->CreateScript();
  GetGameScriptRegMgr()->RegisterAll(fresh);
  EXPECT_EQ(Eval(fresh, "LATE"), "1");
  EXPECT_EQ(Eval(fresh, "type(ToggleRenderCre)"), "function");
  EXPECT_EQ(Eval(fresh, "type(GetKeyCodeFromEvent)"), "nil");
  mgr->DestroyScript(fresh);
}

TEST_F(ScriptRegCltTest, CreatureEventsReachTheUiOnlyForPlayers) {
  ASSERT_TRUE(StartClient()) << All();
  Subscribe({"USER_ENTER_WORLD", "USER_LEAVE_WORLD", "USER_LEVELUP"});
  CGameUser player;
  player.GetData().m_name = "hero";
  CGameCreature npc;
  npc.GetData().m_name = "wolf";
  ev_base::EvEventBroadcast* b = GetEventBroadcast();
  for (CGameCreature* c : {static_cast<CGameCreature*>(&player), &npc}) {
    b->BroadcastEvent1(&g_evCreEnterWorld, EvArg('p', static_cast<const void*>(c)));
    b->BroadcastEvent1(&g_evCreLevelUp, EvArg('p', static_cast<const void*>(c)));
    b->BroadcastEvent1(&g_evCreLeaveWorld, EvArg('p', static_cast<const void*>(c)));
  }
  const std::string hero = EvScriptVar("hero").ToText() + "," + EvScriptVar(false).ToText();
  EXPECT_EQ(catcher.events, (std::vector<std::string>{"USER_ENTER_WORLD(" + hero + ")", "USER_LEVELUP(" + hero + ")",
                                                     "USER_LEAVE_WORLD(" + hero + ")"}));
}

TEST_F(ScriptRegCltTest, ShortcutEventsReachTheUiOnlyForActions) {
  ASSERT_TRUE(StartClient()) << All();
  Subscribe({"HOT_KEY_CLICKED", "ON_SHORTCUT_EVENT"});
  SShortcut slot;
  slot.kind = SHORTCUT_ACTION;
  slot.value = 42;
  ev_base::EvEventBroadcast* b = GetEventBroadcast();
  b->BroadcastEvent1(&g_evAddonsShortcut, EvArg('i', 7));
  for (int kind : {1, 2, 4})
    b->BroadcastEvent4(&g_evOnShortcut, EvArg('i', 3), EvArg('i', kind), EvArg('p', static_cast<const void*>(&slot)),
                       EvArg('p', static_cast<const void*>(probe)));
  const std::string expected = "ON_SHORTCUT_EVENT(" + EvScriptVar(3).ToText() + "," + EvScriptVar(42).ToText() + "," +
                               EvScriptVar(probe->GetFullName().c_str()).ToText() + ")";
  EXPECT_EQ(catcher.events, (std::vector<std::string>{"HOT_KEY_CLICKED(" + EvScriptVar(7).ToText() + ")", expected}));
}

TEST_F(ScriptRegCltTest, TheTogglesFlipTheirSwitchesAndTwiceRestoresThem) {
  ASSERT_TRUE(StartClient()) << All();
  struct Toggle {
    const char* call;
    bool (*state)();
  } toggles[] = {
      {"ToggleRenderCre()", [] { return RenderCreSwitch(); }},
      {"ToggleRenderScene()", [] { return RenderSceneSwitch(); }},
      {"ToggleDesktop()", [] { return ui::EvUiGetDesktop().GetShown(); }},
  };
  for (const Toggle& t : toggles) {
    const bool before = t.state();
    ASSERT_TRUE(UiScript()->DoString(t.call)) << t.call;
    EXPECT_NE(t.state(), before) << t.call;
    ASSERT_TRUE(UiScript()->DoString(t.call)) << t.call;
    EXPECT_EQ(t.state(), before) << t.call;
  }
  // The soul-flash toggles reach the item client's dialogs; without one
  // they are harmless (the item tests show them opening and closing).
  ASSERT_TRUE(UiScript()->DoString("ToggleSFBirthUi() ToggleSFPracticeUi()"));
  // The world layer's help box is shown (empty: no such file), though the
  // hidden world layer keeps it off the screen.
  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  ui::EvUiWidget* box = world->GetSystemMenu().GetHelp().GetHelpBox();
  ASSERT_NE(box, nullptr);
  box->Hide();
  ASSERT_TRUE(UiScript()->DoString("ShowHelpBox_File('a.xml') ShowHelpBox_File(nil)"));
  EXPECT_TRUE(box->getFlag() & ui::UIFLAG_SHOW);
  EXPECT_TRUE(world->GetSystemMenu().GetHelp().GetHistory().empty());
}

TEST_F(ScriptRegCltTest, TheItemClassChecksItsSelfAndAnswersForNullItems) {
  ASSERT_TRUE(StartClient()) << All();
  CGameSystemMgr* client = CGameSystemMgr::GetCurrent();
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  items.AddClass(5, 2);
  CGameUser* user = GetGameWorld()->CreateUser();
  ASSERT_NE(user, nullptr);
  SetUser(user);
  CItemInstance* item = items.system->CreateItem(5, 0, 0, 0);
  ASSERT_NE(item, nullptr);
  item->m_Serial = 77;
  item->m_DbId = 0x0000000300000002ull;
  ASSERT_TRUE(user->GetBag()->AddItem(item, false, 0));
  EvLuaBase* s = UiScript();
  lua_State* L = s->GetLuaState();
  PushItemInstance(L, item, user);
  EvLua_SetGlobal(L, "ITEM");
  EXPECT_EQ(Eval(s, "ITEM:GetId()"), "77");
  EXPECT_EQ(Eval(s, "ITEM:GetIndex()"), "5");
  // The database id comes as the number whose bits are the id.
  ASSERT_TRUE(s->DoString("DBID = ITEM:GetDbId()"));
  EXPECT_EQ(EvScript_NumberToBits(s->GetScriptVar("DBID").GetNumber()), item->m_DbId);
  EXPECT_EQ(Eval(s, "ITEM:isnull()"), "false");
  EXPECT_EQ(Eval(s, "string.sub(tostring(ITEM), 1, 15)"), "CItemInstance (");
  // An object the script keeps after its item has gone answers as a null
  // item: it never reaches the freed item.
  ASSERT_TRUE(s->DoString("KEPT = GetItemById(77)"));
  EXPECT_EQ(Eval(s, "KEPT:GetId()"), "77");
  ASSERT_TRUE(user->GetBag()->RemoveItemBySerial(77, true, 0));
  item = nullptr;
  lines.clear();
  EXPECT_EQ(Eval(s, "KEPT:isnull()"), "true");
  EXPECT_EQ(Eval(s, "KEPT:tostring()"), "CItemInstance (null)");
  EXPECT_EQ(Eval(s, "select('#', KEPT:GetId())"), "0");
  EXPECT_EQ(Eval(s, "CanSelfEquipToPart(KEPT, 2)"), "false");
  EXPECT_TRUE(Logged("ERRO attempt to access null pointer(type: CItemInstance)\n")) << All();
  lines.clear();
  // A null object: the text ends in "(null)" and a method logs and returns nothing.
  void** block = static_cast<void**>(EvLua_NewUserData(L, sizeof(void*)));
  *block = nullptr;
  EvLua_SetGlobal(L, "NULLUD");
  ASSERT_TRUE(s->DoString("NULLITEM = setmetatable({[0] = NULLUD}, getmetatable(ITEM))"));
  EXPECT_EQ(Eval(s, "NULLITEM:tostring()"), "CItemInstance (null)");
  EXPECT_EQ(Eval(s, "NULLITEM:isnull()"), "true");
  EXPECT_EQ(Eval(s, "select('#', NULLITEM:GetId())"), "0");
  EXPECT_TRUE(Logged("ERRO attempt to access null pointer(type: CItemInstance)\n")) << All();
  // A self that is no item object is a script error, never a crash.
  EXPECT_FALSE(s->DoString("ITEM.GetId(5)"));
  EXPECT_FALSE(s->DoString("ITEM.GetId({})"));
  EXPECT_FALSE(s->DoString("ITEM.GetId()"));
  SetUser(nullptr);
  GetGameWorld()->DestroyObject(user, true);
  items.Stop();
  CGameSystemMgr::SetCurrent(client);
}

TEST_F(ScriptRegCltTest, UiFunctionsAnswerDefaultsForBadArguments) {
  ASSERT_TRUE(StartClient()) << All();
  EvLuaBase* s = UiScript();
  const struct {
    const char* call;
    const char* result;
  } cases[] = {
      {"GetKeyCodeFromEvent(nil)", "0"},
      {"GetKeyCodeFromEvent({})", "0"},
      {"GetInventoryItem('x')", "0"},
      {"GetItemById(5)", "nil"},
      {"GetItemByDbId(nil)", "nil"},
      {"GetInvEquipment(1)", "nil"},
      {"CanSelfEquipToPart(nil, 9)", "false"},
      {"GetItemIcon({})", ""},
      {"GetCursorItem()", "0"},
      {"GetCurServerName()", ""},
      {"IsKeyPressed('a')", "false"},
      {"CreateUiWidget(nil, nil, 'missing.xml')", "nil"},
      {"type(GetLocalizeCommonFile('x.lua'))", "string"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(s, c.call), c.result) << c.call;
  ASSERT_TRUE(s->DoString("ReleaseFocus() CaptureFocus(nil) SetDragSlots(nil, nil) GeneratetItemHint(nil, 1, 2)"));
  ASSERT_TRUE(s->DoString("PlayAction('sitdown', true, 1, false) PlayAction('SitDown', 1, 'x', nil)"));
}

// ---- expressions ----

TEST_F(ScriptRegCltTest, TheSessionNamesAreTheOnesTheStagesKept) {
  ASSERT_TRUE(StartClient()) << All();
  client->SetSessionText(CGameClient::SESSION_SERVER_NAME, "north");
  client->SetSessionText(CGameClient::SESSION_ACCOUNT, "acc1");
  client->SetSessionText(CGameClient::SESSION_ROLE_NAME, "hero");
  EvLuaBase* s = UiScript();
  EXPECT_EQ(Eval(s, "GetCurServerName()"), "north");
  EXPECT_EQ(Eval(s, "GetCurAccountName()"), "acc1");
  EXPECT_EQ(Eval(s, "GetCurRoleName()"), "hero");
}

TEST_F(ScriptRegCltTest, AScriptsDragCarriesTheSerialWithTheScriptKinds) {
  ASSERT_TRUE(StartClient()) << All();
  EvLuaBase* s = UiScript();
  ASSERT_TRUE(s->DoString("SetDragSlots(77, nil)")) << s->GetError();
  const SDragSlot& slot = GetDragSlot();
  EXPECT_EQ(slot.subIndex, 0);
  EXPECT_EQ(slot.kind, 4);
  EXPECT_EQ(slot.value1, 77);
  EXPECT_EQ(slot.value2, 0);
  EXPECT_EQ(slot.flag, 0);
  EXPECT_EQ(slot.sourceKind, 5);
  EXPECT_EQ(Eval(s, "GetCursorItem()"), "0") << "no bag item rides the cursor";
  SetDragSlot(SDragSlot(), nullptr);
}

TEST_F(ScriptRegCltTest, AnItemHintWithoutTheItemNamesTheEquipmentPartInTheTitleFont) {
  Put("local/chs/language/message.csv", "STRID,LAN\nfont_title,Title Face\nfont_s_18,18\n");
  ASSERT_TRUE(StartClient()) << All();
  Subscribe({});
  ui::EvUiWidget* widget = probe;
  ASSERT_NE(widget, nullptr);
  EvLuaBase* s = UiScript();
  lua_State* L = s->GetLuaState();
  ui::PushUiObject(L, widget);
  lua_setglobal(L, "W");
  ASSERT_TRUE(s->DoString("GeneratetItemHint(W, 12345, 3) GeneratetItemHint(nil, 12345, 3)")) << s->GetError();
  const ui::EvUiRichText& hint = widget->GetHintRichText();
  ASSERT_EQ(hint.GetLineCount(), 1);
  ASSERT_EQ(hint.GetLine(0)->items.size(), 1u);
  const ui::SUiRichTextItem& item = hint.GetLine(0)->items[0];
  EXPECT_EQ(item.text, GetEquipPartName(3));
  EXPECT_EQ(item.font, "Title Face");
  EXPECT_EQ(item.fontSize, 18);
}

TEST_F(ScriptRegCltTest, TheSevenClientFunctionsTakeTheNumbersAfterTheSharedOnes) {
  ASSERT_TRUE(StartClient()) << All();
  CGameExpression* host = GetGameExpression();
  const char* names[] = {"username", "userparty", "npcname", "area", "itemname", "GetAreaId", "GetAreaZoneId"};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(host->GetCallName(316 + i), names[i]) << i;
  EXPECT_TRUE(RegisterClientExpressionFunctions());  // once per process
  EXPECT_STREQ(host->GetCallName(316), "username");
}

TEST_F(ScriptRegCltTest, ItemNameGivesTheTemplatesNameOrFails) {
  ASSERT_TRUE(StartClient()) << All();
  SExprContent content;
  std::string text = "$itemname(1001)$";
  Expr_ReplaceStr(text, &content);
  EXPECT_EQ(text, "$itemname(1001)$");  // no item system
  CGameSystemMgr* client = CGameSystemMgr::GetCurrent();
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  items.AddClass(1001, 1).m_Name = "Sword";
  text = "$itemname(1001)$, $itemname(7)$, $itemname()$";
  Expr_ReplaceStr(text, &content);
  EXPECT_EQ(text, "Sword, $itemname(7)$, $itemname()$");
  items.Stop();
  CGameSystemMgr::SetCurrent(client);
}

TEST_F(ScriptRegCltTest, NpcNameGivesTheDefinitionsNameOrFails) {
  ASSERT_TRUE(StartClient()) << All();
  SExprContent content;
  std::string text = "$npcname(101)$";
  Expr_ReplaceStr(text, &content);
  EXPECT_EQ(text, "$npcname(101)$") << "no NPC table";
  ASSERT_EQ(GetNpcTable(), nullptr);
  // One row in place of the NPC system's table.
  struct Table : CGameResTable<SNpc> {
    bool ReadRow(const EvTableRow&, SNpc*, bool) override { return true; }
    void Add(int id, const char* name) {
      SNpc* row = new SNpc();
      row->ID = static_cast<uint16_t>(id);
      row->Name = name;
      m_idIndex[row->ID] = row;
    }
  };
  Table* table = new Table();
  table->Add(101, "Elder Chen");
  SetNpcTable(table);
  text = "$npcname(101)$, $npcname(7)$, $npcname()$";
  Expr_ReplaceStr(text, &content);
  EXPECT_EQ(text, "Elder Chen, $npcname(7)$, $npcname()$");
  SetNpcTable(nullptr);
}

TEST_F(ScriptRegCltTest, UiFunctionsFindThePlayersWornItems) {
  ASSERT_TRUE(StartClient()) << All();
  CGameSystemMgr* client = CGameSystemMgr::GetCurrent();
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  items.AddClass(1010, 10).m_Icon = "ring.tga";
  items.AddClass(1002, 2).m_Icon = "hat.tga";
  CGameUser* user = GetGameWorld()->CreateUser();
  ASSERT_NE(user, nullptr);
  SetUser(user);
  CItemInstance* ring = items.system->CreateItem(1010, 0, 0, 0);
  CItemInstance* hat = items.system->CreateItem(1002, 0, 0, 0);
  ASSERT_TRUE(ring && hat);
  ring->m_DbId = 77;
  ring->m_Serial = 501;
  hat->m_DbId = 78;
  hat->m_Serial = 502;
  ASSERT_TRUE(user->GetEquipments()->EquipAt(ring, 10, false, 0));
  ASSERT_TRUE(user->GetBag()->AddItem(hat, false, 0));
  // A bag item the server has not stored yet: its database id is 0.
  CItemInstance* fresh = items.system->CreateItem(1002, 0, 0, 0);
  ASSERT_NE(fresh, nullptr);
  fresh->m_DbId = 0;
  fresh->m_Serial = 504;
  ASSERT_TRUE(user->GetBag()->AddItem(fresh, false, 0));
  EvLuaBase* s = UiScript();
  const struct {
    const char* call;
    const char* result;
  } cases[] = {
      {"GetInvEquipment(10):GetId()", "501"},
      {"GetInvEquipment(9)", "nil"},
      {"GetInvEquipment(13)", "nil"},
      {"GetInvEquipment(10, 'nobody')", "nil"},
      {"CanSelfEquipToPart(GetInvEquipment(10), 9)", "true"},
      {"CanSelfEquipToPart(GetInvEquipment(10), 10)", "true"},
      {"CanSelfEquipToPart(GetInvEquipment(10), 11)", "false"},
      {"GetItemIcon(501)", "ring.tga"},
      {"GetItemIcon(502)", "hat.tga"},
      {"GetItemIcon(503)", ""},
      {"GetItemByDbId(GetInvEquipment(10):GetDbId()):GetId()", "501"},
      {"GetItemByDbId(0)", "nil"},
      {"GetItemById(501):GetId()", "501"},
      {"GetItemById(502):GetId()", "502"},
      {"GetItemById(503)", "nil"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(s, c.call), c.result) << c.call;
  // A bag item by its id, given as the number whose bits are the id.
  EvLua_PushNumber(s->GetLuaState(), EvScript_BitsToNumber(78));
  EvLua_SetGlobal(s->GetLuaState(), "HATID");
  EXPECT_EQ(Eval(s, "GetItemByDbId(HATID):GetId()"), "502");
  SetUser(nullptr);
  GetGameWorld()->DestroyObject(user, true);
  items.Stop();
  CGameSystemMgr::SetCurrent(client);
}

struct ReplaceCase {
  const char* text;
  const char* result;
};

TEST_F(ScriptRegCltTest, ExprReplaceStrReplacesEachEvaluatedSpan) {
  ASSERT_TRUE(StartClient()) << All();
  const ReplaceCase cases[] = {
      {"no spans", "no spans"},
      {"a$1+2$b", "a3b"},
      {"$100000*3$ and $1+1$", "300000 and 2"},
      {"$2.75$", "2.8"},
      {"$1==1$", "$1==1$"},
      {"x$$y", "x$$y"},
      {"$nosuchfunc()$!", "$nosuchfunc()$!"},
      {"$username$", "$username$"},
      {"$1$b$2$", "1b2"},
  };
  SExprContent content;
  for (const ReplaceCase& c : cases) {
    std::string text = c.text;
    Expr_ReplaceStr(text, &content);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST_F(ScriptRegCltTest, ExprReplaceRichTextReplacesOnlyTextItems) {
  ASSERT_TRUE(StartClient()) << All();
  ui::EvUiRichText rich;
  ui::SUiRichTextLine first, second;
  ui::SUiRichTextItem text, image;
  text.text = "a$2*3$";
  image.kind = ui::SUiRichTextItem::IMAGE;
  image.text = "$1+1$";
  first.items = {text, image};
  text.text = "$4-1$b";
  second.items = {text};
  rich.AddLine(first);
  rich.AddLine(second);
  SExprContent content;
  Expr_ReplaceRichText(&rich, &content);
  EXPECT_EQ(rich.GetLine(0)->items[0].text, "a6");
  EXPECT_EQ(rich.GetLine(0)->items[1].text, "$1+1$");
  EXPECT_EQ(rich.GetLine(1)->items[0].text, "3b");
  Expr_ReplaceRichText(nullptr, &content);
}

TEST_F(ScriptRegCltTest, AnOddNumberOfDollarSignsLeavesTheWholeTextUnchanged) {
  ASSERT_TRUE(StartClient()) << All();
  for (const char* text : {"cost $5", "$1+1$ and $"}) {
    std::string s = text;
    Expr_ReplaceStr(s, nullptr);
    EXPECT_EQ(s, text);
    EXPECT_TRUE(Logged(std::string("ERRO [Expr_ReplaceStr] the string is not valid (str=") + text + ")\n")) << All();
  }
}

const SSceneAreaRecord* AreaRecord(uint32_t area) {
  static const SSceneAreaRecord record = {-3, 12};
  return area == 9 ? &record : nullptr;
}
void Tiles(const void*, int32_t tx, int32_t ty, float& x, float& y) {
  x = tx * 20.0f;
  y = ty * 20.0f;
}

TEST_F(ScriptRegCltTest, TheAreaFunctionsAnswerTheAreaUnderTheContextsOwnCreature) {
  ASSERT_TRUE(StartClient()) << All();
  CAreaMgr areas;
  SAreaScene scene;
  scene.width = scene.height = 1;
  scene.tileToWorld = &Tiles;
  areas.Init("UserArea", scene);
  areas.AddRect(9, {0, 0, 10, 10});
  areas.Build();
  CGameUser self;
  SExprContent content;
  content.self = &self;
  std::string none = "$GetAreaId$";
  Expr_ReplaceStr(none, &content);
  EXPECT_EQ(none, "$GetAreaId$");  // no scene: the function fails
  SetCurrentSceneAreas(&areas, &AreaRecord);
  self.m_position.x = 100;
  self.m_position.y = 100;
  // A creature that is in no scene has no area, whatever the current scene.
  std::string outside = "$GetAreaId$/$GetAreaZoneId$";
  Expr_ReplaceStr(outside, &content);
  EXPECT_EQ(outside, "$GetAreaId$/$GetAreaZoneId$");
  CGameScene* gameScene = new CGameScene();
  self.m_pScene = gameScene;
  std::string in = "$GetAreaId$/$GetAreaZoneId$";
  Expr_ReplaceStr(in, &content);
  EXPECT_EQ(in, "-3/12");
  self.m_position.x = 300;
  std::string out = "$GetAreaId$/$GetAreaZoneId$";
  Expr_ReplaceStr(out, &content);
  EXPECT_EQ(out, "0/0");
  self.m_pScene = nullptr;
  delete gameScene;
  SetCurrentSceneAreas(nullptr, nullptr);
  areas.Clear();
}

}  // namespace
