#include <gtest/gtest.h>
#include <evplat/dbghelp/dbghelp.h>
#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>

#include <csignal>
#include <string>
#include <vector>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "sdk/base/base_test_support.h"

using ev_base::EvLogOutput;
using ev_base::SmartPtr;
using evtest::EventCapture;

namespace {

class AssertBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\nName = boxed\n", nullptr, nullptr)) << evBaseError;
    GetBaseLog()->AddOutput(SmartPtr<EvLogOutput>(new EventCapture(&m_events)));
  }
  void TearDown() override {
    EvPlatSetMessageBoxAnswer(0);
    evBaseExit();
  }
  std::vector<EvLogEvent> m_events;
  std::vector<EvLogEvent> m_rootEvents;
};

TEST_F(AssertBoxTest, IgnoreLogsAndGoesOn) {
  EvPlatSetMessageBoxAnswer(IDIGNORE);
  EXPECT_EQ(EvAssertBox("a==b", "x.cpp", 10), 0);
  ASSERT_GE(m_events.size(), 1u);
  EXPECT_EQ(m_events[0].m_message, "assert Failed: [a==b], File [x.cpp], Line [10]\n");
  EXPECT_EQ(m_events[0].m_priority, EV_LOG_ERRO);
  EXPECT_EQ(m_events[0].m_category, "Base");
}

TEST_F(AssertBoxTest, TheBoxNamesTheApplication) {
  EvPlatSetMessageBoxAnswer(IDIGNORE);
  std::vector<EvLogEvent>& rootEvents = m_rootEvents;
  g_pEvBase->GetRootLog()->AddOutput(SmartPtr<EvLogOutput>(new EventCapture(&rootEvents)));
  EvAssertBox("p!=NULL", "y.cpp", 7);
  // The first line is the Base category's, passed up; the box text follows.
  ASSERT_EQ(rootEvents.size(), 2u);
  EXPECT_EQ(rootEvents[1].m_message,
            "assert Failed!: boxed:\n[p!=NULL]\nFile [y.cpp]\nLine [7]\n");
}

// What the box saw of the thread's queue while it showed.
bool g_quitSeenByTheBox = false;
void LookForQuit(const char*, const char*) {
  MSG msg;
  g_quitSeenByTheBox = PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

TEST_F(AssertBoxTest, APendingQuitWaitsTillTheBoxIsGone) {
  EvPlatSetMessageBoxAnswer(IDIGNORE);
  EvPlatSetMessageBoxHook(LookForQuit);
  PostQuitMessage(7);
  g_quitSeenByTheBox = true;
  EXPECT_EQ(EvAssertBox("a==b", "x.cpp", 10), 0);
  EvPlatSetMessageBoxHook(nullptr);
  EXPECT_FALSE(g_quitSeenByTheBox);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  // Nothing posted, nothing made up.
  EvPlatSetMessageBoxHook(LookForQuit);
  EvAssertBox("a==b", "x.cpp", 11);
  EvPlatSetMessageBoxHook(nullptr);
  EXPECT_FALSE(g_quitSeenByTheBox);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(AssertBoxTest, TheActiveWindowOwnsTheBox) {
  EvPlatSetMessageBoxAnswer(IDIGNORE);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"assertbox";
  RegisterClassExW(&wc);
  HWND window = CreateWindowExW(0, u"assertbox", u"main", WS_VISIBLE | WS_CAPTION, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  SetActiveWindow(window);
  ASSERT_EQ(GetActiveWindow(), window);
  EvAssertBox("a==b", "x.cpp", 10);
  EXPECT_EQ(EvPlatLastMessageBoxOwner(), window);
  DestroyWindow(window);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  ASSERT_EQ(GetActiveWindow(), nullptr);
  EvAssertBox("a==b", "x.cpp", 12);
  EXPECT_EQ(EvPlatLastMessageBoxOwner(), nullptr);
  UnregisterClassW(u"assertbox", nullptr);
}

TEST(AssertBoxDeathTest, RetryStopsAtABreakpoint) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        EvPlatSetMessageBoxAnswer(IDRETRY);
        EvAssertBox("x", "z.cpp", 1);
        exit(0);
      },
      ::testing::KilledBySignal(SIGTRAP), "");
}

TEST(FatalSystemErrorDeathTest, ShowsTheErrorAndExitsWithItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetLastError(ERROR_FILE_NOT_FOUND);
        EvFatalSystemError("CreateFile");
      },
      ::testing::ExitedWithCode(2), "CreateFile failed with error 2: ");
}

// ---- call stacks -------------------------------------------------------------------------

// A chain of our own frames deeper than any capture, so the walk never has to
// leave code built with frame pointers.
__attribute__((noinline)) void CaptureHere(uintptr_t* frames, int n, int depth) {
  if (depth > 0)
    CaptureHere(frames, n, depth - 1);
  else
    EvCaptureCallStack(frames, n);
  __asm__ volatile("" ::: "memory");  // not a tail call: keep the frame
}

__attribute__((noinline)) std::string TextHere(int depth) {
  std::string text = depth > 0 ? TextHere(depth - 1) : std::string(g_pEvBase->CallStackText(4));
  __asm__ volatile("" ::: "memory");
  return text;
}

TEST(CallStack, CaptureStoresTheCallersReturnAddresses) {
  uintptr_t frames[EV_CALL_STACK_MAX + 1];
  for (auto& f : frames) f = 0xdead;
  CaptureHere(frames, 3, 6);
  EXPECT_NE(frames[0], 0u);
  EXPECT_NE(frames[0], 1u);
  EXPECT_NE(frames[0], 0xdeadu);
  // Three asked for, three stored, nothing written past them.
  EXPECT_NE(frames[1], 0u);
  EXPECT_NE(frames[2], 0u);
  // The recursion returns to one place: the inner frames share an address.
  EXPECT_EQ(frames[1], frames[2]);
  EXPECT_EQ(frames[3], 0xdeadu);
}

TEST(CallStack, DepthIsCappedAtFive) {
  uintptr_t frames[EV_CALL_STACK_MAX + 2];
  for (auto& f : frames) f = 0xdead;
  CaptureHere(frames, 40, 8);
  for (int i = 0; i < EV_CALL_STACK_MAX; ++i) EXPECT_GT(frames[i], 1u);
  EXPECT_EQ(frames[EV_CALL_STACK_MAX], 0xdeadu);
}

TEST(CallStack, TextHasOneLinePerFrame) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr));
  std::string text = TextHere(6);
  EXPECT_EQ(text, std::string(GetTempTextBuffer()));
  int lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, 4) << text;
  EXPECT_EQ(text.rfind("    ", 0), 0u) << text;
  EXPECT_EQ(g_pEvBase->CallStackText(0), std::string());
  evBaseExit();
}

TEST(CallStack, TextOfAnIncompleteWalkStartsWithTheHint) {
  char out[2048];
  uintptr_t broken[] = {1, 0};
  EXPECT_STREQ(EvCallStackText(broken, 5, out, sizeof out),
               "HINT: The following call stack may be incomplete.\n");
  uintptr_t empty[] = {0};
  EXPECT_STREQ(EvCallStackText(empty, 5, out, sizeof out), "");
}

TEST(CallStack, UnknownAddressesSayWhatIsMissing) {
  char out[2048];
  uintptr_t frames[] = {0x10, 0};
  std::string text = EvCallStackText(frames, 1, out, sizeof out);
  EXPECT_EQ(text, "    0x00000010 (File and line number not available): (Function name unavailable)\r\n");
}

TEST(CallStack, TextStaysWithinItsBuffer) {
  char out[32];
  uintptr_t frames[] = {0x10, 0x20, 0x30, 0};
  EvCallStackText(frames, 3, out, sizeof out);
  EXPECT_EQ(strlen(out), 31u);
}

// A line source for the call-stack texts: each address names its file.
struct FakeLine {
  DWORD64 address;
  const char* file;
  DWORD line;
};
const FakeLine kFakeLines[] = {
    {0x1000, "F:\\VS\\CRT\\SRC\\DBGHEAP.C", 1},
    {0x2000, "f:\\sp\\vctools\\crt\\NEW.CPP", 2},
    {0x3000, "D:\\Game\\Src\\Item.CPP", 42},
    {0x4000, "/usr/src/glibc/malloc/malloc.c", 3},
};
BOOL FakeLineLookup(DWORD64 address, const char** file, DWORD* line) {
  for (const FakeLine& f : kFakeLines)
    if (f.address == address) {
      *file = f.file;
      *line = f.line;
      return TRUE;
    }
  return FALSE;
}

TEST(CallStack, FramesInTheAllocatorsFilesAreLeftOut) {
  EvPlatSetLineLookup(FakeLineLookup);
  char out[2048];
  uintptr_t allocatorOnly[] = {0x1000, 0x2000, 0x4000, 0};
  std::string onlyAllocators = EvCallStackText(allocatorOnly, 5, out, sizeof out);
  uintptr_t mixed[] = {0x1000, 0x3000, 0x2000, 0x5000, 0};
  std::string mixedText = EvCallStackText(mixed, 5, out, sizeof out);
  EvPlatSetLineLookup(nullptr);
  EXPECT_EQ(onlyAllocators, "");
  // The file is printed in lower case; an address without a line says so.
  EXPECT_EQ(mixedText,
            "    d:\\game\\src\\item.cpp (42): (Function name unavailable)\r\n"
            "    0x00005000 (File and line number not available): (Function name unavailable)\r\n");
}

struct AllocatorCase {
  const char* file;
  bool skipped;
};

class AllocatorSourceTest : public ::testing::TestWithParam<AllocatorCase> {};

TEST_P(AllocatorSourceTest, AllocatorFramesAreSkipped) {
  EXPECT_EQ(EvIsAllocatorSource(GetParam().file), GetParam().skipped);
}

INSTANTIATE_TEST_SUITE_P(
    All, AllocatorSourceTest,
    ::testing::Values(AllocatorCase{"f:\\vs\\crt\\src\\dbgheap.c", true},
                      AllocatorCase{"/usr/src/glibc/malloc/malloc.c", true},
                      AllocatorCase{"c:\\mfc\\afxmem.cpp", true}, AllocatorCase{"new.cpp", true},
                      AllocatorCase{"newaop.cpp", true}, AllocatorCase{"sdk/base/src/core/ev_log.cpp", false},
                      AllocatorCase{"game/renew.cpp", true}, AllocatorCase{nullptr, false}));

}  // namespace
