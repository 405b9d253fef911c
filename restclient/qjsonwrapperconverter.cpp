// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonwrapperconverter.h"

// Maps a gadget type's id to its wrapped property and the sub-type to read it as. One static map
// serves all converters and has no lock, so registration must not overlap with lookups on other
// threads.
std::map<int, std::pair<const char *, int>> QJsonWrapperConverter::wrapTypes;

QJsonWrapperConverter::QJsonWrapperConverter() = default;

QJsonWrapperConverter::~QJsonWrapperConverter() = default;

void QJsonWrapperConverter::registerWrapper(int metaTypeId, const char *name, int subtype)
{
    // Only the pointer to the name is stored, and a second call for the same type overwrites the
    // first.
    wrapTypes[metaTypeId] = {name, subtype};
}

bool QJsonWrapperConverter::canConvert(int metaTypeId) const
{
    return wrapTypes.find(metaTypeId) != wrapTypes.end();
}

QList<QJsonValue::Type> QJsonWrapperConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Object, QJsonValue::Null};
    return types;
}

int QJsonWrapperConverter::propertySubtype(int gadgetType, const QMetaProperty &property) const
{
    // An unregistered type, a null name or another property gives UnknownType, so only the wrapped
    // property gets a sub-type.
    const auto entry = wrapTypes.find(gadgetType);
    // The property was found by its exact name, so comparing names compares the JSON key.
    if (entry == wrapTypes.end() || !entry->second.first || qstrcmp(property.name(), entry->second.first) != 0)
        return QMetaType::UnknownType;
    return entry->second.second;
}

int QJsonWrapperConverter::getSubtype(int metaTypeId) const
{
    const auto entry = wrapTypes.find(metaTypeId);
    return entry == wrapTypes.end() ? int(QMetaType::UnknownType) : entry->second.second;
}
