#pragma once

#include <QDialog>

class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;

// A small dialog of entries for where another program is found (a cluster
// node, WSJT-X's UDP Server): a line that explains, the entries, and OK and
// Cancel. What is wrong after "OK" is said in the dialog, beside the entries,
// and given to the entry it belongs to, which takes the focus; the dialog
// stays open until it is mended or cancelled.
class AddressDialog : public QDialog
{
    Q_OBJECT

public:
    // What the dialog says is wrong; empty when nothing is.
    QString problem() const;

protected:
    AddressDialog(const QString &title, const QString &explanation, QWidget *parent);

    // A row of the form; the first entry added has the focus, its text selected.
    QLineEdit *addEntry(const QString &label, const QString &objectName, const QString &text,
                        const QString &placeholder);

    // "OK" was pressed: checks the entries and accepts, or says what is wrong.
    virtual void okClicked() = 0;

    // Forgets what was said of the entries before they are checked again.
    void clearProblem();
    // Says PROBLEM beside the entries and with ENTRY, which takes the focus.
    void say(const QString &problem, QLineEdit *entry);

private:
    QFormLayout *m_form = nullptr;
    QLabel *lblProblem = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QList<QLineEdit *> m_entries;
};
