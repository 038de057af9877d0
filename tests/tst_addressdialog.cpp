// The small dialogs for where another program is found (a DX-cluster node,
// WSJT-X's UDP Server), as an operator sees them: every line whole, when they
// open and once a mistake is said beside the entries, and the mistake given
// to its entry for a screen reader.
#include "clusterdialog.h"
#include "wsjtxdialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

class TestAddressDialog : public QObject
{
    Q_OBJECT

private slots:
    void everyLineIsWhole_data();
    void everyLineIsWhole();
};

namespace {
// A label that wraps shows all of its lines only when it is as tall as its
// text at its width; and all of it lies within the dialog.
QString cutLabel(const QDialog &dialog)
{
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect within(label->mapTo(&dialog, QPoint(0, 0)), label->size());
        if (!dialog.rect().contains(within))
            return QStringLiteral("\"%1\" lies outside the dialog").arg(label->text());
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        if (label->height() < needed || (!label->wordWrap() && label->width() < label->sizeHint().width()))
            return QStringLiteral("\"%1\" is cut: %2 x %3 where it needs %4 x %5")
                .arg(label->text())
                .arg(label->width())
                .arg(label->height())
                .arg(label->wordWrap() ? label->width() : label->sizeHint().width())
                .arg(needed);
    }
    return {};
}

enum class Kind { Cluster, Wsjtx };
} // namespace

void TestAddressDialog::everyLineIsWhole_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("problem");  // a part of what the dialog says; empty: accepted
    QTest::addColumn<QString>("entry");    // the entry the problem is given to

    const int cluster = int(Kind::Cluster);
    const int wsjtx = int(Kind::Wsjtx);
    QTest::newRow("node, no port") << cluster << "nowhere" << "K1ABC" << "not a node's address" << "txtClusterAddress";
    QTest::newRow("node, port past 65535") << cluster << "nowhere:99999" << "K1ABC" << "not a node's address"
                                           << "txtClusterAddress";
    QTest::newRow("node without a call") << cluster << "dxc.example.org:7300" << "" << "Give your call"
                                         << "txtCall";
    QTest::newRow("node, call of words") << cluster << "dxc.example.org:7300" << "my call" << "call"
                                         << "txtCall";
    QTest::newRow("node taken") << cluster << "dxc.example.org:7300" << "k1abc" << "" << "";
    QTest::newRow("WSJT-X, words") << wsjtx << "two thousand" << "" << "2237" << "txtWsjtxAddress";
    QTest::newRow("WSJT-X, port held") << wsjtx << "127.0.0.1:2237" << "" << "held by another program"
                                       << "txtWsjtxAddress";
    QTest::newRow("WSJT-X taken") << wsjtx << "127.0.0.1:2238" << "" << "" << "";
}

void TestAddressDialog::everyLineIsWhole()
{
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(QString, call);
    QFETCH(QString, problem);
    QFETCH(QString, entry);

    std::unique_ptr<AddressDialog> dialog;
    if (Kind(kind) == Kind::Cluster) {
        dialog = std::make_unique<ClusterDialog>(QString(), QString());
        dialog->findChild<QLineEdit *>(QStringLiteral("txtCall"))->setText(call);
    } else {
        // Port 2237 stands for one another program holds.
        dialog = std::make_unique<WsjtxDialog>(
            QString(), [](const std::optional<WsjtxAddress> &at, QString *why) {
                if (at && at->port == 2237) {
                    *why = QStringLiteral("127.0.0.1:2237 is held by another program: close it, or choose another port.");
                    return false;
                }
                return true;
            });
    }
    auto *addressEntry = dialog->findChild<QLineEdit *>(
        Kind(kind) == Kind::Cluster ? QStringLiteral("txtClusterAddress") : QStringLiteral("txtWsjtxAddress"));
    QVERIFY(addressEntry);
    addressEntry->setText(address);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QVERIFY2(cutLabel(*dialog).isEmpty(), qPrintable(QStringLiteral("opened: ") + cutLabel(*dialog)));

    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    if (problem.isEmpty()) {
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(dialog->problem().isEmpty());
        return;
    }
    QVERIFY2(dialog->isVisible(), "the dialog closed over a mistake");
    QVERIFY2(dialog->problem().contains(problem), qPrintable(dialog->problem()));
    // Laid out anew, as the window system would show it.
    QCoreApplication::processEvents();
    QVERIFY2(cutLabel(*dialog).isEmpty(), qPrintable(QStringLiteral("after OK: ") + cutLabel(*dialog)));
    const QRect screen = dialog->screen()->availableGeometry();
    QVERIFY2(dialog->width() <= screen.width() && dialog->height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(dialog->width()).arg(dialog->height())));
    // A screen reader hears it with the entry it belongs to, which has the focus.
    auto *wrong = dialog->findChild<QLineEdit *>(entry);
    QVERIFY(wrong);
    QCOMPARE(wrong->accessibleDescription(), dialog->problem());
    QTRY_COMPARE(QApplication::focusWidget(), wrong);
}

QTEST_MAIN(TestAddressDialog)
#include "tst_addressdialog.moc"
