#pragma once

#include "wsjtxlistener.h"

#include <QDialog>

#include <functional>
#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// "WSJT-X's messages": the [ADDRESS:]PORT its UDP Server sends to. Empty (or
// "off") is not listening. "OK" tries the address at once through listen, so
// that a port another program holds is said here, beside the entry, and the
// dialog stays open until it is mended or cancelled.
class WsjtxDialog final : public QDialog
{
    Q_OBJECT

public:
    // Listens at an address (nothing: stops listening); false, with why in
    // *problem, when it cannot.
    using Listen = std::function<bool(const std::optional<WsjtxAddress> &, QString *problem)>;

    WsjtxDialog(const QString &address, Listen listen, QWidget *parent = nullptr);

    // After "OK": where WSJT-X is listened for (nothing: not listened for).
    std::optional<WsjtxAddress> address() const { return m_address; }
    // What the dialog says is wrong; empty when nothing is.
    QString problem() const;

private:
    void okClicked();

    Listen m_listen;
    QLineEdit *txtWsjtxAddress = nullptr;
    QLabel *lblProblem = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    std::optional<WsjtxAddress> m_address;
};
