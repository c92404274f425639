#include "base/core/ev_performance.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_hardware_win32.h"
#include "base/core/ev_var.h"
#include "base/data/ev_file.h"

namespace {

EvPerfNode s_root("Root", nullptr);
EvPerfNode s_aloneRoot("AloneRoot", nullptr);
EvPerfNode* s_current = &s_root;
int32_t s_frame = 0;

// Frees a node's children; at a deliberate clean-up the bound variables go
// back to their own storage first (at process exit they may be gone already).
void DeleteChildren(EvPerfNode* node, bool unbind) {
  EvPerfNode* child = node->m_firstChild;
  node->m_firstChild = nullptr;
  while (child) {
    EvPerfNode* next = child->m_nextSibling;
    DeleteChildren(child, unbind);
    if (unbind && child->m_pBoundVar) static_cast<EvVar*>(child->m_pBoundVar)->ResetBinding();
    delete child;
    child = next;
  }
}

// The children of both roots go at process exit.
struct PerfTreesAtExit {
  ~PerfTreesAtExit() {
    DeleteChildren(&s_root, false);
    DeleteChildren(&s_aloneRoot, false);
    s_current = &s_root;
  }
} s_atExit;

}  // namespace

// ---- nodes ---------------------------------------------------------------------

EvPerfNode* EvPerfNode::GetSubNode(const char* name, const char* varName) {
  for (EvPerfNode* child = m_firstChild; child; child = child->m_nextSibling)
    if (child->m_name == name) return child;
  EvPerfNode* node = new EvPerfNode(name, this);
  node->m_nextSibling = m_firstChild;
  m_firstChild = node;
  if (varName) node->BindVar(varName);
  return node;
}

void EvPerfNode::Call() {
  ++m_calls;
  if (m_recursion == 0) m_ticks -= EvGetHighResTicks();
  ++m_recursion;
}

bool EvPerfNode::Return() {
  --m_recursion;
  if (m_recursion == 0 && m_calls != 0) m_ticks += EvGetHighResTicks();
  return m_recursion == 0;
}

void EvPerfNode::BindVar(const char* varName) {
  EvVar* pVar = EvBase::GetVarRoot().Find(varName, 100);
  if (!(pVar != nullptr)) EvAssertFailed("pVar!=NULL", "ev_performance", __LINE__);
  if (!(pVar->GetType() == EvVar::VF_FLOAT))
    EvAssertFailed("pVar->GetType()==EvVar::VF_FLOAT", "ev_performance", __LINE__);
  // The node takes the variable's value, so binding does not change it.
  m_boundValue = pVar->GetFloat();
  if (pVar->Bind(&m_boundValue)) m_pBoundVar = pVar;
}

int EvPerfNode::GetChildCount() const {
  int n = 0;
  for (EvPerfNode* child = m_firstChild; child; child = child->m_nextSibling) ++n;
  return n;
}

EvPerfNode* EvPerfNode::GetChildAt(int index) const {
  if (index < 0) return nullptr;
  EvPerfNode* child = m_firstChild;
  for (int i = 0; child && i < index; ++i) child = child->m_nextSibling;
  return child;
}

void EvPerfNode::ResetTree() {
  for (EvPerfNode* node = this; node; node = node->m_nextSibling) {
    node->m_calls = 0;
    node->m_ticks = 0;
    if (node->m_firstChild) node->m_firstChild->ResetTree();
  }
}

float EvPerfNode::GetTotalSeconds() const {
  return static_cast<float>(static_cast<double>(m_ticks) * EvSecondsPerTick);
}

float EvPerfNode::GetMsPerCall() const {
  if (m_calls <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(GetTotalSeconds()) * 1000.0 / m_calls);
}

namespace {

float ShareOf(const EvPerfNode* node, const EvPerfNode* whole) {
  if (!whole) return 100.0f;
  float wholeSeconds = whole->GetTotalSeconds();
  if (wholeSeconds == 0.0f) return 100.0f;
  float share = static_cast<float>(static_cast<double>(node->GetTotalSeconds()) * 100.0 / wholeSeconds);
  return share > 100.0f ? 100.0f : share;
}

}  // namespace

float EvPerfNode::GetPercentOfParent() const { return ShareOf(this, m_parent); }

float EvPerfGetPercentOfTotal(const EvPerfNode* node) { return ShareOf(node, s_root.m_firstChild); }

// ---- the trees -------------------------------------------------------------------

void EvPerfStartProfile(const char* name) {
  if (name != s_current->m_name) s_current = s_current->GetSubNode(name, nullptr);
  s_current->Call();
}

void EvPerfStopProfile() {
  if (s_current->Return() && s_current->m_parent) s_current = s_current->m_parent;
}

EvPerfNode* EvPerfGetSubNodeOfCurrent(const char* name, const char* varName) {
  return s_current->GetSubNode(name, varName);
}

EvPerfNode* EvPerfGetAloneNode(const char* name, const char* varName) {
  return s_aloneRoot.GetSubNode(name, varName);
}

void EvPerfReset() {
  s_root.m_calls = 0;
  s_root.m_ticks = 0;
  if (s_root.m_firstChild) s_root.m_firstChild->ResetTree();
  if (s_root.m_nextSibling) s_root.m_nextSibling->ResetTree();
  s_frame = 0;
}

void EvPerfIncrementFrame() { ++s_frame; }

double EvPerfGetTimeSinceReset() { return 0.0; }

void EvPerfCleanup() {
  DeleteChildren(&s_root, true);
  s_current = &s_root;
}

EvPerfNode* EvPerfGetRoot() { return &s_root; }
EvPerfNode* EvPerfGetAloneRoot() { return &s_aloneRoot; }
EvPerfNode* EvPerfGetCurrent() { return s_current; }
int32_t EvPerfGetFrame() { return s_frame; }

// ---- dumps -----------------------------------------------------------------------

namespace {

enum { PARENT_SHARE, TOTAL_SHARE, MS_PER_CALL, TOTAL_SECONDS, CALLS, MISSING };

const char* const kValueNames[3][6] = {
    {"EatParentTime", "EatTotalTime", "TimePreFrame", "TotalTime", "TotalCall", "MissingTime"},
    {"ppercent", "tpercent", "pre", "total", "call", "missing_time"},
    {"EatParentTime", "EatTotalTime", "TimePreFrame", "TotalTime", "TotalCall", "MissingTime"},
};

class PerfWriter {
 public:
  PerfWriter(ev_base::EvArchive* ar, int format) : m_ar(ar), m_format(format) {}

  void EvPerfPrint(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Write(const EvPerfNode* node, int depth);

 private:
  const char* Name(int value) const { return kValueNames[m_format][value]; }
  void Attribute(const char* name, const char* format, double value);
  void Cell(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LastCell(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WriteXmlElements(const EvPerfNode* node, int depth);
  void WriteXmlAttributes(const EvPerfNode* node, int depth);
  void WriteCsv(const EvPerfNode* node, int depth);
  // Writes the children at depth + 1 and takes their shares from 100 and
  // from the node's share of the total.
  void WriteChildren(const EvPerfNode* node, int depth, float* missingParent, float* missingTotal);

  ev_base::EvArchive* m_ar;
  int m_format;
  std::unordered_set<const EvPerfNode*> m_written;
};

// Everything goes out through a 1024-byte buffer of which at most 1014 bytes are written.
void PerfWriter::EvPerfPrint(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  if (n > 1023) n = 1023;
  if (n > 1014) n = 1014;
  m_ar->Serialize(buffer, n);
}

void PerfWriter::Attribute(const char* name, const char* format, double value) {
  char text[128];
  snprintf(text, sizeof text, format, value);
  EvPerfPrint(" %s=\"%s\"", name, text);
}

void PerfWriter::Cell(const char* format, ...) {
  char text[1000];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  EvPerfPrint("\"%s\",", text);
}

void PerfWriter::LastCell(const char* format, ...) {
  char text[1000];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  EvPerfPrint("\"%s\"\n", text);
}

void PerfWriter::Write(const EvPerfNode* node, int depth) {
  if (!node || m_written.count(node)) return;
  if (m_format == EV_PERF_XML_ELEMENTS)
    WriteXmlElements(node, depth);
  else if (m_format == EV_PERF_XML_ATTRIBUTES)
    WriteXmlAttributes(node, depth);
  else
    WriteCsv(node, depth);
}

void PerfWriter::WriteChildren(const EvPerfNode* node, int depth, float* missingParent,
                               float* missingTotal) {
  for (const EvPerfNode* child = node->m_firstChild; child; child = child->m_nextSibling) {
    Write(child, depth + 1);
    *missingParent -= child->GetPercentOfParent();
    *missingTotal -= EvPerfGetPercentOfTotal(child);
  }
}

void PerfWriter::WriteXmlElements(const EvPerfNode* node, int depth) {
  const char* name = node->m_name;
  EvPerfPrint("<%s>\n", name);
  EvPerfPrint("<%s>%3.3f%%</%s>\n", Name(PARENT_SHARE), node->GetPercentOfParent(), Name(PARENT_SHARE));
  EvPerfPrint("<%s>%3.3f%%</%s>\n", Name(TOTAL_SHARE), EvPerfGetPercentOfTotal(node), Name(TOTAL_SHARE));
  EvPerfPrint("<%s>%3.3fms</%s>\n", Name(MS_PER_CALL), node->GetMsPerCall(), Name(MS_PER_CALL));
  EvPerfPrint("<%s>%3.3fs</%s>\n", Name(TOTAL_SECONDS), node->GetTotalSeconds(), Name(TOTAL_SECONDS));
  EvPerfPrint("<%s>%6d</%s>\n", Name(CALLS), node->m_calls, Name(CALLS));
  m_written.insert(node);
  float missingParent = 100.0f;
  float missingTotal = EvPerfGetPercentOfTotal(node);
  WriteChildren(node, depth, &missingParent, &missingTotal);
  if (node->m_firstChild) {
    EvPerfPrint("<%s>\n", Name(MISSING));
    EvPerfPrint("<%s>%3.3f%%</%s>\n", Name(PARENT_SHARE), missingParent, Name(PARENT_SHARE));
    EvPerfPrint("<%s>%3.3f%%</%s>\n", Name(TOTAL_SHARE), missingTotal, Name(TOTAL_SHARE));
    EvPerfPrint("</%s>\n", Name(MISSING));
  }
  EvPerfPrint("</%s>\n", name);
}

void PerfWriter::WriteXmlAttributes(const EvPerfNode* node, int depth) {
  EvPerfPrint("<%s", node->m_name);
  Attribute(Name(PARENT_SHARE), "%3.3f %%", node->GetPercentOfParent());
  Attribute(Name(TOTAL_SHARE), "%3.3f %%", EvPerfGetPercentOfTotal(node));
  Attribute(Name(MS_PER_CALL), "%3.3fms", node->GetMsPerCall());
  Attribute(Name(TOTAL_SECONDS), "%3.3fs", node->GetTotalSeconds());
  char calls[32];
  snprintf(calls, sizeof calls, "%7d", node->m_calls);
  EvPerfPrint(" %s=\"%s\"", Name(CALLS), calls);
  m_written.insert(node);
  if (!node->m_firstChild) {
    EvPerfPrint("/>");
    return;
  }
  EvPerfPrint(">");
  float missingParent = 100.0f;
  float missingTotal = EvPerfGetPercentOfTotal(node);
  WriteChildren(node, depth, &missingParent, &missingTotal);
  EvPerfPrint("<%s", Name(MISSING));
  Attribute(Name(PARENT_SHARE), "%.3f%%", missingParent);
  Attribute(Name(TOTAL_SHARE), "%.3f%%", missingTotal);
  EvPerfPrint("/>");
  EvPerfPrint("</%s>\n", node->m_name);
}

void PerfWriter::WriteCsv(const EvPerfNode* node, int depth) {
  Cell("%*s%s", depth, "", node->m_name);
  Cell("%3.3f%%", node->GetPercentOfParent());
  Cell("%3.3f %%", EvPerfGetPercentOfTotal(node));
  if (node->m_firstChild)
    Cell("%s", "");
  else
    Cell("%3.3f %%", EvPerfGetPercentOfTotal(node));
  Cell("%3.3fms", node->GetMsPerCall());
  Cell("%3.3fs", node->GetTotalSeconds());
  LastCell("%d", node->m_calls);
  m_written.insert(node);
  if (!node->m_firstChild) return;
  float missingParent = 100.0f;
  float missingTotal = EvPerfGetPercentOfTotal(node);
  WriteChildren(node, depth, &missingParent, &missingTotal);
  Cell("%*s%s", depth + 1, "", Name(MISSING));
  Cell("%3.3f%%", missingParent);
  Cell("%3.3f%%", missingTotal);
  Cell("%3.3f%%", missingTotal);
  Cell("%s", "");
  Cell("%s", "");
  LastCell("%s", "");
}

}  // namespace

bool EvPerfDump(const char* path, int format) {
  ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetBaseLog() : nullptr;
  if (format < EV_PERF_XML_ELEMENTS || format > EV_PERF_CSV || !path) {
    if (log) log->Error("EvPerfDump: unknown format %d\n", format);
    return false;
  }
  ev_base::EvFile* fs = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (!fs) fs = ev_base::EvFileAnsi::GetDefault();
  ev_base::EvArchive* ar = fs->OpenWrite(0, path, 0);
  if (!ar) return false;
  PerfWriter writer(ar, format);
  if (format == EV_PERF_CSV)
    writer.EvPerfPrint("\"Name\",\"EatParentTime\",\"EatTotalTime\",\"EatTotalTime\",\"TimePreFrame\","
                 "\"TotalTime\",\"TotalCall\",\n");
  else
    writer.EvPerfPrint("<?xml version='1.0' encoding='GB2312'?>\n");
  // Scopes still open count up to this moment, and go on afterwards.
  uint64_t now = EvGetHighResTicks();
  for (EvPerfNode* n = s_current; n && n != &s_root; n = n->m_parent) n->m_ticks += now;
  writer.Write(s_root.m_firstChild, 0);
  for (EvPerfNode* n = s_current; n && n != &s_root; n = n->m_parent) n->m_ticks -= now;
  writer.Write(&s_aloneRoot, 0);
  fs->CloseArchive(ar);
  return true;
}
