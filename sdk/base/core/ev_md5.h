// MD5 digests (RFC 1321) of memory blocks, texts and files, and the thin
// wrappers through which the engine calls the two compression libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Raw MD5 state: four state words, the bit length as two words, one block.
struct Md5State {
  uint32_t state[4];
  uint32_t count[2];
  uint8_t buffer[64];
};

void Md5Init(Md5State* md);
void Md5Update(Md5State* md, const void* data, size_t length);
void Md5Final(uint8_t digest[16], Md5State* md);
void Md5Transform(uint32_t state[4], const uint8_t block[64]);

class EvMD5 {
 public:
  EvMD5();

  void Init();
  void Update(const void* data, size_t length);
  void Final();

  // The object's digest; also copied to out when out is given.
  const uint8_t* GetDigest(uint8_t* out = nullptr) const;
  void SetDigest(const uint8_t digest[16]);

  void DigestBuffer(const void* data, size_t length);
  void DigestString(const char* text);
  bool DigestFile(const char* path);

  // 32 lower-case hexadecimal digits and a NUL; the buffer needs 33 bytes.
  void ToHex(char* buffer, size_t size) const;
  std::string GetHexString() const;

 private:
  Md5State m_state;
  uint8_t m_digest[16];
};

// A digest that is either known (given) or being computed; comparing two
// finishes both first.
class DigestCheck {
 public:
  DigestCheck();
  explicit DigestCheck(const uint8_t digest[16]);

  void Add(const void* data, size_t length);
  void Finish();
  uint8_t operator[](int index);
  const uint8_t* Digest();
  bool operator==(DigestCheck& other);
  bool operator!=(DigestCheck& other) { return !(*this == other); }

 private:
  bool m_done;
  EvMD5 m_md5;
};

void Md5OfBuffer(const void* data, size_t length, uint8_t out[16]);
void Md5OfString(const char* text, uint8_t out[16]);
uint32_t Md5Fold32(const void* data, size_t length);
bool Md5OfFile(const char* path, uint8_t out[16]);
void Md5ToHex(const uint8_t digest[16], char* buffer, size_t size);
std::string Md5HexString(const uint8_t digest[16]);

// LZO1X-1. The destination must hold the method's worst case; callers give
// 2 * length + 1024 bytes. Returns the compressed length, -1 on failure.
int LzoCompress(const void* source, int length, void* destination);
// LZO1X decompression that never writes more than capacity bytes. Returns the
// decompressed length, or -1 when the data is corrupt, would not fit, or was
// not used up exactly.
int LzoDecompress(const void* source, int length, void* destination, int capacity);
// zlib compress (default level) / uncompress; destinationLength is the
// capacity on entry and the bytes written on return.
bool ZlibCompress(const void* source, int length, void* destination, int* destinationLength);
bool ZlibUncompress(const void* source, int length, void* destination, int* destinationLength);
