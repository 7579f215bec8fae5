#pragma once
// What the grid tests share: a temporary folder for the window-layout file
// and a fake grid window that counts what the controller tells it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "desktop/grid/InterfazRejilla.h"

namespace comunrejilla {

class TCarpetaTemporal {
public:
    TCarpetaTemporal() {
        std::string plantilla = (std::filesystem::temp_directory_path() / "rejilla-XXXXXX").string();
        if (!mkdtemp(plantilla.data())) std::abort();
        FRuta = plantilla;
    }
    ~TCarpetaTemporal() {
        std::error_code ec;
        std::filesystem::remove_all(FRuta, ec);
    }
    const std::filesystem::path& Ruta() const { return FRuta; }

private:
    std::filesystem::path FRuta;
};

class TRejillaFalsa : public TInterfazRejilla {
public:
    int info = 0, lista = 0, columnas = 0, controles = 0, estado = 0;
    bool bloqueados = true;
    void InfoCambiada() override { ++info; }
    void ListaCambiada() override { ++lista; }
    void ColumnasCambiadas() override { ++columnas; }
    void ControlesCambiados() override { ++controles; }
    void EstadoCambiado() override { ++estado; }
    void FiltrosBloqueados(bool b) override { bloqueados = b; }
};

}  // namespace comunrejilla
