#include "base/core/ev_var.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_object.h"
#include "base/core/ev_text_util.h"

using ev_base::EvLog;
using ev_base::EvObject;
using ev_base::SmartPtr;

EvEvent g_evVarModified("VarModified", "p", ED_LOCAL);

namespace {

// Constant-initialised: nodes declare themselves from static constructors.
EvVar* s_pFirstDeclared = nullptr;
// The tree that takes new declarations at once; null until RegisterPending.
EvVarMgr* s_pLiveTree = nullptr;

bool IsObjectType(uint32_t type) { return type == EvVar::VF_STRUCT || type == EvVar::VF_POINTER; }

}  // namespace

// ---- declaration ----------------------------------------------------------------

void EvVar::Declare(const char* name, uint32_t flags, uint32_t type) {
  m_name = name ? name : "";
  m_flags = flags;
  // A word without an access level gets level 9.
  if (m_flags <= 0xFFFFFF) m_flags |= static_cast<uint32_t>(VF_DEFAULT_LEVEL) << VF_LEVEL_SHIFT;
  m_flags = (m_flags & ~static_cast<uint32_t>(VF_TYPE_MASK)) | type;
  m_value.i = 0;
  m_min.i = 0;
  m_max.i = 0;
  m_pValue = nullptr;
  m_pNext = nullptr;
  if (m_flags & VF_MEMBER) return;
  // Every node stays chained, so that a base created again finds it too.
  m_pNext = s_pFirstDeclared;
  s_pFirstDeclared = this;
  if (s_pLiveTree) s_pLiveTree->Register(this);
}

void EvVar::SetIntRange(int32_t minimum, int32_t maximum) {
  m_min.i = minimum;
  m_max.i = maximum;
  if (maximum >= minimum) m_flags |= VF_RANGE;
  else m_flags &= ~static_cast<uint32_t>(VF_RANGE);
}

void EvVar::SetFloatRange(float minimum, float maximum) {
  m_min.f = minimum;
  m_max.f = maximum;
  if (minimum <= maximum) m_flags |= VF_RANGE;
  else m_flags &= ~static_cast<uint32_t>(VF_RANGE);
}

EvVar::EvVar(const char* name, uint32_t flags, bool value) {
  Declare(name, flags, VF_BOOL);
  m_value.b = value;
  m_pValue = &m_value.b;
}

EvVar::EvVar(const char* name, uint32_t flags, int32_t value, int32_t minimum, int32_t maximum) {
  Declare(name, flags, VF_INT);
  m_value.i = value;
  m_pValue = &m_value.i;
  SetIntRange(minimum, maximum);
}

EvVar::EvVar(const char* name, uint32_t flags, float value, float minimum, float maximum) {
  Declare(name, flags, VF_FLOAT);
  m_value.f = value;
  m_pValue = &m_value.f;
  SetFloatRange(minimum, maximum);
}

EvVar::EvVar(const char* name, uint32_t flags, const char* text) {
  Declare(name, flags, VF_STRING);
  m_text = text ? text : "";
  m_pValue = &m_text;
}

EvVar::EvVar(const char* name, uint32_t flags, EvObject* object) {
  Declare(name, flags, (flags & VF_TYPE_MASK) == VF_STRUCT ? VF_STRUCT : VF_POINTER);
  m_pValue = object;
}

EvVar::EvVar(const char* name, uint32_t flags, bool* variable) {
  Declare(name, flags, VF_BOOL);
  m_value.b = false;
  m_pValue = variable ? static_cast<void*>(variable) : &m_value.b;
}

EvVar::EvVar(const char* name, uint32_t flags, int32_t* variable, int32_t minimum, int32_t maximum) {
  Declare(name, flags, VF_INT);
  m_pValue = variable ? static_cast<void*>(variable) : &m_value.i;
  SetIntRange(minimum, maximum);
}

EvVar::EvVar(const char* name, uint32_t flags, float* variable, float minimum, float maximum) {
  Declare(name, flags, VF_FLOAT);
  m_value.f = 0.0f;
  m_pValue = variable ? static_cast<void*>(variable) : &m_value.f;
  SetFloatRange(minimum, maximum);
}

EvVar::EvVar(const char* name, uint32_t flags, std::string* variable) {
  Declare(name, flags, VF_STRING);
  m_pValue = variable ? static_cast<void*>(variable) : &m_text;
}

EvVar::EvVar(const char* name, uint32_t flags, int32_t offset, MemberTag) {
  Declare(name, flags | VF_MEMBER, flags & VF_TYPE_MASK);
  m_value.i = offset;
}

EvVar::~EvVar() {
  if (IsMember()) return;
  for (EvVar** link = &s_pFirstDeclared; *link; link = &(*link)->m_pNext) {
    if (*link == this) {
      *link = m_pNext;
      break;
    }
  }
  if (s_pLiveTree) s_pLiveTree->Unregister(this);
}

EvVar* EvVar::GetFirstDeclared() { return s_pFirstDeclared; }

EvObjectProperty::EvObjectProperty(EvClassType* owner, const char* name, uint32_t flags, int32_t offset)
    : EvVar(name, flags, offset, MemberTag()), m_pOwner(owner) {
  if (!owner) return;
  m_pNext = owner->m_pFirstProperty;
  owner->m_pFirstProperty = this;
}

EvObjectProperty::~EvObjectProperty() {
  if (!m_pOwner) return;
  if (m_pOwner->m_pFirstProperty == this) {
    m_pOwner->m_pFirstProperty = GetNextProperty();
    return;
  }
  for (EvObjectProperty* p = m_pOwner->m_pFirstProperty; p; p = p->GetNextProperty()) {
    if (p->m_pNext == this) {
      p->m_pNext = m_pNext;
      return;
    }
  }
}

// ---- values -----------------------------------------------------------------------

int32_t EvVar::ClampInt(int32_t value) const {
  if (!HasRange()) return value;
  if (value < m_min.i) return m_min.i;
  if (value > m_max.i) return m_max.i;
  return value;
}

float EvVar::ClampFloat(float value) const {
  if (!HasRange()) return value;
  if (value < m_min.f) return m_min.f;
  if (value > m_max.f) return m_max.f;
  return value;
}

void EvVar::Changed(bool variable) {
  if (variable) m_flags |= VF_MODIFIED;
  if (!(m_flags & VF_NOTIFY)) return;
  // Before the event system runs there is no one to tell.
  if (!EvEvent::bInitialized) return;
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (!broadcast->IsInitialized()) return;
  broadcast->BroadcastEvent1(&g_evVarModified, EvArg('p', static_cast<const void*>(this)));
}

bool EvVar::SetBool(bool value) {
  if (IsMember() || GetType() != VF_BOOL || !m_pValue) return false;
  *static_cast<bool*>(m_pValue) = value;
  Changed(true);
  return true;
}

bool EvVar::SetInt(int32_t value) {
  if (IsMember() || GetType() != VF_INT || !m_pValue) return false;
  *static_cast<int32_t*>(m_pValue) = ClampInt(value);
  Changed(true);
  return true;
}

bool EvVar::SetFloat(float value) {
  if (IsMember() || GetType() != VF_FLOAT || !m_pValue) return false;
  *static_cast<float*>(m_pValue) = ClampFloat(value);
  Changed(true);
  return true;
}

bool EvVar::SetString(const char* text) {
  if (IsMember() || GetType() != VF_STRING || !m_pValue) return false;
  *static_cast<std::string*>(m_pValue) = text ? text : "";
  Changed(true);
  return true;
}

bool EvVar::GetBool() const {
  if (IsMember() || GetType() != VF_BOOL || !m_pValue) return false;
  return *static_cast<const bool*>(m_pValue);
}

int32_t EvVar::GetInt() const {
  if (IsMember() || GetType() != VF_INT || !m_pValue) return 0;
  return *static_cast<const int32_t*>(m_pValue);
}

float EvVar::GetFloat() const {
  if (IsMember() || GetType() != VF_FLOAT || !m_pValue) return 0.0f;
  return *static_cast<const float*>(m_pValue);
}

const char* EvVar::GetString() const {
  if (IsMember() || GetType() != VF_STRING || !m_pValue) return "";
  return static_cast<const std::string*>(m_pValue)->c_str();
}

void EvVar::SetObject(EvObject* object) {
  if (IsMember() || !IsObjectType(GetType())) return;
  m_pValue = object;
}

EvObject* EvVar::GetObjectAddress() const {
  if (IsMember() || !IsObjectType(GetType())) return nullptr;
  return static_cast<EvObject*>(m_pValue);
}

bool EvVar::SetBool(void* object, bool value) {
  if (!IsMember() || GetType() != VF_BOOL || !object) return false;
  *static_cast<bool*>(Member(object)) = value;
  Changed(false);
  return true;
}

bool EvVar::SetInt(void* object, int32_t value) {
  if (!IsMember() || GetType() != VF_INT || !object) return false;
  *static_cast<int32_t*>(Member(object)) = ClampInt(value);
  Changed(false);
  return true;
}

bool EvVar::SetFloat(void* object, float value) {
  if (!IsMember() || GetType() != VF_FLOAT || !object) return false;
  *static_cast<float*>(Member(object)) = ClampFloat(value);
  Changed(false);
  return true;
}

bool EvVar::SetString(void* object, const char* text) {
  if (!IsMember() || GetType() != VF_STRING || !object) return false;
  *static_cast<std::string*>(Member(object)) = text ? text : "";
  Changed(false);
  return true;
}

bool EvVar::GetBool(const void* object) const {
  if (!IsMember() || GetType() != VF_BOOL || !object) return false;
  return *static_cast<const bool*>(Member(object));
}

int32_t EvVar::GetInt(const void* object) const {
  if (!IsMember() || GetType() != VF_INT || !object) return 0;
  return *static_cast<const int32_t*>(Member(object));
}

float EvVar::GetFloat(const void* object) const {
  if (!IsMember() || GetType() != VF_FLOAT || !object) return 0.0f;
  return *static_cast<const float*>(Member(object));
}

const char* EvVar::GetString(const void* object) const {
  if (!IsMember() || GetType() != VF_STRING || !object) return "";
  return static_cast<const std::string*>(Member(object))->c_str();
}

EvObject* EvVar::GetStruct(const void* object) const {
  if (!IsMember() || GetType() != VF_STRUCT || !object) return nullptr;
  return static_cast<EvObject*>(Member(object));
}

EvObject* EvVar::GetPointer(const void* object) const {
  if (!IsMember() || GetType() != VF_POINTER || !object) return nullptr;
  return *static_cast<EvObject* const*>(Member(object));
}

namespace {
// The decimal value of a text, kept to the int range: a number typed too
// long stays on its own side instead of wrapping.
int32_t DecimalValue(const char* text) {
  const long long v = std::strtoll(text, nullptr, 10);
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
}  // namespace

bool EvVar::SetFromText(const char* text, void* object) {
  if (!text) text = "";
  if (IsMember() != (object != nullptr)) return false;
  switch (GetType()) {
    case VF_BOOL: {
      bool value;
      if (strncasecmp(text, "true", 4) == 0) value = true;
      else if (strncasecmp(text, "false", 5) == 0) value = false;
      else value = DecimalValue(text) != 0;
      return object ? SetBool(object, value) : SetBool(value);
    }
    case VF_INT: {
      int32_t value = DecimalValue(text);
      return object ? SetInt(object, value) : SetInt(value);
    }
    case VF_FLOAT: {
      float value = static_cast<float>(atof(text));
      return object ? SetFloat(object, value) : SetFloat(value);
    }
    case VF_STRING:
      return object ? SetString(object, text) : SetString(text);
    default:
      return false;
  }
}

bool EvVar::Bind(bool* variable) {
  if (IsMember() || GetType() != VF_BOOL || !variable) return false;
  m_pValue = variable;
  m_value.b = *variable;
  return true;
}

bool EvVar::Bind(int32_t* variable) {
  if (IsMember() || GetType() != VF_INT || !variable) return false;
  m_pValue = variable;
  m_value.i = *variable;
  return true;
}

bool EvVar::Bind(float* variable) {
  if (IsMember() || GetType() != VF_FLOAT || !variable) return false;
  m_pValue = variable;
  m_value.f = *variable;
  return true;
}

bool EvVar::Bind(std::string* variable) {
  if (IsMember() || GetType() != VF_STRING || !variable) return false;
  m_pValue = variable;
  m_text = *variable;
  return true;
}

void EvVar::ResetBinding() {
  if (IsMember()) return;
  switch (GetType()) {
    case VF_BOOL: m_pValue = &m_value.b; break;
    case VF_INT: m_pValue = &m_value.i; break;
    case VF_FLOAT: m_pValue = &m_value.f; break;
    case VF_STRING: m_pValue = &m_text; break;
    default: break;
  }
}

// ---- the tree -------------------------------------------------------------------

struct EvVarMgr::Map {
  std::unordered_map<std::string, EvVar*> nodes;
  std::unordered_map<std::string, EvVar*>::iterator cursor;
};

EvVarMgr::EvVarMgr() : m_pMap(new Map()) { m_pMap->cursor = m_pMap->nodes.end(); }

EvVarMgr::~EvVarMgr() {
  if (s_pLiveTree == this) s_pLiveTree = nullptr;
  delete m_pMap;
}

void EvVarMgr::Register(EvVar* node) {
  if (!node || node->IsMember()) return;
  // The first node of a name stays; the cursor would not survive a rehash.
  if (m_pMap->nodes.emplace(node->m_name, node).second) m_pMap->cursor = m_pMap->nodes.end();
}

void EvVarMgr::Unregister(EvVar* node) {
  if (!node) return;
  auto it = m_pMap->nodes.find(node->m_name);
  if (it == m_pMap->nodes.end() || it->second != node) return;
  m_pMap->nodes.erase(it);
  m_pMap->cursor = m_pMap->nodes.end();
}

void EvVarMgr::RegisterPending() {
  for (EvVar* node = s_pFirstDeclared; node; node = node->m_pNext) Register(node);
  s_pLiveTree = this;
}

bool EvVarMgr::IsLive() const { return s_pLiveTree == this; }

EvVar* EvVarMgr::FindTop(const char* name) const {
  if (!name) return nullptr;
  auto it = m_pMap->nodes.find(name);
  return it == m_pMap->nodes.end() ? nullptr : it->second;
}

namespace {

EvObjectProperty* FindClassProperty(const EvObject* object, const char* name, int level) {
  if (!object || !name) return nullptr;
  EvClassType* type = object->GetClassType();
  if (!type) return nullptr;
  for (EvObjectProperty* p = type->GetFirstProperty(); p; p = p->GetNextProperty())
    if (level >= p->GetLevel() && strcmp(p->GetName(), name) == 0) return p;
  return nullptr;
}

}  // namespace

EvVar* EvVarMgr::Find(const char* name, int level, void** object) const {
  if (object) *object = nullptr;
  if (!name) return nullptr;
  std::vector<std::string> parts;
  EvStrSplit(name, ".", parts, true);
  if (parts.empty()) return nullptr;
  EvVar* node = FindTop(parts[0].c_str());
  if (!node) return nullptr;
  void* holder = nullptr;
  for (size_t i = 1; i < parts.size(); ++i) {
    const uint32_t type = node->GetType();
    if (!IsObjectType(type)) return nullptr;
    EvObject* next;
    if (i == 1) next = node->GetObjectAddress();
    else if (type == EvVar::VF_STRUCT) next = node->GetStruct(holder);
    else next = node->GetPointer(holder);
    if (!next) return nullptr;
    holder = next;
    node = FindClassProperty(next, parts[i].c_str(), level);
    if (!node) return nullptr;
  }
  if (object) *object = holder;
  return node;
}

EvVar* EvVarMgr::FindFor(const char* name, int level, void** object) const {
  EvVar* node = Find(name, level, object);
  if (node && node->GetLevel() > level) return nullptr;
  return node;
}

bool EvVarMgr::SetFromText(const char* name, const char* text, int level) {
  void* object = nullptr;
  EvVar* node = FindFor(name, level, &object);
  return node && node->SetFromText(text, object);
}

bool EvVarMgr::SetString(const char* name, const char* text, int level) {
  void* object = nullptr;
  EvVar* node = FindFor(name, level, &object);
  if (!node) return false;
  return object ? node->SetString(object, text) : node->SetString(text);
}

bool EvVarMgr::SetBool(const char* name, bool value, int level) {
  void* object = nullptr;
  EvVar* node = FindFor(name, level, &object);
  if (!node) return false;
  return object ? node->SetBool(object, value) : node->SetBool(value);
}

bool EvVarMgr::SetInt(const char* name, int32_t value, int level) {
  void* object = nullptr;
  EvVar* node = FindFor(name, level, &object);
  if (!node) return false;
  return object ? node->SetInt(object, value) : node->SetInt(value);
}

bool EvVarMgr::SetFloat(const char* name, float value, int level) {
  void* object = nullptr;
  EvVar* node = FindFor(name, level, &object);
  if (!node) return false;
  return object ? node->SetFloat(object, value) : node->SetFloat(value);
}

const char* EvVarMgr::GetString(const char* name, int level) const {
  void* object = nullptr;
  EvVar* node = FindFor(name, level, &object);
  if (!node) return "";
  return object ? node->GetString(object) : node->GetString();
}

bool EvVarMgr::GetBool(const char* name, int level) const {
  void* object = nullptr;
  EvVar* node = FindFor(name, level, &object);
  if (!node) return false;
  return object ? node->GetBool(object) : node->GetBool();
}

int32_t EvVarMgr::GetInt(const char* name, int level) const {
  void* object = nullptr;
  EvVar* node = FindFor(name, level, &object);
  if (!node) return 0;
  return object ? node->GetInt(object) : node->GetInt();
}

float EvVarMgr::GetFloat(const char* name, int level) const {
  void* object = nullptr;
  EvVar* node = FindFor(name, level, &object);
  if (!node) return 0.0f;
  return object ? node->GetFloat(object) : node->GetFloat();
}

EvObject* EvVarMgr::GetObject(const char* name, int level) const {
  void* object = nullptr;
  EvVar* node = FindFor(name, level, &object);
  if (!node || node->GetType() != EvVar::VF_STRUCT) return nullptr;
  return object ? node->GetStruct(object) : node->GetObjectAddress();
}

EvObject* EvVarMgr::GetPointer(const char* name, int level) const {
  void* object = nullptr;
  EvVar* node = FindFor(name, level, &object);
  if (!node || node->GetType() != EvVar::VF_POINTER) return nullptr;
  return object ? node->GetPointer(object) : node->GetObjectAddress();
}

EvVar* EvVarMgr::First() {
  m_pMap->cursor = m_pMap->nodes.begin();
  return Next();
}

EvVar* EvVarMgr::Next() {
  if (m_pMap->cursor == m_pMap->nodes.end()) return nullptr;
  EvVar* node = m_pMap->cursor->second;
  ++m_pMap->cursor;
  return node;
}

int EvVarMgr::GetCount() const { return static_cast<int>(m_pMap->nodes.size()); }

// ---- object properties -------------------------------------------------------------

namespace ev_base {

EvObjectProperty* EvObject::FindProperty(const char* name, int level) const {
  return FindClassProperty(this, name, level);
}

bool EvObject::HasProperty(const char* name, int level) const { return FindProperty(name, level) != nullptr; }

bool EvObject::SetPropertyText(const char* name, const char* text, int level) {
  EvObjectProperty* p = FindProperty(name, level);
  // True only when the value was taken.
  return p && p->SetFromText(text, this);
}

bool EvObject::SetPropertyString(const char* name, const char* text, int level) {
  EvObjectProperty* p = FindProperty(name, level);
  if (!p) return false;
  p->SetString(this, text);
  return true;
}

bool EvObject::SetPropertyBool(const char* name, bool value, int level) {
  EvObjectProperty* p = FindProperty(name, level);
  if (!p) return false;
  p->SetBool(this, value);
  return true;
}

bool EvObject::SetPropertyInt(const char* name, int32_t value, int level) {
  EvObjectProperty* p = FindProperty(name, level);
  if (!p) return false;
  p->SetInt(this, value);
  return true;
}

bool EvObject::SetPropertyFloat(const char* name, float value, int level) {
  EvObjectProperty* p = FindProperty(name, level);
  if (!p) return false;
  p->SetFloat(this, value);
  return true;
}

const char* EvObject::GetPropertyString(const char* name, int level) const {
  EvObjectProperty* p = FindProperty(name, level);
  return p ? p->GetString(this) : "";
}

bool EvObject::GetPropertyBool(const char* name, int level) const {
  EvObjectProperty* p = FindProperty(name, level);
  return p ? p->GetBool(this) : false;
}

int32_t EvObject::GetPropertyInt(const char* name, int level) const {
  EvObjectProperty* p = FindProperty(name, level);
  return p ? p->GetInt(this) : 0;
}

float EvObject::GetPropertyFloat(const char* name, int level) const {
  EvObjectProperty* p = FindProperty(name, level);
  return p ? p->GetFloat(this) : 0.0f;
}

EvObject* EvObject::GetPropertyStruct(const char* name, int level) const {
  EvObjectProperty* p = FindProperty(name, level);
  return p ? p->GetStruct(this) : nullptr;
}

EvObject* EvObject::GetPropertyPointer(const char* name, int level) const {
  EvObjectProperty* p = FindProperty(name, level);
  return p ? p->GetPointer(this) : nullptr;
}

}  // namespace ev_base

// ---- the "var" command ---------------------------------------------------------------

namespace {

const char kVarUsage[] = "FMT: var name [= value]";

void WriteVarLine(EvLog* log, const char* shownName, const EvVar* node, const void* object) {
  const int level = node->GetLevel();
  switch (node->GetType()) {
    case EvVar::VF_BOOL: {
      bool value = object ? node->GetBool(object) : node->GetBool();
      log->Info("    [%d]'%s' = %s", level, shownName, value ? "true" : "false");
      break;
    }
    case EvVar::VF_INT:
      log->Info("    [%d]'%s' = %d", level, shownName, object ? node->GetInt(object) : node->GetInt());
      break;
    case EvVar::VF_FLOAT:
      log->Info("    [%d]'%s' = %.3f", level, shownName,
                static_cast<double>(object ? node->GetFloat(object) : node->GetFloat()));
      break;
    case EvVar::VF_STRING:
      log->Info("    [%d]'%s' = '%s'", level, shownName, object ? node->GetString(object) : node->GetString());
      break;
    default:
      log->Info("    [%d]'%s' error!", level, shownName);
      break;
  }
}

}  // namespace

bool EvVarCommand(EvCommandArgs* args, SmartPtr<EvLog> log) {
  // Without an output log the command still does its work, silently.
  EvLog* out = log.Get();
  if (!args || args->count <= 0) {
    if (out) out->Info(kVarUsage);
    return false;
  }
  const int callerLevel = args->level;
  EvVarMgr& tree = EvGetBase()->GetVarRoot();
  if (strcmp(args->args[0], "$list") == 0) {
    for (EvVar* node = tree.First(); node; node = tree.Next())
      if (node->GetLevel() <= callerLevel && out) WriteVarLine(out, node->GetName(), node, nullptr);
    return true;
  }

  const char* name = args->args[0];
  void* object = nullptr;
  EvVar* node = tree.Find(name, 100, &object);
  if (!node || node->GetLevel() > callerLevel) {
    if (out) out->Info("    '%s' inexistent or no priv", name);
    return false;
  }
  if (args->count == 2 && strcmp(args->args[1], "pv") == 0) {
    if (out) out->Info("    '%s' pv = %d", name, node->GetLevel());
    return true;
  }
  if (args->count == 3) {
    if (strcmp(args->args[1], "=") != 0) {
      if (out) out->Info(kVarUsage);
      return false;
    }
    bool set = tree.SetFromText(name, args->args[2], callerLevel);
    if (out) WriteVarLine(out, name, node, object);
    return set;
  }
  if (out) WriteVarLine(out, name, node, object);
  return true;
}
