#include "base/data/ev_dict.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

// Under the address sanitizer freed nodes go back at once, so that a use
// after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define EV_DICT_NO_NODE_CACHE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EV_DICT_NO_NODE_CACHE 1
#endif
#endif

#include "base/data/ev_archive.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"

namespace ev_base {

namespace {

// Nested dictionaries read from outside are followed this deep at most, so a
// hostile stream cannot run the reader off its stack.
enum { MAX_READ_DEPTH = 64 };

EvLog* DictLog() { return GetBaseLog(); }

const EvDictValue& SharedEmpty() {
  // Never destroyed: references to it may be held until the process ends.
  static const EvDictValue* empty = new EvDictValue();
  return *empty;
}

uint32_t* NewBlock(int type) { return new uint32_t[EvDictBlockSize(type) / 4](); }

// The packet's error flag has no setter; a refused position is the public way
// to raise it, so callers that test the flag once see the rejection too.
void MarkPacketBroken(EvMemPacket& packet) { packet.SetPositions(-1, -1); }

bool PacketValue(EvMemPacket& packet, EvDictValue& value, int depth);
bool PacketDict(EvMemPacket& packet, EvDict& dict, int depth);
bool ArchiveValue(EvArchive& ar, EvDictValue& value, int depth);
bool ArchiveDict(EvArchive& ar, EvDict& dict, int depth);

}  // namespace

int EvDictBlockSize(int type) {
  switch (type) {
    case EVDICT_BLOCK8: return 8;
    case EVDICT_BLOCK12: return 12;
    case EVDICT_BLOCK16: return 16;
    case EVDICT_BLOCK64: return 64;
    default: return 0;
  }
}

// ---- EvDictBuffer ------------------------------------------------------------

EvDictBuffer::~EvDictBuffer() { delete[] m_pData; }

void EvDictBuffer::Assign(const void* data, int size) {
  if (size < 0 || (size > 0 && !data)) size = 0;
  if (size > m_iCapacity) {
    delete[] m_pData;
    m_pData = new uint8_t[size];
    m_iCapacity = size;
  }
  if (size > 0) memmove(m_pData, data, static_cast<size_t>(size));
  m_iSize = size;
}

// ---- EvDictValue -------------------------------------------------------------

EvDictValue::EvDictValue() : m_iType(EVDICT_EMPTY) { m_data.i64 = 0; }

EvDictValue::EvDictValue(const EvDictValue& other) : m_iType(EVDICT_EMPTY) {
  m_data.i64 = 0;
  Assign(other);
}

EvDictValue& EvDictValue::operator=(const EvDictValue& other) {
  Assign(other);
  return *this;
}

EvDictValue::~EvDictValue() { Clear(); }

void EvDictValue::Assign(const EvDictValue& other) {
  if (&other == this) return;
  // Copy first: other may live inside our own nested dictionary.
  Payload copy;
  copy.i64 = 0;
  switch (other.m_iType) {
    case EVDICT_STRING:
      copy.str = new std::string(other.m_data.str ? *other.m_data.str : std::string());
      break;
    case EVDICT_BLOCK8:
    case EVDICT_BLOCK12:
    case EVDICT_BLOCK16:
    case EVDICT_BLOCK64:
      copy.block = NewBlock(other.m_iType);
      if (other.m_data.block)
        memcpy(copy.block, other.m_data.block, static_cast<size_t>(EvDictBlockSize(other.m_iType)));
      break;
    case EVDICT_DICT:
      copy.dict = other.m_data.dict ? new EvDict(*other.m_data.dict) : new EvDict();
      break;
    case EVDICT_BUFFER:
      copy.buffer = new EvDictBuffer();
      if (other.m_data.buffer)
        copy.buffer->Assign(other.m_data.buffer->m_pData, other.m_data.buffer->m_iSize);
      break;
    default:
      copy = other.m_data;
      break;
  }
  int type = other.m_iType;
  Clear();
  m_iType = type;
  m_data = copy;
}

void EvDictValue::Clear() {
  switch (m_iType) {
    case EVDICT_STRING: delete m_data.str; break;
    case EVDICT_BLOCK8:
    case EVDICT_BLOCK12:
    case EVDICT_BLOCK16:
    case EVDICT_BLOCK64: delete[] m_data.block; break;
    case EVDICT_DICT: delete m_data.dict; break;
    case EVDICT_BUFFER: delete m_data.buffer; break;
    default: break;
  }
  m_iType = EVDICT_EMPTY;
  m_data.i64 = 0;
}

void EvDictValue::AllocString(const char* text) {
  std::string* s = new std::string(text ? text : "");
  Clear();
  m_iType = EVDICT_STRING;
  m_data.str = s;
}

void EvDictValue::SetBuffer(const EvDictBuffer& buffer) { SetBufferBytes(buffer.m_pData, buffer.m_iSize); }

void EvDictValue::SetBufferBytes(const void* data, int size) {
  // Copied before clearing: the bytes may be our own.
  EvDictBuffer* b = new EvDictBuffer();
  b->Assign(data, size);
  Clear();
  m_iType = EVDICT_BUFFER;
  m_data.buffer = b;
}

void EvDictValue::SetBufferValue(const void* data, int size) { SetBufferBytes(data, size); }

bool EvDictValue::GetBuffer(const void** data, int* size) const {
  if (m_iType != EVDICT_BUFFER) return false;
  const EvDictBuffer* b = m_data.buffer;
  if (data) *data = b ? b->m_pData : nullptr;
  if (size) *size = b ? b->m_iSize : 0;
  return true;
}

bool EvDictValue::Equals(const EvDictValue& other) const {
  if (m_iType != other.m_iType) return false;
  switch (m_iType) {
    case EVDICT_BOOL: return m_data.b == other.m_data.b;
    case EVDICT_INT: return m_data.i == other.m_data.i;
    case EVDICT_INT64: return m_data.i64 == other.m_data.i64;
    case EVDICT_FLOAT: return (m_data.f - other.m_data.f) == 0.0f;
    case EVDICT_STRING: {
      static const std::string none;
      const std::string& a = m_data.str ? *m_data.str : none;
      const std::string& b = other.m_data.str ? *other.m_data.str : none;
      return a == b;
    }
    case EVDICT_BLOCK8:
    case EVDICT_BLOCK12:
    case EVDICT_BLOCK16:
    case EVDICT_BLOCK64:
      if (!m_data.block || !other.m_data.block) return m_data.block == other.m_data.block;
      return memcmp(m_data.block, other.m_data.block, static_cast<size_t>(EvDictBlockSize(m_iType))) == 0;
    default:
      return false;
  }
}

const EvDictValue& EvDictValue::Child(const char* name) const {
  if (m_iType == EVDICT_DICT && m_data.dict) return m_data.dict->Get(name);
  if (EvLog* log = DictLog()) log->Error("Key '%s' 不是一个EvDict\n", name ? name : "");
  return SharedEmpty();
}

bool EvDictValue::SerializePacket(EvMemPacket& packet, EvDictValue& value) {
  return PacketValue(packet, value, 0);
}

bool EvDictValue::SerializeArchive(EvArchive& ar, EvDictValue& value) {
  return ArchiveValue(ar, value, 0);
}

// ---- EvDict ------------------------------------------------------------------

namespace {

// Entries come and go by the dozen on every save and load of a record, and a
// thread frees more of them at once than the general heap keeps at hand for
// one size: each thread keeps up to kKept freed entry nodes of one size for
// its next dictionaries. The map's order, and so every stored form, is the
// same whatever allocates its nodes.
template <size_t Size>
class NodeCache {
 public:
  static void* Take() {
    List& l = s_list;
    Free* f = l.head;
    if (!f) return nullptr;
    l.head = f->next;
    --l.count;
    return f;
  }
  static bool Keep(void* p) {
    List& l = s_list;
    if (l.closed || l.count >= kKept) return false;
    // The first node kept arms the hand-back at thread exit.
    if (!l.armed) {
      s_closer.list = &l;
      l.armed = true;
    }
    Free* f = static_cast<Free*>(p);
    f->next = l.head;
    l.head = f;
    ++l.count;
    return true;
  }

 private:
  enum { kKept = 512 };
  struct Free {
    Free* next;
  };
  // Plain data, so that it stays usable while other thread-local objects
  // are destroyed (a dictionary may be among them): once closed, nodes go
  // straight back to the heap.
  struct List {
    Free* head;
    uint32_t count;
    bool armed;
    bool closed;
  };
  struct Closer {
    List* list = nullptr;
    ~Closer() {
      if (!list) return;
      list->closed = true;
      while (Free* f = list->head) {
        list->head = f->next;
        ::operator delete(f);
      }
      list->count = 0;
    }
  };
  static thread_local List s_list;
  static thread_local Closer s_closer;
};

template <size_t Size>
thread_local typename NodeCache<Size>::List NodeCache<Size>::s_list = {nullptr, 0, false, false};
template <size_t Size>
thread_local typename NodeCache<Size>::Closer NodeCache<Size>::s_closer;

template <class T>
struct NodeAllocator {
  typedef T value_type;
  NodeAllocator() noexcept {}
  template <class U>
  NodeAllocator(const NodeAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
#ifndef EV_DICT_NO_NODE_CACHE
    if (n == 1)
      if (void* p = NodeCache<sizeof(T)>::Take()) return static_cast<T*>(p);
#endif
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept {
    (void)n;  // read only by the node cache
#ifndef EV_DICT_NO_NODE_CACHE
    if (n == 1 && NodeCache<sizeof(T)>::Keep(p)) return;
#endif
    ::operator delete(p);
  }
};
template <class T, class U>
bool operator==(const NodeAllocator<T>&, const NodeAllocator<U>&) {
  return true;
}
template <class T, class U>
bool operator!=(const NodeAllocator<T>&, const NodeAllocator<U>&) {
  return false;
}

}  // namespace

struct EvDict::Items {
  typedef std::unordered_map<std::string, EvDictValue, std::hash<std::string>, std::equal_to<std::string>,
                             NodeAllocator<std::pair<const std::string, EvDictValue>>>
      Map;
  Map map;
  // The entry NextItem gives next; kept valid across removals.
  Map::iterator cursor;
};

EvDict::EvDict() : m_pItems(new Items()) { m_pItems->cursor = m_pItems->map.end(); }

EvDict::EvDict(const EvDict& other) : m_pItems(new Items()) {
  m_pItems->map = other.m_pItems->map;
  m_pItems->cursor = m_pItems->map.end();
}

EvDict& EvDict::operator=(const EvDict& other) {
  if (&other != this) {
    Items::Map copy = other.m_pItems->map;
    m_pItems->map.swap(copy);
    m_pItems->cursor = m_pItems->map.end();
  }
  return *this;
}

EvDict::~EvDict() { delete m_pItems; }

EvDictValue* EvDict::Find(const char* name) {
  EV_ASSERT(name);
  Items::Map::iterator it = m_pItems->map.find(name);
  return it == m_pItems->map.end() ? nullptr : &it->second;
}

const EvDictValue* EvDict::Find(const char* name) const {
  EV_ASSERT(name);
  Items::Map::const_iterator it = m_pItems->map.find(name);
  return it == m_pItems->map.end() ? nullptr : &it->second;
}

EvDictValue* EvDict::GetOrAdd(const char* name) {
  EV_ASSERT(name);
  // An insertion may rehash, which leaves element addresses alone but not
  // iterators: re-find the walk's next entry by name.
  std::string next;
  bool walking = m_pItems->cursor != m_pItems->map.end();
  if (walking) next = m_pItems->cursor->first;
  std::pair<Items::Map::iterator, bool> r = m_pItems->map.try_emplace(name);
  if (r.second && walking) m_pItems->cursor = m_pItems->map.find(next);
  return &r.first->second;
}

const EvDictValue& EvDict::Get(const char* name) const {
  const EvDictValue* v = Find(name);
  return v ? *v : SharedEmpty();
}

void EvDict::Remove(const char* name) {
  EV_ASSERT(name);
  Items::Map::iterator it = m_pItems->map.find(name);
  if (it == m_pItems->map.end()) return;
  if (it == m_pItems->cursor)
    m_pItems->cursor = m_pItems->map.erase(it);
  else
    m_pItems->map.erase(it);
}

void EvDict::Clear() {
  m_pItems->map.clear();
  m_pItems->cursor = m_pItems->map.end();
}

int EvDict::GetCount() const { return static_cast<int>(m_pItems->map.size()); }

EvDictValue* EvDict::FirstItem(std::string& key) {
  m_pItems->cursor = m_pItems->map.begin();
  return NextItem(key);
}

EvDictValue* EvDict::NextItem(std::string& key) {
  if (m_pItems->cursor == m_pItems->map.end()) return nullptr;
  Items::Map::iterator it = m_pItems->cursor++;
  key = it->first;
  return &it->second;
}

int EvDict::GetInt(const char* name, int defaultValue) const {
  const EvDictValue* v = Find(name);
  if (!v) return defaultValue;
  switch (v->m_iType) {
    case EVDICT_EMPTY:
    case EVDICT_BOOL:
    case EVDICT_INT:
    case EVDICT_INT64: return v->m_data.i;
    case EVDICT_FLOAT: {
      // Out of range (or NaN) has no integer; 0 rather than undefined behaviour.
      float f = v->m_data.f;
      if (!(f > -2147483649.0f && f < 2147483648.0f)) return 0;
      return static_cast<int>(f);
    }
    default: return 0;
  }
}

float EvDict::GetFloat(const char* name, float defaultValue) const {
  const EvDictValue* v = Find(name);
  if (!v) return defaultValue;
  switch (v->m_iType) {
    case EVDICT_EMPTY:
    case EVDICT_BOOL:
    case EVDICT_INT:
    case EVDICT_INT64: return static_cast<float>(v->m_data.i);
    case EVDICT_FLOAT: return v->m_data.f;
    default: return 0.0f;
  }
}

std::string EvDict::GetString(const char* name, const char* defaultText) const {
  const EvDictValue* v = Find(name);
  if (v && v->m_iType == EVDICT_STRING && v->m_data.str) return *v->m_data.str;
  return defaultText ? defaultText : "";
}

void* EvDict::FindObject(const char* name, void* defaultValue) const {
  const EvDictValue* v = Find(name);
  return v ? v->m_data.ptr : defaultValue;
}

void EvDict::SetObjectValue(const char* name, const void* data, int size) {
  GetOrAdd(name)->SetBufferValue(data, size);
}

bool EvDict::SerializePacket(EvMemPacket& packet, EvDict& dict) { return PacketDict(packet, dict, 0); }

bool EvDict::SerializeArchive(EvArchive& ar, EvDict& dict) { return ArchiveDict(ar, dict, 0); }

// ---- stored forms --------------------------------------------------------------

namespace {

bool PacketFailed(const char* what) {
  if (EvLog* log = DictLog()) log->Error("EvDict: packet %s failed\n", what);
  return false;
}

bool PacketValue(EvMemPacket& packet, EvDictValue& value, int depth) {
  const bool reading = packet.GetMode() == EvMemPacket::MODE_READ;
  uint8_t type = static_cast<uint8_t>(value.m_iType);
  packet.Serialize(&type, 1);
  if (packet.IsError()) return PacketFailed(reading ? "read" : "write");
  if (reading) {
    value.Clear();
    value.m_iType = type;
  }
  switch (type) {
    case EVDICT_BOOL: packet.Serialize(&value.m_data.b, 1); break;
    case EVDICT_INT: packet.Serialize(&value.m_data.i, 4); break;
    case EVDICT_INT64: packet.Serialize(&value.m_data.i64, 8); break;
    case EVDICT_FLOAT: packet.Serialize(&value.m_data.f, 4); break;
    case EVDICT_STRING:
      if (reading || !value.m_data.str) value.m_data.str = new std::string();
      EvMemPacket::SerializeStdString(packet, *value.m_data.str);
      break;
    case EVDICT_BLOCK8:
    case EVDICT_BLOCK12:
    case EVDICT_BLOCK16:
    case EVDICT_BLOCK64:
      if (reading || !value.m_data.block) value.m_data.block = NewBlock(type);
      packet.Serialize(value.m_data.block, EvDictBlockSize(type));
      break;
    case EVDICT_DICT:
      if (reading) {
        value.m_data.dict = new EvDict();
        if (depth >= MAX_READ_DEPTH) {
          MarkPacketBroken(packet);
          if (EvLog* log = DictLog()) log->Error("EvDict: nested too deep in packet\n");
          return false;
        }
      } else if (!value.m_data.dict) {
        value.m_data.dict = new EvDict();
      }
      // The nested call logs its own failure.
      return PacketDict(packet, *value.m_data.dict, depth + 1);
    case EVDICT_BUFFER:
      if (reading) {
        value.m_data.buffer = new EvDictBuffer();
        const void* data = nullptr;
        int size = 0;
        if (packet.ReadBlock(&data, &size)) value.m_data.buffer->Assign(data, size);
      } else {
        const void* data = nullptr;
        int size = 0;
        value.GetBuffer(&data, &size);
        packet.WriteBlock(data, size);
      }
      break;
    default:
      break;
  }
  if (packet.IsError()) return PacketFailed(reading ? "read" : "write");
  return true;
}

// The entries by name. The stored forms give entries no order, and the
// map's own changes with its history: written by name, one dictionary gives
// the same bytes every time, whatever order its entries came in.
std::vector<std::pair<std::string, EvDictValue*>> DictEntriesByName(EvDict& dict) {
  std::vector<std::pair<std::string, EvDictValue*>> entries;
  entries.reserve(static_cast<size_t>(dict.GetCount()));
  std::string name;
  for (EvDictValue* v = dict.FirstItem(name); v; v = dict.NextItem(name)) entries.emplace_back(name, v);
  std::sort(entries.begin(), entries.end(),
            [](const std::pair<std::string, EvDictValue*>& a, const std::pair<std::string, EvDictValue*>& b) {
              return a.first < b.first;
            });
  return entries;
}

bool PacketDict(EvMemPacket& packet, EvDict& dict, int depth) {
  if (packet.GetMode() != EvMemPacket::MODE_READ) {
    uint32_t count = static_cast<uint32_t>(dict.GetCount());
    packet.WriteByte(1);
    packet.Serialize(&count, 4);
    for (auto& entry : DictEntriesByName(dict)) {
      EvMemPacket::SerializeStdString(packet, entry.first);
      if (packet.IsError()) return PacketFailed("write");
      if (!PacketValue(packet, *entry.second, depth)) return false;
    }
    if (packet.IsError()) return PacketFailed("write");
    // Written all the same, but the receiving side refuses it.
    if (count > EVDICT_PACKET_MAX_ENTRIES) {
      if (EvLog* log = DictLog())
        log->Error("EvDict: %u entries written to a packet, readers take at most %d\n", count,
                   EVDICT_PACKET_MAX_ENTRIES);
      return false;
    }
    return true;
  }
  uint8_t marker = 0;
  uint32_t count = 0;
  packet.Serialize(&marker, 1);
  packet.Serialize(&count, 4);
  if (packet.IsError()) return PacketFailed("read");
  if (count > EVDICT_PACKET_MAX_ENTRIES) {
    MarkPacketBroken(packet);
    if (EvLog* log = DictLog()) log->Error("EvDict: packet announces %u entries, refused\n", count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    EvMemPacket::SerializeStdString(packet, name);
    if (packet.IsError()) return PacketFailed("read");
    if (!PacketValue(packet, *dict.GetOrAdd(name.c_str()), depth)) return false;
  }
  return true;
}

bool ArchiveFailed(const char* what) {
  if (EvLog* log = DictLog()) log->Error("EvDict: archive %s failed\n", what);
  return false;
}

// Every field of the archive form is a transfer that must move all its bytes;
// memory archives report a short read only through the count.
bool Transfer(EvArchive& ar, void* data, int n) { return ar.Serialize(data, n) == n && ar.Error() == 0; }

bool ArchiveString(EvArchive& ar, std::string& text) {
  // Length known before the transfer: a loaded string ends at its first zero,
  // so only the archive's position tells whether all bytes arrived.
  if (ar.IsStoring()) {
    EvArchive::SerializeStdString(ar, text);
    return ar.Error() == 0;
  }
  uint32_t length = 0;
  if (!Transfer(ar, &length, 4)) return false;
  std::string got;
  char piece[4096];
  uint32_t left = length;
  while (left > 0) {
    int want = left < sizeof piece ? static_cast<int>(left) : static_cast<int>(sizeof piece);
    if (!Transfer(ar, piece, want)) return false;
    got.append(piece, static_cast<size_t>(want));
    left -= static_cast<uint32_t>(want);
  }
  size_t zero = got.find('\0');
  if (zero != std::string::npos) got.resize(zero);
  text.swap(got);
  return true;
}

bool ArchiveValue(EvArchive& ar, EvDictValue& value, int depth) {
  const bool reading = ar.IsLoading();
  const char* what = reading ? "read" : "write";
  uint8_t type = static_cast<uint8_t>(value.m_iType);
  if (!Transfer(ar, &type, 1)) return ArchiveFailed(what);
  if (reading) {
    value.Clear();
    value.m_iType = type;
  }
  bool ok = true;
  switch (type) {
    case EVDICT_BOOL: ok = Transfer(ar, &value.m_data.b, 1); break;
    case EVDICT_INT: ok = Transfer(ar, &value.m_data.i, 4); break;
    case EVDICT_INT64: ok = Transfer(ar, &value.m_data.i64, 8); break;
    case EVDICT_FLOAT: ok = Transfer(ar, &value.m_data.f, 4); break;
    case EVDICT_STRING:
      if (reading || !value.m_data.str) value.m_data.str = new std::string();
      ok = ArchiveString(ar, *value.m_data.str);
      break;
    case EVDICT_BLOCK8:
    case EVDICT_BLOCK12:
    case EVDICT_BLOCK16:
    case EVDICT_BLOCK64:
      if (reading || !value.m_data.block) value.m_data.block = NewBlock(type);
      ok = Transfer(ar, value.m_data.block, EvDictBlockSize(type));
      break;
    case EVDICT_DICT:
      if (reading) {
        value.m_data.dict = new EvDict();
        if (depth >= MAX_READ_DEPTH) {
          if (EvLog* log = DictLog()) log->Error("EvDict: nested too deep in archive\n");
          return false;
        }
      } else if (!value.m_data.dict) {
        value.m_data.dict = new EvDict();
      }
      return ArchiveDict(ar, *value.m_data.dict, depth + 1);
    case EVDICT_BUFFER:
      // The archive form has no room for the bytes: only the type is kept,
      // and it reads back as an empty buffer.
      if (reading) value.m_data.buffer = new EvDictBuffer();
      break;
    default:
      break;
  }
  return ok ? true : ArchiveFailed(what);
}

bool ArchiveDict(EvArchive& ar, EvDict& dict, int depth) {
  if (ar.IsStoring()) {
    uint32_t marker = 1;
    uint32_t count = static_cast<uint32_t>(dict.GetCount());
    if (!Transfer(ar, &marker, 4) || !Transfer(ar, &count, 4)) return ArchiveFailed("write");
    for (auto& entry : DictEntriesByName(dict)) {
      if (!ArchiveString(ar, entry.first)) return ArchiveFailed("write");
      if (!ArchiveValue(ar, *entry.second, depth)) return false;
    }
    return true;
  }
  uint32_t marker = 0;
  if (!Transfer(ar, &marker, 4)) return ArchiveFailed("read");
  // Any other marker stands for no dictionary at all.
  if (marker != 1) return true;
  uint32_t count = 0;
  if (!Transfer(ar, &count, 4)) return ArchiveFailed("read");
  // The count is outside input: entries are read one by one until it is met
  // or the data runs out, so a huge count costs nothing in advance.
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    if (!ArchiveString(ar, name)) return ArchiveFailed("read");
    EvDictValue fresh;
    if (!ArchiveValue(ar, fresh, depth)) return false;
    if (!dict.Find(name.c_str())) *dict.GetOrAdd(name.c_str()) = fresh;
  }
  return true;
}

}  // namespace

}  // namespace ev_base
