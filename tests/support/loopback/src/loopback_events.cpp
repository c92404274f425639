#include "support/loopback/loopback_events.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"

using ev_base::EvMemPacket;

namespace {

const int kMaxArgs = 8;
const int kMaxEvents = 2047;  // the definition table holds one less than 2048

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return cells;
}

bool ParseFlags(const std::string& text, uint32_t* flags) {
  char* end = nullptr;
  unsigned long value = strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end) return false;
  if (value != LOOPBACK_TO_SERVER && value != LOOPBACK_TO_CLIENT &&
      value != (LOOPBACK_TO_SERVER | LOOPBACK_TO_CLIENT))
    return false;
  *flags = static_cast<uint32_t>(value);
  return true;
}

bool WriteArg(EvMemPacket& p, char letter, const LoopbackArg& a) {
  switch (letter) {
    case 'I':
    case 'V': {
      uint64_t value = static_cast<uint64_t>(a.number);
      return p.WriteBytes(&value, 8);
    }
    case 'v':
      return p.WriteBytes(a.v, 12);
    case 'i':
    case 'd': {
      int32_t value = static_cast<int32_t>(a.number);
      return p.WriteBytes(&value, 4);
    }
    case 'f':
      return p.WriteBytes(&a.v[0], 4);
    case 'w': {
      uint16_t value = static_cast<uint16_t>(a.number);
      return p.WriteBytes(&value, 2);
    }
    case 'c':
      return p.WriteByte(static_cast<int>(a.number & 0xFF));
    case 'b':
      return p.WriteByte(a.number != 0 ? 1 : 0);
    case 's':
      if (a.text.size() > LOOPBACK_SHORT_TEXT_MAX) return false;
      return p.WriteString(a.text.c_str());
    case 'S':
      return p.WriteString(a.text.c_str());
    case 'm': {
      // The saved form must load, or the client could not read it either.
      EvMemPacket check;
      if (!check.LoadFromBuffer(a.text.data(), static_cast<int>(a.text.size()))) return false;
      return p.WriteBlock(a.text.data(), static_cast<int>(a.text.size()));
    }
    default:
      return false;
  }
}

bool ReadArg(EvMemPacket& p, char letter, LoopbackArg* a) {
  a->type = letter;
  switch (letter) {
    case 'I':
    case 'V': {
      uint64_t value = 0;
      if (!p.ReadBytes(&value, 8)) return false;
      a->number = static_cast<int64_t>(value);
      return true;
    }
    case 'v':
      return p.ReadBytes(a->v, 12);
    case 'i':
    case 'd': {
      int32_t value = 0;
      if (!p.ReadBytes(&value, 4)) return false;
      a->number = value;
      return true;
    }
    case 'f':
      return p.ReadBytes(&a->v[0], 4);
    case 'w': {
      uint16_t value = 0;
      if (!p.ReadBytes(&value, 2)) return false;
      a->number = value;
      return true;
    }
    case 'c':
    case 'b': {
      uint8_t value = 0;
      if (!p.ReadBytes(&value, 1)) return false;
      a->number = value;
      return true;
    }
    case 's':
    case 'S': {
      const char* text = nullptr;
      if (!p.ReadString(&text)) return false;
      a->text = text;
      return letter == 'S' || a->text.size() <= LOOPBACK_SHORT_TEXT_MAX;
    }
    case 'm': {
      const void* data = nullptr;
      int size = 0;
      if (!p.ReadBlock(&data, &size)) return false;
      EvMemPacket check;
      if (!check.LoadFromBuffer(data, size)) return false;
      a->text.assign(static_cast<const char*>(data), static_cast<size_t>(size));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

LoopbackArg LoopbackArg::Int(char type, int64_t value) {
  LoopbackArg a;
  a.type = type;
  a.number = value;
  return a;
}

LoopbackArg LoopbackArg::Float(float value) {
  LoopbackArg a;
  a.type = 'f';
  a.v[0] = value;
  return a;
}

LoopbackArg LoopbackArg::Text(char type, const std::string& value) {
  LoopbackArg a;
  a.type = type;
  a.text = value;
  return a;
}

LoopbackArg LoopbackArg::Packet(const std::string& saved) {
  LoopbackArg a;
  a.type = 'm';
  a.text = saved;
  return a;
}

bool LoopbackEventList::IsWireFormat(const std::string& format) {
  if (format.size() > kMaxArgs) return false;
  if (std::count(format.begin(), format.end(), 'S') > 1) return false;
  if (std::count(format.begin(), format.end(), 'm') > 1) return false;
  for (char c : format)
    if (!strchr("IVvidfwcbsSm", c)) return false;
  return true;
}

bool LoopbackEventList::LoadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LOOPBACK_ERROR("loopback: event list '%s' cannot be opened\n", path);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return LoadText(text.str(), path);
}

bool LoopbackEventList::LoadText(const std::string& text, const char* name) {
  std::vector<LoopbackEventDef> defs;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells = SplitTabs(line);
    LoopbackEventDef def;
    bool ok = cells.size() == 4 || cells.size() == 5;
    if (ok) {
      def.name = cells[0];
      def.format = cells[1] == "-" ? "" : cells[1];
      def.owner = cells[3];
      ok = !def.name.empty() && IsWireFormat(def.format) && ParseFlags(cells[2], &def.flags);
      if (ok && cells.size() == 5) {
        char* end = nullptr;
        long id = strtol(cells[4].c_str(), &end, 10);
        ok = !cells[4].empty() && !*end && id > 0 && id <= kMaxEvents;
        def.listedId = static_cast<int>(id);
      }
    }
    if (!ok) {
      LOOPBACK_ERROR("loopback: event list '%s' line %d is not name, format, flags, owner[, id]\n",
                     name, lineNo);
      return false;
    }
    defs.push_back(def);
  }
  // Byte order, as the event set sorts: unsigned bytes, shorter first on a tie.
  std::sort(defs.begin(), defs.end(), [](const LoopbackEventDef& a, const LoopbackEventDef& b) {
    return a.name < b.name;  // std::string compares as unsigned char
  });
  for (size_t i = 1; i < defs.size(); ++i) {
    if (defs[i].name == defs[i - 1].name) {
      LOOPBACK_ERROR("loopback: event list '%s' names '%s' twice\n", name, defs[i].name.c_str());
      return false;
    }
  }
  if (static_cast<int>(defs.size()) > kMaxEvents) {
    LOOPBACK_ERROR("loopback: event list '%s' holds more than %d events\n", name, kMaxEvents);
    return false;
  }
  m_defs = defs;
  m_byName.clear();
  for (size_t i = 0; i < m_defs.size(); ++i) {
    m_defs[i].id = static_cast<int>(i) + 1;
    m_byName[m_defs[i].name] = static_cast<int>(i);
  }
  return true;
}

const LoopbackEventDef* LoopbackEventList::FindById(int id) const {
  if (id < 1 || id > static_cast<int>(m_defs.size())) return nullptr;
  return &m_defs[static_cast<size_t>(id - 1)];
}

const LoopbackEventDef* LoopbackEventList::Find(const std::string& name) const {
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : &m_defs[static_cast<size_t>(it->second)];
}

std::vector<std::string> LoopbackEventList::StaleIds() const {
  std::vector<std::string> stale;
  for (const LoopbackEventDef& def : m_defs)
    if (def.listedId != def.id) stale.push_back(def.name);
  return stale;
}

bool LoopbackEventList::Write(EvMemPacket& packet, const std::string& name,
                              const std::vector<LoopbackArg>& args) const {
  const LoopbackEventDef* def = Find(name);
  if (!def || !(def->flags & LOOPBACK_TO_CLIENT)) {
    LOOPBACK_ERROR("loopback: event '%s' is not one the server may send\n", name.c_str());
    return false;
  }
  if (args.size() != def->format.size()) {
    LOOPBACK_ERROR("loopback: event '%s' takes %d arguments, not %d\n", name.c_str(),
                   static_cast<int>(def->format.size()), static_cast<int>(args.size()));
    return false;
  }
  bool ok = packet.WriteU16(static_cast<uint16_t>(def->id));
  for (size_t i = 0; ok && i < args.size(); ++i) {
    char letter = def->format[i];
    ok = (args[i].type == 0 || args[i].type == letter) && WriteArg(packet, letter, args[i]);
  }
  if (!ok) LOOPBACK_ERROR("loopback: event '%s' could not be written\n", name.c_str());
  return ok;
}

bool LoopbackEventList::WriteAsClient(EvMemPacket& packet, const std::string& name,
                                      const std::vector<LoopbackArg>& args) const {
  const LoopbackEventDef* def = Find(name);
  if (!def || !(def->flags & LOOPBACK_TO_SERVER) || args.size() != def->format.size()) return false;
  bool ok = packet.WriteU16(static_cast<uint16_t>(def->id));
  for (size_t i = 0; ok && i < args.size(); ++i)
    ok = (args[i].type == 0 || args[i].type == def->format[i]) && WriteArg(packet, def->format[i], args[i]);
  return ok;
}

bool LoopbackEventList::Read(EvMemPacket& packet, LoopbackEvent* out) const {
  uint16_t id = 0;
  if (!packet.ReadBytes(&id, 2)) {
    LOOPBACK_ERROR("loopback: event message without its id\n");
    return false;
  }
  const LoopbackEventDef* def = FindById(static_cast<int16_t>(id));
  if (!def) {
    LOOPBACK_ERROR("loopback: no event has the id %d\n", static_cast<int16_t>(id));
    return false;
  }
  if (!(def->flags & LOOPBACK_TO_SERVER)) {
    LOOPBACK_ERROR("loopback: event '%s' may not be sent to the server\n", def->name.c_str());
    return false;
  }
  LoopbackEvent event;
  event.def = def;
  event.args.resize(def->format.size());
  for (size_t i = 0; i < def->format.size(); ++i) {
    if (!ReadArg(packet, def->format[i], &event.args[i])) {
      LOOPBACK_ERROR("loopback: event '%s' argument %d could not be read\n", def->name.c_str(),
                     static_cast<int>(i));
      return false;
    }
  }
  *out = event;
  return true;
}

void LoopbackEventList::WriteInitPacket(EvMemPacket& packet, bool full) const {
  packet.WriteString(SetName());
  packet.WriteU16(static_cast<uint16_t>(m_defs.size()));
  if (!full) return;
  for (const LoopbackEventDef& def : m_defs) {
    packet.WriteString(def.name.c_str());
    packet.WriteU16(static_cast<uint16_t>(def.id));
  }
}

std::string LoopbackArgText(const LoopbackArg& arg) {
  char buffer[64];
  switch (arg.type) {
    case 'f':
      snprintf(buffer, sizeof buffer, "%g", arg.v[0]);
      return buffer;
    case 'v':
      snprintf(buffer, sizeof buffer, "%g,%g,%g", arg.v[0], arg.v[1], arg.v[2]);
      return buffer;
    case 's':
    case 'S':
      return "\"" + arg.text + "\"";
    case 'm':
      snprintf(buffer, sizeof buffer, "<packet %d bytes>", static_cast<int>(arg.text.size()));
      return buffer;
    default:
      snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(arg.number));
      return buffer;
  }
}
