#include "windowkeys.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QKeyEvent>

namespace {
bool isMenuKey(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier)
        || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
}
} // namespace

void WindowKeys::pressOnEnter(QAbstractButton *button)
{
    button->installEventFilter(this);
}

void WindowKeys::menuKeysOpen(QWidget *widget, std::function<void()> openMenu)
{
    m_menuWidget = widget;
    m_openMenu = std::move(openMenu);
    widget->installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *button = qobject_cast<QAbstractButton *>(watched); button && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            button->animateClick();
            return true;
        }
    }
    if (watched == m_menuWidget && m_openMenu) {
        // The text claims these keys for itself before any shortcut of the
        // window sees them, and the platform turns the Menu key into a
        // request for the text's own menu.
        if (event->type() == QEvent::ShortcutOverride && isMenuKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && isMenuKey(static_cast<QKeyEvent *>(event))) {
            m_openMenu();
            return true;
        }
        if (event->type() == QEvent::ContextMenu
            && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
            m_openMenu();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
