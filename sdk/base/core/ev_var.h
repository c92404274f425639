// Console variables: named, typed values that modules publish so that the
// console, scripts and tools can read and change them by name. Modules
// declare them as statics; they chain up before the base exists and enter the
// base's variable tree at start-up. The same node describes a property of a
// run-time class, holding the member's offset; dotted names reach into objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/core/ev_smartptr.h"

namespace ev_base {
class EvObject;
class EvLog;
}  // namespace ev_base

class EvClassType;
class EvEvent;
struct EvCommandArgs;

class EvVar {
 public:
  enum : uint32_t {
    VF_BOOL = 0x1,
    VF_INT = 0x2,
    VF_FLOAT = 0x4,
    VF_STRING = 0x8,
    VF_STRUCT = 0x10,   // an embedded object
    VF_POINTER = 0x20,  // an object pointer
    VF_TYPE_MASK = 0xFF,
    VF_STAT = 0x100,    // the engine's statistics
    VF_NOTIFY = 0x200,  // every change broadcasts "VarModified"
    VF_MODIFIED = 0x1000,
    VF_RANGE = 0x2000,
    VF_MEMBER = 0x10000,
    VF_LEVEL_SHIFT = 24,
    VF_LEVEL_MASK = 0x7F000000,
    VF_DEFAULT_LEVEL = 9,
  };

  // Own storage.
  EvVar(const char* name, uint32_t flags, bool value);
  // A range applies only when max >= min.
  EvVar(const char* name, uint32_t flags, int32_t value, int32_t minimum, int32_t maximum);
  EvVar(const char* name, uint32_t flags, float value, float minimum, float maximum);
  EvVar(const char* name, uint32_t flags, const char* text);
  // Stands for an object: an object pointer, or an embedded object when the
  // flags word asks for VF_STRUCT.
  EvVar(const char* name, uint32_t flags, ev_base::EvObject* object);
  // Bound to a variable of the owning module (null: the node's own storage).
  EvVar(const char* name, uint32_t flags, bool* variable);
  EvVar(const char* name, uint32_t flags, int32_t* variable, int32_t minimum, int32_t maximum);
  EvVar(const char* name, uint32_t flags, float* variable, float minimum, float maximum);
  EvVar(const char* name, uint32_t flags, std::string* variable);
  // Leaves the variable tree and the start-up chain.
  ~EvVar();
  EvVar(const EvVar&) = delete;
  EvVar& operator=(const EvVar&) = delete;

  const char* GetName() const { return m_name.c_str(); }
  uint32_t GetFlags() const { return m_flags; }
  uint32_t GetType() const { return m_flags & VF_TYPE_MASK; }
  int GetLevel() const { return static_cast<int>((m_flags & VF_LEVEL_MASK) >> VF_LEVEL_SHIFT); }
  bool IsMember() const { return (m_flags & VF_MEMBER) != 0; }
  bool HasRange() const { return (m_flags & VF_RANGE) != 0; }
  bool IsModified() const { return (m_flags & VF_MODIFIED) != 0; }
  void ClearModified() { m_flags &= ~static_cast<uint32_t>(VF_MODIFIED); }
  int32_t GetIntMin() const { return m_min.i; }
  int32_t GetIntMax() const { return m_max.i; }
  float GetFloatMin() const { return m_min.f; }
  float GetFloatMax() const { return m_max.f; }
  // The member's byte offset in its object.
  int32_t GetOffset() const { return m_value.i; }
  // The start-up chain, or the class's property list for a member.
  EvVar* GetNext() const { return m_pNext; }

  // ---- a variable (not a member): false when the type does not match ----
  bool SetBool(bool value);
  bool SetInt(int32_t value);
  bool SetFloat(float value);
  bool SetString(const char* text);
  // Defaults when the type does not match.
  bool GetBool() const;
  int32_t GetInt() const;
  float GetFloat() const;
  const char* GetString() const;
  // The object an embedded-object or object-pointer variable stands for.
  void SetObject(ev_base::EvObject* object);
  ev_base::EvObject* GetObjectAddress() const;

  // ---- a member, in the given object ----
  bool SetBool(void* object, bool value);
  bool SetInt(void* object, int32_t value);
  bool SetFloat(void* object, float value);
  bool SetString(void* object, const char* text);
  bool GetBool(const void* object) const;
  int32_t GetInt(const void* object) const;
  float GetFloat(const void* object) const;
  const char* GetString(const void* object) const;
  // The embedded object at the offset, or the object the member points to.
  ev_base::EvObject* GetStruct(const void* object) const;
  ev_base::EvObject* GetPointer(const void* object) const;

  // Converts the text by type (bool: "true"/"false" at the start, ignoring
  // case, else a non-zero number; int, float: the number; text as it is) and
  // sets it, into the object when one is given. False for other types.
  bool SetFromText(const char* text, void* object = nullptr);

  // Points at a module variable and takes its current value; ResetBinding
  // goes back to the node's own storage.
  bool Bind(bool* variable);
  bool Bind(int32_t* variable);
  bool Bind(float* variable);
  bool Bind(std::string* variable);
  void ResetBinding();

  // The head of the start-up chain (nodes declared so far).
  static EvVar* GetFirstDeclared();

 protected:
  struct MemberTag {};
  // A member of a class: the value lives at the offset in each object.
  EvVar(const char* name, uint32_t flags, int32_t offset, MemberTag);

 private:
  friend class EvVarMgr;
  friend class EvObjectProperty;

  // Name, flags and level, then the chain or the live tree.
  void Declare(const char* name, uint32_t flags, uint32_t type);
  void SetIntRange(int32_t minimum, int32_t maximum);
  void SetFloatRange(float minimum, float maximum);
  int32_t ClampInt(int32_t value) const;
  float ClampFloat(float value) const;
  void Changed(bool variable);
  void* Member(const void* object) const {
    return const_cast<char*>(static_cast<const char*>(object)) + m_value.i;
  }

  std::string m_name;
  uint32_t m_flags;
  std::string m_text;
  union {
    int32_t i;
    float f;
    bool b;
  } m_value;
  union {
    int32_t i;
    float f;
  } m_min, m_max;
  void* m_pValue;
  EvVar* m_pNext;
};

// A property of a run-time class: declared next to the class record (after
// it, in the same source), it goes to the front of the class's property list.
class EvObjectProperty : public EvVar {
 public:
  EvObjectProperty(EvClassType* owner, const char* name, uint32_t flags, int32_t offset);
  // Leaves the class's property list.
  ~EvObjectProperty();
  EvObjectProperty* GetNextProperty() const { return static_cast<EvObjectProperty*>(GetNext()); }

 private:
  EvClassType* m_pOwner;
};

// The byte offset of a member, for property declarations. Classes with
// virtual functions are not standard-layout; g++ lays them out plainly.
#define EV_PROPERTY_OFFSET(Class, member)                                           \
  ([]() -> int32_t {                                                               \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
    return static_cast<int32_t>(offsetof(Class, member));                          \
    _Pragma("GCC diagnostic pop")                                                  \
  }())

// The variable tree of the base (EvBase::GetVarRoot). Nodes belong to their
// modules; the tree only finds them by their top-level name.
class EvVarMgr {
 public:
  EvVarMgr();
  ~EvVarMgr();
  EvVarMgr(const EvVarMgr&) = delete;
  EvVarMgr& operator=(const EvVarMgr&) = delete;

  // Members are never entered; a name already present keeps its first node.
  void Register(EvVar* node);
  // Takes the node out when it is the one registered under its name.
  void Unregister(EvVar* node);
  // Enters every declared node, then new declarations enter at once.
  void RegisterPending();
  bool IsLive() const;

  // A top-level name, or a dotted name through objects; members are found
  // with the given level. The object holding a member comes back in object.
  EvVar* Find(const char* name, int level, void** object = nullptr) const;
  // A top-level node of exactly that name.
  EvVar* FindTop(const char* name) const;

  // By name, for a caller of the given level: false when the node is
  // missing, above the level, or of another type.
  bool SetFromText(const char* name, const char* text, int level);
  bool SetString(const char* name, const char* text, int level);
  bool SetBool(const char* name, bool value, int level);
  bool SetInt(const char* name, int32_t value, int level);
  bool SetFloat(const char* name, float value, int level);
  const char* GetString(const char* name, int level) const;
  bool GetBool(const char* name, int level) const;
  int32_t GetInt(const char* name, int level) const;
  float GetFloat(const char* name, int level) const;
  ev_base::EvObject* GetObject(const char* name, int level) const;
  ev_base::EvObject* GetPointer(const char* name, int level) const;

  // One iteration at a time over the top-level nodes.
  EvVar* First();
  EvVar* Next();
  int GetCount() const;

 private:
  struct Map;
  // The node for a caller of that level, and its object.
  EvVar* FindFor(const char* name, int level, void** object) const;

  Map* m_pMap;
};

// The console command "var": var name [= value], var name pv, var $list.
bool EvVarCommand(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog> log);

// "VarModified" (p: the variable), broadcast on changes of notify variables.
extern EvEvent g_evVarModified;
