// The server's writers of the ghttp envelope: a has-names bit with the name
// and address, an is-XML bit, then the document or the caller's data. A name
// without an address is a programming error and fails an assertion.
#pragma once

namespace ev_base {
class EvMemPacket;
class EvXmlDoc;
}  // namespace ev_base

void WriteGhttpDataHeader(ev_base::EvMemPacket* packet, const char* name, const char* szAddress);
bool WriteGhttpXml(ev_base::EvMemPacket* packet, const char* name, const char* szAddress,
                   ev_base::EvXmlDoc* document);
