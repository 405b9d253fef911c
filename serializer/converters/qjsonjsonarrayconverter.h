// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONJSONARRAYCONVERTER_H
#define QJSONJSONARRAYCONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

/*!
    Passes a QJsonArray through the serializer unchanged.
*/
class KORVEX_EXPORT QJsonJsonArrayConverter : public QJsonTypeConverter
{
public:
    QJsonJsonArrayConverter();
    ~QJsonJsonArrayConverter() override;

    // Accepts the single id QMetaType::QJsonArray; typed lists such as QList<int> have ids of
    // their own and are refused here.
    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    // Ignores the type id, the parent and the helper. JSON of another kind than an array comes
    // back as an empty QJsonArray.
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;
};

#endif // QJSONJSONARRAYCONVERTER_H
