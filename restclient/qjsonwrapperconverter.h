// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONWRAPPERCONVERTER_H
#define QJSONWRAPPERCONVERTER_H

#include <palomer_export.h>

#include <qjsongadgetconverter.h>

#include <map>
#include <utility>

/*!
    Converts registered gadget types with the gadget converter's own reading and writing, except
    that the JSON value of one property, the wrapped property, is read as a registered sub-type
    instead of the property's declared type. A sub-type of QMetaType::Void skips the property
    when reading. Messages, the property trace (the wrapped property's frame is named after it)
    and the cleanup after a failed read are the gadget converter's.

    Only the serializers of QRestJson objects have this converter. The registry is
    process-wide; register before conversions start on other threads.

    \code
    class Envelope
    {
        Q_GADGET
        Q_PROPERTY(int code MEMBER code)
        Q_PROPERTY(QVariant data MEMBER data)
    public:
        int code = 0;
        QVariant data;
    };
    QJsonWrapperConverter::registerWrapper(qMetaTypeId<Envelope>(), "data", qMetaTypeId<Item>());
    // {"code":0,"data":{"name":"pear"}} now reads "data" as an Item held in the QVariant.
    \endcode
*/
class PALOMER_EXPORT QJsonWrapperConverter : public QJsonGadgetConverter
{
public:
    QJsonWrapperConverter();
    ~QJsonWrapperConverter() override;

    /*!
        Reads the property \a name of the gadget type \a metaTypeId (by value or as a pointer)
        as \a subtype, replacing an earlier registration of that type. The text of \a name is
        not copied: pass a string literal.
    */
    static void registerWrapper(int metaTypeId, const char *name, int subtype);

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;

protected:
    int propertySubtype(int gadgetType, const QMetaProperty &property) const override;

private:
    int getSubtype(int metaTypeId) const;

    static std::map<int, std::pair<const char *, int>> wrapTypes;
};

#endif // QJSONWRAPPERCONVERTER_H
