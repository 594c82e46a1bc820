#pragma once
// The prominent (filled cyan) button of a row or sheet: the one action the operator is most likely
// to take. While it cannot be pressed it is drawn dim, so a disabled prominent button never looks
// like one that can.

class QAbstractButton;

namespace orvane::widgets {

// Gives `button` the prominent look for good.
void makeProminent(QAbstractButton* button);
// Gives `button` the prominent look or the plain one; a button whose look already matches is left
// as it is.
void setProminent(QAbstractButton* button, bool prominent);
// Whether `button` has the prominent look.
bool isProminent(const QAbstractButton* button);

} // namespace orvane::widgets
