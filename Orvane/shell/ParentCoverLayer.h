#pragma once
// A transparent layer over the whole of its parent (a content area), for what floats above the
// content: banners, toasts.
//
// The layer follows its parent's size and lays its children out again (`relayout`) whenever it is
// resized or a child asks for new places. It draws and takes pointer input only where its subclass
// says (`cover`): outside that region every click reaches the content below, and with nothing to
// cover the layer steps aside altogether.

#include <QRegion>
#include <QWidget>

namespace orvane::shell {

class ParentCoverLayer : public QWidget {
    Q_OBJECT

public:
    // Whether the layer comes to the front of its siblings each time it shows again.
    enum class Stacking { keepPlace, frontWhenShown };

    explicit ParentCoverLayer(QWidget* parent, Stacking stacking = Stacking::keepPlace);

protected:
    // Places the layer's children in its current size. (Not pure: it may be asked for while the
    // layer is being taken down, when nothing is left to place.)
    virtual void relayout() {}
    // Draws and takes input only inside `region` (input not at all without `takesInput`); hides the
    // layer while the region is empty and shows it again when it is not.
    void cover(const QRegion& region, bool takesInput);

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Stacking stacking_;
};

} // namespace orvane::shell
