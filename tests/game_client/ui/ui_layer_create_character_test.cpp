// The creation screen over the sample "layCreateChar" and the real creation
// stage: it binds every widget and stops on a layout without one; it follows
// the stage's step through its two pages, refuses a faction that the account
// or the server closed, checks the typed name before the stage sends it,
// forwards the job, gender, hair and face choices, and turns the server's
// answers and a lost connection into message boxes.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_create_char.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "shared/gs_misc/gs_misc.h"
#include "shared/gs_creature/cre_tables.h"
#include "present/present_tables.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_create_character.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_form.h"

namespace {

using clienttest::Put;
using clienttest::Read;

// Short plain texts, so that expected box texts are written by hand.
const char kCreateMessages[] =
    "STRID,LAN\n"
    "MSG_SELECT_FACTION,PICKFACTION\nMSG_CREATE_ROLE,PICKROLE\nmsg_faction_desc_xian,SKYDESC\n"
    "msg_faction_desc_mo,DEEPDESC\nmsg_login7,BADLENGTH\nmsg_create_role_err_faction,OTHERFACTION\n"
    "msg_faction_xian_forbidden,SKYFORBIDDEN\nmsg_faction_mo_forbidden,DEEPFORBIDDEN\n"
    "msg_login_faction_locked,CLOSED\nmsg_login5,TAKEN\nmsg_login11,FULL\nmsg_login6,FAILED\n"
    "server_disconnect,LOST\nmsg_name_can_contain,ONLY:\nmsg_name_digit,DIGITS\nmsg_name_letter,LETTERS\n"
    "msg_name_mulbytes,WIDE\nfac_xian,Sky\nfac_mo,Deep\nparty_xl,Blade\nparty_xj,Bow\nparty_ty,Bell\n"
    "party_mt,Fang\nparty_zy,Moon\nparty_szr,Saint\ngender_man,Man\ngender_women,Woman\n"
    "xlIndex,BLADEDESC\nxjIndex,BOWDESC\ntyIndex,BELLDESC\nmtIndex,FANGDESC\nzyIndex,MOONDESC\n"
    "szrIndex,SAINTDESC\n";

// Party 3 female and both genders of party 5 are closed.
const char kSwitches[] =
    "[create_party]\nxiuluo_nan = 1\nxiuluo_nv = 1\nxingjun_nan = 1\nxingjun_nv = 1\ntianyin_nan = 1\n"
    "tianyin_nv = 1\nmotong_nan = 1\nmotong_nv = 0\nzhaoyue_nan = 1\nzhaoyue_nv = 1\n";

ui::EvUiWidget* W(const std::string& path) { return clienttest::FindUiWidget(path); }
bool Shown(const std::string& path) { return W(path) && W(path)->TestFlag(ui::UIFLAG_SHOW, false); }
bool Checked(const std::string& path) {
  ui::EvUiWidget* w = W(path);
  return w && w->GetType() == ui::UITYPE_CHECKBUTTON && static_cast<ui::EvUiCheckButton*>(w)->GetChecked();
}
void Click(const std::string& path) { clienttest::ClickUiWidget(path); }
// Shown with every widget above it: what the player can see.
bool Seen(ui::EvUiWidget* w) {
  for (; w; w = w->GetParent())
    if (!w->TestFlag(ui::UIFLAG_SHOW, false)) return false;
  return true;
}
// The title a form shows: its title bar's text.
std::string Title(const std::string& path) {
  auto* form = dynamic_cast<ui::EvUiForm*>(W(path));
  return form && form->GetTitleBar() ? form->GetTitleBar()->getText() : std::string("(no title bar)");
}
bool Inside(const ui::SUiRect& in, const ui::SUiRect& out) {
  return in.left >= out.left && in.right <= out.right && in.top >= out.top && in.bottom <= out.bottom;
}
std::string RectText(const ui::SUiRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
// The widgets the player sees under a widget whose text is the given one.
int SeenWithText(ui::EvUiWidget* root, const std::string& text) {
  int n = Seen(root) && text == root->getText() ? 1 : 0;
  if (ui::EvUiWidgetContainer* children = root->GetChildren())
    for (int i = 0; i < children->GetCount(); ++i) n += SeenWithText(children->GetAt(i), text);
  return n;
}

class CreateLayerTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    GetNameCheck()->Reset();
    clienttest::PutSampleCreatureTables();
    clienttest::PutSampleLoginScript("create_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    Put("local/chs/game_special.ini", std::string("[game]\nname = \"test game\"\n") + kSwitches);
    Put("local/chs/language/message.csv", kCreateMessages);
    Put("client_game.ini", "[game system]\nloginsession = \"CGsLoginSessionClt\"\n");
  }
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    GetNameCheck()->Reset();
    ClientTest::TearDown();
    DeleteNetPacket();
  }
  bool Start() {
    if (!StartClient() || !g_pUiMain || !CreTables_Load()) return false;
    CreateNetPacket();
    layer = dynamic_cast<UiLayerCreateCharacter*>(g_pUiMain->GetLayer(UiMain::LAYER_CREATE));
    stage = dynamic_cast<CGameStageCreateChar*>(client->FindStage("gs_create_char"));
    select = dynamic_cast<CGameStageSelectChar*>(client->FindStage("gs_select_char"));
    return layer && stage && select;
  }
  // The server's word on closed factions comes with an empty role list.
  void CloseFactions(uint8_t mask) {
    std::vector<uint8_t> body(1 + 8 + 4 + 4, 0);
    body.push_back(mask);
    ev_base::EvMemPacket p;
    p.LoadForRead(body.data(), static_cast<int>(body.size()), nullptr, 0);
    ASSERT_TRUE(select->OnCmd(CGameStageSelectChar::MSG_LIST_CHAR, &p)) << All();
    ASSERT_EQ(select->GetForbidFactionMask(), mask);
  }
  void Enter() {
    client->SetStage("gs_create_char");
    ASSERT_EQ(client->GetCurrentStage(), stage);
  }
  // Entered, faction 0 chosen on page 0 and the role of the party chosen;
  // without the sample actors no role is chosen and this fails fatally, so
  // callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void ToRole(int party) {
    ASSERT_NO_FATAL_FAILURE(Enter());
    Click("layCreateChar.chkFactionXian");
    ASSERT_EQ(layer->GetPage(), 1u);
    Click("layCreateChar.Lbkaiguan.btnJob" + std::to_string(party));
    ASSERT_NE(stage->GetSelectedRole(), nullptr) << All();
  }
  std::vector<std::string> Boxes() const { return clienttest::VisibleBoxTexts(); }
  // What the global packet holds: the create request starts with 1104.
  size_t Written() const { return static_cast<size_t>(GetNetPacket()->GetBytePosition()); }
  void TypeName(const std::string& name) { W("layCreateChar.frNewChar.edbCharName")->SetText(name.c_str()); }

  UiLayerCreateCharacter* layer = nullptr;
  CGameStageCreateChar* stage = nullptr;
  CGameStageSelectChar* select = nullptr;
};

TEST_F(CreateLayerTest, TheSampleLayoutIsBoundInSlotThreeAndStartsHidden) {
  ASSERT_TRUE(Start()) << All();
  EXPECT_EQ(Count("ERRO Can't find widget"), 0) << All();
  EXPECT_FALSE(layer->IsShown());
  EXPECT_FALSE(Shown("layCreateChar"));
  for (const char* hidden : {"layCreateChar.frNewChar", "layCreateChar.Lbkaiguan", "layCreateChar.Lbkaiguan.CBJob5",
                             "layCreateChar.Lbkaiguan.btnJob5"})
    EXPECT_FALSE(Shown(hidden)) << hidden;
  for (int party = 0; party < 6; ++party) {
    for (const char* kind : {"CBJob", "btnJob"}) {
      const std::string path = std::string("layCreateChar.Lbkaiguan.") + kind + std::to_string(party);
      EXPECT_EQ(W(path)->getParam1(), static_cast<uint32_t>(party)) << path;
    }
  }
  for (const char* picture : {"layCreateChar.1566", "layCreateChar.1598"})
    EXPECT_TRUE(W(picture)->TestFlag(ui::UIFLAG_MOUSEEVENT, false)) << picture;
  EXPECT_EQ(layer->GetChosenFaction(), 0);
}

TEST_F(CreateLayerTest, ALayoutWithoutABoundWidgetStopsInitWithItsLine) {
  const std::string sample = Read(EV_CLIENT_DIR "/packed/ui/layout/create_char.xml.u8");
  // The layout without the named element (and what it holds).
  auto without = [&](const std::string& name) {
    const size_t at = sample.find("Name=\"" + name + "\"");
    const size_t from = sample.rfind('<', at);
    const size_t open = sample.find('>', at);
    const std::string tag = sample.substr(from + 1, sample.find(' ', from) - from - 1);
    const size_t to = sample[open - 1] == '/' ? open + 1 : sample.find("</" + tag + ">", open) + tag.size() + 3;
    return sample.substr(0, from) + sample.substr(to);
  };
  struct Case {
    std::string layout;
    const char* missing;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Ui></Ui>\n", "layCreateChar"},
      {without("edbCharPassword"), "layCreateChar.frNewChar.edbCharPassword"},
      {without("1598"), "layCreateChar.1598"},
      {without("CBJob3"), "layCreateChar.Lbkaiguan.CBJob3"},
      {without("btnJob5"), "layCreateChar.Lbkaiguan.btnJob5"},
  };
  UseOwnUiFolder();
  Put("ui/start.xml",
      "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Ui>\n  <Config><Fonts><Font Name=\"normal\" TextFace=\"x\" "
      "Size=\"12\"/></Fonts></Config>\n  <Loader><File Name=\"layout/widgets.xml\"/>"
      "<File Name=\"layout/create.xml\"/></Loader>\n</Ui>\n");
  Put("ui/layout/widgets.xml", Read(EV_TEST_FIXTURES "/ui_showcase/layout/widgets.xml.u8"));
  Put("ui/script/widgets.lua", Read(EV_TEST_FIXTURES "/ui_showcase/script/widgets.lua.u8"));
  ASSERT_EQ(symlink(EV_CLIENT_DIR "/packed/ui/theme", "ui/theme"), 0);
  ASSERT_TRUE(StartBase());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
    if (desktop.GetState() == ui::EvUiDesktop::dsRun) desktop.Shutdown();
    if (desktop.GetState() != ui::EvUiDesktop::dsInvalid) desktop.ResetToConstructed();
    Put("ui/layout/create.xml", c.layout);
    ASSERT_TRUE(StartDesktopAt("ui/start.xml"));
    lines.clear();
    IUiGameWidget* made = MakeUiLayerCreateCharacter();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->Init());
    EXPECT_TRUE(Logged(std::string("ERRO Can't find widget [") + c.missing + "]!!!!!!!!!!!!!!!!!!!")) << All();
    delete made;
  }
}

TEST_F(CreateLayerTest, EnteringTheStageShowsTheFactionPageWithTheLockOrFactionZeroChecked) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    std::vector<int> roles;
    int checked;
  } cases[] = {{{}, 0}, {{1}, 1}, {{0, 1}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roles.size());
    client->GetRoleList().clear();
    for (int f : c.roles) AddAccountRole(f);
    Enter();
    EXPECT_TRUE(layer->IsShown());
    EXPECT_TRUE(Shown("layCreateChar"));
    EXPECT_EQ(layer->GetPage(), 0u);
    EXPECT_EQ(W("layCreateChar.lblTitle")->getText(), "PICKFACTION");
    EXPECT_EQ(Checked("layCreateChar.chkFactionXian"), c.checked == 0);
    EXPECT_EQ(Checked("layCreateChar.chkFactionMo"), c.checked == 1);
    EXPECT_EQ(stage->GetCurFaction(), c.checked);
    EXPECT_EQ(Title("layCreateChar.PhyleIndex"), c.checked ? "Deep" : "Sky");
    EXPECT_EQ(W("layCreateChar.PhyleIndex.PIndexFaction")->getText(), c.checked ? "DEEPDESC" : "SKYDESC");
    EXPECT_TRUE(W("layCreateChar.btAccept")->getEnable());
    EXPECT_FALSE(Shown("layCreateChar.Lbkaiguan"));
    EXPECT_TRUE(Shown("layCreateChar.chkFactionMo"));
    client->SetStage("gs_select_char");
    EXPECT_FALSE(layer->IsShown());
    EXPECT_FALSE(Shown("layCreateChar"));
  }
}

TEST_F(CreateLayerTest, AFactionLockedByTheAccountOrClosedByTheServerIsRefusedWithItsBox) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    const char* what;
    int accountFaction;  // -1: no role
    uint8_t closed;
    const char* clicked;
    std::vector<std::string> boxes;
    uint32_t page;
    int faction;  // the stage's after the click
  } cases[] = {
      {"open", -1, 0, "chkFactionMo", {}, 1, 1},
      {"the picture chooses too", -1, 0, "1566", {}, 1, 0},
      {"locked to 0, 1 asked", 0, 0, "chkFactionMo", {"DEEPFORBIDDEN"}, 0, 0},
      {"locked to 0, its picture", 0, 0, "1598", {"DEEPFORBIDDEN"}, 0, 0},
      {"locked to 1, 0 asked", 1, 0, "chkFactionXian", {"SKYFORBIDDEN"}, 0, 1},
      {"locked to 0, 0 asked", 0, 0, "chkFactionXian", {}, 1, 0},
      {"1 closed, no role", -1, 2, "chkFactionMo", {"CLOSED"}, 0, 0},
      {"0 closed, no role", -1, 1, "1566", {"CLOSED"}, 0, 0},
      {"1 closed, 0 asked", -1, 2, "chkFactionXian", {}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseFactions(c.closed);
    client->GetRoleList().clear();
    if (c.accountFaction >= 0) AddAccountRole(c.accountFaction);
    Enter();
    Click(std::string("layCreateChar.") + c.clicked);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(layer->GetPage(), c.page);
    EXPECT_EQ(stage->GetStep(), c.page);
    EXPECT_EQ(stage->GetCurFaction(), c.faction);
    if (c.page == 1) {
      EXPECT_EQ(W("layCreateChar.lblTitle")->getText(), "PICKROLE");
      EXPECT_FALSE(Shown("layCreateChar.chkFactionXian"));
      EXPECT_TRUE(Shown("layCreateChar.Lbkaiguan"));
      EXPECT_TRUE(Shown("layCreateChar.PhyleIndex.PIndex"));
      EXPECT_FALSE(Shown("layCreateChar.PhyleIndex.PIndexFaction"));
    }
    client->SetStage("gs_select_char");
  }
}

TEST_F(CreateLayerTest, TheNameIsCheckedForLengthCharactersAndFactionBeforeTheRequest) {
  ASSERT_TRUE(Start()) << All();
  const std::string eight = "创建角色名字测试";  // eight GBK characters, 16 bytes
  ASSERT_EQ(eight.size(), 16u);
  struct Case {
    std::string name;
    std::vector<std::string> boxes;
    bool sent;
  } cases[] = {
      {"ab", {"BADLENGTH"}, false},
      {"abc", {}, true},
      {"abcdefghijklmnop", {}, true},
      {"abcdefghijklmnopq", {"BADLENGTH"}, false},
      {eight, {}, true},
      {eight + "名", {"BADLENGTH"}, false},
      {"", {"BADLENGTH"}, false},
      {"a b c", {"ONLY:DIGITS,LETTERS,WIDE"}, false},
      {"ab!", {"ONLY:DIGITS,LETTERS,WIDE"}, false},
  };
  ASSERT_NO_FATAL_FAILURE(ToRole(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_pUiMain->CloseMessageBoxes();
    layer->Event_ButtonEnable(layer->GetAcceptButton()->getId());
    GetNetPacket()->BeginWrite();
    TypeName(c.name);
    Click("layCreateChar.btAccept");
    EXPECT_EQ(Boxes(), c.boxes);
    ASSERT_EQ(Written() > 0, c.sent);
    if (c.sent) {
      const uint8_t* bytes = GetNetPacket()->GetByteBuffer();
      EXPECT_EQ(bytes[0] | bytes[1] << 8, 1104);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 4), c.name);
    }
    // A sent request holds the button until "ButtonEnable" brings it back.
    EXPECT_EQ(layer->GetAcceptButton()->getEnable(), !c.sent);
    EXPECT_EQ(W("layCreateChar.frNewChar.edbCharName")->getText(), c.name) << "the name stays";
  }
  // A role of the other faction on the account refuses every name.
  AddAccountRole(0);
  AddAccountRole(1);
  g_pUiMain->CloseMessageBoxes();
  layer->Event_ButtonEnable(layer->GetAcceptButton()->getId());
  GetNetPacket()->BeginWrite();
  TypeName("abc");
  Click("layCreateChar.btAccept");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"OTHERFACTION"});
  EXPECT_EQ(Written(), 0u);
}

TEST_F(CreateLayerTest, EnterSendsOnlyWhileTheButtonIsEnabledAndOnlyItsOwnIdBringsItBack) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_NO_FATAL_FAILURE(ToRole(0));
  ui::EvUiWidget* name = W("layCreateChar.frNewChar.edbCharName");
  TypeName("abcd");
  auto key = [&](int code) {
    ui::SUiEvent event(0);
    event.Arg1 = static_cast<uintptr_t>(code);
    name->m_OnKeyCharList.Fire(name, &event);
  };
  GetNetPacket()->BeginWrite();
  key('x');
  EXPECT_EQ(Written(), 0u) << "only Enter accepts";
  key(13);
  EXPECT_GT(Written(), 0u);
  EXPECT_FALSE(layer->GetAcceptButton()->getEnable());
  GetNetPacket()->BeginWrite();
  key(13);
  EXPECT_EQ(Written(), 0u) << "disabled during the wait";
  EXPECT_TRUE(Boxes().empty());
  layer->Event_ButtonEnable(layer->GetAcceptButton()->getId() + 1);
  EXPECT_FALSE(layer->GetAcceptButton()->getEnable());
  GetEventBroadcast()->BroadcastEvent1(&g_evButtonEnable, EvArg('i', layer->GetAcceptButton()->getId()));
  EXPECT_TRUE(layer->GetAcceptButton()->getEnable());
  // A name typed on the faction page is never sent.
  Click("layCreateChar.btReturn");
  ASSERT_EQ(layer->GetPage(), 0u);
  GetNetPacket()->BeginWrite();
  layer->OnClick_Accept(nullptr, nullptr);
  EXPECT_EQ(Written(), 0u);
  EXPECT_THROW(layer->OnKeyChar_Name(name, nullptr), const char*);
}

TEST_F(CreateLayerTest, JobButtonsChooseThePartyWithItsOnlyOrShownGenderAndUncheckingClosesTheForms) {
  ASSERT_TRUE(Start()) << All();
  Enter();
  Click("layCreateChar.chkFactionMo");
  struct Case {
    const char* clicked;
    int party, gender;  // the selected role afterwards
  } cases[] = {
      {"btnJob1", 1, 0},  // both genders: the gender of the party's icon, male
      {"CBJob2", 2, 0},   // female by default, but without a female icon the buttons still say male
      {"btnJob3", 3, 0},  // only male may be made
      {"CBJob4", 4, 1},   // the female icon stands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicked);
    Click(std::string("layCreateChar.Lbkaiguan.") + c.clicked);
    const SCreateRole* role = stage->GetSelectedRole();
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->party, c.party);
    EXPECT_EQ(role->sex, c.gender);
    EXPECT_EQ(role->faction, 1);
    EXPECT_TRUE(Shown("layCreateChar.frNewChar"));
    EXPECT_TRUE(Checked("layCreateChar.Lbkaiguan.CBJob" + std::to_string(c.party)));
    // A party with one gender hides the gender buttons.
    const bool both = c.party != 3;
    EXPECT_EQ(Shown("layCreateChar.frNewChar.btChangeMan"), both);
    EXPECT_EQ(Shown("layCreateChar.frNewChar.btChangWomen"), both);
  }
  // A second click unchecks the party's check button: the forms and the turn
  // buttons go, the selection stays.
  const SCreateRole* kept = stage->GetSelectedRole();
  Click("layCreateChar.Lbkaiguan.CBJob4");
  EXPECT_FALSE(Shown("layCreateChar.frNewChar"));
  EXPECT_FALSE(Shown("layCreateChar.PhyleIndex"));
  EXPECT_FALSE(Shown("layCreateChar.btTurnLeft"));
  EXPECT_EQ(stage->GetSelectedRole(), kept);
  // A party that may not be made at all chooses nothing.
  W("layCreateChar.Lbkaiguan.btnJob5")->Show();
  Click("layCreateChar.Lbkaiguan.btnJob5");
  EXPECT_EQ(stage->GetSelectedRole(), kept);
}

TEST_F(CreateLayerTest, JobIconsGoOnTheCheckButtonsOfThePartiesThatHaveThem) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    uint32_t party, gender;
    const char* icon;
  } cases[] = {{0, 0, "xl_s"}, {0, 1, nullptr}, {1, 1, "wxj_s"}, {4, 0, "mzy_s"}, {4, 1, "zy_s"}, {5, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.party) + "/" + std::to_string(c.gender));
    EXPECT_STREQ(UiLayerCreateCharacter::JobIconName(c.party, c.gender), c.icon);
    const std::string path = "layCreateChar.Lbkaiguan.CBJob" + std::to_string(c.party);
    auto* check = static_cast<ui::EvUiCheckButton*>(W(path));
    check->SetParam2(7);
    layer->SetJobIcons(c.party, c.gender);
    if (!c.icon) {
      EXPECT_EQ(check->getParam2(), 7u) << "nothing changes without an icon";
      continue;
    }
    EXPECT_EQ(check->getParam2(), c.gender);
    EXPECT_EQ(W("layCreateChar.Lbkaiguan.btnJob" + std::to_string(c.party))->getParam2(), c.gender);
    // The sample has no icon pictures: whatever images were made carry the
    // grey tint and the icon's name.
    if (ui::IUiImage* normal = check->GetNormalImage()) {
      EXPECT_EQ(normal->m_dwColor, 0xFF999999u);
      EXPECT_EQ(normal->m_iColorMode, 1);
    }
  }
  EXPECT_THROW(layer->SetJobIcons(6, 0), const char*);
  EXPECT_THROW(layer->SetJobIcons(0, 2), const char*);
}

TEST_F(CreateLayerTest, GenderHairAndFaceButtonsChangeTheSelectedRoleAndItsLabels) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_NO_FATAL_FAILURE(ToRole(4));
  for (const char* button : {"btChangeMan", "btChangWomen", "btChangeMan"}) {
    SCOPED_TRACE(button);
    const SCreateRole* selected = stage->GetSelectedRole();
    ASSERT_NE(selected, nullptr);
    const int before = selected->sex;
    Click(std::string("layCreateChar.frNewChar.") + button);
    selected = stage->GetSelectedRole();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->sex, 1 - before) << "each button switches to the other gender";
    EXPECT_EQ(W("layCreateChar.frNewChar.lbChangeSexy")->getText(), before ? "Man" : "Woman");
  }
  const SCreateRole* role = stage->GetSelectedRole();
  ASSERT_NE(role, nullptr);
  auto hairName = [&](int v) { return GetPresentTables().GetHair(role->party, role->sex, v)->strName; };
  auto faceName = [&](int v) { return GetPresentTables().GetHead(role->party, role->sex, v)->strName; };
  struct Case {
    const char* button;
    int hair, face;
  } cases[] = {{"btCharRight", 1, 0}, {"btCharRight", 2, 0}, {"btCharLeft", 1, 0},
               {"btFaceChangeLeft", 1, 4}, {"btFaceChangeRight", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Click(std::string("layCreateChar.frNewChar.") + c.button);
    EXPECT_EQ(role->hair, c.hair);
    EXPECT_EQ(role->face, c.face);
    EXPECT_EQ(W("layCreateChar.frNewChar.lbHairName")->getText(), hairName(c.hair));
    EXPECT_EQ(W("layCreateChar.frNewChar.lbHeadName")->getText(), faceName(c.face));
  }
  for (int i = 0; i < 20; ++i) {
    Click("layCreateChar.frNewChar.btRandomRole");
    ASSERT_TRUE(role->hair >= 0 && role->hair < 5 && role->face >= 0 && role->face < 5);
    EXPECT_EQ(W("layCreateChar.frNewChar.lbHairName")->getText(), hairName(role->hair));
  }
  // Without a selection the names and the gender stay.
  stage->SelectRole(-1, -1);
  EXPECT_FALSE(layer->SetHairName(1));
  EXPECT_FALSE(layer->SetFaceName(1));
  EXPECT_FALSE(layer->ChangeGender(0));
}

// On the role page the model stands between the turn buttons, above them;
// none of the screen's own widgets lies there, and every input the role
// form shows has its caption on its row.
TEST_F(CreateLayerTest, TheRolePageLeavesTheModelClearAndCaptionsItsInputs) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_NO_FATAL_FAILURE(ToRole(0));
  const ui::SUiRect left = W("layCreateChar.btTurnLeft")->GetRect();
  const ui::SUiRect right = W("layCreateChar.btTurnRight")->GetRect();
  const ui::SUiRect title = W("layCreateChar.lblTitle")->GetRect();
  const ui::SUiRect model(left.right, title.bottom, right.left, left.top);
  ASSERT_LT(model.left, model.right);
  ASSERT_LT(model.top, model.bottom);
  for (const char* name : {"PhyleIndex", "frNewChar", "lblTitle", "chkFactionXian", "chkFactionMo", "1566", "1598",
                           "Lbkaiguan", "btAccept", "btReturn"}) {
    const std::string path = std::string("layCreateChar.") + name;
    ASSERT_NE(W(path), nullptr) << path;
    if (!Shown(path)) continue;
    const ui::SUiRect r = W(path)->GetRect();
    const bool over = r.left < model.right && model.left < r.right && r.top < model.bottom && model.top < r.bottom;
    EXPECT_FALSE(over) << path << " at " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  const std::vector<std::string> captions = {"lbHairName", "lbHeadName", "lbChangSexyName", "lbChangeSexy",
                                             "lbCharName"};
  int inputs = 0;
  for (const char* name : {"edbCharName", "edbCharPassword"}) {
    const std::string path = std::string("layCreateChar.frNewChar.") + name;
    ASSERT_NE(W(path), nullptr) << path;
    if (!Shown(path)) continue;
    ++inputs;
    const ui::SUiRect box = W(path)->GetRect();
    bool captioned = false;
    for (const std::string& caption : captions) {
      ui::EvUiWidget* label = W("layCreateChar.frNewChar." + caption);
      if (!label || !label->TestFlag(ui::UIFLAG_SHOW, false) || std::string(label->getText()).empty()) continue;
      const ui::SUiRect r = label->GetRect();
      captioned |= r.right <= box.left && r.top < box.bottom && box.top < r.bottom;
    }
    EXPECT_TRUE(captioned) << path << " has no caption on its row";
  }
  EXPECT_EQ(inputs, 1);
}

// The forms, tiles and the job panel of both pages stand over the stage as
// solid boxes: the table and its plinths do not show through them.
TEST_F(CreateLayerTest, ThePanelsOverTheStageAreOpaqueOnEitherPage) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_NO_FATAL_FAILURE(Enter());
  for (uint32_t page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    if (page == 1) {
      ASSERT_NO_FATAL_FAILURE(ToRole(0));
    }
    int seen = 0;
    for (const char* name : {"PhyleIndex", "frNewChar", "1566", "1598", "Lbkaiguan"}) {
      const std::string path = std::string("layCreateChar.") + name;
      ui::EvUiWidget* w = W(path);
      ASSERT_NE(w, nullptr) << path;
      if (!Seen(w)) continue;
      ++seen;
      EXPECT_EQ(w->GetBackgroundColor() >> 24, 0xFFu) << path;
    }
    EXPECT_GE(seen, page == 0 ? 2 : 5);
  }
}

// Each camp is offered in one place on either page: its tile, which the
// first page's check mark lies in; no other widget in sight names it.
TEST_F(CreateLayerTest, EachCampIsOfferedOnceByItsTileOnEitherPage) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_NO_FATAL_FAILURE(Enter());
  struct Camp {
    const char* tile;
    const char* check;
  } camps[] = {{"layCreateChar.1566", "layCreateChar.chkFactionXian"},
               {"layCreateChar.1598", "layCreateChar.chkFactionMo"}};
  for (uint32_t page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    if (page == 1) Click("layCreateChar.chkFactionXian");
    ASSERT_EQ(layer->GetPage(), page);
    for (const Camp& c : camps) {
      SCOPED_TRACE(c.tile);
      ui::EvUiWidget* tile = W(c.tile);
      ui::EvUiWidget* check = W(c.check);
      ASSERT_NE(tile, nullptr);
      ASSERT_NE(check, nullptr);
      EXPECT_TRUE(Seen(tile));
      EXPECT_EQ(Seen(check), page == 0);
      for (const std::string& name : {std::string(tile->getText()), std::string(check->getText())}) {
        if (name.empty()) continue;
        EXPECT_EQ(SeenWithText(W("layCreateChar"), name), 1) << "\"" << name << "\" is in sight more than once";
      }
      EXPECT_FALSE(std::string(tile->getText()).empty() && std::string(check->getText()).empty()) << "unnamed";
      if (page == 0) {
        EXPECT_TRUE(Inside(check->GetRect(), tile->GetRect()))
            << RectText(check->GetRect()) << " outside the tile " << RectText(tile->GetRect());
      }
    }
  }
}

// The party form holds the chosen party's name in its title and its
// description under it, and is no taller than they need.
TEST_F(CreateLayerTest, ThePartyFormShowsThePartysNameAndDescriptionAndFitsThem) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    int party;
    const char* name;
    const char* description;
  } cases[] = {{0, "Blade", "BLADEDESC"}, {2, "Bell", "BELLDESC"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.party);
    ASSERT_NO_FATAL_FAILURE(ToRole(c.party));
    auto* form = dynamic_cast<ui::EvUiForm*>(W("layCreateChar.PhyleIndex"));
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->GetTitleBar(), nullptr);
    EXPECT_TRUE(Seen(form));
    EXPECT_TRUE(Seen(form->GetTitleBar())) << "the title bar is hidden";
    EXPECT_EQ(Title("layCreateChar.PhyleIndex"), c.name);
    ui::EvUiWidget* text = W("layCreateChar.PhyleIndex.PIndex");
    EXPECT_TRUE(Seen(text));
    EXPECT_EQ(std::string(text->getText()), c.description);
    const ui::SUiRect box = form->GetRect(), bar = form->GetTitleBar()->GetRect(), line = text->GetRect();
    EXPECT_TRUE(Inside(line, box)) << RectText(line) << " in " << RectText(box);
    EXPECT_TRUE(Inside(bar, box)) << RectText(bar) << " in " << RectText(box);
    EXPECT_LE(bar.bottom, line.top) << "the description lies under the title";
    EXPECT_LE(box.bottom - line.bottom, 12) << "empty below the description: " << RectText(box);
    client->SetStage("gs_select_char");
  }
}

// The role form ends a margin below the last thing shown in it, and no row
// of it stands far below the one before.
TEST_F(CreateLayerTest, TheRoleFormIsNoTallerThanWhatItShows) {
  ASSERT_TRUE(Start()) << All();
  ASSERT_NO_FATAL_FAILURE(ToRole(1));
  ui::EvUiWidget* form = W("layCreateChar.frNewChar");
  ASSERT_TRUE(Seen(form));
  std::vector<std::pair<int, int>> rows;  // top, bottom of each shown child
  ui::EvUiWidgetContainer* children = form->GetChildren();
  ASSERT_NE(children, nullptr);
  for (int i = 0; i < children->GetCount(); ++i) {
    ui::EvUiWidget* child = children->GetAt(i);
    if (Seen(child) && child->GetParent() == form && child->GetRect().bottom > child->GetRect().top)
      rows.emplace_back(child->GetRect().top, child->GetRect().bottom);
  }
  ASSERT_FALSE(rows.empty());
  std::sort(rows.begin(), rows.end());
  const ui::SUiRect box = form->GetRect();
  int lowest = box.top;
  for (const auto& row : rows) {
    EXPECT_LE(row.first - lowest, 40) << "a row at " << row.first << " under one ending at " << lowest;
    lowest = std::max(lowest, row.second);
  }
  EXPECT_LE(box.bottom - lowest, 24) << "empty below the last row: " << RectText(box) << ", last row ends at "
                                     << lowest;
}

TEST_F(CreateLayerTest, ReturnGoesBackAPageThenToTheSelection) {
  ASSERT_TRUE(Start()) << All();
  AddAccountRole(1);
  Enter();
  Click("layCreateChar.chkFactionMo");
  Click("layCreateChar.Lbkaiguan.btnJob0");
  ASSERT_TRUE(Shown("layCreateChar.frNewChar"));
  Click("layCreateChar.btReturn");
  EXPECT_EQ(layer->GetPage(), 0u);
  EXPECT_EQ(stage->GetStep(), 0u);
  EXPECT_TRUE(Checked("layCreateChar.chkFactionMo")) << "the lock is checked again";
  EXPECT_EQ(W("layCreateChar.lblTitle")->getText(), "PICKFACTION");
  EXPECT_TRUE(Shown("layCreateChar.PhyleIndex.PIndexFaction"));
  for (const char* hidden : {"layCreateChar.PhyleIndex.PIndex", "layCreateChar.frNewChar", "layCreateChar.Lbkaiguan",
                             "layCreateChar.btAccept"})
    EXPECT_FALSE(Shown(hidden)) << hidden;
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_create_char");
  Click("layCreateChar.btReturn");
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_select_char");
}

TEST_F(CreateLayerTest, TheServersRepliesShowTheirBoxesAndOnlyAcceptanceLeaves) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    uint8_t code;
    std::vector<std::string> boxes;
    const char* stageAfter;
  } cases[] = {{1, {"TAKEN"}, "gs_create_char"}, {3, {"FAILED"}, "gs_create_char"},
               {5, {"FULL"}, "gs_create_char"},  {6, {"CLOSED"}, "gs_create_char"},
               {0, {}, "gs_select_char"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    ASSERT_NO_FATAL_FAILURE(ToRole(2));
    TypeName("abc");
    ev_base::EvMemPacket p;
    p.LoadForRead(&c.code, 1, nullptr, 0);
    ASSERT_TRUE(stage->OnCmd(CGameStageCreateChar::MSG_CREATE_CHAR_RET, &p));
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_STREQ(client->GetCurrentStage()->GetName(), c.stageAfter);
    if (c.code != 0) {
      EXPECT_EQ(layer->GetPage(), 1u);
      EXPECT_EQ(W("layCreateChar.frNewChar.edbCharName")->getText(), "abc");
    } else {
      EXPECT_FALSE(layer->IsShown());
    }
    client->SetStage("gs_select_char");
  }
}

TEST_F(CreateLayerTest, ALostConnectionWhileShownAsksToGoBackToTheStart) {
  ASSERT_TRUE(Start()) << All();
  GetEventBroadcast()->BroadcastEvent0(&g_evDisconnectServer);
  EXPECT_TRUE(Boxes().empty()) << "hidden: no box";
  Enter();
  GetEventBroadcast()->BroadcastEvent0(&g_evDisconnectServer);
  ASSERT_EQ(Boxes(), std::vector<std::string>{"LOST"});
  ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
  box->m_okHandlers.Fire(nullptr, nullptr);
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_start");
}

}  // namespace
