// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// The least a Qt QML program does to show the launcher's main window: mount
// the bundle, load the file, quit once the first frame is out.
// With MINIMAL_WITH_WEBENGINE_SETUP it also does the Qt set-up the product
// needs (widgets application, shared OpenGL contexts, Qt WebEngine), so that
// what remains between it and the launcher is the launcher's own work.

#include <QtCore/QResource>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQuick/QQuickWindow>

#ifdef MINIMAL_WITH_WEBENGINE_SETUP
#  include <QtWebEngineQuick/qtwebenginequickglobal.h>
#  include <QtWidgets/QApplication>
#endif

int main(int argc, char **argv)
{
#ifdef MINIMAL_WITH_WEBENGINE_SETUP
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    if (app.arguments().size() < 2)
        return 2;
    QResource::registerResource(app.arguments().at(1));

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [&app](QObject *object, const QUrl &) {
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (!window) {
            QCoreApplication::exit(1);
            return;
        }
        QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] { QCoreApplication::exit(0); },
                         Qt::QueuedConnection);
    });
    engine.rootContext()->setContextProperty(QStringLiteral("QT_QUICK_ROTATE_SCREEN"), 0);
    engine.load(QUrl(QStringLiteral("qrc:/atelier2d/qml/MainWindow.qml")));
    return QGuiApplication::exec();
}
