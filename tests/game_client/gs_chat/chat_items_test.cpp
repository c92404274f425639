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
#include "ui/evui_desktop.h"
#include "ui/widgets/evui_editbox.h"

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

}  // namespace
}  // namespace chatclt
