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

/*
    The keys of a JSON object matched to the properties of a meta-object, by position in
    the object's own key order. Matching looks each property name up in the object, so
    no key is turned into a QString or QByteArray on the way; a key that names no property
    is only spelled out when someone asks for it.
*/
class QJsonPropertyKeys
{
public:
    QJsonPropertyKeys(const QMetaObject *metaObject, const QJsonObject &object)
        : m_properties(object.size())
    {
        std::fill(m_properties.begin(), m_properties.end(), -1);
        if (object.isEmpty())
            return;
        // Most derived class first and the first match within a class wins, as in
        // QMetaObject::indexOfProperty, so a shadowing property hides the inherited one.
        for (const QMetaObject *klass = metaObject; klass; klass = klass->superClass()) {
            for (int index = klass->propertyOffset(), end = klass->propertyCount(); index < end; ++index) {
                const auto it = find(object, klass->property(index).name());
                if (it == object.constEnd())
                    continue;
                int &slot = m_properties[it - object.constBegin()];
                if (slot < 0)
                    slot = index;
            }
        }
    }

    //! The property index for the key at \a position, -1 for a key that names none.
    int propertyAt(qsizetype position) const { return m_properties[position]; }

    /*!
        The names, without repeats, of the properties from index \a first on that \a required
        accepts and that no key names, in property order.
    */
    template <typename Required>
    QByteArrayList missingNames(const QMetaObject *metaObject, const QJsonObject &object, int first,
                                Required required) const
    {
        const int count = metaObject->propertyCount();
        QVarLengthArray<bool, 64> present(count);
        std::fill(present.begin(), present.end(), false);
        for (const int index : m_properties) {
            if (index >= 0)
                present[index] = true;
        }
        QByteArrayList missing;
        for (int index = first; index < count; ++index) {
            if (present[index])
                continue;
            const QMetaProperty property = metaObject->property(index);
            if (!required(property))
                continue;
            // A property hidden by a derived one of the same name counts as present with it.
            if (find(object, property.name()) != object.constEnd())
                continue;
            const QByteArray name(property.name());
            if (!missing.contains(name))
                missing.append(name);
        }
        return missing;
    }

    static bool isAscii(const char *name)
    {
        for (; *name; ++name) {
            if (uchar(*name) >= 0x80)
                return false;
        }
        return true;
    }

    static QJsonObject::const_iterator find(const QJsonObject &object, const char *name)
    {
        if (Q_LIKELY(isAscii(name)))
            return object.constFind(QLatin1String(name));
        return object.constFind(QString::fromUtf8(name));
    }

    static void insert(QJsonObject &object, const char *name, const QJsonValue &value)
    {
        if (Q_LIKELY(isAscii(name)))
            object.insert(QLatin1String(name), value);
        else
            object.insert(QString::fromUtf8(name), value);
    }

private:
    QVarLengthArray<int, 32> m_properties;
};

#endif // QJSONPROPERTYKEYS_P_H
