// The catalogue of models a scene may place: a tree of categories whose
// leaves are model entries, each with its model id (idx), actor file, far
// image and drawing options. The packed form lives in the scene file; the XML
// form ("scene_objects") serves the authoring tools. A packed catalogue that
// is cut short leaves the archive in its error state (the caller reports it);
// one nested deeper than MAX_DEPTH categories is refused. LoadXml refuses a
// non-empty catalogue, an unreadable file and a wrong root or first category,
// and changes nothing then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ev_base {
class EvArchive;
}
class EvXmlNode;
class TslObjModel;
struct TslObjEntry;

struct TslObjCategory {
  TslObjCategory() = default;
  virtual ~TslObjCategory() = default;
  TslObjCategory(const TslObjCategory&) = delete;
  TslObjCategory& operator=(const TslObjCategory&) = delete;

  TslObjCategory* FindCategoryOfEntry(int32_t idx);

  TslObjCategory* m_pParent = nullptr;
  int32_t m_idx = 0;
  std::string m_name;
  std::string m_desc;
  std::vector<TslObjCategory*> m_children;  // not owned: the catalogue owns all
  std::vector<TslObjEntry*> m_entries;
};

struct TslObjEntry {
  int32_t m_idx = 0;
  std::string m_name;
  std::string m_desc;
  std::string m_file;
  std::string m_farImage;
  uint8_t m_pickable = 1;
  uint8_t m_shaded = 0;
  uint8_t m_shared = 0;
  uint8_t m_option[2] = {0, 0};
  int32_t m_hasFarImage = 0;
  float m_nearFactor = 1.0f;
  float m_farFactor = 1.5f;
  int32_t m_box[6] = {0, 0, 0, 0, 0, 0};
  int32_t m_extra[2] = {0, 0};
  TslObjModel* m_pInstanceOwner = nullptr;  // run-time only
};

class TslObjCatalog : public TslObjCategory {
 public:
  enum { VERSION = 4, MAX_DEPTH = 64 };

  TslObjCatalog();
  ~TslObjCatalog() override;

  TslObjCategory* AddCategory(int32_t parentIdx, const char* name);
  TslObjEntry* AddEntry(int32_t categoryIdx, const char* name, const char* file);
  TslObjEntry* FindEntry(int32_t idx) const;
  TslObjCategory* FindCategory(int32_t idx);
  bool RemoveCategory(int32_t idx);
  bool RemoveEntry(int32_t idx);
  // Deletes every category and entry but the root.
  void Clear();

  bool Serialize(ev_base::EvArchive& ar);
  bool LoadXml(const char* fileName);
  bool SaveXml(const char* fileName);

  const std::vector<TslObjCategory*>& GetCategories() const { return m_allCategories; }
  const std::vector<TslObjEntry*>& GetEntries() const { return m_allEntries; }
  int32_t m_maxcid = 0;
  int32_t m_maxoid = 0;

 private:
  bool SerializeCategory(ev_base::EvArchive& ar, TslObjCategory* cat, int version, int depth);
  static bool SerializeEntry(ev_base::EvArchive& ar, TslObjEntry* entry, int version);
  TslObjCategory* AddCategoryTo(TslObjCategory* parent, const char* name);
  TslObjEntry* AddEntryTo(TslObjCategory* cat, const char* name, const char* file);
  bool ReadXmlCategory(EvXmlNode* node, TslObjCategory* cat, int depth);
  static void WriteXmlCategory(std::string& out, const TslObjCategory* cat);

  std::vector<TslObjCategory*> m_allCategories;  // owned, creation order
  std::vector<TslObjEntry*> m_allEntries;        // owned, creation order
};
