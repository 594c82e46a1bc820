#include "widgets/ReadOnlyContent.h"

#include <QScrollArea>

namespace orvane::widgets {

void setScrolledContentInert(QScrollArea* area, bool inert) {
    if (area == nullptr) {
        return;
    }
    QWidget* content = area->widget();
    // Only the content's own flag is set, so that the content gets back exactly what it had.
    if (content != nullptr && content->isEnabledTo(area) == inert) {
        content->setEnabled(!inert);
    }
}

void setPageContentInert(QWidget* page, bool inert) {
    if (page == nullptr) {
        return;
    }
    if (auto* area = qobject_cast<QScrollArea*>(page)) {
        setScrolledContentInert(area, inert);
        return;
    }
    for (QScrollArea* area : page->findChildren<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)) {
        setScrolledContentInert(area, inert);
    }
}

} // namespace orvane::widgets
