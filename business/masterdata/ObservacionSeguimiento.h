#pragma once
// One dated follow-up remark about a customer. The customer loads its
// remarks newest first, one record per row, and owns them.
#include <optional>
#include <string>

#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"

class TCliente;

class TObservacionSeguimiento {
public:
    TObservacionSeguimiento() = default;

    // FECHA and OBSERVACIONES, each only when the row has the column; a
    // missing column leaves its field as it was.
    void LeerDeDataSet(db::Query& dataset);

    void SetFecha(rtl::TDateTime fecha) { FFecha = fecha; }
    rtl::TDateTime GetFecha() const { return FFecha; }
    void SetObservaciones(const std::string& texto) { FObservaciones = texto; }
    // The remark, or null while the record holds none.
    const std::string* GetObservaciones() const { return FObservaciones ? &*FObservaciones : nullptr; }

    // The customer the remark belongs to; borrowed.
    void SetCliente(TCliente* cliente) { FCliente = cliente; }
    TCliente* GetCliente() const { return FCliente; }

private:
    rtl::TDateTime FFecha = 0;
    std::optional<std::string> FObservaciones;
    TCliente* FCliente = nullptr;
};
