// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONJSONVALUECONVERTER_H
#define QJSONJSONVALUECONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

/*!
    Passes a QJsonValue through the serializer unchanged.
*/
class KORVEX_EXPORT QJsonJsonValueConverter : public QJsonTypeConverter
{
public:
    QJsonJsonValueConverter();
    ~QJsonJsonValueConverter() override;

    // Accepts the id of QJsonValue alone; QJsonArray and QJsonObject have separate ids and are
    // refused here.
    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    // The value is wrapped, not unpacked: the number 5 comes back as a QJsonValue holding 5, not
    // as a double or an int.
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;
};

#endif // QJSONJSONVALUECONVERTER_H
