#pragma once

#include "portentry.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Select Com Port": asks for the number of the serial port the radio hangs on.
// There is no default and no cancel: Enter in the text box and Esc do nothing,
// Enter or Space on the focused "OK" presses it, and the close box leaves the
// port at 1.
class Dialog final : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr);

    // Port 1 until "OK" is pressed; then what was typed.
    const PortEntry &portEntry() const { return m_entry; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void okClicked();

    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *OKButton = nullptr;
    PortEntry m_entry;
};
