/*
 * Declares a business object that plugs into the TObjetoGestion protocol: reading, storing, key
 * handling and display text are overrides defined out of line, while the two strings are set and
 * read inline.
 */
#pragma once
// A terminal profile (PERFIL_TERM): a code and a description.
#include <string>

#include "business/core/ObjetoGestion.h"

class TPerfilTerminal : public TObjetoGestion {
public:
    TPerfilTerminal();

    void Limpiar() override;
    // PERFIL_ and DESCPERFIL are required.
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;

    // The setters only replace the string. They do not call SetModificado, so a change made this
    // way does not mark the object as modified.
    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetDescripcion(const std::string& descripcion) { FDescripcion = descripcion; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetDescripcion() const { return FDescripcion; }

private:
    std::string FCodigo;       // PERFIL_
    std::string FDescripcion;  // DESCPERFIL
};
