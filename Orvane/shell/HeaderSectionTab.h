#pragma once
// One section tab of the header: the section's symbol, its title and an optional badge capsule; the
// highlighted tab is filled with the selection colour, its title semibold, and underlined in cyan.
// The whole rectangle is the click target.

#include "app-model/AppModelTypes.h"

#include <QAbstractButton>
#include <QString>
#include <optional>

namespace orvane::shell {

class HeaderSectionTab : public QAbstractButton {
    Q_OBJECT

public:
    explicit HeaderSectionTab(app::Section section, QWidget* parent = nullptr);

    // What the tab shows; set on every refresh of the header.
    void setState(bool selected, const std::optional<QString>& badge);

    app::Section section() const { return section_; }
    bool selected() const { return selected_; }
    const std::optional<QString>& badge() const { return badge_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QFont badgeFont() const;

    app::Section section_;
    bool selected_ = false;
    std::optional<QString> badge_;
};

} // namespace orvane::shell
