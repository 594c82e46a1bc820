#pragma once
// A popup menu opened with the keys (the Menu key on a row, Space on the button that holds it)
// starts on its first item, as menus opened so do elsewhere on the desktop: a screen reader then
// says that item as the menu opens, where a menu on nothing said nothing until an arrow key moved.
// A menu opened by a mouse press starts on nothing, under the pointer.

class QMenu;

namespace orvane::widgets {

class KeyboardMenu {
public:
    KeyboardMenu() = delete;

    // From now on, `menu` starts on its first item that can be chosen each time it opens while no
    // press of the mouse is going on.
    static void startOnFirstItem(QMenu* menu);
};

} // namespace orvane::widgets
