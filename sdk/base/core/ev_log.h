// Logging: named categories in a tree under "root", eight priorities, and the
// outputs (files, the console) that turn events into lines through layouts.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/ev_smartptr.h"
#include "base/core/ev_spinlock.h"

namespace ev_base {
class EvArchive;
class EvFile;
}

// Priorities, 0 the most severe. Valid numbers are 0..7.
enum {
  EV_LOG_FATAL = 0,
  EV_LOG_ALERT = 1,
  EV_LOG_CRIT = 2,
  EV_LOG_ERRO = 3,
  EV_LOG_WARN = 4,
  EV_LOG_NOTICE = 5,
  EV_LOG_INFO = 6,
  EV_LOG_DEBUG = 7,
  EV_LOG_PRIORITY_COUNT = 8
};

// "FATAL" .. "DEBUG" by number; null outside 0..7.
const char* EvLogPriorityName(int priority);
// The number whose name equals the text exactly; 7 for any other text.
int EvLogPriorityFromName(const char* name);

// One message on its way to the outputs; copied when it travels to a parent.
struct EvLogEvent {
  std::string m_category;   // name of the category written to
  std::string m_message;
  std::string m_file;
  int32_t m_line = 0;
  int32_t m_priority = 0;
  uint32_t m_time = 0;      // seconds since 1970 when the event was built
};

namespace ev_base {

class EvLogOutput;

class EvLog {
 public:
  explicit EvLog(const char* name);
  ~EvLog();
  EvLog(const EvLog&) = delete;
  EvLog& operator=(const EvLog&) = delete;

  const std::string& GetName() const { return m_name; }
  // Stored as given. Only the topmost ancestor's threshold governs writing.
  void SetPriority(int32_t priority) { m_priority = priority; }
  int32_t GetPriority() const { return m_priority; }
  // The threshold that decides: that of the category without a parent above us.
  int32_t GetGoverningPriority() const;
  void SetToParent(bool toParent) { m_toParent = toParent; }
  bool GetToParent() const { return m_toParent; }
  EvLog* GetParent() const { return m_parent; }

  // Tree. Names compare exactly; children are owned by their parent.
  SmartPtr<EvLog> GetChild(const char* name);
  bool HasChild(const char* name) const;
  bool AddChild(const SmartPtr<EvLog>& child);
  bool RemoveChild(const char* name);
  void RemoveAllChildren();
  size_t GetChildCount() const { return m_children.size(); }

  // Outputs. Names are unique within a category; outputs may be shared.
  bool AddOutput(const SmartPtr<EvLogOutput>& output);
  SmartPtr<EvLogOutput> GetOutput(const char* name) const;
  bool RemoveOutput(const char* name);
  void RemoveAllOutputs();
  size_t GetOutputCount() const { return m_outputs.size(); }
  bool AddFileOutput(const char* name, const char* path, bool append);
  bool AddConsoleOutput(const char* name, uint16_t textAttribute);

  // Fixed-priority entries, gated by the governing threshold.
  void Fatal(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Alert(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Notice(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Info(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Priority given by the caller; these are gated at ERRO whatever it is.
  void LogAt(int priority, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void WriteText(int priority, const char* text);
  void WriteString(int priority, const std::string& text);
  void WriteHex(int priority, const void* bytes, int length);
  // Ungated: format (cut at 1023 characters) and write.
  void VWrite(int priority, const char* format, va_list args);
  // Ungated: build the event and dispatch it, unless a write on this category
  // is already in progress (then the message is dropped).
  void Write(int priority, const char* message, const char* file, int line);
  // Hands the event to our outputs, then up to the parent while the to-parent
  // flags allow.
  void Dispatch(const EvLogEvent& event);

 private:
  EvSpinLock m_lock;
  std::string m_name;
  int32_t m_priority;
  bool m_toParent;
  EvLog* m_parent;
  std::vector<SmartPtr<EvLogOutput>> m_outputs;
  std::vector<SmartPtr<EvLog>> m_children;
};

class EvLogOutput {
 public:
  class Filter {
   public:
    virtual ~Filter() {}
    // -1 drops the event.
    virtual int32_t Decide(const EvLogEvent& event) = 0;
  };

  class Layout {
   public:
    virtual ~Layout() {}
    // Writes one line, always terminated; returns the characters written.
    virtual int Format(const EvLogEvent& event, char* buffer, int size) = 0;
  };

  // "BasicLayout": "[yyyymmdd hh:mm:ss PRIO category] message".
  class LayoutBase : public Layout {
   public:
    int Format(const EvLogEvent& event, char* buffer, int size) override;
  };

  // Built from a pattern text with %d %t %T %s %f %m %p %c.
  class LayoutPattern : public Layout {
   public:
    class Component {
     public:
      virtual ~Component() {}
      // Valid until the next call on the same kind of component.
      virtual const char* Format(const EvLogEvent& event) = 0;
    };
    class ComponentDate;
    class ComponentTime;
    class ComponentDateTime;
    class ComponentSecond;
    class ComponentMsg;
    class ComponentCategory;
    class ComponentPosition;
    class ComponentPriority;
    class ComponentString;

    explicit LayoutPattern(const char* pattern);
    int Format(const EvLogEvent& event, char* buffer, int size) override;
    size_t GetComponentCount() const { return m_components.size(); }

   private:
    std::vector<SmartPtr<Component>> m_components;
  };

  explicit EvLogOutput(const char* name);
  virtual ~EvLogOutput();
  EvLogOutput(const EvLogOutput&) = delete;
  EvLogOutput& operator=(const EvLogOutput&) = delete;

  const std::string& GetName() const { return m_name; }

  virtual void Append(const EvLogEvent& event);
  virtual void SetPriority(int priority);
  virtual void EnablePriority(int priority);
  virtual void DisablePriority(int priority);
  virtual int GetPriority();
  virtual bool IsPriorityEnabled(int priority);
  virtual void SetFilter(const SmartPtr<Filter>& filter);
  virtual SmartPtr<Filter> GetFilter();
  virtual void SetLayout(const SmartPtr<Layout>& layout);
  virtual void SetBasicLayout();
  virtual void SetPatternLayout(const char* pattern);
  virtual SmartPtr<Layout> GetLayout();

 protected:
  virtual void DoAppend(const EvLogEvent& event) = 0;
  // The line of an event: through the layout, or the default format without one.
  int FormatLine(const EvLogEvent& event, char* buffer, int size);

 private:
  std::string m_name;
  uint8_t m_enabled[EV_LOG_PRIORITY_COUNT];
  SmartPtr<Filter> m_filter;
  SmartPtr<Layout> m_layout;
};

// Writes to a file of the base file system, flushing after every line.
class EvLogOutputFile : public EvLogOutput {
 public:
  EvLogOutputFile(const char* name, const char* path, bool append);
  ~EvLogOutputFile() override;
  // Opens for writing (text, others may read); with append, adds a separator line.
  bool Open();
  bool IsOpen() const { return m_pAr != nullptr; }
  const std::string& GetPath() const { return m_path; }

 protected:
  void DoAppend(const EvLogEvent& event) override;

 private:
  EvArchive* m_pAr;
  std::string m_path;
  bool m_append;
  EvFile* m_pFileSystem;   // the one that opened the archive closes it
};

// Writes to the process's standard output ("stdout" of the base file system).
class EvLogOutputConsole : public EvLogOutput {
 public:
  EvLogOutputConsole(const char* name, uint16_t textAttribute);
  ~EvLogOutputConsole() override;

 protected:
  void DoAppend(const EvLogEvent& event) override;

 private:
  EvArchive* m_pAr;
  void* m_hOutput;            // the console's output handle
  uint16_t m_textAttribute;   // 0 leaves the console's colours alone
  EvFile* m_pFileSystem;      // the one that opened the archive closes it
};

}  // namespace ev_base

// Line buffer of the outputs; a line longer than this less one is cut.
enum { EV_LOG_LINE_SIZE = 1224, EV_LOG_MESSAGE_SIZE = 1024 };

// A file output whose file is open, or empty when it does not open.
ev_base::SmartPtr<ev_base::EvLogOutput> EvLogCreateFileOutput(const char* name, const char* path,
                                                              bool append);
// A console output with the pattern layout "[%t %p] %m".
ev_base::SmartPtr<ev_base::EvLogOutput> EvLogCreateConsoleOutput(const char* name,
                                                                 uint16_t textAttribute);
// The line of outputs whose layout is empty:
// "[yyyymmdd hh:mm:ss PRIO category file:line] message".
int EvLogFormatDefault(const EvLogEvent& event, char* buffer, int size);
