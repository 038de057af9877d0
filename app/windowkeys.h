#pragma once

#include <QObject>

#include <functional>

class QAbstractButton;
class QWidget;

// Keys operators expect in the main window, which is no dialog and so has
// no default button:
//   Enter (Return or the keypad's) on a focused button presses it, as Space does;
//   the Menu key and Shift+F10 on the readout open the dial's menu, not the
//   text's own (the mouse keeps the text's menu on the readout).
class WindowKeys final : public QObject
{
    Q_OBJECT

public:
    explicit WindowKeys(QObject *parent) : QObject(parent) {}

    void pressOnEnter(QAbstractButton *button);
    void menuKeysOpen(QWidget *widget, std::function<void()> openMenu);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_menuWidget = nullptr;
    std::function<void()> m_openMenu;
};
