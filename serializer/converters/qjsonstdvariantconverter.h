// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONSTDVARIANTCONVERTER_H
#define QJSONSTDVARIANTCONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

#include <QtCore/qregularexpression.h>

/*!
    Writes std::variant values as the value of the alternative they hold.

    Nothing records which alternative was written: reading tries the alternatives in
    declaration order and keeps the first that reads the JSON value without a
    deserialization error. The value travels as a QVariant holding the alternative,
    through the conversions of QJsonSerializer::registerVariantConverters().
*/
class KORVEX_EXPORT QJsonStdVariantConverter : public QJsonTypeConverter
{
public:
    QJsonStdVariantConverter();
    ~QJsonStdVariantConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;

private:
    static const QRegularExpression variantTypeRegex;

    QList<int> getSubtypes(int propertyType) const;
};

#endif // QJSONSTDVARIANTCONVERTER_H
