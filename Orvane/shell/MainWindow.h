#pragma once
// The main window: the header bar over a divider over one row that holds the routed centre (with
// the blocking banners and, above them, the toasts laid over it) and, while `showInspector` is on,
// a divider and the inspector column. Its title names the application, the processor in use and
// where the operator is.
//
// The desktop shows one title line and adds the application's name to it, so the window's title is
// the subtitle ("Este Mac · Observar", shown as "Este Mac · Observar — Orvane"). The window is
// recognised by its object name, which begins with "main".

#include "app-model/AppModelTypes.h"
#include "app-model/ModelView.h"
#include "records/Event.h"
#include "shell/ContentRouter.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <optional>
#include <string>

class QVariantAnimation;

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::shell {

class AppHeaderBar;
class BlockingBannerOverlay;
class NoticeToastLayer;
class ScreenRegistry;
class WindowPlace;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 1100;
    static constexpr int minimumHeight = 700;
    static constexpr int defaultWidth = 1440;
    static constexpr int defaultHeight = 900;
    static constexpr int inspectorAnimationMs = 160;

    MainWindow(app::ModelView model, const ScreenRegistry& registry, WindowPlace& windows,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the title names: the processor in use and the section, or the reviewed event (by its
    // label once it is loaded with one, else by its id).
    struct TitleFacts {
        std::string processorName;
        app::Section section = app::Section::observe;
        std::optional<std::string> reviewedEventID;
        std::optional<records::Event> reviewedEvent;
    };
    static QString subtitle(const TitleFacts& facts);

    AppHeaderBar* header() const { return header_; }
    ContentRouter* content() const { return content_; }
    // The inspector while its column exists.
    InspectorRouter* inspector() const { return inspector_; }
    QWidget* inspectorColumn() const { return column_; }
    bool inspectorAnimating() const;

    // Flips `showInspector` and lets the column slide in or out.
    void toggleInspectorAnimated();
    // Chooses `section` as its shortcut does: the focus goes into the section's screen, which a
    // screen reader names as it comes in; where the focus already is in it, the section's name is
    // said.
    void enterSection(app::Section section);

    // What is said once the details column has gone or come.
    static constexpr const char* detailsHidden = "Detalhes ocultos.";
    static constexpr const char* detailsShown = "Detalhes exibidos.";

    // Keeps the minimum, and the size while it exceeds the room, to the screen's `available` area
    // less the window's `frame`; the minimum and default sizes hold wherever they fit. Done for the
    // window's screen when it is built, once it is shown with its real frame, and when it moves to
    // another screen.
    void fitTo(const QRect& available, const QMargins& frame);
    // Whether the platform's screens are real ones the window is fitted to.
    static bool fitsToScreens();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Tab goes through the window as it reads: the header, the content (with its banners and
    // toasts), then the inspector, each in reading order, whatever order their widgets were made in.
    bool focusNextPrevChild(bool next) override;

private:
    void fitToScreen();
    void refresh();
    // What the title names, read from the model (tracked by the refresh).
    TitleFacts titleFacts() const;
    void showInspectorColumn(bool shown);

    const app::ModelView model_;
    const ScreenRegistry& registry_;
    WindowPlace& windows_;
    AppHeaderBar* header_;
    QWidget* contentArea_;
    ContentRouter* content_;
    BlockingBannerOverlay* banners_;
    NoticeToastLayer* toasts_;
    QWidget* inspectorDivider_;
    QWidget* column_;
    QPointer<InspectorRouter> inspector_;
    QPointer<QVariantAnimation> slide_;
    bool animateNext_ = false;
    bool columnShown_ = false;
    bool fittedOnShow_ = false;
    // Fitted with the frame the desktop gave it.
    bool fittedFramed_ = false;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::shell
