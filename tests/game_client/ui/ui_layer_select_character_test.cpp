// The selection layer: it binds every widget of the sample "laySelectChar"
// and stops on a layout without one; it lists the worlds with their status
// colours and texts, the first three roles with their lock times, and calls
// the selection stage's operations from its buttons, keys and events.
#include <evplat/win32/kernel.h>
#include <unistd.h>

#include <list>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "game_stage.h"
#include "gs_loginsession/select_role.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_select_character.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_listbox.h"

namespace ui_layer_select_character_test {

namespace {

using clienttest::Put;

// Stands where the selection stage is and writes down what it was asked.
class RecordingOps : public SelectCharStageOps {
 public:
  const std::list<SGameServerInfo>* GetServerList() override { return &servers; }
  bool HasStage() override { return true; }
  bool SelectServer(int32_t index) override { return Note("SelectServer " + std::to_string(index)); }
  bool LoginGameServer() override { return Note("LoginGameServer"); }
  bool SelectRole(int32_t index) override { return Note("SelectRole " + std::to_string(index)); }
  const SRoleInfo* GetSelectedRoleInfo() override {
    Note("GetSelectedRoleInfo");
    return selected;
  }
  bool EnterGame() override { return Note("EnterGame"); }
  bool DeleteRole() override { return Note("DeleteRole"); }
  void ClearRoles() override { Note("ClearRoles"); }
  void ChangeTurn(int32_t delta) override { turn += delta; }
  void StopTurn() override { turn = 0; }
  int32_t GetTurn() override { return turn; }
  int32_t turn = 0;

  bool Note(const std::string& call) {
    calls.push_back(call);
    return true;
  }
  std::list<SGameServerInfo> servers;
  const SRoleInfo* selected = nullptr;
  std::vector<std::string> calls;
};

// The texts behind the string ids, short and plain so that expected texts
// are written by hand.
const char kMessages[] =
    "STRID,LAN\n"
    "server_list_msg1,NAME\nserver_list_msg2,LINE\nserver_list_msg3,STATE\nserver_list_msg4,TEL\n"
    "server_list_msg_hide,HIDDEN\nserver_list_msg6,FULL\nserver_list_msg7,BUSY\nserver_list_msg8,GOOD\n"
    "server_list_msg9,SHUT\nfont_title,titlefont\nfont_s_17,17\nlogin_geting_rolelist,WAITROLES\n"
    "server_disconnect,LOST\nmsg_login13,LOCK \nmsg_day,D\nmsg_hour,H\nmsg_minute,M\nmsg_level,Lv\n"
    "msg_info_create_role,CREATE?\nmsg_login8,FULLROLES\nmsg_delete_char1,DELETE\n"
    "party_xl,Blade\nparty_xj,Bow\nfac_xian,Sky\nfac_mo,Deep\n";

ui::EvUiWidget* Widget(const char* path) {
  ui::EvUiWidget* w = nullptr;
  ui::EvUiGetDesktop().FindWidget(path, &w);
  if (w) w->Release();  // the layout keeps it
  return w;
}

bool Checked(const UiLayerSelectCharacter::SSlot& slot) {
  return static_cast<ui::EvUiCheckButton*>(slot.pCheck)->GetChecked();
}

class SelectLayerTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    UiLayerSelectCharacter::ResetCreateRoleOffer();
    SelectCharStageOps::Set(&ops);
  }
  void TearDown() override {
    SelectCharStageOps::Set(nullptr);
    UiLayerSelectCharacter::ResetCreateRoleOffer();
    ClientTest::TearDown();
  }
  // The client over the sample UI with the login session's UI root.
  bool Start() {
    Put("client_game.ini", "[game system]\nloginsession = \"CGsLoginSessionClt\"\n");
    Put("local/chs/language/message.csv", kMessages);
    if (!StartClient() || !g_pUiMain) return false;
    layer = dynamic_cast<UiLayerSelectCharacter*>(g_pUiMain->GetLayer(UiMain::LAYER_SELECT));
    return layer != nullptr;
  }
  // The client's clock says `now` seconds.
  void SetNow(uint32_t seconds) {
    now = seconds;
    client->SetServerTimeSync(seconds, 0, timeGetTime());
  }
  void AddRole(int64_t dbid, const char* name, int party, int faction, int level, int locked, uint32_t lockedTime) {
    SRoleRecord role;
    role.m_dict.GetOrAdd("dbid")->m_iType = ev_base::EVDICT_INT64;
    role.m_dict.GetOrAdd("dbid")->m_data.i64 = dbid;
    role.m_dict.GetOrAdd("name")->AllocString(name);
    for (auto kv : {std::make_pair("party", party), std::make_pair("faction", faction), std::make_pair("level", level),
                    std::make_pair("locked", locked), std::make_pair("lockedtime", static_cast<int>(lockedTime))}) {
      ev_base::EvDictValue* v = role.m_dict.GetOrAdd(kv.first);
      v->m_iType = ev_base::EVDICT_INT;
      v->m_data.i = kv.second;
    }
    client->GetRoleList().push_back(role);
  }
  void RoleList(uint64_t preselect, int flag) {
    GetEventBroadcast()->BroadcastEvent2(&g_evReceiveRoleInfoList, EvArg('p', static_cast<const void*>(&preselect)),
                                         EvArg('i', flag));
  }
  void ServerList(uint64_t preselect) {
    GetEventBroadcast()->BroadcastEvent1(&g_evReceiveServerInfoList, EvArg('p', static_cast<const void*>(&preselect)));
  }
  void AddServer(const char* name, uint64_t key, uint8_t status) {
    SGameServerInfo info;
    info.strName = name;
    info.llKey = key;
    info.cValueC = status;
    ops.servers.push_back(info);
  }
  ui::EvUiListBox* Servers() { return static_cast<ui::EvUiListBox*>(Widget("laySelectChar.frServies.lstServers")); }
  void Key(ui::EvUiWidget* widget, int key) {
    ui::SUiEvent event(0);
    event.Arg1 = static_cast<uintptr_t>(key);
    widget->m_OnKeyCharList.Fire(widget, &event);
  }
  void Click(ui::EvUiWidget* widget) {
    ui::SUiEvent event(0);
    widget->m_OnLClick.Fire(widget, &event);
  }
  // The text of the last message box, or "" without one.
  std::string LastBox() const {
    const size_t n = g_pUiMain->GetMessageBoxCount();
    return n ? g_pUiMain->GetMessageBox(n - 1)->GetMessage()->getText() : "";
  }
  size_t VisibleBoxes() const {
    size_t n = 0;
    for (size_t i = 0; i < g_pUiMain->GetMessageBoxCount(); ++i) n += g_pUiMain->GetMessageBox(i)->IsFormVisible();
    return n;
  }

  RecordingOps ops;
  UiLayerSelectCharacter* layer = nullptr;
  uint32_t now = 0;
};

TEST_F(SelectLayerTest, TheSampleLayoutIsBoundAndTheLayerStartsHiddenWithItsButtonsDisabled) {
  ASSERT_TRUE(Start()) << All();
  EXPECT_EQ(layer->GetState(), UiLayerSelectCharacter::ui_layer_select_character_hide);
  EXPECT_FALSE(Widget("laySelectChar")->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_FALSE(Widget("laySelectChar.frmSelectCharacter.btSelectServer")->TestFlag(ui::UIFLAG_SHOW, false));
  for (int i = 0; i < 3; ++i) {
    const UiLayerSelectCharacter::SSlot& slot = layer->GetSlot(i);
    const std::string path = "laySelectChar.ckbSelectChar0" + std::to_string(i);
    EXPECT_EQ(slot.nIndex, i);
    EXPECT_EQ(slot.pCheck, Widget(path.c_str()));
    EXPECT_EQ(slot.pPosition, Widget((path + ".lbPosition").c_str()));
    EXPECT_EQ(slot.pCheck->getParam1(), static_cast<uint32_t>(i));
    EXPECT_FALSE(slot.pCheck->TestFlag(ui::UIFLAG_SHOW, false));
    EXPECT_FALSE(Checked(slot));
  }
  ui::EvUiWidget* del = Widget("laySelectChar.btDelRole");
  EXPECT_FALSE(del->getEnable());
  EXPECT_TRUE(del->TestFlag(ui::UIFLAG_SHOW, false)) << "the delete switch is on by default";
  EXPECT_FALSE(layer->GetEnterButton()->getEnable());
  EXPECT_TRUE(layer->GetEnterButton()->TestFlag(ui::UIFLAG_KEYBOARDEVENT, false));
  EXPECT_TRUE(Widget("laySelectChar.frServies")->TestFlag(ui::UIFLAG_KEYBOARDEVENT, false));
  EXPECT_FALSE(Widget("laySelectChar.frServies.btServiesOk")->getEnable());

  ui::EvUiListBox* list = Servers();
  ASSERT_EQ(list->GetColumnCount(), 3);
  const char* const titles[] = {"NAME", "LINE", "STATE"};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(list->GetColumnWidth(c), 150);
    ASSERT_NE(list->GetColumnButton(c), nullptr);
    EXPECT_EQ(list->GetColumnButton(c)->getText(), titles[c]);
    EXPECT_EQ(list->GetColumnButton(c)->GetFontName(), "titlefont");
    EXPECT_EQ(list->GetColumnButton(c)->getTextSize(), 17);
  }
  EXPECT_TRUE(list->m_ColorSelectedText);

  // With the delete switch off, a second layer hides its delete button.
  GetClientSwitches().bDeleteCharacter = false;
  IUiGameWidget* second = MakeUiLayerSelectCharacter();
  ASSERT_TRUE(second->Init());
  EXPECT_FALSE(del->TestFlag(ui::UIFLAG_SHOW, false));
  delete second;
}

TEST_F(SelectLayerTest, ALayoutWithoutABoundWidgetStopsInitWithItsLine) {
  struct Case {
    const char* layout;
    const char* missing;
  };
  const Case cases[] = {
      {"", "laySelectChar"},
      {"<Layer Name=\"laySelectChar\"><Form Name=\"frmSelectCharacter\" Location=\"0,0,10,10\">"
       "<Label Name=\"lbServerName\" Location=\"0,0,5,5\"/><Button Name=\"btSelectServer\" Location=\"0,0,5,5\"/>"
       "</Form></Layer>",
       "laySelectChar.ckbSelectChar00"},
      {"<Layer Name=\"laySelectChar\"><Form Name=\"frmSelectCharacter\" Location=\"0,0,10,10\">"
       "<Label Name=\"lbServerName\" Location=\"0,0,5,5\"/><Button Name=\"btSelectServer\" Location=\"0,0,5,5\"/>"
       "</Form><CheckButton Name=\"ckbSelectChar00\" Location=\"0,0,9,9\"><Label Name=\"lbName\" "
       "Location=\"0,0,5,5\"/></CheckButton></Layer>",
       "laySelectChar.ckbSelectChar00.lbLevel"},
  };
  UseOwnUiFolder();
  Put("ui/start.xml",
      "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Ui>\n  <Config><Fonts><Font Name=\"normal\" TextFace=\"x\" "
      "Size=\"12\"/></Fonts></Config>\n  <Loader><File Name=\"layout/sel.xml\"/></Loader>\n</Ui>\n");
  ASSERT_EQ(symlink(EV_CLIENT_DIR "/packed/ui/theme", "ui/theme"), 0);
  ASSERT_TRUE(StartBase());
  for (const Case& c : cases) {
    ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
    if (desktop.GetState() == ui::EvUiDesktop::dsRun) desktop.Shutdown();
    if (desktop.GetState() != ui::EvUiDesktop::dsInvalid) desktop.ResetToConstructed();
    Put("ui/layout/sel.xml", std::string("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Ui>\n") + c.layout + "</Ui>\n");
    ASSERT_TRUE(StartDesktopAt("ui/start.xml")) << c.missing;
    lines.clear();
    IUiGameWidget* made = MakeUiLayerSelectCharacter();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->Init()) << c.missing;
    EXPECT_TRUE(Logged(std::string("ERRO Can't find widget [") + c.missing + "]!!!!!!!!!!!!!!!!!!!")) << All();
    delete made;
  }
}

TEST_F(SelectLayerTest, TheServerListShowsEachStatusInItsColourAndPreselectsTheSavedServer) {
  ASSERT_TRUE(Start()) << All();
  struct Row {
    uint8_t status;
    uint32_t colour;
    const char* text;
  };
  const Row rows[] = {
      {0, 0xFF00FF00u, "HIDDEN"}, {1, 0xFFFF0000u, "FULL"}, {2, 0xFFFFFF00u, "BUSY"},
      {3, 0xFF00FF00u, "GOOD"},   {9, 0xFF8F8F8Fu, "SHUT"}, {7, 0xFF00FF00u, "GOOD"},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    AddServer(("world" + std::to_string(i)).c_str(), (uint64_t{i + 1} << 32) | (10 + i), rows[i].status);
  layer->Show();
  ServerList((uint64_t{3} << 32) | 12);  // the third entry's key
  ui::EvUiListBox* list = Servers();
  ASSERT_EQ(list->getLineCount(), 6);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(list->GetItemText(r, 0), "world" + std::to_string(r));
    EXPECT_EQ(list->GetItemText(r, 1), "TEL");
    EXPECT_EQ(list->GetItemText(r, 2), rows[r].text) << r;
    EXPECT_EQ(list->GetRow(r)->TextColor, rows[r].colour) << r;
    // The selected row's cells take the selection's text colour.
    const uint32_t cells = r == 2 ? list->m_SelectedTextColor : rows[r].colour;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(list->GetItem(r, c)->pWidget->GetTextColor(), cells) << r;
    EXPECT_EQ(list->GetRowHeight(r), 20);
  }
  EXPECT_EQ(list->GetSelection(), std::vector<int32_t>{2});
  EXPECT_TRUE(Widget("laySelectChar.frServies.btServiesOk")->getEnable());
  EXPECT_FALSE(Widget("laySelectChar.btCreateRole")->getEnable());
  EXPECT_TRUE(Widget("laySelectChar.lbMask")->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_TRUE(Widget("laySelectChar.frServies")->getVisible());
  EXPECT_TRUE(ui::EvUiGetDesktop().FindModalWidget(Widget("laySelectChar.frServies")->getId()));
}

TEST_F(SelectLayerTest, OkWithoutASelectionOnlyLogsAndAnEmptyListTakesNoEnter) {
  ASSERT_TRUE(Start()) << All();
  layer->Show();
  ui::EvUiWidget* ok = Widget("laySelectChar.frServies.btServiesOk");
  // A saved key that matches no entry: nothing selected, yet OK is enabled.
  AddServer("one", 5, 3);
  ServerList(77);
  EXPECT_TRUE(Servers()->GetSelection().empty());
  EXPECT_TRUE(ok->getEnable());
  lines.clear();
  Click(ok);
  EXPECT_TRUE(ops.calls.empty());
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(nSelectSvrIndex != -1) at line "), 1) << All();
  EXPECT_NE(All().find("in UiLayerSelectCharacter::OnClick_SelSvrOk"), std::string::npos);

  // No servers at all: OK disabled, Enter in the form does nothing.
  ops.servers.clear();
  ServerList(5);
  EXPECT_EQ(Servers()->getLineCount(), 0);
  EXPECT_FALSE(ok->getEnable());
  Key(Widget("laySelectChar.frServies"), 13);
  EXPECT_TRUE(ops.calls.empty());
}

TEST_F(SelectLayerTest, ChoosingAServerAsksTheStageAndItsBoxCancelGoesBackToTheLogin) {
  ASSERT_TRUE(Start()) << All();
  client->SetStage("gs_select_char");
  AddServer("alpha", 1, 3);
  AddServer("beta", 2, 3);
  ServerList(2);
  Key(Widget("laySelectChar.frServies"), 13);  // Enter with OK enabled
  EXPECT_EQ(ops.calls, std::vector<std::string>{"SelectServer 1"});
  EXPECT_EQ(Widget("laySelectChar.frmSelectCharacter.lbServerName")->getText(), "beta");
  EXPECT_FALSE(Widget("laySelectChar.frServies.btServiesOk")->getEnable());
  ASSERT_EQ(VisibleBoxes(), 1u);
  ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
  EXPECT_EQ(box->GetMessage()->getText(), "WAITROLES");
  EXPECT_FALSE(box->GetOkButton()->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_TRUE(box->GetCancelButton()->TestFlag(ui::UIFLAG_SHOW, false));
  Click(box->GetCancelButton());
  EXPECT_EQ(ops.calls, (std::vector<std::string>{"SelectServer 1", "ClearRoles"}));
  ASSERT_NE(client->GetCurrentStage(), nullptr);
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_start");
}

// The chosen server's form shows its name only (its button stays hidden): it
// is no taller than the name with a margin, not a large empty box.
TEST_F(SelectLayerTest, TheServerFormIsNoTallerThanTheNameItShows) {
  ASSERT_TRUE(Start()) << All();
  client->SetStage("gs_select_char");
  AddServer("alpha", 1, 3);
  ServerList(1);
  Key(Widget("laySelectChar.frServies"), 13);
  ui::EvUiWidget* form = Widget("laySelectChar.frmSelectCharacter");
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->TestFlag(ui::UIFLAG_SHOW, false));
  ui::EvUiWidgetContainer* children = form->GetChildren();
  ASSERT_NE(children, nullptr);
  int lowest = form->GetRect().top, shown = 0;
  for (int i = 0; i < children->GetCount(); ++i) {
    ui::EvUiWidget* child = children->GetAt(i);
    if (!child || child->GetParent() != form || !child->TestFlag(ui::UIFLAG_SHOW, false)) continue;
    if (child == static_cast<ui::EvUiForm*>(form)->GetTitleBar() ||
        child == static_cast<ui::EvUiForm*>(form)->GetCloseButton())
      continue;
    ++shown;
    lowest = std::max(lowest, child->GetRect().bottom);
  }
  EXPECT_EQ(shown, 1) << "the name alone";
  EXPECT_LE(form->GetRect().bottom - lowest, 12) << "empty below the name";
  EXPECT_EQ(Widget("laySelectChar.frmSelectCharacter.lbServerName")->getText(), "alpha");
}

TEST_F(SelectLayerTest, TheConnectionEventsFollowTheStateOfTheRedirect) {
  ASSERT_TRUE(Start()) << All();
  ev_base::EvEventBroadcast* b = GetEventBroadcast();
  using S = UiLayerSelectCharacter;
  // Hidden: nothing happens.
  b->BroadcastEvent0(&g_evConnectServer);
  b->BroadcastEvent1(&g_evConnectFailed, EvArg('i', 1));
  b->BroadcastEvent0(&g_evDisconnectServer);
  EXPECT_EQ(VisibleBoxes(), 0u);
  EXPECT_TRUE(ops.calls.empty());

  layer->Show();
  EXPECT_EQ(layer->GetState(), S::ui_layer_select_character_show);
  lines.clear();
  b->BroadcastEvent0(&g_evConnectServer);
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(m_eState == ui_layer_select_character_redir) at line "), 1) << All();
  EXPECT_TRUE(ops.calls.empty());

  b->BroadcastEvent0(&g_evRedirection);
  EXPECT_EQ(layer->GetState(), S::ui_layer_select_character_redir);
  b->BroadcastEvent0(&g_evDisconnectServer);
  EXPECT_EQ(VisibleBoxes(), 0u) << "a disconnect during the redirect is expected";
  b->BroadcastEvent1(&g_evConnectFailed, EvArg('i', 1));
  EXPECT_EQ(VisibleBoxes(), 1u) << "a failed connect is not";
  EXPECT_EQ(LastBox(), "LOST");

  Widget("laySelectChar.lbMask")->Show();
  b->BroadcastEvent0(&g_evConnectServer);
  EXPECT_EQ(layer->GetState(), S::ui_layer_select_character_connected);
  EXPECT_EQ(ops.calls, std::vector<std::string>{"LoginGameServer"});
  EXPECT_FALSE(Widget("laySelectChar.lbMask")->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_FALSE(Widget("laySelectChar.frServies")->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_FALSE(Widget("laySelectChar.frmPin")->TestFlag(ui::UIFLAG_SHOW, false));

  // Connected: a lost server shows its box, whose OK goes back to the login.
  client->SetStage("gs_select_char");
  b->BroadcastEvent0(&g_evDisconnectServer);
  ASSERT_EQ(VisibleBoxes(), 1u);
  ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
  EXPECT_EQ(box->GetMessage()->getText(), "LOST");
  Click(box->GetOkButton());
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_start");

  layer->Hide();
  EXPECT_EQ(layer->GetState(), S::ui_layer_select_character_hide);
  EXPECT_EQ(VisibleBoxes(), 0u);
}

TEST_F(SelectLayerTest, TheQueueFormShowsANonZeroPositionAndTheRoleListHidesIt) {
  ASSERT_TRUE(Start()) << All();
  ui::EvUiWidget* form = Widget("laySelectChar.frmGameWatting");
  layer->Show();
  GetEventBroadcast()->BroadcastEvent1(&g_evGameWaitting, EvArg('i', 0));
  EXPECT_FALSE(form->TestFlag(ui::UIFLAG_SHOW, false));
  GetEventBroadcast()->BroadcastEvent1(&g_evGameWaitting, EvArg('i', 4321));
  EXPECT_TRUE(form->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_EQ(Widget("laySelectChar.frmGameWatting.lbWaitNumber")->getText(), "4321");
  GetEventBroadcast()->BroadcastEvent2(&g_evReceiveRoleInfoList, EvArg('p', static_cast<const void*>(nullptr)),
                                       EvArg('i', 0));
  EXPECT_FALSE(form->TestFlag(ui::UIFLAG_SHOW, false));
}

TEST_F(SelectLayerTest, FourRolesShowTheFirstThreeWithTheirLocksAndThePreselectedOneChecked) {
  ASSERT_TRUE(Start()) << All();
  SetNow(1000000);
  const int64_t first = (int64_t{2} << 32) | 1;
  AddRole(first, "Ann", 0, 0, 12, 0, 0);
  AddRole(11, "Bob", 1, 1, 7, 1, 1000000 - 5);        // lock over: like an unlocked role
  AddRole(12, "Cid", 1, 0, 99, 1, 1000000 + 90);      // 90 s left
  AddRole(13, "Dan", 0, 1, 30, 0, 0);                 // fourth: not shown
  layer->Show();
  RoleList(static_cast<uint64_t>(first), 1);

  struct Expect {
    const char* name;
    const char* level;
    const char* camp;
    const char* position;
    int locked;
    uint32_t nameColour;
  };
  const Expect expect[] = {
      {"Ann", "Lv12 Blade", "Sky", "", 0, 0xFFFFFF00u},
      {"Bob", "Lv7 Bow", "Deep", "", 0, 0xFFFFFF00u},
      {"Cid", "Lv99 Bow", "Sky", "LOCK 1M", 1, 0xFF6F6F6Fu},
  };
  for (int i = 0; i < 3; ++i) {
    const UiLayerSelectCharacter::SSlot& slot = layer->GetSlot(i);
    EXPECT_TRUE(slot.pCheck->TestFlag(ui::UIFLAG_SHOW, false)) << i;
    EXPECT_EQ(slot.pName->getText(), expect[i].name);
    EXPECT_EQ(slot.pLevel->getText(), expect[i].level);
    EXPECT_EQ(slot.pCamp->getText(), expect[i].camp);
    EXPECT_EQ(slot.pPosition->getText(), expect[i].position);
    EXPECT_EQ(slot.nLocked, expect[i].locked) << i;
    EXPECT_EQ(slot.pName->GetTextColor(), expect[i].nameColour) << i;
    EXPECT_EQ(Checked(slot), i == 0) << i;
  }
  EXPECT_EQ(layer->GetSlot(2).pLevel->GetTextColor(), 0xFF6F6F6Fu);
  EXPECT_TRUE(Widget("laySelectChar.btDelRole")->getEnable());
  EXPECT_TRUE(Widget("laySelectChar.btCreateRole")->getEnable());
  EXPECT_TRUE(layer->GetEnterButton()->getEnable());
  EXPECT_EQ(VisibleBoxes(), 0u) << "roles: no offer to create one";

  // The locked role preselected: checked, but not enterable.
  RoleList(12, 0);
  EXPECT_TRUE(Checked(layer->GetSlot(2)));
  EXPECT_FALSE(layer->GetEnterButton()->getEnable());
}

TEST_F(SelectLayerTest, LockAndLevelTextsFollowTheirUnits) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    uint32_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {90, "LOCK 1M"},   {30, "LOCK 1M"}, {0, "LOCK 1M"},    {3 * 86400 + 5 * 3600, "LOCK 3D"},
      {7200, "LOCK 2H"}, {3599, "LOCK 59M"}, {86399, "LOCK 23H"},
  };
  for (const Case& c : cases) EXPECT_EQ(UiLayerSelectCharacter::LockText(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(UiLayerSelectCharacter::LevelText(5, 1), "Lv5 Bow");
  EXPECT_EQ(UiLayerSelectCharacter::LevelText(99, 0), "Lv99 Blade");
  EXPECT_EQ(UiLayerSelectCharacter::LevelText(100, 0), "Lv Blade") << "three digits do not fit";
}

TEST_F(SelectLayerTest, TheOfferToCreateARoleIsMadeOnceForAnEmptyListWithTheFlag) {
  ASSERT_TRUE(Start()) << All();
  layer->Show();
  RoleList(0, 0);
  EXPECT_EQ(VisibleBoxes(), 0u) << "flag 0: no offer";
  RoleList(0, 1);
  ASSERT_EQ(VisibleBoxes(), 1u);
  EXPECT_EQ(LastBox(), "CREATE?");
  RoleList(0, 1);
  EXPECT_EQ(VisibleBoxes(), 0u) << "the list closes the boxes; the offer is not made again";
  EXPECT_FALSE(Widget("laySelectChar.btDelRole")->getEnable());
  EXPECT_TRUE(Widget("laySelectChar.btCreateRole")->getEnable());
}

TEST_F(SelectLayerTest, CreateLeavesForTheCreationStageBelowThreeRolesAndShowsABoxAtThree) {
  ASSERT_TRUE(Start()) << All();
  client->SetStage("gs_select_char");
  for (int n = 0; n < 3; ++n) AddRole(20 + n, "R", 0, 0, 1, 0, 0);
  Click(Widget("laySelectChar.btCreateRole"));
  EXPECT_EQ(LastBox(), "FULLROLES");
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_select_char");

  client->GetRoleList().pop_back();
  Click(Widget("laySelectChar.btCreateRole"));
  const CGameStage* stage = client->GetCurrentStage();
  EXPECT_TRUE(stage == nullptr || std::string(stage->GetName()) == "gs_create_char");
  EXPECT_TRUE(stage == nullptr || std::string(stage->GetName()) != "gs_select_char");
}

TEST_F(SelectLayerTest, SelectingEnteringAndDeletingGoThroughTheStage) {
  ASSERT_TRUE(Start()) << All();
  SetNow(5000);
  AddRole(1, "Ann", 0, 0, 12, 0, 0);
  AddRole(2, "Bob", 1, 0, 8, 1, 9000);
  layer->Show();
  RoleList(0, 0);

  // A locked slot selects its role but keeps enter disabled.
  Click(layer->GetSlot(1).pCheck);
  EXPECT_EQ(ops.calls, std::vector<std::string>{"SelectRole 1"});
  EXPECT_TRUE(Checked(layer->GetSlot(1)));
  EXPECT_FALSE(layer->GetEnterButton()->getEnable());
  Click(layer->GetSlot(0).pCheck);
  EXPECT_FALSE(Checked(layer->GetSlot(1)));
  EXPECT_TRUE(Checked(layer->GetSlot(0)));
  EXPECT_TRUE(layer->GetEnterButton()->getEnable());

  // Enter: the stage enters, the button waits 3 s for "ButtonEnable".
  ops.calls.clear();
  const int pending = EvEvent::GetPendingCount();
  Key(layer->GetEnterButton(), 13);
  EXPECT_EQ(ops.calls, std::vector<std::string>{"EnterGame"});
  EXPECT_FALSE(layer->GetEnterButton()->getEnable());
  EXPECT_EQ(EvEvent::GetPendingCount(), pending + 1);
  Key(layer->GetEnterButton(), 13);  // disabled: Enter does nothing
  EXPECT_EQ(ops.calls.size(), 1u);
  GetEventBroadcast()->BroadcastEvent1(&g_evConnectFailed, EvArg('i', 0));  // unrelated
  layer->Event_ButtonEnable(layer->GetEnterButton()->getId() + 1);
  EXPECT_FALSE(layer->GetEnterButton()->getEnable());
  layer->Event_ButtonEnable(layer->GetEnterButton()->getId());
  EXPECT_TRUE(layer->GetEnterButton()->getEnable());

  // Delete without a selected role: nothing; with one: the question, then OK.
  g_pUiMain->CloseMessageBoxes();
  ops.calls.clear();
  Click(Widget("laySelectChar.btDelRole"));
  EXPECT_EQ(ops.calls, std::vector<std::string>{"GetSelectedRoleInfo"});
  EXPECT_EQ(VisibleBoxes(), 0u);
  SRoleInfo role;
  role.strName = "Ann";
  role.nLevel = 12;
  role.nParty = 1;
  ops.selected = &role;
  Click(Widget("laySelectChar.btDelRole"));
  ASSERT_EQ(VisibleBoxes(), 1u);
  EXPECT_EQ(UiLayerSelectCharacter::DeleteQuestion(role), "DELETE\r\nAnn Lv12 Bow?");
  EXPECT_EQ(LastBox().substr(0, 7), "DELETE\r") << "the box's one-line text keeps the first line";
  ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
  Click(box->GetOkButton());
  EXPECT_EQ(ops.calls.back(), "DeleteRole");
}

TEST_F(SelectLayerTest, TheTurnButtonsChangeTheTurnValueWhilePressed) {
  ASSERT_TRUE(Start()) << All();
  ui::EvUiWidget* left = Widget("laySelectChar.btLeft");
  ui::EvUiWidget* right = Widget("laySelectChar.btRight");
  ui::SUiEvent event(0);
  struct Step {
    ui::EvUiWidget* button;
    bool down;
    int turn;
  };
  const Step steps[] = {{left, true, -1}, {left, true, -2}, {left, false, 0}, {right, true, 1}, {right, false, 0}};
  for (const Step& s : steps) {
    (s.down ? s.button->m_OnMouseLDown : s.button->m_OnMouseLUp).Fire(s.button, &event);
    EXPECT_EQ(layer->GetTurn(), s.turn);
  }
}

TEST_F(SelectLayerTest, EscapeInTheServerFormGoesBackToTheLogin) {
  ASSERT_TRUE(Start()) << All();
  client->SetStage("gs_select_char");
  Key(Widget("laySelectChar.frServies"), 27);
  EXPECT_EQ(ops.calls, std::vector<std::string>{"ClearRoles"});
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_start");
}

}  // namespace

namespace {

TEST_F(SelectLayerTest, AShownRoleTintsItsButtonImagesKeepingTheirAlpha) {
  ASSERT_TRUE(Start()) << All();
  ui::EvUiCheckButton* check = static_cast<ui::EvUiCheckButton*>(layer->GetSlot(0).pCheck);
  ui::IUiImageFactory* factory = ui::EvUiGetDesktop().GetImageFactory();
  ASSERT_NE(factory, nullptr);
  ui::IUiImage* pushed = factory->NewImage();
  ui::IUiImage* checked = factory->NewImage();
  ui::IUiImage* highlight = factory->NewImage();
  pushed->m_dwColor = 0x80123456u;
  checked->m_dwColor = 0x11FFFFFFu;
  highlight->m_dwColor = 0xFF000000u;
  check->SetPushedImage(pushed);
  check->SetCheckImage(checked);
  check->SetHighlightImage(highlight);
  AddRole(1, "Ann", 0, 0, 1, 0, 0);
  RoleList(0, 0);
  EXPECT_EQ(pushed->m_dwColor, 0x80A335EEu);
  EXPECT_EQ(checked->m_dwColor, 0x11A335EEu);
  EXPECT_EQ(highlight->m_dwColor, 0xFFA335EEu);
  // The button lets its images go; a reference the factory gave is ours.
  const bool owned = pushed->GetRefCount() > 1;
  check->SetPushedImage(nullptr);
  check->SetCheckImage(nullptr);
  check->SetHighlightImage(nullptr);
  if (owned) {
    for (ui::IUiImage* image : {pushed, checked, highlight}) image->Release();
  }
}

// The sample layout marks the chosen row: each role button has a check
// image, which the layer tints and the button paints while it is checked.
TEST_F(SelectLayerTest, TheSampleRoleButtonsMarkTheChosenRowWithTheTintedCheckImage) {
  ASSERT_TRUE(Start()) << All();
  AddRole(1, "Ann", 0, 0, 1, 0, 0);
  AddRole(2, "Bob", 0, 0, 1, 0, 0);
  layer->Show();
  RoleList(1, 0);
  for (int i = 0; i < 2; ++i) {
    ui::EvUiCheckButton* check = static_cast<ui::EvUiCheckButton*>(layer->GetSlot(i).pCheck);
    ui::IUiImage* image = check->GetCheckImage();
    ASSERT_NE(image, nullptr) << "slot " << i << ": nothing would mark it chosen";
    EXPECT_EQ(image->m_dwColor & 0x00FFFFFFu, 0xA335EEu) << i;
    EXPECT_NE(image->m_dwColor & 0xFF000000u, 0u) << i;
    // The mark lies over the whole row.
    EXPECT_EQ(check->GetCheckRect().left, check->GetRect().left) << i;
    EXPECT_EQ(check->GetCheckRect().right, check->GetRect().right) << i;
  }
  EXPECT_TRUE(Checked(layer->GetSlot(0)));
  Click(layer->GetSlot(1).pCheck);
  EXPECT_FALSE(Checked(layer->GetSlot(0)));
  EXPECT_TRUE(Checked(layer->GetSlot(1)));
}

TEST_F(SelectLayerTest, HideClosesTheFormsAndBoxesAndEscapeOnEnterGoesBack) {
  ASSERT_TRUE(Start()) << All();
  client->SetStage("gs_select_char");
  layer->Show();
  for (const char* path : {"laySelectChar.frmGameWatting", "laySelectChar.lbMask", "laySelectChar.frServies",
                           "laySelectChar.frmPin"})
    Widget(path)->Show();
  GetEventBroadcast()->BroadcastEvent0(&g_evDisconnectServer);
  ASSERT_EQ(VisibleBoxes(), 1u);
  layer->Hide();
  for (const char* path : {"laySelectChar.frmGameWatting", "laySelectChar.lbMask", "laySelectChar.frServies",
                           "laySelectChar.frmPin", "laySelectChar"})
    EXPECT_FALSE(Widget(path)->TestFlag(ui::UIFLAG_SHOW, false)) << path;
  EXPECT_EQ(VisibleBoxes(), 0u);
  EXPECT_TRUE(ops.calls.empty()) << "closing the lost-server box is not its OK";

  Key(layer->GetEnterButton(), 27);
  EXPECT_EQ(ops.calls, std::vector<std::string>{"ClearRoles"});
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_start");
}

}  // namespace

}  // namespace ui_layer_select_character_test
