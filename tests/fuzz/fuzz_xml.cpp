// XML as the client meets it: layout and configuration text through the
// localisation filter, and documents inside packets. An input that starts
// with a zero byte (never part of a text) is a packet: a byte giving the
// length of the bit part, the bit bytes, then the byte part. Whatever loads is
// walked, written as text and in packet form, and read back.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_xml.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;
using ev_base::EvXmlDoc;

namespace {

const char* Lookup(const char* key) {
  if (strcmp(key, "fz_a") == 0) return "alpha";
  if (strcmp(key, "fz_tag") == 0) return "<inner a=\"1\"/>";
  if (strcmp(key, "fz_quote") == 0) return "\"";
  if (strcmp(key, "fz_amp") == 0) return "&amp;&";
  return nullptr;
}

void Walk(EvXmlNode* root) {
  // Depth-first without recursion: a deep document must not cost us our stack.
  for (EvXmlNode* node = root; node;) {
    if (node->IsElement()) {
      const char* name = nullptr;
      const char* value = nullptr;
      for (bool more = node->FirstAttribute(&name, &value); more;
           more = node->NextAttribute(&name, &value)) {
        node->GetAttributeInt(name);
        node->GetAttributeUInt(name);
        node->GetAttributeHex(name);
        node->GetAttributeFloat(name);
        node->GetAttributeBool(name);
      }
      node->FindChild("a");
      node->GetChildAt(1);
    }
    if (node->GetFirstChild()) {
      node = node->GetFirstChild();
      continue;
    }
    while (node && node != root && !node->GetNextSibling()) node = node->GetParent();
    if (!node || node == root) break;
    node = node->GetNextSibling();
  }
}

void WriteAndReadBack(EvXmlDoc& doc) {
  if (!doc.GetRoot()) return;
  Walk(doc.GetRoot());
  std::string plain, formatted;
  if (doc.SaveToString(plain, false)) {
    EvXmlDoc again;
    again.LoadString(plain.c_str());
  }
  doc.SaveToString(formatted, true);
  EvMemPacket packet(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  packet.BeginWrite();
  if (doc.SerializePacket(packet, true) && !packet.IsError()) {
    packet.BeginRead();
    EvXmlDoc copy;
    copy.SerializePacket(packet, true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size > 0 && data[0] == 0) {
    evfuzz::Reader in(data + 1, size - 1);
    size_t bitBytes = in.U8();
    std::string bits = in.Bytes(bitBytes);
    std::string bytes = in.Rest();
    if (bytes.size() > EvMemPacket::MAX_BYTES) bytes.resize(EvMemPacket::MAX_BYTES);
    int bitCount = static_cast<int>(bits.size()) * 8;
    if (bitCount > EvMemPacket::MAX_BITS) bitCount = EvMemPacket::MAX_BITS;
    EvMemPacket packet(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
    if (!packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), bits.data(), bitCount))
      return 0;
    EvXmlDoc doc;
    if (doc.SerializePacket(packet, true)) WriteAndReadBack(doc);
    return 0;
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  EvXmlDoc doc;
  if (doc.LoadString(text.c_str())) WriteAndReadBack(doc);
  EvXmlDoc localised;
  if (localised.LoadString(text.c_str(), Lookup, "fz")) WriteAndReadBack(localised);
  return 0;
}
