// Typed key-value dictionary: named values of eleven kinds (numbers, strings,
// fixed-size blocks, byte buffers and nested dictionaries). Game systems use
// it as a flexible property set, send it inside packets and keep it in
// archives. Names compare exactly, letter case included.
#pragma once

#include <cstdint>
#include <string>

namespace ev_base {

class EvArchive;
class EvMemPacket;
class EvDict;

// Value types; the number is also the type byte of the stored forms.
enum {
  EVDICT_EMPTY = 0,
  EVDICT_BOOL = 1,
  EVDICT_INT = 2,
  EVDICT_INT64 = 3,
  EVDICT_FLOAT = 4,
  EVDICT_STRING = 5,
  EVDICT_BLOCK8 = 6,    // two 32-bit words
  EVDICT_BLOCK12 = 7,   // three 32-bit words
  EVDICT_BLOCK16 = 8,   // four 32-bit words
  EVDICT_BLOCK64 = 9,   // 64 bytes
  EVDICT_DICT = 10,
  EVDICT_BUFFER = 11,
};

// Packets hold dictionaries of at most this many entries.
enum { EVDICT_PACKET_MAX_ENTRIES = 99 };

// Bytes of a block type (6 to 9), 0 for any other type.
int EvDictBlockSize(int type);

// An owned run of bytes of any length.
class EvDictBuffer {
 public:
  EvDictBuffer() = default;
  EvDictBuffer(const EvDictBuffer&) = delete;
  EvDictBuffer& operator=(const EvDictBuffer&) = delete;
  ~EvDictBuffer();

  // Reuses the storage when it is large enough, else allocates exactly size.
  void Assign(const void* data, int size);

  uint8_t* m_pData = nullptr;
  int m_iSize = 0;
  int m_iCapacity = 0;
};

class EvDictValue {
 public:
  EvDictValue();
  // Deep copies: strings, blocks, buffers and nested dictionaries are duplicated.
  EvDictValue(const EvDictValue& other);
  EvDictValue& operator=(const EvDictValue& other);
  virtual ~EvDictValue();

  void Assign(const EvDictValue& other);
  // Frees the payload by type; type 0 with a zero payload.
  void Clear();

  // The old payload is freed; the value becomes a string (type 5) holding a
  // copy of the text (null counts as "").
  void AllocString(const char* text);
  // The old payload is freed; the value becomes a byte buffer (type 11)
  // holding a copy.
  void SetBuffer(const EvDictBuffer& buffer);
  void SetBufferBytes(const void* data, int size);
  void SetBufferValue(const void* data, int size);
  // For type 11: the buffer's bytes and size, true. Otherwise false.
  bool GetBuffer(const void** data, int* size) const;

  // Same type and same content, for types 1 to 9 only. Floats are equal when
  // their difference is zero, so +0 equals -0 and NaN or infinity equal nothing.
  bool Equals(const EvDictValue& other) const;

  // For a nested dictionary, its Get of the name. Otherwise logs and gives
  // the shared empty value.
  const EvDictValue& Child(const char* name) const;

  // Read or write by the stream's direction; false (with one log line) when
  // the transfer failed. A failed read keeps what was read before the fault.
  static bool SerializePacket(EvMemPacket& packet, EvDictValue& value);
  static bool SerializeArchive(EvArchive& ar, EvDictValue& value);

  int m_iType;
  // Eight bytes, read by type. Types 5 to 11 hold owned pointers.
  union Payload {
    uint8_t b;
    int32_t i;
    int64_t i64;
    float f;
    std::string* str;
    uint32_t* block;
    EvDict* dict;
    EvDictBuffer* buffer;
    void* ptr;
  } m_data;
};

class EvDict {
 public:
  EvDict();
  // Deep copy of every entry.
  EvDict(const EvDict& other);
  EvDict& operator=(const EvDict& other);
  virtual ~EvDict();

  EvDictValue* Find(const char* name);
  const EvDictValue* Find(const char* name) const;
  // Inserts an empty value when the name is absent.
  EvDictValue* GetOrAdd(const char* name);
  // The value, or a shared empty value (type 0) when absent.
  const EvDictValue& Get(const char* name) const;
  void Remove(const char* name);
  void Clear();
  int GetCount() const;

  // Walk in the map's own order: each copies the entry's name into key and
  // gives its value, or gives null at the end. Removing entries during a walk
  // is safe.
  EvDictValue* FirstItem(std::string& key);
  EvDictValue* NextItem(std::string& key);

  // Typed reads; the default when the name is absent.
  // Types 0 to 3: the payload's low 32 bits; 4: the float cut toward zero; else 0.
  int GetInt(const char* name, int defaultValue) const;
  // Types 0 to 3: that integer converted; 4: the value; else 0.
  float GetFloat(const char* name, float defaultValue) const;
  // Type 5: a copy; anything else: the default ("" for null).
  std::string GetString(const char* name, const char* defaultText) const;
  // The payload pointer of the entry.
  void* FindObject(const char* name, void* defaultValue) const;
  // The entry becomes a byte buffer holding a copy.
  void SetObjectValue(const char* name, const void* data, int size);

  // Writing puts the entries in byte order of their names, so equal
  // dictionaries give equal bytes.
  static bool SerializePacket(EvMemPacket& packet, EvDict& dict);
  static bool SerializeArchive(EvArchive& ar, EvDict& dict);

 private:
  struct Items;
  Items* m_pItems;
};

}  // namespace ev_base
