// Scene files as a scene reads them: the first byte chooses a plain scene or
// one with graphics (environment, texture lists, catalogue and lights); the
// rest is the file. A file that reads is written back and read again into a
// fresh scene: that reading must succeed, and writing it once more must give
// the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/data/ev_archive.h"
#include "base/data/ev_ini.h"
#include "scene/tsl_scene_doc.h"
#include "scene/tsl_scene_graph.h"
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

TslScene* MakeScene(bool graph) {
  TslScene* scene = graph ? static_cast<TslScene*>(new TslSceneGraph()) : new TslScene();
  scene->Init(nullptr);
  return scene;
}

bool Read(TslScene* scene, const uint8_t* data, size_t size) {
  std::unique_ptr<TslSceneDoc> doc(scene->CreateDoc());
  ev_base::EvMemoryArchive in(data, static_cast<int>(size));
  TslCheckedArchive checked(&in);
  return doc->Read(checked);
}

bool Write(TslScene* scene, ev_base::EvMemoryArchive& out) {
  std::unique_ptr<TslSceneDoc> doc(scene->CreateDoc());
  out.BeginWrite(4096);
  return doc->Write(out) && !out.Error();
}

void Drop(TslScene* scene) {
  scene->Close();
  delete scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartScenes();
  if (size < 1 || size > evfuzz::kMaxField) return 0;
  const bool graph = (data[0] & 1) != 0;
  TslScene* scene = MakeScene(graph);
  if (Read(scene, data + 1, size - 1)) {
    ev_base::EvMemoryArchive first;
    if (!Write(scene, first)) abort();
    TslScene* again = MakeScene(graph);
    if (!Read(again, first.GetBuffer(), first.GetSize())) abort();
    ev_base::EvMemoryArchive second;
    if (!Write(again, second)) abort();
    if (first.GetSize() != second.GetSize() ||
        std::memcmp(first.GetBuffer(), second.GetBuffer(), first.GetSize()) != 0)
      abort();
    Drop(again);
  }
  Drop(scene);
  return 0;
}
