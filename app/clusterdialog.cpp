#include "clusterdialog.h"

#include <QLineEdit>

ClusterDialog::ClusterDialog(const QString &address, const QString &call, QWidget *parent)
    : AddressDialog(tr("Spots from a DX cluster"),
                    tr("A DX-cluster node or skimmer feed (DX Spider, AR-Cluster, CC Cluster; often port 7300, "
                       "7373 or 23). Leave the address empty for no spots."),
                    parent)
{
    setObjectName(QStringLiteral("ClusterDialog"));
    txtClusterAddress = addEntry(tr("&Node (host:port):"), QStringLiteral("txtClusterAddress"), address,
                                 tr("dxc.example.org:7300"));
    txtCall = addEntry(tr("Your &call:"), QStringLiteral("txtCall"), call, tr("K1ABC"));
}

void ClusterDialog::okClicked()
{
    const QString typed = txtClusterAddress->text().trimmed();
    const QString typedCall = txtCall->text().trimmed();
    clearProblem();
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
