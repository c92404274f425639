// A scene's weather: named groups of lighting colours, fog settings and a sky
// look, each owning rectangular areas on the ground. Near and inside a
// group's areas the scene graph blends the group over the scene's own light
// and fog; the groups are kept per scene in "weather.xml".
//
// Failure rule: a missing or unreadable "weather.xml" leaves the manager
// without groups, writes one line on the "Scene" log and still answers true;
// missing attributes read as 0; a save that cannot write answers false with one line
// on the "Scene" log and keeps the modified mark.
#pragma once

#include <cstdint>
#include <vector>

class TslSceneGraph;
class TslWeatherGroup;

class TslWeatherArea {
 public:
  float m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
  uint32_t m_value = 1;
  TslWeatherGroup* m_pGroup = nullptr;
};

class TslWeatherGroup {
 public:
  enum { NAME_SIZE = 28, DESC_SIZE = 100 };

  TslWeatherGroup();
  ~TslWeatherGroup();
  TslWeatherGroup(const TslWeatherGroup&) = delete;
  TslWeatherGroup& operator=(const TslWeatherGroup&) = delete;

  TslWeatherArea* GetArea(int index) const;
  int CountAreas() const { return static_cast<int>(m_areas.size()); }
  // 1 inside an area, fading to 0 at `range` outside it; the largest over the
  // group's areas. 0 for a group without areas.
  float GetWeight(float x, float y) const;

  char m_name[NAME_SIZE];
  char m_desc[DESC_SIZE];
  float m_range;
  float m_env[3];
  float m_envo[3];
  float m_sun[3];
  float m_suno[3];
  float m_fog[3];
  float m_fogNear;
  float m_fogFar;
  char m_skyMaterial[NAME_SIZE];
  char m_skyMovieActor[NAME_SIZE];
  uint8_t m_colors;
  std::vector<TslWeatherArea*> m_areas;
  uint8_t m_hasAreas;
  // The blend chain the scene graph builds each frame.
  TslWeatherGroup* m_pNext;
  float m_weight;
};

class TslWeatherManager {
 public:
  enum { UNIQUE_NAME_SIZE = 100, UNIQUE_LIMIT = 999 };

  TslWeatherManager();
  virtual ~TslWeatherManager();
  TslWeatherManager(const TslWeatherManager&) = delete;
  TslWeatherManager& operator=(const TslWeatherManager&) = delete;
  // Removing groups or areas has the attached scene's blocks list their
  // areas again.
  void ForgetAreas();

  bool LoadWeather(const char* fileName);
  bool SaveWeather(const char* fileName);

  TslWeatherGroup* AddGroup(const char* name);
  bool RemoveGroup(const char* name);
  void RemoveAll();
  TslWeatherGroup* FindGroup(const char* name) const;
  void MakeUniqueName(char* name) const;
  TslWeatherArea* AddArea(TslWeatherGroup* group, float left, float top, float right, float bottom);
  bool RemoveArea(const char* groupName, int index);
  bool GetGroupBounds(const char* name, float* left, float* top, float* right, float* bottom) const;

  // Base values: terrain ambient (ARGB), terrain sunlight, object ambient,
  // object sunlight, fog colour (three floats each), fog near and far; the
  // chain is linked through m_pNext with each group's m_weight.
  TslWeatherGroup* Blend(uint32_t ambient, const float* sun, const float* objectAmbient, const float* objectSun,
                         const float* fogColour, float fogNear, float fogFar, TslWeatherGroup* chain);

  bool IsModified() const { return m_bModified != 0; }
  void SetModified(bool flag) { m_bModified = flag ? 1 : 0; }
  bool Attach(TslSceneGraph* graph) {
    m_pGraph = graph;
    return true;
  }
  TslSceneGraph* GetGraph() const { return m_pGraph; }
  const std::vector<TslWeatherGroup*>& GetGroups() const { return m_groups; }
  TslWeatherGroup& GetCurrent() { return m_current; }

  // 0xFFRRGGBB of three components in 0..1, each truncated to a byte.
  static uint32_t PackColour(const float* rgb);
  static void UnpackColour(uint32_t colour, float* rgb);

 private:
  std::vector<TslWeatherGroup*> m_groups;
  TslSceneGraph* m_pGraph;
  TslWeatherGroup m_current;
  uint8_t m_bModified;
};

// Mixes a modifier colour into a base colour under a control word: bytes 0-2
// the modifier, bits 24-29 the factor (value / 63), bits 30-31 the mode (0
// add, 1 subtract, 2 lerp, 3 replace). Bytes of the result are clamped.
class TslColorMix {
 public:
  static uint32_t Mix(const uint8_t* base3, uint32_t control);
};
