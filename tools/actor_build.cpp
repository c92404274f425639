// Builds actor files from short text descriptions through the actor
// engine's own writer, and small WAV files for their sound events.
//
//   actor_build actor <description> <output>
//   actor_build wav <output> <frequency Hz> <milliseconds>
//
// A description is one statement a line ('#' starts a comment; a field with
// blanks is written in double quotes):
//   version 100|101            frames N            pose_rate F
//   alpha F                    scale X Y Z         offset X Y Z
//   shadow CODE TEXT           lighting CODE TEXT  depth_test 0|1
//   reserved N                 flags F1 F2
//   property NAME int|float|string VALUE
//   bone NAME PARENT [static]  (PARENT "NULL" for none)
//     key FRAME move X Y Z turn DEGREES   rotation about Z, then the move;
//                                         frames between keys move linearly
//     trail FRAME VALUE X Y Z [X Y Z ...]
//   pose NAME FIRST LAST
//     event FRAME NAME PARAM
//   box FIRST LAST HX HY HZ CX CY CZ
//   related FILE
//   slot first|second FILE
// The written file is read back and written again; the tool fails unless the
// second writing gives the same bytes.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "actor/ev_actor.h"
#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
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
};

struct BoneText {
  std::vector<Key> keys;
};

EvMatrix43 KeyMatrix(const float move[3], float turnDegrees) {
  EvMatrix43 m;
  m.SetIdentity();
  m.RotateWorldZ(turnDegrees * 3.14159265358979f / 180.0f);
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
    frames.push_back(KeyMatrix(move, a.turn + (b.turn - a.turn) * t));
  }
  return frames;
}

bool Fail(const std::string& file, int line, const std::string& why) {
  std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, why.c_str());
  return false;
}

float F(const std::string& s) { return std::strtof(s.c_str(), nullptr); }
int I(const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 10)); }

bool Describe(const std::string& file, EV_Actor& actor, uint32_t& version) {
  std::ifstream in(file);
  if (!in) return Fail(file, 0, "cannot open");
  std::string line;
  int number = 0;
  std::map<size_t, BoneText> keys;
  std::string poseKey;
  SPose current;
  bool inPose = false;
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
    } else if (op == "key" && n == 8 && w[2] == "move" && w[6] == "turn") {
      if (actor.m_bones.empty()) return Fail(file, number, "key before any bone");
      Key k = {I(w[1]), {F(w[3]), F(w[4]), F(w[5])}, F(w[7])};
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
  return version == EV_Actor::VERSION_100 || version == EV_Actor::VERSION_101
             ? true
             : Fail(file, 0, "version must be 100 or 101");
}

bool WriteActor(EV_Actor& actor, uint32_t version, ev_base::EvMemoryArchive& out) {
  out.BeginWrite(4096);
  out.WriteClass(actor.GetClassType());
  return actor.Write(out, version);
}

int BuildActor(const char* description, const char* output) {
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
  if (argc == 4 && std::strcmp(argv[1], "actor") == 0)
    result = BuildActor(argv[2], argv[3]);
  else if (argc == 5 && std::strcmp(argv[1], "wav") == 0)
    result = BuildWav(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  else
    std::fprintf(stderr, "usage: actor_build actor <description> <output>\n"
                         "       actor_build wav <output> <frequency> <milliseconds>\n");
  evBaseExit();
  return result;
}
