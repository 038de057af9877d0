#pragma once

#include "portentry.h"
#include "portlist.h"

#include <QDialog>

class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

// "Select Com Port": asks for the number of the serial port the radio hangs on.
// There is no default and no cancel: Enter in the text box and Esc do nothing,
// Enter or Space on the focused "OK" presses it, and the close box leaves the
// port at 1. The text box also opens a list of the serial ports the system
// reports (Down, Alt+Down or F4, or a double-click); picking one types it.
// Anything else, a pseudo-terminal or a rigctld's HOST:PORT, is typed by hand.
class Dialog final : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr);

    // Port 1 until "OK" is pressed; then what was typed.
    const PortEntry &portEntry() const { return m_entry; }

    // The ports the list offers; the system's at first.
    void setPortChoices(const QList<PortChoice> &choices);
    void openPortList();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void okClicked();

    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *OKButton = nullptr;
    QStandardItemModel *m_ports = nullptr;
    QCompleter *m_portList = nullptr;
    PortEntry m_entry;
};
