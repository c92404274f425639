#include <gtest/gtest.h>

#include "base/core/ev_smartptr.h"

using ev_base::SmartPtr;

namespace {

struct Tracked {
  explicit Tracked(int* deaths) : m_deaths(deaths) {}
  virtual ~Tracked() { ++*m_deaths; }
  int* m_deaths;
};

struct Derived : Tracked {
  explicit Derived(int* deaths, int* derivedDeaths) : Tracked(deaths), m_derived(derivedDeaths) {}
  ~Derived() override { ++*m_derived; }
  int* m_derived;
};

TEST(SmartPtr, DefaultHoldsNothing) {
  SmartPtr<Tracked> p;
  EXPECT_TRUE(p.IsNull());
  EXPECT_EQ(p.Get(), nullptr);
  EXPECT_EQ(p.GetRefCount(), 0);
  EXPECT_EQ(p, SmartPtr<Tracked>());
}

TEST(SmartPtr, ResetStartsTheCountAtOne) {
  int deaths = 0;
  SmartPtr<Tracked> p;
  Tracked* raw = new Tracked(&deaths);
  p.Reset(raw);
  EXPECT_EQ(p.Get(), raw);
  EXPECT_FALSE(p.IsNull());
  EXPECT_EQ(p.GetRefCount(), 1);
  EXPECT_EQ(deaths, 0);
}

TEST(SmartPtr, SelfAssignmentKeepsTheObject) {
  int deaths = 0;
  SmartPtr<Tracked> p(new Tracked(&deaths));
  SmartPtr<Tracked>& alias = p;
  p = alias;
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(p.GetRefCount(), 1);
  EXPECT_FALSE(p.IsNull());
}

TEST(SmartPtr, ResetWithNullReleasesTheLastHolder) {
  int deaths = 0;
  SmartPtr<Tracked> p(new Tracked(&deaths));
  p.Reset(nullptr);
  EXPECT_EQ(deaths, 1);
  EXPECT_TRUE(p.IsNull());
}

TEST(SmartPtr, ResetWithNullLeavesOtherHoldersAlone) {
  int deaths = 0;
  SmartPtr<Tracked> p(new Tracked(&deaths));
  SmartPtr<Tracked> q(p);
  p.Reset(nullptr);
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(q.GetRefCount(), 1);
}

TEST(SmartPtr, CopyOutlivesTheFirstPointer) {
  int deaths = 0;
  auto* first = new SmartPtr<Tracked>(new Tracked(&deaths));
  SmartPtr<Tracked>* copy = new SmartPtr<Tracked>(*first);
  EXPECT_EQ(copy->GetRefCount(), 2);
  EXPECT_EQ(*copy, *first);
  delete first;
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(copy->GetRefCount(), 1);
  delete copy;
  EXPECT_EQ(deaths, 1);
}

TEST(SmartPtr, AssignmentReleasesWhatWasHeld) {
  int deathsA = 0, deathsB = 0;
  SmartPtr<Tracked> a(new Tracked(&deathsA));
  SmartPtr<Tracked> b(new Tracked(&deathsB));
  a = b;
  EXPECT_EQ(deathsA, 1);
  EXPECT_EQ(deathsB, 0);
  EXPECT_EQ(b.GetRefCount(), 2);
  EXPECT_EQ(a, b);
}

TEST(SmartPtr, ResetReplacesWithANewCounter) {
  int deathsA = 0, deathsB = 0;
  SmartPtr<Tracked> a(new Tracked(&deathsA));
  SmartPtr<Tracked> shared(a);
  a.Reset(new Tracked(&deathsB));
  EXPECT_EQ(deathsA, 0);  // still held by shared
  EXPECT_EQ(a.GetRefCount(), 1);
  EXPECT_EQ(shared.GetRefCount(), 1);
  EXPECT_NE(a, shared);
}

TEST(SmartPtr, DestroysThroughTheVirtualDestructor) {
  int deaths = 0, derivedDeaths = 0;
  {
    SmartPtr<Tracked> p(new Derived(&deaths, &derivedDeaths));
  }
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(derivedDeaths, 1);
}

}  // namespace
