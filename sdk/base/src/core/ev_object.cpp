#include "base/core/ev_object.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/math/ev_camera.h"
#include "base/core/ev_log.h"
#include "base/core/evc_list.h"

using ev_base::EvArchive;
using ev_base::EvLog;
using ev_base::EvObject;

// Assertion texts name fixed lines, so reports read the same whatever moves
// around them in this file.
#define EV_OBJECT_CHECK(expr, text, line) ((expr) ? (void)0 : EvAssertFailed(text, __FILE__, line))

namespace {

// Constant-initialised: records register from static constructors.
EvClassType* s_pFirstType = nullptr;
bool s_bRegistryInitialized = false;
EvcList<EvClassType*>* s_pByName = nullptr;
EvcList<EvClassType*>* s_pById = nullptr;
EvClassTreeNode s_rootNode;
int s_iRegisteredCount = 0;
int s_iLiveObjects = 0;
// Bytes of the merged handler tables; only the memory report shows it.
int s_iHandlerTableBytes = 0;
char s_szRegisterError[256];

EvLog* BaseLog() { return g_pEvBase ? g_pEvBase->GetBaseLog() : nullptr; }
EvLog* ObjectRootLog() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

int CompareNames(const char* a, const char* b) { return strcmp(a, b); }

// The next class of the tree in pre-order, or null after the last.
EvClassTreeNode* NextPreOrder(EvClassTreeNode* node) {
  if (node->pFirstChild) return node->pFirstChild;
  while (node != &s_rootNode && !node->pNextSibling) node = node->pParent;
  if (node == &s_rootNode) return nullptr;
  return node->pNextSibling;
}

int CountDeclared(const EvClassHandlerEntry* entries) {
  int n = 0;
  if (entries)
    while (entries[n].pEvent) ++n;
  return n;
}

}  // namespace

// ---- class records --------------------------------------------------------------------

EvClassType::EvClassType(const char* name, uint16_t id, int32_t objectSize, CreatorFn creator, EvClassType* base,
                         const EvClassHandlerEntry* handlers)
    : m_wClassTypeID(id),
      m_szName(name),
      m_iObjectSize(objectSize),
      m_pfnCreate(creator),
      m_pBase(base),
      m_pNext(nullptr),
      m_treeNode(),
      m_iIndex(0),
      m_iLastIndex(0),
      m_pHandlers(handlers),
      m_pMerged(nullptr),
      m_iMergedCount(0),
      m_bOwnsMerged(false),
      m_pFirstProperty(nullptr) {
  EV_ASSERT(name);
  Register();
}

EvClassType::EvClassType() { EvAssertFailed("使用方法错误", __FILE__, 16); }

EvClassType::EvClassType(const EvClassType&) { EvAssertFailed("使用方法错误", __FILE__, 21); }

EvClassType& EvClassType::operator=(const EvClassType&) { EvAssertFailed("使用方法错误", __FILE__, 26); }

EvClassType::~EvClassType() {
  if (m_bOwnsMerged) delete[] m_pMerged;
  m_pMerged = nullptr;
  m_bOwnsMerged = false;
}

void EvClassType::Register() {
  // The list stays sorted by name; a clash stops the program here, before main.
  EvClassType** link = &s_pFirstType;
  for (EvClassType* type = s_pFirstType; type; type = type->m_pNext) {
    int order = CompareNames(m_szName, type->m_szName);
    if (order == 0) {
      snprintf(s_szRegisterError, sizeof s_szRegisterError, "class name registered twice: %s", m_szName);
      EvAssertFailed(s_szRegisterError, __FILE__, __LINE__);
    }
    if (m_wClassTypeID != 0 && m_wClassTypeID == type->m_wClassTypeID) {
      snprintf(s_szRegisterError, sizeof s_szRegisterError, "class id %u registered twice: %s and %s",
               m_wClassTypeID, type->m_szName, m_szName);
      EvAssertFailed(s_szRegisterError, __FILE__, __LINE__);
    }
    if (order < 0) break;
    link = &type->m_pNext;
  }
  m_pNext = *link;
  *link = this;
  ++s_iRegisteredCount;
}

void EvClassType::ResetRegistryState() {
  if (m_bOwnsMerged) delete[] m_pMerged;
  m_pMerged = nullptr;
  m_iMergedCount = 0;
  m_bOwnsMerged = false;
  m_treeNode = EvClassTreeNode();
  m_iIndex = 0;
  m_iLastIndex = 0;
}

void EvClassType::BuildHandlerTable(EvClassType* type) {
  if (type->m_pMerged) return;
  EvClassType* base = type->m_pBase;
  if (base && !base->m_pMerged) BuildHandlerTable(base);

  EvClassTreeNode* node = &type->m_treeNode;
  if (node->pParent) {
    EvClassTreeNode** link = &node->pParent->pFirstChild;
    while (*link && *link != node) link = &(*link)->pNextSibling;
    if (*link) *link = node->pNextSibling;
  }
  EvClassTreeNode* parent = base ? &base->m_treeNode : &s_rootNode;
  node->pOwner = type;
  node->pParent = parent;
  node->pNextSibling = parent->pFirstChild;
  parent->pFirstChild = node;

  for (EvClassType* ancestor = base; ancestor; ancestor = ancestor->m_pBase) ancestor->m_iLastIndex += 1;

  bool declares = type->m_pHandlers && type->m_pHandlers[0].pEvent;
  if (!declares && base) {
    type->m_pMerged = base->m_pMerged;
    type->m_iMergedCount = base->m_iMergedCount;
    type->m_bOwnsMerged = false;
    return;
  }

  const int num = EvEvent::GetCount();
  type->m_pMerged = new EvEventHandler[num > 0 ? num : 1]();
  type->m_iMergedCount = num;
  type->m_bOwnsMerged = true;
  s_iHandlerTableBytes += num * static_cast<int>(sizeof(EvEventHandler));
  // The class's own handlers first: they replace their bases' for the same event.
  for (EvClassType* c = type; c; c = c->m_pBase) {
    const EvClassHandlerEntry* entry = c->m_pHandlers;
    if (!entry) continue;
    for (; entry->pEvent; ++entry) {
      int ev = entry->pEvent->GetIndex();
      EV_OBJECT_CHECK(ev >= 0 && ev < num, "ev>=0 && ev<num", 150);
      if (!type->m_pMerged[ev].IsEmpty()) continue;
      type->m_pMerged[ev] = entry->handler;
    }
  }
}

void EvClassType::InitRegistry() {
  if (s_bRegistryInitialized) {
    if (EvLog* log = BaseLog()) log->Warn("...Already init\n");
    return;
  }
  int iListClassCnt = 0;
  for (EvClassType* type = s_pFirstType; type; type = type->m_pNext) {
    ++iListClassCnt;
    BuildHandlerTable(type);
  }

  int iClassCnt = 0;
  std::map<uint16_t, EvClassType*> ids;
  for (EvClassTreeNode* node = s_rootNode.pFirstChild; node; node = NextPreOrder(node)) {
    EvClassType* type = node->pOwner;
    type->m_iLastIndex += iClassCnt;
    type->m_iIndex = iClassCnt++;
    if (type->m_wClassTypeID != 0) ids[type->m_wClassTypeID] = type;
  }
  EV_OBJECT_CHECK(iListClassCnt == iClassCnt, "iListClassCnt==iClassCnt", 1395);

  delete s_pByName;
  delete s_pById;
  s_pByName = new EvcList<EvClassType*>(1);
  s_pById = new EvcList<EvClassType*>(1);
  s_pByName->Resize(iListClassCnt > 0 ? iListClassCnt : 1);
  for (EvClassType* type = s_pFirstType; type; type = type->m_pNext) s_pByName->Append(type);
  s_pById->Resize(ids.empty() ? 1 : static_cast<int>(ids.size()));
  for (const auto& entry : ids) s_pById->Append(entry.second);
  s_bRegistryInitialized = true;
}

void EvClassType::ShutdownRegistry() {
  // Everything a later start-up builds again is cleared, shared tables included.
  for (EvClassType* type = s_pFirstType; type; type = type->m_pNext) type->ResetRegistryState();
  s_rootNode = EvClassTreeNode();
  delete s_pByName;
  delete s_pById;
  s_pByName = nullptr;
  s_pById = nullptr;
  s_bRegistryInitialized = false;
}

bool EvClassType::IsRegistryInitialized() { return s_bRegistryInitialized; }

int EvClassType::GetRegisteredCount() { return s_iRegisteredCount; }

EvClassType* EvClassType::GetFirst() { return s_pFirstType; }

EvClassType* EvClassType::FindByName(const char* name) {
  if (!name) return nullptr;
  if (s_bRegistryInitialized) {
    int low = 0;
    int high = s_pByName->Num() - 1;
    while (low <= high) {
      int middle = (low + high) / 2;
      EvClassType* type = (*s_pByName)[middle];
      int order = CompareNames(name, type->m_szName);
      if (order == 0) return type;
      if (order < 0)
        high = middle - 1;
      else
        low = middle + 1;
    }
    return nullptr;
  }
  for (EvClassType* type = s_pFirstType; type; type = type->m_pNext)
    if (CompareNames(name, type->m_szName) == 0) return type;
  return nullptr;
}

EvClassType* EvClassType::FindById(uint16_t id) {
  if (id == 0) return nullptr;
  if (s_bRegistryInitialized) {
    int low = 0;
    int high = s_pById->Num() - 1;
    while (low <= high) {
      int middle = (low + high) / 2;
      EvClassType* type = (*s_pById)[middle];
      if (type->m_wClassTypeID == id) return type;
      if (id < type->m_wClassTypeID)
        high = middle - 1;
      else
        low = middle + 1;
    }
    return nullptr;
  }
  for (EvClassType* type = s_pFirstType; type; type = type->m_pNext)
    if (type->m_wClassTypeID == id) return type;
  return nullptr;
}

EvObject* EvClassType::CreateInstance() {
  if (!m_pfnCreate) {
    if (EvLog* log = BaseLog())
      log->Error("EvClassType: Trying to create object which is not EV_OBJECT_DECLARE: %s.\n", m_szName);
    return nullptr;
  }
  return m_pfnCreate();
}

EvObject* EvClassType::CreateInstanceByName(const char* name) {
  EvClassType* type = FindByName(name);
  return type ? type->CreateInstance() : nullptr;
}

EvObject* EvClassType::CreateInstanceById(uint16_t id) {
  EvClassType* type = FindById(id);
  return type ? type->CreateInstance() : nullptr;
}

bool EvClassType::IsDerivedFrom(const EvClassType* other) const {
  if (!other) return false;
  return other->m_iIndex <= m_iIndex && m_iIndex <= other->m_iLastIndex;
}

const EvEventHandler* EvClassType::FindHandler(const EvEvent* ev) const {
  int index = ev->GetIndex();
  // Classes registered after start-up (a library's) have no table: no handler.
  if (!m_pMerged || index < 0 || index >= m_iMergedCount) return nullptr;
  const EvEventHandler* slot = &m_pMerged[index];
  return slot->IsEmpty() ? nullptr : slot;
}

void EvClassType::WriteClassRef(EvArchive& ar) const {
  EV_OBJECT_CHECK(ar.IsStoring(), "ar.IsStoring()", 210);
  EV_OBJECT_CHECK(m_wClassTypeID != 0xFFFF, "m_wClassTypeID!=0xFFFF", 211);
  uint8_t bytes[4];
  bytes[0] = static_cast<uint8_t>(m_wClassTypeID);
  bytes[1] = static_cast<uint8_t>(m_wClassTypeID >> 8);
  if (m_wClassTypeID != 0) {
    // The id goes out twice.
    bytes[2] = bytes[0];
    bytes[3] = bytes[1];
    ar.Serialize(bytes, 4);
    return;
  }
  size_t length = strlen(m_szName);
  bytes[2] = static_cast<uint8_t>(length % 256);
  ar.Serialize(bytes, 3);
  ar.Serialize(const_cast<char*>(m_szName), bytes[2]);
}

EvClassType* EvClassType::ReadClassRef(EvArchive& ar) {
  EV_OBJECT_CHECK(ar.IsLoading(), "ar.IsLoading()", 227);
  uint8_t bytes[2] = {0, 0};
  if (ar.Serialize(bytes, 2) != 2) return nullptr;
  uint16_t first = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  int length = 0;
  if (first == 0) {
    uint8_t n = 0;
    if (ar.Serialize(&n, 1) != 1) return nullptr;
    length = n;
  } else if (first == 0xFFFF) {
    uint8_t n[2] = {0, 0};
    if (ar.Serialize(n, 2) != 2) return nullptr;
    length = n[0] | (n[1] << 8);
  } else {
    uint8_t second[2] = {0, 0};
    if (ar.Serialize(second, 2) != 2) return nullptr;
    return FindById(static_cast<uint16_t>(second[0] | (second[1] << 8)));
  }
  if (length >= 64) return nullptr;
  char name[64] = {0};
  if (length > 0 && ar.Serialize(name, length) != length) return nullptr;
  name[length] = 0;
  return FindByName(name);
}

void EvClassType::DumpClasses(EvLog* pLog) {
  EV_OBJECT_CHECK(pLog != nullptr, "pLog!=NULL", 1285);
  pLog->Info(" %-30s %4s %4s %4s %6s\n", "类名", "类ID", "子类", "事件", "大小");
  std::vector<EvClassType*> chain;
  EvClassType* previous = nullptr;
  for (EvClassTreeNode* node = s_rootNode.pFirstChild; node; node = NextPreOrder(node)) {
    EvClassType* type = node->pOwner;
    if (type->m_pBase && type->m_pBase == previous) {
      chain.push_back(previous);
    } else if (type->m_pBase) {
      while (!chain.empty() && chain.back() != type->m_pBase) chain.pop_back();
    }
    char line[512];
    int used = 0;
    for (size_t i = 0; i < chain.size() && used + 2 < static_cast<int>(sizeof line); ++i) {
      line[used++] = ' ';
      line[used++] = ' ';
    }
    snprintf(line + used, sizeof line - used, "%s", type->m_szName);
    pLog->Info(" %-30s %4d %4d %4d %6d\n", line, type->m_wClassTypeID, type->m_iLastIndex - type->m_iIndex,
               CountDeclared(type->m_pHandlers), type->m_iObjectSize);
    previous = type;
  }
}

// ---- the object root ------------------------------------------------------------------

EvEvent g_evImmediateRemove("<immediateremove>", "", ED_LOCAL);
EvEvent g_evRemove("remove", "", ED_LOCAL);

namespace ev_base {

namespace {
const EvClassHandlerEntry s_objectHandlers[] = {
    {&g_evImmediateRemove, EV_HANDLER(&EvObject::OnImmediateRemove)},
    {&g_evRemove, EV_HANDLER(&EvObject::OnRemove)},
    {nullptr, EvEventHandler()},
};
}  // namespace

EvClassType EvObject::ms_classType("EvObject", 0, static_cast<int32_t>(sizeof(EvObject)), nullptr, nullptr,
                                   s_objectHandlers);

namespace {
// Records of the base runtime whose code lives in other sources of this
// library. Named here, they come into every program that has the object root,
// so they can be made by name even where no code mentions them.
[[gnu::used]] EvClassType* const s_apRuntimeRecords[] = {
    &EvCamera::ms_classType,      &EvCameraFPS::ms_classType,  &EvCameraEditor::ms_classType,
    &EvCamera3DMax::ms_classType, &EvCameraGame::ms_classType,
};
}  // namespace

EvObject::EvObject() : m_pRemoteSender(nullptr) {
  m_subscriptions.MakeHead();
  ++s_iLiveObjects;
}

EvObject::~EvObject() {
  EvEvent::CancelQueued(this, nullptr);
  while (!m_subscriptions.IsEmptyList()) {
    EvSubscription* record = m_subscriptions.pNext->pOwner;
    record->pBroadcast->FreeSubscription(record);
  }
  --s_iLiveObjects;
}

EvClassType* EvObject::GetClassType() const { return &ms_classType; }

bool EvObject::Serialize(EvArchive&) { return false; }

bool EvObject::IsKindOf(const EvClassType* type) const {
  EvClassType* own = GetClassType();
  if (!own) {
    if (EvLog* log = ObjectRootLog()) log->Error("Fatal Error: Cannot Get Object Class\n");
    return false;
  }
  return own->IsDerivedFrom(type);
}

bool EvObject::ProcessEventArgs(const EvEvent* ev, int count, const EvArg* args) {
  EV_OBJECT_CHECK(ev, "ev", 527);
  EV_OBJECT_CHECK(EvEvent::bInitialized, "EvEvent::bInitialized", 528);
  EvClassType* type = GetClassType();
  if (!type || !type->FindHandler(ev)) return false;
  uintptr_t words[EvArg::MAX_ARG] = {0};
  EvEvent::CopyArgs(ev, count, args, words);
  return CallEventHandler(ev, words);
}

bool EvObject::CallEventHandler(const EvEvent* ev, const uintptr_t* words) {
  EV_OBJECT_CHECK(ev, "ev", 671);
  EV_OBJECT_CHECK(EvEvent::bInitialized, "EvEvent::bInitialized", 672);
  EvClassType* type = GetClassType();
  const EvEventHandler* handler = type ? type->FindHandler(ev) : nullptr;
  if (!handler) return false;
  if (ev->GetArgCount() > EvArg::MAX_ARG) {
    if (EvLog* log = BaseLog()) log->Warn("Invalid formatspec on event '%s'", ev->GetName());
    return true;
  }
  // The handler may destroy this object: nothing of it is touched afterwards.
  handler->m_pfn(this, words);
  return true;
}

bool EvObject::PostEventArgs(const EvEvent* ev, int delayMs, int count, const EvArg* args) {
  EV_OBJECT_CHECK(ev, "ev", 385);
  if (!EvEvent::bInitialized) return false;
  EvClassType* type = GetClassType();
  if (!type || !type->FindHandler(ev)) return false;
  EvQueuedEvent* record = EvEvent::Alloc(ev, count, args);
  if (!record) return false;
  EvEvent::InsertQueued(record, this, 0, type, delayMs, false, false);
  return true;
}

void EvObject::CancelEvent(const EvEvent* ev) { EvEvent::CancelQueued(this, ev); }

bool EvObject::ProcessRemoteEventArgs(uintptr_t remoteTarget, const EvEvent* ev, int count, const EvArg* args) {
  EV_OBJECT_CHECK(ev, "ev", 548);
  EV_OBJECT_CHECK(EvEvent::bInitialized, "EvEvent::bInitialized", 549);
  EvLog* log = BaseLog();
  if (!ev->IsNetwork()) {
    if (log) log->Warn("EvObject::ProcessRemoteEventArgs : Event '%s' Send Error，Not Found 'ED_XX' Flag\n", ev->GetName());
    return false;
  }
  if (!m_pRemoteSender) {
    if (log)
      log->Warn("EvObject::ProcessRemoteEventArgs : Cannot Send Event '%s'，Have Not EvObject's m_pRemoteSender\n",
                ev->GetName());
    return false;
  }
  EvMemPacket* packet = m_pRemoteSender->GetPacket(remoteTarget, ev);
  if (!packet) {
    if (log) log->Warn("EvObject::ProcessRemoteEventArgs : Cannot Send Event '%s'，Get EvMemPacket Error\n", ev->GetName());
    return false;
  }
  if (!EvEvent::WriteToPacket(packet, ev, count, args)) return false;
  return m_pRemoteSender->Send(remoteTarget, ev, packet);
}

bool EvObject::ProcessRemoteEventArgsVia(EvEventRemoteSender* sender, const EvEvent* ev, int count,
                                         const EvArg* args) {
  EV_OBJECT_CHECK(ev, "ev", 590);
  EV_OBJECT_CHECK(EvEvent::bInitialized, "EvEvent::bInitialized", 591);
  EV_ASSERT(sender);
  EvLog* log = BaseLog();
  if (!ev->IsNetwork()) {
    if (log) log->Warn("EvObject::ProcessRemoteEventArgs : Event '%s' Send Error，Have Not 'ED_XX' Flag\n", ev->GetName());
    return false;
  }
  EvMemPacket* packet = sender->GetPacket(0, ev);
  if (!packet) {
    if (log) log->Warn("EvObject::ProcessRemoteEventArgs : Cannot Send '%s'，Get EvMemPacket Error\n", ev->GetName());
    return false;
  }
  if (!EvEvent::WriteToPacket(packet, ev, count, args)) return false;
  return sender->Send(0, ev, packet);
}

bool EvObject::PostRemoteEventArgs(uintptr_t remoteTarget, const EvEvent* ev, int delayMs, int count,
                                   const EvArg* args) {
  EV_OBJECT_CHECK(ev, "ev", 414);
  if (!EvEvent::bInitialized) return false;
  EvQueuedEvent* record = EvEvent::Alloc(ev, count, args);
  if (!record) return false;
  EvEvent::InsertQueued(record, this, remoteTarget, GetClassType(), delayMs, false, true);
  return true;
}

void EvObject::OnImmediateRemove() { delete this; }

void EvObject::OnRemove() {
  // Deleted at the next service of the queue, outside the code that sent "remove".
  PostEventAfterMs0(&g_evImmediateRemove, 0);
}

void EvObject::ReportMemoryStatus(EvLog* log) {
  if (log) log->Info("Object memory status: %i bytes allocated in %i objects\n", s_iHandlerTableBytes, s_iLiveObjects);
}

int EvObject::GetLiveCount() { return s_iLiveObjects; }

EvObject* EvObject::CreateAbstract() { return CreateAbstractClass("EvObject"); }

EvObject* EvObject::CreateAbstractClass(const char* className) {
  if (EvLog* log = BaseLog()) log->Error("Cannot instanciate abstract class %s.", className);
  return nullptr;
}

}  // namespace ev_base
