#pragma once
// What cannot be changed, shown read-only: the content a scroll area holds takes no input, while the
// area itself (its bars, its viewport, the wheel over it) stays live, so that all of it can still be
// read and scrolled to its end. Disabling a whole page, its scroll area included, would freeze the
// part below the fold out of reach.

class QScrollArea;
class QWidget;

namespace orvane::widgets {

// Makes the content of `area` inert (or gives it back its input) and leaves the area live. What the
// content's own parts disable for reasons of their own stays disabled after `inert` is lifted.
void setScrolledContentInert(QScrollArea* area, bool inert);

// The same for every scroll area that makes up `page`: `page` itself when it is one, else those
// among its direct children. Whatever else `page` holds outside them (a caption, a banner) stays
// readable as it is.
void setPageContentInert(QWidget* page, bool inert);

} // namespace orvane::widgets
