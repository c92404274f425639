#include "base/core/ev_log.h"

#include <evplat/win32/kernel.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/data/ev_archive.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/data/ev_file.h"

using ev_base::EvArchive;
using ev_base::EvFile;
using ev_base::EvLog;
using ev_base::EvLogOutput;
using ev_base::EvLogOutputConsole;
using ev_base::EvLogOutputFile;
using ev_base::SmartPtr;

namespace {

const char* const kPriorityNames[EV_LOG_PRIORITY_COUNT] = {"FATAL", "ALERT",  "CRIT", "ERRO",
                                                           "WARN",  "NOTICE", "INFO", "DEBUG"};

bool ValidPriority(int priority) { return priority >= 0 && priority < EV_LOG_PRIORITY_COUNT; }

// snprintf that reports what it kept: cut texts count size - 1.
int FormatInto(char* buffer, int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int FormatInto(char* buffer, int size, const char* format, ...) {
  if (!buffer || size <= 0) return 0;
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer, static_cast<size_t>(size), format, args);
  va_end(args);
  if (n < 0) {
    buffer[0] = 0;
    return 0;
  }
  return n >= size ? size - 1 : n;
}

// Outputs open their files through the installed file system; before the
// base has one, plain files serve.
EvFile* LogFileSystem() {
  EvFile* fs = EvGetBase()->GetFileSystem();
  return fs ? fs : ev_base::EvFileAnsi::GetDefault();
}

}  // namespace

const char* EvLogPriorityName(int priority) {
  return ValidPriority(priority) ? kPriorityNames[priority] : nullptr;
}

int EvLogPriorityFromName(const char* name) {
  if (name) {
    for (int i = 0; i < EV_LOG_PRIORITY_COUNT; ++i)
      if (strcmp(name, kPriorityNames[i]) == 0) return i;
  }
  return EV_LOG_DEBUG;
}

// ---- categories -------------------------------------------------------------

namespace ev_base {

EvLog::EvLog(const char* name)
    : m_name(name ? name : ""), m_priority(EV_LOG_DEBUG), m_toParent(true), m_parent(nullptr) {}

EvLog::~EvLog() {
  // A child still held elsewhere must not point back at us.
  for (auto& child : m_children)
    if (child.Get()) child->m_parent = nullptr;
}

int32_t EvLog::GetGoverningPriority() const {
  const EvLog* top = this;
  while (top->m_parent) top = top->m_parent;
  return top->m_priority;
}

SmartPtr<EvLog> EvLog::GetChild(const char* name) {
  const char* wanted = name ? name : "";
  for (auto& child : m_children)
    if (child->m_name == wanted) return child;
  SmartPtr<EvLog> child(new EvLog(wanted));
  AddChild(child);
  return child;
}

bool EvLog::HasChild(const char* name) const {
  const char* wanted = name ? name : "";
  for (auto& child : m_children)
    if (child->m_name == wanted) return true;
  return false;
}

bool EvLog::AddChild(const SmartPtr<EvLog>& child) {
  if (child.IsNull() || HasChild(child->m_name.c_str())) return false;
  child->m_parent = this;
  m_children.push_back(child);
  return true;
}

bool EvLog::RemoveChild(const char* name) {
  const char* wanted = name ? name : "";
  for (auto it = m_children.begin(); it != m_children.end(); ++it) {
    if ((*it)->m_name == wanted) {
      (*it)->m_parent = nullptr;
      m_children.erase(it);
      return true;
    }
  }
  return false;
}

void EvLog::RemoveAllChildren() {
  for (auto& child : m_children) child->m_parent = nullptr;
  m_children.clear();
}

bool EvLog::AddOutput(const SmartPtr<EvLogOutput>& output) {
  if (output.IsNull()) return false;
  EvSpinLockGuard guard(m_lock);
  if (!GetOutput(output->GetName().c_str()).IsNull()) return false;
  m_outputs.push_back(output);
  return true;
}

SmartPtr<EvLogOutput> EvLog::GetOutput(const char* name) const {
  const char* wanted = name ? name : "";
  for (auto& output : m_outputs)
    if (output->GetName() == wanted) return output;
  return SmartPtr<EvLogOutput>();
}

bool EvLog::RemoveOutput(const char* name) {
  const char* wanted = name ? name : "";
  EvSpinLockGuard guard(m_lock);
  for (auto it = m_outputs.begin(); it != m_outputs.end(); ++it) {
    if ((*it)->GetName() == wanted) {
      m_outputs.erase(it);
      return true;
    }
  }
  return false;
}

void EvLog::RemoveAllOutputs() {
  EvSpinLockGuard guard(m_lock);
  m_outputs.clear();
}

bool EvLog::AddFileOutput(const char* name, const char* path, bool append) {
  SmartPtr<EvLogOutput> output = EvLogCreateFileOutput(name, path, append);
  if (output.IsNull()) return false;
  // A refused duplicate is released here, which closes its file.
  AddOutput(output);
  return true;
}

bool EvLog::AddConsoleOutput(const char* name, uint16_t textAttribute) {
  AddOutput(EvLogCreateConsoleOutput(name, textAttribute));
  return true;
}

#define EV_LOG_ENTRY(function, gate)                       \
  void EvLog::function(const char* format, ...) {          \
    if (GetGoverningPriority() < (gate)) return;           \
    va_list args;                                          \
    va_start(args, format);                                \
    VWrite((gate), format, args);                          \
    va_end(args);                                          \
  }

EV_LOG_ENTRY(Fatal, EV_LOG_FATAL)
EV_LOG_ENTRY(Alert, EV_LOG_ALERT)
EV_LOG_ENTRY(Error, EV_LOG_ERRO)
EV_LOG_ENTRY(Warn, EV_LOG_WARN)
EV_LOG_ENTRY(Notice, EV_LOG_NOTICE)
EV_LOG_ENTRY(Info, EV_LOG_INFO)
EV_LOG_ENTRY(Debug, EV_LOG_DEBUG)

#undef EV_LOG_ENTRY

void EvLog::LogAt(int priority, const char* format, ...) {
  if (GetGoverningPriority() < EV_LOG_ERRO) return;
  va_list args;
  va_start(args, format);
  VWrite(priority, format, args);
  va_end(args);
}

void EvLog::WriteText(int priority, const char* text) {
  if (GetGoverningPriority() < EV_LOG_ERRO) return;
  char buffer[EV_LOG_MESSAGE_SIZE];
  size_t n = text ? strnlen(text, EV_LOG_MESSAGE_SIZE - 1) : 0;
  if (n) memcpy(buffer, text, n);
  buffer[n] = 0;
  Write(priority, buffer, "test", 0);
}

void EvLog::WriteString(int priority, const std::string& text) {
  if (GetGoverningPriority() < EV_LOG_ERRO) return;
  char buffer[EV_LOG_MESSAGE_SIZE];
  size_t n = text.size() < EV_LOG_MESSAGE_SIZE - 1 ? text.size() : EV_LOG_MESSAGE_SIZE - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  Write(priority, buffer, "test", 0);
}

void EvLog::WriteHex(int priority, const void* bytes, int length) {
  if (GetGoverningPriority() < EV_LOG_ERRO) return;
  // 340 bytes as "XX " fill 1020 of the 1024 characters.
  enum { kMaxBytes = 340 };
  char buffer[EV_LOG_MESSAGE_SIZE];
  static const char kHex[] = "0123456789ABCDEF";
  int count = (bytes && length > 0) ? (length < kMaxBytes ? length : kMaxBytes) : 0;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  char* out = buffer;
  for (int i = 0; i < count; ++i) {
    *out++ = kHex[in[i] >> 4];
    *out++ = kHex[in[i] & 15];
    *out++ = ' ';
  }
  *out = 0;
  Write(priority, buffer, "test", 0);
}

void EvLog::VWrite(int priority, const char* format, va_list args) {
  char buffer[EV_LOG_MESSAGE_SIZE];
  if (!format || vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = 0;
  Write(priority, buffer, "test", 0);
}

void EvLog::Write(int priority, const char* message, const char* file, int line) {
  // Out-of-range priorities never index the name table or the switches.
  if (priority < EV_LOG_FATAL) priority = EV_LOG_FATAL;
  if (priority > EV_LOG_DEBUG) priority = EV_LOG_DEBUG;
  // A write already in progress here (an output logging back into us, or
  // another thread) drops this message.
  if (!m_lock.TryLock()) return;
  EvLogEvent event;
  event.m_category = m_name;
  event.m_message = message ? message : "";
  event.m_file = file ? file : "";
  event.m_line = line;
  event.m_priority = priority;
  event.m_time = static_cast<uint32_t>(time(nullptr));
  Dispatch(event);
  m_lock.Unlock();
}

void EvLog::Dispatch(const EvLogEvent& event) {
  for (auto& output : m_outputs) output->Append(event);
  if (m_toParent && m_parent) {
    EvLogEvent copy(event);
    m_parent->Dispatch(copy);
  }
}

// ---- outputs ------------------------------------------------------------------

EvLogOutput::EvLogOutput(const char* name) : m_name(name ? name : "") {
  for (auto& on : m_enabled) on = 1;
  m_layout.Reset(new LayoutBase);
}

EvLogOutput::~EvLogOutput() {}

void EvLogOutput::Append(const EvLogEvent& event) {
  if (!ValidPriority(event.m_priority) || !m_enabled[event.m_priority]) return;
  if (!m_filter.IsNull() && m_filter->Decide(event) == -1) return;
  DoAppend(event);
}

void EvLogOutput::SetPriority(int priority) {
  if (!ValidPriority(priority)) priority = EV_LOG_DEBUG;
  for (int i = 0; i < EV_LOG_PRIORITY_COUNT; ++i) m_enabled[i] = i <= priority ? 1 : 0;
}

void EvLogOutput::EnablePriority(int priority) {
  if (ValidPriority(priority)) m_enabled[priority] = 1;
}

void EvLogOutput::DisablePriority(int priority) {
  if (ValidPriority(priority)) m_enabled[priority] = 0;
}

int EvLogOutput::GetPriority() {
  int count = 0;
  while (count < EV_LOG_PRIORITY_COUNT && m_enabled[count]) ++count;
  return count;
}

bool EvLogOutput::IsPriorityEnabled(int priority) {
  return ValidPriority(priority) && m_enabled[priority] != 0;
}

void EvLogOutput::SetFilter(const SmartPtr<Filter>& filter) { m_filter = filter; }
SmartPtr<EvLogOutput::Filter> EvLogOutput::GetFilter() { return m_filter; }
void EvLogOutput::SetLayout(const SmartPtr<Layout>& layout) { m_layout = layout; }
void EvLogOutput::SetBasicLayout() { m_layout.Reset(new LayoutBase); }
void EvLogOutput::SetPatternLayout(const char* pattern) {
  m_layout.Reset(new LayoutPattern(pattern));
}
SmartPtr<EvLogOutput::Layout> EvLogOutput::GetLayout() { return m_layout; }

int EvLogOutput::FormatLine(const EvLogEvent& event, char* buffer, int size) {
  if (m_layout.IsNull()) return EvLogFormatDefault(event, buffer, size);
  return m_layout->Format(event, buffer, size);
}

// ---- layouts ------------------------------------------------------------------

int EvLogOutput::LayoutBase::Format(const EvLogEvent& event, char* buffer, int size) {
  EvLocalTime t(event.m_time);
  return FormatInto(buffer, size, "[%04d%02d%02d %02d:%02d:%02d %s %s] %s", t.m_year, t.m_month,
                    t.m_day, t.m_hour, t.m_minute, t.m_second,
                    EvLogPriorityName(event.m_priority) ? EvLogPriorityName(event.m_priority) : "",
                    event.m_category.c_str(), event.m_message.c_str());
}

// The texts of date, time, second and position live in one buffer per kind,
// shared by every pattern layout: formatting is for one thread at a time.
class EvLogOutput::LayoutPattern::ComponentDate : public Component {
 public:
  const char* Format(const EvLogEvent& event) override {
    static char text[40];
    EvLocalTime t(event.m_time);
    snprintf(text, sizeof text, "%04d%02d%02d", t.m_year, t.m_month, t.m_day);
    return text;
  }
};

class EvLogOutput::LayoutPattern::ComponentTime : public Component {
 public:
  const char* Format(const EvLogEvent& event) override {
    static char text[40];
    EvLocalTime t(event.m_time);
    snprintf(text, sizeof text, "%02d:%02d:%02d", t.m_hour, t.m_minute, t.m_second);
    return text;
  }
};

class EvLogOutput::LayoutPattern::ComponentDateTime : public Component {
 public:
  const char* Format(const EvLogEvent& event) override {
    static char text[40];
    EvLocalTime t(event.m_time);
    snprintf(text, sizeof text, "%04d%02d%02d %02d:%02d:%02d", t.m_year, t.m_month, t.m_day,
             t.m_hour, t.m_minute, t.m_second);
    return text;
  }
};

class EvLogOutput::LayoutPattern::ComponentSecond : public Component {
 public:
  const char* Format(const EvLogEvent& event) override {
    static char text[40];
    snprintf(text, sizeof text, "%d", static_cast<int32_t>(event.m_time));
    return text;
  }
};

class EvLogOutput::LayoutPattern::ComponentPosition : public Component {
 public:
  const char* Format(const EvLogEvent& event) override {
    static char text[120];
    snprintf(text, sizeof text, "%s:%d", event.m_file.c_str(), event.m_line);
    return text;
  }
};

class EvLogOutput::LayoutPattern::ComponentMsg : public Component {
 public:
  const char* Format(const EvLogEvent& event) override { return event.m_message.c_str(); }
};

class EvLogOutput::LayoutPattern::ComponentCategory : public Component {
 public:
  const char* Format(const EvLogEvent& event) override { return event.m_category.c_str(); }
};

class EvLogOutput::LayoutPattern::ComponentPriority : public Component {
 public:
  const char* Format(const EvLogEvent& event) override {
    const char* name = EvLogPriorityName(event.m_priority);
    return name ? name : "";
  }
};

class EvLogOutput::LayoutPattern::ComponentString : public Component {
 public:
  explicit ComponentString(std::string text) : m_text(std::move(text)) {}
  const char* Format(const EvLogEvent&) override { return m_text.c_str(); }

 private:
  std::string m_text;
};

EvLogOutput::LayoutPattern::LayoutPattern(const char* pattern) {
  const char* text = pattern ? pattern : "";
  size_t n = strlen(text);
  size_t i = 0;
  size_t mark = 0;
  while (i < n) {
    if (text[i] == '%' && i + 1 < n) {
      Component* selected;
      switch (text[i + 1]) {
        case 'T': selected = new ComponentDateTime; break;
        case 'c': selected = new ComponentCategory; break;
        case 'd': selected = new ComponentDate; break;
        case 'f': selected = new ComponentPosition; break;
        case 'm': selected = new ComponentMsg; break;
        case 'p': selected = new ComponentPriority; break;
        case 's': selected = new ComponentSecond; break;
        case 't': selected = new ComponentTime; break;
        default: selected = new ComponentString(":("); break;
      }
      if (mark < i)
        m_components.push_back(
            SmartPtr<Component>(new ComponentString(std::string(text + mark, i - mark))));
      m_components.push_back(SmartPtr<Component>(selected));
      i += 2;
      mark = i;
    } else {
      ++i;
    }
  }
  if (mark < n) m_components.push_back(SmartPtr<Component>(new ComponentString(text + mark)));
}

int EvLogOutput::LayoutPattern::Format(const EvLogEvent& event, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int total = 0;
  buffer[0] = 0;
  for (auto& component : m_components) {
    int room = size - 1 - total;
    if (room <= 0) break;
    const char* text = component->Format(event);
    size_t length = strnlen(text, static_cast<size_t>(room));
    memcpy(buffer + total, text, length);
    total += static_cast<int>(length);
    buffer[total] = 0;
  }
  return total;
}

// ---- file output --------------------------------------------------------------

EvLogOutputFile::EvLogOutputFile(const char* name, const char* path, bool append)
    : EvLogOutput(name), m_pAr(nullptr), m_path(path ? path : ""), m_append(append),
      m_pFileSystem(nullptr) {}

EvLogOutputFile::~EvLogOutputFile() {
  if (m_pAr) m_pFileSystem->CloseArchive(m_pAr);
}

bool EvLogOutputFile::Open() {
  if (m_pAr) return true;
  EvFile* fs = LogFileSystem();
  int flags = EVFILE_WRITE_TEXT | EVFILE_WRITE_SHARE_READ;
  if (m_append) flags |= EVFILE_WRITE_APPEND;
  m_pAr = fs->OpenWrite(0, m_path.c_str(), flags);
  if (!m_pAr) return false;
  m_pFileSystem = fs;
  if (m_append) {
    static char kSeparator[] = "-----------------------------------------------\n";
    m_pAr->Serialize(kSeparator, static_cast<int>(sizeof kSeparator - 1));
    m_pAr->Flush();
  }
  return true;
}

void EvLogOutputFile::DoAppend(const EvLogEvent& event) {
  if (!m_pAr) return;
  char line[EV_LOG_LINE_SIZE];
  int n = FormatLine(event, line, sizeof line);
  m_pAr->Serialize(line, n);
  // Every line is on disk before the call returns, so the log survives a crash.
  m_pAr->Flush();
}

// ---- console output -----------------------------------------------------------

EvLogOutputConsole::EvLogOutputConsole(const char* name, uint16_t textAttribute)
    : EvLogOutput(name), m_pAr(nullptr), m_hOutput(nullptr), m_textAttribute(textAttribute),
      m_pFileSystem(nullptr) {
  AllocConsole();
  std::string title = std::string("[") + EvGetBase()->GetName() + "]";
  SetConsoleTitleA(title.c_str());
  m_hOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  COORD size;
  size.X = 640;
  size.Y = 480;
  SetConsoleScreenBufferSize(m_hOutput, size);
  // The console is the process's standard output here: no streams to reopen.
  EvFile* fs = LogFileSystem();
  m_pAr = fs->OpenWrite(0, "stdout", EVFILE_WRITE_TEXT);
  if (m_pAr) m_pFileSystem = fs;
}

EvLogOutputConsole::~EvLogOutputConsole() {
  // Without a stream there is nothing to close; asserting here, in a
  // destructor, would end the process.
  if (m_pAr) m_pFileSystem->CloseArchive(m_pAr);
}

void EvLogOutputConsole::DoAppend(const EvLogEvent& event) {
  if (!m_pAr) return;
  char line[EV_LOG_LINE_SIZE];
  int n = FormatLine(event, line, sizeof line);
  if (m_textAttribute != 0) SetConsoleTextAttribute(m_hOutput, m_textAttribute);
  m_pAr->Serialize(line, n);
}

}  // namespace ev_base

// ---- free functions -------------------------------------------------------------

SmartPtr<EvLogOutput> EvLogCreateFileOutput(const char* name, const char* path, bool append) {
  EvLogOutputFile* output = new EvLogOutputFile(name, path, append);
  if (!output->Open()) {
    delete output;
    return SmartPtr<EvLogOutput>();
  }
  return SmartPtr<EvLogOutput>(output);
}

SmartPtr<EvLogOutput> EvLogCreateConsoleOutput(const char* name, uint16_t textAttribute) {
  SmartPtr<EvLogOutput> output(new EvLogOutputConsole(name, textAttribute));
  output->SetPatternLayout("[%t %p] %m");
  return output;
}

int EvLogFormatDefault(const EvLogEvent& event, char* buffer, int size) {
  EvLocalTime t(event.m_time);
  const char* priority = EvLogPriorityName(event.m_priority);
  return FormatInto(buffer, size, "[%04d%02d%02d %02d:%02d:%02d %s %s %s:%d] %s", t.m_year,
                    t.m_month, t.m_day, t.m_hour, t.m_minute, t.m_second, priority ? priority : "",
                    event.m_category.c_str(), event.m_file.c_str(), event.m_line,
                    event.m_message.c_str());
}
