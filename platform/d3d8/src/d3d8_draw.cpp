// Draw calls: everything a draw reads is checked against the buffers before
// the back end sees it, so a bad count or index fails instead of reading
// outside memory.
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "d3d8_device.h"

namespace evd3d {

namespace {

// Smallest and largest index in [first, first + count) of 16- or 32-bit
// indices, in one pass.
template <class I>
void IndexRange(const I* p, UINT count, UINT* lo, UINT* hi) {
  UINT a = 0xFFFFFFFFu, b = 0;
  for (UINT i = 0; i < count; ++i) {
    const UINT v = p[i];
    a = v < a ? v : a;
    b = v > b ? v : b;
  }
  *lo = a;
  *hi = b;
}

#ifdef __SSE2__
// 16-bit indices eight at a time; SSE2 compares signed words, so the values
// are taken with their top bit flipped.
void IndexRange16(const uint16_t* p, UINT count, UINT* lo, UINT* hi) {
  UINT i = 0, a = 0xFFFFFFFFu, b = 0;
  if (count >= 8) {
    const __m128i flip = _mm_set1_epi16(short(0x8000));
    __m128i mn = _mm_set1_epi16(0x7FFF), mx = _mm_set1_epi16(short(0x8000));
    for (; i + 8 <= count; i += 8) {
      const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), flip);
      mn = _mm_min_epi16(mn, v);
      mx = _mm_max_epi16(mx, v);
    }
    alignas(16) uint16_t ln[8], lx[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(ln), _mm_xor_si128(mn, flip));
    _mm_store_si128(reinterpret_cast<__m128i*>(lx), _mm_xor_si128(mx, flip));
    for (int k = 0; k < 8; ++k) {
      a = ln[k] < a ? ln[k] : a;
      b = lx[k] > b ? lx[k] : b;
    }
  }
  for (; i < count; ++i) {
    const UINT v = p[i];
    a = v < a ? v : a;
    b = v > b ? v : b;
  }
  *lo = a;
  *hi = b;
}
#endif

void IndexRange(const void* data, UINT first, UINT count, bool wide, UINT* lo, UINT* hi) {
  if (wide) {
    IndexRange(static_cast<const uint32_t*>(data) + first, count, lo, hi);
  } else {
#ifdef __SSE2__
    IndexRange16(static_cast<const uint16_t*>(data) + first, count, lo, hi);
#else
    IndexRange(static_cast<const uint16_t*>(data) + first, count, lo, hi);
#endif
  }
}

}  // namespace

HRESULT Device::DrawCommon(CallScope& cs, const char* method, DrawArgs& a) {
  if (!m_inScene) return cs.Done(Fail(D3DERR_INVALIDCALL, method, "drawing outside BeginScene/EndScene"));
  if (m_recordingBlock) return cs.Done(Fail(D3DERR_INVALIDCALL, method, "drawing while a state block records"));
  if (!m_st.fvf) return cs.Done(Fail(D3DERR_INVALIDCALL, method, "no vertex format set"));
  a.vertexCount = VertexCountOf(a.type, a.primCount);
  if (a.vertexCount == 0 || a.primCount == 0 || a.primCount > m_caps.MaxPrimitiveCount)
    return cs.Done(Fail(D3DERR_INVALIDCALL, method, "primitive type %d with %u primitives", int(a.type), a.primCount));
  if (Lost()) return cs.Done(D3D_OK);
  return cs.Done(m_backend->Draw(a));
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT prims) {
  EVD3D_BEGIN("DrawPrimitive", "%d, %u, %u", int(type), start, prims);
  const Stream& s = m_st.streams[0];
  UINT vc = VertexCountOf(type, prims);
  UINT need = FvfSize(m_st.fvf);
  if (!s.vb || s.stride < need || s.stride == 0 ||
      (uint64_t(start) + vc) * s.stride > uint64_t(s.vb->length) + s.stride - need)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "DrawPrimitive", "%u vertices from %u do not lie in stream 0 (%s, stride %u)",
                   vc, start, ObjName("vb", s.vb).c_str(), s.stride));
  DrawArgs a;
  a.type = type;
  a.primCount = prims;
  a.startVertex = start;
  return DrawCommon(cs_, "DrawPrimitive", a);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT prims) {
  EVD3D_BEGIN("DrawIndexedPrimitive", "%d, %u, %u, %u, %u", int(type), minIndex, numVertices, startIndex, prims);
  const Stream& s = m_st.streams[0];
  IndexBuffer* ib = m_st.indices;
  UINT ic = VertexCountOf(type, prims);
  UINT need = FvfSize(m_st.fvf);
  if (!s.vb || !ib || s.stride < need || s.stride == 0 || ic == 0)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "stream 0 %s stride %u, indices %s",
                   ObjName("vb", s.vb).c_str(), s.stride, ObjName("ib", ib).c_str()));
  bool wide = ib->format == D3DFMT_INDEX32;
  UINT isize = wide ? 4 : 2;
  if ((uint64_t(startIndex) + ic) * isize > ib->length)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "%u indices from %u do not lie in %s", ic, startIndex,
                   ObjName("ib", ib).c_str()));
  UINT lo = 0, hi = 0;
  IndexRange(ib->mem.data(), startIndex, ic, wide, &lo, &hi);
  uint64_t top = uint64_t(m_st.baseVertex) + hi;
  if (top * s.stride + need > s.vb->length)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "index %llu reads past the end of %s",
                   (unsigned long long)top, ObjName("vb", s.vb).c_str()));
  DrawArgs a;
  a.type = type;
  a.primCount = prims;
  a.indexed = true;
  a.minIndex = minIndex;
  a.numVertices = numVertices;
  a.startIndex = startIndex;
  a.baseVertex = INT(m_st.baseVertex);
  a.lowIndex = lo;
  a.highIndex = hi;
  return DrawCommon(cs_, "DrawIndexedPrimitive", a);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT prims, const void* data, UINT stride) {
  EVD3D_BEGIN("DrawPrimitiveUP", "%d, %u, %s, %u", int(type), prims, data ? "data" : "null", stride);
  if (!data || stride == 0 || stride < FvfSize(m_st.fvf) || stride > 4096)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "DrawPrimitiveUP", "vertex data %s with stride %u", data ? "given" : "null",
                   stride));
  DrawArgs a;
  a.type = type;
  a.primCount = prims;
  a.upVertices = data;
  a.upStride = stride;
  HRESULT hr = DrawCommon(cs_, "DrawPrimitiveUP", a);
  // A user-pointer draw leaves no stream 0 and no indices behind.
  ApplyStream(0, nullptr, 0);
  ApplyIndices(nullptr, 0);
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertex, UINT numVertices, UINT prims,
                                       const void* indices, D3DFORMAT ifmt, const void* data, UINT stride) {
  EVD3D_BEGIN("DrawIndexedPrimitiveUP", "%d, %u, %u, %u, %s, %d, %s, %u", int(type), minVertex, numVertices, prims,
              indices ? "indices" : "null", int(ifmt), data ? "data" : "null", stride);
  UINT ic = VertexCountOf(type, prims);
  if (!indices || !data || stride == 0 || stride < FvfSize(m_st.fvf) || stride > 4096 || numVertices == 0 ||
      (ifmt != D3DFMT_INDEX16 && ifmt != D3DFMT_INDEX32) || ic == 0)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitiveUP", "arguments"));
  bool wide = ifmt == D3DFMT_INDEX32;
  UINT lo = 0, hi = 0;
  IndexRange(indices, 0, ic, wide, &lo, &hi);
  if (lo < minVertex || uint64_t(hi) >= uint64_t(minVertex) + numVertices)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitiveUP", "indices %u..%u leave vertices %u..%u", lo, hi,
                   minVertex, minVertex + numVertices - 1));
  DrawArgs a;
  a.type = type;
  a.primCount = prims;
  a.indexed = true;
  a.minIndex = minVertex;
  a.numVertices = numVertices;
  a.upVertices = data;
  a.upStride = stride;
  a.upIndices = indices;
  a.upIndexFormat = ifmt;
  a.lowIndex = lo;
  a.highIndex = hi;
  HRESULT hr = DrawCommon(cs_, "DrawIndexedPrimitiveUP", a);
  ApplyStream(0, nullptr, 0);
  ApplyIndices(nullptr, 0);
  return hr;
}

// ---- ps.1.x tokens -------------------------------------------------------------------

namespace {

constexpr size_t kMaxShaderTokens = 4096;

bool ReadParam(DWORD tok, bool dst, DWORD version, PsParam* p, std::string* why) {
  if (!(tok & 0x80000000u)) {
    *why = "parameter token without its marker bit";
    return false;
  }
  p->type = int((tok & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT);
  p->num = int(tok & D3DSP_REGNUM_MASK);
  int limit = 0;
  switch (p->type) {
    case D3DSPR_TEMP:
      limit = 2;
      break;
    case D3DSPR_INPUT:
      limit = 2;
      break;
    case D3DSPR_CONST:
      limit = 8;
      break;
    case D3DSPR_TEXTURE:
      limit = 4;
      break;
    default:
      *why = "register type " + std::to_string(p->type) + " is not a ps.1.x register";
      return false;
  }
  if (p->num >= limit) {
    *why = "register number " + std::to_string(p->num) + " is out of range";
    return false;
  }
  if (dst) {
    p->mask = (tok & D3DSP_WRITEMASK_ALL) >> 16;
    DWORD mod = (tok & D3DSP_DSTMOD_MASK) >> D3DSP_DSTMOD_SHIFT;
    if (mod & ~1u) {
      *why = "destination modifier " + std::to_string(mod);
      return false;
    }
    p->sat = mod & 1;
    int sh = int((tok & D3DSP_DSTSHIFT_MASK) >> D3DSP_DSTSHIFT_SHIFT);
    p->shift = sh >= 8 ? sh - 16 : sh;
    if (p->shift < -3 || p->shift > 3) {
      *why = "destination shift";
      return false;
    }
    if (p->type == D3DSPR_CONST || p->type == D3DSPR_INPUT) {
      if (!(p->type == D3DSPR_CONST)) {
        *why = "an input register cannot be written";
        return false;
      }
    }
  } else {
    p->swizzle = (tok & D3DSP_SWIZZLE_MASK) >> D3DSP_SWIZZLE_SHIFT;
    p->mod = int((tok & D3DSP_SRCMOD_MASK) >> D3DSP_SRCMOD_SHIFT);
    if (p->mod > 8) {
      *why = "source modifier " + std::to_string(p->mod);
      return false;
    }
  }
  (void)version;
  return true;
}

}  // namespace

bool ParsePixelShader(const DWORD* t, PixelShader* out, std::string* why) {
  DWORD ver = t[0];
  if ((ver & 0xFFFFFF00u) != 0xFFFF0100u || (ver & 0xFF) > 3) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "version token 0x%08X is not ps.1.0 to ps.1.3", ver);
    *why = buf;
    return false;
  }
  out->version = ver;
  size_t i = 1;
  for (;;) {
    if (i >= kMaxShaderTokens) {
      *why = "no end token within " + std::to_string(kMaxShaderTokens) + " tokens";
      return false;
    }
    DWORD tok = t[i];
    DWORD op = tok & D3DSI_OPCODE_MASK;
    if (op == D3DSIO_END) break;
    if (op == D3DSIO_COMMENT) {
      i += 1 + ((tok & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT);
      continue;
    }
    if (tok & 0x80000000u) {
      *why = "parameter token where an instruction was expected";
      return false;
    }
    PsInstr in;
    in.op = int(op);
    int srcs = 0;
    bool hasDst = true;
    switch (op) {
      case D3DSIO_NOP:
        hasDst = false;
        break;
      case D3DSIO_MOV:
        srcs = 1;
        break;
      case D3DSIO_ADD:
      case D3DSIO_SUB:
      case D3DSIO_MUL:
      case D3DSIO_DP3:
      case D3DSIO_DP4:
        srcs = 2;
        break;
      case D3DSIO_MAD:
      case D3DSIO_LRP:
      case D3DSIO_CND:
      case D3DSIO_CMP:
        srcs = 3;
        break;
      case D3DSIO_TEX:
      case D3DSIO_TEXCOORD:
      case D3DSIO_TEXKILL:
        srcs = 0;
        break;
      case D3DSIO_DEF:
        break;
      default:
        *why = "instruction " + std::to_string(op) + " is outside the ps.1.x subset this device runs";
        return false;
    }
    ++i;
    if (hasDst) {
      if (i >= kMaxShaderTokens || !ReadParam(t[i], true, ver, &in.dst, why)) {
        if (why->empty()) *why = "truncated shader";
        return false;
      }
      ++i;
      bool texOp = op == D3DSIO_TEX || op == D3DSIO_TEXCOORD || op == D3DSIO_TEXKILL;
      if (texOp != (in.dst.type == D3DSPR_TEXTURE)) {
        *why = "texture instruction on a wrong register, or a t register written by arithmetic";
        return false;
      }
      if (op == D3DSIO_DEF) {
        if (in.dst.type != D3DSPR_CONST) {
          *why = "def names no constant register";
          return false;
        }
        if (i + 4 > kMaxShaderTokens) {
          *why = "truncated def";
          return false;
        }
        std::memcpy(in.def, &t[i], 16);
        i += 4;
      } else if (in.dst.type == D3DSPR_CONST) {
        *why = "a constant register cannot be written";
        return false;
      }
    }
    for (int s = 0; s < srcs; ++s) {
      if (i >= kMaxShaderTokens || !ReadParam(t[i], false, ver, &in.src[s], why)) {
        if (why->empty()) *why = "truncated shader";
        return false;
      }
      ++i;
    }
    in.srcCount = srcs;
    out->code.push_back(in);
  }
  out->tokens.assign(t, t + i + 1);
  return true;
}

}  // namespace evd3d
