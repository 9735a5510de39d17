/*
 * Turns the filters into a list of chips and undoes the filter behind a single chip. The chip's
 * type is the link between the two: build() sets it and remove() switches on it.
 */
#include "journal/FilterChips.h"

#include "exchange/Helper.h"

#include <QCoreApplication>

namespace {
// A free function has no class context for translation, so the context is named here.
QString tr(const char* text)
{
    return QCoreApplication::translate("FilterChips", text);
}
} // namespace

QList<Filter> FilterChips::build(const Filters& filters, const QList<std::shared_ptr<Device>>& barriers)
{
    // The period chip is added unconditionally, so the list is never empty.
    QList<Filter> chips;
    // The period's first letter is the Latin "c".
    chips.append({0,
                  tr("c %1 по %2")
                      .arg(Helper::formatDisplayDate(filters.dateFrom()), Helper::formatDisplayDate(filters.dateTo())),
                  FilterType::date});
    if (filters.directionOut())
        chips.append({0, tr("Выезд"), FilterType::directionOut});
    if (filters.directionInput())
        chips.append({0, tr("Въезд"), FilterType::directionInput});
    if (filters.sourceApp())
        chips.append({0, tr("Приложение"), FilterType::sourceApp});
    if (filters.sourceBarrier())
        chips.append({0, tr("Шлагбаум"), FilterType::sourceBarrier});
    const QList<qint64> ids = filters.deviceIDs();
    if (!ids.isEmpty()) {
        QString names;
        for (const qint64 id : ids) {
            for (const auto& device : barriers) {
                // Names follow the order of the filter's IDs; an ID without a matching device adds
                // nothing.
                if (device && device->ID() == id)
                    names += device->name() + QStringLiteral(";  ");
            }
        }
        // Drops the last separator, three characters long: "A;  B;  " becomes "A;  B". An empty
        // string stays empty.
        names.chop(3);
        chips.append({0, names, FilterType::deviceIDs});
    }
    return chips;
}

void FilterChips::remove(Filters& filters, const Filter& filter)
{
    switch (filter.type) {
    case FilterType::date:
        // A period cannot be switched off, so removing its chip puts the default dates back.
        filters.setDateFrom(Helper::weekAgoDate());
        filters.setDateTo(Filters::todayText());
        break;
    case FilterType::directionOut:
        filters.setDirectionOut(false);
        break;
    case FilterType::directionInput:
        filters.setDirectionInput(false);
        break;
    case FilterType::sourceApp:
        filters.setSourceApp(false);
        break;
    case FilterType::sourceBarrier:
        filters.setSourceBarrier(false);
        break;
    case FilterType::deviceIDs:
        // All chosen devices share one chip and are therefore cleared together.
        filters.setDeviceIDs({});
        break;
    case FilterType::deviceID:
        // The rule editor handles its barrier chips itself.
        break;
    }
}
