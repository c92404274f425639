// Pack archives as the client opens "game.evp": the input is written to a
// file and opened by the pack library from disk and in memory, then through
// the pack manager (as it is, and copied into memory) joined with the loose
// files, the way the client's file system reads it. Every entry is listed,
// read whole and in pieces, and its digest checked. Last the pack is repaired
// and, when the repair says it worked, opened again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "pack/ev_pack_manager.h"
#include "pack/pack.h"
#include "pack/pack_lib.h"
#include "pack/unpack_file.h"
#include "support/fuzz_support.h"

using ev_base::EvArchive;
using ev_base::EvFile;

namespace {

const char kName[] = "fuzz.evp";

// Reads an archive to its end in pieces, never trusting its length for more
// than the bytes that actually come.
void Drain(EvArchive* ar) {
  char buffer[4096];
  ar->Length();
  for (int guard = 0; guard < 4096; ++guard)
    if (ar->Serialize(buffer, sizeof buffer) <= 0) break;
  ar->Seek(0, 0);
  ar->Serialize(buffer, 16);
  ar->Seek(-4, 2);
  ar->Tell();
}

void ReadUnpack(CUnpackFile* file) {
  if (!file) return;
  char buffer[512];
  file->GetSize();
  file->GetName();
  file->Read(sizeof buffer, buffer);
  file->Seek(0, 0);
  for (int guard = 0; guard < 4096; ++guard)
    if (file->Read(sizeof buffer, buffer) <= 0) break;
  file->Seek(1, 0);
  std::string text;
  file->ReadString(text);
  file->Seek(-3, 2);
  file->Read(8, buffer);
  PackBuffer whole;
  file->ReadAllInto(whole);
  delete file;
}

void ReadPack(CPack* pack) {
  if (!pack) return;
  std::string tag, label, remark;
  int32_t version = 0;
  uint32_t from = 0, to = 0;
  pack->GetSignature(tag, version);
  pack->GetLabels(label, remark);
  pack->GetTimeRange(from, to);
  std::vector<PackEntry*> entries;
  pack->GetEntries(entries, false);
  std::vector<PackEntry*> deleted;
  pack->GetDeletedEntries(deleted);
  for (PackEntry* e : entries) {
    ReadUnpack(pack->ReadFile(e));
    ReadUnpack(pack->OpenFile(e->Name.c_str()));
    pack->FindEntry(e->Name.c_str());
  }
  pack->VerifyDigests();
}

void ThroughLibrary(bool inMemory) {
  CPackErrStd library;
  library.Init();
  if (!library.OpenPackage(kName, 0, "rb", inMemory)) return;
  ReadPack(library.FindPackage(kName));
  library.CloseAll();
}

void ThroughManager(bool copyIntoMemory) {
  CEvPackManager* packs = new CEvPackManager();
  packs->OpenPack(kName, false, copyIntoMemory);
  CEvPackAndAnsiManager files(packs, ev_base::EvFileAnsi::GetDefault());
  std::vector<std::string> names;
  for (CPack* pack : packs->GetPackLibrary()->GetPackages()) {
    std::vector<PackEntry*> entries;
    pack->GetEntries(entries, true);
    for (PackEntry* e : entries) names.push_back(e->Name.str());
  }
  for (const std::string& name : names) {
    files.Exists(name.c_str(), false);
    files.FileSize(name.c_str());
    if (EvArchive* ar = files.OpenRead(name.c_str(), 0)) {
      Drain(ar);
      files.CloseArchive(ar);
    }
    ReadUnpack(packs->OpenUnpackFile(name.c_str()));
  }
  files.List("*", true, true);
}

// A repair keeps what it can of the input; a pack it says it repaired then
// opens as it stands.
void Repaired() {
  CPackErrStd library;
  library.Init();
  if (!library.RepairPackage(kName)) return;
  if (!library.OpenPackage(kName, 0, "rb", false)) abort();
  ReadPack(library.FindPackage(kName));
  library.CloseAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (!evfuzz::WriteScratchFile(kName, data, size)) return 0;
  ThroughLibrary(false);
  ThroughLibrary(true);
  ThroughManager(false);
  ThroughManager(true);
  Repaired();
  return 0;
}
