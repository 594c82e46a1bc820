#pragma once
// Keeps a picture no taller than leaves the controls under it on screen: inside a scrolled page, the
// picture's height is capped so that, with the page at its top, the bottom of `below` (the player's
// controls) stands inside the page's viewport. The picture keeps its minimum height; a window too
// small even for that scrolls (the focus brings each control into view). Main thread only.

#include <QObject>
#include <QPointer>

class QScrollArea;
class QWidget;

namespace orvane::playback {

class PictureFit final : public QObject {
public:
    PictureFit(QWidget* picture, QWidget* below);

    // Fits the picture now.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* page() const;

    QWidget* picture_;
    QPointer<QWidget> below_;
    QPointer<QScrollArea> watched_;
    bool fitting_ = false;
};

} // namespace orvane::playback
