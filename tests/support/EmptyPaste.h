#pragma once
// What an empty clipboard does to a multi-line field: a drop of a source with no format in it and
// Ctrl+V with nothing copied leave the field, its text and the application as they were.

#include "widgets/NoteField.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::testing {

inline void expectEmptyPastesKeepTheText(QPlainTextEdit* field) {
    ASSERT_NE(field, nullptr);
    EXPECT_NE(qobject_cast<widgets::NoteField*>(field), nullptr) << "a multi-line field takes only text";
    field->setPlainText(QStringLiteral("Nuvem baixa."));
    field->moveCursor(QTextCursor::End);

    QMimeData empty;
    QDropEvent drop(QPointF(field->viewport()->rect().center()), Qt::CopyAction, &empty, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(field->viewport(), &drop);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Nuvem baixa."));

    QApplication::clipboard()->clear();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Nuvem baixa."));
}

} // namespace orvane::testing
