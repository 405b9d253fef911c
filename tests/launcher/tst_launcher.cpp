// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QtTest>

namespace {

// Runs the built launcher as a child process under a temporary root and checks what it leaves
// behind: exit state, stderr, reported events and files on disk. run() prepares the child's
// environment, waits for the child and parses its output into a Run, whose calls(), event() and
// launcherMessages() are compared with expected values. init() has to come first, because it makes
// the root that path() builds on and resets m_home, which a test may change before its run. Tests
// steer the core in the child through VANTEL_STANDIN_ settings.
const QString version = QStringLiteral("01.05.00.00");
// The order counts: normalRun() and bundles() expect entry i in launcher message 2 + i.
const QStringList bundleNames = {
    QStringLiteral("video.rcc"), QStringLiteral("preset2d.rcc"), QStringLiteral("i18n.rcc"),
    QStringLiteral("cfgwiki.rcc"), QStringLiteral("usageWiki.rcc"), QStringLiteral("project.rcc"),
};
// markerAndNextStart_data() picks from this list by position, so an entry added or moved here
// changes the expectations there too.
const QStringList fullCallOrder = {
    QStringLiteral("atelier.ctor"), QStringLiteral("jrnmanager.setup_instance_sandbox"),
    QStringLiteral("atelier.init"), QStringLiteral("velmora.init"),
    QStringLiteral("atelier.term"), QStringLiteral("atelier.dtor"),
};

// Resolves symbolic links, so that a path reported by the child and one built here compare equal.
// The result is empty when the path does not exist, so call it only once the folder has been made.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString cacheDirUnder(const QString &dir)
{
    return dir + QLatin1String("/cache/qmlcache/") + version;
}

// Makes the parent folders first and replaces an existing file. Empty content succeeds as well,
// since 0 bytes written equals a size of 0.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// What one run of the launcher left behind.
struct Run
{
    // These defaults remain when the program could not be started, so such a run fails a
    // comparison with NormalExit.
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QStringList stderrLines;
    QList<QJsonObject> events;

    // Leaves out atelier.first_frame, which comes only when there is a window, so that runs with
    // and without one can be compared with the same fullCallOrder.
    QStringList calls() const
    {
        QStringList names;
        for (const QJsonObject &e : events) {
            const QString name = e.value(QLatin1String("event")).toString();
            if (name != QLatin1String("atelier.first_frame"))
                names << name;
        }
        return names;
    }

    // Gives the first event of that name, or an empty object when there is none. Reading a value
    // from the empty object yields the default passed to toInt() or toBool().
    QJsonObject event(const QString &name) const
    {
        for (const QJsonObject &e : events) {
            if (e.value(QLatin1String("event")).toString() == name)
                return e;
        }
        return {};
    }

    // The launcher's own debug messages, in the order written.
    QStringList launcherMessages() const
    {
        // Anchored at the start of the line, so other output on stderr is not counted. This relies
        // on Qt's default message format, which is why run() removes QT_MESSAGE_PATTERN.
        static const QRegularExpression own(QStringLiteral(
            "^(CurrentPath: |applicationDirPath: |load  |Atelier init in |Atelier load qml in )"));
        QStringList lines;
        for (const QString &line : stderrLines) {
            if (own.match(line).hasMatch())
                lines << line;
        }
        return lines;
    }
};

} // namespace

// Qt Test calls init() and cleanup() around every data row, so each row starts with a new, empty
// root. A slot ending in _data supplies the rows for the slot it is named after.
class tst_Launcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void normalRun();
    void coreSeesPreparedProcess();
    void markerAndNextStart_data();
    void markerAndNextStart();
    void workingDirectory_data();
    void workingDirectory();
    void loggingRules_data();
    void loggingRules();
    void bundles_data();
    void bundles();
    void openGLWindowOnX11();

private:
    // Usable only between init() and cleanup(), because m_root is null outside them.
    QString path(const QString &relative) const { return m_root->path() + QLatin1Char('/') + relative; }
    QString home() const { return path(QStringLiteral("home")); }
    QString startDir() const { return path(QStringLiteral("start")); }
    // Follows home() and not m_home, so a test that changes m_home has to work out the expected
    // directory itself.
    QString workingDir() const { return home() + QLatin1String("/.local/share/Vantel Radir"); }

    Run run(const QStringList &settings = {}, const QStringList &arguments = {},
            const QString &program = QStringLiteral(VANTEL_LAUNCHER_EXE));

    // Owns the whole temporary tree; resetting it deletes the files of the test.
    std::unique_ptr<QTemporaryDir> m_root;
    // Becomes HOME in the child. Set it before calling run().
    QString m_home;
    QString m_lastStderr;
};

void tst_Launcher::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // The start folder must exist before the child is started in it. The home folder is not made
    // here, so a normal run also covers a home that does not exist yet.
    QVERIFY(QDir().mkpath(startDir()));
    QVERIFY(QDir().mkpath(path(QStringLiteral("runtime"))));
    // Qt expects the runtime directory to be open to its owner only and prints a warning
    // otherwise.
    QVERIFY(QFile::setPermissions(path(QStringLiteral("runtime")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    m_home = home();
}

void tst_Launcher::cleanup()
{
    // Prints at most the last 6000 characters; noquote() keeps the line breaks instead of escaping
    // them.
    if (QTest::currentTestFailed())
        qInfo().noquote() << "stderr of the last launcher run:\n" << m_lastStderr.right(6000);
    m_lastStderr.clear();
    m_root.reset();
}

// settings are NAME=VALUE pairs added to the child's environment.
Run tst_Launcher::run(const QStringList &settings, const QStringList &arguments, const QString &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Values from the developer's session could change the display, the data location, the logging
    // or the cache folder. With XDG_DATA_HOME gone, the data location follows from HOME.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "QT_LOGGING_RULES",
                             "QT_LOGGING_CONF", "QT_MESSAGE_PATTERN", "QML_DISK_CACHE_PATH"}) {
        env.remove(QLatin1String(name));
    }
    // keys() returns a separate list, so entries can be removed from env during the loop. Without
    // this, steering variables set outside would leak into the run.
    for (const QString &key : env.keys()) {
        if (key.startsWith(QLatin1String("VANTEL_STANDIN_")))
            env.remove(key);
    }
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Makes Qt log to stderr even where it would choose another target, such as the system
    // journal. launcherMessages() depends on it.
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    env.insert(QStringLiteral("VANTEL_STANDIN_REPORT"), path(QStringLiteral("report.jsonl")));
    // Applied last so that a test can replace the values above, as openGLWindowOnX11() does with
    // QT_QPA_PLATFORM.
    for (const QString &setting : settings) {
        // Splits at the first equals sign only, so "ASAN_OPTIONS=detect_leaks=0" gives the name
        // ASAN_OPTIONS and the value "detect_leaks=0". Each setting must contain an equals sign.
        const qsizetype eq = setting.indexOf(QLatin1Char('='));
        env.insert(setting.left(eq), setting.mid(eq + 1));
    }

    // Events are appended to the report, so those of an earlier run in the same test would
    // otherwise be counted again.
    QFile::remove(path(QStringLiteral("report.jsonl")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(startDir());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);

    Run result;
    if (!process.waitForStarted(10000)) {
        qWarning() << "could not start" << program << process.errorString();
        return result;
    }
    // A killed child ends with CrashExit, so a hang fails the tests that expect NormalExit.
    if (!process.waitForFinished(30000)) {
        qWarning() << "launcher did not finish; killing it";
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    result.exitStatus = process.exitStatus();
    const QString err = QString::fromUtf8(process.readAllStandardError());
    result.stderrLines = err.split(QLatin1Char('\n'));

    QFile report(path(QStringLiteral("report.jsonl")));
    if (report.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = report.readAll().split('\n');
        for (const QByteArray &line : lines) {
            // The newline after the last event leaves an empty piece at the end of the split,
            // which is not an event.
            if (!line.isEmpty())
                result.events << QJsonDocument::fromJson(line).object();
        }
    }
    m_lastStderr = err;
    return result;
}

void tst_Launcher::normalRun()
{
    // An exit code of 7 tells a result passed on from the event loop apart from a fixed 0 or 1.
    const Run r = run({QStringLiteral("VANTEL_STANDIN_QUIT_AFTER_FRAME=1"), QStringLiteral("VANTEL_STANDIN_EXIT_CODE=7")});

    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 7);
    QCOMPARE(r.calls(), fullCallOrder);

    // The window came up, the core saw the marker until its term() and the
    // engine died before the core.
    QVERIFY(!r.event(QStringLiteral("atelier.first_frame")).isEmpty());
    const QJsonObject term = r.event(QStringLiteral("atelier.term"));
    QCOMPARE(term.value(QLatin1String("rootObjects")).toInt(), 1);
    QCOMPARE(term.value(QLatin1String("rotateScreenType")).toString(), QStringLiteral("int"));
    // The default of -1 keeps an absent value from passing as the expected 0. The default of true
    // for engineAlive below does the same for false.
    QCOMPARE(term.value(QLatin1String("rotateScreen")).toInt(-1), 0);
    QCOMPARE(term.value(QLatin1String("runningMarker")).toBool(), true);
    QCOMPARE(r.event(QStringLiteral("atelier.dtor")).value(QLatin1String("engineAlive")).toBool(true), false);

    // The engine compiled the main window into this version's cache.
    const QString cacheDir = cacheDirUnder(workingDir());
    QVERIFY(!QDir(cacheDir).entryList({QStringLiteral("*.qmlc")}, QDir::Files).isEmpty());
    QVERIFY(!QFile::exists(cacheDir + QLatin1String("/.running")));

    const QStringList messages = r.launcherMessages();
    // Two paths, six bundles and two timings make ten: the paths are at 0 and 1, the bundles at 2
    // to 7 and the timings at 8 and 9.
    QCOMPARE(messages.size(), 10);
    QCOMPARE(messages.at(0), QStringLiteral("CurrentPath: \"%1\"").arg(canonical(workingDir())));
    QCOMPARE(messages.at(1), QStringLiteral("applicationDirPath: \"%1\"").arg(QFileInfo(QStringLiteral(VANTEL_LAUNCHER_EXE)).canonicalPath()));
    for (int i = 0; i < bundleNames.size(); ++i)
        QCOMPARE(messages.at(2 + i), QStringLiteral("load  \"%1\" true").arg(bundleNames.at(i)));
    QVERIFY2(QRegularExpression(QStringLiteral("^Atelier init in \\d+ ms$")).match(messages.at(8)).hasMatch(),
             qPrintable(messages.at(8)));
    QVERIFY2(QRegularExpression(QStringLiteral("^Atelier load qml in \\d+ ms$")).match(messages.at(9)).hasMatch(),
             qPrintable(messages.at(9)));
}

void tst_Launcher::coreSeesPreparedProcess()
{
    // The space in the file name shows that an argument reaches the core in one piece.
    const QStringList arguments = {QStringLiteral("--project"), QStringLiteral("demo file.vrp")};
    const Run r = run({QStringLiteral("VANTEL_STANDIN_QUIT_AFTER_FRAME=1"),
                       QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING=9222"),
                       QStringLiteral("QSG_INFO=0")},
                      arguments);
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);

    const QJsonObject ctor = r.event(QStringLiteral("atelier.ctor"));
    // The first argument is the program itself, so the comparison starts at the second.
    QCOMPARE(ctor.value(QLatin1String("arguments")).toArray().toVariantList().mid(1), QVariant(arguments).toList());
    // The map is compared as a whole. QSG_INFO goes in as 0 and must come out as 1, while
    // QTWEBENGINE_REMOTE_DEBUGGING goes in and must not be reported at all.
    const QVariantMap expectedEnv = {
        {QStringLiteral("QT_MULTIMEDIA_PREFERRED_PLUGINS"), QStringLiteral("windowsmediafoundation")},
        {QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY"), QStringLiteral("PassThrough")},
        {QStringLiteral("QSG_INFO"), QStringLiteral("1")},
    };
    QCOMPARE(ctor.value(QLatin1String("environment")).toObject().toVariantMap(), expectedEnv);
    QCOMPARE(ctor.value(QLatin1String("shareOpenGLContexts")).toBool(), true);
    QCOMPARE(ctor.value(QLatin1String("useDesktopOpenGL")).toBool(), true);
    QCOMPARE(ctor.value(QLatin1String("openGL")).toBool(), true);
    QCOMPARE(ctor.value(QLatin1String("organizationName")).toString(), QStringLiteral("Tavrel Technology"));
    QVERIFY(!ctor.value(QLatin1String("organizationDomain")).toString().isEmpty());
    QCOMPARE(ctor.value(QLatin1String("applicationName")).toString(), QStringLiteral("Vantel Radir"));
    QCOMPARE(ctor.value(QLatin1String("applicationVersion")).toString(), version);

    // The sandbox is set up inside the working directory, before anything is logged.
    QCOMPARE(canonical(r.event(QStringLiteral("jrnmanager.setup_instance_sandbox")).value(QLatin1String("cwd")).toString()),
             canonical(workingDir()));

    const QJsonObject init = r.event(QStringLiteral("atelier.init"));
    // Compared as text, so the expected path needs the canonical directory and native separators.
    QCOMPARE(init.value(QLatin1String("qmlDiskCachePath")).toString(),
             QDir::toNativeSeparators(cacheDirUnder(canonical(workingDir()))));
    QCOMPARE(init.value(QLatin1String("runningMarker")).toBool(), true);
    QCOMPARE(init.value(QLatin1String("accessibilityActive")).toBool(true), false);
    // QLocale adds a territory to a bare language, so the name is computed here instead of being
    // written as "en".
    QCOMPARE(init.value(QLatin1String("defaultLocale")).toString(), QLocale(QStringLiteral("en")).name());
}

void tst_Launcher::markerAndNextStart_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QProcess::ExitStatus>("exitStatus");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("markerLeft");

    QTest::newRow("event loop returned")
        << QStringList{QStringLiteral("VANTEL_STANDIN_QUIT_AFTER_FRAME=1"), QStringLiteral("VANTEL_STANDIN_EXIT_CODE=3")}
        << QProcess::NormalExit << 3 << fullCallOrder << false;
    // The -1 is only a filler, since the exit code is not compared after a crash. The first four
    // calls end with velmora.init, so neither term nor the destructor is expected.
    QTest::newRow("crashed in event loop")
        << QStringList{QStringLiteral("VANTEL_STANDIN_ABORT_AFTER_MS=0")}
        << QProcess::CrashExit << -1 << fullCallOrder.mid(0, 4) << true;
    // An exit code of 3 is asked for but 0 is expected, because the event loop is never entered.
    // Only the destructor follows init, and the marker stays as it does after a crash.
    QTest::newRow("core refused start-up")
        << QStringList{QStringLiteral("VANTEL_STANDIN_INIT=false"), QStringLiteral("VANTEL_STANDIN_EXIT_CODE=3")}
        << QProcess::NormalExit << 0
        << QStringList{fullCallOrder.at(0), fullCallOrder.at(1), fullCallOrder.at(2), fullCallOrder.at(5)}
        << true;
}

// Starts the launcher twice in the same home. The first run ends as the row says; the second must
// end normally and treat the cache according to the marker the first one left.
void tst_Launcher::markerAndNextStart()
{
    QFETCH(QStringList, settings);
    QFETCH(QProcess::ExitStatus, exitStatus);
    QFETCH(int, exitCode);
    QFETCH(QStringList, calls);
    QFETCH(bool, markerLeft);

    const QString cacheDir = cacheDirUnder(workingDir());
    const QString marker = cacheDir + QLatin1String("/.running");
    const QString otherVersion = workingDir() + QLatin1String("/cache/qmlcache/01.04.00.00");

    const Run first = run(settings);
    QCOMPARE(first.exitStatus, exitStatus);
    if (exitStatus == QProcess::NormalExit)
        QCOMPARE(first.exitCode, exitCode);
    QCOMPARE(first.calls(), calls);
    QCOMPARE(QFile::exists(marker), markerLeft);
    // A refused start-up logs no timings.
    QCOMPARE(first.launcherMessages().size(), calls.contains(QLatin1String("velmora.init")) ? 10 : 8);

    // What the next start finds: a compiled file in this version's cache, and
    // another version's cache that even carries a marker of its own.
    QVERIFY(writeFile(cacheDir + QLatin1String("/stale.qmlc"), "old"));
    QVERIFY(writeFile(otherVersion + QLatin1String("/keep.qmlc"), "other"));
    QVERIFY(writeFile(otherVersion + QLatin1String("/.running"), QByteArray()));

    const Run next = run({QStringLiteral("VANTEL_STANDIN_QUIT_AFTER_FRAME=1")});
    QCOMPARE(next.exitStatus, QProcess::NormalExit);
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(next.calls(), fullCallOrder);
    QCOMPARE(next.event(QStringLiteral("atelier.init")).value(QLatin1String("runningMarker")).toBool(), true);
    // A leftover marker means the cache must be discarded. After the crash row markerLeft is true
    // and stale.qmlc has to be gone; after a normal end it is false and the file has to survive.
    QCOMPARE(QFile::exists(cacheDir + QLatin1String("/stale.qmlc")), !markerLeft);
    QVERIFY(QFileInfo(cacheDir).isDir());
    QVERIFY(!QFile::exists(marker));
    // The cleanup must stay within the launcher's own version, even though the other folder has a
    // marker too.
    QVERIFY(QFile::exists(otherVersion + QLatin1String("/keep.qmlc")));
    QVERIFY(QFile::exists(otherVersion + QLatin1String("/.running")));
}

void tst_Launcher::workingDirectory_data()
{
    QTest::addColumn<QString>("homeDir");
    QTest::addColumn<QString>("expected");

    // Paths relative to the test's root; "start" is the start directory.
    QTest::newRow("plain home") << "home" << "home/.local/share/Vantel Radir";
    // Both occurrences of the name are dropped from the path, not just the one that belongs to the
    // data location.
    QTest::newRow("organization in home twice")
        << "Tavrel Technology/a/Tavrel Technology/home" << "a/home/.local/share/Vantel Radir";
    // The name is matched as plain text and not as a whole folder name, so "myTavrel
    // Technologyhome" turns into "myhome".
    QTest::newRow("organization inside a folder name")
        << "myTavrel Technologyhome" << "myhome/.local/share/Vantel Radir";
    QTest::newRow("other case is kept") << "tavrel technology" << "tavrel technology/.local/share/Vantel Radir";
    // "blocker" is a regular file, so no folder can be made below it and the launcher is expected
    // to stay in its start directory.
    QTest::newRow("cannot be created") << "blocker/home" << "start";
}

void tst_Launcher::workingDirectory()
{
    QFETCH(QString, homeDir);
    QFETCH(QString, expected);

    QVERIFY(writeFile(path(QStringLiteral("blocker")), "a file, not a folder"));
    m_home = path(homeDir);

    const Run r = run({QStringLiteral("VANTEL_STANDIN_QUIT_AFTER_FRAME=1")});
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.calls(), fullCallOrder);

    // Resolved only after the run, because it is the launcher that makes this folder in most rows.
    const QString expectedDir = canonical(path(expected));
    QVERIFY2(!expectedDir.isEmpty(), qPrintable(path(expected)));
    const QJsonObject init = r.event(QStringLiteral("atelier.init"));
    QCOMPARE(canonical(init.value(QLatin1String("cwd")).toString()), expectedDir);
    QCOMPARE(init.value(QLatin1String("qmlDiskCachePath")).toString(),
             QDir::toNativeSeparators(cacheDirUnder(expectedDir)));
    QVERIFY(QFileInfo(cacheDirUnder(expectedDir)).isDir());
    QVERIFY(!QFile::exists(cacheDirUnder(expectedDir) + QLatin1String("/.running")));
    QVERIFY(!r.launcherMessages().isEmpty());
    QCOMPARE(r.launcherMessages().first(), QStringLiteral("CurrentPath: \"%1\"").arg(expectedDir));

    // Nothing is made under a folder named after the organization.
    QVERIFY(!QFileInfo::exists(path(homeDir) + QLatin1String("/.local/share/Tavrel Technology")));
}

void tst_Launcher::loggingRules_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("messages");

    QTest::newRow("no file") << QString() << QByteArray() << true;
    QTest::newRow("empty file") << "start" << QByteArray() << true;
    // Rules must take effect without a section header, and equally with the header and comment of
    // the next row.
    QTest::newRow("debug off") << "start" << QByteArray("default.debug=false\n") << false;
    QTest::newRow("debug off, with section and comment")
        << "start" << QByteArray("; quiet please\n[Rules]\n*.debug=false\n") << false;
    QTest::newRow("other category off") << "start" << QByteArray("qt.qml.*.debug=false\n") << true;
    // Only a file in the start directory counts; the same file in the working directory must have
    // no effect.
    QTest::newRow("debug off, only in the working directory") << "working" << QByteArray("*.debug=false\n") << true;
    QTest::newRow("unreadable (a directory)") << "directory" << QByteArray() << true;
}

void tst_Launcher::loggingRules()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, content);
    QFETCH(bool, messages);

    const QString fileName = QStringLiteral("/qtlogfilter.conf");
    if (where == QLatin1String("start"))
        QVERIFY(writeFile(startDir() + fileName, content));
    else if (where == QLatin1String("working"))
        QVERIFY(writeFile(workingDir() + fileName, content));
    else if (where == QLatin1String("directory"))
        QVERIFY(QDir().mkpath(startDir() + fileName));

    const Run r = run({QStringLiteral("VANTEL_STANDIN_QUIT_AFTER_FRAME=1")});
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.calls(), fullCallOrder);
    // The launcher's messages appear or vanish together, so the count is ten or zero. The calls
    // checked above come from the report file and do not depend on logging.
    QCOMPARE(r.launcherMessages().size(), messages ? 10 : 0);
}

void tst_Launcher::bundles_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<int>("windows");

    QStringList withoutVideo = bundleNames;
    withoutVideo.removeOne(QStringLiteral("video.rcc"));
    QStringList withoutProject = bundleNames;
    withoutProject.removeOne(QStringLiteral("project.rcc"));

    QTest::newRow("all six") << bundleNames << 1;
    QTest::newRow("video.rcc missing") << withoutVideo << 1;
    QTest::newRow("main window's bundle missing") << withoutProject << 0;
    // With an empty list the copy loop in bundles() does not run, so the resources folder is not
    // made either.
    QTest::newRow("no resources folder") << QStringList() << 0;
}

// The bundles come from the program's own folder, whatever the working directory.
void tst_Launcher::bundles()
{
    QFETCH(QStringList, present);
    QFETCH(int, windows);

    const QString appDir = path(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(appDir));
    const QString program = appDir + QLatin1String("/VantelRadir");
    // The program is copied so that its own folder holds just the chosen bundles. QFile::copy()
    // carries the permissions over, which keeps the copy executable.
    QVERIFY(QFile::copy(QStringLiteral(VANTEL_LAUNCHER_EXE), program));
    for (const QString &bundle : present) {
        QVERIFY(QDir().mkpath(appDir + QLatin1String("/resources")));
        QVERIFY(QFile::copy(QStringLiteral(VANTEL_LAUNCHER_RESOURCES "/") + bundle,
                            appDir + QLatin1String("/resources/") + bundle));
    }

    // Without a window no frame comes, so the core ends the loop on a timer.
    const Run r = run({windows ? QStringLiteral("VANTEL_STANDIN_QUIT_AFTER_FRAME=1")
                               : QStringLiteral("VANTEL_STANDIN_QUIT_AFTER_MS=200"),
                       QStringLiteral("VANTEL_STANDIN_EXIT_CODE=5")},
                      {}, program);
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 5);
    QCOMPARE(r.calls(), fullCallOrder);
    // The default of -1 matters here because 0 windows is a valid expectation.
    QCOMPARE(r.event(QStringLiteral("atelier.term")).value(QLatin1String("rootObjects")).toInt(-1), windows);
    QVERIFY(!QFile::exists(cacheDirUnder(workingDir()) + QLatin1String("/.running")));

    const QStringList messages = r.launcherMessages();
    QCOMPARE(messages.size(), 10);
    QCOMPARE(messages.at(1), QStringLiteral("applicationDirPath: \"%1\"").arg(canonical(appDir)));
    for (int i = 0; i < bundleNames.size(); ++i) {
        const QString name = bundleNames.at(i);
        // A bundle that is not there still gets its line, ending in false, which is why the count
        // stays at ten.
        QCOMPARE(messages.at(2 + i), QStringLiteral("load  \"%1\" %2").arg(name, present.contains(name) ? "true" : "false"));
    }
}

// Under X11 Qt Quick really renders through OpenGL (offscreen falls back to
// software), so this is where the chosen graphics interface shows.
void tst_Launcher::openGLWindowOnX11()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");

    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // With -displayfd 1 the server picks a free display number itself and writes it to stdout once
    // it is ready, so parallel runs do not collide.
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    QVERIFY2(server.waitForStarted(10000), qPrintable(server.errorString()));
    QByteArray display;
    QElapsedTimer wait;
    wait.start();
    // The number may arrive in pieces, so reading goes on until the newline, for about 20 seconds
    // at most or until the server exits.
    while (!display.endsWith('\n') && wait.elapsed() < 20000 && server.state() == QProcess::Running) {
        server.waitForReadyRead(500);
        display += server.readAllStandardOutput();
    }
    // Runs on every later return, including a failed check, and before the QProcess is destroyed.
    // terminate() comes first to let the server clean up; kill() follows after five seconds.
    const auto stopServer = qScopeGuard([&server] {
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished();
    });
    QVERIFY2(!display.trimmed().isEmpty(), server.readAllStandardError().constData());

    // In a sanitizer build, two system-library findings concern this child
    // only: libxkbcommon-x11 hands strndup() a counted, unterminated string,
    // which strict string checks misread as an overflow, and Mesa's GL driver
    // leaks from a module already unloaded at exit, which no suppression can
    // name. The offscreen runs above keep both checks.
    QString asanOptions = qEnvironmentVariable("ASAN_OPTIONS");
    asanOptions.replace(QLatin1String("strict_string_checks=1"), QLatin1String("strict_string_checks=0"));
    asanOptions.replace(QLatin1String("detect_leaks=1"), QLatin1String("detect_leaks=0"));

    const QString shot = path(QStringLiteral("window.png"));
    const Run r = run({QStringLiteral("ASAN_OPTIONS=") + asanOptions,
                       QStringLiteral("QT_QPA_PLATFORM=xcb"),
                       QStringLiteral("DISPLAY=:") + QString::fromLatin1(display.trimmed()),
                       QStringLiteral("VANTEL_STANDIN_QUIT_AFTER_FRAME=1"),
                       QStringLiteral("VANTEL_STANDIN_SCREENSHOT=") + shot});
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.calls(), fullCallOrder);
    constexpr int openGL = 3; // QSGRendererInterface::OpenGL
    QCOMPARE(r.event(QStringLiteral("atelier.first_frame")).value(QLatin1String("graphicsApi")).toInt(), openGL);

    // The main window of the bundle: its background, with light text in the middle.
    const QImage image(shot);
    // An image that could not be loaded has size 0 x 0 and fails here, before its pixels are read.
    QCOMPARE(image.size(), QSize(800, 600));
    QCOMPARE(image.pixelColor(5, 5).name(), QStringLiteral("#1f2630"));
    int light = 0;
    // Counts light pixels along one row, from x = 200 to 599. More than ten are needed, so a stray
    // pixel does not pass for text, while the exact number may vary with the font.
    for (int x = 200; x < 600; ++x) {
        if (image.pixelColor(x, 285).lightness() > 200)
            ++light;
    }
    QVERIFY2(light > 10, qPrintable(QString::number(light)));
}

// The test itself creates no window, so it needs no display; only the child does.
QTEST_GUILESS_MAIN(tst_Launcher)

#include "tst_launcher.moc"
