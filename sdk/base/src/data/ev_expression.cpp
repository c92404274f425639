#include "base/data/ev_expression.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/core/ev_assert.h"
#include "ev_expression_private.h"

namespace ev_base {
namespace ev_expr {

const int eExprOP_BinOP_map[EO_MAX] = {
    BO_NONE,   BO_NONE,  BO_NOT, BO_NEG, BO_BITNOT, BO_BITAND, BO_BITOR, BO_XOR, BO_MUL,
    BO_DIV,    BO_MOD,   BO_ADD, BO_SUB, BO_LT,     BO_LE,     BO_GT,    BO_GE,  BO_EQ,
    BO_NE,     BO_AND,   BO_OR,  BO_NONE, BO_NONE,  BO_NONE,   BO_NONE,  BO_NONE, BO_MAX,
};

// What messages show for each operator kind.
const char* const kKindText[EO_MAX] = {
    "#", "(", "!", "-", "~", "&", "|", "^", "*", "/", "%", "+", "-", "<",
    "<=", ">", ">=", "=", "!=", "&", "|", ")", "$", "L", "F", "", "",
};

namespace {

const char* const kTagName[] = {"none",   "bool",       "char", "integer", "float",
                                "string", "identifier", "op",   "comma",   "max"};

int g_analyserCount = 0;

}  // namespace

const char* TagName(int tag) {
  return tag >= 0 && tag < static_cast<int>(sizeof kTagName / sizeof kTagName[0]) ? kTagName[tag] : "none";
}

// ---- pools ---------------------------------------------------------------------

Pools* g_pPools = nullptr;

EvExprText* NewText(const char* chars, size_t n) {
  EvExprText* t = P().texts.Take();
  t->m_iCount = 1;
  t->m_pChars = static_cast<char*>(malloc(n + 1));
  if (!t->m_pChars) throw std::bad_alloc();
  if (n) memcpy(t->m_pChars, chars, n);
  t->m_pChars[n] = '\0';
  return t;
}

EvExprText* NewText(const char* chars) { return NewText(chars ? chars : "", chars ? strlen(chars) : 0); }

void ReleaseText(EvExprText* t) {
  if (!t || --t->m_iCount > 0) return;
  free(t->m_pChars);
  P().texts.Give(t);
}

void ShareValue(EvExprValue* dst, const EvExprValue& src) {
  if (dst == &src) return;
  if (HasText(src.m_iTag) && src.m_pText) ++src.m_pText->m_iCount;
  ReleaseValue(dst);
  *dst = src;
}

static_assert(sizeof(EvExprOwnedInst) <= sizeof(EvExprInstSlot) &&
                  alignof(EvExprOwnedInst) <= alignof(EvExprInstSlot),
              "a compiled instance fits its pool item");

void* EvExprOwnedInst::operator new(size_t) { return P().insts.Take(); }

void EvExprOwnedInst::operator delete(void* p) {
  // Without pools the item went with them.
  if (p && g_pPools) g_pPools->insts.Give(static_cast<EvExprInstSlot*>(p));
}

static_assert(sizeof(EvExprHolderInst) <= sizeof(EvExprHolderSlot) &&
                  alignof(EvExprHolderInst) <= alignof(EvExprHolderSlot),
              "a holder's instance fits its pool item");

void* EvExprHolderInst::operator new(size_t) { return P().holders.Take(); }

void EvExprHolderInst::operator delete(void* p) {
  if (p && g_pPools) g_pPools->holders.Give(static_cast<EvExprHolderSlot*>(p));
}

static_assert(sizeof(EvExprConstInst) <= sizeof(EvExprConstSlot) &&
                  alignof(EvExprConstInst) <= alignof(EvExprConstSlot),
              "a constant held in place fits its pool item");

void* EvExprConstInst::operator new(size_t) { return P().consts.Take(); }

void EvExprConstInst::operator delete(void* p) {
  if (p && g_pPools) g_pPools->consts.Give(static_cast<EvExprConstSlot*>(p));
}

EvExprHolderInst::~EvExprHolderInst() {
  // A flat form made for a root set by hand is this one's; the shared one
  // is not.
  if (m_pCode == m_pShared->m_pCode) m_pCode = nullptr;
  EvExprAnalyserInst::LetGo(m_pShared);
}

void FreeInstance(EvExprInst* inst) {
  if (inst->m_uHolders == EvExprConstInst::MARK) {
    EvExprConstInst* constant = EvExprConstInst::Of(inst);
    if (!constant->ReadsOwnTree()) FreeNode(constant->m_pRoot);
    delete constant;
    return;
  }
  if (inst->m_uHolders != 0) {
    // Deleted as what it is: no virtual call for the commonest instance of
    // a table.
    EvExprHolderInst* holder = EvExprHolderInst::Of(inst);
    if (holder->m_pRoot != holder->m_pShared->m_pRoot) FreeNode(holder->m_pRoot);
    delete holder;
    return;
  }
  FreeNode(inst->m_pRoot);
  delete inst;
}

EvExprNode* NewNode(int type) {
  EvExprNode* n = P().nodes.Take();
  n->m_iType = type;
  n->m_pLeft = n->m_pRight = nullptr;
  n->m_pValue = nullptr;
  return n;
}

void FreeNode(EvExprNode* n) {
  if (!n) return;
  FreeNode(n->m_pLeft);
  FreeNode(n->m_pRight);
  if (n->m_pValue) {
    // A call node's identifier holds the call id, not a text.
    if (IsCallNode(n)) n->m_pValue->m_iTag = ET_NONE;
    FreeValue(n->m_pValue);
  }
  P().nodes.Give(n);
}

// ---- operations -------------------------------------------------------------------

namespace {

int32_t AsInt(const EvExprValue& v) {
  switch (v.m_iTag) {
    case ET_BOOL: return v.m_b != 0;
    case ET_CHAR: return v.m_c;
    case ET_INTEGER: return v.m_i;
    default: return 0;
  }
}

float AsFloat(const EvExprValue& v) {
  switch (v.m_iTag) {
    case ET_BOOL: return v.m_b != 0 ? 1.0f : 0.0f;
    case ET_CHAR: return v.m_c;
    case ET_INTEGER: return static_cast<float>(v.m_i);
    case ET_FLOAT: return v.m_f;
    default: return 0.0f;
  }
}

// The text form of a value in string operations; small values go to scratch.
const char* AsText(const EvExprValue& v, char* scratch, int size) {
  switch (v.m_iTag) {
    case ET_BOOL: return v.m_b ? "true" : "false";
    case ET_CHAR:
      scratch[0] = static_cast<char>(v.m_c);
      scratch[1] = '\0';
      return scratch;
    case ET_INTEGER: snprintf(scratch, size, "%d", v.m_i); return scratch;
    case ET_FLOAT: snprintf(scratch, size, "%f", v.m_f); return scratch;
    default: return v.GetText();
  }
}

}  // namespace

// out must hold nothing.
OpResult ApplyUnary(int kind, const EvExprValue& a, EvExprValue* out) {
  switch (kind) {
    case EO_NOT: {
      bool r;
      switch (a.m_iTag) {
        case ET_BOOL: r = a.m_b == 0; break;
        case ET_CHAR: r = a.m_c == 0; break;
        case ET_INTEGER: r = a.m_i == 0; break;
        case ET_FLOAT: r = a.m_f == 0.0f; break;
        case ET_STRING: r = atoi(a.GetText()) == 0; break;
        default: r = false; break;
      }
      SetBool(out, r);
      return OP_OK;
    }
    case EO_NEG:
      switch (a.m_iTag) {
        case ET_BOOL: ShareValue(out, a); break;
        case ET_CHAR:
          out->m_iTag = ET_CHAR;
          out->m_uRaw = 0;
          out->m_c = static_cast<int8_t>(-a.m_c);
          break;
        case ET_INTEGER: SetInt(out, Wrap(0u - static_cast<uint32_t>(a.m_i))); break;
        case ET_FLOAT: SetFloat(out, -a.m_f); break;
        case ET_STRING: SetInt(out, Wrap(0u - static_cast<uint32_t>(atoi(a.GetText())))); break;
        default:
          out->m_iTag = a.m_iTag;
          out->m_uRaw = 0;
          break;
      }
      return OP_OK;
    case EO_BITNOT:
      if (a.m_iTag != ET_CHAR && a.m_iTag != ET_INTEGER) return OP_TYPE_UNARY;
      SetInt(out, ~AsInt(a));
      return OP_OK;
    default:
      return OP_TYPE_UNARY;
  }
}

OpResult ApplyBinary(int kind, const EvExprValue& a, const EvExprValue& b, EvExprValue* out) {
  int ta = a.m_iTag;
  int tb = b.m_iTag;
  if (ta < ET_BOOL || ta > ET_STRING || tb < ET_BOOL || tb > ET_STRING) return OP_TYPE_BINARY;
  int t = ta > tb ? ta : tb;
  if (t <= ET_INTEGER) {
    int32_t x = AsInt(a);
    int32_t y = AsInt(b);
    uint32_t ux = static_cast<uint32_t>(x);
    uint32_t uy = static_cast<uint32_t>(y);
    switch (kind) {
      case EO_BITAND: SetInt(out, x & y); return OP_OK;
      case EO_BITOR: SetInt(out, x | y); return OP_OK;
      case EO_XOR: SetInt(out, x ^ y); return OP_OK;
      case EO_MUL: SetInt(out, Wrap(ux * uy)); return OP_OK;
      case EO_ADD: SetInt(out, Wrap(ux + uy)); return OP_OK;
      case EO_SUB: SetInt(out, Wrap(ux - uy)); return OP_OK;
      case EO_DIV:
        if (y == 0) return OP_DIV_ZERO;
        // The one quotient that does not fit wraps instead of trapping.
        SetInt(out, y == -1 ? Wrap(0u - ux) : x / y);
        return OP_OK;
      case EO_MOD:
        if (y == 0) return OP_DIV_ZERO;
        SetInt(out, y == -1 ? 0 : x % y);
        return OP_OK;
      case EO_LT: SetBool(out, x < y); return OP_OK;
      case EO_LE: SetBool(out, x <= y); return OP_OK;
      case EO_GT: SetBool(out, x > y); return OP_OK;
      case EO_GE: SetBool(out, x >= y); return OP_OK;
      case EO_EQ: SetBool(out, x == y); return OP_OK;
      case EO_NE: SetBool(out, x != y); return OP_OK;
      case EO_AND: SetBool(out, x != 0 && y != 0); return OP_OK;
      case EO_OR: SetBool(out, x != 0 || y != 0); return OP_OK;
      default: return OP_TYPE_BINARY;
    }
  }
  if (t == ET_FLOAT) {
    float x = AsFloat(a);
    float y = AsFloat(b);
    switch (kind) {
      case EO_MUL: SetFloat(out, x * y); return OP_OK;
      case EO_ADD: SetFloat(out, x + y); return OP_OK;
      case EO_SUB: SetFloat(out, x - y); return OP_OK;
      case EO_DIV:
        if (y == 0.0f) return OP_DIV_ZERO;
        SetFloat(out, x / y);
        return OP_OK;
      case EO_LT: SetBool(out, x < y); return OP_OK;
      case EO_LE: SetBool(out, x <= y); return OP_OK;
      case EO_GT: SetBool(out, x > y); return OP_OK;
      case EO_GE: SetBool(out, x >= y); return OP_OK;
      case EO_EQ: SetBool(out, x == y); return OP_OK;
      case EO_NE: SetBool(out, x != y); return OP_OK;
      default: return OP_TYPE_BINARY;
    }
  }
  char sa[48];
  char sb[48];
  const char* x = AsText(a, sa, sizeof sa);
  const char* y = AsText(b, sb, sizeof sb);
  switch (kind) {
    case EO_ADD: {
      size_t nx = strlen(x);
      size_t ny = strlen(y);
      EvExprText* t2 = NewText("", 0);
      char* joined = static_cast<char*>(realloc(t2->m_pChars, nx + ny + 1));
      if (!joined) {
        ReleaseText(t2);
        throw std::bad_alloc();
      }
      memcpy(joined, x, nx);
      memcpy(joined + nx, y, ny);
      joined[nx + ny] = '\0';
      t2->m_pChars = joined;
      out->m_iTag = ET_STRING;
      out->m_uRaw = 0;
      out->m_pText = t2;
      return OP_OK;
    }
    case EO_EQ: SetBool(out, strcmp(x, y) == 0); return OP_OK;
    case EO_NE: SetBool(out, strcmp(x, y) != 0); return OP_OK;
    default: return OP_TYPE_BINARY;
  }
}

namespace {

// Binding levels, 1 the tightest.
int Level(int kind) {
  switch (kind) {
    case EO_NOT:
    case EO_NEG:
    case EO_BITNOT: return 1;
    case EO_BITAND:
    case EO_BITOR:
    case EO_XOR: return 2;
    case EO_MUL:
    case EO_DIV:
    case EO_MOD: return 3;
    case EO_ADD:
    case EO_SUB: return 4;
    case EO_LT:
    case EO_LE:
    case EO_GT:
    case EO_GE: return 5;
    case EO_EQ:
    case EO_NE: return 6;
    case EO_AND:
    case EO_OR: return 7;
    default: return 100;
  }
}

}  // namespace

const char* EvExprValue::GetText() const {
  if (HasText(m_iTag) && m_pText && m_pText->m_pChars) return m_pText->m_pChars;
  return "";
}

int EvExprPool::InUse(int pool) {
  if (!g_pPools) return 0;
  switch (pool) {
    case VALUES: return g_pPools->values.InUse();
    case TEXTS: return g_pPools->texts.InUse();
    case NODES: return g_pPools->nodes.InUse();
    default: return 0;
  }
}

int EvExprPool::Capacity(int pool) {
  if (!g_pPools) return 0;
  switch (pool) {
    case VALUES: return g_pPools->values.Capacity();
    case TEXTS: return g_pPools->texts.Capacity();
    case NODES: return g_pPools->nodes.Capacity();
    default: return 0;
  }
}

// ---- the analyser ---------------------------------------------------------------

EvExprAnalyserInst::EvExprAnalyserInst(EvExprManager* owner) : m_pOwner(owner) {
  if (g_analyserCount++ == 0) g_pPools = new Pools();
  m_message[0] = '\0';
  m_result.m_iTag = ET_NONE;
  m_result.m_uRaw = 0;
}

EvExprAnalyserInst::~EvExprAnalyserInst() {
  // Shared instances still held go on without their analyser (and table)
  // until their last holder lets go.
  m_shared.ForEach([](EvExprInst* inst) { inst->m_pAnalyser = nullptr; });
  ReleaseValue(&m_result);
  ClearStacks();
  if (--g_analyserCount == 0) {
    delete g_pPools;
    g_pPools = nullptr;
  }
}

bool EvExprAnalyserInst::RegisterCall(EvExprManager::ExprCall* call) {
  EV_ASSERT(call);
  uint32_t id = static_cast<uint32_t>(m_calls.size());
  if (!m_names.emplace(call->GetName(), id).second) return false;
  m_calls.push_back(call);
  return true;
}

const char* EvExprAnalyserInst::GetCallName(uint32_t id) const {
  if (id & EXPR_UNRESOLVED_BIT) {
    uint32_t index = id & ~EXPR_UNRESOLVED_BIT;
    if (index < m_unresolved.size()) return m_unresolved[index].c_str();
  } else if (id < m_calls.size()) {
    return m_calls[id]->GetName();
  }
  return "没找到ID对应的函数";
}

// ---- messages --------------------------------------------------------------------

namespace {

// Copies at most MESSAGE_SIZE - 1 bytes without splitting a double-byte
// character at the cut.
void StoreMessage(char* out, const char* text, size_t size) {
  size_t n = 0;
  while (n < size) {
    unsigned char c = static_cast<unsigned char>(text[n]);
    size_t step = (c >= 0x81 && c <= 0xFE && n + 1 < size) ? 2 : 1;
    if (n + step > MESSAGE_SIZE - 1) break;
    n += step;
  }
  memcpy(out, text, n);
  out[n] = '\0';
}

void StoreMessage(char* out, const std::string& text) { StoreMessage(out, text.data(), text.size()); }

// The message of every compilation that succeeds.
const char kCompiled[] = "分析成功\n\n";
static_assert(sizeof kCompiled <= MESSAGE_SIZE, "the success message fits whole");

}  // namespace

void EvExprAnalyserInst::SetMessage(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  StoreMessage(m_message, std::string(text) + "\n\n");
}

void EvExprAnalyserInst::ComposeMessage(const char* text, long tokenPos) {
  std::string message(text);
  message += "\n\n";
  if (tokenPos >= 0) {
    long length = static_cast<long>(m_pEnd - m_pText);
    long start = tokenPos > 10 ? tokenPos - 10 : 0;
    long count = length - start < 20 ? length - start : 20;
    if (count > 0) message.append(m_pText + start, static_cast<size_t>(count));
    message += '\n';
    message.append(static_cast<size_t>(tokenPos - start), ' ');
    message += '^';
  }
  StoreMessage(m_message, message);
}

bool EvExprAnalyserInst::Fail(const char* text) {
  ComposeMessage(text, static_cast<long>(m_pTokStart - m_pText));
  return false;
}

bool EvExprAnalyserInst::FailPlain(const char* text) {
  ComposeMessage(text, -1);
  return false;
}

bool EvExprAnalyserInst::FailOperator(const char* format, int kind) {
  char text[160];
  snprintf(text, sizeof text, format, kKindText[kind]);
  return Fail(text);
}

// ---- tokens ------------------------------------------------------------------------

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

}  // namespace

bool EvExprAnalyserInst::NextToken() {
  const char* p = m_pPos;
  // One run of each kind of white space, in this order, once.
  for (char ws : {' ', '\n', '\r', '\t'}) {
    while (p < m_pEnd && *p == ws) ++p;
  }
  m_pTokStart = p;
  m_tokLength = 0;
  if (p >= m_pEnd) {
    m_pPos = p;
    m_tokType = TK_END;
    m_tokKind = EO_END;
    return true;
  }
  const bool operandBefore = OperandBefore(m_contexts.back().prev);
  const char c = *p;

  if (c == '"') {
    const char* q = p + 1;
    while (q < m_pEnd && *q != '"') {
      if (*q == '\\') {
        // The byte after a backslash belongs to the string, even a quote.
        if (++q >= m_pEnd) break;
      }
      ++q;
    }
    if (q >= m_pEnd) return Fail("字符串格式错误");
    m_tokType = TK_STRING;
    m_tokLength = static_cast<int>(q + 1 - p);
    m_pPos = q + 1;
    return true;
  }

  if (c == '\'') {
    long left = static_cast<long>(m_pEnd - p);
    if (left >= 4 && p[1] == '\\' && p[2] == '\'' && p[3] == '\'') {
      m_tokChar = '\'';
      m_tokLength = 4;
    } else if (left >= 3 && p[2] == '\'') {
      m_tokChar = static_cast<int8_t>(p[1]);
      m_tokLength = 3;
    } else {
      return Fail("字符格式错误");
    }
    m_tokType = TK_CHAR;
    m_pPos = p + m_tokLength;
    return true;
  }

  if (IsDigit(c) || (c == '-' && !operandBefore && p + 1 < m_pEnd && IsDigit(p[1])))
    return ScanNumber();

  if (IsNameStart(c)) {
    const char* q = p + 1;
    while (q < m_pEnd && IsNameChar(*q)) ++q;
    m_tokType = TK_NAME;
    m_tokLength = static_cast<int>(q - p);
    m_pPos = q;
    return true;
  }

  const char next = p + 1 < m_pEnd ? p[1] : '\0';
  int kind = -1;
  int length = 1;
  switch (c) {
    case '%': kind = EO_MOD; break;
    case '*': kind = EO_MUL; break;
    case '+': kind = EO_ADD; break;
    case '/': kind = EO_DIV; break;
    case '(': kind = EO_LPAREN; break;
    case ')': kind = EO_RPAREN; break;
    case '!':
      kind = next == '=' ? EO_NE : EO_NOT;
      length = next == '=' ? 2 : 1;
      break;
    case '<':
      kind = next == '=' ? EO_LE : EO_LT;
      length = next == '=' ? 2 : 1;
      break;
    case '>':
      kind = next == '=' ? EO_GE : EO_GT;
      length = next == '=' ? 2 : 1;
      break;
    case '=':
      kind = EO_EQ;
      length = next == '=' ? 2 : 1;
      break;
    case '&':
      if (next == '&') {
        kind = EO_AND;
        length = 2;
      } else if (m_bBitOperators) {
        kind = EO_BITAND;
      }
      break;
    case '|':
      if (next == '|') {
        kind = EO_OR;
        length = 2;
      } else if (m_bBitOperators) {
        kind = EO_BITOR;
      }
      break;
    case '^':
      if (m_bBitOperators) kind = EO_XOR;
      break;
    case '~':
      if (m_bBitOperators) kind = EO_BITNOT;
      break;
    case '-': kind = operandBefore ? EO_SUB : EO_NEG; break;
    case ',':
      m_tokType = TK_COMMA;
      m_tokLength = 1;
      m_pPos = p + 1;
      return true;
    default: break;
  }
  if (kind < 0) return Fail("不能识别的符号");
  m_tokType = TK_OPERATOR;
  m_tokKind = kind;
  m_tokLength = length;
  m_pPos = p + length;
  return true;
}

// An optional minus, digits, then at most one point and digits, and nothing
// else: the texts ScanNumber reads whole as the only token.
bool EvExprAnalyserInst::IsPlainNumber(const char* p, const char* end) {
  if (p < end && *p == '-') ++p;
  if (p >= end || !IsDigit(*p)) return false;
  while (p < end && IsDigit(*p)) ++p;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && IsDigit(*p)) ++p;
  }
  return p == end;
}

bool EvExprAnalyserInst::ScanNumber() {
  const char* p = m_pTokStart;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  uint32_t whole = 0;
  while (p < m_pEnd && IsDigit(*p)) whole = whole * 10u + static_cast<uint32_t>(*p++ - '0');
  if (p < m_pEnd && *p == '.') {
    ++p;
    uint32_t fraction = 0;
    float scale = 1.0f;
    while (p < m_pEnd && IsDigit(*p)) {
      fraction = fraction * 10u + static_cast<uint32_t>(*p++ - '0');
      scale *= 10.0f;
    }
    if (p < m_pEnd && *p == '.') return Fail("浮点数格式错误");
    float f = static_cast<float>(Wrap(whole)) + static_cast<float>(Wrap(fraction)) / scale;
    m_tokType = TK_FLOAT;
    m_tokFloat = negative ? -f : f;
  } else {
    m_tokType = TK_INTEGER;
    m_tokInt = negative ? Wrap(0u - whole) : Wrap(whole);
  }
  m_tokLength = static_cast<int>(p - m_pTokStart);
  m_pPos = p;
  return true;
}

// ---- compilation ---------------------------------------------------------------------

void EvExprAnalyserInst::ClearStacks() {
  for (Entry& e : m_nodes) FreeNode(e.node);
  m_nodes.clear();
  m_ops.clear();
  m_contexts.clear();
}

bool EvExprAnalyserInst::PushNode(EvExprNode* node, int depth) {
  m_nodes.push_back(Entry{node, depth});
  if (depth > MAX_TREE_DEPTH) return Fail("表达式错误");
  return true;
}

bool EvExprAnalyserInst::Reduce() {
  int kind = m_ops.back();
  m_ops.pop_back();
  if (IsUnary(kind)) {
    Entry a = m_nodes.back();
    m_nodes.pop_back();
    if (a.node->m_iType == EO_CONST) {
      const EvExprValue& v = *a.node->m_pValue;
      // Folding is stricter than evaluation about signs and negations.
      bool refused = (kind == EO_NOT && (v.m_iTag == ET_FLOAT || v.m_iTag == ET_STRING)) ||
                     (kind == EO_NEG && (v.m_iTag == ET_BOOL || v.m_iTag == ET_STRING));
      EvExprValue* r = NewValue();
      if (refused || ApplyUnary(kind, v, r) != OP_OK) {
        char text[160];
        snprintf(text, sizeof text, "操作符 '%s' 不能应用在 '%s' 的操作中", kKindText[kind],
                 TagName(v.m_iTag));
        FreeValue(r);
        FreeNode(a.node);
        return FailPlain(text);
      }
      FreeNode(a.node);
      EvExprNode* n = NewNode(EO_CONST);
      n->m_pValue = r;
      return PushNode(n, 1);
    }
    EvExprNode* n = NewNode(kind);
    n->m_pLeft = a.node;
    return PushNode(n, a.depth + 1);
  }
  Entry b = m_nodes.back();
  m_nodes.pop_back();
  Entry a = m_nodes.back();
  m_nodes.pop_back();
  if (a.node->m_iType == EO_CONST && b.node->m_iType == EO_CONST) {
    const EvExprValue& x = *a.node->m_pValue;
    const EvExprValue& y = *b.node->m_pValue;
    EvExprValue* r = NewValue();
    OpResult res = ApplyBinary(kind, x, y, r);
    if (res != OP_OK) {
      char text[160];
      snprintf(text, sizeof text, "操作符 '%s' 不能应用在 '%s' 和 '%s' 的操作中", kKindText[kind],
               TagName(x.m_iTag), TagName(y.m_iTag));
      FreeValue(r);
      FreeNode(a.node);
      FreeNode(b.node);
      return res == OP_DIV_ZERO ? Fail("除零错误") : FailPlain(text);
    }
    FreeNode(a.node);
    FreeNode(b.node);
    EvExprNode* n = NewNode(EO_CONST);
    n->m_pValue = r;
    return PushNode(n, 1);
  }
  EvExprNode* n = NewNode(kind);
  n->m_pLeft = a.node;
  n->m_pRight = b.node;
  return PushNode(n, (a.depth > b.depth ? a.depth : b.depth) + 1);
}

bool EvExprAnalyserInst::ReduceToBottom() {
  while (m_ops.back() != EO_BOTTOM) {
    if (m_ops.back() == EO_LPAREN) return FailPlain("括号不匹配");
    if (!Reduce()) return false;
  }
  return true;
}

// The argument just finished becomes the next argument node of its call.
bool EvExprAnalyserInst::EndArgument() {
  if (!ReduceToBottom()) return false;
  Context& c = m_contexts.back();
  if (m_nodes.size() != c.nodeBase + 1) return Fail("表达式错误");
  if (!c.call || c.call->m_iType != EO_CALL) return Fail("函数参数格式不正确");
  if (c.argCount >= MAX_ARGS) return Fail("函数参数格式不正确");
  Entry arg = m_nodes.back();
  m_nodes.pop_back();
  EvExprNode* n = NewNode(EO_ARG);
  n->m_pLeft = arg.node;
  if (c.lastArg)
    c.lastArg->m_pRight = n;
  else
    c.call->m_pRight = n;
  c.lastArg = n;
  ++c.argCount;
  if (arg.depth > c.argDepth) c.argDepth = arg.depth;
  c.prev = PREV_NONE;
  return true;
}

bool EvExprAnalyserInst::Parse() {
  for (;;) {
    if (!NextToken()) return false;
    Context& c = m_contexts.back();
    switch (m_tokType) {
      case TK_END:
        if (c.depth > 0) return FailPlain("括号不匹配");
        if (c.call) return Fail("表达式错误");
        if (!OperandBefore(c.prev)) return Fail("表达式错误");
        if (!ReduceToBottom()) return false;
        if (m_nodes.size() != 1) return Fail("表达式错误");
        return true;

      case TK_COMMA:
        if (c.depth > 0 || !OperandBefore(c.prev)) return Fail("表达式错误");
        if (!c.call) {
          // Outside any call a comma ends the whole expression.
          if (!ReduceToBottom()) return false;
          if (m_nodes.size() != 1) return Fail("表达式错误");
          return true;
        }
        if (!EndArgument()) return false;
        break;

      case TK_INTEGER:
      case TK_FLOAT:
      case TK_CHAR:
      case TK_STRING: {
        if (OperandBefore(c.prev)) return Fail("操作数前面必须是运算符、括号或者空");
        EvExprValue* v = NewValue();
        switch (m_tokType) {
          case TK_INTEGER: SetInt(v, m_tokInt); break;
          case TK_FLOAT: SetFloat(v, m_tokFloat); break;
          case TK_CHAR:
            v->m_iTag = ET_CHAR;
            v->m_c = m_tokChar;
            break;
          default:
            // The raw text between the quotes, backslashes kept.
            v->m_iTag = ET_STRING;
            v->m_pText = NewText(m_pTokStart + 1, static_cast<size_t>(m_tokLength - 2));
            break;
        }
        EvExprNode* n = NewNode(EO_CONST);
        n->m_pValue = v;
        c.prev = PREV_OPERAND;
        if (!PushNode(n, 1)) return false;
        break;
      }

      case TK_NAME: {
        if (OperandBefore(c.prev)) return Fail("操作数前面必须是运算符、括号或者空");
        std::string name(m_pTokStart, static_cast<size_t>(m_tokLength));
        uint32_t id;
        std::unordered_map<std::string, uint32_t>::const_iterator it = m_names.find(name);
        if (it != m_names.end()) {
          id = it->second;
        } else if (m_bStrictNames) {
          return Fail(("函数名对应的ID未找到: " + name).c_str());
        } else {
          std::unordered_map<std::string, uint32_t>::const_iterator u = m_unresolvedIndex.find(name);
          if (u == m_unresolvedIndex.end()) {
            uint32_t index = static_cast<uint32_t>(m_unresolved.size());
            m_unresolved.push_back(name);
            u = m_unresolvedIndex.emplace(name, index).first;
          }
          id = u->second | EXPR_UNRESOLVED_BIT;
        }
        EvExprValue* v = NewValue();
        v->m_iTag = ET_IDENTIFIER;
        v->m_uId = id;
        EvExprNode* n = NewNode(EO_CALL_NOARGS);
        n->m_pValue = v;
        c.prev = PREV_NAME;
        if (!PushNode(n, 1)) return false;
        break;
      }

      case TK_OPERATOR: {
        int kind = m_tokKind;
        if (kind == EO_LPAREN) {
          if (c.prev == PREV_NAME) {
            // The name before is a call with arguments.
            EvExprNode* call = m_nodes.back().node;
            call->m_iType = EO_CALL;
            c.prev = PREV_OPERAND;
            m_contexts.push_back(Context{0, PREV_NONE, call, m_nodes.size(), 0, 0, nullptr});
            m_ops.push_back(EO_BOTTOM);
          } else if (OperandBefore(c.prev)) {
            return Fail("括号 '(' 使用错误");
          } else {
            m_ops.push_back(EO_LPAREN);
            ++c.depth;
            c.prev = PREV_LPAREN;
          }
        } else if (kind == EO_RPAREN) {
          if (!OperandBefore(c.prev)) return Fail("括号 ')' 使用错误");
          if (c.depth > 0) {
            while (m_ops.back() != EO_LPAREN)
              if (!Reduce()) return false;
            m_ops.pop_back();
            --c.depth;
            c.prev = PREV_OPERAND;
          } else if (c.call) {
            if (!EndArgument()) return false;
            Context done = m_contexts.back();
            m_contexts.pop_back();
            m_ops.pop_back();
            // The call's entry now stands for the whole call.
            Entry& call = m_nodes.back();
            call.depth = done.argDepth + 2;
            if (call.depth > MAX_TREE_DEPTH) return Fail("表达式错误");
          } else {
            return Fail("括号 ')' 不匹配");
          }
        } else if (IsUnary(kind)) {
          if (OperandBefore(c.prev)) return FailOperator("操作符 '%s' 使用错误", kind);
          m_ops.push_back(kind);
          c.prev = PREV_OPERATOR;
        } else {
          if (!OperandBefore(c.prev)) return FailOperator("操作符 '%s' 使用错误", kind);
          while (IsUnary(m_ops.back()) || (IsBinary(m_ops.back()) && Level(m_ops.back()) <= Level(kind)))
            if (!Reduce()) return false;
          m_ops.push_back(kind);
          c.prev = PREV_OPERATOR;
        }
        break;
      }
    }
  }
}

EvExprInst* EvExprAnalyserInst::Share(EvExprInst* inst, const EvExprSharedTexts::Key& key, uint32_t hash) {
  const EvExprValue* v = inst->m_pRoot->m_pValue;
  if (inst->m_pRoot->m_iType != EO_CONST || v->m_iTag < ET_BOOL || v->m_iTag > ET_FLOAT) return inst;
  EvExprOwnedInst* shared = static_cast<EvExprOwnedInst*>(inst);
  shared->m_uTextHash = hash;
  m_shared.Add(key, hash, shared);
  return new EvExprHolderInst(shared, this);
}

void EvExprAnalyserInst::LetGo(EvExprOwnedInst* shared) {
  if (--shared->m_uHeldBy != 0) return;
  // An analyser that went before its holders left the instance without one.
  if (EvExprAnalyserInst* owner = shared->m_pAnalyser) owner->m_shared.Remove(shared, shared->m_uTextHash);
  FreeNode(shared->m_pRoot);
  delete shared;
}

EvExprInst* EvExprAnalyserInst::Placed(const EvExprValue& value) {
  EvExprInst* inst = new EvExprConstInst(value, this);
  memcpy(m_message, kCompiled, sizeof kCompiled);
  m_pText = m_pEnd = m_pPos = m_pTokStart = nullptr;
  return inst;
}

namespace {

// An optional minus and one to nine digits, and nothing else (most cells of
// the tables): its value as ScanNumber reads it.
bool ReadShortInteger(const char* p, const char* end, int32_t* value) {
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const ptrdiff_t n = end - p;
  if (n < 1 || n > 9) return false;
  uint32_t whole = 0;
  for (; p < end; ++p) {
    const uint32_t digit = static_cast<uint32_t>(static_cast<unsigned char>(*p)) - '0';
    if (digit > 9) return false;
    whole = whole * 10u + digit;
  }
  *value = negative ? Wrap(0u - whole) : Wrap(whole);
  return true;
}

}  // namespace

EvExprInst* EvExprAnalyserInst::Compile(const char* text, const char* end, ConstantForm form) {
  if (!text || (end ? end <= text : *text == '\0')) {
    StoreMessage(m_message, "空的表达式字符串\n\n");
    return nullptr;
  }
  m_pText = text;
  m_pEnd = end ? end : text + strlen(text);
  m_pPos = text;
  const size_t length = static_cast<size_t>(m_pEnd - text);
  EvExprSharedTexts::Key key;
  uint32_t hash = 0;
  const bool share = form == SHARED && EvExprSharedTexts::Fits(length);
  // A formula of IN_PLACE that folded to a constant before is read from
  // what it folded to.
  const bool folded = form == IN_PLACE && EvExprSharedTexts::Fits(length);
  if (form == IN_PLACE) {
    int32_t small;
    if (ReadShortInteger(text, m_pEnd, &small)) {
      EvExprValue v;
      SetInt(&v, small);
      return Placed(v);
    }
    if (folded) {
      key = EvExprSharedTexts::KeyOf(text, length, m_bBitOperators);
      hash = EvExprSharedTexts::Hash(key);
      if (const EvExprValue* v = m_folded.Find(key, hash)) return Placed(*v);
    }
  }
  if (share) {
    key = EvExprSharedTexts::KeyOf(text, length, m_bBitOperators);
    hash = EvExprSharedTexts::Hash(key);
    if (EvExprInst* held = m_shared.Find(key, hash)) {
      memcpy(m_message, kCompiled, sizeof kCompiled);
      m_pText = m_pEnd = m_pPos = nullptr;
      return new EvExprHolderInst(static_cast<EvExprOwnedInst*>(held), this);
    }
  }
  if (IsPlainNumber(text, m_pEnd)) {
    // A lone number (most cells of the tables are one) is the constant the
    // full parse would make of it, without the parse.
    m_pTokStart = text;
    if (ScanNumber() && m_pPos == m_pEnd) {
      if (form == IN_PLACE) {
        EvExprValue v;
        if (m_tokType == TK_INTEGER)
          SetInt(&v, m_tokInt);
        else
          SetFloat(&v, m_tokFloat);
        return Placed(v);
      }
      EvExprValue* v = NewValue();
      if (m_tokType == TK_INTEGER)
        SetInt(v, m_tokInt);
      else
        SetFloat(v, m_tokFloat);
      EvExprNode* n = NewNode(EO_CONST);
      n->m_pValue = v;
      EvExprInst* inst = new EvExprOwnedInst(n, this, m_calls, StepEntries());
      if (share) inst = Share(inst, key, hash);
      memcpy(m_message, kCompiled, sizeof kCompiled);
      m_pText = m_pEnd = m_pPos = m_pTokStart = nullptr;
      return inst;
    }
    m_pPos = text;
  }
  ClearStacks();
  m_contexts.push_back(Context{0, PREV_NONE, nullptr, 0, 0, 0, nullptr});
  m_ops.push_back(EO_BOTTOM);
  bool ok = Parse();
  EvExprInst* inst = nullptr;
  if (ok) {
    EvExprNode* root = m_nodes.back().node;
    if (form == IN_PLACE && root->m_iType == EO_CONST && root->m_pValue->m_iTag >= ET_BOOL &&
        root->m_pValue->m_iTag <= ET_FLOAT) {
      // The formula folded to one constant: the instance holds it, and the
      // tree goes back to the pools.
      inst = new EvExprConstInst(*root->m_pValue, this);
      if (folded) m_folded.Add(key, hash, *root->m_pValue);
      FreeNode(root);
    } else {
      inst = new EvExprOwnedInst(root, this, m_calls, StepEntries());
    }
    if (share) inst = Share(inst, key, hash);
    m_nodes.clear();
    memcpy(m_message, kCompiled, sizeof kCompiled);
  }
  ClearStacks();
  m_pText = m_pEnd = m_pPos = m_pTokStart = nullptr;
  return inst;
}

}  // namespace ev_expr

// ---- calls and the manager -------------------------------------------------------------------

using ev_expr::EvExprInst;
using ev_expr::EvExprList;
using ev_expr::EvExprValue;

EvExprManager::ExprCall::ExprCall(const char* name) : m_name(name ? name : "") {}

EvExprManager::ExprCall::~ExprCall() {}

bool EvExprManager::ExprCall::Describe(char*, int, EvExprInst*, int, EvExprValue**) { return true; }

bool EvExprManager::ExprCall::DescribeCompare(char*, int, EvExprInst*, int, EvExprValue*) { return true; }

EvExprManager::EvExprManager() {
  EV_ASSERT(ev_expr::eExprOP_BinOP_map[ev_expr::EO_MAX-1]==ev_expr::BO_MAX);
  m_pAnalyser = new ev_expr::EvExprAnalyserInst(this);
}

EvExprManager::~EvExprManager() { delete m_pAnalyser; }

bool EvExprManager::OnUnknownCall(const char*, int, EvExprValue**, EvExprValue*) { return true; }

const char* EvExprManager::GetOperatorName(int operation) {
  switch (operation) {
    case ev_expr::BO_NOT: return "非";
    case ev_expr::BO_NEG: return "负";
    case ev_expr::BO_ADD: return "加";
    case ev_expr::BO_MUL: return "乘";
    case ev_expr::BO_DIV: return "除";
    case ev_expr::BO_MOD: return "模";
    case ev_expr::BO_SUB: return "减";
    case ev_expr::BO_LT: return "小于";
    case ev_expr::BO_LE: return "小于等于";
    case ev_expr::BO_GT: return "大于";
    case ev_expr::BO_GE: return "大于等于";
    case ev_expr::BO_EQ: return "等于";
    case ev_expr::BO_NE: return "不等于";
    case ev_expr::BO_AND: return "与";
    case ev_expr::BO_OR: return "或";
    case ev_expr::BO_BITNOT: return "BIT非";
    case ev_expr::BO_BITAND: return "BIT与";
    case ev_expr::BO_BITOR: return "BIT或";
    case ev_expr::BO_XOR: return "异或";
    default: return "";
  }
}

bool EvExprManager::RegisterCall(ExprCall* call) { return m_pAnalyser->RegisterCall(call); }

EvExprInst* EvExprManager::Compile(const char* text, const char* end) { return m_pAnalyser->Compile(text, end); }

EvExprInst* EvExprManager::CompileShared(const char* text, const char* end) {
  return m_pAnalyser->Compile(text, end, ev_expr::EvExprAnalyserInst::SHARED);
}

EvExprInst* EvExprManager::CompileInPlace(const char* text, const char* end) {
  return m_pAnalyser->Compile(text, end, ev_expr::EvExprAnalyserInst::IN_PLACE);
}

EvExprList* EvExprManager::CompileList(const char* text, const char* end) {
  if (text && !end) end = text + strlen(text);
  EvExprList* list = new EvExprList();
  list->m_pAnalyser = m_pAnalyser;
  const char* piece = text;
  while (text && piece < end) {
    const char* stop = static_cast<const char*>(memchr(piece, ';', static_cast<size_t>(end - piece)));
    if (!stop) stop = end;
    if (stop > piece) {
      EvExprInst* inst = m_pAnalyser->Compile(piece, stop);
      if (!inst) {
        delete list;
        return nullptr;
      }
      if (list->m_pTail)
        list->m_pTail->m_pNext = inst;
      else
        list->m_pHead = inst;
      list->m_pTail = inst;
    }
    piece = stop + 1;
  }
  if (!text) {
    // No text at all: nothing to split.
    delete list;
    m_pAnalyser->Compile(nullptr, nullptr);
    return nullptr;
  }
  // Nothing but separators: no piece failed, so the list stands, empty.
  return list;
}

void EvExprManager::FreeExpr(EvExprInst* inst) {
  if (inst) ev_expr::FreeInstance(inst);
}

bool EvExprManager::EvalString(EvExprInst* inst, char* buffer, int size) {
  return inst ? inst->EvalString(buffer, size) : false;
}

const char* EvExprManager::GetLastError() const { return m_pAnalyser->m_message; }

void EvExprManager::EnableBitOperators(bool enable) { m_pAnalyser->m_bBitOperators = enable; }

const char* EvExprManager::GetCallName(uint32_t id) const { return m_pAnalyser->GetCallName(id); }

EvExprManager::ExprAnalyser* EvExprManager::GetAnalyser() { return m_pAnalyser; }

}  // namespace ev_base
