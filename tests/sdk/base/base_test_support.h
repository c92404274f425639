// Shared by the tests of every library built on the base.
#pragma once

#include <functional>
#include <string>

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

}  // namespace evtest
