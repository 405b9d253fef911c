// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include <atelier.h>
#include <jrnmanager.h>
#include <velmora.h>

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QLoggingCategory>
#include <QtCore/QResource>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QAccessible>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQuick/QQuickWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QtWidgets/QApplication>

namespace {

// The maker's internet domain.
constexpr char organizationDomain[] = "tavrel.com";

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_MULTIMEDIA_PREFERRED_PLUGINS", "windowsmediafoundation");
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough");
    qputenv("QSG_INFO", "1");

    // Relative on purpose: the rules come from the directory we were started in.
    QFile logRules(QStringLiteral("qtlogfilter.conf"));
    if (logRules.exists() && logRules.open(QIODevice::ReadOnly)) {
        QLoggingCategory::setFilterRules(QString::fromUtf8(logRules.readAll()));
        logRules.close();
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);

    QCoreApplication::setOrganizationName(QStringLiteral("Tavrel Technology"));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(organizationDomain));
    QCoreApplication::setApplicationVersion(QStringLiteral("01.05.00.00"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantel Radir"));

    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QtWebEngineQuick::initialize();

    // Creates the QApplication, which lives as long as the core.
    Atelier atelier(argc, argv);

    QAccessible::setActive(false);

    // Qt puts the organization into the data path; our users' folder goes without it.
    // value() rather than first(): a platform without such a location must not crash us.
    QString workingDir = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0);
    workingDir.remove(QCoreApplication::organizationName(), Qt::CaseSensitive);
    QDir().mkpath(workingDir);
    QDir::setCurrent(workingDir);

    qarn::JrnManager::setup_instance_sandbox();

    QMessageLogger().debug() << "CurrentPath:" << QDir::currentPath();
    QMessageLogger().debug() << "applicationDirPath:" << QCoreApplication::applicationDirPath();

    const QString bundleText = QStringLiteral("video.rcc preset2d.rcc i18n.rcc cfgwiki.rcc usageWiki.rcc project.rcc ");
    const QStringList bundles = bundleText.split(QLatin1Char(' '), Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString &bundle : bundles) {
        if (bundle.isEmpty())
            continue;
        const QString path = QCoreApplication::applicationDirPath() + QLatin1String("/resources/") + bundle;
        const bool registered = QResource::registerResource(path, QString());
        QMessageLogger().debug() << "load " << bundle << registered;
    }

    // One cache per version; a marker left from an earlier run means that run
    // never came back from its event loop, so its cache cannot be trusted.
    const QString qmlCacheDir = QDir::currentPath() + QLatin1String("/cache/qmlcache/") + QLatin1String("01.05.00.00");
    const QString markerPath = qmlCacheDir + QLatin1String("/.running");
    if (QFile::exists(markerPath))
        QDir(qmlCacheDir).removeRecursively();
    QDir().mkpath(qmlCacheDir);
    {
        QFile marker(markerPath);
        marker.open(QIODevice::WriteOnly);
        marker.close();
    }
    qputenv("QML_DISK_CACHE_PATH", QDir::toNativeSeparators(qmlCacheDir).toUtf8());

    QLocale::setDefault(QLocale(QStringLiteral("en")));

    QQmlApplicationEngine engine;
    QElapsedTimer timer;
    timer.start();

    if (!atelier.init(engine))
        return 0;
    Velmora::init(engine);
    QMessageLogger().debug() << "Atelier init in" << timer.elapsed() << "ms";
    timer.restart();

    engine.rootContext()->setContextProperty(QStringLiteral("QT_QUICK_ROTATE_SCREEN"), QVariant(0));
    engine.load(QUrl(QStringLiteral("qrc:/atelier2d/qml/MainWindow.qml"), QUrl::TolerantMode));
    QMessageLogger().debug() << "Atelier load qml in" << timer.elapsed() << "ms";

    // Only a run that gets back from the event loop removes the marker.
    struct ScopeGuard
    {
        ~ScopeGuard()
        {
            core->term();
            QFile::remove(marker);
        }
        Atelier *core;
        const QString marker;
    };
    const ScopeGuard guard{&atelier, markerPath};
    return QApplication::exec();
}
