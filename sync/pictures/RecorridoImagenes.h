#pragma once
// The walk over one article's picture files that both shops' picture
// exports share: "ArtDocsPath" read on the caller's work query, the
// article's folder listed, the shop product id looked up, then each file
// in the listed order, the ones that are not pictures logged (or passed
// over) as each shop's export words it and the pictures handed to the
// shop's own steps. Never raises: a failure outside a file's steps ends
// the walk with the error line.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/Query.h"
#include "sync/pictures/ImagenesArticulo.h"

class TPrestaShopServerData;

class TRecorridoImagenes {
public:
    // Where one kind of line goes: its level, whether the user log gets it
    // too, and its category.
    struct TLinea {
        uint8_t nivel = 0;
        bool alUsuario = true;
        std::string categoria;
        bool registrar = true;  // false: the line goes to the output only
    };
    struct TLineas {
        TLinea rutaVacia;     // TImagenesArticulo::kRutaVacia
        TLinea noExiste;      // "Error al exportar: la imagen <path> no existe"
        TLinea miniatura;     // miniaturaInicio + "<name> no se traspasa."
        TLinea noCompatible;  // TImagenesArticulo::kNoCompatible
        TLinea error;         // "Error al exportar imagen: <message>"
        std::string miniaturaInicio = "La imagen ";
    };
    // The steps of one picture; they log their own failures.
    using TImagen = std::function<void(const TImagenesArticulo::TFichero& fichero, int32_t idProducto)>;

    TRecorridoImagenes(TPrestaShopServerData& dm, TLineas lineas) : FDm(dm), FLineas(std::move(lineas)) {}

    // Where the lines also go besides the log (a window's information
    // memo); none by default.
    using TSalida = std::function<void(const std::string& linea)>;
    void Salida(TSalida salida) { FSalida = std::move(salida); }

    // `alEmpezar` reads what the steps need (the shop's settings) before
    // anything else; its failure is the walk's error line.
    void Recorrer(db::Query& query, const std::string& articulo, const std::function<void()>& alEmpezar,
                  const TImagen& imagen) noexcept;

private:
    void Escribir(const TLinea& linea, const std::string& mensaje) noexcept;

    TPrestaShopServerData& FDm;
    TLineas FLineas;
    TSalida FSalida;
};
