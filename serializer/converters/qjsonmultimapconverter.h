// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONMULTIMAPCONVERTER_H
#define QJSONMULTIMAPCONVERTER_H

#include <qjsontypeconverter.h>

#include <QtCore/qregularexpression.h>

/*!
    Writes QString-keyed multi-maps and multi-hashes with every value of every key.

    The serializer's multiMapMode chooses the shape: an object of arrays (Map) or an array
    of key-value pairs (List). Reading accepts both shapes.

    \code
    QMultiMap<QString, int> map;
    map.insert("a", 1);
    map.insert("a", 2);
    serializer.serialize(map);                                 // {"a":[2,1]}
    serializer.setMultiMapMode(QJsonSerializer::MultiMapMode::List);
    serializer.serialize(map);                                 // [["a",2],["a",1]]
    \endcode
*/
class KORVEX_EXPORT QJsonMultiMapConverter : public QJsonTypeConverter
{
public:
    QJsonMultiMapConverter();
    ~QJsonMultiMapConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;

private:
    static const QRegularExpression mapTypeRegex;

    int getSubtype(int metaTypeId) const;
};

#endif // QJSONMULTIMAPCONVERTER_H
