// The new-rule sheet over a fake of the memory operations, with no engine behind it: what it hands
// the model's rule creation, and what it does with each answer.

#include "app-model/BusyState.h"
#include "app-model/MemoryState.h"
#include "memory/NewRuleSheet.h"
#include "support/EmptyPaste.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Keeps each rule it is asked to create and the handler of its answer.
class FakeMemoryOperations final : public app::MemoryOperations {
public:
    struct Creation {
        std::string sceneID;
        std::string kind;
        std::string label;
        boost::json::object params;
        app::ResultHandler answer;
    };
    std::vector<Creation> created;

    QCoro::Task<void> loadMemory(std::optional<app::TaskHandle::Token>) override { co_return; }
    void patchPattern(const std::string&, boost::json::object) override {}
    void forgetPattern(const std::string&) override {}
    void createPattern(const std::string& sceneID, const std::string& kind, const std::string& label,
                       boost::json::object params, app::ResultHandler onResult) override {
        created.push_back({sceneID, kind, label, std::move(params), std::move(onResult)});
    }
};

template <class T>
T* child(const QWidget& root, const char* name) {
    auto* found = root.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

// A rule that passes its checks goes to the model once per press; a refusal stays in the sheet in
// the model's words and the sheet stays open; while a creation is under way "Criar regra" is off and
// a press sends nothing; an accepted rule closes the sheet.
TEST(NewRuleSheetOverFakeOperations, HandsTheRuleToTheModelAndClosesOnlyOnceItIsAccepted) {
    app::BusyState busy;
    FakeMemoryOperations memory;
    memory::NewRuleSheet sheet(busy, memory, "scn_teste");
    sheet.show();
    auto* create = child<QPushButton>(sheet, "ruleCreate");
    child<QComboBox>(sheet, "ruleKind")->setCurrentIndex(4);
    orvane::testing::settle();
    create->click();
    EXPECT_TRUE(memory.created.empty()) << "a note rule without its note fails its check";

    child<QPlainTextEdit>(sheet, "ruleNote")->setPlainText("Vizinho liga a luz.");
    orvane::testing::settle();
    create->click();
    ASSERT_EQ(memory.created.size(), 1u);
    EXPECT_EQ(memory.created[0].sceneID, "scn_teste");
    EXPECT_EQ(memory.created[0].kind, "custom_note");
    EXPECT_EQ(memory.created[0].label, "Nota personalizada");
    EXPECT_EQ(memory.created[0].params, (boost::json::object{{"note", "Vizinho liga a luz."}}));

    memory.created[0].answer(std::string("A cena não aceita esta regra."));
    EXPECT_EQ(sheet.engineError(), std::optional<std::string>("A cena não aceita esta regra."));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_NE(sheet.result(), QDialog::Accepted);

    busy.busy.set({"newpattern"});
    orvane::testing::settle();
    EXPECT_FALSE(create->isEnabled());
    sheet.create();
    EXPECT_EQ(memory.created.size(), 1u) << "nothing while the model's creation is under way";

    busy.busy.set({});
    orvane::testing::settle();
    ASSERT_TRUE(create->isEnabled());
    create->click();
    ASSERT_EQ(memory.created.size(), 2u);
    EXPECT_EQ(sheet.engineError(), std::nullopt) << "a new press clears the refusal";
    memory.created[1].answer(std::nullopt);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
}

TEST(NewRuleSheetOverFakeOperations, AnEmptyClipboardLeavesTheNote) {
    app::BusyState busy;
    FakeMemoryOperations memory;
    memory::NewRuleSheet sheet(busy, memory, "scn_teste");
    sheet.show();
    orvane::testing::expectEmptyPastesKeepTheText(child<QPlainTextEdit>(sheet, "ruleNote"));
    EXPECT_TRUE(memory.created.empty());
}

// What a screen reader reads of the sheet's fields: each with its label, and the numbers with
// their unit and range; the kind picker with its label and the kind chosen.
TEST(NewRuleSheetOverFakeOperations, EveryFieldIsReadWithItsLabelUnitAndRange) {
    app::BusyState busy;
    FakeMemoryOperations memory;
    memory::NewRuleSheet sheet(busy, memory, "scn_teste");
    sheet.show();
    auto* kind = child<QComboBox>(sheet, "ruleKind");
    kind->setCurrentIndex(1); // a blink, restricted to a position: every number field shows
    child<QCheckBox>(sheet, "ruleRestrict")->setChecked(true);
    orvane::testing::settle();
    struct Case {
        const char* field;
        const char* name;
    };
    for (const Case& c :
         {Case{"ruleLabel", "Rótulo"}, Case{"rulePeriod", "Período em segundos, de 0,2 a 5,0, obrigatório"},
          Case{"ruleX", "x, fração da largura da imagem, de 0 a 1"},
          Case{"ruleY", "y, fração da altura da imagem, de 0 a 1"},
          Case{"ruleRadius", "raio, fração da imagem, de 0 a 0,5"}}) {
        SCOPED_TRACE(c.field);
        auto* field = child<QWidget>(sheet, c.field);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isVisible());
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromUtf8(c.name));
    }
    // The picker reads its choice, and its label through the label tied to it.
    QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(kind);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(QAccessible::Name), "Piscar recorrente");
    const auto labels = picker->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), "Tipo");
}
