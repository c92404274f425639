// Turns a skin block of an actor description into an engine skin with its
// material library (the statements are listed in actor_build_skin.h).
#include "actor_build_skin.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

#include "actor/ev_material.h"

namespace tool {

bool SkinFail(const std::string& file, int line, const std::string& why) {
  std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, why.c_str());
  return false;
}

namespace {

typedef std::vector<std::string> Words;

// A number field read whole; a field that is not one fails the line.
bool Number(const std::string& text, float& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtof(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

bool Integer(const std::string& text, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return end && *end == '\0';
}

struct Influence {
  std::string bone;  // an index or a name, resolved when the skeleton is known
  float weight = 0;
  int line = 0;
};

struct VertexText {
  SkinVertex v;
  std::vector<Influence> influences;
  int line = 0;
};

struct FrameText {
  float alpha, scale, move[3];
};

class SkinReader {
 public:
  SkinReader(const SkinText& text, const SkinContext& context) : m_text(text), m_context(context) {}

  EV_Skin* Build() {
    if (m_text.kind != "skel" && m_text.kind != "va" && m_text.kind != "spec") {
      SkinFail(m_text.file, m_text.number, "skin kind must be skel, va or spec, not '" + m_text.kind + "'");
      return nullptr;
    }
    m_library.reset(new EV_MaterialLib());
    for (const SkinLine& line : m_text.lines) {
      m_line = line.number;
      if (!Statement(line.words)) return nullptr;
    }
    m_line = m_text.number;
    if (!CheckSections() || !CheckTextures()) return nullptr;
    EV_Skin* skin = nullptr;
    if (m_text.kind == "skel") skin = MakeSkel();
    else if (m_text.kind == "va") skin = MakeVa();
    else skin = MakeSpec();
    if (!skin) return nullptr;
    skin->m_skinName = m_text.name;
    skin->m_bHidden = m_hidden;
    skin->m_bDeformAlways = m_deformAlways;
    skin->m_sections = m_sections;
    skin->m_pMaterialLibrary = m_library.release();
    return skin;
  }

 private:
  bool Fail(const std::string& why) { return SkinFail(m_text.file, m_line, why); }

  bool Floats(const Words& w, size_t from, size_t count, float* out) {
    for (size_t i = 0; i < count; ++i)
      if (!Number(w[from + i], out[i])) return Fail("'" + w[from + i] + "' is not a number");
    return true;
  }

  bool Statement(const Words& w) {
    const std::string& op = w[0];
    const size_t n = w.size();
    if (op == "hidden" && n == 1) return m_hidden = true;
    if (op == "deform_always" && n == 1) return m_deformAlways = true;
    if (op == "material" && n == 3) return NewMaterial(w[1], w[2]);
    if (op == "section" && (n == 2 || n == 3)) {
      SkinSection s;
      s.m_materialName = w[1];
      if (n == 3) s.m_textureName = w[2];
      m_sections.push_back(s);
      m_sectionLines.push_back(m_line);
      return true;
    }
    if (op == "tri" && n == 4) return Triangle(w);
    if (op == "vertex" && (n == 6 || n == 9)) return Vertex(w);
    if (op == "weight" && n == 3) return Weight(w);
    if (op == "cuboid" && (n == 7 || n == 8)) return Cuboid(w);
    if (op == "frame" && n == 6) return Frame(w);
    if (op == "pulse" && n == 6) return Pulse(w);
    if (op == "grid" && n == 3) return Grid(w);
    if (op == "point" && n == 4) {
      if (m_text.kind != "spec") return Fail("points belong to a spec skin");
      EvVector3 p;
      if (!Floats(w, 1, 3, p.Ptr())) return false;
      m_points.push_back(p);
      return true;
    }
    if (m_standard || m_blend) return MaterialStatement(w);
    return Fail("cannot read '" + op + "' here (or wrong number of fields)");
  }

  // ---- materials ------------------------------------------------------------------

  bool NewMaterial(const std::string& kind, const std::string& name) {
    EV_Material* m = nullptr;
    m_standard = nullptr;
    m_blend = nullptr;
    if (kind == "standard") m = m_standard = new EV_MtlStandard();
    else if (kind == "blend") m = m_blend = new EV_MtlBlend();
    else return Fail("material kind must be standard or blend, not '" + kind + "'");
    m->m_materialName = name;
    if (!m_library->Add(m)) {
      delete m;
      m_standard = nullptr;
      m_blend = nullptr;
      return Fail("the skin already has a material named " + name);
    }
    m_materialLines.push_back(m_line);
    return true;
  }

  MaterialColours& Colours() { return m_standard ? m_standard->m_defaultKey.colours : m_blend->m_defaultKey.colours; }

  bool MaterialStatement(const Words& w) {
    const std::string& op = w[0];
    const size_t n = w.size();
    float f[5];
    if (op == "two_sided" && n == 2) {
      const bool on = w[1] == "1";
      if (m_standard) m_standard->m_bTwoSided = on;
      else m_blend->m_renderState.twoSided = on;
      return true;
    }
    if (op == "frame_driven" && n == 2) {
      const bool on = w[1] == "1";
      if (m_standard) m_standard->m_bFrameDriven = on;
      else m_blend->m_bFrameDriven = on;
      return true;
    }
    if (op == "blend" && n == 3) {
      long code = 0;
      if (!Integer(w[1], code) || code < 0 || code > 255) return Fail("blend code must be 0 to 255");
      if (m_standard) {
        m_standard->m_blendMode = static_cast<uint8_t>(code);
        m_standard->m_blendText = w[2];
      } else {
        m_blend->m_renderState.blendMode = static_cast<int32_t>(code);
        m_blend->m_renderState.blendText = w[2];
      }
      return true;
    }
    if (op == "colour" && n == 6) {
      if (!Floats(w, 2, 4, f)) return false;
      MaterialColours& c = Colours();
      float* target = w[1] == "ambient"    ? c.ambient
                      : w[1] == "diffuse"  ? c.diffuse
                      : w[1] == "emissive" ? c.emissive
                      : w[1] == "specular" ? c.specular
                                           : nullptr;
      if (!target) return Fail("colour must be ambient, diffuse, emissive or specular");
      for (int i = 0; i < 4; ++i) target[i] = f[i];
      return true;
    }
    if (op == "power" && n == 2) return Floats(w, 1, 1, &Colours().power);
    if (op == "opacity" && n == 2) return Floats(w, 1, 1, &Colours().opacity);
    if (m_standard) return StandardStatement(w);
    return BlendStatement(w);
  }

  bool Rising(uint32_t frame, uint32_t last, bool any) {
    return !any || frame > last ? true : Fail("material keys must rise");
  }

  bool StandardStatement(const Words& w) {
    EV_MtlStandard& m = *m_standard;
    const std::string& op = w[0];
    const size_t n = w.size();
    if (op == "texture" && n == 3) {
      std::string* slot = w[1] == "base"          ? &m.m_baseTexture
                          : w[1] == "specular"    ? &m.m_specularTexture
                          : w[1] == "layer1"      ? &m.m_layer1Texture
                          : w[1] == "layer1_mask" ? &m.m_layer1MaskTexture
                          : w[1] == "layer2"      ? &m.m_layer2Texture
                          : w[1] == "layer2_mask" ? &m.m_layer2MaskTexture
                                                  : nullptr;
      if (!slot) return Fail("texture slot must be base, specular, layer1, layer1_mask, layer2 or layer2_mask");
      *slot = w[2];
      return true;
    }
    if (op == "specular" && n == 3) {
      long code = 0;
      if (!Integer(w[1], code) || code < 0 || code > 255) return Fail("specular mode must be 0 to 255");
      m.m_specularMode = static_cast<uint8_t>(code);
      m.m_specularText = w[2];
      return true;
    }
    if (op == "tint" && n == 4) return Floats(w, 1, 3, m.m_defaultKey.tint);
    if (op == "key" && n == 6) {
      long frame = 0;
      float f[4];
      if (!Integer(w[1], frame) || frame < 0) return Fail("a key frame is a whole number from 0");
      if (!Floats(w, 2, 4, f)) return false;
      const bool any = !m.m_track.m_keys.empty();
      if (!Rising(static_cast<uint32_t>(frame), any ? m.m_track.m_keys.back().m_time : 0, any)) return false;
      SMtlStandardKey key = m.m_defaultKey;
      key.colours.opacity = f[0];
      for (int i = 0; i < 3; ++i) key.tint[i] = f[i + 1];
      m.m_track.m_keys.push_back({static_cast<uint32_t>(frame), key});
      return true;
    }
    return Fail("cannot read '" + op + "' in a standard material (or wrong number of fields)");
  }

  bool BlendStatement(const Words& w) {
    EV_MtlBlend& m = *m_blend;
    const std::string& op = w[0];
    const size_t n = w.size();
    if (op == "textures" && (n == 3 || n == 4)) {
      m.m_texture1 = w[1];
      m.m_texture2 = w[2];
      m.m_maskTexture = n == 4 ? w[3] : "";
      return true;
    }
    if (op == "factor" && n == 2) return Floats(w, 1, 1, &m.m_defaultKey.blendFactor);
    if (op == "key" && n == 4) {
      long frame = 0;
      float f[2];
      if (!Integer(w[1], frame) || frame < 0) return Fail("a key frame is a whole number from 0");
      if (!Floats(w, 2, 2, f)) return false;
      const bool any = !m.m_track.m_keys.empty();
      if (!Rising(static_cast<uint32_t>(frame), any ? m.m_track.m_keys.back().m_time : 0, any)) return false;
      SMtlBlendKey key = m.m_defaultKey;
      key.colours.opacity = f[0];
      key.blendFactor = f[1];
      m.m_track.m_keys.push_back({static_cast<uint32_t>(frame), key});
      return true;
    }
    return Fail("cannot read '" + op + "' in a blend material (or wrong number of fields)");
  }

  // ---- geometry ------------------------------------------------------------------

  bool Triangle(const Words& w) {
    if (m_sections.empty()) return Fail("a triangle before any section");
    for (int i = 1; i <= 3; ++i) {
      long index = 0;
      if (!Integer(w[static_cast<size_t>(i)], index) || index < 0 || index > 65535)
        return Fail("a triangle's vertex is an index from 0 to 65535");
      m_sections.back().m_indices.push_back(static_cast<uint16_t>(index));
    }
    m_triangleLines.push_back(m_line);
    return true;
  }

  bool Vertex(const Words& w) {
    if (m_text.kind == "spec") return Fail("a spec skin has points, not vertices");
    if (m_vertices.size() >= 65536) return Fail("more than 65536 vertices");
    VertexText v;
    v.line = m_line;
    float f[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    if (!Floats(w, 1, w.size() - 1, f)) return false;
    v.v.position.Set(f[0], f[1], f[2]);
    v.v.u = f[3];
    v.v.v = f[4];
    v.v.normal.Set(f[5], f[6], f[7]);
    m_vertices.push_back(v);
    return true;
  }

  bool Weight(const Words& w) {
    if (m_text.kind != "skel") return Fail("weights belong to a skel skin");
    if (m_vertices.empty()) return Fail("a weight before any vertex");
    Influence i;
    i.bone = w[1];
    i.line = m_line;
    if (!Floats(w, 2, 1, &i.weight)) return false;
    m_vertices.back().influences.push_back(i);
    return true;
  }

  // Faces of a box: the outward normal n and in-face axes u and v with
  // u x v = -n, so that the corners taken as (0, 3, 2) and (0, 2, 1) turn
  // clockwise seen from outside, the front face of the device's culling.
  bool Cuboid(const Words& w) {
    if (m_text.kind == "spec") return Fail("a spec skin has points, not vertices");
    if (m_sections.empty()) return Fail("a cuboid before any section");
    const bool skel = m_text.kind == "skel";
    if (skel != (w.size() == 8)) return Fail(skel ? "a skel cuboid names its bone" : "only a skel cuboid names a bone");
    float c[3], h[3];
    if (!Floats(w, 1, 3, c) || !Floats(w, 4, 3, h)) return false;
    static const int kFaces[6][3][3] = {
        // normal, u axis, v axis (v grows downwards on the picture)
        {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    static const float kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& face : kFaces) {
      if (m_vertices.size() + 4 > 65536) return Fail("more than 65536 vertices");
      const uint16_t first = static_cast<uint16_t>(m_vertices.size());
      for (const auto& corner : kCorner) {
        VertexText v;
        v.line = m_line;
        float p[3];
        for (int a = 0; a < 3; ++a)
          p[a] = c[a] + h[a] * (face[0][a] + (corner[0] * 2 - 1) * face[1][a] + (corner[1] * 2 - 1) * face[2][a]);
        v.v.position.Set(p[0], p[1], p[2]);
        v.v.normal.Set(static_cast<float>(face[0][0]), static_cast<float>(face[0][1]), static_cast<float>(face[0][2]));
        v.v.u = corner[0];
        v.v.v = corner[1];
        if (skel) v.influences.push_back({w[7], 1.0f, m_line});
        m_vertices.push_back(v);
      }
      const uint16_t order[6] = {0, 3, 2, 0, 2, 1};
      for (uint16_t o : order) m_sections.back().m_indices.push_back(static_cast<uint16_t>(first + o));
      m_triangleLines.push_back(m_line);
      m_triangleLines.push_back(m_line);
    }
    return true;
  }

  bool Frame(const Words& w) {
    if (m_text.kind != "va") return Fail("frames belong to a va skin");
    FrameText f;
    if (!Floats(w, 1, 1, &f.alpha) || !Floats(w, 2, 1, &f.scale) || !Floats(w, 3, 3, f.move)) return false;
    m_frames.push_back(f);
    m_frameLines.push_back(m_line);
    return true;
  }

  bool Pulse(const Words& w) {
    if (m_text.kind != "va") return Fail("frames belong to a va skin");
    long count = 0;
    float f[4];
    if (!Integer(w[1], count) || count < 1 || count > 10000) return Fail("a pulse has 1 to 10000 frames");
    if (!Floats(w, 2, 4, f)) return false;
    for (long i = 0; i < count; ++i) {
      // 0 at the ends, 1 in the middle.
      const float t = count < 2 ? 0.0f : 1.0f - std::fabs(2.0f * static_cast<float>(i) / static_cast<float>(count - 1) - 1.0f);
      m_frames.push_back({f[0] + (f[2] - f[0]) * t, f[1] + (f[3] - f[1]) * t, {0, 0, 0}});
      m_frameLines.push_back(m_line);
    }
    return true;
  }

  bool Grid(const Words& w) {
    if (m_text.kind != "spec") return Fail("a grid belongs to a spec skin");
    long perRow = 0, subSteps = 0;
    if (!Integer(w[1], perRow) || perRow < 1 || perRow > 65535) return Fail("points per row must be 1 to 65535");
    if (!Integer(w[2], subSteps) || subSteps < 0 || subSteps > 65535) return Fail("sub-steps must be 0 to 65535");
    m_perRow = static_cast<int32_t>(perRow);
    m_subSteps = static_cast<int32_t>(subSteps);
    return true;
  }

  // ---- checks at the end ---------------------------------------------------------

  bool CheckSections() {
    if (m_text.kind == "spec") {
      if (!m_sections.empty()) return Fail("a spec skin has no sections");
      return true;
    }
    if (m_sections.empty()) return Fail("the skin has no section");
    size_t triangle = 0;
    for (size_t s = 0; s < m_sections.size(); ++s) {
      SkinSection& section = m_sections[s];
      m_line = m_sectionLines[s];
      EV_Material* material = m_library->Find(section.m_materialName);
      if (!material) return Fail("section names material " + section.m_materialName + ", which the skin lacks");
      if (section.m_indices.empty()) return Fail("section " + section.m_materialName + " has no triangle");
      if (section.m_textureName.empty()) {
        std::vector<FileDependency> files;
        material->CollectFiles(files);
        if (!files.empty()) section.m_textureName = files[0].m_name;
      }
      for (size_t i = 0; i < section.m_indices.size(); i += 3, ++triangle)
        for (size_t k = 0; k < 3; ++k)
          if (section.m_indices[i + k] >= m_vertices.size()) {
            m_line = m_triangleLines[triangle];
            return Fail("triangle vertex " + std::to_string(section.m_indices[i + k]) + " is past the " +
                        std::to_string(m_vertices.size()) + " vertices");
          }
    }
    return true;
  }

  bool CheckTextures() {
    for (size_t i = 0; i < m_library->m_materials.size(); ++i) {
      EV_Material* m = m_library->m_materials[i];
      m_line = m_materialLines[i];
      std::vector<FileDependency> files;
      m->CollectFiles(files);
      if (files.empty()) return Fail("material " + m->m_materialName + " names no texture");
      if (m_context.textureDir.empty()) continue;
      for (const FileDependency& f : files) {
        struct stat st;
        const std::string path = m_context.textureDir + "/" + f.m_name;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
          return Fail("material " + m->m_materialName + ": texture " + f.m_name + " is not in " + m_context.textureDir);
      }
    }
    return true;
  }

  // The bone an influence names: an index below the bone count or a name.
  bool ResolveBone(const Influence& i, size_t& index) {
    m_line = i.line;
    const std::vector<SBone>* bones = m_context.bones;
    if (!bones || bones->empty()) return Fail("the skin names bones but has no skeleton");
    long number = 0;
    if (Integer(i.bone, number)) {
      if (number < 0 || static_cast<size_t>(number) >= bones->size() || number > 255)
        return Fail("bone " + i.bone + " is past the skeleton of " + std::to_string(bones->size()) + " bones");
      index = static_cast<size_t>(number);
      return true;
    }
    for (size_t b = 0; b < bones->size() && b < 256; ++b)
      if ((*bones)[b].m_name == i.bone) {
        index = b;
        return true;
      }
    return Fail("no bone named " + i.bone + " among the first 256");
  }

  // p in the space of the bone's rest matrix M (rows: three axes, then the
  // move): M is a turn and a move, so its inverse is the transpose after
  // taking the move off.
  static EvVector3 IntoBone(const EvMatrix43& m, const EvVector3& p, bool point) {
    const float q[3] = {p.x - (point ? m.row[3].x : 0), p.y - (point ? m.row[3].y : 0), p.z - (point ? m.row[3].z : 0)};
    EvVector3 out;
    for (int r = 0; r < 3; ++r) out[r] = q[0] * m.row[r].x + q[1] * m.row[r].y + q[2] * m.row[r].z;
    return out;
  }

  EV_Skin* MakeSkel() {
    std::unique_ptr<EV_SkelSkin> skin(new EV_SkelSkin());
    for (const VertexText& v : m_vertices) {
      m_line = v.line;
      if (v.influences.empty()) {
        Fail("vertex " + std::to_string(&v - m_vertices.data()) + " has no weight");
        return nullptr;
      }
      SkelVertex s;
      s.m_normal = v.v.normal;
      s.m_u = v.v.u;
      s.m_v = v.v.v;
      float sum = 0;
      for (const Influence& i : v.influences) {
        size_t index = 0;
        if (!ResolveBone(i, index)) return nullptr;
        const SBone& bone = (*m_context.bones)[index];
        EvMatrix43 rest;
        rest.SetIdentity();
        if (bone.m_animated == SBone::ANIMATED && !bone.m_frames.empty()) rest = bone.m_frames[0];
        BoneInfluence b;
        b.m_bone = static_cast<uint8_t>(index);
        b.m_weight = i.weight;
        b.m_position = IntoBone(rest, v.v.position, true);
        b.m_normal = IntoBone(rest, v.v.normal, false);
        s.m_influences.push_back(b);
        sum += i.weight;
      }
      if (std::fabs(sum - 1.0f) > 0.001f) {
        m_line = v.line;
        char text[64];
        std::snprintf(text, sizeof text, "%g", sum);
        Fail("the weights of vertex " + std::to_string(&v - m_vertices.data()) + " sum to " + text + ", not 1");
        return nullptr;
      }
      skin->m_vertices.push_back(s);
    }
    return skin.release();
  }

  EV_Skin* MakeVa() {
    std::unique_ptr<EV_VaSkin> skin(new EV_VaSkin());
    for (const VertexText& v : m_vertices) skin->m_baseVertices.push_back(v.v);
    for (size_t f = 0; f < m_frames.size(); ++f) {
      const FrameText& t = m_frames[f];
      VaFrame frame;
      frame.m_alpha = t.alpha;
      for (const VertexText& v : m_vertices) {
        long q[3];
        for (int a = 0; a < 3; ++a) {
          q[a] = std::lround((v.v.position[a] * t.scale + t.move[a]) * 100.0f);
          if (q[a] < -32768 || q[a] > 32767) {
            m_line = m_frameLines[f];
            Fail("frame " + std::to_string(f) + " moves a vertex past 327.67 units");
            return nullptr;
          }
        }
        frame.m_positions.push_back({static_cast<int16_t>(q[0]), static_cast<int16_t>(q[1]), static_cast<int16_t>(q[2])});
      }
      skin->m_frames.push_back(frame);
    }
    return skin.release();
  }

  EV_Skin* MakeSpec() {
    if (m_perRow == 0) {
      Fail("a spec skin needs its grid statement");
      return nullptr;
    }
    if (m_points.empty() || m_points.size() % static_cast<size_t>(m_perRow) != 0) {
      Fail(std::to_string(m_points.size()) + " points do not fill rows of " + std::to_string(m_perRow));
      return nullptr;
    }
    std::unique_ptr<EV_SkinSpec> skin(new EV_SkinSpec());
    skin->m_pointsPerRow = m_perRow;
    skin->m_subSteps = m_subSteps;
    skin->m_points = m_points;
    return skin.release();
  }

  const SkinText& m_text;
  const SkinContext& m_context;
  int m_line = 0;
  std::unique_ptr<EV_MaterialLib> m_library;
  EV_MtlStandard* m_standard = nullptr;  // the material being described
  EV_MtlBlend* m_blend = nullptr;
  std::vector<int> m_materialLines;
  bool m_hidden = false;
  bool m_deformAlways = false;
  std::vector<SkinSection> m_sections;
  std::vector<int> m_sectionLines;
  std::vector<int> m_triangleLines;
  std::vector<VertexText> m_vertices;
  std::vector<FrameText> m_frames;
  std::vector<int> m_frameLines;
  int32_t m_perRow = 0;
  int32_t m_subSteps = 0;
  std::vector<EvVector3> m_points;
};

}  // namespace

EV_Skin* BuildSkin(const SkinText& text, const SkinContext& context) {
  SkinReader reader(text, context);
  return reader.Build();
}

}  // namespace tool
