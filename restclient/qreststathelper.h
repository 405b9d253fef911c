// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTSTATHELPER_H
#define QRESTSTATHELPER_H

#include <palomer_export.h>

#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtimer.h>

/*!
    The progress of one request. Attach it with the StatHelper setting and read it when
    changed() fires; the caller owns it.

    \code
    auto *stat = new QRestStatHelper(this);
    stat->restartTimeout = true;   // progress keeps a slow download from timing out
    request.setAttribute(QRestRequest::StatHelper, QVariant::fromValue(stat));
    connect(stat, &QRestStatHelper::changed, this, [stat] {
        qDebug() << stat->downloadReceived << "/" << stat->downloadTotal;
    });
    \endcode

    The counters are plain fields, not properties: read them when changed() fires.

    The record may be attached to one request after another: \c timer is the time-out of the
    request it was last attached to, and only that request's progress restarts it.
*/
class PALOMER_EXPORT QRestStatHelper : public QObject
{
    Q_OBJECT

public:
    explicit QRestStatHelper(QObject *parent = nullptr);
    ~QRestStatHelper() override;

    qint64 downloadReceived = 0;
    qint64 downloadTotal = 0;
    qint64 uploadSent = 0;
    qint64 uploadTotal = 0;
    //! Every progress report restarts the request's time-out.
    bool restartTimeout = false;
    //! Set by the client; null once the timer's reply is gone.
    QPointer<QTimer> timer;

Q_SIGNALS:
    void changed();
};

#endif // QRESTSTATHELPER_H
