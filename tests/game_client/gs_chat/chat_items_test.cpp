// Items in chat: links in received lines (at most five a message), items
// that do not read, quoting an item into the input line (at most five) and
// sending their references, and the shift-click on a link that quotes it.
#include <gtest/gtest.h>

#include <evplat/win32/user.h>
#include <evplat/win32/user_null.h>

#include "chat_client_fixture.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_names.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_clt_ui.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "ui/evui_desktop.h"
#include "ui/ui_layer_world.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_mediaframe.h"
#include "ui/evui_widgetfactory.h"

namespace chatclt {
namespace {

class ChatItemsTest : public ChatClientTest {
 protected:
  void TearDown() override {
    for (CItemInstance*& item : m_items) CGsItem::DeleteItem(item);
    ChatClientTest::TearDown();
  }
  // Items of those templates written into the list, in order.
  void Fill(ItemListPacket& list, std::initializer_list<uint16_t> ids) {
    list.Reset();
    for (uint16_t id : ids) {
      CItemInstance* item = NewItem(id);
      ASSERT_NE(item, nullptr);
      m_items.push_back(item);
      ASSERT_TRUE(list.AddItem(item));
    }
    list.GetPacket().BeginRead();
  }
  // The link items of page 0 (a long line wraps onto more), as
  // "colour|text|handle".
  std::vector<std::string> Links() {
    std::vector<std::string> out;
    ui::EvUiEditBox* box = chat->GetChatUi().GetPages()[0].m_pWriter->m_pEditBox;
    for (int line = 0; line < box->GetLineCount(); ++line)
    for (const ui::SUiRichTextItem& item : box->GetLine(line)->items)
      if (item.param1 == 0 && item.param2 != 0) {
        char colour[16];
        snprintf(colour, sizeof colour, "%08X", item.color);
        out.push_back(std::string(colour) + "|" + item.text + "|" + std::to_string(item.param2));
      }
    return out;
  }
  std::vector<CItemInstance*> m_items;
};

TEST_F(ChatItemsTest, FiveItemsBecomeFiveLinksInTextOrderAndSixDropTheMessage) {
  ASSERT_NE(StartChat(true), nullptr) << All();
  ItemListPacket list;
  Fill(list, {500, 501, 500, 501, 500});
  chat->OnChatWithItem(SAY, 0x20, 1, "Bob", "a [Shield] b [Sword][Sword] [Shield] c [Sword]", 5, &list.GetPacket());
  const std::string colour = [] {
    char text[16];
    snprintf(text, sizeof text, "%08X", GetItemColorARGB(0));
    return std::string(text);
  }();
  // Each link names its own item: the first Shield of the list, then the Swords in order.
  EXPECT_EQ(Links(), (std::vector<std::string>{colour + "|[Shield]|2", colour + "|[Sword]|1", colour + "|[Sword]|3",
                                               colour + "|[Shield]|4", colour + "|[Sword]|5"}));
  EXPECT_EQ(chat->GetChatItems().size(), 5u);
  EXPECT_TRUE(chat->GetMessageItems().empty());

  const int lines = LineCount(0);
  ItemListPacket six;
  Fill(six, {500, 500, 500, 500, 500, 500});
  chat->OnNextMsgIsGm();
  chat->OnChatWithItem(SAY, 0x20, 1, "Bob", "six", 6, &six.GetPacket());
  EXPECT_EQ(LineCount(0), lines);
  EXPECT_FALSE(chat->IsNextMsgGm());
}

TEST_F(ChatItemsTest, AtMostFiveItemsAreQuotedAndEnterSendsTheirReferences) {
  ASSERT_NE(StartChat(true), nullptr) << All();
  MakeLocalUser();
  CChatUi& ui = chat->GetChatUi();
  ui.ShowInput(true);
  std::vector<uint32_t> serials;
  for (int i = 0; i < 6; ++i) {
    CItemInstance* item = NewItem(500);
    m_items.push_back(item);
    item->m_Serial = 0x100 + static_cast<uint32_t>(i);
    if (i < 5) serials.push_back(item->m_Serial);
    GetEventBroadcast()->BroadcastEvent1(&g_evDisplayItemInChat, EvArg('p', static_cast<const void*>(item)));
  }
  EXPECT_EQ(ui.GetInputBox()->getText(), "[Sword][Sword][Sword][Sword][Sword]");
  Type("", true);
  ASSERT_EQ(sender.sent.size(), 1u) << All();
  EXPECT_EQ(sender.sent[0].name, "c2s_chat_with_item");
  EXPECT_EQ(sender.sent[0].count, 5);
  EXPECT_EQ(sender.sent[0].references, serials);
  EXPECT_EQ(sender.sent[0].text, "[Sword][Sword][Sword][Sword][Sword]");
}

TEST_F(ChatItemsTest, ShiftHeldOnALinkQuotesTheItemIntoTheOpenInput) {
  ASSERT_NE(StartChat(true), nullptr) << All();
  ItemListPacket list;
  Fill(list, {501});
  chat->OnChatWithItem(SAY, 0x20, 1, "Bob", "look [Shield]", 1, &list.GetPacket());
  CChatUi& ui = chat->GetChatUi();
  ui.ShowInput(true);
  ui::EvUiEditBox* box = ui.GetPages()[0].m_pWriter->m_pEditBox;
  const ui::SUiRichTextItem& link = box->GetLine(0)->items.back();
  ASSERT_EQ(link.text, "[Shield]");
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.OnMouseMove((link.rect[0] + link.rect[2]) / 2, (link.rect[1] + link.rect[3]) / 2);
  ASSERT_EQ(box->GetItemAtPoint(ui::SUiPoint{desktop.GetMouseX(), desktop.GetMouseY()}), &link);
  // Without shift the link does not quote.
  ui.OnPageClick(box, nullptr);
  EXPECT_EQ(ui.GetInputBox()->getText(), "");
  // Shift held on the null window.
  EvPlatNullReset();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"chatkeys";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, u"chatkeys", u"k", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(EvPlatNullKey(hwnd, VK_SHIFT, true));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  ui.OnPageClick(box, nullptr);
  EvPlatNullKey(hwnd, VK_SHIFT, false);
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  DestroyWindow(hwnd);
  EvPlatNullReset();
  EXPECT_EQ(ui.GetInputBox()->getText(), "[Shield]");
}

// The link's middle under the mouse.
void PointAt(const ui::SUiRichTextItem& link) {
  ui::EvUiGetDesktop().OnMouseMove((link.rect[0] + link.rect[2]) / 2, (link.rect[1] + link.rect[3]) / 2);
}

// A left click on a page's box, as the desktop delivers it.
void Click(ui::EvUiEditBox* box) {
  ui::SUiEvent click(0);
  click.Arg1 = 1;
  box->m_OnLClick.Fire(box, &click);
}

TEST_F(ChatItemsTest, AClickOnALinkShowsItsHintASecondHidesItAndAnotherLinkReplacesIt) {
  itemClass = "CGsItemCltTest";
  ASSERT_NE(StartChat(true), nullptr) << All();
  MakeLocalUser();
  ItemListPacket list;
  Fill(list, {501, 500});
  chat->OnChatWithItem(SAY, 0x20, 1, "Bob", "[Shield] or [Sword]", 2, &list.GetPacket());
  CChatUi& ui = chat->GetChatUi();
  ui::EvUiEditBox* box = ui.GetPages()[0].m_pWriter->m_pEditBox;
  std::vector<const ui::SUiRichTextItem*> links;
  for (const ui::SUiRichTextItem& item : box->GetLine(0)->items)
    if (item.param1 == 0 && item.param2 != 0) links.push_back(&item);
  ASSERT_EQ(links.size(), 2u);
  ui::EvUiWidget* frame = ui.GetItemHintFrame();
  ASSERT_NE(frame, nullptr);
  ui::EvUiWidget* found = nullptr;
  ASSERT_TRUE(ui::EvUiGetDesktop().FindWidget("layWorld.frItemHint.ebDisplay", &found));
  found->Release();  // the window holds it
  auto* hint = dynamic_cast<ui::EvUiEditBox*>(found);
  ASSERT_NE(hint, nullptr);
  const ui::SUiRect f0 = frame->GetRect(), b0 = hint->GetRect();

  PointAt(*links[0]);
  Click(box);
  ASSERT_TRUE(frame->getVisible());
  CItemInstance* shield = chat->FindChatItem(links[0]->param2);
  EXPECT_EQ(ui.GetLastHintItem(), shield);
  EXPECT_NE(hint->getText().find("Shield"), std::string::npos) << hint->getText();
  // Laid out 240 wide and 201 high above its bottom, then fitted to the text.
  int32_t w = 0, h = 0;
  for (int32_t i = 0; i < hint->GetLineCount(); ++i) {
    w = std::max(w, hint->GetLine(i)->rect[2]);
    h = std::max(h, hint->GetLine(i)->rect[3]);
  }
  const int32_t top1 = f0.bottom - 200, right1 = f0.right + b0.left - b0.right + 239;
  const int32_t boxRight1 = b0.right, boxBottom1 = b0.bottom + (top1 - f0.top);
  EXPECT_EQ(frame->GetRect().right, right1 + w - boxRight1);
  EXPECT_EQ(frame->GetRect().bottom, f0.bottom + h - boxBottom1);

  Click(box);
  EXPECT_FALSE(frame->getVisible()) << "a second click closes it";
  Click(box);
  EXPECT_TRUE(frame->getVisible());
  PointAt(*links[1]);
  Click(box);
  EXPECT_TRUE(frame->getVisible()) << "another link replaces the hint";
  EXPECT_EQ(ui.GetLastHintItem(), chat->FindChatItem(links[1]->param2));
  EXPECT_NE(hint->getText().find("Sword"), std::string::npos) << hint->getText();
  // The hint frame closes with the world's windows.
  ASSERT_NE(GetUiLayerWorld(), nullptr);
  EXPECT_EQ(GetUiLayerWorld()->GetEscapeWindows().count(frame), 1u);
}

// A link press the desktop holds (a media frame's, completed at the next
// button release) is dropped by a click on chat text that is no link, left or
// right; a click on an item link keeps it.
TEST_F(ChatItemsTest, AClickOnPlainChatTextDropsThePendingLinkPress) {
  itemClass = "CGsItemCltTest";
  ASSERT_NE(StartChat(true), nullptr) << All();
  MakeLocalUser();
  ItemListPacket list;
  Fill(list, {500});
  chat->OnChatWithItem(SAY, 0x20, 1, "Bob", "look [Sword]", 1, &list.GetPacket());
  CChatUi& ui = chat->GetChatUi();
  ui::EvUiEditBox* box = ui.GetPages()[0].m_pWriter->m_pEditBox;
  const ui::SUiRichTextItem* link = nullptr;
  const ui::SUiRichTextItem* plain = nullptr;
  for (const ui::SUiRichTextItem& item : box->GetLine(0)->items) {
    if (item.param1 == 0 && item.param2 != 0) link = &item;
    if (item.param2 == 0 && item.text.find("look") != std::string::npos) plain = &item;
  }
  ASSERT_NE(link, nullptr);
  ASSERT_NE(plain, nullptr);
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  ui::EvUiWidget* made = desktop.GetWidgetFactory()->CreateWidget(ui::UITYPE_MEDIAFRAME, "mfPending");
  auto* pending = dynamic_cast<ui::EvUiMediaFrame*>(made);
  ASSERT_NE(pending, nullptr);
  struct {
    const ui::SUiRichTextItem* at;
    bool right;
    bool kept;
  } cases[] = {{link, false, true}, {plain, false, false}, {plain, true, false}, {link, true, false}};
  for (const auto& c : cases) {
    desktop.SetHyperLinkFrame(pending);
    PointAt(*c.at);
    ui::SUiEvent click(0);
    click.Arg1 = c.right ? 2 : 1;
    if (c.right)
      box->m_OnRClick.Fire(box, &click);
    else
      box->m_OnLClick.Fire(box, &click);
    EXPECT_EQ(desktop.GetHyperLinkFrame() != nullptr, c.kept) << (c.at == link ? "link" : "plain") << c.right;
  }
  desktop.SetHyperLinkFrame(nullptr);
  made->Release();
}

TEST_F(ChatItemsTest, ABagItemDraggedIntoTheInputIsQuoted) {
  itemClass = "CGsItemCltTest";
  ASSERT_NE(StartChat(true), nullptr) << All();
  CGameUser* me = MakeLocalUser();
  CItemInstance* sword = NewItem(500);
  ASSERT_TRUE(me->GetBag()->PutItemAt(sword, 0, 1, 1, 0));
  CChatUi& ui = chat->GetChatUi();
  ui.ShowInput(true);
  CGsItemClt* items = GetGsItemClt();
  ASSERT_NE(items, nullptr);
  ASSERT_NE(items->GetUiItem(), nullptr);
  ui::SUiEvent drag(0);
  // A widget that is no bag slot quotes nothing.
  drag.Arg1 = reinterpret_cast<uintptr_t>(ui.GetChatFrame());
  ui.GetInputBox()->m_OnDragInList.Fire(ui.GetInputBox(), &drag);
  EXPECT_EQ(ui.GetInputBox()->getText(), "");
  drag.Arg1 = reinterpret_cast<uintptr_t>(items->GetUiItem()->GetSlotButton(0, 1, 1));
  ASSERT_NE(drag.Arg1, 0u);
  ui.GetInputBox()->m_OnDragInList.Fire(ui.GetInputBox(), &drag);
  EXPECT_EQ(ui.GetInputBox()->getText(), "[Sword]");
  // The empty slot beside it gives nothing.
  drag.Arg1 = reinterpret_cast<uintptr_t>(items->GetUiItem()->GetSlotButton(0, 1, 2));
  ui.GetInputBox()->m_OnDragInList.Fire(ui.GetInputBox(), &drag);
  EXPECT_EQ(ui.GetInputBox()->getText(), "[Sword]");
}

}  // namespace
}  // namespace chatclt
