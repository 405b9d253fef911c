// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONSTDTUPLECONVERTER_H
#define QJSONSTDTUPLECONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

#include <QtCore/qregularexpression.h>

/*!
    Writes std::tuple values as a JSON array with one element per tuple element.

    The element types come from the type name split at its commas, so an element type
    whose own name holds a comma is not recognised. The value travels as QVariantList
    through the conversions of QJsonSerializer::registerTupleConverters().
*/
class KORVEX_EXPORT QJsonStdTupleConverter : public QJsonTypeConverter
{
public:
    QJsonStdTupleConverter();
    ~QJsonStdTupleConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;

private:
    static const QRegularExpression tupleTypeRegex;

    QList<int> getSubtypes(int propertyType) const;
};

#endif // QJSONSTDTUPLECONVERTER_H
