#include "addressdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

AddressDialog::AddressDialog(const QString &title, const QString &explanation, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);

    auto *said = new QLabel(explanation, this);
    said->setWordWrap(true);

    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->hide();

    m_form = new QFormLayout;
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] { okClicked(); });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(said);
    layout->addLayout(m_form);
    layout->addWidget(lblProblem);
    layout->addWidget(m_buttons);
}

QLineEdit *AddressDialog::addEntry(const QString &label, const QString &objectName, const QString &text,
                                   const QString &placeholder)
{
    auto *entry = new QLineEdit(text, this);
    entry->setObjectName(objectName);
    entry->setPlaceholderText(placeholder);
    m_form->addRow(label, entry);
    if (m_entries.isEmpty()) {
        entry->setFocus(Qt::OtherFocusReason);
        entry->selectAll();
    }
    m_entries.append(entry);
    return entry;
}

QString AddressDialog::problem() const
{
    return lblProblem->isHidden() ? QString() : lblProblem->text();
}

void AddressDialog::clearProblem()
{
    for (QLineEdit *entry : std::as_const(m_entries))
        entry->setAccessibleDescription({});
}

void AddressDialog::say(const QString &problem, QLineEdit *entry)
{
    lblProblem->setText(problem);
    lblProblem->show();
    // Taller by the problem's lines, wrapped at the dialog's width, so that
    // neither it nor the explanation is cut.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height())
        resize(width(), needed);
    // A screen reader hears the problem with the entry it belongs to.
    entry->setAccessibleDescription(problem);
    entry->setFocus(Qt::OtherFocusReason);
    entry->selectAll();
}
