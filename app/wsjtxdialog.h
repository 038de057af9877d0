#pragma once

#include "addressdialog.h"
#include "wsjtxlistener.h"

#include <functional>
#include <optional>

// "WSJT-X's messages": the [ADDRESS:]PORT its UDP Server sends to. Empty (or
// "off") is not listening. "OK" tries the address at once through listen, so
// that a port another program holds is said here, beside the entry.
class WsjtxDialog final : public AddressDialog
{
    Q_OBJECT

public:
    // Listens at an address (nothing: stops listening); false, with why in
    // *problem, when it cannot.
    using Listen = std::function<bool(const std::optional<WsjtxAddress> &, QString *problem)>;

    WsjtxDialog(const QString &address, Listen listen, QWidget *parent = nullptr);

    // After "OK": where WSJT-X is listened for (nothing: not listened for).
    std::optional<WsjtxAddress> address() const { return m_address; }

private:
    void okClicked() override;

    Listen m_listen;
    QLineEdit *txtWsjtxAddress = nullptr;
    std::optional<WsjtxAddress> m_address;
};
