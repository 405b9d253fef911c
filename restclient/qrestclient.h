// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTCLIENT_H
#define QRESTCLIENT_H

#include <palomer_export.h>
#include <qrestinterceptor.h>
#include <qrestjson.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qscopedpointer.h>

class QRestClientPrivate;
class QRestRequest;

/*!
    What all requests of one REST service share: base URL, base headers, proxy and JSON codec,
    and the chain of interceptors that every request passes. The client is the last element of
    its own chain: it sends the request through its QNetworkAccessManager, which it owns.

    \code
    QRestClient client("https://api.example.com/v1");
    client.setBaseHeader("Accept", "application/json");
    client.setProxyUrl("socks5://127.0.0.1:1080");
    client.addInterceptor(new QRestTimeoutInterceptor);   // the client owns it

    QRestRequest users(QRestRequest::GET, "/users");
    client.request(users)
        .then([](const QByteArray &body) { ... })
        .fail([](const QRestException &error) { ... });
    \endcode

    Base headers are keyed by the name's address, not its text: pass string literals or names
    that live as long as the client. The interceptor added last is reached first.

    Threads: a client, its interceptors, its per-call chains, its requests and the objects they
    name (context, progress record, response device) belong to the thread the client lives in;
    use them there only. The replies come back to that thread, and every promise continuation
    runs from the event loop of the thread that registered it, posted, never inside request().
    Nothing is locked; only the trace-id counter is shared between threads.

    Destroying the client leaves its running calls' promises pending. The objects a call names
    may go while it runs or waits for a retry: a destroyed context ends the call with
    OperationCanceledError (5), a destroyed response device with UnknownContentError (299) and
    nothing written, a destroyed progress record just stops the progress.
*/
class PALOMER_EXPORT QRestClient : public QRestInterceptor
{
    Q_OBJECT
    Q_PROPERTY(QByteArray baseUrl READ baseUrl WRITE setBaseUrl)
    Q_PROPERTY(QByteArray proxyUrl READ proxyUrl WRITE setProxyUrl)

public:
    explicit QRestClient(const char *baseUrl, QFlags<QRestJson::Flag> flags = {});
    ~QRestClient() override;

    const QByteArray &baseUrl() const;
    void setBaseUrl(const QByteArray &url);

    const QMap<const char *, QByteArray> &baseHeaders() const;
    void setBaseHeader(const char *name, const QByteArray &value);

    /*!
        The proxy as "http://host:port" or "sock5://host:port"; null for any other proxy type.
        setProxyUrl() takes the schemes "http", "sock5" and "socks5", ignoring case; any
        other scheme gives the application-wide default proxy. A URL without port sets 65535.
    */
    QByteArray proxyUrl() const;
    void setProxyUrl(const QByteArray &url);

    QRestJson &json();

    /*!
        Sends \a request (which building the network request may change: its arguments apply
        once) down the chain: its own per-call chain (the Interceptor setting) first, then the
        client's. The promise resolves with the response body still unread in the reply (empty
        when a response device took it) or is rejected with a QRestException carrying the
        reply's error code and text, or with whatever an interceptor rejected with.

        Each call gets the next trace id of the process (the first is 1) and attempt 0.

        A response device receives only the body of a reply that has not failed. Each attempt
        of a retried call starts the device where the first attempt started; a resumed download
        goes on from what the device holds by then.
    */
    QtPromise::QPromise<QByteArray> request(QRestRequest &request);

    //! Makes \a interceptor, which is in no chain, the head of the chain and a child of the client.
    void addInterceptor(QRestInterceptor *interceptor);
    //! Unlinks \a interceptor, which loses its parent; nothing happens when it is not in the chain.
    void removeInterceptor(QRestInterceptor *interceptor);
    //! The first element in chain order whose meta-object is \a metaObject (not a base of it).
    QRestInterceptor *interceptor(const QMetaObject &metaObject);
    //! The first element in chain order whose class name is \a className, exactly.
    QRestInterceptor *interceptor(const QByteArray &className);
    //! The client first, then the interceptors in the order they were added (the head last).
    QList<QRestInterceptor *> interceptors();

Q_SIGNALS:
    //! Emitted for each reply that finished with an error, before the request's promise learns of it.
    void onErrorReply(QNetworkReply *reply);

private:
    QtPromise::QPromise<QNetworkReply *> intercept(QNetworkRequest &request) override;

    QScopedPointer<QRestClientPrivate> d;
    friend class QRestClientPrivate;
};

#endif // QRESTCLIENT_H
