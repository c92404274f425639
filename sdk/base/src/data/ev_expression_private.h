// What the expression sources share: the pools, the value helpers, the
// operations, the flat form evaluation runs on, and the analyser. Only the
// expression sources include it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/data/ev_expression.h"

namespace ev_base {
namespace ev_expr {

// A registered call takes at most this many arguments.
enum { MAX_ARGS = 19 };
// Run's own stack serves every ordinary formula; calls may evaluate other
// expressions meanwhile, so it cannot be shared.
enum { LOCAL_STACK = 32 };
// Deepest tree the compiler builds: rendering and freeing walk the tree
// recursively, and formulas come from data files.
enum { MAX_TREE_DEPTH = 400 };
enum { MESSAGE_SIZE = 120 };

// What messages show for each operator kind.
extern const char* const kKindText[EO_MAX];
const char* TagName(int tag);

// ---- pools ---------------------------------------------------------------------

// Items are handed out from blocks of 1000 and handed back to a free list;
// blocks are kept until the pool goes.
template <typename T>
class FreeList {
 public:
  FreeList() = default;
  FreeList(const FreeList&) = delete;
  FreeList& operator=(const FreeList&) = delete;
  ~FreeList() {
    for (Item* block : m_blocks) delete[] block;
  }

  T* Take() {
    if (!m_free) Grow();
    Item* item = m_free;
    m_free = item->next;
    ++m_inUse;
    return new (item->storage) T();
  }

  void Give(T* p) {
    Item* item = reinterpret_cast<Item*>(p);
    item->next = m_free;
    m_free = item;
    --m_inUse;
  }

  int InUse() const { return m_inUse; }
  int Capacity() const { return m_capacity; }

 private:
  enum { BLOCK = 1000 };
  union Item {
    Item* next;
    alignas(T) unsigned char storage[sizeof(T)];
  };

  __attribute__((noinline)) void Grow() {
    Item* block = new Item[BLOCK];
    m_blocks.push_back(block);
    for (int i = BLOCK - 1; i >= 0; --i) {
      block[i].next = m_free;
      m_free = &block[i];
    }
    m_capacity += BLOCK;
  }

  std::vector<Item*> m_blocks;
  Item* m_free = nullptr;
  int m_inUse = 0;
  int m_capacity = 0;
};

// The room of one compiled instance with its flat form (EvExprOwnedInst),
// handed out by the pools without being cleared.
struct alignas(16) EvExprInstSlot {
  EvExprInstSlot() {}
  unsigned char m_bytes[288];
};

// The room of one holder's instance of a shared constant (EvExprHolderInst):
// a line.
struct alignas(64) EvExprHolderSlot {
  EvExprHolderSlot() {}
  unsigned char m_bytes[64];
};

// The room of one constant held in place (EvExprConstInst).
struct alignas(8) EvExprConstSlot {
  EvExprConstSlot() {}
  unsigned char m_bytes[104];
};

struct Pools {
  FreeList<EvExprValue> values;
  FreeList<EvExprText> texts;
  FreeList<EvExprNode> nodes;
  FreeList<EvExprInstSlot> insts;
  FreeList<EvExprHolderSlot> holders;
  FreeList<EvExprConstSlot> consts;
};

extern Pools* g_pPools;

// Only analysers and what they made reach the pools, so they exist here.
inline Pools& P() { return *g_pPools; }

EvExprText* NewText(const char* chars, size_t n);
EvExprText* NewText(const char* chars);
void ReleaseText(EvExprText* t);

inline bool HasText(int tag) { return tag == ET_STRING || tag == ET_IDENTIFIER; }

// Drops what the value holds; the value itself stays.
inline void ReleaseValue(EvExprValue* v) {
  if (HasText(v->m_iTag)) ReleaseText(v->m_pText);
  v->m_iTag = ET_NONE;
  v->m_uRaw = 0;
}

inline EvExprValue* NewValue() {
  EvExprValue* v = P().values.Take();
  v->m_iTag = ET_NONE;
  v->m_uRaw = 0;
  return v;
}

inline void FreeValue(EvExprValue* v) {
  if (!v) return;
  ReleaseValue(v);
  P().values.Give(v);
}

// dst becomes src, sharing its text.
void ShareValue(EvExprValue* dst, const EvExprValue& src);

EvExprNode* NewNode(int type);
inline bool IsCallNode(const EvExprNode* n) { return n->m_iType == EO_CALL || n->m_iType == EO_CALL_NOARGS; }
void FreeNode(EvExprNode* n);

// ---- operations -------------------------------------------------------------------

enum OpResult { OP_OK, OP_TYPE_UNARY, OP_TYPE_BINARY, OP_DIV_ZERO };

// Each setter writes the payload as one machine word (the same bytes as the
// typed field and zeros after it), so a later copy of the whole value reads
// what single stores wrote and need not wait for pieces to merge.
inline void SetBool(EvExprValue* out, bool b) {
  out->m_iTag = ET_BOOL;
  out->m_uRaw = b ? 1 : 0;
}

inline void SetInt(EvExprValue* out, int32_t i) {
  out->m_iTag = ET_INTEGER;
  out->m_uRaw = static_cast<uint32_t>(i);
}

inline void SetFloat(EvExprValue* out, float f) {
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  out->m_iTag = ET_FLOAT;
  out->m_uRaw = bits;
}

// A copy field by field, for the same reason.
inline void CopyValue(EvExprValue* dst, const EvExprValue& src) {
  dst->m_iTag = src.m_iTag;
  dst->m_uRaw = src.m_uRaw;
}

// Integer arithmetic wraps like the 32-bit machine words it models.
inline int32_t Wrap(uint32_t u) { return static_cast<int32_t>(u); }

// out must hold nothing.
OpResult ApplyUnary(int kind, const EvExprValue& a, EvExprValue* out);
OpResult ApplyBinary(int kind, const EvExprValue& a, const EvExprValue& b, EvExprValue* out);

inline bool IsUnary(int kind) { return kind == EO_NOT || kind == EO_NEG || kind == EO_BITNOT; }
inline bool IsBinary(int kind) { return kind >= EO_BITAND && kind <= EO_OR; }

// ---- the flat form ----------------------------------------------------------------

// One operation of a run of integer steps fused into one (the STEP_INT_
// codes from STEP_INT_CHAIN on).
// Additions, subtractions and multiplications by constants fold into one
// x * m_mul + m_add: 32-bit words wrap the same in any grouping.
struct EvExprIntOp {
  enum { AFFINE, DIV, MOD, AND, OR, XOR };
  uint8_t m_kind;
  uint32_t m_mul;         // AFFINE
  uint32_t m_add;         // AFFINE; the constant of the others
  uint64_t m_reciprocal;  // DIV and MOD: as EvExprStep::m_reciprocal, never 0
};

// A tree compiled once into postfix steps over a value stack, so that an
// evaluation is one loop instead of a recursive walk with a pooled value per
// node. The tree stays what rendering and freeing work on; the steps only
// point into it.
struct EvExprStep {
  const void* m_pEntry;  // where Run goes for the code: the step's own copy of its table entry
  // Where it goes when the step before left an integer on top (past the
  // check of the top's tag that the code opens with, if it has one).
  const void* m_pIntEntry;
  uint8_t m_code;        // a STEP_ code, or the operator kind itself
  uint8_t m_count;       // arguments of a call; the steps a fused run stands for
  uint32_t m_id;         // call id; the operations of a fused run
  // A constant without text, or an operator's constant right side; of a
  // fused run, the step after its steps (in m_uRaw).
  EvExprValue m_value;
  union {
    const EvExprValue* m_pText;            // a constant with text, in the tree
    EvExprManager::ExprCall* m_pCall;      // the registered call (STEP_OTHER_CALL has none)
    const EvExprIntOp* m_pOps;             // a fused run: its m_id operations
    // An integer division by a constant of magnitude 2 or more: ceil(2^64 /
    // |divisor|), so the quotient is a multiplication (0 when not set).
    uint64_t m_reciprocal;
  };
};

class EvExprCode {
 public:
  // Steps of operators use their kind as the code; a binary operator whose
  // right side is a constant without text adds STEP_CONST_RIGHT, or
  // STEP_INT_RIGHT when that constant is an integer.
  enum {
    STEP_END = 0,
    STEP_CONST = EO_CONST,
    STEP_CALL1_CONST = EO_CALL,  // a call whose one argument is a constant without text
    // Any call of an id that had no registered call when the steps were
    // made (an unresolved name): the other call steps have one.
    STEP_OTHER_CALL,
    STEP_CALL2,  // STEP_CALL of two arguments
    STEP_TEXT = EO_MAX,
    STEP_CALL,
    STEP_DATA_ERROR,
    STEP_RESERVE,          // the result slot of a call with arguments, below them
    STEP_CALL0,            // a call without arguments
    STEP_CONST_RIGHT = 32,
    STEP_INT_RIGHT = 64,
    STEP_CALL0_INT_RIGHT = 96,   // a call without arguments, then an integer right side
    // A run of m_count STEP_INT_RIGHT steps of integer results, which follow
    // it: with an integer below, it does their work at once, in a register,
    // and skips them; with anything else they run one by one. Its m_id
    // operations are one AFFINE (STEP_INT_AFFINE), AFFINE DIV AFFINE
    // (STEP_INT_SCALE) or any (STEP_INT_CHAIN).
    STEP_INT_CHAIN = 128,
    STEP_INT_AFFINE,
    STEP_INT_SCALE,
    // STEP_CALL2 whose second argument is a constant without text, which
    // the step writes itself.
    STEP_CALL2_CONST = 132,
    // A call (STEP_CALL0, STEP_CALL1_CONST, STEP_CALL2, STEP_CALL2_CONST)
    // whose result meets a fused run at once: an integer result goes
    // straight on with the run's work. The code plus 0 before a
    // STEP_INT_AFFINE, plus 1 before a STEP_INT_SCALE.
    STEP_CALL0_RUN = 136,
    STEP_CALL1_RUN = 140,
    STEP_CALL2_RUN = 144,
    STEP_CALL2C_RUN = 148,  // of STEP_CALL2_CONST
    // A call with one constant argument (STEP_CALL1_CONST) whose result meets
    // an integer right side at once: the next step, a STEP_INT_RIGHT one,
    // is done by this one and passed over.
    STEP_CALL1_INT_RIGHT = 160,
    // A call with an integer right side (STEP_CALL0_INT_RIGHT,
    // STEP_CALL1_INT_RIGHT) of an operator that gives an integer, whose
    // result is at once the right side of a + or - on the stack: with
    // integers on both sides the step adds it to the value below itself and
    // passes over that step too (the code plus the right side's operator,
    // EO_BITAND to EO_SUB).
    STEP_CALL0_RIGHT_ADD = 176,  // 181 to 188
    STEP_CALL0_RIGHT_SUB = 184,
    STEP_CALL1_RIGHT_ADD = 192,
    STEP_CALL1_RIGHT_SUB = 200,
    STEP_LIMIT = STEP_CALL1_RIGHT_SUB + EO_SUB + 1,
  };

  // Calls are never unregistered, so the ones known now are resolved now.
  // entries: Run's table of where each code's work starts.
  EvExprCode(const EvExprNode* root, const std::vector<EvExprManager::ExprCall*>& calls,
             const void* const* entries);
  EvExprCode(const EvExprCode&) = delete;
  EvExprCode& operator=(const EvExprCode&) = delete;
  const EvExprNode* Root() const { return m_pRoot; }
  // The root when the steps run on Run's own stack (see LOCAL_STACK), else
  // a pointer that is no node: one test tells whether an instance of that
  // root can run them straight away.
  const EvExprNode* LocalRoot() const { return m_pLocalRoot; }
  const EvExprStep* Steps() const { return m_pSteps; }
  // The deepest the value stack gets, a call's result slot included.
  int StackSize() const { return m_stackSize; }

 private:
  void Emit(const EvExprNode* node, int depth);
  // The registered call of the id, or null.
  EvExprManager::ExprCall* CallOf(uint32_t id) const;
  void Push(int change);
  // Puts a STEP_INT_CHAIN before each run of two or more integer steps that
  // can be fused.
  void FuseIntegerRuns();
  // Gives each call with one constant argument followed by a lone integer
  // step the fused code.
  void FuseCallAndRight();
  // Gives a call without arguments that took the first operator of a run
  // into its own step (STEP_CALL0_INT_RIGHT) that operator back as a step of
  // its own, so that the run fuses whole.
  void SplitCallAndRun();
  // Gives each call followed by a fused run it can go straight on with the
  // code of both.
  void FuseCallAndRun();
  // Gives each call with an integer right side whose result is the right
  // side of a + or - the code of both.
  void FuseCallAndSum();

  // Most formulas are a few steps (a constant, a call and a comparison):
  // they are kept here, the longer ones in a block of their own.
  enum { INLINE_STEPS = 3 };

  const EvExprNode* m_pRoot;
  const EvExprNode* m_pLocalRoot = nullptr;
  const std::vector<EvExprManager::ExprCall*>& m_calls;
  // The steps while they are made: the thread's list, kept between builds.
  std::vector<EvExprStep>& m_steps;
  const EvExprStep* m_pSteps = nullptr;
  EvExprStep m_inline[INLINE_STEPS];
  std::unique_ptr<EvExprStep[]> m_pMore;
  std::vector<EvExprIntOp> m_ops;
  int m_depth = 0;
  int m_stackSize = 0;
};

// A compiled instance and its flat form as one item of the pools: a table
// load compiles thousands of formulas, most of them a lone number, and two
// heap blocks for each cost more than compiling it. Deleting the instance
// (through its base) gives the item back. A flat form made later for a root
// set by hand lives on the heap as for any instance; this one then stays
// unused until the instance goes.
class EvExprOwnedInst final : public EvExprInst {
 public:
  EvExprOwnedInst(EvExprNode* root, EvExprAnalyserInst* analyser,
                  const std::vector<EvExprManager::ExprCall*>& calls, const void* const* entries)
      : m_code(root, calls, entries) {
    m_pRoot = root;
    m_pAnalyser = analyser;
    m_pCode = &m_code;
  }
  // The base deletes only a flat form of the heap.
  ~EvExprOwnedInst() override {
    if (m_pCode == &m_code) m_pCode = nullptr;
  }
  static void* operator new(size_t size);
  static void operator delete(void* p);

  bool OwnsCode(const EvExprCode* code) const { return code == &m_code; }

  // Of a shared instance (one the analyser's table holds for a text): the
  // hash of its text and the holders' instances that read it.
  uint32_t m_uTextHash = 0;
  uint32_t m_uHeldBy = 0;

 private:
  EvExprCode m_code;
};

// A holder's instance of a shared constant: its own object (its context,
// list link and any root or flat form set by hand are its own), reading the
// tree and flat form of the shared instance. Whoever ends it, FreeExpr or a
// plain delete, lets go of the shared instance once; the last holder frees
// it, through whatever manager, while the pools exist.
class EvExprHolderInst final : public EvExprInst {
 public:
  EvExprHolderInst(EvExprOwnedInst* shared, EvExprAnalyserInst* analyser) : m_pShared(shared) {
    m_pRoot = shared->m_pRoot;
    m_pAnalyser = analyser;
    m_pCode = shared->m_pCode;
    m_uHolders = 1;
    ++shared->m_uHeldBy;
  }
  ~EvExprHolderInst() override;
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // The instance is one (m_uHolders says so).
  static EvExprHolderInst* Of(EvExprInst* inst) { return static_cast<EvExprHolderInst*>(inst); }
  static const EvExprHolderInst* Of(const EvExprInst* inst) { return static_cast<const EvExprHolderInst*>(inst); }

  // The shared instance whose tree and flat form this one reads.
  EvExprOwnedInst* const m_pShared;
};

// A constant without text held in the instance: its tree (one node over one
// value) is its own and it has no flat form; evaluation copies the value as
// the steps of that tree would. Tables hold thousands of cells of a number
// each: one small item per cell, made and freed in the order the cells are
// read, costs less than a tree, a flat form or a look-up of a shared one.
// Whoever ends it, FreeExpr or a plain delete, gives its item back; a root
// set on it by hand (and a flat form made for it) is its own.
class EvExprConstInst final : public EvExprInst {
 public:
  enum : uint32_t { MARK = 2 };  // its m_uHolders
  EvExprConstInst(const EvExprValue& value, EvExprAnalyserInst* analyser) {
    CopyValue(&m_value, value);
    m_node.m_iType = EO_CONST;
    m_node.m_pLeft = m_node.m_pRight = nullptr;
    m_node.m_pValue = &m_value;
    m_pRoot = &m_node;
    m_pAnalyser = analyser;
    m_uHolders = MARK;
  }
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // The instance is one (m_uHolders says so).
  static EvExprConstInst* Of(EvExprInst* inst) { return static_cast<EvExprConstInst*>(inst); }
  // Whether it still reads the tree it was made with.
  bool ReadsOwnTree() const { return m_pRoot == &m_node; }

  EvExprNode m_node;
  EvExprValue m_value;
};

// Whether the instance's flat form belongs to another (its pool item's own,
// or a shared instance's): such a form is never deleted with it.
inline bool BorrowsCode(const EvExprInst* inst) {
  if (inst->m_uHolders == EvExprConstInst::MARK) return false;
  if (inst->m_uHolders != 0) return inst->m_pCode == EvExprHolderInst::Of(inst)->m_pShared->m_pCode;
  const EvExprOwnedInst* owned = dynamic_cast<const EvExprOwnedInst*>(inst);
  return owned && owned->OwnsCode(inst->m_pCode);
}

// Ends an instance and its tree: a holder's shared tree stays with the
// shared instance.
void FreeInstance(EvExprInst* inst);

// ---- shared constants ---------------------------------------------------------------

// The instances CompileShared made, by their text: tables repeat the same
// few numbers and conditions down a column, and each text is compiled once
// while anyone holds it. Only short texts are kept; whether bit operators
// were on is part of a text (it decides what some texts mean). An open
// table probed in a line, deleted from by moving later entries of the run
// back.
class EvExprSharedTexts {
 public:
  enum { TEXT = 16 };

  // A text of 1 to 16 bytes as two words that, with its length, tell it
  // from any other; read without going past its end.
  struct Key {
    uint64_t lo, hi;
    uint32_t length;  // with the bit-operator switch in the low bit
  };
  static bool Fits(size_t n) { return n > 0 && n <= TEXT; }
  static Key KeyOf(const char* text, size_t n, bool bits) {
    Key k;
    if (n >= 8) {
      memcpy(&k.lo, text, 8);
      memcpy(&k.hi, text + n - 8, 8);
    } else if (n >= 4) {
      uint32_t a, b;
      memcpy(&a, text, 4);
      memcpy(&b, text + n - 4, 4);
      k.lo = a;
      k.hi = b;
    } else {
      k.lo = static_cast<uint8_t>(text[0]) | static_cast<uint32_t>(static_cast<uint8_t>(text[n / 2])) << 8 |
             static_cast<uint32_t>(static_cast<uint8_t>(text[n - 1])) << 16;
      k.hi = 0;
    }
    k.length = static_cast<uint32_t>(n) << 1 | (bits ? 1u : 0u);
    return k;
  }
  static uint32_t Hash(const Key& k) {
    uint64_t h = (k.lo * 0x9E3779B97F4A7C15ull) ^ (k.hi * 0xC2B2AE3D27D4EB4Full) ^ k.length;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<uint32_t>(h >> 32);
  }
  EvExprInst* Find(const Key& k, uint32_t hash) const {
    if (m_count == 0) return nullptr;
    for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
      const Slot& s = m_slots[i];
      if (!s.inst) return nullptr;
      if (s.key.lo == k.lo && s.key.hi == k.hi && s.key.length == k.length) return s.inst;
    }
  }
  // The text is not in the table (Find said so).
  void Add(const Key& k, uint32_t hash, EvExprInst* inst) {
    if ((m_count + 1) * 4 > m_slots.size() * 3) Grow();
    Slot& s = m_slots[FreeSlot(hash)];
    s.inst = inst;
    s.hash = hash;
    s.key = k;
    ++m_count;
  }
  void Remove(EvExprInst* inst, uint32_t hash) {
    if (m_count == 0) return;
    size_t i = hash & m_mask;
    while (m_slots[i].inst != inst) {
      if (!m_slots[i].inst) return;
      i = (i + 1) & m_mask;
    }
    // Each later entry of the run that may stand at the hole moves there.
    for (size_t j = (i + 1) & m_mask; m_slots[j].inst; j = (j + 1) & m_mask) {
      const size_t home = m_slots[j].hash & m_mask;
      if (((j - home) & m_mask) >= ((j - i) & m_mask)) {
        m_slots[i] = m_slots[j];
        i = j;
      }
    }
    m_slots[i] = Slot();
    --m_count;
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const Slot& s : m_slots)
      if (s.inst) f(s.inst);
  }

 private:
  struct Slot {
    EvExprInst* inst = nullptr;  // null: empty
    Key key = {0, 0, 0};
    uint32_t hash = 0;
  };
  size_t FreeSlot(uint32_t hash) const {
    size_t i = hash & m_mask;
    while (m_slots[i].inst) i = (i + 1) & m_mask;
    return i;
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.resize(old.empty() ? 256 : old.size() * 2);
    m_mask = m_slots.size() - 1;
    for (const Slot& s : old)
      if (s.inst) m_slots[FreeSlot(s.hash)] = s;
  }

  std::vector<Slot> m_slots;
  size_t m_mask = 0;
  size_t m_count = 0;
};

// The constants short formula texts folded to (with the bit-operator switch
// as it was), so that CompileInPlace reads a repeated one without the parse:
// a column repeats a few conditions down thousands of rows. Only values are
// kept, no instance. Full at MAX entries: later texts are parsed each time.
class EvExprFoldedTexts {
 public:
  enum { MAX = 4096 };
  typedef EvExprSharedTexts::Key Key;

  const EvExprValue* Find(const Key& k, uint32_t hash) const {
    if (m_count == 0) return nullptr;
    for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
      const Slot& s = m_slots[i];
      if (!s.used) return nullptr;
      if (s.key.lo == k.lo && s.key.hi == k.hi && s.key.length == k.length) return &s.value;
    }
  }
  // The text is not in the table (Find said so); the value has no text.
  void Add(const Key& k, uint32_t hash, const EvExprValue& value) {
    if (m_count >= MAX) return;
    if ((m_count + 1) * 2 > m_slots.size()) Grow();
    size_t i = hash & m_mask;
    while (m_slots[i].used) i = (i + 1) & m_mask;
    Slot& s = m_slots[i];
    s.key = k;
    s.hash = hash;
    s.used = true;
    CopyValue(&s.value, value);
    ++m_count;
  }

 private:
  struct Slot {
    Key key = {0, 0, 0};
    uint32_t hash = 0;
    bool used = false;
    EvExprValue value{};
  };
  void Grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.resize(old.empty() ? 64 : old.size() * 2);
    m_mask = m_slots.size() - 1;
    for (const Slot& s : old) {
      if (!s.used) continue;
      size_t i = s.hash & m_mask;
      while (m_slots[i].used) i = (i + 1) & m_mask;
      m_slots[i] = s;
    }
  }

  std::vector<Slot> m_slots;
  size_t m_mask = 0;
  size_t m_count = 0;
};

// ---- the analyser ---------------------------------------------------------------

class EvExprAnalyserInst : public EvExprManager::ExprAnalyser {
 public:
  explicit EvExprAnalyserInst(EvExprManager* owner);
  ~EvExprAnalyserInst() override;
  void SetStrictNames(bool strict) override { m_bStrictNames = strict; }

  // How Compile gives a constant without text: in an instance of its own
  // tree and flat form, as a holder's instance of the one shared for its
  // text (see EvExprManager::CompileShared), or held in the instance (see
  // EvExprManager::CompileInPlace).
  enum ConstantForm { OWN_TREE, SHARED, IN_PLACE };
  EvExprInst* Compile(const char* text, const char* end, ConstantForm form = OWN_TREE);
  // One holder of a shared instance lets go; the last one takes it out of
  // its analyser's table (when that still exists) and frees it.
  static void LetGo(EvExprOwnedInst* shared);
  EvExprValue* Evaluate(EvExprInst* inst, uintptr_t context);
  // Renders after what the buffer already holds.
  bool RenderAppend(EvExprInst* inst, char* buffer, int size);
  const char* GetCallName(uint32_t id) const;
  bool RegisterCall(EvExprManager::ExprCall* call);
  // An evaluation or rendering error: the text and two line feeds.
  void SetMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));

  char m_message[MESSAGE_SIZE];
  bool m_bStrictNames = true;
  bool m_bBitOperators = false;

 private:
  enum TokenType { TK_END, TK_INTEGER, TK_FLOAT, TK_CHAR, TK_STRING, TK_NAME, TK_OPERATOR, TK_COMMA };
  // What came before in the current context, for the order checks.
  enum Prev { PREV_NONE, PREV_OPERAND, PREV_NAME, PREV_OPERATOR, PREV_LPAREN };
  struct Context {
    int depth;             // open parentheses
    int prev;
    EvExprNode* call;      // the call whose arguments these are, or null
    size_t nodeBase;       // node stack size when the context began
    int argCount;
    int argDepth;          // deepest argument tree so far
    EvExprNode* lastArg;
  };
  struct Entry {
    EvExprNode* node;
    int depth;
  };

  static bool OperandBefore(int prev) { return prev == PREV_OPERAND || prev == PREV_NAME; }

  bool NextToken();
  bool ScanNumber();
  static bool IsPlainNumber(const char* p, const char* end);
  bool Parse();
  bool Reduce();
  bool ReduceToBottom();
  bool EndArgument();
  bool PushNode(EvExprNode* node, int depth);
  bool Fail(const char* text);                 // with the excerpt at the token
  bool FailPlain(const char* text);            // without an excerpt
  bool FailOperator(const char* format, int kind);
  void ComposeMessage(const char* text, long tokenPos);
  void ClearStacks();

  EvExprValue* EvalNode(EvExprInst* inst, EvExprNode* node);
  EvExprValue* EvalCall(EvExprInst* inst, EvExprNode* node);
  int EvalArgs(EvExprInst* inst, EvExprNode* node, EvExprValue** args);
  bool Render(EvExprInst* inst, EvExprNode* node, char* buffer, int size, int& len);
  bool Append(char* buffer, int size, int& len, const char* text);

  // The flat form of the instance's tree, built when it has none or has one
  // made from another root.
  const EvExprCode& CodeOf(EvExprInst* inst);
  // Run's table of step entries, which it hands out when asked with no steps.
  const void* const* StepEntries();
  // Runs the steps over the stack, or over one of its own when stack is
  // null, and moves the result into m_result. Null, with the message set and
  // the stack released, on failure. Without steps, it only stores where its
  // table of step entries is into *stack (as a pointer to one).
  EvExprValue* Run(EvExprInst* inst, const EvExprStep* step, EvExprValue* stack);
  __attribute__((noinline)) EvExprValue* EvaluateOther(EvExprInst* inst);
  // A call by an unresolved name, or by an id that had no registered call
  // when the steps of the call were made.
  bool RunOtherCall(EvExprInst* inst, uint32_t id, int count, EvExprValue** args, EvExprValue* result);
  bool RunCall0(EvExprInst* inst, const EvExprStep& step, EvExprValue* result);
  bool RunCall1Const(EvExprInst* inst, const EvExprStep& step, EvExprValue* top);
  // A failed call: what it left in its result goes, and the message is set.
  __attribute__((noinline)) void CallFailed(const EvExprStep& step, EvExprValue* result);
  bool RunUnary(int kind, EvExprValue* a);
  bool RunBinary(int kind, EvExprValue* a, const EvExprValue& b);

  // The instance of the text compiled now becomes the shared one for it
  // when it is a constant without text: the caller gets a holder's instance
  // of it. Any other is the caller's as it is.
  EvExprInst* Share(EvExprInst* inst, const EvExprSharedTexts::Key& key, uint32_t hash);
  // An instance holding the constant, compiled from the current text.
  EvExprInst* Placed(const EvExprValue& value);

  EvExprManager* m_pOwner;
  EvExprValue m_result;
  EvExprSharedTexts m_shared;
  EvExprFoldedTexts m_folded;
  std::vector<std::string> m_unresolved;
  std::unordered_map<std::string, uint32_t> m_unresolvedIndex;
  std::vector<EvExprManager::ExprCall*> m_calls;
  std::unordered_map<std::string, uint32_t> m_names;

  // Scan state of the compilation in progress.
  const char* m_pText = nullptr;
  const char* m_pEnd = nullptr;
  const char* m_pPos = nullptr;
  int m_tokType = TK_END;
  int m_tokKind = EO_BOTTOM;
  int8_t m_tokChar = 0;
  int32_t m_tokInt = 0;
  float m_tokFloat = 0.0f;
  const char* m_pTokStart = nullptr;
  int m_tokLength = 0;
  std::vector<int> m_ops;
  std::vector<Entry> m_nodes;
  std::vector<Context> m_contexts;
};

}  // namespace ev_expr
}  // namespace ev_base
