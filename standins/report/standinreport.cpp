// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "standinreport.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

namespace StandIn {

// Does nothing when no report path is set or the file cannot be opened, so reporting never stops
// the calling program.
void report(const QString &event, QJsonObject fields)
{
    const QString path = qEnvironmentVariable("VANTEL_STANDIN_REPORT");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // Inserted after the caller's own fields, so it replaces an "event" key already among them.
    fields.insert(QStringLiteral("event"), event);
    file.write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
}

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

} // namespace StandIn
