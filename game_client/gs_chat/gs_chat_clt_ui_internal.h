// The file-local helper that the chat window's files (the input line's and
// the buttons') share.
#pragma once

#include <cstdint>
#include <string>

#include "shared/gs_chat/chat_channel.h"

namespace {
inline CChannelPtr GetChannelByName(const std::string& name) {
  for (int32_t flag = 0; flag < 256; ++flag) {
    CChannelPtr channel = GetChannel(flag);
    if (channel.Get() && channel->IsUIFlag(name)) return channel;
  }
  return CChannelPtr();
}
}  // namespace
