// Object files in memory for the actor engine's tests: an object written
// with its class reference, read back from bytes, and a little-endian byte
// builder for writing expected layouts by hand.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"

namespace actortest {

typedef std::vector<uint8_t> ObjBytes;

inline ObjBytes ObjectBytes(ev_base::EvObject& object) {
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(1024);
  if (!ar.WriteObject(&object, true)) return ObjBytes();
  return ObjBytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize());
}

// The object in the bytes (class reference first), or null; the caller owns it.
template <class T>
T* ReadObjectBytes(const ObjBytes& bytes) {
  ev_base::EvMemoryArchive ar;
  ar.BeginRead(static_cast<int>(bytes.size()));
  if (!bytes.empty()) std::memcpy(ar.GetBuffer(), bytes.data(), bytes.size());
  ev_base::EvObject* object = ar.ReadObject(nullptr);
  T* typed = dynamic_cast<T*>(object);
  if (!typed) delete object;
  return typed;
}

// Expected file bytes, written field by field.
struct ByteBuilder {
  ObjBytes b;
  ByteBuilder& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  ByteBuilder& Raw(const void* p, size_t n) {
    const uint8_t* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
    return *this;
  }
  ByteBuilder& U16(uint16_t v) { return U8(v & 255).U8(v >> 8); }
  ByteBuilder& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  ByteBuilder& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  ByteBuilder& F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return U32(u);
  }
  ByteBuilder& Str(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    return Raw(s.data(), s.size());
  }
  ByteBuilder& End() { return U8(1); }
  ByteBuilder& Bytes(const ObjBytes& more) { return Raw(more.data(), more.size()); }
};

}  // namespace actortest
