// A scene's plant groups: named sets of plant models (scene-object catalogue
// ids), each with how many of it may be placed, a scale range and a radius.
// Plants are picked from a group at random, weighted by how many of each
// model may still be placed. The groups are kept in "plant.xml".
//
// Failure rule: a missing or unreadable "plant.xml" leaves no groups, writes
// one line on the "Scene" log and still answers true; group slots (299) and
// items per group (255) are bounded, and what does not fit is skipped with
// one line; a save that cannot write answers false with one line and keeps
// the changed mark.
#pragma once

#include <cstdint>
#include <string>

struct TslPlantItem {
  int32_t m_modelId = 0;
  int32_t m_density = 1;
  float m_minScale = 1.0f;
  float m_maxScale = 1.5f;
  float m_radius = 20.0f;
  int32_t m_placed = 0;
};

struct TslPlantGroup {
  int32_t m_index = 0;
  uint8_t m_capacity = 0;
  uint8_t m_count = 0;
  uint8_t m_inUse = 0;
  std::string m_name;
  TslPlantItem* m_items = nullptr;
};

class TslPlantManager {
 public:
  enum { MAX_GROUPS = 300, ITEM_GROWTH = 10, MAX_ITEMS = 255 };
  static constexpr float DEFAULT_READ_RADIUS = 100.0f;

  TslPlantManager();
  virtual ~TslPlantManager();
  TslPlantManager(const TslPlantManager&) = delete;
  TslPlantManager& operator=(const TslPlantManager&) = delete;

  bool LoadPlants(const char* path);
  bool SavePlants(const char* path);
  void ClearGroups();
  // The new group's slot index, 0 when every slot is taken.
  int32_t AddGroup(const char* name);
  bool RemoveGroup(int32_t index);
  const char* GetGroupName(int32_t index) const;
  TslPlantGroup* FindGroup(const char* name);
  TslPlantGroup* GetGroup(int32_t index);
  TslPlantGroup* FirstGroup();
  TslPlantGroup* NextGroup();
  int32_t CountGroups() const;
  TslPlantItem* FindItem(int32_t index, int32_t modelId);
  TslPlantItem* AddItem(int32_t index, int32_t modelId);
  bool RemoveItem(int32_t index, int32_t modelId);
  TslPlantItem* PickPlant(int32_t index, int32_t* modelId, float* scale);

  bool IsChanged() const { return m_bChanged != 0; }

 private:
  static void FreeItems(TslPlantGroup& g);

  TslPlantGroup m_groups[MAX_GROUPS];
  int32_t m_cursor;
  uint8_t m_bChanged;
};
