// Game URLs and the ghttp envelope. A game URL is a short text of the form
// module:command?key=value&key=value naming an action of a game system; it is
// parsed into the fixed record SGurl and delivered as the engine event "gurl"
// to the object registered for its module, else to the default handler, else
// to every listener. A ghttp envelope from the server carries an optional
// name and address and either an XML document or raw data, delivered as
// "ghttp xml" or "ghttp data" to the handler registered for the name, else to
// every listener. Malformed URLs and envelopes whose lengths lie are refused
// with false and one ERRO line on the root log. Main thread only; events are
// delivered synchronously.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class EvEvent;
namespace ev_base {
class EvObject;
class EvMemPacket;
class EvXmlDoc;
}  // namespace ev_base

struct SGurl {
  enum { MODULE_SIZE = 20, COMMAND_SIZE = 40, KEY_SIZE = 20, VALUE_SIZE = 20, MAX_PAIRS = 4 };
  struct Pair {
    char m_szKey[KEY_SIZE];
    char m_szValue[VALUE_SIZE];
  };

  // The module comes first: a pointer to the record is one to its module name.
  char m_szModule[MODULE_SIZE];
  char m_szCommand[COMMAND_SIZE];
  int32_t m_iPairCount;
  Pair m_pairs[MAX_PAIRS];

  // Parses the text when one is given; otherwise the record stays unset.
  explicit SGurl(const char* text = nullptr);
  bool Parse(const char* text);
  // The bytes up to the first NUL (or all of them) as the text to parse.
  bool ParseBytes(const void* data, int size);
  // The buffer, or null when the text and its NUL do not fit in size.
  char* ToString(char* buffer, int size) const;
};

class GurlHandlerTable {
 public:
  // The first registration of a name stays.
  void Register(const char* name, ev_base::EvObject* handler);
  ev_base::EvObject* Find(const char* name) const;
  // Raises "gurl" on the module's handler when there is one; always true.
  bool Dispatch(ev_base::EvObject* sender, const SGurl* gurl);

 private:
  std::unordered_map<std::string, ev_base::EvObject*> m_handlers;  // not owned
};

class CGhttpClient {
 public:
  CGhttpClient() : m_pDefaultHandler(nullptr) {}

  bool Go(const char* text);
  // The packet positioned after the message id, in read mode.
  bool OnReceive(ev_base::EvMemPacket* packet);
  // An envelope in the packet's saved form (byte part and bit part).
  bool OnReceiveSaved(const void* saved, int size);
  void RegisterGurlHandler(const char* module, ev_base::EvObject* handler);
  void RegisterGhttpHandler(const char* name, ev_base::EvObject* handler);
  void SetDefaultHandler(ev_base::EvObject* handler) { m_pDefaultHandler = handler; }
  ev_base::EvObject* GetDefaultHandler() const { return m_pDefaultHandler; }

 private:
  void Deliver(const EvEvent* ev, const char* name, const char* address, const void* payload);

  ev_base::EvObject* m_pDefaultHandler;
  GurlHandlerTable m_gurlTable;
  GurlHandlerTable m_ghttpTable;
};

// The events of this module.
extern EvEvent g_evGurl;        // "gurl" ("ppp": source, sender, SGurl)
extern EvEvent g_evGhttpXml;    // "ghttp xml" ("pssp": client, name, address, document)
extern EvEvent g_evGhttpData;   // "ghttp data" ("pssp": client, name, address, packet)
extern EvEvent g_evTestRemote;  // "TestRemote" ("sm"), both ways, in "ServerClient"
