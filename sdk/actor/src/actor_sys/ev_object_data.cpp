#include "actor/ev_object_data.h"

#include <algorithm>

#include "../ev_actor_io.h"

EV_OBJECT_IMPLEMENT(EV_ObjectData, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(EV_ObjectInst, ev_base::EvObject, 0, nullptr)

EV_ObjectData::EV_ObjectData() : m_refCount(0), m_kind(EV_OBJKIND_CREATED) {}

EV_ObjectData::~EV_ObjectData() {}

using ev_actor_io::Stream;

bool ev_actor_io::Properties(ev_base::EvArchive& ar, ev_base::EvDict& dict) {
  if (ar.IsLoading()) return ev_base::EvDict::SerializeArchive(ar, dict);
  std::vector<std::string> names;
  std::string name;
  for (ev_base::EvDictValue* v = dict.FirstItem(name); v; v = dict.NextItem(name))
    names.push_back(name);
  std::sort(names.begin(), names.end());
  Stream io(ar);
  uint32_t version = 1;
  uint32_t count = static_cast<uint32_t>(names.size());
  io.Value(version);
  io.Value(count);
  for (std::string& entry : names) {
    io.Text(entry);
    if (!io.Ok() || !ev_base::EvDictValue::SerializeArchive(ar, *dict.Find(entry.c_str())))
      return false;
  }
  return io.Ok();
}

bool EV_ObjectData::Serialize(ev_base::EvArchive& ar) {
  if (!ev_actor_io::Properties(ar, m_properties)) return false;
  ev_actor_io::Stream io(ar);
  io.Marker();
  return io.Ok();
}

void EV_ObjectData::OnLoaded() {}

void EV_ObjectData::OnUnload() {}

void EV_ObjectData::CollectFiles(std::vector<FileDependency>&) {}

EV_ObjectInst* EV_ObjectData::CreateInstance() { return nullptr; }

bool EV_ObjectData::CopyFrom(const EV_ObjectData&) { return false; }

void EV_ObjectData::NotifyInstances(int code, uintptr_t value) {
  // A copy: an instance may leave the list while it reacts.
  std::vector<EV_ObjectInst*> instances = m_instances;
  for (EV_ObjectInst* inst : instances) inst->OnMessage(code, value);
}

EV_ObjectInst::EV_ObjectInst() : m_pData(nullptr) {}

EV_ObjectInst::~EV_ObjectInst() {}

void EV_ObjectInst::Rebuild() {}

void EV_ObjectInst::Hook() {}

void EV_ObjectInst::Attach() {
  if (m_pData) m_pData->m_instances.push_back(this);
}

void EV_ObjectInst::Detach() {
  if (!m_pData) return;
  std::vector<EV_ObjectInst*>& list = m_pData->m_instances;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void EV_ObjectInst::OnMessage(int, uintptr_t) {}
