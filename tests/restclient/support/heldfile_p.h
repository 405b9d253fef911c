// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef HELDFILE_P_H
#define HELDFILE_P_H

//
//  W A R N I N G
//  -------------
//
// A helper of the REST client tests, not part of any library.
//

#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>

// A file in a folder of its own that already holds the first bytes of a download, closed, as a
// resumed download finds it. The folder goes with the object.
//
//     HeldFile part("12345");
//     QVERIFY2(part.isValid(), qPrintable(part.errorString()));
//     request.setResponseBody(part.file(), true);
//     ...
//     QCOMPARE(part.contents(), QByteArray("12345"));
class HeldFile
{
public:
    explicit HeldFile(const QByteArray &held);
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    // False when the file could not be written with what it holds.
    bool isValid() const { return valid; }
    QString errorString() const { return m_file.errorString(); }

    QFile *file() { return &m_file; }
    // What the file holds on disk now; the file is closed again afterwards.
    QByteArray contents();

private:
    QTemporaryDir dir;
    QFile m_file;
    bool valid = false;
};

#endif // HELDFILE_P_H
