// The scene objects of one graph block, found by uid (the block's number in
// the top byte, a per-block counter below). It owns the objects; the block's
// cells only refer to them. Objects whose class cannot be made (or is no scene
// object) are logged and skipped while loading, models whose catalogue entry
// is missing are marked for deletion: neither fails the block.
#pragma once

#include <cstdint>
#include <cstddef>
#include <unordered_map>

namespace ev_base {
class EvArchive;
}
class TslBlockGraph;
class TslObject;

class TslBlockObjMgr {
 public:
  enum { VERSION = 1 };

  TslBlockObjMgr();
  ~TslBlockObjMgr();
  TslBlockObjMgr(const TslBlockObjMgr&) = delete;
  TslBlockObjMgr& operator=(const TslBlockObjMgr&) = delete;

  bool Bind(TslBlockGraph* block);
  uint32_t NewUid();
  void AddObject(TslObject* object);
  void RemoveObject(uint32_t uid);
  TslObject* FindObject(uint32_t uid) const;
  void EnsureObject(uint32_t uid);
  void ReleaseAll();
  void RefreshShades();
  void ResetReferences();
  bool Serialize(ev_base::EvArchive& ar);
  bool LoadFromSerialize(ev_base::EvArchive& ar);
  void DropUnreferenced();
  void RemoveDeleted();

  uint32_t GetCounter() const { return m_dwCounter; }
  size_t Count() const { return m_objects.size(); }
  const std::unordered_map<uint32_t, TslObject*>& GetObjects() const { return m_objects; }

 private:
  // Ground shading and the in-block mark of a model that uses the catalogue.
  void SetUpModel(TslObject* object, bool lookUpEntry);

  TslBlockGraph* m_pBlock;
  uint32_t m_dwCounter;
  std::unordered_map<uint32_t, TslObject*> m_objects;
};
