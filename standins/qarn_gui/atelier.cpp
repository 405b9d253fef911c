// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "atelier.h"
#include "atelier_p.h"

#include <standinreport.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtGui/QImage>
#include <QtQuick/QQuickWindow>

#include <cstdlib>
#include <memory>

#ifdef Q_OS_UNIX
#  include <sys/resource.h>
#endif

namespace {

// Reports process state as JSON at each stage of an application core's life: construction, init(),
// term() and destruction. init() stores the engine that term() and the destructor look at later,
// so it has to run before them. When it accepts, it also arms optional hooks, read from
// environment variables, that quit, abort or take a screenshot. The frame hook listens for
// objectCreated, so init() must come before the engine loads its root object.
QString markerPath()
{
    return qEnvironmentVariable("QML_DISK_CACHE_PATH") + QLatin1String("/.running");
}

// abort() runs no destructors, so a process that ends here sends no atelier.dtor report.
[[noreturn]] void crash()
{
#ifdef Q_OS_UNIX
    // A simulated crash has nothing worth a core file.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#endif
    std::abort();
}

} // namespace

// QApplication keeps a reference to argc, so argc and argv must stay valid as long as this object.
AtelierPrivate::AtelierPrivate(int &argc, char **argv)
    : app(argc, argv)
{
}

// Test hooks; without their variables the core behaves like the product:
// the window stays until the user closes it.
void AtelierPrivate::armTestBehaviour()
{
    const int code = StandIn::envInt("VANTEL_STANDIN_EXIT_CODE", 0);

    const int quitAfter = StandIn::envInt("VANTEL_STANDIN_QUIT_AFTER_MS", -1);
    // Zero is a valid delay that quits once the event loop runs; the default of -1 leaves the
    // timer off.
    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, &app, [code] { QCoreApplication::exit(code); });

    const int abortAfter = StandIn::envInt("VANTEL_STANDIN_ABORT_AFTER_MS", -1);
    if (abortAfter >= 0)
        QTimer::singleShot(abortAfter, &app, [] { crash(); });

    const bool quitAfterFrame = StandIn::envInt("VANTEL_STANDIN_QUIT_AFTER_FRAME", 0) != 0;
    const QString screenshot = qEnvironmentVariable("VANTEL_STANDIN_SCREENSHOT");
    auto *appEngine = qobject_cast<QQmlApplicationEngine *>(engine.data());
    // Returning here skips only the frame hook; timers started above stay armed.
    if (!appEngine || (!quitAfterFrame && screenshot.isEmpty()))
        return;
    QObject::connect(appEngine, &QQmlApplicationEngine::objectCreated, &app,
                     [this, code, quitAfterFrame, screenshot](QObject *object, const QUrl &) {
        auto *window = qobject_cast<QQuickWindow *>(object);
        // The object is null when loading failed, and a root object need not be a window; the cast
        // gives null for both.
        if (!window)
            return;
        // frameSwapped comes from the render thread when there is one.
        // Several frames may be queued before the first one is handled.
        auto seen = std::make_shared<bool>(false);
        // The queued connection runs the handler on the application's thread, and the shared flag
        // lets the first of several queued frames block the rest.
        QObject::connect(window, &QQuickWindow::frameSwapped, &app,
                         [window, code, quitAfterFrame, screenshot, seen] {
            if (*seen)
                return;
            *seen = true;
            StandIn::report(QStringLiteral("atelier.first_frame"), {
                {QStringLiteral("graphicsApi"), int(window->rendererInterface()->graphicsApi())},
            });
            // The image is saved before exit() is called, so one run can do both.
            if (!screenshot.isEmpty())
                window->grabWindow().save(screenshot);
            if (quitAfterFrame)
                QCoreApplication::exit(code);
        }, Qt::QueuedConnection);
    });
}

Atelier::Atelier(int &argc, char **argv)
    : d(std::make_unique<AtelierPrivate>(argc, argv))
{
    QJsonObject env;
    for (const char *name : {"QT_MULTIMEDIA_PREFERRED_PLUGINS", "QTWEBENGINE_REMOTE_DEBUGGING",
                             "QT_SCALE_FACTOR_ROUNDING_POLICY", "QSG_INFO"}) {
        // An unset variable is left out, while one set to an empty string is reported as empty.
        if (qEnvironmentVariableIsSet(name))
            env.insert(QLatin1String(name), qEnvironmentVariable(name));
    }
    StandIn::report(QStringLiteral("atelier.ctor"), {
        {QStringLiteral("arguments"), QJsonArray::fromStringList(QCoreApplication::arguments())},
        {QStringLiteral("environment"), env},
        {QStringLiteral("shareOpenGLContexts"), QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)},
        {QStringLiteral("useDesktopOpenGL"), QCoreApplication::testAttribute(Qt::AA_UseDesktopOpenGL)},
        {QStringLiteral("openGL"), QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL},
        {QStringLiteral("organizationName"), QCoreApplication::organizationName()},
        {QStringLiteral("organizationDomain"), QCoreApplication::organizationDomain()},
        {QStringLiteral("applicationName"), QCoreApplication::applicationName()},
        {QStringLiteral("applicationVersion"), QCoreApplication::applicationVersion()},
    });
}

Atelier::~Atelier()
{
    // The QPointer clears itself when the engine is destroyed, so false means the engine went
    // first or init() never ran.
    StandIn::report(QStringLiteral("atelier.dtor"), {
        {QStringLiteral("engineAlive"), !d->engine.isNull()},
    });
}

bool Atelier::init(QQmlEngine &engine)
{
    d->engine = &engine;
    // Only the exact text "false" refuses; unset, "0" or "False" all accept.
    const bool accept = qEnvironmentVariable("VANTEL_STANDIN_INIT") != QLatin1String("false");
    StandIn::report(QStringLiteral("atelier.init"), {
        {QStringLiteral("cwd"), QDir::currentPath()},
        {QStringLiteral("qmlDiskCachePath"), qEnvironmentVariable("QML_DISK_CACHE_PATH")},
        {QStringLiteral("runningMarker"), QFile::exists(markerPath())},
        {QStringLiteral("accessibilityActive"), QAccessible::isActive()},
        {QStringLiteral("defaultLocale"), QLocale().name()},
        {QStringLiteral("accept"), accept},
    });
    if (accept)
        d->armTestBehaviour();
    return accept;
}

void Atelier::term()
{
    QJsonObject fields{{QStringLiteral("runningMarker"), QFile::exists(markerPath())}};
    if (auto *appEngine = qobject_cast<QQmlApplicationEngine *>(d->engine.data())) {
        const QVariant rotate = appEngine->rootContext()->contextProperty(QStringLiteral("QT_QUICK_ROTATE_SCREEN"));
        // toInt() gives 1 for both the integer 1 and the boolean true, so the type name is needed
        // to tell them apart.
        fields.insert(QStringLiteral("rotateScreenType"), QLatin1String(rotate.metaType().name()));
        fields.insert(QStringLiteral("rotateScreen"), rotate.toInt());
        fields.insert(QStringLiteral("rootObjects"), int(appEngine->rootObjects().size()));
    }
    StandIn::report(QStringLiteral("atelier.term"), fields);
}
