#include "shared/misc/res_id_index.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

struct SIdRecord {
  int32_t id;
};

typedef CResIdIndex<SIdRecord> Index;

// The index holds exactly the model's pairs, every id found with its
// record, and its walk meets the pairs in the expected order.
void ExpectSame(const Index& index, const std::unordered_map<int32_t, SIdRecord*>& model,
                const std::vector<int32_t>& order) {
  ASSERT_EQ(index.size(), model.size());
  EXPECT_EQ(index.empty(), model.empty());
  for (const auto& pair : model) {
    auto it = index.find(pair.first);
    ASSERT_NE(it, index.end()) << pair.first;
    EXPECT_EQ(it->first, pair.first);
    EXPECT_EQ(it->second, pair.second) << pair.first;
    EXPECT_EQ(index.count(pair.first), 1u);
  }
  std::vector<int32_t> walked;
  for (const auto& pair : index) walked.push_back(pair.first);
  EXPECT_EQ(walked, order);
}

// Ids of several kinds: a dense run, large and negative ones, the ends of
// the range, and ids that differ only in high bits.
std::vector<int32_t> ManyIds() {
  std::vector<int32_t> ids;
  for (int32_t id = 1; id <= 700; ++id) ids.push_back(id);
  for (int32_t k = 0; k < 200; ++k) ids.push_back(100000 + 37 * k);
  for (int32_t k = 1; k <= 100; ++k) ids.push_back(-k * 13);
  for (int32_t k = 1; k < 31; ++k) ids.push_back(static_cast<int32_t>(1u << k) + 5000);
  for (int32_t k = 1; k < 64; ++k) ids.push_back(static_cast<int32_t>(static_cast<uint32_t>(k) << 24) + 7);
  ids.push_back(0);
  ids.push_back(INT32_MAX);
  ids.push_back(INT32_MIN);
  EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), ids.size()) << "the ids are distinct";
  return ids;
}

// Many ids added one by one: after each addition (growth past every power
// of two included) all pairs so far are found, in the order added.
TEST(ResIdIndexTest, ManyIdsAreFoundWithTheirRecordsThroughEveryGrowth) {
  const std::vector<int32_t> ids = ManyIds();
  std::vector<SIdRecord> records(ids.size());
  Index index;
  std::unordered_map<int32_t, SIdRecord*> model;
  std::vector<int32_t> order;
  EXPECT_EQ(index.find(1), index.end());
  for (size_t i = 0; i < ids.size(); ++i) {
    records[i].id = ids[i];
    index[ids[i]] = &records[i];
    model[ids[i]] = &records[i];
    order.push_back(ids[i]);
    const size_t n = i + 1;
    // Every size around a power of two, and every hundredth.
    if ((n & (n - 1)) == 0 || ((n + 1) & n) == 0 || ((n - 1) & (n - 2)) == 0 || n % 100 == 0) {
      SCOPED_TRACE(n);
      ExpectSame(index, model, order);
    }
  }
  ExpectSame(index, model, order);
}

// Ids never added are not found, before and after the index grows; a
// look-up adds nothing.
TEST(ResIdIndexTest, MissesFindNothingAndAddNothing) {
  Index index;
  const Index& view = index;
  EXPECT_EQ(view.find(0), view.end());
  EXPECT_EQ(view.count(7), 0u);
  std::vector<SIdRecord> records(3000);
  for (int32_t i = 0; i < 3000; ++i) index[2 * i] = &records[static_cast<size_t>(i)];
  for (int32_t i = 0; i < 3000; ++i) {
    EXPECT_EQ(view.find(2 * i + 1), view.end()) << 2 * i + 1;
    EXPECT_EQ(view.find(-2 * i - 1), view.end());
  }
  EXPECT_EQ(view.find(INT32_MAX), view.end());
  EXPECT_EQ(view.find(INT32_MIN), view.end());
  EXPECT_EQ(index.size(), 3000u);
}

// A repeated id keeps its one pair and its place in the walk: the second
// store replaces the record, as a table that reads a repeated id does.
TEST(ResIdIndexTest, ARepeatedIdKeepsOnePairAndItsPlace) {
  SIdRecord a{5}, b{5}, c{9};
  Index index;
  index[5] = &a;
  index[9] = &c;
  EXPECT_EQ(index[5], &a);  // a look-up through [] adds nothing new
  index[5] = &b;
  EXPECT_EQ(index.size(), 2u);
  EXPECT_EQ(index.find(5)->second, &b);
  ExpectSame(index, {{5, &b}, {9, &c}}, {5, 9});
  // [] of a new id adds a null record.
  EXPECT_EQ(index[11], nullptr);
  EXPECT_EQ(index.size(), 3u);
  EXPECT_NE(index.find(11), index.end());
}

// Erasing by id and through an iterator, in many orders: the rest stay
// found (the slots moved back behind a hole included), and the last pair
// takes the erased one's place in the walk.
TEST(ResIdIndexTest, ErasedIdsGoAndTheRestStayFound) {
  const std::vector<int32_t> ids = ManyIds();
  std::vector<SIdRecord> records(ids.size());
  Index index;
  std::unordered_map<int32_t, SIdRecord*> model;
  std::vector<int32_t> order;
  for (size_t i = 0; i < ids.size(); ++i) {
    index[ids[i]] = &records[i];
    model[ids[i]] = &records[i];
    order.push_back(ids[i]);
  }
  const auto eraseFromOrder = [&order](int32_t id) {
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == id) {
        order[i] = order.back();
        order.pop_back();
        return;
      }
  };
  EXPECT_EQ(index.erase(123456789), 0u);
  for (size_t i = 0; i < ids.size(); i += 3) {
    EXPECT_EQ(index.erase(ids[i]), 1u) << ids[i];
    model.erase(ids[i]);
    eraseFromOrder(ids[i]);
    EXPECT_EQ(index.find(ids[i]), index.end());
  }
  ExpectSame(index, model, order);
  for (size_t i = 1; i < ids.size(); i += 3) {
    auto it = index.find(ids[i]);
    ASSERT_NE(it, index.end());
    index.erase(it);
    model.erase(ids[i]);
    eraseFromOrder(ids[i]);
  }
  ExpectSame(index, model, order);
  // Erased ids come back as new pairs at the end.
  index[ids[0]] = &records[0];
  model[ids[0]] = &records[0];
  order.push_back(ids[0]);
  ExpectSame(index, model, order);
  // Erase everything through iterators from the front.
  while (!index.empty()) index.erase(index.begin());
  for (int32_t id : ids) EXPECT_EQ(index.find(id), index.end());
}

// Cleared, the index finds nothing and fills again as new, at the room it
// had and past it.
TEST(ResIdIndexTest, ClearedIndexFindsNothingAndFillsAgain) {
  std::vector<SIdRecord> records(5000);
  Index index;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const int32_t rows = 1000 + 2000 * round;
    std::unordered_map<int32_t, SIdRecord*> model;
    std::vector<int32_t> order;
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t id = (i * 7919 + round) % 100003;
      index[id] = &records[static_cast<size_t>(i)];
      model[id] = &records[static_cast<size_t>(i)];
      order.push_back(id);
    }
    ExpectSame(index, model, order);
    index.clear();
    EXPECT_TRUE(index.empty());
    for (int32_t id : order) EXPECT_EQ(index.find(id), index.end());
  }
}

// Room made ahead changes nothing of what is found; copies are separate.
TEST(ResIdIndexTest, ReservedAndCopiedIndexesHoldTheSamePairs) {
  std::vector<SIdRecord> records(100);
  Index index;
  index[1] = &records[0];
  index.reserve(5000);
  EXPECT_EQ(index.find(1)->second, &records[0]);
  for (int32_t i = 1; i < 100; ++i) index[i * 1000] = &records[static_cast<size_t>(i)];
  Index copy = index;
  copy.erase(1);
  EXPECT_EQ(index.find(1)->second, &records[0]);
  EXPECT_EQ(copy.find(1), copy.end());
  EXPECT_EQ(copy.size(), 99u);
  for (int32_t i = 1; i < 100; ++i) EXPECT_EQ(copy.find(i * 1000)->second, &records[static_cast<size_t>(i)]);
  // An ordered copy of the pairs, as tables that list their records by id
  // make.
  const std::map<int32_t, SIdRecord*> ordered(index.begin(), index.end());
  EXPECT_EQ(ordered.size(), 100u);
  EXPECT_EQ(ordered.begin()->first, 1);
}

}  // namespace
