#include "dialmenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

DialMenu::DialMenu(QWidget *window, QWidget *dial)
    : QObject(window), m_dial(dial), m_menu(new QMenu(window))
{
    m_menu->setObjectName(QStringLiteral("dialMenu"));
    m_licenceMenu = m_menu->addMenu(tr("My licence class"));
    m_licenceMenu->setObjectName(QStringLiteral("licenceMenu"));
    m_classActions = new QActionGroup(this);
    m_classActions->setExclusive(true);
    connect(m_classActions, &QActionGroup::triggered, this,
            [this](QAction *action) { emit classChosen(action->data().toString()); });

    m_colourBlindAction = m_menu->addAction(tr("Colour-blind friendly colours"));
    m_colourBlindAction->setObjectName(QStringLiteral("colourBlindAction"));
    m_colourBlindAction->setCheckable(true);
    connect(m_colourBlindAction, &QAction::triggered, this, &DialMenu::colourBlindChosen);

    QAction *cluster = m_menu->addAction(tr("Spots from a DX cluster..."));
    cluster->setObjectName(QStringLiteral("clusterAction"));
    connect(cluster, &QAction::triggered, this, &DialMenu::clusterAsked);

    QAction *wsjtx = m_menu->addAction(tr("WSJT-X's messages..."));
    wsjtx->setObjectName(QStringLiteral("wsjtxAction"));
    connect(wsjtx, &QAction::triggered, this, &DialMenu::wsjtxAsked);

    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto *shortcut = new QShortcut(keys, window);
        connect(shortcut, &QShortcut::activated, this,
                [this] { popup(m_dial->mapToGlobal(m_dial->rect().center())); });
    }
}

void DialMenu::popup(const QPoint &globalPosition)
{
    m_menu->popup(globalPosition);
}

void DialMenu::setPlans(const std::vector<LicencePlan> &plans)
{
    for (QAction *action : m_classActions->actions())
        m_classActions->removeAction(action);
    m_licenceMenu->clear();
    const auto addClass = [&](QMenu *menu, const QString &name, const QString &choice) {
        QAction *action = menu->addAction(name);
        action->setCheckable(true);
        action->setData(choice);
        m_classActions->addAction(action);
    };
    addClass(m_licenceMenu, tr("None"), kNoLicenceClass.toString());
    for (const LicencePlan &plan : plans) {
        QMenu *country = m_licenceMenu->addMenu(plan.name);
        country->setObjectName(QStringLiteral("licenceMenu_%1").arg(plan.country));
        for (const PlanClass &c : plan.classes)
            addClass(country, c.name, plan.country + u':' + c.id);
        // Which texts the plan follows, and from which day: a plan is only
        // as true as the rules it was made from.
        if (const QString citation = planCitation(plan); !citation.isEmpty()) {
            country->addSeparator();
            QAction *source = country->addAction(citation);
            source->setObjectName(QStringLiteral("licenceSource_%1").arg(plan.country));
            source->setEnabled(false);
        }
    }
    showClass(m_shownClass);
}

void DialMenu::showClass(const QString &choice)
{
    m_shownClass = choice;
    for (QAction *action : m_classActions->actions())
        action->setChecked(action->data().toString() == choice);
}

void DialMenu::showColourBlind(bool on)
{
    m_colourBlindAction->setChecked(on);
}
