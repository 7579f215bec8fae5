/*
 * Creates both fonts at once, so their accessors can dereference them unchecked.
 */
#include "devices/ReportFilter.h"

TReportFilter::TReportFilter() : FLabelFont(std::make_unique<TFont>()), FEditFont(std::make_unique<TFont>()) {}
