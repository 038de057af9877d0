#include "screenreader.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <utility>

namespace {
QAccessibleInterface *rolesFor(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == u"Form1")
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == u"DialWidget")
        return new QAccessibleWidget(widget, QAccessible::Pane);
    if (className == u"Announcer")
        return new QAccessibleWidget(widget, QAccessible::Notification);
    return nullptr;
}
} // namespace

void describeForScreenReaders(QWidget *widget, const QString &description)
{
    widget->setAccessibleDescription(description);
}

void installScreenReaderRoles()
{
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QAccessible::installFactory(&rolesFor);
}

Announcer::Announcer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("announcer"));
    installScreenReaderRoles();
    // Nothing to see or click: it lives for the screen reader alone.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    hide();
}

void Announcer::announce(const QString &text)
{
    if (text.isEmpty())
        return;
    m_last = text;
    ++m_count;
    // Hidden and shown again, so that the message appears anew even when it
    // is the one before: Orca speaks a notification as it becomes showing.
    hide();
    setAccessibleName(text);
    show();
}
