// The expression language of the game's formulas and conditions. A manager
// compiles a text once into a tree (and the tree into a flat form that
// evaluation runs on) and evaluates it as often as needed, or renders the
// tree as readable text. Everything an expression can look up or change
// goes through named calls that the game registers with the manager.
#pragma once

#include <cstdint>
#include <string>

namespace ev_base {

class EvExprManager;

namespace ev_expr {

class EvExprInst;
class EvExprList;
class EvExprAnalyserInst;
class EvExprCode;

// Operator kinds; a tree node's type is the kind it was made from.
enum {
  EO_BOTTOM = 0,   // bottom of the operator stack
  EO_LPAREN = 1,
  EO_NOT = 2,      // !
  EO_NEG = 3,      // - as a sign
  EO_BITNOT = 4,   // ~
  EO_BITAND = 5,   // &
  EO_BITOR = 6,    // |
  EO_XOR = 7,      // ^
  EO_MUL = 8,
  EO_DIV = 9,
  EO_MOD = 10,
  EO_ADD = 11,
  EO_SUB = 12,
  EO_LT = 13,
  EO_LE = 14,
  EO_GT = 15,
  EO_GE = 16,
  EO_EQ = 17,      // = or ==
  EO_NE = 18,
  EO_AND = 19,     // &&
  EO_OR = 20,      // ||
  EO_RPAREN = 21,
  EO_END = 22,     // end of an expression or argument
  EO_CONST = 23,   // constant node
  EO_CALL = 24,    // call node with arguments
  EO_CALL_NOARGS = 25,
  EO_ARG = 26,     // argument node
  EO_MAX = 27
};

// Operation ids, the numbers that operator names and comparisons are given by.
enum {
  BO_NONE = 0,
  BO_NOT = 1,
  BO_NEG = 2,
  BO_ADD = 3,
  BO_MUL = 4,
  BO_DIV = 5,
  BO_MOD = 6,
  BO_SUB = 7,
  BO_LT = 8,
  BO_LE = 9,
  BO_GT = 10,
  BO_GE = 11,
  BO_EQ = 12,
  BO_NE = 13,
  BO_AND = 14,
  BO_OR = 15,
  BO_BITNOT = 16,
  BO_BITAND = 17,
  BO_BITOR = 18,
  BO_XOR = 19,
  BO_MAX = 20
};

// Operation id of each operator kind.
extern const int eExprOP_BinOP_map[EO_MAX];

// Value tags.
enum {
  ET_NONE = 0,
  ET_BOOL = 1,
  ET_CHAR = 2,
  ET_INTEGER = 3,
  ET_FLOAT = 4,
  ET_STRING = 5,
  ET_IDENTIFIER = 6,
};

// Call ids of names that were not registered when compiled (strict names off).
enum : uint32_t { EXPR_UNRESOLVED_BIT = 0x10000000u };

// A reference-counted copy of a text, freed when its count drops to 0.
struct EvExprText {
  int32_t m_iCount;
  char* m_pChars;
};

// A typed value. Copies of tags 5 and 6 share their text.
struct EvExprValue {
  int32_t m_iTag;
  union {
    uint8_t m_b;           // bool, 0 or 1
    int8_t m_c;            // char
    int32_t m_i;           // integer
    float m_f;             // float
    EvExprText* m_pText;   // string, identifier
    uint32_t m_uId;        // identifier of a call node: the call id
    uintptr_t m_uRaw;
  };
  // The characters of a string or identifier value; "" for any other.
  const char* GetText() const;
};

// One node of a compiled tree.
struct EvExprNode {
  int32_t m_iType;
  EvExprNode* m_pLeft;
  EvExprNode* m_pRight;
  EvExprValue* m_pValue;
};

// The process-wide pools all values, texts and nodes come from. They exist
// while any analyser exists.
class EvExprPool {
 public:
  enum { VALUES = 0, TEXTS = 1, NODES = 2 };
  // Items handed out and items allocated, of one pool; 0 without pools.
  static int InUse(int pool);
  static int Capacity(int pool);
};

}  // namespace ev_expr

// A compiled expression.
class EvExpr {
 public:
  virtual ~EvExpr() {}
  // Null on failure; the result is valid until the manager evaluates again.
  virtual ev_expr::EvExprValue* Evaluate(uintptr_t context) = 0;
  virtual bool EvalString(char* buffer, int size) = 0;
  virtual const char* GetErrorText() = 0;
  // For registered calls setting a result: frees the value's old text, sets
  // the tag, then a copy of text (tags 5 and 6) or the 4-byte payload.
  virtual bool SetValue(int tag, ev_expr::EvExprValue* value, uint32_t payload, const char* text) = 0;
};

namespace ev_expr {

class EvExprInst : public EvExpr {
 public:
  EvExprInst() = default;
  EvExprInst(const EvExprInst&) = delete;
  EvExprInst& operator=(const EvExprInst&) = delete;
  // Leaves the tree alone: EvExprManager::FreeExpr releases it.
  ~EvExprInst() override;

  EvExprValue* Evaluate(uintptr_t context) override;
  bool EvalString(char* buffer, int size) override;
  const char* GetErrorText() override;
  bool SetValue(int tag, EvExprValue* value, uint32_t payload, const char* text) override;

  // The caller's context of the evaluation in progress (or the last one).
  uintptr_t m_context = 0;
  EvExprNode* m_pRoot = nullptr;
  EvExprAnalyserInst* m_pAnalyser = nullptr;
  EvExprInst* m_pNext = nullptr;   // the following instance of a list
  // The flat form evaluation runs on, compiled from the tree; owned.
  EvExprCode* m_pCode = nullptr;
  // 1 for an instance EvExprManager::CompileShared gave for a shared text
  // (its one holder), 2 for a constant EvExprManager::CompileInPlace held in
  // the instance, 0 for any other instance.
  uint32_t m_uHolders = 0;
};

// Instances compiled from one text split at ";".
class EvExprList {
 public:
  EvExprList() = default;
  EvExprList(const EvExprList&) = delete;
  EvExprList& operator=(const EvExprList&) = delete;
  ~EvExprList() { Clear(); }

  // Each instance in order with the same context; null at the first failure,
  // else the last result.
  EvExprValue* Evaluate(uintptr_t context);
  // The texts of the instances, separated by a line feed.
  bool EvalString(char* buffer, int size);
  // Frees every instance and its tree.
  void Clear();

  EvExprInst* m_pHead = nullptr;
  EvExprInst* m_pTail = nullptr;
  EvExprAnalyserInst* m_pAnalyser = nullptr;
};

}  // namespace ev_expr

class EvExprManager {
 public:
  // A function callable from expressions by its name. The game keeps one
  // static object per function; the manager only points at it.
  class ExprCall {
   public:
    explicit ExprCall(const char* name);
    virtual ~ExprCall();
    // The result comes preset to bool false. Set it and give true, or give
    // false for a failed call. The arguments are released after the call.
    virtual bool OnCall(ev_expr::EvExprInst* inst, int count, ev_expr::EvExprValue** args,
                        ev_expr::EvExprValue* result) = 0;
    // Writes a readable text of the call into buffer (size bytes with the
    // terminating zero). The default writes nothing.
    virtual bool Describe(char* buffer, int size, ev_expr::EvExprInst* inst, int count,
                          ev_expr::EvExprValue** args);
    // Writes a readable text of this call compared with a value; used in
    // place of the operator when DescribesCompare is set.
    virtual bool DescribeCompare(char* buffer, int size, ev_expr::EvExprInst* inst, int operation,
                                 ev_expr::EvExprValue* right);

    const char* GetName() const { return m_name.c_str(); }
    bool DescribesCompare() const { return m_bDescribeCompare != 0; }

   protected:
    std::string m_name;
    uint8_t m_bDescribeCompare = 0;
  };

  class ExprAnalyser {
   public:
    virtual ~ExprAnalyser() {}
    // On by default: a name that is not a registered call fails compilation.
    virtual void SetStrictNames(bool strict) = 0;
  };

  EvExprManager();
  EvExprManager(const EvExprManager&) = delete;
  EvExprManager& operator=(const EvExprManager&) = delete;
  // The registered calls stay: they belong to whoever registered them.
  virtual ~EvExprManager();

  // The unknown-name handler: the base leaves the result alone and gives true.
  virtual bool OnUnknownCall(const char* name, int count, ev_expr::EvExprValue** args,
                             ev_expr::EvExprValue* result);
  // The readable name of an operation id; "" for others.
  virtual const char* GetOperatorName(int operation);

  // False when a call of that name is registered already; ids follow the
  // order of registration from 0.
  bool RegisterCall(ExprCall* call);
  // Compiles text up to end (the whole zero-terminated text when end is
  // null). Null on failure, with the reason in GetLastError.
  ev_expr::EvExprInst* Compile(const char* text, const char* end);
  // Compile, except that a short text (at most 16 bytes) that compiles to
  // one constant without text (a number, a character or a truth value, or a
  // formula of constants that folds to one) is compiled once (with the bit
  // operators switched as now) while anyone holds it: each call gives an
  // instance of its own that reads the one shared tree and flat form. Ended
  // by FreeExpr or delete through any manager, also after its own is gone
  // while another keeps the pools; a root set on it by hand is its own. The
  // shared instance (known to the table and them) goes with its last holder.
  ev_expr::EvExprInst* CompileShared(const char* text, const char* end);
  // Compile, except that a text that compiles to one constant without text
  // gives an instance holding that constant itself: its one node and value
  // are in the instance, and neither pool nodes nor a flat form are made for
  // it. It evaluates and renders as Compile's instance of the text does, and
  // is ended by FreeExpr or delete as any other.
  ev_expr::EvExprInst* CompileInPlace(const char* text, const char* end);
  // Each non-empty piece between ";" compiled in order; null when any fails.
  ev_expr::EvExprList* CompileList(const char* text, const char* end);
  // Frees an instance and its tree (of CompileShared: its hold of the tree).
  void FreeExpr(ev_expr::EvExprInst* inst);
  ev_expr::EvExprValue* Evaluate(ev_expr::EvExprInst* inst, uintptr_t context);
  bool EvalString(ev_expr::EvExprInst* inst, char* buffer, int size);
  // The last compilation's message, or the last evaluation error's.
  const char* GetLastError() const;
  // "&", "|", "^" and "~"; off by default.
  void EnableBitOperators(bool enable);
  // The name of a registered or unresolved call id.
  const char* GetCallName(uint32_t id) const;
  ExprAnalyser* GetAnalyser();

 private:
  ev_expr::EvExprAnalyserInst* m_pAnalyser;
};

}  // namespace ev_base
