// The point display found under a widget path, its number, its editable
// switch and its missing parts; the rich-text line helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include <string>

#include "game_client/client_test_support.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "shared/gs_business/business_rule.h"
#include "ui/ui_point.h"
#include "ui/ui_money.h"
#include "ui/ui_text_line.h"
#include "ui/widgets/evui_editbox.h"

namespace {

class UiPointTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    UseOwnUiFolder();
    clienttest::Put("ui/start.xml",
                    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Ui>\n  <Config><Fonts><Font Name=\"normal\" "
                    "TextFace=\"宋体\" Size=\"12\"/></Fonts></Config>\n  <Loader><File Name=\"layout/p.xml\"/></Loader>\n"
                    "</Ui>\n");
    clienttest::Put("ui/layout/p.xml",
                    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Ui>\n  <Layer Name=\"lay\">\n"
                    "    <Form Name=\"frmPoint\" Location=\"0,0,200,40\" Show=\"false\">\n"
                    "      <Label Name=\"lbPointIcon\" Location=\"0,0,16,16\"/>\n"
                    "      <EditBox Name=\"lbPoint\" Location=\"20,0,60,20\"/>\n"
                    "    </Form>\n"
                    "    <Form Name=\"frmNoField\" Location=\"0,50,200,40\">\n"
                    "      <Label Name=\"lbPointIcon\" Location=\"0,0,16,16\"/>\n"
                    "    </Form>\n"
                    "    <Form Name=\"frmLabelField\" Location=\"0,100,200,40\">\n"
                    "      <Label Name=\"lbPointIcon\" Location=\"0,0,16,16\"/>\n"
                    "      <Label Name=\"lbPoint\" Location=\"20,0,60,20\"/>\n"
                    "    </Form>\n"
                    "  </Layer>\n</Ui>\n");
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/packed/ui/theme", "ui/theme"), 0);
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_TRUE(StartDesktopAt("ui/start.xml")) << All();
  }
};

TEST_F(UiPointTest, AttachFindsTheIconAndFieldShowsTheRootAndStartsAtZero) {
  EvUiPoint point;
  ASSERT_TRUE(point.Attach("lay.frmPoint"));
  ASSERT_NE(point.GetField(), nullptr);
  EXPECT_EQ(point.GetIcon()->GetFullName(), "lay.frmPoint.lbPointIcon");
  EXPECT_TRUE(point.GetRoot()->getVisible());
  EXPECT_EQ(point.GetField()->getText(), "0");
  EXPECT_EQ(point.GetField()->m_MaxChar, 5);
  EXPECT_TRUE(point.GetField()->m_NumberOnly);
  EXPECT_FALSE(point.GetField()->TestFlag(ui::UIFLAG_KEYBOARDEVENT, false)) << "read-only";
  struct {
    int32_t value;
    const char* text;
    uint32_t read;
  } const kValues[] = {{1234, "1234", 1234u}, {0, "0", 0u}, {-5, "-5", 0u}, {INT32_MAX, "2147483647", 2147483647u}};
  for (const auto& v : kValues) {
    EXPECT_TRUE(point.SetPoint(v.value));
    EXPECT_EQ(point.GetField()->getText(), v.text);
    EXPECT_EQ(point.GetPoint(), v.read) << v.text;
  }
  // What the field may hold: no unsigned number reads 0, more than 32 bits
  // read as the most there is.
  struct {
    const char* text;
    uint32_t read;
  } const kTexts[] = {{"", 0u},           {"abc", 0u},         {"-5", 0u},
                      {"-0", 0u},         {"12abc", 12u},      {"+7", 7u},
                      {"4294967295", 4294967295u}, {"4294967296", 4294967295u}, {"99999999999999999999999", 4294967295u}};
  for (const auto& t : kTexts) {
    point.GetField()->SetTextString(t.text);
    EXPECT_EQ(point.GetPoint(), t.read) << '"' << t.text << '"';
  }
  point.SetEditable(true);
  EXPECT_TRUE(point.GetField()->TestFlag(ui::UIFLAG_KEYBOARDEVENT, false));
  point.SetEditable(false);
  EXPECT_FALSE(point.GetField()->TestFlag(ui::UIFLAG_KEYBOARDEVENT, false));
  point.Show(false);
  EXPECT_FALSE(point.GetRoot()->getVisible());
  point.Show(true);
  EXPECT_TRUE(point.GetRoot()->getVisible());
  EXPECT_TRUE(point.Clear());
  EXPECT_EQ(point.GetPoint(), 0u);
  point.Detach();
  EXPECT_EQ(point.GetRoot(), nullptr);
  EXPECT_EQ(point.GetField(), nullptr);
}

TEST_F(UiPointTest, AMissingOrWrongPartFailsAttachAndKeepsWhatWasFoundUntilDetach) {
  EvUiPoint point;
  EXPECT_FALSE(point.Attach("lay.frmNone"));
  EXPECT_EQ(point.GetRoot(), nullptr);
  EXPECT_FALSE(point.Attach("lay.frmNoField"));
  EXPECT_NE(point.GetIcon(), nullptr);
  EXPECT_EQ(point.GetField(), nullptr);
  EXPECT_TRUE(point.SetPoint(3)) << "nothing to write, nothing broken";
  EXPECT_EQ(point.GetPoint(), 0u);
  EXPECT_FALSE(point.Attach("lay.frmLabelField")) << "the number field must be an edit box";
  EXPECT_EQ(point.GetField(), nullptr);
  EXPECT_FALSE(point.Attach(nullptr));
  point.Detach();
  EXPECT_EQ(point.GetIcon(), nullptr);
}

ui::SUiRichTextLine Line(const char* first, const char* second) {
  ui::SUiRichTextLine line;
  line.continuation = 1;
  line.indent = 4;
  line.continuationIndent = 8;
  for (int i = 0; i < 4; ++i) line.rect[i] = 10 * (i + 1);
  for (const char* text : {first, second}) {
    ui::SUiRichTextItem item;
    item.text = text;
    item.color = 0xFF102030;
    line.items.push_back(item);
  }
  return line;
}

TEST(UiTextLineTest, ClearEmptiesTheLineAndAssignCopiesAnotherInOrder) {
  ui::SUiRichTextLine line = Line("a", "b");
  SUiRichTextLine_Clear(&line);
  EXPECT_EQ(line.continuation, 0);
  EXPECT_EQ(line.indent, 0);
  EXPECT_EQ(line.continuationIndent, 0);
  EXPECT_EQ(line.rect[0], 10) << "the rectangle stays";
  EXPECT_TRUE(line.items.empty());
  const ui::SUiRichTextLine other = Line("x", "y");
  SUiRichTextLine_Assign(&line, other);
  ASSERT_EQ(line.items.size(), 2u);
  EXPECT_EQ(line.items[0].text, "x");
  EXPECT_EQ(line.items[1].text, "y");
  EXPECT_EQ(line.items[1].color, 0xFF102030u);
  EXPECT_EQ(line.continuationIndent, 8);
  EXPECT_EQ(line.rect[3], 40);
  // Assigned to itself, the line keeps its items.
  SUiRichTextLine_Assign(&line, line);
  EXPECT_EQ(line.items.size(), 2u);
  SUiRichTextLine_Clear(nullptr);
  // The line's own operations, which the tooltip builders call.
  ui::SUiRichTextLine copy;
  copy.Assign(line);
  EXPECT_EQ(copy.items.size(), 2u);
  EXPECT_EQ(copy.rect[3], 40);
  copy.Clear();
  EXPECT_TRUE(copy.items.empty());
  EXPECT_EQ(copy.rect[3], 40);
}

// A rule whose item system is the one given.
class TestRule : public CBusinessRule {
 public:
  explicit TestRule(CGsItem* items) : m_items(items) {}
  CGsItem* GetItemSystem() override { return m_items; }
  CGsItem* m_items;
};

TEST(UiBusinessRuleTest, ARuleAnswersItsItemSystemThroughTheBase) {
  CGsItem* marker = reinterpret_cast<CGsItem*>(0x1000);
  std::unique_ptr<CBusinessRule> rule(new TestRule(marker));
  EXPECT_EQ(rule->GetItemSystem(), marker);
  // A money display holds the client's rules: without an item client they
  // answer none.
  EvUiMoney money;
  EXPECT_EQ(money.rule.GetItemSystem(), nullptr);
}

}  // namespace
