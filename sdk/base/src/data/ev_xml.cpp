#include "base/data/ev_xml.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "base/data/ev_archive.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_memory.h"
#include "base/data/ev_path.h"
#include "base/core/ev_str.h"
#include "base/core/ev_text_util.h"
#include "base/core/ev_unicode.h"
#include "ev_doc_text.h"
#include "data/ev_doc_save.h"
#include "data/ev_file_private.h"

using ev_base::EvArchive;
using ev_base::EvMemPacket;

namespace {

const char kStringSourceName[] = "字符串";
const char kArchiveSourceName[] = "arc";

// ---- character classes of the parser ----

enum {
  CLASS_SPACE = 1,       // space, tab, CR, LF
  CLASS_NAME_START = 2,  // A-Z, a-z, 0x5F-0x7F
  CLASS_NAME = 4,        // the above and digits
  CLASS_NAME_END = 8,    // whitespace, / < = > ? and the end of the text
  CLASS_TEXT_STOP = 16,  // the end of the text, '<' and '&'
  CLASS_VALUE_STOP = 32, // the end of the text, '"', '&' and bytes from 0x80
};

struct CharClasses {
  uint8_t c[256];
  CharClasses() {
    memset(c, 0, sizeof c);
    for (int i : {' ', '\t', '\r', '\n'}) c[i] |= CLASS_SPACE | CLASS_NAME_END;
    for (int i = 'A'; i <= 'Z'; ++i) c[i] |= CLASS_NAME_START | CLASS_NAME;
    for (int i = 'a'; i <= 'z'; ++i) c[i] |= CLASS_NAME_START | CLASS_NAME;
    for (int i = 0x5F; i <= 0x7F; ++i) c[i] |= CLASS_NAME_START | CLASS_NAME;
    for (int i = '0'; i <= '9'; ++i) c[i] |= CLASS_NAME;
    for (int i : {int(0), int('/'), int('<'), int('='), int('>'), int('?')}) c[i] |= CLASS_NAME_END;
    for (int i : {int(0), int('<'), int('&')}) c[i] |= CLASS_TEXT_STOP;
    for (int i : {int(0), int('"'), int('&')}) c[i] |= CLASS_VALUE_STOP;
    for (int i = 0x80; i < 256; ++i) c[i] |= CLASS_VALUE_STOP;
  }
};

const CharClasses kClasses;

inline bool Is(char ch, int cls) { return (kClasses.c[static_cast<uint8_t>(ch)] & cls) != 0; }

// The five predefined entities; 0 when p (at '&') starts none of them.
int Entity(const char* p, char* out) {
  switch (p[1]) {
    case 'l':
      if (p[2] == 't' && p[3] == ';') return *out = '<', 4;
      break;
    case 'g':
      if (p[2] == 't' && p[3] == ';') return *out = '>', 4;
      break;
    case 'a':
      if (p[2] == 'm' && p[3] == 'p' && p[4] == ';') return *out = '&', 5;
      if (p[2] == 'p' && p[3] == 'o' && p[4] == 's' && p[5] == ';') return *out = '\'', 6;
      break;
    case 'q':
      if (p[2] == 'u' && p[3] == 'o' && p[4] == 't' && p[5] == ';') return *out = '"', 6;
      break;
  }
  return 0;
}

bool IsLead(char c) { return EvIsDBCSLeadByte(static_cast<uint8_t>(c)); }

}  // namespace

// ---- EvXmlParser ----------------------------------------------------------------

EvXmlParser::EvXmlParser() : m_pToken(m_inlineToken) {}

EvXmlParser::~EvXmlParser() {
  if (m_pToken != m_inlineToken) free(m_pToken);
}

void EvXmlParser::Reserve(size_t extra) {
  size_t need = m_tokenLength + extra + 1;
  if (need <= m_tokenCapacity) return;
  // 4096 inside the parser, then 8192 on the heap, then 4096 more each time.
  size_t capacity = m_pToken == m_inlineToken ? 2 * INLINE_TOKEN : m_tokenCapacity + INLINE_TOKEN;
  if (capacity < need) capacity += (need - capacity + INLINE_TOKEN - 1) / INLINE_TOKEN * INLINE_TOKEN;
  char* block;
  if (m_pToken == m_inlineToken) {
    block = static_cast<char*>(malloc(capacity));
    if (block) memcpy(block, m_pToken, m_tokenLength);
  } else {
    block = static_cast<char*>(realloc(m_pToken, capacity));
  }
  if (!block) EvRaiseError("EvXmlParser: no memory for a token of %zu bytes", need);
  m_pToken = block;
  m_tokenCapacity = capacity;
}

void EvXmlParser::PushRun(const char* run, size_t n) {
  if (n == 0) return;
  if (m_tokenLength + n + 1 > m_tokenCapacity) Reserve(n);
  memcpy(m_pToken + m_tokenLength, run, n);
  m_tokenLength += n;
}

bool EvXmlParser::Fail(const char* message, const char* position) {
  const char* start = m_pStart;
  // Line and column as the reader counts them right after taking the
  // character at the position (after the last one, at the end of the text):
  // LF starts a line, CR and LF put the column to 0, every other byte adds 1.
  const char* last = *position ? position + 1 : position;
  int line = 1, column = 1;
  for (const char* p = start; p < last; ++p) {
    if (*p == '\n') {
      ++line;
      column = 0;
    } else if (*p == '\r') {
      column = 0;
    } else {
      ++column;
    }
  }
  // The excerpt: the position's line from at most 20 bytes before it,
  // whole characters only, 30 bytes or a little more.
  const char* lineStart = start;
  for (const char* p = start; p < position;) {
    if (IsLead(*p) && p[1]) {
      p += 2;
      continue;
    }
    if (*p == '\r' || *p == '\n') lineStart = p + 1;
    ++p;
  }
  while (position - lineStart > 20) lineStart += (IsLead(*lineStart) && lineStart[1]) ? 2 : 1;
  char excerpt[40];
  int copied = 0;
  int caret = 0;
  const char* p = lineStart;
  for (; *p && *p != '\r' && *p != '\n' && copied < 30;) {
    int width = (IsLead(*p) && p[1]) ? 2 : 1;
    if (p <= position && position < p + width) caret = copied;
    for (int i = 0; i < width; ++i) excerpt[copied++] = *p++;
  }
  // A position at the line's end or the text's end is never met: caret 0.
  excerpt[copied] = 0;
  m_pHandler->OnError(m_pHandler->GetFileName(), message, line, column, excerpt, caret);
  return false;
}

bool EvXmlParser::EndOfText(const char*) {
  m_ended = true;
  return true;
}

bool EvXmlParser::ReadName(const char*& p) {
  if (!Is(*p, CLASS_NAME_START))
    return Fail(Is(*p, CLASS_SPACE) ? "该位置上不允许有空白。" : "名称以无效字符开头。", p);
  const char* s = p++;
  while (Is(*p, CLASS_NAME)) ++p;
  if (!Is(*p, CLASS_NAME_END)) return Fail("名称包含无效字符。", p);
  m_tokenLength = 0;
  PushRun(s, static_cast<size_t>(p - s));
  return true;
}

bool EvXmlParser::ReadValue(const char*& p) {
  const char* start = p++;
  m_tokenLength = m_tokenKeep;
  for (;;) {
    const char* s = p;
    while (!Is(*p, CLASS_VALUE_STOP)) ++p;
    PushRun(s, static_cast<size_t>(p - s));
    const char c = *p;
    if (c == 0) return Fail("字符串文字未关闭。", start);
    if (c == '"') {
      if (p[1] == '"') {
        Push('"');
        p += 2;
        continue;
      }
      if (p[1] == 0) return Fail("字符串文字未关闭。", start);
      ++p;
      return true;
    }
    if (c == '&') {
      char decoded;
      int n = Entity(p, &decoded);
      Push(n ? decoded : '&');
      p += n ? n : 1;
      continue;
    }
    if (IsLead(c)) {
      if (p[1] == 0) return Fail("中文文字未关闭。", p + 1);
      PushRun(p, 2);
      p += 2;
      continue;
    }
    Push(c);
    ++p;
  }
}

bool EvXmlParser::ReadText(const char*& p, const char** firstNonBlank) {
  m_tokenLength = 0;
  while (Is(*p, CLASS_SPACE)) ++p;
  *firstNonBlank = p;
  for (;;) {
    const char* s = p;
    while (!Is(*p, CLASS_TEXT_STOP)) ++p;
    PushRun(s, static_cast<size_t>(p - s));
    if (*p != '&') break;
    char decoded;
    int n = Entity(p, &decoded);
    Push(n ? decoded : '&');
    p += n ? n : 1;
  }
  // Entities never stand for whitespace, so the decoded end trims as the text.
  while (m_tokenLength > 0 && Is(m_pToken[m_tokenLength - 1], CLASS_SPACE)) --m_tokenLength;
  return true;
}

// Tokens of a start tag.
enum { TAG_ERROR, TAG_END, TAG_CLOSE, TAG_EMPTY, TAG_EQUALS, TAG_NAME, TAG_VALUE };

int EvXmlParser::ReadTagToken(const char*& p) {
  const char c = *p;
  if (c == 0) return TAG_END;
  if (c == '>') {
    ++p;
    return TAG_CLOSE;
  }
  if (c == '/') {
    ++p;
    if (*p == '>') {
      ++p;
      return TAG_EMPTY;
    }
    if (*p == 0) return Fail("元素未关闭。", p), TAG_ERROR;
    if (Is(*p, CLASS_SPACE)) return Fail("该位置上不允许有空白。", p), TAG_ERROR;
    return Fail("该位置上应有字符 '>'。", p), TAG_ERROR;
  }
  if (c == '=') {
    ++p;
    return TAG_EQUALS;
  }
  if (c == '"') return ReadValue(p) ? TAG_VALUE : TAG_ERROR;
  if (Is(c, CLASS_NAME_START)) return ReadName(p) ? TAG_NAME : TAG_ERROR;
  Fail("名称以无效字符开头。", p);
  return TAG_ERROR;
}

bool EvXmlParser::ReadStartTag(const char*& p, const char* open, bool* empty) {
  const char* nameStart = p;
  if (!ReadName(p)) return false;
  if (m_depth == 0 && m_rootSeen) return Fail("XML 文档只能有一个顶层元素。", open);
  if (m_tokenLength >= 128) return Fail("标记的名字长度必须小于128。", nameStart);
  m_rootSeen = true;
  const char* name = Token();
  m_openStarts.push_back(m_openNames.size());
  m_openNames.append(name, m_tokenLength + 1);
  m_pHandler->OnStartElement(name);
  for (;;) {
    while (Is(*p, CLASS_SPACE)) ++p;
    const char* at = p;
    switch (ReadTagToken(p)) {
      case TAG_ERROR: return false;
      case TAG_END: return Fail("元素未关闭。", p);
      case TAG_CLOSE:
        m_pHandler->OnStartTagEnd();
        ++m_depth;
        *empty = false;
        return true;
      case TAG_EMPTY:
        m_pHandler->OnEmptyElementEnd();
        m_openNames.resize(m_openStarts.back());
        m_openStarts.pop_back();
        *empty = true;
        return true;
      case TAG_NAME: {
        if (m_tokenLength >= 256) return Fail("属性名的长度必须小于256。", at);
        // The value is read into the token behind the name and its NUL.
        const size_t nameLength = m_tokenLength;
        Push(0);
        while (Is(*p, CLASS_SPACE)) ++p;
        at = p;
        int t = ReadTagToken(p);
        if (t == TAG_ERROR) return false;
        if (t == TAG_END) return Fail("元素未关闭。", p);
        if (t != TAG_EQUALS) return Fail("在属性和属性值之间缺少等号。", at);
        while (Is(*p, CLASS_SPACE)) ++p;
        at = p;
        m_tokenKeep = nameLength + 1;
        t = ReadTagToken(p);
        m_tokenKeep = 0;
        if (t == TAG_ERROR) return false;
        if (t == TAG_END) return Fail("元素未关闭。", p);
        if (t != TAG_VALUE) return Fail("应有一个字符串文字, 但找不到左引号。", at);
        const char* value = Token() + nameLength + 1;
        m_pHandler->OnAttribute(m_pToken, value);
        break;
      }
      default: return Fail("名称以无效字符开头。", at);
    }
  }
}

bool EvXmlParser::ReadEndTag(const char*& p, const char* open) {
  ++p;  // '/'
  if (*p == 0) return EndOfText(p);
  const char* nameStart = p;
  if (!ReadName(p)) return false;
  while (Is(*p, CLASS_SPACE)) ++p;
  if (*p == 0) return Fail("End 元素缺少 '>' 字符。", p);
  if (*p != '>') return Fail("结束标记中不能包含除名称外的其他字符。", p);
  ++p;
  if (m_depth == 0) return Fail("该位置上不应存在结束标记。", open);
  if (m_tokenLength >= 128) return Fail("结束标记的名字长度必须小于128。", nameStart);
  const char* expected = m_openNames.c_str() + m_openStarts.back();
  const char* name = Token();
  if (strcmp(name, expected) != 0) {
    // Both names are shorter than 128 bytes here.
    char message[400];
    snprintf(message, sizeof message, "结束标记 '%s' 与开始标记 '%s' 不匹配。", name, expected);
    return Fail(message, open);
  }
  m_pHandler->OnEndElement(name);
  m_openNames.resize(m_openStarts.back());
  m_openStarts.pop_back();
  --m_depth;
  return true;
}

bool EvXmlParser::ReadComment(const char*& p, const char* open) {
  ++p;  // '!'
  for (int i = 0; i < 2; ++i) {
    if (*p == 0) return EndOfText(p);
    if (*p != '-') return Fail("注释中存在语法错误。", p);
    ++p;
  }
  // Ends at "-->"; a third hyphen right before it keeps the comment open.
  int hyphens = 0;
  for (;;) {
    const char c = *p;
    if (c == 0) return Fail("注释未关闭。", open);
    ++p;
    if (c == '-') {
      ++hyphens;
    } else if (c == '>' && hyphens == 2) {
      break;
    } else {
      hyphens = 0;
    }
  }
  m_pHandler->OnComment("");
  return true;
}

bool EvXmlParser::ReadInstruction(const char*& p) {
  ++p;  // '?'
  if (*p == 0) return EndOfText(p);
  if (!ReadName(p)) return false;
  Push(' ');
  // The text is the target, a space, then what follows it as written; but a
  // run of whitespace right after the target keeps only its first byte. The
  // document writes its declaration behind "<?xml ", so every load-and-save
  // would otherwise add one more space, until the line no longer fits.
  if (Is(*p, CLASS_SPACE)) {
    Push(*p++);
    while (Is(*p, CLASS_SPACE)) ++p;
  }
  bool question = false;
  for (;;) {
    const char c = *p;
    if (c == 0) return EndOfText(p);
    if (c == '>') {
      if (question) {
        ++p;
        break;
      }
      return Fail("处理指令未关闭。", p);
    }
    if (c == '<' && !question) return Fail("处理指令未关闭。", p);
    if (question) Push('?');
    question = c == '?';
    if (!question) Push(c);
    ++p;
  }
  m_pHandler->OnDeclaration(Token());
  return true;
}

bool EvXmlParser::Parse(ev_base::EvXml* handler, const char* text) {
  EV_ASSERT(handler!=NULL);
  m_pHandler = handler;
  m_pStart = text ? text : "";
  m_depth = 0;
  m_rootSeen = false;
  m_ended = false;
  m_tokenLength = 0;
  m_tokenKeep = 0;
  m_openNames.clear();
  m_openStarts.clear();
  const char* p = m_pStart;
  for (;;) {
    const char* first = nullptr;
    ReadText(p, &first);
    if (m_tokenLength > 0) {
      if (m_depth == 0) return Fail("XML 文档的顶层无效。", first);
      m_pHandler->OnText(Token());
    }
    if (*p == 0) return m_depth == 0 ? true : Fail("元素未关闭。", p);
    const char* open = p++;  // '<'
    bool ok;
    switch (*p) {
      case 0: return Fail("声明未关闭。", p);
      case '!': ok = ReadComment(p, open); break;
      case '?': ok = ReadInstruction(p); break;
      case '/': ok = ReadEndTag(p, open); break;
      default: {
        bool empty = false;
        ok = ReadStartTag(p, open, &empty);
        break;
      }
    }
    if (!ok) return false;
    if (m_ended) return m_depth == 0 ? true : Fail("元素未关闭。", p);
  }
}

// ---- EvXml --------------------------------------------------------------------------

namespace ev_base {

EvXml::EvXml() {}
EvXml::~EvXml() {}

void EvXml::OnError(const char* fileName, const char* message, int line, int column,
                    const char* excerpt, int caret) {
  m_strLastError = EvDocErrorText("XML", fileName, message, line, column, excerpt, caret);
}

void EvXml::OnDeclaration(const char*) {}
void EvXml::OnStartElement(const char*) {}
void EvXml::OnStartTagEnd() {}
void EvXml::OnEmptyElementEnd() {}
void EvXml::OnAttribute(const char*, const char*) {}
void EvXml::OnEndElement(const char*) {}
void EvXml::OnText(const char*) {}
void EvXml::OnComment(const char*) {}

}  // namespace ev_base

// ---- EvXmlNode: structure ----------------------------------------------------------

EvXmlNode::EvXmlNode(int kind, const char* name) : m_iKind(kind), m_strName(name ? name : "") {}

EvXmlNode::~EvXmlNode() { FreeChildren(this); }

// Deep trees are freed without recursion and without a stack of their own:
// the children of the node taken from the front of the chain are spliced in
// before its next sibling, so the chain walks the whole subtree once.
void EvXmlNode::FreeChildren(EvXmlNode* node) {
  EvXmlNode* chain = node->m_pFirstChild;
  node->m_pFirstChild = node->m_pLastChild = nullptr;
  while (chain) {
    EvXmlNode* n = chain;
    if (n->m_pFirstChild) {
      n->m_pLastChild->m_pNextSibling = n->m_pNextSibling;
      chain = n->m_pFirstChild;
    } else {
      chain = n->m_pNextSibling;
    }
    n->m_pFirstChild = n->m_pLastChild = nullptr;
    delete n;
  }
}

void EvXmlNode::Append(EvXmlNode* child) {
  child->m_pParent = this;
  child->m_pNextSibling = nullptr;
  if (m_pLastChild)
    m_pLastChild->m_pNextSibling = child;
  else
    m_pFirstChild = child;
  m_pLastChild = child;
}

EvXmlNode* EvXmlNode::FindChild(const char* szTagName) const {
  EV_ASSERT(szTagName);
  for (EvXmlNode* c = m_pFirstChild; c; c = c->m_pNextSibling)
    if (c->m_iKind == ELEMENT && c->m_strName == szTagName) return c;
  return nullptr;
}

EvXmlNode* EvXmlNode::GetChildAt(int index) const {
  if (index < 0) return nullptr;
  EvXmlNode* c = m_pFirstChild;
  for (; c && index > 0; --index) c = c->m_pNextSibling;
  return c;
}

void EvXmlNode::ReverseChildren() {
  EvXmlNode* previous = nullptr;
  EvXmlNode* c = m_pFirstChild;
  m_pLastChild = c;
  while (c) {
    EvXmlNode* next = c->m_pNextSibling;
    c->m_pNextSibling = previous;
    previous = c;
    c = next;
  }
  m_pFirstChild = previous;
}

EvXmlNode* EvXmlNode::AddChild(const char* szTagName) {
  EV_ASSERT(szTagName);
  EvXmlNode* child = new EvXmlNode(ELEMENT, szTagName);
  Append(child);
  return child;
}

EvXmlNode* EvXmlNode::AddText(const char* szItemContent) {
  EV_ASSERT(szItemContent);
  EvXmlNode* child = new EvXmlNode(TEXT, szItemContent);
  Append(child);
  return child;
}

bool EvXmlNode::RemoveChild(const char* szTagName, bool all) {
  EV_ASSERT(szTagName);
  bool removed = false;
  EvXmlNode* previous = nullptr;
  for (EvXmlNode* c = m_pFirstChild; c;) {
    EvXmlNode* next = c->m_pNextSibling;
    if (c->m_iKind == ELEMENT && c->m_strName == szTagName) {
      if (previous)
        previous->m_pNextSibling = next;
      else
        m_pFirstChild = next;
      if (m_pLastChild == c) m_pLastChild = previous;
      c->m_pNextSibling = nullptr;
      delete c;
      removed = true;
      if (!all) break;
    } else {
      previous = c;
    }
    c = next;
  }
  return removed || all;
}

bool EvXmlNode::RemoveText(const char* text) {
  if (!text) return false;
  EvXmlNode* previous = nullptr;
  for (EvXmlNode* c = m_pFirstChild; c; previous = c, c = c->m_pNextSibling) {
    if (c->m_iKind != TEXT || c->m_strName != text) continue;
    if (previous)
      previous->m_pNextSibling = c->m_pNextSibling;
    else
      m_pFirstChild = c->m_pNextSibling;
    if (m_pLastChild == c) m_pLastChild = previous;
    c->m_pNextSibling = nullptr;
    delete c;
    return true;
  }
  return false;
}

// ---- EvXmlNode: attributes ----------------------------------------------------------

void EvXmlNode::SortAttributes() const {
  if (m_bSorted) return;
  m_bIndexed = false;
  std::stable_sort(m_attributes.begin(), m_attributes.end(),
                   [](const Attribute& a, const Attribute& b) { return a.first < b.first; });
  // Of a repeated name the last value written stays.
  size_t out = 0;
  const size_t n = m_attributes.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 1 < n && m_attributes[i + 1].first == m_attributes[i].first) continue;
    if (out != i) m_attributes[out] = std::move(m_attributes[i]);
    ++out;
  }
  m_attributes.resize(out);
  m_bSorted = true;
}

void EvXmlNode::AppendAttribute(const char* name, const char* value) {
  if (!name) name = "";
  if (!value) value = "";
  if (m_bSorted && !m_attributes.empty() && !(m_attributes.back().first < name)) m_bSorted = false;
  m_attributes.emplace_back(name, value);
  m_bIndexed = false;
}

__attribute__((noinline)) void EvXmlNode::IndexNames() const {
  m_nameMask = 0;
  const size_t n = m_attributes.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string& name = m_attributes[i].first;
    const uint32_t k = EvXmlName::Key(name.c_str(), name.size());
    if (i < HASHED_NAMES) m_nameHashes[i] = k;
    m_nameMask |= EvXmlName::Bits(k);
  }
  m_bIndexed = true;
}

// Most look-ups end at the mask; what gets past it is searched here, out
// of line, so the common path saves no registers.
__attribute__((noinline)) const EvXmlNode::Attribute* EvXmlNode::Search(const EvXmlName& name) const {
  const size_t count = m_attributes.size();
  if (count <= HASHED_NAMES) {
    // Names are unique once sorted, so the first equal one is the answer.
    for (size_t i = 0; i < count; ++i)
      if (m_nameHashes[i] == name.key && m_attributes[i].first.size() == name.length &&
          memcmp(m_attributes[i].first.data(), name.text, name.length) == 0)
        return &m_attributes[i];
    return nullptr;
  }
  size_t low = 0;
  size_t high = count;
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    const int order = strcmp(m_attributes[mid].first.c_str(), name.text);
    if (order == 0) return &m_attributes[mid];
    if (order < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return nullptr;
}

const EvXmlNode::Attribute* EvXmlNode::Lookup(const EvXmlName& name) const {
  if (!name.text) return nullptr;
  if (!m_bSorted) SortAttributes();
  if (!m_bIndexed) IndexNames();
  const uint64_t bits = EvXmlName::Bits(name.key);
  if ((m_nameMask & bits) != bits) return nullptr;
  return Search(name);
}

int EvXmlNode::AttributeCount() const {
  SortAttributes();
  return static_cast<int>(m_attributes.size());
}

const char* EvXmlNode::FindAttribute(const EvXmlName& name) const {
  const Attribute* a = Lookup(name);
  return a ? a->second.c_str() : nullptr;
}

const char* EvXmlNode::GetAttribute(const EvXmlName& name) const {
  const Attribute* a = Lookup(name);
  return a ? a->second.c_str() : "";
}

namespace {

bool HasHexPrefix(const char* v) { return v[0] == '0' && (v[1] == 'x' || v[1] == 'X'); }

uint32_t ParseHex(const char* v) {
  if (!HasHexPrefix(v) || !v[2]) return 0;
  uint32_t value = 0;
  for (const char* p = v + 2; *p; ++p) {
    int d;
    if (*p >= '0' && *p <= '9')
      d = *p - '0';
    else if (*p >= 'a' && *p <= 'f')
      d = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F')
      d = *p - 'A' + 10;
    else
      return 0;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return value;
}

// C atoi, with the value cut to 32 bits instead of undefined behaviour.
int Decimal(const char* v) { return static_cast<int>(strtol(v, nullptr, 10)); }

}  // namespace

uint32_t EvXmlNode::GetAttributeHex(const EvXmlName& name) const {
  const Attribute* a = Lookup(name);
  return a ? ParseHex(a->second.c_str()) : 0;
}

int EvXmlNode::GetAttributeInt(const EvXmlName& name) const {
  const Attribute* a = Lookup(name);
  if (!a) return 0;
  const char* v = a->second.c_str();
  return HasHexPrefix(v) ? static_cast<int>(ParseHex(v)) : Decimal(v);
}

uint32_t EvXmlNode::GetAttributeUInt(const EvXmlName& name) const {
  return static_cast<uint32_t>(GetAttributeInt(name));
}

float EvXmlNode::GetAttributeFloat(const EvXmlName& name) const {
  const Attribute* a = Lookup(name);
  return a ? static_cast<float>(atof(a->second.c_str())) : 0.0f;
}

bool EvXmlNode::GetAttributeBool(const EvXmlName& name) const {
  const Attribute* a = Lookup(name);
  if (!a) return false;
  const char* v = a->second.c_str();
  if (strcasecmp(v, "true") == 0) return true;
  if (strcasecmp(v, "false") == 0) return false;
  return Decimal(v) != 0;
}

bool EvXmlNode::FirstAttribute(const char** name, const char** value) {
  m_iAttributeCursor = 0;
  return NextAttribute(name, value);
}

bool EvXmlNode::NextAttribute(const char** name, const char** value) {
  SortAttributes();
  if (m_iAttributeCursor < 0 || m_iAttributeCursor >= static_cast<int>(m_attributes.size()))
    return false;
  const Attribute& a = m_attributes[m_iAttributeCursor++];
  if (name) *name = a.first.c_str();
  if (value) *value = a.second.c_str();
  return true;
}

bool EvXmlNode::SetAttribute(const char* name, const char* value) {
  if (!name) name = "";
  if (!value) value = "";
  SortAttributes();
  auto it = std::lower_bound(
      m_attributes.begin(), m_attributes.end(), name,
      [](const Attribute& a, const char* key) { return strcmp(a.first.c_str(), key) < 0; });
  if (it != m_attributes.end() && it->first == name) {
    it->second = value;
    return true;
  }
  const size_t at = static_cast<size_t>(it - m_attributes.begin());
  m_attributes.emplace(it, name, value);
  // A template merge adds names one by one between reads: the index takes
  // the new name in place instead of being built again.
  if (m_bIndexed) {
    const std::string& added = m_attributes[at].first;
    const uint32_t key = EvXmlName::Key(added.c_str(), added.size());
    const size_t count = m_attributes.size();
    if (count <= HASHED_NAMES) {
      for (size_t i = count - 1; i > at; --i) m_nameHashes[i] = m_nameHashes[i - 1];
      m_nameHashes[at] = key;
    }
    m_nameMask |= EvXmlName::Bits(key);
  }
  return true;
}

bool EvXmlNode::SetAttribute(const char* name, uint32_t value, bool decimal) {
  char text[16];
  snprintf(text, sizeof text, decimal ? "%u" : "0x%X", value);
  return SetAttribute(name, text);
}

bool EvXmlNode::SetAttribute(const char* name, int value, bool decimal) {
  char text[16];
  if (decimal)
    snprintf(text, sizeof text, "%d", value);
  else
    snprintf(text, sizeof text, "0x%X", static_cast<uint32_t>(value));
  return SetAttribute(name, text);
}

bool EvXmlNode::SetAttribute(const char* name, float value) {
  char text[64];
  snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
  return SetAttribute(name, text);
}

bool EvXmlNode::SetAttribute(const char* name, bool value) {
  return SetAttribute(name, value ? "true" : "false");
}

bool EvXmlNode::SetValue(const char* name, const char* value) { return SetAttribute(name, value); }
bool EvXmlNode::SetValue(const char* name, uint32_t value, bool hex) {
  return SetAttribute(name, value, !hex);
}
bool EvXmlNode::SetValue(const char* name, int value, bool hex) {
  return SetAttribute(name, value, !hex);
}
bool EvXmlNode::SetValue(const char* name, float value) { return SetAttribute(name, value); }
bool EvXmlNode::SetValue(const char* name, bool value) { return SetAttribute(name, value); }

bool EvXmlNode::RemoveAttribute(const char* name) {
  const Attribute* a = Lookup(name);
  if (!a) return false;
  m_attributes.erase(m_attributes.begin() + (a - m_attributes.data()));
  m_bIndexed = false;
  return true;
}

void EvXmlNode::AddMissingAttributes(const EvXmlNode& source) {
  if (&source == this) return;
  SortAttributes();
  source.SortAttributes();
  const std::vector<Attribute>& from = source.m_attributes;
  // Both lists are in name order with unique names: one merge of the two.
  size_t missing = 0;
  for (size_t i = 0, j = 0; j < from.size();) {
    const int order = i < m_attributes.size() ? m_attributes[i].first.compare(from[j].first) : 1;
    if (order < 0) {
      ++i;
    } else {
      if (order > 0) ++missing;
      if (order == 0) ++i;
      ++j;
    }
  }
  if (missing == 0) return;
  std::vector<Attribute> merged;
  merged.reserve(m_attributes.size() + missing);
  size_t i = 0;
  for (size_t j = 0; j < from.size();) {
    const int order = i < m_attributes.size() ? m_attributes[i].first.compare(from[j].first) : 1;
    if (order < 0) {
      merged.push_back(std::move(m_attributes[i++]));
    } else {
      if (order > 0)
        merged.push_back(from[j]);
      else
        merged.push_back(std::move(m_attributes[i++]));
      ++j;
    }
  }
  for (; i < m_attributes.size(); ++i) merged.push_back(std::move(m_attributes[i]));
  m_attributes.swap(merged);
  m_bIndexed = false;
}

// ---- EvXmlNode: writing --------------------------------------------------------------

namespace {

// Stored texts and values are written so that they read back the same: the
// parser decodes the five entities, ends a text at '<' and a value at a
// double quote. Anything else is written as it stands.
void PutEscaped(std::string& out, const std::string& text, bool value) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    const char* s = p;
    while (p < end && *p != '&' && *p != '<' && *p != '"') ++p;
    out.append(s, static_cast<size_t>(p - s));
    if (p >= end) break;
    char decoded;
    if (*p == '&')
      out += Entity(p, &decoded) ? "&amp;" : "&";
    else if (*p == '<')
      out += value ? "<" : "&lt;";
    else
      out += value ? "&quot;" : "\"";
    ++p;
  }
}

}  // namespace

bool EvXmlNode::Write(EvArchive* ar, bool formatted, int depth) const {
  EV_ASSERT(ar!=NULL);
  std::string out;
  auto flush = [&]() {
    if (!out.empty()) ar->Serialize(&out[0], static_cast<int>(out.size()));
    out.clear();
  };
  auto indent = [&](int d) {
    if (formatted && d > 0) out.append(static_cast<size_t>(d) * 3, ' ');
  };
  const char* nl = formatted ? "\n" : "";
  // Entries with a negative depth close their element.
  std::vector<std::pair<const EvXmlNode*, int>> stack;
  stack.emplace_back(this, depth);
  std::vector<const EvXmlNode*> children;
  while (!stack.empty()) {
    const EvXmlNode* n = stack.back().first;
    int d = stack.back().second;
    stack.pop_back();
    if (d < 0) {
      indent(-d - 1);
      out += "</";
      out += n->m_strName;
      out += '>';
      out += nl;
    } else if (n->m_iKind == TEXT) {
      indent(d);
      PutEscaped(out, n->m_strName, false);
      out += nl;
    } else {
      indent(d);
      out += '<';
      out += n->m_strName;
      n->SortAttributes();
      for (const Attribute& a : n->m_attributes) {
        out += ' ';
        out += a.first;
        out += "=\"";
        PutEscaped(out, a.second, true);
        out += '"';
      }
      const EvXmlNode* first = n->m_pFirstChild;
      if (!first) {
        out += "/>";
        out += nl;
      } else if (first->m_iKind == TEXT && !first->m_pNextSibling) {
        out += '>';
        PutEscaped(out, first->m_strName, false);
        out += "</";
        out += n->m_strName;
        out += '>';
        out += nl;
      } else {
        out += '>';
        out += nl;
        stack.emplace_back(n, -d - 1);
        children.clear();
        for (const EvXmlNode* c = first; c; c = c->m_pNextSibling) children.push_back(c);
        for (size_t i = children.size(); i-- > 0;) stack.emplace_back(children[i], d + 1);
      }
    }
    if (out.size() >= 65536) flush();
  }
  flush();
  return ar->Error() == 0;
}

// ---- EvXmlNode: packets ----------------------------------------------------------------

bool EvXmlNode::WritePacketHeader(EvMemPacket& packet) const {
  uint32_t flag = m_iKind == ELEMENT ? 1 : 0;
  packet.SerializeBits(&flag, 1);
  if (m_iKind != ELEMENT) return packet.WriteString(m_strName.c_str());
  packet.WriteString(m_strName.c_str());
  SortAttributes();
  for (const Attribute& a : m_attributes) {
    flag = 1;
    packet.SerializeBits(&flag, 1);
    packet.WriteString(a.first.c_str());
    packet.WriteString(a.second.c_str());
  }
  flag = 0;
  packet.SerializeBits(&flag, 1);
  return !packet.IsError();
}

bool EvXmlNode::ReadPacketHeader(EvMemPacket& packet) {
  uint32_t flag = 0;
  if (!packet.SerializeBits(&flag, 1)) return false;
  FreeChildren(this);
  m_attributes.clear();
  m_bSorted = true;
  m_bIndexed = false;
  m_iAttributeCursor = 0;
  const char* text = nullptr;
  if (!packet.ReadString(&text)) return false;
  m_strName = text;
  if (!flag) {
    m_iKind = TEXT;
    return !packet.IsError();
  }
  m_iKind = ELEMENT;
  for (;;) {
    // A flag that cannot be read ends the element as a failure; it must
    // never be taken for "another attribute follows".
    if (!packet.SerializeBits(&flag, 1)) return false;
    if (!flag) return true;
    const char* name = nullptr;
    const char* value = nullptr;
    if (!packet.ReadString(&name) || !packet.ReadString(&value)) return false;
    AppendAttribute(name, value);
  }
}

bool EvXmlNode::SerializePacket(EvMemPacket& packet) {
  if (packet.GetMode() == EvMemPacket::MODE_READ) {
    if (!ReadPacketHeader(packet)) return false;
    if (m_iKind != ELEMENT) return true;
    // Children without recursion: a hostile packet cannot nest us deep.
    std::vector<EvXmlNode*> stack(1, this);
    while (!stack.empty()) {
      uint32_t flag = 0;
      if (!packet.SerializeBits(&flag, 1)) return false;
      if (!flag) {
        stack.pop_back();
        continue;
      }
      EvXmlNode* child = new EvXmlNode(TEXT, "");
      stack.back()->Append(child);
      if (!child->ReadPacketHeader(packet)) return false;
      if (child->m_iKind == ELEMENT) stack.push_back(child);
    }
    return true;
  }
  WritePacketHeader(packet);
  if (m_iKind == ELEMENT) {
    std::vector<std::pair<const EvXmlNode*, const EvXmlNode*>> stack;
    stack.emplace_back(this, m_pFirstChild);
    while (!stack.empty()) {
      const EvXmlNode* next = stack.back().second;
      uint32_t flag = next ? 1 : 0;
      packet.SerializeBits(&flag, 1);
      if (!next) {
        stack.pop_back();
        continue;
      }
      stack.back().second = next->m_pNextSibling;
      next->WritePacketHeader(packet);
      if (next->m_iKind == ELEMENT) stack.emplace_back(next, next->m_pFirstChild);
    }
  }
  // A packet that overflowed holds no usable document.
  return !packet.IsError();
}

// ---- EvXmlDoc ----------------------------------------------------------------------------

namespace ev_base {

EvXmlDoc::EvXmlDoc() : m_strDeclaration(" version=\"1.0\" encoding=\"gb2312\"") {}

EvXmlDoc::~EvXmlDoc() { Clear(); }

void EvXmlDoc::Clear() {
  delete m_pRoot;
  m_pRoot = nullptr;
  m_pCurrent = nullptr;
}

EvXmlNode* EvXmlDoc::CreateRoot(const char* szTagName) {
  EV_ASSERT(szTagName);
  if (m_pRoot) return nullptr;
  m_pRoot = new EvXmlNode(EvXmlNode::ELEMENT, szTagName);
  m_pCurrent = m_pRoot;
  return m_pRoot;
}

bool EvXmlDoc::Parse(const char* text) {
  EvXmlParser parser;
  m_nPending = 0;
  m_bLoaded = parser.Parse(this, text) ? 1 : 0;
  // A tag cut short by an error keeps the attributes read before it.
  FlushAttributes();
  return m_bLoaded != 0;
}

// Takes the block (EvMalloc) and frees it.
bool EvXmlDoc::LoadText(char* text, const char* name, EvLangLookup lookup, const char* prefix) {
  EvDocLocalize(&text, lookup, prefix);
  m_strFileName = name;
  bool ok = Parse(text);
  EvFree(text);
  return ok;
}

bool EvXmlDoc::LoadFile(const char* szFilename, EvLangLookup lookup, const char* prefix, bool) {
  Clear();
  m_strLastError.clear();
  m_bLoaded = 0;
  std::string name = szFilename ? szFilename : "";
  EvFile* fs = EvFileInstalled();
  EvArchive* ar = szFilename ? fs->OpenRead(szFilename, 0) : nullptr;
  if (!ar) {
    OnError(name.c_str(), "打开文件失败。", 0, 0, nullptr, 0);
    return false;
  }
  char* text = EvDocReadText(ar);
  fs->CloseArchive(ar);
  if (!text) {
    OnError(name.c_str(), "读取文件失败。", 0, 0, nullptr, 0);
    return false;
  }
  return LoadText(text, name.c_str(), lookup, prefix);
}

bool EvXmlDoc::LoadArchive(EvArchive* pArc, EvLangLookup lookup, const char* prefix, bool) {
  EV_ASSERT(pArc!=NULL);
  Clear();
  m_strLastError.clear();
  m_bLoaded = 0;
  m_strFileName = kArchiveSourceName;
  char* text = EvDocReadText(pArc);
  if (!text) {
    OnError(kArchiveSourceName, "读取文件失败。", 0, 0, nullptr, 0);
    return false;
  }
  return LoadText(text, kArchiveSourceName, lookup, prefix);
}

bool EvXmlDoc::LoadString(const char* text, EvLangLookup lookup, const char* prefix, bool) {
  Clear();
  m_strLastError.clear();
  m_bLoaded = 0;
  m_strFileName = kStringSourceName;
  if (!text) text = "";
  int n = lookup ? EvLocalizeText(text, nullptr, lookup, prefix) : -1;
  if (n == -1) return Parse(text);
  std::string expanded(static_cast<size_t>(n), '\0');
  EvLocalizeText(text, &expanded[0], lookup, prefix);
  return Parse(expanded.c_str());
}

void EvXmlDoc::OnDeclaration(const char* text) {
  // The text is the target, one space, then the rest as written.
  const char* space = text ? strchr(text, ' ') : nullptr;
  m_strDeclaration = space ? space + 1 : "";
}

void EvXmlDoc::OnStartElement(const char* szTag) {
  EV_ASSERT(szTag);
  FlushAttributes();
  if (!m_pRoot) {
    m_pRoot = new EvXmlNode(EvXmlNode::ELEMENT, szTag);
    m_pCurrent = m_pRoot;
    return;
  }
  EvXmlNode* parent = m_pCurrent ? m_pCurrent : m_pRoot;
  m_pCurrent = parent->AddChild(szTag);
}

// The attributes of a start tag are collected here and handed to the
// element in one exactly sized block when the tag ends, already in name
// order with the last of a repeated name kept (as SortAttributes would
// leave them, without moving the strings twice).
void EvXmlDoc::FlushAttributes() {
  if (m_nPending == 0) return;
  if (m_pCurrent) {
    std::vector<EvXmlNode::Attribute>& to = m_pCurrent->m_attributes;
    m_pCurrent->m_bIndexed = false;
    to.reserve(to.size() + m_nPending);
    enum { SORTED_HERE = 32 };
    if (to.empty() && m_nPending <= SORTED_HERE) {
      // A stable insertion sort of positions: a repeated name's last value
      // ends its run.
      uint8_t order[SORTED_HERE];
      const size_t n = m_nPending;
      for (size_t i = 0; i < n; ++i) {
        size_t j = i;
        for (; j > 0 && m_pending[order[j - 1]].first.compare(m_pending[i].first) > 0; --j) order[j] = order[j - 1];
        order[j] = static_cast<uint8_t>(i);
      }
      for (size_t k = 0; k < n; ++k) {
        EvXmlNode::Attribute& a = m_pending[order[k]];
        if (k + 1 < n && m_pending[order[k + 1]].first == a.first) continue;
        to.emplace_back(std::move(a));
      }
      // Indexed here too, so reading a loaded document writes nothing, as
      // reading its sorted attributes wrote nothing before.
      m_pCurrent->IndexNames();
    } else {
      for (size_t i = 0; i < m_nPending; ++i) {
        if (!to.empty() && !(to.back().first < m_pending[i].first)) m_pCurrent->m_bSorted = false;
        to.emplace_back(std::move(m_pending[i]));
      }
    }
  }
  m_nPending = 0;
}

void EvXmlDoc::OnStartTagEnd() { FlushAttributes(); }

void EvXmlDoc::OnEmptyElementEnd() {
  FlushAttributes();
  if (m_pCurrent) m_pCurrent = m_pCurrent->GetParent();
}

void EvXmlDoc::OnAttribute(const char* name, const char* value) {
  if (!name) name = "";
  if (!value) value = "";
  // Entries keep their capacity from one tag to the next.
  if (m_nPending < m_pending.size()) {
    m_pending[m_nPending].first = name;
    m_pending[m_nPending].second = value;
  } else {
    m_pending.emplace_back(name, value);
  }
  ++m_nPending;
}

void EvXmlDoc::OnEndElement(const char*) {
  if (m_pCurrent) m_pCurrent = m_pCurrent->GetParent();
}

void EvXmlDoc::OnText(const char* szItem) {
  EV_ASSERT(szItem);
  if (m_pCurrent) m_pCurrent->AddText(szItem);
}

void EvXmlDoc::OnComment(const char*) {}

bool EvXmlDoc::Write(EvArchive* ar, bool formatted) {
  EV_ASSERT(ar!=NULL);
  if (!m_strDeclaration.empty()) {
    std::string line = "<?xml ";
    line += m_strDeclaration;
    line += "?>\n";
    ar->Serialize(&line[0], static_cast<int>(line.size()));
  }
  // Nothing can be written for a document without a root.
  if (!m_pRoot) return false;
  return m_pRoot->Write(ar, formatted, 0);
}

bool EvXmlDoc::SaveFile(const char* szFilename) {
  if (!szFilename) return false;
  // Written beside the file and renamed over it: a save cut short leaves
  // the old document.
  return EvDocSaveReplacing(szFilename, EVFILE_WRITE_TEXT,
                            [this](EvArchive* ar) { return Write(ar, true); });
}

bool EvXmlDoc::SaveToString(std::string& out, bool formatted) {
  EvMemoryArchive ar;
  ar.BeginWrite(4000);
  bool ok = Write(&ar, formatted);
  if (!ok) return false;
  out.assign(reinterpret_cast<const char*>(ar.GetBuffer()), static_cast<size_t>(ar.GetSize()));
  return true;
}

bool EvXmlDoc::SerializePacket(EvMemPacket& packet, bool declaration) {
  if (packet.GetMode() == EvMemPacket::MODE_READ) {
    Clear();
    uint32_t flag = 0;
    if (!packet.SerializeBits(&flag, 1)) return false;
    if (flag) {
      const char* text = nullptr;
      if (!packet.ReadString(&text)) return false;
      m_strDeclaration = text;
    }
    CreateRoot("root");
    if (!m_pRoot->SerializePacket(packet)) {
      Clear();
      return false;
    }
    return true;
  }
  uint32_t flag = declaration ? 1 : 0;
  packet.SerializeBits(&flag, 1);
  if (declaration) packet.WriteString(m_strDeclaration.c_str());
  if (!m_pRoot) return false;
  return m_pRoot->SerializePacket(packet);
}

}  // namespace ev_base

// ---- log configuration document -------------------------------------------------------

namespace {

using ev_base::EvLog;
using ev_base::EvLogOutput;
using ev_base::SmartPtr;

// "*" all on, "+NAME" one on, "-NAME" one off, "NAME" that one and every
// more severe one on, the rest off.
void ApplyPriorities(EvLogOutput* output, const char* text) {
  std::vector<std::string> pieces;
  EvStrSplit(text, " \t;,", pieces, true);
  if (pieces.empty()) return;
  output->SetPriority(0);
  output->DisablePriority(0);
  for (const std::string& piece : pieces) {
    if (piece == "*")
      output->SetPriority(EV_LOG_DEBUG);
    else if (piece[0] == '+')
      output->EnablePriority(EvLogPriorityFromName(piece.c_str() + 1));
    else if (piece[0] == '-')
      output->DisablePriority(EvLogPriorityFromName(piece.c_str() + 1));
    else
      output->SetPriority(EvLogPriorityFromName(piece.c_str()));
  }
}

typedef std::map<std::string, SmartPtr<EvLogOutput>> OutputTable;

// One "outputdef" element; false rejects the document.
bool DefineOutputs(EvXmlNode* outputdef, OutputTable& outputs, ev_base::EvFile* fs) {
  for (EvXmlNode* d = outputdef->GetFirstChild(); d; d = d->GetNextSibling()) {
    if (!d->IsElement()) continue;
    const char* name = d->FindAttribute("name");
    if (!name) {
      printf("Log配置: 输出必须包含name属性\n");
      return false;
    }
    if (outputs.count(name)) {
      printf("Log配置: 存在两个相同名字的输出\n");
      return false;
    }
    const std::string kind = d->GetName();
    SmartPtr<EvLogOutput> output;
    if (kind == "console") {
      const char* color = d->FindAttribute("color");
      output = EvLogCreateConsoleOutput(name, static_cast<uint16_t>(atoi(color ? color : "0")));
    } else if (kind == "file") {
      const char* file = d->FindAttribute("file");
      if (!file) {
        printf("Log配置: file输出必须包含file属性\n");
        return false;
      }
      const char* append = d->FindAttribute("append");
      bool appending = append && (strcmp(append, "true") == 0 || atoi(append) != 0);
      EvStr path;
      EvStr::ExpandDateTokens(path, file);
      std::string directory = EvPathParts(path.c_str()).GetDirectory();
      if (!directory.empty()) fs->MakeDir(directory.c_str(), true);
      output = EvLogCreateFileOutput(name, path.c_str(), appending);
      path.ReleaseBuffer();  // the expanded name is done with
      if (output.IsNull()) {
        printf("Log配置错误: 文件[%s]不能打开\n", file);
        continue;
      }
    } else if (kind == "syslog") {
      if (!d->FindAttribute("logname")) {
        printf("Log配置: syslog输出必须包含logname属性\n");
        return false;
      }
      continue;
    } else {
      continue;
    }
    const char* layout = d->FindAttribute("layout");
    if (layout && strcmp(layout, "BasicLayout") != 0) output->SetPatternLayout(layout);
    if (const char* priority = d->FindAttribute("priority")) ApplyPriorities(output.Get(), priority);
    outputs[name] = output;
  }
  return true;
}

// The top-level logger and its nested loggers, depth first.
void ConfigureLoggers(EvXmlNode* top, EvLog* root, const OutputTable& outputs) {
  std::vector<std::pair<EvXmlNode*, EvLog*>> stack;
  stack.emplace_back(top, nullptr);
  while (!stack.empty()) {
    EvXmlNode* element = stack.back().first;
    EvLog* parent = stack.back().second;
    stack.pop_back();
    const char* name = element->GetAttribute("name");
    EvLog* category = root;
    if (strcmp(name, "root") != 0 && parent) category = parent->GetChild(name).Get();
    if (const char* toParent = element->FindAttribute("toparent"))
      category->SetToParent(strcmp(toParent, "true") == 0);
    for (EvXmlNode* c = element->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (!c->IsElement()) continue;
      if (strcmp(c->GetName(), "addoutput") == 0) {
        const char* outputName = c->GetAttribute("name");
        auto it = outputs.find(outputName);
        if (it == outputs.end()) {
          printf("Log配置: 找不到%s的输出%s\n", category->GetName().c_str(), outputName);
          continue;
        }
        category->AddOutput(it->second);
      } else if (strcmp(c->GetName(), "logger") == 0) {
        stack.emplace_back(c, category);
      }
    }
  }
}

}  // namespace

bool EvLogConfigureFromXml(const char* path, EvBase* base) {
  if (!path) return false;
  if (!base) base = EvGetBase();
  EvLog* root = base->GetRootLog();
  if (!root) return false;
  ev_base::EvXmlDoc doc;
  if (!doc.LoadFile(path)) {
    printf("Log配置: 配置文件格式错误\n");
    return false;
  }
  EvXmlNode* top = doc.GetRoot();
  if (!top || !top->IsElement() || strcmp(top->GetName(), "log") != 0) {
    printf("Log配置: 根的名字必须为log\n");
    return false;
  }
  ev_base::EvFile* fs = base->GetFileSystem() ? base->GetFileSystem() : EvFileInstalled();
  OutputTable outputs;
  for (EvXmlNode* e = top->GetFirstChild(); e; e = e->GetNextSibling()) {
    if (!e->IsElement()) continue;
    if (strcmp(e->GetName(), "outputdef") == 0) {
      if (!DefineOutputs(e, outputs, fs)) return false;
    } else if (strcmp(e->GetName(), "logger") == 0) {
      if (strcmp(e->GetAttribute("name"), "root") != 0) {
        printf("Log配置: 顶层输出的名字必须为root\n");
        return false;
      }
      ConfigureLoggers(e, root, outputs);
      return true;
    } else {
      printf("Log配置文件项错误\n");
      return false;
    }
  }
  return true;
}

// ---- service requests ---------------------------------------------------------------------

bool EvBaseServiceRequest(ev_base::EvXmlDoc* doc) {
  EV_ASSERT(doc!=NULL);
  doc->Clear();
  doc->CreateRoot("sapi_result")->SetAttribute("state", "failed");
  return true;
}
