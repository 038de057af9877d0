#pragma once

#include "plan.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QPoint;
class QWidget;

// The licence class that shows no privileges: the first start's choice.
inline constexpr QStringView kNoLicenceClass = u"none";

// The dial's own menu: "My licence class", with the plans' classes by
// country, and "Colour-blind friendly colours"; the window's other parts add
// their items to menu(). It opens with the right mouse button anywhere on the
// dial, or with the Menu key or Shift+F10 from anywhere in the window (the
// readout, which holds the focus, keeps its own menu for the mouse).
// The menu only offers: the window carries out a choice and shows it back
// with showClass() and showColourBlind().
class DialMenu final : public QObject
{
    Q_OBJECT

public:
    // The keys work anywhere in window; they open the menu at the dial's centre.
    DialMenu(QWidget *window, QWidget *dial);

    QMenu *menu() const { return m_menu; }
    // Not exec(): the ticks go on while the menu is open.
    void popup(const QPoint &globalPosition);

    // The classes offered: "None", then each plan's under its country's name.
    void setPlans(const std::vector<LicencePlan> &plans);
    // Ticks the class shown ("de:e", or kNoLicenceClass).
    void showClass(const QString &choice);
    void showColourBlind(bool on);

signals:
    void classChosen(const QString &choice);
    void colourBlindChosen(bool on);
    // "Spots from a DX cluster...": the window asks for the node and the call.
    void clusterAsked();
    // "WSJT-X's messages...": the window asks where WSJT-X sends them.
    void wsjtxAsked();

private:
    QWidget *m_dial;
    QMenu *m_menu;
    QMenu *m_licenceMenu;
    QActionGroup *m_classActions;
    QAction *m_colourBlindAction;
    QString m_shownClass = kNoLicenceClass.toString();
};
