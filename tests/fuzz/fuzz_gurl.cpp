// Game URLs as they come from server texts and UI links
// (module:command?key=value&...). The bytes are parsed up to their first NUL;
// a URL that parses is written back into buffers of every size up to one
// that holds it, parsed again and dispatched through a client with a
// handler for its module and without one.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_object.h"
#include "shared/event/ghttp.h"
#include "support/fuzz_support.h"

namespace {

class Sink : public ev_base::EvObject {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size > evfuzz::kMaxField) return 0;
  SGurl gurl;
  if (!gurl.ParseBytes(data, static_cast<int>(size))) return 0;
  char text[256];
  for (int n = 0; n <= static_cast<int>(sizeof text); n += 7) gurl.ToString(text, n);
  if (!gurl.ToString(text, sizeof text)) return 0;
  SGurl again;
  if (!again.Parse(text)) abort();
  // Written and parsed again, a URL says the same.
  char second[256];
  if (!again.ToString(second, sizeof second) || std::strcmp(text, second) != 0) abort();
  CGhttpClient client;
  client.Go(text);
  Sink sink;
  client.RegisterGurlHandler(gurl.m_szModule, &sink);
  client.SetDefaultHandler(&sink);
  client.Go(text);
  return 0;
}
