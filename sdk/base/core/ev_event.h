// Named events: static definitions with an argument format, delivered to an
// object's class handler, broadcast to subscribers, queued with a delay, or
// sent over the network as a remote id followed by the arguments.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace ev_base {
class EvObject;
class EvMemPacket;
class EvEventBroadcast;
class EvEventRemoteSender;
class EvLog;
}  // namespace ev_base

class EvClassType;
class EvEventSet;
struct EvQueuedEvent;
struct EvCommandTokenRecord;

enum {
  EV_EVENT_MAX_EVENTS = 2048,      // the table holds one less
  EV_EVENT_MAX_SETS = 20,
  EV_EVENT_QUEUE_SIZE = 2048,
  EV_EVENT_TEMP_BUFFER_SIZE = 65000,
  EV_EVENT_ERROR_SIZE = 128,
  EV_EVENT_SHORT_TEXT_SIZE = 128,  // an 's' argument: 127 bytes and a NUL
  EV_EVENT_OVERFLOW_COUNT = 4096,  // deliveries in one service before the warning
};

// Direction flags of a definition (the 'ED_XX' flags).
enum {
  ED_LOCAL = 0,
  ED_LOCAL_PACKET = 1,  // a local event that may still carry a memory packet
  ED_KEY_COMMAND = 2,
  ED_CLIENT_TO_SERVER = 0x100,
  ED_SERVER_TO_CLIENT = 0x200,
  ED_BOTH_WAYS = 0x300,
};

// An argument as callers pass it: the format letter they mean and a value.
// Numbers travel as their 32-bit value, zero-extended; 'I', 'V', 'v', 's',
// 'S', 'm', 'o' and 'p' carry a pointer, so the value is pointer-sized.
struct EvArg {
  enum { MAX_ARG = 8 };

  char m_cType;
  uintptr_t m_value;

  EvArg() : m_cType(0), m_value(0) {}
  EvArg(char type, int32_t value) : m_cType(type), m_value(static_cast<uint32_t>(value)) {}
  EvArg(char type, uint32_t value) : m_cType(type), m_value(value) {}
  EvArg(char type, uintptr_t raw) : m_cType(type), m_value(raw) {}
  EvArg(char type, bool value) : m_cType(type), m_value(value ? 1u : 0u) {}
  EvArg(char type, float value) : m_cType(type), m_value(0) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    m_value = bits;
  }
  EvArg(char type, const void* pointer) : m_cType(type), m_value(reinterpret_cast<uintptr_t>(pointer)) {}
};

// Parameter lists of the 1..8-argument forms of the event operations, each
// with its leading comma.
#define EV_ARGP_1 , const EvArg& a1
#define EV_ARGP_2 EV_ARGP_1, const EvArg& a2
#define EV_ARGP_3 EV_ARGP_2, const EvArg& a3
#define EV_ARGP_4 EV_ARGP_3, const EvArg& a4
#define EV_ARGP_5 EV_ARGP_4, const EvArg& a5
#define EV_ARGP_6 EV_ARGP_5, const EvArg& a6
#define EV_ARGP_7 EV_ARGP_6, const EvArg& a7
#define EV_ARGP_8 EV_ARGP_7, const EvArg& a8

// Word conversions shared by handlers and callers: a word holds a 32-bit
// value in its low half, or a whole pointer.
inline int32_t EvWordToInt(uintptr_t word) { return static_cast<int32_t>(static_cast<uint32_t>(word)); }
inline float EvWordToFloat(uintptr_t word) {
  uint32_t bits = static_cast<uint32_t>(word);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}
inline uintptr_t EvFloatToWord(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A delay in seconds as milliseconds: x1000 rounded to a float, then to the
// nearest integer (ties to even).
int EvSecondsToMs(float seconds);

// A handler: the member function together with the step from an object
// pointer to the `this` it expects, folded into one call stub. The stub reads
// as many of the 8 words as the function has parameters.
typedef void (*EvHandlerFn)(ev_base::EvObject* object, const uintptr_t* words);
struct EvEventHandler {
  EvHandlerFn m_pfn = nullptr;
  bool IsEmpty() const { return m_pfn == nullptr; }
};

// A function listener always receives exactly two words.
typedef void (*EvEventFunction)(uintptr_t word0, uintptr_t word1);

class EvEvent {
 public:
  // Validates the format, lays out the argument block and enters the
  // definition in the table; errors are kept for start-up to report.
  EvEvent(const char* name, const char* format, uint32_t flags, EvEventSet* set = nullptr);
  EvEvent(const EvEvent&) = delete;
  EvEvent& operator=(const EvEvent&) = delete;

  // ---- the definition table ----
  static EvEvent* Find(const char* name);
  static EvEvent* FindKeyCommand(const char* name);
  static int GetCount();
  static EvEvent* GetByIndex(int index);
  // The last definition error and whether there was one.
  static bool HasDefinitionError();
  static const char* GetDefinitionError();

  const char* GetName() const { return m_szName; }
  const char* GetFormat() const { return m_szFormat; }
  uint32_t GetFlags() const { return m_dwFlags; }
  bool IsNetwork() const { return (m_dwFlags & ED_BOTH_WAYS) != 0; }
  int GetArgCount() const { return m_iNumArgs; }
  int GetArgBlockSize() const { return m_iArgBlockSize; }
  int GetArgOffset(int arg) const;
  bool HasVarString() const { return m_bHasVarString; }
  bool HasMemPacket() const { return m_bHasMemPacket; }
  bool HasObject() const { return m_bHasObject; }
  // Position in the table; -1 for a definition that was refused.
  int GetIndex() const { return m_iIndex; }
  uint16_t GetRemoteID() const { return m_wRemoteID; }
  void SetRemoteID(uint16_t id) { m_wRemoteID = id; }
  EvEventSet* GetEventSet() const { return m_pEventSet; }

  // Checks count and letters against the format (mismatches are logged, not
  // refused) and copies each value into its word.
  static void CopyArgs(const EvEvent* ev, int count, const EvArg* args, uintptr_t* words);

  static void StartupEventSystem();
  static void ShutdownEventSystem();
  static bool bInitialized;

  // ---- the delayed queue ----
  static EvQueuedEvent* Alloc(const EvEvent* ev, int count, const EvArg* args);
  static void InsertQueued(EvQueuedEvent* record, ev_base::EvObject* target, uintptr_t remoteTarget,
                           EvClassType* targetClass, int delayMs, bool broadcast, bool remote);
  static void ServiceEvents();
  static bool GetEventArgs(EvQueuedEvent* record, uintptr_t* words, const EvEvent** ev);
  static void FreeQueued(EvQueuedEvent* record);
  static void CancelQueued(ev_base::EvObject* object, const EvEvent* ev);
  static void ResetQueue();
  // Records waiting in the queue.
  static int GetPendingCount();
  // The pending record at that place in delivery order, or null.
  static const EvQueuedEvent* GetPending(int position);

  // ---- the network ----
  static bool WriteToPacket(ev_base::EvMemPacket* packet, const EvEvent* ev, int count,
                            const EvArg* args);
  static bool WriteQueuedToPacket(EvQueuedEvent* record, ev_base::EvMemPacket* packet);
  static EvQueuedEvent* ReadFromPacket(ev_base::EvMemPacket* packet, EvEventSet* set);
  static bool ReadInitPacket(ev_base::EvMemPacket* packet, bool full);

 private:
  // Checks the format letters; false (error recorded) on the first bad one.
  bool LayOut();

  const char* m_szName;
  const char* m_szFormat;
  uint32_t m_dwFlags;
  int32_t m_iNumArgs;
  int32_t m_iArgBlockSize;
  int32_t m_aiArgOffsets[EvArg::MAX_ARG];
  bool m_bHasVarString;
  bool m_bHasMemPacket;
  bool m_bHasObject;
  int32_t m_iIndex;
  uint16_t m_wRemoteID;
  EvEventSet* m_pEventSet;
};

// A queued event. The argument block follows the definition's offsets; the
// pointer-valued arguments keep their pointer in `pointers` (the block slot of
// a 'p' stays 4 bytes wide, as the format lays it out).
struct EvQueuedEvent {
  const EvEvent* pEventDef;
  uint8_t* pArgs;
  int32_t dueSeconds;
  int32_t dueMilliseconds;
  ev_base::EvObject* pObject;
  uintptr_t remoteTarget;
  EvClassType* pClass;
  bool bBroadcast;
  bool bRemote;
  bool bReceived;
  std::string* pText;              // 'S'
  ev_base::EvMemPacket* pPacket;   // 'm' and 'o'
  uintptr_t pointers[EvArg::MAX_ARG];
  ev_base::EvObject* pReadObject;  // an 'o' argument read back for delivery; freed with the record
  EvQueuedEvent* pPrev;
  EvQueuedEvent* pNext;
  bool bPending;
};

// The network events that both ends define, numbered 1..n by name.
class EvEventSet {
 public:
  explicit EvEventSet(const char* name);
  EvEventSet(const EvEventSet&) = delete;
  EvEventSet& operator=(const EvEventSet&) = delete;

  static EvEventSet* Find(const char* name);
  bool Push(EvEvent* ev);
  void Sort();
  EvEvent* GetItem(int remoteId) const;
  void WriteInitPacket(ev_base::EvMemPacket* packet, bool full) const;
  bool ReadFromPacket(ev_base::EvMemPacket* packet, bool full);

  const char* GetName() const { return m_strName.c_str(); }
  bool IsServerSide() const { return m_bServerSide; }
  void SetServerSide(bool serverSide) { m_bServerSide = serverSide; }
  bool IsSorted() const { return m_bSorted; }
  int GetRemoteCount() const { return m_iRemoteCnt; }
  EvEvent* const* GetSlots() const { return m_apEvents; }

 private:
  int CountFilled() const;

  int32_t m_iRemoteCnt;
  bool m_bServerSide;
  bool m_bSorted;
  std::string m_strName;
  EvEvent* m_apEvents[EV_EVENT_MAX_EVENTS];
};

// The set every network event of the game belongs to, made on first use.
EvEventSet* GetServerClientEventSet();

// The body of the console command "eventdef": "exportset <set> <file>" writes
// the set as CSV ("name,id"); answers go to the output log when there is one.
bool EvEventDefCommand(const EvCommandTokenRecord* args, ev_base::EvLog* output);

namespace ev_base {

struct EvSubscription;

// One place in a circular list. Each link knows the head of the list it is in
// and the record it belongs to.
struct EvSubscriptionLink {
  EvSubscriptionLink* pPrev;
  EvSubscriptionLink* pNext;
  EvSubscriptionLink* pHead;
  EvSubscription* pOwner;

  void MakeHead() {
    pPrev = pNext = pHead = this;
    pOwner = nullptr;
  }
  bool IsEmptyList() const { return pNext == this; }
};

struct EvSubscription {
  EvObject* pSubscriber;
  EvEventHandler handler;
  EvEventFunction function;
  EvSubscriptionLink chainLink;
  EvSubscriptionLink objectLink;
  EvEventBroadcast* pBroadcast;  // whose pool the record goes back to
  EvSubscription* pNextFree;
};

class EvEventBroadcast {
 public:
  EvEventBroadcast();
  // A broadcast must be cleared before it goes ("m_pChainMap==NULL").
  virtual ~EvEventBroadcast() noexcept(false);
  EvEventBroadcast(const EvEventBroadcast&) = delete;
  EvEventBroadcast& operator=(const EvEventBroadcast&) = delete;

  // The one global broadcast that queued and received broadcast events go to.
  // Made before main (or at the first call of a static constructor), so the
  // pointer is only read once threads run.
  static EvEventBroadcast* GetGlobal() { return s_pGlobal ? s_pGlobal : MakeGlobal(); }

  void Init();
  void Clear();
  bool IsInitialized() const { return m_pChainMap != nullptr; }

  void Subscribe(const EvEvent* ev, EvObject* object, EvEventHandler handler);
  void SubscribeFunction(const EvEvent* ev, EvEventFunction function);

  // True when a broadcast of the event (not null) would find its chain with
  // no one on it: BroadcastEventArgs then returns true having called no one
  // and logged nothing. Senders check it before they build the arguments.
  bool HasNoListeners(const EvEvent* ev) const {
    const int index = ev->GetIndex();
    return EvEvent::bInitialized && index >= 0 && index < m_iChainCount && m_pChainMap[index].IsEmptyList();
  }

  // The global broadcast's answer, without making it (not made yet, false):
  // no call, so a sender's check costs a few loads.
  static bool GlobalHasNoListeners(const EvEvent* ev) { return s_pGlobal && s_pGlobal->HasNoListeners(ev); }

  bool BroadcastEventArgs(const EvEvent* ev, int count, const EvArg* args);
  bool CallListeners(const EvEvent* ev, const uintptr_t* words);
  bool PostEventArgs(const EvEvent* ev, int delayMs, int count, const EvArg* args);

  bool BroadcastEvent0(const EvEvent* ev) { return BroadcastEventArgs(ev, 0, nullptr); }
  bool PostEventAfterMs0(const EvEvent* ev, int delayMs) { return PostEventArgs(ev, delayMs, 0, nullptr); }
  bool PostEventAfterSec0(const EvEvent* ev, float seconds) {
    return PostEventArgs(ev, EvSecondsToMs(seconds), 0, nullptr);
  }
#define EV_BC_FAMILY(n, params, ...)                                   \
  bool BroadcastEvent##n(const EvEvent* ev params) {                   \
    const EvArg args[] = {__VA_ARGS__};                                \
    return BroadcastEventArgs(ev, n, args);                            \
  }                                                                    \
  bool PostEventAfterMs##n(const EvEvent* ev, int delayMs params) {    \
    const EvArg args[] = {__VA_ARGS__};                                \
    return PostEventArgs(ev, delayMs, n, args);                        \
  }                                                                    \
  bool PostEventAfterSec##n(const EvEvent* ev, float seconds params) { \
    const EvArg args[] = {__VA_ARGS__};                                \
    return PostEventArgs(ev, EvSecondsToMs(seconds), n, args);         \
  }
  EV_BC_FAMILY(1, EV_ARGP_1, a1)
  EV_BC_FAMILY(2, EV_ARGP_2, a1, a2)
  EV_BC_FAMILY(3, EV_ARGP_3, a1, a2, a3)
  EV_BC_FAMILY(4, EV_ARGP_4, a1, a2, a3, a4)
  EV_BC_FAMILY(5, EV_ARGP_5, a1, a2, a3, a4, a5)
  EV_BC_FAMILY(6, EV_ARGP_6, a1, a2, a3, a4, a5, a6)
  EV_BC_FAMILY(7, EV_ARGP_7, a1, a2, a3, a4, a5, a6, a7)
  EV_BC_FAMILY(8, EV_ARGP_8, a1, a2, a3, a4, a5, a6, a7, a8)
#undef EV_BC_FAMILY

  // Records of the pool: allocated, and in use.
  int GetPoolCapacity() const { return m_iCapacity; }
  int GetPoolUsed() const { return m_iUsed; }
  int GetChainCount() const { return m_iChainCount; }

  // Gives a record back: unlinks it from its chain and its subscriber.
  void FreeSubscription(EvSubscription* record);

 private:
  static EvEventBroadcast* MakeGlobal();
  EvSubscription* AllocSubscription();
  bool ChainOf(const EvEvent* ev, EvSubscriptionLink** chain) const;

  static EvEventBroadcast* s_pGlobal;

  struct Block;
  Block* m_pBlocks;
  EvSubscription* m_pFree;
  int m_iCapacity;
  int m_iUsed;
  EvSubscriptionLink* m_pChainMap;
  int m_iChainCount;
};

// The application's side of network events: it frames and sends the packets
// that events are written into, and hands received ones back.
class EvEventRemoteSender {
 public:
  explicit EvEventRemoteSender(EvEventSet* set = nullptr) : m_pEventSet(set) {}
  virtual ~EvEventRemoteSender();
  EvEventRemoteSender(const EvEventRemoteSender&) = delete;
  EvEventRemoteSender& operator=(const EvEventRemoteSender&) = delete;

  // A packet cleared for writing, positioned where the event goes.
  virtual EvMemPacket* GetPacket(uintptr_t remoteTarget, const EvEvent* ev) = 0;
  virtual bool Send(uintptr_t remoteTarget, const EvEvent* ev, EvMemPacket* packet) = 0;
  // Asked before a received event is delivered.
  virtual bool AcceptReceived(EvObject* target, EvQueuedEvent* received, EvMemPacket* packet);

  // The packet must be positioned at the remote id. With a target the event
  // goes to its class handler, else to the global broadcast's listeners.
  bool ReceiveEvent(EvMemPacket* packet, EvObject* target);

  EvEventSet* GetEventSet() const { return m_pEventSet; }
  void SetEventSet(EvEventSet* set) { m_pEventSet = set; }

 protected:
  EvEventSet* m_pEventSet;
};

}  // namespace ev_base
