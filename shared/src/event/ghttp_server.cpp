#include "shared/event/ghttp_server.h"

#include <cstddef>

#include "base/core/ev_assert.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_xml.h"

namespace {

void WriteNames(ev_base::EvMemPacket* packet, const char* name, const char* szAddress) {
  uint32_t hasNames = name ? 1 : 0;
  if (name) EV_ASSERT(szAddress!=NULL);
  packet->SerializeBits(&hasNames, 1);
  if (name) {
    packet->WriteString(name);
    packet->WriteString(szAddress);
  }
}

}  // namespace

void WriteGhttpDataHeader(ev_base::EvMemPacket* packet, const char* name, const char* szAddress) {
  WriteNames(packet, name, szAddress);
  uint32_t isXml = 0;
  packet->SerializeBits(&isXml, 1);
}

bool WriteGhttpXml(ev_base::EvMemPacket* packet, const char* name, const char* szAddress,
                   ev_base::EvXmlDoc* document) {
  WriteNames(packet, name, szAddress);
  uint32_t isXml = 1;
  packet->SerializeBits(&isXml, 1);
  return document && document->SerializePacket(*packet, false);
}
