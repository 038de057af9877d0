#pragma once

#include "addressdialog.h"
#include "clusterclient.h"

#include <optional>

// "Spots from a DX cluster": the node's HOST:PORT and the call it logs in
// with. An empty address (or "off") is no node. An address without a call is
// not taken: a node wants the operator's own call, and the dialog says so
// rather than log in as anyone.
class ClusterDialog final : public AddressDialog
{
    Q_OBJECT

public:
    ClusterDialog(const QString &address, const QString &call, QWidget *parent = nullptr);

    // After "OK": the node (nothing: no node) and the call (may be empty with no node).
    std::optional<ClusterAddress> address() const { return m_address; }
    QString call() const { return m_call; }

private:
    void okClicked() override;

    QLineEdit *txtClusterAddress = nullptr;
    QLineEdit *txtCall = nullptr;
    std::optional<ClusterAddress> m_address;
    QString m_call;
};
