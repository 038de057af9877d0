#include "clusterdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ClusterDialog::ClusterDialog(const QString &address, const QString &call, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ClusterDialog"));
    setWindowTitle(tr("Spots from a DX cluster"));

    auto *explanation = new QLabel(
        tr("A DX-cluster node or skimmer feed (DX Spider, AR-Cluster, CC Cluster; often port 7300, "
           "7373 or 23). Leave the address empty for no spots."),
        this);
    explanation->setWordWrap(true);

    txtClusterAddress = new QLineEdit(address, this);
    txtClusterAddress->setObjectName(QStringLiteral("txtClusterAddress"));
    txtClusterAddress->setPlaceholderText(tr("dxc.example.org:7300"));
    txtCall = new QLineEdit(call, this);
    txtCall->setObjectName(QStringLiteral("txtCall"));
    txtCall->setPlaceholderText(tr("K1ABC"));

    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->hide();

    auto *form = new QFormLayout;
    form->addRow(tr("&Node (host:port):"), txtClusterAddress);
    form->addRow(tr("Your &call:"), txtCall);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &ClusterDialog::okClicked);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(lblProblem);
    layout->addWidget(m_buttons);
    txtClusterAddress->setFocus(Qt::OtherFocusReason);
    txtClusterAddress->selectAll();
}

QString ClusterDialog::problem() const
{
    return lblProblem->isHidden() ? QString() : lblProblem->text();
}

void ClusterDialog::okClicked()
{
    const QString typed = txtClusterAddress->text().trimmed();
    const QString typedCall = txtCall->text().trimmed();
    const auto say = [this](const QString &problem, QLineEdit *entry) {
        lblProblem->setText(problem);
        lblProblem->show();
        // A screen reader hears the problem with the entry it belongs to.
        entry->setAccessibleDescription(problem);
        entry->setFocus(Qt::OtherFocusReason);
        entry->selectAll();
    };
    txtClusterAddress->setAccessibleDescription({});
    txtCall->setAccessibleDescription({});
    QString why;
    std::optional<ClusterAddress> address;
    if (!typed.isEmpty() && typed.compare(u"off", Qt::CaseInsensitive) != 0) {
        address = parseClusterAddress(typed, &why);
        if (!address)
            return say(why, txtClusterAddress);
    }
    std::optional<QString> call;
    if (!typedCall.isEmpty()) {
        call = readCall(typedCall, &why);
        if (!call)
            return say(why, txtCall);
    } else if (address) {
        return say(tr("Give your call: the node logs you in with it, and Tunemark makes none up."), txtCall);
    }
    m_address = address;
    m_call = call.value_or(QString());
    accept();
}
