// The community systems' records as the server's messages carry them: the
// input's first byte chooses the form (0 a level ranking page, 1 a race
// ranking, 2 a school page, 3 the teacher-request board, 4 a school talk
// page, 5 a quiz question with its four pictures, 6 an equipment group
// without an item system) and the rest is the packet's byte part. Nothing
// may crash, read past the packet or keep more lines than the caps allow;
// what reads whole is written again and must read back alike.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_anti_robot/gs_anti_robot.h"
#include "shared/gs_rank/gs_rank.h"
#include "shared/gs_school/gs_school.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

namespace {

std::string Written(const EvMemPacket& p) {
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
}

// Writes the record, reads it into a fresh one and writes that again: the
// two writings agree.
template <class T>
void RoundTrip(T& record) {
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (!record.Serialize(&out)) return;
  const std::string first = Written(out);
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(first.data(), static_cast<int>(first.size()), nullptr, 0);
  auto back = std::make_unique<T>();
  if (!back->Serialize(&in)) abort();
  EvMemPacket again(EvMemPacket::MAX_BYTES, 0);
  again.BeginWrite();
  back->Serialize(&again);
  if (Written(again) != first) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size == 0) return 0;
  const int form = data[0] % 7;
  const size_t bytes = std::min<size_t>(size - 1, EvMemPacket::MAX_BYTES);
  EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
  p.LoadRaw(data + 1, static_cast<int>(bytes), nullptr, 0);
  switch (form) {
    case 0: {
      SRankLevPage page;
      const bool ok = page.Serialize(&p);
      if (page.lines.size() > RANK_PAGE_LINES || page.count > RANK_PAGE_LINES) abort();
      if (ok) RoundTrip(page);
      break;
    }
    case 1: {
      uint16_t count = 0;
      p.SerializeValue(count);
      for (uint16_t i = 0; i < count && !p.IsError(); ++i) {
        SRankRecord record;
        if (!record.Serialize(&p)) break;
      }
      break;
    }
    case 2: {
      auto page = std::make_unique<SSchoolPage>();
      const bool ok = page->Serialize(&p);
      if (page->GetLineCount() < 0 || page->GetLineCount() > SCHOOL_PAGE_LINES) abort();
      for (const SSchoolLine& line : page->lines)
        if (line.name[SCHOOL_NAME_SIZE - 1] != 0) abort();
      if (ok) RoundTrip(*page);
      break;
    }
    case 3: {
      auto board = std::make_unique<SReqTeacherPage>();
      const bool ok = board->Serialize(&p);
      if (board->count < 0 || board->count > SCHOOL_PAGE_LINES) abort();
      if (ok) RoundTrip(*board);
      break;
    }
    case 4: {
      SSchoolTalkPage talk;
      const bool ok = talk.Serialize(&p);
      if (!ok && (!talk.items.empty() || talk.count != 0)) abort();
      break;
    }
    case 5: {
      SAntiRobotQuestion question;
      if (!question.Serialize(&p)) break;
      for (int i = 0; i < 4; ++i) {
        const void* picture = nullptr;
        int length = 0;
        if (!p.ReadBlock(&picture, &length)) break;
        if (length < 0 || length > static_cast<int>(bytes)) abort();
      }
      RoundTrip(question);
      break;
    }
    default: {
      auto group = std::make_unique<SRankEquipGroup>();
      group->Serialize(&p);
      if (group->count < 0 || group->count > RANK_GROUP_PAGES) abort();
      for (int i = 0; i < RANK_GROUP_PAGES; ++i)
        if (group->pages[i].count < 0 || group->pages[i].count > RANK_PAGE_LINES) abort();
      group->Clear();
      break;
    }
  }
  return 0;
}
