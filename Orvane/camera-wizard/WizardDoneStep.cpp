// The done step of the camera wizard: whether a passing test covers exactly what will be saved,
// the name, a summary of the source and the error of a failed save.

#include "camera-wizard/CameraWizardSheet.h"
#include "camera-wizard/WizardWidgets.h"
#include "presentation/Theme.h"
#include "widgets/InfoCaption.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PanelModifier.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvane::camera_wizard {

using presentation::Theme;
using widgets::Symbols;
using widgets::Typography;
using namespace widgets::symbol_literals;

// Lays out the page with blank texts and fills it separately from the state held in flow_.
// buildDoneStep creates the widget tree and keeps pointers to the parts that change; refreshDone
// dereferences those pointers, so the build has to come first. Data runs both ways for the name
// alone: typing writes it into the draft, and a refresh writes the draft's name back into the
// field. Everything else is display, and neither method runs a test or saves: the verdict, the
// summaries and the save error are read from flow_.
QWidget* CameraWizardSheet::buildDoneStep() {
    auto* step = new QWidget(this);
    step->setObjectName("doneStep");
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* test = new QWidget(step);
    auto* testColumn = new QVBoxLayout(test);
    testColumn->setContentsMargins(0, 0, 0, 0);
    testColumn->setSpacing(8);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    // Orange matches the state without a valid test, so the dot claims no approval before the
    // first refresh sets its real colour.
    testDot_ = new widgets::StatusDot(Theme::orange(), 8, test);
    QFont titleFont = Typography::callout();
    titleFont.setWeight(QFont::DemiBold);
    testTitle_ = textLabel(QString(), titleFont, Theme::textPrimary(), test, "testTitle");
    head->addWidget(testDot_, 0, Qt::AlignVCenter);
    head->addWidget(testTitle_, 1);
    testColumn->addLayout(head);
    testText_ = textLabel(QString(), Typography::callout(), Theme::textSecondary(), test, "testText");
    testColumn->addWidget(testText_);
    testDetail_ =
        textLabel(QString(), Typography::monospacedFont(10), Theme::textTertiary(), test, "testDetail");
    // Selectable so that the user can copy the technical detail of the test.
    testDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    testColumn->addWidget(testDetail_);
    widgets::PanelModifier* testBox = widgets::panel(test, 12, false);
    testBox->setParent(step);
    column->addWidget(testBox);

    auto* summary = new QWidget(step);
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(10);
    auto* name = new QWidget(summary);
    auto* nameColumn = new QVBoxLayout(name);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(4);
    QLabel* nameLabel = fieldLabel(QStringLiteral("Nome da câmera"), name);
    nameColumn->addWidget(nameLabel);
    doneName_ = new QLineEdit(name);
    nameLabel->setBuddy(doneName_); // the field is read by its title
    doneName_->setObjectName("doneName");
    doneName_->setPlaceholderText(QStringLiteral("Ex.: Céu do quintal"));
    // textEdited fires for the user's typing but not for a programmatic setText, so filling the
    // field from the draft does not come back here as an edit. With textChanged it would.
    connect(doneName_, &QLineEdit::textEdited, this, [this](const QString& text) {
        flow_->editDraft([&](CameraWizardDraft& d) { d.name = text.toStdString(); }, false);
    });
    nameColumn->addWidget(doneName_);
    summaryColumn->addWidget(name);
    originRow_ = new widgets::KeyValueRow(QStringLiteral("Origem"), QString(), Theme::textSecondary(),
                                          std::nullopt, std::nullopt, summary);
    processorRow_ = new widgets::KeyValueRow(QStringLiteral("Processador"), QString(), Theme::textSecondary(),
                                             std::nullopt, std::nullopt, summary);
    connectionRow_ = new widgets::KeyValueRow(QStringLiteral("Conexão"), QString(), Theme::textSecondary(),
                                              std::nullopt, std::nullopt, summary);
    connectionRow_->setObjectName("connectionRow");
    resumeRow_ = new widgets::KeyValueRow(QStringLiteral("Reabrir ao reiniciar o motor"), QString(),
                                          Theme::textSecondary(), std::nullopt, std::nullopt, summary);
    resumeRow_->setObjectName("resumeRow");
    for (QWidget* row : {static_cast<QWidget*>(originRow_), static_cast<QWidget*>(processorRow_),
                         static_cast<QWidget*>(connectionRow_), static_cast<QWidget*>(resumeRow_)}) {
        summaryColumn->addWidget(row);
    }
    widgets::PanelModifier* summaryBox = widgets::panel(summary, 12, false);
    summaryBox->setParent(step);
    column->addWidget(summaryBox);

    // Icon and message share one container, so a single setVisible shows or hides both.
    saveErrorRow_ = new QWidget(step);
    saveErrorRow_->setObjectName("saveError");
    auto* errorLine = new QHBoxLayout(saveErrorRow_);
    errorLine->setContentsMargins(0, 0, 0, 0);
    errorLine->setSpacing(6);
    // Top alignment keeps the icon beside the first line when a long message takes up several.
    errorLine->addWidget(textLabel(Symbols::glyph("exclamationmark.triangle"_sym), Symbols::font(11),
                                   Theme::orange(), saveErrorRow_, nullptr, false),
                         0, Qt::AlignTop);
    saveErrorText_ =
        textLabel(QString(), Typography::caption(), Theme::orange(), saveErrorRow_, "saveErrorText");
    saveErrorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLine->addWidget(saveErrorText_, 1);
    column->addWidget(saveErrorRow_);

    doneCaption_ = new widgets::InfoCaption(QString(), step);
    doneCaption_->setObjectName("doneCaption");
    column->addWidget(doneCaption_);
    return step;
}

// Rewrites each changing widget from the current flow_ state and keeps nothing between calls, so
// it can be run again after any change. Whatever one state sets, the other states must set too, or
// old text and colours would stay on screen.
void CameraWizardSheet::refreshDone() {
    const CameraWizardDraft& draft = flow_->draft();
    const bool valid = flow_->testIsValid();
    // Applies only when editing an existing source. For example, if just the name was changed and
    // no new test passed, valid is false and unchanged is true: the dot is green and the title
    // says the original test still counts. A valid test takes precedence when both are true.
    const bool unchanged = flow_->isEditing() && !flow_->connectionChanged();
    testDot_->setColor(valid || unchanged ? Theme::green() : Theme::orange());
    setLabel(testTitle_, valid       ? "Teste aprovado para esta conexão"
                         : unchanged ? "Conexão mantida: vale o teste original"
                                     : "Sem teste válido para esta conexão");
    if (valid) {
        // The outcome is dereferenced without a check of its own, so this relies on testIsValid()
        // being true only while an outcome is present.
        setLabel(testText_, flow_->outcome()->summary);
        setLabelColor(testText_, Theme::textSecondary());
    } else if (unchanged) {
        setLabel(testText_,
                 "A conexão não mudou: vale o teste original do cadastro. Renomear e ajustar as opções "
                 "salvam sem novo teste; trocar o endereço exige testar de novo.");
        setLabelColor(testText_, Theme::textSecondary());
    } else {
        setLabel(testText_,
                 "Volte, ajuste a conexão e use “Testar conexão”. Salvar só é liberado por um teste "
                 "aprovado para exatamente estes dados neste processador.");
        // The one branch that turns the text orange, which is why the other two set the secondary
        // colour back explicitly.
        setLabelColor(testText_, Theme::orange());
    }
    // valid is checked first, so the outcome is not touched without a valid test, and the detail
    // of a test that no longer applies stays hidden.
    const bool detail = valid && flow_->outcome()->detail.has_value();
    testDetail_->setVisible(detail);
    setLabel(testDetail_, detail ? *flow_->outcome()->detail : std::string());

    setField(doneName_, draft.name);
    const connection::ProcessorProfile profile = flow_->profile();
    originRow_->setValue(QString::fromStdString(WizardFlow::kindTitle(draft.kind)));
    processorRow_->setValue(QString::fromStdString(profile.name + " (" + profile.origin + ")"));
    connectionRow_->setValue(QString::fromStdString(flow_->connectionSummary()));
    // An unset kind would also compare as different from file, so it is tested first; the row
    // shows only for a chosen kind that is not a file.
    resumeRow_->setVisible(draft.kind && draft.kind != WizardSourceKind::file);
    resumeRow_->setValue(draft.resumeOnStart ? QStringLiteral("Sim (apenas esta fonte)")
                                             : QStringLiteral("Não"));

    saveErrorRow_->setVisible(flow_->saveError().has_value());
    // With no error the text becomes empty, so a message from an earlier failed save does not
    // linger in the hidden row.
    setLabel(saveErrorText_, flow_->saveError().value_or(std::string()));
    // Built on each refresh because the sentence names the current processor, which must agree
    // with the processor row above.
    doneCaption_->setText(QString::fromStdString(
        "Salvar cadastra a fonte no catálogo de " + profile.name +
        " e não inicia a vigilância. Uma fonte pertence ao motor onde foi cadastrada; ela não é movida entre "
        "processadores."));
}

} // namespace orvane::camera_wizard
