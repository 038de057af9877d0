#include "dialog.h"

#include "fonts.h"
#include "portbox.h"
#include "twips.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

// Off unless asked for with QT_LOGGING_RULES="tunemark.startup.debug=true":
// how the installed program is seen to come up, and how fast.
Q_LOGGING_CATEGORY(lcStartup, "tunemark.startup", QtWarningMsg)

namespace {
// The dialog always opens at the same place on the screen.
constexpr int kLeftTwips = 2760;
constexpr int kTopTwips = 3750;
constexpr int kVisiblePorts = 10;
// The entry shows at least this much of a typed name: a stable name starts
// "/dev/serial/by-id/usb-" (22 characters) before the adapter's own name.
const QString kVisibleSample = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5");  // 45 characters
} // namespace

Dialog::Dialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Dialog"));
    setWindowTitle(tr("Select Com Port"));
    setFont(dialFont(DialFont::Default));

    Label1 = new QLabel(tr("&Com port (a number or a device), or a rigctld address HOST:PORT:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    cboPort = new PortBox(this);
    cboPort->setObjectName(QStringLiteral("cboPort"));
    cboPort->setEditable(true);
    // What is typed is taken as it is: Enter must not add it to the list, and
    // no completion may write a port's name over a pseudo-terminal half typed.
    cboPort->setInsertPolicy(QComboBox::NoInsert);
    cboPort->setCompleter(nullptr);
    cboPort->setMaxVisibleItems(kVisiblePorts);
    cboPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboPort->setMinimumContentsLength(int(kVisibleSample.size()));
    cboPort->setAccessibleName(tr("Com port or rigctld address"));
    cboPort->setAccessibleDescription(
        tr("A port number (1 is COM1), a device such as /dev/ttyUSB0, or HOST:PORT of a rigctld. "
           "Down arrow: the serial ports of this computer."));
    cboPort->setToolTip(tr("Down arrow or double-click: the serial ports of this computer"));
    Text1 = cboPort->lineEdit();
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(32767);
    Text1->setAccessibleName(cboPort->accessibleName());
    Text1->installEventFilter(this);
    // The keys reach the box first, not its text: the box would step to the
    // next port and write it over what was typed.
    cboPort->installEventFilter(this);
    Label1->setBuddy(cboPort);

    auto *buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(QDialogButtonBox::Ok);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setText(tr("OK"));
    CancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setText(tr("Cancel"));
    // Enter anywhere in the dialog is OK.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &Dialog::okClicked);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(cboPort);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(cboPort, OKButton);
    setTabOrder(OKButton, CancelButton);

    setPortChoices(availablePorts());
    move(twipsToWholePixels(kLeftTwips), twipsToWholePixels(kTopTwips));
    cboPort->setFocus(Qt::OtherFocusReason);
}

void Dialog::setPortChoices(const QList<PortChoice> &choices)
{
    QList<PortChoice> ordered = choices;
    std::ranges::stable_partition(ordered, [](const PortChoice &c) { return !c.stableName.isEmpty(); });

    const QString typed = Text1->text().isEmpty() ? QStringLiteral("1") : Text1->text();
    cboPort->clear();
    for (const PortChoice &choice : ordered) {
        cboPort->addItem(choice.typed());
        const int row = cboPort->count() - 1;
        // The whole line (device, adapter, maker, stable name) as its tip and
        // for a screen reader.
        cboPort->setItemData(row, choice.label(), Qt::ToolTipRole);
        cboPort->setItemData(row, choice.label(), Qt::AccessibleDescriptionRole);
    }
    if (ordered.isEmpty()) {
        cboPort->addItem(tr("No serial ports found: type a device name, or HOST:PORT for rigctld"));
        if (auto *model = qobject_cast<QStandardItemModel *>(cboPort->model())) {
            QStandardItem *item = model->item(0);
            item->setEnabled(false);
            item->setSelectable(false);
        }
    }
    // The list offers; it does not choose. The text stays what it was.
    cboPort->setCurrentIndex(-1);
    Text1->setText(typed);
    Text1->selectAll();
}

void Dialog::openPortList()
{
    cboPort->showPopup();
}

void Dialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Text1->selectAll();
    qCDebug(lcStartup, "port dialog shown");
}

void Dialog::okClicked()
{
    m_entry = readPortEntry(Text1->text());
    accept();
}

bool Dialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == Text1 || watched == cboPort) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Down opens the list rather than stepping through it behind the
        // operator's back, as F4 and Alt+Down do.
        if ((key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) || key->key() == Qt::Key_F4) {
            openPortList();
            return true;
        }
        // Nor do Up and the page keys type a port.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)
            && key->modifiers() == Qt::NoModifier)
            return true;
    }
    // Nor does the mouse wheel over the box.
    if (watched == cboPort && event->type() == QEvent::Wheel)
        return true;
    if (watched == Text1 && event->type() == QEvent::MouseButtonDblClick) {
        openPortList();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Dialog::closeEvent(QCloseEvent *event)
{
    // Only the close box comes here: Escape and "Cancel" reject without a
    // close. The entry stays port 1 until "OK" takes what was typed.
    m_entry = PortEntry{};
    accept();
    event->accept();
}
