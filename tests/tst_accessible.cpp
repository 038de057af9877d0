// What a screen reader finds in the main window: the readout by name with the
// status line as its description, the dial by name with what the pointer
// shows in words, told when those words or the status line change and only
// then, and every control reached by Tab.
#include "fakelink.h"
#include "form1.h"
#include "serving.h"
#include "screenreader.h"
#include "station.h"
#include "statusrecord.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QPushButton>
#include <QtTest>

namespace {
// How often a widget's accessible description changed, tick by tick: the
// window tells the screen reader (a DescriptionChanged event) on each such
// change and on no other. Qt's offscreen platform has no screen reader to
// send events to, so the changes are counted here; tests/accessible_program.sh
// listens for the events themselves over AT-SPI on the real program.
struct Changes
{
    QWidget *widget = nullptr;
    QString last;
    int count = 0;
    void look()
    {
        if (widget->accessibleDescription() != last) {
            last = widget->accessibleDescription();
            ++count;
        }
    }
};
std::vector<Changes *> g_watched;

QAccessibleInterface *accessible(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

QByteArray at(double mhz, std::uint8_t bandCode, std::uint8_t mode)
{
    return statusRecord(bandCode, frequencyField(mhz), mode);
}

void tick(StationOn<FakeLink> &station)
{
    tickAndShow(*station.form);
    for (Changes *changes : g_watched)
        changes->look();
}

// The radio answers `record` to each of `ticks` polls.
void answer(StationOn<FakeLink> &station, const QByteArray &record, int ticks = 1)
{
    for (int i = 0; i < ticks; ++i) {
        station.link->arrivalAtQuery[1] = record;
        tick(station);
    }
}

// Answers until the readout shows `readout`, at most a few polls.
bool answerUntil(StationOn<FakeLink> &station, const QByteArray &record, const QString &readout)
{
    for (int i = 0; i < 20 && station.readout->text() != readout; ++i)
        answer(station, record);
    return station.readout->text() == readout;
}
} // namespace

class TestAccessible : public QObject
{
    Q_OBJECT

private slots:
    // No test watches the widgets of one before it, long gone.
    // Choices made from the menu are remembered: in a folder of the test's own.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }
    void init() { g_watched.clear(); }
    void readoutAndDialAreNamed();
    void lightsSayOnOrOff();
    void menuItemsThatTickAreCheckBoxes_data();
    void menuItemsThatTickAreCheckBoxes();
    void typingReplacesTheReading_data();
    void typingReplacesTheReading();
    void editingIsShownAndEscapeGivesTheReadingBack();
    void refusalIsSaidAndSpoken_data();
    void refusalIsSaidAndSpoken();
    void dialSaysWhatThePointerShows_data();
    void dialSaysWhatThePointerShows();
    void toldOnlyWhenTheWordsChange();
    void toldWhenTheWarningOrSilenceComesAndGoes();
    void tabReachesEveryControl();
    void rolesOrcaFollows_data();
    void rolesOrcaFollows();
    void spokenOnceAsItHappens();
    void keysPressTheButtons_data();
    void keysPressTheButtons();
    void menuKeysOpenTheDialsMenu_data();
    void menuKeysOpenTheDialsMenu();

private:
    QTemporaryDir m_config;
};

void TestAccessible::readoutAndDialAreNamed()
{
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    QAccessibleInterface *readout = accessible(station.readout);
    QVERIFY(readout);
    QCOMPARE(readout->text(QAccessible::Name), QStringLiteral("Frequency"));
    // Nothing heard yet: the status line says so, and so does the readout's description.
    QVERIFY(readout->text(QAccessible::Description).startsWith(u"No answer"));
    QAccessibleInterface *dial = accessible(station.form->findChild<QWidget *>(QStringLiteral("Frame1")));
    QVERIFY(dial);
    QCOMPARE(dial->text(QAccessible::Name), QStringLiteral("Dial"));
    QCOMPARE(dial->text(QAccessible::Description), QStringLiteral("No frequency from the radio yet."));
}

void TestAccessible::dialSaysWhatThePointerShows_data()
{
    QTest::addColumn<QString>("licence");
    QTest::addColumn<double>("mhz");
    QTest::addColumn<int>("bandCode");
    QTest::addColumn<int>("mode");  // 0 LSB, 1 USB, 2 CW
    QTest::addColumn<QString>("readout");
    QTest::addColumn<QString>("words");

    QTest::newRow("14.230 USB, no class") << "none" << 14.23 << 0x11 << 1 << "14.23000"
        << "14.230 MHz, 20 m. Segment: Amateur Extra, Advanced and General may send CW and phone. "
           "Band plan: 14.230: SSTV Calling.";
    QTest::newRow("3.750 LSB, General") << "us:general" << 3.75 << 8 << 0 << "3.75000"
        << "3.750 MHz, 80 m. Segment: Amateur Extra and Advanced may send CW and phone. "
           "General: Outside General privileges";
    QTest::newRow("7.030 CW, General") << "us:general" << 7.03 << 0x0B << 2 << "7.03000"
        << "7.030 MHz, 40 m. Segment: Amateur Extra, Advanced and General may send CW and data; "
           "Technician and Novice may send CW. General: inside its privileges.";
}

// The words are checked from their start: the notes' and the verdict's own
// texts are theirs to choose.
void TestAccessible::dialSaysWhatThePointerShows()
{
    QFETCH(QString, licence);
    QFETCH(double, mhz);
    QFETCH(int, bandCode);
    QFETCH(int, mode);
    QFETCH(QString, readout);
    QFETCH(QString, words);
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    station.form->setLicenceClass(licence);
    QVERIFY(answerUntil(station, at(mhz, std::uint8_t(bandCode), std::uint8_t(mode)), readout));
    const QString said = accessible(station.form->findChild<QWidget *>(QStringLiteral("Frame1")))
                             ->text(QAccessible::Description);
    QVERIFY2(said.startsWith(words), qPrintable(said));
}

void TestAccessible::toldOnlyWhenTheWordsChange()
{
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    QWidget *frame = station.form->findChild<QWidget *>(QStringLiteral("Frame1"));
    Changes dial{frame, frame->accessibleDescription()};
    g_watched = {&dial};
    QVERIFY(answerUntil(station, at(14.23, 0x11, 1), QStringLiteral("14.23000")));
    answer(station, at(14.23, 0x11, 1), 10);
    QCOMPARE(dial.count, 1);
    // A few hertz more: the readout moves, the words (to the kilohertz) do not.
    QVERIFY(answerUntil(station, at(14.23001, 0x11, 1), QStringLiteral("14.23001")));
    QCOMPARE(dial.count, 1);
    QVERIFY(answerUntil(station, at(14.2, 0x11, 1), QStringLiteral("14.20000")));
    QCOMPARE(dial.count, 2);
}

// The readout holds the focus, so a screen reader speaks its description
// when it changes: the warning or "No answer" coming and going.
void TestAccessible::toldWhenTheWarningOrSilenceComesAndGoes()
{
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    station.form->setLicenceClass(QStringLiteral("us:general"));
    QAccessibleInterface *readout = accessible(station.readout);
    Changes line{station.readout, station.readout->accessibleDescription()};
    g_watched = {&line};

    // CW on 14.030 MHz is inside General's privileges whatever is sent; USB
    // on 20 m would get a line saying what may be sent there.
    QVERIFY(answerUntil(station, at(14.03, 0x11, 2), QStringLiteral("14.03000")));  // inside: "No answer" goes
    QCOMPARE(readout->text(QAccessible::Description), QString());
    QCOMPARE(line.count, 1);

    QVERIFY(answerUntil(station, at(3.75, 8, 0), QStringLiteral("3.75000")));  // outside: the warning comes
    QVERIFY(readout->text(QAccessible::Description).startsWith(u"Outside"));
    QCOMPARE(line.count, 2);
    answer(station, at(3.75, 8, 0), 5);
    QCOMPARE(line.count, 2);  // not every tick

    QVERIFY(answerUntil(station, at(14.03, 0x11, 2), QStringLiteral("14.03000")));  // inside again: it goes
    QCOMPARE(readout->text(QAccessible::Description), QString());
    QCOMPARE(line.count, 3);

    // The radio falls silent: "No answer" comes after a second's ticks.
    for (int i = 0; i < Form1::kSilentTicks; ++i)
        tick(station);
    QVERIFY(readout->text(QAccessible::Description).startsWith(u"No answer"));
    QCOMPARE(line.count, 4);
}

void TestAccessible::tabReachesEveryControl()
{
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), station.readout);
    QStringList reached;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(reached, QStringList({"Frame1", "Command2", "Command1", "Text1"}));
}

// Orca takes the nearest "frame" for a widget's window and follows focus
// only in the active one: the window must be the frame, the dial inside it
// not; news is spoken when a notification appears.
// "Lights on/off" is a switch whose state is the backlight: checked while
// the lights are on, by mouse or by key.
void TestAccessible::lightsSayOnOrOff()
{
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    auto *lights = station.form->findChild<QPushButton *>(QStringLiteral("Command2"));
    QVERIFY2(lights, "no Lights button");
    const auto lightsOn = [&] { return station.form->dial().element(u"Image1").visible; };
    for (int press = 0; press < 3; ++press) {
        const QAccessible::State state = accessible(lights)->state();
        QVERIFY(state.checkable);
        QCOMPARE(bool(state.checked), lightsOn());
        const bool before = lightsOn();
        if (press == 1) {
            lights->setFocus();
            QTest::keyClick(lights, Qt::Key_Space);
        } else {
            QTest::mouseClick(lights, Qt::LeftButton);
        }
        QCOMPARE(lightsOn(), !before);
    }
    QCOMPARE(bool(accessible(lights)->state().checked), lightsOn());
}

void TestAccessible::rolesOrcaFollows_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("role");  // QAccessible::Role
    QTest::newRow("the window") << "Form1" << int(QAccessible::Window);
    QTest::newRow("the dial") << "Frame1" << int(QAccessible::Pane);
    QTest::newRow("the announcer") << "announcer" << int(QAccessible::Notification);
}

void TestAccessible::rolesOrcaFollows()
{
    QFETCH(QString, object);
    QFETCH(int, role);
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    QWidget *widget = station.form->objectName() == object ? station.form.get()
                                                           : station.form->findChild<QWidget *>(object);
    QVERIFY2(widget, qPrintable(object));
    QCOMPARE(int(accessible(widget)->role()), role);
}

// What Orca hears as it happens, whatever has the focus: the warning, its
// going, the radio's silence and its return, once each.
void TestAccessible::spokenOnceAsItHappens()
{
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    station.form->setLicenceClass(QStringLiteral("us:general"));
    station.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(station.form.get()));
    const Announcer &said = station.form->announcer();
    QCOMPARE(said.count(), 0);  // the window's first words are Orca's own

    QVERIFY(answerUntil(station, at(14.03, 0x11, 2), QStringLiteral("14.03000")));
    QCOMPARE(said.lastMessage(), QStringLiteral("The radio answers again."));
    QCOMPARE(said.count(), 1);

    QVERIFY(answerUntil(station, at(3.75, 8, 0), QStringLiteral("3.75000")));
    QVERIFY2(said.lastMessage().startsWith(u"Outside General privileges"), qPrintable(said.lastMessage()));
    QCOMPARE(said.count(), 2);
    answer(station, at(3.75, 8, 0), 5);
    QCOMPARE(said.count(), 2);

    QVERIFY(answerUntil(station, at(14.03, 0x11, 2), QStringLiteral("14.03000")));
    QVERIFY2(said.lastMessage().startsWith(u"No longer outside"), qPrintable(said.lastMessage()));
    QCOMPARE(said.count(), 3);

    for (int i = 0; i < Form1::kSilentTicks; ++i)
        tick(station);
    QVERIFY2(said.lastMessage().startsWith(u"No answer from the radio since"), qPrintable(said.lastMessage()));
    QCOMPARE(said.count(), 4);
    for (int i = 0; i < 5; ++i)
        tick(station);
    QCOMPARE(said.count(), 4);

    // Back on a frequency outside: both in one message.
    QVERIFY(answerUntil(station, at(3.75, 8, 0), QStringLiteral("3.75000")));
    QVERIFY2(said.lastMessage().startsWith(u"The radio answers again. Outside General"), qPrintable(said.lastMessage()));
    QCOMPARE(said.count(), 5);
}

// Keys as the window system delivers them to the shown window.
void TestAccessible::keysPressTheButtons_data()
{
    QTest::addColumn<QString>("focus");  // the button with the focus, or empty: the readout
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("exits");     // else the lights go off
    QTest::newRow("Return on Lights") << "Command2" << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    QTest::newRow("keypad Enter on Lights") << "Command2" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
    QTest::newRow("Space on Lights") << "Command2" << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
    QTest::newRow("Return on Exit") << "Command1" << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("Alt+L from the readout") << "" << int(Qt::Key_L) << int(Qt::AltModifier) << false;
    QTest::newRow("Alt+X from the readout") << "" << int(Qt::Key_X) << int(Qt::AltModifier) << true;
}

void TestAccessible::keysPressTheButtons()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, exits);
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    if (!focus.isEmpty())
        form.findChild<QWidget *>(focus)->setFocus(Qt::TabFocusReason);
    QVERIFY(form.dial().element(u"Image1").visible);
    QTest::keyClick(form.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (exits) {
        QTRY_VERIFY(!form.isVisible());
    } else {
        QTRY_VERIFY(!form.dial().element(u"Image1").visible);
        QVERIFY(form.isVisible());
    }
}

// The Menu key and Shift+F10 open the dial's menu wherever the focus is,
// the readout (with its own text menu) first of all.
void TestAccessible::menuKeysOpenTheDialsMenu_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Menu on the readout") << "Text1" << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10 on the readout") << "Text1" << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("Menu on the dial") << "Frame1" << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10 on Exit") << "Command1" << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void TestAccessible::menuKeysOpenTheDialsMenu()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.findChild<QWidget *>(focus)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    auto *menu = form.findChild<QMenu *>(QStringLiteral("dialMenu"));
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    // No other menu (the text's own) came up with it.
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(!(qobject_cast<QMenu *>(top) && top != menu && top->isVisible()), qPrintable(top->objectName()));
}

// The dial's menu items that are ticked on and off are offered as check
// boxes, checked while ticked, through the menu as a screen reader walks it;
// the others stay menu items.
void TestAccessible::menuItemsThatTickAreCheckBoxes_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");  // the action's object name, or its text
    QTest::addColumn<bool>("checkable");
    QTest::newRow("Colour-blind friendly colours") << "dialMenu" << "colourBlindAction" << true;
    QTest::newRow("Let other programs tune") << "dialMenu" << "tuneAction" << true;
    QTest::newRow("licence class None") << "licenceMenu" << "None" << true;
    QTest::newRow("a licence class: General") << "licenceMenu_us" << "General" << true;
    QTest::newRow("Spots from a DX cluster...") << "dialMenu" << "clusterAction" << false;
}

void TestAccessible::menuItemsThatTickAreCheckBoxes()
{
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(bool, checkable);
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    auto *owner = station.form->findChild<QMenu *>(menu);
    QVERIFY2(owner, qPrintable(menu));
    QAction *action = nullptr;
    for (QAction *a : owner->actions()) {
        if (a->objectName() == item || a->text() == item)
            action = a;
    }
    QVERIFY2(action, qPrintable(item));
    QAccessibleInterface *list = accessible(owner);
    QAccessibleInterface *entry = nullptr;
    for (int i = 0; i < list->childCount(); ++i) {
        if (list->child(i) && list->child(i)->object() == action)
            entry = list->child(i);
    }
    QVERIFY2(entry, "the item is not among the menu's children");
    QCOMPARE(entry->text(QAccessible::Name), QString(action->text()).remove(u'&'));
    if (!checkable) {
        QCOMPARE(entry->role(), QAccessible::MenuItem);
        return;
    }
    QCOMPARE(entry->role(), QAccessible::CheckBox);
    QVERIFY(entry->state().checkable);
    for (int flip = 0; flip < 2; ++flip) {
        QCOMPARE(bool(entry->state().checked), action->isChecked());
        const bool before = action->isChecked();
        if (action->actionGroup() && before)
            break;  // a class ticked stays ticked until another is chosen
        QVERIFY(entry->actionInterface());
        entry->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(action->isChecked(), !before);
    }
    QCOMPARE(bool(entry->state().checked), action->isChecked());
}

// With tuning allowed, the readout taken by a click among its digits or by
// Tab holds its whole reading selected, through the radio's next readings:
// typing 14.074 gives "14.074", not digits among the old ones.
void TestAccessible::typingReplacesTheReading_data()
{
    QTest::addColumn<bool>("click");
    QTest::newRow("a click among the digits") << true;
    QTest::newRow("Tab from Exit") << false;
}

void TestAccessible::typingReplacesTheReading()
{
    QFETCH(bool, click);
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(answerUntil(station, at(14.23, 0x11, 1), QStringLiteral("14.23000")));
    form.serving().allowTuning(true);
    auto *exit = form.findChild<QWidget *>(QStringLiteral("Command1"));
    exit->setFocus(Qt::TabFocusReason);
    if (click) {
        QTest::mouseClick(station.readout, Qt::LeftButton, {}, QPoint(station.readout->width() / 2, station.readout->height() / 2));
    } else {
        QTest::keyClick(exit, Qt::Key_Tab);
    }
    QTRY_VERIFY(station.readout->hasFocus());
    QTRY_COMPARE(station.readout->selectedText(), QStringLiteral("14.23000"));
    // The radio moves before the operator types: the new reading is selected.
    QVERIFY(answerUntil(station, at(14.25, 0x11, 1), QStringLiteral("14.25000")));
    QCOMPARE(station.readout->selectedText(), QStringLiteral("14.25000"));
    QTest::keyClicks(station.readout, QStringLiteral("14.074"));
    QCOMPARE(station.readout->text(), QStringLiteral("14.074"));
}

// While a frequency is typed, the readout's frame changes colour and its
// description says so; Escape gives the radio's reading back, and both go.
void TestAccessible::editingIsShownAndEscapeGivesTheReadingBack()
{
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(answerUntil(station, at(14.23, 0x11, 1), QStringLiteral("14.23000")));
    form.serving().allowTuning(true);
    QLineEdit *readout = station.readout;
    // The focus starts in the readout: with tuning allowed, its reading is selected.
    QVERIFY(readout->hasFocus());
    QTRY_COMPARE(readout->selectedText(), QStringLiteral("14.23000"));
    // The frame, read from the pixels: its left edge, half way down.
    const auto frame = [&] { return readout->grab().toImage().pixelColor(0, readout->height() / 2); };
    const QColor reading = frame();
    const QString editing = QStringLiteral("Editing: type a frequency in MHz, Enter to tune, Escape to go back.");
    QVERIFY(!readout->accessibleDescription().startsWith(editing));

    QTest::keyClicks(readout, QStringLiteral("7.0"));
    QCOMPARE(readout->text(), QStringLiteral("7.0"));
    QVERIFY2(readout->accessibleDescription().startsWith(editing), qPrintable(readout->accessibleDescription()));
    QVERIFY2(frame() != reading, qPrintable(frame().name()));
    answer(station, at(14.23, 0x11, 1), 3);
    QCOMPARE(readout->text(), QStringLiteral("7.0"));  // typing is not overwritten by a reading

    QTest::keyClick(readout, Qt::Key_Escape);
    QCOMPARE(readout->text(), QStringLiteral("14.23000"));
    QVERIFY(!readout->accessibleDescription().startsWith(editing));
    QCOMPARE(frame(), reading);
    // Still ready for digits: they replace the reading.
    QCOMPARE(readout->selectedText(), QStringLiteral("14.23000"));
}

// A typed frequency refused is said on the status line, the readout's
// description, and spoken wherever the focus is.
void TestAccessible::refusalIsSaidAndSpoken_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("silent");  // the radio stops answering first
    QTest::addColumn<QString>("words");
    QTest::newRow("not a number") << "14,07x" << false
        << "\"14,07x\" is not a frequency: type it in MHz, for example 14.074, then Enter.";
    QTest::newRow("the radio silent") << "14.074" << true << "Not tuned to 14.074 MHz: the radio is not answering.";
}

void TestAccessible::refusalIsSaidAndSpoken()
{
    QFETCH(QString, typed);
    QFETCH(bool, silent);
    QFETCH(QString, words);
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(answerUntil(station, at(14.23, 0x11, 1), QStringLiteral("14.23000")));
    form.serving().allowTuning(true);
    if (silent) {
        for (int i = 0; i < Form1::kSilentTicks; ++i)
            tick(station);
        QVERIFY2(form.statusText().startsWith(u"No answer"), qPrintable(form.statusText()));
    }
    QVERIFY(station.readout->hasFocus());
    QTRY_VERIFY(station.readout->hasSelectedText());
    const int before = form.announcer().count();
    QTest::keyClicks(station.readout, typed);
    QTest::keyClick(station.readout, Qt::Key_Return);
    QCOMPARE(form.announcer().lastMessage(), words);
    QCOMPARE(form.announcer().count(), before + 1);
    // On the readout's line, unless the radio's silence holds it.
    if (!silent) {
        QCOMPARE(form.statusText(), words);
        QCOMPARE(station.readout->accessibleDescription(), words);
    }
    QVERIFY2(!station.readout->accessibleDescription().startsWith(u"Editing"), "the entry ended with Enter");
}

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
