// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef STANDINREPORT_H
#define STANDINREPORT_H

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace StandIn {

// Appends one event as a JSON line to the file named by VANTEL_STANDIN_REPORT.
// Each line is written and closed at once, so a crash right after keeps it.
void report(const QString &event, QJsonObject fields = {});

// An integer from the environment, or fallback when unset or not a number.
int envInt(const char *name, int fallback);

} // namespace StandIn

#endif // STANDINREPORT_H
