// Command channels turn a numeric message or command id into a call of its
// handler: a plain function or an object's member function, registered once
// while the owner starts, searched in registration order so the first
// registration of an id wins. Handlers answer a 32-bit status, 0 meaning
// handled; dispatch turns it into true. An id nobody answers goes to the
// default handler, or gives false and one INFO line on the root log.
//
// The same module keeps the process-wide message statistics: per message key
// the count, the bytes, the smallest and largest size and the time of the last
// one, in tables that may add into a parent record, and one list of records
// sorted by count, by size or by recency.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace ev_base {
class EvMemPacket;
}

typedef int32_t (*CmdFunction)(ev_base::EvMemPacket* packet);
typedef int32_t (*CmdDefaultFunction)(int32_t id, ev_base::EvMemPacket* packet);

// One registered handler, held by value in the channel's array.
struct SCmdEntry {
  typedef int32_t (*MemberStub)(void* object, const unsigned char* method,
                                ev_base::EvMemPacket* packet);
  enum { METHOD_SIZE = 2 * sizeof(void*) };

  CmdFunction m_pfnFunction = nullptr;
  void* m_pObject = nullptr;  // already adjusted to the class that declares the member
  MemberStub m_pfnStub = nullptr;
  alignas(void*) unsigned char m_method[METHOD_SIZE] = {};
  int32_t m_iCmd = 0;
  std::string m_strName;
  std::string m_strDesc;

  int32_t Call(ev_base::EvMemPacket* packet) const;
};

class CCmdChannel {
 public:
  CCmdChannel();
  virtual ~CCmdChannel();

  bool RegisterFunction(int32_t cmd, CmdFunction function, const char* name, const char* desc);
  // The member handler is called on the object seen as the class that
  // declares the member, so a handler of any base of a class with several
  // bases reaches its own sub-object.
  template <class O, class C>
  bool RegisterMember(int32_t cmd, O* object, int32_t (C::*method)(ev_base::EvMemPacket*),
                      const char* name, const char* desc) {
    static_assert(sizeof(method) <= SCmdEntry::METHOD_SIZE, "member pointer too large");
    SCmdEntry entry;
    entry.m_pObject = static_cast<C*>(object);
    entry.m_pfnStub = &MemberStubOf<C>;
    memcpy(entry.m_method, &method, sizeof(method));
    return Append(entry, cmd, name, desc);
  }
  // The names the item module's callers use for the same two registrations.
  bool AddCmd(int32_t cmd, CmdFunction function, const char* name, const char* desc) {
    return RegisterFunction(cmd, function, name, desc);
  }
  template <class O, class C>
  bool AddMemberCmd(int32_t cmd, O* object, int32_t (C::*method)(ev_base::EvMemPacket*),
                    const char* name, const char* desc) {
    return RegisterMember(cmd, object, method, name, desc);
  }

  bool Dispatch(int32_t cmd, ev_base::EvMemPacket* packet);
  const SCmdEntry* FindByName(const char* name) const;
  bool DispatchByName(const char* name, ev_base::EvMemPacket* argument);

  const std::vector<SCmdEntry>& GetEntries() const { return m_entries; }

  std::string m_strName;
  CmdDefaultFunction m_pfnDefault;

 private:
  template <class C>
  static int32_t MemberStubOf(void* object, const unsigned char* method,
                              ev_base::EvMemPacket* packet) {
    int32_t (C::*fn)(ev_base::EvMemPacket*);
    memcpy(&fn, method, sizeof(fn));
    return (static_cast<C*>(object)->*fn)(packet);
  }
  bool Append(SCmdEntry& entry, int32_t cmd, const char* name, const char* desc);

  std::vector<SCmdEntry> m_entries;
};

// ---- message statistics ------------------------------------------------------

class NetStatTable;

struct SCmdStatRecord {
  enum { NAME_SIZE = 40 };

  uintptr_t m_key = 0;  // a message id, or the address of its name
  char m_szName[NAME_SIZE] = {};
  int32_t m_iCount = 0;  // both sums stop at 2147483647
  int32_t m_iTotal = 0;
  int32_t m_iMin = 2147483647;
  int32_t m_iMax = 0;
  uint32_t m_dwLastTime = 0;
  NetStatTable* m_pSubTable = nullptr;
  // Place in the sorted list; both null while the record is not in it.
  SCmdStatRecord* m_pPrev = nullptr;
  SCmdStatRecord* m_pNext = nullptr;

  void Add(int32_t size, uint32_t now);
  void SetName(const char* name);
};

// Records of one kind of traffic by key. With aggregation on, every sample
// is also added to the parent record.
class NetStatTable {
 public:
  NetStatTable(SCmdStatRecord* parent, bool aggregate) : m_pParent(parent), m_bAggregate(aggregate) {}
  ~NetStatTable();
  NetStatTable(const NetStatTable&) = delete;
  NetStatTable& operator=(const NetStatTable&) = delete;

  // Records one sample; the record when this call created it, else null.
  SCmdStatRecord* Record(uintptr_t key, int32_t size);
  SCmdStatRecord* Find(uintptr_t key) const;
  SCmdStatRecord* FindOrAdd(uintptr_t key, const char* name);
  int GetCount() const { return static_cast<int>(m_records.size()); }
  const std::unordered_map<uintptr_t, SCmdStatRecord*>& GetRecords() const { return m_records; }
  SCmdStatRecord* GetParent() const { return m_pParent; }
  bool IsAggregate() const { return m_bAggregate; }

 private:
  std::unordered_map<uintptr_t, SCmdStatRecord*> m_records;  // owned
  SCmdStatRecord* m_pParent;
  bool m_bAggregate;
};

// The one registry, made on first use. Both sets of names reach it.
class CmdStat {
 public:
  enum { SORT_NONE = 0, SORT_BY_COUNT = 1, SORT_BY_SIZE = 2, SORT_BY_TIME = 3 };

  static CmdStat* Instance();

  // map is 1 or 2; anything else is refused with null.
  static NetStatTable* GetTable(int map, uintptr_t key, const char* name);
  static NetStatTable* GetSubTable(int map, uintptr_t key, const char* name, uintptr_t subKey,
                                   const char* subName, bool aggregate);
  static SCmdStatRecord* Record(NetStatTable* table, uintptr_t key, int32_t size);
  static void SetSortMode(int mode);
  static int GetSortMode();
  // The switch of the console command: samples are taken only while on.
  static void SetEnabled(bool on);
  static bool IsEnabled();
  // One message of `size` bytes under (map, table key) by its own key; the
  // name is copied into the record made for a key seen the first time.
  // Nothing is taken while the switch is off.
  static void Sample(int map, uintptr_t tableKey, const char* tableName, uintptr_t key, const char* name,
                     int32_t size);
  static void Clear();
  static void Reset() { Clear(); }

  // The sorted list, front first, without its sentinel.
  static std::vector<const SCmdStatRecord*> GetSorted();
  static int GetTableCount();

  // Called by NetStatTable::Record after each sample.
  void Place(SCmdStatRecord* record);

  ~CmdStat();

 private:
  CmdStat();
  void Unlink(SCmdStatRecord* record);
  void InsertAfter(SCmdStatRecord* after, SCmdStatRecord* record);
  void EmptySorted();
  void FreeAll();
  std::unordered_map<uintptr_t, SCmdStatRecord*>* Map(int map);

  std::vector<NetStatTable*> m_listNodes;
  std::unordered_map<uintptr_t, SCmdStatRecord*> m_map1;  // owned
  std::unordered_map<uintptr_t, SCmdStatRecord*> m_map2;  // owned
  SCmdStatRecord m_sentinel;
  int m_iSortMode;
  bool m_bEnabled = false;
};

typedef CmdStat NetStat;
CmdStat* GetNetStat();
void ResetNetStat();
