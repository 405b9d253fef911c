// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QRESTEXCEPTION_H
#define QRESTEXCEPTION_H

#include <palomer_export.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qexception.h>
#include <QtCore/qstring.h>

/*!
    The failure of one REST call: the QNetworkReply::NetworkError of the failed reply (or the
    library's own code for failures it detects itself) and its text in UTF-8.

    \code
    client.request(request).fail([](const QRestException &error) {
        qWarning() << error.code() << error.message();   // e.g. 104 "The request is timeout."
    });
    \endcode
*/
class PALOMER_EXPORT QRestException : public QException
{
public:
    QRestException(int code, const QString &message);
    QRestException(const QRestException &other);
    ~QRestException() override;

    //! The message bytes, zero-terminated, valid while the exception lives.
    const char *what() const noexcept override;

    int code() const;
    QByteArray message() const;

private:
    int m_code;
    QByteArray m_message;
};

#endif // QRESTEXCEPTION_H
