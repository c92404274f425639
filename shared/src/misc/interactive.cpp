#include "shared/misc/interactive.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"

namespace {
const char kDocBegin[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UiRichText>";
const char kDocEnd[] = "</UiRichText>";

void LogDuplicate(const char* name) {
  if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
    log->Info("CInteractive::AddEntry: 名字重复 '%s'\n", name ? name : "");
}
}  // namespace

NInteractive::CStringEntry::CStringEntry(const char* name, const char* text, bool autoRun)
    : m_strText(text ? text : ""), m_bAutoRun(autoRun) {
  m_bOwned = 1;
  m_strName = name ? name : "";
}

bool NInteractive::CStringEntry::BuildLine(CGameCreature*, CGameObject*, char* buffer, int size) {
  if (!buffer || static_cast<int>(m_strText.size()) + 1 >= size) return false;
  std::memcpy(buffer, m_strText.c_str(), m_strText.size() + 1);
  return true;
}

CInteractive::CInteractive()
    : m_bReceived(false), m_bMarked(false), m_bEmpty(true), m_bAutoRun(false), m_pOwner(nullptr), m_byLevel(0) {}

CInteractive::~CInteractive() { Clear(); }

CInteractive::CEntry* CInteractive::Find(const char* name) const {
  const char* n = name ? name : "";
  for (CEntry* e : m_entries)
    if (e->m_strName == n) return e;
  return nullptr;
}

void CInteractive::UpdateFlags() {
  m_bAutoRun = m_entries.size() == 1 && m_entries.front()->IsAutoRun();
  m_bMarked = false;
  for (CEntry* e : m_entries)
    if (e->IsMarked()) {
      m_bMarked = true;
      break;
    }
}

bool CInteractive::AddEntry(CEntry* entry) {
  if (!entry) return false;
  if (Find(entry->m_strName.c_str())) {
    LogDuplicate(entry->m_strName.c_str());
    return false;
  }
  return AppendEntry(entry);
}

bool CInteractive::AppendEntry(CEntry* entry) {
  if (!entry) return false;
  m_entries.push_back(entry);
  m_bEmpty = false;
  UpdateFlags();
  return true;
}

bool CInteractive::AddStringEntry(const char* name, const char* text, bool autoRun) {
  if (Find(name)) {
    LogDuplicate(name);
    return false;
  }
  return AppendEntry(new NInteractive::CStringEntry(name, text, autoRun));
}

bool CInteractive::RemoveEntry(const char* name) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if ((*it)->m_strName != (name ? name : "")) continue;
    if ((*it)->m_bOwned) delete *it;
    m_entries.erase(it);
    if (m_entries.empty()) m_bEmpty = true;
    return true;
  }
  return false;
}

void CInteractive::Clear() {
  for (CEntry* e : m_entries)
    if (e->m_bOwned) delete e;
  m_entries.clear();
  m_bEmpty = true;
}

void CInteractive::ClearEntries() {
  Clear();
  // A menu read from an earlier message keeps no stale mark or text.
  if (m_bReceived) {
    m_byLevel = 0;
    m_strText.clear();
  }
}

bool CInteractive::HasEntry(const char* name) const { return Find(name) != nullptr; }

bool CInteractive::BuildText(CGameObject* context, char* buffer, int size) {
  if (!buffer || size <= 0) return false;
  buffer[0] = 0;
  if (m_bReceived) {
    const size_t n = std::min(m_strText.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, m_strText.data(), n);
    buffer[n] = 0;
    return true;
  }
  int used = 0;
  bool any = false;
  bool first = true;
  for (CEntry* e : m_entries) {
    // A line that does not fit ends the text there, after its separator.
    if (!first) {
      if (size - used < 6) break;
      std::memcpy(buffer + used, "<br/>", 6);
      used += 5;
    }
    first = false;
    if (!e->BuildLine(m_pOwner, context, buffer + used, size - used)) {
      buffer[used] = 0;
      break;
    }
    used += static_cast<int>(std::strlen(buffer + used));
    any = true;
  }
  return any;
}

uint8_t CInteractive::GetLevel(CGameObject* context) {
  if (m_bReceived) return m_byLevel;
  uint8_t level = 0;
  for (CEntry* e : m_entries) {
    const uint8_t l = e->GetLevel(m_pOwner, context);
    if (l > level) level = l;
  }
  return level;
}

bool CInteractive::Serialize(ev_base::EvMemPacket& packet, CGameObject* context, bool levelOnly) {
  if (packet.GetMode() == ev_base::EvMemPacket::MODE_READ) {
    m_bReceived = true;
    if (levelOnly) {
      packet.ReadBytes(&m_byLevel, 1);
      return true;
    }
    const char* text = nullptr;
    m_strText = packet.ReadString(&text) && text ? text : "";
    return true;
  }
  if (levelOnly) {
    packet.WriteByte(GetLevel(context));
    return true;
  }
  std::vector<char> buffer(TEXT_BUFFER, 0);
  if (!BuildText(context, buffer.data(), TEXT_BUFFER)) return false;
  packet.WriteString((std::string(kDocBegin) + buffer.data() + kDocEnd).c_str());
  return true;
}

bool CInteractive::GetAutoLink(CGameObject* context, std::string& out) {
  out.clear();
  if (m_entries.size() != 1 || !m_entries.front()->IsAutoRun()) return false;
  std::vector<char> buffer(TEXT_BUFFER, 0);
  if (!m_entries.front()->BuildLine(m_pOwner, context, buffer.data(), TEXT_BUFFER)) return false;
  buffer[TEXT_BUFFER - 1] = 0;
  const std::string line = buffer.data();
  const size_t hlink = line.find("hlink");
  if (hlink == std::string::npos) {
    out = line;
    return false;
  }
  const size_t q1 = line.find('"', hlink);
  const size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
  if (q2 == std::string::npos) return false;
  const std::string link = line.substr(q1 + 1, q2 - q1 - 1);
  const size_t kind = link.find("String:");
  if (kind == std::string::npos) return false;
  const size_t colon = link.find(':', kind);
  if (colon == std::string::npos) return false;
  out = link.substr(colon + 1);
  return true;
}
