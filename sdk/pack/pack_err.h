// Error policies and trace channels of the pack library. The library never
// throws: errors go to standard output through a policy, to the engine log
// through the error channel, and traces to a channel that normally discards.
#pragma once

#include <cstdint>
#include <string>

class CPackErr {
 public:
  virtual ~CPackErr() {}
  virtual void Begin() {}
  virtual void End() {}
  // Returns the policy itself so reports can be chained.
  virtual CPackErr& Report(std::string text) = 0;
};

class CFileErr {
 public:
  virtual ~CFileErr() {}
  virtual void Begin() {}
  virtual void End() {}
  virtual CFileErr& Report(std::string text) = 0;
};

// Writes the text to standard output as it is.
class CFileErrStd : public CFileErr {
 public:
  CFileErr& Report(std::string text) override;
};

// The reporter every pack carries: standard output, like the library front.
class CPackStdReport : public CPackErr {
 public:
  CPackErr& Report(std::string text) override;
};

class CDebugInterface {
 public:
  explicit CDebugInterface(bool enabled) : m_enabled(enabled) {}
  virtual ~CDebugInterface() {}
  virtual void Write(const char* text) = 0;
  virtual void WriteString(const std::string& text) = 0;

  // Whether texts written here go anywhere: lets callers skip building
  // costly trace texts for a channel that discards them.
  bool Enabled() const { return m_enabled; }

  CDebugInterface& operator<<(const char* text) {
    Write(text);
    return *this;
  }
  CDebugInterface& operator<<(const std::string& text) {
    WriteString(text);
    return *this;
  }
  CDebugInterface& operator<<(int32_t value);
  CDebugInterface& operator<<(uint32_t value);

 private:
  bool m_enabled;
};

class CNullDebug : public CDebugInterface {
 public:
  CNullDebug() : CDebugInterface(false) {}
  void Write(const char*) override {}
  void WriteString(const std::string&) override {}
};

// Logs on the engine's root category: at error priority when named "err",
// at information priority otherwise.
class CEvDebug : public CDebugInterface {
 public:
  explicit CEvDebug(const char* name) : CDebugInterface(true), m_name(name) {}
  void Write(const char* text) override;
  void WriteString(const std::string& text) override;

 private:
  std::string m_name;
};

// Channels that live for the whole run.
CDebugInterface& PackTrace();
CDebugInterface& PackErrorChannel();
CDebugInterface& PackLogChannel();
