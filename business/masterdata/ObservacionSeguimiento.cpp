/*
 * Fills a dated remark from the current row, leaving its customer link untouched.
 */
#include "business/masterdata/ObservacionSeguimiento.h"

void TObservacionSeguimiento::LeerDeDataSet(db::Query& dataset) {
    if (db::Field* f = dataset.FindField("FECHA")) FFecha = f->AsDateTime();
    if (db::Field* f = dataset.FindField("OBSERVACIONES")) FObservaciones = f->AsString();
}
