// The select-character stage: role records from the role list with their
// limits, the world list and its preselected key, short and hostile bodies,
// the refusal boxes of world choice, rename and security password, the
// folders of the account's roles (never outside "misc/account"), the
// caption of a world choice and the hair, head and ride tables.
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "client_events.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "present/present_tables.h"
#include "shared/gs_misc/gs_misc.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

namespace select_char_test {

namespace {

using clienttest::Put;

std::vector<std::string>& Seen() {
  static std::vector<std::string> seen;
  return seen;
}
void OnServerInfoList(uintptr_t key, uintptr_t) {
  Seen().push_back("ReceiveServerInfoList " + std::to_string(*reinterpret_cast<const uint64_t*>(key)));
}
void OnRoleInfoList(uintptr_t role, uintptr_t flag) {
  Seen().push_back("ReceiveRoleInfoList " + std::to_string(*reinterpret_cast<const int64_t*>(role)) + " " +
                   std::to_string(EvWordToInt(flag)));
}
void OnReceivePP(uintptr_t kind, uintptr_t data) {
  std::string line = "ReceivePP " + std::to_string(EvWordToInt(kind));
  if (data) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    for (int i = 0; i < 3; ++i) line += " " + std::to_string(bytes[i]);
  }
  Seen().push_back(line);
}

// A role as the server lists it.
struct RoleDict {
  int64_t dbid;
  const char* name;
  int faction, party, level, appearance, changeName;
};

void ToDict(const RoleDict& r, ev_base::EvDict& dict) {
  ev_base::EvDictValue* v = dict.GetOrAdd("dbid");
  v->m_iType = ev_base::EVDICT_INT64;
  v->m_data.i64 = r.dbid;
  dict.GetOrAdd("name")->AllocString(r.name);
  const std::pair<const char*, int> ints[] = {{"faction", r.faction}, {"party", r.party}, {"level", r.level},
                                               {"appearance", r.appearance}, {"changename", r.changeName}};
  for (const auto& entry : ints) {
    ev_base::EvDictValue* i = dict.GetOrAdd(entry.first);
    i->m_iType = ev_base::EVDICT_INT;
    i->m_data.i = entry.second;
  }
}

// The body of a role list: count, dictionaries, last role id, time, the word
// beside it and the forbidden-faction mask.
// Answers the length written.
int WriteRoleList(ev_base::EvMemPacket& p, const std::vector<RoleDict>& roles, int64_t lastRole, uint8_t mask) {
  p.BeginWrite();
  p.WriteByte(static_cast<int>(roles.size()));
  for (const RoleDict& r : roles) {
    ev_base::EvDict dict;
    ToDict(r, dict);
    ev_base::EvDict::SerializePacket(p, dict);
  }
  uint32_t time = 1000, beside = 7;
  p.SerializeValue(lastRole);
  p.SerializeValue(time);
  p.SerializeValue(beside);
  p.SerializeValue(mask);
  const int length = p.GetBytePosition();
  p.BeginRead();
  return length;
}

ev_base::EvMemPacket Bytes(const std::vector<uint8_t>& bytes) {
  ev_base::EvMemPacket p;
  static const uint8_t none = 0;
  p.LoadForRead(bytes.empty() ? &none : bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  return p;
}

class SelectCharTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    Seen().clear();
    Put("local/chs/language/message.csv",
        "STRID,LAN\nunallowed_login,not allowed\nserver_maintenance,in maintenance\nmsg_login5,name taken\n"
        "msg_login24,name too long\nmsg_login7,name has bad words\nmsg_login22,rename refused\n"
        "msg_login23,rename failed\nmsg_security_pwd_error,wrong password\n");
    UseOwnUiFolder();
    clienttest::PutBoxesUi();
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/packed/ui/theme", "ui/theme"), 0);
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_TRUE(StartDesktopAt("ui/start.xml")) << All();
    CreateNetPacket();
    ev_base::EvEventBroadcast* b = GetEventBroadcast();
    b->SubscribeFunction(&g_evReceiveServerInfoList, OnServerInfoList);
    b->SubscribeFunction(&g_evReceiveRoleInfoList, OnRoleInfoList);
    b->SubscribeFunction(&g_evReceivePP, OnReceivePP);
    stage = dynamic_cast<CGameStageSelectChar*>(client->FindStage("gs_select_char"));
    // The account folder is the start stage's, made at login.
    Put("misc/account/acc/.keep", "");
    ASSERT_NE(stage, nullptr);
    client->SetSessionText(CGameClient::SESSION_ACCOUNT, "acc");
    client->SetSessionText(CGameClient::SESSION_SERVER_NAME, "world1");
  }
  void TearDown() override {
    ClientTest::TearDown();
    DeleteNetPacket();
  }
  // The texts of the visible message boxes, in order.
  std::vector<std::string> Boxes() const { return clienttest::VisibleBoxTexts(); }
  // Each result code sent alone as message `id`, the boxes closed before
  // it: the one box text it shows, or none for a null text.
  template <size_t N>
  void ExpectResultBoxes(int id, const std::pair<int, const char*> (&cases)[N]) {
    for (const auto& c : cases) {
      g_pUiMain->CloseMessageBoxes();
      ev_base::EvMemPacket p = Bytes({static_cast<uint8_t>(c.first)});
      EXPECT_TRUE(stage->OnCmd(id, &p)) << c.first;
      EXPECT_EQ(Boxes(), c.second ? std::vector<std::string>{c.second} : std::vector<std::string>{}) << c.first;
    }
  }
  CGameStageSelectChar* stage = nullptr;
};

// ---- role records ----------------------------------------------------------------

TEST(RoleInfoTest, AppearanceGivesHeadHairAndSexAndEveryLimitDropsTheRole) {
  struct Case {
    const char* what;
    int faction, party, appearance;
    bool kept;
    int head, hair, sex;
    const char* reason;
  };
  // 75 = 0b1001011: head 3, hair 1, sex 1; 93 = 0b1011101: head 5, hair 3, sex 1.
  const Case cases[] = {
      {"appearance 75", 1, 5, 75, true, 3, 1, 1, nullptr},
      {"appearance 93 breaks the head limit", 0, 0, 93, false, 5, 3, 1, "head"},
      {"hair 5", 0, 0, 5 << 3, false, 0, 5, 0, "hair"},
      {"hair 4, head 4, sex 0", 0, 0, (4 << 3) | 4, true, 4, 4, 0, nullptr},
      {"party 6", 0, 6, 0, false, 0, 0, 0, "party"},
      {"party -1", 0, -1, 0, false, 0, 0, 0, "party"},
      {"faction 2", 2, 0, 0, false, 0, 0, 0, "faction"},
      {"faction -1", -1, 0, 0, false, 0, 0, 0, "faction"},
  };
  for (const Case& c : cases) {
    ev_base::EvDict dict;
    ToDict({42, "r", c.faction, c.party, 10, c.appearance, 0}, dict);
    SRoleInfo info;
    const char* reason = nullptr;
    EXPECT_EQ(RoleInfoFromDict(dict, info, &reason), c.kept) << c.what;
    EXPECT_EQ(info.cHead, c.head) << c.what;
    EXPECT_EQ(info.cHair, c.hair) << c.what;
    EXPECT_EQ(info.cSex, c.sex) << c.what;
    EXPECT_STREQ(reason ? reason : "", c.reason ? c.reason : "") << c.what;
  }
}

TEST(RoleInfoTest, KeysOfOtherKindsReadAsTheirRulesSay) {
  struct Case {
    const char* what;
    std::function<void(ev_base::EvDictValue&)> set;
    int64_t dbid;
  };
  const Case cases[] = {
      {"64-bit unchanged", [](ev_base::EvDictValue& v) { v.m_iType = ev_base::EVDICT_INT64; v.m_data.i64 = 1LL << 40; },
       1LL << 40},
      {"32-bit sign-extended", [](ev_base::EvDictValue& v) { v.m_iType = ev_base::EVDICT_INT; v.m_data.i = -5; }, -5},
      {"float truncated", [](ev_base::EvDictValue& v) { v.m_iType = ev_base::EVDICT_FLOAT; v.m_data.f = 12.9f; }, 12},
      {"string gives 0", [](ev_base::EvDictValue& v) { v.AllocString("77"); }, 0},
  };
  for (const Case& c : cases) {
    ev_base::EvDict dict;
    c.set(*dict.GetOrAdd("dbid"));
    dict.GetOrAdd("changename")->m_iType = ev_base::EVDICT_FLOAT;
    dict.GetOrAdd("changename")->m_data.f = 3.0f;
    dict.GetOrAdd("level")->m_iType = ev_base::EVDICT_FLOAT;
    dict.GetOrAdd("level")->m_data.f = 7.8f;
    SRoleInfo info;
    EXPECT_TRUE(RoleInfoFromDict(dict, info, nullptr)) << c.what;
    EXPECT_EQ(info.llDbid, c.dbid) << c.what;
    EXPECT_EQ(info.cChangeName, 0) << c.what << ": a float is not an integer kind for \"changename\"";
    EXPECT_EQ(info.nLevel, 7) << c.what;
    EXPECT_EQ(info.strName, "") << c.what << ": a missing key reads as \"\"";
  }
}

// A float of the role list that no integer holds reads 0.
TEST(RoleInfoTest, AFloatWithNoIntegerReadsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float stored;
    int64_t dbid;
    int32_t level;
  } cases[] = {{12.9f, 12, 12}, {1e30f, 0, 0}, {-3.19e38f, 0, 0}, {3e9f, 3000000000LL, 0}, {nan, 0, 0}, {inf, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored));
    ev_base::EvDict dict;
    for (const char* key : {"dbid", "level"}) {
      ev_base::EvDictValue* v = dict.GetOrAdd(key);
      v->m_iType = ev_base::EVDICT_FLOAT;
      v->m_data.f = c.stored;
    }
    SRoleInfo info;
    EXPECT_TRUE(RoleInfoFromDict(dict, info, nullptr));
    EXPECT_EQ(info.llDbid, c.dbid);
    EXPECT_EQ(info.nLevel, c.level);
  }
}

TEST(RoleFolderTest, OnlyAPlainNameMayBecomeAFolder) {
  const std::pair<const char*, bool> cases[] = {
      {"hero", true},   {"英雄", true},    {"", false},       {".", false},    {"..", false},   {"a..b", false},
      {"a/b", false},   {"a\\b", false},   {"c:", false},     {"../x", false}, {"x.y", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeRoleFolder(c.first), c.second) << "[" << c.first << "]";
}

// ---- role list ------------------------------------------------------------------------

TEST_F(SelectCharTest, ARoleListKeepsTheRolesWithinTheLimitsAndMakesTheirFolders) {
  ev_base::EvMemPacket p(4096, 64);
  WriteRoleList(p,
                {{11, "alpha", 0, 0, 10, 75, 0},
                 {12, "beta", 1, 3, 20, 93, 0},  // head 5: dropped
                 {13, "gamma", 1, 2, 30, 0, 1},
                 {14, "delta", 0, 5, 40, 9, 0}},
                13, 2);
  EXPECT_EQ(stage->OnCmd(CGameStageSelectChar::MSG_LIST_CHAR, &p), true) << All();
  std::vector<std::string> names;
  for (const SRoleRecord& r : client->GetRoleList()) names.push_back(r.m_strText);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "gamma", "delta"}));
  EXPECT_EQ(Count("WARN Dropped role [beta]: head out of range"), 1) << All();
  EXPECT_EQ(stage->GetForbidFactionMask(), 2);
  for (const char* folder : {"misc/account/acc/world1", "misc/account/acc/world1/alpha",
                             "misc/account/acc/world1/gamma", "misc/account/acc/world1/delta"})
    EXPECT_TRUE(clienttest::Exists(folder)) << folder;
  EXPECT_FALSE(clienttest::Exists("misc/account/acc/world1/beta"));
  // The last role id names gamma; without the creature tables no showcase
  // model stands, so the id is broadcast without a selection.
  EXPECT_EQ(Seen(), std::vector<std::string>{"ReceiveRoleInfoList 13 1"});
  EXPECT_EQ(stage->GetSelectedRole(), nullptr);
}

TEST_F(SelectCharTest, WithoutALastRoleIdTheLoginRecordNamesTheRoleToPreselect) {
  struct Case {
    const char* what;
    const char* recorded;  // in the login record; the role's own settings say "alpha"
    int64_t chosen;
  } cases[] = {{"the recorded role", "delta", 14}, {"no such role: none, as no showcase model stands here", "omega", 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    client->GetSettings().SetString("User", "LastLoginRole", k.recorded, true);
    client->GetUserSettings().SetString("User", "LastLoginRole", "alpha", true);
    Seen().clear();
    ev_base::EvMemPacket p(4096, 64);
    WriteRoleList(p, {{11, "alpha", 0, 0, 10, 75, 0}, {13, "gamma", 1, 2, 30, 0, 1}, {14, "delta", 0, 5, 40, 9, 0}},
                  0, 0);
    EXPECT_EQ(stage->OnCmd(CGameStageSelectChar::MSG_LIST_CHAR, &p), true) << All();
    EXPECT_EQ(Seen(), std::vector<std::string>{"ReceiveRoleInfoList " + std::to_string(k.chosen) + " 1"});
  }
}

TEST_F(SelectCharTest, AnEmptyRoleListMakesNoFolderAndClearsTheSelection) {
  client->GetRoleList().push_back(SRoleRecord());
  ev_base::EvMemPacket p(256, 16);
  WriteRoleList(p, {}, 0, 0);
  EXPECT_TRUE(stage->OnCmd(CGameStageSelectChar::MSG_LIST_CHAR, &p));
  EXPECT_TRUE(client->GetRoleList().empty());
  EXPECT_FALSE(clienttest::Exists("misc/account/acc/world1"));
  EXPECT_EQ(stage->GetSelectedRole(), nullptr);
  EXPECT_EQ(stage->GetSelectedIndex(), -1);
  EXPECT_EQ(Seen(), std::vector<std::string>{"ReceiveRoleInfoList 0 1"});
}

TEST_F(SelectCharTest, ServerSentNamesNeverMakeAFolderOutsideTheAccountFolder) {
  struct Case {
    const char* server;
    const char* role;
    const char* escaped;
  };
  const Case cases[] = {
      {"..", "x", "misc/account/acc/x"},
      {"w", "../../../evil", "misc/evil"},
      {"w", "..", "misc/account/acc/w/.."},
      {"a/b", "r", "misc/account/acc/a/b"},
  };
  for (const Case& c : cases) {
    client->SetSessionText(CGameClient::SESSION_SERVER_NAME, c.server);
    ev_base::EvMemPacket p(1024, 16);
    WriteRoleList(p, {{1, c.role, 0, 0, 1, 0, 0}}, 0, 0);
    EXPECT_TRUE(stage->OnCmd(CGameStageSelectChar::MSG_LIST_CHAR, &p)) << c.role;
    EXPECT_EQ(client->GetRoleList().size(), 1u) << "the role itself is kept: " << c.role;
    EXPECT_GE(Count("ERRO Refused role folder"), 1) << c.role;
  }
  EXPECT_FALSE(clienttest::Exists("misc/evil"));
  EXPECT_FALSE(clienttest::Exists("misc/account/acc/x"));
  EXPECT_FALSE(clienttest::Exists("misc/account/acc/a"));
}

TEST_F(SelectCharTest, HostileRoleListsAnswerOneAndNeverCrash) {
  ev_base::EvMemPacket whole(4096, 64);
  const int length = WriteRoleList(whole, {{11, "alpha", 0, 0, 10, 75, 0}, {13, "gamma", 1, 2, 30, 0, 1}}, 11, 1);
  std::vector<uint8_t> bytes(whole.GetByteBuffer(), whole.GetByteBuffer() + length);
  // Every cut of a good list, then a count promising more than is there and
  // bytes of noise.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    ev_base::EvMemPacket p = Bytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    EXPECT_EQ(stage->OnListChar(&p), 1) << "cut at " << cut;
  }
  std::vector<uint8_t> noise = {200};
  for (int i = 0; i < 300; ++i) noise.push_back(static_cast<uint8_t>(i * 37 + 11));
  ev_base::EvMemPacket p = Bytes(noise);
  EXPECT_EQ(stage->OnListChar(&p), 1);
  ev_base::EvMemPacket good = Bytes(bytes);
  EXPECT_EQ(stage->OnListChar(&good), 0);
  EXPECT_EQ(client->GetRoleList().size(), 2u);
}

// ---- world list ---------------------------------------------------------------------------

TEST_F(SelectCharTest, AServerListIsReadToItsLastBitAndPreselectsTheLastServer) {
  // The last server comes from the login record the in-game stage writes,
  // not from a role's own settings.
  client->GetSettings().SetString("User", "LastLoginServer", "beta", true);
  client->GetUserSettings().SetString("User", "LastLoginServer", "alpha", true);
  struct World {
    uint64_t key;
    const char* name;
  };
  auto list = [](const std::vector<World>& worlds) {
    ev_base::EvMemPacket p(1024, 64);
    p.BeginWrite();
    for (const World& w : worlds) {
      uint32_t one = 1, flag = 1, a = 3, b = 4;
      uint8_t c = 9;
      uint64_t key = w.key;
      p.SerializeBits(&one, 1);
      p.SerializeValue(key);
      p.WriteString(w.name);
      p.SerializeValue(a);
      p.SerializeValue(b);
      p.SerializeBits(&flag, 1);
      p.SerializeValue(c);
    }
    uint32_t zero = 0;
    p.SerializeBits(&zero, 1);
    p.BeginRead();
    return p;
  };
  ev_base::EvMemPacket two = list({{7, "alpha"}, {8, "beta"}});
  EXPECT_TRUE(stage->OnCmd(CGameStageSelectChar::MSG_SERVER_LIST, &two));
  ASSERT_EQ(stage->GetServerList().size(), 2u);
  EXPECT_EQ(stage->GetServerList().back().dwValueB, 4u);
  EXPECT_TRUE(stage->GetServerList().back().bFlag);
  EXPECT_EQ(stage->GetServerList().back().cValueC, 9);
  ev_base::EvMemPacket none = list({});
  EXPECT_TRUE(stage->OnCmd(CGameStageSelectChar::MSG_SERVER_LIST, &none));
  EXPECT_TRUE(stage->GetServerList().empty());
  EXPECT_EQ(Seen(), (std::vector<std::string>{"ReceiveServerInfoList 8", "ReceiveServerInfoList 0"}));
  // A list cut inside its second entry keeps the first and answers 1.
  ev_base::EvMemPacket cut = Bytes({});
  EXPECT_EQ(stage->OnServerList(&cut), 1);
}

TEST_F(SelectCharTest, SelectServerSendsNothingForKeyZeroOrAnIndexOutOfTheList) {
  EXPECT_FALSE(stage->SelectServer(0));
  EXPECT_FALSE(stage->SelectServer(-1));
}

TEST_F(SelectCharTest, TheLoginRemainderGivesTheListOrThePinRequests) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool ok;
    const char* seen;
  };
  const Case cases[] = {
      {{1}, true, "ReceivePP 1"},
      {{2, 5, 6, 7}, true, "ReceivePP 2 5 6 7"},
      {{2, 5, 6}, false, nullptr},
      {{3}, false, nullptr},
      {{}, false, nullptr},
  };
  for (const Case& c : cases) {
    Seen().clear();
    ev_base::EvMemPacket p = Bytes(c.bytes);
    EXPECT_EQ(stage->ReadLoginResult(&p), c.ok);
    EXPECT_EQ(Seen(), c.seen ? std::vector<std::string>{c.seen} : std::vector<std::string>{});
  }
}

TEST_F(SelectCharTest, TheWorldCaptionNamesTheServerAndTheVersion) {
  client->SetSessionText(CGameClient::SESSION_TITLE1, "Game");
  client->SetSessionText(CGameClient::SESSION_TITLE2, "");
  client->SetSessionText(CGameClient::SESSION_VERSION_TAG, "");
  client->SetSessionText(CGameClient::SESSION_GAME_NAME, "Name");
  client->SetSessionText(CGameClient::SESSION_RES_VERSION, "77");
  client->SetSessionText(CGameClient::SESSION_TITLE3, "sfx");
  EXPECT_EQ(CGameStageSelectChar::MakeCaption(*client, "W"), "Game | W | Name 1.2.1188.77 sfx");
  client->SetSessionText(CGameClient::SESSION_TITLE2, "Region");
  client->SetSessionText(CGameClient::SESSION_VERSION_TAG, "Tag");
  EXPECT_EQ(CGameStageSelectChar::MakeCaption(*client, "W"), "Game | Region | W | Tag 1.2.1188.77 sfx");
}

// ---- game entry ------------------------------------------------------------------------------

// The server's 1103 names the event set and counts its events; only a count
// that agrees with the client's own set enters the game, and the client's
// remote ids stay as its own sort made them.
TEST_F(SelectCharTest, GameEntryReadsTheSetNameAndCountOnly) {
  EvEventSet* set = GetServerClientEventSet();
  int filled = 0;
  for (int i = 0; i < EvEvent::GetCount(); ++i) filled += set->GetItem(i) != nullptr;
  ASSERT_GT(filled, 0);
  const EvEvent* first = set->GetItem(1);
  ASSERT_NE(first, nullptr);
  const struct {
    const char* what;
    const char* name;
    int count;
    bool enters;
  } cases[] = {
      {"the client's count", "ServerClient", filled, true},
      {"one more", "ServerClient", filled + 1, false},
      {"one less", "ServerClient", filled - 1, false},
      {"another set", "ClientServer", filled, false},
  };
  for (const auto& k : cases) {
    client->SetStage("gs_select_char");
    ev_base::EvMemPacket p;
    p.BeginWrite();
    p.WriteString(k.name);
    p.WriteU16(static_cast<uint16_t>(k.count));
    p.BeginRead();
    EXPECT_EQ(stage->OnCmd(1103, &p), k.enters) << k.what << All();
    EXPECT_EQ(std::string(client->GetCurrentStage()->GetName()), k.enters ? "gs_game" : "gs_select_char") << k.what;
    EXPECT_EQ(set->GetItem(1), first) << k.what;
    EXPECT_EQ(first->GetRemoteID(), 1) << k.what;
  }
  // Names and ids after the count, as a renumbering form would send them,
  // are not read: the count alone decides.
  client->SetStage("gs_select_char");
  ev_base::EvMemPacket p;
  p.BeginWrite();
  p.WriteString("ServerClient");
  p.WriteU16(static_cast<uint16_t>(filled));
  p.WriteString(first->GetName());
  p.WriteU16(7);
  p.BeginRead();
  EXPECT_TRUE(stage->OnCmd(1103, &p)) << All();
  EXPECT_EQ(first->GetRemoteID(), 1);
  client->SetStage("gs_select_char");
}

// ---- short bodies and refusals ---------------------------------------------------------------

TEST_F(SelectCharTest, EveryMessageAnswersOneForAShortBody) {
  const int ids[] = {5001, 5002, 5003, 5004, 1101, 1102, 1103, 3, 1121, 1128, 1129, 1130, 1131};
  for (int id : ids) {
    ev_base::EvMemPacket p = Bytes({});
    EXPECT_FALSE(stage->OnCmd(id, &p)) << id;
  }
  ev_base::EvMemPacket redir = Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 2, 0, 'h', 0});
  EXPECT_FALSE(stage->OnCmd(5004, &redir)) << "no port";
  EXPECT_EQ(stage->GetRedirHost(), "") << "nothing is stored from a short redirect";
}

TEST_F(SelectCharTest, WorldChoiceResultsShowTheirRefusal) {
  const std::pair<int, const char*> cases[] = {
      {0, nullptr}, {1, "in maintenance"}, {2, "in maintenance"}, {3, "not allowed"}, {9, "in maintenance"}};
  ExpectResultBoxes(5003, cases);
}

TEST_F(SelectCharTest, RenameResultsShowTheirTextAndZeroShowsNothing) {
  const std::pair<int, const char*> cases[] = {{0, nullptr},
                                               {1, "name taken"},
                                               {2, "name too long"},
                                               {3, "name has bad words"},
                                               {4, "rename refused"},
                                               {5, "rename failed"},
                                               {6, nullptr}};
  ExpectResultBoxes(1131, cases);
}

TEST_F(SelectCharTest, ANewNameTheRulesRefuseShowsTheirHintAndSendsNothing) {
  ASSERT_NE(g_pUiMain, nullptr);
  CNameCheck* rule = GetNameCheck();
  rule->Setup("", true, false, false, "");  // letters only
  struct Case {
    const char* name;
    bool refused;
  } cases[] = {{"abc", false}, {"ab1", true}, {"a b", true}, {"ab/cd", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_pUiMain->CloseMessageBoxes();
    g_pUiMain->Update(0);
    const size_t before = g_pUiMain->GetMessageBoxCount();
    stage->OnRenameOk(c.name);
    // No role is selected: a name that passes has nothing to rename.
    if (!c.refused) {
      EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), before);
      continue;
    }
    ASSERT_EQ(g_pUiMain->GetMessageBoxCount(), before + 1);
    ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(before);
    EXPECT_TRUE(box->IsFormVisible());
    EXPECT_EQ(box->GetMessage()->getText(), rule->GetHint());
    EXPECT_FALSE(box->GetCancelButton()->getVisible());
  }
  rule->Reset();
}

TEST_F(SelectCharTest, SecurityPasswordMessagesNeedKindOne) {
  ev_base::EvMemPacket kind2 = Bytes({2, 0, 5, 0, 0, 0, 6, 0, 0, 0});
  EXPECT_EQ(stage->OnCheckSecurityPwd(&kind2), 1);
  EXPECT_EQ(stage->GetSecurityAsks(), 0);
  ev_base::EvMemPacket kind1 = Bytes({1, 0, 5, 0, 0, 0, 6, 0, 0, 0});
  EXPECT_EQ(stage->OnCheckSecurityPwd(&kind1), 0);
  EXPECT_EQ(stage->GetSecurityAsks(), 1);
  EXPECT_EQ(stage->GetSecurityValue(1), 6u);
  // Kind 1 asks through a visible input box of the UI root.
  size_t asking = 0;
  for (size_t i = 0; g_pUiMain && i < g_pUiMain->GetInputBoxCount(); ++i)
    if (g_pUiMain->GetInputBox(i)->IsFormVisible()) ++asking;
  EXPECT_EQ(asking, 1u);
  ev_base::EvMemPacket wrong = Bytes({1, 0, 0, 0, 0, 0});
  EXPECT_EQ(stage->OnCheckSecurityPwdRet(&wrong), 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"wrong password"});
  ev_base::EvMemPacket right = Bytes({2, 0, 0, 0, 0, 0});
  EXPECT_EQ(stage->OnCheckSecurityPwdRet(&right), 1);
}

TEST_F(SelectCharTest, RightButtonResetsTheRotationWithoutASelection) {
  stage->SetRotation(1.5f);
  stage->OnRButtonDown(3, 4);
  EXPECT_EQ(stage->GetRotation(), 0.0f);
  EXPECT_EQ(stage->GetSelectedRole(), nullptr);
  EXPECT_TRUE(stage->SelectRole(-1));
  EXPECT_TRUE(stage->SelectRole(6));
  EXPECT_EQ(stage->GetSelectedRoleInfo(), nullptr);
  EXPECT_FALSE(stage->EnterGame());
  EXPECT_FALSE(stage->DeleteRole());
}

TEST_F(SelectCharTest, NewRoleNamesFollowTheLeastRule) {
  const std::pair<const char*, bool> cases[] = {
      {"hero", true}, {"", false}, {"a b", false}, {"a/b", false}, {"..", false},
      {"0123456789012345678901234567890", true}, {"01234567890123456789012345678901", false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidRoleName(c.first), c.second) << "[" << c.first << "]";
}

// ---- tables ------------------------------------------------------------------------------------

TEST_F(SelectCharTest, HairHeadAndRideTablesFillTheirGridFromTheTitleRow) {
  Put("local/common/creature/new_role_hair.csv",
      "note,,,,,\nparty,sex,hair,hairSkin,hairName,hairSkinCreate\n0,0,0,h000.kos,n0,c0\n5,1,4,h514.kos,n514,c514\n"
      "5,1,4,h514b.kos,n514b,c514b\n");
  Put("local/common/creature/new_role_head.csv", "party,sex,head,headSkin,headName,headSkinCreate\n2,1,3,f213,m,c\n");
  Put("local/common/creature/ride.csv",
      "model,ride_pose_wait,ride_pose_walk,ride_pose_waiting,speed\nhorse,w1,k1,g1,1.5\nhorse,w2,k2,g2,2.5\n");
  CPresentTables tables;
  ASSERT_EQ(tables._LoadResource(), 1) << All();
  EXPECT_EQ(tables.GetHair(0, 0, 0)->strSkin, "h000.kos");
  EXPECT_EQ(tables.GetHair(5, 1, 4)->strSkin, "h514b.kos") << "a later row overwrites";
  EXPECT_EQ(tables.GetHair(5, 1, 4)->strSkinCreate, "c514b");
  EXPECT_EQ(tables.GetHair(5, 2, 4), nullptr);
  EXPECT_EQ(tables.GetHead(2, 1, 3)->strSkin, "f213");
  ASSERT_NE(tables.GetRide("horse"), nullptr);
  EXPECT_EQ(tables.GetRide("horse")->strPoseWait, "w1") << "the first row stays";
  EXPECT_FLOAT_EQ(tables.GetRide("horse")->fSpeed, 1.5f);

  struct Bad {
    const char* what;
    const char* text;
  };
  const Bad bad[] = {{"no title row", "a,b,c\n1,2,3\n"},
                     {"party 6", "party,sex,hair,hairSkin,hairName,hairSkinCreate\n6,0,0,x,y,z\n"},
                     {"hair 5", "party,sex,hair,hairSkin,hairName,hairSkinCreate\n0,0,5,x,y,z\n"},
                     {"sex -1", "party,sex,hair,hairSkin,hairName,hairSkinCreate\n0,-1,0,x,y,z\n"}};
  for (const Bad& b : bad) {
    Put("local/common/creature/new_role_hair.csv", b.text);
    CPresentTables other;
    EXPECT_EQ(other._LoadHairTable(), 0) << b.what;
  }
  std::remove("local/common/creature/ride.csv");
  CPresentTables noRide;
  EXPECT_EQ(noRide._LoadRideTable(), 0);
}

}  // namespace

}  // namespace select_char_test
