// The scene-object catalogue in both of its forms: the packed form a scene
// file carries and the XML form ("scene_objects") of the authoring tools. The
// first byte chooses the form; the rest is the catalogue. One that reads is
// searched, written in both forms and read back; a packed catalogue written
// from what was read must read again whole, with the same categories,
// entries and last ids.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/data/ev_archive.h"
#include "base/data/ev_ini.h"
#include "scene/tsl_obj_catalog.h"
#include "scene/tsl_scene_graph_mgr.h"
#include "scene/tslb_block.h"
#include "support/fuzz_support.h"

namespace {

void StartScenes() {
  static TslSceneGraphMgr* engine = nullptr;
  if (engine) return;
  evfuzz::StartBase();
  engine = new TslSceneGraphMgr();
  ev_base::EvIni ini;
  if (!engine->Init(ini)) abort();
}

void Search(TslObjCatalog& cat) {
  for (int32_t idx : {0, 1, 2, cat.m_maxoid, cat.m_maxcid, -1}) {
    cat.FindEntry(idx);
    cat.FindCategory(idx);
    cat.FindCategoryOfEntry(idx);
  }
  cat.AddCategory(cat.m_maxcid, "added");
  cat.AddEntry(cat.m_maxcid, "added", "model\\actor\\added.koa");
  cat.RemoveEntry(1);
  cat.RemoveCategory(2);
}

void Check(TslObjCatalog& cat) {
  ev_base::EvMemoryArchive out;
  out.BeginWrite(1024);
  if (!cat.Serialize(out) || out.Error()) abort();
  TslObjCatalog again;
  ev_base::EvMemoryArchive in(out.GetBuffer(), out.GetSize());
  TslCheckedArchive checked(&in);
  if (!again.Serialize(checked) || checked.Error()) abort();
  if (again.GetCategories().size() != cat.GetCategories().size() ||
      again.GetEntries().size() != cat.GetEntries().size() || again.m_maxcid != cat.m_maxcid ||
      again.m_maxoid != cat.m_maxoid)
    abort();
  if (cat.SaveXml("back.xml")) {
    TslObjCatalog fromXml;
    fromXml.LoadXml("back.xml");
  }
  Search(cat);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartScenes();
  if (size < 1 || size > evfuzz::kMaxField) return 0;
  TslObjCatalog cat;
  if (data[0] & 1) {
    if (!evfuzz::WriteScratchFile("objects.xml", data + 1, size - 1)) return 0;
    if (cat.LoadXml("objects.xml")) Check(cat);
    return 0;
  }
  ev_base::EvMemoryArchive in(data + 1, static_cast<int>(size - 1));
  TslCheckedArchive checked(&in);
  if (cat.Serialize(checked) && !checked.Error()) Check(cat);
  return 0;
}
