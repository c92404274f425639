// The creature store: slots of whole cache lines in creation order at one
// step per size, a freed slot for the next of its size only, new blocks on
// large-page boundaries, and what it does not take left to the heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cre_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/src/gs_creature/creature_store.h"

namespace {

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(CreatureStoreTest, OneSizeLiesInCreationOrderAtAStepOfWholeLines) {
  const struct {
    size_t size, step;
  } sizes[] = {{1, 64}, {64, 64}, {65, 128}, {2816, 2816}, {2817, 2880}, {65536, 65536}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << "size " << s.size);
    CCreatureStore store;
    std::vector<void*> made;
    for (int i = 0; i < 20; ++i) made.push_back(store.Allocate(s.size, 64));
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_TRUE(store.Owns(made[i]));
      EXPECT_EQ(Address(made[i]) % CCreatureStore::kLine, 0u);
      if (i > 0) {
        EXPECT_EQ(Address(made[i]) - Address(made[i - 1]), s.step);
      }
    }
    EXPECT_EQ(store.GetBlockCount(), 1);
    for (void* p : made) store.Free(p, s.size, 64);
  }
}

// Two classes made by turns still lie in the order they were made, each
// right after the one before.
TEST(CreatureStoreTest, SizesMadeByTurnsLieInTheOrderTheyWereMade) {
  CCreatureStore store;
  const size_t sizes[] = {2816, 3008, 2816, 128, 3008, 2816};
  std::vector<void*> made;
  for (size_t size : sizes) made.push_back(store.Allocate(size, 64));
  for (size_t i = 1; i < made.size(); ++i) EXPECT_EQ(Address(made[i]) - Address(made[i - 1]), sizes[i - 1]);
  for (size_t i = 0; i < made.size(); ++i) store.Free(made[i], sizes[i], 64);
}

// A block holds what fits; the next slot starts a new block on a large-page
// boundary, and the old block's tail stays unused.
TEST(CreatureStoreTest, ASlotThatDoesNotFitStartsTheNextBlockOnALargePageBoundary) {
  CCreatureStore store;
  const size_t size = 3008;
  const size_t perBlock = CCreatureStore::kBlock / size;
  std::vector<void*> made;
  for (size_t i = 0; i < perBlock + 1; ++i) made.push_back(store.Allocate(size, 64));
  EXPECT_EQ(Address(made[0]) % CCreatureStore::kBlock, 0u);
  EXPECT_EQ(Address(made[perBlock - 1]) - Address(made[0]), (perBlock - 1) * size);
  EXPECT_EQ(Address(made[perBlock]) % CCreatureStore::kBlock, 0u);
  EXPECT_EQ(store.GetBlockCount(), 2);
  for (void* p : made) {
    EXPECT_TRUE(store.Owns(p));
    store.Free(p, size, 64);
  }
}

TEST(CreatureStoreTest, AFreedSlotGoesToTheNextOfItsSizeOnly) {
  CCreatureStore store;
  void* a = store.Allocate(2816, 64);
  void* b = store.Allocate(2816, 64);
  store.Free(a, 2816, 64);
  // Another size never takes it, even one that would fit.
  void* small = store.Allocate(64, 64);
  EXPECT_NE(small, a);
  EXPECT_EQ(Address(small) - Address(b), 2816u);
  // The same size takes the last freed first, then fresh slots again.
  void* c = store.Allocate(2816, 64);
  EXPECT_EQ(c, a);
  void* d = store.Allocate(2816, 64);
  EXPECT_EQ(Address(d) - Address(small), 64u);
  // Sizes that round to the same lines share the list.
  store.Free(d, 2816, 64);
  EXPECT_EQ(store.Allocate(2800, 64), d);
  for (void* p : {b, c, d}) store.Free(p, 2816, 64);
  store.Free(small, 64, 64);
}

// Too big, aligned beyond a line, or one size more than the table holds:
// the heap's, and freed to the heap.
TEST(CreatureStoreTest, WhatTheStoreDoesNotTakeComesFromAndGoesBackToTheHeap) {
  CCreatureStore store;
  const struct {
    size_t size, align;
  } heap[] = {{CCreatureStore::kLargest + 1, 64}, {1 << 20, 64}, {256, 128}, {256, 4096}};
  for (const auto& h : heap) {
    void* p = store.Allocate(h.size, h.align);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(store.Owns(p));
    EXPECT_EQ(Address(p) % h.align, 0u);
    store.Free(p, h.size, h.align);
  }
  std::vector<void*> kept;
  for (int i = 0; i < CCreatureStore::kSizes; ++i) {
    kept.push_back(store.Allocate(64 * static_cast<size_t>(i + 1), 64));
    EXPECT_TRUE(store.Owns(kept.back()));
  }
  void* beyond = store.Allocate(64 * (CCreatureStore::kSizes + 1), 64);
  EXPECT_FALSE(store.Owns(beyond));
  store.Free(beyond, 64 * (CCreatureStore::kSizes + 1), 64);
  // Freeing one of the sizes held does not make room for a new size.
  store.Free(kept[0], 64, 64);
  void* still = store.Allocate(64 * (CCreatureStore::kSizes + 2), 64);
  EXPECT_FALSE(store.Owns(still));
  store.Free(still, 64 * (CCreatureStore::kSizes + 2), 64);
  EXPECT_EQ(store.Allocate(64, 64), kept[0]);
  for (size_t i = 0; i < kept.size(); ++i) store.Free(kept[i], 64 * (i + 1), 64);
  EXPECT_FALSE(store.Owns(nullptr));
  store.Free(nullptr, 64, 64);
}

// Every creature class is made through the store's operators: the line the
// move test reads starts a cache line, and a creature made in a freed one's
// place starts with its construction values.
class CreatureStoreWorldTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
  }
};

TEST_F(CreatureStoreWorldTest, CreaturesOfEveryClassStartTheirHotLineOnACacheLine) {
  for (int round = 0; round < 3; ++round) {
    std::vector<CGameCreature*> made;
    for (int i = 0; i < 8; ++i) {
      auto* cre = static_cast<CGameCreature*>(world->CreateObject(1004, 0, 0, 0));
      ASSERT_NE(cre, nullptr);
      made.push_back(cre);
      CGameUser* user = world->CreateUser();
      ASSERT_NE(user, nullptr);
      made.push_back(user);
    }
    for (CGameCreature* cre : made) {
      EXPECT_EQ(Address(cre) % CCreatureStore::kLine, 0u);
      EXPECT_EQ(Address(&cre->m_position) % CCreatureStore::kLine, 0u);
      EXPECT_EQ(cre->m_gridX, -1);
      EXPECT_FLOAT_EQ(cre->m_scale, 1.0f);
      cre->m_gridX = 7;
      cre->m_scale = 3.0f;
    }
    for (CGameCreature* cre : made) world->DestroyObject(cre, true);
  }
}

}  // namespace
