#include "shared/event/ghttp.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_object.h"
#include "base/data/ev_xml.h"
#include "shared/misc/gs_common.h"

EvEvent g_evGurl("gurl", "ppp", ED_LOCAL);
EvEvent g_evGhttpXml("ghttp xml", "pssp", ED_LOCAL);
EvEvent g_evGhttpData("ghttp data", "pssp", ED_LOCAL);
EvEvent g_evTestRemote("TestRemote", "sm", ED_BOTH_WAYS, GetServerClientEventSet());

namespace {

// Copies at most n characters and a NUL into a field of n + 1 bytes.
void CopyField(char* field, const char* text, size_t n) {
  memcpy(field, text, n);
  field[n] = 0;
}

// The length of a field that may lack its NUL.
size_t FieldLength(const char* field, size_t size) { return strnlen(field, size); }

ev_base::EvEventBroadcast* Broadcast() {
  return g_pEvBase ? g_pEvBase->GetEventBroadcast() : nullptr;
}

}  // namespace

// ---- SGurl --------------------------------------------------------------------------

SGurl::SGurl(const char* text) {
  if (text) Parse(text);
}

bool SGurl::Parse(const char* text) {
  if (!text) text = "";
  const char* colon = strchr(text, ':');
  if (!colon) {
    m_szModule[0] = 0;
    m_szCommand[0] = 0;
    m_iPairCount = 0;
    return false;
  }
  const size_t moduleLength = static_cast<size_t>(colon - text);
  if (moduleLength > MODULE_SIZE - 1) return false;
  CopyField(m_szModule, text, moduleLength);

  const char* rest = colon + 1;
  const char* question = strchr(rest, '?');
  if (!question) {
    CopyField(m_szCommand, rest, std::min(strlen(rest), static_cast<size_t>(COMMAND_SIZE - 1)));
    m_iPairCount = 0;
    return true;
  }
  const size_t commandLength = static_cast<size_t>(question - rest);
  if (commandLength > COMMAND_SIZE - 1) return false;
  CopyField(m_szCommand, rest, commandLength);

  m_iPairCount = 0;
  const char* segment = question + 1;
  for (;;) {
    Pair& pair = m_pairs[m_iPairCount];
    const char* equals = strchr(segment, '=');
    if (!equals) {
      CopyField(pair.m_szKey, segment, std::min(strlen(segment), static_cast<size_t>(KEY_SIZE - 1)));
      pair.m_szValue[0] = 0;
      ++m_iPairCount;
      return true;
    }
    const size_t keyLength = static_cast<size_t>(equals - segment);
    if (keyLength > KEY_SIZE - 1) return false;
    CopyField(pair.m_szKey, segment, keyLength);
    const char* value = equals + 1;
    const char* amp = strchr(value, '&');
    if (!amp) {
      CopyField(pair.m_szValue, value, std::min(strlen(value), static_cast<size_t>(VALUE_SIZE - 1)));
      ++m_iPairCount;
      return true;
    }
    const size_t valueLength = static_cast<size_t>(amp - value);
    if (valueLength > VALUE_SIZE - 1) return false;
    CopyField(pair.m_szValue, value, valueLength);
    if (++m_iPairCount == MAX_PAIRS) return true;
    segment = amp + 1;
  }
}

bool SGurl::ParseBytes(const void* data, int size) {
  if (!data || size < 0) return Parse("");
  const char* bytes = static_cast<const char*>(data);
  return Parse(std::string(bytes, strnlen(bytes, static_cast<size_t>(size))).c_str());
}

char* SGurl::ToString(char* buffer, int size) const {
  if (!buffer || size <= 0) return nullptr;
  size_t used = 0;
  buffer[0] = 0;
  auto put = [&](const char* piece, size_t length) {
    if (used + length + 1 > static_cast<size_t>(size)) return false;
    memcpy(buffer + used, piece, length);
    used += length;
    buffer[used] = 0;
    return true;
  };
  if (!put(m_szModule, FieldLength(m_szModule, MODULE_SIZE)) || !put(":", 1) ||
      !put(m_szCommand, FieldLength(m_szCommand, COMMAND_SIZE)))
    return nullptr;
  // A record filled by hand may hold any count: only the four pairs exist.
  const int pairs = m_iPairCount < 0 ? 0 : (m_iPairCount > MAX_PAIRS ? MAX_PAIRS : m_iPairCount);
  for (int i = 0; i < pairs; ++i) {
    const Pair& pair = m_pairs[i];
    if (!put(i == 0 ? "?" : "&", 1) || !put(pair.m_szKey, FieldLength(pair.m_szKey, KEY_SIZE)) ||
        !put("=", 1) || !put(pair.m_szValue, FieldLength(pair.m_szValue, VALUE_SIZE)))
      return nullptr;
  }
  return buffer;
}

// ---- handler tables ---------------------------------------------------------------------

void GurlHandlerTable::Register(const char* name, ev_base::EvObject* handler) {
  m_handlers.emplace(name ? name : "", handler);
}

ev_base::EvObject* GurlHandlerTable::Find(const char* name) const {
  auto it = m_handlers.find(name ? name : "");
  return it == m_handlers.end() ? nullptr : it->second;
}

bool GurlHandlerTable::Dispatch(ev_base::EvObject* sender, const SGurl* gurl) {
  ev_base::EvObject* handler = gurl ? Find(gurl->m_szModule) : nullptr;
  if (handler)
    handler->ProcessEvent3(&g_evGurl, EvArg('p', static_cast<const void*>(this)),
                           EvArg('p', static_cast<const void*>(sender)),
                           EvArg('p', static_cast<const void*>(gurl)));
  return true;
}

// ---- client -------------------------------------------------------------------------

void CGhttpClient::RegisterGurlHandler(const char* module, ev_base::EvObject* handler) {
  m_gurlTable.Register(module, handler);
}

void CGhttpClient::RegisterGhttpHandler(const char* name, ev_base::EvObject* handler) {
  m_ghttpTable.Register(name, handler);
}

bool CGhttpClient::Go(const char* text) {
  SGurl gurl;
  if (!gurl.Parse(text)) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("CGhttpClient::Go: 接收的Gurl格式错误 '%s'\n", text ? text : "");
    return false;
  }
  const EvArg source('p', static_cast<const void*>(this));
  const EvArg sender('p', static_cast<const void*>(nullptr));
  const EvArg record('p', static_cast<const void*>(&gurl));
  if (ev_base::EvObject* handler = m_gurlTable.Find(gurl.m_szModule))
    handler->ProcessEvent3(&g_evGurl, source, sender, record);
  else if (m_pDefaultHandler)
    m_pDefaultHandler->ProcessEvent3(&g_evGurl, source, sender, record);
  else if (ev_base::EvEventBroadcast* broadcast = Broadcast())
    broadcast->BroadcastEvent3(&g_evGurl, source, sender, record);
  return true;
}

void CGhttpClient::Deliver(const EvEvent* ev, const char* name, const char* address,
                           const void* payload) {
  const EvArg client('p', static_cast<const void*>(this));
  const EvArg nameArg('s', static_cast<const void*>(name));
  const EvArg addressArg('s', static_cast<const void*>(address));
  const EvArg payloadArg('p', payload);
  if (ev_base::EvObject* handler = m_ghttpTable.Find(name))
    handler->ProcessEvent4(ev, client, nameArg, addressArg, payloadArg);
  else if (ev_base::EvEventBroadcast* broadcast = Broadcast())
    broadcast->BroadcastEvent4(ev, client, nameArg, addressArg, payloadArg);
}

bool CGhttpClient::OnReceive(ev_base::EvMemPacket* packet) {
  ev_base::EvLog* log = RootLog();
  if (!packet) return false;
  uint32_t hasNames = 0;
  const char* name = "";
  const char* address = "";
  if (!packet->SerializeBits(&hasNames, 1)) {
    if (log) log->Error("CGhttpClient::OnReceive: envelope too short\n");
    return false;
  }
  if (hasNames && (!packet->ReadString(&name) || !packet->ReadString(&address))) {
    if (log) log->Error("CGhttpClient::OnReceive: unreadable name or address\n");
    return false;
  }
  // The texts point into the packet; keep copies, the handler may read on.
  const std::string nameText = name;
  const std::string addressText = address;
  uint32_t isXml = 0;
  if (!packet->SerializeBits(&isXml, 1)) {
    if (log) log->Error("CGhttpClient::OnReceive: envelope too short\n");
    return false;
  }
  if (!isXml) {
    Deliver(&g_evGhttpData, nameText.c_str(), addressText.c_str(), packet);
    return true;
  }
  std::unique_ptr<ev_base::EvXmlDoc> document(new ev_base::EvXmlDoc());
  if (!document->SerializePacket(*packet, false)) {
    if (log) log->Error("CGhttpClient::OnReceive: unreadable XML document\n");
    return false;
  }
  Deliver(&g_evGhttpXml, nameText.c_str(), addressText.c_str(), document.get());
  return true;
}

bool CGhttpClient::OnReceiveSaved(const void* saved, int size) {
  if (!saved || size < 0) {
    if (ev_base::EvLog* log = RootLog()) log->Error("CGhttpClient::OnReceive: no envelope\n");
    return false;
  }
  ev_base::EvMemPacket packet(saved, size);
  if (packet.IsError()) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("CGhttpClient::OnReceive: envelope does not load\n");
    return false;
  }
  return OnReceive(&packet);
}
