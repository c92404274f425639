// Compression strategies: each writes entries in its mode and reads them back.
// Mode 1 stores as it is, mode 2 is LZO1X-1, mode 3 is zlib; version 0.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/unpack_file.h"

class CPack;
struct PackEntry;

// A byte queue in fixed-size chunks.
class PackByteQueue {
 public:
  explicit PackByteQueue(int chunkSize = 65536);
  PackByteQueue(const PackByteQueue&) = delete;
  PackByteQueue& operator=(const PackByteQueue&) = delete;
  ~PackByteQueue();

  void Push(const void* data, int n);
  int GetAvailable() const { return m_write - m_read; }
  // The longest readable run inside one chunk; advances over it.
  int NextRun(const char*& out);
  void Clear() { m_write = m_read = 0; }
  int WritePosition() const { return m_write; }
  int ReadPosition() const { return m_read; }

 private:
  std::vector<char*> m_chunks;
  int m_write = 0;
  int m_read = 0;
  int m_chunkSize;
};

class CCompress {
 public:
  virtual ~CCompress() {}
  virtual int GetMode() = 0;
  virtual int GetVersion() = 0;
  virtual bool Accepts(int mode, int version) = 0;
  virtual bool WriteBuffer(CPack* pack, const void* data, int size, PackEntry* entry) = 0;
  virtual bool WriteQueue(CPack* pack, PackByteQueue& queue, PackEntry* entry) = 0;
  virtual bool WriteUnpackFile(CPack* pack, CUnpackFile* source, PackEntry* entry) = 0;
  virtual CUnpackFile* CreateUnpackFile(CPack* pack, PackEntry* entry) = 0;
  virtual bool ReadInto(CPack* pack, void* destination, PackEntry* entry) = 0;
};

class CNULLCompress : public CCompress {
 public:
  int GetMode() override { return 1; }
  int GetVersion() override { return 0; }
  bool Accepts(int mode, int version) override { return mode == 1 && version == 0; }
  bool WriteBuffer(CPack* pack, const void* data, int size, PackEntry* entry) override;
  bool WriteQueue(CPack* pack, PackByteQueue& queue, PackEntry* entry) override;
  bool WriteUnpackFile(CPack* pack, CUnpackFile* source, PackEntry* entry) override;
  CUnpackFile* CreateUnpackFile(CPack* pack, PackEntry* entry) override;
  bool ReadInto(CPack* pack, void* destination, PackEntry* entry) override;
};

class CArithmetic {
 public:
  virtual ~CArithmetic() {}
  virtual int GetMode() = 0;
  virtual int GetVersion() = 0;
  virtual bool Accepts(int mode, int version) = 0;
  // Largest output for n input bytes, -1 when that does not fit an int.
  virtual int GetBound(int n) = 0;
  virtual bool Compress(const void* source, int n, void* destination, int& length) = 0;
  // length: the destination's capacity in, the unpacked length out.
  virtual bool Decompress(const void* source, int n, void* destination, int& length) = 0;
};

class CLzoArithmetic : public CArithmetic {
 public:
  int GetMode() override { return 2; }
  int GetVersion() override { return 0; }
  bool Accepts(int mode, int version) override { return mode == 2 && version == 0; }
  int GetBound(int n) override;
  bool Compress(const void* source, int n, void* destination, int& length) override;
  bool Decompress(const void* source, int n, void* destination, int& length) override;
  // The most that n stored bytes can unpack to: each further byte of a long
  // match's length adds at most 255 bytes of output.
  static int64_t LargestOrigin(int n) { return 256 * int64_t(n) + 256; }
};

class CZlibArithmetic : public CArithmetic {
 public:
  int GetMode() override { return 3; }
  int GetVersion() override { return 0; }
  bool Accepts(int mode, int version) override { return mode == 3 && version == 0; }
  int GetBound(int n) override;
  bool Compress(const void* source, int n, void* destination, int& length) override;
  bool Decompress(const void* source, int n, void* destination, int& length) override;
  // The most that n stored bytes can unpack to: a deflate stream gives at
  // most 258 bytes for two bits.
  static int64_t LargestOrigin(int n) { return 1032 * int64_t(n) + 1032; }
};

// Whether the entry's unpacked size can come out of its stored bytes, for
// its compression mode. A file table is outside input: its OriginSize is
// checked before anything of that size is reserved.
bool OriginSizePlausible(const PackEntry& entry);

template <class A>
class CDeriveCompress : public CCompress {
 public:
  int GetMode() override { return m_arithmetic.GetMode(); }
  int GetVersion() override { return m_arithmetic.GetVersion(); }
  bool Accepts(int mode, int version) override { return m_arithmetic.Accepts(mode, version); }
  bool WriteBuffer(CPack* pack, const void* data, int size, PackEntry* entry) override;
  bool WriteQueue(CPack* pack, PackByteQueue& queue, PackEntry* entry) override;
  bool WriteUnpackFile(CPack* pack, CUnpackFile* source, PackEntry* entry) override;
  CUnpackFile* CreateUnpackFile(CPack* pack, PackEntry* entry) override;
  bool ReadInto(CPack* pack, void* destination, PackEntry* entry) override;

 private:
  PackBuffer m_staging;
  PackBuffer m_packed;
  A m_arithmetic;
};

extern template class CDeriveCompress<CLzoArithmetic>;
extern template class CDeriveCompress<CZlibArithmetic>;
