// ghttp envelopes as the server sends them, in the packet's saved form (byte
// part and bit part): a name and address, then an XML document or raw data.
// A listener takes every delivery and walks what it carries, so a document
// or packet handed on in a bad state shows.
#include <cstdint>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_object.h"
#include "base/data/ev_xml.h"
#include "shared/event/ghttp.h"
#include "support/fuzz_support.h"

namespace {

size_t Walk(EvXmlNode* node, int depth) {
  size_t n = 0;
  for (; node && depth < 256; node = node->GetNextSibling()) {
    n += std::string(node->GetName() ? node->GetName() : "").size();
    n += Walk(node->GetFirstChild(), depth + 1);
  }
  return n;
}

class Listener : public ev_base::EvObject {
 public:
  void OnXml(void* client, const char* name, const char* address, ev_base::EvXmlDoc* doc) {
    (void)client;
    m_seen += std::string(name ? name : "") + (address ? address : "");
    if (doc) m_seen.resize(m_seen.size() + Walk(doc->GetRoot(), 0) % 7);
  }
  void OnData(void* client, const char* name, const char* address, ev_base::EvMemPacket* packet) {
    (void)client;
    m_seen += std::string(name ? name : "") + (address ? address : "");
    uint8_t bytes[64];
    while (packet && packet->ReadBytes(bytes, sizeof bytes)) {
    }
    if (packet) packet->ReadBytes(bytes, 1);
  }
  std::string m_seen;
  EV_OBJECT_DECLARE(Listener)
};

const EvClassHandlerEntry s_handlers[] = {
    {&g_evGhttpXml, EV_HANDLER(&Listener::OnXml)},
    {&g_evGhttpData, EV_HANDLER(&Listener::OnData)},
    {nullptr, EvEventHandler()},
};

}  // namespace

EV_OBJECT_IMPLEMENT(Listener, ev_base::EvObject, 0, s_handlers)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size > evfuzz::kMaxField) return 0;
  static Listener* listener = nullptr;
  if (!listener) {
    listener = new Listener();
    ev_base::EvEventBroadcast* b = GetEventBroadcast();
    b->Subscribe(&g_evGhttpXml, listener, EV_HANDLER(&Listener::OnXml));
    b->Subscribe(&g_evGhttpData, listener, EV_HANDLER(&Listener::OnData));
  }
  listener->m_seen.clear();
  CGhttpClient client;
  Listener named;
  client.RegisterGhttpHandler("npc", &named);
  client.OnReceiveSaved(data, static_cast<int>(size));
  return 0;
}
