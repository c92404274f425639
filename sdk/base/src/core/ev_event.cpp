#include "base/core/ev_event.h"

#include <evplat/win32/paths.h>

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/data/ev_archive.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_object.h"
#include "base/core/ev_text_util.h"

using ev_base::EvArchive;
using ev_base::EvEventBroadcast;
using ev_base::EvEventRemoteSender;
using ev_base::EvLog;
using ev_base::EvMemPacket;
using ev_base::EvMemPacketArchive;
using ev_base::EvObject;
using ev_base::EvSubscription;
using ev_base::EvSubscriptionLink;

// Assertion texts name fixed lines, so reports read the same whatever moves
// around them in this file.
#define EV_EVENT_CHECK(expr, text, line) ((expr) ? (void)0 : EvAssertFailed(text, __FILE__, line))
#define EV_EVENT_HEADER_CHECK(expr, text, line) \
  ((expr) ? (void)0 : EvAssertFailed(text, "sdk/base/core/ev_event.h", line))

bool EvEvent::bInitialized = false;

namespace {

// Everything here is constant-initialised, because definitions and sets
// register themselves from static constructors in any order.
EvEvent* s_apEventDefs[EV_EVENT_MAX_EVENTS];
int s_iCntEventDefs = 0;

// The definitions by name: an open-addressed table of (index + 1), 0 for a
// free slot, twice the size of the definition table so that a probe ends
// soon. Thousands of definitions register at start-up; a scan of the table
// for each would cost every program start millions of string compares.
enum { NAME_SLOTS = 2 * EV_EVENT_MAX_EVENTS };
static_assert((NAME_SLOTS & (NAME_SLOTS - 1)) == 0, "a power of two");
uint16_t s_awNameSlots[NAME_SLOTS];

uint32_t NameHash(const char* name) {
  uint32_t h = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = (h ^ *p) * 16777619u;
  return h;
}

// The slot that holds the definition of that name, or the free slot where
// it would go.
uint16_t* NameSlot(const char* name) {
  for (uint32_t at = NameHash(name);; ++at) {
    uint16_t* slot = &s_awNameSlots[at & (NAME_SLOTS - 1)];
    if (!*slot || strcmp(s_apEventDefs[*slot - 1]->GetName(), name) == 0) return slot;
  }
}
bool s_bDefError = false;
char s_szDefError[EV_EVENT_ERROR_SIZE];
uint8_t* s_pTempBuffer = nullptr;

EvEventSet* s_apEventSets[EV_EVENT_MAX_SETS];
int s_iCntEventSets = 0;

// The queue: a fixed array of records, a pending list by due time and a free
// list, both circular around a head record. Records from s_iQueueFresh up to
// s_iQueueCleared have not been handed out since the last reset: they are
// zero, free and on no list, and go out in array order before the free list,
// which is the order a free list holding every record would give. A reset
// then clears only the records used since the one before, instead of writing
// the whole array (a process that queues little touches few of its pages).
enum { QUEUED_FREE = 0, QUEUED_PENDING = 1, QUEUED_DETACHED = 2 };
EvQueuedEvent s_aQueue[EV_EVENT_QUEUE_SIZE];
uint8_t s_aQueueState[EV_EVENT_QUEUE_SIZE];
EvQueuedEvent s_pendingHead;
EvQueuedEvent s_freeHead;
int s_iQueueFresh = 0;
int s_iQueueCleared = EV_EVENT_QUEUE_SIZE;
bool s_bQueueReady = false;
int s_iPendingCount = 0;

EvLog* BaseLog() { return g_pEvBase ? g_pEvBase->GetBaseLog() : nullptr; }

#define EV_BASE_LOG(level, ...)                    \
  do {                                             \
    if (EvLog* evLog_ = BaseLog()) evLog_->level(__VA_ARGS__); \
  } while (0)

void RecordDefError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RecordDefError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(s_szDefError, sizeof s_szDefError, format, args);
  va_end(args);
  s_bDefError = true;
}

uint8_t& StateOf(EvQueuedEvent* record) { return s_aQueueState[record - s_aQueue]; }

void ListInit(EvQueuedEvent* head) { head->pPrev = head->pNext = head; }
bool ListEmpty(const EvQueuedEvent* head) { return head->pNext == head; }
void ListDetach(EvQueuedEvent* record) {
  record->pPrev->pNext = record->pNext;
  record->pNext->pPrev = record->pPrev;
  record->pPrev = record->pNext = nullptr;
}
void ListInsertBefore(EvQueuedEvent* place, EvQueuedEvent* record) {
  record->pNext = place;
  record->pPrev = place->pPrev;
  place->pPrev->pNext = record;
  place->pPrev = record;
}

void EnsureQueue() {
  if (!s_bQueueReady) EvEvent::ResetQueue();
}

// A pending record leaves the pending list.
void DetachPending(EvQueuedEvent* record) {
  ListDetach(record);
  StateOf(record) = QUEUED_DETACHED;
  --s_iPendingCount;
}

EvQueuedEvent* TakeFree() {
  EnsureQueue();
  EvQueuedEvent* record;
  if (s_iQueueFresh < s_iQueueCleared) {
    record = &s_aQueue[s_iQueueFresh++];
  } else {
    if (ListEmpty(&s_freeHead)) return nullptr;
    record = s_freeHead.pNext;
    ListDetach(record);
  }
  StateOf(record) = QUEUED_DETACHED;
  return record;
}

// Sets up the owned parts a record needs for its definition.
void PrepareRecord(EvQueuedEvent* record, const EvEvent* ev) {
  record->pEventDef = ev;
  if (ev->GetArgBlockSize() > 0) record->pArgs = static_cast<uint8_t*>(calloc(1, ev->GetArgBlockSize()));
  if (ev->HasVarString()) record->pText = new std::string();
  if (ev->HasMemPacket() || ev->HasObject()) record->pPacket = new EvMemPacket();
}

bool DueBefore(int32_t s1, int32_t ms1, int32_t s2, int32_t ms2) {
  return s1 < s2 || (s1 == s2 && ms1 < ms2);
}

bool DirectionFits(const EvEvent* ev) {
  EvEventSet* set = ev->GetEventSet();
  if (!set) return false;
  return set->IsServerSide() ? (ev->GetFlags() & ED_SERVER_TO_CLIENT) != 0
                             : (ev->GetFlags() & ED_CLIENT_TO_SERVER) != 0;
}

// ---- objects in packets ----
// An object argument is the object's stored form (class reference, then its
// own fields) in a packet, moved by the archive over that packet. The packet
// refusing a transfer fails the object even when its Serialize did not look.
bool WriteArgObject(EvMemPacket* packet, EvObject* object) {
  EvMemPacketArchive ar(packet, false);
  if (!ar.WriteObject(object, true)) return false;
  return !packet->IsError();
}

EvObject* ReadArgObject(EvMemPacket* packet) {
  EvMemPacketArchive ar(packet, true);
  EvObject* object = ar.ReadObject(nullptr);
  if (object && packet->IsError()) {
    EV_BASE_LOG(Warn, "ERROR: 读取Object [%s]失败.\n", object->GetClassType()->GetName());
    delete object;
    return nullptr;
  }
  return object;
}

// A packet's saved form as a block, through the shared temporary buffer.
bool WriteSavedPacket(EvMemPacket* out, const EvMemPacket& saved) {
  int size = EV_EVENT_TEMP_BUFFER_SIZE;
  if (!s_pTempBuffer || saved.GetSaveSize() > size || !saved.SaveToBuffer(s_pTempBuffer, &size)) {
    EV_BASE_LOG(Error, "EvEvent::WriteToPacket : 内存包临时缓冲区不足.\n");
    return false;
  }
  return out->WriteBlock(s_pTempBuffer, size);
}

bool PacketWriteError() {
  EV_BASE_LOG(Error, "EvEvent::WriteToPacket : 内存包写入错误.\n");
  return false;
}

// The remote id that opens an event in a packet; false, without a word, for
// an event that does not go out from this side.
bool WriteRemoteId(EvMemPacket* packet, const EvEvent* ev) {
  if (!ev->GetEventSet() || !DirectionFits(ev) || ev->GetRemoteID() == 0) return false;
  if (!packet->WriteU16(ev->GetRemoteID())) return PacketWriteError();
  return true;
}

bool PointerArgError(const EvEvent* ev) {
  EV_BASE_LOG(Error, "EvEvent::WriteToPacket : 事件 '%s' 的参数格式字符串 '%s' 错误，网络事件不能用指针参数。\n",
              ev->GetName(), ev->GetFormat());
  return false;
}

}  // namespace

// ---- definitions ------------------------------------------------------------------

EvEvent::EvEvent(const char* name, const char* format, uint32_t flags, EvEventSet* set) {
  EV_EVENT_CHECK(name, "vszName", 290);
  EV_EVENT_CHECK(!EvEvent::bInitialized, "!EvEvent::bInitialized", 291);
  m_szName = name;
  m_szFormat = format ? format : "";
  m_dwFlags = flags;
  m_bHasVarString = m_bHasMemPacket = m_bHasObject = false;
  m_wRemoteID = 0;
  m_pEventSet = nullptr;
  m_iIndex = -1;
  m_iNumArgs = static_cast<int32_t>(strlen(m_szFormat));
  EV_EVENT_CHECK(m_iNumArgs <= EvArg::MAX_ARG, "iNumArgs <= EvArg::MAX_ARG", 310);
  if (!LayOut()) return;

  uint16_t* slot = NameSlot(m_szName);
  if (*slot) {
    EvEvent* other = s_apEventDefs[*slot - 1];
    if (strcmp(other->m_szFormat, m_szFormat) != 0) {
      RecordDefError("事件 '%s' 重定义，名字相同但是格式字符串不同 ('%s'!='%s').", m_szName, m_szFormat,
                     other->m_szFormat);
    } else {
      m_iIndex = other->m_iIndex;
      m_wRemoteID = other->m_wRemoteID;
    }
    return;
  }

  if (s_iCntEventDefs >= EV_EVENT_MAX_EVENTS - 1) {
    RecordDefError("事件类型过多 (s_iCntEventDefs >= (EV_EVENT_MAX_EVENTS-1))");
    return;
  }
  m_iIndex = s_iCntEventDefs;
  s_apEventDefs[s_iCntEventDefs++] = this;
  *slot = static_cast<uint16_t>(s_iCntEventDefs);
  m_pEventSet = set;
  if (set && !set->Push(this)) RecordDefError("事件集已经排序过了，不允许再添加");
}

bool EvEvent::LayOut() {
  m_iArgBlockSize = 0;
  memset(m_aiArgOffsets, 0, sizeof m_aiArgOffsets);
  const bool network = (m_dwFlags & ED_BOTH_WAYS) != 0;
  for (int i = 0; i < m_iNumArgs; ++i) {
    m_aiArgOffsets[i] = m_iArgBlockSize;
    int size = 0;
    switch (m_szFormat[i]) {
      case 'I':
      case 'V':
        size = 8;
        break;
      case 'i':
      case 'd':
      case 'f':
        size = 4;
        break;
      case 'S':
        if (m_bHasVarString) {
          RecordDefError("事件 '%s' 参数错误，一个事件只允许有一个不定长字符串 ('%s').", m_szName, m_szFormat);
          return false;
        }
        m_bHasVarString = true;
        size = 4;
        break;
      case 'p':
        if (network) {
          RecordDefError("事件 '%s' 参数错误，网络事件不允许使用指针('p')参数 ('%s').", m_szName, m_szFormat);
          return false;
        }
        size = 4;
        break;
      case 'm':
        if (m_bHasMemPacket) {
          RecordDefError("事件 '%s' 参数错误，一个事件只允许有一个内存包 ('%s').", m_szName, m_szFormat);
          return false;
        }
        if (m_bHasObject) {
          RecordDefError("事件 '%s' 参数错误，内存包参数和对象参数冲突 ('%s').", m_szName, m_szFormat);
          return false;
        }
        if ((m_dwFlags & (ED_BOTH_WAYS | ED_LOCAL_PACKET)) == 0) {
          RecordDefError("事件 '%s' 参数错误，本地事件不允许使用指针('m')参数 ('%s').", m_szName, m_szFormat);
          return false;
        }
        m_bHasMemPacket = true;
        size = 4;
        break;
      case 'o':
        if (m_bHasObject) {
          RecordDefError("事件 '%s' 参数错误，一个事件只允许有一个物件对象 ('%s').", m_szName, m_szFormat);
          return false;
        }
        if (m_bHasMemPacket) {
          RecordDefError("事件 '%s' 参数错误，内存包参数和对象参数冲突 ('%s').", m_szName, m_szFormat);
          return false;
        }
        if (!network) {
          RecordDefError("事件 '%s' 参数错误，本地事件不允许使用对象('o')参数 ('%s').", m_szName, m_szFormat);
          return false;
        }
        m_bHasObject = true;
        size = 4;
        break;
      case 'b':
      case 'c':
        size = 1;
        break;
      case 'w':
        size = 2;
        break;
      case 'v':
        size = 12;
        break;
      case 's':
        size = EV_EVENT_SHORT_TEXT_SIZE;
        break;
      default:
        RecordDefError("事件 '%s' 的参数格式字符串 '%s' 错误.", m_szName, m_szFormat);
        return false;
    }
    m_iArgBlockSize += size;
  }
  return true;
}

EvEvent* EvEvent::Find(const char* name) {
  EV_EVENT_CHECK(name, "vszName", 491);
  const uint16_t slot = *NameSlot(name);
  return slot ? s_apEventDefs[slot - 1] : nullptr;
}

EvEvent* EvEvent::FindKeyCommand(const char* name) {
  EV_EVENT_CHECK(name, "vszName", 507);
  for (int i = 0; i < s_iCntEventDefs; ++i) {
    EvEvent* ev = s_apEventDefs[i];
    if ((ev->m_dwFlags & ED_KEY_COMMAND) && strcmp(ev->m_szName, name) == 0) return ev;
  }
  return nullptr;
}

int EvEvent::GetCount() { return s_iCntEventDefs; }

EvEvent* EvEvent::GetByIndex(int index) {
  if (index < 0 || index >= s_iCntEventDefs) return nullptr;
  return s_apEventDefs[index];
}

bool EvEvent::HasDefinitionError() { return s_bDefError; }
const char* EvEvent::GetDefinitionError() { return s_szDefError; }

int EvEvent::GetArgOffset(int arg) const {
  EV_EVENT_HEADER_CHECK((arg >= 0) && (arg < EvArg::MAX_ARG), "(arg>=0) && (arg<EvArg::MAX_ARG)", 172);
  return m_aiArgOffsets[arg];
}

void EvEvent::CopyArgs(const EvEvent* ev, int count, const EvArg* args, uintptr_t* words) {
  if (count != ev->m_iNumArgs)
    EV_BASE_LOG(Error, "EvEvent::CopyArgs : 事件 '%s' 的参数个数错误。\n", ev->m_szName);
  // Never more words than there are places for.
  if (count > EvArg::MAX_ARG) count = EvArg::MAX_ARG;
  for (int i = 0; i < count; ++i) {
    char expected = i <= ev->m_iNumArgs ? ev->m_szFormat[i] : 0;
    if (args[i].m_cType != expected)
      EV_BASE_LOG(Error, "EvEvent::CopyArgs : 事件 '%s' 第 %d 个参数类型 '%c' 错误，应该为 '%c'。\n",
                  ev->m_szName, i, args[i].m_cType, expected);
    words[i] = args[i].m_value;
  }
}

void EvEvent::StartupEventSystem() {
  if (s_bDefError) EV_BASE_LOG(Error, "Startup event system FAILED\n    -> %s\n", s_szDefError);
  if (bInitialized) {
    EV_BASE_LOG(Warn, "...already startup\n");
    ResetQueue();
    return;
  }
  ResetQueue();
  s_pTempBuffer = static_cast<uint8_t*>(malloc(EV_EVENT_TEMP_BUFFER_SIZE));
  bInitialized = true;
}

void EvEvent::ShutdownEventSystem() {
  if (!bInitialized) {
    EV_BASE_LOG(Warn, "... Not startup\n");
    return;
  }
  free(s_pTempBuffer);
  s_pTempBuffer = nullptr;
  ResetQueue();
  bInitialized = false;
}

// ---- the queue --------------------------------------------------------------------

EvQueuedEvent* EvEvent::Alloc(const EvEvent* ev, int count, const EvArg* args) {
  EvQueuedEvent* record = TakeFree();
  if (!record) {
    // The pending records stay as they are; the new event is dropped.
    EV_BASE_LOG(Error, "EvEvent::Alloc : 事件队列已满。\n");
    return nullptr;
  }
  if (count != ev->m_iNumArgs) EV_BASE_LOG(Error, "EvEvent::Alloc : 事件 '%s' 的参数个数错误。\n", ev->m_szName);
  PrepareRecord(record, ev);
  if (count > EvArg::MAX_ARG) count = EvArg::MAX_ARG;
  for (int i = 0; i < count; ++i) {
    // Places past the format have no letter and no slot.
    char letter = i <= ev->m_iNumArgs ? ev->m_szFormat[i] : 0;
    if (args[i].m_cType != letter)
      EV_BASE_LOG(Error, "EvEvent::Alloc : 事件 '%s' 第 %d 个参数类型 '%c' 错误，应该为 '%c'。\n", ev->m_szName, i,
                  args[i].m_cType, letter);
    uintptr_t value = args[i].m_value;
    const void* pointer = reinterpret_cast<const void*>(value);
    uint8_t* slot = record->pArgs ? record->pArgs + ev->GetArgOffset(i) : nullptr;
    uint32_t word32 = static_cast<uint32_t>(value);
    switch (letter) {
      case 'I':
      case 'V':
        if (pointer) memcpy(slot, pointer, 8);
        break;
      case 'v':
        if (pointer) memcpy(slot, pointer, 12);
        break;
      case 's':
        if (pointer) {
          const char* text = static_cast<const char*>(pointer);
          size_t n = strnlen(text, EV_EVENT_SHORT_TEXT_SIZE - 1);
          memcpy(slot, text, n);
          slot[n] = 0;
        }
        break;
      case 'S':
        if (pointer) *record->pText = static_cast<const char*>(pointer);
        record->pointers[i] = reinterpret_cast<uintptr_t>(record->pText->c_str());
        break;
      case 'b':
        slot[0] = word32 != 0 ? 1 : 0;
        break;
      case 'c':
        slot[0] = static_cast<uint8_t>(word32);
        break;
      case 'w': {
        uint16_t w = static_cast<uint16_t>(word32);
        memcpy(slot, &w, 2);
        break;
      }
      case 'p':
        memcpy(slot, &word32, 4);
        record->pointers[i] = value;
        break;
      case 'd':
      case 'i':
      case 'f':
        memcpy(slot, &word32, 4);
        break;
      case 'm':
        if (pointer) record->pPacket->CopyFrom(*static_cast<const EvMemPacket*>(pointer));
        record->pointers[i] = reinterpret_cast<uintptr_t>(record->pPacket);
        break;
      case 'o':
        if (pointer) {
          record->pPacket->BeginWrite();
          // Half an object would reach the peer as the start of another: one
          // that cannot be written leaves the packet empty.
          if (!WriteArgObject(record->pPacket, const_cast<EvObject*>(static_cast<const EvObject*>(pointer))))
            record->pPacket->BeginWrite();
        }
        record->pointers[i] = reinterpret_cast<uintptr_t>(record->pPacket);
        break;
      default:
        EV_BASE_LOG(Error, "EvEvent::Alloc : 事件 '%s' 的参数格式字符串 '%s' 错误。\n", ev->m_szName, ev->m_szFormat);
        break;
    }
  }
  return record;
}

void EvEvent::InsertQueued(EvQueuedEvent* record, EvObject* target, uintptr_t remoteTarget,
                           EvClassType* targetClass, int delayMs, bool broadcast, bool remote) {
  EV_EVENT_CHECK(bInitialized, "bInitialized", 1180);
  record->pObject = target;
  record->remoteTarget = remoteTarget;
  record->pClass = targetClass;
  record->bBroadcast = broadcast;
  record->bRemote = remote;
  // Wide sums: a delay near the int limits neither wraps to a time long
  // past nor carries the seconds out of their range.
  const int64_t t = int64_t(EvNow.m_milliseconds) + delayMs;
  const int64_t seconds = int64_t(EvNow.m_seconds) + t / 1000;
  if (seconds > INT32_MAX) {
    record->dueSeconds = INT32_MAX;
    record->dueMilliseconds = 999;
  } else if (seconds < INT32_MIN) {
    record->dueSeconds = INT32_MIN;
    record->dueMilliseconds = 0;
  } else {
    record->dueSeconds = static_cast<int32_t>(seconds);
    record->dueMilliseconds = static_cast<int32_t>(t % 1000);
  }
  // After the last record due no later than this one: equal due times keep
  // their posting order. The list is sorted, so the walk starts at the back.
  EvQueuedEvent* place = s_pendingHead.pPrev;
  while (place != &s_pendingHead &&
         DueBefore(record->dueSeconds, record->dueMilliseconds, place->dueSeconds, place->dueMilliseconds))
    place = place->pPrev;
  ListInsertBefore(place->pNext, record);
  StateOf(record) = QUEUED_PENDING;
  ++s_iPendingCount;
}

void EvEvent::ServiceEvents() {
  if (!s_bQueueReady) return;
  int delivered = 0;
  while (!ListEmpty(&s_pendingHead)) {
    EvQueuedEvent* record = s_pendingHead.pNext;
    if (DueBefore(EvNow.m_seconds, EvNow.m_milliseconds, record->dueSeconds, record->dueMilliseconds)) return;
    const EvEvent* ev = record->pEventDef;
    if (record->bRemote) {
      DetachPending(record);
      EV_EVENT_CHECK(!record->bBroadcast, "0", 1355);
      EV_EVENT_CHECK(record->pObject, "pEvent->pObject", 1358);
      EvEventRemoteSender* sender = record->pObject->m_pRemoteSender;
      if (!sender) {
        EV_BASE_LOG(Warn, "EvEvent::ServiceEvents: 发送网络事件 '%s' 错误，未设置 EvObject 的 m_pRemoteSender\n",
                    ev->m_szName);
      } else if (EvMemPacket* packet = sender->GetPacket(record->remoteTarget, ev)) {
        if (WriteQueuedToPacket(record, packet)) sender->Send(record->remoteTarget, ev, packet);
      } else {
        EV_BASE_LOG(Warn, "EvEvent::ServiceEvents: 发送网络事件 '%s' 错误，不能取得 EvMemPacket\n", ev->m_szName);
      }
    } else {
      uintptr_t words[EvArg::MAX_ARG] = {0};
      GetEventArgs(record, words, nullptr);
      DetachPending(record);
      if (record->bBroadcast) {
        EvEventBroadcast::GetGlobal()->CallListeners(ev, words);
      } else {
        EV_EVENT_CHECK(record->pObject, "pEvent->pObject", 1456);
        record->pObject->CallEventHandler(ev, words);
      }
    }
    FreeQueued(record);
    if (++delivered > EV_EVENT_OVERFLOW_COUNT)
      EV_BASE_LOG(Error, "Event overflow.  Possible infinite loop in script.\n");
  }
}

bool EvEvent::GetEventArgs(EvQueuedEvent* record, uintptr_t* words, const EvEvent** evOut) {
  const EvEvent* ev = record->pEventDef;
  if (evOut) *evOut = ev;
  for (int i = 0; i < ev->m_iNumArgs; ++i) {
    const uint8_t* slot = record->pArgs ? record->pArgs + ev->GetArgOffset(i) : nullptr;
    uint32_t word32 = 0;
    switch (ev->m_szFormat[i]) {
      case 'I':
      case 'V':
      case 'v':
      case 's':
        words[i] = reinterpret_cast<uintptr_t>(slot);
        break;
      case 'p':
      case 'S':
        words[i] = record->pointers[i];
        break;
      case 'b':
        words[i] = slot[0];
        break;
      case 'c':
        words[i] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(slot[0])));
        break;
      case 'w': {
        uint16_t w;
        memcpy(&w, slot, 2);
        words[i] = w;
        break;
      }
      case 'd':
      case 'f':
      case 'i':
        memcpy(&word32, slot, 4);
        words[i] = word32;
        break;
      case 'm':
        words[i] = reinterpret_cast<uintptr_t>(record->pPacket);
        break;
      case 'o':
        // The object read back belongs to the record and goes with it.
        delete record->pReadObject;
        record->pReadObject = nullptr;
        if (record->pPacket) {
          record->pPacket->BeginRead();
          record->pReadObject = ReadArgObject(record->pPacket);
        }
        words[i] = reinterpret_cast<uintptr_t>(record->pReadObject);
        break;
      default:
        EV_BASE_LOG(Error, "EvEvent::GetEventArgs : 事件 '%s' 的参数格式字符串 '%s' 错误.\n", ev->m_szName,
                    ev->m_szFormat);
        return false;
    }
  }
  return true;
}

void EvEvent::FreeQueued(EvQueuedEvent* record) {
  // A record already given back (a queue reset from inside a handler) stays put.
  if (StateOf(record) == QUEUED_FREE) return;
  if (StateOf(record) == QUEUED_PENDING) DetachPending(record);
  free(record->pArgs);
  delete record->pText;
  delete record->pPacket;
  EvObject* readObject = record->pReadObject;
  memset(static_cast<void*>(record), 0, sizeof *record);
  ListInsertBefore(&s_freeHead, record);
  StateOf(record) = QUEUED_FREE;
  delete readObject;
}

void EvEvent::CancelQueued(EvObject* object, const EvEvent* ev) {
  if (!bInitialized || !s_bQueueReady) return;
  EvQueuedEvent* record = s_pendingHead.pNext;
  while (record != &s_pendingHead) {
    EvQueuedEvent* next = record->pNext;
    if (record->pObject == object && (!ev || record->pEventDef == ev)) FreeQueued(record);
    record = next;
  }
}

void EvEvent::ResetQueue() {
  ListInit(&s_pendingHead);
  ListInit(&s_freeHead);
  s_iPendingCount = 0;
  s_bQueueReady = true;
  // A read object's destructor may queue again: only the records cleared so
  // far are handed out meanwhile, as when they were put back one by one.
  const int used = s_iQueueFresh;
  s_iQueueFresh = 0;
  for (int i = 0; i < used; ++i) {
    EvQueuedEvent* record = &s_aQueue[i];
    s_iQueueCleared = i;
    free(record->pArgs);
    delete record->pText;
    delete record->pPacket;
    EvObject* readObject = record->pReadObject;
    memset(static_cast<void*>(record), 0, sizeof *record);
    s_aQueueState[i] = QUEUED_FREE;
    s_iQueueCleared = i + 1;
    delete readObject;
  }
  s_iQueueCleared = EV_EVENT_QUEUE_SIZE;
}

int EvEvent::GetPendingCount() { return s_bQueueReady ? s_iPendingCount : 0; }

const EvQueuedEvent* EvEvent::GetPending(int position) {
  if (!s_bQueueReady || position < 0) return nullptr;
  for (EvQueuedEvent* record = s_pendingHead.pNext; record != &s_pendingHead; record = record->pNext)
    if (position-- == 0) return record;
  return nullptr;
}

int EvSecondsToMs(float seconds) {
  float product = static_cast<float>(static_cast<double>(seconds) * 1000.0);
  // Beyond the int range the delay is the longest (or shortest) one; no
  // number is no delay.
  if (!(product == product)) return 0;
  if (product >= 2147483647.0f) return INT32_MAX;
  if (product <= -2147483648.0f) return INT32_MIN;
  return static_cast<int>(std::nearbyint(product));
}

// ---- the network ------------------------------------------------------------------

bool EvEvent::WriteToPacket(EvMemPacket* packet, const EvEvent* ev, int count, const EvArg* args) {
  if (!WriteRemoteId(packet, ev)) return false;
  if (count != ev->m_iNumArgs) return false;
  for (int i = 0; i < count; ++i)
    if (args[i].m_cType != ev->m_szFormat[i]) return false;

  static const uint8_t zeros[12] = {0};
  for (int i = 0; i < count; ++i) {
    const void* pointer = reinterpret_cast<const void*>(args[i].m_value);
    uint32_t word32 = static_cast<uint32_t>(args[i].m_value);
    switch (ev->m_szFormat[i]) {
      case 'I':
      case 'V':
        packet->WriteBytes(pointer ? pointer : zeros, 8);
        break;
      case 'v':
        packet->WriteBytes(pointer ? pointer : zeros, 12);
        break;
      case 'i':
      case 'd':
      case 'f':
        packet->WriteBytes(&word32, 4);
        break;
      case 'w':
        packet->WriteU16(static_cast<uint16_t>(word32));
        break;
      case 'c':
        packet->WriteByte(static_cast<int>(word32 & 0xFF));
        break;
      case 'b':
        packet->WriteByte(word32 != 0 ? 1 : 0);
        break;
      case 's':
      case 'S':
        packet->WriteString(static_cast<const char*>(pointer));
        break;
      case 'm':
        // A packet argument must carry its packet.
        if (!pointer) return PacketWriteError();
        if (!WriteSavedPacket(packet, *static_cast<const EvMemPacket*>(pointer))) {
          if (!packet->IsError()) return false;
        }
        break;
      case 'o': {
        EvMemPacket objectPacket;
        objectPacket.BeginWrite();
        if (pointer) {
          EvMemPacketArchive ar(&objectPacket, false);
          if (!ar.WriteObject(const_cast<EvObject*>(static_cast<const EvObject*>(pointer)), true)) return false;
          if (objectPacket.IsError()) return PacketWriteError();
        }
        if (!WriteSavedPacket(packet, objectPacket)) {
          if (!packet->IsError()) return false;
        }
        break;
      }
      case 'p':
        return PointerArgError(ev);
      default:
        EV_BASE_LOG(Error, "EvEvent::WriteToPacket : 事件 '%s' 的参数格式字符串 '%s' 错误。\n", ev->m_szName,
                    ev->m_szFormat);
        return false;
    }
    if (packet->IsError()) return PacketWriteError();
  }
  return true;
}

bool EvEvent::WriteQueuedToPacket(EvQueuedEvent* record, EvMemPacket* packet) {
  const EvEvent* ev = record->pEventDef;
  if (!WriteRemoteId(packet, ev)) return false;
  for (int i = 0; i < ev->m_iNumArgs; ++i) {
    const uint8_t* slot = record->pArgs ? record->pArgs + ev->GetArgOffset(i) : nullptr;
    switch (ev->m_szFormat[i]) {
      case 'I':
      case 'V':
        packet->WriteBytes(slot, 8);
        break;
      case 'v':
        packet->WriteBytes(slot, 12);
        break;
      case 'i':
      case 'd':
      case 'f':
        packet->WriteBytes(slot, 4);
        break;
      case 'w':
        packet->WriteBytes(slot, 2);
        break;
      case 'c':
      case 'b':
        packet->WriteBytes(slot, 1);
        break;
      case 's':
        packet->WriteString(reinterpret_cast<const char*>(slot));
        break;
      case 'S':
        packet->WriteString(record->pText ? record->pText->c_str() : "");
        break;
      case 'm':
      case 'o':
        EV_EVENT_CHECK(record->pointers[i] == reinterpret_cast<uintptr_t>(record->pPacket), "pMemPacket==pCtxPacket",
                       1594);
        if (!WriteSavedPacket(packet, *record->pPacket)) {
          if (!packet->IsError()) return false;
        }
        break;
      case 'p':
        return PointerArgError(ev);
      default:
        EV_BASE_LOG(Error, "EvEvent::WriteToPacket : 事件 '%s' 的参数格式字符串 '%s' 错误.\n", ev->m_szName,
                    ev->m_szFormat);
        return false;
    }
    if (packet->IsError()) return PacketWriteError();
  }
  return true;
}

EvQueuedEvent* EvEvent::ReadFromPacket(EvMemPacket* packet, EvEventSet* set) {
  uint16_t id = 0;
  if (!packet->ReadBytes(&id, 2)) {
    EV_BASE_LOG(Error, "EvEvent::ReadFromPacket : 读取远程ID时出错。\n");
    return nullptr;
  }
  int remoteId = static_cast<int16_t>(id);
  EvEvent* ev = set ? set->GetItem(remoteId) : nullptr;
  if (!ev) {
    EV_BASE_LOG(Error, "EvEvent::ReadFromPacket : 事件集 '%s' 中找不到远程ID为 %d 的事件。\n",
                set ? set->GetName() : "", remoteId);
    return nullptr;
  }
  if (set->IsServerSide()) {
    if (!(ev->m_dwFlags & ED_CLIENT_TO_SERVER)) {
      EV_BASE_LOG(Warn, "EvEvent::ReadFromPacket : 事件 '%s' 不允许发送到服务端。\n", ev->m_szName);
      return nullptr;
    }
  } else if (!(ev->m_dwFlags & ED_SERVER_TO_CLIENT)) {
    EV_BASE_LOG(Warn, "EvEvent::ReadFromPacket : 事件 '%s' 不允许发送到客户端。\n", ev->m_szName);
    return nullptr;
  }
  EvQueuedEvent* record = TakeFree();
  if (!record) {
    EV_BASE_LOG(Error, "EvEvent::ReadFromPacket : 事件队列已满。\n");
    return nullptr;
  }
  record->bReceived = true;
  PrepareRecord(record, ev);

  bool ok = true;
  for (int i = 0; ok && i < ev->m_iNumArgs; ++i) {
    uint8_t* slot = record->pArgs ? record->pArgs + ev->GetArgOffset(i) : nullptr;
    const char* text = nullptr;
    switch (ev->m_szFormat[i]) {
      case 'I':
      case 'V':
        ok = packet->ReadBytes(slot, 8);
        break;
      case 'v':
        ok = packet->ReadBytes(slot, 12);
        break;
      case 'i':
      case 'd':
      case 'f':
        ok = packet->ReadBytes(slot, 4);
        break;
      case 'w':
        ok = packet->ReadBytes(slot, 2);
        break;
      case 'c':
      case 'b':
        ok = packet->ReadBytes(slot, 1);
        break;
      case 'S':
        ok = packet->ReadString(&text);
        if (ok) *record->pText = text;
        record->pointers[i] = reinterpret_cast<uintptr_t>(record->pText->c_str());
        break;
      case 's':
        ok = packet->ReadString(&text);
        if (ok) {
          size_t n = strlen(text);
          if (n >= EV_EVENT_SHORT_TEXT_SIZE) {
            EV_BASE_LOG(Error, "fatal EvEvent::ReadFromPacket : 事件 '%s' 字符串参数 '%s'太长\n", ev->m_szName, text);
            ok = false;
          } else {
            memcpy(slot, text, n + 1);
          }
        }
        break;
      case 'm':
      case 'o': {
        const void* data = nullptr;
        int n = 0;
        ok = packet->ReadBlock(&data, &n);
        if (ok && !record->pPacket->LoadFromBuffer(data, n)) {
          EV_BASE_LOG(Error, "EvEvent::ReadFromPacket : 载入内存到包中失败.\n");
          ok = false;
        }
        record->pointers[i] = reinterpret_cast<uintptr_t>(record->pPacket);
        break;
      }
      case 'p':
        EV_BASE_LOG(Error, "EvEvent::ReadFromPacket : 事件 '%s' 的参数格式字符串 '%s' 错误，网络事件不能用指针参数。\n",
                    ev->m_szName, ev->m_szFormat);
        ok = false;
        break;
      default:
        EV_BASE_LOG(Error, "EvEvent::ReadFromPacket : 事件 '%s' 的参数格式字符串 '%s' 错误。\n", ev->m_szName,
                    ev->m_szFormat);
        ok = false;
        break;
    }
  }
  if (!ok) {
    EV_BASE_LOG(Error, "EvEvent::ReadFromPacket : 事件 '%s' 的EvMemPacket读取错误。\n", ev->m_szName);
    FreeQueued(record);
    return nullptr;
  }
  return record;
}

bool EvEvent::ReadInitPacket(EvMemPacket* packet, bool full) {
  const char* name = nullptr;
  if (!packet->ReadString(&name)) {
    EV_BASE_LOG(Error, "EvEvent::ReadInitPacket : 从EvMemPacket读取失败.\n");
    return false;
  }
  EvEventSet* set = EvEventSet::Find(name);
  if (!set) {
    EV_BASE_LOG(Error, "EvEvent::ReadInitPacket : 本地找不到事件集合 '%s'.\n", name);
    return false;
  }
  set->SetServerSide(false);
  return set->ReadFromPacket(packet, full);
}

// ---- event sets -------------------------------------------------------------------

EvEventSet::EvEventSet(const char* name)
    : m_iRemoteCnt(1), m_bServerSide(false), m_bSorted(false), m_strName(name ? name : "") {
  memset(m_apEvents, 0, sizeof m_apEvents);
  for (int i = 0; i < s_iCntEventSets; ++i)
    if (s_apEventSets[i]->m_strName == m_strName) return;
  if (s_iCntEventSets < EV_EVENT_MAX_SETS) s_apEventSets[s_iCntEventSets++] = this;
}

EvEventSet* EvEventSet::Find(const char* name) {
  EV_EVENT_CHECK(name != nullptr, "name!=NULL", 526);
  for (int i = 0; i < s_iCntEventSets; ++i)
    if (strcmp(s_apEventSets[i]->m_strName.c_str(), name) == 0) return s_apEventSets[i];
  return nullptr;
}

bool EvEventSet::Push(EvEvent* ev) {
  EV_EVENT_CHECK(ev->GetRemoteID() == 0, "ev->GetRemoteID()==0", 52);
  if (m_bSorted) return false;
  if (!ev->IsNetwork()) return true;
  EV_EVENT_CHECK(m_iRemoteCnt < EV_EVENT_MAX_EVENTS, "m_iRemoteCnt<EV_EVENT_MAX_EVENTS", 64);
  ev->SetRemoteID(static_cast<uint16_t>(m_iRemoteCnt));
  m_apEvents[m_iRemoteCnt++] = ev;
  EV_EVENT_CHECK(m_iRemoteCnt < EV_EVENT_MAX_EVENTS, "m_iRemoteCnt<EV_EVENT_MAX_EVENTS", 64);
  return true;
}

void EvEventSet::Sort() {
  EvEvent** first = m_apEvents + 1;
  EvEvent** last = m_apEvents + m_iRemoteCnt;
  // Byte order of the names, as unsigned characters: both ends get the same ids.
  std::stable_sort(first, last, [](const EvEvent* a, const EvEvent* b) {
    if (!a || !b) return a != nullptr && b == nullptr;
    return strcmp(a->GetName(), b->GetName()) < 0;
  });
  for (int i = 1; i < m_iRemoteCnt; ++i)
    if (m_apEvents[i]) m_apEvents[i]->SetRemoteID(static_cast<uint16_t>(i));
  m_bSorted = true;
}

EvEvent* EvEventSet::GetItem(int remoteId) const {
  if (remoteId < 0 || remoteId >= EvEvent::GetCount() || remoteId >= EV_EVENT_MAX_EVENTS) return nullptr;
  return m_apEvents[remoteId];
}

int EvEventSet::CountFilled() const {
  int filled = 0;
  for (int i = 0; i < EvEvent::GetCount(); ++i)
    if (m_apEvents[i]) ++filled;
  return filled;
}

void EvEventSet::WriteInitPacket(EvMemPacket* packet, bool full) const {
  packet->WriteString(m_strName.c_str());
  packet->WriteU16(static_cast<uint16_t>(CountFilled()));
  if (!full) return;
  for (int i = 0; i < EvEvent::GetCount(); ++i) {
    EvEvent* ev = m_apEvents[i];
    if (!ev || ev->GetRemoteID() == 0xFFFF) continue;
    packet->WriteString(ev->GetName());
    packet->WriteU16(ev->GetRemoteID());
  }
}

bool EvEventSet::ReadFromPacket(EvMemPacket* packet, bool full) {
  uint16_t count = 0;
  if (!packet->ReadBytes(&count, 2)) {
    EV_BASE_LOG(Error, "EvEventSet::ReadFromPacket : 从EvMemPacket读取失败.\n");
    return false;
  }
  if (!full) {
    int local = CountFilled();
    if (count == local) return true;
    EV_BASE_LOG(Error, "EvEventSet::ReadFromPacket : 远程事件数量不符.Server[%d], Client[%d]\n", count, local);
    return false;
  }
  for (int i = 0; i < EvEvent::GetCount(); ++i) m_apEvents[i] = nullptr;
  for (int k = 0; k < count; ++k) {
    const char* name = nullptr;
    uint16_t id = 0;
    if (!packet->ReadString(&name) || !packet->ReadBytes(&id, 2)) {
      EV_BASE_LOG(Error, "EvEventSet::ReadFromPacket : 从EvMemPacket读取失败.\n");
      return false;
    }
    EvEvent* ev = EvEvent::Find(name);
    if (!ev) {
      EV_BASE_LOG(Error, "EvEventSet::ReadFromPacket : 本地未找到事件 '%s'.\n", name);
      return false;
    }
    if (ev->GetEventSet() != this) {
      EV_BASE_LOG(Error, "EvEventSet::ReadFromPacket : 事件'%s'的集合错误 ('%s'!='%s').\n", name,
                  ev->GetEventSet() ? ev->GetEventSet()->GetName() : "", GetName());
      return false;
    }
    int remoteId = static_cast<int16_t>(id);
    if (remoteId < 0 || remoteId >= EvEvent::GetCount()) {
      EV_BASE_LOG(Error, "EvEventSet::ReadFromPacket : 事件'%s'的远程ID错误 '%d'.\n", name, remoteId);
      return false;
    }
    if (m_apEvents[remoteId]) {
      EV_BASE_LOG(Error, "EvEventSet::ReadFromPacket : 读取到'%s'和'%s'的远程ID重复 '%d'.\n",
                  m_apEvents[remoteId]->GetName(), name, remoteId);
      return false;
    }
    m_apEvents[remoteId] = ev;
    ev->SetRemoteID(id);
  }
  return true;
}

EvEventSet* GetServerClientEventSet() {
  static EvEventSet set("ServerClient");
  return &set;
}

bool EvEventDefCommand(const EvCommandTokenRecord* args, EvLog* output) {
  if (!args || args->count != 3 || strcmp(args->args[0], "exportset") != 0) return true;
  EvEventSet* set = EvEventSet::Find(args->args[1]);
  if (!set) {
    if (output) output->Info("eventset not found");
    return true;
  }
  FILE* file = fopen(EvPlatNativePath(args->args[2]).c_str(), "w");
  if (!file) {
    if (output) output->Info("write file error");
    return true;
  }
  fprintf(file, "name,id\n");
  EvEvent* const* slots = set->GetSlots();
  for (int i = 0; i < EvEvent::GetCount() && i < EV_EVENT_MAX_EVENTS; ++i)
    if (slots[i]) fprintf(file, "\"%s\",%d\n", slots[i]->GetName(), static_cast<int16_t>(slots[i]->GetRemoteID()));
  fclose(file);
  return true;
}

// ---- the broadcast ----------------------------------------------------------------

namespace ev_base {

namespace {

enum { SUBSCRIPTIONS_PER_BLOCK = 100 };

void LinkReset(EvSubscriptionLink* link, EvSubscription* owner) {
  link->pPrev = link->pNext = link->pHead = link;
  link->pOwner = owner;
}

bool LinkLinked(const EvSubscriptionLink* link) { return link->pHead != link; }

void LinkAppend(EvSubscriptionLink* head, EvSubscriptionLink* link) {
  link->pPrev = head->pPrev;
  link->pNext = head;
  head->pPrev->pNext = link;
  head->pPrev = link;
  link->pHead = head;
}

// Unlinked, the link is a list of its own.
void LinkRemove(EvSubscriptionLink* link) {
  if (!LinkLinked(link)) return;
  link->pPrev->pNext = link->pNext;
  link->pNext->pPrev = link->pPrev;
  LinkReset(link, link->pOwner);
}

}  // namespace

struct EvEventBroadcast::Block {
  Block* pNext;
  EvSubscription records[SUBSCRIPTIONS_PER_BLOCK];
};

EvEventBroadcast::EvEventBroadcast()
    : m_pBlocks(nullptr), m_pFree(nullptr), m_iCapacity(0), m_iUsed(0), m_pChainMap(nullptr), m_iChainCount(0) {}

EvEventBroadcast::~EvEventBroadcast() noexcept(false) {
  EV_EVENT_CHECK(m_pChainMap == nullptr, "m_pChainMap==NULL", 1454);
  Clear();
}

EvEventBroadcast* EvEventBroadcast::s_pGlobal = nullptr;

EvEventBroadcast* EvEventBroadcast::MakeGlobal() {
  // Never destroyed: objects that outlive the base still unsubscribe through it.
  static EvEventBroadcast* global = new EvEventBroadcast();
  s_pGlobal = global;
  return global;
}

namespace {
// Made during static initialisation: later calls only read the pointer.
[[maybe_unused]] EvEventBroadcast* const s_pMadeBeforeMain = EvEventBroadcast::GetGlobal();
}  // namespace

void EvEventBroadcast::Init() {
  if (m_pChainMap) return;
  m_iChainCount = EvEvent::GetCount();
  m_pChainMap = new EvSubscriptionLink[m_iChainCount > 0 ? m_iChainCount : 1];
  for (int i = 0; i < m_iChainCount; ++i) m_pChainMap[i].MakeHead();
}

void EvEventBroadcast::Clear() {
  // Every record leaves its subscriber's list and its chain before the chains go.
  for (Block* block = m_pBlocks; block; block = block->pNext) {
    for (EvSubscription& record : block->records) {
      LinkRemove(&record.objectLink);
      LinkRemove(&record.chainLink);
    }
  }
  delete[] m_pChainMap;
  m_pChainMap = nullptr;
  m_iChainCount = 0;
  while (m_pBlocks) {
    Block* next = m_pBlocks->pNext;
    delete m_pBlocks;
    m_pBlocks = next;
  }
  m_pFree = nullptr;
  m_iCapacity = 0;
  m_iUsed = 0;
}

EvSubscription* EvEventBroadcast::AllocSubscription() {
  if (!m_pFree) {
    Block* block = new Block();
    block->pNext = m_pBlocks;
    m_pBlocks = block;
    for (int i = SUBSCRIPTIONS_PER_BLOCK - 1; i >= 0; --i) {
      EvSubscription& record = block->records[i];
      LinkReset(&record.chainLink, &record);
      LinkReset(&record.objectLink, &record);
      record.pBroadcast = this;
      record.pNextFree = m_pFree;
      m_pFree = &record;
    }
    m_iCapacity += SUBSCRIPTIONS_PER_BLOCK;
  }
  EvSubscription* record = m_pFree;
  m_pFree = record->pNextFree;
  record->pNextFree = nullptr;
  ++m_iUsed;
  return record;
}

void EvEventBroadcast::FreeSubscription(EvSubscription* record) {
  LinkRemove(&record->chainLink);
  LinkRemove(&record->objectLink);
  record->pSubscriber = nullptr;
  record->handler = EvEventHandler();
  record->function = nullptr;
  record->pNextFree = m_pFree;
  m_pFree = record;
  --m_iUsed;
}

bool EvEventBroadcast::ChainOf(const EvEvent* ev, EvSubscriptionLink** chain) const {
  int index = ev->GetIndex();
  if (!m_pChainMap || index < 0 || index >= m_iChainCount) return false;
  *chain = &m_pChainMap[index];
  return true;
}

void EvEventBroadcast::Subscribe(const EvEvent* ev, EvObject* object, EvEventHandler handler) {
  EV_ASSERT(ev && object && handler.m_pfn);
  EvSubscriptionLink* chain = nullptr;
  if (!ChainOf(ev, &chain)) {
    EV_BASE_LOG(Error, "EvEventBroadcast::Subscribe : no listener chain for event '%s'\n", ev->GetName());
    return;
  }
  EvSubscription* record = AllocSubscription();
  record->pSubscriber = object;
  record->handler = handler;
  record->function = nullptr;
  LinkAppend(chain, &record->chainLink);
  LinkAppend(&object->m_subscriptions, &record->objectLink);
}

void EvEventBroadcast::SubscribeFunction(const EvEvent* ev, EvEventFunction function) {
  EV_ASSERT(ev && function);
  EvSubscriptionLink* chain = nullptr;
  if (!ChainOf(ev, &chain)) {
    EV_BASE_LOG(Error, "EvEventBroadcast::Subscribe : no listener chain for event '%s'\n", ev->GetName());
    return;
  }
  EvSubscription* record = AllocSubscription();
  record->pSubscriber = nullptr;
  record->handler = EvEventHandler();
  record->function = function;
  LinkAppend(chain, &record->chainLink);
}

bool EvEventBroadcast::BroadcastEventArgs(const EvEvent* ev, int count, const EvArg* args) {
  EV_EVENT_CHECK(ev, "ev", 1616);
  EV_EVENT_CHECK(EvEvent::bInitialized, "EvEvent::bInitialized", 1617);
  EvSubscriptionLink* chain = nullptr;
  if (!ChainOf(ev, &chain)) {
    EV_BASE_LOG(Error, "EvEventBroadcast : no listener chain for event '%s'\n", ev->GetName());
    return false;
  }
  if (chain->IsEmptyList()) return true;
  uintptr_t words[EvArg::MAX_ARG] = {0};
  EvEvent::CopyArgs(ev, count, args, words);
  return CallListeners(ev, words);
}

bool EvEventBroadcast::CallListeners(const EvEvent* ev, const uintptr_t* words) {
  EV_EVENT_CHECK(ev, "ev", 1675);
  EV_EVENT_CHECK(EvEvent::bInitialized, "EvEvent::bInitialized", 1676);
  EvSubscriptionLink* chain = nullptr;
  if (!ChainOf(ev, &chain)) {
    EV_BASE_LOG(Error, "EvEventBroadcast : no listener chain for event '%s'\n", ev->GetName());
    return false;
  }
  if (chain->IsEmptyList()) return true;
  const int numArgs = ev->GetArgCount();
  EvSubscriptionLink* link = chain->pNext;
  for (;;) {
    EvSubscription* record = link->pOwner;
    if (record->pSubscriber) {
      if (numArgs > EvArg::MAX_ARG)
        EV_BASE_LOG(Warn, "Invalid formatspec on event '%s'", ev->GetName());
      else
        record->handler.m_pfn(record->pSubscriber, words);
    } else if (numArgs > 2) {
      EV_BASE_LOG(Warn, "Invalid formatspec on event '%s'", ev->GetName());
    } else {
      record->function(numArgs >= 1 ? words[0] : 0, numArgs >= 2 ? words[1] : 0);
    }
    // Read only now: the handler may have added or removed listeners.
    EvSubscriptionLink* next = link->pNext;
    if (next == link->pHead) break;
    // A record released and taken again for another chain during the handler
    // no longer leads through this one.
    if (link->pHead != chain) break;
    link = next;
  }
  return true;
}

bool EvEventBroadcast::PostEventArgs(const EvEvent* ev, int delayMs, int count, const EvArg* args) {
  EV_EVENT_CHECK(ev, "ev", 1501);
  if (!EvEvent::bInitialized) return false;
  EvSubscriptionLink* chain = nullptr;
  if (!ChainOf(ev, &chain)) {
    EV_BASE_LOG(Error, "EvEventBroadcast : no listener chain for event '%s'\n", ev->GetName());
    return false;
  }
  if (chain->IsEmptyList()) return true;
  EvQueuedEvent* record = EvEvent::Alloc(ev, count, args);
  if (!record) return false;
  EvEvent::InsertQueued(record, nullptr, 0, nullptr, delayMs, true, false);
  return true;
}

// ---- remote senders ---------------------------------------------------------------

EvEventRemoteSender::~EvEventRemoteSender() {}

bool EvEventRemoteSender::AcceptReceived(EvObject*, EvQueuedEvent*, EvMemPacket*) { return true; }

bool EvEventRemoteSender::ReceiveEvent(EvMemPacket* packet, EvObject* target) {
  EvQueuedEvent* record = EvEvent::ReadFromPacket(packet, m_pEventSet);
  if (!record) return false;
  uintptr_t words[EvArg::MAX_ARG] = {0};
  if (AcceptReceived(target, record, packet) && EvEvent::GetEventArgs(record, words, nullptr)) {
    if (target)
      target->CallEventHandler(record->pEventDef, words);
    else
      EvEventBroadcast::GetGlobal()->CallListeners(record->pEventDef, words);
  }
  EvEvent::FreeQueued(record);
  return true;
}

}  // namespace ev_base
