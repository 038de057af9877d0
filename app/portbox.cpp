#include "portbox.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace {
// What Qt's own interface of a combo box tells (the list as the first child,
// the text as the second, the list's open state, the action that opens it),
// with the name taken as for any widget rather than from the text.
class PortBoxAccessible : public QAccessibleWidget
{
public:
    explicit PortBoxAccessible(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (box()->isEditable()) {
            const QLineEdit *edit = box()->lineEdit();
            if (edit->rect().contains(edit->mapFromGlobal(QPoint(x, y))))
                return child(1);
        }
        return nullptr;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        s.editable = box()->isEditable();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name == showMenuAction() || name == pressAction()) {
            if (box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(object()); }
};

QAccessibleInterface *portBoxAccessible(const QString &className, QObject *object)
{
    // Asked with the most derived class's name first, so Qt's own combo box
    // interface is reached only for other boxes.
    if (className == QLatin1StringView(PortBox::staticMetaObject.className()) && object && object->isWidgetType())
        return new PortBoxAccessible(static_cast<QComboBox *>(object));
    return nullptr;
}
} // namespace

PortBox::PortBox(QWidget *parent)
    : QComboBox(parent)
{
    QAccessible::installFactory(portBoxAccessible);  // once: a factory already there is not added again
}
