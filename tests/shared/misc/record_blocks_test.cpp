#include "shared/misc/record_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Notes its making and ending, and fills its room so that a place handed
// out twice or a link written over a live record shows.
struct SBlockRecord {
  static std::vector<int>* ended;
  static int next;
  static bool failNext;
  int id;
  char room[120];
  SBlockRecord() : id(next++) {
    if (failNext) {
      failNext = false;
      throw std::runtime_error("no record");
    }
    for (char& c : room) c = static_cast<char>(id);
  }
  ~SBlockRecord() {
    for (char c : room) EXPECT_EQ(c, static_cast<char>(id)) << id;
    ended->push_back(id);
  }
};
std::vector<int>* SBlockRecord::ended = nullptr;
int SBlockRecord::next = 0;
bool SBlockRecord::failNext = false;

class RecordBlocksTest : public testing::Test {
 protected:
  void SetUp() override {
    SBlockRecord::ended = &ended;
    SBlockRecord::next = 0;
    SBlockRecord::failNext = false;
  }
  void TearDown() override { SBlockRecord::ended = nullptr; }
  std::vector<int> ended;
};

// Records over many blocks, two deleted and one made in a freed place: each
// lies apart from the others, aligned; the end of all ends every record
// still made once, by the reverse of their places, and none deleted again.
TEST_F(RecordBlocksTest, EveryRecordStillMadeIsEndedOnceByTheReverseOfItsPlace) {
  CRecordBlocks<SBlockRecord> blocks;
  std::vector<SBlockRecord*> made;
  for (int i = 0; i < 300; ++i) made.push_back(blocks.New());
  std::set<SBlockRecord*> places(made.begin(), made.end());
  EXPECT_EQ(places.size(), made.size());
  for (SBlockRecord* r : made) EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % alignof(SBlockRecord), 0u);
  blocks.Delete(made[50]);
  blocks.Delete(made[200]);
  EXPECT_EQ(ended, (std::vector<int>{50, 200}));
  // The last place freed serves first.
  SBlockRecord* again = blocks.New();
  EXPECT_EQ(again, made[200]);
  EXPECT_EQ(again->id, 300);
  ended.clear();
  blocks.DestroyAll();
  std::vector<int> expected;
  for (int i = 299; i >= 0; --i)
    if (i != 50) expected.push_back(i == 200 ? 300 : i);
  EXPECT_EQ(ended, expected);
  // Ended with its blocks: made afresh afterwards, and ended by the owner.
  ended.clear();
  SBlockRecord* fresh = blocks.New();
  EXPECT_EQ(fresh->id, 301);
}

// Ended in their places' order on request: over many blocks, with a
// deleted record and one made in a freed place, each record still made is
// ended once, the oldest place first; the blocks serve again afterwards.
TEST_F(RecordBlocksTest, EveryRecordStillMadeIsEndedOnceInItsPlacesOrderWhenAsked) {
  CRecordBlocks<SBlockRecord> blocks;
  std::vector<SBlockRecord*> made;
  for (int i = 0; i < 300; ++i) made.push_back(blocks.New());
  blocks.Delete(made[7]);
  blocks.Delete(made[120]);
  blocks.Delete(made[299]);
  EXPECT_EQ(blocks.New(), made[299]);
  EXPECT_EQ(blocks.New(), made[120]);
  ended.clear();
  blocks.DestroyAll(CRecordBlocks<SBlockRecord>::OLDEST_FIRST);
  std::vector<int> expected;
  for (int i = 0; i < 300; ++i)
    if (i != 7) expected.push_back(i == 299 ? 300 : i == 120 ? 301 : i);
  EXPECT_EQ(ended, expected);
  // The next records take new blocks, and the owner ends them as usual.
  ended.clear();
  SBlockRecord* a = blocks.New();
  SBlockRecord* b = blocks.New();
  EXPECT_EQ(a->id, 302);
  EXPECT_EQ(b->id, 303);
  blocks.DestroyAll(CRecordBlocks<SBlockRecord>::OLDEST_FIRST);
  EXPECT_EQ(ended, (std::vector<int>{302, 303}));
  ended.clear();
  blocks.New();
  blocks.DestroyAll();
  EXPECT_EQ(ended, (std::vector<int>{304}));
}

// A record whose making throws leaves no record to end, in a new place or a
// freed one, and the freed place still serves.
TEST_F(RecordBlocksTest, AMakingThatThrowsLeavesNothingToEndAndThePlaceStillServes) {
  {
    CRecordBlocks<SBlockRecord> blocks;
    SBlockRecord* first = blocks.New();
    SBlockRecord::failNext = true;
    EXPECT_THROW(blocks.New(), std::runtime_error);
    blocks.Delete(first);
    SBlockRecord::failNext = true;
    EXPECT_THROW(blocks.New(), std::runtime_error);
    EXPECT_EQ(blocks.New(), first);
    ended.clear();
  }
  // Only the record made last, in the freed place.
  EXPECT_EQ(ended, (std::vector<int>{3}));
}

}  // namespace
