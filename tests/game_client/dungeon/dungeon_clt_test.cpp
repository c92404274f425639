// The client's dungeon system: the running dungeon kept from the server's
// data and dictionary updates, the message form with its result line, the
// bulletin's fade, the kill label's rise and fade at any frame rate, the
// score list and its order, the throttled quit requests and the room
// request boxes; hostile packets give a line and change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "dungeon_clt_fixture.h"
#include "game_client.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_dungeon/dungeon_events.h"
#include "shared/gs_creature/game_world.h"
#include "support/call_log.h"
#include "ui/evui_widget.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_listbox.h"

using namespace dungeonclt;

namespace {

ev_base::EvMemPacket ValuePacket(int32_t value) {
  ev_base::EvMemPacket p(256, 0);
  p.BeginWrite();
  ev_base::EvDictValue v;
  v.m_iType = 2;  // an integer
  v.m_data.i = value;
  ev_base::EvDictValue::SerializePacket(p, v);
  return p;
}

ev_base::EvMemPacket DictPacket(const std::vector<std::pair<const char*, int32_t>>& entries) {
  ev_base::EvMemPacket p(1024, 0);
  p.BeginWrite();
  ev_base::EvDict d;
  for (const auto& e : entries) DungeonDictSetInt(d, e.first, e.second);
  ev_base::EvDict::SerializePacket(p, d);
  return p;
}

std::string Rich(const std::string& text) {
  return "<UiRichText><Line><Items><Item text=\"" + text + "\"/></Items></Line></UiRichText>";
}

std::vector<std::vector<std::string>> Rows(ui::EvUiListBox* list) {
  std::vector<std::vector<std::string>> rows;
  for (int32_t r = 0; list && r < list->getLineCount(); ++r) {
    std::vector<std::string> row;
    for (int32_t c = 0; c < 3; ++c) row.push_back(list->GetItemText(r, c));
    rows.push_back(row);
  }
  return rows;
}

uint32_t CellColour(ui::EvUiListBox* list, int32_t row, int32_t col) {
  ui::SUiListCell* cell = list->GetItem(row, col);
  return cell && cell->pWidget ? cell->pWidget->GetTextColor() : 0;
}

class DungeonClientTest : public DungeonCltTest {
 protected:
  // "sev_dungeon_data" as the server sends it to the dungeon system: the
  // event's remote id, the dungeon id, then the first `bytes` bytes of the
  // record (all of them when negative) as the packet argument.
  void DeliverData(int32_t id, const ev_base::EvMemPacket& written, int bytes = -1) {
    using ev_base::EvMemPacket;
    EvMemPacket record(EvMemPacket::MAX_BYTES, 0);
    record.BeginWrite();
    ASSERT_TRUE(record.WriteBytes(written.GetByteBuffer(), bytes < 0 ? written.GetBytePosition() : bytes));
    std::vector<uint8_t> saved(static_cast<size_t>(record.GetSaveSize()));
    int size = static_cast<int>(saved.size());
    ASSERT_TRUE(record.SaveToBuffer(saved.data(), &size));
    EvMemPacket out(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
    out.BeginWrite();
    ASSERT_TRUE(out.WriteU16(static_cast<uint16_t>(g_evSevDungeonData.GetRemoteID())));
    ASSERT_TRUE(out.WriteBytes(&id, 4));
    ASSERT_TRUE(out.WriteBlock(saved.data(), size));
    EvMemPacket in(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
    ASSERT_TRUE(in.LoadRaw(out.GetByteBuffer(), out.GetBytePosition(), out.GetBitBuffer(), out.GetBitPosition()));
    in.BeginRead();
    ASSERT_TRUE(sender.ReceiveEvent(&in, dungeon)) << All();
  }
  static ev_base::EvMemPacket Written(int32_t id, int32_t classId) {
    CDungeon record;
    record.m_objectId = id;
    record.m_classId = classId;
    record.SetDataInt("round", 4);
    ev_base::EvMemPacket p(4096, 0);
    p.BeginWrite();
    record.Serialize(p);
    return p;
  }
};

}  // namespace

TEST_F(DungeonClientTest, StartsWithItsPanelsBoundAndHidden) {
  ASSERT_TRUE(StartDungeon()) << All();
  ASSERT_NE(panels, nullptr);
  ASSERT_NE(op, nullptr);
  for (ui::EvUiWidget* w : {panels->m_pMsgForm, panels->m_pProtectForm, panels->m_pEscortForm,
                            panels->m_pScoreButton, panels->m_pScoreForm, panels->m_pKiller}) {
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->getVisible()) << w->GetFullName();
  }
  ASSERT_NE(panels->m_pScoreList, nullptr);
  EXPECT_EQ(panels->m_pScoreList->GetColumnCount(), 3);
  EXPECT_EQ(panels->m_pScoreList->GetColumnWidth(1), 56);
  for (ui::EvUiWidget* w : {panels->m_pSelfCheck, panels->m_pOtherCheck})
    EXPECT_TRUE(dynamic_cast<ui::EvUiCheckButton*>(w)->GetChecked());
  EXPECT_FALSE(Logged("Can't find widget")) << All();
}

TEST_F(DungeonClientTest, InitFailsWithoutTheBannedWordTable) {
  EXPECT_FALSE(StartDungeon(false));
  EXPECT_TRUE(LoggedPart("banned_chat_and_name.csv")) << All();
}

TEST_F(DungeonClientTest, DataTwiceUpdatesOneRecordAndEndStampsIt) {
  ASSERT_TRUE(StartDungeon()) << All();
  dungeon->Event_DungeonEnd(7, 1);  // never received: nothing
  EXPECT_EQ(dungeon->FindDungeon(7), nullptr);
  SendDungeon(7, 1, {{"Me", 1, 0, 0, 1}}, {});
  CDungeon* first = dungeon->FindDungeon(7);
  ASSERT_NE(first, nullptr);
  SendDungeon(7, 2, {{"Me", 1, 3, 0, 1}, {"Ann", 2, 1, 1, 1}}, {{"Bob", 3, 0, 2, 1}});
  EXPECT_EQ(dungeon->FindDungeon(7), first);
  EXPECT_EQ(dungeon->CountDungeons(0), 1);
  EXPECT_EQ(first->m_classId, 2);
  EXPECT_EQ(first->m_side1.CountActors(), 2);
  EXPECT_EQ(first->m_endTime, 0);
  dungeon->Event_DungeonEnd(7, 2);
  EXPECT_EQ(first->m_winner, 2);
  EXPECT_EQ(first->m_endTime, static_cast<int32_t>(GetServerTime()));
  EXPECT_EQ(dungeon->CountDungeons(0), 1);
}

TEST_F(DungeonClientTest, ARecordThatNamesAnotherIdMovesToThatId) {
  ASSERT_TRUE(StartDungeon()) << All();
  SendDungeon(7, 1, {}, {});
  CDungeon* record = dungeon->FindDungeon(7);
  SendDungeon(9, 1, {}, {});
  // Key 7, but the record says 9: the table holds it under 9 only, once.
  CDungeon body;
  body.m_objectId = 9;
  body.m_classId = 1;
  ev_base::EvMemPacket p(1024, 0);
  p.BeginWrite();
  body.Serialize(p);
  ev_base::EvMemPacket in = Exact(p);
  dungeon->Event_DungeonData(7, &in);
  EXPECT_EQ(dungeon->FindDungeon(7), nullptr);
  EXPECT_EQ(dungeon->FindDungeon(9), record);
  EXPECT_EQ(dungeon->CountDungeons(0), 1);
}

TEST_F(DungeonClientTest, RecordsWithoutADungeonIdAreDroppedAndNeverPileUp) {
  ASSERT_TRUE(StartDungeon()) << All();
  DeliverData(7, Written(7, 1));
  CDungeon* known = dungeon->FindDungeon(7);
  ASSERT_NE(known, nullptr) << All();
  ASSERT_EQ(dungeon->GetRecords().size(), 1u);
  const struct {
    const char* what;
    int32_t eventId, recordId;
    int bytes;
  } cases[] = {
      {"a record of id 0", 0, 0, -1},      {"a record of id 0 for a known one", 7, 0, -1},
      {"no bytes", 0, 5, 0},               {"cut inside the id", 0, 5, 3},
      {"cut inside the id of a known one", 7, 5, 2},
  };
  lines.clear();
  for (int round = 0; round < 3; ++round)
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      DeliverData(c.eventId, Written(c.recordId, 2), c.bytes);
      if (HasFatalFailure()) return;
      EXPECT_EQ(dungeon->GetRecords().size(), 1u);
      EXPECT_EQ(dungeon->CountDungeons(0), 1);
      EXPECT_EQ(dungeon->FindDungeon(7), known);
      EXPECT_EQ(known->m_classId, 1) << "the known record is left as it was";
    }
  EXPECT_TRUE(LoggedPart("names no dungeon")) << All();
  // A record of a real id is kept, once however often it comes.
  for (int round = 0; round < 3; ++round) DeliverData(0, Written(9, 2));
  EXPECT_EQ(dungeon->GetRecords().size(), 2u);
  ASSERT_NE(dungeon->FindDungeon(9), nullptr);
  EXPECT_EQ(dungeon->FindDungeon(9)->m_classId, 2);
}

TEST_F(DungeonClientTest, DictionaryUpdatesMergeOrSetOneKey) {
  ASSERT_TRUE(StartDungeon()) << All();
  SendDungeon(7, 1, {{"Me", 1, 2, 1, 1}}, {{"Bob", 3, 0, 0, 1}});
  Enter(7);
  CDungeon* d = dungeon->FindDungeon(7);
  SDungeonActor* actor = d->FindActor(1);
  ASSERT_NE(actor, nullptr);
  struct Case {
    const char* key;
    bool dict;
    int32_t k, bk;
  } cases[] = {{"", true, 5, 1}, {"bk", false, 5, 4}, {"k", false, 9, 4}};
  for (const Case& c : cases) {
    ev_base::EvMemPacket p = Exact(c.dict ? DictPacket({{"k", 5}}) : ValuePacket(c.key[0] == 'k' && !c.key[1] ? 9 : 4));
    dungeon->Event_ActorDictUpdate(1, &p, c.key);
    EXPECT_EQ(actor->GetDataInt("k"), c.k) << c.key;
    EXPECT_EQ(actor->GetDataInt("bk"), c.bk) << c.key;
  }
  // The dungeon's own dictionary: an empty key keeps what it does not name.
  ev_base::EvMemPacket merge = Exact(DictPacket({{"score", 3}}));
  dungeon->Event_DungeonDictUpdate(0, &merge, "");
  EXPECT_EQ(d->GetDataInt("score"), 3);
  EXPECT_EQ(d->GetDataInt("round"), 1);
  ev_base::EvMemPacket one = Exact(ValuePacket(8));
  dungeon->Event_DungeonDictUpdate(0, &one, "round");
  EXPECT_EQ(d->GetDataInt("round"), 8);
  EXPECT_EQ(d->GetDataInt("score"), 3);
}

TEST_F(DungeonClientTest, HostileDictionaryUpdatesChangeNothing) {
  ASSERT_TRUE(StartDungeon()) << All();
  SendDungeon(7, 1, {{"Me", 1, 2, 1, 1}}, {});
  Enter(7);
  SDungeonActor* actor = dungeon->FindDungeon(7)->FindActor(1);
  // A value cut short: one byte of a four-byte integer.
  ev_base::EvMemPacket cut = Exact(ValuePacket(7), 2);
  dungeon->Event_ActorDictUpdate(1, &cut, "k");
  EXPECT_EQ(actor->GetDataInt("k"), 2);
  // An actor the dungeon does not hold, and a player in no dungeon.
  ev_base::EvMemPacket v = Exact(ValuePacket(50));
  lines.clear();
  dungeon->Event_ActorDictUpdate(99, &v, "k");
  EXPECT_TRUE(LoggedPart("actor 99 is not in the player's dungeon")) << All();
  Enter(0);
  dungeon->Event_ActorDictUpdate(1, &v, "k");
  dungeon->Event_DungeonDictUpdate(0, &v, "round");
  EXPECT_EQ(actor->GetDataInt("k"), 2);
  EXPECT_EQ(dungeon->FindDungeon(7)->GetDataInt("round"), 1);
  dungeon->Event_ActorDictUpdate(1, nullptr, "k");
}

TEST_F(DungeonClientTest, CutShortAndLyingDungeonRecordsKeepWhatRead) {
  ASSERT_TRUE(StartDungeon()) << All();
  // A header, an empty dictionary, then a side counting 500 actors it does not hold.
  ev_base::EvMemPacket p(1024, 0);
  p.BeginWrite();
  int32_t id = 11, cls = 1, t = 0;
  int64_t key = 0;
  uint8_t b = 0;
  p.SerializeValue(id);
  p.SerializeValue(key);
  p.SerializeValue(cls);
  p.SerializeValue(t);
  p.SerializeValue(t);
  p.SerializeValue(b);
  p.SerializeValue(b);
  p.SerializeValue(t);
  ev_base::EvDict empty;
  ev_base::EvDict::SerializePacket(p, empty);
  std::string name = "red";
  p.SerializeStdString(name);
  uint16_t count = 500;
  p.SerializeValue(count);
  lines.clear();
  ev_base::EvMemPacket lying = Exact(p);
  dungeon->Event_DungeonData(11, &lying);
  CDungeon* d = dungeon->FindDungeon(11);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_side1.m_name, "red");
  EXPECT_EQ(d->m_side1.CountActors(), 0);
  EXPECT_TRUE(LoggedPart("the data of dungeon 11 was cut short")) << All();
  // Bytes that end in the header.
  ev_base::EvMemPacket shortPacket(16, 0);
  shortPacket.BeginWrite();
  int32_t id2 = 12;
  shortPacket.SerializeValue(id2);
  ev_base::EvMemPacket cutHeader = Exact(shortPacket);
  dungeon->Event_DungeonData(12, &cutHeader);
  dungeon->Event_DungeonData(13, nullptr);
}

TEST_F(DungeonClientTest, ASecondMessageChangesOnlyTheContent) {
  ASSERT_TRUE(StartDungeon()) << All();
  dungeon->Event_MsgShow(0, Rich("first").c_str(), false, true, 0);
  ASSERT_TRUE(panels->m_pMsgForm->getVisible());
  EXPECT_TRUE(panels->m_pMsgQuit->getVisible());
  dungeon->Event_MsgShow(0, Rich("second").c_str(), true, false, 0);
  EXPECT_TRUE(panels->m_pMsgQuit->getVisible());
  EXPECT_NE(panels->m_pMsgContent->getText().find("second"), std::string::npos);
  dungeon->Event_MsgHide(0);
  EXPECT_FALSE(panels->m_pMsgForm->getVisible());
  // Data naming another class: the form names the new one.
  SendDungeon(7, 1, {}, {});
  Enter(7);
  dungeon->Event_MsgHide(0);
  dungeon->Event_MsgShow(0, Rich("arena").c_str(), false, false, 0);
  EXPECT_EQ(panels->m_pMsgName->getText(), "Arena");
  SendDungeon(7, 2, {}, {});
  dungeon->Event_MsgHide(0);
  dungeon->Event_MsgShow(0, Rich("third").c_str(), false, false, 0);
  EXPECT_EQ(panels->m_pMsgName->getText(), "Escort");
  EXPECT_FALSE(panels->m_pMsgQuit->getVisible());
  // Text that is not markup leaves a line; the form stays up.
  lines.clear();
  dungeon->Event_MsgShow(0, "<broken", false, false, 0);
  EXPECT_TRUE(LoggedPart("not rich text")) << All();
  EXPECT_TRUE(panels->m_pMsgForm->getVisible());
}

TEST_F(DungeonClientTest, TheResultLineNamesWinOnlyForTheWinningSide) {
  ASSERT_TRUE(StartDungeon()) << All();
  const int32_t myId = me->GetObjectId();
  const struct {
    const char* what;
    int32_t endTime;
    uint8_t winner;
    bool inSide1;
    const char* line;  // null: hidden
  } cases[] = {
      {"running", 0, 1, true, nullptr},   {"won", 50, 1, true, "WON"},       {"lost", 50, 2, true, "LOST"},
      {"no winner", 50, 0, true, "LOST"}, {"no side", 50, 1, false, "LOST"},
  };
  for (const auto& c : cases) {
    SendDungeon(7, 1, c.inSide1 ? std::vector<SActor>{{"Me", myId, 0, 0, 1}} : std::vector<SActor>{},
                {{"Bob", myId + 1, 0, 0, 1}}, c.endTime, c.winner);
    Enter(7);
    dungeon->Event_MsgHide(0);
    dungeon->Event_MsgShow(0, "x", false, false, 0);
    EXPECT_EQ(panels->m_pMsgName->getText(), "Arena") << c.what;
    if (!c.line) {
      EXPECT_FALSE(panels->m_pMsgState->getVisible()) << c.what;
    } else {
      EXPECT_TRUE(panels->m_pMsgState->getVisible()) << c.what;
      EXPECT_EQ(panels->m_pMsgState->getText(), c.line) << c.what;
    }
  }
}

TEST_F(DungeonClientTest, TheBulletinFadesToHalfFromTenToTwelveSeconds) {
  ASSERT_TRUE(StartDungeon()) << All();
  SendDungeon(7, 1, {}, {});
  Enter(7);
  g_frameMs = 5000;
  dungeon->Event_Bulletin("hold the gate");
  EXPECT_EQ(panels->m_pProtectInfo->getText(), "hold the gate");
  const struct {
    uint32_t age;
    float alpha;
  } cases[] = {{0, 1.0f}, {10000, 1.0f}, {11000, 0.75f}, {12000, 0.5f}, {30000, 0.5f}};
  for (const auto& c : cases) {
    g_frameMs = 5000 + c.age;
    dungeon->Update(16);
    EXPECT_NEAR(panels->m_pProtectInfo->GetAlpha(), c.alpha, 1e-4) << c.age;
  }
  // A new bulletin starts opaque again.
  dungeon->Event_Bulletin("again");
  dungeon->Update(16);
  EXPECT_FLOAT_EQ(panels->m_pProtectInfo->GetAlpha(), 1.0f);
}

TEST_F(DungeonClientTest, ABulletinOfAnotherDungeonTypeIsOnlyStoredAndStillFades) {
  ASSERT_TRUE(StartDungeon()) << All();
  SendDungeon(8, 2, {}, {});
  Enter(8);
  panels->m_pProtectInfo->SetTextString("before");
  g_frameMs = 100;
  dungeon->Event_Bulletin("escort text");
  EXPECT_EQ(panels->m_pProtectInfo->getText(), "before");
  EXPECT_EQ(panels->GetBulletin(), "escort text");
  g_frameMs = 100 + 12000;
  dungeon->Update(16);
  EXPECT_NEAR(panels->m_pProtectInfo->GetAlpha(), 0.5f, 1e-4);
}

TEST_F(DungeonClientTest, TheKillLabelIsGoneAboutOneSecondAfterItStartsAtAnyFrameRate) {
  ASSERT_TRUE(StartDungeon()) << All();
  for (uint32_t frame : {5u, 16u, 33u, 100u}) {
    g_frameMs = 1000;
    panels->PlaceKiller(500, 400);
    ASSERT_TRUE(panels->m_pKiller->getVisible());
    const ui::SUiRect& r = panels->m_pKiller->GetRect();
    EXPECT_EQ(r.bottom + 1, 400) << frame;
    EXPECT_EQ(r.left, 500 - (r.right - r.left + 1) / 2) << frame;
    const float top = static_cast<float>(r.top);
    uint32_t hiddenAt = 0;
    float alphaAt700 = -1.0f;
    for (uint32_t t = frame; t <= 2000 && !hiddenAt; t += frame) {
      g_frameMs = 1000 + t;
      dungeon->Update(static_cast<int32_t>(frame));
      if (!panels->m_pKiller->getVisible()) hiddenAt = t;
      if (alphaAt700 < 0 && t >= 700 && !hiddenAt) alphaAt700 = panels->GetKillerAlpha();
      if (!hiddenAt && t == frame * 5) {
        EXPECT_NEAR(panels->GetKillerY(), top - 0.08f * static_cast<float>(t), 0.01f) << frame;
      }
    }
    EXPECT_GE(hiddenAt, 900u) << frame;
    EXPECT_LE(hiddenAt, 1100u) << frame;
    EXPECT_NEAR(alphaAt700, 0.5f, 0.12f) << frame;
  }
}

TEST_F(DungeonClientTest, OnlyAPlayerKilledInsideADungeonAsksForTheKillLabel) {
  ASSERT_TRUE(StartDungeon()) << All();
  CGameUser* other = GetGameWorld()->CreateUser();
  other->m_dbid = 200;
  GetGameWorld()->AddUser(other);
  std::unique_ptr<CGameCreature> monster(new CGameCreature());
  CGameCreature* npc = monster.get();
  const struct {
    const char* what;
    void* killer;
    void* victim;
    int32_t dungeonId;
    int expected;
  } cases[] = {
      {"npc victim", me, npc, 7, 0},         {"outside", me, other, 0, 0},
      {"someone else's kill", other, me, 7, 0}, {"player in dungeon", me, other, 7, 1},
  };
  int total = 0;
  for (const auto& c : cases) {
    Enter(c.dungeonId);
    dungeon->Event_CreKill(c.killer, c.victim);
    total += c.expected;
    EXPECT_EQ(panels->GetKillerRequests(), total) << c.what;
  }
  GetGameWorld()->RemoveUser(other);
}

TEST_F(DungeonClientTest, TheScoreListSortsBothSidesByKillsThenDeaths) {
  ASSERT_TRUE(StartDungeon()) << All();
  const int32_t myId = me->GetObjectId();
  SendDungeon(7, 1, {{"Me", myId, 1, 0, 1}, {"Ann", 50, 4, 2, 1}, {"Cid", 51, 4, 1, 0}},
              {{"Bob", 60, 0, 3, 1}, {"Dan", 61, 2, 0, 1}});
  Enter(7);
  panels->m_pScoreButton->Show();
  panels->m_pScoreForm->Show();  // its show refreshes the list
  ui::EvUiListBox* list = panels->m_pScoreList;
  const std::vector<std::vector<std::string>> expected = {
      {"OWN", "", ""}, {"Cid", "4", "1"}, {"Ann", "4", "2"}, {"Me", "1", "0"},
      {"OTHER", "", ""}, {"Dan", "2", "0"}, {"Bob", "0", "3"}};
  EXPECT_EQ(Rows(list), expected);
  EXPECT_EQ(CellColour(list, 1, 0), 0xFF808080u);  // state flag clear
  EXPECT_EQ(CellColour(list, 2, 2), 0xFF20E020u);
  EXPECT_EQ(CellColour(list, 5, 1), 0xFFE02020u);
  EXPECT_EQ(CellColour(list, 4, 0), 0xFFE0E0E0u);

  // Only the other side checked: its header is the first row; none: empty.
  dynamic_cast<ui::EvUiCheckButton*>(panels->m_pSelfCheck)->SetChecked(false);
  panels->RefreshScoreList(dungeon->FindDungeon(7));
  ASSERT_FALSE(Rows(list).empty());
  EXPECT_EQ(Rows(list)[0][0], "OTHER");
  dynamic_cast<ui::EvUiCheckButton*>(panels->m_pOtherCheck)->SetChecked(false);
  panels->RefreshScoreList(dungeon->FindDungeon(7));
  EXPECT_TRUE(Rows(list).empty());
}

TEST_F(DungeonClientTest, TheActorOrderIsAStrictWeakOrder) {
  std::vector<SDungeonActor> actors;
  for (int i = 0; i < 64; ++i) {
    SDungeonActor a(0, i, "a" + std::to_string(i));
    a.SetDataInt("k", i % 3);
    a.SetDataInt("bk", i % 2);
    actors.push_back(a);
  }
  for (const SDungeonActor& a : actors) {
    EXPECT_FALSE(CompareDungeonActors(a, a));
    for (const SDungeonActor& b : actors) {
      if (CompareDungeonActors(a, b)) {
        EXPECT_FALSE(CompareDungeonActors(b, a));
      }
      for (const SDungeonActor& c : actors) {
        if (CompareDungeonActors(a, b) && CompareDungeonActors(b, c)) {
          EXPECT_TRUE(CompareDungeonActors(a, c));
        }
      }
    }
  }
  std::sort(actors.begin(), actors.end(), CompareDungeonActors);
  for (size_t i = 1; i < actors.size(); ++i) {
    EXPECT_GE(actors[i - 1].GetDataInt("k"), actors[i].GetDataInt("k"));
    if (actors[i - 1].GetDataInt("k") == actors[i].GetDataInt("k")) {
      EXPECT_LE(actors[i - 1].GetDataInt("bk"), actors[i].GetDataInt("bk"));
    }
  }
}

TEST_F(DungeonClientTest, TheDropDownHidesTheScoreFormFirstThenShowsIt) {
  ASSERT_TRUE(StartDungeon()) << All();
  EXPECT_TRUE(panels->GetScoreToggle());
  panels->m_pScoreForm->Show();
  clienttest::ClickUiWidget("layWorld.btn3C.wgtDropDown");
  EXPECT_FALSE(panels->m_pScoreForm->getVisible());
  clienttest::ClickUiWidget("layWorld.btn3C.wgtDropDown");
  EXPECT_TRUE(panels->m_pScoreForm->getVisible());
}

TEST_F(DungeonClientTest, QuitRequestsAreThrottledPerButton) {
  ASSERT_TRUE(StartDungeon()) << All();
  g_frameSeconds = 5000;
  panels->OnMsgQuitClick(nullptr, nullptr);
  panels->OnMsgQuitClick(nullptr, nullptr);
  EXPECT_EQ(sender.sent.size(), 1u);
  // The protect button asks first; its OK sends under its own throttle.
  panels->OnProtectQuitClick(nullptr, nullptr);
  ui::EvUiMessageBox* box = LastBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetMessage()->getText(), "leave?");
  box->ConfirmOk();
  EXPECT_EQ(sender.sent.size(), 2u);
  panels->OnEscortQuitClick(nullptr, nullptr);
  LastBox()->Close();  // cancelled
  EXPECT_EQ(sender.sent.size(), 2u);
  g_frameSeconds = 5002;
  panels->OnMsgQuitClick(nullptr, nullptr);
  EXPECT_EQ(sender.sent.size(), 2u);
  g_frameSeconds = 5003;
  panels->OnMsgQuitClick(nullptr, nullptr);
  EXPECT_EQ(sender.sent.size(), 3u);
  for (const itemclt::SSent& s : sender.sent) EXPECT_EQ(s.name, "cev_dungeon_quit");
}

TEST_F(DungeonClientTest, RoomRequestsAnswerTheLatestRoomAndIgnoreUnknownClasses) {
  ASSERT_TRUE(StartDungeon()) << All();
  const size_t before = g_pUiMain->GetMessageBoxCount();
  dungeon->Event_RoomRequest(31, 1, true);
  ASSERT_EQ(g_pUiMain->GetMessageBoxCount(), before + 1);
  ui::EvUiMessageBox* first = LastBox();
  EXPECT_EQ(first->GetMessage()->getText(), "room of Arena ready");
  EXPECT_EQ(first->GetOkButton()->getText(), "Go");
  EXPECT_FALSE(first->GetCancelButton()->getVisible());
  dungeon->Event_RoomRequest(32, 2, false);
  ui::EvUiMessageBox* second = LastBox();
  // Unknown class: no box, the pending request stays.
  dungeon->Event_RoomRequest(33, 99, true);
  EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), before + 2);
  EXPECT_EQ(dungeon->GetRoomId(), 32);
  EXPECT_EQ(dungeon->GetRoomClass(), 2);
  first->ConfirmOk();
  second->ConfirmOk();
  ASSERT_EQ(sender.sent.size(), 2u);
  for (const itemclt::SSent& s : sender.sent) {
    EXPECT_EQ(s.name, "cev_dungeon_room_response");
    ASSERT_EQ(s.body.size(), 5u);
    int32_t room = 0;
    memcpy(&room, s.body.data(), 4);
    EXPECT_EQ(room, 32);
    EXPECT_EQ(s.body[4], 1);
  }
}

TEST_F(DungeonClientTest, TheBeginOfADungeonHidesTheTeamWindows) {
  ASSERT_TRUE(StartDungeon()) << All();
  op->GetTeamWindow()->Show();
  op->GetSelectWindow()->Show();
  op->GetRankWindow()->Show();
  dungeon->Event_DungeonBegin(0);
  EXPECT_FALSE(op->GetTeamWindow()->IsVisible());
  EXPECT_FALSE(op->GetSelectWindow()->IsVisible());
  EXPECT_FALSE(op->GetRankWindow()->IsVisible());
}
