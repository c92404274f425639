// The instance inspection window over the sample world layout: the lists the
// server's answers fill (numbers signed or not, names, an empty answer, an
// unknown kind, a closed window), answers that lie about their count or are
// cut short, and the queries its lists send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_ectype/gs_ectype_clt.h"
#include "gs_ectype/ui_ectype_info.h"
#include "shared/gs_ectype/ectype_test_support.h"
#include "shared/misc/gs_localize.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_listbox.h"

namespace {

class EctypeInfoTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    clienttest::Put(GetCommonDir() + "ectype/ectype.csv",
                    std::string(ectypetest::kEctypeHeader) + ectypetest::EctypeRow(1, 26, 1) +
                        ectypetest::EctypeRow(2, 27, 1) + ectypetest::EctypeRow(3, 120, 1));
    system = new CGsEctypeClt();
    ASSERT_TRUE(system->Init(static_cast<ev_base::EvIni*>(nullptr))) << All();
    system->m_pRemoteSender = &sender;
    UseGsEctypeClt(system);
    view = system->GetInfoWindow();
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    if (system) {
      system->Exit();
      delete system;
    }
    ResetGsEctypeCltCache();
    ItemClientTest::TearDown();
  }
  // An answer: the count, then 32-bit numbers or names.
  static void Answer(ev_base::EvMemPacket& p, uint32_t count, const std::vector<uint32_t>& numbers,
                     const std::vector<std::string>& names = {}) {
    p.BeginWrite();
    p.SerializeValue(count);
    for (uint32_t n : numbers) {
      uint32_t v = n;
      p.SerializeValue(v);
    }
    for (const std::string& name : names) {
      std::string copy = name;
      p.SerializeStdString(copy);
    }
  }
  static std::vector<std::string> Rows(ui::EvUiListBox* list) {
    std::vector<std::string> rows;
    for (int32_t i = 0; i < list->getLineCount(); ++i) rows.push_back(list->GetItemText(i, 0));
    return rows;
  }
  static std::string Column(ui::EvUiListBox* list) {
    ui::SUiListColumn* c = list->GetColumnCount() == 1 ? list->GetColumn(0) : nullptr;
    return c ? c->Text : "<" + std::to_string(list->GetColumnCount()) + " columns>";
  }
  static std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
  }
  // The last query: its kind first, then the query packet's bytes in its packet argument.
  void ExpectQuery(int32_t kind, std::initializer_list<uint32_t> query) {
    ASSERT_FALSE(sender.sent.empty());
    const itemclt::SSent& s = sender.sent.back();
    EXPECT_EQ(s.name, "EV_ECTYPE_S2C_QUERY_INFO");
    const std::vector<uint8_t> head = Bytes({static_cast<uint32_t>(kind)});
    const std::vector<uint8_t> tail = Bytes(query);
    ASSERT_GE(s.body.size(), head.size() + tail.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), s.body.begin())) << "kind " << kind;
    EXPECT_NE(std::search(s.body.begin() + 4, s.body.end(), tail.begin(), tail.end()), s.body.end()) << "kind " << kind;
  }

  CGsEctypeClt* system = nullptr;
  CUiEctypeInfo* view = nullptr;
};

TEST_F(EctypeInfoTest, InitListsTheKnownInstancesBelowAHundredAndBothModesAndHides) {
  EXPECT_FALSE(view->IsVisible());
  ui::EvUiListBox* instances = view->m_pInstances->GetDropdownList();
  ASSERT_NE(instances, nullptr);
  EXPECT_EQ(Rows(instances), (std::vector<std::string>{"e26", "e27"}));
  EXPECT_EQ(Rows(view->m_pMode->GetDropdownList()),
            (std::vector<std::string>{"ectype objects", "queued for the ectype"}));
}

TEST_F(EctypeInfoTest, AnswersFillTheirListWithTheirColumn) {
  struct {
    int32_t kind;
    uint32_t count;
    std::vector<uint32_t> numbers;
    std::vector<std::string> names;
    bool users;
    const char* column;
    std::vector<std::string> rows;
  } cases[] = {
      {1, 3, {7, 0, 4000000000u}, {}, false, "ectype object id", {"7", "0", "4000000000"}},
      {2, 2, {0xFFFFFFFBu, 12}, {}, false, "ectype queued weights", {"-5", "12"}},
      {3, 2, {}, {"Ann", "Bo"}, true, "user name", {"Ann", "Bo"}},
      {4, 1, {}, {"Cy"}, true, "user name", {"Cy"}},
      // An empty answer empties its list and leaves the column alone.
      {1, 0, {}, {}, false, "ectype object id", {}},
      {3, 0, {}, {}, true, "user name", {}},
  };
  ev_base::EvMemPacket open;
  Answer(open, 0, {});
  system->OnResponseInfo(0, &open);
  ASSERT_TRUE(view->IsVisible());
  for (const auto& c : cases) {
    ui::EvUiListBox* target = c.users ? view->m_pUsers : view->m_pRows;
    target->RemoveAllColumns(false);
    target->InsertColumn("old", 10, 0, -1, 0, false);
    target->InsertColumn("old2", 10, 0, -1, 0, false);
    target->InsertTextRow("stale", 0, -1, false);
    ev_base::EvMemPacket p;
    Answer(p, c.count, c.numbers, c.names);
    system->OnResponseInfo(c.kind, &p);
    EXPECT_EQ(Column(target), c.column) << c.kind;
    EXPECT_EQ(Rows(target), c.rows) << c.kind;
    EXPECT_EQ(view->GetKind(), c.kind);
  }
}

TEST_F(EctypeInfoTest, AClosedWindowOrAnUnknownKindChangesNothing) {
  ev_base::EvMemPacket p;
  Answer(p, 2, {5, 6});
  view->m_pRows->InsertColumn("old", 10, 0, -1, 0, false);
  view->m_pRows->InsertTextRow("stale", 0, -1, false);
  system->OnResponseInfo(1, &p);  // closed: not shown, nothing listed
  EXPECT_FALSE(view->IsVisible());
  EXPECT_EQ(Rows(view->m_pRows), std::vector<std::string>{"stale"});
  view->Show();
  for (int32_t kind : {-1, 5, 99}) {
    system->OnResponseInfo(kind, &p);
    EXPECT_EQ(Rows(view->m_pRows), std::vector<std::string>{"stale"}) << kind;
    EXPECT_EQ(Rows(view->m_pUsers), std::vector<std::string>{}) << kind;
  }
  system->OnResponseInfo(1, &p);
  EXPECT_EQ(Rows(view->m_pRows), (std::vector<std::string>{"5", "6"}));
}

TEST_F(EctypeInfoTest, AnswersThatLieOrAreCutShortKeepTheRowsReadAndSayIt) {
  view->Show();
  struct {
    int32_t kind;
    std::vector<uint8_t> bytes;
    std::vector<std::string> rows;
    const char* line;
  } cases[] = {
      // Claims five ids, holds two.
      {1, Bytes({5, 11, 12}), {"11", "12"}, "claims 5 entries but is cut short"},
      // The count itself is cut short: the list stays as it was.
      {1, {1, 0}, {"11", "12"}, "without its count"},
      // A name without its end.
      {3, {2, 0, 0, 0, 4, 0, 'A', 'n', 'n', 0, 3, 0, 'B'}, {"Ann"}, "claims 2 entries but is cut short"},
      // A count of four thousand million in a packet of one id.
      {2, Bytes({0xFFFFFFFFu, 9}), {"9"}, "claims 4294967295 entries"},
  };
  for (const auto& c : cases) {
    ev_base::EvMemPacket p;
    p.LoadRaw(c.bytes.data(), static_cast<int>(c.bytes.size()), nullptr, 0);
    system->OnResponseInfo(c.kind, &p);
    EXPECT_EQ(Rows(c.kind == 3 ? view->m_pUsers : view->m_pRows), c.rows) << c.line;
    EXPECT_NE(All().find(c.line), std::string::npos) << c.line << "\n" << All();
  }
  // No packet at all is an empty answer without its count.
  system->OnResponseInfo(1, nullptr);
  EXPECT_EQ(Rows(view->m_pRows), std::vector<std::string>{"9"});
}

TEST_F(EctypeInfoTest, TheListsAskForObjectsWeightsAndTheirUsers) {
  view->Show();
  struct {
    int mode;
    int32_t listKind;
    const char* row;
    int32_t userKind;
    std::vector<uint32_t> userQuery;
  } cases[] = {
      {0, 1, "4000000000", 3, {4000000000u}},
      {1, 2, "-5", 4, {27, 0xFFFFFFFBu}},
  };
  for (const auto& c : cases) {
    sender.sent.clear();
    view->m_pMode->Select(c.mode);
    view->m_pInstances->Select(1);  // "e27"
    ASSERT_EQ(sender.sent.size(), 1u) << c.mode;
    ExpectQuery(c.listKind, {27});
    ev_base::EvMemPacket p;
    p.BeginWrite();
    uint32_t one = 1;
    p.SerializeValue(one);
    const uint32_t value = static_cast<uint32_t>(strtoll(c.row, nullptr, 10));
    uint32_t v = value;
    p.SerializeValue(v);
    system->OnResponseInfo(c.listKind, &p);
    ASSERT_EQ(Rows(view->m_pRows), std::vector<std::string>{c.row});
    view->m_pRows->SelectRow(0);
    ASSERT_EQ(sender.sent.size(), 2u) << c.mode;
    if (c.userKind == 3)
      ExpectQuery(3, {4000000000u});
    else
      ExpectQuery(4, {27, 0xFFFFFFFBu});
    // Picking a user asks nothing.
    ev_base::EvMemPacket users;
    Answer(users, 1, {}, {"Ann"});
    system->OnResponseInfo(c.userKind, &users);
    view->m_pUsers->SelectRow(0);
    EXPECT_EQ(sender.sent.size(), 2u);
  }
}

}  // namespace
