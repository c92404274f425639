// The ps.1.x assembler: text to the token stream of CreatePixelShader.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "d3dx8_internal.h"

namespace {

// Texts above this are no shader of ours; refused before any work.
constexpr UINT kMaxSourceBytes = 1u << 20;

struct Reg {
  int type = -1;
  int num = 0;
  DWORD mask = 0xF;
};

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// "r0", "t1.a": register and write mask; false with the reason.
bool ParseReg(const std::string& text, bool dst, Reg* r, std::string* why) {
  std::string t = Lower(Trim(text));
  if (t.empty()) {
    *why = "missing operand";
    return false;
  }
  std::string name = t, suffix;
  size_t dot = t.find('.');
  if (dot != std::string::npos) {
    name = t.substr(0, dot);
    suffix = t.substr(dot + 1);
  }
  struct Kind {
    char letter;
    int type;
    int count;
  } kinds[] = {{'r', D3DSPR_TEMP, 2}, {'v', D3DSPR_INPUT, 2}, {'t', D3DSPR_TEXTURE, 4}, {'c', D3DSPR_CONST, 8}};
  const Kind* kind = nullptr;
  for (const Kind& k : kinds)
    if (!name.empty() && name[0] == k.letter) kind = &k;
  if (!kind || name.size() < 2 || name.size() > 3) {
    *why = "'" + text + "' is no register of ps.1.x (r, v, t or c)";
    return false;
  }
  int num = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
      *why = "'" + text + "' is no register of ps.1.x (r, v, t or c)";
      return false;
    }
    num = num * 10 + (name[i] - '0');
  }
  if (num >= kind->count) {
    *why = "register " + name + " is out of range (" + kind->letter + "0-" + kind->letter +
           std::to_string(kind->count - 1) + ")";
    return false;
  }
  r->type = kind->type;
  r->num = num;
  r->mask = 0xF;
  if (dot != std::string::npos) {
    if (!dst) {
      *why = "source selector '." + suffix + "' is not supported";
      return false;
    }
    if (suffix == "rgba" || suffix == "xyzw")
      r->mask = 0xF;
    else if (suffix == "rgb" || suffix == "xyz")
      r->mask = 0x7;
    else if (suffix == "a" || suffix == "w")
      r->mask = 0x8;
    else {
      *why = "write mask '." + suffix + "' is not one of .rgba, .rgb, .a";
      return false;
    }
  }
  return true;
}

DWORD DstToken(const Reg& r) {
  return 0x80000000u | (DWORD(r.type) << D3DSP_REGTYPE_SHIFT) | DWORD(r.num) | (r.mask << 16);
}

DWORD SrcToken(const Reg& r) {
  return 0x80000000u | (DWORD(r.type) << D3DSP_REGTYPE_SHIFT) | DWORD(r.num) | D3DSP_NOSWIZZLE;
}

bool ParseFloat(const std::string& text, float* out) {
  std::string t = Trim(text);
  if (!t.empty() && (t.back() == 'f' || t.back() == 'F')) t.pop_back();
  if (t.empty()) return false;
  char* end = nullptr;
  *out = std::strtof(t.c_str(), &end);
  return end && *end == '\0';
}

std::vector<std::string> SplitOperands(const std::string& rest) {
  std::vector<std::string> ops;
  if (Trim(rest).empty()) return ops;
  size_t start = 0;
  for (;;) {
    size_t comma = rest.find(',', start);
    ops.push_back(Trim(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return ops;
}

// One statement into tokens; false with the reason.
bool Assemble(const std::string& stmt, bool* haveVersion, std::vector<DWORD>* out, std::string* why) {
  size_t sp = 0;
  while (sp < stmt.size() && !std::isspace(static_cast<unsigned char>(stmt[sp]))) ++sp;
  std::string op = Lower(stmt.substr(0, sp));
  std::vector<std::string> ops = SplitOperands(stmt.substr(sp));
  if (!*haveVersion) {
    if (op.size() == 6 && op.compare(0, 5, "ps.1.") == 0 && op[5] >= '0' && op[5] <= '3' && ops.empty()) {
      out->push_back(D3DPS_VERSION(1, DWORD(op[5] - '0')));
      *haveVersion = true;
      return true;
    }
    *why = "the shader must begin with its version, ps.1.0 to ps.1.3 ('" + op + "' found)";
    return false;
  }
  if (op.compare(0, 3, "ps.") == 0) {
    *why = "a second version statement";
    return false;
  }
  struct Op {
    const char* name;
    DWORD code;
    int sources;
  } table[] = {{"mov", D3DSIO_MOV, 1}, {"add", D3DSIO_ADD, 2}, {"mul", D3DSIO_MUL, 2}, {"dp3", D3DSIO_DP3, 2}};
  if (op == "def") {
    Reg c;
    if (ops.size() != 5) {
      *why = "def takes a constant register and four numbers";
      return false;
    }
    if (!ParseReg(ops[0], true, &c, why)) return false;
    if (c.type != D3DSPR_CONST || c.mask != 0xF) {
      *why = "def names no whole constant register";
      return false;
    }
    out->push_back(D3DSIO_DEF);
    out->push_back(DstToken(c));
    for (int i = 1; i <= 4; ++i) {
      float f = 0;
      if (!ParseFloat(ops[size_t(i)], &f)) {
        *why = "'" + ops[size_t(i)] + "' is no number";
        return false;
      }
      DWORD bits;
      std::memcpy(&bits, &f, 4);
      out->push_back(bits);
    }
    return true;
  }
  if (op == "tex") {
    Reg t;
    if (ops.size() != 1) {
      *why = "tex takes one texture register";
      return false;
    }
    if (!ParseReg(ops[0], true, &t, why)) return false;
    if (t.type != D3DSPR_TEXTURE || t.mask != 0xF) {
      *why = "tex writes a whole texture register (t0-t3)";
      return false;
    }
    out->push_back(D3DSIO_TEX);
    out->push_back(DstToken(t));
    return true;
  }
  for (const Op& o : table) {
    if (op != o.name) continue;
    if (ops.size() != size_t(1 + o.sources)) {
      *why = op + " takes a destination and " + std::to_string(o.sources) + " source(s)";
      return false;
    }
    Reg d;
    if (!ParseReg(ops[0], true, &d, why)) return false;
    if (d.type != D3DSPR_TEMP) {
      *why = op + " writes a temporary register (r0-r1)";
      return false;
    }
    out->push_back(o.code);
    out->push_back(DstToken(d));
    for (int s = 1; s <= o.sources; ++s) {
      Reg r;
      if (!ParseReg(ops[size_t(s)], false, &r, why)) return false;
      out->push_back(SrcToken(r));
    }
    return true;
  }
  *why = "instruction '" + op + "' is not supported";
  return false;
}

}  // namespace

HRESULT D3DXAssembleShader(const void* pSrcData, UINT SrcDataLen, DWORD, LPD3DXBUFFER* ppConstants,
                           LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors) {
  if (ppConstants) *ppConstants = nullptr;
  if (ppCompiledShader) *ppCompiledShader = nullptr;
  if (ppCompilationErrors) *ppCompilationErrors = nullptr;
  if (!pSrcData || !ppCompiledShader)
    return evd3dx::Fail(D3DERR_INVALIDCALL, "D3DXAssembleShader", "null argument");
  if (SrcDataLen > kMaxSourceBytes)
    return evd3dx::Fail(D3DERR_INVALIDCALL, "D3DXAssembleShader", "%u bytes of text is too long", SrcDataLen);
  const char* text = static_cast<const char*>(pSrcData);
  size_t len = strnlen(text, SrcDataLen);
  std::vector<DWORD> tokens;
  bool haveVersion = false;
  std::string why;
  int line = 0, errorLine = 0;
  size_t at = 0;
  while (at < len && errorLine == 0) {
    const void* nl = std::memchr(text + at, '\n', len - at);
    size_t end = nl ? size_t(static_cast<const char*>(nl) - text) : len;
    std::string stmt(text + at, end - at);
    ++line;
    at = end + 1;
    size_t cut = stmt.find("//");
    size_t semi = stmt.find(';');
    if (semi != std::string::npos && (cut == std::string::npos || semi < cut)) cut = semi;
    if (cut != std::string::npos) stmt.resize(cut);
    stmt = Trim(stmt);
    if (stmt.empty()) continue;
    if (!Assemble(stmt, &haveVersion, &tokens, &why)) errorLine = line;
  }
  if (errorLine == 0 && !haveVersion) {
    why = "the text holds no shader";
    errorLine = line > 0 ? line : 1;
  }
  if (errorLine != 0) {
    char msg[600];
    std::snprintf(msg, sizeof msg, "(%d): error: %s\n", errorLine, why.c_str());
    if (ppCompilationErrors && D3DXCreateBuffer(DWORD(std::strlen(msg) + 1), ppCompilationErrors) == D3D_OK)
      std::memcpy((*ppCompilationErrors)->GetBufferPointer(), msg, std::strlen(msg) + 1);
    msg[std::strlen(msg) - 1] = '\0';
    return evd3dx::Fail(D3DXERR_INVALIDDATA, "D3DXAssembleShader", "%s", msg);
  }
  tokens.push_back(D3DPS_END());
  HRESULT hr = D3DXCreateBuffer(DWORD(tokens.size() * sizeof(DWORD)), ppCompiledShader);
  if (hr != D3D_OK) return hr;
  std::memcpy((*ppCompiledShader)->GetBufferPointer(), tokens.data(), tokens.size() * sizeof(DWORD));
  return D3D_OK;
}
