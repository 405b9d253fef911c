// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTSERVICE_H
#define QRESTSERVICE_H

#include <palomer_export.h>
#include <qrestjson.h>
#include <qrestrequest.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qhash.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qobject.h>
#include <QtCore/qvariant.h>
#include <QtPromise>

class QRestClient;
class QRestInterceptor;

/*!
    The base of one remote service: it owns a QRestClient for the service's base URL, fitted
    with a time-out and a retry interceptor, and keeps its declared functions by name.

    Declare the functions as members of a subclass with QRestFunction (<qrestfunction.h>) and
    call them with typed arguments, or by name through invoke() with the argument as a QVariant.
    A call passes the function's own interceptors (newest first), the service's (newest first),
    the retry interceptor, the time-out interceptor and then the network.

    The table of functions does not own them: a function registered by name must live as long
    as it can be called by name, which members of the service do.
*/
class PALOMER_EXPORT QRestService : public QObject
{
    Q_OBJECT

public:
    /*!
        What all calls of one remote function share: service, method, path template, headers,
        per-call settings, its own interceptors and the invoker that calls it with a QVariant.

        The tables are mutable, so a const declared function can still be configured. A copy
        shares headers and settings until one side changes them and is not reachable by name.
    */
    class PALOMER_EXPORT FunctionBase
    {
    public:
        using Invoker = QtPromise::QPromise<QVariant> (*)(const FunctionBase &function, QVariant arg);

        FunctionBase(const FunctionBase &other);
        FunctionBase(FunctionBase &&other) noexcept;
        FunctionBase &operator=(const FunctionBase &other);
        FunctionBase &operator=(FunctionBase &&other) noexcept;
        ~FunctionBase();

        //! Inserts or replaces the header stored under the pointer \a name (not its text).
        void setHeader(const char *name, const QByteArray &value) const;
        //! Removes the header stored under the pointer \a name; another pointer to the same text removes nothing.
        void removeHeader(const char *name) const;
        //! Time-out of each call in milliseconds; 0 means none, not the interceptor's default.
        void setTimeout(int timeout) const;
        //! \a times new sends after recoverable failures, \a interval milliseconds apart.
        void setRetry(int times, int interval) const;
        //! Puts \a interceptor in front of the function's own chain; it stays the caller's.
        void addInterceptor(QRestInterceptor *interceptor) const;

        //! What the invoker answers for \a arg; a function without invoker rejects.
        QtPromise::QPromise<QVariant> invoke(const QVariant &arg) const;

        QRestService *service() const { return m_service; }
        QRestRequest::Method method() const { return m_method; }
        const char *path() const { return m_path; }
        //! The name it was registered under (null: none), as the pointer given.
        const char *name() const { return m_name; }
        //! The names of its path, query and header arguments, in order, as the pointers given.
        const QList<const char *> &argumentNames() const { return m_argumentNames; }
        const QHash<const char *, QByteArray> &headers() const { return m_headers; }
        const QHash<QRestRequest::Attribute, QVariant> &attributes() const { return m_attributes; }

    protected:
        //! Not registered, without invoker.
        FunctionBase(QRestService *service, QRestRequest::Method method, const char *path);
        //! Registered under a copy of \a name (not when it is null); a later one under the same name wins.
        FunctionBase(QRestService *service, QRestRequest::Method method, const char *path, const char *name,
                     Invoker invoker);

        //! As above, with the argument names that the invoker reads from the function it is given.
        FunctionBase(QRestService *service, QRestRequest::Method method, const char *path, const char *name,
                     Invoker invoker, QList<const char *> argumentNames);

        //! The function's headers and settings replace the request's under the same keys.
        void prepare(QRestRequest &request) const;
        //! prepare() of \a function, for an invoker, which holds only the FunctionBase.
        static void prepare(const FunctionBase &function, QRestRequest &request) { function.prepare(request); }

    private:
        QRestService *m_service;
        QRestRequest::Method m_method;
        const char *m_path;
        Invoker m_invoker;
        const char *m_name = nullptr;
        QList<const char *> m_argumentNames;
        mutable QHash<const char *, QByteArray> m_headers;
        mutable QHash<QRestRequest::Attribute, QVariant> m_attributes;
    };

    explicit QRestService(const char *baseUrl, QObject *parent = nullptr);
    ~QRestService() override;

    /*!
        Calls the function registered under \a name (exactly, case included) with \a arg; an
        unknown name gives a promise rejected with std::runtime_error "function not found".
    */
    QtPromise::QPromise<QVariant> invoke(const QByteArray &name, const QVariant &arg);

    //! The client's addInterceptor(): the client owns \a interceptor, which runs before the retry.
    void addInterceptor(QRestInterceptor *interceptor);

    QRestClient *client() const { return m_client; }

protected:
    void setJsonFlags(QFlags<QRestJson::Flag> flags);

private:
    QRestClient *m_client;
    QMap<QByteArray, FunctionBase *> m_functions;
};

#endif // QRESTSERVICE_H
