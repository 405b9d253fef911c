// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Answers that are no proper HTTP, or stop half-way: each ends in its own error, and the response
// device is closed.

#include "faultserver_p.h"
#include "outcome_p.h"

#include <qrestclient.h>
#include <qrestrequest.h>

#include <QtCore/qbuffer.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtTest>

class tst_QRestBadResponses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void badResponses_data();
    void badResponses();

private:
    FaultServer server;
};

void tst_QRestBadResponses::badResponses_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("error");

    // Qt reports every answer that breaks off, or is no HTTP, as the server closing on it.
    const int closed = QNetworkReply::RemoteHostClosedError;

    QTest::newRow("malformed status line") << QByteArray("/not-http") << closed;
    QTest::newRow("status code that is no number") << QByteArray("/malformed") << closed;
    QTest::newRow("garbage") << QByteArray("/garbage") << closed;
    QTest::newRow("truncated headers") << QByteArray("/truncated-headers") << closed;
    QTest::newRow("truncated body") << QByteArray("/truncated-body/50") << closed;
    QTest::newRow("reset mid-body") << QByteArray("/reset-body/50") << closed;
    QTest::newRow("chunked body cut short") << QByteArray("/bad-chunked") << closed;
    QTest::newRow("corrupt gzip") << QByteArray("/bad-gzip") << int(QNetworkReply::UnknownContentError);
}

void tst_QRestBadResponses::badResponses()
{
    QFETCH(QByteArray, path);
    QFETCH(int, error);
    QRestClient client("");
    QByteArray sink;
    QBuffer buffer(&sink);
    QRestRequest request(QRestRequest::GET, server.url(path.constData()).toEncoded().constData());
    request.setResponseBody(&buffer, false);
    const Outcome outcome = settle(client.request(request));
    QVERIFY(outcome.settled);
    QVERIFY(!outcome.fulfilled);
    QCOMPARE(outcome.code, error);
    QVERIFY(!outcome.message.isEmpty());
    QVERIFY(!buffer.isOpen());
    // Qt sends a GET again by itself when the answer breaks off before its status line.
    QVERIFY(server.count(path) > 0);
}

QTEST_GUILESS_MAIN(tst_QRestBadResponses)
#include "tst_qrestbadresponses.moc"
