// Generated GLSL programs: the fixed-function vertex work (transforms,
// lighting, texture coordinates, vertex fog) and either the texture-stage
// cascade or a translated ps.1.x shader, then specular add, fog and the alpha
// test. Programs are cached by a zero-filled key of the states they read.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "gl/gl_backend.h"

namespace evd3d {

size_t GlBackend::KeyHash::operator()(const ProgramKey& k) const {
  // FNV-1a over the whole key; the key is zero-filled, so padding is stable.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&k);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return size_t(h);
}

bool GlBackend::KeyEq::operator()(const ProgramKey& a, const ProgramKey& b) const {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void GlBackend::MakeKey(ProgramKey* k) {
  std::memset(k, 0, sizeof *k);
  const State& st = m_dev->state();
  const DWORD* rs = st.rs;
  k->fvf = st.fvf;
  bool rhw = (st.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  PixelShader* ps = st.ps ? m_dev->pixelShader(st.ps) : nullptr;
  k->psId = ps ? uint32_t(reinterpret_cast<uintptr_t>(ps->bd)) : 0;
  k->lighting = !rhw && rs[D3DRS_LIGHTING];
  k->specular = rs[D3DRS_SPECULARENABLE] != 0;
  if (k->lighting) {
    k->localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    k->normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    k->colorVertex = rs[D3DRS_COLORVERTEX] != 0;
    k->diffSrc = uint8_t(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
    k->specSrc = uint8_t(rs[D3DRS_SPECULARMATERIALSOURCE]);
    k->ambSrc = uint8_t(rs[D3DRS_AMBIENTMATERIALSOURCE]);
    k->emisSrc = uint8_t(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
    for (const LightSlot& l : st.lights)
      if (l.enabled && k->lightCount < kMaxLights) k->lightType[k->lightCount++] = uint8_t(l.light.Type);
  }
  k->fog = rs[D3DRS_FOGENABLE] != 0;
  if (k->fog) {
    k->fogVertexMode = uint8_t(rs[D3DRS_FOGVERTEXMODE]);
    k->fogTableMode = uint8_t(rs[D3DRS_FOGTABLEMODE]);
    k->rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
  }
  k->flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  k->alphaFunc = rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS ? uint8_t(rs[D3DRS_ALPHAFUNC]) : 0;
  UINT stages = ps ? 4 : kMaxStages;
  for (UINT i = 0; i < stages; ++i) {
    const DWORD* t = st.tss[i];
    ProgramKey::Stage& s = k->stage[i];
    if (!ps) {
      s.colorOp = uint8_t(t[D3DTSS_COLOROP]);
      if (s.colorOp == D3DTOP_DISABLE) break;
      s.colorArg[0] = uint8_t(t[D3DTSS_COLORARG0]);
      s.colorArg[1] = uint8_t(t[D3DTSS_COLORARG1]);
      s.colorArg[2] = uint8_t(t[D3DTSS_COLORARG2]);
      s.alphaOp = uint8_t(t[D3DTSS_ALPHAOP]);
      s.alphaArg[0] = uint8_t(t[D3DTSS_ALPHAARG0]);
      s.alphaArg[1] = uint8_t(t[D3DTSS_ALPHAARG1]);
      s.alphaArg[2] = uint8_t(t[D3DTSS_ALPHAARG2]);
      s.resultArg = uint8_t(t[D3DTSS_RESULTARG]);
    }
    s.bound = st.textures[i] != nullptr;
    s.set = uint8_t(t[D3DTSS_TEXCOORDINDEX] & 7);
    s.gen = uint8_t(t[D3DTSS_TEXCOORDINDEX] >> 16);
    s.count = uint8_t(t[D3DTSS_TEXTURETRANSFORMFLAGS] & 7);
    s.projected = (t[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) != 0;
  }
}

namespace {

std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

std::string StageArg(uint8_t arg, UINT stage) {
  std::string x;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      x = "dif";
      break;
    case D3DTA_CURRENT:
      x = "cur";
      break;
    case D3DTA_TEXTURE:
      x = Fmt("tex%u", stage);
      break;
    case D3DTA_TFACTOR:
      x = "u_tf";
      break;
    case D3DTA_SPECULAR:
      x = "spe";
      break;
    default:
      x = "tmp";
      break;
  }
  if (arg & D3DTA_ALPHAREPLICATE) x = "vec4(" + x + ".a)";
  if (arg & D3DTA_COMPLEMENT) x = "(vec4(1.0) - " + x + ")";
  return x;
}

// One texture operation on components c (".rgb" or ".a").
std::string StageOp(uint8_t op, const std::string a[3], const char* c, UINT stage) {
  std::string a0 = a[0] + c, a1 = a[1] + c, a2 = a[2] + c;
  std::string one = std::strcmp(c, ".a") == 0 ? "1.0" : "vec3(1.0)";
  std::string tex = Fmt("tex%u", stage);
  switch (op) {
    case D3DTOP_SELECTARG1:
    case D3DTOP_PREMODULATE:
      return a1;
    case D3DTOP_SELECTARG2:
      return a2;
    case D3DTOP_MODULATE:
      return a1 + " * " + a2;
    case D3DTOP_MODULATE2X:
      return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X:
      return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD:
      return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED:
      return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
      return "2.0 * (" + a1 + " + " + a2 + " - 0.5)";
    case D3DTOP_SUBTRACT:
      return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH:
      return a1 + " + " + a2 + " * (" + one + " - " + a1 + ")";
    case D3DTOP_BLENDDIFFUSEALPHA:
      return "mix(" + a2 + ", " + a1 + ", dif.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
      return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA:
      return "mix(" + a2 + ", " + a1 + ", u_tf.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
      return a1 + " + " + a2 + " * (1.0 - " + tex + ".a)";
    case D3DTOP_BLENDCURRENTALPHA:
      return "mix(" + a2 + ", " + a1 + ", cur.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      return a1 + " + " + a[1] + ".a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return a1 + " * " + a2 + " + " + a[1] + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return a1 + " + (1.0 - " + a[1] + ".a) * " + a2;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return "(" + one + " - " + a1 + ") * " + a2 + " + " + a[1] + ".a";
    case D3DTOP_DOTPRODUCT3:
      return std::strcmp(c, ".a") == 0 ? "dp" : "vec3(dp)";
    case D3DTOP_MULTIPLYADD:
      return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP:
      return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default:
      return std::strcmp(c, ".a") == 0 ? "cur.a" : "cur.rgb";
  }
}

const char* kSwz = "xyzw";

// The vertex colours are the same at every vertex when no vertex carries a
// colour and no light reads a normal: they are then passed flat, so the
// rasteriser takes them as they are instead of interpolating them (a
// software rasteriser pays per interpolated component, triangle and pixel).
bool ColoursUniform(const ProgramKey& k) {
  return !(k.fvf & (D3DFVF_DIFFUSE | D3DFVF_SPECULAR)) && (!k.lighting || k.lightCount == 0);
}

// The varyings a program passes: texture coordinates of the stages in use,
// the specular colour and the fog factor only when something reads them.
struct Varyings {
  UINT stages = 0;
  bool specular = false, fog = false;
};

Varyings VaryingsOf(const ProgramKey& k) {
  Varyings v;
  v.fog = k.fog != 0;
  v.specular = k.specular || k.psId;
  if (k.psId) {
    v.stages = 4;
    return v;
  }
  for (UINT i = 0; i < kMaxStages; ++i) {
    const ProgramKey::Stage& st = k.stage[i];
    if (st.colorOp == 0 || st.colorOp == D3DTOP_DISABLE) break;
    v.stages = i + 1;
    for (int j = 0; j < 3; ++j)
      v.specular = v.specular || (st.colorArg[j] & D3DTA_SELECTMASK) == D3DTA_SPECULAR ||
                   (st.alphaArg[j] & D3DTA_SELECTMASK) == D3DTA_SPECULAR;
  }
  return v;
}

// The components of stage i's texture coordinates the fragment program
// reads: u and v, and the divisor of a projected lookup; a pixel shader may
// read them all.
UINT TexCoordSize(const ProgramKey& k, UINT i) {
  if (k.psId) return 4;
  const ProgramKey::Stage& st = k.stage[i];
  return st.projected && st.count > 2 ? st.count : 2;
}

std::string VaryingDecls(const ProgramKey& k, const char* dir) {
  Varyings v = VaryingsOf(k);
  const char* flat = k.flat || ColoursUniform(k) ? "flat " : "";
  std::string s = Fmt("%s%s vec4 v_dif;\n", flat, dir);
  if (v.specular) s += Fmt("%s%s vec4 v_spe;\n", flat, dir);
  for (UINT i = 0; i < v.stages; ++i) s += Fmt("%s vec%u v_tc%u;\n", dir, TexCoordSize(k, i), i);
  if (v.fog) s += Fmt("%s float v_fog;\n", dir);
  return s;
}

std::string PsSrc(const PsParam& p, const std::string defs[8]) {
  std::string r;
  switch (p.type) {
    case D3DSPR_TEMP:
      r = Fmt("r%d", p.num);
      break;
    case D3DSPR_INPUT:
      r = p.num == 0 ? "dif" : "spe";
      break;
    case D3DSPR_CONST:
      r = defs[p.num].empty() ? Fmt("u_psc[%d]", p.num) : defs[p.num];
      break;
    default:
      r = Fmt("t%d", p.num);
      break;
  }
  if (p.swizzle != 0xE4) {
    r = "(" + r + ").";
    for (int i = 0; i < 4; ++i) r += kSwz[(p.swizzle >> (2 * i)) & 3];
  }
  switch (p.mod) {
    case 1:
      return "(-" + r + ")";
    case 2:
      return "(" + r + " - 0.5)";
    case 3:
      return "(-(" + r + " - 0.5))";
    case 4:
      return "(2.0 * " + r + " - 1.0)";
    case 5:
      return "(-(2.0 * " + r + " - 1.0))";
    case 6:
      return "(1.0 - " + r + ")";
    case 7:
      return "(2.0 * " + r + ")";
    case 8:
      return "(-2.0 * " + r + ")";
    default:
      return r;
  }
}

std::string PixelShaderBody(const PixelShader& ps, const ProgramKey& k) {
  std::string defs[8];
  for (const PsInstr& in : ps.code)
    if (in.op == D3DSIO_DEF)
      defs[in.dst.num] = Fmt("vec4(%.9g, %.9g, %.9g, %.9g)", in.def[0], in.def[1], in.def[2], in.def[3]);
  std::string s = "  vec4 r0 = vec4(0.0), r1 = vec4(0.0), t0 = vec4(0.0), t1 = vec4(0.0), t2 = vec4(0.0), "
                  "t3 = vec4(0.0);\n";
  for (const PsInstr& in : ps.code) {
    int n = in.dst.num;
    if (in.op == D3DSIO_DEF || in.op == D3DSIO_NOP) continue;
    if (in.op == D3DSIO_TEX) {
      std::string uv = Fmt("v_tc%d.xy", n);
      if (k.stage[n].projected && k.stage[n].count > 1) uv = Fmt("(%s / v_tc%d[%d])", uv.c_str(), n, k.stage[n].count - 1);
      s += k.stage[n].bound ? Fmt("  t%d = texture(u_s%d, %s);\n", n, n, uv.c_str())
                            : Fmt("  t%d = vec4(0.0, 0.0, 0.0, 1.0);\n", n);
      continue;
    }
    if (in.op == D3DSIO_TEXCOORD) {
      s += Fmt("  t%d = clamp(vec4(v_tc%d.xyz, 1.0), 0.0, 1.0);\n", n, n);
      continue;
    }
    if (in.op == D3DSIO_TEXKILL) {
      s += Fmt("  if (any(lessThan(v_tc%d.xyz, vec3(0.0)))) discard;\n", n);
      continue;
    }
    std::string a = in.srcCount > 0 ? PsSrc(in.src[0], defs) : "";
    std::string b = in.srcCount > 1 ? PsSrc(in.src[1], defs) : "";
    std::string c = in.srcCount > 2 ? PsSrc(in.src[2], defs) : "";
    std::string e;
    switch (in.op) {
      case D3DSIO_MOV:
        e = a;
        break;
      case D3DSIO_ADD:
        e = a + " + " + b;
        break;
      case D3DSIO_SUB:
        e = a + " - " + b;
        break;
      case D3DSIO_MUL:
        e = a + " * " + b;
        break;
      case D3DSIO_MAD:
        e = a + " * " + b + " + " + c;
        break;
      case D3DSIO_DP3:
        e = "vec4(dot((" + a + ").xyz, (" + b + ").xyz))";
        break;
      case D3DSIO_DP4:
        e = "vec4(dot(" + a + ", " + b + "))";
        break;
      case D3DSIO_LRP:
        e = "mix(" + c + ", " + b + ", " + a + ")";
        break;
      case D3DSIO_CND:
        e = "((" + a + ").w > 0.5 ? " + b + " : " + c + ")";
        break;
      case D3DSIO_CMP:
        e = "mix(" + c + ", " + b + ", step(vec4(0.0), " + a + "))";
        break;
      default:
        continue;
    }
    static const char* scale[] = {"0.125", "0.25", "0.5", "", "2.0", "4.0", "8.0"};
    if (in.dst.shift) e = std::string(scale[in.dst.shift + 3]) + " * (" + e + ")";
    // ps.1.x registers hold -1..1; saturate narrows that to 0..1.
    e = in.dst.sat ? "clamp(" + e + ", 0.0, 1.0)" : "clamp(" + e + ", -1.0, 1.0)";
    if (!in.dst.mask) continue;
    std::string mask;
    for (int i = 0; i < 4; ++i)
      if (in.dst.mask & (1u << i)) mask += kSwz[i];
    std::string dst = in.dst.type == D3DSPR_TEMP ? Fmt("r%d", n) : Fmt("t%d", n);
    s += "  " + dst + "." + mask + " = (" + e + ")." + mask + ";\n";
  }
  s += "  cur = r0;\n";
  return s;
}

std::string VertexShaderText(const ProgramKey& k) {
  DWORD fvf = k.fvf;
  bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  bool hasN = fvf & D3DFVF_NORMAL, hasD = fvf & D3DFVF_DIFFUSE, hasS = fvf & D3DFVF_SPECULAR;
  UINT ntc = FvfTexCount(fvf);
  std::string s = "#version 330\nlayout(location = 0) in vec4 a_pos;\n";
  if (hasN) s += "layout(location = 1) in vec3 a_nrm;\n";
  if (hasD) s += "layout(location = 2) in vec4 a_dif;\n";
  if (hasS) s += "layout(location = 3) in vec4 a_spe;\n";
  for (UINT i = 0; i < ntc; ++i) s += Fmt("layout(location = %u) in vec4 a_tc%u;\n", 4 + i, i);
  s += "uniform mat4 u_wvp, u_wv;\nuniform mat3 u_nm;\nuniform vec4 u_vp;\nuniform vec2 u_pix;\nuniform mat4 u_texm[8];\n"
       "uniform vec4 u_ldif[8], u_lspe[8], u_lamb[8], u_lpos[8], u_ldir[8], u_latt[8], u_lspot[8];\n"
       "uniform vec4 u_mdif, u_mamb, u_mspe, u_memi, u_amb, u_fogp;\nuniform float u_mpow;\n";
  Varyings vary = VaryingsOf(k);
  s += VaryingDecls(k, "out") + "void main() {\n";
  s += hasD ? "  vec4 dif = a_dif;\n" : "  vec4 dif = vec4(1.0);\n";
  s += hasS ? "  vec4 spe = a_spe;\n" : "  vec4 spe = vec4(0.0);\n";
  if (rhw) {
    s += "  float w = a_pos.w != 0.0 ? 1.0 / a_pos.w : 1.0;\n"
         "  vec2 ndc = ((a_pos.xy + 0.5) - u_vp.xy) / u_vp.zw * 2.0 - 1.0;\n"
         "  gl_Position = vec4(ndc * w, (a_pos.z * 2.0 - 1.0) * w, w);\n"
         "  vec3 eye = vec3(0.0, 0.0, w);\n  vec3 nrm = vec3(0.0);\n";
  } else {
    s += "  vec4 p = vec4(a_pos.xyz, 1.0);\n  vec3 eye = (u_wv * p).xyz;\n";
    s += hasN ? "  vec3 nrm = u_nm * a_nrm;\n" : "  vec3 nrm = vec3(0.0);\n";
    if (k.normalize) s += "  if (dot(nrm, nrm) > 0.0) nrm = normalize(nrm);\n";
    // Direct3D clip space: y up with rows top-down here, z in 0..1, pixel
    // centres on integers.
    s += "  vec4 c = u_wvp * p;\n  c.y = -c.y;\n  c.z = 2.0 * c.z - c.w;\n  c.xy += u_pix * c.w;\n"
         "  gl_Position = c;\n";
  }
  if (k.lighting) {
    auto src = [&](uint8_t which, const char* mat) -> std::string {
      if (k.colorVertex && which == D3DMCS_COLOR1 && hasD) return "a_dif";
      if (k.colorVertex && which == D3DMCS_COLOR2 && hasS) return "a_spe";
      return mat;
    };
    s += "  vec4 md = " + src(k.diffSrc, "u_mdif") + ", ma = " + src(k.ambSrc, "u_mamb") + ", ms = " +
         src(k.specSrc, "u_mspe") + ", me = " + src(k.emisSrc, "u_memi") + ";\n";
    s += "  vec3 accA = vec3(0.0), accD = vec3(0.0), accS = vec3(0.0);\n  vec3 L;\n  float att, nl;\n";
    for (UINT i = 0; i < k.lightCount; ++i) {
      if (k.lightType[i] == D3DLIGHT_DIRECTIONAL) {
        s += Fmt("  L = normalize(-u_ldir[%u].xyz);\n  att = 1.0;\n", i);
      } else {
        s += Fmt("  {\n    vec3 d = u_lpos[%u].xyz - eye;\n    float dist = length(d);\n"
                 "    L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);\n"
                 "    att = dist > u_latt[%u].w ? 0.0 : 1.0 / max(u_latt[%u].x + u_latt[%u].y * dist + "
                 "u_latt[%u].z * dist * dist, 1e-6);\n",
                 i, i, i, i, i);
        if (k.lightType[i] == D3DLIGHT_SPOT)
          s += Fmt("    float rho = dot(normalize(-u_ldir[%u].xyz), L);\n"
                   "    att *= rho > u_lspot[%u].x ? 1.0 : (rho <= u_lspot[%u].y ? 0.0 : "
                   "pow(clamp((rho - u_lspot[%u].y) / max(u_lspot[%u].x - u_lspot[%u].y, 1e-6), 0.0, 1.0), "
                   "u_lspot[%u].z));\n",
                   i, i, i, i, i, i, i);
        s += "  }\n";
      }
      s += Fmt("  nl = max(dot(nrm, L), 0.0);\n  accA += u_lamb[%u].rgb * att;\n  accD += u_ldif[%u].rgb * nl * att;\n",
               i, i);
      if (k.specular)
        s += Fmt("  if (nl > 0.0) accS += u_lspe[%u].rgb * pow(max(dot(nrm, normalize(%s + L)), 0.0), u_mpow) * att;\n",
                 i, k.localViewer ? "normalize(-eye)" : "vec3(0.0, 0.0, -1.0)");
    }
    s += "  dif = clamp(vec4(me.rgb + ma.rgb * (u_amb.rgb + accA) + md.rgb * accD, md.a), 0.0, 1.0);\n";
    s += k.specular ? "  spe = vec4(clamp(ms.rgb * accS, 0.0, 1.0), spe.a);\n" : "  spe = vec4(0.0, 0.0, 0.0, spe.a);\n";
  }
  s += vary.specular ? "  v_dif = dif;\n  v_spe = spe;\n" : "  v_dif = dif;\n";
  for (UINT i = 0; i < vary.stages; ++i) {
    const ProgramKey::Stage& st = k.stage[i];
    std::string t;
    switch (st.gen) {
      case 1:
        t = "vec4(nrm, 1.0)";
        break;
      case 2:
        t = "vec4(eye, 1.0)";
        break;
      case 3:
        t = "vec4(reflect(normalize(eye), nrm), 1.0)";
        break;
      default:
        if (st.set < ntc) {
          // Missing components follow Direct3D: the first becomes 1, the rest 0.
          static const char* expand[] = {"", "vec4(a_tc%u.x, 1.0, 0.0, 0.0)", "vec4(a_tc%u.xy, 1.0, 0.0)",
                                         "vec4(a_tc%u.xyz, 1.0)", "a_tc%u"};
          t = Fmt(expand[FvfTexCoordSize(fvf, st.set)], unsigned(st.set));
        } else {
          t = "vec4(0.0)";
        }
    }
    if (st.count) t = Fmt("u_texm[%u] * %s", i, t.c_str());
    static const char* parts[] = {"", "", ".xy", ".xyz", ""};
    const char* part = parts[TexCoordSize(k, i)];
    s += *part ? Fmt("  v_tc%u = (%s)%s;\n", i, t.c_str(), part) : Fmt("  v_tc%u = %s;\n", i, t.c_str());
  }
  if (k.fog) {
    if (k.fogTableMode != D3DFOG_NONE) {
      s += "  v_fog = abs(eye.z);\n";
    } else if (k.fogVertexMode == D3DFOG_NONE || rhw) {
      s += hasS ? "  v_fog = a_spe.a;\n" : "  v_fog = 1.0;\n";
    } else {
      s += k.rangeFog ? "  float fd = length(eye);\n" : "  float fd = abs(eye.z);\n";
      if (k.fogVertexMode == D3DFOG_LINEAR) {
        s += "  v_fog = (u_fogp.y - fd) / (u_fogp.y - u_fogp.x);\n";
      } else if (k.fogVertexMode == D3DFOG_EXP) {
        s += "  v_fog = exp(-u_fogp.z * fd);\n";
      } else {
        s += "  v_fog = exp(-(u_fogp.z * fd) * (u_fogp.z * fd));\n";
      }
    }
  }
  s += "}\n";
  return s;
}

std::string FragmentShaderText(const ProgramKey& k, const PixelShader* ps) {
  std::string s = "#version 330\n" + VaryingDecls(k, "in");
  s += "uniform sampler2D u_s0, u_s1, u_s2, u_s3, u_s4, u_s5, u_s6, u_s7;\n"
       "uniform vec4 u_tf, u_fogc, u_fogp;\nuniform float u_aref;\nuniform vec4 u_bump[8];\nuniform vec2 u_bumpl[8];\n"
       "uniform vec4 u_psc[8];\nlayout(location = 0) out vec4 o_color;\nvoid main() {\n"
       "  vec4 dif = v_dif, cur = v_dif, tmp = vec4(0.0);\n  vec2 bump = vec2(0.0);\n  float lum = 1.0;\n";
  s += VaryingsOf(k).specular ? "  vec4 spe = v_spe;\n" : "  vec4 spe = vec4(0.0);\n";
  if (ps) {
    s += PixelShaderBody(*ps, k);
  } else {
    uint8_t prevOp = 0;
    for (UINT i = 0; i < kMaxStages; ++i) {
      const ProgramKey::Stage& st = k.stage[i];
      if (st.colorOp == 0 || st.colorOp == D3DTOP_DISABLE) break;
      std::string uv = Fmt("v_tc%u.xy", i);
      if (st.projected && st.count > 1) uv = Fmt("(%s / v_tc%u[%u])", uv.c_str(), i, st.count - 1u);
      bool afterBump = prevOp == D3DTOP_BUMPENVMAP || prevOp == D3DTOP_BUMPENVMAPLUMINANCE;
      if (afterBump) uv = "(" + uv + " + bump)";
      if (st.bound) {
        s += Fmt("  vec4 tex%u = texture(u_s%u, %s);\n", i, i, uv.c_str());
      } else {
        // An empty stage reads as white, so untextured geometry keeps its colours.
        s += Fmt("  vec4 tex%u = vec4(1.0);\n", i);
      }
      if (prevOp == D3DTOP_BUMPENVMAPLUMINANCE) s += Fmt("  tex%u.rgb *= lum;\n", i);
      prevOp = st.colorOp;
      if (st.colorOp == D3DTOP_BUMPENVMAP || st.colorOp == D3DTOP_BUMPENVMAPLUMINANCE) {
        s += Fmt("  bump = vec2(u_bump[%u].x * tex%u.x + u_bump[%u].z * tex%u.y, u_bump[%u].y * tex%u.x + "
                 "u_bump[%u].w * tex%u.y);\n",
                 i, i, i, i, i, i, i, i);
        if (st.colorOp == D3DTOP_BUMPENVMAPLUMINANCE)
          s += Fmt("  lum = clamp(tex%u.b * u_bumpl[%u].x + u_bumpl[%u].y, 0.0, 1.0);\n", i, i, i);
        continue;
      }
      if (!st.bound) {
        // A stage that reads a texture it does not have passes the current
        // colour on, so untextured geometry keeps its vertex colour and alpha.
        bool reads = st.colorOp == D3DTOP_BLENDTEXTUREALPHA || st.colorOp == D3DTOP_BLENDTEXTUREALPHAPM ||
                     st.alphaOp == D3DTOP_BLENDTEXTUREALPHA || st.alphaOp == D3DTOP_BLENDTEXTUREALPHAPM;
        auto uses = [](uint8_t op, const uint8_t* args) {
          bool three = op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP;
          for (int j = three ? 0 : 1; j < 3; ++j) {
            if ((j == 2 && op == D3DTOP_SELECTARG1) || (j == 1 && op == D3DTOP_SELECTARG2)) continue;
            if ((args[j] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) return true;
          }
          return false;
        };
        reads = reads || uses(st.colorOp, st.colorArg) ||
                (st.alphaOp != D3DTOP_DISABLE && st.alphaOp != 0 && uses(st.alphaOp, st.alphaArg));
        if (reads) continue;
      }
      std::string ca[3] = {StageArg(st.colorArg[0], i), StageArg(st.colorArg[1], i), StageArg(st.colorArg[2], i)};
      std::string aa[3] = {StageArg(st.alphaArg[0], i), StageArg(st.alphaArg[1], i), StageArg(st.alphaArg[2], i)};
      s += "  {\n";
      if (st.colorOp == D3DTOP_DOTPRODUCT3)
        s += "    float dp = clamp(4.0 * dot(" + ca[1] + ".rgb - 0.5, " + ca[2] + ".rgb - 0.5), 0.0, 1.0);\n";
      s += "    vec3 c = " + StageOp(st.colorOp, ca, ".rgb", i) + ";\n";
      std::string alpha;
      if (st.colorOp == D3DTOP_DOTPRODUCT3) {
        alpha = "dp";
      } else if (st.alphaOp == D3DTOP_DISABLE || st.alphaOp == 0) {
        alpha = "cur.a";
      } else {
        alpha = StageOp(st.alphaOp, aa, ".a", i);
      }
      s += "    float a = " + alpha + ";\n";
      s += st.resultArg == D3DTA_TEMP ? "    tmp = clamp(vec4(c, a), 0.0, 1.0);\n"
                                      : "    cur = clamp(vec4(c, a), 0.0, 1.0);\n";
      s += "  }\n";
    }
  }
  if (k.specular) s += "  cur.rgb = min(cur.rgb + spe.rgb, vec3(1.0));\n";
  if (k.fog) {
    if (k.fogTableMode == D3DFOG_LINEAR) {
      s += "  float f = (u_fogp.y - v_fog) / (u_fogp.y - u_fogp.x);\n";
    } else if (k.fogTableMode == D3DFOG_EXP) {
      s += "  float f = exp(-u_fogp.z * v_fog);\n";
    } else if (k.fogTableMode == D3DFOG_EXP2) {
      s += "  float f = exp(-(u_fogp.z * v_fog) * (u_fogp.z * v_fog));\n";
    } else {
      s += "  float f = v_fog;\n";
    }
    s += "  cur.rgb = mix(u_fogc.rgb, cur.rgb, clamp(f, 0.0, 1.0));\n";
  }
  if (k.alphaFunc) {
    // The alpha test compares 8-bit values, as the reference is one.
    static const char* cmp[] = {"", "false", "ai < ar", "ai == ar", "ai <= ar", "ai > ar", "ai != ar", "ai >= ar",
                                "true"};
    s += Fmt("  int ai = int(clamp(cur.a, 0.0, 1.0) * 255.0 + 0.5), ar = int(u_aref);\n  if (!(%s)) discard;\n",
             cmp[k.alphaFunc <= 8 ? k.alphaFunc : 8]);
  }
  s += "  o_color = cur;\n}\n";
  return s;
}

GLuint Compile(const GlApi& a, GLenum type, const std::string& text, std::string* why) {
  GLuint sh = a.CreateShader(type);
  const char* src = text.c_str();
  a.ShaderSource(sh, 1, &src, nullptr);
  a.CompileShader(sh);
  GLint ok = 0;
  a.GetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    a.GetShaderInfoLog(sh, sizeof log, nullptr, log);
    *why = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log + "\n" + text;
    a.DeleteShader(sh);
    return 0;
  }
  return sh;
}

}  // namespace

GlProgram* GlBackend::BuildProgram(const ProgramKey& k, std::string* why) {
  const GlApi& a = *m_api;
  const PixelShader* ps = nullptr;
  if (k.psId) ps = m_dev->pixelShader(m_dev->state().ps);
  GLuint vs = Compile(a, GL_VERTEX_SHADER, VertexShaderText(k), why);
  if (!vs) return nullptr;
  GLuint fs = Compile(a, GL_FRAGMENT_SHADER, FragmentShaderText(k, ps), why);
  if (!fs) {
    a.DeleteShader(vs);
    return nullptr;
  }
  GLuint prog = a.CreateProgram();
  a.AttachShader(prog, vs);
  a.AttachShader(prog, fs);
  a.LinkProgram(prog);
  a.DeleteShader(vs);
  a.DeleteShader(fs);
  GLint ok = 0;
  a.GetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    a.GetProgramInfoLog(prog, sizeof log, nullptr, log);
    *why = std::string("link: ") + log;
    a.DeleteProgram(prog);
    return nullptr;
  }
  GlProgram* p = new GlProgram();
  p->name = prog;
  std::memset(p->seen, 0xFF, sizeof p->seen);
  auto loc = [&](const char* n) { return a.GetUniformLocation(prog, n); };
  p->wvp = loc("u_wvp");
  p->wv = loc("u_wv");
  p->nm = loc("u_nm");
  p->vp = loc("u_vp");
  p->pix = loc("u_pix");
  p->lightDif = loc("u_ldif");
  p->lightSpe = loc("u_lspe");
  p->lightAmb = loc("u_lamb");
  p->lightPos = loc("u_lpos");
  p->lightDir = loc("u_ldir");
  p->lightAtt = loc("u_latt");
  p->lightSpot = loc("u_lspot");
  p->matDif = loc("u_mdif");
  p->matAmb = loc("u_mamb");
  p->matSpe = loc("u_mspe");
  p->matEmi = loc("u_memi");
  p->matPow = loc("u_mpow");
  p->ambient = loc("u_amb");
  p->fogColor = loc("u_fogc");
  p->fogParams = loc("u_fogp");
  p->tfactor = loc("u_tf");
  p->alphaRef = loc("u_aref");
  p->texm = loc("u_texm");
  p->bump = loc("u_bump");
  p->bumpl = loc("u_bumpl");
  p->psc = loc("u_psc");
  a.UseProgram(prog);
  for (int i = 0; i < int(kMaxStages); ++i) {
    GLint l = a.GetUniformLocation(prog, Fmt("u_s%d", i).c_str());
    if (l >= 0) a.Uniform1i(l, i);
  }
  m_program = nullptr;  // the caller binds it again
  return p;
}

}  // namespace evd3d
