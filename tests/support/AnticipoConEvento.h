#pragma once
// A customer advance that lets a test act at exact points of an order's
// import: when the import gives the advance its collection concept, the
// order's header and lines are read and nothing is written yet; when the
// serving of the order asks what is left of the advance for delivery notes,
// the order, its advance and its link row are written and not yet
// committed.
#include <functional>
#include <memory>

#include "business/receivables/AnticipoVentaCobro.h"

class TAnticipoConEvento : public TAnticipoVentaCobro {
public:
    // Run at each such question (nothing when empty).
    static inline std::function<void()> alServir;
    static inline std::function<void()> alAgregar;

    // The advances that the documents create from now on.
    static void Instalar() {
        TAnticipoVenta::InstalarFabrica([] { return std::make_unique<TAnticipoConEvento>(); });
    }

    void SetConceptoCartera(int32_t concepto) override {
        if (alAgregar) alAgregar();
        TAnticipoVentaCobro::SetConceptoCartera(concepto);
    }

    double ImportePendienteAlbaranes(db::Query& consulta) override {
        if (alServir) alServir();
        return TAnticipoVentaCobro::ImportePendienteAlbaranes(consulta);
    }
};
