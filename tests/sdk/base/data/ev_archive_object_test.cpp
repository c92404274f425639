// Objects written to and read from archives with their class reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_object.h"
#include "sdk/base/ev_event_test_support.h"

using ev_base::EvArchive;
using ev_base::EvMemoryArchive;
using ev_base::EvMemPacket;
using ev_base::EvMemPacketArchive;
using ev_base::EvObject;
using evtest::EventFixture;
using evtest::Thrown;

namespace ev_archive_object_test {

namespace {

typedef std::vector<uint8_t> Bytes;

// A class with an id: its reference is the id twice.
class SerLeaf : public EvObject {
  EV_OBJECT_DECLARE(SerLeaf)
 public:
  bool Serialize(EvArchive& ar) override { return ar.Serialize(&m_value, 4) == 4; }
  int32_t m_value = 0;
};

// A class without an id, referenced by its three-letter name.
class Foo : public EvObject {
  EV_OBJECT_DECLARE(Foo)
 public:
  bool Serialize(EvArchive& ar) override { return ar.Serialize(&m_x, 4) == 4; }
  int32_t m_x = 0;
};

// Every kind of field: a flag byte, an integer, a float, a string, and a
// nested object with its class. Every transfer must move its whole width, and
// a field follows the string, so a short archive fails the object wherever it
// was cut.
class SerItem : public EvObject {
  EV_OBJECT_DECLARE(SerItem)
 public:
  ~SerItem() override { delete m_pChild; }
  bool Serialize(EvArchive& ar) override {
    if (ar.Serialize(&m_flag, 1) != 1 || ar.Serialize(&m_count, 4) != 4 || ar.Serialize(&m_weight, 4) != 4)
      return false;
    EvArchive::SerializeStdString(ar, m_name);
    uint8_t hasChild = m_pChild ? 1 : 0;
    if (ar.Serialize(&hasChild, 1) != 1) return false;
    if (ar.IsStoring()) {
      if (m_pChild && !ar.WriteObject(m_pChild, true)) return false;
    } else if (hasChild) {
      delete m_pChild;
      m_pChild = ar.ReadObject(nullptr);
      if (!m_pChild) return false;
    }
    return ar.Serialize(&m_tail, 4) == 4;
  }
  uint8_t m_flag = 0;
  int32_t m_count = 0;
  float m_weight = 0;
  std::string m_name;
  EvObject* m_pChild = nullptr;
  int32_t m_tail = 0;
};

// Can neither be written nor read.
class SerBroken : public EvObject {
  EV_OBJECT_DECLARE(SerBroken)
 public:
  bool Serialize(EvArchive& ar) override {
    ++m_calls;
    ar.Serialize(&m_calls, 4);
    return false;
  }
  int32_t m_calls = 0;
};

// Its record refuses to make instances.
class SerAbstract : public EvObject {
  EV_OBJECT_DECLARE(SerAbstract)
 public:
  bool Serialize(EvArchive& ar) override { return ar.Serialize(&m_x, 4) == 4; }
  int32_t m_x = 0;
};

EV_OBJECT_IMPLEMENT(SerLeaf, ev_base::EvObject, 12, nullptr)
EV_OBJECT_IMPLEMENT(Foo, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(SerItem, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(SerBroken, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT_ABSTRACT(SerAbstract, ev_base::EvObject, 0, nullptr)

Bytes Stored(EvMemoryArchive& ar) { return Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize()); }

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Name(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An item with a leaf inside it.
std::unique_ptr<SerItem> MakeItem() {
  std::unique_ptr<SerItem> item(new SerItem());
  item->m_flag = 1;
  item->m_count = -123456;
  item->m_weight = 2.5f;
  item->m_name = "short sword";
  SerLeaf* leaf = new SerLeaf();
  leaf->m_value = 0x01020304;
  item->m_pChild = leaf;
  item->m_tail = 77;
  return item;
}

void ExpectSameItem(EvObject* object) {
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetClassType(), &SerItem::ms_classType);
  SerItem* item = static_cast<SerItem*>(object);
  EXPECT_EQ(item->m_flag, 1);
  EXPECT_EQ(item->m_count, -123456);
  EXPECT_EQ(item->m_weight, 2.5f);
  EXPECT_EQ(item->m_name, "short sword");
  ASSERT_NE(item->m_pChild, nullptr);
  ASSERT_TRUE(item->m_pChild->IsKindOf(&SerLeaf::ms_classType));
  EXPECT_EQ(static_cast<SerLeaf*>(item->m_pChild)->m_value, 0x01020304);
  EXPECT_EQ(item->m_tail, 77);
}

// The stored form of an item with its class, through a memory archive.
Bytes StoredItem() {
  std::unique_ptr<SerItem> item = MakeItem();
  EvMemoryArchive out;
  out.BeginWrite(16);
  EXPECT_TRUE(out.WriteObject(item.get(), true));
  return Stored(out);
}

class ObjectArchiveTest : public EventFixture {
 protected:
  int CountLogged(const std::string& text) const {
    int n = 0;
    for (const std::string& line : m_lines)
      if (line == text) ++n;
    return n;
  }
};

// ---- round trips ------------------------------------------------------------------------

// Both archive kinds, with and without the class reference.
struct TripCase {
  const char* name;
  bool packet;
  bool writeClass;
};

void PrintTo(const TripCase& c, std::ostream* os) { *os << c.name; }

class ObjectRoundTrip : public ObjectArchiveTest, public ::testing::WithParamInterface<TripCase> {};

TEST_P(ObjectRoundTrip, GivesBackAnEqualObjectOfTheSameClass) {
  const TripCase& c = GetParam();
  std::unique_ptr<SerItem> item = MakeItem();
  int live = EvObject::GetLiveCount();
  EvClassType* given = c.writeClass ? nullptr : &SerItem::ms_classType;
  EvObject* back = nullptr;
  if (c.packet) {
    EvMemPacket packet(4096, 8);
    packet.BeginWrite();
    EvMemPacketArchive out(&packet, false);
    ASSERT_TRUE(out.WriteObject(item.get(), c.writeClass));
    ASSERT_FALSE(packet.IsError());
    int written = packet.GetBytePosition();
    // What the packet carries goes out and comes back in its saved form.
    std::vector<uint8_t> saved(static_cast<size_t>(packet.GetSaveSize()));
    int size = static_cast<int>(saved.size());
    ASSERT_TRUE(packet.SaveToBuffer(saved.data(), &size));
    EvMemPacket received;
    ASSERT_TRUE(received.LoadFromBuffer(saved.data(), size));
    received.BeginRead();
    EvMemPacketArchive in(&received, true);
    back = in.ReadObject(given);
    EXPECT_EQ(received.GetBytePosition(), written);
    EXPECT_FALSE(received.IsError());
  } else {
    EvMemoryArchive out;
    out.BeginWrite(4);
    ASSERT_TRUE(out.WriteObject(item.get(), c.writeClass));
    EvMemoryArchive in(out.GetBuffer(), out.GetSize());
    back = in.ReadObject(given);
    EXPECT_TRUE(in.AtEnd());
  }
  ExpectSameItem(back);
  // The item and the leaf inside it.
  EXPECT_EQ(EvObject::GetLiveCount(), live + 2);
  delete back;
  EXPECT_EQ(EvObject::GetLiveCount(), live);
  EXPECT_TRUE(m_lines.empty()) << AllLines();
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectRoundTrip,
                         ::testing::Values(TripCase{"MemoryWithClass", false, true},
                                           TripCase{"MemoryClassGiven", false, false},
                                           TripCase{"PacketWithClass", true, true},
                                           TripCase{"PacketClassGiven", true, false}),
                         [](const ::testing::TestParamInfo<TripCase>& info) { return info.param.name; });

// ---- the stored form --------------------------------------------------------------------

TEST_F(ObjectArchiveTest, StoredFormStartsWithTheClassReference) {
  SerLeaf leaf;
  leaf.m_value = 0x0A0B0C0D;
  Foo foo;
  foo.m_x = 5;
  struct Case {
    EvObject* object;
    bool writeClass;
    Bytes expected;
  } cases[] = {
      {&leaf, true, {0x0C, 0x00, 0x0C, 0x00, 0x0D, 0x0C, 0x0B, 0x0A}},
      {&foo, true, {0x00, 0x00, 0x03, 0x46, 0x6F, 0x6F, 5, 0, 0, 0}},
      {&leaf, false, {0x0D, 0x0C, 0x0B, 0x0A}},
      {&foo, false, {5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EvMemoryArchive out;
    out.BeginWrite(2);
    EXPECT_TRUE(out.WriteObject(c.object, c.writeClass));
    EXPECT_EQ(Stored(out), c.expected) << c.object->GetClassType()->GetName() << " " << c.writeClass;
  }
  // An item: its name, its fields, the string's u32 length, then the leaf with its id.
  Bytes item = StoredItem();
  Bytes head = Cat({0x00, 0x00, 0x07}, Name("SerItem"));
  ASSERT_GE(item.size(), head.size());
  EXPECT_EQ(Bytes(item.begin(), item.begin() + static_cast<long>(head.size())), head);
  EXPECT_EQ(item.size(), head.size() + 1 + 4 + 4 + 4 + 11 + 1 + 4 + 4 + 4);
}

TEST_F(ObjectArchiveTest, ClassReferenceAloneBothWays) {
  EvMemoryArchive out;
  out.BeginWrite(8);
  out.WriteClass(&SerLeaf::ms_classType);
  out.WriteClass(&SerItem::ms_classType);
  EXPECT_EQ(Stored(out), Cat({0x0C, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x07}, Name("SerItem")));
  EvMemoryArchive in(out.GetBuffer(), out.GetSize());
  EXPECT_EQ(in.ReadClass(), &SerLeaf::ms_classType);
  EXPECT_EQ(in.ReadClass(), &SerItem::ms_classType);
  EXPECT_EQ(in.ReadClass(), nullptr);
}

TEST_F(ObjectArchiveTest, ReadsTheLongNameForm) {
  const Bytes stored = {0xFF, 0xFF, 0x03, 0x00, 0x46, 0x6F, 0x6F, 9, 0, 0, 0};
  EvMemoryArchive in(stored.data(), static_cast<int>(stored.size()));
  EvObject* object = in.ReadObject(nullptr);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetClassType(), &Foo::ms_classType);
  EXPECT_EQ(static_cast<Foo*>(object)->m_x, 9);
  delete object;
}

TEST_F(ObjectArchiveTest, SerializeObjectRunsTheObjectsOwnSerialize) {
  EvMemoryArchive out;
  out.BeginWrite(8);
  SerLeaf leaf;
  leaf.m_value = 3;
  EvObject* pointer = &leaf;
  EXPECT_EQ(&out.SerializeObject(pointer), &out);
  EXPECT_EQ(Stored(out), (Bytes{3, 0, 0, 0}));
  // Its result is dropped: a failing object leaves no message.
  SerBroken broken;
  pointer = &broken;
  out.SerializeObject(pointer);
  EXPECT_EQ(broken.m_calls, 1);
  pointer = nullptr;
  EXPECT_EQ(&out.SerializeObject(pointer), &out);
  EXPECT_EQ(out.GetSize(), 8);
  EXPECT_TRUE(m_lines.empty()) << AllLines();
}

// ---- failures ------------------------------------------------------------------------------

TEST_F(ObjectArchiveTest, UnknownClassReferencesGiveNoObject) {
  Bytes longName = Cat({0x00, 0x00, 64}, Bytes(64, 'A'));
  Bytes longFar = Cat({0xFF, 0xFF, 64, 0}, Bytes(64, 'A'));
  struct Case {
    const char* what;
    Bytes stored;
    int readAfter;  // where the archive stands afterwards
  } cases[] = {
      {"unknown id", {0x39, 0x30, 0x39, 0x30, 1, 2, 3, 4}, 4},
      {"unknown name", Cat({0x00, 0x00, 6}, Name("Nobody")), 9},
      {"empty name", {0x00, 0x00, 0x00, 1, 2, 3, 4}, 3},
      {"name of 64 bytes", longName, 3},
      {"long form, 64 bytes", longFar, 4},
      {"long form, unknown", Cat({0xFF, 0xFF, 3, 0}, Name("Bar")), 7},
      {"a name that is a prefix", Cat({0x00, 0x00, 2}, Name("Fo")), 5},
  };
  int live = EvObject::GetLiveCount();
  for (const Case& c : cases) {
    m_lines.clear();
    EvMemoryArchive in(c.stored.data(), static_cast<int>(c.stored.size()));
    EXPECT_EQ(in.ReadObject(nullptr), nullptr) << c.what;
    EXPECT_EQ(m_lines, (std::vector<std::string>{"Warning: Cannot call ReadObject.\n"})) << c.what;
    EXPECT_EQ(in.Tell(), c.readAfter) << c.what;
  }
  EXPECT_EQ(EvObject::GetLiveCount(), live);
}

TEST_F(ObjectArchiveTest, ClassesThatCannotBeCreatedGiveNoObject) {
  int live = EvObject::GetLiveCount();
  SerAbstract abstract;
  abstract.m_x = 1;
  EvMemoryArchive out;
  out.BeginWrite(8);
  ASSERT_TRUE(out.WriteObject(&abstract, true));
  EvMemoryArchive in(out.GetBuffer(), out.GetSize());
  EXPECT_EQ(in.ReadObject(nullptr), nullptr);
  EXPECT_EQ(m_lines, (std::vector<std::string>{"Cannot instanciate abstract class SerAbstract."})) << AllLines();

  // The object root has no creator at all.
  m_lines.clear();
  const Bytes none;
  EvMemoryArchive empty(none.data(), 0);
  EXPECT_EQ(empty.ReadObject(&EvObject::ms_classType), nullptr);
  EXPECT_EQ(m_lines,
            (std::vector<std::string>{"EvClassType: Trying to create object which is not EV_OBJECT_DECLARE: EvObject.\n"}))
      << AllLines();
  EXPECT_EQ(EvObject::GetLiveCount(), live + 1);
}

TEST_F(ObjectArchiveTest, FailingSerializeOnEitherSide) {
  int live = EvObject::GetLiveCount();
  SerBroken broken;
  EvMemoryArchive out;
  out.BeginWrite(8);
  EXPECT_FALSE(out.WriteObject(&broken, true));
  EXPECT_EQ(m_lines, (std::vector<std::string>{"ERROR: 写入Object [SerBroken]失败.\n"})) << AllLines();
  // The class reference was written before the object said no.
  EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + 12), Cat({0x00, 0x00, 0x09}, Name("SerBroken")));

  m_lines.clear();
  EvMemoryArchive in(out.GetBuffer(), out.GetSize());
  EXPECT_EQ(in.ReadObject(nullptr), nullptr);
  EXPECT_EQ(m_lines, (std::vector<std::string>{"ERROR: 读取Object [SerBroken]失败.\n"})) << AllLines();
  // The object made for reading is gone again.
  EXPECT_EQ(EvObject::GetLiveCount(), live + 1);
}

// Every cut of an item's stored form fails as a whole, on the bytes that are
// there and no others (each cut is a block of exactly its own size).
TEST_F(ObjectArchiveTest, TruncatedDataFailsCleanlyAtEveryCut) {
  const Bytes full = StoredItem();
  int live = EvObject::GetLiveCount();
  for (size_t cut = 0; cut < full.size(); ++cut) {
    for (bool packet : {false, true}) {
      m_lines.clear();
      std::unique_ptr<uint8_t[]> block(new uint8_t[cut > 0 ? cut : 1]);
      if (cut) memcpy(block.get(), full.data(), cut);
      EvObject* object = nullptr;
      if (packet) {
        EvMemPacket received;
        ASSERT_TRUE(received.LoadRaw(block.get(), static_cast<int>(cut), nullptr, 0));
        received.BeginRead();
        EvMemPacketArchive in(&received, true);
        object = in.ReadObject(nullptr);
        EXPECT_TRUE(received.IsError()) << cut;
      } else {
        EvMemoryArchive in(block.get(), static_cast<int>(cut));
        object = in.ReadObject(nullptr);
      }
      EXPECT_EQ(object, nullptr) << "cut at " << cut << (packet ? " (packet)" : "");
      delete object;
      // Cuts inside the class name fail to find the class; later ones fail the item.
      const std::string expected =
          cut < 10 ? "Warning: Cannot call ReadObject.\n" : "ERROR: 读取Object [SerItem]失败.\n";
      ASSERT_FALSE(m_lines.empty()) << cut;
      EXPECT_EQ(m_lines.back(), expected) << cut << " " << AllLines();
      EXPECT_EQ(EvObject::GetLiveCount(), live) << cut;
    }
  }
}

TEST_F(ObjectArchiveTest, DirectionIsAPrecondition) {
  SerLeaf leaf;
  const Bytes none;
  EvMemoryArchive loading(none.data(), 0);
  EvMemoryArchive storing;
  storing.BeginWrite(8);
  struct Case {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { loading.WriteObject(&leaf, true); }, "Assert: this->IsStoring()\n"},
      {[&] { loading.WriteClass(&SerLeaf::ms_classType); }, "Assert: this->IsStoring()\n"},
      {[&] { storing.ReadObject(nullptr); }, "Assert: this->IsLoading()\n"},
      {[&] { storing.ReadObject(&SerLeaf::ms_classType); }, "Assert: this->IsLoading()\n"},
      {[&] { storing.ReadClass(); }, "Assert: this->IsLoading()\n"},
  };
  for (const Case& c : cases) {
    std::string text = Thrown(c.call);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
  EXPECT_EQ(storing.GetSize(), 0);
}

}  // namespace

}  // namespace ev_archive_object_test
