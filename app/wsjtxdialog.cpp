#include "wsjtxdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

WsjtxDialog::WsjtxDialog(const QString &address, Listen listen, QWidget *parent)
    : QDialog(parent), m_listen(std::move(listen))
{
    setObjectName(QStringLiteral("WsjtxDialog"));
    setWindowTitle(tr("WSJT-X's messages"));

    auto *explanation = new QLabel(
        tr("Where WSJT-X sends its UDP messages: in WSJT-X, File > Settings > Reporting > UDP Server. "
           "127.0.0.1 port 2237 is its default; a multicast group such as 239.255.0.1 lets JTAlert or "
           "GridTracker listen too. Leave the address empty to stop listening."),
        this);
    explanation->setWordWrap(true);

    txtWsjtxAddress = new QLineEdit(address, this);
    txtWsjtxAddress->setObjectName(QStringLiteral("txtWsjtxAddress"));
    txtWsjtxAddress->setPlaceholderText(tr("127.0.0.1:2237"));

    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->hide();

    auto *form = new QFormLayout;
    form->addRow(tr("UDP &Server (address:port):"), txtWsjtxAddress);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &WsjtxDialog::okClicked);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(lblProblem);
    layout->addWidget(m_buttons);
    txtWsjtxAddress->setFocus(Qt::OtherFocusReason);
    txtWsjtxAddress->selectAll();
}

QString WsjtxDialog::problem() const
{
    return lblProblem->isHidden() ? QString() : lblProblem->text();
}

void WsjtxDialog::okClicked()
{
    const QString typed = txtWsjtxAddress->text().trimmed();
    txtWsjtxAddress->setAccessibleDescription({});
    const auto say = [this](const QString &problem) {
        lblProblem->setText(problem);
        lblProblem->show();
        // A screen reader hears the problem with the entry it belongs to.
        txtWsjtxAddress->setAccessibleDescription(problem);
        txtWsjtxAddress->setFocus(Qt::OtherFocusReason);
        txtWsjtxAddress->selectAll();
    };
    QString why;
    std::optional<WsjtxAddress> address;
    if (!typed.isEmpty() && typed.compare(u"off", Qt::CaseInsensitive) != 0) {
        address = parseWsjtxAddress(typed, &why);
        if (!address)
            return say(why);
    }
    if (m_listen && !m_listen(address, &why))
        return say(why);
    m_address = address;
    accept();
}
