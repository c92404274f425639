// The sample client's task files load through the task system after the
// NPC system: the elder gives and takes the wolf task, whose texts come
// from the language's description table, and gives the question task.
#include <unistd.h>

#include "shared/gs_task/task_test_support.h"

namespace {

class TaskSampleDataTest : public tasktest::TaskTest {
 protected:
  void SetUp() override {
    npctest::NpcTest::SetUp();
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/local", "local"), 0);
    ASSERT_TRUE(StartLocalize()) << All();
    lines.clear();
  }
};

TEST_F(TaskSampleDataTest, TheSampleTaskLoadsLinkedToTheElder) {
  ASSERT_TRUE(StartSystems("npc = \"CGsNpcTest\"\ntask = \"CGameSystemTaskTest\"\n")) << All();
  for (const std::string& line : lines) EXPECT_NE(line.compare(0, 5, "ERRO "), 0) << line;
  const STaskInfo* task = GetTaskInfo(1);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->acceptNpc, 101);
  EXPECT_EQ(task->finishNpc, 101);
  EXPECT_FALSE(task->name.empty());
  EXPECT_FALSE(task->talkAccept.empty());
  EXPECT_EQ(task->killNpcId, std::vector<int32_t>{201});
  EXPECT_EQ(task->rewardFixExpr.size(), 1u);
  EXPECT_EQ(task->rewardFixExpExpr.size(), 1u);
  EXPECT_TRUE(task->IsOneOffTask());
  // The elder's second task asks three questions and allows two failures.
  const STaskInfo* quiz = GetTaskInfo(2);
  ASSERT_NE(quiz, nullptr);
  EXPECT_EQ(quiz->acceptNpc, 101);
  EXPECT_EQ(quiz->relatedType, 5);
  EXPECT_EQ(quiz->questInfo[1], 3);
  EXPECT_EQ(quiz->questInfo[2], 2);
  EXPECT_FALSE(quiz->name.empty());
  EXPECT_EQ(g_YiNianTask_MaxCount, 3);
}

}  // namespace
