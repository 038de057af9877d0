// The program's remembered choices: a settings file that cannot be taken as
// settings is said and left as it is, one that Qt reads whole is read and
// kept, and a remembered window size opens within the screen.

#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

#include <functional>
#include <optional>

namespace {
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

// Bytes no text file holds: a fixed run of pseudo-random bytes (the same on
// every run), NULs and bytes that are no UTF-8 among them.
QByteArray binaryGarbage()
{
    QByteArray bytes;
    quint32 state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;  // the C standard's example generator
        bytes.append(char(state >> 16));
    }
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What is at PATH, as a reader would tell it apart: a link and where it
// leads, a folder, or a file's bytes.
QByteArray whatIsAt(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return "link to " + info.symLinkTarget().toUtf8();
    if (info.isDir())
        return "folder";
    return "file " + readFile(path);
}
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void badFileIsSaidAndLeftAsItIs_data();
    void badFileIsSaidAndLeftAsItIs();
    void unreadableFileIsSaidAndLeftAsItIs();
    void readableFileIsReadAndKept_data();
    void readableFileIsReadAndKept();
    void oneMiBIsReadAndNoMore_data();
    void oneMiBIsReadAndNoMore();
    void windowOpensWithinTheScreen_data();
    void windowOpensWithinTheScreen();

private:
    QTemporaryDir m_config;
    QString m_folder;  // the program's folder below XDG_CONFIG_HOME
    QString m_file;    // its settings file
};

void TestSettings::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("Tunemark"));
    QCoreApplication::setApplicationName(QStringLiteral("Tunemark"));
    m_folder = m_config.filePath(QStringLiteral("Tunemark"));
    m_file = m_folder + QStringLiteral("/Tunemark.conf");
    QCOMPARE(Settings().place(), m_file);
}

void TestSettings::init()
{
    QDir folder(m_folder);
    if (folder.exists()) {
        // A file left without permissions (chmod 000) must go too.
        QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(folder.removeRecursively());
    }
    QVERIFY(QDir().mkpath(m_folder));
}

void TestSettings::badFileIsSaidAndLeftAsItIs_data()
{
    QTest::addColumn<std::function<bool(const QString &file)>>("make");
    QTest::addColumn<QString>("why");  // what the notice says of the file
    QTest::addColumn<QString>("fix");  // and what to do

    const auto bytes = [](const QByteArray &content) {
        return std::function<bool(const QString &)>([content](const QString &file) { return writeFile(file, content); });
    };
    QTest::newRow("binary garbage") << bytes(binaryGarbage()) << "holds bytes that are not text"
                                    << "Mend it";
    QTest::newRow("Latin-1, not UTF-8") << bytes("[licence]\nclass=us:g\xe9n\n") << "holds bytes that are not text"
                                        << "Mend it";
    QTest::newRow("settings, then NULs") << bytes(QByteArray("[licence]\nclass=us:general\n") + QByteArray(3, '\0'))
                                         << "holds bytes that are not text" << "Mend it";
    QTest::newRow("text, not settings") << bytes("hello world\nthis is a letter, not settings\n")
                                        << "does not read as settings" << "Mend it";
    QTest::newRow("byte-order mark, then no settings") << bytes(kBom + "hello world\r\n")
                                                       << "does not read as settings" << "Mend it";
    QTest::newRow("a link to itself") << std::function<bool(const QString &)>([](const QString &file) {
        return QFile::link(QStringLiteral("Tunemark.conf"), file);
    }) << "is a symbolic link that leads round in a loop"
       << "Move it away";
    QTest::newRow("two links to each other") << std::function<bool(const QString &)>([](const QString &file) {
        return QFile::link(QStringLiteral("other.conf"), file)
               && QFile::link(QStringLiteral("Tunemark.conf"), QFileInfo(file).dir().filePath(QStringLiteral("other.conf")));
    }) << "is a symbolic link that leads round in a loop"
       << "Move it away";
    QTest::newRow("a folder") << std::function<bool(const QString &)>([](const QString &file) {
        return QDir().mkdir(file);
    }) << "is not a regular file"
       << "Move it away";
}

// Nothing of such a file is read, nothing is written over it, and the
// notice names the file, what is wrong with it and the fix.
void TestSettings::badFileIsSaidAndLeftAsItIs()
{
    QFETCH(std::function<bool(const QString &)>, make);
    QFETCH(QString, why);
    QFETCH(QString, fix);
    QVERIFY(make(m_file));
    const QByteArray before = whatIsAt(m_file);

    Settings settings;
    QVERIFY2(settings.notRead().contains(QStringLiteral("The settings file is not read: %1 %2").arg(m_file, why)),
             qPrintable(settings.notRead()));
    QVERIFY2(settings.notRead().contains(fix), qPrintable(settings.notRead()));
    QCOMPARE(settings.licence(), QStringLiteral("none"));
    QVERIFY(!settings.windowSize().size.isValid());

    // A choice of this run, and the window's size at exit: said, not written.
    for (const QString &problem : {settings.rememberLicence(QStringLiteral("us:extra")),
                                   settings.rememberWindowSize({QSize(900, 700), false}),
                                   settings.rememberColourBlind(true)}) {
        QVERIFY2(problem.contains(QStringLiteral("cannot be remembered")) && problem.contains(m_file),
                 qPrintable(problem));
    }
    QCOMPARE(whatIsAt(m_file), before);
}

// A file the operator may not read. The check must hold when the tests run
// as root, who reads any file: the settings are then looked at as the user
// nobody, for whom the file is unreadable as it is for its owner.
void TestSettings::unreadableFileIsSaidAndLeftAsItIs()
{
#ifdef Q_OS_UNIX
    const QByteArray content = "[licence]\nclass=us:general\n";
    QVERIFY(writeFile(m_file, content));
    QVERIFY(QFile::setPermissions(m_file, QFileDevice::Permissions()));
    uid_t asWhom = geteuid();
    if (asWhom == 0) {
        const passwd *nobody = getpwnam("nobody");
        QVERIFY2(nobody, "no user nobody to look at the file as");
        asWhom = nobody->pw_uid;
        // nobody must reach the file to find it unreadable.
        for (const QString &folder : {m_config.path(), m_folder})
            QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
    }
    std::optional<Settings> settings;
    {
        struct AsUser {
            explicit AsUser(uid_t uid) : changed(uid != geteuid() && seteuid(uid) == 0) {}
            ~AsUser() { if (changed) (void)seteuid(0); }
            bool changed;
        } as(asWhom);
        QCOMPARE(geteuid(), asWhom);
        settings.emplace();
    }
    QCOMPARE(geteuid(), getuid());
    QVERIFY2(settings->notRead().contains(QStringLiteral("%1 is not readable for you").arg(m_file)),
             qPrintable(settings->notRead()));
    QVERIFY2(settings->notRead().contains(QStringLiteral("chmod u+rw \"%1\"").arg(m_file)), qPrintable(settings->notRead()));
    QCOMPARE(settings->licence(), QStringLiteral("none"));
    QVERIFY(!settings->rememberLicence(QStringLiteral("us:extra")).isEmpty());
    QVERIFY(!settings->rememberWindowSize({QSize(900, 700), false}).isEmpty());
    QVERIFY(QFile::setPermissions(m_file, QFile::ReadOwner));
    QCOMPARE(readFile(m_file), content);
#else
    QVERIFY2(false, "the permission check is written for Unix");
#endif
}

void TestSettings::readableFileIsReadAndKept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("licence");  // as read

    const QByteArray lf = "[licence]\nclass=us:general\n[window]\nsize=900x700\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QTest::newRow("LF") << lf << "us:general";
    QTest::newRow("CR LF") << crlf << "us:general";
    QTest::newRow("byte-order mark, LF") << kBom + lf << "us:general";
    QTest::newRow("byte-order mark, CR LF") << kBom + crlf << "us:general";
    QTest::newRow("UTF-8 beyond ASCII") << QByteArray("[licence]\nclass=us:g\xc3\xa9n\n[window]\nsize=900x700\n")
                                        << QStringLiteral("us:g\u00e9n");
    QTest::newRow("a link to the file") << QByteArray() << "us:general";
}

// What Qt reads whole is read, and a choice of this run is written beside
// what the file held, without a word of complaint.
void TestSettings::readableFileIsReadAndKept()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, licence);
    const bool link = content.isEmpty();
    if (link) {
        // Kept elsewhere (a folder of dotfiles, say), linked into place.
        QVERIFY(writeFile(m_config.filePath(QStringLiteral("kept.conf")),
                          "[licence]\nclass=us:general\n[window]\nsize=900x700\n"));
        QVERIFY(QFile::link(QStringLiteral("../kept.conf"), m_file));
    } else {
        QVERIFY(writeFile(m_file, content));
    }

    Settings settings;
    QCOMPARE(settings.notRead(), QString());
    QCOMPARE(settings.licence(), licence);
    QCOMPARE(settings.windowSize().size, QSize(900, 700));
    QCOMPARE(settings.rememberColourBlind(true), QString());

    const Settings again;
    QCOMPARE(again.notRead(), QString());
    QCOMPARE(again.licence(), licence);
    QCOMPARE(again.windowSize().size, QSize(900, 700));
    QVERIFY(again.colourBlind());
    QCOMPARE(QFileInfo(m_file).isSymLink(), link);
}

void TestSettings::oneMiBIsReadAndNoMore_data()
{
    QTest::addColumn<qint64>("size");  // bytes
    QTest::addColumn<bool>("read");
    QTest::newRow("a byte less than 1 MiB") << qint64(1024 * 1024 - 1) << true;
    QTest::newRow("1 MiB") << qint64(1024 * 1024) << true;
    QTest::newRow("1 MiB and a byte") << qint64(1024 * 1024 + 1) << false;
}

void TestSettings::oneMiBIsReadAndNoMore()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    // Settings, then a long value to make up the size.
    QByteArray content = "[licence]\nclass=us:general\n[padding]\nx=";
    content.append(QByteArray(size - content.size() - 1, 'x')).append('\n');
    QCOMPARE(content.size(), size);
    QVERIFY(writeFile(m_file, content));

    Settings settings;
    if (read) {
        QCOMPARE(settings.notRead(), QString());
        QCOMPARE(settings.licence(), QStringLiteral("us:general"));
        return;
    }
    QVERIFY2(settings.notRead().contains(QStringLiteral("%1 is %2 bytes, more than the 1048576 bytes (1 MiB)")
                                             .arg(m_file, QString::number(size))),
             qPrintable(settings.notRead()));
    QCOMPARE(settings.licence(), QStringLiteral("none"));
    QVERIFY(!settings.rememberLicence(QStringLiteral("us:extra")).isEmpty());
    QCOMPARE(readFile(m_file), content);
}

void TestSettings::windowOpensWithinTheScreen_data()
{
    QTest::addColumn<QSize>("remembered");  // pixels, as in the file
    QTest::addColumn<QSize>("minimum");     // the window's own
    QTest::addColumn<QSize>("available");   // the screen's, less its panels
    QTest::addColumn<QSize>("opened");

    const QSize minimum(811, 547);
    const QSize screen(1024, 768);
    QTest::newRow("30000 x 30000") << QSize(30000, 30000) << minimum << screen << screen;
    QTest::newRow("fits") << QSize(900, 700) << minimum << screen << QSize(900, 700);
    QTest::newRow("the screen exactly") << screen << minimum << screen << screen;
    QTest::newRow("a pixel wider than the screen") << QSize(1025, 700) << minimum << screen << QSize(1024, 700);
    QTest::newRow("a pixel taller than the screen") << QSize(900, 769) << minimum << screen << QSize(900, 768);
    QTest::newRow("smaller than the minimum") << QSize(500, 300) << minimum << screen << minimum;
    QTest::newRow("a screen smaller than the minimum") << QSize(30000, 30000) << minimum << QSize(800, 480)
                                                       << minimum;
    QTest::newRow("wide on a narrow screen") << QSize(3000, 600) << minimum << QSize(800, 1280)
                                             << QSize(811, 600);
}

void TestSettings::windowOpensWithinTheScreen()
{
    QFETCH(QSize, remembered);
    QFETCH(QSize, minimum);
    QFETCH(QSize, available);
    QFETCH(QSize, opened);
    QCOMPARE(windowSizeWithin(remembered, minimum, available), opened);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
