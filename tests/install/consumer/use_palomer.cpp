// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Built against the installed Palomer only: a request with typed arguments turned into a
// network request, its JSON body encoded by the client's codec, and a promise continued.
#include <QtPromise>
#include <qrestarguments.h>
#include <qrestclient.h>

#include <QtCore/qcoreapplication.h>
#include <QtNetwork/qnetworkrequest.h>

#include <cstdio>

class Entry
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int count MEMBER count)
public:
    QString name;
    int count = 0;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    QRestClient client("http://127.0.0.1:9/v1");
    QRestRequest request(QRestRequest::PUT, "/entries/{id}",
                         QRestPath<int>("id", 7),
                         QRestJsonBody<Entry>(Entry{QStringLiteral("pear"), 3}));
    QNetworkRequest network;
    request.toRequest(client, network);
    const QByteArray url = network.url().toEncoded();
    if (url != "http://127.0.0.1:9/v1/entries/7") {
        std::fprintf(stderr, "url: %s\n", url.constData());
        return 1;
    }
    const QByteArray body = request.body().toByteArray();
    if (body != R"({"count":3,"name":"pear"})") {
        std::fprintf(stderr, "body: %s\n", body.constData());
        return 1;
    }

    int answer = 0;
    QtPromise::QPromise<int>::resolve(41)
        .then([](int value) { return value + 1; })
        .then([&answer](int value) { answer = value; })
        .wait();
    if (answer != 42) {
        std::fprintf(stderr, "promise continued with %d\n", answer);
        return 1;
    }
    std::printf("%s\n", url.constData());
    return 0;
}

#include "use_palomer.moc"
