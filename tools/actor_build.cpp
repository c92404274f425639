// Builds actor files from short text descriptions through the actor
// engine's own writer, and small WAV files for their sound events.
//
//   actor_build actor <description> <output> [<texture directory>]
//   actor_build wav <output> <frequency Hz> <milliseconds>
//
// With a texture directory, every texture a skin's materials name must be a
// file there.
//
// A description is one statement a line ('#' starts a comment; a field with
// blanks is written in double quotes):
//   version 100|101            frames N            pose_rate F
//   alpha F                    scale X Y Z         offset X Y Z
//   shadow CODE TEXT           lighting CODE TEXT  depth_test 0|1
//   reserved N                 flags F1 F2
//   property NAME int|float|string VALUE
//   bone NAME PARENT [static]  (PARENT "NULL" for none)
//     key FRAME move X Y Z turn DEGREES [roll DEGREES]
//                                         a roll about Y (the figure's
//                                         front-to-back axis), the turn about
//                                         Z, then the move; frames between
//                                         keys move linearly
//     trail FRAME VALUE X Y Z [X Y Z ...]
//   pose NAME FIRST LAST
//     event FRAME NAME PARAM
//   box FIRST LAST HX HY HZ CX CY CZ
//   related FILE
//   slot first|second FILE
//   effect FILE                embeds the effect that FILE describes (a path
//                              beside the description)
//   skin skel|va|spec NAME     embeds a skin described by the lines up to
//     ...                      "end" (see actor_build_skin.h); a skel skin
//   end                        binds to this actor's bones
// A description whose first statement is "skin KIND NAME" describes a
// stand-alone skin file: the whole file is the block, and a skel skin names
// the actor description whose bones it binds to with "skeleton FILE".
// Written to a name ending in ".kom", such a description gives the skin's
// material library alone: a stand-alone library that a skin takes by name.
// A description whose first statement is "effect KIND" describes a
// stand-alone effect file instead (KIND emitter, ribbon, dynribbon,
// projector or blur); its statements are the kind's field names with their
// values, keys of its track and, for an emitter, its force fields:
//   key FRAME EMIT RATE                        emitter
//   key FRAME END FADE_IN HOLD FADE_OUT FADE   ribbon (fade frame last)
//   key FRAME ACTIVE                           dynribbon, blur
//   key FRAME OPACITY R G B                    projector
//   vortex RADIUS SPEED PULL                   emitter force fields, in order
//   bomb SPHERICAL DIRECTIONS STRENGTH DECAY
// The written file is read back and written again; the tool fails unless the
// second writing gives the same bytes.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actor/effect/ev_effect.h"
#include "actor/effect/ev_effect_emitter.h"
#include "actor/effect/ev_effect_projector.h"
#include "actor/effect/ev_effect_ribbon.h"
#include "actor/ev_actor.h"
#include "actor/ev_material.h"
#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "actor_build_skin.h"
#include "tool_common.h"

namespace {

using tool::Put16;
using tool::Put32;
using tool::SaveBytes;
using tool::Split;

struct Key {
  int frame;
  float move[3];
  float turn;  // degrees about Z
  float roll;  // degrees about Y, before the turn
};

struct BoneText {
  std::vector<Key> keys;
};

EvMatrix43 KeyMatrix(const float move[3], float turnDegrees, float rollDegrees) {
  const float toRadians = 3.14159265358979f / 180.0f;
  EvMatrix43 m;
  m.SetIdentity();
  m.RotateWorldY(rollDegrees * toRadians);
  m.RotateWorldZ(turnDegrees * toRadians);
  m.row[3].Set(move[0], move[1], move[2]);
  return m;
}

// One matrix per frame: held before the first key and after the last,
// linear in move and turn between neighbouring keys.
std::vector<EvMatrix43> Frames(const std::vector<Key>& keys, int frameCount) {
  std::vector<EvMatrix43> frames;
  for (int f = 0; f < frameCount; ++f) {
    size_t k = 0;
    while (k + 1 < keys.size() && keys[k + 1].frame <= f) ++k;
    const Key& a = keys[k];
    const Key& b = k + 1 < keys.size() ? keys[k + 1] : keys[k];
    float t = 0.0f;
    if (b.frame > a.frame && f > a.frame) t = static_cast<float>(f - a.frame) / static_cast<float>(b.frame - a.frame);
    if (f < a.frame) t = 0.0f;
    float move[3];
    for (int i = 0; i < 3; ++i) move[i] = a.move[i] + (b.move[i] - a.move[i]) * t;
    frames.push_back(KeyMatrix(move, a.turn + (b.turn - a.turn) * t, a.roll + (b.roll - a.roll) * t));
  }
  return frames;
}

// Where skins' textures must be found; empty when not checked.
std::string g_textureDir;

bool Fail(const std::string& file, int line, const std::string& why) {
  std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, why.c_str());
  return false;
}

float F(const std::string& s) { return std::strtof(s.c_str(), nullptr); }
int I(const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 10)); }


bool ReadEffectFile(const std::string& file, EV_Effect*& out);

// Setters of the fields a sample effect may name, by kind.
typedef std::vector<std::string> Words;

bool Vec3(const Words& w, EvVector3& v) {
  if (w.size() != 4) return false;
  v.Set(F(w[1]), F(w[2]), F(w[3]));
  return true;
}

bool EmitterField(EV_EffectEmitter& e, const Words& w) {
  const std::string& op = w[0];
  const size_t n = w.size();
  if (op == "rate" && n == 2) return e.m_defaultRate = F(w[1]), true;
  if (op == "life" && n == 2) return e.m_particleLife = I(w[1]), true;
  if (op == "bursts" && n == 1) return e.m_emissionMode = 1, e.m_emissionModeText = "Burst", true;
  if (op == "blend" && n == 3) return e.m_blendMode = I(w[1]), e.m_blendModeText = w[2], true;
  if (op == "orientation" && n == 3) return e.m_orientation = I(w[1]), e.m_orientationText = w[2], true;
  if (op == "texture" && n == 2) return e.m_texture = w[1], true;
  if (op == "grid" && n == 3) return e.m_gridColumns = I(w[1]), e.m_gridRows = I(w[2]), e.m_bAnimatedFrames = true, true;
  if (op == "link" && n == 2) return e.m_emitterLink = w[1], true;
  if (op == "spawn_min") return Vec3(w, e.m_spawnMin);
  if (op == "spawn_max") return Vec3(w, e.m_spawnMax);
  if (op == "velocity_min") return Vec3(w, e.m_velocityMin);
  if (op == "velocity_max") return Vec3(w, e.m_velocityMax);
  if (op == "accel") return Vec3(w, e.m_accelMin) && Vec3(w, e.m_accelMax);
  if (op == "size_min") return Vec3(w, e.m_halfSizeMin);
  if (op == "size_max") return Vec3(w, e.m_halfSizeMax);
  if (op == "alpha" && n == 4) {
    for (int i = 0; i < 3; ++i) e.m_alpha[i] = F(w[static_cast<size_t>(i + 1)]);
    return true;
  }
  if (op == "colour" && n == 10) {
    for (int i = 0; i < 3; ++i) e.m_colour[i].Set(F(w[static_cast<size_t>(1 + 3 * i)]), F(w[static_cast<size_t>(2 + 3 * i)]), F(w[static_cast<size_t>(3 + 3 * i)]));
    return true;
  }
  if (op == "key" && n == 4) {
    e.m_track.m_keys.push_back({static_cast<uint32_t>(I(w[1])), SEmitterKey{I(w[2]) != 0, F(w[3])}});
    return true;
  }
  if (op == "vortex" && n == 4) {
    EV_FFVortex* v = new EV_FFVortex();
    v->m_radius = F(w[1]);
    v->m_speed = F(w[2]);
    v->m_pull = F(w[3]);
    e.m_forceFields.push_back(v);
    return true;
  }
  if (op == "bomb" && n == 5) {
    EV_FFBomb* b = new EV_FFBomb();
    b->m_bSpherical = I(w[1]) != 0;
    b->m_directions = I(w[2]);
    b->m_strength = I(w[3]);
    b->m_decay = I(w[4]);
    e.m_forceFields.push_back(b);
    return true;
  }
  return false;
}

bool RibbonCommonField(EV_RibbonCommon& r, const Words& w) {
  const std::string& op = w[0];
  const size_t n = w.size();
  if (op == "points" && n == 3) return r.m_point1 = w[1], r.m_point2 = w[2], true;
  if (op == "textures" && n == 3) return r.m_texture1 = w[1], r.m_texture2 = w[2] == "-" ? "" : w[2], true;
  if (op == "blend" && n == 5)
    return r.m_blendMode1 = I(w[1]), r.m_blendText1 = w[2], r.m_blendMode2 = I(w[3]), r.m_blendText2 = w[4], true;
  if (op == "depth_test" && n == 2) return r.m_bDepthTest = I(w[1]) != 0, true;
  return false;
}

bool RibbonField(EV_EffectRibbon& r, const Words& w) {
  if (RibbonCommonField(r, w)) return true;
  const std::string& op = w[0];
  if (op == "repeat" && w.size() == 3) return r.m_uRepeat = F(w[1]), r.m_vRepeat = F(w[2]), true;
  if (op == "key" && w.size() == 7) {
    SRibbonKey k;
    k.m_endFrame = I(w[2]);
    k.m_fadeIn = I(w[3]);
    k.m_hold = I(w[4]);
    k.m_fadeOut = I(w[5]);
    k.m_fadeFrame = I(w[6]);
    r.m_track.m_keys.push_back({static_cast<uint32_t>(I(w[1])), k});
    return true;
  }
  return false;
}

bool DynRibbonField(EV_EffectDynRibbon& r, const Words& w) {
  if (RibbonCommonField(r, w)) return true;
  const std::string& op = w[0];
  const size_t n = w.size();
  if (op == "times" && n == 4) return r.m_fadeIn = I(w[1]), r.m_hold = I(w[2]), r.m_fadeOut = I(w[3]), true;
  if (op == "interval" && n == 2) return r.m_sampleInterval = I(w[1]), true;
  if (op == "opacity" && n == 2) return r.m_opacity = F(w[1]), true;
  if (op == "colours" && n == 10) {
    r.m_startColour.Set(F(w[1]), F(w[2]), F(w[3]));
    r.m_middleColour.Set(F(w[4]), F(w[5]), F(w[6]));
    r.m_endColour.Set(F(w[7]), F(w[8]), F(w[9]));
    return true;
  }
  if (op == "key" && n == 3) {
    r.m_track.m_keys.push_back({static_cast<uint32_t>(I(w[1])), SDynRibbonKey{I(w[2]) != 0}});
    return true;
  }
  return false;
}

bool ProjectorField(EV_EffectProjector& p, const Words& w) {
  const std::string& op = w[0];
  const size_t n = w.size();
  if (op == "camera" && n == 5) return p.m_fov = F(w[1]), p.m_aspect = F(w[2]), p.m_near = F(w[3]), p.m_far = F(w[4]), true;
  if (op == "offset") return Vec3(w, p.m_offset);
  if (op == "rotation") return Vec3(w, p.m_rotation);
  if (op == "link" && n == 2) return p.m_link = w[1], true;
  if (op == "texture" && n == 2) return p.m_texture1 = w[1], true;
  if (op == "second_texture" && n == 2) return p.m_texture2 = w[1], true;
  if (op == "blend" && n == 3) return p.m_render.blendMode = I(w[1]), p.m_render.blendText = w[2], true;
  if (op == "clamp" && n == 2) return p.m_bClamp = I(w[1]) != 0, true;
  if (op == "key" && n == 6) {
    SProjectorKey k;
    k.colours.opacity = F(w[2]);
    for (int i = 0; i < 3; ++i) k.tint[i] = F(w[static_cast<size_t>(3 + i)]);
    p.m_track.m_keys.push_back({static_cast<uint32_t>(I(w[1])), k});
    return true;
  }
  return false;
}

bool BlurField(EV_EffectBlur& b, const Words& w) {
  const std::string& op = w[0];
  const size_t n = w.size();
  if (op == "interval" && n == 2) return b.m_captureInterval = I(w[1]), true;
  if (op == "life" && n == 2) return b.m_ghostLife = I(w[1]), true;
  if (op == "ghosts" && n == 2) return b.m_ghostCount = I(w[1]), true;
  if (op == "alphas" && n == 3) return b.m_startAlpha = F(w[1]), b.m_endAlpha = F(w[2]), true;
  if (op == "model" && n == 2) return b.m_ghostModel = w[1], true;
  if (op == "depth_test_off" && n == 2) return b.m_bDepthTestOff = I(w[1]) != 0, true;
  if (op == "key" && n == 3) {
    b.m_track.m_keys.push_back({static_cast<uint32_t>(I(w[1])), SBlurKey{I(w[2]) != 0}});
    return true;
  }
  return false;
}

bool ReadEffectFile(const std::string& file, EV_Effect*& out) {
  out = nullptr;
  std::ifstream in(file);
  if (!in) return Fail(file, 0, "cannot open");
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const Words w = Split(line);
    if (w.empty()) continue;
    if (!out) {
      if (w[0] != "effect" || w.size() != 2) return Fail(file, number, "an effect description starts with 'effect KIND'");
      const std::string& kind = w[1];
      if (kind == "emitter") out = new EV_EffectEmitter();
      else if (kind == "ribbon") out = new EV_EffectRibbon();
      else if (kind == "dynribbon") out = new EV_EffectDynRibbon();
      else if (kind == "projector") out = new EV_EffectProjector();
      else if (kind == "blur") out = new EV_EffectBlur();
      else return Fail(file, number, "unknown effect kind " + kind);
      continue;
    }
    bool ok = false;
    if (w[0] == "text" && w.size() == 2) {
      out->m_text = w[1];
      ok = true;
    } else if (auto* e = dynamic_cast<EV_EffectEmitter*>(out)) {
      ok = EmitterField(*e, w);
    } else if (auto* r = dynamic_cast<EV_EffectRibbon*>(out)) {
      ok = RibbonField(*r, w);
    } else if (auto* d = dynamic_cast<EV_EffectDynRibbon*>(out)) {
      ok = DynRibbonField(*d, w);
    } else if (auto* p = dynamic_cast<EV_EffectProjector*>(out)) {
      ok = ProjectorField(*p, w);
    } else if (auto* b = dynamic_cast<EV_EffectBlur*>(out)) {
      ok = BlurField(*b, w);
    }
    if (!ok) {
      delete out;
      out = nullptr;
      return Fail(file, number, "cannot read '" + line + "'");
    }
  }
  if (!out) return Fail(file, 0, "empty effect description");
  return true;
}

bool IsEffectDescription(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const Words w = Split(line);
    if (!w.empty()) return w[0] == "effect" && w.size() == 2;
  }
  return false;
}

std::string Beside(const std::string& description, const std::string& name) {
  const size_t slash = description.find_last_of('/');
  return slash == std::string::npos ? name : description.substr(0, slash + 1) + name;
}

bool Describe(const std::string& file, EV_Actor& actor, uint32_t& version) {
  std::ifstream in(file);
  if (!in) return Fail(file, 0, "cannot open");
  std::string line;
  int number = 0;
  std::map<size_t, BoneText> keys;
  std::string poseKey;
  SPose current;
  bool inPose = false;
  std::vector<tool::SkinText> skins;
  auto closePose = [&]() {
    if (inPose) actor.m_poses.Set(poseKey, current);
    inPose = false;
  };
  version = EV_Actor::VERSION_101;
  while (std::getline(in, line)) {
    ++number;
    const std::vector<std::string> w = Split(line);
    if (w.empty()) continue;
    const std::string& op = w[0];
    const size_t n = w.size();
    if (op != "event" && op != "key" && op != "trail" && op != "pose") closePose();
    if (op == "version" && n == 2) {
      version = static_cast<uint32_t>(I(w[1]));
    } else if (op == "frames" && n == 2) {
      actor.m_frameCount = I(w[1]);
    } else if (op == "pose_rate" && n == 2) {
      actor.m_poseRate = F(w[1]);
    } else if (op == "alpha" && n == 2) {
      actor.m_alpha = F(w[1]);
    } else if (op == "scale" && n == 4) {
      actor.m_scale.Set(F(w[1]), F(w[2]), F(w[3]));
    } else if (op == "offset" && n == 4) {
      actor.m_offset.Set(F(w[1]), F(w[2]), F(w[3]));
    } else if (op == "shadow" && n == 3) {
      actor.m_shadowMode = static_cast<uint32_t>(I(w[1]));
      actor.m_shadowModeText = w[2];
    } else if (op == "lighting" && n == 3) {
      actor.m_lightingMode = static_cast<uint32_t>(I(w[1]));
      actor.m_lightingModeText = w[2];
    } else if (op == "depth_test" && n == 2) {
      actor.m_bDepthTest = I(w[1]) != 0;
    } else if (op == "reserved" && n == 2) {
      actor.m_reserved = static_cast<uint8_t>(I(w[1]));
    } else if (op == "flags" && n == 3) {
      actor.m_bStoredFlag1 = I(w[1]) != 0;
      actor.m_bStoredFlag2 = I(w[2]) != 0;
    } else if (op == "property" && n == 4) {
      ev_base::EvDictValue* v = actor.m_properties.GetOrAdd(w[1].c_str());
      if (w[2] == "int") {
        v->Clear();
        v->m_iType = ev_base::EVDICT_INT;
        v->m_data.i = I(w[3]);
      } else if (w[2] == "float") {
        v->Clear();
        v->m_iType = ev_base::EVDICT_FLOAT;
        v->m_data.f = F(w[3]);
      } else if (w[2] == "string") {
        v->AllocString(w[3].c_str());
      } else {
        return Fail(file, number, "property type must be int, float or string");
      }
    } else if (op == "bone" && (n == 3 || n == 4)) {
      SBone bone;
      bone.m_name = w[1];
      bone.m_parentName = w[2];
      bone.m_animated = n == 4 && w[3] == "static" ? 0 : SBone::ANIMATED;
      actor.m_bones.push_back(bone);
    } else if (op == "key" && (n == 8 || (n == 10 && w[8] == "roll")) && w[2] == "move" && w[6] == "turn") {
      if (actor.m_bones.empty()) return Fail(file, number, "key before any bone");
      Key k = {I(w[1]), {F(w[3]), F(w[4]), F(w[5])}, F(w[7]), n == 10 ? F(w[9]) : 0.0f};
      std::vector<Key>& list = keys[actor.m_bones.size() - 1].keys;
      if (!list.empty() && list.back().frame >= k.frame) return Fail(file, number, "keys must rise");
      list.push_back(k);
    } else if (op == "trail" && n >= 3 && (n - 3) % 3 == 0) {
      if (actor.m_bones.empty()) return Fail(file, number, "trail before any bone");
      SBone& bone = actor.m_bones.back();
      const size_t frame = static_cast<size_t>(I(w[1]));
      if (bone.m_trails.size() <= frame) bone.m_trails.resize(frame + 1);
      STrailFrame& trail = bone.m_trails[frame];
      trail.m_value = static_cast<int16_t>(I(w[2]));
      for (size_t i = 3; i + 2 < n; i += 3)
        trail.m_points.push_back({static_cast<int16_t>(I(w[i])), static_cast<int16_t>(I(w[i + 1])),
                                  static_cast<int16_t>(I(w[i + 2]))});
    } else if (op == "pose" && n == 4) {
      closePose();
      current = SPose();
      current.m_name = poseKey = w[1];
      current.m_first = I(w[2]);
      current.m_last = I(w[3]);
      inPose = true;
    } else if (op == "event" && n == 4) {
      if (!inPose) return Fail(file, number, "event outside a pose");
      SPoseEvent event;
      event.m_frame = I(w[1]);
      event.m_name = w[2];
      event.m_param = w[3];
      current.m_events.push_back(event);
    } else if (op == "box" && n == 9) {
      const int first = I(w[1]), last = I(w[2]);
      if (first < 0 || last < first) return Fail(file, number, "bad box range");
      if (actor.m_frameBoxes.size() < static_cast<size_t>(last) + 1)
        actor.m_frameBoxes.resize(static_cast<size_t>(last) + 1);
      for (int f = first; f <= last; ++f) {
        actor.m_frameBoxes[f].m_half.Set(F(w[3]), F(w[4]), F(w[5]));
        actor.m_frameBoxes[f].m_centre.Set(F(w[6]), F(w[7]), F(w[8]));
      }
    } else if (op == "related" && n == 2) {
      actor.m_relatedActFiles.push_back(w[1]);
    } else if (op == "slot" && n == 3 && (w[1] == "first" || w[1] == "second")) {
      actor.m_slotSkins[w[1] == "first" ? 0 : 1].push_back(w[2]);
    } else if (op == "skin" && n == 3) {
      tool::SkinText skin;
      skin.file = file;
      skin.number = number;
      skin.kind = w[1];
      skin.name = w[2];
      bool closed = false;
      while (!closed && std::getline(in, line)) {
        ++number;
        Words inner = Split(line);
        if (inner.empty()) continue;
        if (inner[0] == "end" && inner.size() == 1) closed = true;
        else skin.lines.push_back({number, inner});
      }
      if (!closed) return Fail(file, skin.number, "skin " + skin.name + " has no 'end'");
      skins.push_back(skin);
    } else if (op == "effect" && n == 2) {
      EV_Effect* effect = nullptr;
      if (!ReadEffectFile(Beside(file, w[1]), effect)) return Fail(file, number, "effect " + w[1] + " does not read");
      actor.m_effects.push_back(effect);
    } else {
      return Fail(file, number, "cannot read '" + line + "'");
    }
  }
  closePose();
  for (size_t b = 0; b < actor.m_bones.size(); ++b) {
    SBone& bone = actor.m_bones[b];
    if (bone.m_animated != SBone::ANIMATED) continue;
    auto it = keys.find(b);
    if (it == keys.end()) return Fail(file, 0, "animated bone " + bone.m_name + " has no key");
    bone.m_frames = Frames(it->second.keys, actor.m_frameCount);
    if (!bone.m_trails.empty()) bone.m_trails.resize(static_cast<size_t>(actor.m_frameCount));
  }
  if (actor.m_frameBoxes.size() != static_cast<size_t>(actor.m_frameCount))
    return Fail(file, 0, "boxes must cover every frame");
  // Skins last: their bone-space positions need the bones' first frames.
  tool::SkinContext context;
  context.bones = &actor.m_bones;
  context.textureDir = g_textureDir;
  for (const tool::SkinText& text : skins) {
    EV_Skin* skin = tool::BuildSkin(text, context);
    if (!skin) return false;
    actor.m_skins.push_back(skin);
  }
  return version == EV_Actor::VERSION_100 || version == EV_Actor::VERSION_101
             ? true
             : Fail(file, 0, "version must be 100 or 101");
}

bool WriteActor(EV_Actor& actor, uint32_t version, ev_base::EvMemoryArchive& out) {
  out.BeginWrite(4096);
  out.WriteClass(actor.GetClassType());
  return actor.Write(out, version);
}

// A stand-alone effect file: class reference and body, checked like an actor.
int BuildEffect(const char* description, const char* output) {
  EV_Effect* effect = nullptr;
  if (!ReadEffectFile(description, effect)) return 1;
  ev_base::EvMemoryArchive first;
  first.BeginWrite(1024);
  first.WriteClass(effect->GetClassType());
  bool ok = effect->Serialize(first);
  delete effect;
  ev_base::EvMemoryArchive in(first.GetBuffer(), first.GetSize());
  ev_base::EvObject* again = ok ? in.ReadObject(nullptr) : nullptr;
  ev_base::EvMemoryArchive second;
  second.BeginWrite(1024);
  ok = again && dynamic_cast<EV_Effect*>(again);
  if (ok) {
    second.WriteClass(again->GetClassType());
    ok = again->Serialize(second) && second.GetSize() == first.GetSize() &&
         std::memcmp(second.GetBuffer(), first.GetBuffer(), static_cast<size_t>(first.GetSize())) == 0;
  }
  delete again;
  if (!ok) {
    std::fprintf(stderr, "%s: the effect does not read back to the same bytes\n", description);
    return 1;
  }
  if (!SaveBytes(output, first.GetBuffer(), static_cast<size_t>(first.GetSize()))) {
    std::fprintf(stderr, "%s: cannot write\n", output);
    return 1;
  }
  return 0;
}

// The head of a stand-alone skin description, or false.
bool IsSkinDescription(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const Words w = Split(line);
    if (!w.empty()) return w[0] == "skin" && w.size() == 3;
  }
  return false;
}

// The bytes of an object with its class reference.
bool ObjectBytes(ev_base::EvObject& object, ev_base::EvMemoryArchive& out) {
  out.BeginWrite(4096);
  out.WriteClass(object.GetClassType());
  return object.Serialize(out);
}

// A stand-alone skin file: class reference and body, checked like an actor.
int BuildSkinFile(const char* description, const char* output) {
  std::ifstream in(description);
  if (!in) return Fail(description, 0, "cannot open"), 1;
  tool::SkinText text;
  text.file = description;
  std::string line, skeleton;
  int skeletonLine = 0;
  bool ended = false;
  for (int number = 1; std::getline(in, line); ++number) {
    Words w = Split(line);
    if (w.empty()) continue;
    if (ended) return Fail(description, number, "nothing may follow 'end'"), 1;
    if (text.kind.empty()) {
      text.number = number;
      text.kind = w[1];
      text.name = w[2];
    } else if (w[0] == "skeleton" && w.size() == 2) {
      skeleton = w[1];
      skeletonLine = number;
    } else if (w[0] == "end" && w.size() == 1) {
      ended = true;
    } else {
      text.lines.push_back({number, w});
    }
  }
  EV_Actor bones;
  tool::SkinContext context;
  context.textureDir = g_textureDir;
  if (!skeleton.empty()) {
    uint32_t version = 0;
    if (!Describe(Beside(description, skeleton), bones, version))
      return Fail(description, skeletonLine, "skeleton " + skeleton + " does not read"), 1;
    context.bones = &bones.m_bones;
  }
  std::unique_ptr<EV_Skin> skin(tool::BuildSkin(text, context));
  if (!skin) return 1;
  const std::string out = output;
  const bool library = out.size() > 4 && out.compare(out.size() - 4, 4, ".kom") == 0;
  if (library && !skin->m_pMaterialLibrary) return Fail(description, text.number, "the skin has no material"), 1;
  ev_base::EvObject& written = library ? static_cast<ev_base::EvObject&>(*skin->m_pMaterialLibrary)
                                       : static_cast<ev_base::EvObject&>(*skin);
  ev_base::EvMemoryArchive first;
  if (!ObjectBytes(written, first)) {
    std::fprintf(stderr, "%s: the writer failed\n", description);
    return 1;
  }
  ev_base::EvMemoryArchive in2(first.GetBuffer(), first.GetSize());
  std::unique_ptr<ev_base::EvObject> again(in2.ReadObject(nullptr));
  ev_base::EvMemoryArchive second;
  const bool kind = library ? dynamic_cast<EV_MaterialLib*>(again.get()) != nullptr
                             : dynamic_cast<EV_Skin*>(again.get()) != nullptr;
  const bool ok = again && kind && ObjectBytes(*again, second) &&
                  second.GetSize() == first.GetSize() &&
                  std::memcmp(second.GetBuffer(), first.GetBuffer(), static_cast<size_t>(first.GetSize())) == 0;
  if (!ok) {
    std::fprintf(stderr, "%s: the skin does not read back to the same bytes\n", description);
    return 1;
  }
  if (!SaveBytes(output, first.GetBuffer(), static_cast<size_t>(first.GetSize()))) {
    std::fprintf(stderr, "%s: cannot write\n", output);
    return 1;
  }
  return 0;
}

int BuildActor(const char* description, const char* output) {
  if (IsEffectDescription(description)) return BuildEffect(description, output);
  if (IsSkinDescription(description)) return BuildSkinFile(description, output);
  EV_Actor actor;
  uint32_t version = 0;
  if (!Describe(description, actor, version)) return 1;
  actor.Build();
  ev_base::EvMemoryArchive first;
  if (!WriteActor(actor, version, first)) {
    std::fprintf(stderr, "%s: the writer failed\n", description);
    return 1;
  }
  // Read back with the engine's reader and write again: the same bytes.
  EV_Actor* again = EvActorReadBytes(first.GetBuffer(), first.GetSize());
  if (!again) {
    std::fprintf(stderr, "%s: the written actor does not read back\n", description);
    return 1;
  }
  ev_base::EvMemoryArchive second;
  const bool ok = WriteActor(*again, version, second);
  delete again;
  if (!ok || second.GetSize() != first.GetSize() ||
      std::memcmp(second.GetBuffer(), first.GetBuffer(), static_cast<size_t>(first.GetSize())) != 0) {
    int at = 0;
    while (at < first.GetSize() && at < second.GetSize() && first.GetBuffer()[at] == second.GetBuffer()[at]) ++at;
    std::fprintf(stderr, "%s: reading and writing again changes the bytes (at byte %d of %d)\n",
                 description, at, first.GetSize());
    return 1;
  }
  if (!SaveBytes(output, first.GetBuffer(), static_cast<size_t>(first.GetSize()))) {
    std::fprintf(stderr, "%s: cannot write\n", output);
    return 1;
  }
  return 0;
}

void PutText(std::vector<uint8_t>& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

// A mono 16-bit 22050 Hz tone that fades out.
int BuildWav(const char* output, int frequency, int ms) {
  const uint32_t rate = 22050;
  const uint32_t count = rate * static_cast<uint32_t>(ms) / 1000u;
  std::vector<uint8_t> s;
  PutText(s, "RIFF");
  Put32(s, 36 + count * 2);
  PutText(s, "WAVEfmt ");
  Put32(s, 16);
  Put16(s, 1);
  Put16(s, 1);
  Put32(s, rate);
  Put32(s, rate * 2);
  Put16(s, 2);
  Put16(s, 16);
  PutText(s, "data");
  Put32(s, count * 2);
  for (uint32_t i = 0; i < count; ++i) {
    const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(count);
    const float v = std::sin(2.0f * 3.14159265f * static_cast<float>(frequency) * i / rate) * fade;
    Put16(s, static_cast<uint16_t>(static_cast<int16_t>(v * 12000.0f)));
  }
  if (!SaveBytes(output, s)) {
    std::fprintf(stderr, "%s: cannot write\n", output);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\n[base.log]\nPriority = 3\nConsole = true\n", nullptr,
                  nullptr)) {
    std::fprintf(stderr, "actor_build: %s\n", evBaseError);
    return 1;
  }
  int result = 2;
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "actor") == 0) {
    if (argc == 5) g_textureDir = argv[4];
    result = BuildActor(argv[2], argv[3]);
  }
  else if (argc == 5 && std::strcmp(argv[1], "wav") == 0)
    result = BuildWav(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  else
    std::fprintf(stderr, "usage: actor_build actor <description> <output> [<texture directory>]\n"
                         "       actor_build wav <output> <frequency> <milliseconds>\n");
  evBaseExit();
  return result;
}
