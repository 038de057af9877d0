#include "dialog.h"

#include "fonts.h"
#include "twips.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QLoggingCategory>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Off unless asked for with QT_LOGGING_RULES="tunemark.startup.debug=true":
// how the installed program is seen to come up, and how fast.
Q_LOGGING_CATEGORY(lcStartup, "tunemark.startup", QtWarningMsg)

namespace {
// The dialog always opens at the same place on the screen.
constexpr int kLeftTwips = 2760;
constexpr int kTopTwips = 3750;
constexpr int kClientWidthTwips = 4860;
constexpr int kClientHeightTwips = 1335;
// Where a port's item keeps what picking it types.
constexpr int kTypedRole = Qt::UserRole + 1;
constexpr int kVisiblePorts = 10;
} // namespace

Dialog::Dialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Dialog"));
    setWindowTitle(tr("Select Com Port"));
    setFont(dialFont(DialFont::Default));
    setFixedSize(twipsToWholePixels(kClientWidthTwips), twipsToWholePixels(kClientHeightTwips));
    move(twipsToWholePixels(kLeftTwips), twipsToWholePixels(kTopTwips));

    Label1 = new QLabel(tr("Enter com port:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsToWidgetRect(720, 480, 1215, 255));

    Text1 = new QLineEdit(QStringLiteral("1"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipsToWidgetRect(2280, 480, 375, 285));
    Text1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Text1->setMaxLength(32767);
    Text1->installEventFilter(this);

    OKButton = new QPushButton(tr("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(twipsToWidgetRect(3480, 480, 1215, 375));
    // Enter presses the button only while it has the focus.
    OKButton->setAutoDefault(true);
    OKButton->setDefault(false);
    connect(OKButton, &QPushButton::clicked, this, &Dialog::okClicked);

    setTabOrder(OKButton, Text1);
    OKButton->setFocus(Qt::OtherFocusReason);

    // The list is opened on request only, so typing a pseudo-terminal or an
    // address is never interrupted by it.
    Text1->setToolTip(tr("Down arrow or double-click: the serial ports of this computer"));
    m_ports = new QStandardItemModel(this);
    m_portList = new QCompleter(m_ports, this);
    m_portList->setWidget(Text1);
    m_portList->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_portList->setCompletionRole(kTypedRole);
    m_portList->setMaxVisibleItems(kVisiblePorts);
    connect(m_portList, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            [this](const QModelIndex &index) {
                const QString typed = index.data(kTypedRole).toString();
                if (!typed.isEmpty())
                    Text1->setText(typed);
            });
    setPortChoices(availablePorts());
}

void Dialog::setPortChoices(const QList<PortChoice> &choices)
{
    m_ports->clear();
    for (const PortChoice &choice : choices) {
        auto *item = new QStandardItem(choice.label());
        item->setData(choice.typed(), kTypedRole);
        item->setEditable(false);
        m_ports->appendRow(item);
    }
    if (choices.isEmpty()) {
        auto *item = new QStandardItem(
            tr("No serial ports found: type a device name, or HOST:PORT for rigctld"));
        item->setEnabled(false);
        item->setSelectable(false);
        m_ports->appendRow(item);
    }
}

void Dialog::openPortList()
{
    m_portList->setCompletionPrefix(QString());
    // The text box is narrow; the list is as wide as its longest line.
    QAbstractItemView *list = m_portList->popup();
    const int width = list->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width()
        + 2 * list->frameWidth();
    m_portList->complete(QRect(0, 0, std::max(width, Text1->width()), Text1->height()));
}

void Dialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    qCDebug(lcStartup, "port dialog shown");
}

void Dialog::okClicked()
{
    m_entry = readPortEntry(Text1->text());
    accept();
}

void Dialog::keyPressEvent(QKeyEvent *event)
{
    // No cancel: Esc does nothing. Enter reaches here only from the text box.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool Dialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;  // Enter in the text box does nothing
        if (key == Qt::Key_Down || key == Qt::Key_F4) {
            openPortList();
            return true;
        }
    }
    if (watched == Text1 && event->type() == QEvent::MouseButtonDblClick) {
        openPortList();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
