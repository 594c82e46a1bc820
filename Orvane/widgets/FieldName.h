#pragma once
// The name of a field whose title is not shown beside it (the source picker over the picture, the
// scene picker of a header). A screen reader on Linux reads a combo box by the label tied to it,
// never by its own accessible name, which Qt gives the current choice there; so the name is a
// label kept out of sight, tied to the field as its buddy, and the field's accessible name besides.

#include <QString>

class QWidget;

namespace orvane::widgets {

// Names `field` (which has its parent already) `name`.
void nameField(QWidget* field, const QString& name);

} // namespace orvane::widgets
