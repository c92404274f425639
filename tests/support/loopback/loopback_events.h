// The loopback server's own copy of the network event set "ServerClient":
// the checked-in list of every network event (name, format, direction),
// numbered 1..n in byte order of the names as both ends number them, and a
// codec that writes and reads remote events by that numbering. It never
// touches the process's event set, whose side is process-wide, so a server
// can run inside a test beside a client. Loading fails (false, one log line)
// on the first bad line; reading an event fails (false, one log line) on an
// unknown id, a wrong direction or a short or malformed body.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ev_base {
class EvMemPacket;
}

// The longest fixed text an 's' argument may carry, NUL excluded.
enum { LOOPBACK_SHORT_TEXT_MAX = 127 };
// Direction flags, as in the event definitions.
enum {
  LOOPBACK_TO_SERVER = 0x100,
  LOOPBACK_TO_CLIENT = 0x200,
};

struct LoopbackEventDef {
  std::string name;
  std::string format;  // "" for no arguments
  uint32_t flags = 0;
  std::string owner;
  int listedId = 0;    // the id column of the file, 0 when absent
  int id = 0;          // the id given by sorting
};

// One argument: numbers in `number` (V as its two words, low first), floats
// in `v`, texts in `text` and a packet as its saved form in `text`.
struct LoopbackArg {
  char type = 0;
  int64_t number = 0;
  float v[3] = {0, 0, 0};
  std::string text;

  static LoopbackArg Int(char type, int64_t value);
  static LoopbackArg Float(float value);
  static LoopbackArg Text(char type, const std::string& value);
  // A packet given as its saved form (EvMemPacket::SaveToBuffer).
  static LoopbackArg Packet(const std::string& saved);
};

struct LoopbackEvent {
  const LoopbackEventDef* def = nullptr;
  std::vector<LoopbackArg> args;
};

class LoopbackEventList {
 public:
  // The set's name, as the init packet carries it.
  static const char* SetName() { return "ServerClient"; }

  bool LoadFile(const char* path);
  bool LoadText(const std::string& text, const char* name);

  int GetCount() const { return static_cast<int>(m_defs.size()); }
  // By id (1..n) or name; null when there is none.
  const LoopbackEventDef* FindById(int id) const;
  const LoopbackEventDef* Find(const std::string& name) const;
  const std::vector<LoopbackEventDef>& GetAll() const { return m_defs; }
  // Names whose id column differs from the sorted position.
  std::vector<std::string> StaleIds() const;

  // The event's id, then its arguments; only server-to-client events.
  bool Write(ev_base::EvMemPacket& packet, const std::string& name,
             const std::vector<LoopbackArg>& args) const;
  // The same for a client-to-server event, as a client writes it: what the
  // tests' scripted clients send.
  bool WriteAsClient(ev_base::EvMemPacket& packet, const std::string& name,
                     const std::vector<LoopbackArg>& args) const;
  // Reads one event sent by a client (only client-to-server events).
  bool Read(ev_base::EvMemPacket& packet, LoopbackEvent* out) const;
  // The init packet: set name, u16 count and, in the full form, each name
  // and id in id order.
  void WriteInitPacket(ev_base::EvMemPacket& packet, bool full) const;

  // A format is valid for the wire: known letters, at most 8, no 'p' or 'o',
  // at most one 'S' and one 'm'.
  static bool IsWireFormat(const std::string& format);

 private:
  std::vector<LoopbackEventDef> m_defs;  // by id - 1
  std::map<std::string, int> m_byName;
};

// The text of a format letter's value, for logs and tests.
std::string LoopbackArgText(const LoopbackArg& arg);
