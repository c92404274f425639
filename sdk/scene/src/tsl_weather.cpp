#include "scene/tsl_weather.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_unicode.h"
#include "base/data/ev_file.h"
#include "base/data/ev_xml.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tslb_scene.h"

namespace {

void SetRgb(float* v, float r, float g, float b) {
  v[0] = r;
  v[1] = g;
  v[2] = b;
}

void Mix3(float* v, const float* g, float w) {
  for (int i = 0; i < 3; ++i) v[i] = g[i] * w + v[i] * (1.0f - w);
}

float Mix1(float v, float g, float w) { return g * w + v * (1.0f - w); }

}  // namespace

// ---- groups ----

TslWeatherGroup::TslWeatherGroup()
    : m_range(100.0f), m_fogNear(300.0f), m_fogFar(3000.0f), m_colors(1), m_hasAreas(1), m_pNext(nullptr),
      m_weight(0.0f) {
  m_name[0] = m_desc[0] = m_skyMaterial[0] = m_skyMovieActor[0] = 0;
  for (float* c : {m_env, m_envo, m_sun, m_suno, m_fog}) SetRgb(c, 0.3f, 0.3f, 0.3f);
}

TslWeatherGroup::~TslWeatherGroup() {
  for (TslWeatherArea* a : m_areas) delete a;
}

TslWeatherArea* TslWeatherGroup::GetArea(int index) const {
  if (index < 0 || index >= CountAreas()) return nullptr;
  return m_areas[static_cast<size_t>(index)];
}

float TslWeatherGroup::GetWeight(float x, float y) const {
  float best = 0.0f;
  for (const TslWeatherArea* a : m_areas) {
    if (x >= a->m_left && x <= a->m_right && y >= a->m_top && y <= a->m_bottom) return 1.0f;
    if (!(m_range > 0.0f)) continue;
    // How far the point lies outside the rectangle on each axis; the larger
    // decides, so the weight reaches 0 on the border of the rectangle grown
    // by the range on every side.
    const float dx = std::max(a->m_left - x, x - a->m_right);
    const float dy = std::max(a->m_top - y, y - a->m_bottom);
    const float d = std::max(dx, dy);
    // An edge that is not a number can leave d below 0: no more than inside.
    const float w = d <= 0.0f ? 1.0f : (m_range - d) / m_range;
    if (w > best) best = w;
  }
  return best;
}

// ---- manager ----

TslWeatherManager::TslWeatherManager() : m_pGraph(nullptr), m_bModified(1) {}

TslWeatherManager::~TslWeatherManager() {
  for (TslWeatherGroup* g : m_groups) delete g;
}

TslWeatherGroup* TslWeatherManager::AddGroup(const char* name) {
  TslWeatherGroup* g = new TslWeatherGroup();
  EvCopyCut(g->m_name, sizeof g->m_name, name);
  m_groups.push_back(g);
  m_bModified = 1;
  return g;
}

bool TslWeatherManager::RemoveGroup(const char* name) {
  for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
    if (std::strcmp((*it)->m_name, name ? name : "") != 0) continue;
    delete *it;
    m_groups.erase(it);
    m_bModified = 1;
    ForgetAreas();
    return true;
  }
  return false;
}

void TslWeatherManager::RemoveAll() {
  for (TslWeatherGroup* g : m_groups) delete g;
  m_groups.clear();
  m_bModified = 1;
  ForgetAreas();
}

void TslWeatherManager::ForgetAreas() {
  // Loaded blocks keep pointers to the areas that reach them: they list
  // them again, so none points at a deleted area.
  if (m_pGraph) m_pGraph->RefreshWeatherAreas();
}

TslWeatherGroup* TslWeatherManager::FindGroup(const char* name) const {
  for (TslWeatherGroup* g : m_groups)
    if (std::strcmp(g->m_name, name ? name : "") == 0) return g;
  return nullptr;
}

void TslWeatherManager::MakeUniqueName(char* name) const {
  const std::string base = name;
  char candidate[UNIQUE_NAME_SIZE];
  for (int n = 1; n <= UNIQUE_LIMIT; ++n) {
    std::snprintf(candidate, sizeof candidate, "%s%02d", base.c_str(), n);
    // Group names are kept to 27 bytes, never half a character: compare as
    // they would be kept.
    char kept[TslWeatherGroup::NAME_SIZE];
    EvCopyCut(kept, sizeof kept, candidate);
    if (!FindGroup(kept)) {
      std::memcpy(name, candidate, sizeof candidate);
      return;
    }
  }
  std::snprintf(name, UNIQUE_NAME_SIZE, "----");
}

TslWeatherArea* TslWeatherManager::AddArea(TslWeatherGroup* group, float left, float top, float right,
                                           float bottom) {
  if (!group) return nullptr;
  TslWeatherArea* a = new TslWeatherArea();
  a->m_left = left;
  a->m_top = top;
  a->m_right = right;
  a->m_bottom = bottom;
  a->m_pGroup = group;
  group->m_areas.push_back(a);
  m_bModified = 1;
  return a;
}

bool TslWeatherManager::RemoveArea(const char* groupName, int index) {
  TslWeatherGroup* g = FindGroup(groupName);
  if (!g || index < 0 || index >= g->CountAreas()) return false;
  delete g->m_areas[static_cast<size_t>(index)];
  g->m_areas.erase(g->m_areas.begin() + index);
  m_bModified = 1;
  ForgetAreas();
  return true;
}

bool TslWeatherManager::GetGroupBounds(const char* name, float* left, float* top, float* right,
                                       float* bottom) const {
  const TslWeatherGroup* g = FindGroup(name);
  if (!g) return false;
  float l = 10, t = 10, r = -10, b = -10;
  for (size_t i = 0; i < g->m_areas.size(); ++i) {
    const TslWeatherArea* a = g->m_areas[i];
    if (i == 0) {
      l = a->m_left, t = a->m_top, r = a->m_right, b = a->m_bottom;
      continue;
    }
    // The rectangle that holds every area.
    l = std::min(l, a->m_left);
    t = std::min(t, a->m_top);
    r = std::max(r, a->m_right);
    b = std::max(b, a->m_bottom);
  }
  if (left) *left = l;
  if (top) *top = t;
  if (right) *right = r;
  if (bottom) *bottom = b;
  return true;
}

uint32_t TslWeatherManager::PackColour(const float* rgb) {
  uint32_t out = 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    // Truncated (a byte read as byte / 255 comes back whole); values from
    // outside 0..1, or not numbers at all, are held to a byte.
    float v = rgb[i] * 255.0f;
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 255.0f) v = 255.0f;
    out |= static_cast<uint32_t>(v) << (16 - 8 * i);
  }
  return out;
}

void TslWeatherManager::UnpackColour(uint32_t colour, float* rgb) {
  rgb[0] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  rgb[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  rgb[2] = static_cast<float>(colour & 0xFF) / 255.0f;
}

TslWeatherGroup* TslWeatherManager::Blend(uint32_t ambient, const float* sun, const float* objectAmbient,
                                          const float* objectSun, const float* fogColour, float fogNear,
                                          float fogFar, TslWeatherGroup* chain) {
  TslWeatherGroup& c = m_current;
  UnpackColour(ambient, c.m_env);
  std::memcpy(c.m_sun, sun, sizeof c.m_sun);
  std::memcpy(c.m_envo, objectAmbient, sizeof c.m_envo);
  std::memcpy(c.m_suno, objectSun, sizeof c.m_suno);
  std::memcpy(c.m_fog, fogColour, sizeof c.m_fog);
  c.m_fogNear = fogNear;
  c.m_fogFar = fogFar;
  // A chain that loops back on itself ends after every group has had a turn.
  size_t steps = 0;
  for (TslWeatherGroup* g = chain; g && steps <= m_groups.size(); g = g->m_pNext, ++steps) {
    const float w = g->m_weight;
    Mix3(c.m_env, g->m_env, w);
    Mix3(c.m_sun, g->m_sun, w);
    Mix3(c.m_envo, g->m_envo, w);
    Mix3(c.m_suno, g->m_suno, w);
    Mix3(c.m_fog, g->m_fog, w);
    c.m_fogNear = Mix1(c.m_fogNear, g->m_fogNear, w);
    c.m_fogFar = Mix1(c.m_fogFar, g->m_fogFar, w);
  }
  return &c;
}

// ---- "weather.xml" ----

bool TslWeatherManager::LoadWeather(const char* fileName) {
  if (!m_bModified) return true;
  RemoveAll();
  // A scene without weather is a scene under the plain sky: still loaded,
  // and nothing to say. A file that is there but does not read is said, so
  // that it can be mended.
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  if (!files) files = ev_base::EvFileAnsi::GetDefault();
  if (!fileName || !files || !files->Exists(fileName, true)) return true;
  ev_base::EvXmlDoc doc;
  if (!doc.LoadFile(fileName) || !doc.GetRoot()) {
    if (ev_base::EvLog* log = tsl::Log())
      log->Warn("TslWeatherManager::LoadWeather: no weather from [%s]: %s\n", fileName, doc.GetLastError());
    return true;
  }
  EvXmlNode* root = doc.GetRoot();
  for (EvXmlNode* n = root->GetFirstChild(); n; n = n->GetNextSibling()) {
    if (!n->IsElement() || std::strcmp(n->GetName(), "group") != 0) continue;
    TslWeatherGroup* g = AddGroup(n->GetAttribute("name"));
    g->m_range = n->GetAttributeFloat("range");
    EvCopyCut(g->m_desc, sizeof g->m_desc, n->GetAttribute("desc"));
    g->m_colors = n->GetAttributeBool("colors") ? 1 : 0;
    UnpackColour(static_cast<uint32_t>(n->GetAttributeInt("env")), g->m_env);
    UnpackColour(static_cast<uint32_t>(n->GetAttributeInt("sun")), g->m_sun);
    UnpackColour(static_cast<uint32_t>(n->GetAttributeInt("fog")), g->m_fog);
    if (n->FindAttribute("envo"))
      UnpackColour(static_cast<uint32_t>(n->GetAttributeInt("envo")), g->m_envo);
    else
      std::memcpy(g->m_envo, g->m_env, sizeof g->m_envo);
    if (n->FindAttribute("suno"))
      UnpackColour(static_cast<uint32_t>(n->GetAttributeInt("suno")), g->m_suno);
    else
      std::memcpy(g->m_suno, g->m_sun, sizeof g->m_suno);
    g->m_fogNear = n->GetAttributeFloat("fornear");
    g->m_fogFar = n->GetAttributeFloat("forfar");
    EvCopyCut(g->m_skyMaterial, sizeof g->m_skyMaterial, n->GetAttribute("skyMaterial"));
    EvCopyCut(g->m_skyMovieActor, sizeof g->m_skyMovieActor, n->GetAttribute("skyMovieActor"));
    for (EvXmlNode* a = n->GetFirstChild(); a; a = a->GetNextSibling()) {
      if (!a->IsElement() || std::strcmp(a->GetName(), "area") != 0) continue;
      float l = a->GetAttributeFloat("left"), t = a->GetAttributeFloat("top");
      float r = a->GetAttributeFloat("right"), b = a->GetAttributeFloat("bottom");
      if (r < l) std::swap(l, r);
      if (b < t) std::swap(t, b);
      AddArea(g, l, t, r, b);
    }
  }
  ForgetAreas();
  return true;
}

bool TslWeatherManager::SaveWeather(const char* fileName) {
  if (!m_bModified) return true;
  ev_base::EvXmlDoc doc;
  EvXmlNode* root = doc.CreateRoot("weather");
  root->SetValue("GroupCnt", static_cast<uint32_t>(m_groups.size()), true);
  char number[64];
  auto real = [&](EvXmlNode* node, const char* key, float v) {
    std::snprintf(number, sizeof number, "%.3f", static_cast<double>(v));
    node->SetAttribute(key, number);
  };
  auto colour = [&](EvXmlNode* node, const char* key, const float* rgb) {
    node->SetValue(key, PackColour(rgb), true);
  };
  for (const TslWeatherGroup* g : m_groups) {
    EvXmlNode* n = root->AddChild("group");
    n->SetAttribute("name", g->m_name);
    real(n, "range", g->m_range);
    n->SetAttribute("desc", g->m_desc);
    n->SetValue("colors", g->m_colors != 0);
    colour(n, "env", g->m_env);
    colour(n, "sun", g->m_sun);
    colour(n, "envo", g->m_envo);
    colour(n, "suno", g->m_suno);
    colour(n, "fog", g->m_fog);
    real(n, "fornear", g->m_fogNear);
    real(n, "forfar", g->m_fogFar);
    n->SetAttribute("skyMaterial", g->m_skyMaterial);
    n->SetAttribute("skyMovieActor", g->m_skyMovieActor);
    for (const TslWeatherArea* a : g->m_areas) {
      EvXmlNode* e = n->AddChild("area");
      real(e, "left", a->m_left);
      real(e, "top", a->m_top);
      real(e, "right", a->m_right);
      real(e, "bottom", a->m_bottom);
    }
  }
  if (!doc.SaveFile(fileName)) {
    if (ev_base::EvLog* log = tsl::Log())
      log->Error("TslWeatherManager::SaveWeather: cannot write [%s]\n", fileName ? fileName : "");
    return false;
  }
  m_bModified = 0;
  return true;
}

// ---- colour mixing ----

uint32_t TslColorMix::Mix(const uint8_t* b, uint32_t control) {
  const float f = static_cast<float>((control >> 24) & 0x3F) / 63.0f;
  const uint32_t mode = control >> 30;
  uint32_t out = 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    const float base = b[i];
    const float m = static_cast<float>((control >> (8 * i)) & 0xFF);
    float v = mode == 0 ? base + f * m : mode == 1 ? base - f * m : mode == 2 ? base * (1.0f - f) + m * f : m;
    int c = static_cast<int>(v);
    c = c < 0 ? 0 : c > 255 ? 255 : c;
    out |= static_cast<uint32_t>(c) << (8 * i);
  }
  return out;
}
