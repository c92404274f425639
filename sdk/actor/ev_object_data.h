// The two roots of the actor engine's objects. EV_ObjectData is a loaded
// definition (actor, skin, material library, effect) that the engine's pool
// shares between instances and counts; EV_ObjectInst is one instance made
// from a definition. A definition's file body begins with its property
// dictionary and a marker byte; a failed read answers false and leaves the
// object for its reader to discard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/ev_object.h"
#include "base/data/ev_dict.h"

class EV_ObjectInst;

// What a definition is to the pool.
enum {
  EV_OBJKIND_CREATED = 1,   // made, not pooled
  EV_OBJKIND_POOLED = 2,    // loaded and counted by EvEngineActor::Load
  EV_OBJKIND_EMBEDDED = 3,  // read inside another object's file, owned by it
  EV_OBJKIND_OWNED = 4,     // left alone by unloading, like 3
};

// Codes of EV_ObjectData::NotifyInstances to actor instances.
enum {
  EV_NOTIFY_SKIN_ADDED = 1,
  EV_NOTIFY_SKIN_REMOVED = 2,
  EV_NOTIFY_EFFECT_ADDED = 3,
  EV_NOTIFY_EFFECT_REMOVED = 4,
  EV_NOTIFY_MATERIALS = 5,
};

// One file a definition depends on.
struct FileDependency {
  enum { KIND_TEXTURE = 1 };
  uint32_t m_kind = 0;
  std::string m_name;
};

class EV_ObjectData : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EV_ObjectData)

 public:
  EV_ObjectData();
  // The instance list must be empty by now; instances are not touched.
  ~EV_ObjectData() override;

  // The data-object part: the property dictionary and a marker byte.
  bool Serialize(ev_base::EvArchive& ar) override;
  virtual void OnLoaded();
  virtual void OnUnload();
  virtual void CollectFiles(std::vector<FileDependency>& files);
  // A new, unattached instance of the class's instance class; null here.
  virtual EV_ObjectInst* CreateInstance();
  virtual bool CopyFrom(const EV_ObjectData& other);
  // OnMessage(code, value) of every instance, in attach order.
  virtual void NotifyInstances(int code, uintptr_t value);

  std::string m_path;
  std::string m_key;
  int32_t m_refCount;
  uint8_t m_kind;
  std::vector<EV_ObjectInst*> m_instances;  // not owned
  ev_base::EvDict m_properties;
};

class EV_ObjectInst : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EV_ObjectInst)

 public:
  EV_ObjectInst();
  ~EV_ObjectInst() override;

  virtual void Rebuild();
  virtual void Hook();
  // Adds the instance to its data object's instance list.
  virtual void Attach();
  // Removes every occurrence of the instance from that list.
  virtual void Detach();
  virtual void OnMessage(int code, uintptr_t value);

  EV_ObjectData* GetData() const { return m_pData; }

  EV_ObjectData* m_pData;  // not owned; the pool or an owner keeps it
};
