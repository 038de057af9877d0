#pragma once

#include "clusterclient.h"

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// "Spots from a DX cluster": the node's HOST:PORT and the call it logs in
// with. An empty address (or "off") is no node. An address without a call is
// not taken: a node wants the operator's own call, and the dialog says so
// rather than log in as anyone. What is wrong is said in the dialog, beside
// the entries, and the dialog stays open until it is mended or cancelled.
class ClusterDialog final : public QDialog
{
    Q_OBJECT

public:
    ClusterDialog(const QString &address, const QString &call, QWidget *parent = nullptr);

    // After "OK": the node (nothing: no node) and the call (may be empty with no node).
    std::optional<ClusterAddress> address() const { return m_address; }
    QString call() const { return m_call; }

    // What the dialog says is wrong; empty when nothing is.
    QString problem() const;

private:
    void okClicked();

    QLineEdit *txtClusterAddress = nullptr;
    QLineEdit *txtCall = nullptr;
    QLabel *lblProblem = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    std::optional<ClusterAddress> m_address;
    QString m_call;
};
