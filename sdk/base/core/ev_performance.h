// Performance counters: named nodes in two trees that count calls and
// high-resolution ticks. Under "Root" the tree follows the nesting of
// EvPerfStartProfile / EvPerfStopProfile; under "AloneRoot" callers keep
// standalone counters and time them with Call / Return. A node is found by
// the address of its name, so callers pass the same literal each time. Main
// thread only. A dump whose file does not open returns false; every start
// must be paired with one stop, or the current node's times go wrong.
#pragma once

#include <cstdint>

struct EvPerfNode {
  const char* m_name;
  int32_t m_calls;
  // Accumulated ticks; while entered, the accumulated ticks minus the entry tick.
  uint64_t m_ticks;
  int32_t m_recursion;
  // Storage of a float console variable bound to the node.
  float m_boundValue;
  EvPerfNode* m_parent;
  EvPerfNode* m_firstChild;
  EvPerfNode* m_nextSibling;
  // The console variable pointing at m_boundValue, unbound when the node goes.
  void* m_pBoundVar;

  constexpr EvPerfNode(const char* name, EvPerfNode* parent)
      : m_name(name), m_calls(0), m_ticks(0), m_recursion(0), m_boundValue(0.0f),
        m_parent(parent), m_firstChild(nullptr), m_nextSibling(nullptr), m_pBoundVar(nullptr) {}

  // The child with this very name pointer, created at the head of the child
  // list when missing (and bound to the float variable varName when given).
  EvPerfNode* GetSubNode(const char* name, const char* varName);
  void Call();
  // True when the outermost entry was left.
  bool Return();
  // Asserts that the variable exists and is a float.
  void BindVar(const char* varName);

  const char* GetName() const { return m_name; }
  EvPerfNode* GetParent() const { return m_parent; }
  EvPerfNode* GetFirstChild() const { return m_firstChild; }
  int32_t GetCalls() const { return m_calls; }
  int GetChildCount() const;
  EvPerfNode* GetChildAt(int index) const;

  // Calls and ticks to 0 here, on the following siblings and on all their
  // descendants; recursion and shape stay.
  void ResetTree();
  float GetTotalSeconds() const;
  float GetMsPerCall() const;
  // 100 without a parent or when the parent has no time; never above 100.
  float GetPercentOfParent() const;
};

// The same share against the first child of "Root".
float EvPerfGetPercentOfTotal(const EvPerfNode* node);

void EvPerfStartProfile(const char* name);
void EvPerfStopProfile();
EvPerfNode* EvPerfGetSubNodeOfCurrent(const char* name, const char* varName);
EvPerfNode* EvPerfGetAloneNode(const char* name, const char* varName);
// Resets the "Root" tree and the frame counter; "AloneRoot" keeps its counts.
void EvPerfReset();
void EvPerfIncrementFrame();
double EvPerfGetTimeSinceReset();
// Deletes every node below "Root"; "Root" becomes current again.
void EvPerfCleanup();

EvPerfNode* EvPerfGetRoot();
EvPerfNode* EvPerfGetAloneRoot();
EvPerfNode* EvPerfGetCurrent();
int32_t EvPerfGetFrame();

// Dump formats.
enum { EV_PERF_XML_ELEMENTS = 0, EV_PERF_XML_ATTRIBUTES = 1, EV_PERF_CSV = 2 };
// Writes both trees to the file through the base file system; false when the
// file does not open or the format is unknown.
bool EvPerfDump(const char* path, int format);
