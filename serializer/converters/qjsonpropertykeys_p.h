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

#include <qjsonlookup_p.h>

#include <QtCore/qbytearraylist.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qstring.h>
#include <QtCore/qvarlengtharray.h>

#include <algorithm>
#include <memory>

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
    The properties of one meta-object by name, in the order in which a QJsonObject keeps its
    keys. An object whose keys all name properties is read by looking each name up, in that
    order, which visits the keys just as walking the object does, without building every key
    as a QString and searching the meta-object for it.

    Tables are kept per thread, by meta-object, and used only while the meta-object still has
    the same static tables and class name, so another meta-object at the same address (a library
    unloaded and another loaded) never reads through one.
*/
class PropertyTable
{
public:
    struct Entry
    {
        QLatin1String name;
        int index;
        QMetaProperty property;
    };

    //! The table of \a metaObject, or nullptr when its names are not all ASCII.
    static const PropertyTable *of(const QMetaObject *metaObject)
    {
        const PropertyTable &table = find(metaObject);
        return table.m_usable ? &table : nullptr;
    }

    //! The properties of \a metaObject by index, as QMetaObject::property() gives them.
    static const QList<QMetaProperty> &properties(const QMetaObject *metaObject)
    {
        return find(metaObject).m_properties;
    }

    explicit PropertyTable(const QMetaObject *metaObject)
        : m_data(metaObject->d.data)
        , m_stringData(metaObject->d.stringdata)
        , m_className(metaObject->className())
        , m_propertyCount(metaObject->propertyCount())
    {
        m_properties.reserve(m_propertyCount);
        for (int i = 0; i < m_propertyCount; ++i)
            m_properties.append(metaObject->property(i));
        QJsonObject order;
        for (int i = 0; i < m_propertyCount; ++i) {
            const char *name = m_properties.at(i).name();
            if (!isAscii(name)) {
                m_usable = false;
                return;
            }
            // The index a key names, as the search from the most derived class finds it.
            order.insert(QLatin1String(name), metaObject->indexOfProperty(name));
        }
        for (auto it = order.constBegin(); it != order.constEnd(); ++it) {
            const int index = it.value().toInt();
            const QMetaProperty property = metaObject->property(index);
            m_entries.append({QLatin1String(property.name()), index, property});
        }
    }

    const QList<Entry> &entries() const { return m_entries; }

    /*!
        Looks every name up in \a object and hands the entries found, with their values, to
        \a visit, in key order; false (and nothing visited) unless every key names a property.
    */
    template <typename Visit>
    bool visitAll(const QJsonObject &object, Visit visit) const
    {
        const qsizetype keys = object.size();
        if (keys > m_entries.size())
            return false;
        QVarLengthArray<std::pair<const Entry *, QJsonValue>, 32> found;
        for (const Entry &entry : m_entries) {
            const auto it = object.constFind(entry.name);
            if (it != object.constEnd())
                found.append({&entry, it.value()});
        }
        if (found.size() != keys)
            return false;
        for (const auto &[entry, value] : found)
            visit(entry->index, entry->property, value);
        return true;
    }

private:
    static const PropertyTable &find(const QMetaObject *metaObject)
    {
        auto &table = KorvexPrivate::threadData().propertyTables[metaObject];
        if (!table || !table->matches(metaObject))
            table = std::make_unique<PropertyTable>(metaObject);
        return *table;
    }

    // The meta-object's static tables and name, which another class never shares.
    bool matches(const QMetaObject *metaObject) const
    {
        return metaObject->d.data == m_data && metaObject->d.stringdata == m_stringData
               && metaObject->propertyCount() == m_propertyCount && qstrcmp(metaObject->className(), m_className) == 0;
    }

    const uint *m_data;
    const uint *m_stringData;
    const char *m_className;
    int m_propertyCount;
    QList<QMetaProperty> m_properties;
    bool m_usable = true;
    QList<Entry> m_entries;
};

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
