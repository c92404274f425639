// ID3DXBuffer, and the failure line the utilities share.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "d3dx8_internal.h"

namespace {

class Buffer : public ID3DXBuffer {
 public:
  explicit Buffer(DWORD size) : m_size(size), m_data(new (std::nothrow) uint8_t[size ? size : 1]()) {}
  ~Buffer() override { delete[] m_data; }
  bool Ok() const { return m_data != nullptr; }

  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  void* GetBufferPointer() override { return m_data; }
  DWORD GetBufferSize() override { return m_size; }

 private:
  ULONG m_refs = 1;
  DWORD m_size;
  uint8_t* m_data;
};

constexpr DWORD kMaxBuffer = 64u << 20;

}  // namespace

namespace evd3dx {

HRESULT Fail(HRESULT result, const char* call, const char* format, ...) {
  char text[512];
  int n = std::snprintf(text, sizeof text, "%s: ", call);
  va_list args;
  va_start(args, format);
  if (n > 0 && size_t(n) < sizeof text) std::vsnprintf(text + n, sizeof text - size_t(n), format, args);
  va_end(args);
  EvD3D8LogLine(EVD3D8_LOG_ERROR, text);
  return result;
}

}  // namespace evd3dx

HRESULT D3DXCreateBuffer(DWORD size, LPD3DXBUFFER* ppBuffer) {
  if (!ppBuffer) return evd3dx::Fail(D3DERR_INVALIDCALL, "D3DXCreateBuffer", "null argument");
  *ppBuffer = nullptr;
  if (size > kMaxBuffer) return evd3dx::Fail(D3DERR_INVALIDCALL, "D3DXCreateBuffer", "%u bytes is too large", size);
  Buffer* b = new (std::nothrow) Buffer(size);
  if (!b || !b->Ok()) {
    delete b;
    return evd3dx::Fail(E_OUTOFMEMORY, "D3DXCreateBuffer", "no memory for %u bytes", size);
  }
  *ppBuffer = b;
  return D3D_OK;
}
