// A user's task list: slots, the finished bitset, finish records that go
// stale with the day or the period, the daily ring order, the saved form
// and its reader refusing lying counts, and the two slot forms.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_task/task_test_support.h"

namespace {

using tasktest::Row;
using tasktest::TaskCsv;
using tasktest::TaskTest;

// A calendar time on the given day of this month, at noon local time.
uint32_t OnDay(int day) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  local.tm_mday = day;
  local.tm_hour = 12;
  local.tm_min = local.tm_sec = 0;
  local.tm_isdst = -1;
  return static_cast<uint32_t>(mktime(&local));
}

class UserTaskTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    savedNow = EvNowTime;
    EvNowTime = OnDay(10);
    PutTaskFiles(TaskCsv({{{"ID", "1"}, {"kill_npc_id", "101;102"}, {"kill_npc_num", "3;1"}, {"use_item_id", "7"},
                           {"use_item_num", "2"}},
                          {{"ID", "2"}, {"day_num", "2"}},
                          {{"ID", "3"}, {"period_type", "3"}, {"day_num", "1"}},
                          {{"ID", "4"}, {"related_type", "6"}},
                          {{"ID", "5"}, {"related_type", "5"}, {"quest_info", "1;2;3"}},
                          {{"ID", "10"}, {"day_num", "5"}},
                          {{"ID", "11"}, {"day_num", "5"}, {"accept_req", "CheckTaskFinished(10)"}},
                          {{"ID", "12"}, {"day_num", "5"}, {"accept_req", "CheckTaskFinished(11)"}},
                          {{"ID", "20"}, {"group", "3"}}}));
    ASSERT_TRUE(StartTasks()) << All();
    lines.clear();
  }
  void TearDown() override {
    EvNowTime = savedNow;
    TaskTest::TearDown();
  }
  uint32_t savedNow = 0;
};

TEST_F(UserTaskTest, SlotsAreTakenInOrderAndFreedByIdAllAtOnce) {
  CUserTask tasks;
  SUserTaskInfo* slot = tasks.AddTask(GetTaskInfo(1));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot, &tasks.slots[0]);
  EXPECT_EQ(slot->acceptTime, EvNowTime);
  EXPECT_EQ(slot->killCount, (std::vector<int16_t>{0, 0}));
  EXPECT_EQ(slot->useCount, std::vector<int16_t>{0});
  EXPECT_EQ(tasks.FindTask(1), slot);
  EXPECT_EQ(tasks.FindTask(2), nullptr);
  tasks.AddTask(GetTaskInfo(20));
  EXPECT_EQ(tasks.CountNormalTasks(), 1);
  EXPECT_EQ(tasks.CountGroupTasks(), 1);
  tasks.AddTask(GetTaskInfo(1));
  EXPECT_TRUE(tasks.RemoveTask(1));
  EXPECT_EQ(tasks.FindTask(1), nullptr) << "both slots freed";
  EXPECT_FALSE(tasks.RemoveTask(1));
  for (int i = 0; i < 24; ++i) EXPECT_NE(tasks.AddTask(GetTaskInfo(2)), nullptr);
  EXPECT_EQ(tasks.AddTask(GetTaskInfo(2)), nullptr) << "25 slots";
}

TEST_F(UserTaskTest, TheFinishedBitsetKeepsOneBitPerId) {
  CUserTask tasks;
  tasks.SetTaskFinished(9);
  tasks.SetTaskFinished(4095);
  EXPECT_TRUE(tasks.IsTaskFinishedBit(9));
  EXPECT_FALSE(tasks.IsTaskFinishedBit(8));
  EXPECT_EQ(tasks.finishedBits[1], 0x02);
  EXPECT_EQ(tasks.finishedBits[511], 0x80);
  tasks.SetTaskFinished(4096);
  tasks.SetTaskFinished(-1);
  EXPECT_FALSE(tasks.IsTaskFinishedBit(4096));
}

TEST_F(UserTaskTest, ADailyRecordCountsTodayAndIsGoneTomorrow) {
  CUserTask tasks;
  tasks.AddFinishRecord(GetTaskInfo(2));
  tasks.AddFinishRecord(GetTaskInfo(2));
  ASSERT_NE(tasks.FindFinishRecord(2), nullptr);
  EXPECT_EQ(tasks.FindFinishRecord(2)->stamp, 10);
  EXPECT_EQ(tasks.GetFinishCount(2), 2);
  EXPECT_FALSE(tasks.CanDoAgain(2, 2));
  EXPECT_TRUE(tasks.CanDoAgain(2, 3));
  EvNowTime = OnDay(11);
  EXPECT_EQ(tasks.GetFinishCount(2), 0);
  EXPECT_TRUE(tasks.finishRecords.empty());
  tasks.AddFinishRecord(GetTaskInfo(1));
  EXPECT_TRUE(tasks.finishRecords.empty()) << "a repeatable task without a daily count keeps no record";
  EXPECT_TRUE(tasks.CanDoAgain(1, 0));
}

TEST_F(UserTaskTest, APeriodRecordGoesStaleWithTheNextPeriodAndFailsTheHeldTask) {
  CGameSystemTask* system = GetGsTask();
  STaskInfo* task = GetTaskInfo(3);
  system->OpenTaskPeriod(task, 7);
  CUserTask tasks;
  tasks.AddTask(task);
  tasks.AddFinishRecord(task);
  ASSERT_EQ(tasks.finishRecords.size(), 1u);
  EXPECT_EQ(tasks.finishRecords[0].stamp, 7);
  EXPECT_EQ(tasks.finishRecords[0].count, 0);
  EXPECT_TRUE(tasks.CanDoAgain(3, 1));
  system->CloseTaskPeriod(task);
  system->OpenTaskPeriod(task, 8);
  EXPECT_EQ(tasks.GetFinishCount(3), 0);
  EXPECT_TRUE(tasks.finishRecords.empty());
  EXPECT_TRUE(tasks.FindTask(3)->IsFailed());
}

TEST_F(UserTaskTest, ARepeatableTaskWithDayNumZeroIsRefusedOnceARecordExists) {
  CUserTask tasks;
  tasks.finishRecords.push_back({2, 10, 0});
  EXPECT_FALSE(tasks.CanDoAgain(2, 0));
}

TEST_F(UserTaskTest, ADailyRingIsDoneInOrder) {
  CUserTask tasks;
  GetGsTask()->RegisterSerialTask(10);
  // The ring made its members period tasks; daily counting is what this
  // case is about, so they are daily again.
  for (int id : {10, 11, 12}) GetTaskInfo(id)->periodKind = 0;
  auto set = [&tasks](int a, int b, int c) {
    tasks.finishRecords.clear();
    if (a) tasks.finishRecords.push_back({10, 10, static_cast<uint8_t>(a)});
    if (b) tasks.finishRecords.push_back({11, 10, static_cast<uint8_t>(b)});
    if (c) tasks.finishRecords.push_back({12, 10, static_cast<uint8_t>(c)});
  };
  set(1, 0, 0);
  EXPECT_TRUE(tasks.CanDoAgain(11, 5));
  EXPECT_FALSE(tasks.CanDoAgain(12, 5));
  EXPECT_FALSE(tasks.CanDoAgain(10, 5)) << "the head waits for the last member";
  set(1, 1, 1);
  EXPECT_TRUE(tasks.CanDoAgain(10, 5));
  set(255, 0, 0);
  EXPECT_FALSE(tasks.CanDoAgain(11, 5)) << "255 blocks the next member";
}

TEST_F(UserTaskTest, TheChainWalksFindHeldTasksFurtherOn) {
  CUserTask tasks;
  tasks.AddTask(GetTaskInfo(12));
  EXPECT_TRUE(tasks.IsChainHeld(GetTaskInfo(10)));
  EXPECT_FALSE(tasks.IsChainHeld(GetTaskInfo(2)));
  SUserTaskInfo* failed = tasks.FailChainTask(GetTaskInfo(10));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->taskId, 12);
  EXPECT_TRUE(failed->IsFailed());
  EXPECT_EQ(tasks.FailChainTask(GetTaskInfo(2)), nullptr);
}

TEST_F(UserTaskTest, ChainWalksEndOnLinksThatLoop) {
  // Links made by hand: the loader never makes a loop without a serial head.
  struct Case {
    std::vector<std::pair<int, int>> links;  // task, its next task
    int from;
    std::vector<int> visited;  // in order
  };
  const Case cases[] = {
      {{{10, 11}, {11, 10}}, 10, {10, 11}},
      {{{10, 11}, {11, 12}, {12, 10}}, 11, {11, 12, 10}},
      {{{2, 10}, {10, 11}, {11, 12}, {12, 11}}, 2, {2, 10, 11, 12}},  // a tail into a loop
  };
  for (const Case& c : cases) {
    std::vector<STaskInfo*> touched;
    for (const auto& link : c.links) {
      GetTaskInfo(link.first)->nextTask = GetTaskInfo(link.second);
      touched.push_back(GetTaskInfo(link.first));
    }
    std::vector<int> walked;
    CTaskChainWalk walk(GetTaskInfo(c.from));
    do walked.push_back(walk.Get()->id);
    while (walk.Next() && walked.size() < 100);
    std::vector<int> seen = walked;
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    std::vector<int> expected = c.visited;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected) << c.from;
    EXPECT_LE(walked.size(), 2 * c.visited.size()) << c.from;
    EXPECT_EQ(std::vector<int>(walked.begin(), walked.begin() + c.visited.size()), c.visited);

    CUserTask tasks;
    EXPECT_FALSE(tasks.IsChainHeld(GetTaskInfo(c.from)));
    EXPECT_EQ(tasks.FailChainTask(GetTaskInfo(c.from)), nullptr);
    tasks.AddTask(GetTaskInfo(c.visited.back()));
    EXPECT_TRUE(tasks.IsChainHeld(GetTaskInfo(c.from)));
    SUserTaskInfo* failed = tasks.FailChainTask(GetTaskInfo(c.from));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->taskId, c.visited.back());
    for (STaskInfo* t : touched) t->nextTask = nullptr;
  }
}

void Rewind(ev_base::EvMemPacket& p) {
  const int used = p.GetBytePosition();
  std::vector<uint8_t> bytes(p.GetByteBuffer(), p.GetByteBuffer() + used);
  p.LoadForRead(bytes.data(), used, nullptr, 0);
}

TEST_F(UserTaskTest, TheSavedFormOfAUserWithoutTasks) {
  CUserTask tasks;
  ev_base::EvMemPacket p;
  p.BeginWrite();
  tasks.SaveDatabase(p);
  EXPECT_EQ(p.GetBytePosition(), 514 + 4 + 4);
}

TEST_F(UserTaskTest, TheSavedFormTravelsAndComesBackEqual) {
  CUserTask tasks;
  tasks.SetTaskFinished(3);
  tasks.trackedTasks = {1, 4};
  tasks.finishRecords.push_back({2, 10, 1});
  SUserTaskInfo* first = tasks.AddTask(GetTaskInfo(1));
  first->killCount = {2, 1};
  first->useCount = {1};
  first->state = TASK_STATE_DONE;
  SUserTaskInfo* bound = tasks.AddTask(GetTaskInfo(4));
  bound->boundNpc = 555;
  ev_base::EvMemPacket p;
  p.BeginWrite();
  tasks.SaveDatabase(p);
  Rewind(p);
  CUserTask copy;
  copy.AddTask(GetTaskInfo(2));
  ASSERT_TRUE(copy.LoadDatabase(p)) << All();
  EXPECT_EQ(memcmp(copy.finishedBits, tasks.finishedBits, sizeof tasks.finishedBits), 0);
  EXPECT_EQ(copy.trackedTasks, tasks.trackedTasks);
  ASSERT_EQ(copy.finishRecords.size(), 1u);
  EXPECT_EQ(copy.finishRecords[0].count, 1);
  ASSERT_NE(copy.FindTask(1), nullptr);
  EXPECT_EQ(copy.FindTask(2), nullptr) << "the slots held before are cleared";
  EXPECT_EQ(copy.FindTask(1)->killCount, (std::vector<int16_t>{2, 1}));
  EXPECT_EQ(copy.FindTask(1)->acceptTime, EvNowTime);
  EXPECT_TRUE(copy.FindTask(1)->IsDone());
  EXPECT_EQ(copy.FindTask(4)->boundNpc, 555);
  EXPECT_EQ(GetTaskInfo(4)->finishNpc, 555) << "an NPC-bound task is handed in at its NPC";
}

TEST_F(UserTaskTest, LoadingStopsQuietlyAtATaskTheTableDoesNotKnow) {
  CUserTask tasks;
  tasks.AddTask(GetTaskInfo(1));
  tasks.AddTask(GetTaskInfo(2));
  ev_base::EvMemPacket p;
  p.BeginWrite();
  tasks.SaveDatabase(p);
  // A third slot naming task 77.
  uint32_t id = 77;
  p.SerializeValue(id);
  Rewind(p);
  CUserTask copy;
  EXPECT_TRUE(copy.LoadDatabase(p));
  EXPECT_NE(copy.FindTask(2), nullptr);
  EXPECT_EQ(copy.CountNormalTasks(), 2);
}

// Lying saved forms: each is refused with a line and the packet's error
// flag, never read past its end.
TEST_F(UserTaskTest, LyingSavedFormsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(ev_base::EvMemPacket&)> write;
  };
  const std::vector<uint8_t> bits(512, 0);
  auto tail = [](ev_base::EvMemPacket& p, uint32_t tracked, uint32_t records) {
    p.SerializeValue(tracked);
    p.SerializeValue(records);
  };
  const Case cases[] = {
      {"a bitset block under 512 bytes",
       [&](ev_base::EvMemPacket& p) {
         p.WriteBlock(bits.data(), 100);
         tail(p, 0, 0);
       }},
      {"no block at all", [](ev_base::EvMemPacket& p) { p.WriteByte(1); }},
      {"2^31 tracked tasks",
       [&](ev_base::EvMemPacket& p) {
         p.WriteBlock(bits.data(), 512);
         tail(p, 0x80000000u, 0);
       }},
      {"a million finish records",
       [&](ev_base::EvMemPacket& p) {
         p.WriteBlock(bits.data(), 512);
         tail(p, 0, 1000000);
       }},
      {"26 held tasks",
       [&](ev_base::EvMemPacket& p) {
         p.WriteBlock(bits.data(), 512);
         tail(p, 0, 0);
         for (int i = 0; i < 26; ++i) {
           uint32_t id = 2, zero = 0, none = 0;
           uint8_t state = 0;
           uint16_t related = 0;
           p.SerializeValue(id);
           p.SerializeValue(state);
           p.SerializeValue(zero);
           p.SerializeValue(none);
           p.SerializeValue(related);
           p.SerializeValue(none);
           p.SerializeValue(zero);
         }
       }},
      {"a held task cut short",
       [&](ev_base::EvMemPacket& p) {
         p.WriteBlock(bits.data(), 512);
         tail(p, 0, 0);
         uint32_t id = 1;
         uint8_t state = 0;
         p.SerializeValue(id);
         p.SerializeValue(state);
       }},
      {"a kill list of 2^31 counters",
       [&](ev_base::EvMemPacket& p) {
         p.WriteBlock(bits.data(), 512);
         tail(p, 0, 0);
         uint32_t id = 1, zero = 0, huge = 0x80000000u;
         uint8_t state = 0;
         p.SerializeValue(id);
         p.SerializeValue(state);
         p.SerializeValue(zero);
         p.SerializeValue(huge);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, 0);
    p.BeginWrite();
    c.write(p);
    Rewind(p);
    lines.clear();
    CUserTask tasks;
    EXPECT_FALSE(tasks.LoadDatabase(p));
    EXPECT_TRUE(p.IsError());
    EXPECT_TRUE(LoggedPart("User task data refused")) << All();
  }
}

TEST_F(UserTaskTest, TheTwoSlotFormsTravel) {
  SUserTaskInfo slot;
  slot.Init(GetTaskInfo(5));
  slot.acceptTime = 1234;
  slot.questList = {4, 5};
  slot.questValue = 9;
  slot.state = TASK_STATE_DONE;
  ev_base::EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(slot.Serialize(p));
  Rewind(p);
  SUserTaskInfo copy;
  copy.Init(GetTaskInfo(5));
  ASSERT_TRUE(copy.Serialize(p));
  EXPECT_EQ(copy.acceptTime, 1234u);
  EXPECT_EQ(copy.questList, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(copy.questValue, 9);
  EXPECT_TRUE(copy.IsDone());
  // Read against a definition of another related type: the line, and the
  // tail the packet names.
  Rewind(p);
  lines.clear();
  SUserTaskInfo other;
  other.Init(GetTaskInfo(2));
  ASSERT_TRUE(other.Serialize(p));
  EXPECT_TRUE(LoggedPart("The type of task 2 is modified.")) << All();
  EXPECT_EQ(other.questList.size(), 2u);

  SUserTaskInfo brief;
  brief.Init(GetTaskInfo(1));
  brief.killCount = {3, 1};
  brief.boundNpc = 8;
  ev_base::EvMemPacket q;
  q.BeginWrite();
  ASSERT_TRUE(brief.SerializeBrief(q));
  EXPECT_EQ(q.GetBytePosition(), 1 + 4 + 4 + 4 + 2 + 4 + 2 + 4);
  Rewind(q);
  SUserTaskInfo back;
  ASSERT_TRUE(back.SerializeBrief(q));
  EXPECT_EQ(back.killCount, (std::vector<int16_t>{3, 1}));
  EXPECT_EQ(back.boundNpc, 8);
}

TEST(TaskQuestionTest, TheAnswerIsTheOptionAtItsIndexExactly) {
  STaskQuestion q;
  q.options = {"red", "green"};
  q.answer = 1;
  EXPECT_TRUE(q.IsAnswer("green"));
  EXPECT_FALSE(q.IsAnswer("Green"));
  EXPECT_FALSE(q.IsAnswer(nullptr));
  q.answer = 2;
  EXPECT_FALSE(q.IsAnswer("green")) << "an index past the options";
}

}  // namespace
