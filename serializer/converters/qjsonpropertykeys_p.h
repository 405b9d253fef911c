// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONPROPERTYKEYS_P_H
#define QJSONPROPERTYKEYS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It is shared by the gadget and QObject
// converters and may change without notice.
//

#include <QtCore/qbytearraylist.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qstring.h>
#include <QtCore/qvarlengtharray.h>

#include <algorithm>

// Property names as JSON keys and back, without a heap copy of the name on the common path.
namespace QJsonPropertyKeys {

inline bool isAscii(const char *name)
{
    for (; *name; ++name) {
        if (uchar(*name) >= 0x80)
            return false;
    }
    return true;
}

inline void insert(QJsonObject &object, const char *name, const QJsonValue &value)
{
    if (Q_LIKELY(isAscii(name)))
        object.insert(QLatin1String(name), value);
    else
        object.insert(QString::fromUtf8(name), value);
}

//! \a key as a message shows it: a NUL would end the text that what() returns.
inline QByteArray printable(QByteArray key)
{
    return key.replace('\0', "\\u0000");
}

/*!
    QMetaObject::indexOfProperty() of \a key in UTF-8; short ASCII keys are narrowed on the
    stack. A key names a property only when it is the whole name: one with a NUL in it names
    none, though Qt would compare only up to the NUL.
*/
inline int indexOfProperty(const QMetaObject *metaObject, const QString &key)
{
    char buffer[64];
    const qsizetype size = key.size();
    if (size < qsizetype(sizeof(buffer))) {
        const QChar *chars = key.constData();
        qsizetype i = 0;
        for (; i < size; ++i) {
            const char16_t c = chars[i].unicode();
            if (c == 0)
                return -1;
            if (c >= 0x80)
                break;
            buffer[i] = char(c);
        }
        if (i == size) {
            buffer[size] = '\0';
            return metaObject->indexOfProperty(buffer);
        }
    }
    const QByteArray name = key.toUtf8();
    if (name.contains('\0'))
        return -1;
    return metaObject->indexOfProperty(name.constData());
}

/*
    Tracks which properties a JSON object named, for the check that all required ones are
    there. Costs nothing unless the check is on.
*/
class RequiredProperties
{
public:
    RequiredProperties(const QMetaObject *metaObject, bool enabled)
        : m_found(enabled ? metaObject->propertyCount() : 0)
    {
        std::fill(m_found.begin(), m_found.end(), false);
    }

    void markFound(int index)
    {
        if (!m_found.isEmpty())
            m_found[index] = true;
    }

    /*!
        The names, without repeats, of the properties from index \a first on that \a required
        accepts and that no key named, in property order.
    */
    template <typename Required>
    QByteArrayList missingNames(const QMetaObject *metaObject, int first, Required required) const
    {
        QByteArrayList missing;
        for (int index = first, count = int(m_found.size()); index < count; ++index) {
            if (m_found[index])
                continue;
            const QMetaProperty property = metaObject->property(index);
            if (!required(property))
                continue;
            // A property hidden by a derived one of the same name is there when that one is.
            const int visible = metaObject->indexOfProperty(property.name());
            if (visible >= 0 && m_found[visible])
                continue;
            const QByteArray name(property.name());
            if (!missing.contains(name))
                missing.append(name);
        }
        return missing;
    }

private:
    QVarLengthArray<bool, 64> m_found;
};

} // namespace QJsonPropertyKeys

#endif // QJSONPROPERTYKEYS_P_H
