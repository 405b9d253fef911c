// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestmockinterceptor.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qurl.h>

namespace {

// "restful" plus the decoded URL path, normalised; empty when that leaves the folder restful.
// A trailing slash stays: "/items/" names a folder, never the file "restful/items".
QString mockFileName(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.contains(QChar(0)))
        return QString();
    QString name = QDir::cleanPath(QLatin1String("restful") + path);
    if (name != QLatin1String("restful") && !name.startsWith(QLatin1String("restful/")))
        return QString();
    if (path.endsWith(QLatin1Char('/')) && !name.endsWith(QLatin1Char('/')))
        name += QLatin1Char('/');
    return name;
}

} // namespace

QRestMockInterceptor::QRestMockInterceptor() = default;

QRestMockInterceptor::~QRestMockInterceptor() = default;

QtPromise::QPromise<QNetworkReply *> QRestMockInterceptor::intercept(QNetworkRequest &request)
{
    const QString name = mockFileName(request.url());
    if (name.isEmpty() || !QFile::exists(name))
        return processNext(request);
    auto *file = new QFile(name);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return processNext(request);
    }
    return QtPromise::QPromise<QNetworkReply *>::resolve(new MockReply(file));
}

MockReply::MockReply(QFile *file)
    : QNetworkReply(nullptr),
      file(file)
{
    open(QIODevice::ReadOnly);
}

MockReply::~MockReply()
{
    delete file;
}

void MockReply::abort()
{
}

qint64 MockReply::readData(char *data, qint64 maxSize)
{
    return file->read(data, maxSize);
}
