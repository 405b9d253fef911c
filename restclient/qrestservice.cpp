// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qrestservice.h"
#include "qrestclient.h"
#include "qrestinterceptor.h"

#include <qrestretryinterceptor.h>
#include <qresttimeoutinterceptor.h>

#include <stdexcept>

// Keeps one client for a remote service and a table that maps names to callable functions. A
// FunctionBase built with a service and a name enters itself in that table, so the service has to
// be constructed first. A call by name passes through the service's invoke(), the table, the
// function's own invoke() and then its invoker; a missing function or invoker comes back as a
// rejected promise, not as an exception. Headers, settings and the function's interceptor chain
// wait in two tables of the function until prepare() hands them to a request.
QRestService::QRestService(const char *baseUrl, QObject *parent)
    : QObject(parent),
      m_client(new QRestClient(baseUrl))
{
    m_client->setParent(this);
    // The client puts each one at the head: calls pass the retry, then the time-out.
    m_client->addInterceptor(new QRestTimeoutInterceptor);
    m_client->addInterceptor(new QRestRetryInterceptor);
}

QRestService::~QRestService() = default;

QtPromise::QPromise<QVariant> QRestService::invoke(const QByteArray &name, const QVariant &arg)
{
    const FunctionBase *function = m_functions.value(name);
    if (!function)
        return QtPromise::QPromise<QVariant>::reject(std::runtime_error("function not found"));
    return function->invoke(arg);
}

void QRestService::addInterceptor(QRestInterceptor *interceptor)
{
    m_client->addInterceptor(interceptor);
}

void QRestService::setJsonFlags(QFlags<QRestJson::Flag> flags)
{
    m_client->json().setFlags(flags);
}

QRestService::FunctionBase::FunctionBase(QRestService *service, QRestRequest::Method method, const char *path)
    : m_service(service),
      m_method(method),
      m_path(path),
      m_invoker(nullptr)
{
}

QRestService::FunctionBase::FunctionBase(QRestService *service, QRestRequest::Method method, const char *path,
                                         const char *name, Invoker invoker)
    : FunctionBase(service, method, path, name, invoker, {})
{
}

QRestService::FunctionBase::FunctionBase(QRestService *service, QRestRequest::Method method, const char *path,
                                         const char *name, Invoker invoker, QList<const char *> argumentNames)
    : m_service(service),
      m_method(method),
      m_path(path),
      m_invoker(invoker),
      m_name(name),
      m_argumentNames(std::move(argumentNames))
{
    // The key is a copy of the text, while m_name keeps the caller's pointer, which must stay
    // valid as long as name() is used. The table stores this object's address; the copy and move
    // constructors skip this step, so the entry goes on pointing at the source.
    if (service && name)
        service->m_functions.insert(QByteArray(name), this);
}

QRestService::FunctionBase::FunctionBase(const FunctionBase &other) = default;

// Only the headers and settings leave the source. The rest is copied, so a source registered by
// name stays callable, but without its headers, time-out, retry values and interceptor chain.
QRestService::FunctionBase::FunctionBase(FunctionBase &&other) noexcept
    : m_service(other.m_service),
      m_method(other.m_method),
      m_path(other.m_path),
      m_invoker(other.m_invoker),
      m_name(other.m_name),
      m_argumentNames(other.m_argumentNames),
      m_headers(std::exchange(other.m_headers, {})),
      m_attributes(std::exchange(other.m_attributes, {}))
{
}

QRestService::FunctionBase &QRestService::FunctionBase::operator=(const FunctionBase &other) = default;

QRestService::FunctionBase &QRestService::FunctionBase::operator=(FunctionBase &&other) noexcept
{
    m_service = other.m_service;
    m_method = other.m_method;
    m_path = other.m_path;
    m_invoker = other.m_invoker;
    m_name = other.m_name;
    m_argumentNames = other.m_argumentNames;
    // In a move onto itself, exchange() first hands out the old table as a temporary, so storing
    // it back loses nothing.
    m_headers = std::exchange(other.m_headers, {});
    m_attributes = std::exchange(other.m_attributes, {});
    return *this;
}

QRestService::FunctionBase::~FunctionBase() = default;

void QRestService::FunctionBase::setHeader(const char *name, const QByteArray &value) const
{
    m_headers.insert(name, value);
}

void QRestService::FunctionBase::removeHeader(const char *name) const
{
    m_headers.remove(name);
}

void QRestService::FunctionBase::setTimeout(int timeout) const
{
    m_attributes.insert(QRestRequest::Timeout, QVariant(timeout));
}

void QRestService::FunctionBase::setRetry(int times, int interval) const
{
    m_attributes.insert(QRestRequest::RetryTimes, QVariant(times));
    m_attributes.insert(QRestRequest::RetryInterval, QVariant(interval));
}

void QRestService::FunctionBase::addInterceptor(QRestInterceptor *interceptor) const
{
    // A missing entry reads as a null pointer, so the first interceptor added ends the chain.
    // Adding A and then B stores B as the head with A as its next. The interceptor must not be
    // null, since it is dereferenced here.
    QRestInterceptor *head = m_attributes.value(QRestRequest::Interceptor).value<QRestInterceptor *>();
    interceptor->setNext(head);
    m_attributes.insert(QRestRequest::Interceptor, QVariant::fromValue(interceptor));
}

void QRestService::FunctionBase::prepare(QRestRequest &request) const
{
    if (!m_headers.isEmpty())
        request.setHeaders(m_headers);
    if (!m_attributes.isEmpty())
        request.setAttributes(m_attributes);
}

QtPromise::QPromise<QVariant> QRestService::FunctionBase::invoke(const QVariant &arg) const
{
    // Calling a null invoker would crash; a function built without one cannot be called.
    if (!m_invoker)
        return QtPromise::QPromise<QVariant>::reject(std::runtime_error("function has no invoker"));
    // Passing *this lets a copied function run with its own headers and settings through the same
    // invoker.
    return m_invoker(*this, arg);
}
