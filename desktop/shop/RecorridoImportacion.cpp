#include "desktop/shop/RecorridoImportacion.h"

#include <exception>

#include "desktop/window/EsperaCancelable.h"
#include "platform/rtl/Reporter.h"

void TRecorridoImportacion::Recorrer(db::Transaction& transaccion, std::size_t elementos, const TImportar& importar,
                                     const TExito& exito, const TFallo& fallo,
                                     const std::function<void(const std::string&)>& info) {
    for (std::size_t i = 0; i < elementos; ++i) {
        bool hecho = false;
        bool cancelada = false;
        std::string mensaje;
        try {
            importar(i);
            if (transaccion.InTransaction()) transaccion.Commit();
            hecho = true;
        } catch (const std::exception& e) {
            mensaje = e.what();
            cancelada = TEsperaCancelable::EsCancelacion(e);
            try {
                if (transaccion.InTransaction()) transaccion.Rollback();
            } catch (...) {
            }
        }
        // The user (or the end of the program) ended the element's request:
        // it was rolled back whole and the run ends here; the caller says so.
        if (cancelada) break;
        try {
            if (hecho)
                exito(i);
            else
                fallo(i, mensaje);
        } catch (const std::exception& e) {
            info(e.what());
        }
        rtl::ProcessMessages();
    }
}
