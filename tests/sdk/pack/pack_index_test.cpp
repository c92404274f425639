// The entry index of a pack against an ordered map doing the same: finds,
// insertions, erasures (which shift later members of a probe run up) and
// the name order, through many random operations; and entries appended in
// bulk, as a file table is read, keep the first of two of the same name.
#include <gtest/gtest.h>

#include <map>
#include <unordered_map>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "pack/pack_index.h"

namespace {

PackEntry Entry(const std::string& name, int32_t offset) {
  PackEntry e;
  e.Name = name;
  e.Offset = offset;
  return e;
}

// Names that crowd few hash slots are not needed: a small table of many
// names gives long probe runs by itself.
std::string NameOf(uint32_t k) { return "data\\n_" + std::to_string(k % 700) + ".dds"; }

TEST(PackEntryIndexTest, RandomOperationsMatchAnOrderedMap) {
  PackEntryIndex index;
  std::map<std::string, int32_t> model;
  std::map<std::string, const PackEntry*> where;  // pointers must stay put
  uint32_t x = 2463534242u;
  for (int op = 0; op < 20000; ++op) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const std::string name = NameOf(x >> 4);
    switch (x % 3) {
      case 0: {
        PackEntry* placed = index.Insert(Entry(name, op));
        const bool fresh = model.emplace(name, op).second;
        ASSERT_EQ(placed != nullptr, fresh) << name;
        if (placed) where[name] = placed;
        break;
      }
      case 1:
        ASSERT_EQ(index.Erase(name), model.erase(name) == 1) << name;
        where.erase(name);
        break;
      default: {
        const PackEntry* e = index.Find(name);
        const auto it = model.find(name);
        ASSERT_EQ(e != nullptr, it != model.end()) << name;
        if (e) {
          EXPECT_EQ(e->Offset, it->second);
          EXPECT_EQ(e, where[name]);
        }
      }
    }
    ASSERT_EQ(index.Size(), model.size());
  }
  const std::vector<PackEntry*>& sorted = index.Sorted();
  ASSERT_EQ(sorted.size(), model.size());
  size_t i = 0;
  size_t nameBytes = 0;
  for (const auto& kv : model) {
    EXPECT_EQ(sorted[i]->Name, kv.first);
    EXPECT_EQ(sorted[i]->Offset, kv.second);
    nameBytes += kv.first.size();
    ++i;
  }
  EXPECT_EQ(index.NameBytes(), nameBytes);
}

TEST(PackEntryIndexTest, BulkAppendKeepsTheFirstOfAName) {
  const struct {
    const char* what;
    std::vector<std::string> names;  // in table order
    std::vector<std::string> sorted; // what stays, in name order
  } cases[] = {
      {"in order", {"a", "b", "c"}, {"a", "b", "c"}},
      {"out of order", {"c", "a", "b"}, {"a", "b", "c"}},
      {"a name twice", {"a", "b", "a", "c"}, {"a", "b", "c"}},
      {"three times", {"x", "x", "x"}, {"x"}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    PackEntryIndex index;
    index.Reserve(c.names.size(), 64);
    std::vector<std::string> kept;
    for (size_t i = 0; i < c.names.size(); ++i) {
      PackEntry e;
      e.Name.Borrow(index.KeepName(c.names[i].data(), c.names[i].size()), c.names[i].size());
      e.Offset = int32_t(i);
      index.Append(std::move(e));
    }
    index.IndexAppended([&kept](const PackEntry& e) { kept.push_back(e.Name.str()); });
    ASSERT_EQ(index.Size(), c.sorted.size()) << c.what;
    std::vector<std::string> names;
    for (const PackEntry* e : index.Sorted()) names.push_back(e->Name.str());
    EXPECT_EQ(names, c.sorted) << c.what;
    EXPECT_EQ(kept.size(), c.sorted.size()) << c.what;
    // The first of a name stays: its offset is its first place in the table.
    for (const std::string& name : c.sorted) {
      const PackEntry* e = index.Find(name);
      ASSERT_NE(e, nullptr) << c.what;
      size_t first = 0;
      while (c.names[first] != name) ++first;
      EXPECT_EQ(e->Offset, int32_t(first)) << c.what << " " << name;
    }
    // And the index goes on taking entries.
    ASSERT_NE(index.Insert(Entry("zz", 99)), nullptr) << c.what;
    EXPECT_EQ(index.Sorted().back()->Name, "zz") << c.what;
  }
}

// Entries read from a table (their names in the index's name block) and
// entries inserted one by one live side by side: every look-up, erasure and
// re-insertion finds the right entry, and entries stay where they are.
TEST(PackEntryIndexTest, TableEntriesAndInsertedEntriesMix) {
  PackEntryIndex index;
  std::map<std::string, int32_t> model;
  std::map<std::string, const PackEntry*> where;
  const int kTable = 3000;
  size_t bytes = 0;
  for (int i = 0; i < kTable; ++i) bytes += 8 + NameOf(uint32_t(i) * 7919u).size();
  index.Reserve(kTable, bytes);
  for (int i = 0; i < kTable; ++i) {
    const std::string name = "t\\" + std::to_string(i) + ".dds";
    PackEntry e;
    e.Name.Borrow(index.KeepName(name.data(), name.size()), name.size());
    e.Offset = i;
    index.Append(std::move(e));
    model.emplace(name, i);
  }
  index.IndexAppended([](const PackEntry&) {});
  for (const auto& kv : model) where[kv.first] = index.Find(kv.first);
  uint32_t x = 12345;
  for (int op = 0; op < 6000; ++op) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const std::string name = x % 2 ? "t\\" + std::to_string(x % kTable) + ".dds" : NameOf(x >> 3);
    if (x % 5 < 2) {
      ASSERT_EQ(index.Erase(name), model.erase(name) == 1) << name;
      where.erase(name);
    } else if (x % 5 < 4) {
      PackEntry* placed = index.Insert(Entry(name, 100000 + op));
      ASSERT_EQ(placed != nullptr, model.emplace(name, 100000 + op).second) << name;
      if (placed) where[name] = placed;
    }
    ASSERT_EQ(index.Size(), model.size());
  }
  for (const auto& kv : model) {
    const PackEntry* e = index.Find(kv.first);
    ASSERT_NE(e, nullptr) << kv.first;
    EXPECT_EQ(e->Name, kv.first);
    EXPECT_EQ(e->Offset, kv.second) << kv.first;
    EXPECT_EQ(e, where[kv.first]) << kv.first;
  }
  const std::vector<PackEntry*>& sorted = index.Sorted();
  ASSERT_EQ(sorted.size(), model.size());
  size_t i = 0;
  for (const auto& kv : model) EXPECT_EQ(sorted[i++]->Name, kv.first);
}

// A key with a NUL inside, or one that is a prefix or an extension of a
// stored name, finds nothing.
TEST(PackEntryIndexTest, OnlyTheWholeNameMatches) {
  PackEntryIndex index;
  ASSERT_NE(index.Insert(Entry("data\\a.txt", 1)), nullptr);
  EXPECT_NE(index.Find("data\\a.txt"), nullptr);
  EXPECT_EQ(index.Find("data\\a.tx"), nullptr);
  EXPECT_EQ(index.Find("data\\a.txt2"), nullptr);
  EXPECT_EQ(index.Find(std::string("data\\a.txt\0", 11)), nullptr);
  EXPECT_EQ(index.Find(""), nullptr);
}

// kept hears of every appended entry that stays, once, in the order they
// were appended; an entry inserted meanwhile is indexed already and is not
// among them, and an appended entry of its name gives way to it.
TEST(PackEntryIndexTest, KeptHearsOfTheAppendedEntriesInTheirOrder) {
  PackEntryIndex index;
  index.Reserve(8, 256);
  const std::vector<std::string> table = {"m", "c", "x", "c", "a", "q"};
  auto append = [&index](const std::string& name, int32_t offset) {
    PackEntry e;
    e.Name.Borrow(index.KeepName(name.data(), name.size()), name.size());
    e.Offset = offset;
    index.Append(std::move(e));
  };
  for (size_t i = 0; i < 3; ++i) append(table[i], int32_t(i));
  ASSERT_NE(index.Insert(Entry("a", 100)), nullptr);  // before its appended twin
  for (size_t i = 3; i < table.size(); ++i) append(table[i], int32_t(i));
  std::vector<std::string> kept;
  index.IndexAppended([&kept](const PackEntry& e) { kept.push_back(e.Name.str() + "@" + std::to_string(e.Offset)); });
  EXPECT_EQ(kept, (std::vector<std::string>{"m@0", "c@1", "x@2", "q@5"}));
  EXPECT_EQ(index.Size(), 5u);
  EXPECT_EQ(index.Find("a")->Offset, 100);
  EXPECT_EQ(index.Find("c")->Offset, 1);
  EXPECT_EQ(index.NameBytes(), 5u);
}

// Names that share their whole 32-bit hash: found by brute force over many
// names, then placed both one by one and as a table is read. Each is found
// as itself, never as its partner, also after the partner is erased.
TEST(PackEntryIndexTest, NamesSharingTheirHashStayApart) {
  std::unordered_map<uint32_t, std::string> seen;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (uint32_t k = 0; pairs.size() < 4 && k < 4000000; ++k) {
    const std::string name = "data\\model\\m_" + std::to_string(k) + ".dds";
    const auto placed = seen.emplace(PackEntryIndex::HashName(name), name);
    if (!placed.second) pairs.emplace_back(placed.first->second, name);
  }
  ASSERT_FALSE(pairs.empty()) << "no two names share a hash";
  for (const auto& pair : pairs) {
    ASSERT_EQ(PackEntryIndex::HashName(pair.first), PackEntryIndex::HashName(pair.second));
    ASSERT_NE(pair.first, pair.second);
    for (int bulk = 0; bulk < 2; ++bulk) {
      PackEntryIndex index;
      const std::string names[] = {pair.first, pair.second, "data\\other.dds"};
      if (bulk) {
        index.Reserve(3, 256);
        for (int i = 0; i < 3; ++i) {
          PackEntry e;
          e.Name.Borrow(index.KeepName(names[i].data(), names[i].size()), names[i].size());
          e.Offset = i;
          index.Append(std::move(e));
        }
        index.IndexAppended([](const PackEntry&) {});
      } else {
        for (int i = 0; i < 3; ++i) ASSERT_NE(index.Insert(Entry(names[i], i)), nullptr);
      }
      ASSERT_EQ(index.Size(), 3u);
      for (int i = 0; i < 3; ++i) {
        const PackEntry* e = index.Find(names[i]);
        ASSERT_NE(e, nullptr) << names[i];
        EXPECT_EQ(e->Offset, i) << names[i];
      }
      // Same hash, same length, one byte apart: still nothing.
      std::string near = pair.first;
      near.back() = 'x';
      EXPECT_EQ(index.Find(near), nullptr);
      EXPECT_EQ(index.Insert(Entry(pair.second, 9)), nullptr) << "already there";
      ASSERT_TRUE(index.Erase(pair.first));
      EXPECT_EQ(index.Find(pair.first), nullptr);
      ASSERT_NE(index.Find(pair.second), nullptr);
      EXPECT_EQ(index.Find(pair.second)->Offset, 1);
      ASSERT_NE(index.Insert(Entry(pair.first, 7)), nullptr);
      EXPECT_EQ(index.Find(pair.first)->Offset, 7);
    }
  }
}

// Names compare byte for byte, letter case included: the index holds the
// stored form, and bringing a caller's path into it is the manager's work.
TEST(PackEntryIndexTest, NamesKeepTheirCase) {
  PackEntryIndex index;
  ASSERT_NE(index.Insert(Entry("data\\ui\\main.xml", 1)), nullptr);
  ASSERT_NE(index.Insert(Entry("Data\\UI\\Main.XML", 2)), nullptr);
  EXPECT_EQ(index.Find("data\\ui\\main.xml")->Offset, 1);
  EXPECT_EQ(index.Find("Data\\UI\\Main.XML")->Offset, 2);
  EXPECT_EQ(index.Find("DATA\\UI\\MAIN.XML"), nullptr);
  EXPECT_EQ(index.Find("data/ui/main.xml"), nullptr);
}

// Names of every length up to a few words, read as a table and inserted one
// by one: each is found as itself, and no name one byte apart from it, nor
// one byte shorter, finds anything, whichever word of the name the byte is in.
TEST(PackEntryIndexTest, NamesOfEveryLengthMatchByteForByte) {
  constexpr size_t kLongest = 41;
  auto name = [](size_t n) {
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + n) % 26);
    return s;
  };
  for (int bulk = 0; bulk < 2; ++bulk) {
    PackEntryIndex index;
    if (bulk) {
      index.Reserve(kLongest, kLongest * kLongest);
      for (size_t n = 1; n <= kLongest; ++n) {
        const std::string text = name(n);
        PackEntry e;
        e.Name.Borrow(index.KeepName(text.data(), n), n);
        e.Offset = int32_t(n);
        index.Append(std::move(e));
      }
      index.IndexAppended([](const PackEntry&) {});
    } else {
      for (size_t n = 1; n <= kLongest; ++n) ASSERT_NE(index.Insert(Entry(name(n), int32_t(n))), nullptr);
    }
    for (size_t n = 1; n <= kLongest; ++n) {
      const std::string text = name(n);
      const PackEntry* e = index.Find(text);
      ASSERT_NE(e, nullptr) << text;
      EXPECT_EQ(e->Offset, int32_t(n)) << text;
      EXPECT_EQ(index.Find(text.substr(0, n - 1)), nullptr) << text;
      for (size_t i = 0; i < n; ++i) {
        std::string other = text;
        other[i] = '#';
        EXPECT_EQ(index.Find(other), nullptr) << other;
      }
    }
  }
}

}  // namespace

namespace {

// Appends the names as a file table is read (each kept in the index's name
// block) and indexes them; the entry of name i has offset i.
void ReadAsTable(PackEntryIndex& index, const std::vector<std::string>& names) {
  size_t bytes = 0;
  for (const std::string& n : names) bytes += 8 + n.size() + 1;
  index.Reserve(names.size(), bytes);
  for (size_t i = 0; i < names.size(); ++i) {
    PackEntry e;
    e.Name.Borrow(index.KeepName(names[i].data(), names[i].size()), names[i].size());
    e.Offset = int32_t(i);
    index.Append(std::move(e));
  }
  index.IndexAppended([](const PackEntry&) {});
}

// Every name of the model is found as itself with its offset, its entry's
// name is NUL-terminated, a name one byte longer or with its last byte
// changed is not found, and the name order and byte count agree.
void ExpectSameAs(PackEntryIndex& index, const std::map<std::string, int32_t>& model,
                  const std::string& what) {
  ASSERT_EQ(index.Size(), model.size()) << what;
  size_t bytes = 0;
  for (const auto& kv : model) {
    const PackEntry* e = index.Find(kv.first);
    ASSERT_NE(e, nullptr) << what << " " << kv.first.size();
    EXPECT_EQ(e->Offset, kv.second) << what;
    EXPECT_EQ(e->Name, kv.first) << what;
    EXPECT_EQ(e->Name.c_str()[e->Name.size()], '\0') << what;
    std::string other = kv.first + "~";
    if (!model.count(other)) {
      EXPECT_EQ(index.Find(other), nullptr) << what;
    }
    if (!kv.first.empty()) {
      other = kv.first;
      other.back() = char(other.back() ^ 0x40);
      if (!model.count(other)) {
        EXPECT_EQ(index.Find(other), nullptr) << what;
      }
    }
    bytes += kv.first.size();
  }
  EXPECT_EQ(index.NameBytes(), bytes) << what;
  const std::vector<PackEntry*>& sorted = index.Sorted();
  ASSERT_EQ(sorted.size(), model.size()) << what;
  size_t i = 0;
  for (const auto& kv : model) EXPECT_EQ(sorted[i++]->Name, kv.first) << what;
}

}  // namespace

// Tables of many names as packs hold them: paths, bytes of 0x80 and up
// (double-byte text), names from empty to hundreds of bytes, names given
// twice. Each is found as read (the first of a name stays), and after
// erasing a third of them and putting some back one by one, the index
// still agrees with an ordered map, entries staying where they are.
TEST(PackEntryIndexTest, ATableOfManyNamesMatchesAnOrderedMap) {
  const struct {
    const char* what;
    std::string (*name)(uint32_t);
    int count;
  } cases[] = {
      {"paths",
       [](uint32_t k) {
         return "data\\model\\npc_" + std::to_string(k / 8) + "\\part_" + std::to_string(k % 8) + ".dds";
       },
       20000},
      {"high bytes",
       [](uint32_t k) {
         std::string s = "data\\";
         for (uint32_t v = k * 2654435761u, i = 0; i < 6; ++i, v = v * 1103515245u + 12345u)
           s.push_back(char(0x80 | (v >> 24)));
         return s + "\\" + std::to_string(k) + ".txt";
       },
       5000},
      {"every length",
       [](uint32_t k) {
         std::string s;
         for (uint32_t i = 0; i < k % 300; ++i) s.push_back(char('a' + (i * 7 + k) % 26));
         return s + (k >= 300 ? std::to_string(k) : "");
       },
       3000},
      {"twice", [](uint32_t k) { return "t\\" + std::to_string(k % 1500) + ".lua"; }, 4000},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    std::map<std::string, int32_t> model;
    for (int i = 0; i < c.count; ++i) {
      names.push_back(c.name(uint32_t(i)));
      model.emplace(names.back(), i);  // the first of a name stays
    }
    PackEntryIndex index;
    ReadAsTable(index, names);
    ExpectSameAs(index, model, c.what);
    std::map<std::string, const PackEntry*> where;
    for (const auto& kv : model) where[kv.first] = index.Find(kv.first);
    int k = 0;
    std::vector<std::string> erased;
    for (auto it = model.begin(); it != model.end(); ++k) {
      if (k % 3) {
        ++it;
        continue;
      }
      ASSERT_TRUE(index.Erase(it->first)) << c.what;
      EXPECT_EQ(index.Find(it->first), nullptr) << c.what;
      EXPECT_FALSE(index.Erase(it->first)) << c.what;
      erased.push_back(it->first);
      where.erase(it->first);
      it = model.erase(it);
    }
    ExpectSameAs(index, model, c.what);
    for (size_t i = 0; i < erased.size(); i += 2) {
      PackEntry* placed = index.Insert(Entry(erased[i], -int32_t(i) - 1));
      ASSERT_NE(placed, nullptr) << c.what;
      EXPECT_EQ(index.Insert(Entry(erased[i], 5)), nullptr) << c.what;
      model[erased[i]] = -int32_t(i) - 1;
      where[erased[i]] = placed;
    }
    ExpectSameAs(index, model, c.what);
    for (const auto& kv : where) EXPECT_EQ(index.Find(kv.first), kv.second) << c.what;
    // Erasing a name put back finds nothing again, also after the move of
    // the index into another.
    PackEntryIndex moved(std::move(index));
    ASSERT_TRUE(moved.Erase(erased[0])) << c.what;
    model.erase(erased[0]);
    ExpectSameAs(moved, model, c.what);
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Find(erased[2]), nullptr);
  }
}

// Names the record run cannot hold (one holding a NUL, one of 16,384 bytes
// and more) still make a table that is found as read.
TEST(PackEntryIndexTest, ATableOfUnusualNamesIsFoundAsRead) {
  const std::vector<std::string> extra[] = {
      {std::string("data\\a\0b.txt", 12)},
      {std::string(16383, 'q')},
      {std::string(16384, 'r'), std::string(70000, 's')},
  };
  for (const auto& unusual : extra) {
    std::vector<std::string> names;
    std::map<std::string, int32_t> model;
    for (int i = 0; i < 500; ++i) names.push_back("n\\" + std::to_string(i));
    names.insert(names.begin() + 100, unusual.begin(), unusual.end());
    for (size_t i = 0; i < names.size(); ++i) model.emplace(names[i], int32_t(i));
    PackEntryIndex index;
    ReadAsTable(index, names);
    ExpectSameAs(index, model, std::to_string(unusual[0].size()));
    ASSERT_TRUE(index.Erase(unusual[0]));
    EXPECT_EQ(index.Find(unusual[0]), nullptr);
  }
}

// A second table read into an index holding one: a name of the first stays
// as it was, the rest are found, and kept hears of those taken alone.
TEST(PackEntryIndexTest, ASecondTableKeepsTheNamesOfTheFirst) {
  PackEntryIndex index;
  ReadAsTable(index, {"a", "b", "c", "d"});
  ASSERT_TRUE(index.Erase("d"));
  const std::vector<std::string> second = {"b", "e", "d", "a", "f", "e"};
  for (size_t i = 0; i < second.size(); ++i) {
    PackEntry e;
    e.Name.Borrow(index.KeepName(second[i].data(), second[i].size()), second[i].size());
    e.Offset = int32_t(10 + i);
    index.Append(std::move(e));
  }
  std::vector<std::string> kept;
  index.IndexAppended([&kept](const PackEntry& e) { kept.push_back(e.Name.str() + "@" + std::to_string(e.Offset)); });
  EXPECT_EQ(kept, (std::vector<std::string>{"e@11", "d@12", "f@14"}));
  ExpectSameAs(index, {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 12}, {"e", 11}, {"f", 14}}, "second");
}
