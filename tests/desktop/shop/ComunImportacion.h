#pragma once
// What the import window tests of both shops share: a fake window that
// records what the controller asks, and, over the shop's order ground
// (`Base`: an ERP database with the connector schema, a data module pointed
// at the stand-in shop), the window's controller with readers of its list,
// its memo and the log.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/shop/ControladorImportacion.h"
#include "desktop/window/InterfazVentana.h"

namespace comunimportacion {

class TVentanaImportacion : public TInterfazVentana {
public:
    std::map<std::string, bool> habilitados;
    std::vector<std::pair<int, int>> progreso;
    void Informacion(const std::string&) override {}
    bool Pregunta(const std::string&) override { return true; }
    void Error(const std::string&) override {}
    void Mensaje(const std::string&) override {}
    void Progreso(int p, int t) override { progreso.emplace_back(p, t); }
    void Habilitar(const std::string& g, bool h) override { habilitados[g] = h; }
};

template <class Base, class Controlador>
class Importacion : public Base {
protected:
    // The shop's ERP ground and settings, before the window opens.
    virtual void Terreno(const std::string& ajustes, const std::string& filas) = 0;

    // The ERP ground, the shop's settings and the window opened on them.
    void Abrir(const std::string& ajustes = "", const std::string& filas = "") {
        ventana_.reset();  // its query goes before the data module it uses
        Terreno(ajustes, filas);
        this->dm_->AlmacenDB.SetDatabaseName(this->bd_->Db().DatabaseName());
        this->dm_->AlmacenDB.Open();
        Ventana();
    }
    void Ventana() {
        ventana_.reset();
        ventana_ = std::make_unique<Controlador>(*this->dm_, &ui_);
    }
    Controlador& V() { return *ventana_; }

    // The values of a field in the rows the list shows, in its order.
    std::vector<std::string> Columna(const std::string& campo) {
        const TModeloRejilla& l = V().Rejilla().Lista();
        std::vector<std::string> r;
        for (std::size_t p = 0; p < l.NumVisibles(); ++p) r.push_back(l.Valor(l.FilaVisible(p), campo));
        return r;
    }
    std::string Valor(const std::string& id, const std::string& campo) {
        const TModeloRejilla& l = V().Rejilla().Lista();
        for (std::size_t f = 0; f < l.NumFilas(); ++f)
            if (l.Valor(f, "id") == id) return l.Valor(f, campo);
        return "<sin fila>";
    }
    // A click on the mark of the row of that shop id.
    void Marcar(const std::string& id) {
        const TModeloRejilla& l = V().Rejilla().Lista();
        for (std::size_t f = 0; f < l.NumFilas(); ++f)
            if (l.Valor(f, "id") == id) return V().ClickCelda(f, "importar");
        ADD_FAILURE() << "no row " << id;
    }
    // The memo's texts, oldest first, without their time.
    std::vector<std::string> Memo() {
        std::vector<std::string> lineas;
        const std::string info = V().Rejilla().Info();
        std::size_t inicio = 0;
        while (inicio < info.size()) {
            std::size_t fin = info.find("\r\n", inicio);
            if (fin == std::string::npos) fin = info.size();
            lineas.insert(lineas.begin(), info.substr(inicio + 11, fin - inicio - 11));
            inicio = fin + 2;
        }
        return lineas;
    }
    // The level and text of the log records written since the ground was laid.
    std::vector<std::pair<int, std::string>> Registros() {
        std::vector<std::pair<int, std::string>> r;
        for (const auto& t : this->Log()) r.emplace_back(t.nivel, t.mensaje);
        return r;
    }

    TVentanaImportacion ui_;
    std::unique_ptr<Controlador> ventana_;
};

}  // namespace comunimportacion
