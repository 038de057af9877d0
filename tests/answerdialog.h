#pragma once

#include "dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Answers the port dialog as soon as it is up, as the operator would: types
// text and clicks OK, or, for a null text, closes it by its close box.
inline void answerDialog(const QString &text)
{
    QTimer::singleShot(0, [text] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        if (text.isNull()) {
            dialog->close();
            return;
        }
        dialog->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(text);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("OKButton")),
                          Qt::LeftButton);
    });
}
