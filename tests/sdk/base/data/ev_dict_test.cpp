#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/data/ev_dict.h"
#include "base/core/ev_mem_packet.h"
#include "sdk/base/ev_file_test_support.h"

using ev_base::EvDict;
using ev_base::EvDictBuffer;
using ev_base::EvDictValue;
using ev_base::EvMemoryArchive;
using ev_base::EvMemPacket;

namespace ev_dict_test {

namespace {

class DictTest : public evtest::BaseLogTest {};

// ---- building values -----------------------------------------------------------

void SetInt(EvDictValue* v, int32_t x) {
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT;
  v->m_data.i = x;
}
void SetInt64(EvDictValue* v, int64_t x) {
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT64;
  v->m_data.i64 = x;
}
void SetBool(EvDictValue* v, bool x) {
  v->Clear();
  v->m_iType = ev_base::EVDICT_BOOL;
  v->m_data.b = x ? 1 : 0;
}
void SetFloat(EvDictValue* v, float x) {
  v->Clear();
  v->m_iType = ev_base::EVDICT_FLOAT;
  v->m_data.f = x;
}
// A block of the given type filled with a recognisable pattern.
void SetBlock(EvDictValue* v, int type, uint8_t seed) {
  v->Clear();
  v->m_iType = type;
  int n = ev_base::EvDictBlockSize(type);
  uint8_t* bytes = new uint8_t[n];
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  v->m_data.block = new uint32_t[n / 4];
  memcpy(v->m_data.block, bytes, n);
  delete[] bytes;
}
EvDict* SetNested(EvDictValue* v) {
  v->Clear();
  v->m_iType = ev_base::EVDICT_DICT;
  v->m_data.dict = new EvDict();
  return v->m_data.dict;
}

std::string BufferBytes(const EvDictValue& v) {
  const void* data = nullptr;
  int size = -1;
  if (!v.GetBuffer(&data, &size)) return "<not a buffer>";
  return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Every kind of value, a nested dictionary with its own entries among them.
void FillAllKinds(EvDict& d) {
  SetBool(d.GetOrAdd("bool"), true);
  SetInt(d.GetOrAdd("int"), -123456);
  SetInt64(d.GetOrAdd("int64"), -(int64_t(1) << 40) - 5);
  SetFloat(d.GetOrAdd("float"), 2.75f);
  d.GetOrAdd("string")->AllocString("文字 text");
  SetBlock(d.GetOrAdd("b8"), ev_base::EVDICT_BLOCK8, 1);
  SetBlock(d.GetOrAdd("b12"), ev_base::EVDICT_BLOCK12, 2);
  SetBlock(d.GetOrAdd("b16"), ev_base::EVDICT_BLOCK16, 3);
  SetBlock(d.GetOrAdd("b64"), ev_base::EVDICT_BLOCK64, 4);
  EvDict* inner = SetNested(d.GetOrAdd("dict"));
  SetInt(inner->GetOrAdd("depth"), 1);
  inner->GetOrAdd("name")->AllocString("inner");
  SetInt(SetNested(inner->GetOrAdd("deeper"))->GetOrAdd("depth"), 2);
  d.SetObjectValue("buffer", "\x00\x01\xFFzz", 5);
  d.GetOrAdd("empty");
}

// Deep content comparison for the kinds Equals leaves out.
void ExpectSameContent(EvDict& a, EvDict& b, const std::string& where = "") {
  ASSERT_EQ(a.GetCount(), b.GetCount()) << where;
  std::string key;
  for (EvDictValue* v = a.FirstItem(key); v; v = a.NextItem(key)) {
    SCOPED_TRACE(where + "/" + key);
    const EvDictValue* w = b.Find(key.c_str());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(v->m_iType, w->m_iType);
    switch (v->m_iType) {
      case ev_base::EVDICT_EMPTY: break;
      case ev_base::EVDICT_DICT:
        ExpectSameContent(*v->m_data.dict, *w->m_data.dict, where + "/" + key);
        break;
      case ev_base::EVDICT_BUFFER: EXPECT_EQ(BufferBytes(*v), BufferBytes(*w)); break;
      default: EXPECT_TRUE(v->Equals(*w)); break;
    }
  }
}

// ---- packets -------------------------------------------------------------------

std::string WritePacket(EvDict& d) {
  EvMemPacket p(EvMemPacket::MAX_BYTES, 8);
  p.BeginWrite();
  EXPECT_TRUE(EvDict::SerializePacket(p, d));
  EXPECT_FALSE(p.IsError());
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), p.GetBytePosition());
}

void LoadPacket(EvMemPacket& p, const std::string& bytes) {
  ASSERT_TRUE(p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0));
}

std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string U16(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }
std::string PacketName(const std::string& s) {
  return U16(static_cast<uint16_t>(s.size() + 1)) + s + std::string(1, '\0');
}

TEST_F(DictTest, PacketBytesFollowTheWireLayout) {
  EvDict d;
  SetInt(d.GetOrAdd("hp"), 0x01020304);
  std::string expected = std::string("\x01", 1) + U32(1) + PacketName("hp") + "\x02" + U32(0x01020304);
  EXPECT_EQ(WritePacket(d), expected);

  EvDict s;
  s.GetOrAdd("n")->AllocString("ab");
  s.SetObjectValue("q", "xyz", 3);
  s.Remove("q");
  EXPECT_EQ(WritePacket(s), std::string("\x01", 1) + U32(1) + PacketName("n") + "\x05" + PacketName("ab"));

  EvDict b;
  b.SetObjectValue("q", "xyz", 3);
  EXPECT_EQ(WritePacket(b), std::string("\x01", 1) + U32(1) + PacketName("q") + "\x0B" + U16(3) + "xyz");
}

TEST_F(DictTest, PacketRoundTripKeepsEveryKind) {
  EvDict d;
  FillAllKinds(d);
  std::string bytes = WritePacket(d);
  EvMemPacket p;
  LoadPacket(p, bytes);
  EvDict back;
  ASSERT_TRUE(EvDict::SerializePacket(p, back));
  EXPECT_FALSE(p.IsError());
  EXPECT_EQ(p.GetBytePosition(), static_cast<int>(bytes.size()));
  ExpectSameContent(d, back);
  EXPECT_EQ(back.Get("dict").Child("deeper").Child("depth").m_data.i, 2);
  EXPECT_EQ(BufferBytes(back.Get("buffer")), std::string("\x00\x01\xFFzz", 5));
}

TEST_F(DictTest, PacketReadMergesIntoWhatIsThere) {
  EvDict sent;
  SetInt(sent.GetOrAdd("a"), 5);
  sent.GetOrAdd("b")->AllocString("new");
  std::string bytes = WritePacket(sent);

  EvDict d;
  d.GetOrAdd("b")->AllocString("old text that is replaced");
  SetInt(d.GetOrAdd("keep"), 9);
  EvMemPacket p;
  LoadPacket(p, bytes);
  ASSERT_TRUE(EvDict::SerializePacket(p, d));
  EXPECT_EQ(d.GetCount(), 3);
  EXPECT_EQ(d.GetInt("a", -1), 5);
  EXPECT_EQ(d.GetString("b", ""), "new");
  EXPECT_EQ(d.GetInt("keep", -1), 9);
}

std::string PacketOfCount(uint32_t announced, int present) {
  std::string bytes = std::string("\x07", 1) + U32(announced);  // marker value is ignored
  for (int i = 0; i < present; ++i) bytes += PacketName("k" + std::to_string(i)) + "\x02" + U32(i);
  return bytes;
}

TEST_F(DictTest, PacketTakesNinetyNineEntries) {
  EvMemPacket p(EvMemPacket::MAX_BYTES, 8);
  LoadPacket(p, PacketOfCount(99, 99));
  EvDict d;
  ASSERT_TRUE(EvDict::SerializePacket(p, d));
  EXPECT_EQ(d.GetCount(), 99);
  EXPECT_EQ(d.GetInt("k98", -1), 98);
}

TEST_F(DictTest, PacketRefusesAHundredEntries) {
  EvMemPacket p(EvMemPacket::MAX_BYTES, 8);
  LoadPacket(p, PacketOfCount(100, 100));
  EvDict d;
  EXPECT_FALSE(EvDict::SerializePacket(p, d));
  EXPECT_TRUE(p.IsError());
  EXPECT_EQ(d.GetCount(), 0);
  EXPECT_TRUE(Logged("ERRO EvDict: packet announces 100 entries, refused\n"));
}

TEST_F(DictTest, PacketWriterReportsMoreThanReadersTake) {
  EvDict d;
  for (int i = 0; i < 100; ++i) SetInt(d.GetOrAdd(("k" + std::to_string(i)).c_str()), i);
  EvMemPacket p(EvMemPacket::MAX_BYTES, 8);
  p.BeginWrite();
  EXPECT_FALSE(EvDict::SerializePacket(p, d));
  EXPECT_TRUE(Logged("ERRO EvDict: 100 entries written to a packet, readers take at most 99\n"));
}

TEST_F(DictTest, EveryTruncatedPacketFailsCleanly) {
  EvDict d;
  FillAllKinds(d);
  std::string bytes = WritePacket(d);
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EvMemPacket p;
    LoadPacket(p, bytes.substr(0, n));
    EvDict back;
    logged.clear();
    EXPECT_FALSE(EvDict::SerializePacket(p, back));
    EXPECT_TRUE(p.IsError());
    EXPECT_FALSE(logged.empty());
    // Whatever was read stays usable.
    EvDict copy(back);
    EXPECT_LE(copy.GetCount(), d.GetCount());
  }
}

TEST_F(DictTest, HostileNestingInAPacketIsRefused) {
  // Each level: one entry named "d" holding a nested dictionary.
  std::string level = std::string("\x01", 1) + U32(1) + PacketName("d") + "\x0A";
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += level;
  EvMemPacket p(EvMemPacket::MAX_BYTES, 8);
  LoadPacket(p, bytes);
  EvDict d;
  EXPECT_FALSE(EvDict::SerializePacket(p, d));
  EXPECT_TRUE(p.IsError());
  EXPECT_TRUE(Logged("ERRO EvDict: nested too deep in packet\n"));

  // Moderate nesting reads normally.
  std::string ok;
  for (int i = 0; i < 10; ++i) ok += level;
  ok += std::string("\x01", 1) + U32(0);
  EvMemPacket q;
  LoadPacket(q, ok);
  EvDict e;
  ASSERT_TRUE(EvDict::SerializePacket(q, e));
  const EvDictValue* v = &e.Get("d");
  for (int i = 1; i < 10; ++i) v = &v->Child("d");
  EXPECT_EQ(v->m_iType, ev_base::EVDICT_DICT);
}

// ---- archives ------------------------------------------------------------------

std::string WriteArchive(EvDict& d) {
  EvMemoryArchive ar;
  EXPECT_TRUE(ar.BeginWrite(64));
  EXPECT_TRUE(EvDict::SerializeArchive(ar, d));
  return std::string(reinterpret_cast<const char*>(ar.GetBuffer()), ar.GetSize());
}

std::string ArName(const std::string& s) { return U32(static_cast<uint32_t>(s.size())) + s; }

TEST_F(DictTest, ArchiveBytesFollowTheStoredLayout) {
  EvDict d;
  SetFloat(d.GetOrAdd("f"), 1.0f);
  EXPECT_EQ(WriteArchive(d), U32(1) + U32(1) + ArName("f") + "\x04" + U32(0x3F800000));
  EvDict b;
  SetBlock(b.GetOrAdd("blk"), ev_base::EVDICT_BLOCK8, 0x10);
  EXPECT_EQ(WriteArchive(b), U32(1) + U32(1) + ArName("blk") + "\x06" +
                                 "\x10\x17\x1E\x25\x2C\x33\x3A\x41");
}

TEST_F(DictTest, ArchiveRoundTripKeepsEveryKindButBufferBytes) {
  EvDict d;
  FillAllKinds(d);
  std::string bytes = WriteArchive(d);
  EvMemoryArchive in(bytes.data(), static_cast<int>(bytes.size()));
  EvDict back;
  ASSERT_TRUE(EvDict::SerializeArchive(in, back));
  EXPECT_EQ(in.Tell(), static_cast<int>(bytes.size()));
  // The stored form has no room for buffer bytes: an empty buffer comes back.
  EXPECT_EQ(back.Get("buffer").m_iType, ev_base::EVDICT_BUFFER);
  EXPECT_EQ(BufferBytes(back.Get("buffer")), "");
  back.Remove("buffer");
  d.Remove("buffer");
  ExpectSameContent(d, back);
}

// Reads the stored form back into a fresh dictionary.
bool ReadPacketInto(const std::string& bytes, EvDict& d) {
  EvMemPacket p;
  if (!p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0)) return false;
  return EvDict::SerializePacket(p, d);
}
bool ReadArchiveInto(const std::string& bytes, EvDict& d) {
  EvMemoryArchive in(bytes.data(), static_cast<int>(bytes.size()));
  return EvDict::SerializeArchive(in, d);
}

// One dictionary, whatever order its entries came in or how often it was
// read and written again, is stored as the same bytes, its names in order.
TEST_F(DictTest, StoredFormsListEntriesByNameWhateverTheirHistory) {
  const struct {
    const char* form;
    std::string (*write)(EvDict&);
    bool (*read)(const std::string&, EvDict&);
  } forms[] = {{"packet", WritePacket, ReadPacketInto}, {"archive", WriteArchive, ReadArchiveInto}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.form);
    EvDict forward, backward;
    for (int i = 0; i < 60; ++i) {
      const std::string name = "k" + std::to_string(i * 13 % 60);
      SetInt(forward.GetOrAdd(name.c_str()), i);
      SetInt(backward.GetOrAdd(("k" + std::to_string((59 - i) * 13 % 60)).c_str()), 59 - i);
    }
    for (EvDict* d : {&forward, &backward}) {
      EvDict* inner = SetNested(d->GetOrAdd("nested"));
      for (const char* name : {"z", "a", "m"}) SetInt(inner->GetOrAdd(name), name[0]);
    }
    const std::string bytes = f.write(forward);
    EXPECT_EQ(f.write(backward), bytes);
    // A read and write cycle gives the bytes it read.
    EvDict again;
    ASSERT_TRUE(f.read(bytes, again));
    EXPECT_EQ(f.write(again), bytes);
    // The names stand in byte order: "k0" before "k1", "k10" before "k2".
    EXPECT_LT(bytes.find("k0"), bytes.find("k1"));
    EXPECT_LT(bytes.find("k10"), bytes.find("k2"));
    EXPECT_LT(bytes.find("k59"), bytes.find("nested"));
  }
  // The smallest case in full: three names written a, b, c.
  EvDict three;
  for (const char* name : {"b", "c", "a"}) SetInt(three.GetOrAdd(name), name[0]);
  std::string expected = std::string("\x01", 1) + U32(3);
  for (const char* name : {"a", "b", "c"}) expected += PacketName(name) + "\x02" + U32(static_cast<uint32_t>(name[0]));
  EXPECT_EQ(WritePacket(three), expected);
}

TEST_F(DictTest, ArchiveMarkerOtherThanOneReadsNothingMore) {
  for (uint32_t marker : {0u, 2u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(marker);
    std::string bytes = U32(marker) + U32(1) + ArName("x") + "\x02" + U32(5);
    EvMemoryArchive in(bytes.data(), static_cast<int>(bytes.size()));
    EvDict d;
    SetInt(d.GetOrAdd("before"), 1);
    EvDict::SerializeArchive(in, d);
    EXPECT_EQ(in.Tell(), 4);
    EXPECT_EQ(d.GetCount(), 1);
    EXPECT_EQ(d.Find("x"), nullptr);
  }
}

TEST_F(DictTest, ArchiveReadKeepsNamesAlreadyPresent) {
  EvDict sent;
  SetInt(sent.GetOrAdd("a"), 5);
  SetInt(sent.GetOrAdd("b"), 6);
  std::string bytes = WriteArchive(sent);
  EvDict d;
  d.GetOrAdd("a")->AllocString("mine");
  EvMemoryArchive in(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_TRUE(EvDict::SerializeArchive(in, d));
  EXPECT_EQ(d.GetString("a", "?"), "mine");
  EXPECT_EQ(d.GetInt("b", -1), 6);
}

TEST_F(DictTest, EveryTruncatedArchiveFailsCleanly) {
  EvDict d;
  FillAllKinds(d);
  std::string bytes = WriteArchive(d);
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EvMemoryArchive in(bytes.data(), static_cast<int>(n));
    EvDict back;
    logged.clear();
    EXPECT_FALSE(EvDict::SerializeArchive(in, back));
    EXPECT_FALSE(logged.empty());
    EXPECT_LT(back.GetCount(), d.GetCount());
  }
}

TEST_F(DictTest, HugeArchiveCountsAndLengthsCostNothingUpFront) {
  std::string bytes = U32(1) + U32(0xFFFFFFFFu) + ArName("a") + "\x02" + U32(3) + U32(0x7FFFFFFF) + "ab";
  EvMemoryArchive in(bytes.data(), static_cast<int>(bytes.size()));
  EvDict d;
  EXPECT_FALSE(EvDict::SerializeArchive(in, d));
  EXPECT_EQ(d.GetCount(), 1);
  EXPECT_EQ(d.GetInt("a", -1), 3);
}

TEST_F(DictTest, HostileNestingInAnArchiveIsRefused) {
  std::string level = U32(1) + U32(1) + ArName("d") + "\x0A";
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += level;
  EvMemoryArchive in(bytes.data(), static_cast<int>(bytes.size()));
  EvDict d;
  EXPECT_FALSE(EvDict::SerializeArchive(in, d));
  EXPECT_TRUE(Logged("ERRO EvDict: nested too deep in archive\n"));
}

// Valid forms with bytes changed at random: reading fails or succeeds, but the
// result is always a sound dictionary that copies and writes again.
TEST_F(DictTest, ScrambledPacketsAndArchivesReadSafely) {
  EvDict d;
  FillAllKinds(d);
  const std::string packet = WritePacket(d);
  const std::string archive = WriteArchive(d);
  uint32_t seed = 777;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 2000; ++round) {
    bool usePacket = round % 2 == 0;
    std::string bytes = usePacket ? packet : archive;
    for (int k = 0; k < 1 + round % 4; ++k) bytes[next() % bytes.size()] = static_cast<char>(next());
    EvDict back;
    if (usePacket) {
      EvMemPacket p;
      LoadPacket(p, bytes);
      EvDict::SerializePacket(p, back);
    } else {
      EvMemoryArchive in(bytes.data(), static_cast<int>(bytes.size()));
      EvDict::SerializeArchive(in, back);
    }
    EvDict copy(back);
    EvMemPacket out(EvMemPacket::MAX_BYTES, 8);
    out.BeginWrite();
    EvDict::SerializePacket(out, copy);
    EvMemoryArchive ar;
    ar.BeginWrite(64);
    EXPECT_TRUE(EvDict::SerializeArchive(ar, copy));
  }
}

// ---- typed reads ---------------------------------------------------------------

TEST_F(DictTest, TypedReadsFollowTheValueType) {
  EvDict d;
  SetFloat(d.GetOrAdd("f29"), 2.9f);
  SetFloat(d.GetOrAdd("fneg"), -2.9f);
  SetFloat(d.GetOrAdd("fhuge"), 1e20f);
  d.GetOrAdd("s")->AllocString("42");
  SetBool(d.GetOrAdd("b"), true);
  SetInt(d.GetOrAdd("i"), -7);
  SetInt64(d.GetOrAdd("l"), (int64_t(3) << 32) | 11);
  d.GetOrAdd("e");
  SetBlock(d.GetOrAdd("blk"), ev_base::EVDICT_BLOCK16, 1);

  struct Case {
    const char* name;
    int asInt;
    float asFloat;
  };
  const Case cases[] = {
      {"f29", 2, 2.9f}, {"fneg", -2, -2.9f}, {"fhuge", 0, 1e20f}, {"s", 0, 0.0f},
      {"b", 1, 1.0f},   {"i", -7, -7.0f},    {"l", 11, 11.0f},     {"e", 0, 0.0f},
      {"blk", 0, 0.0f}, {"missing", 77, 7.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d.GetInt(c.name, 77), c.asInt);
    EXPECT_FLOAT_EQ(d.GetFloat(c.name, 7.5f), c.asFloat);
  }
  EXPECT_EQ(d.GetString("s", "def"), "42");
  EXPECT_EQ(d.GetString("i", "def"), "def");
  EXPECT_EQ(d.GetString("missing", "def"), "def");
  EXPECT_EQ(d.GetString("i", nullptr), "");
  EXPECT_EQ(d.FindObject("blk", nullptr), d.Find("blk")->m_data.block);
  int marker;
  EXPECT_EQ(d.FindObject("missing", &marker), &marker);
}

TEST_F(DictTest, NamesCompareExactly) {
  EvDict d;
  SetInt(d.GetOrAdd("Level"), 3);
  EXPECT_EQ(d.Find("level"), nullptr);
  EXPECT_EQ(d.GetInt("LEVEL", -1), -1);
  EXPECT_EQ(d.GetInt("Level", -1), 3);
  EXPECT_EQ(d.Get("level").m_iType, ev_base::EVDICT_EMPTY);
}

// ---- equality ------------------------------------------------------------------

TEST_F(DictTest, EqualsComparesTypeAndContent) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float a;
    float b;
    bool equal;
  };
  const Case floats[] = {
      {"zeros", 0.0f, -0.0f, true}, {"same", 1.5f, 1.5f, true}, {"differ", 1.5f, 1.25f, false},
      {"nan", nan, nan, false},     {"inf", inf, inf, false},   {"tiny", 1e-45f, 0.0f, false},
  };
  for (const Case& c : floats) {
    SCOPED_TRACE(c.name);
    EvDictValue a, b;
    SetFloat(&a, c.a);
    SetFloat(&b, c.b);
    EXPECT_EQ(a.Equals(b), c.equal);
  }

  EvDictValue x, y;
  x.SetBufferValue("abc", 3);
  y.SetBufferValue("abc", 3);
  EXPECT_FALSE(x.Equals(y));
  EvDictValue e1, e2;
  EXPECT_FALSE(e1.Equals(e2));
  EvDictValue d1, d2;
  SetNested(&d1);
  SetNested(&d2);
  EXPECT_FALSE(d1.Equals(d2));
  EXPECT_FALSE(d1.Equals(d1));

  EvDictValue i1, i2, l1;
  SetInt(&i1, 5);
  SetInt(&i2, 5);
  SetInt64(&l1, 5);
  EXPECT_TRUE(i1.Equals(i2));
  EXPECT_FALSE(i1.Equals(l1));
  SetInt(&i2, 6);
  EXPECT_FALSE(i1.Equals(i2));

  EvDictValue s1, s2;
  s1.AllocString("abc");
  s2.AllocString("abc");
  EXPECT_TRUE(s1.Equals(s2));
  s2.AllocString("abd");
  EXPECT_FALSE(s1.Equals(s2));

  EvDictValue k1, k2;
  SetBlock(&k1, ev_base::EVDICT_BLOCK64, 9);
  SetBlock(&k2, ev_base::EVDICT_BLOCK64, 9);
  EXPECT_TRUE(k1.Equals(k2));
  reinterpret_cast<uint8_t*>(k2.m_data.block)[63] ^= 1;
  EXPECT_FALSE(k1.Equals(k2));
}

// ---- children, copies, walks ------------------------------------------------------

TEST_F(DictTest, ChildOfANonDictionaryLogsAndGivesTheSharedEmpty) {
  EvDict d;
  SetInt(d.GetOrAdd("hp"), 100);
  const EvDictValue& c = d.Get("hp").Child("max");
  EXPECT_EQ(c.m_iType, ev_base::EVDICT_EMPTY);
  EXPECT_EQ(&c, &d.Get("absent"));
  EXPECT_TRUE(Logged("ERRO Key 'max' 不是一个EvDict\n"));

  SetInt(SetNested(d.GetOrAdd("stats"))->GetOrAdd("str"), 12);
  logged.clear();
  EXPECT_EQ(d.Get("stats").Child("str").m_data.i, 12);
  EXPECT_EQ(d.Get("stats").Child("dex").m_iType, ev_base::EVDICT_EMPTY);
  EXPECT_TRUE(logged.empty());
}

TEST_F(DictTest, CopiesAreDeep) {
  EvDict d;
  FillAllKinds(d);
  EvDict copy(d);
  ExpectSameContent(d, copy);
  copy.Find("string")->AllocString("changed");
  SetInt(copy.Find("dict")->m_data.dict->GetOrAdd("depth"), 99);
  reinterpret_cast<uint8_t*>(copy.Find("b12")->m_data.block)[0] ^= 0xFF;
  copy.Find("buffer")->m_data.buffer->m_pData[0] = 'Q';
  EXPECT_EQ(d.GetString("string", ""), "文字 text");
  EXPECT_EQ(d.Get("dict").Child("depth").m_data.i, 1);
  EXPECT_FALSE(d.Get("b12").Equals(copy.Get("b12")));
  EXPECT_EQ(BufferBytes(d.Get("buffer")), std::string("\x00\x01\xFFzz", 5));

  EvDict assigned;
  SetInt(assigned.GetOrAdd("gone"), 1);
  assigned = d;
  assigned = assigned;
  ExpectSameContent(d, assigned);
  EXPECT_EQ(assigned.Find("gone"), nullptr);

  // A value assigned from its own nested content.
  EvDictValue outer;
  SetInt(SetNested(&outer)->GetOrAdd("x"), 4);
  outer = *outer.m_data.dict->Find("x");
  EXPECT_EQ(outer.m_iType, ev_base::EVDICT_INT);
  EXPECT_EQ(outer.m_data.i, 4);
}

TEST_F(DictTest, WalkVisitsEveryEntryOnceEvenWhileRemoving) {
  EvDict d;
  for (int i = 0; i < 50; ++i) SetInt(d.GetOrAdd(("k" + std::to_string(i)).c_str()), i);
  std::set<std::string> seen;
  std::string key;
  for (EvDictValue* v = d.FirstItem(key); v; v = d.NextItem(key)) {
    EXPECT_EQ("k" + std::to_string(v->m_data.i), key);
    EXPECT_TRUE(seen.insert(key).second);
    d.Remove(key.c_str());
  }
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(d.GetCount(), 0);
  EXPECT_EQ(d.FirstItem(key), nullptr);
}

TEST_F(DictTest, ValuePointersSurviveInsertions) {
  EvDict d;
  EvDictValue* first = d.GetOrAdd("first");
  SetInt(first, 1);
  for (int i = 0; i < 1000; ++i) d.GetOrAdd(("k" + std::to_string(i)).c_str());
  EXPECT_EQ(d.Find("first"), first);
  EXPECT_EQ(first->m_data.i, 1);
  EXPECT_EQ(d.GetOrAdd("first"), first);
  d.Clear();
  EXPECT_EQ(d.GetCount(), 0);
}

TEST_F(DictTest, BufferReusesItsStorageWhenLargeEnough) {
  EvDictBuffer b;
  b.Assign("abcdef", 6);
  uint8_t* storage = b.m_pData;
  b.Assign("xy", 2);
  EXPECT_EQ(b.m_pData, storage);
  EXPECT_EQ(b.m_iSize, 2);
  EXPECT_EQ(b.m_iCapacity, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.m_pData), 2), "xy");
  b.Assign("0123456789", 10);
  EXPECT_EQ(b.m_iCapacity, 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.m_pData), 10), "0123456789");

  EvDictValue v;
  SetInt(&v, 3);
  const void* data;
  int size;
  EXPECT_FALSE(v.GetBuffer(&data, &size));
  v.SetBufferValue("hello", 5);
  EXPECT_EQ(v.m_iType, ev_base::EVDICT_BUFFER);
  EXPECT_EQ(BufferBytes(v), "hello");
  // From its own bytes.
  v.SetBufferBytes(v.m_data.buffer->m_pData + 1, 3);
  EXPECT_EQ(BufferBytes(v), "ell");
}

}  // namespace

namespace {

// The walk follows the order of a plain hash map of the same names inserted
// the same way, however the entries' memory is reused from one dictionary
// to the next.
TEST_F(DictTest, WalkOrderIsThePlainMapsOrderWhateverWasFreedBefore) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Dictionaries of other sizes made and dropped first, leaving freed entries behind.
    for (int n : {5, 300, 40}) {
      EvDict scratch;
      for (int i = 0; i < n; ++i) SetInt(scratch.GetOrAdd(("s" + std::to_string(i * 7 + round)).c_str()), i);
    }
    EvDict d;
    std::unordered_map<std::string, int> plain;
    for (int i = 0; i < 90; ++i) {
      const std::string name = "key" + std::to_string((i * 37 + round) % 101);
      SetInt(d.GetOrAdd(name.c_str()), i);
      plain[name] = i;
    }
    d.Remove("key5");
    plain.erase("key5");
    std::vector<std::string> walked, expected;
    std::string key;
    for (EvDictValue* v = d.FirstItem(key); v; v = d.NextItem(key)) {
      walked.push_back(key);
      EXPECT_EQ(v->m_data.i, plain[key]);
    }
    for (const auto& kv : plain) expected.push_back(kv.first);
    EXPECT_EQ(walked, expected);
    // A copy walks in the same order and holds its own entries.
    EvDict copy(d);
    std::vector<std::string> copied;
    for (EvDictValue* v = copy.FirstItem(key); v; v = copy.NextItem(key)) copied.push_back(key);
    EXPECT_EQ(copied, expected);
    SetInt(copy.GetOrAdd(expected.front().c_str()), -1);
    EXPECT_NE(d.Find(expected.front().c_str())->m_data.i, -1);
  }
}

// A dictionary made on one thread and dropped on another, and threads that
// end holding freed entries, leave every value intact.
TEST_F(DictTest, DictionariesCrossThreadsAndOutliveThem) {
  std::vector<std::unique_ptr<EvDict>> made(4);
  std::vector<std::thread> makers;
  for (int t = 0; t < 4; ++t)
    makers.emplace_back([t, &made] {
      for (int round = 0; round < 20; ++round) {
        EvDict scratch;
        for (int i = 0; i < 64; ++i) scratch.GetOrAdd(("x" + std::to_string(i)).c_str())->AllocString("text");
      }
      made[static_cast<size_t>(t)].reset(new EvDict());
      for (int i = 0; i < 100; ++i) SetInt(made[static_cast<size_t>(t)]->GetOrAdd(("v" + std::to_string(i)).c_str()), t * 1000 + i);
    });
  for (std::thread& m : makers) m.join();
  for (int t = 0; t < 4; ++t) {
    ASSERT_EQ(made[static_cast<size_t>(t)]->GetCount(), 100);
    for (int i = 0; i < 100; ++i)
      EXPECT_EQ(made[static_cast<size_t>(t)]->GetInt(("v" + std::to_string(i)).c_str(), -1), t * 1000 + i);
  }
  // Dropped here and on a thread of their own.
  std::thread dropper([&made] { made[0].reset(); made[1].reset(); });
  dropper.join();
  made.clear();
  EvDict after;
  for (int i = 0; i < 200; ++i) SetInt(after.GetOrAdd(("a" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(after.GetInt("a199", -1), 199);
}

}  // namespace

}  // namespace ev_dict_test
