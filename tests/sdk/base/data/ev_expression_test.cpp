#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/data/ev_expression.h"
#include "base/src/data/ev_expression_private.h"

using ev_base::EvExprManager;
using ev_base::ev_expr::EvExprInst;
using ev_base::ev_expr::EvExprList;
using ev_base::ev_expr::EvExprNode;
using ev_base::ev_expr::EvExprPool;
using ev_base::ev_expr::EvExprValue;
namespace ex = ev_base::ev_expr;

namespace {
// The holders' instances that read the shared instance this one reads; 0
// for an instance of its own.
uint32_t Holders(const EvExprInst* i) { return i->m_uHolders ? ex::EvExprHolderInst::Of(i)->m_pShared->m_uHeldBy : 0u; }
// Whether two instances read one shared instance.
bool ShareOne(const EvExprInst* a, const EvExprInst* b) {
  return a->m_uHolders && b->m_uHolders &&
         ex::EvExprHolderInst::Of(a)->m_pShared == ex::EvExprHolderInst::Of(b)->m_pShared;
}
}  // namespace

namespace {

// What the calls look at: the game state an evaluation is given.
struct Game {
  int level = 7;
  int counted = 0;
};

Game* GameOf(EvExprInst* inst) { return reinterpret_cast<Game*>(inst->m_context); }

int32_t ArgInt(const EvExprValue* v) {
  switch (v->m_iTag) {
    case ex::ET_BOOL: return v->m_b;
    case ex::ET_CHAR: return v->m_c;
    case ex::ET_INTEGER: return v->m_i;
    case ex::ET_FLOAT: return static_cast<int32_t>(v->m_f);
    default: return 0;
  }
}

void SetIntResult(EvExprValue* r, int32_t i) {
  r->m_iTag = ex::ET_INTEGER;
  r->m_i = i;
}

// GetLev: the game's level.
class LevelCall : public EvExprManager::ExprCall {
 public:
  LevelCall() : ExprCall("GetLev") {}
  bool OnCall(EvExprInst* inst, int, EvExprValue**, EvExprValue* r) override {
    Game* g = GameOf(inst);
    if (!g) return false;
    SetIntResult(r, g->level);
    return true;
  }
  bool Describe(char* buffer, int size, EvExprInst*, int, EvExprValue**) override {
    snprintf(buffer, size, "等级");
    return true;
  }
};

// iMin: the smallest of two or more arguments.
class MinCall : public EvExprManager::ExprCall {
 public:
  MinCall() : ExprCall("iMin") {}
  bool OnCall(EvExprInst*, int count, EvExprValue** args, EvExprValue* r) override {
    if (count < 2) return false;
    int32_t m = ArgInt(args[0]);
    for (int i = 1; i < count; ++i)
      if (ArgInt(args[i]) < m) m = ArgInt(args[i]);
    SetIntResult(r, m);
    return true;
  }
};

// Id: its one argument as it is, so operators can be tried at run time.
class IdCall : public EvExprManager::ExprCall {
 public:
  IdCall() : ExprCall("Id") {}
  bool OnCall(EvExprInst* inst, int count, EvExprValue** args, EvExprValue* r) override {
    if (count != 1) return false;
    if (args[0]->m_iTag == ex::ET_STRING) return inst->SetValue(ex::ET_STRING, r, 0, args[0]->GetText());
    uint32_t payload;
    memcpy(&payload, &args[0]->m_i, 4);
    return inst->SetValue(args[0]->m_iTag, r, payload, nullptr);
  }
};

class FailCall : public EvExprManager::ExprCall {
 public:
  FailCall() : ExprCall("Fail") {}
  bool OnCall(EvExprInst*, int, EvExprValue**, EvExprValue*) override { return false; }
  bool Describe(char*, int, EvExprInst*, int, EvExprValue**) override { return false; }
};

// Count: counts its runs, gives true.
class CountCall : public EvExprManager::ExprCall {
 public:
  CountCall() : ExprCall("Count") {}
  bool OnCall(EvExprInst* inst, int, EvExprValue**, EvExprValue* r) override {
    ++GameOf(inst)->counted;
    r->m_b = 1;
    return true;
  }
};

// None: a result without a type.
class NoneCall : public EvExprManager::ExprCall {
 public:
  NoneCall() : ExprCall("None") {}
  bool OnCall(EvExprInst*, int, EvExprValue**, EvExprValue* r) override {
    r->m_iTag = ex::ET_NONE;
    return true;
  }
};

// Bag: describes its own comparisons.
class BagCall : public EvExprManager::ExprCall {
 public:
  BagCall() : ExprCall("Bag") { m_bDescribeCompare = 1; }
  bool OnCall(EvExprInst*, int, EvExprValue**, EvExprValue* r) override {
    SetIntResult(r, 3);
    return true;
  }
  bool Describe(char* buffer, int size, EvExprInst*, int, EvExprValue**) override {
    snprintf(buffer, size, "背包");
    return true;
  }
  bool DescribeCompare(char* buffer, int size, EvExprInst*, int operation, EvExprValue* right) override {
    lastOperation = operation;
    snprintf(buffer, size, "空位至少%d格", ArgInt(right));
    return true;
  }
  int lastOperation = -1;
};

// Args: the number of arguments it was given.
class ArgsCall : public EvExprManager::ExprCall {
 public:
  ArgsCall() : ExprCall("Args") {}
  bool OnCall(EvExprInst*, int count, EvExprValue**, EvExprValue* r) override {
    SetIntResult(r, count);
    return true;
  }
  bool Describe(char* buffer, int size, EvExprInst*, int count, EvExprValue** args) override {
    std::string s = "参数";
    for (int i = 0; i < count; ++i) s += "," + std::to_string(ArgInt(args[i]));
    snprintf(buffer, size, "%s", s.c_str());
    return true;
  }
};

// A fixed integer under a name.
class ConstCall : public EvExprManager::ExprCall {
 public:
  ConstCall(const char* name, int value) : ExprCall(name), m_value(value) {}
  bool OnCall(EvExprInst*, int, EvExprValue**, EvExprValue* r) override {
    SetIntResult(r, m_value);
    return true;
  }

 private:
  int m_value;
};

// A game-like manager: unknown names answer 41 when it is allowed to.
class GameExpr : public EvExprManager {
 public:
  bool OnUnknownCall(const char* name, int count, EvExprValue** args, EvExprValue* result) override {
    unknownName = name;
    unknownCount = count;
    (void)args;
    SetIntResult(result, 41);
    return true;
  }
  std::string unknownName;
  int unknownCount = -1;
};

class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (EvExprManager::ExprCall* c : calls) ASSERT_TRUE(m.RegisterCall(c));
  }
  void TearDown() override {
    for (EvExprInst* i : compiled) m.FreeExpr(i);
  }

  EvExprInst* Compile(const std::string& text) {
    EvExprInst* i = m.Compile(text.c_str(), nullptr);
    if (i) compiled.push_back(i);
    return i;
  }
  // Compiles and evaluates against the game; null on either failure.
  const EvExprValue* Eval(const std::string& text) {
    EvExprInst* i = Compile(text);
    if (!i) return nullptr;
    return i->Evaluate(reinterpret_cast<uintptr_t>(&game));
  }
  std::string Render(const std::string& text, int size = 256, bool* ok = nullptr) {
    EvExprInst* i = Compile(text);
    if (!i) return "<compile: " + std::string(m.GetLastError()) + ">";
    i->Evaluate(reinterpret_cast<uintptr_t>(&game));
    std::vector<char> buffer(size, 'x');
    bool r = m.EvalString(i, buffer.data(), size);
    if (ok) *ok = r;
    return r ? std::string(buffer.data()) : "<failed: " + std::string(buffer.data()) + ">";
  }

  LevelCall level;
  MinCall min;
  IdCall id;
  FailCall fail;
  CountCall count;
  NoneCall none;
  BagCall bag;
  ArgsCall args;
  ConstCall nowSecond{"NowSecond", 59};
  ConstCall a{"A", 1};
  ConstCall b{"B", 0};
  ConstCall c{"C", 0};
  std::vector<EvExprManager::ExprCall*> calls{&level, &min, &id,   &fail,      &count, &none,
                                              &bag,   &args, &nowSecond, &a, &b,     &c};
  GameExpr m;
  Game game;
  std::vector<EvExprInst*> compiled;
};

std::string Describe(const EvExprValue* v) {
  if (!v) return "<null>";
  char text[300];
  switch (v->m_iTag) {
    case ex::ET_BOOL: return v->m_b ? "bool true" : "bool false";
    case ex::ET_CHAR: snprintf(text, sizeof text, "char %d", v->m_c); return text;
    case ex::ET_INTEGER: snprintf(text, sizeof text, "integer %d", v->m_i); return text;
    case ex::ET_FLOAT: snprintf(text, sizeof text, "float %g", v->m_f); return text;
    case ex::ET_STRING: return std::string("string ") + v->GetText();
    default: snprintf(text, sizeof text, "tag %d", v->m_iTag); return text;
  }
}

// ---- compilation: values and shapes -----------------------------------------------------

struct ValueCase {
  const char* text;
  const char* value;
  bool constant;   // folded into one constant node
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.text; }

class ExprValueTest : public ExprTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ExprValueTest, CompilesAndEvaluates) {
  const ValueCase& c = GetParam();
  m.EnableBitOperators(true);
  EvExprInst* i = Compile(c.text);
  ASSERT_NE(i, nullptr) << m.GetLastError();
  EXPECT_STREQ(m.GetLastError(), "分析成功\n\n");
  EXPECT_EQ(i->m_pRoot->m_iType == ex::EO_CONST, c.constant);
  EXPECT_EQ(Describe(i->Evaluate(reinterpret_cast<uintptr_t>(&game))), c.value) << m.GetLastError();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExprValueTest,
    ::testing::Values(
        ValueCase{"1 + 2 * 3", "integer 7", true}, ValueCase{"(1 + 2) * 3", "integer 9", true},
        ValueCase{"10 - 2 - 3", "integer 5", true}, ValueCase{"100 / 10 / 5", "integer 2", true},
        ValueCase{"2 & 3 * 4", "integer 8", true}, ValueCase{"6 | 1 + 1", "integer 8", true},
        ValueCase{"-5", "integer -5", true}, ValueCase{"3 -5", "integer -2", true},
        ValueCase{"3 - -5", "integer 8", true}, ValueCase{"- 2 * 3", "integer -6", true},
        ValueCase{"- -5", "integer 5", true}, ValueCase{"--5", "integer 5", true},
        ValueCase{"!0 + 1", "integer 2", true}, ValueCase{"!!7", "bool true", true},
        ValueCase{"1 < 2 == 1", "bool true", true}, ValueCase{"1 = 1", "bool true", true},
        ValueCase{"2 == 2 && 3 != 3", "bool false", true},
        ValueCase{"1.", "float 1", true}, ValueCase{"1.25", "float 1.25", true},
        ValueCase{"-0.5", "float -0.5", true}, ValueCase{"'a'", "char 97", true},
        ValueCase{"'\\''", "char 39", true}, ValueCase{"\"abc\"", "string abc", true},
        ValueCase{"\"a\\\"b\"", "string a\\\"b", true}, ValueCase{"\"\"", "string ", true},
        ValueCase{"\"中文\" + 1", "string 中文1", true},
        ValueCase{"2147483647 + 1", "integer -2147483648", true},
        ValueCase{"4294967297", "integer 1", true},
        ValueCase{"1, 2", "integer 1", true}, ValueCase{"1 , 2 +", "integer 1", true},
        ValueCase{"  1\n\r\t", "integer 1", true}, ValueCase{"1\n+ 2", "integer 3", true},
        ValueCase{"GetLev * 2", "integer 14", false}, ValueCase{"-GetLev * 2", "integer -14", false},
        ValueCase{"iMin(GetLev, 10) + iMin(3, 9, -1)", "integer 6", false},
        ValueCase{"iMin (GetLev + 1, (2 + 30))", "integer 8", false},
        ValueCase{"NowSecond", "integer 59", false}, ValueCase{"A || B && C", "bool false", false},
        ValueCase{"Args(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19)", "integer 19", false},
        ValueCase{"iMin(iMin(5, Args(1, 2)), 4)", "integer 2", false},
        ValueCase{"12 - NowSecond", "integer -47", false}));

TEST_F(ExprTest, TreeShapes) {
  EvExprInst* call = Compile("iMin(1, 2)");
  ASSERT_NE(call, nullptr);
  const EvExprNode* r = call->m_pRoot;
  EXPECT_EQ(r->m_iType, ex::EO_CALL);
  EXPECT_EQ(r->m_pValue->m_uId, 1u);
  ASSERT_NE(r->m_pRight, nullptr);
  EXPECT_EQ(r->m_pRight->m_iType, ex::EO_ARG);
  EXPECT_EQ(r->m_pRight->m_pLeft->m_pValue->m_i, 1);
  ASSERT_NE(r->m_pRight->m_pRight, nullptr);
  EXPECT_EQ(r->m_pRight->m_pRight->m_pLeft->m_pValue->m_i, 2);
  EXPECT_EQ(r->m_pRight->m_pRight->m_pRight, nullptr);

  EvExprInst* bare = Compile("NowSecond");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->m_pRoot->m_iType, ex::EO_CALL_NOARGS);
  EXPECT_EQ(m.GetCallName(bare->m_pRoot->m_pValue->m_uId), std::string("NowSecond"));

  EvExprInst* mul = Compile("GetLev * 2");
  ASSERT_NE(mul, nullptr);
  EXPECT_EQ(mul->m_pRoot->m_iType, ex::EO_MUL);
  EXPECT_EQ(mul->m_pRoot->m_pLeft->m_iType, ex::EO_CALL_NOARGS);
  EXPECT_EQ(mul->m_pRoot->m_pRight->m_iType, ex::EO_CONST);

  // One level for && and ||, left to right.
  EvExprInst* logic = Compile("A || B && C");
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(logic->m_pRoot->m_iType, ex::EO_AND);
  EXPECT_EQ(logic->m_pRoot->m_pLeft->m_iType, ex::EO_OR);

  // Constant parts fold even beside calls.
  EvExprInst* mixed = Compile("GetLev + 2 * 3");
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(mixed->m_pRoot->m_iType, ex::EO_ADD);
  EXPECT_EQ(mixed->m_pRoot->m_pRight->m_iType, ex::EO_CONST);
  EXPECT_EQ(mixed->m_pRoot->m_pRight->m_pValue->m_i, 6);
}

// ---- compilation: errors ----------------------------------------------------------------

struct ErrorCase {
  const char* name;
  std::string text;
  bool bits;
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ExprErrorTest : public ExprTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ExprErrorTest, FailsWithTheExactMessage) {
  const ErrorCase& c = GetParam();
  m.EnableBitOperators(c.bits);
  int nodes = EvExprPool::InUse(EvExprPool::NODES);
  int values = EvExprPool::InUse(EvExprPool::VALUES);
  int texts = EvExprPool::InUse(EvExprPool::TEXTS);
  EXPECT_EQ(m.Compile(c.text.data(), c.text.data() + c.text.size()), nullptr);
  EXPECT_EQ(std::string(m.GetLastError()), c.message);
  // Nothing of the failed attempt stays taken.
  EXPECT_EQ(EvExprPool::InUse(EvExprPool::NODES), nodes);
  EXPECT_EQ(EvExprPool::InUse(EvExprPool::VALUES), values);
  EXPECT_EQ(EvExprPool::InUse(EvExprPool::TEXTS), texts);
}

std::string Args(int n) {
  std::string s = "Args(";
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(i);
  return s + ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExprErrorTest,
    ::testing::Values(
        ErrorCase{"Empty", "", false, "空的表达式字符串\n\n"},
        ErrorCase{"TwoBytesInQuotes", "'ab'", false, "字符格式错误\n\n'ab'\n^"},
        ErrorCase{"DoubleByteChar", "'中'", false, "字符格式错误\n\n'中'\n^"},
        ErrorCase{"OtherEscape", "1 + '\\n'", false, "字符格式错误\n\n1 + '\\n'\n    ^"},
        ErrorCase{"CharAtEnd", "'a", false, "字符格式错误\n\n'a\n^"},
        ErrorCase{"SecondPoint", "1.2.3", false, "浮点数格式错误\n\n1.2.3\n^"},
        ErrorCase{"OpenString", "\"abc", false, "字符串格式错误\n\n\"abc\n^"},
        ErrorCase{"EscapedClosingQuote", "\"abc\\\"", false, "字符串格式错误\n\n\"abc\\\"\n^"},
        ErrorCase{"EmptyCall", "iMin()", false, "括号 ')' 使用错误\n\niMin()\n     ^"},
        ErrorCase{"EmptyLastArgument", "iMin(1,)", false, "括号 ')' 使用错误\n\niMin(1,)\n       ^"},
        ErrorCase{"EmptyFirstArgument", "iMin(,1)", false, "表达式错误\n\niMin(,1)\n     ^"},
        ErrorCase{"ArgumentEndsInOperator", "iMin(1 +, 2)", false,
                  "表达式错误\n\niMin(1 +, 2)\n        ^"},
        ErrorCase{"UnknownName", "true", false, "函数名对应的ID未找到: true\n\ntrue\n^"},
        ErrorCase{"NameAfterNumber", "12abc", false,
                  "操作数前面必须是运算符、括号或者空\n\n12abc\n  ^"},
        ErrorCase{"OpenParenthesis", "(1", false, "括号不匹配\n\n"},
        ErrorCase{"OpenInsideArgument", "iMin((1, 2", false, "表达式错误\n\niMin((1, 2\n       ^"},
        ErrorCase{"OpenInArgumentAtEnd", "iMin(1, (2", false, "括号不匹配\n\n"},
        ErrorCase{"UnclosedCall", "iMin(1, 2", false, "表达式错误\n\niMin(1, 2\n         ^"},
        ErrorCase{"StrayClose", "1)", false, "括号 ')' 不匹配\n\n1)\n ^"},
        ErrorCase{"TwoOperands", "1 2", false, "操作数前面必须是运算符、括号或者空\n\n1 2\n  ^"},
        ErrorCase{"OperandAfterClose", "(1)2", false, "操作数前面必须是运算符、括号或者空\n\n(1)2\n   ^"},
        ErrorCase{"ParenAfterOperand", "(1)(2)", false, "括号 '(' 使用错误\n\n(1)(2)\n   ^"},
        ErrorCase{"CloseAfterOperator", "(1 +)", false, "括号 ')' 使用错误\n\n(1 +)\n    ^"},
        ErrorCase{"NotAfterOperand", "GetLev !GetLev", false,
                  "操作符 '!' 使用错误\n\nGetLev !GetLev\n       ^"},
        ErrorCase{"BitNotAfterOperand", "1 ~2", true, "操作符 '~' 使用错误\n\n1 ~2\n  ^"},
        ErrorCase{"LeadingBinary", "* 3", false, "操作符 '*' 使用错误\n\n* 3\n^"},
        ErrorCase{"DoubledAnd", "1 && && 2", false, "操作符 '&' 使用错误\n\n1 && && 2\n     ^"},
        ErrorCase{"DoubledEquals", "1 == == 2", false, "操作符 '=' 使用错误\n\n1 == == 2\n     ^"},
        ErrorCase{"CommaInParentheses", "(1, 2)", false, "表达式错误\n\n(1, 2)\n  ^"},
        ErrorCase{"LoneComma", ",", false, "表达式错误\n\n,\n^"},
        ErrorCase{"EndsInOperator", "1 +", false, "表达式错误\n\n1 +\n   ^"},
        ErrorCase{"LoneMinus", "-", false, "表达式错误\n\n-\n ^"},
        ErrorCase{"CommaAfterOperator", "1 +, 2", false, "表达式错误\n\n1 +, 2\n   ^"},
        ErrorCase{"OnlySpaces", "   ", false, "表达式错误\n\n   \n   ^"},
        ErrorCase{"BitAndOff", "2 & 3", false, "不能识别的符号\n\n2 & 3\n  ^"},
        ErrorCase{"BitNotOff", "~2", false, "不能识别的符号\n\n~2\n^"},
        ErrorCase{"CaretOff", "2 ^ 3", false, "不能识别的符号\n\n2 ^ 3\n  ^"},
        ErrorCase{"DoubleByteOutsideText", "中", false, "不能识别的符号\n\n中\n^"},
        ErrorCase{"TabThenSpace", "1\t +2", false, "不能识别的符号\n\n1\t +2\n  ^"},
        ErrorCase{"CrLf", "1\r\n+2", false, "不能识别的符号\n\n1\r\n+2\n  ^"},
        ErrorCase{"EmbeddedZero", std::string("1 +\0 2", 6), false,
                  // The message is a C string: the excerpt ends at the zero.
                  "不能识别的符号\n\n1 +"},
        ErrorCase{"ExcerptWindow", "1+2+3+4+5+6+7+8+9+1 @ 2+3+4+5+6+7+8+9", false,
                  "不能识别的符号\n\n6+7+8+9+1 @ 2+3+4+5+\n          ^"},
        ErrorCase{"DivideByZero", "5 / 0", false, "除零错误\n\n5 / 0\n     ^"},
        ErrorCase{"RemainderByZero", "5 % (2 - 2) + 1", false, "除零错误\n\n% (2 - 2) + 1\n          ^"},
        ErrorCase{"FloatDivideByZero", "1.0 / 0", false, "除零错误\n\n1.0 / 0\n       ^"},
        ErrorCase{"NotOfFloat", "!1.5", false, "操作符 '!' 不能应用在 'float' 的操作中\n\n"},
        ErrorCase{"NotOfString", "!\"0\"", false, "操作符 '!' 不能应用在 'string' 的操作中\n\n"},
        ErrorCase{"SignOfString", "-\"ab\"", false, "操作符 '-' 不能应用在 'string' 的操作中\n\n"},
        ErrorCase{"SignOfBool", "-(1 < 2)", false, "操作符 '-' 不能应用在 'bool' 的操作中\n\n"},
        ErrorCase{"BitNotOfFloat", "~1.5", true, "操作符 '~' 不能应用在 'float' 的操作中\n\n"},
        ErrorCase{"FloatAnd", "1.5 && 1", false,
                  "操作符 '&' 不能应用在 'float' 和 'integer' 的操作中\n\n"},
        ErrorCase{"FloatRemainder", "1.5 % 2", false,
                  "操作符 '%' 不能应用在 'float' 和 'integer' 的操作中\n\n"},
        ErrorCase{"StringLess", "\"a\" < 1", false,
                  "操作符 '<' 不能应用在 'string' 和 'integer' 的操作中\n\n"},
        ErrorCase{"StringTimes", "2 * \"a\"", false,
                  "操作符 '*' 不能应用在 'integer' 和 'string' 的操作中\n\n"},
        ErrorCase{"TwentyArguments", Args(20), false,
                  "函数参数格式不正确\n\n6,17,18,19)\n          ^"}));

// A text that is one number alone compiles to what the same number inside
// parentheses (which takes the full parse) compiles to: the same constant,
// tag and bits, message, steps and evaluation; texts that only look like
// one fail or compile as the full parse has them.
TEST_F(ExprTest, ALoneNumberIsTheConstantTheFullParseMakes) {
  const char* const numbers[] = {"0",          "7",           "-5",          "007",        "-0",
                                 "2147483647", "2147483648",  "-2147483648", "4294967297", "99999999999",
                                 "1.",         "-1.",         "1.25",        "-0.5",       "0.000001",
                                 "16777217.5", "123456789.987654321"};
  for (const char* text : numbers) {
    SCOPED_TRACE(text);
    EvExprInst* plain = Compile(text);
    ASSERT_NE(plain, nullptr) << m.GetLastError();
    EXPECT_STREQ(m.GetLastError(), "分析成功\n\n");
    EvExprInst* parsed = Compile(std::string("(") + text + ")");
    ASSERT_NE(parsed, nullptr) << m.GetLastError();
    const EvExprNode* a = plain->m_pRoot;
    const EvExprNode* b = parsed->m_pRoot;
    ASSERT_EQ(a->m_iType, ex::EO_CONST);
    ASSERT_EQ(b->m_iType, ex::EO_CONST);
    EXPECT_EQ(a->m_pLeft, nullptr);
    EXPECT_EQ(a->m_pRight, nullptr);
    EXPECT_EQ(a->m_pValue->m_iTag, b->m_pValue->m_iTag);
    EXPECT_EQ(a->m_pValue->m_uRaw, b->m_pValue->m_uRaw);
    EXPECT_EQ(Describe(plain->Evaluate(0)), Describe(parsed->Evaluate(0)));
  }
  // Not lone numbers: each as the full parse has it.
  const std::pair<const char*, const char*> others[] = {
      {"1.2.3", "浮点数格式错误\n\n1.2.3\n^"},
      {"-", "表达式错误\n\n-\n ^"},
      {"12abc", "操作数前面必须是运算符、括号或者空\n\n12abc\n  ^"},
      {"1e5", "操作数前面必须是运算符、括号或者空\n\n1e5\n ^"},
      {"-.5", "不能识别的符号\n\n-.5\n ^"},
      {".5", "不能识别的符号\n\n.5\n^"}};
  for (const auto& other : others) {
    SCOPED_TRACE(other.first);
    EXPECT_EQ(Compile(other.first), nullptr);
    EXPECT_STREQ(m.GetLastError(), other.second);
  }
  // Spaces, signs and a cut end take the full parse and still give the number.
  EXPECT_EQ(Describe(Eval(" 12")), "integer 12");
  EXPECT_EQ(Describe(Eval("+12")), "<null>");
  const char* cut = "34;56";
  EvExprInst* first = m.Compile(cut, cut + 2);
  ASSERT_NE(first, nullptr);
  compiled.push_back(first);
  EXPECT_EQ(Describe(first->Evaluate(0)), "integer 34");
}

TEST_F(ExprTest, NullTextIsEmpty) {
  EXPECT_EQ(m.Compile(nullptr, nullptr), nullptr);
  EXPECT_STREQ(m.GetLastError(), "空的表达式字符串\n\n");
  const char* t = "1 + 2";
  EXPECT_EQ(m.Compile(t, t), nullptr);
  EXPECT_STREQ(m.GetLastError(), "空的表达式字符串\n\n");
}

TEST_F(ExprTest, EndCutsTheText) {
  const char* t = "1 + 2 garbage";
  EvExprInst* i = m.Compile(t, t + 5);
  ASSERT_NE(i, nullptr) << m.GetLastError();
  compiled.push_back(i);
  EXPECT_EQ(i->Evaluate(0)->m_i, 3);
}

TEST_F(ExprTest, DeepTreesAreRefused) {
  std::string chain = "GetLev";
  for (int i = 0; i < 600; ++i) chain += " + GetLev";
  EXPECT_EQ(Compile(chain), nullptr);
  EXPECT_EQ(std::string(m.GetLastError()).substr(0, strlen("表达式错误\n\n")), "表达式错误\n\n");

  std::string signs(600, '!');
  EXPECT_EQ(Compile(signs + "GetLev"), nullptr);

  std::string nested;
  for (int i = 0; i < 600; ++i) nested += "iMin(1, ";
  nested += "1";
  for (int i = 0; i < 600; ++i) nested += ")";
  EXPECT_EQ(Compile(nested), nullptr);

  // Parentheses alone add no depth, and moderate chains are fine.
  std::string parens = std::string(1000, '(') + "GetLev" + std::string(1000, ')');
  EXPECT_EQ(Describe(Eval(parens)), "integer 7");
  std::string shorter = "GetLev";
  for (int i = 0; i < 200; ++i) shorter += " + GetLev";
  EXPECT_EQ(Describe(Eval(shorter)), "integer 1407");
}

TEST_F(ExprTest, LongMessagesAreCutOnACharacterBoundary) {
  std::string name(300, 'q');
  EXPECT_EQ(Compile(name), nullptr);
  std::string msg = m.GetLastError();
  EXPECT_EQ(msg.size(), 119u);
  EXPECT_EQ(msg, ("函数名对应的ID未找到: " + name).substr(0, 119));

  // The cut would fall inside the first double-byte character of the excerpt.
  std::string name94(94, 'w');
  EXPECT_EQ(Compile("\"中中中中\" + " + name94), nullptr);
  msg = m.GetLastError();
  EXPECT_EQ(msg, "函数名对应的ID未找到: " + name94 + "\n\n");
}

// ---- evaluation --------------------------------------------------------------------------

// Each case runs folded at compile time and again through calls at run time.
struct OpCase {
  const char* left;
  const char* op;
  const char* right;
  const char* value;   // or the message without its line feeds
};

void PrintTo(const OpCase& c, std::ostream* os) { *os << c.left << " " << c.op << " " << c.right; }

class ExprOpTest : public ExprTest, public ::testing::WithParamInterface<OpCase> {};

TEST_P(ExprOpTest, FoldedAndRunAgree) {
  const OpCase& c = GetParam();
  m.EnableBitOperators(true);
  std::string folded = std::string(c.left) + " " + c.op + " " + c.right;
  std::string run = std::string("Id(") + c.left + ") " + c.op + " Id(" + c.right + ")";
  bool failure = !strncmp(c.value, "操作符", strlen("操作符")) || !strcmp(c.value, "除零错误");

  EvExprInst* f = Compile(folded);
  if (failure) {
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(std::string(m.GetLastError()).substr(0, strlen(c.value) + 2), std::string(c.value) + "\n\n");
  } else {
    ASSERT_NE(f, nullptr) << m.GetLastError();
    EXPECT_EQ(f->m_pRoot->m_iType, ex::EO_CONST);
    EXPECT_EQ(Describe(f->Evaluate(0)), c.value);
  }

  EvExprInst* r = Compile(run);
  ASSERT_NE(r, nullptr) << m.GetLastError();
  EXPECT_NE(r->m_pRoot->m_iType, ex::EO_CONST);
  const EvExprValue* v = r->Evaluate(reinterpret_cast<uintptr_t>(&game));
  if (failure) {
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(std::string(m.GetLastError()), std::string(c.value) + "\n\n");
  } else {
    EXPECT_EQ(Describe(v), c.value) << m.GetLastError();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExprOpTest,
    ::testing::Values(
        OpCase{"7", "/", "2", "integer 3"}, OpCase{"-7", "/", "2", "integer -3"},
        OpCase{"7", "%", "-2", "integer 1"}, OpCase{"-7", "%", "2", "integer -1"},
        OpCase{"7", "/", "2.0", "float 3.5"}, OpCase{"1", "+", "2.5", "float 3.5"},
        OpCase{"'a'", "+", "1", "integer 98"}, OpCase{"\"ab\"", "+", "1", "string ab1"},
        OpCase{"\"a\"", "+", "'b'", "string ab"}, OpCase{"2.5", "+", "\"x\"", "string 2.500000x"},
        OpCase{"(1 < 2)", "+", "\"\"", "string true"}, OpCase{"(1 > 2)", "+", "1", "integer 1"},
        OpCase{"\"1\"", "==", "1", "bool true"}, OpCase{"\"1.0\"", "==", "1.0", "bool false"},
        OpCase{"\"1.000000\"", "==", "1.0", "bool true"}, OpCase{"\"abc\"", "!=", "\"abd\"", "bool true"},
        OpCase{"'a'", "==", "97", "bool true"}, OpCase{"1.5", "<", "2", "bool true"},
        OpCase{"2", "<=", "1.5", "bool false"}, OpCase{"3", ">=", "3", "bool true"},
        OpCase{"1", "&&", "0", "bool false"}, OpCase{"2", "||", "0", "bool true"},
        OpCase{"(1 < 2)", "&&", "'x'", "bool true"}, OpCase{"5", "&", "3", "integer 1"},
        OpCase{"5", "|", "3", "integer 7"}, OpCase{"5", "^", "3", "integer 6"},
        OpCase{"6", "*", "7", "integer 42"}, OpCase{"-2147483647", "-", "2", "integer 2147483647"},
        OpCase{"65536", "*", "65536", "integer 0"},
        OpCase{"(-2147483647 - 1)", "/", "-1", "integer -2147483648"},
        OpCase{"(-2147483647 - 1)", "%", "-1", "integer 0"}, OpCase{"1.5", "-", "0.25", "float 1.25"},
        OpCase{"1", "/", "0", "除零错误"}, OpCase{"1", "%", "0", "除零错误"},
        OpCase{"1.0", "/", "0", "除零错误"}, OpCase{"1", "/", "0.0", "除零错误"},
        OpCase{"1.5", "&&", "1", "操作符 '&' 不能应用在 'float' 和 'integer' 的操作中"},
        OpCase{"0", "||", "0.5", "操作符 '|' 不能应用在 'integer' 和 'float' 的操作中"},
        OpCase{"1.5", "%", "2", "操作符 '%' 不能应用在 'float' 和 'integer' 的操作中"},
        OpCase{"1.5", "&", "1", "操作符 '&' 不能应用在 'float' 和 'integer' 的操作中"},
        OpCase{"\"a\"", "*", "2", "操作符 '*' 不能应用在 'string' 和 'integer' 的操作中"},
        OpCase{"\"a\"", "<", "\"b\"", "操作符 '<' 不能应用在 'string' 和 'string' 的操作中"}));

struct UnaryCase {
  const char* text;
  const char* value;
};

void PrintTo(const UnaryCase& c, std::ostream* os) { *os << c.text; }

class ExprUnaryRunTest : public ExprTest, public ::testing::WithParamInterface<UnaryCase> {};

// Signs and negations of call results, which folding never sees.
TEST_P(ExprUnaryRunTest, Evaluates) {
  m.EnableBitOperators(true);
  EXPECT_EQ(Describe(Eval(GetParam().text)), GetParam().value) << m.GetLastError();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExprUnaryRunTest,
    ::testing::Values(UnaryCase{"!Id(\"0\")", "bool true"}, UnaryCase{"!Id(\"abc\")", "bool true"},
                      UnaryCase{"!Id(\"12\")", "bool false"}, UnaryCase{"!Id(0.0)", "bool true"},
                      UnaryCase{"!Id(0.5)", "bool false"}, UnaryCase{"!Id('a')", "bool false"},
                      UnaryCase{"-Id(\"12\")", "integer -12"}, UnaryCase{"-Id(\"x\")", "integer 0"},
                      UnaryCase{"-Id(1 < 2)", "bool true"}, UnaryCase{"-Id('a')", "char -97"},
                      UnaryCase{"-Id(1.5)", "float -1.5"}, UnaryCase{"-Id(-2147483647 - 1)", "integer -2147483648"},
                      UnaryCase{"~Id(5)", "integer -6"}, UnaryCase{"~Id('a')", "integer -98"},
                      UnaryCase{"~5", "integer -6"}, UnaryCase{"!None", "bool false"},
                      UnaryCase{"-None", "tag 0"}));

TEST_F(ExprTest, BitNotOfACallResultThatIsNoNumberFails) {
  m.EnableBitOperators(true);
  EXPECT_EQ(Eval("~Id(1.5)"), nullptr);
  EXPECT_STREQ(m.GetLastError(), "操作符 '~' 不能应用在 'float' 的操作中\n\n");
}

// A division by a constant is worked out by multiplying; the quotient must
// be C's truncated one for every sign and size, the edges of the range too.
TEST_F(ExprTest, DivisionByAConstantGivesTheTruncatedQuotient) {
  const int32_t numerators[] = {INT32_MIN, INT32_MIN + 1, -1000001, -100, -7, -1, 0, 1,
                                6,         7,             99,       100,  101, 123456789, INT32_MAX};
  const char* divisors[] = {"2",     "3",      "5",          "7",   "10",    "100", "255",
                            "1000",  "65536",  "1000003",    "2147483647", "-2", "-3", "-100",
                            "-65536", "(0 - 2147483647 - 1)", "1", "-1"};
  for (const char* divisor : divisors) {
    // The left side is no constant, so the constant divisor is the step's own.
    EvExprInst* i = Compile(std::string("(GetLev + 0) / ") + divisor);
    ASSERT_NE(i, nullptr) << divisor;
    EvExprInst* constant = Compile(std::string("0 + ") + divisor);
    ASSERT_NE(constant, nullptr) << divisor;
    const int32_t d = constant->Evaluate(reinterpret_cast<uintptr_t>(&game))->m_i;
    for (int32_t n : numerators) {
      game.level = n;
      const int32_t want = d == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n / d;
      const EvExprValue* got = i->Evaluate(reinterpret_cast<uintptr_t>(&game));
      ASSERT_NE(got, nullptr) << n << " / " << divisor;
      EXPECT_EQ(Describe(got), "integer " + std::to_string(want)) << n << " / " << divisor;
    }
  }
}

TEST_F(ExprTest, CallsSeeTheContextAndTheirArguments) {
  game.level = 12;
  EXPECT_EQ(Describe(Eval("iMin(GetLev, 20) * 2")), "integer 24");
  EvExprInst* i = Compile("GetLev");
  Game other;
  other.level = 3;
  EXPECT_EQ(i->Evaluate(reinterpret_cast<uintptr_t>(&other))->m_i, 3);
  EXPECT_EQ(i->m_context, reinterpret_cast<uintptr_t>(&other));
  EXPECT_EQ(m.Evaluate(i, reinterpret_cast<uintptr_t>(&game))->m_i, 12);
}

TEST_F(ExprTest, AFailingCallFailsTheEvaluation) {
  EXPECT_EQ(Eval("1 + Fail"), nullptr);
  EXPECT_STREQ(m.GetLastError(), "执行'Fail'错误\n\n");
  EXPECT_EQ(Eval("iMin(1)"), nullptr);
  EXPECT_STREQ(m.GetLastError(), "执行'iMin'错误\n\n");
  // A failing argument stops the whole evaluation before the call runs.
  game.counted = 0;
  EXPECT_EQ(Eval("iMin(Fail, Count)"), nullptr);
  EXPECT_STREQ(m.GetLastError(), "执行'Fail'错误\n\n");
  EXPECT_EQ(game.counted, 0);
  // A call without its context object fails rather than guessing.
  EvExprInst* i = Compile("GetLev");
  EXPECT_EQ(i->Evaluate(0), nullptr);
}

TEST_F(ExprTest, BothSidesOfLogicalOperatorsRun) {
  game.counted = 0;
  EXPECT_EQ(Describe(Eval("0 && Count")), "bool false");
  EXPECT_EQ(game.counted, 1);
  EXPECT_EQ(Describe(Eval("Count || Count")), "bool true");
  EXPECT_EQ(game.counted, 3);
}

TEST_F(ExprTest, ResultsWithoutATypeFailInOperators) {
  EXPECT_EQ(Eval("None + 1"), nullptr);
  EXPECT_STREQ(m.GetLastError(), "操作符 '+' 不能应用在 'none' 和 'integer' 的操作中\n\n");
  EXPECT_EQ(Eval("1 == None"), nullptr);
}

TEST_F(ExprTest, TheResultStaysUntilTheNextEvaluation) {
  const EvExprValue* first = Eval("\"abc\" + GetLev");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Describe(first), "string abc7");
  int texts = EvExprPool::InUse(EvExprPool::TEXTS);
  const EvExprValue* second = Eval("GetLev + 1");
  EXPECT_EQ(second, first);   // the analyser's one result value
  EXPECT_EQ(Describe(second), "integer 8");
  EXPECT_EQ(EvExprPool::InUse(EvExprPool::TEXTS), texts - 1);
}

TEST_F(ExprTest, UnresolvedNamesWhenStrictNamesAreOff) {
  m.GetAnalyser()->SetStrictNames(false);
  EXPECT_EQ(Describe(Eval("Mystery(1, 2) + 1")), "integer 42");
  EXPECT_EQ(m.unknownName, "Mystery");
  EXPECT_EQ(m.unknownCount, 2);
  EvExprInst* i = Compile("Other + Mystery");
  ASSERT_NE(i, nullptr);
  uint32_t otherId = i->m_pRoot->m_pLeft->m_pValue->m_uId;
  uint32_t mysteryId = i->m_pRoot->m_pRight->m_pValue->m_uId;
  EXPECT_EQ(otherId, ex::EXPR_UNRESOLVED_BIT | 1u);
  EXPECT_EQ(mysteryId, ex::EXPR_UNRESOLVED_BIT | 0u);
  EXPECT_STREQ(m.GetCallName(otherId), "Other");
  EXPECT_STREQ(m.GetCallName(ex::EXPR_UNRESOLVED_BIT | 7u), "没找到ID对应的函数");

  // The base handler leaves the preset false alone.
  EvExprManager plain;
  plain.GetAnalyser()->SetStrictNames(false);
  EvExprInst* p = plain.Compile("Anything", nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Describe(p->Evaluate(0)), "bool false");
  plain.FreeExpr(p);
}

TEST_F(ExprTest, RegistrationGivesIdsInOrderAndRefusesDuplicates) {
  EXPECT_STREQ(m.GetCallName(0), "GetLev");
  EXPECT_STREQ(m.GetCallName(1), "iMin");
  EXPECT_STREQ(m.GetCallName(11), "C");
  EXPECT_STREQ(m.GetCallName(12), "没找到ID对应的函数");
  LevelCall again;
  EXPECT_FALSE(m.RegisterCall(&again));
  ConstCall lower("getlev", 1);
  EXPECT_TRUE(m.RegisterCall(&lower));
  EXPECT_STREQ(m.GetCallName(12), "getlev");
  EXPECT_EQ(Describe(Eval("getlev + GetLev")), "integer 8");
}

TEST_F(ExprTest, SetValueAndErrorTextOfAnInstance) {
  EvExprInst bare;
  EXPECT_STREQ(bare.GetErrorText(), "未初始化");
  EvExprValue v{};
  EXPECT_FALSE(bare.SetValue(ex::ET_INTEGER, &v, 5, nullptr));
  EXPECT_EQ(bare.Evaluate(0), nullptr);

  EvExprInst* i = Compile("1");
  EXPECT_EQ(i->GetErrorText(), m.GetLastError());
  int texts = EvExprPool::InUse(EvExprPool::TEXTS);
  ASSERT_TRUE(i->SetValue(ex::ET_STRING, &v, 0, "first"));
  ASSERT_TRUE(i->SetValue(ex::ET_STRING, &v, 0, "second"));
  EXPECT_STREQ(v.GetText(), "second");
  EXPECT_EQ(EvExprPool::InUse(EvExprPool::TEXTS), texts + 1);
  float f = 2.5f;
  uint32_t bits;
  memcpy(&bits, &f, 4);
  ASSERT_TRUE(i->SetValue(ex::ET_FLOAT, &v, bits, nullptr));
  EXPECT_EQ(Describe(&v), "float 2.5");
  EXPECT_EQ(EvExprPool::InUse(EvExprPool::TEXTS), texts);
}

// ---- evaluation: the flat form ------------------------------------------------------------

// A formula nested deeper than the evaluation's own stack on the machine stack.
TEST_F(ExprTest, DeeplyNestedFormulasEvaluateLikeTheirArithmetic) {
  std::string text = "1";
  int32_t expected = 1;
  for (int i = 0; i < 60; ++i) {
    text = "GetLev-(" + text + ")";
    expected = game.level - expected;
  }
  EXPECT_EQ(Describe(Eval(text)), "integer " + std::to_string(expected));

  // 19 calls of 19 arguments each, all alive at once.
  std::string args = "1";
  for (int i = 2; i <= 19; ++i) args += "," + std::to_string(i);
  std::string outer = "Args(Args(" + args + ")";
  for (int i = 1; i < 19; ++i) outer += ",Args(" + args + ")";
  outer += ")";
  EXPECT_EQ(Describe(Eval(outer)), "integer 19");
  EXPECT_EQ(Describe(Eval("iMin(" + outer + " + 5, " + outer + " * 2) - 1")), "integer 23");
}

TEST_F(ExprTest, AFailingArgumentReleasesEverythingBeforeIt) {
  const char* texts[] = {
      "iMin(\"abc\" + GetLev, Fail)",
      "Args(\"x\", \"y\" + GetLev, iMin(\"z\", Fail), 1)",
      "\"a\" + Args(\"b\" + GetLev, None + 1)",
  };
  const char* messages[] = {"执行'Fail'错误\n\n", "执行'Fail'错误\n\n",
                            "操作符 '+' 不能应用在 'none' 和 'integer' 的操作中\n\n"};
  for (int k = 0; k < 3; ++k) {
    EvExprInst* i = Compile(texts[k]);
    ASSERT_NE(i, nullptr) << texts[k];
    const int values = EvExprPool::InUse(EvExprPool::VALUES);
    const int compiledTexts = EvExprPool::InUse(EvExprPool::TEXTS);
    EXPECT_EQ(i->Evaluate(reinterpret_cast<uintptr_t>(&game)), nullptr) << texts[k];
    EXPECT_STREQ(m.GetLastError(), messages[k]);
    EXPECT_EQ(EvExprPool::InUse(EvExprPool::TEXTS), compiledTexts) << texts[k];
    EXPECT_EQ(EvExprPool::InUse(EvExprPool::VALUES), values) << texts[k];
  }
}

TEST_F(ExprTest, ACallWithAConstantOnItsRightFailsAsEitherWould) {
  struct Case {
    const char* text;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"GetLev * 3", "integer 21", "分析成功\n\n"},
      {"GetLev / 0", "<null>", "除零错误\n\n"},
      {"Fail * 2", "<null>", "执行'Fail'错误\n\n"},
      {"Fail / 3", "<null>", "执行'Fail'错误\n\n"},
      {"5 - Fail % 3", "<null>", "执行'Fail'错误\n\n"},
      {"None - 1", "<null>", "操作符 '-' 不能应用在 'none' 和 'integer' 的操作中\n\n"},
      {"Id(\"ab\") + 1", "string ab1", "分析成功\n\n"},
      {"Id(2.5) < 3", "bool true", "分析成功\n\n"},
      {"NowSecond % 7 + 1 > 2", "bool true", "分析成功\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(Eval(c.text)), c.value) << c.text;
    EXPECT_STREQ(m.GetLastError(), c.message) << c.text;
  }
}

// A call with an integer constant on its right is one step, except for a
// division or remainder by 0 or -1: whichever way it runs, it gives what the
// same operator gives between two call results (the plain binary step).
TEST_F(ExprTest, ACallDividedByAConstantGivesWhatTheOperatorGivesBetweenCalls) {
  const int32_t levels[] = {7, -7, 0, 1, -1, 2147483647, -2147483647 - 1};
  const char* divisors[] = {"0",   "-1",    "1",          "2",
                            "-2",  "3",     "-3",         "4",
                            "7",   "-7",    "100",        "65536",
                            "2147483647", "(0 - 2147483647)", "(0 - 2147483647 - 1)"};
  for (const char* op : {"/", "%"}) {
    for (int32_t level : levels) {
      for (const char* d : divisors) {
        game.level = level;
        const std::string fused = std::string("GetLev ") + op + " " + d;
        const std::string plain = std::string("Id(GetLev) ") + op + " Id(" + d + ")";
        const std::string want = Describe(Eval(plain));
        const std::string wantMessage = m.GetLastError();
        EXPECT_EQ(Describe(Eval(fused)), want) << fused << " at " << level;
        EXPECT_EQ(m.GetLastError(), wantMessage) << fused << " at " << level;
      }
    }
  }
  game.level = -2147483647 - 1;
  EXPECT_EQ(Describe(Eval("GetLev / -1")), "integer -2147483648");
  EXPECT_EQ(Describe(Eval("GetLev % -1")), "integer 0");
  EXPECT_EQ(Describe(Eval("GetLev / 0")), "<null>");
  EXPECT_STREQ(m.GetLastError(), "除零错误\n\n");
  EXPECT_EQ(Describe(Eval("GetLev % 0")), "<null>");
  EXPECT_STREQ(m.GetLastError(), "除零错误\n\n");
  game.level = -7;
  EXPECT_EQ(Describe(Eval("GetLev / 2")), "integer -3");
  EXPECT_EQ(Describe(Eval("GetLev % 4")), "integer -3");
}

// Two operators in a row over values of every kind give what folding the
// same formula of constants gives, whether the values come from calls with
// constants on their right (steps that take an integer left by the step
// before without asking again) or all from calls (steps over two values).
TEST_F(ExprTest, OperatorsInARowGiveWhatFoldingGivesForEveryKindOfValue) {
  m.EnableBitOperators(true);
  const char* leaves[] = {"7", "(-3)", "0", "2.5", "'a'", "\"s\"", "(1 < 2)"};
  const char* ops[] = {"+", "-", "*", "/", "%", "<", "==", "&&", "&", "|", "^"};
  int compared = 0;
  auto agree = [&](const std::string& folded, const std::string& run) {
    EvExprInst* f = m.Compile(folded.c_str(), nullptr);
    const std::string foldMessage = m.GetLastError();
    const std::string foldValue = f ? Describe(f->Evaluate(0)) : "<null>";
    if (f) m.FreeExpr(f);
    EvExprInst* r = m.Compile(run.c_str(), nullptr);
    if (!r) {
      // Constants on the right side of an operator of lower precedence
      // fold in both, and fail alike.
      EXPECT_EQ(foldValue, "<null>") << run << ": " << m.GetLastError();
      ++compared;
      return;
    }
    const std::string runValue = Describe(r->Evaluate(reinterpret_cast<uintptr_t>(&game)));
    const std::string runMessage = m.GetLastError();
    m.FreeExpr(r);
    EXPECT_EQ(runValue, foldValue) << run << " against " << folded;
    // Folding reports the same message with the place it was found at.
    if (!f) {
      EXPECT_EQ(foldMessage.substr(0, runMessage.size()), runMessage) << run;
    }
    ++compared;
  };
  for (const char* a : leaves)
    for (const char* op1 : ops)
      for (const char* b : leaves)
        for (const char* op2 : ops)
          for (const char* c : leaves) {
            const std::string folded = std::string(a) + " " + op1 + " " + b + " " + op2 + " " + c;
            agree(folded, std::string("Id(") + a + ") " + op1 + " " + b + " " + op2 + " " + c);
            agree(folded, std::string("Id(") + a + ") " + op1 + " Id(" + b + ") " + op2 + " Id(" + c + ")");
            // The left operator first, whatever the precedence says.
            const std::string left = std::string("(") + a + " " + op1 + " " + b + ") " + op2 + " " + c;
            agree(left, std::string("(Id(") + a + ") " + op1 + " " + b + ") " + op2 + " " + c);
            agree(left, std::string("(Id(") + a + ") " + op1 + " Id(" + b + ")) " + op2 + " Id(" + c + ")");
          }
  // Signs of values that folding takes as evaluation does, then operators.
  for (const char* a : {"7", "(-3)", "0", "2.5", "'a'"})
    for (const char* op1 : ops)
      for (const char* b : leaves) {
        agree(std::string("-") + a + " " + op1 + " " + b, std::string("-Id(") + a + ") " + op1 + " " + b);
        agree(std::string("~") + a + " " + op1 + " " + b, std::string("~Id(") + a + ") " + op1 + " " + b);
      }
  EXPECT_GT(compared, 160000);
}

// Calls of one to four arguments of every kind (two have a step of their
// own) give their count and result, fail with their message, and let go of
// every text they were given, whichever way they end.
TEST_F(ExprTest, CallsOfEachArgumentCountGiveTheirResultAndLetTheirTextsGo) {
  const int textsBefore = ex::EvExprPool::InUse(ex::EvExprPool::TEXTS);
  struct Case {
    const char* text;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"Args(GetLev)", "integer 1", "分析成功\n\n"},
      {"Args(GetLev, \"a\")", "integer 2", "分析成功\n\n"},
      {"Args(\"a\", Id(\"b\")) * 3", "integer 6", "分析成功\n\n"},
      {"Args(GetLev, 2.5, \"c\")", "integer 3", "分析成功\n\n"},
      {"Args(1, 2, 3, \"d\") + 1", "integer 5", "分析成功\n\n"},
      {"iMin(GetLev, 3) * 2", "integer 6", "分析成功\n\n"},
      {"iMin(GetLev * 2, Id(20)) - 1", "integer 13", "分析成功\n\n"},
      {"Id(\"x\") + iMin(4, GetLev)", "string x4", "分析成功\n\n"},
      {"Fail(\"a\", \"b\")", "<null>", "执行'Fail'错误\n\n"},
      {"1 + Fail(GetLev, \"b\")", "<null>", "执行'Fail'错误\n\n"},
      {"Fail(\"a\", 2, \"c\")", "<null>", "执行'Fail'错误\n\n"},
      {"iMin(Fail, 2)", "<null>", "执行'Fail'错误\n\n"},
      {"iMin(1)", "<null>", "执行'iMin'错误\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(Eval(c.text)), c.value) << c.text;
    EXPECT_STREQ(m.GetLastError(), c.message) << c.text;
  }
  // The last result holds its text until the next evaluation.
  EXPECT_EQ(Describe(Eval("GetLev")), "integer 7");
  for (EvExprInst* i : compiled) m.FreeExpr(i);
  compiled.clear();
  EXPECT_EQ(ex::EvExprPool::InUse(ex::EvExprPool::TEXTS), textsBefore);
}

// Calls of names left unresolved take every shape the registered ones do:
// without arguments, with an integer on their right, with one constant
// argument, with more; each reaches the unknown-name handler with its count
// and leaves its arguments' texts to go.
TEST_F(ExprTest, UnresolvedCallsOfEveryShapeReachTheHandler) {
  m.GetAnalyser()->SetStrictNames(false);
  const int valuesBefore = ex::EvExprPool::InUse(ex::EvExprPool::VALUES);
  const int textsBefore = ex::EvExprPool::InUse(ex::EvExprPool::TEXTS);
  struct Case {
    const char* text;
    const char* value;
    int count;
  };
  const Case cases[] = {
      {"Mystery", "integer 41", 0},
      {"Mystery * 2", "integer 82", 0},
      {"Mystery / 0", "<null>", 0},
      {"Mystery % 4 + GetLev", "integer 8", 0},
      {"Mystery(3)", "integer 41", 1},
      {"Mystery(3) & 1", "integer 1", 1},
      {"Mystery(\"text\")", "integer 41", 1},
      {"Mystery(1, \"two\", GetLev) - 1", "integer 40", 3},
      {"iMin(Mystery, Mystery(GetLev))", "integer 41", 1},
  };
  m.EnableBitOperators(true);
  for (const Case& c : cases) {
    m.unknownCount = -1;
    EXPECT_EQ(Describe(Eval(c.text)), c.value) << c.text;
    EXPECT_EQ(m.unknownName, "Mystery") << c.text;
    EXPECT_EQ(m.unknownCount, c.count) << c.text;
  }
  EXPECT_STREQ(m.GetLastError(), "分析成功\n\n");
  for (EvExprInst* i : compiled) m.FreeExpr(i);
  compiled.clear();
  EXPECT_EQ(ex::EvExprPool::InUse(ex::EvExprPool::VALUES), valuesBefore);
  EXPECT_EQ(ex::EvExprPool::InUse(ex::EvExprPool::TEXTS), textsBefore);
}

// Stamp: writes a text into its one argument, then gives 5, or fails when
// its argument is 0.
class StampCall : public EvExprManager::ExprCall {
 public:
  StampCall() : ExprCall("Stamp") {}
  bool OnCall(EvExprInst* inst, int count, EvExprValue** args, EvExprValue* r) override {
    if (count != 1) return false;
    const bool zero = args[0]->m_iTag == ex::ET_INTEGER && args[0]->m_i == 0;
    inst->SetValue(ex::ET_STRING, args[0], 0, "stamped");
    if (zero) return false;
    SetIntResult(r, 5);
    return true;
  }
};

TEST_F(ExprTest, ACallWithOneConstantArgumentRunsAsItsArgumentAndCallWould) {
  StampCall stamp;
  ASSERT_TRUE(m.RegisterCall(&stamp));
  game.level = 7;
  struct Case {
    const char* text;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"Id(5) * 2", "integer 10", "分析成功\n\n"},
      {"Id('c')", "char 99", "分析成功\n\n"},
      {"Args(7) + Args(7, 8)", "integer 3", "分析成功\n\n"},
      {"(Id(4) + GetLev * 2 - Id(9) / 3) * 2", "integer 30", "分析成功\n\n"},
      {"iMin(Id(3), Id(-2) + 1)", "integer -1", "分析成功\n\n"},
      {"Stamp(1) + Stamp(2)", "integer 10", "分析成功\n\n"},
      {"Fail(3)", "<null>", "执行'Fail'错误\n\n"},
      {"1 + Stamp(0)", "<null>", "执行'Stamp'错误\n\n"},
      {"\"a\" + Id(2) + Fail(1)", "<null>", "执行'Fail'错误\n\n"},
  };
  for (const Case& c : cases) {
    EvExprInst* i = Compile(c.text);
    ASSERT_NE(i, nullptr) << c.text;
    const int values = EvExprPool::InUse(EvExprPool::VALUES);
    const int texts = EvExprPool::InUse(EvExprPool::TEXTS);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(Describe(i->Evaluate(reinterpret_cast<uintptr_t>(&game))), c.value) << c.text;
      EXPECT_STREQ(m.GetLastError(), c.message) << c.text;
    }
    // A text the call left in its argument is freed with the argument.
    EXPECT_EQ(EvExprPool::InUse(EvExprPool::VALUES), values) << c.text;
    EXPECT_EQ(EvExprPool::InUse(EvExprPool::TEXTS), texts) << c.text;
  }
}

// A call with one constant argument and an integer constant on its right is
// one step; it gives what the same formula gives with the constant behind Id
// (a call and a binary step of two stack values), value and message, for
// every kind of result the call may give and for failures on either side.
TEST_F(ExprTest, ACallWithOneArgumentAndAnIntegerOnItsRightRunsAsBothStepsWould) {
  StampCall stamp;
  ASSERT_TRUE(m.RegisterCall(&stamp));
  m.GetAnalyser()->SetStrictNames(false);
  const char* const lefts[] = {"Id(7)", "Id(-7)", "Id(2.5)", "Id(\"ab\")", "Id('c')", "Fail(3)",
                               "Stamp(1)", "Stamp(0)", "Whatever(3)", "None(1)"};
  const char* const operators[] = {"+", "-", "*", "/", "%", "<", "<=", ">", ">=", "==", "!=", "&&", "||"};
  const char* const rights[] = {"2", "-3", "0", "1"};
  EvExprInst* neutral = Compile("0");
  ASSERT_NE(neutral, nullptr);
  neutral->Evaluate(0);
  for (const char* left : lefts) {
    for (const char* op : operators) {
      for (const char* right : rights) {
        const std::string fused = std::string(left) + " " + op + " " + right;
        const std::string apart = std::string(left) + " " + op + " Id(" + right + ")";
        EvExprInst* one = Compile(fused);
        EvExprInst* two = Compile(apart);
        ASSERT_TRUE(one && two) << fused;
        const int values = EvExprPool::InUse(EvExprPool::VALUES);
        const int texts = EvExprPool::InUse(EvExprPool::TEXTS);
        const std::string want = Describe(two->Evaluate(reinterpret_cast<uintptr_t>(&game)));
        const std::string wantMessage = m.GetLastError();
        EXPECT_EQ(Describe(one->Evaluate(reinterpret_cast<uintptr_t>(&game))), want) << fused;
        EXPECT_EQ(m.GetLastError(), wantMessage) << fused;
        // The last result keeps its text until the next evaluation.
        neutral->Evaluate(0);
        EXPECT_EQ(EvExprPool::InUse(EvExprPool::VALUES), values) << fused;
        EXPECT_EQ(EvExprPool::InUse(EvExprPool::TEXTS), texts) << fused;
      }
    }
  }
}

TEST_F(ExprTest, AnUnknownCallWithOneConstantArgumentGetsItsCount) {
  m.GetAnalyser()->SetStrictNames(false);
  EXPECT_EQ(Describe(Eval("Whatever(3) + 1")), "integer 42");
  EXPECT_EQ(m.unknownName, "Whatever");
  EXPECT_EQ(m.unknownCount, 1);
}

// ---- fused runs of integer steps ----------------------------------------------------------

// A run of operators with integer constants on their right, applied to a left
// side in that order: "((L + 7) * 120) / 100". With each constant behind Id the
// same formula runs one binary step per operator, which is the reference.
struct RunCase {
  std::vector<std::pair<const char*, const char*>> ops;
  int code;   // the fused step the run compiles to after a call with an argument; 0 for none
};

std::string RunText(const std::string& left, const RunCase& c, bool unfused) {
  std::string text = left;
  for (const auto& op : c.ops)
    text = "(" + text + " " + op.first + " " + (unfused ? "Id(" + std::string(op.second) + ")" : op.second) + ")";
  return text;
}

bool HasStep(const EvExprInst* i, int code) {
  for (const ex::EvExprStep* s = i->m_pCode->Steps();; ++s) {
    if (s->m_code == code) return true;
    if (s->m_code == ex::EvExprCode::STEP_END) return false;
  }
}

bool HasFusedStep(const EvExprInst* i) {
  using Code = ex::EvExprCode;
  return HasStep(i, Code::STEP_INT_CHAIN) || HasStep(i, Code::STEP_INT_AFFINE) || HasStep(i, Code::STEP_INT_SCALE);
}

TEST_F(ExprTest, FusedIntegerRunsGiveWhatTheirStepsGiveOneByOne) {
  using Code = ex::EvExprCode;
  m.EnableBitOperators(true);
  const RunCase runs[] = {
      {{{"+", "7"}, {"*", "120"}, {"/", "100"}, {"-", "3"}, {"+", "1"}}, Code::STEP_INT_SCALE},
      {{{"*", "3"}, {"+", "5"}, {"-", "2"}, {"*", "-4"}}, Code::STEP_INT_AFFINE},
      {{{"*", "65536"}, {"*", "65536"}, {"+", "1"}}, Code::STEP_INT_AFFINE},
      {{{"/", "7"}, {"+", "1"}}, Code::STEP_INT_SCALE},
      {{{"-", "1"}, {"/", "-3"}}, Code::STEP_INT_SCALE},
      {{{"/", "2"}, {"*", "2"}}, Code::STEP_INT_SCALE},
      {{{"/", "-1"}, {"+", "0"}}, Code::STEP_INT_AFFINE},
      {{{"/", "1"}, {"-", "2147483647"}}, Code::STEP_INT_AFFINE},
      {{{"/", "(0 - 2147483647 - 1)"}, {"+", "1"}}, Code::STEP_INT_SCALE},
      {{{"%", "7"}, {"+", "1"}}, Code::STEP_INT_CHAIN},
      {{{"%", "-1"}, {"+", "5"}}, Code::STEP_INT_AFFINE},
      {{{"%", "1"}, {"*", "9"}}, Code::STEP_INT_AFFINE},
      {{{"/", "3"}, {"/", "5"}}, Code::STEP_INT_CHAIN},
      {{{"&", "255"}, {"|", "4096"}, {"^", "7"}}, Code::STEP_INT_CHAIN},
      {{{"*", "3"}, {"/", "2"}, {"%", "1000"}, {"+", "1"}, {"&", "65535"}, {"/", "-7"}, {"*", "2"}},
       Code::STEP_INT_CHAIN},
      {{{"%", "(0 - 2147483647 - 1)"}, {"-", "1"}}, Code::STEP_INT_CHAIN},
      // A zero divisor stays a step of its own, which fails as it would alone.
      {{{"+", "1"}, {"*", "2"}, {"/", "0"}, {"+", "3"}, {"+", "4"}}, Code::STEP_INT_AFFINE},
      {{{"-", "5"}, {"%", "0"}, {"*", "3"}}, 0},
      // A comparison ends the run.
      {{{"+", "1"}, {"*", "2"}, {">", "10"}}, Code::STEP_INT_AFFINE},
  };
  const char* lefts[] = {"Id(-2147483647 - 1)", "Id(-2147483647)", "Id(-1000001)", "Id(-7)", "Id(-1)",
                         "Id(0)",               "Id(1)",           "Id(6)",        "Id(99)", "Id(100)",
                         "Id(123456789)",       "Id(2147483647)",  "GetLev",       "Id(2.5)", "Id('c')",
                         "Id(\"ab\")",          "Id(1 < 2)",       "None",         "Fail"};
  for (const RunCase& c : runs) {
    for (const char* left : lefts) {
      const std::string text = RunText(left, c, false);
      EvExprInst* fused = Compile(text);
      EvExprInst* unfused = Compile(RunText(left, c, true));
      ASSERT_TRUE(fused && unfused) << text << ": " << m.GetLastError();
      // A call without arguments takes the first operator into its own step.
      if (!strncmp(left, "Id(", 3)) {
        if (c.code)
          EXPECT_TRUE(HasStep(fused, c.code)) << text;
        else
          EXPECT_FALSE(HasFusedStep(fused)) << text;
      }
      EXPECT_FALSE(HasFusedStep(unfused)) << text;
      const uintptr_t context = reinterpret_cast<uintptr_t>(&game);
      const int texts = EvExprPool::InUse(EvExprPool::TEXTS);
      const std::string want = Describe(unfused->Evaluate(context));
      const std::string wantMessage = m.GetLastError();
      EXPECT_EQ(Describe(fused->Evaluate(context)), want) << text;
      EXPECT_EQ(m.GetLastError(), wantMessage) << text;
      EXPECT_EQ(EvExprPool::InUse(EvExprPool::TEXTS), texts) << text;
    }
  }
}

// The folded operations must wrap like the steps they stand for, whatever the
// grouping: every sum and product of the run below overflows on the way.
TEST_F(ExprTest, AFusedRunWrapsAsItsStepsDo) {
  EvExprInst* i = Compile("(((GetLev * 1000003) + 2147483647) * 65537 - 5) / 3 + 2147483647");
  ASSERT_NE(i, nullptr);
  ASSERT_TRUE(HasStep(i, ex::EvExprCode::STEP_INT_SCALE));
  const int32_t levels[] = {INT32_MIN, -65536, -3, 0, 1, 2, 4096, 99991, INT32_MAX};
  for (int32_t level : levels) {
    game.level = level;
    uint32_t x = static_cast<uint32_t>(level) * 1000003u + 2147483647u;
    x = x * 65537u - 5u;
    const int32_t q = static_cast<int32_t>(x) / 3;
    const int32_t want = static_cast<int32_t>(static_cast<uint32_t>(q) + 2147483647u);
    EXPECT_EQ(Describe(i->Evaluate(reinterpret_cast<uintptr_t>(&game))), "integer " + std::to_string(want))
        << level;
  }
}

// First: its first of two arguments as it is, so that a call of two
// arguments can give any kind of value.
class FirstCall : public EvExprManager::ExprCall {
 public:
  FirstCall() : ExprCall("First") {}
  bool OnCall(EvExprInst* inst, int count, EvExprValue** args, EvExprValue* r) override {
    if (count != 2) return false;
    if (args[0]->m_iTag == ex::ET_STRING) return inst->SetValue(ex::ET_STRING, r, 0, args[0]->GetText());
    uint32_t payload;
    memcpy(&payload, &args[0]->m_i, 4);
    return inst->SetValue(args[0]->m_iTag, r, payload, nullptr);
  }
};

// A call whose result meets a fused run goes on with the run's work in its
// own step when the result is an integer, and leaves anything else to the
// run's steps one by one: either way as the binary steps would. A call of
// two arguments whose second is a constant writes it in its own step.
TEST_F(ExprTest, ACallGoesOnWithTheFusedRunAfterIt) {
  using Code = ex::EvExprCode;
  FirstCall first;
  ASSERT_TRUE(m.RegisterCall(&first));
  struct Case {
    std::vector<std::pair<const char*, const char*>> ops;
    // The call's step after a call without arguments, with one constant, with
    // two, with two of which the second is a constant; 0: none.
    int codes[4];
  };
  const int c0 = Code::STEP_CALL0_RUN, c1 = Code::STEP_CALL1_RUN, c2 = Code::STEP_CALL2_RUN,
            c3 = Code::STEP_CALL2C_RUN;
  const Case cases[] = {
      {{{"*", "3"}, {"+", "10"}}, {c0, c1, c2, c3}},
      {{{"+", "7"}, {"*", "120"}, {"/", "100"}, {"-", "3"}, {"+", "1"}}, {c0 + 1, c1 + 1, c2 + 1, c3 + 1}},
      {{{"*", "65536"}, {"*", "65536"}, {"+", "1"}}, {c0, c1, c2, c3}},
      {{{"-", "1"}, {"/", "-3"}}, {c0 + 1, c1 + 1, c2 + 1, c3 + 1}},
      // A lone operator: only a call of two arguments has no step of its own for it.
      {{{"*", "2"}}, {0, 0, c2, c3}},
      {{{"-", "2147483647"}}, {0, 0, c2, c3}},
      {{{"/", "7"}, {"+", "1"}}, {0, c1 + 1, c2 + 1, c3 + 1}},
      {{{"%", "7"}, {"+", "1"}}, {0, 0, 0, 0}},
      // A zero divisor or a comparison ends the run; the division fails as it would alone.
      {{{"+", "1"}, {"/", "0"}}, {0, 0, c2, c3}},
      {{{"*", "2"}, {">", "10"}}, {0, 0, c2, c3}},
      {{{"*", "2"}, {"-", "1"}, {"<=", "10"}}, {c0, c1, c2, c3}},
  };
  const std::vector<const char*> lefts[4] = {
      {"GetLev", "None", "Fail"},
      {"Id(7)", "Id(-7)", "Id(2147483647)", "Id(2.5)", "Id('c')", "Id(\"ab\")", "Id(1 < 2)", "Fail(3)"},
      {"iMin(5, GetLev)", "iMin(7, Id(2147483647))", "First(GetLev, GetLev)", "First(2.5, Id(1))",
       "First(\"ab\", GetLev)", "First('c', \"x\")", "First(1 < 2, GetLev)", "iMin(Fail, GetLev)",
       "iMin(1, Fail)", "Fail(1, GetLev)"},
      {"iMin(GetLev, 5)", "iMin(7, 2147483647)", "First(GetLev, 0)", "First(2.5, 1)", "First(\"ab\", 1)",
       "First('c', 0)", "First(1 < 2, 0.5)", "iMin(Fail, 1)", "Fail(1, 2)"},
  };
  const int32_t levels[] = {INT32_MIN, -7, 0, 99, INT32_MAX};
  for (const Case& c : cases) {
    for (int kind = 0; kind < 4; ++kind) {
      for (const char* left : lefts[kind]) {
        const RunCase run{c.ops, 0};
        const std::string text = RunText(left, run, false);
        EvExprInst* fused = Compile(text);
        EvExprInst* unfused = Compile(RunText(left, run, true));
        ASSERT_TRUE(fused && unfused) << text << ": " << m.GetLastError();
        // Only registered calls get the steps (a text argument makes a call
        // with one argument an ordinary one).
        const bool registered = strncmp(left, "Fail", 4) != 0 && strncmp(left, "None", 4) != 0 &&
                                !(kind == 1 && strchr(left, '"'));
        if (registered) {
          EXPECT_EQ(HasStep(fused, Code::STEP_CALL2_CONST) || HasStep(fused, c3) || HasStep(fused, c3 + 1),
                    kind == 3)
              << text;
          if (c.codes[kind])
            EXPECT_TRUE(HasStep(fused, c.codes[kind])) << text;
          else
            EXPECT_FALSE(HasStep(fused, c0) || HasStep(fused, c0 + 1) || HasStep(fused, c1) ||
                         HasStep(fused, c1 + 1) || HasStep(fused, c2) || HasStep(fused, c2 + 1) ||
                         HasStep(fused, c3) || HasStep(fused, c3 + 1))
                << text;
        }
        for (int32_t level : levels) {
          game.level = level;
          const uintptr_t context = reinterpret_cast<uintptr_t>(&game);
          const int texts = EvExprPool::InUse(EvExprPool::TEXTS);
          const std::string want = Describe(unfused->Evaluate(context));
          const std::string wantMessage = m.GetLastError();
          EXPECT_EQ(Describe(fused->Evaluate(context)), want) << text << " at " << level;
          EXPECT_EQ(m.GetLastError(), wantMessage) << text << " at " << level;
          EXPECT_EQ(EvExprPool::InUse(EvExprPool::TEXTS), texts) << text;
        }
      }
    }
  }
}

// A call with an integer constant on its right whose result is the right
// side of a + or - adds to or takes from the value below it in its own step
// when both are integers, and leaves anything else to the steps it stands
// for: either way as the binary steps would (the same formula with the
// constant behind Id is the reference).
TEST_F(ExprTest, ACallWithAnIntegerRightSideGoesOnWithTheSumItIsPartOf) {
  using Code = ex::EvExprCode;
  m.EnableBitOperators(true);
  const std::pair<const char*, int> kinds[] = {{"&", ex::EO_BITAND}, {"|", ex::EO_BITOR}, {"^", ex::EO_XOR},
                                               {"*", ex::EO_MUL},    {"/", ex::EO_DIV},   {"%", ex::EO_MOD},
                                               {"+", ex::EO_ADD},    {"-", ex::EO_SUB},   {">", ex::EO_GT}};
  const std::pair<const char*, int32_t> constants[] = {
      {"0", 0}, {"1", 1}, {"-1", -1}, {"2", 2}, {"7", 7}, {"-3", -3}, {"2147483647", INT32_MAX},
      {"(0 - 2147483647 - 1)", INT32_MIN}, {"2.5", 0}};
  // The call: without arguments, then with one constant argument.
  const char* calls[] = {"GetLev", "None", "Fail", "Id(7)", "Id(-7)", "Id(2147483647)", "Id(-2147483647 - 1)",
                         "Id(2.5)", "Id('c')", "Id(1 < 2)", "Fail(3)"};
  const char* lefts[] = {"Id(5)", "Id(-2147483647 - 1)", "Id(2.5)", "Id('c')", "Id(\"ab\")", "Id(1 < 2)", "GetLev",
                         "None"};
  // What follows the sum: nothing, a comparison, a fused run.
  const char* tails[] = {"", " > 10", " * 120 / 100 - 3 + 1"};
  const int32_t levels[] = {INT32_MIN, -7, 0, 99, INT32_MAX};
  for (const auto& kind : kinds) {
    for (const auto& constant : constants) {
      for (const char* call : calls) {
        const bool noArgs = !strchr(call, '(');
        const bool integer = strcmp(constant.first, "2.5") != 0;
        const int k = kind.second;
        // A call without arguments takes no divisor of 0 or -1 into its
        // step; a division after a call with an argument needs one of
        // magnitude 2 or more.
        const bool special = (k == ex::EO_DIV || k == ex::EO_MOD) && (constant.second == 0 || constant.second == -1);
        const bool small = k == ex::EO_DIV && constant.second == 1;
        const bool fuses = integer && k != ex::EO_GT && !special && (noArgs || !small);
        for (const char* sum : {"+", "-"}) {
          for (const char* left : lefts) {
            for (const char* tail : tails) {
              const std::string right = std::string(call) + " " + kind.first + " ";
              const std::string text =
                  "(" + std::string(left) + " " + sum + " (" + right + constant.first + "))" + tail;
              const std::string plain =
                  "(" + std::string(left) + " " + sum + " (" + right + "Id(" + constant.first + ")))" + tail;
              EvExprInst* fused = Compile(text);
              EvExprInst* unfused = Compile(plain);
              ASSERT_TRUE(fused && unfused) << text << ": " << m.GetLastError();
              const int base = noArgs ? (*sum == '+' ? Code::STEP_CALL0_RIGHT_ADD : Code::STEP_CALL0_RIGHT_SUB)
                                      : (*sum == '+' ? Code::STEP_CALL1_RIGHT_ADD : Code::STEP_CALL1_RIGHT_SUB);
              bool any = false;
              for (int code = Code::STEP_CALL0_RIGHT_ADD + ex::EO_BITAND; code < Code::STEP_LIMIT; ++code)
                any = any || HasStep(fused, code);
              EXPECT_EQ(any, fuses) << text;
              if (fuses) {
                EXPECT_TRUE(HasStep(fused, base + k)) << text;
              }
              for (int code = Code::STEP_CALL0_RIGHT_ADD + ex::EO_BITAND; code < Code::STEP_LIMIT; ++code)
                EXPECT_FALSE(HasStep(unfused, code)) << plain;
              for (int32_t level : levels) {
                game.level = level;
                const uintptr_t context = reinterpret_cast<uintptr_t>(&game);
                const std::string want = Describe(unfused->Evaluate(context));
                const std::string wantMessage = m.GetLastError();
                // The result slot holds the last result's text, if any.
                const int texts = EvExprPool::InUse(EvExprPool::TEXTS);
                EXPECT_EQ(Describe(fused->Evaluate(context)), want) << text << " at " << level;
                EXPECT_EQ(m.GetLastError(), wantMessage) << text << " at " << level;
                EXPECT_EQ(EvExprPool::InUse(EvExprPool::TEXTS), texts) << text;
              }
              // Some 38,000 formulas: each pair goes when it is done.
              compiled.resize(compiled.size() - 2);
              m.FreeExpr(fused);
              m.FreeExpr(unfused);
            }
          }
        }
      }
    }
  }
}

TEST_F(ExprTest, EvaluationFollowsTheTreeItIsGiven) {
  EvExprInst* plus = Compile("GetLev + 1");
  EvExprInst* times = Compile("GetLev * 3");
  ASSERT_TRUE(plus && times);
  const uintptr_t context = reinterpret_cast<uintptr_t>(&game);
  EXPECT_EQ(plus->Evaluate(context)->m_i, game.level + 1);
  EXPECT_EQ(times->Evaluate(context)->m_i, game.level * 3);
  std::swap(plus->m_pRoot, times->m_pRoot);
  EXPECT_EQ(plus->Evaluate(context)->m_i, game.level * 3);
  EXPECT_EQ(times->Evaluate(context)->m_i, game.level + 1);
  std::swap(plus->m_pRoot, times->m_pRoot);
  EXPECT_EQ(plus->Evaluate(context)->m_i, game.level + 1);
}

// Inner: evaluates another expression of the same manager from inside a call.
class InnerCall : public EvExprManager::ExprCall {
 public:
  InnerCall() : ExprCall("Inner") {}
  bool OnCall(EvExprInst* inst, int, EvExprValue**, EvExprValue* r) override {
    const EvExprValue* v = inner ? inner->Evaluate(inst->m_context) : nullptr;
    if (!v) return false;
    r->m_iTag = ex::ET_INTEGER;
    r->m_i = v->m_i + 100;
    return true;
  }
  EvExprInst* inner = nullptr;
};

TEST_F(ExprTest, ACallMayEvaluateAnotherExpressionMeanwhile) {
  InnerCall call;
  ASSERT_TRUE(m.RegisterCall(&call));
  call.inner = Compile("GetLev * 3 + iMin(GetLev, 2)");
  const int inner = game.level * 3 + (game.level < 2 ? game.level : 2);
  EXPECT_EQ(Describe(Eval("iMin(Inner * 2, 10000) + GetLev")),
            "integer " + std::to_string((inner + 100) * 2 + game.level));
  // The outer formula may also be the inner one's caller twice over.
  EXPECT_EQ(Describe(Eval("Inner - Inner")), "integer 0");
}

// Scribble: overwrites the first character of its string argument in place
// and gives the text it then holds.
class ScribbleCall : public EvExprManager::ExprCall {
 public:
  ScribbleCall() : ExprCall("Scribble") {}
  bool OnCall(EvExprInst* inst, int count, EvExprValue** args, EvExprValue* r) override {
    if (count != 1 || args[0]->m_iTag != ex::ET_STRING || !args[0]->m_pText->m_pChars[0]) return false;
    args[0]->m_pText->m_pChars[0] = 'Z';
    return inst->SetValue(ex::ET_STRING, r, 0, args[0]->GetText());
  }
};

TEST_F(ExprTest, EachEvaluationGetsItsOwnCopyOfAStringConstant) {
  ScribbleCall call;
  ASSERT_TRUE(m.RegisterCall(&call));
  EvExprInst* i = Compile("Scribble(\"abc\") + Scribble(\"abc\")");
  ASSERT_NE(i, nullptr);
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(Describe(i->Evaluate(reinterpret_cast<uintptr_t>(&game))), "string ZbcZbc") << k;
  const EvExprNode* first = i->m_pRoot->m_pLeft->m_pRight->m_pLeft;
  EXPECT_EQ(first->m_iType, ex::EO_CONST);
  EXPECT_STREQ(first->m_pValue->GetText(), "abc");
}

// ---- rendering -----------------------------------------------------------------------------

TEST_F(ExprTest, RenderingWritesNamesAndValues) {
  struct Case {
    const char* text;
    const char* rendered;
  };
  const Case cases[] = {
      {"GetLev >= 10", "等级大于等于10"},
      {"iMin(GetLev, 3) < 2", "小于2"},   // iMin describes nothing
      {"!GetLev", "非等级"},
      {"-GetLev", "负等级"},
      {"GetLev + 2.5 * GetLev", "等级加2.50乘等级"},
      {"GetLev == 'a'", "等级等于'a'"},
      {"GetLev != \"x y\"", "等级不等于x y"},
      {"GetLev && (1 < 2)", "等级与true"},
      {"GetLev || 0 - GetLev % 3 / 2", "等级或0减等级模3除2"},
      {"Args(GetLev, 5)", "参数,7,5"},
      {"Bag >= 3", "背包空位至少3格"},
      {"Bag > GetLev - 1", "背包空位至少6格"},
      {"GetLev > Bag", "等级大于背包"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.text), c.rendered) << c.text;
  Render("Bag <= 9");
  EXPECT_EQ(bag.lastOperation, ex::BO_LE);
}

TEST_F(ExprTest, RenderingFailures) {
  m.EnableBitOperators(true);
  bool ok = true;
  Render("GetLev & 1", 256, &ok);
  EXPECT_FALSE(ok);
  EXPECT_STREQ(m.GetLastError(), "数据错\n\n");
  ok = true;
  Render("Fail", 256, &ok);   // Describe answers false
  EXPECT_FALSE(ok);
  ok = true;
  Render("Args(Fail)", 256, &ok);   // the argument fails
  EXPECT_FALSE(ok);
  ok = true;
  Render("Bag > Fail", 256, &ok);   // the compared value fails
  EXPECT_FALSE(ok);
  // "等级大于等于10" takes 14 bytes and its zero.
  ok = false;
  EXPECT_EQ(Render("GetLev >= 10", 15, &ok), "等级大于等于10");
  EXPECT_TRUE(ok);
  ok = true;
  Render("GetLev >= 10", 14, &ok);
  EXPECT_FALSE(ok);
  m.GetAnalyser()->SetStrictNames(false);
  ok = true;
  Render("Mystery + 1", 256, &ok);
  EXPECT_FALSE(ok);
}

// ---- lists -----------------------------------------------------------------------------------

TEST_F(ExprTest, ListsEvaluateAndRenderEveryPiece) {
  EvExprList* list = m.CompileList("1;;GetLev + 1; 2 * 3;", nullptr);
  ASSERT_NE(list, nullptr) << m.GetLastError();
  int n = 0;
  for (EvExprInst* i = list->m_pHead; i; i = i->m_pNext) ++n;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(Describe(list->Evaluate(reinterpret_cast<uintptr_t>(&game))), "integer 6");
  char text[64];
  ASSERT_TRUE(list->EvalString(text, sizeof text));
  EXPECT_STREQ(text, "1\n等级加1\n6");
  delete list;

  game.counted = 0;
  EvExprList* failing = m.CompileList("Count; Fail; Count", nullptr);
  ASSERT_NE(failing, nullptr);
  EXPECT_EQ(failing->Evaluate(reinterpret_cast<uintptr_t>(&game)), nullptr);
  EXPECT_EQ(game.counted, 1);
  failing->Clear();
  EXPECT_EQ(failing->m_pHead, nullptr);
  delete failing;
}

TEST_F(ExprTest, AListFailsAsAWholeAndFreesWhatItCompiled) {
  int nodes = EvExprPool::InUse(EvExprPool::NODES);
  EXPECT_EQ(m.CompileList("GetLev + 1; 2 +", nullptr), nullptr);
  EXPECT_STREQ(m.GetLastError(), "表达式错误\n\n 2 +\n    ^");
  EXPECT_EQ(EvExprPool::InUse(EvExprPool::NODES), nodes);
  EXPECT_EQ(m.CompileList(nullptr, nullptr), nullptr);
}

// Only a piece that fails makes the list fail: a text of nothing but
// separators gives a list of no instances.
TEST_F(ExprTest, AListOfNoPiecesIsEmptyNotFailed) {
  for (const char* text : {"", ";", ";;"}) {
    SCOPED_TRACE(text);
    EvExprList* none = m.CompileList(text, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_pHead, nullptr);
    EXPECT_EQ(none->Evaluate(0), nullptr);
    char rendered[8] = "x";
    EXPECT_TRUE(none->EvalString(rendered, sizeof rendered));
    EXPECT_STREQ(rendered, "");
    delete none;
  }
  // A piece of blanks is not empty, and fails.
  EXPECT_EQ(m.CompileList("1; ;2", nullptr), nullptr);
  EXPECT_STREQ(m.GetLastError(), "表达式错误\n\n \n ^");
}

// ---- arbitrary input ------------------------------------------------------------------------

// Token soup from a fixed seed: whatever compiles evaluates and renders, and
// nothing of any attempt stays taken from the pools.
TEST_F(ExprTest, TokenSoupNeverCrashesOrLeaks) {
  const char* pieces[] = {"1",  "0",  "2.5", "'a'", "\"s\"", "GetLev", "iMin", "Fail", "Id", "(",
                          ")",  ",",  "+",   "-",   "*",     "/",      "%",    "!",    "~",  "&",
                          "|",  "^",  "&&",  "||",  "==",    "<",      ">=",   " ",    "\t", ";",
                          "\"", "'", ".",   "中",  "None",  "Bag",    "-0",   "\\"};
  const int n = sizeof pieces / sizeof pieces[0];
  int base[3];
  for (int p = 0; p < 3; ++p) base[p] = EvExprPool::InUse(p);
  uint32_t seed = 12345;
  int compiledCount = 0;
  for (int round = 0; round < 4000; ++round) {
    m.EnableBitOperators(round % 2 == 0);
    std::string text;
    int length = 1 + static_cast<int>((seed >> 8) % 12);
    for (int k = 0; k < length; ++k) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % n];
    }
    EvExprInst* i = m.Compile(text.c_str(), nullptr);
    if (i) {
      ++compiledCount;
      i->Evaluate(reinterpret_cast<uintptr_t>(&game));
      char buffer[64];
      i->EvalString(buffer, sizeof buffer);
      m.FreeExpr(i);
    }
    EvExprList* list = m.CompileList(text.c_str(), nullptr);
    if (list) {
      list->Evaluate(reinterpret_cast<uintptr_t>(&game));
      delete list;
    }
  }
  EXPECT_GT(compiledCount, 100);
  Eval("1");   // drops a string result the analyser may still hold
  m.FreeExpr(compiled.back());
  compiled.pop_back();
  for (int p = 0; p < 3; ++p) EXPECT_EQ(EvExprPool::InUse(p), base[p]) << p;
}

// ---- pools -----------------------------------------------------------------------------------

TEST_F(ExprTest, PoolsTakeNothingInTheSteadyState) {
  const char* texts[] = {"iMin(GetLev * 3 + 10, 25) * 2 + GetLev / 4 - (GetLev % 3) * 5",
                         "\"lv\" + GetLev + \"/\" + iMin(GetLev, 99)", "!Id(\"0\") && Count", "1 / 0",
                         "iMin(1, 2, Fail)"};
  int base[3];
  for (int p = 0; p < 3; ++p) base[p] = EvExprPool::InUse(p);
  int capacity[3] = {0, 0, 0};
  for (int round = 0; round < 3; ++round) {
    for (const char* t : texts) {
      EvExprInst* i = m.Compile(t, nullptr);
      if (!i) continue;
      for (int k = 0; k < 50; ++k) i->Evaluate(reinterpret_cast<uintptr_t>(&game));
      char buffer[128];
      i->EvalString(buffer, sizeof buffer);
      m.FreeExpr(i);
    }
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(EvExprPool::InUse(p), base[p]) << p;
      if (round > 0) {
        EXPECT_EQ(EvExprPool::Capacity(p), capacity[p]) << p;
      }
      capacity[p] = EvExprPool::Capacity(p);
    }
  }
}

// A compiled instance and its flat form are one item of the pools: freeing
// the instance gives the item back, and the next compilation takes it again.
TEST_F(ExprTest, CompiledInstancesComeFromThePoolsAndGoBack) {
  const int base = ex::g_pPools->insts.InUse();
  EvExprInst* first = m.Compile("5", nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ex::g_pPools->insts.InUse(), base + 1);
  m.FreeExpr(first);
  EXPECT_EQ(ex::g_pPools->insts.InUse(), base);
  EvExprInst* again = m.Compile("GetLev * 2", nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->Evaluate(reinterpret_cast<uintptr_t>(&game))->m_i, 14);
  m.FreeExpr(again);
  // Lists free their instances the same way.
  EvExprList* list = m.CompileList("1;GetLev;3", nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ex::g_pPools->insts.InUse(), base + 3);
  delete list;
  EXPECT_EQ(ex::g_pPools->insts.InUse(), base);
}

// A root set by hand gets a flat form of its own; the instance's first one
// stays in its item until the instance goes.
TEST_F(ExprTest, ARootSetByHandIsEvaluatedByItsOwnCode) {
  EvExprInst* times = Compile("GetLev * 2");
  EvExprInst* plus = Compile("GetLev + 100");
  ASSERT_TRUE(times && plus);
  const ex::EvExprCode* own = times->m_pCode;
  std::swap(times->m_pRoot, plus->m_pRoot);
  EXPECT_EQ(times->Evaluate(reinterpret_cast<uintptr_t>(&game))->m_i, 107);
  EXPECT_NE(times->m_pCode, own);
  EXPECT_EQ(plus->Evaluate(reinterpret_cast<uintptr_t>(&game))->m_i, 14);
  std::swap(times->m_pRoot, plus->m_pRoot);
  EXPECT_EQ(times->Evaluate(reinterpret_cast<uintptr_t>(&game))->m_i, 14);
  EXPECT_EQ(plus->Evaluate(reinterpret_cast<uintptr_t>(&game))->m_i, 107);
  // A plain instance made by hand builds its flat form on the heap as before.
  EvExprInst* made = new EvExprInst();
  made->m_pRoot = times->m_pRoot;
  made->m_pAnalyser = times->m_pAnalyser;
  EXPECT_EQ(made->Evaluate(reinterpret_cast<uintptr_t>(&game))->m_i, 14);
  EXPECT_NE(made->m_pCode, nullptr);
  made->m_pRoot = nullptr;
  delete made;
}

// A lone constant gets the steps the walk of the tree gives a constant.
TEST_F(ExprTest, ALoneConstantHasTheStepsOfAWalkedConstant) {
  for (const char* text : {"7", "-12", "2.5", "(3 * 4)", "1 < 2", "'c'"}) {
    EvExprInst* lone = Compile(text);
    ASSERT_NE(lone, nullptr) << text;
    const ex::EvExprStep* steps = lone->m_pCode->Steps();
    EXPECT_EQ(steps[0].m_code, ex::EvExprCode::STEP_CONST) << text;
    EXPECT_EQ(steps[1].m_code, ex::EvExprCode::STEP_END) << text;
    EXPECT_EQ(lone->m_pCode->StackSize(), 1) << text;
    EXPECT_EQ(steps[0].m_value.m_iTag, lone->m_pRoot->m_pValue->m_iTag) << text;
    EXPECT_EQ(steps[0].m_value.m_uRaw, lone->m_pRoot->m_pValue->m_uRaw) << text;
    // The same constant as the first argument of a call is walked.
    EvExprInst* walked = Compile(std::string("iMin(") + text + ", GetLev)");
    ASSERT_NE(walked, nullptr) << text;
    const ex::EvExprStep* w = walked->m_pCode->Steps();
    while (w->m_code != ex::EvExprCode::STEP_CONST) ++w;
    EXPECT_EQ(w->m_pEntry, steps[0].m_pEntry) << text;
    while (w->m_code != ex::EvExprCode::STEP_END) ++w;
    EXPECT_EQ(w->m_pEntry, steps[1].m_pEntry) << text;
    const EvExprValue* v = lone->Evaluate(0);
    ASSERT_NE(v, nullptr) << text;
    EXPECT_EQ(v->m_iTag, lone->m_pRoot->m_pValue->m_iTag) << text;
  }
}

// ---- shared constants ------------------------------------------------------------------------

// Each text compiles, fails, evaluates and renders the same through
// CompileShared as through Compile; a text compiled again gives the instance
// it gave before exactly when it is a short text of one constant without
// text; no two texts share, whatever their values.
TEST_F(ExprTest, SharedCompilationAgreesWithCompilationAndSharesOnlyShortConstantTexts) {
  const struct {
    const char* text;
    int shares;  // 1: shared, 0: compiled afresh, -1: fails
  } cases[] = {
      {"5", 1},          {"05", 1},          {"2 + 3", 1},       {"5.0", 1},
      {"-0", 1},         {"0.0", 1},         {"-0.0", 1},        {"2.50", 1},
      {"1 < 2", 1},      {"2 > 1", 1},       {"!0", 1},          {"'c'", 1},
      {"-2147483648", 1}, {"(((((((7)))))))", 1}, {"1+2+3+4+5+6+7+8", 1},
      {"1 + 1000000 + 1", 1}, {"1 + 1001000 + 1", 1}, {"1 + 1000010 + 1", 1}, {"1 > 2", 1},
      {"10", 1},         {"100", 1},         {"101", 1},         {"110", 1},
      {"1+2+3+4+5+6+7+8+9", 0}, {"\"s\"", 0},   {"GetLev", 0},      {"GetLev * 2", 0},
      {"iMin(3, 4)", 0}, {"1 / 0", -1},      {"1 +", -1},        {"", -1},
      {";", -1},         {"5;5", -1},
  };
  const int n = sizeof cases / sizeof cases[0];
  int base[3];
  for (int p = 0; p < 3; ++p) base[p] = EvExprPool::InUse(p);
  std::vector<EvExprInst*> plain(n), shared(n);
  for (int i = 0; i < n; ++i) {
    const char* text = cases[i].text;
    plain[i] = m.Compile(text, nullptr);
    const std::string plainError = m.GetLastError();
    shared[i] = m.CompileShared(text, nullptr);
    EXPECT_EQ(std::string(m.GetLastError()), plainError) << text;
    EvExprInst* again = m.CompileShared(text, nullptr);
    EXPECT_EQ(std::string(m.GetLastError()), plainError) << text;
    ASSERT_EQ(plain[i] == nullptr, cases[i].shares < 0) << text;
    ASSERT_EQ(shared[i] == nullptr, cases[i].shares < 0) << text;
    ASSERT_EQ(again == nullptr, cases[i].shares < 0) << text;
    if (!plain[i]) continue;
    EXPECT_NE(again, shared[i]) << text;
    EXPECT_EQ(ShareOne(again, shared[i]), cases[i].shares == 1) << text;
    EXPECT_EQ(again->m_pRoot == shared[i]->m_pRoot, cases[i].shares == 1) << text;
    EXPECT_EQ(plain[i]->m_uHolders, 0u) << text;
    EXPECT_EQ(Holders(again), cases[i].shares == 1 ? 2u : 0u) << text;
    for (EvExprInst* each : {shared[i], again}) {
      EXPECT_EQ(Describe(each->Evaluate(reinterpret_cast<uintptr_t>(&game))),
                Describe(plain[i]->Evaluate(reinterpret_cast<uintptr_t>(&game))))
          << text;
      char ra[64], rb[64];
      ASSERT_TRUE(m.EvalString(plain[i], ra, sizeof ra)) << text;
      ASSERT_TRUE(m.EvalString(each, rb, sizeof rb)) << text;
      EXPECT_STREQ(ra, rb) << text;
    }
    m.FreeExpr(again);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j)
      if (shared[i]) {
        EXPECT_FALSE(ShareOne(shared[i], shared[j])) << cases[i].text << " / " << cases[j].text;
        EXPECT_NE(shared[i]->m_pRoot, shared[j]->m_pRoot) << cases[i].text << " / " << cases[j].text;
        EXPECT_NE(plain[i]->m_pRoot, shared[j]->m_pRoot) << cases[i].text << " / " << cases[j].text;
      }
  // A list's instances are its own, whatever is shared meanwhile.
  EvExprList* list = m.CompileList("5;5", nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->m_pHead->m_uHolders, 0u);
  EXPECT_NE(list->m_pHead->m_pRoot, shared[0]->m_pRoot);
  EXPECT_NE(list->m_pHead, list->m_pTail);
  delete list;
  for (int i = 0; i < n; ++i) {
    m.FreeExpr(plain[i]);
    m.FreeExpr(shared[i]);
  }
  for (int p = 0; p < 3; ++p) EXPECT_EQ(EvExprPool::InUse(p), base[p]) << p;
}

// Holds taken and let go in a random order over many constants (the table
// grows and its entries move): a constant compiles to the instance held for
// it while anyone holds it, each instance goes with its last holder, and
// then nothing stays taken.
TEST_F(ExprTest, ASharedConstantLivesUntilItsLastHolderLetsGo) {
  enum { VALUES = 3000, STEPS = 40000 };
  const int insts = ex::g_pPools->insts.InUse();
  int base[3];
  for (int p = 0; p < 3; ++p) base[p] = EvExprPool::InUse(p);
  std::vector<std::vector<EvExprInst*>> holds(VALUES);
  const int holders = ex::g_pPools->holders.InUse();
  int live = 0, held = 0;
  uint32_t seed = 99;
  for (int step = 0; step < STEPS; ++step) {
    seed = seed * 1103515245u + 12345u;
    // Small values come often, so runs of the table form and break up.
    const int v = static_cast<int>((seed >> 8) % (step % 3 == 0 ? VALUES : 40));
    std::vector<EvExprInst*>& h = holds[v];
    if (((seed >> 4) & 3) != 0 || h.empty()) {
      const std::string text = std::to_string(v);
      EvExprInst* i = m.CompileShared(text.c_str(), nullptr);
      ASSERT_NE(i, nullptr) << v;
      if (h.empty()) {
        ++live;
      } else {
        ASSERT_TRUE(ShareOne(i, h.front())) << v;
      }
      h.push_back(i);
      ++held;
      ASSERT_EQ(Holders(i), h.size()) << v;
      ASSERT_EQ(i->Evaluate(0)->m_i, v);
    } else {
      m.FreeExpr(h.back());
      h.pop_back();
      --held;
      if (h.empty()) --live;
    }
    ASSERT_EQ(ex::g_pPools->insts.InUse(), insts + live) << step;
    ASSERT_EQ(ex::g_pPools->holders.InUse(), holders + held) << step;
  }
  for (std::vector<EvExprInst*>& h : holds)
    for (EvExprInst* i : h) m.FreeExpr(i);
  EXPECT_EQ(ex::g_pPools->insts.InUse(), insts);
  EXPECT_EQ(ex::g_pPools->holders.InUse(), holders);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(EvExprPool::InUse(p), base[p]) << p;
}

// The bit-operator switch is part of a text: a text it decides is shared
// only under the switch it was compiled with.
TEST_F(ExprTest, ASharedTextIsReadAsTheBitSwitchNowReadsIt) {
  m.EnableBitOperators(true);
  EvExprInst* bits = m.CompileShared("6 & 3", nullptr);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(Describe(bits->Evaluate(0)), "integer 2");
  m.EnableBitOperators(false);
  EXPECT_EQ(m.Compile("6 & 3", nullptr), nullptr);
  const std::string refused = m.GetLastError();
  EXPECT_EQ(m.CompileShared("6 & 3", nullptr), nullptr);
  EXPECT_EQ(std::string(m.GetLastError()), refused);
  EvExprInst* plainOff = m.CompileShared("6", nullptr);
  m.EnableBitOperators(true);
  EvExprInst* bitsAgain = m.CompileShared("6 & 3", nullptr);
  ASSERT_NE(bitsAgain, nullptr);
  EXPECT_TRUE(ShareOne(bitsAgain, bits));
  EvExprInst* plainOn = m.CompileShared("6", nullptr);
  EXPECT_FALSE(ShareOne(plainOn, plainOff));
  for (EvExprInst* i : {bits, bitsAgain, plainOff, plainOn}) m.FreeExpr(i);
}

// Each manager shares among its own holders. A manager that goes leaves the
// shared instances still held to their holders, who end them through
// another manager (or with a plain delete); a manager made afresh shares
// anew. The keeper holds the pools, which go with the last manager.
TEST(ExprShared, HeldInstancesOutliveTheirManagerAndANewManagerSharesAfresh) {
  const auto nodes = [] { return EvExprPool::InUse(EvExprPool::NODES); };
  EvExprManager keeper;
  const int holders = ex::g_pPools->holders.InUse();
  EvExprInst* mine = keeper.CompileShared("7", nullptr);
  EvExprInst* held[2];
  {
    EvExprManager gone;
    held[0] = gone.CompileShared("7", nullptr);
    held[1] = gone.CompileShared("7", nullptr);
    ASSERT_TRUE(mine && held[0] && held[1]);
    EXPECT_TRUE(ShareOne(held[0], held[1]));
    EXPECT_FALSE(ShareOne(mine, held[0]));
    EXPECT_EQ(nodes(), 2);
  }
  // Out of any table, still read by its two holders.
  EXPECT_EQ(ex::EvExprHolderInst::Of(held[0])->m_pShared->m_pAnalyser, nullptr);
  EXPECT_EQ(Holders(held[1]), 2u);
  {
    EvExprManager again;
    EvExprInst* fresh = again.CompileShared("7", nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(ShareOne(fresh, held[0]));
    EXPECT_FALSE(ShareOne(fresh, mine));
    EXPECT_EQ(Describe(fresh->Evaluate(0)), "integer 7");
    EXPECT_EQ(nodes(), 3);
    again.FreeExpr(held[0]);
    EXPECT_EQ(Holders(held[1]), 1u);
    EXPECT_EQ(nodes(), 3);
    delete held[1];
    EXPECT_EQ(nodes(), 2);
    EvExprInst* freshAgain = again.CompileShared("7", nullptr);
    EXPECT_TRUE(ShareOne(freshAgain, fresh));
    again.FreeExpr(fresh);
    keeper.FreeExpr(freshAgain);
  }
  EXPECT_EQ(nodes(), 1);
  EvExprInst* other = keeper.CompileShared("7", nullptr);
  EXPECT_TRUE(ShareOne(other, mine));
  keeper.FreeExpr(mine);
  EXPECT_EQ(Describe(other->Evaluate(0)), "integer 7");
  keeper.FreeExpr(other);
  EXPECT_EQ(nodes(), 0);
  EXPECT_EQ(ex::g_pPools->holders.InUse(), holders);
}

// A root set by hand on a holder's instance is the holder's: evaluation
// follows it (with a flat form of its own), FreeExpr frees it, and the
// shared tree and flat form stay for the other holders.
TEST_F(ExprTest, ARootSetByHandOnAHoldersInstanceIsTheHolders) {
  int base[3];
  for (int p = 0; p < 3; ++p) base[p] = EvExprPool::InUse(p);
  EvExprInst* mine = m.CompileShared("5", nullptr);
  EvExprInst* other = m.CompileShared("5", nullptr);
  EvExprInst* donor = m.Compile("iMin(3, 4)", nullptr);
  ASSERT_TRUE(mine && other && donor);
  ASSERT_TRUE(ShareOne(mine, other));
  mine->m_pRoot = donor->m_pRoot;
  donor->m_pRoot = nullptr;
  m.FreeExpr(donor);
  const uintptr_t context = reinterpret_cast<uintptr_t>(&game);
  EXPECT_EQ(Describe(mine->Evaluate(context)), "integer 3");
  EXPECT_NE(mine->m_pCode, other->m_pCode);
  EXPECT_EQ(Describe(other->Evaluate(context)), "integer 5");
  m.FreeExpr(mine);
  EXPECT_EQ(Describe(other->Evaluate(context)), "integer 5");
  m.FreeExpr(other);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(EvExprPool::InUse(p), base[p]) << p;
}

// A holder may end its instance with a plain delete, as any compiled
// instance: the other holders of the same text read on, the text compiles
// again to what they read, and once all are gone nothing stays taken.
TEST_F(ExprTest, AHolderThatDeletesItsSharedConstantLeavesTheOthersTheirs) {
  const int insts = ex::g_pPools->insts.InUse();
  int base[3];
  for (int p = 0; p < 3; ++p) base[p] = EvExprPool::InUse(p);
  for (const char* text : {"1", "2 > 1", "7.5", "'c'"}) {
    SCOPED_TRACE(text);
    EvExprInst* first = m.CompileShared(text, nullptr);
    EvExprInst* second = m.CompileShared(text, nullptr);
    ASSERT_TRUE(first && second);
    const std::string value = Describe(second->Evaluate(0));
    char before[64], after[64];
    ASSERT_TRUE(m.EvalString(second, before, sizeof before));
    delete first;
    EXPECT_EQ(Describe(second->Evaluate(0)), value);
    EvExprInst* third = m.CompileShared(text, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Describe(third->Evaluate(0)), value);
    m.FreeExpr(second);
    EXPECT_EQ(Describe(third->Evaluate(0)), value);
    ASSERT_TRUE(m.EvalString(third, after, sizeof after));
    EXPECT_STREQ(after, before);
    m.FreeExpr(third);
  }
  EXPECT_EQ(ex::g_pPools->insts.InUse(), insts);
  // A plain delete leaves the tree, as for any instance; here the tree is
  // the shared one, which goes with the last holder.
  for (int p = 0; p < 3; ++p) EXPECT_EQ(EvExprPool::InUse(p), base[p]) << p;
}

// ---- constants held in place ------------------------------------------------------------

// Each text compiles, fails, evaluates (through the instance and through the
// manager, twice) and renders the same through CompileInPlace as through
// Compile, and again when compiled a second time; exactly the texts of one
// constant without text are held in place, taking no pool nodes or values.
TEST_F(ExprTest, InPlaceCompilationAgreesWithCompilationAndHoldsOnlyConstantsWithoutText) {
  const struct {
    const char* text;
    int placed;  // 1: held in place, 0: compiled as Compile does, -1: fails
  } cases[] = {
      {"5", 1},          {"05", 1},          {"-7", 1},          {"-0", 1},
      {"123456789", 1},  {"1234567890", 1},  {"4294967295", 1},  {"-2147483648", 1},
      {"99999999999", 1}, {"5.0", 1},        {"-0.0", 1},        {"2.50", 1},
      {"2 + 3", 1},      {"1 < 2", 1},       {"2 > 1", 1},       {"!0", 1},
      {"'c'", 1},        {"(((((((7)))))))", 1}, {"1+2+3+4+5+6+7+8+9", 1}, {"7 / 2", 1},
      {"7.0 / 2", 1},    {"1 > 2 || 3 > 2", 1}, {" 5", 1},        {"5 ", 1},
      {"\"s\"", 0},      {"GetLev", 0},      {"GetLev * 2", 0},  {"iMin(3, 4)", 0},
      {"1 < GetLev", 0}, {"1 / 0", -1},      {"1 +", -1},        {"", -1},
      {"-", -1},         {"5;5", -1},        {"1.2.3", -1},      {"- 5", 1},
  };
  const int n = sizeof cases / sizeof cases[0];
  int base[3];
  for (int p = 0; p < 3; ++p) base[p] = EvExprPool::InUse(p);
  const uintptr_t context = reinterpret_cast<uintptr_t>(&game);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < n; ++i) {
      const char* text = cases[i].text;
      SCOPED_TRACE(text);
      EvExprInst* plain = m.Compile(text, nullptr);
      const std::string plainError = m.GetLastError();
      const int nodes = EvExprPool::InUse(EvExprPool::NODES);
      const int values = EvExprPool::InUse(EvExprPool::VALUES);
      EvExprInst* placed = m.CompileInPlace(text, nullptr);
      EXPECT_EQ(std::string(m.GetLastError()), plainError);
      ASSERT_EQ(plain == nullptr, cases[i].placed < 0);
      ASSERT_EQ(placed == nullptr, cases[i].placed < 0);
      if (!plain) continue;
      EXPECT_EQ(placed->m_uHolders, cases[i].placed == 1 ? 2u : 0u);
      if (cases[i].placed == 1) {
        EXPECT_EQ(EvExprPool::InUse(EvExprPool::NODES), nodes);
        EXPECT_EQ(EvExprPool::InUse(EvExprPool::VALUES), values);
        EXPECT_EQ(placed->m_pRoot->m_iType, ex::EO_CONST);
      }
      const std::string want = Describe(plain->Evaluate(context));
      EXPECT_EQ(Describe(placed->Evaluate(context)), want);
      EXPECT_EQ(placed->m_context, context);
      EXPECT_EQ(Describe(m.Evaluate(placed, context)), want);
      char ra[64], rb[64];
      ASSERT_TRUE(m.EvalString(plain, ra, sizeof ra));
      ASSERT_TRUE(m.EvalString(placed, rb, sizeof rb));
      EXPECT_STREQ(ra, rb);
      // The second round ends its instances with a plain delete.
      if (round == 0) {
        m.FreeExpr(placed);
      } else {
        // A plain delete leaves a tree of the pools to its owner.
        ex::EvExprNode* tree = cases[i].placed == 1 ? nullptr : placed->m_pRoot;
        delete placed;
        ex::FreeNode(tree);
      }
      m.FreeExpr(plain);
    }
  }
  for (int p = 0; p < 3; ++p) EXPECT_EQ(EvExprPool::InUse(p), base[p]) << p;
}

// A value read with text (a string) renders and evaluates through a held
// constant's value only when it is one; an evaluation of a constant after a
// string result leaves no text behind, and a root set by hand on a held
// constant is evaluated, rendered and freed as that root.
TEST_F(ExprTest, AHeldConstantFollowsARootSetByHandAndReturnsToItsOwn) {
  const uintptr_t context = reinterpret_cast<uintptr_t>(&game);
  const int nodes = EvExprPool::InUse(EvExprPool::NODES);
  EvExprInst* text = Compile("\"abc\"");
  ASSERT_NE(text, nullptr);
  const int texts = EvExprPool::InUse(EvExprPool::TEXTS);
  EXPECT_EQ(Describe(text->Evaluate(context)), "string abc");
  EXPECT_EQ(EvExprPool::InUse(EvExprPool::TEXTS), texts + 1);
  EvExprInst* held = m.CompileInPlace("12", nullptr);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->m_uHolders, 2u);
  EXPECT_EQ(Describe(held->Evaluate(context)), "integer 12");
  EXPECT_EQ(EvExprPool::InUse(EvExprPool::TEXTS), texts);
  ex::EvExprNode* own = held->m_pRoot;
  EvExprInst* formula = m.Compile("GetLev * 3", nullptr);
  ASSERT_NE(formula, nullptr);
  held->m_pRoot = formula->m_pRoot;
  formula->m_pRoot = nullptr;
  m.FreeExpr(formula);
  EXPECT_EQ(Describe(held->Evaluate(context)), "integer 21");
  char rendered[64];
  ASSERT_TRUE(m.EvalString(held, rendered, sizeof rendered));
  char want[64];
  EvExprInst* again = m.Compile("GetLev * 3", nullptr);
  ASSERT_TRUE(m.EvalString(again, want, sizeof want));
  m.FreeExpr(again);
  EXPECT_STREQ(rendered, want);
  EXPECT_NE(held->m_pCode, nullptr);
  // Back to its own tree: the constant again.
  ex::EvExprNode* set = held->m_pRoot;
  held->m_pRoot = own;
  EXPECT_EQ(Describe(held->Evaluate(context)), "integer 12");
  held->m_pRoot = set;
  EXPECT_EQ(Describe(held->Evaluate(context)), "integer 21");
  // FreeExpr frees the root set by hand with it.
  m.FreeExpr(held);
  EXPECT_EQ(EvExprPool::InUse(EvExprPool::NODES), nodes + 1);  // "abc" is still held
}

// A formula that folded to a constant is read the same when it comes again,
// and the bit-operator switch still decides it: a text is never answered
// from what it folded to under the other setting.
TEST_F(ExprTest, AFoldedTextIsReadAsTheBitSwitchNowReadsIt) {
  const char* const texts[] = {"6 & 3", "5 | 2", "6 ^ 3", "~5", "1 > 2 | 1", "6 & 3 > 1", "!5 | 2"};
  bool differs = false;
  for (int round = 0; round < 4; ++round) {
    const bool bits = round % 2 == 0;
    m.EnableBitOperators(bits);
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(text) + (bits ? " with bit operators" : " without"));
      EvExprInst* plain = m.Compile(text, nullptr);
      const std::string plainError = m.GetLastError();
      EvExprInst* placed = m.CompileInPlace(text, nullptr);
      EXPECT_EQ(std::string(m.GetLastError()), plainError);
      ASSERT_EQ(placed == nullptr, plain == nullptr);
      if (!plain) continue;
      const std::string want = Describe(plain->Evaluate(0));
      EXPECT_EQ(Describe(placed->Evaluate(0)), want);
      m.EnableBitOperators(!bits);
      EvExprInst* other = m.Compile(text, nullptr);
      if (!other || Describe(other->Evaluate(0)) != want) differs = true;
      m.FreeExpr(other);
      m.EnableBitOperators(bits);
      m.FreeExpr(placed);
      m.FreeExpr(plain);
    }
  }
  // The switch decides some of the texts.
  EXPECT_TRUE(differs);
  m.EnableBitOperators(false);
}

// Many different folded texts (more than are kept as folded): each still
// compiles to what Compile gives.
TEST_F(ExprTest, EveryFoldedTextReadsWhatItsCompilationReads) {
  std::vector<EvExprInst*> held;
  for (int round = 0; round < 2; ++round) {
    for (int v = 0; v < 5000; v += (round == 0 ? 1 : 7)) {
      const std::string text = std::to_string(v) + " > " + std::to_string(v % 97);
      EvExprInst* placed = m.CompileInPlace(text.c_str(), nullptr);
      EvExprInst* plain = m.Compile(text.c_str(), nullptr);
      ASSERT_TRUE(placed && plain) << text;
      ASSERT_EQ(Describe(placed->Evaluate(0)), Describe(plain->Evaluate(0))) << text;
      m.FreeExpr(plain);
      held.push_back(placed);
    }
  }
  for (EvExprInst* i : held) m.FreeExpr(i);
}

TEST(ExprPool, LivesWhileAnyManagerLives) {
  EXPECT_EQ(EvExprPool::Capacity(EvExprPool::NODES), 0);
  {
    EvExprManager first;
    EvExprInst* i;
    {
      EvExprManager second;
      i = first.Compile("1 + 2", nullptr);
      ASSERT_NE(i, nullptr);
      EXPECT_EQ(EvExprPool::Capacity(EvExprPool::NODES), 1000);
      EXPECT_EQ(EvExprPool::InUse(EvExprPool::NODES), 1);
    }
    EXPECT_EQ(EvExprPool::InUse(EvExprPool::NODES), 1);
    first.FreeExpr(i);
    first.FreeExpr(nullptr);
    EXPECT_EQ(EvExprPool::InUse(EvExprPool::NODES), 0);
  }
  EXPECT_EQ(EvExprPool::Capacity(EvExprPool::NODES), 0);
}

TEST(ExprOperators, NamesAndTable) {
  EvExprManager m;
  const char* names[] = {"",   "非",   "负",   "加", "乘", "除",    "模",    "减",    "小于",  "小于等于", "大于",
                         "大于等于", "等于", "不等于", "与", "或", "BIT非", "BIT与", "BIT或", "异或", ""};
  for (int id = 0; id <= ex::BO_MAX; ++id) EXPECT_STREQ(m.GetOperatorName(id), names[id]) << id;
  EXPECT_STREQ(m.GetOperatorName(-1), "");
  EXPECT_EQ(ex::eExprOP_BinOP_map[ex::EO_MAX - 1], ex::BO_MAX);
  EXPECT_EQ(ex::eExprOP_BinOP_map[ex::EO_ADD], ex::BO_ADD);
  EXPECT_EQ(ex::eExprOP_BinOP_map[ex::EO_SUB], ex::BO_SUB);
  EXPECT_EQ(ex::eExprOP_BinOP_map[ex::EO_BITNOT], ex::BO_BITNOT);
  EXPECT_EQ(ex::eExprOP_BinOP_map[ex::EO_OR], ex::BO_OR);
}

}  // namespace
