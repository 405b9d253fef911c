// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "jrnmanager.h"

#include <standinreport.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

namespace qarn {

// Builds a name from the process ID, reports it with the current directory and returns it; process
// 4321 gets "instance-4321", and repeated calls in one process give the same name.
QString JrnManager::setup_instance_sandbox()
{
    const QString instance = QStringLiteral("instance-%1").arg(QCoreApplication::applicationPid());
    StandIn::report(QStringLiteral("jrnmanager.setup_instance_sandbox"), {
        {QStringLiteral("cwd"), QDir::currentPath()},
        {QStringLiteral("instance"), instance},
    });
    return instance;
}

} // namespace qarn
