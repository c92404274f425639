// The packet buffer's saved form (u16 byte count, bytes, u16 bit count, bit
// bytes) as records and messages keep it, then read the way message handlers
// read: the input is a u16 length, that many bytes of saved form, and a
// program of reads, each one byte choosing the field type and its width.
#include <cstdint>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  evfuzz::Reader in(data, size);
  const uint16_t savedSize = in.U16();
  std::string saved = in.Bytes(savedSize);

  EvMemPacket packet(saved.data(), static_cast<int>(saved.size()));
  EvMemPacket other;
  other.LoadFromBuffer(saved.data(), static_cast<int>(saved.size()));
  other.AssignSaved(saved.data(), static_cast<int>(saved.size()) - 1);

  int steps = 0;
  while (!in.Empty() && ++steps < 4096) {
    const uint8_t op = in.U8();
    switch (op % 16) {
      case 0: { uint8_t b; packet.ReadBytes(&b, 1); break; }
      case 1: { uint32_t v; packet.ReadBytes(&v, 4); break; }
      // Callers ask for 0 to 32 bits; more is a programming error they never make.
      case 2: { uint32_t v = 0; packet.SerializeBits(&v, in.U8() % 33); break; }
      case 3: { int16_t s = 0; packet.SerializeSmallShort(&s); break; }
      case 4: { const void* block = nullptr; int n = 0; packet.ReadBlock(&block, &n); break; }
      case 5: { const char* text = nullptr; packet.ReadString(&text); break; }
      case 6: { std::string s; EvMemPacket::SerializeStdString(packet, s); break; }
      case 7: { char buffer[256]; packet.ReadBytes(buffer, static_cast<int>(in.U16()) - 8); break; }
      case 8: {
        const int16_t bytePos = static_cast<int16_t>(in.U16());
        const int16_t bitPos = static_cast<int16_t>(in.U16());
        packet.SetPositions(bytePos, bitPos);
        break;
      }
      case 9: { int a, b; packet.GetPositions(&a, &b); break; }
      case 10: other.CopyFrom(packet); break;
      case 11: other.AppendRemaining(packet); break;
      case 12: other.CopyBitsFrom(packet); break;
      case 13: {
        std::string out(static_cast<size_t>(packet.GetSaveSize()), '\0');
        int n = static_cast<int>(out.size());
        if (packet.SaveToBuffer(&out[0], &n)) {
          EvMemPacket back(out.data(), n);
          back.IsError();
        }
        break;
      }
      case 14: packet.BeginRead(); break;
      default: {
        // A write after the reads: the same object serves both directions.
        other.BeginWrite();
        other.WriteBlock(saved.data(), static_cast<int>(saved.size()));
        other.WriteString(saved.c_str());
        break;
      }
    }
  }
  packet.IsError();
  return 0;
}
