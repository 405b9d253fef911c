// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef ATELIER_P_H
#define ATELIER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the public API. It may change or go away
// without notice.
//

#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>
#include <QtWidgets/QApplication>

class AtelierPrivate
{
public:
    AtelierPrivate(int &argc, char **argv);

    void armTestBehaviour();

    QApplication app;
    QPointer<QQmlEngine> engine;
};

#endif // ATELIER_P_H
