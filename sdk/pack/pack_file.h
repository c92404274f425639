// The byte stream a pack reads and writes through: a file on disk or a whole
// file held in memory, each with a variant that marks the file as in use
// while it is open (a 36-byte state text at the flag position).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pack/pack_err.h"

class CPackFile {
 public:
  virtual ~CPackFile() {}
  virtual bool SetStateFlag(const char* openText, const char* closeText, int offset) = 0;
  virtual const char* GetName() = 0;
  virtual int GetLength() = 0;
  virtual int Tell() = 0;
  // origin 0 from the start, 1 from the position, 2 from the end; 0 on success.
  virtual int Seek(int offset, int origin) = 0;
  // True when everything written so far reached the file.
  virtual bool Flush() = 0;
  // Up to n bytes at the position, NUL-terminated, in a buffer the file owns.
  virtual const char* ReadText(int n) = 0;
  virtual bool WriteText(const char* text, int n) = 0;
  virtual int Read(int n, void* destination) = 0;
  virtual int Write(const void* source, int n) = 0;
  virtual void Close() = 0;
  virtual bool Create(const char* name) = 0;
  virtual bool Open(const char* name, const char* mode) = 0;

  bool IsOpened() const { return m_opened; }
  void SetOpened(bool opened) { m_opened = opened; }

 private:
  bool m_opened = false;
};

// A buffered C stream that tracks its own position.
class CAnsiFile {
 public:
  CAnsiFile() {}
  CAnsiFile(const CAnsiFile&) = delete;
  CAnsiFile& operator=(const CAnsiFile&) = delete;
  virtual ~CAnsiFile();

  bool Open(const char* name, const char* mode);
  bool Create(const char* name);
  void Close();
  int Read(int n, void* destination);
  int Write(const void* source, int n);
  const char* ReadText(int n);
  bool WriteText(const char* text, int n);
  bool ReserveBuffer(int n);
  int Seek(int offset, int origin);
  int GetLength();
  int Tell() const { return m_position; }
  bool Flush();

  bool IsOpen() const { return m_stream != nullptr; }
  const char* GetName() const { return m_name.c_str(); }
  const char* GetMode() const { return m_mode.c_str(); }

  int64_t GetModifyTime() const;
  static bool DeleteFile(const char* name);
  static bool SetWritable(const char* name);
  static int OpenCount();

 private:
  enum LastOp { kNone, kRead, kWrite };

  FILE* m_stream = nullptr;
  char* m_readBuffer = nullptr;
  int m_readCapacity = 0;
  CFileErrStd m_err;
  std::string m_name;
  std::string m_mode;
  int m_position = 0;
  LastOp m_lastOp = kNone;
};

class CAnsiPackFile : public CPackFile {
 public:
  ~CAnsiPackFile() override;
  bool SetStateFlag(const char*, const char*, int) override { return false; }
  const char* GetName() override { return m_file.GetName(); }
  int GetLength() override { return m_file.GetLength(); }
  int Tell() override { return m_file.Tell(); }
  int Seek(int offset, int origin) override { return m_file.Seek(offset, origin); }
  bool Flush() override { return m_file.Flush(); }
  const char* ReadText(int n) override { return m_file.ReadText(n); }
  bool WriteText(const char* text, int n) override { return m_file.WriteText(text, n); }
  int Read(int n, void* destination) override { return m_file.Read(n, destination); }
  int Write(const void* source, int n) override { return m_file.Write(source, n); }
  void Close() override { m_file.Close(); }
  bool Create(const char* name) override { return m_file.Create(name); }
  bool Open(const char* name, const char* mode) override { return m_file.Open(name, mode); }

  CAnsiFile& File() { return m_file; }

 protected:
  CAnsiFile m_file;
};

class CFlagPackFile : public CAnsiPackFile {
 public:
  ~CFlagPackFile() override;
  bool SetStateFlag(const char* openText, const char* closeText, int offset) override;
  void Close() override;
  bool WriteStateText(const char* text);

 private:
  int m_flagPosition = 0;
  bool m_active = false;
  std::string m_openText;
  std::string m_closeText;
};

// Memory in chunks of 50 MiB, so no single allocation is as large as a pack.
class ChunkBuffer {
 public:
  static const int kChunkSize = 52428800;

  ChunkBuffer() {}
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;
  ~ChunkBuffer() { Drop(); }

  bool Reserve(int64_t n);
  bool ReserveExact(int64_t n);
  void Drop();
  int64_t Capacity() const { return m_capacity; }
  size_t ChunkCount() const { return m_chunks.size(); }
  char* Chunk(size_t i) { return m_chunks[i]; }

 private:
  std::vector<char*> m_chunks;
  int64_t m_capacity = 0;
};

class CMemoryPackFile : public CPackFile {
 public:
  ~CMemoryPackFile() override;
  bool SetStateFlag(const char*, const char*, int) override { return false; }
  const char* GetName() override { return m_name.c_str(); }
  int GetLength() override { return m_length; }
  int Tell() override { return m_position; }
  int Seek(int offset, int origin) override;
  bool Flush() override { return true; }
  const char* ReadText(int n) override;
  bool WriteText(const char* text, int n) override;
  int Read(int n, void* destination) override;
  int Write(const void* source, int n) override;
  void Close() override;
  bool Create(const char* name) override;
  bool Open(const char* name, const char* mode) override;

  bool ReserveExact(int64_t n) { return m_storage.ReserveExact(n); }

 private:
  void CopyOut(int64_t at, char* destination, int64_t n);
  void CopyIn(int64_t at, const char* source, int64_t n);

  ChunkBuffer m_storage;
  int m_length = 0;
  std::string m_name;
  int m_position = 0;
  bool m_textMode = false;
};

class CFlagMemoryPackFile : public CMemoryPackFile {
 public:
  ~CFlagMemoryPackFile() override;
  bool SetStateFlag(const char* openText, const char* closeText, int offset) override;
  void Close() override;
  bool WriteStateText(const char* text);

 private:
  int m_flagPosition = 0;
  bool m_active = false;
  std::string m_openText;
  std::string m_closeText;
};
