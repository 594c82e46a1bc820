/*
 * Shows one of two buttons depending on whether the region editor is open: one that opens it, with
 * a count badge, or one that closes it. The constructor only builds and connects them; the owner
 * must call refresh() to give them their state. Since refresh() may run with every frame, it
 * compares icon, tooltip, badge text and description with what is already shown before changing
 * them. Clicks go to the region editor's operations, and the swap follows at the next refresh.
 */
#include "observe/RegionEditButton.h"

#include "app-model/NavigationState.h"
#include "app-model/RegionEditingState.h"
#include "app-model/StationState.h"
#include "observe/ObserveRules.h"
#include "presentation/Theme.h"
#include "widgets/AccessibleText.h"
#include "widgets/PaintedText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace orvane::observe {

using presentation::Theme;
using namespace widgets::symbol_literals;

namespace {

const QString areasHelp =
    QStringLiteral("Anotar céu e terreno sobre a visualização (não recorta a detecção)");
// Why the editor cannot open when the engine has no active scene; the other reasons are the model's.
const QString noSceneHelp = QStringLiteral("Ative uma fonte (com cena definida) para editar regiões");

} // namespace

// `areas_` is declared before `badge_`, so it is already built when it becomes the badge's parent;
// keep that order in the class.
RegionEditButton::RegionEditButton(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , areas_(new QToolButton(this))
    , badge_(new widgets::PaintedText(QString(), widgets::Typography::caption2(), Theme::textSecondary(),
                                      areas_))
    , done_(new QPushButton(QStringLiteral("Concluir"), this)) {
    setObjectName(QStringLiteral("regionButton"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    areas_->setObjectName(QStringLiteral("areasButton"));
    areas_->setAutoRaise(true);
    areas_->setFixedSize(30, 26);
    areas_->setAccessibleName(QString::fromUtf8("Áreas"));
    badge_->setObjectName(QStringLiteral("areasBadge"));
    badge_->setTabularDigits(true);
    // The badge lies on top of the button, so clicks on it must pass through to the button.
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(areas_, &QToolButton::clicked, this, [this] { model_.regionEditorOps.beginRegionEdit(); });
    row->addWidget(areas_);

    done_->setObjectName(QStringLiteral("regionsDone"));
    done_->setIcon(widgets::Symbols::icon("checkmark"_sym, Theme::textPrimary(), 12));
    QFont font = done_->font();
    font.setPixelSize(widgets::Typography::caption().pixelSize() + 1);
    done_->setFont(font);
    connect(done_, &QPushButton::clicked, this, [this] { model_.regionEditorOps.endRegionEdit(); });
    row->addWidget(done_);
}

void RegionEditButton::refresh() {
    const bool editing = model_.regionEditor.regionEditing.get();
    areas_->setVisible(!editing);
    done_->setVisible(editing);
    // The areas button is hidden while editing, so its icon, help and badge keep their last values
    // until a refresh after the editor closes.
    if (editing) {
        return;
    }
    const std::optional<std::string> blocked =
        model_.regionEditorOps.regionEditBlockReason(noSceneHelp.toStdString());
    const bool can = !blocked.has_value();
    // The icon is drawn again only when the button's look changes (the screen refreshes with every
    // frame).
    if (!iconFor_ || *iconFor_ != can) {
        // `iconFor_` starts empty, so the first refresh outside editing gets here whatever `can`
        // is.
        iconFor_ = can;
        areas_->setEnabled(can);
        areas_->setIcon(widgets::Symbols::icon(
            "pencil.and.outline"_sym,
            can ? Theme::textSecondary() : Theme::withOpacity(Theme::textTertiary(), 0.5), 16));
    }
    const QString help = QString::fromUtf8("Áreas") + QStringLiteral(". ") +
                         (can ? areasHelp : QString::fromStdString(*blocked));
    if (areas_->toolTip() != help) {
        areas_->setToolTip(help);
    }
    const std::optional<std::int64_t> count =
        ObserveRules::areasCount(model_.navigationOps.currentSceneID(), model_.station.scenesByID.get());
    badge_->setVisible(count.has_value());
    if (count && badge_->text() != QString::number(*count)) {
        badge_->setText(QString::number(*count));
        // The badge is in no layout, so it has to be sized here, before the move that uses its
        // width.
        badge_->adjustSize();
        // Top trailing, moved 2 to the right and 4 up (kept inside the button).
        badge_->move(std::max(0, areas_->width() - badge_->width() + 2), 0);
    }
    // The button is named "Áreas": it is described by its help (without the name its tooltip
    // starts with) and then the count its badge draws over it.
    QString described = can ? areasHelp : QString::fromStdString(*blocked);
    if (count) {
        // Adds the full stop only if the help lacks one. With one region and the normal help, the
        // text ends in "detecção). 1 área.".
        if (!described.endsWith(u'.')) {
            described += u'.';
        }
        described += QStringLiteral(" %1 %2.").arg(*count).arg(*count == 1 ? QStringLiteral("área")
                                                                           : QStringLiteral("áreas"));
    }
    if (areas_->accessibleDescription() != described) {
        widgets::setAccessibleDescription(areas_, described);
    }
}

} // namespace orvane::observe
