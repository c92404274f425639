#include "shared/misc/inline_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Counts the elements alive, so that every element made is ended once and
// none is ended twice; its text is long enough to live on the heap.
struct SCounted {
  static int alive;
  std::string text;
  explicit SCounted(int i = -1) : text("counted element number " + std::to_string(i)) { ++alive; }
  SCounted(const SCounted& other) : text(other.text) { ++alive; }
  SCounted(SCounted&& other) noexcept : text(std::move(other.text)) { ++alive; }
  SCounted& operator=(const SCounted&) = default;
  SCounted& operator=(SCounted&&) noexcept = default;
  ~SCounted() { --alive; }
  bool operator==(const SCounted& other) const { return text == other.text; }
};
int SCounted::alive = 0;

// The i-th test element of each kind.
template <class T>
T Element(int i);
template <>
int32_t Element<int32_t>(int i) {
  return i * 7 - 3;
}
template <>
std::string Element<std::string>(int i) {
  // Short ones held in the string, long ones on the heap, in turn.
  return i % 2 ? "element " + std::to_string(i) + " with a text too long to sit in place" : std::to_string(i);
}
template <>
SCounted Element<SCounted>(int i) {
  return SCounted(i);
}

template <class T>
std::vector<T> Elements(int count, int from = 0) {
  std::vector<T> out;
  for (int i = 0; i < count; ++i) out.push_back(Element<T>(from + i));
  return out;
}

template <class T, size_t N>
CInlineList<T, N> Made(int count, int from = 0) {
  CInlineList<T, N> list;
  for (int i = 0; i < count; ++i) list.push_back(Element<T>(from + i));
  return list;
}

// Checks the list holds exactly `expected`, in order, by every way of reading it.
template <class T, size_t N>
void ExpectHolds(const CInlineList<T, N>& list, const std::vector<T>& expected) {
  ASSERT_EQ(list.size(), expected.size());
  EXPECT_EQ(list.empty(), expected.empty());
  EXPECT_GE(list.capacity(), list.size());
  EXPECT_EQ(list.IsInline(), list.capacity() == N);
  size_t i = 0;
  for (const T& value : list) {
    EXPECT_TRUE(value == expected[i]) << "place " << i;
    EXPECT_EQ(&value, &list[i]);
    EXPECT_EQ(&value, list.data() + i);
    EXPECT_EQ(&value, &list.at(i));
    ++i;
  }
  EXPECT_EQ(i, expected.size());
  EXPECT_THROW(list.at(list.size()), std::out_of_range);
  if (!expected.empty()) {
    EXPECT_TRUE(list.front() == expected.front());
    EXPECT_TRUE(list.back() == expected.back());
  }
  EXPECT_TRUE(list == expected);
  EXPECT_TRUE(expected == list);
  EXPECT_FALSE(list != expected);
}

// The sizes a list of room N is tried at: empty, around the room, and past
// two growths.
template <size_t N>
std::vector<int> Sizes() {
  std::vector<int> sizes;
  for (int s = 0; s <= static_cast<int>(N) * 4 + 1; ++s) sizes.push_back(s);
  return sizes;
}

template <class T, size_t N>
void CheckContentsAndGrowth() {
  for (int size : Sizes<N>()) {
    SCOPED_TRACE("size " + std::to_string(size));
    CInlineList<T, N> list = Made<T, N>(size);
    ExpectHolds(list, Elements<T>(size));
    EXPECT_EQ(list.IsInline(), size <= static_cast<int>(N));
    // One more, then one fewer: back where it was.
    list.push_back(Element<T>(size));
    ExpectHolds(list, Elements<T>(size + 1));
    list.pop_back();
    ExpectHolds(list, Elements<T>(size));
  }
}

template <class T, size_t N>
void CheckCopies() {
  for (int size : Sizes<N>()) {
    for (int other : {0, static_cast<int>(N), static_cast<int>(N) * 3}) {
      SCOPED_TRACE("size " + std::to_string(size) + " over " + std::to_string(other));
      const CInlineList<T, N> source = Made<T, N>(size);
      CInlineList<T, N> made(source);
      ExpectHolds(made, Elements<T>(size));
      CInlineList<T, N> assigned = Made<T, N>(other, 100);
      assigned = source;
      ExpectHolds(assigned, Elements<T>(size));
      // The copies are the copies' own.
      if (size > 0) {
        EXPECT_NE(made.data(), source.data());
      }
      made.clear();
      assigned.push_back(Element<T>(50));
      ExpectHolds(source, Elements<T>(size));
    }
  }
}

template <class T, size_t N>
void CheckMoves() {
  for (int size : Sizes<N>()) {
    for (int other : {0, static_cast<int>(N), static_cast<int>(N) * 3}) {
      SCOPED_TRACE("size " + std::to_string(size) + " over " + std::to_string(other));
      CInlineList<T, N> source = Made<T, N>(size);
      const bool wasInline = source.IsInline();
      const T* heap = source.data();
      CInlineList<T, N> made(std::move(source));
      ExpectHolds(made, Elements<T>(size));
      // Heap memory is taken over, not copied.
      if (!wasInline) {
        EXPECT_EQ(made.data(), heap);
      }
      ExpectHolds(source, {});
      EXPECT_TRUE(source.IsInline());
      // The emptied source serves again.
      source.push_back(Element<T>(7));
      ExpectHolds(source, Elements<T>(1, 7));

      CInlineList<T, N> assigned = Made<T, N>(other, 100);
      assigned = std::move(made);
      ExpectHolds(assigned, Elements<T>(size));
      ExpectHolds(made, {});
    }
  }
}

template <class T, size_t N>
void CheckClearAndReuse() {
  for (int size : Sizes<N>()) {
    SCOPED_TRACE("size " + std::to_string(size));
    CInlineList<T, N> list = Made<T, N>(size);
    const size_t capacity = list.capacity();
    list.clear();
    ExpectHolds(list, {});
    // The memory stays for the next elements.
    EXPECT_EQ(list.capacity(), capacity);
    for (int i = 0; i < size; ++i) list.push_back(Element<T>(i + 20));
    ExpectHolds(list, Elements<T>(size, 20));
    EXPECT_EQ(list.capacity(), capacity);
  }
}

template <class T, size_t N>
void CheckFillsAndResizes() {
  for (int size : Sizes<N>()) {
    SCOPED_TRACE("size " + std::to_string(size));
    CInlineList<T, N> list = Made<T, N>(3);
    list.assign(static_cast<size_t>(size), Element<T>(9));
    ExpectHolds(list, std::vector<T>(static_cast<size_t>(size), Element<T>(9)));
    list.resize(static_cast<size_t>(size) + 2, Element<T>(4));
    std::vector<T> expected(static_cast<size_t>(size), Element<T>(9));
    expected.push_back(Element<T>(4));
    expected.push_back(Element<T>(4));
    ExpectHolds(list, expected);
    list.resize(1);
    ExpectHolds(list, {size > 0 ? Element<T>(9) : Element<T>(4)});
    // Grown without a value, within the room and past it: the new elements
    // are made as a vector makes them.
    list.resize(static_cast<size_t>(size) + 3);
    std::vector<T> grown{size > 0 ? Element<T>(9) : Element<T>(4)};
    grown.resize(static_cast<size_t>(size) + 3);
    ExpectHolds(list, grown);
    list.resize(1);
    std::vector<T> from = Elements<T>(size, 30);
    list = from;
    ExpectHolds(list, from);
    list.assign(from.begin(), from.end());
    ExpectHolds(list, from);
  }
}

template <class T, size_t N>
void CheckAll() {
  {
    SCOPED_TRACE("contents and growth");
    CheckContentsAndGrowth<T, N>();
  }
  {
    SCOPED_TRACE("copies");
    CheckCopies<T, N>();
  }
  {
    SCOPED_TRACE("moves");
    CheckMoves<T, N>();
  }
  {
    SCOPED_TRACE("clear");
    CheckClearAndReuse<T, N>();
  }
  {
    SCOPED_TRACE("fills and resizes");
    CheckFillsAndResizes<T, N>();
  }
}

TEST(InlineListTest, NumbersOfEverySizeAcrossTheRoomKeepTheirOrderThroughCopyMoveClearAndGrowth) {
  CheckAll<int32_t, 1>();
  CheckAll<int32_t, 4>();
  CheckAll<int32_t, 8>();
}

TEST(InlineListTest, TextsOfEverySizeAcrossTheRoomKeepTheirOrderThroughCopyMoveClearAndGrowth) {
  CheckAll<std::string, 1>();
  CheckAll<std::string, 3>();
}

TEST(InlineListTest, EveryElementMadeIsEndedOnceWhateverTheListDid) {
  SCounted::alive = 0;
  CheckAll<SCounted, 2>();
  CheckAll<SCounted, 3>();
  EXPECT_EQ(SCounted::alive, 0);
}

TEST(InlineListTest, AnElementOfTheListItselfCanBeAddedWhenTheListGrows) {
  for (int size = 1; size <= 9; ++size) {
    SCOPED_TRACE(size);
    CInlineList<std::string, 3> list = Made<std::string, 3>(size);
    std::vector<std::string> expected = Elements<std::string>(size);
    // At every size, full or not: the first element, by reference.
    list.push_back(list.front());
    expected.push_back(expected.front());
    list.emplace_back(list.back());
    expected.push_back(expected.back());
    ExpectHolds(list, expected);
    list.resize(list.capacity() + 1, list[0]);
    expected.resize(list.size(), expected[0]);
    ExpectHolds(list, expected);
    list.assign(list.capacity() + 1, list.back());
    expected.assign(list.size(), expected.back());
    ExpectHolds(list, expected);
    // And without growing.
    list.assign(2, list.back());
    expected.assign(2, expected.back());
    ExpectHolds(list, expected);
  }
}

TEST(InlineListTest, ListsCompareByTheirElementsWhateverTheirRoom) {
  const CInlineList<int32_t, 2> a = {1, 2, 3};
  const CInlineList<int32_t, 8> b = {1, 2, 3};
  const CInlineList<int32_t, 8> c = {1, 2, 4};
  const CInlineList<int32_t, 8> d = {1, 2};
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_TRUE(a != c);
  EXPECT_TRUE(a != d);
  EXPECT_TRUE(d != a);
  EXPECT_TRUE(a == (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(a != (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE((std::vector<int32_t>{3, 2, 1}) != a);
  EXPECT_TRUE((CInlineList<int32_t, 2>() == std::vector<int32_t>()));
}

TEST(InlineListTest, ReservingTakesTheMemoryOnceAndKeepsTheElements) {
  CInlineList<std::string, 3> list = Made<std::string, 3>(2);
  list.reserve(2);
  EXPECT_TRUE(list.IsInline());
  list.reserve(3);
  EXPECT_TRUE(list.IsInline());
  list.reserve(10);
  EXPECT_FALSE(list.IsInline());
  EXPECT_EQ(list.capacity(), 10u);
  const std::string* data = list.data();
  for (int i = 2; i < 10; ++i) list.push_back(Element<std::string>(i));
  EXPECT_EQ(list.data(), data);
  ExpectHolds(list, Elements<std::string>(10));
}

}  // namespace
