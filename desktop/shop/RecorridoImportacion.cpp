#include "desktop/shop/RecorridoImportacion.h"

#include <exception>

#include "platform/rtl/Reporter.h"

void TRecorridoImportacion::Recorrer(db::Transaction& transaccion, std::size_t elementos, const TImportar& importar,
                                     const TExito& exito, const TFallo& fallo,
                                     const std::function<void(const std::string&)>& info) {
    for (std::size_t i = 0; i < elementos; ++i) {
        bool hecho = false;
        std::string mensaje;
        try {
            importar(i);
            if (transaccion.InTransaction()) transaccion.Commit();
            hecho = true;
        } catch (const std::exception& e) {
            mensaje = e.what();
            try {
                if (transaccion.InTransaction()) transaccion.Rollback();
            } catch (...) {
            }
        }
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
