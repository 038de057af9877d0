#include "wsjtxdialog.h"

#include <QLineEdit>

WsjtxDialog::WsjtxDialog(const QString &address, Listen listen, QWidget *parent)
    : AddressDialog(tr("WSJT-X's messages"),
                    tr("Where WSJT-X sends its UDP messages: in WSJT-X, File > Settings > Reporting > UDP Server. "
                       "127.0.0.1 port 2237 is its default; a multicast group such as 239.255.0.1 lets JTAlert or "
                       "GridTracker listen too. Leave the address empty to stop listening."),
                    parent),
      m_listen(std::move(listen))
{
    setObjectName(QStringLiteral("WsjtxDialog"));
    txtWsjtxAddress = addEntry(tr("UDP &Server (address:port):"), QStringLiteral("txtWsjtxAddress"), address,
                               tr("127.0.0.1:2237"));
}

void WsjtxDialog::okClicked()
{
    const QString typed = txtWsjtxAddress->text().trimmed();
    clearProblem();
    QString why;
    std::optional<WsjtxAddress> address;
    if (!typed.isEmpty() && typed.compare(u"off", Qt::CaseInsensitive) != 0) {
        address = parseWsjtxAddress(typed, &why);
        if (!address)
            return say(why, txtWsjtxAddress);
    }
    if (m_listen && !m_listen(address, &why))
        return say(why, txtWsjtxAddress);
    m_address = address;
    accept();
}
