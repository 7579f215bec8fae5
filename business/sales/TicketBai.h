#pragma once
// What a sales invoice needs of its stored TicketBAI record: the point of
// sale implements it and installs a factory; until then an invoice keeps
// only the identifier.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/db/Query.h"

class TTicketBai {
public:
    virtual ~TTicketBai() = default;

    virtual void SetCodigo(int32_t codigo) = 0;
    // Loads the record with that code; the rows found.
    virtual int Cargar(db::Query& query) = 0;

    using TFabrica = std::function<std::unique_ptr<TTicketBai>()>;
    static void InstalarFabrica(TFabrica fabrica);
    // A new record, or null when no factory is installed.
    static std::unique_ptr<TTicketBai> Crear();
};
