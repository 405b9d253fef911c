// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonlistconverter.h"
#include "qjsontypeargument_p.h"

#include <qjsonserializationexception.h>

#include <QtCore/qjsonarray.h>

using namespace KorvexPrivate;

// Captures the element type. The lazy group must still reach the final ">", so nested arguments
// stay whole: "QList<QList<int> >" captures "QList<int>", with the blank before the last bracket
// dropped. The anchors keep out types that merely contain a list, such as
// QMap<QString,QList<int>>.
const QRegularExpression QJsonListConverter::listTypeRegex(
    QStringLiteral(R"(^(?:QList|QLinkedList|QVector|QStack|QQueue|QSet)<\s*(.*?)\s*>$)"));

QJsonListConverter::QJsonListConverter() = default;

QJsonListConverter::~QJsonListConverter() = default;

bool QJsonListConverter::canConvert(int metaTypeId) const
{
    if (metaTypeId == QMetaType::QVariantList || metaTypeId == QMetaType::QStringList)
        return true;
    // Asked for every element on the untyped path; no name to match there.
    if (metaTypeId == QMetaType::UnknownType)
        return false;
    return matchesTypePattern(listTypeRegex, getCanonicalTypeName(metaTypeId));
}

QList<QJsonValue::Type> QJsonListConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Array};
    return types;
}

QJsonValue QJsonListConverter::serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const
{
    const int elementType = getSubtype(propertyType);

    QVariant list = value;
    // Converts the copy in place; the caller's value stays as it was. This fails for a container
    // type with no registered conversion to QVariantList.
    if (!list.convert(QMetaType::fromType<QVariantList>())) {
        throw QJsonSerializationException(QByteArray("Failed to convert type ") + registeredTypeName(propertyType)
                                          + " to a variant list. Make shure to register list types via "
                                            "QJsonSerializer::registerListConverters (or "
                                            "QJsonSerializer::registerSetConverters)");
    }

    // The successful convert() guarantees that the variant now stores a QVariantList, which the
    // cast relies on.
    const auto &elements = *static_cast<const QVariantList *>(list.constData());
    QJsonArray array;
    for (qsizetype i = 0; i < elements.size(); ++i)
        array.append(helper->serializeSubtype(elementType, elements.at(i), indexHint(i)));
    return array;
}

QVariant QJsonListConverter::deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                                         const SerializationHelper *helper) const
{
    const int elementType = getSubtype(propertyType);
    const QJsonArray array = value.toArray();

    QVariantList list;
    list.reserve(array.size());
    // The index hint places a failing element in the trace. The first element that throws ends the
    // whole read.
    for (qsizetype i = 0; i < array.size(); ++i)
        list.append(helper->deserializeSubtype(elementType, array.at(i), parent, indexHint(i)));
    return list;
}

int QJsonListConverter::getSubtype(int metaTypeId) const
{
    // QStringList and QVariantList get their element type from the id. UnknownType means that no
    // element type is declared, so elements take the untyped path.
    switch (metaTypeId) {
    case QMetaType::QStringList:
        return QMetaType::QString;
    case QMetaType::QVariantList:
        return QMetaType::UnknownType;
    default:
        // The lambda leaves the parsing of the type name to memoizedSubtype(); for QList<int> it
        // answers "int".
        return memoizedSubtype(listTypeRegex, metaTypeId,
                               [&] { return typeArgument(listTypeRegex, getCanonicalTypeName(metaTypeId)); });
    }
}
