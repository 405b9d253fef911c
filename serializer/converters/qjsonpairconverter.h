// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONPAIRCONVERTER_H
#define QJSONPAIRCONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

#include <QtCore/qregularexpression.h>

#include <utility>

/*!
    Writes QPair and std::pair values as a JSON array of two elements.

    The member types come from the pair's type name; the value travels as QVariantPair,
    so the pair type needs the conversions of QJsonSerializer::registerPairConverters().
*/
class KORVEX_EXPORT QJsonPairConverter : public QJsonTypeConverter
{
public:
    QJsonPairConverter();
    ~QJsonPairConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;

private:
    static const QRegularExpression pairTypeRegex;

    std::pair<int, int> getPairTypes(int propertyType) const;
};

#endif // QJSONPAIRCONVERTER_H
