#include "screenreader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QWindow>

#include <utility>

namespace {
// An item of a menu that can be ticked ("Colour-blind friendly colours", a
// licence class): Qt offers every menu item as a plain "menu item", and its
// AT-SPI bridge carries no "checkable" state, so a screen reader could not
// tell that the item is an on/off choice nor say whether it is on. Offered
// as a check box, checked while it is ticked, it is said as one.
class CheckableMenuItem final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CheckableMenuItem(QMenu *menu, QAction *action) : m_menu(menu), m_action(action) {}

    bool isValid() const override { return m_menu && m_action; }
    QObject *object() const override { return m_action; }
    QWindow *window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_menu); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return QString(m_action->text()).remove(QRegularExpression(QStringLiteral("&(?!&)")));
        if (t == QAccessible::Accelerator)
            return m_action->shortcut().toString(QKeySequence::NativeText);
        if (t == QAccessible::Description)
            return m_action->toolTip() == m_action->text() ? QString() : m_action->toolTip();
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_menu->actionGeometry(m_action);
        return QRect(m_menu->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.checkable = true;
        s.checked = m_action->isChecked();
        s.disabled = !m_action->isEnabled();
        s.focusable = m_action->isEnabled();
        s.focused = s.focusable && m_menu->activeAction() == m_action;
        s.invisible = !m_menu->isVisible() || !m_action->isVisible();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &name) override
    {
        if (name == toggleAction() && isValid() && m_action->isEnabled())
            m_action->trigger();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

QAccessibleInterface *rolesFor(const QString &className, QObject *object)
{
    if (auto *action = qobject_cast<QAction *>(object); action && className == u"QAction") {
        if (!action->isCheckable())
            return nullptr;  // Qt's own menu item
        for (QObject *owner : action->associatedObjects()) {
            if (auto *menu = qobject_cast<QMenu *>(owner))
                return new CheckableMenuItem(menu, action);
        }
        return nullptr;
    }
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
