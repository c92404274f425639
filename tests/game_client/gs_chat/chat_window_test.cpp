// The chat window over the sample world layout: faces, pages and their
// filters, the line limit of a page, shortcuts and the private form in the
// input line, quoting items, centre messages and the frame's fading.
#include <gtest/gtest.h>

#include <evplat/win32/user.h>
#include <evplat/win32/user_null.h>

#include "chat_client_fixture.h"
#include "client_events.h"
#include "graph/window.h"
#include "ui_test_support.h"
#include "gs_chat/gs_chat_clt_ui_sys_info.h"
#include "ui/ui_damage_stat.h"
#include "shared/gs_creature/game_user.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_form.h"
#include "ui/widgets/evui_label.h"
#include "ui/ui_events.h"
#include "ui/widgets/evui_scrollbar.h"
#include "game_client.h"
#include "ui/ui_shortcut.h"

namespace chatclt {
namespace {

bool SameRect(const ui::SUiRect& r, int l, int t, int rt, int b) {
  return r.left == l && r.top == t && r.right == rt && r.bottom == b;
}

TEST_F(ChatClientTest, TheInterfaceRestoreMovesTheMessageFrameBackAndEscapeClosesTheInput) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CChatUi& ui = chat->GetChatUi();
  ui::EvUiWidget* frame = ui.GetMoveFrame();
  ASSERT_NE(frame, nullptr);
  const ui::SUiRect home = frame->GetRect();
  frame->MoveTo(ui::SUiPoint(home.left + 40, home.top - 30), true, true);
  ASSERT_NE(frame->GetRect().left, home.left);
  // As the interface settings' restore button raises it.
  GetEventBroadcast()->BroadcastEvent0(&g_evRestoreUIWindow);
  EXPECT_EQ(frame->GetRect().left, home.left);
  EXPECT_EQ(frame->GetRect().top, home.top);
  auto* input = dynamic_cast<ui::EvUiForm*>(ui.GetChatFrame());
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(input->m_bEscapeHide);
}

TEST_F(ChatClientTest, AFaceRowGivesItsFrameRectanglesAndItsButtonInThePanel) {
  ASSERT_NE(StartChat(), nullptr) << All();
  const std::vector<SChatFace>& faces = chat->GetChatUi().GetFaces();
  ASSERT_EQ(faces.size(), 1u);
  const SChatFace& face = faces[0];
  EXPECT_EQ(face.id, 1);
  ASSERT_EQ(face.frames.size(), 2u);
  EXPECT_TRUE(SameRect(face.frames[0], 0, 0, 23, 23));
  EXPECT_TRUE(SameRect(face.frames[1], 24, 0, 47, 23));
  EXPECT_TRUE(SameRect(face.target, 10, 20, 33, 43));
  ASSERT_NE(face.button, nullptr);
  ASSERT_NE(face.sequence, nullptr);
  EXPECT_EQ(face.sequence->GetFrameCount(), 2);
  EXPECT_EQ(face.sequence->GetInterval(), 100);
  // Written into a line, at most the configured number per line.
  chat->OnSystemChat(SYSTEM, "#1#1#9");
  int sequences = 0;
  for (const ui::SUiRichTextItem& item :
       chat->GetChatUi().GetPages()[0].m_pWriter->m_pEditBox->GetLine(0)->items)
    if (item.kind == ui::SUiRichTextItem::SEQUENCE) ++sequences;
  EXPECT_EQ(sequences, 2);
}

TEST_F(ChatClientTest, BrokenFaceRowsAreSkippedWithALine) {
  clienttest::Put("local/common/chat/face_info.csv",
                  "ID,ImageName,SourcePosition,Size,TargetPosition\n"
                  "1,uitex_201,0;0;24,24;24,10;20\n"
                  "2,uitex_201,0;0,24,10;20\n"
                  "3,uitex_201,0;0,24;24,10\n"
                  "4,uitex_201,,24;24,10;20\n"
                  "5,uitex_201,0;0,24;24,1;2\n");
  ASSERT_NE(StartChat(), nullptr) << All();
  const std::vector<SChatFace>& faces = chat->GetChatUi().GetFaces();
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].id, 5);
  EXPECT_EQ(Count("WARN [CChatUi::Init] face row"), 4) << All();
  // A face id the table does not hold writes nothing.
  chat->OnSystemChat(SYSTEM, "#1");
  for (const ui::SUiRichTextItem& item :
       chat->GetChatUi().GetPages()[0].m_pWriter->m_pEditBox->GetLine(0)->items)
    EXPECT_NE(item.kind, ui::SUiRichTextItem::SEQUENCE);
}

TEST_F(ChatClientTest, PageFiltersHideTheirChannelsAndNumbersOfNoChannelAreSkipped) {
  clienttest::Put("local/common/chat/channel_page.csv",
                  "ID,UiName,FilterList,ForbidChange,SendChannel\n0,All,,7,1\n1,Two,1;\t10,,5\n2,Odd,99,,1\n"
                  "3,Three,,,1\n4,Sys,,,7\n");
  ASSERT_NE(StartChat(), nullptr) << All();
  EXPECT_TRUE(Logged("WARN [CChatUi::Init] page row 3: FilterList names no channel 99, skipped\n")) << All();
  const std::vector<CChatPage>& pages = chat->GetChatUi().GetPages();
  EXPECT_EQ(*pages[1].m_pFilter, (std::vector<std::string>{"say", "world"}));
  EXPECT_TRUE(pages[2].m_pFilter->empty());
  chat->OnChat(SAY, 0x20, 1, "Bob", "said");
  chat->OnChat(WORLD, 0x20, 1, "Bob", "to all");
  chat->OnChat(PRIVATE, 0x20, 1, "Bob", "to you");
  EXPECT_EQ(LineCount(0), 3);
  EXPECT_EQ(LineCount(1), 1);
  EXPECT_EQ(Words(1), "to you");
  EXPECT_EQ(LineCount(2), 3);
}

// The sample channels and pages: the fight's lines, on their own channel,
// go to the system pane of the statistics window alone, while a system
// line reaches every page.
TEST_F(ChatClientTest, TheSampleFightChannelFillsTheSystemPaneAloneAndSystemLinesEveryPage) {
  for (const char* file : {"local/common/chat/channel_info.csv", "local/common/chat/channel_page.csv"})
    clienttest::Put(file, clienttest::Read(std::string(EV_CLIENT_DIR "/") + file));
  ASSERT_NE(StartChat(), nullptr) << All();
  const std::vector<CChatPage>& pages = chat->GetChatUi().GetPages();
  ASSERT_EQ(pages.size(), 5u);
  const int fight = 8;
  CChannelPtr channel = GetChannel(fight);
  ASSERT_NE(channel.Get(), nullptr);
  chat->OnChat(fight, 0, 0, "", "blow");
  EXPECT_EQ(LineCount(4), 1);
  EXPECT_NE(Words(4).find("blow"), std::string::npos) << Words(4);
  for (int page = 0; page < 4; ++page) EXPECT_EQ(LineCount(page), 0) << page;
  chat->OnSystemChat(SYSTEM, "told");
  for (int page = 0; page < 5; ++page) EXPECT_NE(Words(page).find("told"), std::string::npos) << page;
}

TEST_F(ChatClientTest, FilterButtonsFollowThePageAndEditItsFilter) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CChatUi& ui = chat->GetChatUi();
  ui::EvUiCheckButton* sayFilter =
      dynamic_cast<ui::EvUiCheckButton*>(clienttest::FindUiWidget("layWorld.frChannelFilter.cbFilterSay"));
  ASSERT_NE(sayFilter, nullptr);
  EXPECT_EQ(sayFilter->getText(), "say");
  EXPECT_TRUE(sayFilter->GetChecked());
  // Page 1 hides say and world; private may not be changed there.
  ui.OnPageTab(ui.GetPages()[1].m_pTabButton, nullptr);
  EXPECT_FALSE(sayFilter->GetChecked());
  ui::EvUiWidget* privateFilter = clienttest::FindUiWidget("layWorld.frChannelFilter.cbFilterPrivate");
  EXPECT_TRUE(privateFilter->getEnable());
  // Back to page 0 and hide say there by unchecking its button.
  ui.OnPageTab(ui.GetPages()[0].m_pTabButton, nullptr);
  EXPECT_TRUE(sayFilter->GetChecked());
  sayFilter->SetChecked(false);
  ui.OnButtonClick(sayFilter, nullptr);
  ui.OnButtonClick(sayFilter, nullptr);
  EXPECT_EQ(*ui.GetPages()[0].m_pFilter, (std::vector<std::string>{"say"}));
  chat->OnChat(SAY, 0x20, 1, "Bob", "hidden");
  EXPECT_EQ(LineCount(0), 0);
  sayFilter->SetChecked(true);
  ui.OnButtonClick(sayFilter, nullptr);
  EXPECT_TRUE(ui.GetPages()[0].m_pFilter->empty());
}

TEST_F(ChatClientTest, ChoosingAPageShowsItsBoxAndTakesItsSendChannel) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CChatUi& ui = chat->GetChatUi();
  ui.OnPageTab(ui.GetPages()[3].m_pTabButton, nullptr);
  EXPECT_TRUE(ui.GetPages()[3].m_pTabButton->GetChecked());
  EXPECT_FALSE(ui.GetPages()[0].m_pTabButton->GetChecked());
  EXPECT_TRUE(ui.GetPages()[3].m_pWriter->m_pEditBox->getVisible());
  EXPECT_FALSE(ui.GetPages()[0].m_pWriter->m_pEditBox->getVisible());
  EXPECT_TRUE(ui.GetSendChannel()->IsNetFlag(WORLD));
  EXPECT_EQ(ui.GetInputPrefix()->getText(), "[World]");
}

TEST_F(ChatClientTest, APageKeepsAtMost512LinesAndDropsTheOldestHundred) {
  ASSERT_NE(StartChat(), nullptr) << All();
  for (int i = 0; i < 512; ++i) chat->OnSystemChat(SYSTEM, ("line " + std::to_string(i)).c_str());
  EXPECT_EQ(LineCount(0), 512);
  chat->OnSystemChat(SYSTEM, "line 512");
  EXPECT_EQ(LineCount(0), 413);
  EXPECT_EQ(Words(0), "line 512");
  const ui::SUiRichTextLine* first = chat->GetChatUi().GetPages()[0].m_pWriter->m_pEditBox->GetLine(0);
  EXPECT_EQ(first->items.back().text, "line 100");
  // The frame's scroll bar covers the lines and follows the end.
  ui::EvUiScrollBarV* bar = dynamic_cast<ui::EvUiScrollBarV*>(clienttest::FindUiWidget("layWorld.frMove.sbChatInfo"));
  ASSERT_NE(bar, nullptr);
  EXPECT_GT(bar->m_iMaximum, 0);
  EXPECT_EQ(bar->GetScrollPos(), bar->m_iMaximum);
}

TEST_F(ChatClientTest, TheSystemPaneScrollsItsBoxAndFlickersAwayFromTheEnd) {
  ASSERT_NE(StartChat(), nullptr) << All();
  ASSERT_NE(g_pUiSysInfo, nullptr);
  ui::EvUiScrollBarV* bar = g_pUiSysInfo->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  ui::EvUiWidget* jump = g_pUiSysInfo->GetJumpButton();
  ASSERT_NE(jump, nullptr);
  EXPECT_NE(jump->GetFlickerImage(), nullptr);
  for (int i = 0; i < 40; ++i) chat->OnSystemChat(SYSTEM, ("system " + std::to_string(i)).c_str());
  ASSERT_GT(bar->m_iMaximum, 0);
  EXPECT_EQ(bar->GetScrollPos(), bar->m_iMaximum);
  EXPECT_FALSE(jump->IsFlickerShown());
  bar->SetScrollPos(0);
  g_pUiSysInfo->OnScroll(bar, nullptr);
  EXPECT_TRUE(jump->IsFlickerShown());
  g_pUiSysInfo->OnJumpToEnd(jump, nullptr);
  EXPECT_EQ(bar->GetScrollPos(), bar->m_iMaximum);
  EXPECT_FALSE(jump->IsFlickerShown());
}

// Both panes placed at the start of the int range, as a layout may place
// their frames: the lines that follow the end of the box shift up by the
// bar's position, past the range's start (where those above it stop), and
// the last one still ends in the box; scrolled back to the top, the first
// line starts the box again.
struct PaneAtTheStartCase {
  const char* frame;
  bool system;  // the system pane (its own handler) or page 0 of the chat window
};

class ChatPaneRangeTest : public ChatClientTest, public ::testing::WithParamInterface<PaneAtTheStartCase> {};

TEST_P(ChatPaneRangeTest, APaneAtTheStartOfTheRangeKeepsItsLastLineInItsBox) {
  const PaneAtTheStartCase& c = GetParam();
  ASSERT_NE(StartChat(), nullptr) << All();
  ui::EvUiWidget* frame = clienttest::FindUiWidget(c.frame);
  ASSERT_NE(frame, nullptr);
  frame->MoveTo(ui::SUiPoint(frame->GetRect().left, INT32_MIN), true, true);
  ui::EvUiEditBox* box =
      c.system ? g_uiDamageStat.GetGameInfoBox() : chat->GetChatUi().GetPages()[0].m_pWriter->m_pEditBox;
  ASSERT_NE(box, nullptr);
  ui::EvUiScrollBarV* bar = c.system ? g_pUiSysInfo->GetScrollBar()
                                     : dynamic_cast<ui::EvUiScrollBarV*>(
                                           clienttest::FindUiWidget("layWorld.frMove.sbChatInfo"));
  ASSERT_NE(bar, nullptr);
  ASSERT_LT(box->GetTextRect().top, INT32_MIN + 100);
  for (int i = 0; i < 40; ++i) chat->OnSystemChat(SYSTEM, ("system " + std::to_string(i)).c_str());
  ASSERT_EQ(box->GetLineCount(), 40);
  ASSERT_GT(bar->m_iMaximum, 0);
  EXPECT_EQ(bar->GetScrollPos(), bar->m_iMaximum);
  const ui::SUiRect& text = box->GetTextRect();
  const ui::SUiRichTextLine* last = box->GetLine(39);
  EXPECT_GE(last->rect[1], text.top);
  EXPECT_LE(last->rect[3], text.bottom);
  EXPECT_EQ(last->items.back().text, "system 39");
  // The bar's handler shifts the lines back.
  bar->SetScrollPos(0);
  EXPECT_EQ(box->GetLine(0)->rect[1], text.top);
  EXPECT_LE(box->GetLine(0)->rect[3], text.bottom);
  EXPECT_EQ(box->GetLine(0)->items.back().text, "system 0");
}

// A box stretched across the whole range holds every line: its bar has
// nothing to scroll, however many lines come.
TEST_P(ChatPaneRangeTest, ABoxAcrossTheRangeHoldsEveryLineWithoutScrolling) {
  const PaneAtTheStartCase& c = GetParam();
  ASSERT_NE(StartChat(), nullptr) << All();
  ui::EvUiEditBox* box =
      c.system ? g_uiDamageStat.GetGameInfoBox() : chat->GetChatUi().GetPages()[0].m_pWriter->m_pEditBox;
  ASSERT_NE(box, nullptr);
  ui::EvUiScrollBarV* bar = c.system ? g_pUiSysInfo->GetScrollBar()
                                     : dynamic_cast<ui::EvUiScrollBarV*>(
                                           clienttest::FindUiWidget("layWorld.frMove.sbChatInfo"));
  ASSERT_NE(bar, nullptr);
  box->SetRect(ui::SUiRect(box->GetRect().left, INT32_MIN, box->GetRect().right, INT32_MAX), true, true, true);
  ASSERT_EQ(box->GetTextRect().Height(), INT32_MAX);
  for (int i = 0; i < 40; ++i) chat->OnSystemChat(SYSTEM, ("system " + std::to_string(i)).c_str());
  ASSERT_EQ(box->GetLineCount(), 40);
  EXPECT_EQ(bar->m_iMaximum, 0);
  EXPECT_EQ(bar->GetScrollPos(), 0);
  EXPECT_EQ(box->GetLine(0)->rect[1], box->GetTextRect().top);
  EXPECT_EQ(box->GetLine(39)->items.back().text, "system 39");
}

INSTANTIATE_TEST_SUITE_P(Panes, ChatPaneRangeTest,
                         ::testing::Values(PaneAtTheStartCase{"layWorld.frMove", false},
                                           PaneAtTheStartCase{"layWorld.frmValueStatistics", true}));

TEST_F(ChatClientTest, SendersLinkToPrivateChatAndNpcNamesDoNot) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CChatUi& ui = chat->GetChatUi();
  chat->OnChat(SAY, 0x20, 5, "Bob", "hi");
  chat->OnChat(SAY, 0, 6, "(npc)Guard", "halt");
  chat->OnChat(SAY, 0, 7, "(npc)", "who");
  ui::EvUiEditBox* box = ui.GetPages()[0].m_pWriter->m_pEditBox;
  const ui::SUiRichTextItem& bob = box->GetLine(0)->items[0];
  EXPECT_EQ(bob.text, "[Say]Bob:");
  ASSERT_NE(ui.FindSenderName(bob.param1), nullptr);
  EXPECT_EQ(*ui.FindSenderName(bob.param1), "Bob");
  EXPECT_EQ(bob.param2, 1);
  const ui::SUiRichTextItem& guard = box->GetLine(1)->items[0];
  EXPECT_EQ(guard.text, "[Say]Guard:");
  EXPECT_EQ(guard.param2, 0);
  EXPECT_EQ(box->GetLine(2)->items[0].text, "[Say](npc):");
}

TEST_F(ChatClientTest, ShortcutsSwitchTheChannelAndThePrivateFormNeedsANameOfThreeBytes) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CChatUi& ui = chat->GetChatUi();
  Type("/w hello", false);
  EXPECT_TRUE(ui.GetSendChannel()->IsNetFlag(WORLD));
  EXPECT_EQ(ui.GetInputBox()->getText(), "hello");
  ui.GetInputBox()->SetTextString("");
  Type("/s", true);
  EXPECT_TRUE(ui.GetSendChannel()->IsNetFlag(SAY));
  EXPECT_EQ(ui.GetInputBox()->getText(), "");
  ui.GetInputBox()->SetTextString("");
  Type("/Bo word", false);
  EXPECT_TRUE(ui.GetSendChannel()->IsNetFlag(SAY));
  EXPECT_EQ(ui.GetInputBox()->getText(), "/Bo word");
  ui.GetInputBox()->SetTextString("");
  Type("/Bob word", false);
  EXPECT_TRUE(ui.GetSendChannel()->IsNetFlag(PRIVATE));
  EXPECT_EQ(ui.GetPrivateTarget(), "Bob");
  EXPECT_EQ(ui.GetInputBox()->getText(), "word");
  EXPECT_EQ(ui.GetInputPrefix()->getText(), "To Bob:");
}

TEST_F(ChatClientTest, StartPrivateChatTakesTheNameAfterSpacesAndSlashes) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CChatUi& ui = chat->GetChatUi();
  struct Case {
    const char* input;
    const char* target;
    const char* rest;
  };
  const Case cases[] = {{"  //Ann word", "Ann", "word"}, {"/Cid", "Cid", ""}, {"/ ", "Cid", "/"}, {"", "Cid", "/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ui.GetInputBox()->SetTextString(c.input);
    ui.StartPrivateChat();
    EXPECT_EQ(ui.GetPrivateTarget(), c.target);
    EXPECT_EQ(ui.GetInputBox()->getText(), c.rest);
  }
}

TEST_F(ChatClientTest, CentreMessagesShowNewestFirstForFiveSeconds) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CChatUi& ui = chat->GetChatUi();
  const std::vector<ui::EvUiWidget*>& labels = ui.GetCenterLabels();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0]->GetTextColor(), CChatUi::CENTER_COLOR);
  ui.AddCenterMessage("one");
  chat->Update(1000);
  ui.AddCenterMessage("two");
  chat->Update(1000);
  ui.AddCenterMessage("three");
  chat->Update(1000);
  ui.AddCenterMessage("four");  // pushes "one" out
  chat->Update(1);
  EXPECT_EQ(labels[0]->getText(), "four");
  EXPECT_EQ(labels[1]->getText(), "three");
  EXPECT_EQ(labels[2]->getText(), "two");
  for (ui::EvUiWidget* label : labels) EXPECT_TRUE(label->getVisible());
  // "two" came at 1000 and goes after 6000.
  chat->Update(6000 - 3001);
  EXPECT_TRUE(labels[2]->getVisible());
  chat->Update(1);
  EXPECT_FALSE(labels[2]->getVisible());
  EXPECT_TRUE(labels[1]->getVisible());
  chat->Update(1000);
  EXPECT_FALSE(labels[1]->getVisible());
  chat->Update(1000);
  EXPECT_FALSE(labels[0]->getVisible());
}

// The prefix label grows to its text inside its own text margins, so the
// label draws the whole prefix, never a cut one.
TEST_F(ChatClientTest, TheInputPrefixLabelHoldsItsWholeText) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CChatUi& ui = chat->GetChatUi();
  ui::EvUiLabel* label = dynamic_cast<ui::EvUiLabel*>(ui.GetInputPrefix());
  ASSERT_NE(label, nullptr);
  ASSERT_GT(label->GetMarginX(), 0);
  for (const char* name : {"[Say]", "[World]"}) {
    SCOPED_TRACE(name);
    ui.SetInputPrefix(name, 0xFFFFFFFFu, "");
    const ui::SUiRect& area = label->GetRememberedRect();
    const int32_t room = area.right - area.left + 1;
    EXPECT_EQ(label->FitText(label->getText(), room), label->getText());
    const ui::SUiRect& r = label->GetRect();
    ui::IUiFont* font = ui::EvUiGetDesktop().GetFontManager()->GetDefaultFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(r.right - r.left, 2 * label->GetMarginX() + font->GetTextWidth(name, -1, 0));
  }
}

// A notice is drawn after every window, also after one that had the focus
// (the desktop draws those after the layers), and the hint stays last.
TEST_F(ChatClientTest, CentreMessagesAreDrawnAboveAFocusedWindow) {
  ASSERT_NE(StartChat(), nullptr) << All();
  ASSERT_TRUE(g_pUiMain->SetupTopWidgets());
  ui::EvUiWidget* window = clienttest::FindUiWidget("layWorld.frmAll");
  ASSERT_NE(window, nullptr);
  window->ShowAndFocus();
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  ASSERT_GE(desktop.GetFocusHistory()->IndexOfId(window->getId()), 0);
  ui::EvUiWidgetContainer* top = desktop.GetTopRenderWidgets();
  const std::vector<ui::EvUiWidget*>& labels = chat->GetChatUi().GetCenterLabels();
  ASSERT_EQ(labels.size(), 3u);
  ASSERT_NE(desktop.GetDefaultHint(), nullptr);
  const int hint = top->IndexOfId(desktop.GetDefaultHint()->getId());
  for (ui::EvUiWidget* label : labels) {
    const int at = top->IndexOfId(label->getId());
    EXPECT_GE(at, 0) << label->GetFullName();
    EXPECT_LT(at, hint) << label->GetFullName();
  }
  // A second set-up (entering the world again) lists each notice once.
  chat->GetChatUi().Exit();
  ASSERT_TRUE(chat->GetChatUi().Init());
  int listed = 0;
  for (int i = 0; i < top->GetCount(); ++i)
    if (top->GetAt(i) == labels.front()) ++listed;
  EXPECT_EQ(listed, 1);
}

TEST_F(ChatClientTest, TheFrameFadesInUnderTheMouseAndOutWhenItLeaves) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CChatUi& ui = chat->GetChatUi();
  ui::EvUiWidget* frame = ui.GetMoveFrame();
  ui::EvUiWidget* handle = ui.GetExtendSysInfo();
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  auto alpha = [&] { return frame->GetBackgroundColor() >> 24; };
  chat->Update(16);
  EXPECT_EQ(ui.GetFadeState(), 0);
  EXPECT_FLOAT_EQ(handle->GetTransparency(), 0.4f);
  EXPECT_EQ(alpha(), 56u);  // 0.4 x 140
  const ui::SUiRect r = frame->GetRect();
  desktop.OnMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  chat->Update(300);
  EXPECT_EQ(ui.GetFadeState(), 1);
  EXPECT_FLOAT_EQ(handle->GetTransparency(), 0.4f);
  chat->Update(100);  // 400 ms into fading in
  EXPECT_NEAR(handle->GetTransparency(), 300 / 700.0f + 0.4f, 1e-5);
  // Leaving at 400 ms fades out from 900 ms.
  desktop.OnMouseMove(r.right + 50, r.top - 50);
  chat->Update(1);
  EXPECT_EQ(ui.GetFadeState(), 3);
  EXPECT_NEAR(handle->GetTransparency(), 1.0f - (901 - 300) / 700.0f + 0.4f, 1e-5);
  chat->Update(100);
  EXPECT_EQ(ui.GetFadeState(), 0);
  EXPECT_FLOAT_EQ(handle->GetTransparency(), 0.4f);
  // All the way in: full opacity and background alpha 140.
  desktop.OnMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  chat->Update(600);
  chat->Update(500);
  chat->Update(16);
  EXPECT_EQ(ui.GetFadeState(), 2);
  EXPECT_FLOAT_EQ(handle->GetTransparency(), 1.0f);
  EXPECT_EQ(alpha(), 140u);
}

TEST_F(ChatClientTest, TheInputDisplayInsertsSelectedAtTheCursorAndNoticesChanges) {
  ASSERT_NE(StartChat(), nullptr) << All();
  ui::EvUiEditBox* box = chat->GetChatUi().GetInputBox();
  IDoskeyInputImp display(box);
  display.SetText("he");
  EXPECT_FALSE(display.IsChanged());
  display.InsertSelected("llo");
  EXPECT_EQ(box->getText(), "hello");
  EXPECT_EQ(display.GetSelectedText(), "llo");
  EXPECT_FALSE(display.IsChanged());
  // Over the selection.
  display.InsertSelected("lp");
  EXPECT_EQ(box->getText(), "help");
  EXPECT_EQ(display.GetSelectedText(), "lp");
  box->SetTextString("other");
  EXPECT_TRUE(display.IsChanged());
  display.BackspaceAndSync();
  EXPECT_EQ(box->getText(), "othe");
  EXPECT_FALSE(display.IsChanged());
}

TEST_F(ChatClientTest, TypingInTheInputOffersACompletionFromTheCommandHistory) {
  ASSERT_NE(StartChat(), nullptr) << All();
  // The command history holds "\\b" and "\\d" from the table; typing a
  // backslash routes the keys to it.
  Type("\\", false);
  EXPECT_EQ(chat->GetChatUi().GetInputBox()->getText(), "\\d");
  EXPECT_EQ(chat->GetChatUi().GetInputBox()->GetSelectedText(), "d");
  // The up arrow, as the window's handler gets it, cycles the offers.
  ui::SUiEvent up(ui::UIEVENT_KEYDOWN);
  up.Arg1 = VK_UP;
  chat->GetChatUi().OnInputKeyDown(chat->GetChatUi().GetInputBox(), &up);
  EXPECT_EQ(chat->GetChatUi().GetInputBox()->getText(), "\\b");
}

}  // namespace
}  // namespace chatclt

namespace chatclt {
namespace {

TEST_F(ChatClientTest, DraggingTheHandleStopsAtTheLimitsAndMustComeBackOverThem) {
  ASSERT_NE(StartChat(), nullptr) << All();
  CChatUi& ui = chat->GetChatUi();
  ui::EvUiWidget* frame = ui.GetMoveFrame();
  ui::EvUiWidget* handle = ui.GetExtendSysInfo();
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  const ui::SUiRect start = frame->GetRect();
  ASSERT_EQ(start.bottom - start.top + 1, 210);
  ui::SUiEvent move(ui::UIEVENT_MOUSEMOVE);
  int y = 300;
  auto drag = [&](int dy) {
    desktop.OnMouseMove(100, y);
    y += dy;
    desktop.OnMouseMove(100, y);
    ui.OnResizeMove(handle, &move);
  };
  // Not pressed: nothing moves.
  drag(10);
  EXPECT_EQ(frame->GetRect().top, start.top);
  ui.OnResizeDown(handle, nullptr);
  drag(30);
  EXPECT_EQ(frame->GetRect().top, start.top + 30);
  EXPECT_EQ(frame->GetRect().bottom, start.bottom);
  // Down to 161 rows high, and no lower.
  drag(start.bottom - start.top + 1 - 30 - 161);
  EXPECT_EQ(frame->GetRect().bottom - frame->GetRect().top + 1, 161);
  const int32_t lowest = frame->GetRect().top;
  drag(20);
  drag(10);
  EXPECT_EQ(frame->GetRect().top, lowest);
  // Back up over the 30 rows travelled past the limit first.
  drag(-25);
  EXPECT_EQ(frame->GetRect().top, lowest);
  drag(-15);
  EXPECT_EQ(frame->GetRect().top, lowest - 10);
  // Up to the top limit of 390.
  drag(-(lowest - 10 - 390));
  EXPECT_EQ(frame->GetRect().top, 390);
  drag(-5);
  EXPECT_EQ(frame->GetRect().top, 390);
  ui.OnResizeUp(handle, nullptr);
}

}  // namespace
}  // namespace chatclt

namespace chatclt {
namespace {

TEST_F(ChatClientTest, OnAScreen699HighWindowSizeAndGraphMakeTheFrame161RowsHigh) {
  ASSERT_NE(StartChat(), nullptr) << All();
  auto* device = dynamic_cast<uitest::TestRenderDevice*>(ui::EvUiGetDesktop().GetRenderDevice());
  ASSERT_NE(device, nullptr);
  ui::EvUiWidget* frame = chat->GetChatUi().GetMoveFrame();
  const int32_t bottom = frame->GetRect().bottom;
  // A tall screen leaves a frame whose top is below 390 alone.
  GetEventBroadcast()->BroadcastEvent3(&g_evWindowSize, EvArg('p', static_cast<const void*>(nullptr)),
                                       EvArg('i', 1024u), EvArg('i', 768u));
  EXPECT_EQ(frame->GetRect().bottom - frame->GetRect().top + 1, 210);
  device->screen = ui::SUiRect{0, 0, 1023, 698};
  GetEventBroadcast()->BroadcastEvent3(&g_evWindowSize, EvArg('p', static_cast<const void*>(nullptr)),
                                       EvArg('i', 1024u), EvArg('i', 699u));
  EXPECT_EQ(frame->GetRect().bottom, bottom);
  EXPECT_EQ(frame->GetRect().bottom - frame->GetRect().top + 1, 161);
  // Grown again by hand, "Graph" shrinks it the same way; another key does not.
  ui::SUiRect tall = frame->GetRect();
  tall.top = bottom - 209;
  frame->SetRect(tall, false, true, true);
  GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', static_cast<const void*>("Sound")));
  EXPECT_EQ(frame->GetRect().bottom - frame->GetRect().top + 1, 210);
  GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', static_cast<const void*>("Graph")));
  EXPECT_EQ(frame->GetRect().bottom - frame->GetRect().top + 1, 161);
  device->screen = ui::SUiRect{0, 0, 1023, 767};
}

bool Overlap(const ui::SUiRect& a, const ui::SUiRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
std::string RectText(const ui::SUiRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
// Whether the widget paints something of its own: a ground, an outline, a
// picture or a text.
bool Paints(ui::EvUiWidget* w) {
  return (w->GetBackgroundColor() >> 24) != 0 || (w->GetBorderSize() != 0 && w->GetBorderColor() != 0) ||
         w->GetBackgroundImage() || !w->getText().empty();
}
// The shown widgets of a tree that paint, the root among them.
void Painted(ui::EvUiWidget* w, std::vector<ui::EvUiWidget*>& out) {
  if (!w->getVisible()) return;
  if (Paints(w)) out.push_back(w);
  if (ui::EvUiWidgetContainer* children = w->GetChildren())
    for (int i = 0; i < children->GetCount(); ++i)
      if (ui::EvUiWidget* child = children->GetAt(i)) Painted(child, out);
}

// The "^" button folds the action bar's upper row away and brings it back.
// The chat window docks on the bottom panel each time, as high as the
// panel stands (the row's height lower with the row away), and shrinks to
// its least height when the row comes back: at every step nothing of the
// panel is drawn over the chat window, and the window's pages and scroll
// bar stay inside it.
TEST_F(ChatClientTest, TheTopBarButtonLeavesTheChatWindowWholeAboveTheBottomPanel) {
  ASSERT_NE(StartChat(), nullptr) << All();
  client = new CGameClient();
  SetGameClient(client);
  client->GetUserSettings().SetInt("interface.advanced.actionbar", "ShowTopBar", 1, true);
  GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange,
                                       EvArg('s', static_cast<const void*>("interface.advanced.actionbar")));
  CChatUi& ui = chat->GetChatUi();
  ui::EvUiWidget* frame = ui.GetMoveFrame();
  ASSERT_NE(frame, nullptr);
  ui::EvUiWidget* panel = clienttest::FindUiWidget("layWorld.frSystemButton");
  ui::EvUiWidget* topBar = clienttest::FindUiWidget("layWorld.frSystemButton.lbActBar1");
  ui::EvUiWidget* button = clienttest::FindUiWidget("layWorld.frSystemButton.lbActBar0.cbChangeButton");
  ASSERT_TRUE(panel && topBar && button);
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  auto check = [&](bool rowShown, int gap) {
    SCOPED_TRACE(rowShown ? "the upper row shown" : "the upper row folded away");
    ui.Update(16);
    EXPECT_EQ(topBar->getVisible(), rowShown);
    const ui::SUiRect chat = frame->GetRect();
    EXPECT_EQ(chat.bottom, 766 - gap) << RectText(chat);
    std::vector<ui::EvUiWidget*> painted;
    Painted(panel, painted);
    ASSERT_FALSE(painted.empty());
    for (ui::EvUiWidget* w : painted)
      EXPECT_FALSE(Overlap(w->GetRect(), chat))
          << w->GetFullName() << " at " << RectText(w->GetRect()) << " over the chat window at " << RectText(chat);
    std::vector<ui::EvUiWidget*> parts;
    Painted(frame, parts);
    for (ui::EvUiWidget* w : parts) {
      const ui::SUiRect r = w->GetRect();
      EXPECT_TRUE(r.left >= chat.left && r.right <= chat.right && r.top >= chat.top && r.bottom <= chat.bottom)
          << w->GetFullName() << " at " << RectText(r) << " outside the chat window at " << RectText(chat);
    }
  };
  auto press = [&] {
    const ui::SUiRect r = button->GetRect();
    desktop.OnMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    desktop.OnMouseDown(ui::UIMB_LEFT);
    desktop.OnMouseUp(ui::UIMB_LEFT);
  };
  check(true, 125);
  const int32_t height = frame->GetRect().bottom - frame->GetRect().top + 1;
  press();
  check(false, 93);
  EXPECT_EQ(frame->GetRect().bottom - frame->GetRect().top + 1, height);
  press();
  check(true, 125);
  EXPECT_EQ(frame->GetRect().bottom - frame->GetRect().top + 1, 161);
  press();
  check(false, 93);
  SetGameClient(nullptr);
}

}  // namespace
}  // namespace chatclt
