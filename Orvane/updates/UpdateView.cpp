/*
 * Shows the installed build and, depending on the edition, either a link to the public download
 * page or the update service's state with buttons to check and install. Both parts are built once;
 * each refresh shows one of them, fills it from AppIdentity or the service, and then fits the
 * window's height to its content. Links and the log open through opener_, which by default uses
 * the desktop and reports a failure inside the window. The first time the window is shown, it asks
 * the service for a check.
 */
#include "updates/UpdateView.h"

#include "local-engine/AppIdentity.h"
#include "local-engine/UpdateService.h"
#include "platform/Async.h"
#include "platform/DesktopOpener.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "updates/LinkButton.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/PaintedText.h"
#include "widgets/ProminentButton.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orvane::updates {

namespace {

using local_engine::AppIdentity;
using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
using namespace widgets::symbol_literals;

constexpr int kSpacing = 20;
constexpr int kPadding = 28;

PaintedText* text(const QString& content, const QFont& font, const QColor& color, const char* name,
                  QWidget* parent) {
    auto* view = new PaintedText(content, font, color, parent);
    view->setMaxLines(0);
    view->setObjectName(QLatin1String(name));
    return view;
}

// The window's own column takes the padding as its margin, while the two edition parts pass 0, so
// their content lines up with the title instead of being indented twice.
QVBoxLayout* column(QWidget* owner, int margin) {
    auto* layout = new QVBoxLayout(owner);
    layout->setSpacing(kSpacing);
    layout->setContentsMargins(margin, margin, margin, margin);
    return layout;
}

// Version and commit can be absent independently. Version 1.4.0 without a commit reads "Instalado:
// 1.4.0 · sem compilação".
QString installedBuildText() {
    const AppIdentity::ClientBuildStamp stamp = AppIdentity::buildStamp();
    return QStringLiteral("Instalado: ") +
           (stamp.version ? QString::fromStdString(*stamp.version) : QStringLiteral("desconhecido")) +
           QStringLiteral(" · ") +
           (stamp.commit ? QString::fromStdString(*stamp.commit) : QStringLiteral("sem compilação"));
}

// The public download page, when its configured address is a web address.
QUrl publicPage(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    // QUrl reports the scheme in lower case, so an address written in capitals passes as well. A
    // file address fails on its scheme, and a web address without a host fails on the last test.
    // The empty URL returned then is invalid, which is what refresh and the click handler test
    // for.
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty()) {
        return {};
    }
    return url;
}

// The address as configured, without its scheme.
QString withoutScheme(const QString& address) {
    // Used for display only. For an https address the separator is at index 5, so the text is kept
    // from index 8; an address without a separator is shown whole.
    const qsizetype separator = address.indexOf(QLatin1String("://"));
    return separator < 0 ? address : address.mid(separator + 3);
}

} // namespace

// The empty opener makes the other constructor install the desktop one, which needs the view
// itself and so cannot be supplied here.
UpdateView::UpdateView(std::shared_ptr<local_engine::UpdateService> updater, QWidget* parent)
    : UpdateView(std::move(updater), Opener{}, parent) {}

UpdateView::UpdateView(std::shared_ptr<local_engine::UpdateService> updater, Opener opener, QWidget* parent)
    : QWidget(parent)
    , updater_(std::move(updater))
    , opener_(std::move(opener)) {
    setObjectName(QStringLiteral("updateView"));
    setWindowTitle(QStringLiteral("Atualização"));
    // Closing the window deletes the view, so it must be created on the heap, and showing it again
    // takes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setPalette(Theme::darkPalette());
    setAutoFillBackground(true);
    // The message of an earlier attempt is cleared before each new one. An opener passed in
    // replaces all of this, so the problem text is then never filled by a click.
    if (!opener_) {
        // Through the desktop; an address nothing could open is said in the window.
        opener_ = [this](const QUrl& url) {
            showOpenProblem(std::nullopt);
            platform::DesktopOpener::open(
                url, this, [this](std::optional<std::string> problem) { showOpenProblem(problem); });
        };
    }
    // The widgets must exist before the tracker's first refresh writes to them.
    build();
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Left to Qt, the tracker would be deleted as a child in the base destructor, when this class's
// members are already gone and its callback could no longer use them.
UpdateView::~UpdateView() {
    // The service may outlive the view; the tracker's subscriptions end first.
    delete tracker_;
}

void UpdateView::build() {
    QVBoxLayout* layout = column(this, kPadding);

    auto* titleRow = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(8);
    const QFont titleFont = Typography::systemFont(17, QFont::Bold);
    auto* symbol = new QLabel(titleRow);
    symbol->setPixmap(
        widgets::Symbols::pixmap("arrow.down.circle"_sym, Theme::textPrimary(), 20, devicePixelRatioF()));
    auto* title =
        new PaintedText(QStringLiteral("Atualizar Orvane"), titleFont, Theme::textPrimary(), titleRow);
    title->setObjectName(QStringLiteral("updateTitle"));
    titleLayout->addWidget(symbol);
    titleLayout->addWidget(title, 1);
    layout->addWidget(titleRow);

    installedBuild_ = text(QString(), Typography::callout(), Theme::textSecondary(), "installedBuild", this);
    layout->addWidget(installedBuild_);

    // Public editions.
    publicPart_ = new QWidget(this);
    publicPart_->setObjectName(QStringLiteral("publicPart"));
    QVBoxLayout* publicLayout = column(publicPart_, 0);
    publicLayout->addWidget(
        text(QStringLiteral("Edição pública gratuita (FREE). Novas versões saem pela página "
                            "oficial abaixo; este app nunca consulta o repositório interno de "
                            "desenvolvimento."),
             Typography::body(), Theme::textPrimary(), "publicNotice", publicPart_));
    publicLink_ = new LinkButton(QString(), Typography::body(), publicPart_);
    publicLink_->setObjectName(QStringLiteral("publicLink"));
    // Uses the URL stored by the last refresh, so the page opened is the one the link shows.
    connect(publicLink_, &QAbstractButton::clicked, this, [this] {
        if (publicURL_.isValid()) {
            opener_(publicURL_);
        }
    });
    publicLayout->addWidget(publicLink_);
    publicLayout->addWidget(
        text(QStringLiteral("Atualiza somente este computador. A instalação é substituída "
                            "manualmente; eventos e câmeras ficam no seu catálogo local."),
             Typography::caption(), Theme::textSecondary(), "publicCaption", publicPart_));
    layout->addWidget(publicPart_);

    // The private channel.
    privatePart_ = new QWidget(this);
    privatePart_->setObjectName(QStringLiteral("privatePart"));
    QVBoxLayout* privateLayout = column(privatePart_, 0);
    releaseTitle_ =
        text(QString(), Typography::headline(), Theme::textPrimary(), "releaseTitle", privatePart_);
    privateLayout->addWidget(releaseTitle_);
    message_ = text(QString(), Typography::body(), Theme::textPrimary(), "updateMessage", privatePart_);
    privateLayout->addWidget(message_);
    progress_ = new widgets::ActivitySpinner(privatePart_);
    progress_->setObjectName(QStringLiteral("updateProgress"));
    privateLayout->addWidget(progress_);

    auto* buttons = new QWidget(privatePart_);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    checkButton_ = new QPushButton(QStringLiteral("Verificar novamente"), buttons);
    checkButton_->setObjectName(QStringLiteral("checkAgainButton"));
    installButton_ = new QPushButton(QStringLiteral("Instalar atualização"), buttons);
    installButton_->setObjectName(QStringLiteral("installButton"));
    widgets::makeProminent(installButton_);
    buttonsLayout->addWidget(checkButton_);
    buttonsLayout->addWidget(installButton_);
    buttonsLayout->addStretch(1);
    privateLayout->addWidget(buttons);
    // The handlers hold their own share of the service and do not touch the view. The work is
    // detached, so nothing waits for it here; the window follows it through the service values
    // that refresh reads.
    connect(checkButton_, &QPushButton::clicked, this,
            [updater = updater_] { platform::detach(updater->check()); });
    connect(installButton_, &QPushButton::clicked, this,
            [updater = updater_] { platform::detach(updater->install()); });

    auto* links = new QWidget(privatePart_);
    links->setObjectName(QStringLiteral("linkRow"));
    auto* linksLayout = new QHBoxLayout(links);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    linksLayout->setSpacing(12);
    releasesLink_ = new LinkButton(QStringLiteral("Ver versões publicadas"), Typography::callout(), links);
    releasesLink_->setObjectName(QStringLiteral("releasesLink"));
    // The page is asked for again at the click, and nothing opens if there is none.
    connect(releasesLink_, &QAbstractButton::clicked, this, [this] {
        if (const auto page = AppIdentity::privateReleaseURL()) {
            opener_(*page);
        }
    });
    logButton_ = new QPushButton(QStringLiteral("Ver log"), links);
    logButton_->setObjectName(QStringLiteral("logButton"));
    logButton_->setFont(Typography::callout());
    connect(logButton_, &QPushButton::clicked, this, [this] {
        // Read at the click rather than captured when the button is built, since the log address
        // can appear or change later.
        if (const std::optional<QUrl>& log = updater_->logURL.peek()) {
            opener_(*log);
        }
    });
    linksLayout->addWidget(releasesLink_);
    linksLayout->addWidget(logButton_);
    linksLayout->addStretch(1);
    privateLayout->addWidget(links);

    privateLayout->addWidget(
        text(QStringLiteral("Atualiza somente este computador. O servidor remoto permanece na "
                            "versão atual. A instalação é substituída e a cópia anterior fica "
                            "guardada para recuperação."),
             Typography::caption(), Theme::textSecondary(), "privateCaption", privatePart_));
    layout->addWidget(privatePart_);

    // Placed in the window's column rather than in either part, so it can be seen in both
    // editions.
    openProblem_ = text(QString(), Typography::callout(), Theme::orange(), "openProblem", this);
    openProblem_->setVisible(false);
    layout->addWidget(openProblem_);
}

// No problem means clearing and hiding the text. The height is fitted in both cases, because the
// line takes room only while it is visible.
void UpdateView::showOpenProblem(const std::optional<std::string>& problem) {
    openProblem_->setText(problem ? QString::fromStdString(*problem) : QString());
    openProblem_->setVisible(problem.has_value());
    fitHeight();
}

// The edition decides which part is visible and which branch runs; the hidden part keeps the
// contents it had. The public branch reads nothing from the service.
void UpdateView::refresh() {
    installedBuild_->setText(installedBuildText());
    const bool isPublic = AppIdentity::isPublicEdition();
    publicPart_->setVisible(isPublic);
    privatePart_->setVisible(!isPublic);

    if (isPublic) {
        const QString address = QString::fromStdString(AppIdentity::publicUpdateURLString());
        publicURL_ = publicPage(address);
        // An address refused by publicPage is still shown as text, but the link is disabled and
        // has no tooltip.
        publicLink_->setText(QStringLiteral("Baixar novas versões em ") + withoutScheme(address));
        publicLink_->setEnabled(publicURL_.isValid());
        publicLink_->setToolTip(publicURL_.isValid() ? publicURL_.toString() : QString());
        publicLink_->updateGeometry();
    } else {
        const local_engine::UpdateService& updater = *updater_;
        const std::optional<local_engine::UpdateService::Release>& release = updater.release.get();
        releaseTitle_->setVisible(release.has_value());
        if (release) {
            // A release without a name goes by its tag: an empty name with tag v1.2 shows v1.2.
            releaseTitle_->setText(
                QString::fromStdString(release->name.empty() ? release->tagName : release->name));
        }
        message_->setText(QString::fromStdString(updater.message.get()));
        const bool busy = updater.busy.get();
        progress_->setVisible(busy);
        checkButton_->setEnabled(!busy);
        // Installing follows the service's own answer, while the check button depends only on
        // busy.
        installButton_->setEnabled(updater.canInstall());
        const bool releasesPage = AppIdentity::privateReleaseURL().has_value();
        const bool log = updater.logURL.get().has_value();
        releasesLink_->setVisible(releasesPage);
        logButton_->setVisible(log);
        // The whole row goes when both entries are hidden, or the empty row would still cost the
        // column its spacing. The two flags are used instead of isVisible, which is false for
        // every child until the window itself is shown.
        logButton_->parentWidget()->setVisible(releasesPage || log);
    }
    fitHeight();
}

// Must run after each change of text or visibility, since the window has a fixed size and does not
// grow by itself.
void UpdateView::fitHeight() {
    // Visibility changes reach the layouts only on the next turn; the cached heights of the parts
    // go now.
    for (QWidget* part : findChildren<QWidget*>()) {
        if (QLayout* nested = part->layout()) {
            nested->invalidate();
            part->updateGeometry();
        }
    }
    QLayout* content = layout();
    content->invalidate();
    // Wrapped text gets taller as the width shrinks, so the height is asked for at the width the
    // window will really have. The plain size hint serves only when nothing in the layout depends
    // on width.
    const int height = content->hasHeightForWidth() ? content->totalHeightForWidth(contentWidth)
                                                    : content->totalSizeHint().height();
    setFixedSize(contentWidth, height);
}

void UpdateView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored, and do not count as an appearance. The flag keeps a later hide and show from
    // starting a second check.
    if (!event->spontaneous() && !checkedOnAppearance_) {
        checkedOnAppearance_ = true;
        platform::detach(updater_->check());
    }
}

} // namespace orvane::updates
