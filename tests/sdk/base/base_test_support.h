// Shared by the tests of every library built on the base: the text an
// assertion throws and log outputs that keep what reaches them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/ev_log.h"

namespace evtest {

// The text an assertion throws, or "<nothing thrown>".
inline std::string Thrown(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const char* text) {
    return text;
  }
  return "<nothing thrown>";
}

// Keeps every event that reaches it.
class EventCapture : public ev_base::EvLogOutput {
 public:
  explicit EventCapture(std::vector<EvLogEvent>* events, const char* name = "capture")
      : ev_base::EvLogOutput(name), m_events(events) {}

 protected:
  void DoAppend(const EvLogEvent& event) override { m_events->push_back(event); }

 private:
  std::vector<EvLogEvent>* m_events;
};

// Keeps the message of every event that reaches it; WITH_PRIORITY puts the
// priority name in front ("ERRO message").
class LineCapture : public ev_base::EvLogOutput {
 public:
  enum Form { MESSAGE, WITH_PRIORITY };
  explicit LineCapture(std::vector<std::string>* lines, Form form = MESSAGE,
                       const char* name = "capture")
      : ev_base::EvLogOutput(name), m_lines(lines), m_form(form) {}

 protected:
  void DoAppend(const EvLogEvent& event) override {
    if (m_form == WITH_PRIORITY)
      m_lines->push_back(std::string(EvLogPriorityName(event.m_priority)) + " " + event.m_message);
    else
      m_lines->push_back(event.m_message);
  }

 private:
  std::vector<std::string>* m_lines;
  Form m_form;
};

}  // namespace evtest
