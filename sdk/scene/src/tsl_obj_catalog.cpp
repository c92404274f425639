#include "scene/tsl_obj_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "base/data/ev_xml.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tslb_scene.h"

TslObjCategory* TslObjCategory::FindCategoryOfEntry(int32_t idx) {
  for (TslObjEntry* e : m_entries)
    if (e->m_idx == idx) return this;
  for (TslObjCategory* c : m_children)
    if (TslObjCategory* found = c->FindCategoryOfEntry(idx)) return found;
  return nullptr;
}

TslObjCatalog::TslObjCatalog() { m_name = "root"; }

TslObjCatalog::~TslObjCatalog() { Clear(); }

void TslObjCatalog::Clear() {
  for (TslObjEntry* e : m_allEntries) delete e;
  for (TslObjCategory* c : m_allCategories) delete c;
  m_allEntries.clear();
  m_allCategories.clear();
  m_children.clear();
  m_entries.clear();
  m_maxcid = m_maxoid = 0;
}

TslObjCategory* TslObjCatalog::FindCategory(int32_t idx) {
  if (idx == 0) return this;
  for (TslObjCategory* c : m_allCategories)
    if (c->m_idx == idx) return c;
  return nullptr;
}

TslObjCategory* TslObjCatalog::AddCategoryTo(TslObjCategory* parent, const char* name) {
  // Ids count up from the last one handed out, which a file may have put at
  // the top of the range: then there is no next one.
  if (m_maxcid == INT32_MAX) return nullptr;
  TslObjCategory* cat = new TslObjCategory();
  cat->m_idx = ++m_maxcid;
  cat->m_name = name ? name : "";
  cat->m_pParent = parent;
  parent->m_children.push_back(cat);
  m_allCategories.push_back(cat);
  return cat;
}

TslObjEntry* TslObjCatalog::AddEntryTo(TslObjCategory* cat, const char* name, const char* file) {
  if (m_maxoid == INT32_MAX) return nullptr;
  TslObjEntry* entry = new TslObjEntry();
  entry->m_idx = ++m_maxoid;
  entry->m_name = name ? name : "";
  entry->m_file = file ? file : "";
  cat->m_entries.push_back(entry);
  m_allEntries.push_back(entry);
  return entry;
}

TslObjCategory* TslObjCatalog::AddCategory(int32_t parentIdx, const char* name) {
  TslObjCategory* parent = FindCategory(parentIdx);
  TslObjCategory* cat = AddCategoryTo(parent ? parent : this, name);
  if (!cat)
    if (ev_base::EvLog* log = tsl::Log()) log->Error("TslObjCatalog::AddCategory: no category id is left\n");
  return cat;
}

TslObjEntry* TslObjCatalog::AddEntry(int32_t categoryIdx, const char* name, const char* file) {
  TslObjCategory* cat = FindCategory(categoryIdx);
  TslObjEntry* entry = AddEntryTo(cat ? cat : this, name, file);
  if (!entry)
    if (ev_base::EvLog* log = tsl::Log()) log->Error("TslObjCatalog::AddEntry: no model id is left\n");
  return entry;
}

TslObjEntry* TslObjCatalog::FindEntry(int32_t idx) const {
  for (TslObjEntry* e : m_allEntries)
    if (e->m_idx == idx) return e;
  return nullptr;
}

bool TslObjCatalog::RemoveCategory(int32_t idx) {
  TslObjCategory* cat = nullptr;
  for (TslObjCategory* c : m_allCategories)
    if (c->m_idx == idx) {
      cat = c;
      break;
    }
  if (!cat) return true;
  if (!cat->m_children.empty() || !cat->m_entries.empty()) return false;
  std::vector<TslObjCategory*>& siblings = cat->m_pParent->m_children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), cat));
  m_allCategories.erase(std::find(m_allCategories.begin(), m_allCategories.end(), cat));
  delete cat;
  return true;
}

bool TslObjCatalog::RemoveEntry(int32_t idx) {
  TslObjEntry* entry = FindEntry(idx);
  if (!entry) return false;
  // The category is the one that holds this entry: an idx read twice from a
  // file may sit in another category too, whose entry must stay linked.
  const auto unlink = [entry](TslObjCategory* cat) {
    auto it = std::find(cat->m_entries.begin(), cat->m_entries.end(), entry);
    if (it == cat->m_entries.end()) return false;
    cat->m_entries.erase(it);
    return true;
  };
  if (!unlink(this))
    for (TslObjCategory* c : m_allCategories)
      if (unlink(c)) break;
  m_allEntries.erase(std::find(m_allEntries.begin(), m_allEntries.end(), entry));
  // Models that use the entry let go of their instances before it goes.
  TslObjModel::UnloadType(static_cast<uint32_t>(idx));
  TslObjModel::ForgetEntry(entry);
  delete entry;
  return true;
}

// ---- packed form ------------------------------------------------------------------

bool TslObjCatalog::SerializeEntry(ev_base::EvArchive& ar, TslObjEntry* e, int v) {
  ar.Serialize(&e->m_idx, 4);
  ev_base::EvArchive::SerializeStdString(ar, e->m_desc);
  ev_base::EvArchive::SerializeStdString(ar, e->m_farImage);
  if (v == 1) {
    uint8_t ignored = 0;
    ar.Serialize(&ignored, 1);
  } else if (v == 2) {
    ar.Serialize(&e->m_pickable, 1);
    ar.Serialize(&e->m_shared, 1);
  } else if (v >= 4) {
    ar.Serialize(&e->m_pickable, 1);
    ar.Serialize(&e->m_shaded, 1);
    ar.Serialize(&e->m_shared, 1);
  }
  ar.Serialize(e->m_option, 2);
  ar.Serialize(&e->m_nearFactor, 4);
  ar.Serialize(&e->m_farFactor, 4);
  ar.Serialize(e->m_box, 24);
  ar.Serialize(e->m_extra, 8);
  if (ar.IsLoading()) {
    // Older files store the factors squared.
    if (v < 3) {
      e->m_nearFactor = std::sqrt(e->m_nearFactor);
      e->m_farFactor = std::sqrt(e->m_farFactor);
    }
    e->m_hasFarImage = e->m_farImage.empty() ? 0 : 1;
  }
  return ar.Error() == 0;
}

bool TslObjCatalog::SerializeCategory(ev_base::EvArchive& ar, TslObjCategory* cat, int v, int depth) {
  if (depth > MAX_DEPTH) {
    if (ev_base::EvLog* log = tsl::Log())
      log->Error("TslObjCatalog::Serialize: categories nested deeper than %d\n", int(MAX_DEPTH));
    return false;
  }
  ar.Serialize(&cat->m_idx, 4);
  uint16_t childCount = static_cast<uint16_t>(cat->m_children.size());
  ar.Serialize(&childCount, 2);
  ev_base::EvArchive::SerializeStdString(ar, cat->m_desc);
  uint16_t entryCount = static_cast<uint16_t>(cat->m_entries.size());
  ar.Serialize(&entryCount, 2);
  if (ar.Error()) return false;
  if (ar.IsStoring()) {
    for (TslObjCategory* c : cat->m_children) {
      ev_base::EvArchive::SerializeStdString(ar, c->m_name);
      if (!SerializeCategory(ar, c, v, depth + 1)) return false;
    }
    for (TslObjEntry* e : cat->m_entries) {
      ev_base::EvArchive::SerializeStdString(ar, e->m_name);
      ev_base::EvArchive::SerializeStdString(ar, e->m_file);
      if (!SerializeEntry(ar, e, v)) return false;
    }
    return ar.Error() == 0;
  }
  for (int i = 0; i < childCount; ++i) {
    std::string name;
    ev_base::EvArchive::SerializeStdString(ar, name);
    if (ar.Error()) return false;
    TslObjCategory* child = AddCategoryTo(cat, name.c_str());
    if (!child || !SerializeCategory(ar, child, v, depth + 1)) return false;
  }
  for (int i = 0; i < entryCount; ++i) {
    std::string name, file;
    ev_base::EvArchive::SerializeStdString(ar, name);
    ev_base::EvArchive::SerializeStdString(ar, file);
    if (ar.Error()) return false;
    TslObjEntry* entry = AddEntryTo(cat, name.c_str(), file.c_str());
    if (!entry || !SerializeEntry(ar, entry, v)) return false;
  }
  return ar.Error() == 0;
}

bool TslObjCatalog::Serialize(ev_base::EvArchive& ar) {
  uint8_t version = VERSION;
  ar.Serialize(&version, 1);
  if (ar.Error()) return false;
  if (ar.IsLoading()) Clear();
  if (!SerializeCategory(ar, this, version, 0)) return false;
  ar.Serialize(&m_maxcid, 4);
  ar.Serialize(&m_maxoid, 4);
  return ar.Error() == 0;
}

// ---- XML form --------------------------------------------------------------------

namespace {

// Attribute text with the characters that would end it or open markup escaped,
// so that every name reads back as written.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

EvXmlNode* FirstElement(EvXmlNode* node) {
  for (EvXmlNode* c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
    if (c->IsElement()) return c;
  return nullptr;
}

}  // namespace

void TslObjCatalog::WriteXmlCategory(std::string& out, const TslObjCategory* cat) {
  char line[64];
  std::snprintf(line, sizeof line, "<category idx=\"%d\" name=\"", cat->m_idx);
  out += line;
  out += Escaped(cat->m_name) + "\" desc=\"" + Escaped(cat->m_desc) + "\">\n";
  for (const TslObjCategory* c : cat->m_children) WriteXmlCategory(out, c);
  for (const TslObjEntry* e : cat->m_entries) {
    std::snprintf(line, sizeof line, "<object idx=\"%d\" name=\"", e->m_idx);
    out += line;
    out += Escaped(e->m_name) + "\" file=\"" + Escaped(e->m_file) + "\" desc=\"" + Escaped(e->m_desc) +
           "\"/>\n";
  }
  out += "</category>\n";
}

bool TslObjCatalog::SaveXml(const char* fileName) {
  std::string out = "<?xml version=\"1.0\"?>\n";
  char line[96];
  std::snprintf(line, sizeof line, "<scene_objects maxcid=\"%d\" maxoid=\"%d\">\n", m_maxcid, m_maxoid);
  out += line;
  WriteXmlCategory(out, this);
  out += "</scene_objects>\n";
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  ev_base::EvArchive* ar = files ? files->OpenWrite(0, fileName, 0) : nullptr;
  if (!ar) {
    if (ev_base::EvLog* log = tsl::Log()) log->Error("TslObjCatalog::SaveXml: cannot write [%s]\n", fileName);
    return false;
  }
  ar->Serialize(&out[0], static_cast<int>(out.size()));
  const bool ok = ar->Error() == 0;
  files->CloseArchive(ar);
  return ok;
}

bool TslObjCatalog::ReadXmlCategory(EvXmlNode* node, TslObjCategory* cat, int depth, const char** why) {
  if (depth > MAX_DEPTH) {
    *why = "categories nested too deep";
    return false;
  }
  cat->m_idx = node->GetAttributeInt("idx");
  cat->m_desc = node->GetAttribute("desc");
  for (EvXmlNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (!c->IsElement()) continue;
    if (std::string(c->GetName()) == "category") {
      TslObjCategory* child = AddCategoryTo(cat, c->GetAttribute("name"));
      if (!child) *why = "no category id is left";
      if (!child || !ReadXmlCategory(c, child, depth + 1, why)) return false;
    } else if (std::string(c->GetName()) == "object") {
      TslObjEntry* entry = AddEntryTo(cat, c->GetAttribute("name"), c->GetAttribute("file"));
      if (!entry) {
        *why = "no model id is left";
        return false;
      }
      entry->m_idx = c->GetAttributeInt("idx");
      entry->m_desc = c->GetAttribute("desc");
    }
  }
  return true;
}

bool TslObjCatalog::LoadXml(const char* fileName) {
  ev_base::EvLog* log = tsl::Log();
  if (!m_children.empty() || !m_entries.empty()) {
    if (log) log->Error("TslObjCatalog::LoadXml: the catalogue is not empty\n");
    return false;
  }
  ev_base::EvXmlDoc doc;
  if (!doc.LoadFile(fileName)) {
    if (log) log->Error("TslObjCatalog::LoadXml: cannot read [%s]\n", fileName);
    return false;
  }
  EvXmlNode* root = doc.GetRoot();
  EvXmlNode* first = FirstElement(root);
  if (!root || std::string(root->GetName()) != "scene_objects" || !first ||
      std::string(first->GetName()) != "category" || std::string(first->GetAttribute("name")) != "root") {
    if (log) log->Error("TslObjCatalog::LoadXml: [%s] is no scene object list\n", fileName);
    return false;
  }
  const char* why = "";
  if (!ReadXmlCategory(first, this, 0, &why)) {
    if (log) log->Error("TslObjCatalog::LoadXml: %s in [%s]\n", why, fileName);
    Clear();
    return false;
  }
  m_maxcid = root->GetAttributeInt("maxcid");
  m_maxoid = root->GetAttributeInt("maxoid");
  return true;
}
