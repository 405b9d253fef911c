// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "heldfile_p.h"

// Writes the held bytes once and closes the file, so whoever uses it next opens it in the mode
// they need.
HeldFile::HeldFile(const QByteArray &held)
    : m_file(dir.filePath(QStringLiteral("part")))
{
    valid = dir.isValid() && m_file.open(QIODevice::WriteOnly) && m_file.write(held) == held.size();
    m_file.close();
}

QByteArray HeldFile::contents()
{
    // Closing first flushes what a writer still has buffered, so the read below sees it.
    if (m_file.isOpen())
        m_file.close();
    QByteArray bytes;
    if (m_file.open(QIODevice::ReadOnly))
        bytes = m_file.readAll();
    m_file.close();
    return bytes;
}
